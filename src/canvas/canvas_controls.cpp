// Portable bodies of the canvas operations composed from simpler ones: the drawn form controls, the wavy underline,
// rounded outlines, background-image fills and tiling, and the replay of recorded pictures in DrawImage. They draw
// through the virtual operations only, so they work on every canvas class.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/recording/meta_records.h"
#include "css/css_background.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// Disabled is tested first, so a disabled control keeps its grey outline even while the mouse is
// over it.
std::unique_ptr<THtPen> ControlPen(const THtCanvas& C, Boolean HOver, Boolean Disabled) {
  std::unique_ptr<THtPen> Pen = C.ClassType()->PenClass()->Create(0xFF000000, 1.0f);
  if (Disabled)
    Pen->SetColor(0xFFAAAAAA);
  else if (HOver)
    Pen->SetColor(0xFF000050);
  return Pen;
}

// Both sides are subtracted in 64 bits, because Right - Left of a rectangle with extreme
// coordinates can overflow Integer.
Single Width(const TRect& R) { return static_cast<Single>(static_cast<Int64>(R.Right) - R.Left); }
Single Height(const TRect& R) { return static_cast<Single>(static_cast<Int64>(R.Bottom) - R.Top); }

}  // namespace

void THtCanvas::DrawCheck(const TRect& R, Integer, Boolean Checked, Boolean, Boolean HOver, Boolean Disabled) {
  std::unique_ptr<THtPen> Pen = ControlPen(*this, HOver, Disabled);
  const auto L = static_cast<Single>(R.Left), T = static_cast<Single>(R.Top), B = static_cast<Single>(R.Bottom);
  DrawRectangle(Pen.get(), L + 1, T + 1, Width(R) - 2, Height(R) - 2);
  if (!Checked) return;
  // The box is already drawn with the thin pen, so the same pen can be widened for the tick. The
  // tick has fixed offsets, its low points measured from the bottom and its tip from the top: in a
  // 13 by 13 box at 0,0 it runs (4,5), (6,8), (11,3).
  Pen->SetWidth(2.0f);
  DrawLine(Pen.get(), L + 4, B - 8, L + 6, B - 5);
  DrawLine(Pen.get(), L + 6, B - 5, L + 11, T + 3);
}

void THtCanvas::DrawRadio(const TRect& R, Integer, Boolean Checked, Boolean, Boolean HOver, Boolean Disabled) {
  std::unique_ptr<THtPen> Pen = ControlPen(*this, HOver, Disabled);
  std::unique_ptr<THtBrush> Brush = ClassType()->BrushClass()->Create(0xFF000000);
  const auto L = static_cast<Single>(R.Left), T = static_cast<Single>(R.Top);
  DrawEllipse(Pen.get(), L, T, Width(R) - 3, Height(R) - 3);
  // The dot shares the ring's centre: for a 13 pixel box the ring spans 0 to 10 and the dot 3 to
  // 7, both centred on 5. A change to one inset needs the matching change to the other.
  if (Checked) FillEllipse(Brush.get(), L + 3, T + 3, Width(R) - 9, Height(R) - 9);
}

void THtCanvas::DrawButton(const TRect& R, Integer, Boolean, Boolean Active, Boolean HOver, Boolean) {
  std::unique_ptr<THtPen> Pen = ClassType()->PenClass()->Create(Active ? 0xFF505090 : 0xFF909090, 1.0f);
  const TRectF RF = RectToRectF(R);
  std::unique_ptr<THtBrush> Brush = ClassType()->BrushClass()->CreateGradient(RF, 0, 0, 1.0f, RF);
  Cardinal c1 = 0xFFEEEEEE, c2 = 0xFFDDDDDD;
  if (Active) {
    c1 = 0xFFE3F9FF;
    c2 = 0xFFA5D0E5;
  } else if (HOver) {
    c1 = 0xFFE3F9FF;
    c2 = 0xFFBADFF0;
  }
  // Two stops at 0.5 make a hard edge instead of a blend: flat c1 up to the middle, flat c2 from
  // there on.
  Brush->SetGradientColors({0, 0.5f, 0.5f, 1}, {c1, c1, c2, c2});
  FillRoundRect(Brush.get(), RF, 5, 5);
  // Drawn after the fill, which covers the same rectangle and would otherwise paint over the
  // border.
  RoundRect(Pen.get(), RF, 5, 5);
}

