/*
 * Builds the faces and drop-down lists of several toolbar items as HTML text and turns clicks on
 * them into edits of the editor's document. A list entry carries its value in a custom attribute
 * (columns, line, textcase) that the list's Render writes and the owning item reads back and
 * checks. The columns and text case items preview on the real document, so they restore a saved
 * editor state before the change that counts. The image alignment items share one Render,
 * UpdateState and OnClick and differ only in small overrides.
 */
#include "edit_tools/layout_items.h"

#include <string>

#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "elements/image_element.h"
#include "canvas/images.h"
#include "layout/element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/input_box.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextColumns)
HT_DEFINE_CLASS(THtEditContextColumnList)
HT_DEFINE_CLASS(THtEditContextTextCase)
HT_DEFINE_CLASS(THtEditContextTextCaseList)
HT_DEFINE_CLASS(THtEditContextFootnote)
HT_DEFINE_CLASS(THtEditContexFormatPainter)
HT_DEFINE_CLASS(THtEditContextImageItem)
HT_DEFINE_CLASS(THtEditContextImageAlign)
HT_DEFINE_CLASS(THtEditContextImageAlignLeft)
HT_DEFINE_CLASS(THtEditContextImageAlignRight)
HT_DEFINE_CLASS(THtEditContextImageAlignInline)
HT_DEFINE_CLASS(THtEditContextImageAlignClear)
HT_DEFINE_CLASS(THtEditContextSmiles)
HT_DEFINE_CLASS(THtEditContextSmileList)

namespace {

// A nil element and a missing attribute both give an empty string, so handlers can pass Sender on
// without a check of their own.
String Attr(TElement* E, StringView Name) {
  return E && E->HasAttribute(Name) ? E->GetAttribute(Name) : String();
}

String Num(Integer V) { return Utf8ToUtf16(std::to_string(V)); }

// Escaped because the callers put the result inside a double-quoted title attribute.
String Title(THtEditContextItem* Item, const char16_t* Key) { return EscapeHTML(Item->Localize(Key, String())); }

// A short decimal number: the entries' own values; anything else never reaches a declaration.
Boolean SmallNumber(const String& S) {
  // "3" and "12" pass; an empty string, "123", "-1" and "2px" don't. ApplyEntry joins the text
  // straight into a CSS declaration, so nothing but digits may get through.
  if (S.empty() || S.size() > 2) return false;
  for (Char c : S)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The block around the editor's current element; nil without one.
TElement* CurrentBlock(THtmlEditor* Ed) {
  TElement* cur = Ed->Current();
  return cur ? static_cast<TElement*>(cur->NearestBlockParent()) : nullptr;
}

// The column count and the column rule's width in whole pixels of the current block (0 and 0 without one).
void BlockColumns(THtmlEditor* Ed, Integer& Count, Integer& Rule) {
  // Set before the early return, so callers get defined numbers without an editor, block or style.
  // With 0 and 0 no column entry is marked, as those start at 1, but the line entry 0 is.
  Count = 0;
  Rule = 0;
  TElement* block = Ed ? CurrentBlock(Ed) : nullptr;
  TBaseElementStyle* st = block ? block->BaseStyle() : nullptr;
  if (!st) return;
  Count = st->ColumnCount();
  Rule = st->ColumnRule().Width.ToIntPixels();
}

}  // namespace

// --- Columns ------------------------------------------------------------------------------------------------------

Boolean THtEditContextColumns::IsApplicable(TObject* E, Boolean AllowCollapse) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  TDocSelection* sel = ed ? ed->Selection() : nullptr;
  // A cell selection rules the item out before the inherited rule is asked. An object that is no
  // HTML editor goes straight to the inherited rule.
  return !(sel && sel->CellMode) && THtEditContextHTMLItem::IsApplicable(E, AllowCollapse);
}

String THtEditContextColumns::Render() {
  // Besides returning the face, Render sets the submenu's class and width; this class sets them
  // nowhere else.
  Id = u"columns";
  FSubmenuClass = THtEditContextColumnList::ClassRef();
  FDefaultSubmenuWidth = 300;
  return u"<div id=\"columns\" style=\"min-width:18px\" class=\"ecbutton down fade\" title=\"" +
         Title(this, u"Columns") +
         u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h6 "
         u"M8,3 h6 M0,6 h6 M8,6 h6 M0,9 h6 M8,9 h6 M0,12 h6 M8,12 h6 M0,15 h6 M8,15 h6 \"/></svg></div>";
}

