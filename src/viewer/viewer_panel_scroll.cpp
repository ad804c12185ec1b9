// THtPanel: moving the view over the document and zooming it. Scroll is the one operation that changes the offsets
// of a document that does not fit; the bars, the scroll-into-view helpers and the animated steps all end in it. The
// animated scroll and zoom run on the process's animation thread, which only posts a step message to the panel's
// window id; the steps themselves run here on the main thread.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "canvas/canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/messages.h"
#include "platform/ui/system_info.h"
#include "platform/ui/viewer_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

namespace {

inline constexpr Integer kLineStep = 5;
inline constexpr Integer kBottom = 1000000;
inline constexpr Integer kScrollDuration = 200;
inline constexpr Integer kZoomDuration = 100;
inline constexpr Integer kScrollSnap = 3, kHScrollSnap = 2, kZoomSnap = 2;
inline constexpr Cardinal kWmMouseHWheel = 0x020E;

Integer RoundI(Double V) { return static_cast<Integer>(Round(V)); }

// The subscription's identity: this function's address, with the shared state as the object.
void AnimationProcTag(Integer) {}

THtAnimationProc PanelAnimationProc(const std::shared_ptr<THtPanelAnimationState>& State) {
  THtAnimationProc p = THtAnimationProc::Of(&AnimationProcTag);
  p.Proc = [State](Integer Ms) { State->Step(Ms); };
  p.Object = State.get();
  return p;
}

Boolean CanvasHas(const THtDocument* D, THtCanvasFlag Flag) {
  const THtCanvasClass c = D ? D->CanvasClass() : nullptr;
  return c && c->GetFlags().Contains(Flag);
}

}  // namespace

void THtPanelAnimationState::Step(Integer Ms) {
  if (InSmoothScroll)
    HtPostMessage(Window, WM_HTSMOOTHSCROLL, 0, Ms);
  else if (InSmoothZoom)
    HtPostMessage(Window, WM_HTSMOOTHZOOM, 0, Ms);
}

// ---- Scroll -----------------------------------------------------------------------------------------------------

Single THtPanel::AlignToDevicePixels(Single X) const {
  if (!FDoc || !FDoc->Surface || !CanvasHas(FDoc.get(), hcfIntCoordinates)) return X;
  const Single S = FDoc->Surface->ScaleFactor();
  if (S <= 0) return X;
  return static_cast<Single>(Round(X / S)) * S;
}

void THtPanel::Scroll(Single DX, Single DY, Boolean AUpdateScrollBars) {
  if (!FDoc) return;
  const Integer H = GetContentHeight(), W = GetContentWidth();
  const Integer cw = ClientWidth(), ch = ClientHeight();
  // Content that fits is pulled back to the origin.
  if (!ScaleFromCenter) {
    if (H <= ch) DY = static_cast<Single>(-OffsetY);
    if (W <= cw) DX = static_cast<Single>(-OffsetX);
  }
  if (DX == 0 && DY == 0) return;
  Integer newX = RoundI(AlignToDevicePixels(static_cast<Single>(OffsetX) + DX));
  Integer newY = RoundI(AlignToDevicePixels(static_cast<Single>(OffsetY) + DY));
  if (!ScaleFromCenter) {
    if (W - newX < cw) newX = W - cw;
    if (H - newY < ch) newY = H - ch;
    newX = std::max(0, newX);
    newY = std::max(0, newY);
  }
  const Integer dx = newX - OffsetX, dy = newY - OffsetY;
  // Nothing moved (already at the edge): no repaint and no scroll events.
  if (dx == 0 && dy == 0) return;
  OffsetX = newX;
  OffsetY = newY;
  FDoc->ResetCache();
  // The back-end moves its back buffer by the distance at the next paint, so only the uncovered strips are drawn;
  // a move of a whole page, or a document that must be drawn whole, is drawn whole by the back-end anyway.
  FScrollDX += dx;
  FScrollDY += dy;
  if (FArea) FArea->Invalidate();
  if (AUpdateScrollBars) {
    UpdateScrollBars();
  } else {
    // The thumbs follow the view even when the ranges are left alone.
    if (VBarVisible && FVBar) FVBar->SetPositionSilently(OffsetY);
    if (HBarVisible && FHBar) FHBar->SetPositionSilently(OffsetX);
  }
  if (OnScroll) OnScroll(this);
  if (FDoc) FDoc->RunImmediateEvent(u"scroll");
}

