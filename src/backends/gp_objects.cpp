/*
 * Pairs the drawing objects of the base classes with the graphics layer's native ones. Pen
 * setters, and the brush's colour setters, run the base first and then write the native object.
 * Radial and image brushes have nothing native until Prepare builds it from the current fields, so
 * Prepare has to run before a fill. A path records its geometry twice, in the native Path and in
 * the portable FCustomPath, and both must receive the same calls. MoveTo only notes a point on the
 * native side; LastIsMoveTo and InFigure tell LineTo where to begin and MoveTo whether to break
 * the figure.
 */
#include "backends/gp_objects.h"

#include <algorithm>

#include "backends/gp_image.h"
#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(THtBrushGP)
HT_DEFINE_CLASS(THtPenGP)
HT_DEFINE_CLASS(THtPathGP)

gfx::TGfxMatrix ToGfxMatrix(const THtMatrixData& M) {
  return {M.m11(), M.m12(), M.m21(), M.m22(), M.dx(), M.dy()};
}

std::vector<gfx::TGfxColorStop> RadialGradientStops(const THtBrush& B) {
  // The two lists may differ in length; entries without a partner are dropped.
  const size_t n = std::min(B.GradientColors.size(), B.GradientPositions.size());
  std::vector<gfx::TGfxColorStop> stops;
  stops.reserve(n);
  // Positions 0, 0.25, 1 come out as 0, 0.75, 1, with the last colour first. The test comes before
  // the decrement, so the unsigned index ends cleanly at 0 and an empty list skips the loop.
  for (size_t i = n; i-- > 0;) stops.push_back({1.0f - B.GradientPositions[i], B.GradientColors[i]});
  return stops;
}

// ---- Brush ----------------------------------------------------------------------------------------------------------

THtBrushGP::THtBrushGP(Cardinal AColor) : THtBrush(AColor), Brush(gfx::TGfxBrush::Solid(AColor)) {}

THtBrushGP::THtBrushGP(const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle, const TRectF& AFillRect)
    : THtBrush(R, StartColor, EndColor, AAngle, AFillRect) {
  const gfx::TGfxRectF rect{AFillRect.Left, AFillRect.Top, std::max(AFillRect.Right - AFillRect.Left, 1.0f),
                            std::max(AFillRect.Bottom - AFillRect.Top, 1.0f)};
  // Angle 90 becomes native 0 and 180 becomes 90. These two stops hold until SetGradientColors
  // replaces them.
  Brush = gfx::TGfxBrush::LinearGradient(rect, Angle - 90, {{0, StartColor}, {1, EndColor}});
  // A gradient rectangle of its own (a drawing's gradient) is the gradient line from its first corner to its second.
  if (R.Left != AFillRect.Left || R.Top != AFillRect.Top || R.Right != AFillRect.Right ||
      R.Bottom != AFillRect.Bottom) {
    Brush->HasLine = true;
    Brush->LineStart = {R.Left, R.Top};
    Brush->LineEnd = {R.Right, R.Bottom};
  }
}

void THtBrushGP::Prepare() {
  switch (Kind) {
    case hbGradient:
      // Only a gradient with its own line takes the matrix; one spread over the fill rectangle
      // keeps the transform it has.
      if (Brush && Brush->HasLine) Brush->Transform = ToGfxMatrix(Matrix);
      break;
    case hbRadial: {
      if (GradientColors.empty() || GradientPositions.empty()) {
        // Drops the brush of an earlier call, so that a radial gradient without stops does not
        // fill with old colours.
        Brush.reset();
        break;
      }
      // The circle about the centre, the focus inside it, both moved by the offset and mapped through the matrix.
      const Single r = Radius, cx = OffsetX + CX, cy = OffsetY + CY;
      // The ellipse is given as a box: centre 50, 40 and radius 10 make the box 40, 30 with sides
      // of 20.
      Brush = gfx::TGfxBrush::PathGradientEllipse({cx - r, cy - r, 2 * r, 2 * r}, ToGfxMatrix(Matrix),
                                                  {OffsetX + FX, OffsetY + FY}, RadialGradientStops(*this));
      break;
    }
    case hbImage: {
      // The cast gives null for a missing image as well as for one of another class, and both end
      // without a brush.
      const auto* image = dynamic_cast<THtImageGP*>(Image);
      const gfx::TGfxSurface* pixels = image ? image->ActiveSurface() : nullptr;
      if (!pixels || pixels->Empty()) {
        Brush.reset();
        break;
      }
      Brush = gfx::TGfxBrush::TextureBrush(pixels, gfx::TGfxMatrix::Translation(FillRect.Left, FillRect.Top), 1);
      Brush->Repeat = false;
      break;
    }
    default:
      break;
  }
}

