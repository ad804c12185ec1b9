// The document is filled once from HTML text: the declarations before the root decide quirks mode, the tree builder
// reads the rest into the document, the tree is normalised so that the document is the "html" node with a known
// body, and the document's sheet is completed (quirks rules, @import, @font-face, extension sheets) before the first
// style pass. The inner and outer HTML setters normalise the tree the same way.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_fonts.h"
#include "css/css_selectors.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "layout/flow.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// A flag set for the life of a parse: Painting, so that the style pass does nothing meanwhile (style elements and
// linked sheets arrive while the tree is still being built), and the merging of bodies while it is built.
class TParseMark {
 public:
  explicit TParseMark(Boolean& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~TParseMark() { FFlag = false; }
  TParseMark(const TParseMark&) = delete;
  TParseMark& operator=(const TParseMark&) = delete;

 private:
  Boolean& FFlag;
};

// The top-level children that stay outside a body made by the normalisation.
Boolean StaysOutsideBody(const String& Tag) {
  return Tag == u"head" || Tag == u"style" || Tag == u"script" || Tag == u"meta" || Tag == u"link";
}

// Comments ("!") and processing instructions ("?"): neither content nor structure, wherever they stand.
Boolean IsRemarkTag(const String& Tag) { return Tag == u"!" || Tag == u"?"; }

// The tags that may stand at the top level next to the body without making the markup a body of its own.
Boolean IsHeadLevelTag(const String& Tag) {
  return Tag.empty() || IsRemarkTag(Tag) || Tag == u"head" || Tag == u"style" || Tag == u"meta" ||
         Tag == u"report-objects" || Tag == u"script";
}

// Whether a top-level node beside the document's body is content that belongs in it: not the body, nothing that
// stays outside a body, no remark, no blank text.
Boolean BelongsInBody(THtNode* Node, const TElement* Body) {
  TElement* e = AsElement(Node);
  if (!e || e == Body) return false;
  const String& tag = e->Tag();
  if (StaysOutsideBody(tag) || IsRemarkTag(tag) || tag == u"report-objects") return false;
  return !tag.empty() || !IsBlank(e->InnerText());
}

// Moves the content beside the document's own body into it, in order: what stands before the body goes before
// the body's first child, what follows after its last. Another body beside it is no body of its own: its content
// joins the one body where it stands, and the attributes the body lacks are taken from it.
void MoveBesideIntoBody(THtDocument& Doc, TElement* Body) {
  std::vector<TElement*> before, after, bodies;
  Boolean past = false;
  for (Integer i = 0; i < Doc.Count(); ++i) {
    THtNode* child = Doc.GetNode(i);
    if (child == Body) {
      past = true;
    } else if (TElement* other = AsElement(child); other && other->Tag() == u"body") {
      if (const THtAttributes* attributes = other->Attributes())
        for (const THtAttribute& a : *attributes)
          if (!Body->HasAttribute(a.Name.Str())) Body->SetAttr(a.Name.Str(), a.Value);
      for (Integer j = 0; j < other->Count(); ++j)
        if (TElement* e = AsElement(other->GetNode(j))) (past ? after : before).push_back(e);
      bodies.push_back(other);
    } else if (BelongsInBody(child, Body)) {
      (past ? after : before).push_back(AsElement(child));
    }
  }
  // Detached once and linked once: moving one node at a time would search and shift the document's list and
  // renumber the tree for each.
  Body->AdoptChildren(before, after);
  if (bodies.empty()) return;
  // The emptied bodies leave the document's list in one pass too: deleting them one by one searched and shifted
  // the list for each, and a message of many bodies paid for that quadratically.
  std::vector<THtNode*> gone(bodies.begin(), bodies.end());
  std::sort(gone.begin(), gone.end());
  if (THtNodeList* list = Doc.ChildNodeList())
    list->RemoveWhere([&gone](THtNode* n) { return std::binary_search(gone.begin(), gone.end(), n); });
  for (TElement* other : bodies) delete other;
}

// Whether Node may stand at the top level between the first body and a later body start tag that carries the first
// on: left where it is by the normalisation, and holding nothing that a search through the tree in order (the
// title) could find before the later body's content. What else stands there keeps the bodies apart until the
// normalisation merges them.
Boolean StaysBesideBodies(THtNode* Node) {
  TElement* e = AsElement(Node);
  if (!e || e->Count() > 0) return false;
  const String& tag = e->Tag();
  if (tag.empty()) return IsBlank(e->InnerText());
  return IsRemarkTag(tag) || (StaysOutsideBody(tag) && tag != u"head");
}

// Whether the document's class list holds every class name of ClassText.
Boolean ClassesNoted(const String& ClassText, const THtStringList& Noted) {
  TClassesArray classes;
  SplitClassNames(ClassText, classes);
  return std::all_of(classes.begin(), classes.end(), [&Noted](const TCSSClassRec& c) { return Noted.Contains(c.s); });
}

// A document that imports more sheets than this stops fetching: a server or host that answers every address with
// a sheet importing a new address would otherwise keep the parse going without end.
constexpr Integer kMaxImports = 64;

}  // namespace