// ---- Bars -------------------------------------------------------------------------------------------------------

void THtPanel::UpdateScrollBars() {
  // The layout below reports size changes, which come back here.
  if (FInUpdateScrollBars) return;
  FInUpdateScrollBars = true;
  struct TEnd {
    Boolean& F;
    ~TEnd() { F = false; }
  } end{FInUpdateScrollBars};
  const Boolean oldV = VBarVisible, oldH = HBarVisible;
  const Integer width = ClientWidth();
  ChooseScrollBars();
  // A vertical bar that came or went changed the width the document has: it is laid out again for it, and the
  // bars are chosen again for that layout.
  if (FDoc && ClientWidth() != width && !FDoc->Painting && !FDoc->Calculating) {
    FDoc->CalcSize(LayoutViewPort());
    ChooseScrollBars();
  }
  PlaceClientParts();
  if (FArea && (oldV != VBarVisible || oldH != HBarVisible)) FArea->Invalidate();
  if (!FDoc) return;
  // Content that fits needs no offsets, also where no bar shows.
  const Integer ch = ClientHeight(), cw = ClientWidth();
  Integer H = GetContentHeight();
  if (ch > H && OffsetY != 0 && !ScaleFromCenter) Scroll(0, static_cast<Single>(-OffsetY), false);
  // The horizontal range: the document's width or its content with the root's borders and padding.
  const Double S = FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0;
  Integer W = TruncToInteger(
      std::max<Double>(FDoc->DocumentWidth, FDoc->ContentWidth + FDoc->OuterDeltaX() + FDoc->InnerDeltaX()) * S);
  if (cw >= W && OffsetX != 0 && !ScaleFromCenter) Scroll(static_cast<Single>(-OffsetX), 0, false);
  if (VBarVisible && FVBar) {
    // A view that lies below the content (the content shrank) keeps its place: the range reaches it.
    if (OffsetY > 0)
      H = std::max(H, ch + OffsetY);
    else if (H - OffsetY > ch)
      H -= OffsetY;
    // A content as high as the view, or one pixel higher, shows no scrollable range.
    const Integer maximum = H == ch ? H - 1 : H == ch + 1 ? H - 2 : H;
    FVBar->SetParams(0, maximum, ch);
    FVBar->SetPositionSilently(OffsetY);
  }
  if (HBarVisible && FHBar) {
    if (W <= cw + 1) W -= 2;
    if (FHBar->Position() != OffsetX || FHBar->Max() != W || FHBar->PageSize() != cw) {
      FHBar->SetParams(0, W, cw);
      FHBar->SetPositionSilently(OffsetX);
    }
  }
}

void THtPanel::ApplyScrollBarValues() {
  if (VBarVisible && FVBar) FVBar->SetPositionSilently(OffsetY);
  if (HBarVisible && FHBar) FHBar->SetPositionSilently(OffsetX);
}

TRect THtPanel::AdjustClientRect() const {
  const Integer x = HBarVisible ? -OffsetX : 0, y = VBarVisible ? -OffsetY : 0;
  return TRect{x, y, x + ClientWidth(), y + ClientHeight()};
}

