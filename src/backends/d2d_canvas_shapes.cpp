// The vector drawing of the Direct2D canvas: lines, rectangles, rounded rectangles, ellipses, arcs and paths; the
// translation of the engine's pens and brushes into stroke styles and render-target brushes; the check box and
// radio button glyphs.
#include <algorithm>
#include <cmath>

#include "backends/classic_controls.h"
#include "backends/d2d_canvas.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// Strokes and fills lines, boxes, ellipses, arcs and paths on the Direct2D context, and paints
// check boxes and radio buttons as ready-made bitmaps. The outline methods set the canvas's shared
// solid colour from the pen, take a stroke style from GetStrokeStyle and then ask for SolidBrush.
// The fill methods go through BrushFor, which picks a solid, gradient or image brush by the
// brush's kind. As the solid colour is shared state, SetSolidColor has to come before the
// SolidBrush call that relies on it. Drawing without a context does nothing.
bool NearZero(Single v) { return std::fabs(v) <= 0.0001f; }

// Turns edges into the origin and size form of the gfx calls: edges 10, 20, 110, 70 become {10,
// 20, 100, 50}. Edges in the wrong order give a negative size.
gfx::TGfxRectF LTRB(Single L, Single T, Single R, Single B) { return {L, T, R - L, B - T}; }

// All four conditions must hold for the shared FPenStyle to be usable; one dash value or a round
// cap is enough to need a style of its own. The dash offset is not checked, since a solid line has
// no dashes to shift.
Boolean PlainPen(const THtPen& Pen) {
  return Pen.Style() == hpsSolid && Pen.LineJoin() == ljMiter && Pen.LineCap() == lcFlat && Pen.DashValues().empty();
}

// Only a solid brush can count as transparent, and only when its alpha byte is zero: 0x00FF0000
// does, 0x01FF0000 does not. Gradients and images are always treated as visible.
Boolean Transparent(THtBrush* Brush) { return Brush->Kind == hbSolid && (Brush->Color() & 0xFF000000u) == 0; }

// Pairs colours with positions up to the shorter list, so three colours with two positions give
// two stops.
std::vector<gfx::TGfxGradientStop> StopsOf(const THtBrush& B) {
  std::vector<gfx::TGfxGradientStop> stops;
  const size_t n = std::min(B.GradientColors.size(), B.GradientPositions.size());
  for (size_t i = 0; i < n; ++i)
    stops.push_back({B.GradientPositions[i], THtCanvasDX::ColorToD2D(B.GradientColors[i])});
  return stops;
}

}  // namespace

// ---- Stroke styles and brushes --------------------------------------------------------------------------------------

gfx::TGfxStrokeStyle THtCanvasDX::GetStrokeStyle(THtPen* Pen) const {
  if (PlainPen(*Pen)) return FPenStyle;
  gfx::TGfxStrokeStyle s;
  const gfx::TGfxCapStyle cap = Pen->LineCap() == lcSquare  ? gfx::gcsSquare
                                : Pen->LineCap() == lcRound ? gfx::gcsRound
                                                            : gfx::gcsFlat;
  s.StartCap = s.EndCap = cap;
  s.LineJoin = Pen->LineJoin() == ljBevel ? gfx::gjsBevel : Pen->LineJoin() == ljRound ? gfx::gjsRound : gfx::gjsMiter;
  switch (Pen->Style()) {
    case hpsDash:
      s.DashStyle = gfx::grdDash;
      break;
    case hpsDot:
      s.DashStyle = gfx::grdDot;
      break;
    case hpsDashDot:
      s.DashStyle = gfx::grdDashDot;
      break;
    case hpsDashDotDot:
      s.DashStyle = gfx::grdDashDotDot;
      break;
    default:
      s.DashStyle = gfx::grdSolid;
      break;
  }
  // Decided before the dash values are looked at: a solid pen with its own dash values keeps flat
  // dash caps, a dashed one keeps square caps.
  s.DashCap = s.DashStyle == gfx::grdSolid ? gfx::gcsFlat : gfx::gcsSquare;
  if (!Pen->DashValues().empty()) {
    // Explicit dash values win over the pattern chosen from the pen's style.
    s.DashStyle = gfx::grdCustom;
    s.Dashes.assign(Pen->DashValues().begin(), Pen->DashValues().end());
  }
  s.DashOffset = Pen->DashOffset();
  s.MiterLimit = 0;
  return s;
}