// ---- Parse --------------------------------------------------------------------------------------------------------

void THtDocument::Parse(const String& HTML) { Parse(HTML, heDefault, 0); }

void THtDocument::Parse(const String& HTML, THtmlEncoding AEncoding, Integer ACodePage) {
  // 1. A document is parsed once.
  if (Count() > 0) throw EHtmlParserException(String(u"THtDOcument.Parse should be called only once"));
  // 2. Start from an empty document: default font size, no selection, no children, no scene.
  if (DefaultFontSize != 0 && FStyle) FStyle->IntFontSize = DefaultFontSize;
  if (Selection) Selection->Clear();
  if (THtNodeList* list = ChildNodeList()) list->Clear();
  Scene.Canvas = nullptr;
  FNextIndex = 1;
  Index = 0;
  NeedRecalc = true;
  FOrientationRead = false;
  FViewportRead = false;
  // 3-5. Parse the declarations and the tree, in quirks mode unless told otherwise.
  {
    THtmlParser HP(HTML, false);
    TParseMark painting(Painting);
    FQuirksMode = FQuirksModeSelector != qmDocType;
    HP.Encoding = AEncoding;
    HP.Codepage = static_cast<Cardinal>(ACodePage);
    HP.Root = this;
    HP.GlobalRoot = this;
    HP.SetCaseSensitive(false);
    FBodyMerge = TBodyMerge();
    if (ReadDeclarations(HP)) {
      TParseMark merging(FBodyMerge.Active);
      HP.RepeatCurrent = true;
      InternalParse(&HP);
    }
    Encoding = HP.Encoding;
    Codepage = static_cast<Integer>(HP.Codepage);
  }
  // 6. The document becomes the "html" node with a body.
  NormaliseTree();
  if (!Styles) Styles = std::make_unique<TCSSStyleSheet>();
  // 7. Quirks mode takes the quirks rules of the base sheet.
  if (CaseInsensitive())
    if (TCSSStyleSheet* quirks = BaseStyleSheet()) Styles->Assign(*quirks);
  // 8. Fetch the imported sheets.
  FetchImports();
  // 9. Load the fonts the sheets declare.
  if (Styles->CustomFonts && Styles->CustomFonts->Count() > 0) LoadCustomFonts();
  // 10. The host's style extensions.
  if (DocumentClasses) TCSSExtension::AddExtensions(*DocumentClasses, Styles.get());
  // 11. The first style pass, and a fresh flow of the document's own.
  // The first pass styles the whole tree when the root was never styled (a new document).
  const Boolean whole = !StyleCalculated();
  (void)CalcStyle(Styles.get());
  if (whole && StyleCalculated())
    FStyledWith = StyleInputs();
  else
    FStyledWith.clear();
  if (SelfFlow)
    SelfFlow->Reset();
  else
    CreateSelfFlow();
  // A script adapter compiles what the script elements gave it; parsing never makes one. (Paged output's
  // page-orientation cache is cleared here once paging keeps one.)
  if (FScriptAdapter) FScriptAdapter->Compile();
}