void THtPanel::VScrollCode(Integer Code, Integer TrackPos) {
  if (!VBarVisible || !FVBar) return;
  IHtScrollBar& bar = *FVBar;
  const Integer position = bar.Position(), maximum = bar.Max(), page = bar.PageSize();
  switch (Code) {
    case SB_LINEUP:
      ScrollY(-kLineStep);
      bar.SetPositionSilently(std::max(position - kLineStep, 0));
      break;
    case SB_LINEDOWN:
      ScrollY(kLineStep);
      bar.SetPositionSilently(std::min(maximum, position + kLineStep));
      break;
    case SB_PAGEUP: {
      const Integer step = OffsetY - page < 0 ? OffsetY : page;
      SetTargetPosition(OffsetX, OffsetY - step);
      break;
    }
    case SB_PAGEDOWN: {
      Integer step = page;
      if (OffsetY + page > maximum - page) step = maximum - page - OffsetY;
      if (step > 0) SetTargetPosition(OffsetX, OffsetY + step);
      break;
    }
    case SB_BOTTOM:
      ScrollY(kBottom);
      break;
    case SB_ENDSCROLL:
      break;
    default:
      if (TrackPos != OffsetY) SetTargetPosition(OffsetX, TrackPos);
      break;
  }
}

void THtPanel::HScrollCode(Integer Code, Integer TrackPos) {
  if (!HBarVisible || !FHBar) return;
  IHtScrollBar& bar = *FHBar;
  const Integer position = bar.Position(), maximum = bar.Max(), page = bar.PageSize();
  switch (Code) {
    case SB_LINELEFT:
      ScrollX(-kLineStep);
      bar.SetPositionSilently(std::max(position - kLineStep, 0));
      break;
    case SB_LINERIGHT:
      ScrollX(kLineStep);
      bar.SetPositionSilently(std::min(maximum, position + kLineStep));
      break;
    case SB_PAGELEFT: {
      const Integer step = OffsetX - page < 0 ? OffsetX : page;
      ScrollX(-step);
      bar.SetPositionSilently(std::max(position - page, 0));
      break;
    }
    case SB_PAGERIGHT: {
      Integer step = page;
      if (OffsetX + page > maximum - page) step = maximum - page - OffsetX;
      if (step > 0) ScrollX(step);
      bar.SetPositionSilently(std::min(maximum, position + step));
      break;
    }
    case SB_ENDSCROLL:
      break;
    default:
      if (TrackPos != OffsetX) SetTargetPosition(TrackPos, OffsetY);
      break;
  }
}

void THtPanel::HorizontalWheel(Integer Delta) {
  if (!FDoc) return;
  const Integer base = FSubscribedtoAnimation && InSmoothScroll() ? FTargetXOffset : OffsetX;
  SetTargetPosition(base + Delta, OffsetY);
}

// ---- Scroll into view -------------------------------------------------------------------------------------------

void THtPanel::ScrollRectIntoView(const TRect& R) {
  if (!FDoc || !FDoc->Surface) return;
  const Double S = FDoc->Surface->ScaleFactor();
  if (S <= 0) return;
  const Integer dox = FDoc->DocOffsetX(), doy = FDoc->DocOffsetY();
  const Integer cw = ClientWidth(), ch = ClientHeight();
  if (R.Top + doy < 0)
    ScrollY(RoundI((R.Top + doy) * S));
  else if (doy + R.Bottom > ch / S)
    Scroll(0, static_cast<Single>(RoundI((R.Bottom + doy) * S) - ch), true);
  if (R.Left + dox < 0)
    ScrollX(RoundI((R.Left + dox) * S));
  else if (dox + R.Right > cw / S)
    Scroll(static_cast<Single>(RoundI((R.Right + dox) * S) - cw), 0, true);
}

namespace {

// The element's first box in document pixels.
TRectF ElementRect(TElement* E) {
  const TRectF r = E->Rects(0);
  const Single left = E->RealLeft(), top = static_cast<Single>(Round(E->RealTop()));
  return TRectF{r.Left + left, r.Top + top, r.Right + left, r.Bottom + top};
}

}  // namespace

void THtPanel::ScrollIntoView(TElement* E) {
  if (!E || !FDoc || !FDoc->Surface) return;
  const Double S = FDoc->Surface->ScaleFactor();
  const TRectF r = ElementRect(E);
  const Double dox = FDoc->DocOffsetX(), doy = FDoc->DocOffsetY();
  const Integer cw = ClientWidth(), ch = ClientHeight();
  if (r.Top + doy < 0)
    ScrollY(RoundI((r.Top + doy) * S));
  else if ((doy + r.Bottom) * S > ch)
    Scroll(0, static_cast<Single>(RoundI((r.Bottom + doy) * S) - ch), true);
  if (r.Left + dox < 0)
    ScrollX(RoundI((r.Left + dox) * S));
  else if ((dox + r.Right) * S > cw)
    Scroll(static_cast<Single>(RoundI((r.Right + dox) * S) - cw), 0, true);
}

