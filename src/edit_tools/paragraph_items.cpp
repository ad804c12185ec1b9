/*
 * Each item renders its button as HTML and turns a click or a hovered gallery entry into one
 * command of the HTML editor. Gallery entries carry their value in an attribute, listtype or
 * lineheight, which the handlers read back from the element they are given; an element without it
 * is ignored. Hovering applies the entry to the document at once and sets FDocumentChanged, while
 * the list-style item chooses in SaveEditorState how much of the tree its snapshot must hold.
 * UpdateState goes the other way, from the editor's current style to the button's look.
 */
#include "edit_tools/paragraph_items.h"

#include <cmath>

#include "base/text_routines.h"
#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/format_settings.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextAlignItem)
HT_DEFINE_CLASS(THtEditContexAlignLeft)
HT_DEFINE_CLASS(THtEditContexAlignCenter)
HT_DEFINE_CLASS(THtEditContexAlignRight)
HT_DEFINE_CLASS(THtEditContexAlignFull)
HT_DEFINE_CLASS(THtEditContextList)
HT_DEFINE_CLASS(THtEditContextListStyle)
HT_DEFINE_CLASS(THtEditContextIncreaseIndent)
HT_DEFINE_CLASS(THtEditContextDecreaseIndent)
HT_DEFINE_CLASS(THtEditContextLineHeightList)
HT_DEFINE_CLASS(THtEditContextLineHeight)
HT_DEFINE_CLASS(THtEditContextClearFormat)

namespace {

// A null element and a missing attribute both give an empty string, so the handlers need one test
// to tell a gallery entry from anything else.
String Attr(TElement* E, StringView Name) {
  return E && E->HasAttribute(Name) ? E->GetAttribute(Name) : String();
}

// Item titles are translations: text, never markup.
String Title(THtEditContextItem* Item, const char16_t* Key) { return EscapeHTML(Item->Localize(Key, String())); }

// The rule of the items that act on blocks of text: no table-cell selection, and the common rule of the items.
Boolean TextBlocksApplicable(TObject* E, Boolean AllowCollapse) {
  // An object that is no THtmlEditor has no selection to look at, so the common rule alone decides
  // for it.
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  TDocSelection* sel = ed ? ed->Selection() : nullptr;
  return !(sel && sel->CellMode) && THtEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

// The flag goes on the item's own document, the one that holds the button face, not on the
// document being edited.
void RepaintToolbar(THtEditContextItem* Item) {
  if (THtDocument* d = Item->Document()) d->NeedRepaint = true;
}

}  // namespace

// --- Alignment ----------------------------------------------------------------------------------------------------

Boolean THtEditContextAlignItem::IsApplicable(TObject* E, Boolean AllowCollapse) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  // The width matters only on a collapsing toolbar; without an HTML editor there is no width to
  // test and the button is offered.
  if (!ed || !AllowCollapse) return true;
  // A docked toolbar of a narrow editor leaves the alignment to the keyboard.
  return ed->ClientWidth() > ed->CurrentDPI * 1000 / 96;
}

void THtEditContextAlignItem::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  // The subclass supplies the value through Alignment(), so one handler serves all four buttons.
  Editor()->TextStyle.SetParaAlign(Alignment());
}

void THtEditContextAlignItem::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  // The four buttons have different Alignment() values, so this test holds for at most one of them
  // at a time.
  SetActive(Editor()->TextStyle.fParaAlign == Alignment());
}

namespace {

// Left and right move a replaced element as a float; the buttons stay away while one is current.
Boolean NoReplacedCurrent(TObject* E) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  TElement* cur = ed ? ed->Current() : nullptr;
  // No editor or no current element counts as no replaced element, which leaves the decision to
  // the width rule.
  return !cur || !cur->IsReplacedElement();
}

}  // namespace

Boolean THtEditContexAlignLeft::IsApplicable(TObject* E, Boolean AllowCollapse) {
  // IsApplicable is static, so this one hides the base's instead of overriding it; the width rule
  // applies only because it is called here by name.
  return NoReplacedCurrent(E) && THtEditContextAlignItem::IsApplicable(E, AllowCollapse);
}

Boolean THtEditContexAlignRight::IsApplicable(TObject* E, Boolean AllowCollapse) {
  return NoReplacedCurrent(E) && THtEditContextAlignItem::IsApplicable(E, AllowCollapse);
}

String THtEditContexAlignLeft::Render() {
  Id = u"left";
  return u"<div id=\"left\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
         u"<path stroke=\"windowtext\" d=\"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14\"/></svg></div>";
}

String THtEditContexAlignCenter::Render() {
  Id = u"center";
  // The short strokes are 8 wide in a 14 wide face, so centred ones start at (14 - 8) / 2 = 3; the
  // left face starts them at 0 and the right face at 14 - 8 = 6.
  return u"<div id=\"center\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
         u"<path stroke=\"windowtext\" d=\"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14\"/></svg></div>";
}