Boolean THtDocument::ReadDeclarations(THtmlParser& HP) {
  Boolean more = HP.NextItem();
  Boolean declared = false;
  while (more) {
    // Comments before the first declaration are dropped. Processing instructions are kept with the declarations:
    // an XHTML file's XML declaration stands before its doctype, which must still be read.
    if (HP.TagType == htComment && !declared) {
      more = HP.NextItem();
      // The line break after such a comment is no content either: a doctype may still follow it.
      if (more && HP.TagType == htString && HP.Tag.empty() && IsBlank(HP.Value)) more = HP.NextItem();
      continue;
    }
    if (HP.TagType != htCustom && HP.TagType != htDirective) break;
    if (!FProcessingInstructins) FProcessingInstructins = std::make_unique<TStringList>();
    if (HP.TagType == htDirective) {
      FProcessingInstructins->Add(u"<?" + HP.Value + u"?>");
    } else {
      declared = true;
      FProcessingInstructins->Add(u"<!" + HP.Value + u">");
      // Only "DOCTYPE" as written ends quirks mode; an XHTML doctype also keeps tag and attribute names as written.
      if (StrStartsWith(HP.Value, u"DOCTYPE")) {
        FQuirksMode = false;
        HP.SetCaseSensitive(StrStartsWith(UpperCase(HP.Value), u"DOCTYPE X"));
      }
    }
    more = HP.NextItem();
    // The line break after a declaration is no content; text is.
    if (more && HP.TagType == htString && HP.Tag.empty() && IsBlank(HP.Value)) more = HP.NextItem();
  }
  return more;
}

THtmlNode* THtDocument::BodyToContinue(THtmlParser* HP) {
  TBodyMerge& m = FBodyMerge;
  if (!m.Active || !Tag().empty()) return nullptr;
  // Given up for the rest of the parse: the normalisation merges what stays apart, as it always could.
  auto giveUp = [&m]() -> THtmlNode* {
    m.Active = false;
    return nullptr;
  };
  // The top level only grows at its end while it is read; the children looked at are not looked at again.
  const THtNodeList* list = ChildNodeList();
  const Integer count = list ? list->Count() : 0;
  if (m.Scanned > count || (m.Scanned > 0 && list->GetNode(m.Scanned - 1) != m.LastScanned)) return giveUp();
  for (; m.Scanned < count; ++m.Scanned) {
    THtNode* child = list->GetNode(m.Scanned);
    m.LastScanned = child;
    if (m.Body) {
      if (!StaysBesideBodies(child)) return giveUp();
    } else if (child->Tag() == u"body") {
      if (!(m.Body = AsElement(child))) return giveUp();
    } else if (child->Tag() == u"html") {
      // An html element may become the document, and the body inside it the one the others join.
      return giveUp();
    }
  }
  if (!m.Body) return nullptr;  // this tag makes the first body
  // A "link" colour on a body writes a rule at once, and again when the normalisation hands it on: the rules'
  // order is kept only by building that body and merging it afterwards.
  if (const THtAttributes* attributes = HP->Attributes.get())
    for (const THtAttribute& a : *attributes)
      if (SameText(a.Name.Str(), u"link")) return giveUp();
  // Read on, the body notes its classes again when its content ends. One it has from a self-closed tag (its own
  // or a later one it took the class of) was never noted: only a body built apart leaves it so.
  if (!HP->TagClosed && DocumentClasses && m.Body->HasAttribute(u"class") &&
      !ClassesNoted(m.Body->GetAttribute(u"class"), *DocumentClasses))
    return giveUp();
  if (const std::unique_ptr<THtAttributes> attributes = HP->TakeAttributes()) {
    for (const THtAttribute& a : *attributes)
      if (!m.Body->HasAttribute(a.Name.Str())) m.Body->SetAttr(a.Name.Str(), a.Value);
    // The classes the tag's own element would have noted once its content was read.
    if (Integer i = 0; !HP->TagClosed && attributes->Find(u"class", i)) NoteDocumentClasses(attributes->GetValue(i));
  }
  m.Merged = true;
  return m.Body;
}

// ---- Normalisation ------------------------------------------------------------------------------------------------

