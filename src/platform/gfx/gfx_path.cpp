/*
 * Builds outlines as two parallel arrays, points and type bytes, and answers hit tests on them.
 * FNewFigure decides whether the next line or curve starts a figure or continues from the last
 * point. Arcs and ellipses pass through ArcToBeziers first and are stored as cubic curves.
 * IsVisible works on a polygon version cached in FFlat, so code that edits the arrays must call
 * Changed afterwards, or the test would answer for the old outline.
 */
#include "platform/gfx/gfx_path.h"

#include <algorithm>
#include <cmath>

namespace ht::gfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Finite(float v) { return std::isfinite(v); }

// The eccentric angle (radians) of the point at polar angle Deg on an ellipse of radii rx, ry: continuous and
// increasing in Deg, equal to it at the quadrant angles.
double Eccentric(double Deg, double rx, double ry) {
  // Whole turns come off first because atan2 covers only one turn, and go back on at the end. For
  // 450 degrees turns is 1, the rest is 90 degrees, and the result is 2 pi + pi / 2.
  const double turns = std::round(Deg / 360.0);
  const double phi = (Deg - turns * 360.0) * kPi / 180.0;
  double t;
  if (rx == ry)
    t = phi;
  else
    t = std::atan2(rx * std::sin(phi), ry * std::cos(phi));
  return turns * 2 * kPi + t;
}

}  // namespace

// Works in the eccentric angle, where an ellipse is a scaled circle, so one step and one control
// distance serve the whole arc. Appends 1 + 3 * segments points to Out.
void ArcToBeziers(float x, float y, float w, float h, float StartAngle, float SweepAngle,
                  std::vector<TGfxPointF>& Out) {
  if (!Finite(x) || !Finite(y) || !Finite(w) || !Finite(h) || !Finite(StartAngle) || !Finite(SweepAngle)) return;
  const double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
  double sweep = std::clamp<double>(SweepAngle, -360.0, 360.0);
  // The angle conversion needs positive radii; the signed rx and ry still mirror the points when
  // the width or height is negative.
  const double arx = std::fabs(rx), ary = std::fabs(ry);
  const double e0 = Eccentric(StartAngle, arx, ary);
  double e1 = Eccentric(double(StartAngle) + sweep, arx, ary);
  // A full turn is set exactly, so rounding in the two conversions cannot leave the ends short of
  // each other.
  if (sweep == 360.0 || sweep == -360.0) e1 = e0 + (sweep > 0 ? 2 * kPi : -2 * kPi);
  const double total = e1 - e0;
  // One segment for each quarter turn begun; the 1e-9 stops rounding from splitting an exact
  // quarter in two. On a circle 100 degrees gives ceil(1.11) = 2 segments, and a sweep of 0 still
  // gives one.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(total) / (kPi / 2) - 1e-9)));
  const double step = total / segments;
  // Length of the control arms on the unit circle, about 0.5523 for 90 degrees. It has the sign of
  // step, so anticlockwise arcs need no separate case.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](double t) { return TGfxPointF{float(cx + rx * std::cos(t)), float(cy + ry * std::sin(t))}; };
  Out.push_back(point(e0));
  double t = e0;
  for (int i = 0; i < segments; ++i) {
    const double t2 = t + step;
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t2), s2 = std::sin(t2);
    Out.push_back({float(cx + rx * (c1 - k * s1)), float(cy + ry * (s1 + k * c1))});
    Out.push_back({float(cx + rx * (c2 + k * s2)), float(cy + ry * (s2 - k * c2))});
    Out.push_back(point(t2));
    t = t2;
  }
}

// One polygon per figure with curves replaced by chords. The closing edge is not stored; IsVisible
// adds it by wrapping round.
struct TGfxPath::TFlat {
  std::vector<std::vector<TGfxPointF>> Polygons;
};

void TGfxPath::Changed() { FFlat.reset(); }

TGfxPath::TGfxPath(TGfxFillMode AFillMode) : FFillMode(AFillMode) {}

TGfxPath::TGfxPath(const TGfxPath& O)
    : FPoints(O.FPoints), FTypes(O.FTypes), FFillMode(O.FFillMode), FNewFigure(O.FNewFigure) {}