void THtPanel::ScrollIntoTop(TElement* E) {
  if (!E || !FDoc || !FDoc->Surface) return;
  const Double S = FDoc->Surface->ScaleFactor();
  Scroll(0, static_cast<Single>(RoundI((ElementRect(E).Top + FDoc->DocOffsetY() - 10) * S)), true);
}

void THtPanel::ScrollIntoCenter(TElement* E) {
  if (!E || !FDoc || !FDoc->Surface) return;
  const Double S = FDoc->Surface->ScaleFactor();
  SetTargetPosition(0, RoundI(E->PageY() * S - ClientHeight() / 2));
}

namespace {

// The selection's ends in document order, with the positions that go with them.
struct TSelectionEnds {
  TElement* First = nullptr;
  TElement* Last = nullptr;
  Integer StartPos = 0, EndPos = 0;
};

Boolean SelectionEnds(THtDocument* Doc, TSelectionEnds& Ends) {
  if (!Doc || !Doc->Selection || Doc->Selection->Empty()) return false;
  const TDocSelection& sel = *Doc->Selection;
  Ends.First = sel.RealStartElement();
  Ends.Last = sel.RealEndElement();
  Ends.StartPos = sel.RealStartPos();
  Ends.EndPos = sel.RealEndPos();
  return Ends.First && Ends.Last;
}

}  // namespace

void THtPanel::ScrollSelectionIntoView() {
  TSelectionEnds ends;
  if (!SelectionEnds(FDoc.get(), ends) || !FDoc->Surface) return;
  TRectF r;
  if (auto* t = dynamic_cast<TTextElement*>(ends.First)) {
    const TPointF p = t->CharPoint(ends.StartPos, false);
    r.Left = p.X;
    r.Top = p.Y;
  } else {
    const TRectF e = ElementRect(ends.First);
    r.Left = e.Left;
    r.Top = e.Top;
  }
  if (auto* t = dynamic_cast<TTextElement*>(ends.Last)) {
    // The end stays on the line it ends, also at a wrap; the rectangle covers that line's height.
    const TPointF p = t->CharPoint(ends.EndPos, true);
    r.Right = p.X;
    r.Bottom = p.Y + std::ceil(t->LineHeight());
  } else {
    const TRectF e = ElementRect(ends.Last);
    r.Right = e.Right;
    r.Bottom = e.Bottom;
  }
  // A selection that ends left of where it starts spans lines: it reaches the right of its first block.
  if (r.Left > r.Right) {
    auto* block = dynamic_cast<TElement*>(ends.First->NearestBlockParent());
    r.Right = ElementRect(block ? block : ends.First).Right;
  }
  ScrollRectIntoView(TRect{RoundI(r.Left), RoundI(r.Top), RoundI(r.Right), RoundI(r.Bottom)});
}

void THtPanel::ScrollSelectionIntoCenter() {
  TSelectionEnds ends;
  if (!SelectionEnds(FDoc.get(), ends) || !FDoc->Surface) return;
  const Double S = FDoc->Surface->ScaleFactor();
  // The line block of a text end, else the element's page position.
  auto corner = [](TElement* E, Integer Pos, Boolean TopLeft) {
    if (auto* t = dynamic_cast<TTextElement*>(E))
      if (THtLineBlock* b = t->CharBlock(Pos)) {
        const TRectF r = b->RealRect();
        return TopLeft ? TPointF{r.Left, r.Top} : TPointF{r.Right, r.Bottom};
      }
    return TPointF{static_cast<Single>(E->PageX()), static_cast<Single>(E->PageY())};
  };
  const TPointF a = corner(ends.First, ends.StartPos, true), b = corner(ends.Last, ends.EndPos, false);
  const Double top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
  SetTargetPosition(0, RoundI((top + (bottom - top) / 2) * S - Height() / 2.0));
}