void THtDocument::NormaliseTree() {
  // Bodies merged while the tree was built leave the rest of the merge to step 4, and the tree's numbering.
  const Boolean bodiesMerged = FBodyMerge.Merged;
  FBodyMerge = TBodyMerge();
  // 1. The title from the "title" element.
  if (THtNode* title = FindNode(u"title"))
    if (auto* html = dynamic_cast<THtmlNode*>(title)) Title = html->InnerText();
  // 2. A lone "html" element gives the document its tag, attributes and children. Remarks around it (an XML
  // declaration, a comment after the doctype) leave it alone, and what follows its end tag is still its content.
  THtNode* only = nullptr;
  Integer onlyIndex = -1;
  Integer htmls = 0;
  Boolean htmlFirst = false;
  for (Integer i = 0; i < Count(); ++i) {
    THtNode* child = GetNode(i);
    const String& tag = child->Tag();
    if (tag.empty() || IsRemarkTag(tag)) continue;
    if (onlyIndex < 0) htmlFirst = tag == u"html";
    if (onlyIndex < 0 || tag == u"html") {
      only = child;
      onlyIndex = i;
    }
    if (tag == u"html") ++htmls;
  }
  if (!htmlFirst || htmls != 1) only = nullptr;
  if (TElement* html = only ? AsElement(only) : nullptr) {
    std::vector<TElement*> after;
    for (Integer i = onlyIndex + 1; i < Count(); ++i)
      if (TElement* e = AsElement(GetNode(i)); e && !IsRemarkTag(e->Tag())) after.push_back(e);
    html->AdoptChildren({}, after);
  }
  if (only) {
    CopyAttributesFrom(only);
    SetTag(u"html");
    // The document takes the element's place as the container of what it contained.
    std::vector<THtNode*> stack{only};
    while (!stack.empty()) {
      THtNode* n = stack.back();
      stack.pop_back();
      if (TElement* e = AsElement(n); e && e->Container == only) e->Container = this;
      for (Integer i = 0; i < n->Count(); ++i) stack.push_back(n->GetNode(i));
    }
    if (auto* html = dynamic_cast<THtmlNode*>(only)) html->MoveChildrentoParent(true);
    DeleteChild(only);
  }
  // 3. Find the body: the document itself, or its body child, or the one inside its html child.
  THtNode* body = nullptr;
  if (Tag() == u"body")
    body = this;
  else if (!(body = NodebyName(u"body")))
    body = NodebyName(u"html/body");
  BodyElement = AsElement(body);
  // 4. Content beside the body makes the markup a body of its own; beside the document's own body (content after
  // its end tag) it joins that body, before or after what it holds, so that one body holds it all. A document that
  // is its own body (a fragment set again as its content) holds everything inside it already.
  if (BodyElement && BodyElement != this) {
    Integer outside = 0;
    for (Integer i = 0; i < Count(); ++i)
      if (!IsHeadLevelTag(GetNode(i)->Tag())) ++outside;
    if (outside > 1 || bodiesMerged) {
      if (BodyElement->Parent() == this)
        MoveBesideIntoBody(*this, BodyElement);
      else
        BodyElement = nullptr;
    }
    // The merged bodies' content was numbered as it was read, before what stands after the first body.
    if (bodiesMerged) RecalcIndexes();
  }
  // 5. Without a body: one is made around the content.
  if (!BodyElement) {
    if (!Tag().empty()) {
      std::unique_ptr<TElement> made = CreateElement(u"body");
      TElement* newBody = made.get();
      std::vector<TElement*> moved;
      for (Integer i = 0; i < Count(); ++i)
        if (TElement* e = AsElement(GetNode(i)); e && !StaysOutsideBody(e->Tag())) moved.push_back(e);
      Add(made.release());
      newBody->AdoptChildren({}, moved);
      BodyElement = newBody;
      RecalcIndexes();
    } else {
      SetTag(u"body");
      BodyElement = this;
    }
  }
  // 6. A document without a tag is the "html" node.
  if (Tag().empty() && !NodebyName(u"html")) SetTag(u"html");
  if (Tag().empty()) SetTag(u"html");
}

namespace {
// Whether the document's children hold an html or a body element of their own.
Boolean HasTopLevelDocumentElement(THtDocument& Doc) {
  for (Integer i = 0; i < Doc.Count(); ++i)
    if (const String& tag = Doc.GetNode(i)->Tag(); tag == u"html" || tag == u"body") return true;
  return false;
}

// Holds the document's style pass off while the element layer's setters build the new tree: styled before the
// normalisation, the document's own body would be taken for a nested one.
class TStylePassHold {
 public:
  explicit TStylePassHold(Boolean& APainting) : FPainting(APainting), FOld(APainting) { FPainting = true; }
  ~TStylePassHold() { FPainting = FOld; }
  TStylePassHold(const TStylePassHold&) = delete;
  TStylePassHold& operator=(const TStylePassHold&) = delete;