String THtEditContexAlignRight::Render() {
  Id = u"right";
  // The stroke value stands unquoted; the toolbar reads it the same.
  return u"<div id=\"right\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
         u"<path stroke=windowtext d=\"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14\"/></svg></div>";
}

String THtEditContexAlignFull::Render() {
  Id = u"justify";
  return u"<div id=\"justify\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" "
         u"height=\"14\"><path stroke=\"windowtext\" d=\"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14\"/></svg>"
         u"</div>";
}

// --- List style ---------------------------------------------------------------------------------------------------

Boolean THtEditContextListStyle::IsApplicable(TObject* E, Boolean AllowCollapse) {
  return TextBlocksApplicable(E, AllowCollapse);
}

String THtEditContextListStyle::Render() {
  Id = u"list";
  FSubmenuClass = THtEditContextList::ClassRef();
  FDefaultSubmenuWidth = 300;
  String html = u"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\"" +
                Title(this, u"List style") +
                u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
                u"d=\"M6,3.5 h8 M6,9 h8 M6,14.5 h8\"/>";
  for (const char16_t* y : {u"3", u"8.5", u"14"})
    html += u"<circle x=\"2\" y=\"" + String(y) + u"\" r=\"1.4\" fill=\"windowtext\"/>";
  return html + u"</svg></div>";
}

void THtEditContextListStyle::SaveEditorState() {
  THtmlEditor* ed = Editor();
  TElement* cur = ed->Current();
  // Without a current element there is nothing to anchor a snapshot to, and FLastState stays as it
  // was.
  if (!cur) return;
  // The walk goes from the parent outwards and stops at the first list, so in a ul nested in an ol
  // only the inner ul is saved.
  for (TElement* p = cur->Parent(); p; p = p->Parent())
    if (p->Tag() == u"ol" || p->Tag() == u"ul") {
      FLastState = std::make_unique<THtEditorState>(ed, p);
      return;
    }
  // In no list a preview may join the caret's block to a list beside it: the snapshot holds both.
  TElement* block = editor_tree::NearestBlock(cur);
  THtDocument* doc = ed->Doc();
  TElement* target = block && block->Parent() ? block->Parent() : nullptr;
  // A block without a parent, or one whose parent is not inside the body, widens the snapshot to
  // the whole document.
  if (!target || !doc || !doc->Body() || !ElementInside(target, doc->Body())) target = doc;
  FLastState = std::make_unique<THtEditorState>(ed, target);
}

Boolean THtEditContextListStyle::ApplyEntry(TElement* Sender) {
  const String type = Attr(Sender, u"listtype");
  if (type.empty()) return false;
  Boolean ordered = false;
  // The entry's own sample list tells the kind: the "decimal" entry has an ol as direct child and
  // gives an ordered list, the "disc" entry has a ul and gives an unordered one.
  for (Integer i = 0; i < Sender->Count(); ++i)
    if (auto* c = dynamic_cast<TElement*>(Sender->GetNode(i)); c && c->Tag() == u"ol") ordered = true;
  THtmlEditor* ed = Editor();
  ed->SetListStyle(ordered ? u"ol" : u"ul", type);
  ed->Repaint();
  return true;
}

void THtEditContextListStyle::OnSubmenuElementEnter(TElement* Sender) {
  // Tested before the flag is set, so that passing over something that is no entry does not mark
  // the document as changed.
  if (Attr(Sender, u"listtype").empty()) return;
  FDocumentChanged = true;
  ApplyEntry(Sender);
}

void THtEditContextListStyle::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  // Closing puts the preview back; a chosen style then goes in as the editor's own undo step.
  HideSubmenu();
  // For a click beside the entries ApplyEntry returns False without touching the document, so such
  // a click only closes the gallery.
  ApplyEntry(Sender);
}

String THtEditContextList::Render() {
  struct TEntry {
    const char16_t* Type;
    const char16_t* Tag;
  };
  // Type is written twice, into listtype for ApplyEntry to read and into the sample's style for
  // the eye. Tag opens the sample list and thereby decides between ordered and unordered, so a
  // numbering style must stand with "ol".
  static constexpr TEntry kEntries[] = {{u"none", u"ul"},        {u"circle", u"ul"},      {u"disc", u"ul"},
                                        {u"square", u"ul"},      {u"decimal", u"ol"},     {u"lower-alpha", u"ol"},
                                        {u"lower-roman", u"ol"}, {u"upper-alpha", u"ol"}, {u"upper-roman", u"ol"}};
  String html;
  for (const TEntry& e : kEntries) {
    const String type = e.Type;
    // Every entry closes its list with "</ol>", whatever it opened; the reader closes the open list either way.
    html += u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"" + type + u"\"><" + e.Tag +
            u" style=\"list-style-type: " + type + u"\"><li>- - -</li><li>- - -</li><li>- - -</li></ol></div>";
  }
  return html;
}