Boolean THtEditContextColumns::ApplyEntry(TElement* Sender) {
  const String columns = Attr(Sender, u"columns");
  const String line = Attr(Sender, u"line");
  // An entry has either a columns or a line attribute, and columns wins if both are valid. Without
  // a valid one nothing has been touched yet, and the result is False.
  if (!SmallNumber(columns) && !SmallNumber(line)) return false;
  THtmlEditor* ed = Editor();
  FDocumentChanged = true;
  if (TElement* block = CurrentBlock(ed)) {
    // columns "3" gives "column-count: 3"; line "2" gives "column-rule: solid 2px gray", while
    // line "0" gives "column-rule: none" to take the rule away.
    if (SmallNumber(columns))
      block->AddCSS(u"column-count: " + columns, true);
    else
      block->AddCSS(line != u"0" ? u"column-rule: solid " + line + u"px gray" : String(u"column-rule: none"), true);
  }
  // The new declaration has to reach the computed styles before the repaint can show it.
  if (THtDocument* d = ed->Doc()) d->RecalcStyles();
  ed->Repaint();
  return true;
}

// Previews an entry under the pointer. Elements that are no entry, such as the break between the
// two rows, make ApplyEntry return False and change nothing. This handler restores nothing between
// entries; the click does that.
void THtEditContextColumns::OnSubmenuElementEnter(TElement* Sender) {
  THtEditContextLiveItem::OnSubmenuElementEnter(Sender);
  FollowReloadedDocument();
  ApplyEntry(Sender);
}

void THtEditContextColumns::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  // Clicks beside the entries end here, so they neither restore the snapshot nor add an undo step.
  if (!IsChoiceElement(Sender)) return;
  THtmlEditor* ed = Editor();
  FollowReloadedDocument();
  if (FLastState) {
    // Back to before the preview, one undo step for the block, the entry once more, and a new snapshot for the
    // previews that follow: the list stays open.
    ed->History->RestoreState(FLastState.get(), false);
    FLastState.reset();
    // History is switched on only for DocChanged, which must run after the restore and before
    // ApplyEntry: the undo step then holds the block without the preview and without the new
    // value. The block is looked up after the restore, since an element found earlier may no
    // longer be in the document.
    ed->SetDisableHistory(false);
    ed->DocChanged(CurrentBlock(ed), eopOther, true);
    ed->SetDisableHistory(true);
    ApplyEntry(Sender);
    SaveEditorState();
    // ApplyEntry has just set this flag. With the fresh snapshot taken, the document equals it
    // again, so no preview is pending, and the modified state now includes the committed change.
    FDocumentChanged = false;
    FWasModified = ed->Modified();
  }
  // The list stays open, so its active marks have to move to the entry just chosen.
  if (FSubmenu) FSubmenu->UpdateItemsState();
}

