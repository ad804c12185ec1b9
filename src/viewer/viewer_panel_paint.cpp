// THtPanel: painting through the drawing area, repaint requests, messages, the client rectangle and its bars, and
// size adjustment.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/pixels/raster_routines.h"
#include "document/document.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/system_colors.h"
#include "platform/ui/system_info.h"
#include "platform/ui/viewer_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

namespace {

Boolean RectsMeet(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

}  // namespace

// ---- Client rectangle and bars --------------------------------------------------------------------------------

TRect THtPanel::ClientRect() const {
  Integer w = Width(), h = Height();
  if (VBarVisible && FVBar) w -= FVBar->Thickness();
  if (HBarVisible && FHBar) h -= FHBar->Thickness();
  return TRect{0, 0, std::max(0, w), std::max(0, h)};
}

void THtPanel::PlaceClientParts() {
  const TRect c = ClientRect();
  if (FArea) FArea->SetBounds(c);
  if (FVBar) {
    FVBar->SetBounds(TRect{c.Right, 0, Width(), c.Bottom});
    FVBar->SetVisible(VBarVisible);
  }
  if (FHBar) {
    FHBar->SetBounds(TRect{0, c.Bottom, c.Right, Height()});
    FHBar->SetVisible(HBarVisible);
  }
}

// The document's size in device pixels: with adaptive zoom the laid-out size is already in them.
Integer THtPanel::GetContentWidth() {
  if (!FDoc || !FDoc->Surface) return 0;
  const Double S = FDoc->Surface->ScaleFactor();
  if (FDoc->AdaptiveZoom)
    return TruncToInteger(std::max<Double>(FDoc->DocumentWidth, FDoc->ContentWidth * S));
  return TruncToInteger(std::max<Double>(FDoc->CalcWidth(), FDoc->ContentWidth) * S);
}

Integer THtPanel::GetContentHeight() {
  if (!FDoc || !FDoc->Surface) return 0;
  const Double S = FDoc->Surface->ScaleFactor();
  if (FDoc->AdaptiveZoom)
    return TruncToInteger(std::max<Double>(FDoc->DocumentHeight, FDoc->ContentHeight * S));
  return TruncToInteger(std::max<Double>(FDoc->CalcHeight(), FDoc->ContentHeight) * S);
}

TPoint THtPanel::ShownClientSize() const { return FArea ? FArea->AllocatedSize() : TPoint{0, 0}; }

Integer THtPanel::GetViewportHeight() { return ClientHeight(); }

Integer THtPanel::MaxOffsetX() { return std::max(0, GetContentWidth() - ClientWidth()); }
Integer THtPanel::MaxOffsetY() { return std::max(0, GetContentHeight() - ClientHeight()); }

void THtPanel::ChooseScrollBars() {
  if (!FDoc) {
    VBarVisible = VerticalScrollBar == hsbAlways;
    HBarVisible = HorizontalScrollBar == hsbAlways;
    return;
  }
  const Integer cw = GetContentWidth(), ch = GetContentHeight();
  const Integer vb = FVBar->Thickness(), hb = FHBar->Thickness();
  // A bar that appears takes room from the other direction: decided twice so both see the other's choice.
  Boolean v = VerticalScrollBar == hsbAlways, h = HorizontalScrollBar == hsbAlways;
  for (int pass = 0; pass < 2; ++pass) {
    if (VerticalScrollBar == hsbAuto) v = ch > Height() - (h ? hb : 0);
    if (HorizontalScrollBar == hsbAuto) h = cw > Width() - (v ? vb : 0);
  }
  VBarVisible = v;
  HBarVisible = h;
}

TRect THtPanel::LayoutViewPort() {
  TRect r = ClientRect();
  r.Bottom = r.Top + GetViewportHeight();
  return r;
}

// ---- Painting -------------------------------------------------------------------------------------------------

void THtPanel::DrawClient(void* Context, const TRect& Clip) { PaintTo(Context, Clip); }

void THtPanel::PaintTo(void* Context, const TRect& Clip) {
  void* savedContext = FPaintContext;
  const TRect savedClip = FPaintClip;
  FPaintContext = Context;
  FPaintClip = Clip;
  struct TBack {
    THtPanel& P;
    void* C;
    TRect R;
    ~TBack() {
      P.FPaintContext = C;
      P.FPaintClip = R;
    }
  } back{*this, savedContext, savedClip};
  Paint();
}

void THtPanel::Paint() {
  // The control's own window shows only the corner between the two bars: the panel's colour.
  if (!FPaintContext && Canvas().Handle()) {
    TWinControl::Paint();
    return;
  }
  // 1. Nothing while the panel goes, loads or hides; without a document only its colour.
  if (DestroyingState() || LoadingState() || !Visible()) return;
  const TRect R = ClientRect();
  if (!FDoc) {
    if (Color() != clNone)
      HtFillRect(FPaintContext, R, static_cast<uint32_t>(ColorToARGB(this, Color()) & 0xFFFFFF));
    return;
  }
  if (FDoc->Painting) return;
  // 2. A clip with neither a width nor a height paints the whole client area.
  TRect C = FPaintClip;
  const Boolean clipHasArea = C.Right > C.Left || C.Bottom > C.Top;
  if (!clipHasArea) C = R;
  if (!RectsMeet(R, C)) return;
  // The document asks the request handlers while it paints: HTML they replace waits for the paint's end.
  TRebuildWait wait(*this);
  // 3. A translucent document inside another panel shows that panel's document through it.
  if (THtPanel* parent = dynamic_cast<THtPanel*>(Parent()))
    if (FDoc->Opacity != 1.0f && parent->FDoc) {
      FDoc->ParentDocument = parent->FDoc.get();
      FDoc->DefaultBackgroundColor = 0xFFFFFF;
    }
  // 4. The back-end moves its back buffer by what was scrolled since the last paint.
  FDoc->Scene.ScrollX = static_cast<Single>(FScrollDX);
  FDoc->Scene.ScrollY = static_cast<Single>(FScrollDY);
  FScrollDX = 0;
  FScrollDY = 0;
  // The window target: pixels of the client size, kept from paint to paint.
  const Integer w = std::max(1, R.Right - R.Left), h = std::max(1, R.Bottom - R.Top);
  if (!FTarget || FTarget->Width() != w || FTarget->Height() != h) FTarget = std::make_unique<gfx::TCanvas>(w, h);
  if (FTransparentFlag) FTarget->Surface().Clear();
  // 5. Draw the document at the panel's offsets.
  const Int64 started = QueryPerformanceCounter();
  const Single S = FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  const uintptr_t window = FTransparentFlag ? 0 : static_cast<uintptr_t>(Handle());
  FDoc->Draw(FTarget.get(), R, C, -static_cast<Single>(OffsetX) / S, -static_cast<Single>(OffsetY) / S, window);
  // 6. The scene's viewport bottom and scroll amounts as the paint left them.
  FDoc->Scene.ViewPort.Bottom = R.Top + GetViewportHeight();
  FDoc->Scene.ScrollX = 0;
  FDoc->Scene.ScrollY = 0;
  // 7. How long the paint took.
  const Int64 frequency = std::max<Int64>(1, QueryPerformanceFrequency());
  LastPaintTime = static_cast<Int64>(Round(static_cast<Double>(QueryPerformanceCounter() - started) * 1000.0 /
                                           static_cast<Double>(frequency)));
  FLastFullPaintTime = static_cast<Int64>(GetTickCount());
  // 8. GTK composes frames itself and waits for the display: there is nothing to wait for here.
  // The target's pixels go onto the window inside the paint's clip.
  gfx::TGfxSurface& pixels = FTarget->Surface();
  if (FPaintContext) {
    HtPaintPixels(FPaintContext, pixels.TopRow(), pixels.Width(), pixels.Height(), pixels.Stride(), R.Left, R.Top);
  }
  // 9. A repaint asked for while the document painted was only noted: it is asked for again now.
  if (FDoc && FDoc->NeedRepaint && FArea) FArea->Invalidate();
  // 10. Tell the host the paint is done.
  if (AfterPaint) AfterPaint(this);
  wait.Done();
}

void THtPanel::Repaint() {
  if (FDoc) FDoc->ResetCache();
  if (FArea) FArea->Invalidate();
}

void THtPanel::DoRepaint(TObject*) {
  if (DestroyingState() || !Visible()) return;
  if (FArea) FArea->Invalidate();
}

// ---- Messages and notifications -------------------------------------------------------------------------------

void THtPanel::WndProc(TMessage& Message) {
  if (ScrollMessage(Message)) return;
  if (Message.Msg == WM_HTREPAINT) {
    if (!FDoc) return;
    while (FDoc->Changed && FDoc->Styles) {
      FDoc->Changed = false;
      (void)FDoc->CalcStyle(FDoc->Styles.get());
    }
    while (FDoc->NeedRecalc) FDoc->Recalc();
    Repaint();
    return;
  }
  TWinControl::WndProc(Message);
}

void THtPanel::ColorChanged() {
  TWinControl::ColorChanged();
  if (!FDoc) return;
  FDoc->DefaultBackgroundColor = ColorToARGB(this, Color());
  FDoc->RecalcStyles();
  Repaint();
}

void THtPanel::FontChanged() {
  TWinControl::FontChanged();
  if (!FDoc) return;
  FDoc->DefaultFontSize = DocumentFontSize();
  FDoc->DefaultFontName = Font().Name();
  FDoc->RecalcStyles();
  FDoc->Recalc();
  Repaint();
}

// ---- Size adjustment ------------------------------------------------------------------------------------------

void THtPanel::Resize() {
  TWinControl::Resize();
  PlaceClientParts();
  AdjustSize();
}

void THtPanel::AdjustSize() {
  if (FInAdjust || LoadingState() || !Visible() || !FDoc || FDoc->Painting || FDoc->Calculating) return;
  if (ClientWidth() == FLastAdjustWidth && ClientHeight() == FLastAdjustHeight) return;
  FInAdjust = true;
  struct TEnd {
    THtPanel& P;
    ~TEnd() {
      P.FInAdjust = false;
      P.FLastAdjustWidth = P.ClientWidth();
      P.FLastAdjustHeight = P.ClientHeight();
    }
  } end{*this};
  if (FAutoHeight) {
    FDoc->CalcSize(TRect{0, 0, ClientWidth(), 0});
    SetHeight(ContentPixelHeight());
  } else {
    TNotifyEvent keep = std::move(FDoc->OnSizeChanged);
    FDoc->OnSizeChanged = nullptr;
    struct TBack {
      THtDocument& D;
      TNotifyEvent& E;
      ~TBack() { D.OnSizeChanged = std::move(E); }
    } back{*FDoc, keep};
    const Integer width = ClientWidth();
    FDoc->CalcSize(LayoutViewPort());
    UpdateScrollBars();
    // A bar that appeared or went changed the room the document has.
    if (ClientWidth() != width) {
      FDoc->CalcSize(LayoutViewPort());
      UpdateScrollBars();
    }
  }
  if (FArea) FArea->Invalidate();
}

void THtPanel::DocumentSizeChanged(TObject*) {
  const Integer width = ClientWidth();
  UpdateScrollBars();
  if (ClientWidth() != width && FDoc) {
    FDoc->Scene.ViewPort.Right = FDoc->Scene.ViewPort.Left + ClientWidth();
    FDoc->NeedRecalc = true;
  }
  if (FAutoHeight && !LoadingState() && Visible() && FDoc)
    SetHeight(ContentPixelHeight());
}

Integer THtPanel::ContentPixelHeight() const {
  if (!FDoc) return Height();
  const Double h = Round(static_cast<Double>(FDoc->ContentHeight) * CurrentDPI / 96.0);
  // A window is never taller than the desktop can make one; a document's content can be.
  return static_cast<Integer>(std::clamp<Double>(h, 0, kMaxPanelSide));
}

}  // namespace ht