// --- Indent and outdent -------------------------------------------------------------------------------------------

namespace {

// The svg element is left open on purpose of use: both indent buttons append their arrow path and
// then close it. The short lines start at x = 6, which keeps 0 to 5 free for the arrow.
constexpr const char16_t* kIndentLines =
    u"<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h14 M6,6 h8 "
    u"M6,9 h8 M6,12 h8 M0,15 h14\"/>";

}  // namespace

Boolean THtEditContextIncreaseIndent::IsApplicable(TObject* E, Boolean AllowCollapse) {
  return TextBlocksApplicable(E, AllowCollapse);
}

String THtEditContextIncreaseIndent::Render() {
  Id = u"increase-indent";
  // The triangle runs from x = 0 to its tip at (5, 8.5) and so points right; the outdent face
  // starts at x = 5 and has its tip at (0, 8.5).
  return u"<div id=\"increase-indent\" title=\"" + Title(this, u"Increase indent") + u"\" class=\"ecbutton fade\">" +
         kIndentLines + u"<path fill=\"windowtext\" d=\"M0,4.5 l5,4 l-5,4z\"/></svg></div>";
}

void THtEditContextIncreaseIndent::OnClick(TElement*, TMouseButton, TShiftState) { Editor()->IncreaseIdent(); }

Boolean THtEditContextDecreaseIndent::IsApplicable(TObject* E, Boolean AllowCollapse) {
  return TextBlocksApplicable(E, AllowCollapse);
}

String THtEditContextDecreaseIndent::Render() {
  Id = u"decrease-indent";
  return u"<div id=\"decrease-indent\" class=\"ecbutton fade\" title=\"" + Title(this, u"Decrease indent") + u"\">" +
         kIndentLines + u"<path fill=\"windowtext\" d=\"M5,4.5 l-5,4 l5,4z\"/></svg></div>";
}

void THtEditContextDecreaseIndent::OnClick(TElement*, TMouseButton, TShiftState) { Editor()->DecreaseIdent(); }

// --- Line spacing -------------------------------------------------------------------------------------------------

namespace {

// The path's stroke value runs into the next attribute as the face always had it; the toolbar draws it the same.
constexpr const char16_t* kLineHeightIcon =
    u"<svg width=\"10\" height=\"12\"><path stroke=\"windowtext fill=\"none\" d=\"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 M3 "
    u"14 l3 -3\"></svg>";

}  // namespace

String LineSpacingFactorText(Single Value, TMeasureUnit Unit) {
  double factor;
  // A plain number of 1.8 shows as 1.8 / 1.2 = 1.5, undoing the factor that LineHeightOfFactor
  // puts in. A percentage is only scaled, so 150 also shows as 1.5.
  if (Unit == muNone)
    factor = static_cast<double>(Value) / 1.2;
  else if (Unit == muPercent)
    factor = static_cast<double>(Value) / 100.0;
  else
    return u"1.0";
  // Infinity and NaN have no sensible text, so they fall back to the same "1.0" as the other
  // units.
  if (!std::isfinite(factor)) return u"1.0";
  String s = FormatFloatDot(u"0.0#", factor);
  // The text is built with a dot first and then given the user's decimal separator: 1.38 / 1.2
  // becomes "1.15", or "1,15" where the separator is a comma.
  const Char sep = FormatSettings().DecimalSeparator;
  for (Char& c : s)
    if (c == u'.') c = sep;
  return s;
}

String LineHeightOfFactor(const String& Factor) {
  const double f = iStrToFloat(Factor);
  // Written as a negated comparison so that NaN is refused along with zero and negative factors;
  // the second test catches a product that overflows. The empty result tells the caller to change
  // nothing.
  if (!(f > 0) || !std::isfinite(f * 1.2)) return String();
  String s = FormatFloatDot(u"0.##", f * 1.2);
  // CSS numbers take only a dot, so a comma must not reach the stored value. "1,15" gives 1.38 and
  // "2,5" gives "3", as "0.##" drops empty decimals.
  for (Char& c : s)
    if (c == u',') c = u'.';
  return s;
}

String THtEditContextLineHeight::Render() {
  // UpdateState finds the face through this Id, so it must match the id in the markup below.
  Id = u"lineheight";
  FSubmenuClass = THtEditContextLineHeightList::ClassRef();
  // The "1.0" is only a starting text; UpdateState replaces it with the spacing of the caret's
  // block.
  return u"<div id=\"lineheight\" class=\"ecbutton down fade\" title=\"" + Title(this, u"Line spacing") +
         u"\" style=\"min-width: 36px; padding-left: 3px;\">" + kLineHeightIcon + u"1.0</div>";
}