String THtEditContextColumnList::Render() {
  Integer count = 0, rule = 0;
  BlockColumns(FOwner ? dynamic_cast<THtmlEditor*>(FOwner->FEditor) : nullptr, count, rule);
  // Both literals decay to a pointer here, which is why the callers wrap the result in String
  // before joining it with other literals.
  auto cls = [](Boolean Active) { return Active ? u"eclistbox fade active" : u"eclistbox fade"; };
  // Seven rows of lines cut into the entry's number of segments.
  auto lines = [](Integer N) {
    struct TCut {
      Integer Width;
      std::initializer_list<Integer> Starts;
    };
    // Row N - 1 holds the segment width and the start of each segment on a drawing 32 wide. For
    // two columns, 14 wide at 0 and 18 leaves a gap of 4 and ends at 32. N must be 1 to 4, which
    // the loop below keeps to.
    static const TCut cuts[] = {{32, {0}}, {14, {0, 18}}, {9, {0, 12, 23}}, {6, {0, 8, 16, 24}}};
    const TCut& cut = cuts[N - 1];
    String d;
    for (Integer y = 3; y <= 27; y += 4)
      for (Integer x : cut.Starts) {
        // The blank separates path commands; for two columns the text begins "M0,3 h14 M18,3 h14
        // M0,7 h14".
        if (!d.empty()) d += u" ";
        d += u"M" + Num(x) + u"," + Num(y) + u" h" + Num(cut.Width);
      }
    return d;
  };
  String html;
  for (Integer n = 1; n <= 4; ++n)
    html += u"<div id=\"colitem\" class=\"" + String(cls(n == count)) + u"\" style=\"border: none\" columns=\"" +
            Num(n) + u"\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\"><path stroke=\"windowtext\" "
            u"d=\"" + lines(n) + u"\"/></svg></div>";
  html += u"<br>";
  for (Integer n = 0; n <= 3; ++n) {
    // A rule of width 0 would draw nothing, so that entry shows a dashed line instead; the others
    // show a line of their own width.
    const String drawing = n == 0 ? String(u"<path stroke=\"gray\" stroke-dasharray=\"3.3\" d=\"M16,0 v30\"/>")
                                  : u"<path stroke=\"gray\" stroke-width=\"" + Num(n) + u"\" d=\"M16,0 v30\"/>";
    html += u"<div id=\"lineitem\" class=\"" + String(cls(n == rule)) + u"\" style=\"border: none\" line=\"" + Num(n) +
            u"\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\">" + drawing + u"</svg></div>";
  }
  return html;
}

// Moves the active marks in the open list without rendering it again. Without an editor, a list
// document or a current block the marks stay as they are.
void THtEditContextColumnList::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  auto* ed = FOwner ? dynamic_cast<THtmlEditor*>(FOwner->FEditor) : nullptr;
  THtDocument* doc = Document();
  if (!ed || !doc || !doc->Body() || !CurrentBlock(ed)) return;
  Integer count = 0, rule = 0;
  BlockColumns(ed, count, rule);
  TElement* body = doc->Body();
  // Only the body's direct children are visited, which is enough because Render writes the entries
  // at the top level. Text nodes and other elements are skipped.
  for (Integer i = 0; i < body->Count(); ++i) {
    auto* e = dynamic_cast<TElement*>(body->GetNode(i));
    if (!e) continue;
    const String id = Attr(e, u"id");
    Boolean active;
    if (id == u"colitem")
      active = Attr(e, u"columns") == Num(count);
    else if (id == u"lineitem")
      active = Attr(e, u"line") == Num(rule);
    else
      continue;
    // The numbers are compared as text: a block with 2 columns marks columns="2". A rule of 5
    // pixels matches no entry, so every line entry loses its mark.
    if (active)
      e->AddClass(u"active");
    else
      e->RemoveClass(u"active");
  }
  doc->RecalcStyles();
  doc->NeedRepaint = true;
}

// --- Text case ----------------------------------------------------------------------------------------------------

String THtEditContextTextCase::Render() {
  Id = u"textcase";
  FSubmenuClass = THtEditContextTextCaseList::ClassRef();
  return u"<div id=\"textcase\" class=\"ecbutton down fade\" title=\"" + Title(this, u"Text case") +
         u"\" style=\"min-width: 18px; padding-left: 3px;\">Aa</div>";
}

void THtEditContextTextCase::OnSubmenuElementEnter(TElement* Sender) {
  THtEditContextLiveItem::OnSubmenuElementEnter(Sender);
  const String value = Attr(Sender, u"textcase");
  // Only the digits 0 to 3 get through, the values the list writes, so the cast below can't
  // produce any other action.
  if (value.size() != 1 || value[0] < u'0' || value[0] > u'3') return;
  THtmlEditor* ed = Editor();
  // The earlier preview goes first: each entry previews on the text as it was.
  FollowReloadedDocument();
  // A case change loses information: once "Aaaa" has become "AAAA", the original capitals can't be
  // worked out from the text. The flag tells whether a preview is in place that has to be taken
  // back.
  if (FDocumentChanged && FLastState) ed->History->RestoreState(FLastState.get(), false);
  FDocumentChanged = true;
  ed->SetSelectionCase(static_cast<TTextCaseAction>(value[0] - u'0'));
  ed->Repaint();
}

