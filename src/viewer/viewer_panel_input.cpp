// THtPanel: the pointer and the wheel delivered to the document, the click events raised after a release, hovering
// and hints, and scrolling by offsets.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "canvas/canvas.h"
#include "document/document.h"
#include "layout/text_element.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/system_info.h"
#include "platform/ui/viewer_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

// ---- Pointer --------------------------------------------------------------------------------------------------

namespace {

// Sets a flag for the length of a scope, clearing it also when a handler throws.
struct TFlagScope {
  explicit TFlagScope(Boolean& AFlag) : F(AFlag) { F = true; }
  ~TFlagScope() { F = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  Boolean& F;
};

}  // namespace

void THtPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  fTouchScrolled = false;
  TWinControl::MouseDown(Button, Shift, X, Y);
  fIsDoubleClick = Shift.Contains(ssDouble);
  fIsTouchClick = Shift.Contains(ssTouch);
  if (FDoc) FDoc->TouchEnabled = FTouchEnabled && fIsTouchClick;
  MouseDownPos = TPoint{X, Y};
  FHintStr.clear();
  if (AllowFocus && CanFocus()) SetFocus();
  if (!FDoc) return;
  // A finger that went down on the selection's marker: the pan has delivered its press already.
  if (fIsTouchClick && TouchSelectionMode) return;
  {
    // The document stays alive while it handles the press, whatever its handlers do to the HTML.
    TFlagScope inEvent(FInDocEvent);
    FDoc->OnMouseDown(X, Y, true, Shift);
  }
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TWinControl::MouseMove(Shift, X, Y);
  // An element hint outlives its element only until the pointer moves on.
  if (!HintElement && FloatHintShowing()) HideFloatHint();
  if (!FDoc) return;
  if (fIsTouchClick) Shift.Include(ssTouch);
  FDoc->TouchEnabled = FTouchEnabled && fIsTouchClick;
  const Boolean leftDown = Shift.Contains(ssLeft);
  // A finger on a touch screen moves the view (below), it does not hover or select.
  if (!(fIsTouchClick && FTouchEnabled) &&
      (!leftDown || !TouchScroll || FDoc->DragElement || FDoc->SizingElement)) {
    {
      TFlagScope inEvent(FInDocEvent);
      FDoc->OnMouseMove(X, Y, Shift);
    }
    if (FHTMLChanged) {
      HTMLChanged();
      return;
    }
  }
  if (!FDoc) return;
  // Dragging with the left button scrolls the view; the release after it is no click. A finger's drag on a touch
  // screen is the pan gesture's, which moves the view itself.
  if (TouchScroll && !(fIsTouchClick && FTouchEnabled) && !FDoc->DragElement && !FDoc->SizingElement && leftDown &&
      !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) {
    if (X != MouseDownPos.X || Y != MouseDownPos.Y) {
      Scroll(static_cast<Single>(MouseDownPos.X - X), static_cast<Single>(MouseDownPos.Y - Y), true);
      fTouchScrolled = true;
    }
    MouseDownPos = TPoint{X, Y};
  }
  // Selecting past the top or the bottom edge brings the next lines in.
  if (FDoc && FDoc->EnableSelection && leftDown) {
    if (Y > Height())
      Scroll(0, 10, true);
    else if (Y < 0)
      Scroll(0, -10, true);
  }
}

void THtPanel::JumpToFragment(TElement* Link, TShiftState Shift) {
  const String href = Link->GetAttribute(u"href");
  if (href.empty() || href[0] != u'#' || (fEditorMode && !Shift.Contains(ssCtrl)) || !FDoc) return;
  const String id = href.substr(1);
  for (TElement* E = FDoc->NextElement(); E; E = E->NextElement())
    if (E->GetAttribute(u"id") == id) {
      ScrollIntoTop(E);
      return;
    }
}

void THtPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TWinControl::MouseUp(Button, Shift, X, Y);
  fIsTouchClick = false;
  if (fIsDoubleClick) Shift.Include(ssDouble);
  Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
  FHintStr = Hint();
  {
    struct TEnd {
      THtPanel& P;
      ~TEnd() {
        P.fUrlClickList.clear();
        P.FInDocEvent = false;
      }
    } end{*this};
    FInDocEvent = true;
    if (FDoc) {
      if (fTouchScrolled)
        FDoc->SetPseudoClass(pcActive, false, true);
      else
        FDoc->OnMouseDown(X, Y, false, Shift);
    }
    // A press that scrolled the view clicked nothing.
    if (fTouchScrolled) fUrlClickList.clear();
    // Each clicked element, in the order the document reported them: the link, then the two click events.
    while (!fUrlClickList.empty()) {
      TElement* E = fUrlClickList.front();
      if (E->Tag() == u"a") {
        if (OnUrlClick && Button == mbLeft)
          OnUrlClick(E);
        else if (Button == mbLeft)
          JumpToFragment(E, Shift);
      }
      if (fUrlClickList.empty() || fUrlClickList.front() != E) {
        if (fUrlClickList.empty()) break;
        continue;  // the element went while its link was handled
      }
      if (Button == mbLeft && OnElementClick) OnElementClick(E);
      if (fUrlClickList.empty() || fUrlClickList.front() != E) {
        if (fUrlClickList.empty()) break;
        continue;
      }
      if (OnElementClickEx) OnElementClickEx(E, Button, Shift);
      if (!fUrlClickList.empty() && fUrlClickList.front() == E) fUrlClickList.erase(fUrlClickList.begin());
    }
    if (Button == mbLeft && FDoc && FDoc->Selection) {
      auto* text = dynamic_cast<TTextElement*>(FDoc->Selection->StartElement());
      const Int64 now = static_cast<Int64>(GetTickCount64());
      if (DoubleClickTime != 0 && now - DoubleClickTime <= static_cast<Int64>(ht::DoubleClickTime())) {
        // A click soon after a double click: the third of a triple click.
        if (text) {
          text->SelectPara();
          Repaint();
        }
      } else if (fIsDoubleClick) {
        DoubleClickTime = now;
      }
      if (fIsDoubleClick) {
        if (auto* start = dynamic_cast<TTextElement*>(FDoc->Selection->StartElement())) {
          start->SelectWordAt(FDoc->Selection->StartPos);
          Repaint();
        }
      }
    }
  }
  if (FHTMLChanged) HTMLChanged();
  if (Button == mbRight) ContextPopup(TPoint{X, Y});
}

void THtPanel::MouseLeave() {
  TWinControl::MouseLeave();
  if (FDoc) {
    {
      TFlagScope inEvent(FInDocEvent);
      FDoc->OnMouseMove(-1000, -1000, TShiftState());
    }
    if (FHTMLChanged) HTMLChanged();
  }
  if (FloatHintShowing()) HideFloatHint();
  HintElement = nullptr;
}

bool THtPanel::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  if (!FDoc) return false;
  // The window layer hands over the turns that queued up as one delta, summed with their signs.
  const Integer Delta = WheelDelta;
  if (Delta > 3 || Delta < -3) fTouchScrolled = true;
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, Delta, MousePos, handled);
  if (handled) return true;
  TPoint P = ScreenToClient(MousePos);
  if (Shift.Contains(ssCtrl) && AllowScaling) {
    const Integer base = InSmoothZoom() ? FTargetScale : Scale();
    const Integer sign = Delta > 0 ? 1 : Delta < 0 ? -1 : 0;
    const double s = base + static_cast<double>(base) * Delta / 1000.0 + sign;
    FLastZoomCenter = ScaleFromCenter ? P : TPoint{0, P.Y};
    // Clamped before it becomes an integer: the summed delta of a flood of turns must not wrap the goal.
    SetTargetScale(static_cast<Integer>(std::lround(std::clamp(s, 20.0, static_cast<double>(kMaxPanelScale)))));
    return true;
  }
  const Integer base = FSubscribedtoAnimation && InSmoothScroll() ? FTargetYOffset : OffsetY;
  // In 64 bits: a summed delta may reach the integer limits, and the goal is held to the content anyway.
  const Int64 goal = static_cast<Int64>(base) - Delta;
  SetTargetPosition(OffsetX, static_cast<Integer>(std::clamp<Int64>(goal, INT32_MIN, INT32_MAX)));
  if (!FDoc) return true;
  const Single S = FDoc->Surface && FDoc->Surface->ScaleFactor() > 0 ? FDoc->Surface->ScaleFactor() : 1.0f;
  P.X += static_cast<Integer>(Round(OffsetX / S));
  P.Y += static_cast<Integer>(Round(OffsetY / S));
  FDoc->OnMouseWheel(Shift, Delta, P);
  return ControlCount() == 0;
}

