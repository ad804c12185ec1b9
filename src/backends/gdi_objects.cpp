/*
 * Keeps a path in three forms that every figure is added to in step: the GDI+ path FGPath, a
 * recording in the device context TempDC, and the recorded path FCustomPath. Ending the path turns
 * the context's recording into integer points, from which bounds, regions and replays are made;
 * the readers that need those points end the path themselves. A path of one rectangle or rounded
 * rectangle is also kept as that shape and replayed as such. The pen derives a device pen from its
 * properties and rebuilds it after every change.
 */
#include "backends/gdi_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backends/gp_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtPathGDI)
HT_DEFINE_CLASS(THtPenGDI)

void RaiseGDIError(const char* Call) {
  throw EOSError(u"The drawing call " + Utf8ToUtf16(Call) + u" failed");
}

namespace {
Integer ClampInt(Int64 v) { return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }
// Halves go away from zero (2.5 to 3, -2.5 to -3), and values beyond 32 bits are held to the
// nearest end of the range.
Integer RHA(double v) { return ClampInt(RoundHalfAway(v)); }
Integer RoundI(double v) { return ClampInt(Round(v)); }

// Geometry with values cairo would refuse stays out of the device-context path (rounding would put it at 0); the
// GDI+ copy and the recorded path refuse it on their own.
template <class... T>
bool Finite(T... v) {
  return (std::isfinite(double(v)) && ...);
}
}  // namespace

// ---- Path -----------------------------------------------------------------------------------------------------------

THtPathGDI::THtPathGDI(Boolean AForClip) : THtPath(AForClip), fCD(AForClip ? 1 : 0) {
  FCustomPath = Construct<THtCustomPath>(AForClip).release();
  // A new path is already open: figures can follow at once, and another BeginPath before EndPath
  // raises.
  THtPathGDI::BeginPath();
}

THtPathGDI::~THtPathGDI() = default;

Integer THtPathGDI::SnapPathCoord(Single v) { return RHA(double(v) - 0.5); }

void THtPathGDI::SetFillModeWinding(Boolean Value) {
  THtPath::SetFillModeWinding(Value);
  FGPath->SetFillModeWinding(Value);
  // Kept here because BeginPath and Clear make a new FGPath, which has to be given the mode again.
  FModeWinding = Value;
}

// Opens a path bracket in a fresh context, which has no points and no transform yet. Clockwise is
// the direction AddArc returns to after a counterclockwise arc.
void THtPathGDI::OpenDC() {
  TempDC = std::make_unique<gfx::TGfxDC>();
  TempDC->SetArcDirection(gfx::AD_CLOCKWISE);
  if (!TempDC->BeginPath()) RaiseGDIError("BeginPath");
}

void THtPathGDI::BeginPath() {
  FGPath = Construct<THtPathGP>(false);
  FGPath->SetFillModeWinding(FModeWinding);
  // TempDC lives from OpenDC until EndPath or Clear, so its presence means that a path is still
  // open.
  if (TempDC) throw Exception(u"Duplicate call to BeginPath");
  OpenDC();
  Ended = false;
  first = true;
  FCustomPath->BeginPath();
}

void THtPathGDI::EndPath() {
  // Bounds, regions, clones and replays all come through here, so a second call must change
  // nothing.
  if (Ended) return;
  Ended = true;
  if (TempDC) {
    if (!TempDC->EndPath()) RaiseGDIError("EndPath");
    std::vector<gfx::TGdiPoint> pts;
    std::vector<uint8_t> types;
    // GDI gives out the points only of a path whose bracket is closed, hence after EndPath. Once
    // the context is dropped below, later figures reach only the GDI+ and the recorded path.
    TempDC->GetPath(pts, types);
    Points = std::move(pts);
    PointTypes.assign(types.begin(), types.end());
    PointCount = Integer(Points.size());
    TempDC.reset();
  }
  FCustomPath->EndPath();
}

void THtPathGDI::Clear() {
  FGPath = Construct<THtPathGP>(false);
  FGPath->SetFillModeWinding(FModeWinding);
  // Unlike BeginPath, this works on an open path: the context goes with its unfinished recording
  // and any transform, and a new one is opened.
  TempDC.reset();
  fRegion.reset();
  OpenDC();
  Points.clear();
  PointTypes.clear();
  PointCount = 0;
  ClearShape();
  Ended = false;
  first = true;
  FCustomPath->Clear();
}

