// The form controls of the GDI+ canvas: check boxes, radio buttons and push buttons in the classic look, drawn into
// a transparent 32-bit bitmap and composed through the graphics object. There are no visual styles on this
// platform, so the classic drawing is the only one; the states come in as the classic state bits.
#include <algorithm>

#include "backends/classic_controls.h"
#include "backends/gp_canvas.h"
#include "canvas/pixels/bitmap32.h"
#include "canvas/pixels/raster_routines.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// The state bits of the classic frame controls.
constexpr Cardinal kInactive = 0x100;
constexpr Cardinal kPushed = 0x200;
constexpr Cardinal kChecked = 0x400;
constexpr Cardinal kHot = 0x1000;

// The classic 3-D colours.
constexpr gfx::TGfxColor kHighlight = 0xFFFFFFFF;
constexpr gfx::TGfxColor kFace = 0xFFD4D0C8;
constexpr gfx::TGfxColor kShadow = 0xFF808080;
constexpr gfx::TGfxColor kDarkShadow = 0xFF404040;
constexpr gfx::TGfxColor kWindow = 0xFFFFFFFF;
constexpr gfx::TGfxColor kText = 0xFF000000;

Cardinal StateBits(Boolean Checked, Boolean Active, Boolean HOver, Boolean Disabled) {
  Cardinal state = 0;
  if (Checked) state |= kChecked | kHot;
  if (Active) state |= kPushed;
  if (HOver) state |= kHot;
  if (Disabled) state |= kInactive;
  return state;
}

// A frame of one pixel: top and left in one colour, bottom and right in another.
void Frame(gfx::TGfxSurface& S, gfx::TGfxRect R, gfx::TGfxColor TopLeft, gfx::TGfxColor BottomRight) {
  if (R.IsEmpty()) return;
  S.Fill({R.Left, R.Top, R.Right - 1, R.Top + 1}, TopLeft);
  S.Fill({R.Left, R.Top, R.Left + 1, R.Bottom - 1}, TopLeft);
  S.Fill({R.Left, R.Bottom - 1, R.Right, R.Bottom}, BottomRight);
  S.Fill({R.Right - 1, R.Top, R.Right, R.Bottom}, BottomRight);
}

gfx::TGfxRect Inflate(const gfx::TGfxRect& R, int32_t d) { return {R.Left + d, R.Top + d, R.Right - d, R.Bottom - d}; }

// The largest square of the bitmap, centred.
gfx::TGfxRect Square(const gfx::TGfxSurface& S) {
  const int32_t side = std::min(S.Width(), S.Height());
  const int32_t x = (S.Width() - side) / 2, y = (S.Height() - side) / 2;
  return {x, y, x + side, y + side};
}

void DrawClassicCheck(gfx::TGfxSurface& S, Cardinal State) {
  const gfx::TGfxRect box = Square(S);
  if (box.Width() < 4) return;
  Frame(S, box, kShadow, kHighlight);
  Frame(S, Inflate(box, 1), kDarkShadow, kFace);
  S.Fill(Inflate(box, 2), (State & (kPushed | kInactive)) ? kFace : kWindow);
  if (!(State & kChecked)) return;
  // The tick: down from the left to a third of the way, then up to the right, two pixels thick.
  gfx::TGfxDrawTarget target(&S);
  gfx::TGfxGraphics g(target);
  g.SetSmoothingMode(gfx::gsmNone);
  gfx::TGfxPen pen;
  pen.Color = (State & kInactive) ? kShadow : kText;
  pen.Width = std::max(1.0f, float(box.Width()) / 7);
  pen.LineJoin = gfx::gljBevel;
  const float l = float(box.Left), t = float(box.Top), s = float(box.Width());
  gfx::TGfxPath tick;
  const gfx::TGfxPointF pts[] = {
      {l + s * 0.25f, t + s * 0.5f}, {l + s * 0.42f, t + s * 0.67f}, {l + s * 0.74f, t + s * 0.3f}};
  tick.AddLine(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y);
  tick.AddLine(pts[1].X, pts[1].Y, pts[2].X, pts[2].Y);
  g.DrawPath(pen, tick);
}

void DrawClassicRadio(gfx::TGfxSurface& S, Cardinal State) {
  const gfx::TGfxRect box = Square(S);
  if (box.Width() < 4) return;
  gfx::TGfxDrawTarget target(&S);
  gfx::TGfxGraphics g(target);
  g.SetSmoothingMode(gfx::gsmNone);
  const float l = float(box.Left), t = float(box.Top), s = float(box.Width() - 1);
  gfx::TGfxPen pen;
  pen.Width = 1;
  g.FillEllipse(gfx::TGfxBrush::Solid((State & (kPushed | kInactive)) ? kFace : kWindow), l, t, s, s);
  // Outer ring: shadow above and left, highlight below and right; inner ring dark and face.
  pen.Color = kShadow;
  g.DrawArc(pen, l, t, s, s, 135, 180);
  pen.Color = kHighlight;
  g.DrawArc(pen, l, t, s, s, 315, 180);
  pen.Color = kDarkShadow;
  g.DrawArc(pen, l + 1, t + 1, s - 2, s - 2, 135, 180);
  pen.Color = kFace;
  g.DrawArc(pen, l + 1, t + 1, s - 2, s - 2, 315, 180);
  if (!(State & kChecked)) return;
  const float d = std::max(2.0f, s / 3);
  g.FillEllipse(gfx::TGfxBrush::Solid((State & kInactive) ? kShadow : kText), l + (s - d) / 2, t + (s - d) / 2, d, d);
}