bool THtPanel::HintShow(String& HintStr) {
  if (FHintStr.empty()) return false;
  HintStr = FHintStr;
  return true;
}

// ---- Gestures -------------------------------------------------------------------------------------------------

void THtPanel::ZoomGesture(TZoomGesturePhase Phase, Integer Distance) {
  if (!FDoc) return;
  if (Phase == TZoomGesturePhase::Begin) {
    fZoomStartDistance = std::max<Integer>(1, Distance);
    fZoomStartScale = Scale();
    fInZoom = true;
    return;
  }
  if (Phase == TZoomGesturePhase::End) {
    fInZoom = false;
    FDoc->Recalc();
  }
  if (fZoomStartDistance <= 0) return;
  // Clamped before it becomes an integer: fingers spread far from a tiny start must not wrap the scale.
  Integer s = static_cast<Integer>(std::lround(std::clamp(
      static_cast<double>(fZoomStartScale) * Distance / fZoomStartDistance, 20.0, static_cast<double>(kMaxPanelScale))));
  // A pinch that ends close to the natural size means the natural size.
  if (s >= 96 && s <= 104) s = 100;
  SetScale(s);
  if (Phase == TZoomGesturePhase::End) fZoomStartDistance = 0;
}

Boolean THtPanel::PanGesture(TPanGesturePhase Phase, Integer X, Integer Y) {
  if (!FDoc) return false;
  // The point under the finger's tip, a little above where the touch is centred.
  const TPoint P{X, Y - 3};
  Boolean handled;
  {
    // The document stays alive while it handles the pan, whatever its handlers do to the HTML.
    TFlagScope inEvent(FInDocEvent);
    handled = DoPanGesture(Phase, P);
  }
  if (FHTMLChanged) {
    HTMLChanged();
    return handled;
  }
  // A finger that moved made no click, whoever took the move: the release after it raises none.
  if (Phase != TPanGesturePhase::Begin && (P.X != FPanLast.X || P.Y != FPanLast.Y)) fTouchScrolled = true;
  // Not taken: the view follows the finger.
  if (!handled && Phase != TPanGesturePhase::Begin && FDoc)
    Scroll(static_cast<Single>(FPanLast.X - P.X), static_cast<Single>(FPanLast.Y - P.Y), true);
  FPanLast = P;
  return handled;
}