void THtPanel::ScrollCanvasRectIntoCenter(const TRect& R) {
  ScrollY(RoundI((R.Top + R.Bottom) / 2.0 - ClientHeight() / 2.0));
  ScrollX(RoundI((R.Left + R.Right) / 2.0 - ClientWidth() / 2.0));
}

// ---- Animated scroll --------------------------------------------------------------------------------------------

void THtPanel::BeginSmoothScroll() { FAnimation->InSmoothScroll = true; }

void THtPanel::EndSmoothScroll() { FAnimation->InSmoothScroll = false; }

void THtPanel::SubscribeAnimation() {
  if (FSubscribedtoAnimation) return;
  if (TAnimationThread* t = AnimationThread()) t->Subscribe(PanelAnimationProc(FAnimation));
  FSubscribedtoAnimation = true;
}

void THtPanel::UnsubscribeAnimation() {
  if (!FSubscribedtoAnimation) return;
  if (TAnimationThread* t = ExistingAnimationThread()) t->Unsubscribe(PanelAnimationProc(FAnimation));
  FSubscribedtoAnimation = false;
}

void THtPanel::SetTargetPosition(Integer TargetX, Integer TargetY) {
  const Integer ch = ClientHeight(), cw = ClientWidth();
  // One axis: its goal held to the content, started or retargeted unless it already runs toward that goal.
  auto axis = [&](Integer Target, Integer Offset, Integer Content, Integer Client, Integer& Initial,
                  Integer& Goal) {
    Integer g;
    if (ScaleFromCenter && Offset < 0)
      g = std::min(Target, std::max(0, Content - Client));
    else
      g = std::max(0, std::min(Target, Content - Client));
    if (g == Offset) {
      Goal = Initial = Offset;
      return;
    }
    // Only an axis that is still on its way counts as running toward its goal: a goal kept from an earlier
    // scroll (or the first one, 0) must not hold back a new scroll of that axis.
    if (InSmoothScroll() && Goal == g && Initial != Goal) return;
    Initial = Offset;
    FScrollTimeCounter = 0;
    FLastScrollCounter = 0;
    Goal = g;
    if (!InSmoothScroll()) BeginSmoothScroll();
    SubscribeAnimation();
  };
  axis(TargetY, OffsetY, GetContentHeight(), ch, FInitialYOffset, FTargetYOffset);
  axis(TargetX, OffsetX, GetContentWidth(), cw, FInitialXOffset, FTargetXOffset);
  if (!InSmoothScroll()) EndSmoothScroll();
}

void THtPanel::SmoothScrollStep(Integer Ms) {
  FScrollTimeCounter += Ms;
  // The quadratic ease-out over the scroll's duration.
  auto eased = [this](Integer Initial, Integer Target) {
    const Double u = std::min(FScrollTimeCounter, kScrollDuration) / static_cast<Double>(kScrollDuration);
    return RoundI(Initial + (Target - Initial) * u * (2 - u));
  };
  // An axis that reached its goal is done (its start becomes its goal); the scroll ends when both are, so that
  // the axis that snaps first does not stop the other one short of its goal.
  auto finish = [this] {
    if (FTargetYOffset != FInitialYOffset || FTargetXOffset != FInitialXOffset) return;
    EndSmoothScroll();
    if (FSubscribedtoAnimation && !InSmoothZoom()) UnsubscribeAnimation();
  };
  // A scroll retargeted to where the view already is has nothing left to do.
  if (FTargetYOffset == FInitialYOffset && FTargetXOffset == FInitialXOffset) {
    finish();
    return;
  }
  // A slow paint gets fewer, larger vertical steps; never more than one per 10 ms.
  const Int64 pace = std::min<Int64>(LastPaintTime, 10);
  if (FScrollTimeCounter - FLastScrollCounter > pace && FTargetYOffset != FInitialYOffset) {
    Integer y = eased(FInitialYOffset, FTargetYOffset);
    if (std::abs(y - FTargetYOffset) < kScrollSnap) {
      y = FTargetYOffset;
      FInitialYOffset = FTargetYOffset;
      finish();
    }
    FLastScrollCounter = FScrollTimeCounter;
    Scroll(0, static_cast<Single>(y - OffsetY), true);
  }
  if (FTargetXOffset != FInitialXOffset) {
    Integer x = eased(FInitialXOffset, FTargetXOffset);
    if (std::abs(x - FTargetXOffset) < kHScrollSnap) {
      x = FTargetXOffset;
      FInitialXOffset = FTargetXOffset;
      finish();
    }
    FLastScrollCounter = FScrollTimeCounter;
    Scroll(static_cast<Single>(x - OffsetX), 0, true);
  }
}

