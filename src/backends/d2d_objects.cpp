/*
 * Builds each path twice from the same calls: as figures in FGeometry, the geometry to draw, and
 * as records in FCustomPath. Additions go through Sink, which gives a path its own geometry again
 * after Clone has shared it. FEnded tells whether the last figure is finished, and FClosed whether
 * R was taken from the geometry as it stands. EndPath sets both, and Clone calls it first, so a
 * shared geometry holds no open figure.
 */
#include "backends/d2d_objects.h"

#include <cmath>

#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(THtBitmapDX)
HT_DEFINE_CLASS(THtPathDX)

gfx::TGfxMatrix DXMatrix(const THtMatrixData& M) { return {M.m11(), M.m12(), M.m21(), M.m22(), M.dx(), M.dy()}; }

Single MatchSign(Single A, Single B) {
  // Zero is a sign of its own, so MatchSign(5, 0) gives -5, while a zero A stays zero whatever B
  // is.
  auto sign = [](Single v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  return sign(A) == sign(B) ? A : -A;
}

TPointF EllipseRayPoint(Single A, const TPointF& C, Single rx, Single ry) {
  const double a = double(A) * M_PI / 180;
  // t is the slope of the ray on the ellipse squeezed to a circle. With rx 20, ry 10 and 45
  // degrees, t is 2 and e about 2.236, so ox and oy are both about 8.94, which lies on the 45
  // degree ray. MatchSign then picks the quadrant. ry must not be zero.
  const double t = std::tan(a) * rx / ry, e = std::sqrt(1 + t * t);
  const Single ox = Single(rx / e), oy = Single(ry * std::fabs(t) / e);
  return {C.X + MatchSign(ox, Single(std::cos(a))), C.Y + MatchSign(oy, Single(std::sin(a)))};
}

THtPathDX::THtPathDX(Boolean AForClip) : THtPath(AForClip), FGeometry(std::make_shared<gfx::TGfxGeometry>()) {
  FCustomPath = Construct<THtCustomPath>(AForClip).release();
}

gfx::TGfxGeometry& THtPathDX::Sink() {
  // Clones share a closed geometry; adding to it again gives this path its own copy, with every figure it held.
  if (FClosed || FGeometry.use_count() > 1) {
    if (FGeometry.use_count() > 1) FGeometry = std::make_shared<gfx::TGfxGeometry>(*FGeometry);
    FClosed = false;
  }
  return *FGeometry;
}

void THtPathDX::BeginFigureAt(Single X, Single Y) {
  // The caller must have ended any open figure, as a new one starts here.
  Sink().BeginFigure({X, Y});
  FEmpty = false;
  FEnded = false;
}

void THtPathDX::SetFillModeWinding(Boolean Value) {
  // Returning early also spares a shared geometry the copy that Sink would make.
  if (Value == FFillModeWindings) return;
  Sink().FillMode = Value ? gfx::ggfWinding : gfx::ggfAlternate;
  FFillModeWindings = Value;
}

void THtPathDX::EndPath() {
  THtPath::EndPath();
  if (!FEnded) {
    // This bypasses Sink because an open figure is not shared with a clone: Clone ends it before
    // sharing.
    FGeometry->EndFigure(false);
    FEnded = true;
  }
  if (!FClosed) {
    FClosed = true;
    GetBounds(R, nullptr);
  }
}

void THtPathDX::Clear() {
  if (FEmpty && FCustomPath->Empty()) return;
  // A new object instead of emptying the old one leaves clones their figures. The fill rule comes
  // from the stored flag, which undoes the winding rule AddRectangle may have set.
  FGeometry = std::make_shared<gfx::TGfxGeometry>();
  FGeometry->FillMode = FFillModeWindings ? gfx::ggfWinding : gfx::ggfAlternate;
  FClosed = false;
  FEmpty = true;
  FEnded = true;
  FCustomPath->Clear();
}

std::unique_ptr<THtPath> THtPathDX::Clone() const {
  // Cloning changes this path too: its open figure is ended and R computed, so both paths start
  // from the same closed state. Whichever is added to first makes its own copy in Sink.
  const_cast<THtPathDX*>(this)->EndPath();
  auto copy = Construct<THtPathDX>(FForClip);
  copy->FGeometry = FGeometry;
  copy->FClosed = true;
  copy->FEnded = true;
  copy->R = R;
  copy->FEmpty = FEmpty;
  copy->FFillModeWindings = FFillModeWindings;
  copy->FCustomPath->Assign(*FCustomPath);
  return copy;
}

void THtPathDX::CloseFigure() {
  if (!FEnded) {
    Sink().EndFigure(true);
    FEnded = true;
  }
  THtPath::CloseFigure();
  FCustomPath->CloseFigure();
}

void THtPathDX::MoveTo(Single CX, Single CY) {
  if (!FEnded) Sink().EndFigure(false);
  BeginFigureAt(CX, CY);
  FCustomPath->MoveTo(CX, CY);
}

void THtPathDX::LineTo(Single X, Single Y) {
  // The first point after a finished figure only sets the start: LineTo(5, 5) and then LineTo(10,
  // 5) give one segment, not two.
  if (FEmpty || FEnded)
    BeginFigureAt(X, Y);
  else
    Sink().AddLine({X, Y});
  FCustomPath->LineTo(X, Y);
}

void THtPathDX::AddLine(Single x1, Single y1, Single x2, Single y2) {
  if (FEmpty || FEnded) BeginFigureAt(x1, y1);
  Sink().AddLine({x2, y2});
  FCustomPath->AddLine(x1, y1, x2, y2);
}

void THtPathDX::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) {
  (void)Width;
  // Written with a negation so that a NaN size also ends up as a line.
  if (!(w > 0) || !(h > 0)) {
    LineTo(X, Y);
    return;
  }
  const TPointF c{X + w / 2, Y + h / 2};
  const Single rx = w / 2, ry = h / 2;
  // For the box 0, 0, 20, 10 with start 0 and sweep 90, the centre is (10, 5), p1 is (20, 5) and
  // p2 (10, 10). An open figure is joined to p1 by a line.
  const TPointF p1 = EllipseRayPoint(StartAngle, c, rx, ry);
  const TPointF p2 = EllipseRayPoint(StartAngle + SweepAngle, c, rx, ry);
  if (FEmpty || FEnded)
    BeginFigureAt(p1.X, p1.Y);
  else
    Sink().AddLine({p1.X, p1.Y});
  Sink().AddArc({p2.X, p2.Y}, {rx, ry}, 0, SweepAngle > 0, std::fabs(SweepAngle) >= 180);
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1.0f);
}

