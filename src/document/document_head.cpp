// The document's head and style utilities: finding (or making) the head, listing the style elements, adding style
// and script elements, turning presentational attributes into style declarations, and the table of the CSS
// properties this engine supports.
#include <memory>

#include "base/dictionary.h"
#include "base/fast_string.h"
#include "css/css_properties.h"
#include "document/document.h"
#include "markup/html_tokenizer.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Where the property table's rows link to: each property's page is this address followed by its name.
constexpr const Char* kCSSReferenceSite = u"https://cssreference.io/property/";

// The attributes whose meaning ConvertAttributesToStyle moves into the style attribute.
constexpr const Char* kPresentationalAttributes[] = {
    u"bgcolor", u"leftmargin", u"rightmargin", u"bottommargin", u"topmargin", u"align",  u"color", u"size",
    u"background", u"dir", u"face", u"family", u"height", u"marginwidth", u"marginheight", u"nowrap",
    u"text", u"valign", u"width", u"wrap", u"hspace", u"vspace"};

// Only the immediate children are looked at, in order, and the first whose tag equals ATag wins.
// Nodes that are no elements are passed over, and a null Parent gives null, so callers need no
// check of their own.
TElement* DirectChild(TElement* Parent, StringView ATag) {
  if (!Parent) return nullptr;
  for (Integer i = 0; i < Parent->Count(); ++i)
    if (TElement* e = AsElement(Parent->GetNode(i)); e && e->Tag() == ATag) return e;
  return nullptr;
}

// Unlike Head(), this looks for a head only directly under the document and makes none: without
// one, the new element becomes a child of the document itself. The returned pointer is not the
// caller's to free, as Add receives the released element.
TElement* AddRawElement(THtDocument& Doc, StringView ATag, THTMLTokenType AType, const String& Content) {
  TElement* parent = DirectChild(&Doc, u"head");
  if (!parent) parent = &Doc;
  std::unique_ptr<TElement> made = Doc.CreateElement(String(ATag));
  made->TagType = AType;
  made->SetContent(Content);
  return parent->Add(made.release());
}

const Char* PropertyTypeName(TCSSPropertyType T) {
  switch (T) {
    case cptLength:
      return u"length";
    case cptNumber:
      return u"number";
    case cptColor:
      return u"color";
    case cptString:
      return u"string";
    case cptEnum:
      return u"enum";
    default:
      return u"complex";
  }
}

// Each source character is replaced once, in a single pass, so the "&" of an entity just written
// is not escaped again: "a<b&c" becomes "a&lt;b&amp;c".
String XmlEscaped(StringView S) {
  String out;
  out.reserve(S.size());
  for (Char c : S) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The row's name attribute repeats the property name because SupportedCSSProperties sorts the rows
// by it.
void AddPropertyRow(TFastString& FS, const TCSSPropRec& P) {
  const String name = XmlEscaped(P.Name);
  FS.Add(u"<tr name=\"").Add(name).Add(u"\"><td><a href=\"").Add(kCSSReferenceSite).Add(name).Add(u"\">")
      .Add(name).Add(u"</a></td><td>").Add(PropertyTypeName(P.PropType)).Add(u"</td><td>")
      .Add(P.Inherited ? u"yes" : u"no").Add(u"</td><td>");
  if (P.PropType == cptEnum && P.EnumType) {
    const size_t cut = P.EnumPrefix.size();
    // Each enum name loses as many leading characters as the prefix has: with a prefix of 3, a
    // name of 8 shows its last 5. A name no longer than the prefix adds only the space.
    for (Integer i = 0; i < P.EnumType->Count; ++i) {
      const StringView value = P.EnumType->Name(i);
      FS.Add(XmlEscaped(value.size() > cut ? value.substr(cut) : StringView())).AddChar(u' ');
    }
  }
  FS.Add(u"</td></tr>");
}

}  // namespace

// The search goes from the cheapest place to the widest: the document's children, the body's
// siblings, then a path query. If all fail, a head is created, so calling this can change the
// tree.
TElement* THtDocument::Head() {
  if (TElement* head = DirectChild(this, u"head")) return head;
  if (BodyElement && BodyElement->Parent() && BodyElement->Parent() != this)
    if (TElement* head = DirectChild(BodyElement->Parent(), u"head")) return head;
  if (IHtNodeListPtr found = XPath(u"html/head", true); found && found->GetCount() > 0)
    if (TElement* head = AsElement(found->GetNode(0))) return head;
  TElement* host = DirectChild(this, u"html");
  if (!host) host = this;
  std::unique_ptr<TElement> made = CreateElement(u"head");
  return host->InsertAfter(nullptr, made.release());
}

IHtNodeListPtr THtDocument::StyleSheets() { return XPath(u"//style"); }

TElement* THtDocument::AddStyleElement(const String& StyleContent) {
  return AddRawElement(*this, u"style", htStyle, StyleContent);
}

TElement* THtDocument::AddScriptElement(const String& ScriptContent) {
  return AddRawElement(*this, u"script", htScript, ScriptContent);
}

// The declarations must be read before the attributes are cleared, since they are derived from
// them. An element that yields none keeps its attributes untouched.
void THtDocument::ConvertAttributesToStyle() {
  IHtNodeListPtr all = XPath(u"//*");
  for (Integer i = 0; all && i < all->GetCount(); ++i) {
    TElement* e = AsElement(all->GetNode(i));
    if (!e || !e->Attributes() || e->Attributes()->Count() == 0) continue;
    const String derived = e->VirtualSelfStyle();
    if (derived.empty()) continue;
    const String style = e->GetAttribute(u"style");
    // Derived declarations go after the existing ones: "color:red" and "width:10px" give
    // "color:red;width:10px".
    e->SetAttribute(u"style", style.empty() ? derived : style + u";" + derived);
    THtAttributes* attrs = e->Attributes();
    // The whole list is cleared, whichever attributes contributed; left in place, they would be
    // derived and appended again on the next call.
    for (const Char* name : kPresentationalAttributes) attrs->ClearAttr(name);
    e->StyleChanged(false);
  }
}

// The table is built as text, then parsed as XML to be sorted and formatted, so the markup must
// stay well formed.
String THtDocument::SupportedCSSProperties() {
  InitCSSProperties();
  TFastString fs(4096);
  fs.Add(u"<table cellpadding=\"3\" border=\"1\"><thead><tr><th>Name</th><th>Type</th><th>Inherited</th>"
         u"<th>Values</th></tr></thead><tbody>");
  Integer pos = 0;
  while (TObject* o = CSSPropertyTable->GetNext(pos)) AddPropertyRow(fs, *static_cast<TCSSPropRec*>(o));
  fs.Add(u"</tbody></table>");
  std::unique_ptr<THtXMLNode> xml = THtXMLNode::Create(fs.ToString());
  // Only the body's rows are sorted, which leaves the heading row in its place.
  if (THtXMLNode* body = xml->NodebyName(u"tbody")) body->SortbyAttr(u"name", true);
  return xml->FormattedCode();
}

}  // namespace ht