THtBrushGP::THtBrushGP(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY,
                       Single ARadius, const THtMatrixData& AMatrix)
    : THtBrush(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix) {}

void THtBrushGP::SetColor(Cardinal Value) {
  THtBrush::SetColor(Value);
  // Gradient and image brushes keep their native colours; only a solid one follows this value.
  if (Kind == hbSolid && Brush) Brush->Color = Value;
}

void THtBrushGP::SetGradientColors(const std::vector<Single>& Positions, const TCardinalArray& Colors) {
  THtBrush::SetGradientColors(Positions, Colors);
  // A radial brush needs no update here, because Prepare rebuilds its stops from the same base
  // lists.
  if (Kind != hbGradient || !Brush) return;
  Brush->Stops.clear();
  const size_t n = std::min(GradientColors.size(), GradientPositions.size());
  for (size_t i = 0; i < n; ++i) Brush->Stops.push_back({GradientPositions[i], GradientColors[i]});
}

// ---- Pen ------------------------------------------------------------------------------------------------------------

THtPenGP::THtPenGP(Cardinal AColor, Single AWidth) : THtPen(AColor, AWidth) {
  Pen.Color = AColor;
  Pen.Width = AWidth;
  Pen.MiterLimit = 5;
}

Boolean THtPenGP::GetAlignInset() const { return Pen.Alignment == gfx::gpaInset; }

void THtPenGP::SetColor(Cardinal Value) {
  THtPen::SetColor(Value);
  Pen.Color = Value;
}

void THtPenGP::SetWidth(Single Value) {
  THtPen::SetWidth(Value);
  Pen.Width = Value;
}

void THtPenGP::SetAlignInset(Boolean Value) {
  THtPen::SetAlignInset(Value);
  Pen.Alignment = Value ? gfx::gpaInset : gfx::gpaCenter;
}

void THtPenGP::SetStyle(THtPenStyle Value) {
  THtPen::SetStyle(Value);
  // The styles keep their order; a clear pen is a custom pattern without dashes, which draws nothing.
  static constexpr gfx::TGfxDashStyle kStyles[] = {gfx::gdsSolid,   gfx::gdsDash,       gfx::gdsDot,
                                                   gfx::gdsDashDot, gfx::gdsDashDotDot, gfx::gdsCustom};
  // The style's value is the index, without a range check, so the table must follow the order of
  // THtPenStyle.
  Pen.DashStyle = kStyles[Value];
  Pen.DashPattern.clear();
}

void THtPenGP::SetDashes(const TSingleArray& ADashes) {
  THtPen::SetDashes(ADashes);
  SyncDashes();
}

void THtPenGP::SyncDashes() {
  // A clear pen is also custom but has an empty pattern, so the second test leaves it alone and
  // restores the style only where real dashes were set before.
  if (Dashes && !Dashes->empty()) {
    Pen.DashStyle = gfx::gdsCustom;
    Pen.DashPattern.assign(Dashes->begin(), Dashes->end());
  } else if (Pen.DashStyle == gfx::gdsCustom && !Pen.DashPattern.empty()) {
    // The pattern is gone: the style's own dashes again.
    SetStyle(GetStyle());
  }
}

void THtPenGP::SetLineJoin(THtLineJoin Value) {
  THtPen::SetLineJoin(Value);
  static constexpr gfx::TGfxLineJoin kJoins[] = {gfx::gljMiter, gfx::gljBevel, gfx::gljRound};
  Pen.LineJoin = kJoins[Value];
}

void THtPenGP::SetDashOffset(Single Value) {
  THtPen::SetDashOffset(Value);
  Pen.DashOffset = Value;
}

void THtPenGP::SetLineCap(THtLineCap Value) {
  THtPen::SetLineCap(Value);
  static constexpr gfx::TGfxLineCap kCaps[] = {gfx::glcFlat, gfx::glcSquare, gfx::glcRound};
  Pen.StartCap = Pen.EndCap = kCaps[Value];
  // Square and round caps apply to the two ends of the line; the dashes between them stay flat.
  Pen.DashCap = gfx::glcFlat;
}

// ---- Path -----------------------------------------------------------------------------------------------------------

THtPathGP::THtPathGP(Boolean AForClip) : THtPath(AForClip), Path(gfx::gfmAlternate) {
  // The other methods use FCustomPath without a null check, so it has to exist from construction
  // on.
  FCustomPath = Construct<THtCustomPath>(AForClip).release();
}

Boolean THtPathGP::GetFillModeWinding() const { return Path.FillMode() == gfx::gfmWinding; }

void THtPathGP::SetFillModeWinding(Boolean Value) {
  THtPath::SetFillModeWinding(Value);
  Path.SetFillMode(Value ? gfx::gfmWinding : gfx::gfmAlternate);
}

void THtPathGP::Clear() {
  Path.Reset();
  FCustomPath->Clear();
  InFigure = false;
}