String THtEditContextTextCaseList::Render() {
  // The position of a specimen is the number OnSubmenuElementEnter casts to TTextCaseAction.
  // Reordering them would make an entry show one case and apply another.
  static constexpr const char16_t* kSpecimens[] = {u"Aaaa aa aaa.", u"aaaa aa aaa.", u"AAAA AA AAA.",
                                                   u"Aaaa Aa Aaa."};
  String html = u"<style>div{max-width: 100px; font-size: 10pt;}</style>";
  for (Integer i = 0; i < 4; ++i)
    html += u"<div class=\"ecitem fade\" id=\"textcaseitem\" style=\"padding: 5px 0px 5px 10px; font-family: "
            u"'Courier New' \" textcase=\"" + Num(i) + u"\">" + kSpecimens[i] + u"</div>";
  return html;
}

// --- Footnote and format painter ----------------------------------------------------------------------------------

String THtEditContextFootnote::Render() {
  Id = u"footnote";
  return u"<div id=\"footnote\" class=\"ecbutton fade\" style=\"min-width: 20px;\" title=\"" +
         Title(this, u"Insert footnote") + u"\">AB<sup style=\"color:red\">1</sup></div>";
}

void THtEditContextFootnote::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  THtmlEditor* ed = Editor();
  String text;
  // Cancelling the prompt leaves the document alone. Accepted text is passed on as typed, even
  // when empty.
  if (!HtInputQuery(Localize(u"Insert footnote", String()), Localize(u"Footnote text:", String()), text, ed)) return;
  ed->InsertFootnote(text);
}

String THtEditContexFormatPainter::Render() {
  Id = u"formatpainter";
  return u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\"" +
         Title(this, u"Format painter") +
         u"\"><svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\">"
         u"<path fill=\"#754c29\" d=\"M40,44 l-9,9 c-3,3 -3,8 0,11 l2,2 c3,3 8,3 11,0 l9,-9z\"/>"
         u"<path fill=\"#dfd070\" d=\"M44,36 l-8,8 l17,17 l8,-8z\"/>"
         u"<rect fill=\"#f1f3a4\" transform=\"matrix(.707 -.707 .707 .707 -4 38)\" x=\"20\" y=\"14\" width=\"30\" "
         u"height=\"6\"/>"
         u"<rect fill=\"#e1e3a4\" transform=\"matrix(.707 -.707 .707 .707 -4 38)\" x=\"20\" y=\"20\" width=\"30\" "
         u"height=\"6\"/>"
         u"<rect fill=\"#fcfeb0\" transform=\"matrix(.707 -.707 .707 .707 -4 38)\" x=\"20\" y=\"26\" width=\"30\" "
         u"height=\"6\"/>"
         u"<circle fill=\"#f1f2f2\" cx=\"36\" cy=\"60\" r=\"2\"/></svg></div>";
}

// The click only picks up the format of the selection; this item has no code that applies it.
void THtEditContexFormatPainter::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  Editor()->GetFormatFromSelection();
}

// --- Image float --------------------------------------------------------------------------------------------------

Boolean THtEditContextImageItem::IsApplicable(TObject* E, Boolean) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  if (!ed) return false;
  TElement* cur = ed->Current();
  TDocSelection* sel = ed->Selection();
  // A missing selection object counts as nothing selected.
  return cur && (cur->Tag() == u"img" || cur->Tag() == u"svg") && (!sel || sel->Empty());
}