 private:
  Boolean& FPainting;
  Boolean FOld;
};
}  // namespace

void THtDocument::SetInnerHTML(const String& Value) {
  BodyElement = this;
  {
    TStylePassHold hold(Painting);
    // The tree is built under a document without a tag, as Parse builds it: under "html" or "body" the builder
    // takes the text's own html and body for nested ones (renamed), and a whole document would end up inside the
    // body. A fragment keeps the document's tag; a text with its own html or body is normalised as a parse is.
    const String tag = Tag();
    SetTag(String());
    TElement::SetInnerHTML(Value);
    if (!HasTopLevelDocumentElement(*this)) SetTag(tag);
    // The title is the new text's (none when it has none).
    Title = String();
    NormaliseTree();
  }
  // The style pass the element's setter runs, now on the normalised tree.
  RecalcStyle();
}

void THtDocument::SetOuterHTML(const String& Value) {
  DeleteAllAnimations();
  BodyElement = this;
  TStylePassHold hold(Painting);
  // The element's setter makes the node of the text's first element and leaves what follows to the node's parent,
  // which the document does not have: everything after the first element would be lost, and the document would
  // take any tag. The document's outer HTML is the whole text instead: the setter only empties it (children,
  // attributes, style), the text becomes its content, and the normalisation keeps the document the "html" node
  // with a body (a lone html element lends its attributes).
  TElement::SetOuterHTML(String());
  SetTag(String());
  TElement::SetInnerHTML(Value);
  SetTag(u"html");
  Title = String();
  NormaliseTree();
}

void THtDocument::ResetStyle() {
  TElement::ResetStyle();
  if (DefaultFontSize != 0 && FStyle) FStyle->IntFontSize = DefaultFontSize;
}

// ---- The document's sheet -----------------------------------------------------------------------------------------

void THtDocument::ParseStyles(const String& Text) {
  if (!Styles) Styles = std::make_unique<TCSSStyleSheet>();
  if (!SharedStyles) {
    Styles->Parse(Text, -1, false);
  } else {
    // Documents that share styles parse a text once for the process and take its rules in.
    TSelfStyles* cache = DocumentSelfStyles();
    TCSSStyleSheet* shared = nullptr;
    if (cache && !cache->FindSS(Text, shared)) {
      auto sheet = std::make_unique<TCSSStyleSheet>();
      sheet->Parse(Text, -1, false);
      shared = cache->AddSS(Text, sheet.release());
    } else if (!cache) {
      Styles->Parse(Text, -1, false);
    }
    if (shared) {
      Styles->Assign(*shared);
      // Taking rules in does not take the sheet's @import addresses: they are this document's to fetch. An address
      // already listed under the same media list is not listed again; under another list it is.
      TStringList& own = Styles->Imports();
      TStringList& imports = shared->Imports();
      std::set<std::pair<String, const TObject*>> listed;
      for (Integer i = 0; i < own.Count(); ++i) listed.emplace(own[i], own.Objects(i));
      for (Integer i = 0; i < imports.Count(); ++i)
        if (listed.emplace(imports[i], imports.Objects(i)).second) own.AddObject(imports[i], imports.Objects(i));
    }
  }
  Changed = true;
}

Boolean THtDocument::TakeStyleSheetAddress(const String& Url) {
  if (!FFetchedImports) FFetchedImports = std::make_unique<std::unordered_set<String>>();
  if (static_cast<Integer>(FFetchedImports->size()) >= kMaxImports) return false;
  // One sheet goes by many addresses ("a.css", "./a.css", "x/../a.css", a link to it): a file the content may read
  // counts under its canonical name, so a cycle spelt differently each round still ends at once.
  const String file = AllowedContentFile(ContentFileName(this, Url), ContentFolders(this));
  return FFetchedImports->insert(file.empty() ? Url : file).second;
}