void DrawClassicButton(gfx::TGfxSurface& S, Cardinal State) {
  const gfx::TGfxRect all = S.Bounds();
  if (all.Width() < 2 || all.Height() < 2) return;
  S.Fill(all, kFace);
  if (State & kPushed) {
    Frame(S, all, kDarkShadow, kHighlight);
    Frame(S, Inflate(all, 1), kShadow, kFace);
  } else {
    Frame(S, all, kHighlight, kDarkShadow);
    Frame(S, Inflate(all, 1), kFace, kShadow);
  }
}

// A transparent bitmap of the size, drawn by Draw, its drawn pixels made opaque as the classic drawing leaves them.
template <class F>
gfx::TGfxSurface ControlBitmap(Integer Width, Integer Height, Cardinal State, F Draw) {
  gfx::TGfxSurface pixels(Width, Height);
  if (pixels.Empty()) return pixels;
  Draw(pixels, State);
  TBitmap32 bitmap;
  bitmap.Wrap(pixels.TopRow(), pixels.Width(), pixels.Height(), Integer(pixels.Stride()));
  SetBitmapAlphaExcept(bitmap, 255, 0);
  return pixels;
}

// Control sizes come from layout; a control larger than a screen draws nothing rather than a huge bitmap.
constexpr Int64 kMaxControlSide = 4096;

bool ControlSize(Int64 w, Int64 h) { return w > 0 && h > 0 && w <= kMaxControlSide && h <= kMaxControlSide; }

}  // namespace

gfx::TGfxSurface ClassicCheckBitmap(Integer Width, Integer Height, Boolean Checked, Boolean Active, Boolean HOver,
                                    Boolean Disabled) {
  if (!ControlSize(Width, Height)) return gfx::TGfxSurface();
  return ControlBitmap(Width, Height, StateBits(Checked, Active, HOver, Disabled), DrawClassicCheck);
}

gfx::TGfxSurface ClassicRadioBitmap(Integer Width, Integer Height, Boolean Checked, Boolean Active, Boolean HOver,
                                    Boolean Disabled) {
  if (!ControlSize(Width, Height)) return gfx::TGfxSurface();
  return ControlBitmap(Width, Height, StateBits(Checked, Active, HOver, Disabled), DrawClassicRadio);
}

gfx::TGfxSurface ClassicButtonBitmap(Integer Width, Integer Height, Boolean Active, Boolean HOver, Boolean Disabled) {
  if (!ControlSize(Width, Height)) return gfx::TGfxSurface();
  return ControlBitmap(Width, Height, StateBits(false, Active, HOver, Disabled), DrawClassicButton);
}

void THtCanvasGP::DrawControlBitmap(const gfx::TGfxSurface& Pixels, Single X, Single Y, gfx::TGfxInterpolationMode Mode,
                                    Boolean KeepMode) {
  if (!G || Pixels.Empty()) return;
  if (!KeepMode) G->SetInterpolationMode(Mode);
  const float w = float(Pixels.Width()), h = float(Pixels.Height());
  G->DrawImage(Pixels, {X, Y, w, h}, {0, 0, w, h});
}

void THtCanvasGP::DrawCheck(const TRect& R, Integer, Boolean Checked, Boolean Active, Boolean HOver, Boolean Disabled) {
  if (!G) return;
  const Int64 w = Int64(R.Right) - R.Left + 2, h = Int64(R.Bottom) - R.Top + 2;
  if (!ControlSize(w, h)) return;
  const gfx::TGfxSurface pixels =
      ControlBitmap(Integer(w), Integer(h), StateBits(Checked, Active, HOver, Disabled), DrawClassicCheck);
  DrawControlBitmap(pixels, Single(R.Left), Single(R.Top) - 1, gfx::gimHighQuality, false);
}

void THtCanvasGP::DrawRadio(const TRect& R, Integer, Boolean Checked, Boolean Active, Boolean HOver, Boolean Disabled) {
  if (!G) return;
  const Int64 w = Int64(R.Right) - R.Left + 2, h = Int64(R.Bottom) - R.Top + 2;
  if (!ControlSize(w, h)) return;
  const gfx::TGfxSurface pixels =
      ControlBitmap(Integer(w), Integer(h), StateBits(Checked, Active, HOver, Disabled), DrawClassicRadio);
  DrawControlBitmap(pixels, Single(R.Left), Single(R.Top), gfx::gimBilinear, false);
}

void THtCanvasGP::DrawButton(const TRect& R, Integer, Boolean, Boolean Active, Boolean HOver, Boolean Disabled) {
  if (!G) return;
  const Int64 w = Int64(R.Right) - R.Left, h = Int64(R.Bottom) - R.Top;
  if (!ControlSize(w, h)) return;
  const gfx::TGfxSurface pixels = ClassicButtonBitmap(Integer(w), Integer(h), Active, HOver, Disabled);
  DrawControlBitmap(pixels, Single(R.Left), Single(R.Top), gfx::gimDefault, true);
}

}  // namespace ht