void THtPathDX::AddRectangle(Single X, Single Y, Single w, Single h) {
  gfx::TGfxGeometry& g = Sink();
  if (FEmpty) {
    g.FillMode = gfx::ggfWinding;
    FEmpty = false;
  }
  if (FEnded) {
    g.BeginFigure({X, Y});
    FEnded = false;
  }
  g.AddLine({X + w, Y});
  g.AddLine({X + w, Y + h});
  g.AddLine({X, Y + h});
  g.AddLine({X, Y});
  g.EndFigure(true);
  FEnded = true;
  FCustomPath->AddLine(X, Y, X + w, Y);
  FCustomPath->LineTo(X + w, Y + h);
  FCustomPath->LineTo(X, Y + h);
  FCustomPath->LineTo(X, Y);
}

void THtPathDX::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  gfx::TGfxGeometry& g = Sink();
  if (!FEnded) {
    g.EndFigure(false);
    FEnded = true;
  }
  g.AddRoundedRect({X, Y, w, h}, RadiusX, RadiusY);
  FEmpty = false;
  FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
}

void THtPathDX::AddBeziers(const TPointFArray& Points) {
  if (Points.empty()) return;
  size_t first = 0;
  if (FEmpty || FEnded) BeginFigureAt(Points[0].X, Points[0].Y);
  gfx::TGfxGeometry& g = Sink();
  // Points are taken in whole groups of three; one or two left over at the end are ignored.
  for (size_t i = first; i + 2 < Points.size(); i += 3)
    g.AddBezier({Points[i].X, Points[i].Y}, {Points[i + 1].X, Points[i + 1].Y}, {Points[i + 2].X, Points[i + 2].Y});
  FCustomPath->AddBeziers(Points);
}

void THtPathDX::AddPath(const THtPath& APath) {
  const THtCustomPath* src = APath.CustomPath();
  if (!src) return;
  // The records are copied first: a path may be added to itself.
  const std::vector<THtPathRec> recs = src->Records();
  // Replaying through the public methods fills both this path's geometry and its own records.
  for (const THtPathRec& r : recs) {
    switch (r.Kind) {
      case prMoveTo:
        MoveTo(r.Point.X, r.Point.Y);
        break;
      case prLineTo:
        LineTo(r.Point.X, r.Point.Y);
        break;
      case prCurveTo:
        AddBeziers(r.Points);
        break;
      case prArc:
        // An arc record holds the box corner, the box size and the start and sweep angles as three
        // points; a shorter record is skipped.
        if (r.Points.size() >= 3)
          AddArc(r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X, r.Points[2].Y, 1.0f);
        break;
      case prStartFigure:
        StartFigure();
        break;
      case prCloseFigure:
        CloseFigure();
        break;
      case prEllipse:
        if (r.Points.size() >= 2) AddEllipse(r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y);
        break;
      default:
        break;  // quadratic curves and polylines are not replayed
    }
  }
}

void THtPathDX::GetBounds(TRectF& ARect, const THtMatrixData* M) const {
  if (!FEnded) {
    FGeometry->EndFigure(false);
    const_cast<THtPathDX*>(this)->FEnded = true;
  }
  if (FCustomPath->Empty()) {
    ARect = {0, 0, 0, 0};
    return;
  }
  gfx::TGfxMatrix m;
  if (M) m = DXMatrix(*M);
  const gfx::TGfxRectF b = FGeometry->Bounds(M ? &m : nullptr);
  ARect = {b.X, b.Y, b.X + b.Width, b.Y + b.Height};
}

void THtPathDX::Transform(const THtMatrixData& M) {
  // Sink detaches a shared geometry first, so clones stay where they were.
  Sink().Transform(DXMatrix(M));
  FCustomPath->Transform(M);
  if (FClosed) GetBounds(R, nullptr);
}

}  // namespace ht