TGfxPath& TGfxPath::operator=(const TGfxPath& O) {
  if (this != &O) {
    FPoints = O.FPoints;
    FTypes = O.FTypes;
    FFillMode = O.FFillMode;
    FNewFigure = O.FNewFigure;
    Changed();
  }
  return *this;
}

// Defaulted here because destroying the unique_ptr needs the complete TFlat, which the header only
// declares.
TGfxPath::TGfxPath(TGfxPath&&) noexcept = default;
TGfxPath& TGfxPath::operator=(TGfxPath&&) noexcept = default;
TGfxPath::~TGfxPath() = default;

void TGfxPath::SetFillMode(TGfxFillMode Value) {
  FFillMode = Value;
  Changed();
}

void TGfxPath::Reset() {
  FPoints.clear();
  FTypes.clear();
  FNewFigure = true;
  Changed();
}

void TGfxPath::StartFigure() { FNewFigure = true; }

void TGfxPath::CloseFigure() {
  if (!FNewFigure && !FTypes.empty()) {
    FTypes.back() |= gptCloseSubpath;
    Changed();
  }
  FNewFigure = true;
}

void TGfxPath::CloseAllFigures() {
  for (size_t i = 0; i < FTypes.size(); ++i) {
    const bool last = i + 1 == FTypes.size() || (FTypes[i + 1] & gptTypeMask) == gptStart;
    if (last) FTypes[i] |= gptCloseSubpath;
  }
  FNewFigure = true;
  Changed();
}

// Leaves the cache alone; the public methods that use it call Changed once after their last point.
void TGfxPath::AddPoint(TGfxPointF P, uint8_t Type) {
  FPoints.push_back(P);
  FTypes.push_back(Type);
}

void TGfxPath::ConnectTo(TGfxPointF P) {
  if (FNewFigure || FPoints.empty()) {
    AddPoint(P, gptStart);
    FNewFigure = false;
  } else if (FPoints.back().X != P.X || FPoints.back().Y != P.Y) {
    AddPoint(P, gptLine);
  }
}

void TGfxPath::AddLine(float x1, float y1, float x2, float y2) {
  ConnectTo({x1, y1});
  AddPoint({x2, y2}, gptLine);
  Changed();
}

void TGfxPath::AddBeziers(const TGfxPointF* Points, size_t Count) {
  if (Count < 4) return;
  // Nine points, for example, make two triples, so points 0 to 6 are used and the last two are
  // ignored.
  const size_t triples = (Count - 1) / 3;
  ConnectTo(Points[0]);
  for (size_t i = 1; i <= triples * 3; ++i) AddPoint(Points[i], gptBezier);
  Changed();
}

void TGfxPath::AddArc(float x, float y, float w, float h, float StartAngle, float SweepAngle) {
  std::vector<TGfxPointF> pts;
  ArcToBeziers(x, y, w, h, StartAngle, SweepAngle, pts);
  AddBeziers(pts.data(), pts.size());
}

void TGfxPath::AddRectangle(const TGfxRectF& R) {
  FNewFigure = true;
  ConnectTo({R.X, R.Y});
  AddPoint({R.X + R.Width, R.Y}, gptLine);
  AddPoint({R.X + R.Width, R.Y + R.Height}, gptLine);
  AddPoint({R.X, R.Y + R.Height}, gptLine | gptCloseSubpath);
  FNewFigure = true;
  Changed();
}

void TGfxPath::AddEllipse(float x, float y, float w, float h) {
  std::vector<TGfxPointF> pts;
  ArcToBeziers(x, y, w, h, 0, 360, pts);
  // Leaving before FNewFigure is touched keeps an open figure open when the ellipse has no points.
  if (pts.empty()) return;
  FNewFigure = true;
  AddBeziers(pts.data(), pts.size());
  CloseFigure();
}

void TGfxPath::AddPath(const TGfxPath& Path, bool Connect) {
  // A vector cannot insert a range of itself, so the path is copied first.
  if (&Path == this) {
    const TGfxPath copy(Path);
    AddPath(copy, Connect);
    return;
  }
  if (Path.FPoints.empty()) return;
  const bool join = Connect && HasOpenFigure();
  const size_t base = FPoints.size();
  FPoints.insert(FPoints.end(), Path.FPoints.begin(), Path.FPoints.end());
  FTypes.insert(FTypes.end(), Path.FTypes.begin(), Path.FTypes.end());
  // Turning the start into a line end is what joins the two figures; a close flag on that point is
  // kept.
  if (join) FTypes[base] = gptLine | (FTypes[base] & gptCloseSubpath);
  FNewFigure = Path.FNewFigure;
  Changed();
}

