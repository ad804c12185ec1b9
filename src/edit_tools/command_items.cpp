#include "edit_tools/command_items.h"

#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "markup/editor_services.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContexSup)
HT_DEFINE_CLASS(THtEditContexSub)
HT_DEFINE_CLASS(THtEditContextSpellItem)
HT_DEFINE_CLASS(THtEditContextSpellAddItem)
HT_DEFINE_CLASS(THtEditContextSpellNext)
HT_DEFINE_CLASS(THtEditContextAlign)
HT_DEFINE_CLASS(THtEditContextAlignList)
HT_DEFINE_CLASS(THtEditContextPrint)
HT_DEFINE_CLASS(THtEditContextCopy)

namespace {

// Item titles are translations: text, never markup.
String Title(THtEditContextItem* Item, const char16_t* Key, const char16_t* Default) {
  return EscapeHTML(Item->Localize(Key, Default));
}

void RepaintToolbar(THtEditContextItem* Item) {
  if (THtDocument* d = Item->Document()) d->NeedRepaint = true;
}

// The drop-down's entries in their order: the entry id and the alignment it stands for.
struct TAlignEntry {
  const char16_t* Id;
  THAlign Align;
};
constexpr TAlignEntry kAlignEntries[] = {
    {u"left", thLeft}, {u"center", thCenter}, {u"right", thRight}, {u"full", thJustify}};

// The superscript click turns subscript off, then toggles superscript (the subscript click the reverse). Over the
// other one's text that is two setters, each recording its own snapshot, while the person made one change: one
// snapshot of everything both may touch (the caret's block, the other element's parent, the selection) is taken
// first and theirs are not recorded. When neither changed anything (both values wait for typing) the snapshot goes
// again, so that no empty step is left.
void ToggleRaisedOrLowered(THtmlEditor* Ed, Boolean Raised) {
  THtEditorTextStyle& ts = Ed->TextStyle;
  const auto apply = [&] {
    if (Raised) {
      ts.SetSubscript(false);
      ts.SetSuperscript(!ts.fSuperscript);
    } else {
      ts.SetSuperscript(false);
      ts.SetSubscript(!ts.fSubscript);
    }
  };
  TElement* cur = Ed->Current();
  const Boolean otherOn = Raised ? ts.fSubscript : ts.fSuperscript;
  if (!otherOn || !cur || Ed->DisableHistory() || !Ed->History) {
    apply();
    return;
  }
  TElement* top = editor_tree::NearestBlock(cur);
  const char16_t* const other = Raised ? u"sub" : u"sup";
  for (TElement* p = cur; p; p = p->Parent())
    if (p->Tag() == other) {
      top = top ? editor_tree::CommonAncestor(top, p->Parent()) : p->Parent();
      break;
    }
  if (TDocSelection* sel = Ed->Selection(); sel && !sel->Empty() && sel->TopElement())
    top = top ? editor_tree::CommonAncestor(top, sel->TopElement()) : sel->TopElement();
  if (!top) top = Ed->Doc();
  Ed->DocChanged(top, eopOther, true);
  THtEditorState* const mine = Ed->History->Last();
  Ed->SetDisableHistory(true);
  try {
    apply();
  } catch (...) {
    Ed->SetDisableHistory(false);
    throw;
  }
  Ed->SetDisableHistory(false);
  if (mine && Ed->History->Last() == mine && THtEditorState(Ed, top).ElementCode == mine->ElementCode)
    Ed->History->DeleteLastState();
}

}  // namespace

// --- Superscript and subscript --------------------------------------------------------------------------------------

String THtEditContexSup::Render() {
  Id = u"sup";
  return u"<div id=\"sup\" class=\"ecbutton fade\">x<sup><b>2</b></sup></div>";
}

void THtEditContexSup::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  if (TElement* cur = Editor()->FormatElement()) SetActive(cur->HasParentTag(u"sup"));
}

void THtEditContexSup::OnClick(TElement*, TMouseButton, TShiftState) { ToggleRaisedOrLowered(Editor(), true); }

String THtEditContexSub::Render() {
  Id = u"sub";
  return u"<div id=\"sub\" class=\"ecbutton fade\">x<sub><b>2</b></sub></div>";
}

void THtEditContexSub::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  if (TElement* cur = Editor()->FormatElement()) SetActive(cur->HasParentTag(u"sub"));
}

void THtEditContexSub::OnClick(TElement*, TMouseButton, TShiftState) { ToggleRaisedOrLowered(Editor(), false); }