// Steps in double: a Single x far from 0 no longer moves by 3, and the loop would never end.
void THtCanvas::DrawWavyLine(Single x1, Single y1, Single x2, Single, THtPen* Pen) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->MoveTo(x1, y1 + 1);
  double x = x1;
  const double Last = x2;
  // One round is a rise and a fall of 3 pixels each. The rise is cut at x2 and the fall is left
  // out once it would reach or pass x2: from 0 to 8 the points lie at 0, 3, 6 and 8. The tooth
  // limit ends the loop for an enormous or infinite x2.
  for (Integer Teeth = 0; Last > x && Teeth < kMaxWavyTeeth; ++Teeth) {
    x += 3;
    Path->LineTo(static_cast<Single>(std::min(x, Last)), y1 - 1);
    x += 3;
    if (Last > x) Path->LineTo(static_cast<Single>(x), y1 + 1);
  }
  DrawPath(Pen, Path.get());
}

// Builds the outline from four arcs and four lines. The lines run half a pen width inside R, so
// that their stroke stays within it; without a pen the width counts as 1.
void THtCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  const Single pw = Pen ? Pen->Width() : 1.0f;
  const Single h = pw / 2;
  const Single rx2 = std::min(2 * RadiusX, R.Right - R.Left);
  const Single ry2 = std::min(2 * RadiusY, R.Bottom - R.Top);
  const Single L = R.Left + h, T = R.Top + h, Rt = R.Right - h, Bt = R.Bottom - h;
  if (2 * RadiusX >= Rt - L && RadiusY >= 0) {
    DrawEllipse(Pen, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    return;
  }
  // Every arc starts pw degrees early and ends pw degrees late, so that it overlaps the straight
  // edges and leaves no gap at the joins. With a pen of 1 the first arc runs from 179 to 271
  // degrees.
  const Single Sweep = 90 + 2 * pw;
  const Single m = (L + Rt) / 2;
  DrawArc(Pen, L - h, T - h, rx2, ry2, 180 - pw, Sweep);
  DrawLine(Pen, std::min(L + RadiusX, m), T, std::max(m, Rt - RadiusX), T);
  DrawArc(Pen, Rt - rx2 - h, T - h, rx2, ry2, 270 - pw, Sweep);
  DrawLine(Pen, Rt, T + RadiusY, Rt, Bt - RadiusY);
  DrawArc(Pen, Rt - rx2 - h, Bt - ry2 - h, rx2, ry2, 360 - pw, Sweep);
  DrawLine(Pen, Rt - RadiusX, Bt, L + RadiusX, Bt);
  DrawArc(Pen, L - h, Bt - ry2 - h, rx2, ry2, 90 - pw, Sweep);
  DrawLine(Pen, L, T + RadiusY, L, Bt - RadiusY);
}

namespace {

// A measure's value in pixels, from a copy (converting may evaluate calc() into the measure).
Single MeasurePixels(const TMeasure& M) {
  TMeasure Copy = M;
  return Copy.ToPixels();
}
Single MeasureIntPixels(const TMeasure& M) {
  TMeasure Copy = M;
  return static_cast<Single>(Copy.ToIntPixels());
}

}  // namespace