void TGfxPath::AddRaw(const TGfxPointF* Points, const uint8_t* Types, size_t Count) {
  if (Count == 0) return;
  FPoints.insert(FPoints.end(), Points, Points + Count);
  FTypes.insert(FTypes.end(), Types, Types + Count);
  FNewFigure = (Types[Count - 1] & gptCloseSubpath) != 0;
  Changed();
}

void TGfxPath::Transform(const TGfxMatrix& M) {
  for (auto& p : FPoints) p = M.Apply(p);
  Changed();
}

TGfxRectF TGfxPath::GetBounds(const TGfxMatrix* M) const {
  if (FPoints.empty()) return {};
  float l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  for (TGfxPointF p : FPoints) {
    if (M) p = M->Apply(p);
    l = std::min(l, p.X);
    t = std::min(t, p.Y);
    r = std::max(r, p.X);
    b = std::max(b, p.Y);
  }
  return {l, t, r - l, b - t};
}

bool TGfxPath::GetLastPoint(TGfxPointF& P) const {
  if (FPoints.empty()) return false;
  P = FPoints.back();
  return true;
}

// Although const, this fills the mutable cache on first use. The reference it returns is good
// until the next Changed.
const TGfxPath::TFlat& TGfxPath::Flattened() const {
  if (FFlat) return *FFlat;
  auto flat = std::make_unique<TFlat>();
  std::vector<TGfxPointF>* poly = nullptr;
  for (size_t i = 0; i < FPoints.size(); ++i) {
    const uint8_t type = FTypes[i] & gptTypeMask;
    if (type == gptStart || !poly) {
      flat->Polygons.emplace_back();
      poly = &flat->Polygons.back();
      poly->push_back(FPoints[i]);
    } else if (type == gptBezier && i + 2 < FPoints.size()) {
      const TGfxPointF p0 = poly->back(), p1 = FPoints[i], p2 = FPoints[i + 1], p3 = FPoints[i + 2];
      // Enough steps that each chord stays within a small fraction of a unit of the curve.
      const double len = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                         std::hypot(p3.X - p2.X, p3.Y - p2.Y);
      // The count grows with the square root of the control polygon's length: 100 units give 20
      // chords, while 10000 would give 200 and are held to 128.
      const int n = std::isfinite(len) ? std::clamp(static_cast<int>(std::sqrt(len) * 2), 2, 128) : 2;
      for (int k = 1; k <= n; ++k) {
        const double t = double(k) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        poly->push_back({float(a * p0.X + b * p1.X + c * p2.X + d * p3.X),
                         float(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)});
      }
      // The two other points of the triple are used up; the loop's own step passes the third.
      i += 2;
    } else {
      poly->push_back(FPoints[i]);
    }
  }
  FFlat = std::move(flat);
  return *FFlat;
}

bool TGfxPath::IsVisible(float x, float y) const {
  const TFlat& flat = Flattened();
  int winding = 0, crossings = 0;
  for (const auto& poly : flat.Polygons) {
    const size_t n = poly.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      const TGfxPointF a = poly[i], b = poly[(i + 1) % n];  // every figure fills as if closed
      // Counting an end at exactly y on one side only keeps a shared vertex from being counted
      // twice. Level edges fail the test, so the division below never has a zero divisor.
      if ((a.Y <= y) != (b.Y <= y)) {
        const double xi = a.X + (double(y) - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y);
        if (xi > x) {
          ++crossings;
          winding += b.Y > a.Y ? 1 : -1;
        }
      }
    }
  }
  // Inside two nested rectangles drawn in the same direction there are 2 crossings and a winding
  // of 2 or -2: outside for gfmAlternate, inside for gfmWinding.
  return FFillMode == gfmWinding ? winding != 0 : (crossings & 1) != 0;
}

}  // namespace ht::gfx
