#include "edit_tools/text_styles.h"

#include <cmath>

#include "base/color_values.h"
#include "base/font_styles.h"
#include "base/text_routines.h"
#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/html_tokenizer.h"
#include "markup/node_list.h"
#include "platform/rtl/format_settings.h"
#include "platform/ui/dialogs/input_box.h"

namespace ht {

HT_DEFINE_CLASS(THtStyleBookItem)
HT_DEFINE_CLASS(THtStyleBook)
HT_DEFINE_CLASS(THtEditContextStyleList)
HT_DEFINE_CLASS(THtEditContextTextStyle)

constinit THtStyleBook* StyleBook = nullptr;

THtStyleBookItem* THtStyleBook::Add(const String& AName, const String& ATag, const String& AAttr,
                                    const String& AStyle, Boolean AIsBlock) {
  auto item = std::make_unique<THtStyleBookItem>();
  item->Name = AName;
  item->Tag = ATag;
  item->Attr = AAttr;
  item->Style = AStyle;
  item->IsBlock = AIsBlock;
  THtObjectList::Add(item.get());
  return item.release();
}

THtStyleBookItem* THtStyleBook::GetItem(Integer Index) const { return static_cast<THtStyleBookItem*>(Get(Index)); }

void CreateStyleBook() {
  if (StyleBook) return;
  StyleBook = new THtStyleBook();
  struct TDefault {
    const char16_t* Name;
    const char16_t* Tag;
    const char16_t* Attr;
    Boolean IsBlock;
  };
  static constexpr TDefault kDefaults[] = {
      {u"Normal", u"p", u"", true},        {u"Header 1", u"h1", u"", true},
      {u"Header 2", u"h2", u"", true},     {u"Header 3", u"h3", u"", true},
      {u"Header 4", u"h4", u"", true},     {u"Header 5", u"h5", u"", true},
      {u"Pre", u"pre", u"", true},         {u"Quote", u"blockquote", u"type=\"cite\"", true},
      {u"Citation", u"cite", u"", true},   {u"Marked", u"mark", u"", false}};
  for (const TDefault& d : kDefaults) StyleBook->Add(d.Name, d.Tag, d.Attr, String(), d.IsBlock);
}

void FreeStyleBook() {
  delete StyleBook;
  StyleBook = nullptr;
}

namespace {

String Attr(TElement* E, StringView Name) {
  return E && E->HasAttribute(Name) ? E->GetAttribute(Name) : String();
}

THtmlEditor* EditorOf(THtEditContextItem* Item) {
  THtEditContextPanel* owner = Item->FOwner;
  // The gallery's panel belongs to the style button; its editor is the button's.
  return dynamic_cast<THtmlEditor*>(owner ? owner->FEditor : nullptr);
}

// Every style sheet of the document, each followed by CR LF, with every "</style" in it broken so that the text
// cannot end the style element it is put in.
String DocumentCSS(THtDocument* Doc) {
  String css;
  if (!Doc) return css;
  if (IHtNodeListPtr sheets = Doc->StyleSheets())
    for (Integer i = 0; i < sheets->GetCount(); ++i)
      if (THtNode* n = sheets->GetNode(i)) css += n->TextContent() + u"\r\n";
  BreakRawEndTags(css, u"style");
  return css;
}

// A number in the user's number format with the pattern given.
String LocalNumber(StringView Pattern, double Value) {
  String s = FormatFloatDot(Pattern, std::isfinite(Value) ? Value : 0.0);
  const Char sep = FormatSettings().DecimalSeparator;
  for (Char& c : s)
    if (c == u'.') c = sep;
  return s;
}

// Measures style samples with the edited document's style sheets, in a document of its own that no control shows.
class TSampleDocument {
 public:
  TSampleDocument(THtDocument* Source, const String& CSS)
      : FDoc(Construct<THtDocument>(Source ? Source->CanvasClass() : nullptr, false)),
        FFontSize(Source ? Source->DefaultFontSize : 16) {
    FDoc->OnRepaint = [](TObject*) {};
    FDoc->Parse(u"<style>" + CSS + u"</style><body></body>");
  }

