// Attributes of a freshly parsed element, and the elements that bring style sheets and scripts into the document:
// the text of "style" elements joins the document's sheet, "link" elements load external sheets, "script" elements
// hand their code to the document's script adapter (none in this program), and every attribute goes through
// ParseAttribute, where presentational attributes become inline CSS.
#include <memory>
#include <utility>
#include <vector>

#include "base/color_values.h"
#include "base/text_routines.h"
#include "base/url_routines.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "layout/element.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// A colour written as a colour name or as "#" and 3, 4, 6 or 8 hex digits; False for anything else.
Boolean ReadPlainColor(StringView Text, Cardinal& Color) {
  const String t = Trim(Text);
  if (t.empty()) return false;
  if (t[0] == u'#') {
    const size_t n = t.size() - 1;
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    for (size_t i = 1; i < t.size(); ++i)
      if (!((t[i] >= u'0' && t[i] <= u'9') || (t[i] >= u'a' && t[i] <= u'f') || (t[i] >= u'A' && t[i] <= u'F')))
        return false;
    Color = HtmlColorToARGB(t);
    return true;
  }
  Color = ColorNameToARGB(t);
  return Color != 0;
}

String FolderOf(const String& File) {
  const size_t slash = File.find_last_of(u"/\\");
  return slash == String::npos ? String() : File.substr(0, slash + 1);
}

}  // namespace

void TElement::ParseStyles(const String&) {}

void TElement::ParseAttributes(THtmlParser* HP) {
  // A nested body gives its attributes to the document.
  if (Tag() == u"xbody" && Container != this && Document && Document != this) {
    Document->ParseAttributes(HP);
    return;
  }
  inherited::ParseAttributes(HP);
  if (Tag() == u"style")
    TakeStyleElement();
  else if (Tag() == u"script")
    TakeScript();
  const THtAttributes* attrs = Attributes();
  if (!attrs || attrs->Count() == 0) return;
  if (Tag() == u"link") LoadLinkedStyleSheet();
  // A copy of the handles (not of the texts: a name or a shared value is copied as its handle): the reactions may
  // change the list.
  const std::vector<THtAttribute> pairs(attrs->begin(), attrs->end());
  for (const THtAttribute& a : pairs) ParseAttribute(a.Name.Str(), a.Value);
}

void TElement::TakeStyleElement() {
  if (!Document) return;
  const String type = Attributes() ? GetAttribute(u"type") : String();
  if (!type.empty() && !SameText(type, u"text/css")) return;
  String text = Trim(Content());
  // A body wrapped for old browsers loses the marks it has, and only those.
  if (StrStartsWith(text, u"<!--")) {
    text.erase(0, 4);
    if (StrEndsWith(text, u"-->")) text.resize(text.size() - 3);
  } else if (StrStartsWith(text, u"<![CDATA[")) {
    text.erase(0, 9);
    if (StrEndsWith(text, u"]]>")) text.resize(text.size() - 3);
  }
  Document->ParseStyles(text);
}

void TElement::TakeScript() {
  // Nothing is fetched or handed over without a script engine: the base adapter (this program's) takes no script
  // text, and a message's script source must not make the program fetch anything for it.
  THtScriptAdapter* adapter = Document ? Document->ScriptAdapter() : nullptr;
  if (!adapter || !adapter->TakesScriptText()) return;
  const String type = Attributes() ? GetAttribute(u"type") : String();
  const String src = Attributes() ? GetAttribute(u"src") : String();
  if (!src.empty()) {
    const String text = Document->GetURL(src, this);
    if (!text.empty()) adapter->AddScript(text, type);
  } else {
    adapter->AddScript(Content(), type);
  }
}

void TElement::LoadLinkedStyleSheet() {
  if (!Document) return;
  const String& rel = GetAttribute(u"rel");
  if (GetAttribute(u"type") != u"text/css" && rel != u"stylesheet") return;
  if (HasAttribute(u"media")) {
    const String& media = GetAttribute(u"media");
    Integer m = 0;
    if (!SameText(media, u"all") && EnumValueByName(u"cm", media, EnumTypeInfo<TCSSMedia>(), m) &&
        static_cast<TCSSMedia>(m) != Document->Media)
      return;
  }
  const String& href = GetAttribute(u"href");
  if (href.empty() || StrStartsWith(LowerCase(rel), u"alternate")) return;
  if (!Document->TakeStyleSheetAddress(href)) return;
  const String text = Document->GetURL(href, this);
  if (text.empty()) return;
  if (!Document->Styles) Document->Styles = std::make_unique<TCSSStyleSheet>();
  TCSSStyleSheet& sheet = *Document->Styles;
  // The sheet's address resolves the references of its own rules only; later style elements keep the document's.
  // Its imports are fetched the way the sheet itself was, by addresses relative to the page: each is resolved once,
  // against the sheet's own address.
  const String documentBase = sheet.URL;
  const String documentImportBase = sheet.ImportURL;
  sheet.URL = CombineURL(FolderOf(Document->CurrentFile), href);
  sheet.ImportURL = href;
  struct TRestore {
    TCSSStyleSheet& S;
    String Base, ImportBase;
    ~TRestore() {
      S.URL = Base;
      S.ImportURL = ImportBase;
    }
  } restore{sheet, documentBase, documentImportBase};
  sheet.Parse(text, -1, false);
  Document->Changed = true;
}

void TElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (Tag() != u"body" || !SameText(Param, u"link") || !Document) return;
  // The rule is written from the colour read, never from the text: a value cannot add declarations or rules.
  Cardinal color = 0;
  if (!ReadPlainColor(Value, color)) return;
  if (!Document->Styles) Document->Styles = std::make_unique<TCSSStyleSheet>();
  // Links only: a bookmark (<a name>) around plain text keeps the text colour.
  Document->Styles->Parse(u"a[href] {color: " + ARGBToHtmlColor(color) + u";}", -1, false);
  Document->Changed = true;
}

void TElement::ParseAttributesString(const String& S) {
  auto parser = std::make_unique<THtmlParser>(u"<p " + S + u"/>", false);
  if (!parser->NextItem()) return;
  const String tag = Tag();
  ParseAttributes(parser.get());
  if (Tag() != tag) SetTag(tag);
}

}  // namespace ht