void THtEditContextLineHeight::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  TElement* cur = Editor()->Current();
  TElement* block = cur ? editor_tree::NearestBlock(cur) : nullptr;
  TBaseElementStyle* st = block ? block->BaseStyle() : nullptr;
  // Without a caret, a block or a style the face keeps the text it last showed.
  if (!st) return;
  const TMeasure lh = st->LineHeight();
  const String text = LineSpacingFactorText(lh.FValue, lh.FMUnit);
  if (TElement* face = FindElementById(Document(), Id.empty() ? StringView(u"lineheight") : StringView(Id))) {
    // This replaces the whole content of the button, so the icon has to be written again along
    // with the number.
    face->SetInnerHTML(String(kLineHeightIcon) + text);
    RepaintToolbar(this);
  }
}

void THtEditContextLineHeight::OnSubmenuElementEnter(TElement* Sender) {
  const String factor = Attr(Sender, u"lineheight");
  if (factor.empty()) return;
  const String value = LineHeightOfFactor(factor);
  // FDocumentChanged is set only below this point, so an entry whose text is no usable factor
  // leaves both the flag and the document alone.
  if (value.empty()) return;
  FDocumentChanged = true;
  Editor()->SetLineHeight(value);
  // The face follows the hovered entry at once, because the new line-height is read back from the
  // block.
  UpdateState();
}

String THtEditContextLineHeightList::Render() {
  String html = u"<style>div{max-width: 100px;font-family: 'Segoe UI'; font-size: 10pt;}</style>";
  // The lineheight attribute and the visible text are the same string. The six entries store 1.2,
  // 1.38, 1.8, 2.4, 3 and 3.6 as line-height.
  for (const char16_t* t : {u"1,0", u"1,15", u"1,5", u"2,0", u"2,5", u"3,0"})
    html += u"<div class=\"ecitem fade\" id=\"lineheightitem\" style=\"padding: 5px 0px 5px 10px; \" lineheight=\"" +
            String(t) + u"\">" + t + u"</div>";
  return html;
}

// --- Clear formatting ---------------------------------------------------------------------------------------------

Boolean THtEditContextClearFormat::IsApplicable(TObject* E, Boolean AllowCollapse) {
  // The common rule comes first and can refuse alone; after it, an object that is no HTML editor
  // passes, while an HTML editor needs a selection that exists and is not empty.
  if (!THtEditContextHTMLItem::IsApplicable(E, AllowCollapse)) return false;
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  if (!ed) return true;
  TDocSelection* sel = ed->Selection();
  return sel && !sel->Empty();
}

String THtEditContextClearFormat::Render() {
  Id = u"clearformat";
  return u"<div id=\"clearformat\" style=\"width:16px\" class=\"ecbutton fade\" title=\"" +
         Title(this, u"Clear formatting") +
         u"\"><svg shape-rendering=\"crispEdges\" x=\"0px\" y=\"0px\" width=\"16\" height=\"16\" viewBox=\"0 0 504.123 "
         u"504.123\"> <path style=\"fill:#E2574C;\" d=\"M178.018,497.034L7.089,326.105c-9.452-9.452-9.452-24.812,0-"
         u"34.265L291.84,7.089c9.452-9.452,24.812-9.452,34.265,0l170.929,170.929c9.452,9.452,9.452,24.812,0,34.265L212."
         u"283,497.034C202.831,506.486,187.471,506.486,178.018,497.034z\"/><path style=\"fill:#B5463D;\" d=\"M212.283,"
         u"497.034l46.08-46.08C257.182,448.197,56.32,246.942,53.169,245.76l-46.08,46.08c-9.452,9.452-9.452,24.812,0,"
         u"34.265l170.929,170.929C187.471,506.486,202.831,506.486,212.283,497.034z\"/><path style=\"fill:#208DB2;\" "
         u"d=\"M326.105,7.089c-9.452-9.452-24.812-9.452-34.265,0L166.597,132.332l205.194,205.194l125.243-125.243c9.452-"
         u"9.452,9.452-24.812,0-34.265L326.105,7.089z\"/><path style=\"fill:#DCBBB8;\" d=\"M232.145,477.042l-11.138,11."
         u"138L16.037,283.211l11.138-11.138L232.145,477.042z\"/></svg></div>";
}

void THtEditContextClearFormat::OnClick(TElement*, TMouseButton, TShiftState) {
  // The selection is not tested again here; the button depends on IsApplicable for that.
  Editor()->ClearSelectionFormatting();
}


}  // namespace ht