// Settles the size of one picture first, then its position, then draws it once or hands it to
// FillTiledImage. Without a Background the picture repeats both ways at its own size.
void THtCanvas::FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                          const TElementBackground* Background, Single Opacity, Single Radius) {
  // A zero height would also divide by zero in Aspect below.
  if (!Image || Image->Width <= 0 || Image->Height <= 0) return;
  const TBackgroundRepeat Repeat = Background ? Background->Repeat : brRepeat;
  const TBackgroundSize SizeMode = Background ? Background->Size : bsAuto;
  const Single Aspect = static_cast<Single>(Image->Width) / static_cast<Single>(Image->Height);
  const Single RW = R.Right - R.Left, RH = R.Bottom - R.Top;
  Single X = R.Left, Y = R.Top;
  Single w = 0, h = 0, ox = 0, oy = 0;
  const bool Fit = SizeMode == bsCover || SizeMode == bsContain;
  if (Fit) {
    // RH * Aspect is the picture's width at the full height of the box. A 200 by 100 picture in a
    // 100 by 100 box would be 200 wide, so contain takes the width (100 by 50) and cover takes the
    // height (200 by 100).
    if ((RH * Aspect > RW) == (SizeMode == bsContain)) {
      w = RW;
      h = w / Aspect;
    } else {
      h = RH;
      w = h * Aspect;
    }
  } else {
    w = static_cast<Single>(Image->Width);
    h = static_cast<Single>(Image->Height);
    if (Background && Background->SizeX.Flags.Contains(mfNotAuto)) w = MeasureIntPixels(Background->SizeX);
    if (Background && Background->SizeY.Flags.Contains(mfNotAuto)) h = MeasureIntPixels(Background->SizeY);
  }
  if (Background) {
    const TMeasure& PX = Background->PositionX;
    const TMeasure& PY = Background->PositionY;
    const bool SetX = PX.Flags.Contains(mfNotAuto) && !PX.Flags.Contains(mfLeft);
    const bool SetY = PY.Flags.Contains(mfNotAuto) && !PY.Flags.Contains(mfTop);
    // On a repeating axis the position becomes a tile origin and R stays whole. The sign is
    // negative because FillTiledImage subtracts the origin: a 30 wide tile centred in 100 gives ox
    // = -35, which puts tiles at -25, 5 and 35, the last one centred.
    if (Repeat == brRepeat || Repeat == brRepeatX) {
      if (PX.Flags.Contains(mfCenter))
        ox = -(RW - w) / 2;
      else if (PX.Flags.Contains(mfRight))
        ox = -(RW - w);
      else if (SetX)
        ox = -MeasureIntPixels(PX);
    } else if (PX.Flags.Contains(mfCenter)) {
      // An axis that does not repeat moves the rectangle itself and leaves its origin shift at 0.
      X += (RW - w) / 2;
    } else if (PX.Flags.Contains(mfRight)) {
      X = R.Right - w;
    } else if (SetX) {
      X += MeasurePixels(PX);
    }
    if (Repeat == brRepeat || Repeat == brRepeatY) {
      if (PY.Flags.Contains(mfCenter))
        oy = -(RH - h) / 2;
      else if (PY.Flags.Contains(mfBottom))
        oy = -(RH - h);
      else if (SetY)
        oy = -MeasureIntPixels(PY);
    } else if (PY.Flags.Contains(mfCenter)) {
      Y += (RH - h) / 2;
    } else if (PY.Flags.Contains(mfBottom)) {
      Y = R.Bottom - h;
    } else if (SetY) {
      Y += MeasurePixels(PY);
    }
  }
  if (Fit) {
    DrawImage(Image, TRectF{X, Y, X + w, Y + h}, Opacity);
  } else if (Repeat == brNoRepeat) {
    DrawImage(Image, TRectF{X - OriginDeltaX, Y - OriginDeltaY, X + w - OriginDeltaX, Y + h - OriginDeltaY},
              Opacity);
  } else {
    FillTiledImage(Image, w, h, TRectF{X, Y, R.Right, R.Bottom}, TPointF{OriginDeltaX + ox, OriginDeltaY + oy},
                   Repeat == brRepeat || Repeat == brRepeatX, Repeat == brRepeat || Repeat == brRepeatY, Opacity,
                   Radius);
  }
}

