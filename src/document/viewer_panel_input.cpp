// THtPanel: the pointer and the wheel delivered to the document, the click events raised after a release, hovering
// and hints, and scrolling by offsets.
#include <algorithm>

#include "document/document.h"
#include "document/viewer_panel.h"
#include "platform/ui/viewer_window.h"

namespace ht {

// ---- Pointer --------------------------------------------------------------------------------------------------

void THtPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  // Kept for the release: MouseUp puts ssDouble back into its own shift state from this.
  fIsDoubleClick = Shift.Contains(ssDouble);
  if (FDoc) FDoc->TouchEnabled = FTouchEnabled && Shift.Contains(ssTouch);
  MouseDownPos = TPoint{X, Y};
  // Until a hint is set again, HintShow answers false.
  FHintStr.clear();
  if (AllowFocus && CanFocus()) SetFocus();
  if (!FDoc) return;
  {
    // The document stays alive while it handles the press, whatever its handlers do to the HTML.
    FInDocEvent = true;
    // The destructor lowers the flag even if a handler throws. The block ends before FHTMLChanged
    // is tested, so HTMLChanged runs with the flag already down.
    struct TEnd {
      Boolean& F;
      ~TEnd() { F = false; }
    } end{FInDocEvent};
    FDoc->OnMouseDown(X, Y, true, Shift);
  }
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TWinControl::MouseMove(Shift, X, Y);
  if (!FDoc) return;
  const Boolean leftDown = Shift.Contains(ssLeft);
  // While a left drag scrolls the view, the document gets no moves, unless it is itself dragging
  // or sizing an element.
  if (!leftDown || !TouchScroll || FDoc->DragElement || FDoc->SizingElement) {
    FInDocEvent = true;
    struct TEnd {
      Boolean& F;
      ~TEnd() { F = false; }
    } end{FInDocEvent};
    FDoc->OnMouseMove(X, Y, Shift);
  }
  // Changed HTML is dealt with first, and this move then scrolls nothing.
  if (FHTMLChanged) {
    HTMLChanged();
    return;
  }
  // Dragging with the left button scrolls the view.
  if (FDoc && TouchScroll && !FDoc->DragElement && !FDoc->SizingElement && leftDown && !Shift.Contains(ssShift) &&
      !Shift.Contains(ssCtrl)) {
    if (X != MouseDownPos.X || Y != MouseDownPos.Y) Scroll(MouseDownPos.X - X, MouseDownPos.Y - Y, true);
    // The start point follows the pointer, so each move scrolls only by its own step: from a press
    // at y 300, a move to 280 scrolls by 20 and the next to 275 by 5.
    MouseDownPos = TPoint{X, Y};
  }
}

void THtPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TWinControl::MouseUp(Button, Shift, X, Y);
  if (fIsDoubleClick) Shift.Include(ssDouble);
  // Adds the released button, so the document and OnElementClickEx can read it from Shift. A
  // button that is neither left nor right counts as middle.
  Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
  FHintStr = Hint();
  FInDocEvent = true;
  {
    // Empties the click list on every way out, so elements left by an early break or an exception
    // are not clicked at the next release.
    struct TEnd {
      THtPanel& P;
      ~TEnd() {
        P.fUrlClickList.clear();
        P.FInDocEvent = false;
      }
    } end{*this};
    if (FDoc) FDoc->OnMouseDown(X, Y, false, Shift);
    // Each clicked element, in the order the document reported them: the link, then the two click events.
    while (!fUrlClickList.empty()) {
      TElement* E = fUrlClickList.front();
      if (E->Tag() == u"a" && Button == mbLeft && OnUrlClick) OnUrlClick(E);
      // A handler may delete the element, and DoElementDeleted then takes it off the list. E must
      // therefore be compared with the front again before it is used; if it is gone, the remaining
      // clicks are dropped.
      if (fUrlClickList.empty() || fUrlClickList.front() != E) break;
      if (Button == mbLeft && OnElementClick) OnElementClick(E);
      if (fUrlClickList.empty() || fUrlClickList.front() != E) break;
      if (OnElementClickEx) OnElementClickEx(E, Button, Shift);
      if (!fUrlClickList.empty() && fUrlClickList.front() == E) fUrlClickList.erase(fUrlClickList.begin());
    }
  }
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::MouseLeave() {
  TWinControl::MouseLeave();
  if (FDoc) {
    FInDocEvent = true;
    {
      struct TEnd {
        Boolean& F;
        ~TEnd() { F = false; }
      } end{FInDocEvent};
      // The document is told of the leave as a move to a point outside the panel, with no button
      // or key held.
      FDoc->OnMouseMove(-1000, -1000, TShiftState());
    }
    if (FHTMLChanged) HTMLChanged();
  }
  HintElement = nullptr;
}