namespace {

// The picture of the float faces: a blue frame, a white mountain and a sun, from X0 to X1 with the sun at SunX.
String Picture(Integer X0, Integer X1, const char16_t* SunX) {
  // The mountain starts 21 right of the frame's edge and its steps are fractions of the width in
  // whole numbers. From 0 to 277 they are 92, 46, 34 and 69, so it ends at 262, inside the frame,
  // and the heights -128, 64, -40 and 104 add up to 0, back on the base line. SunX is text because
  // some positions are fractional, which Num can't write.
  const String w = Num(X1 - X0);
  return u"<rect fill=\"#2196F3\" x=\"" + Num(X0) + u"\" y=\"0\" width=\"" + w + u"\" height=\"277\" rx=\"21\"/>"
         u"<path fill=\"#FAFAFA\" d=\"M" + Num(X0 + 21) + u",234 l" + Num((X1 - X0) / 3) + u",-128 l" +
         Num((X1 - X0) / 6) + u",64 l" + Num((X1 - X0) / 8) + u",-40 l" + Num((X1 - X0) / 4) + u",104z\"/>"
         u"<circle fill=\"#FFC107\" cx=\"" + SunX + u"\" cy=\"106.667\" r=\"42.667\"/>";
}

// One horizontal stroke for each height: 45 from 320 to 500 gives "M320,45 H500 ". The closing
// blank lets several results be joined into one path, as the inline face does.
String TextLines(std::initializer_list<Integer> Ys, Integer X0, Integer X1) {
  String d;
  for (Integer y : Ys) d += u"M" + Num(X0) + u"," + Num(y) + u" H" + Num(X1) + u" ";
  return d;
}

String LinesPath(const String& D) {
  return u"<path style=\"stroke:#808D8B;stroke-width: 28px;\" d=\"" + D + u"\"/>";
}

}  // namespace

// The picture stands at the left with four short lines beside it and three full lines below. The
// string is static because the caller gets a bare pointer into it, which would dangle if the
// string were a local.
const char16_t* THtEditContextImageAlignLeft::Drawing() const {
  static const String s = Picture(0, 277, u"192") + LinesPath(TextLines({45, 118, 191, 264}, 320, 500)) +
                          LinesPath(TextLines({337, 410, 483}, 5, 500));
  return s.c_str();
}

// The mirror of the left face: the picture fills 234 to 512 and the short lines run from 5 to 185.
const char16_t* THtEditContextImageAlignRight::Drawing() const {
  static const String s = Picture(234, 512, u"426.667") + LinesPath(TextLines({45, 118, 191, 264}, 5, 185)) +
                          LinesPath(TextLines({337, 410, 483}, 5, 500));
  return s.c_str();
}

// Text stands on both sides of the picture, as it does around an inline image.
const char16_t* THtEditContextImageAlignInline::Drawing() const {
  static const String s = Picture(106, 405, u"320") +
                          LinesPath(TextLines({45, 118, 191}, 5, 85) + TextLines({264}, 5, 95) +
                                    TextLines({45, 118, 191, 264}, 430, 510)) +
                          LinesPath(TextLines({337, 410, 483}, 5, 510));
  return s.c_str();
}

// No lines stand beside the picture, only below it, since a block leaves no room for text at its
// sides.
const char16_t* THtEditContextImageAlignClear::Drawing() const {
  static const String s = Picture(0, 277, u"192") + LinesPath(TextLines({337, 410, 483}, 5, 500));
  return s.c_str();
}

String THtEditContextImageAlign::Render() {
  Id = FaceId();
  // "atop" is the face's own spelling: the box is placed by its flow.
  return u"<div id=\"" + Id + u"\" class=\"ecbutton fade\" style=\"width:20px\"><svg viewBox=\"0 -60 512 452\" "
         u"shape-rendering=\"crispEdges\" width=\"18\" height=\"18\" style=\"position: absolute; atop: 1px\">" +
         Drawing() + u"</svg></div>";
}

void THtEditContextImageAlign::UpdateState() {
  THtEditContextImageItem::UpdateState();
  TElement* cur = Editor()->Current();
  // IsApplicable goes by the tag, while this goes by the element being replaced content; when it
  // isn't, the active state stays as the inherited call left it.
  if (!cur || !cur->IsReplacedElement()) return;
  TBaseElementStyle* st = cur->BaseStyle();
  if (!st) return;
  // Only the element's own float counts; one inherited from a container does not.
  const TFloat own = st->PropertySet[static_cast<size_t>(cspFloat)] && st->OwnProp(cspFloat) ? st->Float() : fNone;
  // A left float with no clear lights the left item, but with a clear value neither float item
  // lights. Without a float the display decides between the inline and the clear item.
  SetActive(ActiveFor(own, st->Clear, st->Display()));
}

