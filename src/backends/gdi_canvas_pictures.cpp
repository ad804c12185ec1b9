// Pictures, blur and form-control glyphs on the GDI canvas: decoded pictures copied or blended in device pixels,
// tiled backgrounds as one pattern-brush fill, the blur of what is already drawn, and the classic check boxes,
// radio buttons and push buttons (this platform has no visual styles, so the classic look is the only one).
#include <algorithm>
#include <cmath>

#include "backends/classic_controls.h"
#include "backends/d2d_image.h"
#include "backends/gdi_canvas.h"
#include "backends/gdi_image.h"
#include "backends/gdi_objects.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_image.h"
#include "canvas/pixels/box_blur.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/gdi_dc.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/image_list.h"

namespace ht {

namespace {

Integer ClampInt(Int64 v) { return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }
Integer RoundI(double v) { return std::isfinite(v) ? ClampInt(Round(v)) : 0; }

template <class... T>
bool Finite(T... v) {
  return (std::isfinite(double(v)) && ...);
}

// The state bits and kinds of the classic frame controls.
constexpr Cardinal kInactive = 0x100, kPushed = 0x200, kChecked = 0x400, kHot = 0x1000;
constexpr Int64 kFrameButton = 4;
constexpr Int64 kButtonCheck = 0x0, kButtonRadio = 0x4, kButtonPush = 0x10;

// The decoded pixels of an image, whichever back-end's class decoded it, and whether they are to be blended.
const gfx::TGfxSurface* PicturePixels(THtImage* Image, Boolean& Blend) {
  Blend = true;
  if (auto* gdi = Is<THtImageGDI>(Image) ? static_cast<THtImageGDI*>(Image) : nullptr) {
    Blend = gdi->Premultiplied();
    return gdi->Bitmap();
  }
  if (auto* gp = Is<THtImageGP>(Image) ? static_cast<THtImageGP*>(Image) : nullptr) return gp->ActiveSurface();
  // A Direct2D picture (a Direct2D document printed on this canvas): the frame it shows.
  if (auto* dx = Is<THtImageDX>(Image) ? static_cast<THtImageDX*>(Image) : nullptr) {
    const gfx::TGfxBitmap* shown = dx->ComposedPicture() ? dx->ComposedPicture() : dx->Picture();
    if (!shown) return nullptr;
    Blend = !shown->IgnoreAlpha;
    return &shown->Pixels;
  }
  return nullptr;
}

}  // namespace

THtImageClass THtCanvasGDIMeta::ImageClass() const { return THtImageGDI::ClassRef(); }

THtBytes THtCanvasGDIMeta::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  if (!ImageList) return THtBytes();
  return As<TCustomImageList>(ImageList)->GetPng(Index);
}

Cardinal THtCanvasGDI::ControlState(Boolean Checked, Boolean Active, Boolean HOver, Boolean Disabled) {
  Cardinal state = 0;
  if (Checked) state |= kChecked | kHot;
  if (Active) state |= kPushed;
  if (HOver) state |= kHot;
  if (Disabled) state |= kInactive;
  return state;
}

// ---- Pictures -------------------------------------------------------------------------------------------------------

void THtCanvasGDI::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image) return;
  if (Image->HasMeta) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  if (!Ready() || !Finite(R.Left, R.Top, R.Right, R.Bottom, Opacity)) return;
  Boolean blend = true;
  const gfx::TGfxSurface* pixels = PicturePixels(Image, blend);
  if (!pixels || pixels->Empty()) return;
  const Integer l = RoundI(R.Left), t = RoundI(R.Top);
  const Integer w = ClampInt(Int64(RoundI(R.Right)) - l), h = ClampInt(Int64(RoundI(R.Bottom)) - t);
  if (w <= 0 || h <= 0) return;
  const gfx::TGfxRect whole = pixels->Bounds();
  // A plain copy for an opaque picture at full opacity, and for any picture on a printer that cannot blend.
  const bool plain = (Opacity == 1 && !blend) || (PrintMode && FDC->GetDeviceCaps(gfx::SHADEBLENDCAPS) == 0);
  if (plain) {
    if (RoundI(double(R.Right) - R.Left) == pixels->Width() && h == pixels->Height())
      FDC->BitBlt(l, t, w, h, *pixels, 0, 0);
    else
      FDC->StretchBlt(l, t, w, h, *pixels, whole);
    return;
  }
  const Integer alpha = ClampInt(std::clamp<Int64>(Round(double(Opacity) * 255), 0, 255));
  if (!FDC->AlphaBlend(l, t, w, h, *pixels, whole, Byte(alpha), true) && !FCurrentMatrix.HasRotation())
    RaiseGDIError("AlphaBlend");
}

