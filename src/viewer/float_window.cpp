#include "viewer/float_window.h"

#include <algorithm>
#include <cmath>

#include "base/color_values.h"
#include "document/document.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/threads.h"
#include "platform/ui/system_info.h"
#include "platform/ui/timers.h"
#include "viewer/viewer_panel.h"

namespace ht {

HT_DEFINE_CLASS(THtFloatForm)
HT_DEFINE_CLASS(THtFloatWindow)

namespace {

constexpr const char16_t* kPopupStyles =
    u"body {font-family: 'Segoe UI'; font-size: 10pt; padding: 10px 10px; }  table {border-collapse: collapse}";

// Wider than any monitor, and small enough to scale by any DPI within 32 bits.
constexpr Double kWidestFloatContent = 1.0e6;

// The colour of a one-pixel window frame (the classic window-frame system colour).
constexpr TColor kFrameColor = clSystemColor | 6;

// The desktop offers no blur behind a window here: nothing to switch on.
Boolean EnableAcrylicBlur(TWinControl*, Cardinal) { return false; }

}  // namespace

// ---- THtFloatForm ---------------------------------------------------------------------------------------------

THtFloatForm::THtFloatForm(TComponent* AOwner, Cardinal AWindowStyle)
    : THtPopupForm(AOwner), FWindowClassStyle(AWindowStyle) {
  SetColor(kFrameColor);
}

THtFloatForm::~THtFloatForm() {
  if (FOnDestroy) FOnDestroy(this);
}

TRect THtFloatForm::ClientRect() const {
  return TRect{0, 0, std::max(0, Width() - FrameSize), std::max(0, Height() - FrameSize)};
}

TPoint THtFloatForm::ClientOrigin() const { return TPoint{Left() + FrameSize / 2, Top() + FrameSize / 2}; }

Integer THtFloatForm::NCHitTest(const TPoint& ScreenPoint) {
  return PopupEdgeHitTest(BoundsRect(), ScreenPoint, THtPopupForm::NCHitTest(ScreenPoint));
}

// ---- Geometry -------------------------------------------------------------------------------------------------

Integer FloatScaleToDPI(Double V, Integer DPI) { return MulDiv(static_cast<Integer>(Ceil(V)), DPI, 96); }

TFloatBounds FitFloatWindow(const TFloatBoundsInput& In) {
  auto S = [&](Double v) { return FloatScaleToDPI(v, In.DPI); };
  TFloatBounds out;
  out.Animation = In.Animation;
  const Integer monitorWidth = In.Monitor.Right - In.Monitor.Left;
  const Integer monitorHeight = In.Monitor.Bottom - In.Monitor.Top;
  Integer X = In.UserX, Y = In.UserY;
  // Content wider than any screen (one long word, a line that never wraps) is cut before it is scaled, so that the
  // numbers stay in range; the window is then no wider than its monitor, and the panel scrolls the rest.
  const Integer w = static_cast<Integer>(Round(std::clamp(In.ContentWidth, 0.0, kWidestFloatContent)));
  const Integer dh = In.DocumentHeight;
  Integer W = In.AutoSize ? S(w) + 2 : S(std::min(w, In.UserWidth)) + 2;
  const Integer H = In.AutoSize ? S(dh) + 2 : In.UserHeight > 0 ? In.UserHeight + 2 : S(dh) + 2;
  // A popup that would pass the bottom of the lower half goes above the point (both tests against the monitor's
  // height alone, not its top).
  if (Y > 0.5 * monitorHeight && Y + H >= monitorHeight) {
    Y -= std::min(monitorHeight / 2, H + S(26));
    if (out.Animation == fwaSlideDown) out.Animation = fwaSlideUp;
  }
  Integer H2 =
      static_cast<Integer>(Round(std::min<Double>(monitorHeight * 0.5 - S(26), static_cast<Double>(S(dh) + 2))));
  const Boolean confined = In.Confine.Right > In.Confine.Left && In.Confine.Bottom > In.Confine.Top;
  const Integer confineWidth = std::max(1, In.Confine.Right - In.Confine.Left - In.FrameWidth);
  const Integer confineHeight = std::max(1, In.Confine.Bottom - In.Confine.Top - In.FrameHeight);
  if (In.MaxHeight > 0) H2 = std::min(H2, In.MaxHeight);
  if (confined) H2 = std::min(H2, confineHeight);
  if (H2 < S(dh)) {
    W += 20;
    out.ScrollBar = true;
  }
  if (monitorWidth - In.FrameWidth > 0) W = std::min(W, monitorWidth - In.FrameWidth);
  if (In.MaxWidth > 0) W = std::min(W, In.MaxWidth);
  if (confined) W = std::min(W, confineWidth);
  if (In.FollowCursor) {
    const TPoint C = In.Cursor;
    if (C.X < X + 10) X = C.X - 10;
    if (C.X > X + W - 1) X = C.X - W;
    if (C.Y < Y + 10) Y = C.Y - 10;
    if (C.Y > Y + H2 - 10) Y = C.Y - H2 + 10;
  }
  if (X + W > In.Monitor.Left + monitorWidth) X = In.Monitor.Left + monitorWidth - W;
  // Last, the window is moved into its rectangle, which it fits by now.
  if (confined) {
    X = std::clamp(X, In.Confine.Left, std::max(In.Confine.Left, In.Confine.Right - W - In.FrameWidth));
    Y = std::clamp(Y, In.Confine.Top, std::max(In.Confine.Top, In.Confine.Bottom - H2 - In.FrameHeight));
  }
  out.Bounds = TRect{X, Y, X + W + In.FrameWidth, Y + H2 + In.FrameHeight};
  return out;
}

// ---- THtFloatWindow -------------------------------------------------------------------------------------------

THtFloatWindow::THtFloatWindow(TComponent* AOwner) : TComponent(AOwner) {
  fAllowFocus = true;
  auto timer = [this](Cardinal Ms, void (THtFloatWindow::*Handler)(TObject*)) {
    auto* t = new TTimer(this);
    t->SetEnabled(false);
    t->SetInterval(Ms);
    t->SetOnTimer([this, Handler](TObject* Sender) { (this->*Handler)(Sender); });
    return t;
  };
  ST = timer(50, &THtFloatWindow::DelayElapsed);
  Ani = timer(10, &THtFloatWindow::FadeStep);
  MouseMon = timer(300, &THtFloatWindow::MouseMonitor);
  fAutoSize = true;
  fBackgroundImageLoading = true;
  AutoHide = true;
  FDPI = ScreenPixelsPerInch();
}

THtFloatWindow::~THtFloatWindow() {
  Hide(true);
  // Forms put aside by Show go with their owner (this window) below; their queued frees must not run after it.
  RemoveQueuedEvents(this);
  if (THtFloatForm* form = F) {
    F = nullptr;
    form->FOnDestroy = nullptr;
    delete form;
  }
  BeginDestruction();
}

TPoint THtFloatWindow::CursorPos() const { return GetCursorPos(); }

TRect THtFloatWindow::MonitorRect(const TPoint& Pt) const { return MonitorFromPoint(Pt).BoundsRect; }

void THtFloatWindow::Show(Integer X, Integer Y, Integer Width, Integer Height, const String& HTML,
                          THtDocument* MainDoc, THtFloatWindowAnimation Animation) {
  if (fState == fwsShowing) return;
  // No visual style other than the desktop's own is ever active here, so the animation is kept.
  ST->SetEnabled(false);
  if (fState != fwsHidden) Hide(true);
  if (THtFloatForm* old = F) {
    // The old popup may be the one whose event led here (a link clicked in it): it goes on the next turn of the
    // main loop, not under its own handler.
    F = nullptr;
    old->FOnDestroy = nullptr;
    old->Hide();
    QueueToMainThread([old] { delete old; }, this);
  }
  F = new THtFloatForm(this, FShadow ? CS_DROPSHADOW : 0);
  if (auto* ownerForm = dynamic_cast<TCustomForm*>(Owner())) F->SetPopupParent(ownerForm);
  F->FOnDestroy = [this](TObject* Sender) { FormDestroyed(Sender); };
  fState = fwsShowing;
  // A popup has neither caption nor frame decorations; the frame is the form's own pixel line.
  F->SetCaption(String());
  F->SetBounds(F->Left(), F->Top(), 2000, 2000);
  F->SetAlphaBlendValue(80);
  fAlpha = 80;
  F->OnResize = [this](TObject*) { PlacePanel(); };
  UserX = X;
  UserY = Y;
  UserWidth = Width;
  UserHeight = Height;
  P = new THtPanel(F);
  P->SetColor(clNone);
  P->AllowFocus = fAllowFocus;
  P->SetShowHint(true);
  P->OnMouseEnter = [this](TObject* Sender) { PanelMouseEnter(Sender); };
  P->OnMouseLeave = [this](TObject* Sender) { PanelMouseLeave(Sender); };
  P->OnUrlClick = [this](TElement* Sender) { PanelUrlClick(Sender); };
  P->VerticalScrollBar = hsbAuto;
  P->HorizontalScrollBar = hsbAuto;
  if (MainDoc) {
    // Pictures of the popup resolve as those of the document it belongs to.
    P->OnGetImage = MainDoc->OnGetImage;
    P->OnGetImageObject = MainDoc->OnGetImageObject;
    P->TagObject = MainDoc->TagObject;
  }
  P->WebLoading = fWebLoading;
  P->BackgroundImageLoading = fBackgroundImageLoading;
  // The lines are set before the panel has a parent: the document is built once, when it gets one.
  P->Styles().SetText(kPopupStyles);
  P->HTML().SetText(HTML);
  P->SetDPI(FDPI);
  PlacePanel();
  P->SetParent(F);
  UpdateBounds(Animation, false);
  Acrylic = EnableAcrylicBlur(F, 0x01AAAAAA);
  if (THtDocument* D = P->Doc()) {
    const Cardinal window = SysColorNameToARGB(u"window");
    if (Acrylic) {
      D->DefaultBackgroundColor = (window & 0xFFFFFFu) | 0x80000000u;
      P->SetTransparent(true);
    } else {
      D->DefaultBackgroundColor = window;
    }
  }
  switch (Animation) {
    case fwaSlideDown:
      F->SetAlphaBlendValue(255);
      F->ShowSliding(true, 100);
      break;
    case fwaSlideUp: F->ShowSliding(false, 100); break;
    default: break;
  }
  if (Animation == fwaBlend) {
    ST->SetEnabled(true);
  } else {
    fState = fwsVisible;
    if (Animation != fwaNone) {
      F->SetAlphaBlendValue(255);
      fAlpha = 255;
    }
    if (!F->Sliding()) F->ShowNoActivate();
  }
  if (THtDocument* D = P->Doc()) D->OnSizeChanged = [this](TObject* Sender) { DocumentSizeChanged(Sender); };
  MouseMon->SetEnabled(true);
}

void THtFloatWindow::PlacePanel() {
  if (!F || !P) return;
  const TRect c = F->ClientRect();
  P->SetBounds(THtFloatForm::FrameSize / 2, THtFloatForm::FrameSize / 2, c.Right, c.Bottom);
}

void THtFloatWindow::UpdateBounds(THtFloatWindowAnimation& Animation, Boolean FollowCursor) {
  if (!F || !P || !P->Doc()) return;
  THtDocument* D = P->Doc();
  D->OnSizeChanged = nullptr;
  D->CalcSize(UserWidth, 1);
  THtPanel* panel = P;
  D->OnSizeChanged = [panel](TObject* Sender) { panel->DocumentSizeChanged(Sender); };
  TFloatBoundsInput in;
  in.UserX = UserX;
  in.UserY = UserY;
  in.UserWidth = UserWidth;
  in.UserHeight = UserHeight;
  in.AutoSize = fAutoSize;
  in.DPI = FDPI;
  in.ContentWidth = static_cast<Double>(D->ContentWidth) + D->OuterDeltaX() + D->InnerDeltaX();
  in.DocumentHeight = D->DocumentHeight;
  in.Monitor = MonitorRect(TPoint{UserX, UserY});
  in.FollowCursor = FollowCursor;
  in.Cursor = CursorPos();
  in.FrameWidth = F->Width() - F->ClientWidth();
  in.FrameHeight = F->Height() - F->ClientHeight();
  in.Animation = Animation;
  in.Confine = Confine;
  if (MaxWidth > 0) in.MaxWidth = FloatScaleToDPI(MaxWidth, FDPI);
  if (MaxHeight > 0) in.MaxHeight = FloatScaleToDPI(MaxHeight, FDPI);
  const TFloatBounds fit = FitFloatWindow(in);
  Animation = fit.Animation;
  F->SetBounds(fit.Bounds.Left, fit.Bounds.Top, fit.Bounds.Right - fit.Bounds.Left,
               fit.Bounds.Bottom - fit.Bounds.Top);
  // Laying the panel out for its new size may have rebuilt nothing, but the document is asked again all the same.
  if (P && P->Doc()) P->Doc()->OnSizeChanged = [this](TObject* Sender) { DocumentSizeChanged(Sender); };
}

void THtFloatWindow::DocumentSizeChanged(TObject* Sender) {
  if (fAutoSize) {
    THtFloatWindowAnimation animation = fwaNone;
    UpdateBounds(animation, MouseInWindow(false));
  } else if (P) {
    P->DocumentSizeChanged(Sender);
  }
}

void THtFloatWindow::FormDestroyed(TObject* Sender) {
  if (Sender == F) {
    F = nullptr;
    P = nullptr;
  }
}

void THtFloatWindow::Hide(Boolean Force) {
  if (Force) {
    MouseMon->SetEnabled(false);
    if (F && !ComponentState().Contains(csDestroying)) F->Hide();
    P = nullptr;
    fState = fwsHidden;
    return;
  }
  if (MouseInWindow(false) || !AutoHide) {
    fHideOnLeave = AutoHide;
    return;
  }
  if (fState == fwsVisible || fState == fwsShowing) {
    fState = fwsHiding;
    ST->SetEnabled(true);
  }
}

Boolean THtFloatWindow::MouseInWindow(Boolean Strict) {
  if (!F) return false;
  const TPoint origin = F->ClientOrigin();
  const TPoint c = CursorPos();
  const Integer x = c.X - origin.X, y = c.Y - origin.Y;
  TRect r = F->ClientRect();
  if (!Strict) r = TRect{r.Left - 30, r.Top - 30, r.Right + 30, r.Bottom + 30};
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

TPoint THtFloatWindow::ClienttoScreen(const TPoint& Pt) const {
  if (!F) return Pt;
  const TPoint origin = F->ClientOrigin();
  return TPoint{Pt.X + origin.X, Pt.Y + origin.Y};
}

String THtFloatWindow::HTML() const { return P ? P->HTML().Text() : String(); }

void THtFloatWindow::SetHTML(const String& Value) {
  if (!P) return;
  P->HTML().SetText(Value);
  THtFloatWindowAnimation animation = fwaNone;
  UpdateBounds(animation, true);
}

Integer THtFloatWindow::AlphaBlend() const { return F ? F->Opacity() : 255; }

void THtFloatWindow::SetAlphaBlend(Integer Value) {
  if (F) F->SetAlphaBlendValue(static_cast<Byte>(std::clamp(Value, 0, 255)));
}

void THtFloatWindow::DelayElapsed(TObject*) {
  ST->SetEnabled(false);
  if (fState == fwsShowing && F) {
    fState = fwsVisible;
    F->SetAlphaBlendValue(80);
    fAlpha = 80;
    F->ShowNoActivate();
    Ani->SetEnabled(true);
  } else if (fState == fwsHiding) {
    Hide(true);
  }
}

// A fade runs on to the end even over a popup hidden meanwhile: the next show starts from its own alpha anyway.
void THtFloatWindow::FadeStep(TObject*) {
  fAlpha = std::min(fAlpha + 15, 255);
  if (fAlpha >= 255) Ani->SetEnabled(false);
  if (F) F->SetAlphaBlendValue(static_cast<Byte>(fAlpha));
}

void THtFloatWindow::MouseMonitor(TObject*) {
  if (!F) {
    MouseMon->SetEnabled(false);
    return;
  }
  // Two ticks outside in a row: a pointer that only crossed the margin on its way back keeps the popup.
  if (!MouseInWindow(false) && !fLastInWindow && !ST->Enabled()) Hide(false);
  fLastInWindow = MouseInWindow(false);
}

void THtFloatWindow::PanelMouseEnter(TObject*) {
  if (!Ani->Enabled() && AlphaBlend() != 255) SetAlphaBlend(255);
  if (fState == fwsHiding) {
    ST->SetEnabled(false);
    fState = fwsVisible;
  }
}

void THtFloatWindow::PanelMouseLeave(TObject*) {
  if (fHideOnLeave && ((fState == fwsVisible && !MouseInWindow(false)) || fState == fwsShowing)) {
    fState = fwsHiding;
    ST->SetEnabled(true);
  }
}

void THtFloatWindow::PanelUrlClick(TElement* Sender) {
  if (OnUrlClick) OnUrlClick(Sender);
}

}  // namespace ht