std::unique_ptr<THtPath> THtPathGDI::Clone() const {
  auto copy = Construct<THtPathGDI>(FForClip);
  // Reading the points ends the path: the copy is of the path as drawn.
  auto& self = const_cast<THtPathGDI&>(*this);
  self.EndPath();
  // No bracket: the copy's constructor has already opened one in its context. The copy therefore
  // stays open and takes more figures, while the source is now ended.
  self.ApplyToDC(*copy->TempDC, false);
  copy->FCustomPath->Assign(*FCustomPath);
  copy->FModeWinding = FModeWinding;
  copy->FFillModeWindings = FFillModeWindings;
  return copy;
}

void THtPathGDI::CloseFigure() {
  FGPath->CloseFigure();
  // Closing a path without geometry is no error: there is nothing to close.
  if (TempDC && !first && !TempDC->CloseFigure()) RaiseGDIError("CloseFigure");
  FCustomPath->CloseFigure();
}

void THtPathGDI::MoveTo(Single CX, Single CY) {
  FGPath->MoveTo(CX, CY);
  // An ended path takes no more device-context geometry.
  if (TempDC && Finite(CX, CY)) TempDC->MoveToEx(RHA(CX), RHA(CY));
  // A move leaves first set, since it adds no geometry: a rectangle after it still counts as the
  // only shape, and CloseFigure still leaves the context alone.
  FCustomPath->MoveTo(CX, CY);
}

void THtPathGDI::LineTo(Single X, Single Y) {
  FGPath->LineTo(X, Y);
  if (TempDC && Finite(X, Y) && !TempDC->LineTo(RHA(X), RHA(Y))) RaiseGDIError("LineTo");
  FCustomPath->LineTo(X, Y);
  first = false;
  ClearShape();
}

void THtPathGDI::AddLine(Single x1, Single y1, Single x2, Single y2) {
  FGPath->AddLine(x1, y1, x2, y2);
  if (!Finite(x1, y1, x2, y2)) {
    // Nothing on the device-context side.
  } else if (x1 != x2 && y1 != y2) {
    // Diagonal lines need anti-aliasing.
    fHasCurves = true;
    if (TempDC) {
      TempDC->MoveToEx(RHA(x1), RHA(y1));
      if (!TempDC->LineTo(RHA(x2), RHA(y2))) RaiseGDIError("LineTo");
    }
  } else if (TempDC) {
    // Horizontal and vertical lines are snapped instead of rounded, and do not ask for
    // anti-aliasing: x = 10.6 stays on pixel 10, where rounding would give 11.
    TempDC->MoveToEx(SnapPathCoord(x1), SnapPathCoord(y1));
    TempDC->LineTo(SnapPathCoord(x2), SnapPathCoord(y2));
  }
  FCustomPath->AddLine(x1, y1, x2, y2);
  first = false;
  ClearShape();
}