  // "Family size-in-points" of a sample of Item.
  String Caption(THtStyleBookItem* Item) {
    TElement* body = FDoc->Body();
    if (!body) return String();
    std::unique_ptr<TElement> made = FDoc->CreateElement(Item->Tag.empty() ? String(u"span") : Item->Tag);
    TElement* last = body->Count() > 0 ? dynamic_cast<TElement*>(body->GetNode(body->Count() - 1)) : nullptr;
    TElement* e = body->InsertAfter(last, made.release());
    if (!Item->Attr.empty()) e->ParseAttributesString(Item->Attr);
    if (!Item->Style.empty()) e->AddCSS(Item->Style, false, 0);
    FDoc->DefaultFontSize = FFontSize;
    e->StyleChanged(true);
    FDoc->RecalcStyles();
    TBaseElementStyle* st = e->BaseStyle();
    if (!st) return String();
    const double px = std::round(static_cast<double>(st->IntFontSize));
    return st->FontFamily() + u" " + LocalNumber(u"0.#", px * 72.0 / 96.0);
  }

 private:
  std::unique_ptr<THtDocument> FDoc;
  Single FFontSize;
};

// The entry of a style in the gallery. Names, captions and the style's texts enter as text; the attribute text
// stays attribute syntax, as the style book holds it.
String StyleEntry(THtEditContextItem* Item, THtStyleBookItem* Style, const String& Caption, const char16_t* Right,
                  const char16_t* LineHeight) {
  const String shown = EscapeHTML(Item->Localize(Style->Name, String()));
  const String tag = Style->Tag.empty() ? String(u"span") : Style->Tag;
  return u"<div class=\"eclistbox fade\" name=\"" + shown + u"\" id=\"_style\" attrs=\"" + EscapeHTML(Style->Attr) +
         u"\" styles=\"" + EscapeHTML(Style->Style) + u"\"><div class=\"_tsname\">" + shown +
         u" <span style=\"font-size: 10px; position: absolute; right: " + Right + u"; bottom: 1px; color: gray\">" +
         EscapeHTML(Caption) + u"</span></div><" + tag + u" style=\"margin-top: 2px; line-height: " + LineHeight +
         u"; " + EscapeHTML(Style->Style) + u"\" " + Style->Attr + u">ABC abc</" + tag + u"></div>";
}

// The sample of an entry: its second child element, after the name box.
TElement* SampleOf(TElement* Entry) {
  Integer seen = 0;
  for (Integer i = 0; Entry && i < Entry->Count(); ++i)
    if (auto* c = dynamic_cast<TElement*>(Entry->GetNode(i)); c && !Is<TTextElement>(c))
      if (++seen == 2) return c;
  return nullptr;
}

}  // namespace

// --- The gallery --------------------------------------------------------------------------------------------------

String THtEditContextStyleList::Render() {
  THtmlEditor* ed = EditorOf(this);
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  // 1. The document's style sheets, so that the samples look as they would in the document.
  const String css = DocumentCSS(doc);
  // 2. The samples are measured in a scratch document with the same sheets.
  TSampleDocument samples(doc, css);
  // The gallery's own rules come after, in a sheet of their own: a document sheet left inside a comment or a block
  // ends with its style element and cannot take them in.
  String html = u"<style>" + css +
                u"</style><style>body {margin: 0; padding: 0; } .eclistbox {width: 160px; height: 55px; overflow: hidden; position: "
                u"relative} ._tsname {position: absolute; bottom: 0px; left: 2px; width: 100%; font-size: "
                u"10pt;}</style>";
  // 3. One entry per style, in the book's order.
  if (StyleBook)
    for (Integer i = 0; i < StyleBook->Count(); ++i) {
      THtStyleBookItem* s = StyleBook->Items(i);
      html += StyleEntry(this, s, samples.Caption(s), u"4px", u"35px");
    }
  // 4. The button that makes a style of the formatting at the caret.
  html += u"<div id=\"createstyle\" class=\"eclistbox fade\" style=\"width: 336px; height:20px; text-align: center; "
          u"line-height: 20px\" title=\"" +
          EscapeHTML(Localize(u"Create style using current selection", String())) + u"\">" +
          EscapeHTML(Localize(u"Create style", String())) + u"</div>";
  return html;
}

void THtEditContextStyleList::AddItem(THtStyleBookItem* AItem, TElement* Sender) {
  if (!AItem || !Sender || !Sender->Parent()) return;
  THtmlEditor* ed = EditorOf(this);
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  TSampleDocument samples(doc, DocumentCSS(doc));
  const String entry = StyleEntry(this, AItem, samples.Caption(AItem), u"0px", u"40px");
  THtDocument* gallery = Sender->Document;
  if (!gallery) return;
  TElement* parent = Sender->Parent();
  const Integer at = Sender->NodeIndex();
  TElement* before = at > 0 ? dynamic_cast<TElement*>(parent->GetNode(at - 1)) : nullptr;
  std::unique_ptr<TElement> made = gallery->CreateElement(u"div");
  TElement* div = parent->InsertAfter(before, made.release());
  div->SetOuterHTML(entry);
  gallery->Refresh();
}

// --- The button ---------------------------------------------------------------------------------------------------

Boolean THtEditContextTextStyle::IsApplicable(TObject* E, Boolean AllowCollapse) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  TDocSelection* sel = ed ? ed->Selection() : nullptr;
  if (sel && sel->CellMode) return false;
  return THtEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

String THtEditContextTextStyle::Render() {
  Id = u"textstyle";
  FDefaultSubmenuWidth = 400;
  FSubmenuClass = THtEditContextStyleList::ClassRef();
  return u"<div id=\"textstyle\" style=\"min-width:20px\" title=\"" + EscapeHTML(Localize(u"Text style", String())) +
         u"\" class=\"ecbutton down fade\"><svg width=\"14\" height=\"14\" viewBox=\"0 -2 24 22\"><path "
         u"fill=\"windowtext\" d=\"M7.127 22.562l-7.127 1.438 1.438-7.128 5.689 5.69zm1.414-1.414l11.228-11.225-5.69-"
         u"5.692-11.227 11.227 5.689 5.69zm9.768-21.148l-2.816 2.817 5.691 5.691 2.816-2.819-5.691-5.689z\"/></svg>"
         u"</div>";
}

void THtEditContextTextStyle::RestorePreview() {
  // After a reload the snapshot is of the new document, as it stands.
  if (FLastState && !FollowReloadedDocument()) Editor()->History->RestoreState(FLastState.get(), false);
  NeedRestore = false;
  Changed = false;
}

void THtEditContextTextStyle::HideSubmenu() {
  THtEditContextLiveItem::HideSubmenu();
  NeedRestore = false;
  Changed = false;
}

TElement* THtEditContextTextStyle::RetaggableBlock(const String& Tag, Boolean Different) {
  THtmlEditor* ed = Editor();
  TElement* cur = ed->Current();
  TElement* k = cur ? static_cast<TElement*>(cur->NearestBlockParent()) : nullptr;
  THtDocument* doc = ed->Doc();
  if (!k || !doc || k == static_cast<TElement*>(doc) || k == doc->Body()) return nullptr;
  // A part of a table keeps its tag: a row or a row group retagged as a paragraph would leave the table.
  if (editor_tree::IsTablePart(k)) return nullptr;
  if (Different && k->Tag() == Tag) return nullptr;
  return k;
}

void THtEditContextTextStyle::OnSubmenuElementEnter(TElement* Sender) {
  THtmlEditor* ed = Editor();
  if (Attr(Sender, u"id") != u"_style" || !ed->Current()) return;
  TElement* s = SampleOf(Sender);
  if (!s) return;
  // 1. An inline preview is taken off first.
  if (NeedRestore) RestorePreview();
  THtDocument* doc = ed->Doc();
  // 2. A block style retags the caret's block.
  if (!Is<TTextElement>(s) && editor_tree::IsBlockLike(s)) {
    TElement* k = RetaggableBlock(s->Tag(), true);
    if (!k) return;
    k->SetTag(s->Tag());
    const String attrs = Attr(Sender, u"attrs");
    if (!attrs.empty()) {
      // The style's attributes join the block's; the ones it has stay unless the style sets them.
      std::unique_ptr<TElement> probe = doc->CreateElement(u"p");
      probe->ParseAttributesString(attrs);
      if (THtAttributes* a = probe->Attributes())
        for (Integer i = 0; i < a->Count(); ++i) k->SetAttribute(a->GetName(i), a->GetValue(i));
    }
    k->StyleChanged(true);
    doc->Refresh();
    ed->Repaint();
    Changed = true;
    FDocumentChanged = true;
    return;
  }
  // 3. An inline style wraps the selection, a block preview taken off first.
  if (Changed) RestorePreview();
  TDocSelection* sel = ed->Selection();
  if (sel) sel->SaveSelection();
  ed->DisableCaret();
  struct TCaretBack {
    THtmlEditor* E;
    ~TCaretBack() { E->EnableCaret(); }
  } caretBack{ed};
  if (s->Tag() != u"span") ed->TagSelection(s->Tag(), String());
  const String styles = Attr(Sender, u"styles");
  if (!styles.empty()) ed->SetSelectionCSS(styles);
  doc->Recalc();
  if (sel) sel->RestoreSelection();
  ed->Repaint();
  NeedRestore = true;
  FDocumentChanged = true;
}

void THtEditContextTextStyle::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  const String id = Attr(Sender, u"id");
  if (id == u"createstyle") {
    CreateStyle(Sender);
    return;
  }
  if (id != u"_style" || !ed->Current()) return;
  TElement* s = SampleOf(Sender);
  if (!s) return;
  THtDocument* doc = ed->Doc();
  if (!Is<TTextElement>(s) && editor_tree::IsBlockLike(s)) {
    if (TElement* k = RetaggableBlock(s->Tag(), false)) {
      ed->DocChanged(k, eopOther, true);
      k->SetTag(s->Tag());
      k->StyleChanged(true);
      doc->Refresh();
      ed->Repaint();
    }
  } else {
    TDocSelection* sel = ed->Selection();
    if (sel) sel->SaveSelection();
    ed->TagSelection(s->Tag(), String());
    doc->Recalc();
    if (sel) sel->RestoreSelection();
    ed->Repaint();
  }
  // The previewed document stays: the snapshot from before the opening becomes its one undo step.
  FollowReloadedDocument();
  if (FLastState) ed->History->Stack->Add(FLastState.release());
  FDocumentChanged = false;
  HideSubmenu();
}