void THtCanvasGDI::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) {
  if (!B || !Ready() || !Finite(DestR.Left, DestR.Top, DestR.Right, DestR.Bottom, Opacity)) return;
  THtBitmapGP& bitmap = *As<THtBitmapGP>(B);
  const gfx::TGfxSurface& pixels = bitmap.Surface();
  if (pixels.Empty() || SrcR.Left >= SrcR.Right || SrcR.Top >= SrcR.Bottom) return;
  const Integer alpha = ClampInt(std::clamp<Int64>(Round(double(Opacity) * 255), 0, 255));
  // The result is not looked at: a source outside the bitmap draws nothing.
  FDC->AlphaBlend(RoundI(DestR.Left), RoundI(DestR.Top), RoundI(double(DestR.Right) - DestR.Left),
                  RoundI(double(DestR.Bottom) - DestR.Top), pixels,
                  gfx::TGfxRect{SrcR.Left, SrcR.Top, SrcR.Right, SrcR.Bottom}, Byte(alpha), true);
}

void THtCanvasGDI::FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                                  const TPointF& Origin, Boolean RepeatX, Boolean RepeatY, Single Opacity,
                                  Single Radius) {
  if (!Image) return;
  if (Image->HasMeta) {
    THtCanvas::FillTiledImage(Image, TileWidth, TileHeight, R, Origin, RepeatX, RepeatY, Opacity, Radius);
    return;
  }
  if (!Ready() || !Finite(R.Left, R.Top, R.Right, R.Bottom, Origin.X, Origin.Y)) return;
  Boolean blend = true;
  const gfx::TGfxSurface* pixels = PicturePixels(Image, blend);
  if (!pixels || pixels->Empty()) return;
  // Tiles are the picture at its own size, opaque: one tile down or across where the picture does not repeat.
  TRectF box = R;
  if (!RepeatY) box.Bottom = std::min(R.Bottom, Single(double(R.Top) + pixels->Height()));
  if (!RepeatX) box.Right = std::min(R.Right, Single(double(R.Left) + pixels->Width()));
  SaveState();
  struct TRestore {
    THtCanvasGDI& C;
    ~TRestore() { C.RestoreState(); }
  } restore{*this};
  const TPointF origin = FCurrentMatrix.TransformPoint(TPointF{box.Left - Origin.X, box.Top - Origin.Y});
  if (!Finite(origin.X, origin.Y)) return;
  FDC->SelectNullPen();
  FDC->SelectPatternBrush(pixels, RoundI(origin.X), RoundI(origin.Y));
  FDC->FillRect(RoundI(box.Left), RoundI(box.Top), RoundI(box.Right), RoundI(box.Bottom));
}

// ---- Blur -----------------------------------------------------------------------------------------------------------

void THtCanvasGDI::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  if (!Ready() || !Finite(R.Left, R.Top, R.Right, R.Bottom, BlurRadius)) return;
  const TRectF D = FCurrentMatrix.TransformRect(R);
  if (!Finite(D.Left, D.Top, D.Right, D.Bottom)) return;
  const TRect T{RoundI(D.Left), RoundI(D.Top), RoundI(D.Right), RoundI(D.Bottom)};
  auto* buffer = Is<THtBitmapGP>(Scene.Bitmap) ? static_cast<THtBitmapGP*>(Scene.Bitmap) : nullptr;
  if (buffer && !BorderPath) {
    // In place on the back buffer's pixels.
    gfx::TGfxSurface& s = buffer->Surface();
    if (s.Empty()) return;
    BoxBlurPixels(s.TopRow(), s.Width(), s.Height(), Integer(s.Stride()), T,
                  ClampInt(Round(double(BlurRadius) * 2)));
    return;
  }
  const gfx::TGfxSurface* target = FCanvasHandle ? FCanvasHandle->Surface() : nullptr;
  const Int64 w = Int64(T.Right) - T.Left, h = Int64(T.Bottom) - T.Top;
  if (!target || target->Empty() || w <= 0 || h <= 0 || w * h > gfx::TGfxSurface::MaxPixels) return;
  // A copy of the device pixels under T, blurred whole.
  std::unique_ptr<THtBitmap> made = ClassType()->BitmapClass()->Create(Integer(w), Integer(h), true);
  gfx::TGfxSurface& copy = As<THtBitmapGP>(made.get())->Surface();
  if (copy.Empty()) return;
  copy.CopyFrom(*target, gfx::TGfxRect{T.Left, T.Top, T.Right, T.Bottom}, 0, 0);
  BoxBlurPixels(copy.TopRow(), copy.Width(), copy.Height(), Integer(copy.Stride()),
                TRect{0, 0, copy.Width(), copy.Height()}, ClampInt(Round(BlurRadius)));
  SaveState();
  struct TRestore {
    THtCanvasGDI& C;
    ~TRestore() { C.RestoreState(); }
  } restore{*this};
  if (BorderPath) {
    // The copy goes back only between the border shape and the rectangle: the shape and R together, by the
    // alternate rule, in a path of our own (the caller's path is not changed).
    THtPathGDI& border = *As<THtPathGDI>(BorderPath);
    border.EndPath();
    std::unique_ptr<THtPath> shape = ClassType()->PathClass()->Create(false);
    shape->AddPath(border);
    shape->AddRectangle(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    shape->SetFillModeWinding(false);
    THtPathGDI& clip = *As<THtPathGDI>(shape.get());
    clip.EndPath();
    FDC->SelectNullPen();
    FDC->SetPolyFillMode(gfx::ALTERNATE);
    clip.ApplyToDC(*FDC, true);
    if (!FDC->SelectClipPath(gfx::RGN_AND)) RaiseGDIError("SelectClipPath");
  }
  FDC->ModifyWorldTransform({}, gfx::MWT_IDENTITY);
  FDC->BitBlt(T.Left, T.Top, Integer(w), Integer(h), copy, 0, 0);
}