void THtPathGDI::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) {
  FGPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
  fHasCurves = true;
  // The centre is taken half a pixel up and left, then rounded: X = 10 and w = 21 give 10 + 10.5 -
  // 0.5 = 20.
  const TPointF C{Single(Round(double(X) + w / 2.0 - 0.5)), Single(Round(double(Y) + h / 2.0 - 0.5))};
  if (TempDC && Finite(X, Y, w, h, StartAngle, SweepAngle)) {
    if (SameValue(w, h)) {
      // The tenth less makes a radius ending in a half round down: w = 21 gives 10.4 and so 10,
      // while w = 20 gives 9.9 and still 10.
      const double r = w / 2.0 - 0.1;
      if (first) {
        // The arc starts a figure of its own: no line from wherever the path stood.
        const TPointF p = GetPositionForAngle(StartAngle, C, Single(Round(r)), Single(Round(h / 2.0 - 0.1)));
        TempDC->MoveToEx(RoundI(p.X), RoundI(p.Y));
      }
      // AngleArc counts angles counterclockwise, the path clockwise, hence the signs. It also
      // draws a line from the current position to the arc's start, which joins the arc to the
      // figure before it. The radius is held at 0 because a negative one would wrap as an unsigned
      // number.
      if (!TempDC->AngleArc(RoundI(C.X), RoundI(C.Y), uint32_t(std::max<Int64>(Round(r), 0)), -StartAngle,
                            -SweepAngle))
        RaiseGDIError("AngleArc");
    } else {
      // ArcTo takes the ellipse's box and two points that only mark directions from its centre, so
      // both are set on a circle of the larger half axis.
      const double R = std::max(w, h) / 2.0;
      const TPointF p1 = GetPositionForAngle(StartAngle, C, Single(Round(R)), Single(Round(R)));
      const TPointF p2 = GetPositionForAngle(StartAngle + SweepAngle, C, Single(Round(R)), Single(Round(R)));
      // The two points alone do not say which way round the arc runs; the sign of the sweep does.
      TempDC->SetArcDirection(SweepAngle < 0 ? gfx::AD_COUNTERCLOCKWISE : gfx::AD_CLOCKWISE);
      // The hundredth less turns halves down: an edge at 11.5 becomes 11.49 and so 11.
      if (!TempDC->ArcTo(RoundI(X - 0.01), RoundI(Y - 0.01), RoundI(double(X) + w - 0.01),
                         RoundI(double(Y) + h - 0.01), RoundI(p1.X), RoundI(p1.Y), RoundI(p2.X), RoundI(p2.Y)))
        RaiseGDIError("ArcTo");
      // GDI draws rectangles and rounded rectangles in this direction too, and the methods adding
      // them do not set it.
      TempDC->SetArcDirection(gfx::AD_CLOCKWISE);
    }
  }
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
  first = false;
  ClearShape();
}

void THtPathGDI::AddBeziers(const TPointFArray& Points) {
  if (!Points.empty()) {
    FGPath->AddBeziers(Points);
    fHasCurves = true;
    std::vector<gfx::TGdiPoint> pts;
    pts.reserve(Points.size());
    for (const TPointF& p : Points) pts.push_back({RoundI(p.X), RoundI(p.Y)});
    bool finite = true;
    for (const TPointF& p : Points) finite = finite && Finite(p.X, p.Y);
    // The curve starts at the context's current position and takes points in threes: two control
    // points and an end. A single point that is not finite keeps the whole call from the context.
    if (TempDC && finite && !TempDC->PolyBezierTo(pts)) RaiseGDIError("PolyBezierTo");
    first = false;
    ClearShape();
  }
  FCustomPath->AddBeziers(Points);
}

void THtPathGDI::AddRectangle(Single X, Single Y, Single w, Single h) {
  FGPath->AddRectangle(X, Y, w, h);
  if (!Finite(X, Y, w, h)) {
    // Nothing reached the context, so first and the kept shape stay as they were.
    FCustomPath->AddRectangle(X, Y, w, h);
    return;
  }
  // Each edge is rounded by itself, not the width: X = 10.4 and w = 10.4 give 10 to 21, and a
  // neighbour starting at 20.8 also starts at 21, without a gap.
  const Integer l = RoundI(X), t = RoundI(Y), r = RoundI(double(X) + w), b = RoundI(double(Y) + h);
  // For a clip path fCD is 1 and moves the right and bottom edges one further: 10 to 30 is
  // recorded as 10 to 31. The kept fRect stays without it.
  if (TempDC && !TempDC->Rectangle(l, t, ClampInt(Int64(r) + fCD), ClampInt(Int64(b) + fCD)))
    RaiseGDIError("Rectangle");
  // Only a path of this one rectangle replays as a rectangle; a second figure makes it a path of points.
  if (first) {
    fIsRect = true;
    fRect = {l, t, r, b};
  } else {
    ClearShape();
  }
  FCustomPath->AddRectangle(X, Y, w, h);
  first = false;
}

void THtPathGDI::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  fHasCurves = true;
  FGPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
  if (!Finite(X, Y, w, h, RadiusX, RadiusY)) {
    FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
    return;
  }
  const Integer l = RoundI(X - 0.01), t = RoundI(Y - 0.01);
  const Integer r = RoundI(double(X) + w - 0.01), b = RoundI(double(Y) + h - 0.01);
  // RoundRect takes the whole width and height of the corner ellipse, hence twice the radii: 4.2
  // gives 8.4 and so 8.
  const Integer rx = RoundI(2.0 * RadiusX), ry = RoundI(2.0 * RadiusY);
  if (TempDC && !TempDC->RoundRect(l, t, ClampInt(Int64(r) + fCD), ClampInt(Int64(b) + fCD), rx, ry))
    RaiseGDIError("RoundRect");
  if (first) {
    fIsRoundRect = true;
    fRect = {l, t, r, b};
    fRadiusX = rx;
    fRadiusY = ry;
  } else {
    ClearShape();
  }
  FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
  first = false;
}