bool THtPanel::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  if (!FDoc) return false;
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  // Only whole notches of 120 count, each worth 48 pixels (3 times 16): a delta of 120 scrolls by
  // -48, one of -240 by 96. The division truncates, so it has to come before the multiplication.
  Scroll(0, -WheelDelta / 120 * 3 * 16, false);
  return true;
}

bool THtPanel::HintShow(String& HintStr) {
  if (FHintStr.empty()) return false;
  HintStr = FHintStr;
  return true;
}

// ---- Document callbacks ---------------------------------------------------------------------------------------

void THtPanel::DoDocumentClick(TObject* Sender) {
  // Senders that are not elements are ignored. MouseUp works through the list once the document
  // has handled the release.
  if (auto* E = dynamic_cast<TElement*>(Sender)) fUrlClickList.push_back(E);
}

void THtPanel::DoElementDeleted(TElement* E) {
  // Runs backwards because erasing shifts the later entries, and removes every entry of E, which
  // may have been reported more than once.
  for (size_t i = fUrlClickList.size(); i-- > 0;)
    if (fUrlClickList[i] == E) fUrlClickList.erase(fUrlClickList.begin() + static_cast<std::ptrdiff_t>(i));
  if (HintElement == E) HintElement = nullptr;
}

void THtPanel::DoUrlEnter(TObject* Sender) {
  if (OnURLEnter) OnURLEnter(Sender);
}

void THtPanel::DoUrlExit(TObject* Sender) {
  if (OnURLExit) OnURLExit(Sender);
}

void THtPanel::DoElementEnter(TElement* E) {
  if (OnElementEnter) OnElementEnter(E);
  if (E && !E->GetAttribute(u"title").empty() && ShowHint()) {
    FHintStr = E->GetAttribute(u"title");
    HintElement = E;
  }
}

void THtPanel::DoElementExit(TElement* E) {
  if (OnElementExit) OnElementExit(E);
  if (E && !E->GetAttribute(u"title").empty()) FHintStr = Hint();
  // Another element may have become the hint element in the meantime; it is then kept.
  if (HintElement == E) HintElement = nullptr;
}

void THtPanel::DoElementResizeEnd(TElement* Sender) {
  if (OnElementResizeEnd) OnElementResizeEnd(Sender);
}

void THtPanel::DoElementDragEnd(TElement* Element, TPoint Point) {
  if (OnElementDragEnd) OnElementDragEnd(Element, Point);
}

void THtPanel::DoTableColumnMoved(TElement* Table, Integer OldIndex, Integer NewIndex) {
  if (AfterTableColumnMoved) AfterTableColumnMoved(Table, OldIndex, NewIndex);
}

void THtPanel::DoAnimationEnd(TObject* Sender, TAbstractAnimation* AAnimation) {
  if (OnAnimationEnd) OnAnimationEnd(Sender, AAnimation);
}

// The handler gets the panel as sender, where DoAnimationEnd passes on the sender it was given.
void THtPanel::DoAfterImageLoaded(THtImage* Image) {
  if (OnAfterImageLoaded) OnAfterImageLoaded(this, Image);
}

void THtPanel::DoImageLoadFailed(THtImage* Image) {
  if (OnImageLoadFailed) OnImageLoadFailed(this, Image);
}

}  // namespace ht