std::unique_ptr<THtPath> THtPathGP::Clone() const {
  auto copy = Construct<THtPathGP>(false);
  copy->Path = Path;
  copy->FCustomPath->Assign(*FCustomPath);
  // The native fill mode came along with Path; this is the base's own record of it. The fields
  // below let the copy go on drawing from the same point.
  copy->FFillModeWindings = FFillModeWindings;
  copy->LastMoveTo = LastMoveTo;
  copy->LastIsMoveTo = LastIsMoveTo;
  copy->InFigure = InFigure;
  return copy;
}

void THtPathGP::StartFigure() {
  Path.StartFigure();
  FCustomPath->StartFigure();
  LastIsMoveTo = false;
  InFigure = false;
}

void THtPathGP::CloseFigure() {
  Path.CloseFigure();
  FCustomPath->CloseFigure();
  InFigure = false;
}

void THtPathGP::AddLine(Single x1, Single y1, Single x2, Single y2) {
  if (SameValue(x1, x2) && SameValue(y1, y2)) {
    // No segment is added, but a LineTo that follows starts from this point.
    MoveTo(x2, y2);
    return;
  }
  Path.AddLine(x1, y1, x2, y2);
  FCustomPath->AddLine(x1, y1, x2, y2);
  Added();
}

void THtPathGP::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) {
  (void)Width;
  Path.AddArc(X, Y, w, h, StartAngle, SweepAngle);
  // Width has no effect on either path: the portable arc gets a fixed 1.
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1.0f);
  Added();
}

void THtPathGP::AddRectangle(Single X, Single Y, Single w, Single h) {
  // With X 10 and w 20 the native rectangle runs from 9.5 to 29.5, the portable one from 10 to 30.
  Path.AddRectangle({X - 0.5f, Y - 0.5f, w, h});
  FCustomPath->AddRectangle(X, Y, w, h);
  Added();
}

void THtPathGP::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  THtPath::AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
  // Closes the native figure directly, leaving InFigure and the portable path as the base call
  // left them.
  Path.CloseFigure();
}

void THtPathGP::AddBeziers(const TPointFArray& Points) {
  if (Points.empty()) return;
  // The curve starts at the current point.
  std::vector<gfx::TGfxPointF> pts;
  pts.reserve(Points.size() + 1);
  // Read from the portable path, since the native one does not hold the point of a MoveTo yet, and
  // before the curve is added, which would change it. Three points thus go to the native path as
  // four.
  const TPointF last = FCustomPath->LastPoint();
  pts.push_back({last.X, last.Y});
  for (const TPointF& p : Points) pts.push_back({p.X, p.Y});
  Path.AddBeziers(pts.data(), pts.size());
  FCustomPath->AddBeziers(Points);
  Added();
}

void THtPathGP::AddPath(const THtPath& APath) {
  // The cast comes before either path is touched, so a failed one leaves this path unchanged.
  const auto& other = *As<THtPathGP>(&APath);
  Path.AddPath(other.Path, true);
  FCustomPath->AddPath(*other.FCustomPath);
  Added();
}

void THtPathGP::GetBounds(TRectF& R, const THtMatrixData* M) const {
  gfx::TGfxMatrix m;
  if (M) m = ToGfxMatrix(*M);
  // Measured on the native path, so the half-pixel shift of rectangles shows in the result.
  const gfx::TGfxRectF b = Path.GetBounds(M ? &m : nullptr);
  R = {b.X, b.Y, b.X + b.Width, b.Y + b.Height};
}

void THtPathGP::Transform(const THtMatrixData& M) {
  Path.Transform(ToGfxMatrix(M));
  FCustomPath->Transform(M);
}

void THtPathGP::MoveTo(Single CX, Single CY) {
  LastMoveTo = {CX, CY};
  // Breaks the native figure only if something was drawn, so the next segment is not joined to it.
  // Calling this class's StartFigure instead would also start a figure in the portable path.
  if (InFigure) Path.StartFigure();
  LastIsMoveTo = true;
  FCustomPath->MoveTo(CX, CY);
}

void THtPathGP::LineTo(Single X, Single Y) {
  gfx::TGfxPointF from{LastMoveTo.X, LastMoveTo.Y};
  // After a MoveTo the native path still ends at the previous segment: a line to (10, 0),
  // MoveTo(50, 50) and LineTo(60, 50) must start at (50, 50), not (10, 0). A path without a last
  // point falls back to LastMoveTo, set again in case the failed call changed it.
  if (!LastIsMoveTo && !Path.GetLastPoint(from)) from = {LastMoveTo.X, LastMoveTo.Y};
  Path.AddLine(from.X, from.Y, X, Y);
  FCustomPath->LineTo(X, Y);
  Added();
}

}  // namespace ht