// ---- Animated zoom ----------------------------------------------------------------------------------------------

void THtPanel::SetTargetScale(Integer TargetScale) {
  TargetScale = std::min(TargetScale, kMaxPanelScale);
  if (InSmoothZoom() && FTargetScale == TargetScale) return;
  FTargetScale = TargetScale;
  FInitialScale = Scale();
  FZoomTimeCounter = 0;
  FLastZoomTimeCounter = -100;
  if (!InSmoothZoom()) FLastFullPaintTime = static_cast<Int64>(GetTickCount());
  // While the panel is subscribed for a scroll the goal is kept, and the zoom waits.
  if (TargetScale != Scale() && !FSubscribedtoAnimation) {
    SubscribeAnimation();
    FAnimation->InSmoothZoom = true;
  }
}

void THtPanel::SmoothZoomStep(Integer Ms) {
  FZoomTimeCounter += Ms;
  if (!InSmoothZoom()) return;
  if (FZoomTimeCounter - FLastZoomTimeCounter <= std::min<Int64>(LastPaintTime, 10)) return;
  Integer s = RoundI(FInitialScale + (FTargetScale - FInitialScale) *
                                         (std::min(FZoomTimeCounter, kZoomDuration) / static_cast<Double>(kZoomDuration)));
  if (std::abs(s - FTargetScale) < kZoomSnap) {
    s = FTargetScale;
    if (FSubscribedtoAnimation && !InSmoothScroll()) UnsubscribeAnimation();
    FAnimation->InSmoothZoom = false;
  }
  FLastZoomTimeCounter = FZoomTimeCounter;
  const Boolean fast = InSmoothZoom() && static_cast<Int64>(GetTickCount()) - FLastFullPaintTime <
                                             std::max<Int64>(200, 2 * LastPaintTime);
  ScalefromPoint(s, FLastZoomCenter, fast);
}

// ---- Zoom -------------------------------------------------------------------------------------------------------

Integer THtPanel::Scale() const {
  if (!FDoc || !FDoc->Surface) return 100;
  return static_cast<Integer>(Round(FDoc->Surface->ScaleFactor() * 100.0f * 96.0f / static_cast<Single>(CurrentDPI)));
}

void THtPanel::SetScale(Integer Value) {
  // A zoom of nothing has no size to lay out at.
  if (Value <= 0) return;
  if (ScaleFromCenter)
    ScalefromPoint(Value, TPoint{ClientWidth() / 2, ClientHeight() / 2}, false);
  else
    ScalefromPoint(Value, TPoint{0, 0}, false);
}