void THtCanvas::FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                               const TPointF& Origin, Boolean RepeatX, Boolean RepeatY, Single Opacity, Single) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
  // both sizes are divisors below.
  if (!(TileWidth > 0) || !(TileHeight > 0) || !std::isfinite(TileWidth) || !std::isfinite(TileHeight)) return;
  const double TW = TileWidth, TH = TileHeight;
  const double nx = RepeatX ? std::ceil((static_cast<double>(R.Right) - R.Left) / TW) : 1;
  const double ny = RepeatY ? std::ceil((static_cast<double>(R.Bottom) - R.Top) / TH) : 1;
  if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(Origin.X) || !std::isfinite(Origin.Y)) return;
  auto Phase = [](double O, double T) {
    // Brings the origin into one tile's length, so the first tile starts at or before the edge of
    // R. Trunc rounds towards zero, hence the correction for negatives: origin -35 with tile 30
    // leaves -5, which becomes 25.
    double d = O - static_cast<double>(Trunc(O / T)) * T;
    if (d < 0) d += T;
    return d;
  };
  const double dx = Phase(Origin.X, TW), dy = Phase(Origin.Y, TH);
  const double Left = static_cast<double>(R.Left) - dx, Top = static_cast<double>(R.Top) - dy;
  double i0 = 0, i1 = ny, k0 = 0, k1 = nx;
  constexpr double kAllTiles = 65536, kTilesInView = 4.0 * 1024 * 1024;
  if (nx * ny > kAllTiles) {
    // Only the tiles that meet the area to repaint, seen through the current matrix.
    THtMatrixData Inverse = FCurrentMatrix;
    Inverse.Inverse();
    const TRectF View = Inverse.TransformRect(RectToRectF(Scene.ClipRect));
    // Rounding outwards keeps tiles that are partly in view: with 10 wide tiles from 0 and a view
    // of 25 to 47, k runs from 2 to 4. The max and min hold the range within the tiles counted
    // above.
    k0 = std::max(k0, std::floor((View.Left - Left) / TW));
    k1 = std::min(k1, std::ceil((View.Right - Left) / TW));
    i0 = std::max(i0, std::floor((View.Top - Top) / TH));
    i1 = std::min(i1, std::ceil((View.Bottom - Top) / TH));
    // When no tile is in view, or too many still are, nothing is drawn at all.
    if (!(k1 > k0) || !(i1 > i0) || (k1 - k0) * (i1 - i0) > kTilesInView) return;
  }
  for (double i = i0; i < i1; ++i)
    for (double k = k0; k < k1; ++k) {
      // Each position is computed from the index in double, so rounding errors do not add up over
      // a long row.
      const auto X = static_cast<Single>(Left + k * TW), Y = static_cast<Single>(Top + i * TH);
      DrawImage(Image, TRectF{X, Y, X + TileWidth, Y + TileHeight}, Opacity);
    }
}

void THtCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image || !Image->HasMeta) return;
  // An image whose Meta is no THtMetaList draws nothing here.
  auto* List = dynamic_cast<THtMetaList*>(Image->Meta);
  if (!List) return;
  // A picture that (through others) draws itself would recurse without end: nesting stops at 32 pictures.
  static thread_local Integer Depth = 0;
  if (Depth >= 32) return;
  SaveState();
  // Undoes SaveState and the depth count on every way out, including an exception from Play. It is
  // set up after SaveState, so a failure there restores nothing.
  struct TRestore {
    THtCanvas& C;
    ~TRestore() {
      --Depth;
      C.RestoreState();
    }
  } Restore{*this};
  ++Depth;
  // The clip comes before the transforms because R is in the caller's coordinates; set later, it
  // would be moved and scaled too.
  IntersectClip(R);
  if (R.Left != 0 || R.Top != 0) TranslateTransform(R.Left, R.Top);
  const Single W = R.Right - R.Left;
  // One factor taken from the width serves both axes, so the proportions hold and any excess
  // height is clipped. Widths that round to the same pixel count are not scaled: 99.8 against 100
  // replays at full size.
  if (Image->Width != 0 && Round(W) != Round(static_cast<double>(Image->Width))) {
    const Single s = W / static_cast<Single>(Image->Width);
    ScaleTransform(s, s);
  }
  List->Play(this, Opacity);
}

}  // namespace ht