// Runs the gradient line from a corner of GradientRect towards the angle, where 0 points up and
// the angle grows clockwise. The brush is changed on the way: a missing stop is added and the
// angle is normalised in place.
gfx::TGfxRtBrush THtCanvasDX::LinearGradientBrush(THtBrush& Brush) {
  if (Brush.GradientColors.empty()) {
    // A gradient without colours paints transparent, and keeps the stop it was given for that.
    Brush.GradientColors.push_back(0);
    // Replaces whatever positions were there, so the single colour is paired with position 0. The
    // stop stays in the caller's brush, and the next call skips this step.
    Brush.GradientPositions.assign(1, 0);
  }
  while (Brush.Angle < 0) Brush.Angle += 360;
  while (Brush.Angle > 360) Brush.Angle -= 360;
  // Now within 0 to 360, both included: -45 has become 315, while 360 stays 360 and takes the last
  // branch below.
  const Single angle = Brush.Angle;
  const TRectF& g = Brush.GradientRect;
  const double L = g.Left, T = g.Top, R = g.Right, B = g.Bottom, W = R - L, H = B - T;
  // A box without height counts as 100 times wider than high, which avoids dividing by zero.
  const double ratio = H == 0 ? 100 : W / H;
  auto rad = [](double deg) { return deg * M_PI / 180; };
  gfx::TGfxPointF start, end;
  auto pt = [](double x, double y) { return gfx::TGfxPointF{Single(x), Single(y)}; };
  // Each quadrant has its own starting corner, and comparing the box's ratio with the tangent
  // tells which side the line ends on. For a 200 by 100 box at the origin and 45 degrees, 2 <= 1
  // fails, so the line goes from (0, 100) to about (70.7, 0). Within the last degree of the
  // quadrant the side is fixed, whatever the ratio.
  if (angle <= 90) {
    const double a = rad(angle);
    start = pt(L, B);
    end = (angle > 89 || ratio <= std::tan(a)) ? pt(R, B - W * std::cos(a)) : pt(L + H * std::sin(a), T);
  } else if (angle <= 180) {
    // The angle is measured back from 180 here, so the comparison is reversed. At 135 degrees the
    // same 200 by 100 box ends at about (70.7, 100), starting from the top left.
    const double a = rad(180 - angle);
    start = pt(L, T);
    end = (angle > 179 || ratio >= std::tan(a)) ? pt(L + H * std::sin(a), B) : pt(R, T + W * std::cos(a));
  } else if (angle <= 270) {
    const double a = rad(angle - 180);
    start = pt(R, T);
    end = (angle > 269 || ratio <= std::tan(a)) ? pt(L, T + W * std::cos(a)) : pt(R - H * std::sin(a), B);
  } else {
    // At 360 the sine and cosine give a line straight up the right edge, the same direction that 0
    // gives along the left edge.
    const double a = rad(angle - 270);
    start = pt(R, B);
    end = (angle > 359 || ratio <= std::tan(a)) ? pt(R - H * std::cos(a), T) : pt(L, B - W * std::sin(a));
  }
  gfx::TGfxRtBrush b;
  b.Kind = gfx::grbLinear;
  b.Start = start;
  b.End = end;
  b.Stops = StopsOf(Brush);
  // The line can be shorter than the box; past its ends the colours run back in reverse order.
  b.GradientExtend = gfx::gexMirror;
  b.Transform = DXMatrix(Brush.Matrix);
  return b;
}

gfx::TGfxRtBrush THtCanvasDX::RadialGradientBrush(THtBrush& Brush) {
  gfx::TGfxRtBrush b;
  b.Kind = gfx::grbRadial;
  // Without colours there are no stops, and a radial brush without stops paints nothing.
  b.Stops = StopsOf(Brush);
  b.Center = {Brush.CX, Brush.CY};
  // The focus is handed over relative to the centre: centre (50, 50) and focus (60, 50) give {10,
  // 0}.
  b.OriginOffset = {Brush.FX - Brush.CX, Brush.FY - Brush.CY};
  // One radius serves both axes, so an elliptical gradient can only come from the brush's matrix.
  b.RadiusX = b.RadiusY = Brush.Radius;
  b.GradientExtend = gfx::gexMirror;
  if (Brush.Matrix.Flags != mfIdentity) b.Transform = DXMatrix(Brush.Matrix);
  return b;
}