void THtPathGDI::AddPath(const THtPath& APath) {
  const THtPathGDI& other = *As<THtPathGDI>(&APath);
  FGPath->AddPath(other.GPath());
  fHasCurves = fHasCurves || other.fHasCurves;
  // The other path has points only once it was ended; it is not ended here.
  if (other.PointCount > 0 && TempDC) {
    std::vector<uint8_t> types(other.PointTypes.begin(), other.PointTypes.end());
    if (!TempDC->PolyDraw(other.Points, types)) RaiseGDIError("PolyDraw");
  }
  if (first) {
    // Added to a path without geometry, the other's single shape becomes this path's own and is
    // replayed as such.
    fIsRect = other.fIsRect;
    fIsRoundRect = other.fIsRoundRect;
    fRect = other.fRect;
    fRadiusX = other.fRadiusX;
    fRadiusY = other.fRadiusY;
  } else {
    ClearShape();
  }
  if (other.FCustomPath) FCustomPath->AddPath(*other.FCustomPath);
  first = false;
}

void THtPathGDI::GetBounds(TRectF& R, const THtMatrixData*) const {
  auto& self = const_cast<THtPathGDI&>(*this);
  // Measuring ends the path: figures added afterwards no longer reach its points.
  self.EndPath();
  if (PointCount == 0) {
    R = {};
    return;
  }
  // From the points themselves, so that a path left of or above the origin keeps its true bounds.
  Integer l = std::numeric_limits<Integer>::max(), t = l;
  // The extremes are replaced by the first point, as an empty path has returned above. Control
  // points of curves count too, so the box can be larger than the curve itself.
  Integer r = std::numeric_limits<Integer>::min(), b = r;
  for (const gfx::TGdiPoint& p : Points) {
    l = std::min(l, p.X);
    t = std::min(t, p.Y);
    r = std::max(r, p.X);
    b = std::max(b, p.Y);
  }
  R = {Single(l), Single(t), Single(r), Single(b)};
}

void THtPathGDI::Transform(const THtMatrixData& M) {
  FGPath->Transform(M);
  const gfx::TGfxMatrix m = ToGfxMatrix(M);
  if (TempDC) {
    // What is added from now on goes through the matrix, as on the drawing side.
    if (TempDC->GetGraphicsMode() != gfx::GM_ADVANCED) TempDC->SetGraphicsMode(gfx::GM_ADVANCED);
    // Multiplying from the left puts M first: a new point goes through M, then through the
    // transforms set before.
    TempDC->ModifyWorldTransform(m, gfx::MWT_LEFTMULTIPLY);
  } else if (PointCount > 0 && m.IsInvertible()) {
    // An ended path moves its points; a single shape is then replayed from them.
    for (gfx::TGdiPoint& p : Points) {
      const gfx::TGfxPointF q = m.Apply({Single(p.X), Single(p.Y)});
      p = {RHA(q.X), RHA(q.Y)};
    }
    ClearShape();
    // The region was built from the points before the move.
    fRegion.reset();
  }
  FCustomPath->Transform(M);
}

// Tells of the points the last EndPath took, or none after Clear; figures added to a path still
// open do not count yet.
Boolean THtPathGDI::Empty() const { return PointCount == 0; }

// With Bracket the path becomes the current path of ADC, ready to be turned into a region; without
// it the figures join a path that the caller has already opened there. An empty path leaves ADC
// untouched.
void THtPathGDI::ApplyToDC(gfx::TGfxDC& ADC, Boolean Bracket) {
  EndPath();
  if (PointCount == 0) return;
  if (Bracket && !ADC.BeginPath()) RaiseGDIError("BeginPath");
  if (fIsRect) {
    if (!ADC.Rectangle(fRect.Left, fRect.Top, fRect.Right, fRect.Bottom)) RaiseGDIError("Rectangle");
  } else if (fIsRoundRect) {
    if (!ADC.RoundRect(fRect.Left, fRect.Top, fRect.Right, fRect.Bottom, fRadiusX, fRadiusY))
      RaiseGDIError("RoundRect");
  } else {
    const std::vector<uint8_t> types(PointTypes.begin(), PointTypes.end());
    if (!ADC.PolyDraw(Points, types)) RaiseGDIError("PolyDraw");
  }
  if (Bracket && !ADC.EndPath()) RaiseGDIError("EndPath");
}

