/*
 * Carries combo box events to an HTML editor and takes trial changes back. The base constructor
 * wires the events to virtual methods, so the font combo's overrides run. Opening the list stores
 * a snapshot in LastState; a hovered row then travels from OnHotItem through ListHotItem and
 * HoverItem into the main loop's queue, and WMHoverItem applies it. Closing, leaving, picking and
 * destroying all reach EndLivePreview, which restores the snapshot. LastState being set is the
 * sign that a preview is open.
 */
#include "edit_tools/font_combo.h"

#include <cmath>

#include "canvas/canvas.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/ui/graphics.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"
#include "viewer/balloon_hint.h"

namespace ht {

HT_DEFINE_CLASS(THtEditCombo)
HT_DEFINE_CLASS(THtFontCombo)

namespace {
constexpr TColor kNavy = 0x800000;  // 0x00BBGGRR
constexpr TColor kGray = 0x808080;
}  // namespace

// Takes off one mark only: "!Arial" gives "Arial", "Arial" stays as it is, and an empty item stays
// empty.
String FontComboItemName(const String& Item) {
  return !Item.empty() && Item[0] == u'!' ? Item.substr(1) : Item;
}

// --- THtEditCombo -------------------------------------------------------------------------------------------------

THtEditCombo::THtEditCombo(TComponent* AOwner) : TComboBox(AOwner) {
  OnDropDown = [this](TObject*) { DropDown(); };
  OnCloseUp = [this](TObject*) { CloseUp(); };
  OnChange = [this](TObject*) { Change(); };
  OnExit = [this](TObject*) { Exit(); };
  OnHotItem = [this](TObject*, Integer Index) {
    if (Index == fLastDrawnHot) return;
    fLastDrawnHot = Index;
    ListHotItem(Index);
  };
}

THtEditCombo::~THtEditCombo() {
  // A preview still showing goes back before the combo does.
  EndLivePreview();
  // Unsubscribes from the editor and withdraws the free notification, so the editor keeps no
  // pointer to this combo.
  SetEditor(nullptr);
}

void THtEditCombo::SetEditor(THtmlEditor* Value) {
  // Setting the same editor again must not subscribe a second time.
  if (Value == fEditor) return;
  if (fEditor) {
    fEditor->Unsubscribe(this);
    fEditor->RemoveFreeNotification(this);
  }
  fEditor = Value;
  if (fEditor) {
    fEditor->Subscribe(this);
    // Told when the editor goes, so that no call reaches a freed editor.
    fEditor->FreeNotification(this);
  }
}

void THtEditCombo::Loaded() {
  if (fEditor || !Owner()) return;
  for (Integer i = 0; i < Owner()->ComponentCount(); ++i)
    if (auto* ed = dynamic_cast<THtmlEditor*>(Owner()->Components(i))) {
      SetEditor(ed);
      return;
    }
}

void THtEditCombo::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TComboBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Reads Width() after the base call, so the stored value is the width the box really took, not
  // the one asked for.
  if (ComponentState().Contains(csLoading)) FInitialWidth = Width();
}

void THtEditCombo::ChangeScale(Integer M, Integer D, Boolean isDpiChange) {
  if (M <= 0 || D <= 0) return;
  Integer width = MulDiv(Width(), M, D);
  // Computes from the stored width, not the present one: 100 scaled by 3 / 2 gives 150 even if the
  // box has been resized since.
  if (!isDpiChange && FInitialWidth > 0)
    width = static_cast<Integer>(Round(static_cast<double>(M) * FInitialWidth / D));
  SetBounds(MulDiv(Left(), M, D), MulDiv(Top(), M, D), width, MulDiv(Height(), M, D));
}

void THtEditCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fEditor) {
    // The editor is going, so the snapshot is dropped without being restored.
    LastState.reset();
    fEditor = nullptr;
  }
}

void THtEditCombo::OnCaretMoved(THtmlEditor* Sender) {
  // A null Sender counts as editable and enables the combo.
  const bool enabled = !(Sender && Sender->ReadOnly());
  if (Enabled() != enabled) SetEnabled(enabled);
}

void THtEditCombo::HoverItem(Integer) {}

void THtEditCombo::ListHotItem(Integer Index) {
  if (FInUpdate || Index == fLastListItem) return;
  fLastListItem = Index;
  HoverItem(Index);
}

void THtEditCombo::DropDown() {
  // Both marks are cleared so that the first row highlighted in this opening counts as a change,
  // even if it was the last one of the previous opening.
  fLastListItem = -1;
  fLastDrawnHot = -1;
}

void THtEditCombo::CloseUp() { EndLivePreview(); }

void THtEditCombo::Change() {
  if (OnUserChange) OnUserChange(this);
}

void THtEditCombo::Exit() { EndLivePreview(); }

// Does nothing without a snapshot, so the several events that end a preview may follow one
// another: the first restores and the rest return at once. The modified flag is set after the
// restore, so the value saved at opening is the one that stays.
void THtEditCombo::EndLivePreview() {
  if (!fLivePreview || !fEditor || !LastState) return;
  if (THtDocument* d = fEditor->Doc()) d->HideSelection = false;
  fEditor->SetDisableHistory(false);
  fEditor->History->RestoreState(LastState.get(), false);
  fEditor->SetModified(FWasModified);
  LastState.reset();
}