// Falls back to a solid brush of colour 0, which paints nothing, when there is no image, it is not
// a THtImageDX, or it has no bitmap or width.
gfx::TGfxRtBrush THtCanvasDX::ImageBrush(THtBrush& Brush) {
  if (Brush.Image && Is<THtImageDX>(Brush.Image)) {
    THtImageDX& image = *static_cast<THtImageDX*>(Brush.Image);
    PrepareImageBitmap(image, image.Width, image.Height);
    if (image.D2DBitmap && image.Width > 0) {
      gfx::TGfxRtBrush b;
      b.Kind = gfx::grbBitmap;
      b.Bitmap = image.D2DBitmap;
      b.ExtendX = b.ExtendY = gfx::gexWrap;
      b.Interpolation = gfx::gbiLinear;
      // The scale comes from the width alone and is used for both axes. A 50 by 30 image in a 200
      // wide FillRect is scaled by 4, so a tile is 120 high and wraps below that.
      const Single s = (Brush.FillRect.Right - Brush.FillRect.Left) / Single(image.Width);
      b.Transform = {s, 0, 0, s, Brush.FillRect.Left, Brush.FillRect.Top};
      return b;
    }
  }
  SetSolidColor(0);
  return SolidBrush();
}

// Kinds without a case of their own are painted as solid. That path overwrites the shared solid
// colour, as does a failed image brush, so a colour set earlier does not survive this call.
gfx::TGfxRtBrush THtCanvasDX::BrushFor(THtBrush* Brush) {
  switch (Brush->Kind) {
    case hbGradient:
      return LinearGradientBrush(*Brush);
    case hbRadial:
      return RadialGradientBrush(*Brush);
    case hbImage:
      return ImageBrush(*Brush);
    default:
      SetSolidColor(Brush->Color());
      return SolidBrush();
  }
}

// ---- Shapes ---------------------------------------------------------------------------------------------------------

void THtCanvasDX::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  if (!FContext || !Pen) return;
  const Single width = Pen->Width();
  // The pen width in device pixels, for snapping. The horizontal scale applies only while the
  // matrix has no rotation or skew term; a width of 1 at scale 1.5 rounds to 2. The clamp keeps
  // the value within Integer.
  const Integer n = Integer(std::clamp<Int64>(
      RoundHalfAway(NearZero(FCurrentMatrix.m12()) ? double(width) * FCurrentMatrix.m11() : double(width)), -1 << 30,
      1 << 30));
  // Only horizontal and vertical lines are snapped, with the shared coordinate snapped once so
  // that the line stays straight. Slanted lines keep their exact ends.
  if (y1 == y2) {
    y1 = y2 = SnapCoord(y1, n);
    x1 = SnapCoord(x1, n);
    x2 = SnapCoord(x2, n);
  } else if (x1 == x2) {
    x1 = x2 = SnapCoord(x1, n);
    y1 = SnapCoord(y1, n);
    y2 = SnapCoord(y2, n);
  }
  SetSolidColor(Pen->Color());
  const gfx::TGfxStrokeStyle style = GetStrokeStyle(Pen);
  FContext->DrawLine({x1, y1}, {x2, y2}, SolidBrush(), SnapWidth(width), &style);
}

void THtCanvasDX::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!FContext || !Pen) return;
  // The stroke is centred on the outline, so half the width is taken off each side to keep the
  // border inside the box: X 10, w 100 and width 2 stroke from 11 to 109 and cover 10 to 110.
  const Single width = Pen->Width(), half = width / 2;
  const Integer n = Integer(std::clamp<Int64>(
      RoundHalfAway(FCurrentMatrix.Flags == mfRotation ? double(width) : double(width) * FCurrentMatrix.m11()),
      -1 << 30, 1 << 30));
  SetSmoothingMode(false);
  SetSolidColor(Pen->Color());
  const gfx::TGfxStrokeStyle style = GetStrokeStyle(Pen);
  FContext->DrawRectangle(
      LTRB(SnapCoord(X + half, n), SnapCoord(Y + half, n), SnapCoord(X + w - half, n), SnapCoord(Y + h - half, n)),
      SolidBrush(), SnapWidth(width), &style);
  // Smoothing is switched on here whatever it was before the call, so an early return added above
  // would leave it off.
  SetSmoothingMode(true);
}

void THtCanvasDX::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!FContext || !Pen) return;
  // The edges are snapped first and then moved in by half the snapped width, whereas DrawRectangle
  // moves them in before snapping.
  const Single width = SnapWidth(Pen->Width()), half = width / 2;
  SetSolidColor(Pen->Color());
  const gfx::TGfxStrokeStyle style = GetStrokeStyle(Pen);
  FContext->DrawRoundedRectangle(
      LTRB(SnapSize(R.Left) + half, SnapSize(R.Top) + half, SnapSize(R.Right) - half, SnapSize(R.Bottom) - half),
      RadiusX, RadiusY, SolidBrush(), width, &style);
}