// --- Spelling ---------------------------------------------------------------------------------------------------

THtEditContextSpellItem::THtEditContextSpellItem(THtEditContextPanel* AOwner, const String& AWord)
    : THtEditContextHTMLItem(AOwner), Word(AWord) {
  Id = Word;
}

String THtEditContextSpellItem::Render() {
  // The word is outside text (the checker's): an attribute value and text content, never markup.
  return u"<div id=\"" + EscapeHTML(Word) + u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">" +
         EscapeHTMLEntities(Word) + u"</div>";
}

void THtEditContextSpellItem::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  THtEditContextPanel* owner = FOwner;
  ed->SelectWordAtCursor();
  TDocSelection* sel = ed->Selection();
  if (sel && !sel->Empty() && ed->Current()) {
    // The replacement is a change like any command's: one undo step of the caret's block.
    TElement* block = editor_tree::NearestBlock(ed->Current());
    ed->DocChanged(block ? block : static_cast<TElement*>(ed->Doc()), eopOther, true);
    TElement* text = sel->RealStartElement();
    const Integer from = sel->RealStartPos();
    sel->SetText(Word);
    ed->SetModified(true);
    // The selection's text changed under the caret: the caret goes behind the new word, as typing it would leave it,
    // and the selection (its old ends) goes.
    sel->Clear();
    (void)ed->CarettoElement(text, from + static_cast<Integer>(Word.size()), true, false);
  }
  // From just behind the word to the next word's start.
  ed->CaretNextWord();
  if (owner) owner->Hide();
}

String THtEditContextSpellAddItem::Render() {
  return u"<div id=\"" + EscapeHTML(Word) + u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left;\">" +
         u"<span style=\"scolor:green;text-decoration:underline;text-decoration-color:green;text-decoration-style:"
         u"wavy\">" +
         EscapeHTMLEntities(Word) + u"</span></div>";
}

void THtEditContextSpellAddItem::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  // The toolbar is made from the checker's suggestions, so one is installed; a host may have removed it since.
  if (LiveSpellChecker) LiveSpellChecker->AddWord(Word);
  if (FOwner) FOwner->Hide();
  ed->Refresh(true);
}

String THtEditContextSpellNext::Render() {
  String face =
      u"<div class=\"ecbutton fade\" id=\"spellnext\"><svg width=\"16\" height=\"16\" viewBox=\"4 0 48 44\"><path "
      u"d=\"M0 0h48v48H0z\"/><path fill=\"windowtext\" d=\"M24.89 32h4.18L18.86 6h-3.71L4.93 32h4.18l2.25-6h11.29l2."
      u"24 6zM12.86 22 17 10.95 21.14 22h-8.28zm30.31 1.17L27 39.34 19.66 32l-2.83 2.83L27 45l19-19-2.83-2.83z\"/>"
      u"</svg></div>";
  Id = u"spellnext";
  return face;
}

void THtEditContextSpellNext::OnClick(TElement*, TMouseButton, TShiftState) { Editor()->ShowNextMisspelledWord(); }

// --- Alignment drop-down ----------------------------------------------------------------------------------------

String AlignmentIcon(THAlign Align) {
  switch (Align) {
    case thLeft:
      return u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=\"windowtext\" "
             u"d=\"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14\"/></svg>";
    case thCenter:
      return u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=\"windowtext\" "
             u"d=\"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14\"/></svg>";
    case thRight:
      // The stroke value stands unquoted; the toolbar reads it the same.
      return u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=windowtext "
             u"d=\"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14\"/></svg>";
    case thJustify:
      return u"<svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=\"windowtext\" "
             u"d=\"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14\"/></svg>";
    default:
      return String();
  }
}

Boolean THtEditContextAlign::IsApplicable(TObject* E, Boolean AllowCollapse) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  // The complement of the four buttons' rule: only a collapsing toolbar of a narrow editor.
  return ed && AllowCollapse && ed->CurrentDPI * 1000 / 96 >= ed->ClientWidth();
}

String THtEditContextAlign::Render() {
  Id = u"align";
  const THAlign a = Editor()->TextStyle.fParaAlign;
  FLastAlign = a;
  FSubmenuClass = THtEditContextAlignList::ClassRef();
  return u"<div id=\"align\" class=\"ecbutton down fade\" style=\"width:18px\">" + AlignmentIcon(a) + u"</div>";
}