Boolean THtPanel::DoPanGesture(TPanGesturePhase Phase, TPoint P) {
  // A pan is a finger's: touch markers count.
  FDoc->TouchEnabled = FTouchEnabled;
  TDocSelection* sel = FDoc->Selection.get();
  const Boolean noSelection = !sel || sel->Empty();
  if (Phase != TPanGesturePhase::End && noSelection && !TouchSelectionMode) return false;
  if (Phase == TPanGesturePhase::End && TouchSelectionMode) {
    FDoc->OnMouseDown(P.X, P.Y, false, TShiftState());
    TouchSelectionMode = false;
    return true;
  }
  if (Phase == TPanGesturePhase::Begin) {
    TouchSelectionMode = false;
    const Double S = FDoc->Surface && FDoc->Surface->ScaleFactor() > 0 ? FDoc->Surface->ScaleFactor() : 1.0;
    const Integer x = static_cast<Integer>(RoundHalfAway(P.X / S)) - FDoc->DocOffsetX();
    const Integer y = static_cast<Integer>(RoundHalfAway(P.Y / S)) - FDoc->DocOffsetY();
    Boolean left = false;
    if (sel && sel->AtPoint(x, y, left)) {
      // On a marker: the finger moves that end of the selection.
      TouchSelectionMode = true;
      FDoc->OnMouseDown(P.X, P.Y, true, TShiftState{ssLeft});
      return true;
    }
    return false;
  }
  if (Phase == TPanGesturePhase::Change && TouchSelectionMode && sel) {
    const TElement* endElement = sel->EndElement();
    const Integer endPos = sel->EndPos;
    FDoc->OnMouseMove(P.X, P.Y, TShiftState{ssLeft, ssTouch});
    if (FDoc && FDoc->Selection && (FDoc->Selection->EndElement() != endElement || FDoc->Selection->EndPos != endPos))
      Repaint();
    return true;
  }
  if (Phase == TPanGesturePhase::Change && (FDoc->DragElement || FDoc->SizingElement)) {
    // With the button held: a move without it would end the drag instead of carrying the element along.
    FDoc->OnMouseMove(P.X, P.Y, TShiftState{ssLeft});
    return true;
  }
  return false;
}

// ---- Keyboard -------------------------------------------------------------------------------------------------

void THtPanel::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (fDisableKeyboard) return;
  if (PopupMenuKey(Key, Shift)) return;
  const Boolean ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP: ScrollY(-16); break;
    case VK_DOWN: ScrollY(16); break;
    case VK_PRIOR: PageUp(); break;
    case VK_NEXT: PageDown(); break;
    case VK_HOME:
      if (ctrl) ScrollY(-OffsetY);
      break;
    case VK_END:
      if (ctrl) ScrollY(0x3FFFFFFF);
      break;
    case VK_INSERT:
      if (ctrl) CopySelectiontoClipboard();
      break;
    case 'C':
      if (ctrl && !Shift.Contains(ssAlt)) CopySelectiontoClipboard();
      break;
    case '0':
      if (ctrl) SetScale(100);
      break;
    case VK_ADD:
      if (ctrl) SetScale(Scale() + 10);
      break;
    case VK_SUBTRACT:
      if (ctrl) SetScale(std::max<Integer>(Scale() - 10, 10));
      break;
    default: break;
  }
}

// ---- Document callbacks ---------------------------------------------------------------------------------------

void THtPanel::DoDocumentClick(TObject* Sender) {
  if (auto* E = dynamic_cast<TElement*>(Sender)) fUrlClickList.push_back(E);
}

void THtPanel::DoElementDeleted(TElement* E) {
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
  // No tooltip springs up while the left button selects or drags.
  if (E && !E->GetAttribute(u"title").empty() && !IsKeyDown(VK_LBUTTON) && ShowHint()) {
    FHintStr = E->GetAttribute(u"title");
    HintElement = E;
  } else if (E && !E->GetAttribute(u"floathint").empty() && !IsKeyDown(VK_LBUTTON)) {
    if (!(HintElement == E && FloatHintShowing())) ShowElementFloatHint(E);
  }
}

void THtPanel::DoElementExit(TElement* E) {
  if (OnElementExit) OnElementExit(E);
  if (E && !E->GetAttribute(u"title").empty()) FHintStr = Hint();
  if (HintElement == E) {
    if (FloatHintShowing()) HideFloatHint();
    HintElement = nullptr;
  }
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

void THtPanel::DoAfterImageLoaded(THtImage* Image) {
  if (OnAfterImageLoaded) OnAfterImageLoaded(this, Image);
}

void THtPanel::DoImageLoadFailed(THtImage* Image) {
  if (OnImageLoadFailed) OnImageLoadFailed(this, Image);
}

}  // namespace ht