void THtEditContextImageAlign::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextImageItem::OnClick(Sender, Button, Shift);
  THtmlEditor* ed = Editor();
  TElement* cur = ed->Current();
  if (!cur || !cur->IsReplacedElement()) return;
  // One undo step, as every other command of the editor.
  ed->DocChanged(cur->Parent() ? cur->Parent() : cur, eopOther, true);
  // The undo step above has to be recorded first, so that it holds the element before this change.
  Apply(cur);
  // The align attribute can float an image as well, and the insert-image dialog writes left or
  // right into it. Left in place it could work against the style just set.
  cur->SetAttr(u"align", String());
  ed->Refresh(true);
}

void THtEditContextImageAlignLeft::Apply(TElement* E) const { E->AddCSS(u"float:left", true); }
void THtEditContextImageAlignRight::Apply(TElement* E) const { E->AddCSS(u"float:right", true); }
// The float goes first: ActiveFor wants no float of the element's own, so one left behind would
// keep this item from showing active.
void THtEditContextImageAlignInline::Apply(TElement* E) const {
  E->ClearCSS(u"float", false);
  E->AddCSS(u"display: inline", true);
}
// Puts the image on a line of its own through display: block; no clear property is set.
void THtEditContextImageAlignClear::Apply(TElement* E) const {
  E->ClearCSS(u"float", false);
  E->AddCSS(u"display: block", true);
}

// --- Emoji --------------------------------------------------------------------------------------------------------

Boolean THtEditContextSmiles::IsApplicable(TObject* E, Boolean) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  // Unlike the image items, this one counts as applicable when the object is no HTML editor.
  if (!ed) return true;
  TDocSelection* sel = ed->Selection();
  if (sel && (sel->CellMode || !sel->Empty())) return false;
  TElement* cur = ed->Current();
  return !cur || !cur->IsReplacedElement();
}

String THtEditContextSmiles::Render() {
  Id = u"smiles";
  // Only the width is set here, for OnClick to use; the list class is named in OnClick, which
  // opens the list itself.
  FDefaultSubmenuWidth = 250;
  return u"<div id=\"smiles\" title=\"" + Title(this, u"Insert emoji") +
         u"\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> <svg width=\"16\" height=\"16\" "
         u"viewBox=\"0 -20 512 492\"> <path fill=\"windowtext\" fill-rule=\"evenodd\" d=\"M256,32 a224,224 0 1,0 "
         u"0.1,0z M256,64 a192,192 0 1,1 -0.1,0z M192,160 a24,32 0 1,0 0.1,0z M320,160 a24,32 0 1,0 0.1,0z "
         u"M144,288 c32,96 192,96 224,0 l-24,-8 c-24,64 -152,64 -176,0z\"/></svg></div>";
}

void THtEditContextSmiles::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  ShowSubmenu(Sender, THtEditContextSmileList::ClassRef(), FDefaultSubmenuWidth);
}

void THtEditContextSmiles::OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnSubmenuClick(Sender, Button, Shift);
  auto* picture = dynamic_cast<TImageElement*>(Sender);
  // Only a click on the picture itself counts; one on the padding of the box around it inserts
  // nothing.
  if (!picture || Sender->Tag() != u"img") return;
  THtmlEditor* ed = Editor();
  if (TDocSelection* sel = ed->Selection()) sel->Clear();
  // The picture's own encoded bytes; a picture that did not load inserts nothing.
  const THtBytes bytes = picture->HI ? picture->HI->GetBytes() : THtBytes();
  // Inserting the bytes rather than the "_resource/" address keeps the document independent of the
  // program's resources. The width of 1em follows the font size at the caret. The result is
  // checked because the insertion may return no element.
  if (!bytes.empty())
    if (TImageElement* added = ed->AddImageAtCursor(bytes, String(), String(), u"width: 1em"))
      added->AddCSS(u"resize: none", true);
  ed->Repaint();
}

String THtEditContextSmileList::Render() {
  String html = u"<style>body {margin: 0; padding: 0; } .eclistbox {width: 30px; height: 30px; position: relative; "
                u"border: none; padding: 5px; margin: 0}</style>";
  // Both ends are included: 63017 - 62976 + 1 gives 42 pictures, the first at
  // "_resource/X62976:PNG".
  for (Integer n = kFirstEmojiResource; n <= kLastEmojiResource; ++n)
    html += u"<div class=\"eclistbox fade\"><img src=\"_resource/X" + Num(n) + u":PNG\" width=\"30\" /></div>";
  return html;
}

}  // namespace ht