const gfx::TGfxRegion& THtPathGDI::GetRegion() {
  EndPath();
  if (!fRegion) {
    // In the advanced mode a single rectangle replays to its whole box, as the canvas's own context draws it.
    gfx::TGfxDC dc;
    dc.SetGraphicsMode(gfx::GM_ADVANCED);
    if (PointCount > 0) {
      ApplyToDC(dc, true);
      fRegion = dc.PathToRegion();
    }
    // An empty path, or one that gives no region, yields an empty region, so the reference
    // returned always has an object behind it. It is kept for later calls until Clear or a
    // Transform of the ended path drops it.
    if (!fRegion) fRegion.emplace();
  }
  return *fRegion;
}

Boolean THtPathGDI::RegionContains(Integer X, Integer Y) {
  EndPath();
  // A region already built answers directly; otherwise none is built or kept just for this one
  // test.
  if (fRegion) return fRegion->Contains(X, Y);
  // Regions end long before the largest coordinate, so a pixel there is never inside (and X + 1 stays in range).
  if (PointCount == 0 || X == std::numeric_limits<Integer>::max() || Y == std::numeric_limits<Integer>::max())
    return false;
  gfx::TGfxDC dc;
  dc.SetGraphicsMode(gfx::GM_ADVANCED);
  ApplyToDC(dc, true);
  // Only the one pixel asked for is converted: X = 5, Y = 7 limits the region to the box from 5, 7
  // to 6, 8.
  const std::optional<gfx::TGfxRegion> r = dc.PathToRegion(gfx::TGfxRect{X, Y, X + 1, Y + 1});
  return r && r->Contains(X, Y);
}

// ---- Pen ------------------------------------------------------------------------------------------------------------

THtPenGDI::THtPenGDI(Cardinal AColor, Single AWidth) : THtPen(AColor, AWidth) { UpdatePen(); }

// In every setter the base stores the value first, because UpdatePen reads all properties back
// through the getters.
void THtPenGDI::SetColor(Cardinal Value) {
  THtPen::SetColor(Value);
  UpdatePen();
}

void THtPenGDI::SetWidth(Single Value) {
  THtPen::SetWidth(Value);
  UpdatePen();
}

void THtPenGDI::SetStyle(THtPenStyle Value) {
  THtPen::SetStyle(Value);
  UpdatePen();
}

void THtPenGDI::SetLineJoin(THtLineJoin Value) {
  THtPen::SetLineJoin(Value);
  UpdatePen();
}

void THtPenGDI::SetLineCap(THtLineCap Value) {
  THtPen::SetLineCap(Value);
  UpdatePen();
}

void THtPenGDI::UpdatePen() {
  // Dropped first, so that a pen set back to the plain form below does not keep its former device
  // pen.
  FPen.reset();
  // A solid line of width 1 or less with mitred joins and flat caps has no device pen: FPen stays
  // empty for it.
  if (Style() == hpsSolid && LineJoin() == ljMiter && LineCap() == lcFlat && Width() <= 1) return;
  // The tables are indexed by the values of the cap, join and style enumerations, so their order
  // must follow those declarations.
  static constexpr gfx::TGdiEndCap kCaps[] = {gfx::gecFlat, gfx::gecSquare, gfx::gecRound};
  static constexpr gfx::TGdiJoin kJoins[] = {gfx::gjMiter, gfx::gjBevel, gfx::gjRound};
  static constexpr gfx::TGdiPenStyle kStyles[] = {gfx::gpsSolid,   gfx::gpsDash,         gfx::gpsDot,
                                                  gfx::gpsDashDot, gfx::gpsDashDotDot, gfx::gpsNull};
  gfx::TGdiPen pen;
  // Only the low 24 bits are kept; the device pen carries no alpha.
  pen.Color = Color() & 0xFFFFFF;
  pen.Width = std::max(RoundI(Width()), 0);
  pen.Style = kStyles[Style()];
  pen.Cap = kCaps[LineCap()];
  pen.Join = kJoins[LineJoin()];
  FPen = pen;
}

}  // namespace ht