// ---- Form-control glyphs --------------------------------------------------------------------------------------------

template <class F>
void THtCanvasGDI::DrawOverCopy(const TRect& IR, F Draw) {
  // The control is drawn in device pixels over what the canvas holds there.
  const TRectF D = FCurrentMatrix.TransformRect(RectToRectF(IR));
  if (!Finite(D.Left, D.Top, D.Right, D.Bottom)) return;
  const TRect box{RoundI(D.Left), RoundI(D.Top), RoundI(D.Right), RoundI(D.Bottom)};
  const Int64 w = Int64(box.Right) - box.Left, h = Int64(box.Bottom) - box.Top;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  const Integer level = FDC->SaveDC();
  FDC->ModifyWorldTransform({}, gfx::MWT_IDENTITY);
  Draw(box.Left, box.Top, Integer(w), Integer(h));
  FDC->RestoreDC(level);
}

void THtCanvasGDI::DrawCheck(const TRect& R, Integer, Boolean Checked, Boolean Active, Boolean HOver,
                             Boolean Disabled) {
  if (!Ready()) return;
  const TRect IR{ClampInt(Int64(R.Left) - 1), ClampInt(Int64(R.Top) - 1), ClampInt(Int64(R.Right) + 1),
                 ClampInt(Int64(R.Bottom) + 1)};
  DrawOverCopy(IR, [&](Integer X, Integer Y, Integer W, Integer H) {
    FDC->TraceCall("DrawFrameControl", {0, 0, W - 1, H - 1, kFrameButton,
                                        kButtonCheck | ControlState(Checked, Active, HOver, Disabled)});
    const gfx::TGfxSurface pixels = ClassicCheckBitmap(W - 1, H - 1, Checked, Active, HOver, Disabled);
    if (!pixels.Empty()) FDC->AlphaBlend(X, Y, W - 1, H - 1, pixels, pixels.Bounds(), 255, true);
  });
}

void THtCanvasGDI::DrawRadio(const TRect& R, Integer, Boolean Checked, Boolean Active, Boolean HOver,
                             Boolean Disabled) {
  if (!Ready()) return;
  const TRect IR{ClampInt(Int64(R.Left) - 1), ClampInt(Int64(R.Top) - 1), ClampInt(Int64(R.Right) + 1),
                 ClampInt(Int64(R.Bottom) + 1)};
  DrawOverCopy(IR, [&](Integer X, Integer Y, Integer W, Integer H) {
    FDC->TraceCall("DrawFrameControl", {1, 1, W - 1, H - 1, kFrameButton,
                                        kButtonRadio | ControlState(Checked, Active, HOver, Disabled)});
    const gfx::TGfxSurface pixels = ClassicRadioBitmap(W - 2, H - 2, Checked, Active, HOver, Disabled);
    if (!pixels.Empty()) FDC->AlphaBlend(X + 1, Y + 1, W - 2, H - 2, pixels, pixels.Bounds(), 255, true);
  });
}

void THtCanvasGDI::DrawButton(const TRect& R, Integer, Boolean Checked, Boolean Active, Boolean HOver,
                              Boolean Disabled) {
  if (!Ready()) return;
  DrawOverCopy(R, [&](Integer X, Integer Y, Integer W, Integer H) {
    FDC->TraceCall("DrawFrameControl", {0, 0, W - 1, H - 1, kFrameButton,
                                        kButtonPush | ControlState(Checked, Active, HOver, Disabled)});
    const gfx::TGfxSurface pixels = ClassicButtonBitmap(W - 1, H - 1, Active, HOver, Disabled);
    if (!pixels.Empty()) FDC->AlphaBlend(X, Y, W - 1, H - 1, pixels, pixels.Bounds(), 255, true);
  });
}

}  // namespace ht