void THtEditContextAlign::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  const THAlign a = Editor()->TextStyle.fParaAlign;
  if (a == FLastAlign) return;
  // The face holds nothing but the icon: its content becomes the new one. A face rendered for an alignment without
  // an icon (the inherited start of a plain paragraph) thus takes one as soon as there is one, rather than staying
  // blank until the toolbar is rendered again.
  SelfElement()->SetInnerHTML(AlignmentIcon(a));
  FLastAlign = a;
  RepaintToolbar(this);
}

void THtEditContextAlign::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  THAlign chosen = thInherit;
  Boolean entry = false;
  if (Sender && Sender->HasAttribute(u"id")) {
    const String& id = Sender->GetAttribute(u"id");
    for (const TAlignEntry& e : kAlignEntries)
      if (id == e.Id) {
        chosen = e.Align;
        entry = true;
      }
  }
  // The list closes first, which turns the history back on (nothing was previewed, so nothing is given back); the
  // alignment is then an ordinary command with its own undo step.
  HideSubmenu();
  if (entry) Editor()->TextStyle.SetParaAlign(chosen);
}

String THtEditContextAlignList::Render() {
  String html;
  for (const TAlignEntry& e : kAlignEntries)
    html += String(u"<div id=\"") + e.Id + u"\" class=\"ecbutton fade\">" + AlignmentIcon(e.Align) + u"</div>";
  return html;
}

// --- Print and copy ---------------------------------------------------------------------------------------------

Boolean THtEditContextPrint::IsApplicable(TObject*, Boolean) { return PrintPreviewService != nullptr; }

String THtEditContextPrint::Render() {
  Id = u"print";
  // A printer: the paper tray, the body, the sheet coming out, and three lights.
  return u"<div id=\"print\" class=\"ecbutton fade\" title=\"" + Title(this, u"printbtn_hint", u"Print") +
         u" (p)\" style=\"width:16px;height:18px\"><svg width=\"16\" height=\"16\" viewBox=\"0 0 64 64\" "
         u"fill=\"windowtext\"><path d=\"M16 4h32v14h-4V8H20v10h-4z\"/><path d=\"M8 18h48a4 4 0 0 1 4 4v24a4 4 0 0 "
         u"1-4 4h-8v-4h8V22H8v24h8v4H8a4 4 0 0 1-4-4V22a4 4 0 0 1 4-4z\"/><path d=\"M16 36h32v24H16zm4 4v16h24V40z\"/>"
         u"<path d=\"M24 44h16v2H24zm0 6h12v2H24z\"/><circle cx=\"44\" cy=\"21.8\" r=\"2\"/><circle cx=\"50\" "
         u"cy=\"21.8\" r=\"2\"/><circle cx=\"38\" cy=\"21.8\" r=\"2\"/></svg></div>";
}

void THtEditContextPrint::OnClick(TElement*, TMouseButton, TShiftState) {
  if (!PrintPreviewService) return;
  PrintPreviewService->ShowPreview(Editor()->Doc(), nullptr, u"Preview", 1200, 800);
}

String THtEditContextCopy::Render() {
  Id = u"copy";
  // Two overlapping sheets, four lines of text on the front one.
  return u"<div id=\"copy\" class=\"ecbutton fade\" style=\"width: 17px\"><svg fill=\"#000000\" height=\"16\" "
         u"width=\"16\" viewBox=\"0 -2 64 62\"><path d=\"M20 0h30l10 10v36H20zm4 4v38h32V12h-8V4z\"/><path d=\"M4 "
         u"14h12v4H8v38h32v-6h4v10H4z\"/><path d=\"M30 16h20v3H30z\"/><path d=\"M30 24h20v3H30zm0 8h20v3H30z\"/>"
         u"<path d=\"M30 40h14v-3H30z\"/> </svg></div>";
}

void THtEditContextCopy::OnClick(TElement*, TMouseButton, TShiftState) {
  if (auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr)) ed->CopySelectiontoClipboard();
}

const std::vector<CHtEditContextItem>& CommandItemClasses() {
  static const std::vector<CHtEditContextItem> classes = {
      THtEditContexSup::ClassRef(),        THtEditContexSub::ClassRef(),          THtEditContextSpellItem::ClassRef(),
      THtEditContextSpellAddItem::ClassRef(), THtEditContextSpellNext::ClassRef(), THtEditContextAlign::ClassRef(),
      THtEditContextAlignList::ClassRef(), THtEditContextPrint::ClassRef(),       THtEditContextCopy::ClassRef()};
  return classes;
}

}  // namespace ht