// --- THtFontCombo -------------------------------------------------------------------------------------------------

THtFontCombo::THtFontCombo(TComponent* AOwner)
    : THtEditCombo(AOwner), fFavoriteFonts(std::make_unique<TStringList>()), FAlive(std::make_shared<Boolean>(true)) {
  SetDropDownCount(16);
  SetStyle(csOwnerDrawFixed);
  for (const char16_t* f :
       {u"Arial", u"Calibri", u"Courier New", u"Segoe UI", u"Tahoma", u"Times New Roman", u"Verdana"})
    fFavoriteFonts->Add(f);
  fHintWindow = new THtBalloonHint(this);
}

THtFontCombo::~THtFontCombo() {
  *FAlive = false;
  // Hovers were queued with this combo as their last argument, which is what they are removed by
  // here.
  RemoveQueuedEvents(this);
  if (fHintWindow) fHintWindow->HideHint();
}

void THtFontCombo::SetFavoriteFonts(const TStringList& Value) { fFavoriteFonts->Assign(Value); }

void THtFontCombo::Loaded() {
  THtEditCombo::Loaded();
  LoadFonts();
}

void THtFontCombo::LoadFonts() {
  TStringList& items = Items();
  // Without a parent the rows are left as they are and only sorting is switched on.
  if (Parent()) {
    TStringList fonts;
    for (Integer i = 0; i < fFavoriteFonts->Count(); ++i) fonts.Add(u"!" + (*fFavoriteFonts)[i]);
    fonts.Add(u"!Z");
    // The machine's families, as the default canvas class lists them.
    if (HtDefaultCanvasClass) HtDefaultCanvasClass->GetFonts(fonts);
    // The run-time layer's text order: "!" comes before every letter, so the favourites and the line lead.
    fonts.SetSorted(true);
    items.Assign(fonts);
  }
  items.SetSorted(true);
}

void THtFontCombo::OnCaretMoved(THtmlEditor* Sender) {
  THtEditCombo::OnCaretMoved(Sender);
  // While the combo has the focus the user is working in it, so the caret's font must not change
  // its selection.
  if (Focused() || !Sender) return;
  const String& name = Sender->TextStyle.fFontName;
  const String text = Text();
  // The box may show the family with or without its mark; either form counts as already right.
  // Otherwise the favourite row is preferred to the plain one, and a family in neither place
  // leaves no row selected.
  if (text != name && text != u"!" + name) {
    Integer i = Items().IndexOf(u"!" + name);
    if (i < 0) i = Items().IndexOf(name);
    SetItemIndex(i);
  }
  // Change returns to this row when the separator is picked.
  LastItemIndex = ItemIndex();
}

void THtFontCombo::DropDown() {
  THtEditCombo::DropDown();
  // Estimates the list's lower edge at 20 pixels a row: with 16 rows, a top of 10 and a height of
  // 24 it is 10 + 24 + 320 = 354.
  fListBottom = Top() + Height() + 20 * DropDownCount();
  fHintEnabled = true;
  LastHintIndex = -1;
  THtmlEditor* ed = Editor();
  if (ed) {
    String text = ed->Doc() ? ed->Doc()->SelectedText() : String();
    if (text.empty()) text = ed->WordAtCursor();
    SelectedText = text.substr(0, 30);
    // Without a current element the size is 0, which the lower limit below turns into 12. That
    // limit also catches small text: 9.4 pixels rounds to 9 and becomes 12, while 10 stays.
    const Single px = ed->Current() ? ed->TextStyle.FontSizePixels() : 0.0f;
    SelectedSize = std::isfinite(px) ? static_cast<Integer>(std::lround(px)) : 0;
  }
  if (SelectedSize < 10) SelectedSize = 12;
  if (SelectedText.size() < 2) SelectedText = u"ABCDEFG abcdefg";
  // Needs the sample text and size set above, and LastHintIndex at -1, or row 0 could be taken for
  // the one already shown.
  UpdateFontHint(0);
  // An existing snapshot is kept, since a new one could already contain a previewed font. Snapshot
  // and modified flag are taken before the history is switched off and the first hover changes the
  // text.
  if (LivePreview() && ed && !LastState && ed->Doc()) {
    LastState = std::make_unique<THtEditorState>(ed, static_cast<TElement*>(ed->Doc()));
    FWasModified = ed->Modified();
    ed->Doc()->HideSelection = true;
    ed->SetDisableHistory(true);
  }
}

void THtFontCombo::HoverItem(Integer Index) {
  if (Index < 0 || !Focused()) return;
  // The list is being drawn: the preview runs after it, from the main loop.
  std::weak_ptr<Boolean> alive = FAlive;
  QueueToMainThread(
      [this, alive, Index] {
        if (auto a = alive.lock(); a && *a) WMHoverItem(Index);
      },
      this);
}