void THtDocument::FetchImports() {
  if (!Styles) return;
  TStringList& imports = Styles->Imports();
  // An imported sheet's own imports join the list while it is walked; each file is fetched once per media list, so
  // a sheet that imports itself or a cycle of sheets ends (lists only narrow along a cycle), while a file imported
  // for print and again for every medium still applies everywhere. All of them count against one bound.
  auto take = [this](const String& Url, const TCSSMediaSet* Media) {
    if (!Media) return TakeStyleSheetAddress(Url);
    if (!FFetchedImports) FFetchedImports = std::make_unique<std::unordered_set<String>>();
    if (static_cast<Integer>(FFetchedImports->size()) >= kMaxImports) return false;
    const String file = AllowedContentFile(ContentFileName(this, Url), ContentFolders(this));
    const String key = (file.empty() ? Url : file) + u"\n" + IntToStr(Int64(Media->Media.Raw())) + u" " +
                       IntToStr(Media->MinWidth) + u" " + IntToStr(Media->MaxWidth) + u" " +
                       IntToStr(Media->MinDeviceWidth) + u" " + IntToStr(Media->MaxDeviceWidth);
    return FFetchedImports->insert(key).second;
  };
  for (Integer i = 0; i < imports.Count(); ++i) {
    const String url = imports[i];
    if (!take(url, static_cast<const TCSSMediaSet*>(imports.Objects(i)))) continue;
    const String text = GetURL(url, this);
    if (text.empty()) continue;
    // The imported sheet's own addresses resolve against its folder while it is read.
    const String base = Styles->URL;
    const size_t slash = url.find_last_of(u"/\\");
    Styles->URL = slash == String::npos ? String() : url.substr(0, slash + 1);
    struct TRestore {
      TCSSStyleSheet& S;
      String Base;
      ~TRestore() { S.URL = Base; }
    } restore{*Styles, base};
    // An import with a media list applies where the list does, as an @media block around its rules would.
    Styles->Parse(text, -1, false, static_cast<const TCSSMediaSet*>(imports.Objects(i)));
  }
}

void THtDocument::LoadCustomFonts() {
  if (!FontCollection) return;
  const IHtFontServicePtr service = THtCanvas::FontService();
  try {
    Integer pos = 0;
    while (TObject* o = Styles->CustomFonts->GetNext(pos)) {
      auto* font = static_cast<TCSSCustomFont*>(o);
      // 1. The family name the font is registered under.
      if (font->LoadedName.empty()) font->LoadedName = service ? service->MakeFamilyName(font->FamilyName) : font->FamilyName;
      const String& src = font->Src;
      // 2-4. From a named source, a data URL or a file.
      if (LoadVirtualFont(*font)) continue;
      if (StrStartsWith(src, u"data:")) {
        if (!service) continue;
        const size_t comma = src.find(u',');
        const THtBytes bytes =
            service->ConvertFont(Base64DecodetoBytes(comma == String::npos ? StringView() : StringView(src).substr(comma + 1)),
                                 font->LoadedName);
        try {
          TBytesStream stream(bytes);
          FontCollection->AddFontStream(font->LoadedName, stream);
        } catch (const Exception&) {
          // A font the collection cannot take is left out; the others still load.
        }
        continue;
      }
      font->LoadedName = font->FamilyName;
      LoadFontFile(*font);
    }
  } catch (const Exception&) {
    // The fonts already added stay; the rest are not tried.
  }
}

Boolean THtDocument::LoadVirtualFont(TCSSCustomFont& Font) {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  if (!global || !global->IsVirtualImage(Font.Src)) return false;
  THtBytes bytes;
  if (global->GetImage(this, Font.Src, bytes) && !bytes.empty()) {
    TBytesStream stream(std::move(bytes));
    FontCollection->AddFontStream(Font.LoadedName, stream);
  }
  return true;
}

void THtDocument::LoadFontFile(TCSSCustomFont& Font) {
  // A name from a message is read only as a regular file inside the folders the content may read from. The file
  // checked is the file read: its bytes are taken through the one descriptor the check was made on (never a name
  // opened again, which a link or a pipe could have replaced meanwhile), up to the size of the largest font.
  RawByteString bytes;
  if (!ReadContentFile(this, Font.Src, bytes, kMaxFontFileSize) || bytes.empty()) return;
  TBytesStream stream(THtBytes(bytes.begin(), bytes.end()));
  FontCollection->AddFontStream(Font.LoadedName, stream);
}

}  // namespace ht