void THtCanvasDX::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!FContext || !Pen) return;
  SetSmoothingMode(true);
  SetSolidColor(Pen->Color());
  const gfx::TGfxStrokeStyle style = GetStrokeStyle(Pen);
  // Box to centre and radii: 10, 20, 40, 20 gives centre (30, 30) and radii 20 and 10. Nothing is
  // moved in, so half the pen width falls outside the box.
  FContext->DrawEllipse({X + w / 2, Y + h / 2}, w / 2, h / 2, SolidBrush(), Pen->Width(), &style);
}

void THtCanvasDX::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  if (!FContext || !Pen) return;
  // The path lives only for this call; DrawPath ends it before stroking.
  std::unique_ptr<THtPath> path = ClassType()->PathClass()->Create(false);
  path->AddArc(SnapCoord(X, 1), SnapCoord(Y, 1), SnapSize(w), SnapSize(h), StartAngle, SweepAngle,
               SnapWidth(Pen->Width()));
  DrawPath(Pen, path.get());
}

void THtCanvasDX::DrawPath(THtPen* Pen, THtPath* Path) {
  if (!FContext || !Pen || !Path) return;
  THtPathDX& path = *As<THtPathDX>(Path);
  // The geometry is taken from an ended path. This changes the caller's path, which stays closed
  // afterwards.
  if (!path.Closed()) path.EndPath();
  SetSolidColor(Pen->Color());
  const gfx::TGfxStrokeStyle style = GetStrokeStyle(Pen);
  FContext->DrawGeometry(path.Geometry(), SolidBrush(), Pen->Width(), &style);
}

void THtCanvasDX::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!FContext || !Brush || Transparent(Brush)) return;
  FContext->FillRectangle({X, Y, w, h}, BrushFor(Brush));
}

void THtCanvasDX::FillPath(THtBrush* Brush, THtPath* Path) {
  if (!FContext || !Brush || !Path) return;
  THtPathDX& path = *As<THtPathDX>(Path);
  // Done before the transparency test, so the path is ended even when nothing gets painted.
  if (!path.Closed()) path.EndPath();
  if (Transparent(Brush)) return;
  FContext->FillGeometry(path.Geometry(), BrushFor(Brush));
}

void THtCanvasDX::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!FContext || !Brush) return;
  FContext->FillEllipse({X + w / 2, Y + h / 2}, w / 2, h / 2, BrushFor(Brush));
}

void THtCanvasDX::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!FContext || !Brush) return;
  FContext->FillRoundedRectangle(LTRB(R.Left, R.Top, R.Right, R.Bottom), RadiusX, RadiusY, BrushFor(Brush));
}

// ---- Check boxes and radio buttons ----------------------------------------------------------------------------------

void THtCanvasDX::DrawControlBitmap(gfx::TGfxSurface Pixels, const TRectF& Dest) {
  if (!FContext || Pixels.Empty()) return;
  gfx::TGfxBitmap b;
  b.Pixels = std::move(Pixels);
  FContext->DrawBitmap(b, LTRB(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom), 1.0f, gfx::gbiLinear);
}

void THtCanvasDX::DrawCheck(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                            Boolean Disabled) {
  // The box grows by 2 to the right and down; the bitmap takes the DPI's size and is drawn one pixel higher.
  const Int64 right = Int64(R.Right) + 2, bottom = Int64(R.Bottom) + 2;
  // A box 14 wide grows to 16 and at 144 DPI gets a 24 pixel bitmap. Int64 keeps extreme
  // rectangles from overflowing.
  const Int64 w = Round(double(right - R.Left) * DPI / 96), h = Round(double(bottom - R.Top) * DPI / 96);
  // Checked before the sizes are narrowed to Integer; an empty or huge box draws nothing.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  DrawControlBitmap(ClassicCheckBitmap(Integer(w), Integer(h), Checked, Active, HOver, Disabled),
                    {Single(R.Left), Single(R.Top) - 1, Single(right), Single(bottom) - 1});
}

// The DPI is ignored: the bitmap has the size of R and is drawn exactly there.
void THtCanvasDX::DrawRadio(const TRect& R, Integer, Boolean Checked, Boolean Active, Boolean HOver, Boolean Disabled) {
  const Int64 w = Int64(R.Right) - R.Left, h = Int64(R.Bottom) - R.Top;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
  DrawControlBitmap(ClassicRadioBitmap(Integer(w), Integer(h), Checked, Active, HOver, Disabled),
                    {Single(R.Left), Single(R.Top), Single(R.Right), Single(R.Bottom)});
}

}  // namespace ht