void THtFontCombo::WMHoverItem(Integer Index) {
  // While this is set ListHotItem ignores reported rows. The guard object clears it on every way
  // out, early returns and exceptions included.
  FInUpdate = true;
  struct TDone {
    Boolean& F;
    ~TDone() { F = false; }
  } done{FInUpdate};
  // The row was queued earlier, so the list may have changed or closed since; index and open state
  // are checked again here.
  if (Index < 0 || Index >= Items().Count()) return;
  if (DroppedDown() && fHintEnabled && fShowFontHint && Index != LastHintIndex) {
    try {
      UpdateFontHint(Index);
    } catch (const Exception&) {
      // A hint that cannot show leaves the preview in the document.
    }
  }
  // Requires the snapshot, because without it the previewed font could not be taken back.
  if (LivePreview() && Items()[Index] != u"!Z" && LastState && DroppedDown() && Editor())
    Editor()->TextStyle.SetFontName(FontComboItemName(Items()[Index]));
}

void THtFontCombo::UpdateFontHint(Integer HintIndex) {
  if (!fHintWindow) return;
  if (!fHintEnabled) {
    fHintWindow->HideHint();
    return;
  }
  if (HintIndex == LastHintIndex || HintIndex < 0 || HintIndex >= Items().Count() || Items()[HintIndex] == u"!Z" ||
      !fShowFontHint)
    return;
  LastHintIndex = HintIndex;
  // Only the favourite's leading mark goes; a "!" inside a family is part of its name.
  const String plain = FontComboItemName(Items()[HintIndex]);
  // The family and the sample are text of the document and of the machine: escaped as text, the family quoted as a
  // CSS string.
  fHintWindow->Description =
      u"<p style=\"font-family: Arial; color: gray; font-size: 18px; min-width: 300px;\">" + EscapeHTML(plain) +
      u"</p><hr style=\"border-color: silver\"><br><span style=\"font-size: " + IntToStr(SelectedSize) +
      u"px; font-family: " + EscapeHTML(CssQuotedFontName(plain)) + u"\">" + EscapeHTML(SelectedText) + u"</span>";
  // The hint's text is already updated here; only its placing on the screen needs a parent.
  if (!Parent()) return;
  TPoint p = ClientToScreen(TPoint{Width() / 2, fListBottom - Top()});
  // The document has to exist before its content height can be read below.
  if (!fHintWindow->Doc) fHintWindow->UpdateDocument();
  if (p.Y > ScreenHeight() / 2 && fHintWindow->Doc)
    p.Y += static_cast<Integer>(std::lround(fHintWindow->Doc->ContentHeight)) + 30;
  if (HtDisplayAvailable()) fHintWindow->ShowHint(p);
}

void THtFontCombo::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State,
                            const TListItemCanvas& Canvas) {
  if (Index < 0 || Index >= Items().Count()) return;
  String t = Items()[Index];
  if (t == u"!Z") {
    Canvas.FillRect(Rect, clWindow);
    const Integer mid = (Rect.Top + Rect.Bottom) / 2;
    Canvas.Line(Rect.Left, mid, Rect.Right, mid, kNavy);
    return;
  }
  const bool favourite = !t.empty() && t[0] == u'!';
  if (favourite) t.erase(0, 1);
  TColor color = Canvas.FontColor();
  if (!favourite && !State.Contains(odSelected) && !State.Contains(odComboBoxEdit)) color = kGray;
  TFont font;
  font.Assign(Font());
  // Clears bold, italic and the like, so rows are drawn plain whatever style the combo's own font
  // has.
  font.SetStyle(TFontStyles());
  Canvas.TextOut(Rect.Left, Rect.Top - 1, t, font, color);
  // The sample in the row's own family, against the right edge.
  font.SetName(t);
  const String sample = u"ABC abc";
  // Measured in the same font it is drawn in: with a right edge of 200 and a sample 50 wide,
  // drawing starts at 150.
  Canvas.TextOut(Rect.Right - Canvas.TextWidth(sample, font), Rect.Top - 1, sample, font, color);
}

void THtFontCombo::Change() {
  // The separator is no choice: the selection goes back to the last real row before the family is
  // read.
  if (ItemIndex() >= 0 && Items()[ItemIndex()] == u"!Z") SetItemIndex(LastItemIndex);
  fSelectedFont = ItemIndex() >= 0 ? FontComboItemName(Items()[ItemIndex()]) : String();
  if (THtmlEditor* ed = Editor()) {
    // Must come before the font is set: restoring the snapshot afterwards would wipe out the
    // choice, and until then the history is off, so the choice would leave no undo step.
    EndLivePreview();
    if (!fSelectedFont.empty()) ed->TextStyle.SetFontName(fSelectedFont);
    if (ed->CanFocus()) ed->SetFocus();
  }
  LastItemIndex = ItemIndex();
  THtEditCombo::Change();
}

void THtFontCombo::CloseUp() {
  // Cleared first, so that a hover still waiting in the queue does not bring the hint back.
  fHintEnabled = false;
  if (fHintWindow) fHintWindow->HideHint();
  THtEditCombo::CloseUp();
}

}  // namespace ht