void THtPanel::ScalefromPoint(Integer ScalePercent, TPoint Center, Boolean Fast) {
  if (!FDoc || !FDoc->Surface) return;
  ScalePercent = std::min(ScalePercent, kMaxPanelScale);
  const Double S0 = FDoc->Surface->ScaleFactor();
  const Double S1 = ScalePercent / 100.0 * CurrentDPI / 96.0;
  if (S1 <= 0 || S0 <= 0 || std::abs(S1 - S0) <= 1e-6 * std::max(std::abs(S0), std::abs(S1))) return;
  const Integer cw = ClientWidth(), ch = ClientHeight();
  const Double vLeft = OffsetX, vTop = OffsetY;
  // An empty client area has no point to keep: its factor is 0.
  const Double fx = cw != 0 ? static_cast<Double>(Center.X) / cw : 0.0;
  const Double fy = ch != 0 ? static_cast<Double>(Center.Y) / ch : 0.0;
  if (ScaleFromCenter) {
    const Double inner = S0 * InnerHeight() * fy;
    OffsetY = RoundI((OffsetY + inner) * S1 / S0 - inner);
    if (!FDoc->AdaptiveZoom) OffsetX = RoundI((OffsetX + cw * fx) * S1 / S0 - cw * fx);
  } else {
    OffsetX = std::max(0, RoundI(OffsetX * S1 / S0));
    OffsetY = std::max(0, RoundI(OffsetY * S1 / S0));
  }
  FDoc->Surface->Scene.Scale = static_cast<Single>(S1);
  // The layout is redone at the new scale when the canvas cannot scale its drawing itself.
  if (!fInZoom && (FDoc->AdaptiveZoom || !CanvasHas(FDoc.get(), hcfScaleCanvasDrawing))) FDoc->NeedRecalc = true;
  const Integer h0 = ch;
  UpdateScrollBars();
  const Integer dh = std::max(0, ClientHeight() - h0);
  FScrollDX = 0;
  FScrollDY = 0;
  // Where the old image lies in the new view.
  const Double r = S1 / S0;
  const Double left = vLeft * r - OffsetX, top = vTop * r - OffsetY;
  const TRectF V{static_cast<Single>(left), static_cast<Single>(top), static_cast<Single>(left + cw * r),
                 static_cast<Single>(top + ch * r)};
  const TRect client = ClientRect();
  THtCanvasScene scene;
  scene.Init(client, FTarget.get());
  scene.Window = static_cast<uintptr_t>(Handle());
  FZoomUp = S1 > S0;
  if (Fast && ScaleFromCenter && LastPaintTime >= 10 && FTarget && FDoc->Surface->FastScale(scene, V)) {
    const Int64 started = QueryPerformanceCounter();
    if (!InSmoothZoom()) FLastZoomTime = static_cast<Int64>(GetTickCount());
    if (S0 > S1) {
      // Zooming out uncovers four strips around the shrunk image: only they are drawn.
      FDoc->Scene.UpdateRects.reset();
      FDoc->Scene.AddUpdateRect(TRect{0, 0, static_cast<Integer>(Round(V.Left)), ch});
      FDoc->Scene.AddUpdateRect(TRect{0, 0, cw, static_cast<Integer>(Round(V.Top))});
      FDoc->Scene.AddUpdateRect(TRect{0, static_cast<Integer>(Round(V.Bottom)) - dh, cw, ch});
      FDoc->Scene.AddUpdateRect(TRect{static_cast<Integer>(Round(V.Right)), 0, cw, ch});
      FDoc->Draw(FTarget.get(), client, client, -static_cast<Single>(OffsetX / S1),
                 -static_cast<Single>(OffsetY / S1), static_cast<uintptr_t>(Handle()));
      FDoc->Scene.UpdateRects.reset();
    }
    const Int64 frequency = std::max<Int64>(1, QueryPerformanceFrequency());
    LastPaintTime = static_cast<Int64>(
        Round(static_cast<Double>(QueryPerformanceCounter() - started) * 1000.0 / static_cast<Double>(frequency)));
    FAnimation->InSmoothZoom = true;
    if (!FSubscribedtoAnimation) {
      FLastFullPaintTime = FLastZoomTime;
      SubscribeAnimation();
    }
    if (FArea) FArea->Invalidate();
    return;
  }
  Repaint();
}

// ---- Messages ---------------------------------------------------------------------------------------------------

Boolean THtPanel::ScrollMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_HTSMOOTHSCROLL:
      SmoothScrollStep(static_cast<Integer>(Message.LParam));
      return true;
    case WM_HTSMOOTHZOOM:
      SmoothZoomStep(static_cast<Integer>(Message.LParam));
      return true;
    case kWmMouseHWheel:
      if (!FDoc) return false;
      HorizontalWheel(static_cast<SmallInt>(static_cast<Word>(Message.WParam >> 16)));
      return true;
    default:
      return false;
  }
}

}  // namespace ht