String StyleCSSOf(TElement* E) {
  // A text run answers with the style of the element it stands in.
  while (E && (Is<TTextElement>(E) || !E->BaseStyle())) E = E->Parent();
  TBaseElementStyle* st = E ? E->BaseStyle() : nullptr;
  THtDocument* doc = E ? E->Document : nullptr;
  if (!st || !doc) return String();
  String css;
  if (st->TextColor() != doc->DefaultTextColor) css += u"color: " + ARGBToHtmlColor(st->TextColor()) + u";";
  if (st->BackgroundPresent() && st->BackgroundColor() != 0)
    css += u"background-color: " + ARGBToHtmlColor(st->BackgroundColor()) + u";";
  const String family = st->FontFamily();
  // The family is the document's text: a quoted CSS string that cannot leave the declaration or its attribute.
  if (family != doc->DefaultFontName) css += u"font-family:" + CssQuotedFontName(family) + u";";
  const TMeasure size = st->FontSize();
  if (!size.GetAuto() && std::lround(st->IntFontSize) != std::lround(doc->DefaultFontSize))
    css += u"font-size: " + size.AsString() + u";";
  const THtFontStyles fs = st->TextStyle();
  if (fs.Contains(hfsBold)) css += u"font-weight: bold;";
  if (fs.Contains(hfsItalic)) css += u"font-style: italic;";
  if (fs.Contains(hfsUnderline)) css += u"text-decoration: underline;";
  if (fs.Contains(hfsStrikeOut)) css += u"text-decoration: line-through;";
  return css;
}

void THtEditContextTextStyle::CreateStyle(TElement* Sender) {
  THtmlEditor* ed = Editor();
  if (NeedRestore) RestorePreview();
  String name;
  if (!HtInputQuery(Localize(u"Create style", String()), Localize(u"Enter style name", String()), name, ed)) return;
  TElement* e = ed->Current();
  if (!e || !StyleBook) return;
  THtStyleBookItem* item = StyleBook->Add(name, String(), String(), StyleCSSOf(e), false);
  if (FSubmenu && FSubmenu->Count() > 0)
    if (auto* list = dynamic_cast<THtEditContextStyleList*>(FSubmenu->Items(0))) list->AddItem(item, Sender);
}

}  // namespace ht
