/*
 * Carries out GDI-style drawing calls with cairo, on a surface's pixels or into a recording.
 * Shapes send their logical points through the world transform into a TFig, which Emit rounds to
 * device pixels and then either appends to the open path or fills and strokes at once. A path
 * opened by BeginPath must be ended before a fill, stroke or region call can take it, and taking
 * it leaves none behind. Regions come from scanning flattened figures at pixel centres, and the
 * clip is such a region in device pixels. SaveDC copies the drawing state but not the path. The
 * functions at the end derive GDI text metrics from font tables.
 */
#include "platform/gfx/gdi_dc.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/gfx/cairo_bridge.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/recording.h"

namespace ht::gfx {

using detail::TCairoPatternPtr;
using detail::TCairoPtr;
using detail::TCairoSurfacePtr;

// Device coordinates stay well inside what cairo's fixed-point numbers hold (24 bits of integer part); geometry
// beyond is refused.
constexpr double kMaxCoord = double(1 << 22);

// ---- Regions ------------------------------------------------------------------------------------------------------

struct TGfxRegion::TImpl {
  // Owned by this struct. Null after the region has been moved from.
  cairo_region_t* R = nullptr;
  ~TImpl() {
    if (R) cairo_region_destroy(R);
  }
};

namespace {
cairo_rectangle_int_t CairoRect(const TGfxRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }
}  // namespace

TGfxRegion::TGfxRegion() : FImpl(std::make_unique<TImpl>()) { FImpl->R = cairo_region_create(); }

TGfxRegion::TGfxRegion(const TGfxRect& R) : FImpl(std::make_unique<TImpl>()) {
  if (R.IsEmpty()) {
    FImpl->R = cairo_region_create();
  } else {
    const cairo_rectangle_int_t r = CairoRect(R);
    FImpl->R = cairo_region_create_rectangle(&r);
  }
}

// cairo unites the rectangles, so they may overlap and come in any order. Empty ones are dropped
// first, and an empty list gives an empty region.
TGfxRegion::TGfxRegion(const std::vector<TGfxRect>& Rects) : FImpl(std::make_unique<TImpl>()) {
  std::vector<cairo_rectangle_int_t> rs;
  rs.reserve(Rects.size());
  for (const TGfxRect& r : Rects)
    if (!r.IsEmpty()) rs.push_back(CairoRect(r));
  FImpl->R = cairo_region_create_rectangles(rs.data(), int(rs.size()));
}

TGfxRegion::TGfxRegion(const TGfxRegion& Other) : FImpl(std::make_unique<TImpl>()) {
  FImpl->R = cairo_region_copy(Other.FImpl->R);
}

TGfxRegion& TGfxRegion::operator=(const TGfxRegion& Other) {
  if (this != &Other) {
    cairo_region_t* copy = cairo_region_copy(Other.FImpl->R);
    cairo_region_destroy(FImpl->R);
    FImpl->R = copy;
  }
  return *this;
}

// The source is left holding null, so it is fit for destruction or for being assigned to, not for
// queries.
TGfxRegion::TGfxRegion(TGfxRegion&& Other) noexcept : FImpl(std::make_unique<TImpl>()) {
  std::swap(FImpl->R, Other.FImpl->R);
}

// Swapping hands the old region to the source, which frees it in its own time; moving a region
// onto itself changes nothing.
TGfxRegion& TGfxRegion::operator=(TGfxRegion&& Other) noexcept {
  std::swap(FImpl->R, Other.FImpl->R);
  return *this;
}

TGfxRegion::~TGfxRegion() = default;

// Works in place and answers the kind of the result, or RGN_ERROR for a mode other than these
// three. In the copy case status keeps its initial success, so the copied region's kind is
// answered.
int TGfxRegion::Combine(const TGfxRegion& Other, int Mode) {
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (Mode == RGN_AND)
    status = cairo_region_intersect(FImpl->R, Other.FImpl->R);
  else if (Mode == RGN_OR)
    status = cairo_region_union(FImpl->R, Other.FImpl->R);
  else if (Mode == RGN_COPY)
    *this = Other;
  else
    return RGN_ERROR;
  return status == CAIRO_STATUS_SUCCESS ? Kind() : RGN_ERROR;
}

bool TGfxRegion::Contains(int32_t X, int32_t Y) const { return cairo_region_contains_point(FImpl->R, X, Y); }
bool TGfxRegion::IsEmpty() const { return cairo_region_is_empty(FImpl->R); }

// Right and bottom are exclusive: a region of the single pixel (3, 4) gives {3, 4, 4, 5}.
TGfxRect TGfxRegion::Bounds() const {
  if (IsEmpty()) return {};
  cairo_rectangle_int_t r;
  cairo_region_get_extents(FImpl->R, &r);
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

std::vector<TGfxRect> TGfxRegion::Rects() const {
  const int n = cairo_region_num_rectangles(FImpl->R);
  std::vector<TGfxRect> out;
  out.reserve(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(FImpl->R, i, &r);
    out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return out;
}

// Judged by the number of rectangles cairo needs, so an L shape, which takes two, is a
// COMPLEXREGION.
int TGfxRegion::Kind() const {
  const int n = cairo_region_num_rectangles(FImpl->R);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- Figures ------------------------------------------------------------------------------------------------------

namespace {

// A point list with types in device coordinates, before rounding.
struct TFig {
  // P and T run in parallel, one type per point.
  std::vector<TGfxPointF> P;
  std::vector<uint8_t> T;
  // Falls to false at the first point that is not finite or lies beyond kMaxCoord, and stays
  // there. Such a point is stored all the same, so P and T keep equal lengths and P.back() remains
  // usable.
  bool Ok = true;

  void Add(TGfxPointF p, uint8_t t) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || std::fabs(p.X) > kMaxCoord || std::fabs(p.Y) > kMaxCoord)
      Ok = false;
    P.push_back(p);
    T.push_back(t);
  }
  // Closing adds no point: the flag goes onto the type of the last one, as GDI point lists mark
  // it.
  void Close() {
    if (!T.empty()) T.back() |= PT_CLOSEFIGURE;
  }
};

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundCoord(float v) { return int32_t(std::lround(double(v))); }

TGdiPoint RoundPoint(TGfxPointF p) { return {RoundCoord(p.X), RoundCoord(p.Y)}; }

// Appends the Béziers of an elliptical arc: P(a) = C + (rx cos a, ry sin a), a from A0 sweeping Sweep (radians,
// positive clockwise on screen) through the transform. The first point is added as a move or a line.
void AddArcBeziers(TFig& f, const TGfxMatrix& M, double cx, double cy, double rx, double ry, double a0, double sweep,
                   uint8_t FirstType) {
  // Control points are worked out on the untransformed ellipse and then mapped. That is exact,
  // because an affine map of a Bézier is the Bézier of the mapped points.
  auto at = [&](double a) { return TGfxPointF{float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))}; };
  auto x = [&](TGfxPointF p) { return M.Apply(p); };
  f.Add(x(at(a0)), FirstType);
  // One curve per quarter turn or part of one: 200 degrees give ceil(2.22) = 3 curves. The 1e-9
  // keeps a quarter turn with a rounding error from being split in two, and max gives a sweep of
  // zero one curve.
  const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / n;
  // The length of the control arms per unit of radius, about 0.5523 for a quarter turn. A negative
  // sweep makes it negative, which turns the arms the other way round.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    const double a1 = a0 + step * i, a2 = a1 + step;
    const TGfxPointF p1 = at(a1), p2 = at(a2);
    // The tangent at angle a is (-rx sin a, ry cos a). The first control point goes forward along
    // it from a1, the second backward from a2.
    f.Add(x({float(p1.X - k * rx * std::sin(a1)), float(p1.Y + k * ry * std::cos(a1))}), PT_BEZIERTO);
    f.Add(x({float(p2.X + k * rx * std::sin(a2)), float(p2.Y - k * ry * std::cos(a2))}), PT_BEZIERTO);
    f.Add(x(p2), PT_BEZIERTO);
  }
}

// Validates a point list: it starts with a move, Béziers come in threes.
bool WellFormed(const std::vector<uint8_t>& T) {
  // An empty list passes. The close flag is masked off before comparing, and a Bézier group must
  // be complete: a move followed by two PT_BEZIERTO fails.
  for (size_t i = 0; i < T.size();) {
    const uint8_t t = T[i] & ~PT_CLOSEFIGURE;
    if (t == PT_MOVETO || (t == PT_LINETO && i > 0)) {
      ++i;
    } else if (t == PT_BEZIERTO && i > 0 && i + 2 < T.size() && (T[i + 1] & ~PT_CLOSEFIGURE) == PT_BEZIERTO &&
               (T[i + 2] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

void AppendCairoPath(cairo_t* cr, const std::vector<TGdiPoint>& P, const std::vector<uint8_t>& T, double Offset) {
  // A PT_BEZIERTO with fewer than two points after it is drawn as a line, so no index runs past
  // the list.
  for (size_t i = 0; i < P.size(); ++i) {
    const uint8_t t = T[i] & ~PT_CLOSEFIGURE;
    bool close = T[i] & PT_CLOSEFIGURE;
    if (t == PT_MOVETO) {
      cairo_move_to(cr, P[i].X + Offset, P[i].Y + Offset);
    } else if (t == PT_BEZIERTO && i + 2 < P.size()) {
      cairo_curve_to(cr, P[i].X + Offset, P[i].Y + Offset, P[i + 1].X + Offset, P[i + 1].Y + Offset,
                     P[i + 2].X + Offset, P[i + 2].Y + Offset);
      i += 2;
      // The close flag that counts is the one on the group's last point, so it is read again after
      // i has moved there.
      close = T[i] & PT_CLOSEFIGURE;
    } else {
      cairo_line_to(cr, P[i].X + Offset, P[i].Y + Offset);
    }
    if (close) cairo_close_path(cr);
  }
}

// The flattened figures of a point list (pixel coordinates, Béziers approximated to a tenth of a pixel); each
// figure's flag tells whether it is closed.
struct TPolyline {
  std::vector<TGfxPointF> P;
  bool Closed = false;
};

// Points along a cubic Bézier after P0, enough that the chords stay within about a tenth of a pixel of the curve
// (capped, so that a curve of any size costs a bounded number of points).
void FlattenBezier(TGfxPointF p0, TGfxPointF p1, TGfxPointF p2, TGfxPointF p3, std::vector<TGfxPointF>& Out) {
  auto dist = [](TGfxPointF a, TGfxPointF b) { return std::hypot(double(b.X) - a.X, double(b.Y) - a.Y); };
  const double len = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
  // The count grows with the square root of the control polygon's length: 50 pixels give sqrt(100)
  // = 10 chords, and a curve shrunk to a point gives one.
  const int n = int(std::clamp(std::ceil(std::sqrt(len * 2)), 1.0, 4096.0));
  // Starts at 1 because the caller's list already ends with P0; at k = n, t is exactly 1 and the
  // curve's end point is added.
  for (int k = 1; k <= n; ++k) {
    const double t = double(k) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    Out.push_back({float(a * p0.X + b * p1.X + c * p2.X + d * p3.X), float(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)});
  }
}

std::vector<TPolyline> Flatten(const std::vector<TGdiPoint>& P, const std::vector<uint8_t>& T) {
  std::vector<TPolyline> out;
  auto pt = [&](size_t i) { return TGfxPointF{float(P[i].X), float(P[i].Y)}; };
  // A line or curve after a closed figure starts again from that figure's first point.
  auto current = [&](TGfxPointF at) -> TPolyline& {
    // A list that does not open with a move starts its first figure at the point at hand.
    if (out.empty()) out.push_back({{at}, false});
    if (out.back().Closed) out.push_back({{out.back().P.front()}, false});
    return out.back();
  };
  const size_t n = std::min(P.size(), T.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t type = T[i] & ~PT_CLOSEFIGURE;
    // Index of the last point used in this round. For a Bézier that is two further on, and both
    // the close flag and the loop counter follow it.
    size_t last = i;
    if (type == PT_MOVETO) {
      out.push_back({{pt(i)}, false});
    } else if (type == PT_BEZIERTO && i + 2 < n) {
      TPolyline& f = current(pt(i));
      // P0 is passed by value, so it stays good when the growth of f.P moves the storage.
      FlattenBezier(f.P.back(), pt(i), pt(i + 1), pt(i + 2), f.P);
      last = i + 2;
    } else {
      current(pt(i)).P.push_back(pt(i));
    }
    if (T[last] & PT_CLOSEFIGURE) out.back().Closed = true;
    i = last;
  }
  return out;
}

// The pixels a line from A to B lights, B left out: a Bresenham walk.
void WalkLine(TGdiPoint a, TGdiPoint b, std::vector<TGdiPoint>& Out) {
  // 64 bits, because the difference of two 32-bit coordinates can need 33.
  int64_t x = a.X, y = a.Y;
  const int64_t dx = std::llabs(int64_t(b.X) - a.X), dy = -std::llabs(int64_t(b.Y) - a.Y);
  const int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  // The error term holds dx plus the negative dy. Both tests below may pass in one round, which
  // makes a diagonal step. From (0,0) to (3,1) the pixels are (0,0), (1,0) and (2,1).
  int64_t err = dx + dy;
  while (x != b.X || y != b.Y) {
    Out.push_back({int32_t(x), int32_t(y)});
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The pixels of the line from A to B that lie in Box, B left out. A segment reaching beyond Box is cut to it
// first, so that a line across any distance costs only what can be seen.
void WalkVisibleLine(TGdiPoint a, TGdiPoint b, const TGfxRect& Box, std::vector<TGdiPoint>& Out) {
  auto inside = [&](TGdiPoint p) { return p.X >= Box.Left && p.X < Box.Right && p.Y >= Box.Top && p.Y < Box.Bottom; };
  if (inside(a) && inside(b)) {
    WalkLine(a, b, Out);
    return;
  }
  // Liang-Barsky against the box.
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
  // t runs from 0 at a to 1 at b, and each side of the box narrows the range t0 to t1. For a line
  // from (-10,5) to (10,5) and a box from 0 to 100, the left side gives t0 = 0.5, so the walk
  // starts at (0,5).
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  // Right and Bottom are exclusive, hence the last pixel inside is one less.
  const double q[4] = {double(a.X) - Box.Left, double(Box.Right - 1) - a.X, double(a.Y) - Box.Top,
                       double(Box.Bottom - 1) - a.Y};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this side: it is either wholly outside and dropped, or the side
    // sets no bound. This also avoids dividing by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return;
    } else {
      const double t = q[i] / p[i];
      // A negative p means the line enters across this side and raises t0; a positive one means it
      // leaves and lowers t1.
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  // The line leaves one side before it enters another, so it misses the box.
  if (t0 > t1) return;
  const TGdiPoint s{int32_t(std::lround(a.X + t0 * dx)), int32_t(std::lround(a.Y + t0 * dy))};
  const TGdiPoint e{int32_t(std::lround(a.X + t1 * dx)), int32_t(std::lround(a.Y + t1 * dy))};
  WalkLine(s, e, Out);
  // A cut end lies inside the line, so its pixel is lit.
  if (t1 < 1) Out.push_back(e);
}

// Scan conversion at pixel centres: the rows of spans a point list fills.
TGfxRegion ScanRegion(const std::vector<TPolyline>& Figures, bool Winding, const TGfxRect& Limit) {
  // Edges are stored with Y0 above Y1; Dir remembers which way the figure ran, 1 for down and -1
  // for up.
  struct TEdge {
    double X0, Y0, X1, Y1;
    int Dir;
  };
  std::vector<TEdge> edges;
  double top = 1e300, bottom = -1e300;
  for (const TPolyline& f : Figures) {
    const size_t n = f.P.size();
    for (size_t i = 0; i + 1 <= n; ++i) {
      // Every figure is closed for filling.
      const TGfxPointF a = f.P[i], b = f.P[(i + 1) % n];
      // A horizontal edge crosses no row of pixel centres, and its zero height would be a divisor
      // further down.
      if (a.Y == b.Y) continue;
      const int dir = a.Y < b.Y ? 1 : -1;
      const TGfxPointF lo = dir > 0 ? a : b, hi = dir > 0 ? b : a;
      edges.push_back({lo.X, lo.Y, hi.X, hi.Y, dir});
      top = std::min(top, double(lo.Y));
      bottom = std::max(bottom, double(hi.Y));
    }
  }
  if (edges.empty()) return TGfxRegion();
  // A row counts when its centre lies at or below the top and above the bottom. A top of 2.5
  // starts with row 2, one of 2.6 with row 3; a bottom of 4.5 ends with row 3.
  const int64_t y0 = std::max<int64_t>(int64_t(std::ceil(top - 0.5)), Limit.Top);
  const int64_t y1 = std::min<int64_t>(int64_t(std::ceil(bottom - 0.5)), Limit.Bottom);
  // Sorted by their start, so that next moves through the list once while the rows go down.
  std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.Y0 < b.Y0; });
  std::vector<TGfxRect> rects;
  // previous holds the spans of the band that began at bandTop, and spans those of the row being
  // scanned.
  std::vector<std::pair<int32_t, int32_t>> spans, previous;
  std::vector<std::pair<double, int>> crossings;
  std::vector<size_t> active;
  size_t next = 0;
  int64_t bandTop = y0;
  // Writes the band as one rectangle per span. Rows with equal spans thus become one tall
  // rectangle instead of many flat ones.
  auto flush = [&](int64_t yEnd) {
    for (const auto& s : previous) rects.push_back({s.first, int32_t(bandTop), s.second, int32_t(yEnd)});
  };
  for (int64_t y = y0; y < y1; ++y) {
    const double cy = double(y) + 0.5;
    while (next < edges.size() && edges[next].Y0 <= cy) active.push_back(next++);
    // An edge covers its start but not its end, so two edges that meet exactly on a row centre
    // count as one crossing.
    std::erase_if(active, [&](size_t e) { return edges[e].Y1 <= cy; });
    crossings.clear();
    for (size_t e : active) {
      const TEdge& d = edges[e];
      if (d.Y0 > cy) continue;
      crossings.push_back({d.X0 + (cy - d.Y0) * (d.X1 - d.X0) / (d.Y1 - d.Y0), d.Dir});
    }
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int wind = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // With winding the directions add up and anything but 0 is inside; otherwise an odd number
      // of crossings is. Two nested squares drawn the same way round reach 2 in the middle, which
      // winding fills and the alternate rule leaves empty.
      wind += Winding ? crossings[i].second : 1;
      const bool inside = Winding ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      // Columns follow the same centre rule as rows: crossings at 1.5 and 4.2 cover pixels 1, 2
      // and 3.
      const double l = std::max(std::ceil(crossings[i].first - 0.5), double(Limit.Left));
      const double r = std::min(std::ceil(crossings[i + 1].first - 0.5), double(Limit.Right));
      if (r <= l) continue;
      // Spans that touch or overlap are joined. Winding produces them where a crossing does not
      // lead outside.
      if (!spans.empty() && spans.back().second >= int32_t(l))
        spans.back().second = std::max(spans.back().second, int32_t(r));
      else
        spans.push_back({int32_t(l), int32_t(r)});
    }
    // previous starts out empty, so the first change writes nothing and merely opens a band.
    if (spans != previous) {
      flush(y);
      previous = spans;
      bandTop = y;
    }
    // The spans stay as they are until an edge starts or ends or one of the crossings moves to another pixel: the
    // rows between are skipped, so that tall edges cost the rows where something changes, not every row they cover.
    // Each estimate is taken one row early, so that rounding can never skip past a change.
    double change = double(y1);
    if (next < edges.size()) change = std::min(change, std::ceil(edges[next].Y0 - 0.5));
    for (size_t e : active) {
      const TEdge& d = edges[e];
      change = std::min(change, std::ceil(d.Y1 - 0.5));
      // A vertical edge keeps its column, so only its end can bring a change.
      if (d.X1 == d.X0) continue;
      const double k = (d.X1 - d.X0) / (d.Y1 - d.Y0);
      const double px = std::ceil(d.X0 + (cy - d.Y0) * k - 0.5);
      // The first row whose crossing leaves pixel px: beyond px + 0.5 going right, at px - 0.5 or before going left.
      const double edge = k > 0 ? px + 0.5 : px - 0.5;
      // Solves the edge's line for the row where it reaches that boundary. With X0 = 0, Y0 = 0 and
      // k = 0.25, row 0 lies in pixel 0 and this gives floor(-0.5 + 2) = 1, while the crossing
      // first passes 0.5 in row 2.
      change = std::min(change, std::floor(d.Y0 - 0.5 + (edge - d.X0) / k));
    }
    // The loop adds 1 after this, so scanning resumes at change - 1: at row 10 with a change at
    // 50, the next row scanned is 49.
    if (change - 1 > double(y)) y = int64_t(change) - 2;
  }
  // The last band has no following change to end it, so it is written here.
  flush(y1);
  return TGfxRegion(rects);
}

// Regions end here: far beyond any surface, and a scan of a huge path stays a matter of milliseconds.
const TGfxRect kRegionLimit{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};

// Colours go to the trace as the interface's COLORREF values: red in the low byte.
int64_t ColorRef(TGfxColor c) { return int64_t(ColorRed(c)) | int64_t(ColorGreen(c)) << 8 | int64_t(ColorBlue(c)) << 16; }

// Arguments follow the name, parted by spaces: "LineTo" with 3 and 4 gives "LineTo 3 4".
std::string TraceLine(const char* Name, std::initializer_list<int64_t> Args) {
  std::string s = Name;
  for (int64_t a : Args) s += ' ' + std::to_string(a);
  return s;
}

}  // namespace

// Points are taken as device pixels. Lists of unequal length or with malformed types give an empty
// region, which looks the same as a polygon that covers no pixel centre.
TGfxRegion PolygonRegion(const std::vector<TGdiPoint>& Points, const std::vector<uint8_t>& Types, bool Winding) {
  if (Points.size() != Types.size() || !WellFormed(Types)) return TGfxRegion();
  return ScanRegion(Flatten(Points, Types), Winding, kRegionLimit);
}

// ---- The device context -------------------------------------------------------------------------------------------

namespace {

// pkDC draws one pixel wide in PenColor, pkGeometric with the pen kept in Geometric.
enum TPenKind { pkDC, pkNull, pkGeometric };
enum TBrushKind { bkDC, bkNull, bkPattern };

// Exactly what SaveDC pushes and RestoreDC brings back.
struct TDCState {
  TGfxMatrix World;
  int Mode = GM_COMPATIBLE;
  int ArcDirection = AD_COUNTERCLOCKWISE;
  int FillMode = ALTERNATE;
  // No value means drawing is not clipped at all, while an empty region means nothing can be
  // drawn.
  std::optional<TGfxRegion> Clip;
  TPenKind Pen = pkDC;
  TGdiPen Geometric;
  TBrushKind Brush = bkDC;
  // Borrowed: the surface has to live as long as this state, or a saved copy of it, may still draw
  // with the brush.
  const TGfxSurface* Pattern = nullptr;
  int32_t PatternX = 0, PatternY = 0;
  TGfxColor PenColor = 0xFF000000;
  TGfxColor BrushColor = 0xFFFFFFFF;
  // In logical units; it goes through the transform in force when the next line starts from it.
  TGdiPoint Pos;
};

// BeginPath leads to psOpen and EndPath on to psEnded; using or aborting the path leads back to
// psNone.
enum TPathState { psNone, psOpen, psEnded };

}  // namespace

struct TGfxDC::TImpl {
  // Borrowed, and null for a context made without a target.
  TGfxDrawTarget* Target = nullptr;
  std::vector<std::string>* Trace = nullptr;
  TDCState S;
  std::vector<TDCState> Saved;
  TPathState PathState = psNone;
  // Points are stored in device pixels, so a later change of the transform does not move what the
  // path already holds.
  std::vector<TGdiPoint> PathP;
  std::vector<uint8_t> PathT;
  // Set when the next line or curve that continues from the current position has to open a figure
  // of its own: after a move, a closed figure or a complete shape.
  bool PathNeedsMove = true;

  void Tr(const char* Name, std::initializer_list<int64_t> Args) {
    if (Trace) Trace->push_back(TraceLine(Name, Args));
  }

  TGfxSurface* Surface() const { return Target ? Target->Surface() : nullptr; }
  // What can be drawn on: the surface's pixels or the recording's extent (empty without either).
  TGfxRect Bounds() const {
    if (const TGfxSurface* s = Surface()) return s->Bounds();
    if (const TGfxRecording* rec = Target ? Target->Recording() : nullptr) return {0, 0, rec->Width(), rec->Height()};
    return {};
  }
  bool Records() const { return Target && !Target->Surface() && Target->Recording(); }
  // True for scaling, mirroring and shifting. A quarter turn does not count, although its boxes
  // would stay boxes.
  bool AxisAligned() const { return S.World.M12 == 0 && S.World.M21 == 0; }
  TGfxPointF Dev(double x, double y) const { return S.World.Apply({float(x), float(y)}); }

  // A box in device pixels from logical corners (only for transforms without rotation). Sides beyond the range of
  // device coordinates are pulled in to it: what lies beyond can never be drawn.
  bool DeviceBox(int32_t l, int32_t t, int32_t r, int32_t b, TGfxRect& Out) const {
    const TGfxPointF p = Dev(l, t), q = Dev(r, b);
    // clamp would let a NaN through into the rounding, so NaN is refused first. Infinities need no
    // test, as clamping brings them to the limit.
    if (std::isnan(p.X) || std::isnan(p.Y) || std::isnan(q.X) || std::isnan(q.Y)) return false;
    auto side = [](float v) { return RoundCoord(float(std::clamp(double(v), -kMaxCoord, kMaxCoord))); };
    const int32_t x0 = side(p.X), y0 = side(p.Y), x1 = side(q.X), y1 = side(q.Y);
    // Sorted again, because a mirroring transform swaps the sides.
    Out = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    return true;
  }

  // Rounds a figure to device pixels; false for a figure with values cairo refuses.
  static bool Round(const TFig& f, std::vector<TGdiPoint>& P, std::vector<uint8_t>& T) {
    if (!f.Ok) return false;
    P.clear();
    T = f.T;
    for (const TGfxPointF& p : f.P) P.push_back(RoundPoint(p));
    return true;
  }

  // ---- Rendering

  // A context on the surface with the clip; null when nothing can be drawn.
  TCairoSurfacePtr Wrapped;
  TCairoPtr Context() {
    TGfxSurface* s = Surface();
    TGfxRecording* rec = Target ? Target->Recording() : nullptr;
    if (rec) {
      // A recording (a page being printed) keeps the commands instead of pixels.
      if (rec->Width() <= 0 || rec->Height() <= 0) return nullptr;
      // Wrapped gives up one reference when it is reset, so it is handed an additional one and the
      // recording keeps its own.
      Wrapped.reset(cairo_surface_reference(detail::RecordingSurface(*rec)));
    } else {
      if (!s || s->Empty()) return nullptr;
      Wrapped = detail::WrapSurface(*s);
    }
    if (S.Clip && S.Clip->IsEmpty()) return nullptr;
    TCairoPtr cr(cairo_create(Wrapped.get()));
    // Without smoothing a pixel is either drawn or left alone, as in GDI.
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    if (S.Clip) {
      // Only the part on the surface: a region may reach far beyond what cairo's coordinates hold.
      for (const TGfxRect& c : S.Clip->Rects()) {
        const TGfxRect r = IntersectRect(c, Bounds());
        if (!r.IsEmpty()) cairo_rectangle(cr.get(), r.Left, r.Top, r.Width(), r.Height());
      }
      // When no rectangle reaches the surface the path is empty, and clipping to it lets nothing
      // through, as a clip lying wholly beside the surface should.
      cairo_clip(cr.get());
    }
    return cr;
  }

  // The device pixels drawing can reach: the surface within the clip.
  TGfxRect Visible() const {
    // Uses the bounds of the clip and not its shape, so the result may be larger than what is
    // finally drawn. Context() applies the exact shape.
    const TGfxSurface* s = Surface();
    const TGfxRecording* rec = Target ? Target->Recording() : nullptr;
    TGfxRect r = s ? s->Bounds() : rec ? Bounds() : kRegionLimit;
    if (S.Clip) r = IntersectRect(r, S.Clip->Bounds());
    return r;
  }

  // The pattern and its surface are handed back through the two holders, which the caller declares
  // and keeps until its drawing is done.
  void SetBrushSource(cairo_t* cr, TCairoPatternPtr& Holder, TCairoSurfacePtr& PatternSurface) {
    if (S.Brush == bkPattern && S.Pattern && !S.Pattern->Empty()) {
      PatternSurface = detail::WrapSurface(*S.Pattern);
      Holder.reset(cairo_pattern_create_for_surface(PatternSurface.get()));
      cairo_pattern_set_extend(Holder.get(), CAIRO_EXTEND_REPEAT);
      cairo_matrix_t m;
      // A cairo pattern matrix leads from device to pattern space, hence the minus signs: with
      // PatternX = 3, device column 3 shows column 0 of the pattern.
      cairo_matrix_init_translate(&m, -S.PatternX, -S.PatternY);
      cairo_pattern_set_matrix(Holder.get(), &m);
      cairo_set_source(cr, Holder.get());
    } else {
      // DC colours are drawn opaque whatever alpha the value carries.
      detail::SetSourceColor(cr, S.BrushColor | 0xFF000000);
    }
  }

  // A pattern brush without pixels counts as no brush, so FillPoints draws nothing with it.
  bool HasBrush() const { return S.Brush == bkDC || (S.Brush == bkPattern && S.Pattern && !S.Pattern->Empty()); }

  void FillPoints(const std::vector<TGdiPoint>& P, const std::vector<uint8_t>& T) {
    if (!HasBrush()) return;
    TCairoPtr cr = Context();
    if (!cr) return;
    TCairoPatternPtr pattern;
    TCairoSurfacePtr patternSurface;
    SetBrushSource(cr.get(), pattern, patternSurface);
    // No offset for fills: whole numbers are the edges between pixels here, while wide strokes
    // shift them to pixel centres.
    AppendCairoPath(cr.get(), P, T, 0);
    cairo_set_fill_rule(cr.get(), S.FillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr.get());
  }

  // The pen's width in device pixels.
  double PenDeviceWidth() const {
    // The square root of the determinant is the mean scale of the transform: stretching by 4
    // across and 1 down gives 2. The DC pen answers 0 and so ends up as a one-pixel line.
    const double scale = std::sqrt(std::fabs(double(S.World.M11) * S.World.M22 - double(S.World.M12) * S.World.M21));
    return S.Pen == pkGeometric ? S.Geometric.Width * scale : 0;
  }

  void StrokePoints(const std::vector<TGdiPoint>& P, const std::vector<uint8_t>& T) {
    if (S.Pen == pkNull || (S.Pen == pkGeometric && S.Geometric.Style == gpsNull)) return;
    TCairoPtr cr = Context();
    if (!cr) return;
    const TGfxColor color = (S.Pen == pkDC ? S.PenColor : S.Geometric.Color) | 0xFF000000;
    detail::SetSourceColor(cr.get(), color);
    const double width = PenDeviceWidth();
    // A thin pen with a dash style goes through cairo instead, because the pixel walk knows no
    // dashes.
    const bool cosmetic = width <= 1 && (S.Pen == pkDC || S.Geometric.Style == gpsSolid);
    if (cosmetic) {
      // One-pixel lines: the pixels of a Bresenham walk along each segment, the end of each left out.
      const TGfxRect box = Visible();
      std::vector<TGdiPoint> pixels;
      for (const TPolyline& f : Flatten(P, T)) {
        std::vector<TGdiPoint> pts;
        for (const TGfxPointF& p : f.P) {
          const TGdiPoint q = RoundPoint(p);
          // Neighbouring points that round to the same pixel are merged, as a segment without
          // length lights nothing.
          if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
        }
        // The walk leaves out the end of each segment, so a closed figure needs the way back to
        // its first point to have no gap.
        if (f.Closed && pts.size() > 1 && !(pts.back() == pts.front())) pts.push_back(pts.front());
        for (size_t i = 0; i + 1 < pts.size(); ++i) WalkVisibleLine(pts[i], pts[i + 1], box, pixels);
      }
      if (pixels.empty()) return;
      // Sorted by row, neighbours can be merged into one rectangle and repeats vanish: the columns
      // 4, 5, 5, 6 of a row become one rectangle 3 wide.
      std::sort(pixels.begin(), pixels.end(),
                [](const TGdiPoint& a, const TGdiPoint& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
      for (size_t i = 0; i < pixels.size();) {
        size_t j = i + 1;
        while (j < pixels.size() && pixels[j].Y == pixels[i].Y && pixels[j].X <= pixels[j - 1].X + 1) ++j;
        cairo_rectangle(cr.get(), pixels[i].X, pixels[i].Y, pixels[j - 1].X - pixels[i].X + 1, 1);
        i = j;
      }
      cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr.get());
      return;
    }
    // Dashed pens thinner than a pixel are drawn one pixel wide, and their dashes are measured by
    // that width.
    const double w = std::max(width, 1.0);
    cairo_set_line_width(cr.get(), w);
    const TGdiPen& g = S.Geometric;
    cairo_set_line_cap(cr.get(), S.Pen == pkDC || g.Cap == gecFlat ? CAIRO_LINE_CAP_BUTT
                                 : g.Cap == gecSquare          ? CAIRO_LINE_CAP_SQUARE
                                                               : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr.get(), S.Pen == pkDC || g.Join == gjMiter ? CAIRO_LINE_JOIN_MITER
                                  : g.Join == gjBevel          ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_ROUND);
    std::vector<double> dashes;
    switch (S.Pen == pkGeometric ? g.Style : gpsSolid) {
      case gpsDash: dashes = {3, 1}; break;
      case gpsDot: dashes = {1, 1}; break;
      case gpsDashDot: dashes = {3, 1, 1, 1}; break;
      case gpsDashDotDot: dashes = {3, 1, 1, 1, 1, 1}; break;
      default: break;
    }
    // The patterns are given in pen widths: gpsDash at width 2 becomes 6 on and 2 off.
    for (double& d : dashes) d *= w;
    if (!dashes.empty()) cairo_set_dash(cr.get(), dashes.data(), int(dashes.size()), 0);
    // Integer points are pixel centres.
    AppendCairoPath(cr.get(), P, T, 0.5);
    cairo_stroke(cr.get());
  }

  // Adds a figure to the open path, or draws it: filled (closed shapes) and stroked. A figure with values beyond
  // the range of device coordinates (or not numbers) adds and draws nothing, and the call goes on as done.
  bool Emit(const TFig& f, bool Fill) {
    std::vector<TGdiPoint> P;
    std::vector<uint8_t> T;
    if (!Round(f, P, T)) return true;
    // While a path is open, figures are collected and not drawn. Fill is ignored then, since the
    // call that later uses the path decides between filling and stroking.
    if (PathState == psOpen) {
      PathP.insert(PathP.end(), P.begin(), P.end());
      PathT.insert(PathT.end(), T.begin(), T.end());
      return true;
    }
    // Filled before stroked, so the outline lies on top of the interior.
    if (Fill) FillPoints(P, T);
    StrokePoints(P, T);
    return true;
  }

  // A figure that continues from the current position: in a path it joins the open figure unless a move is due.
  TFig Continuing() {
    TFig f;
    const TGfxPointF p = Dev(S.Pos.X, S.Pos.Y);
    // When no move is needed the figure returned is empty, and the caller's first point extends
    // the last figure in PathP.
    if (PathState != psOpen || PathNeedsMove || PathT.empty()) f.Add(p, PT_MOVETO);
    PathNeedsMove = false;
    return f;
  }

  // Box shapes: a device box for transforms without rotation, shrunk by one pixel at the right and bottom.
  bool ShapeBox(int32_t l, int32_t t, int32_t r, int32_t b, double& x0, double& y0, double& x1, double& y1,
                bool& Device) {
    // Device tells the caller which space the box is in: device pixels already, or logical units
    // that still need the world transform. ShapeMatrix returns the transform that fits.
    Device = AxisAligned();
    if (Device) {
      TGfxRect box;
      if (!DeviceBox(l, t, r, b, box)) return false;
      x0 = box.Left;
      y0 = box.Top;
      // The compatible mode leaves the right and bottom edge out of the box; the advanced mode keeps them.
      const int32_t cut = S.Mode == GM_COMPATIBLE ? 1 : 0;
      // A box from 10 to 20 gives an outline from 10 to 19 in the compatible mode. max keeps an
      // empty box from turning inside out.
      x1 = std::max(box.Left, box.Right - cut);
      y1 = std::max(box.Top, box.Bottom - cut);
    } else {
      x0 = std::min(l, r);
      y0 = std::min(t, b);
      x1 = std::max(l, r);
      y1 = std::max(t, b);
    }
    return true;
  }

  TGfxMatrix ShapeMatrix(bool Device) const { return Device ? TGfxMatrix() : S.World; }

  // Start and sweep (radians, clockwise positive) of an arc between two radial points in the arc direction.
  void ArcAngles(double cx, double cy, double rx, double ry, double xs, double ys, double xe, double ye, double& a0,
                 double& sweep) const {
    // Dividing by the radii turns the ellipse into a circle, so the angle is the one AddArcBeziers
    // counts in and not the one seen on screen. The lower bound of 1e-9 avoids dividing by zero
    // for a flat box.
    a0 = std::atan2((ys - cy) / std::max(ry, 1e-9), (xs - cx) / std::max(rx, 1e-9));
    const double a1 = std::atan2((ye - cy) / std::max(ry, 1e-9), (xe - cx) / std::max(rx, 1e-9));
    const double full = 2 * std::numbers::pi;
    if (S.ArcDirection == AD_CLOCKWISE) {
      // Two full turns are added so that fmod gets a positive number: from 90 to -90 degrees it is
      // -180 + 720 = 540, which leaves 180.
      sweep = std::fmod(a1 - a0 + 2 * full, full);
      // Equal start and end directions mean the whole ellipse, not an empty arc.
      if (sweep <= 1e-9) sweep = full;
    } else {
      sweep = -std::fmod(a0 - a1 + 2 * full, full);
      if (sweep >= -1e-9) sweep = -full;
    }
  }

  // Appends the arc to whatever f already holds. End receives the arc's last point in device
  // coordinates, before rounding.
  bool ArcFigure(TFig& f, int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe, int32_t ye,
                 uint8_t FirstType, TGfxPointF& End) {
    double x0, y0, x1, y1;
    bool device;
    if (!ShapeBox(l, t, r, b, x0, y0, x1, y1, device)) return false;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    TGfxPointF s{float(xs), float(ys)}, e{float(xe), float(ye)};
    // The radial points have to be in the same space as the box, so they go through the transform
    // only if the box did.
    if (device) {
      s = Dev(xs, ys);
      e = Dev(xe, ye);
    }
    double a0, sweep;
    ArcAngles(cx, cy, rx, ry, s.X, s.Y, e.X, e.Y, a0, sweep);
    AddArcBeziers(f, ShapeMatrix(device), cx, cy, rx, ry, a0, sweep, FirstType);
    End = f.P.back();
    return true;
  }

  int CombineClip(const TGfxRegion& Rgn, int Mode) {
    std::optional<TGfxRegion>& clip = S.Clip;
    if (Mode == RGN_AND) {
      // No clip stands for everything: an intersection with it is the region itself, and the union
      // below leaves it as it is.
      if (!clip) {
        clip = Rgn;
        return Rgn.Kind();
      }
      return clip->Combine(Rgn, RGN_AND);
    }
    if (Mode == RGN_OR) return clip ? clip->Combine(Rgn, RGN_OR) : SIMPLEREGION;
    if (Mode == RGN_COPY) {
      clip = Rgn;
      return Rgn.Kind();
    }
    return RGN_ERROR;
  }

  // The region of the ended path, rows and columns beyond Limit left out; the path is dropped.
  std::optional<TGfxRegion> TakeRegion(const TGfxRect& Limit);
  // Takes the ended path and fills and or strokes it with the selected objects; false without one.
  bool UsePath(const char* Name, bool Fill, bool Stroke);

  // Rounded to whole logical units, so the position kept after an arc can differ from its true end
  // by a fraction. Depends on the transform being invertible, which its setters check.
  TGdiPoint LogicalOf(TGfxPointF Device) const {
    const TGfxPointF p = S.World.Inverted().Apply(Device);
    return RoundPoint(p);
  }
};

// The target is borrowed and has to outlive the context. Its clip region is copied, so later
// changes of the clip stay in this object.
TGfxDC::TGfxDC(TGfxDrawTarget& Target) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Target = &Target;
  if (Target.ClipRegion()) FImpl->S.Clip = TGfxRegion(*Target.ClipRegion());
}

// Without a target, state, paths and regions still work, while drawing calls find no cairo context
// and draw nothing.
TGfxDC::TGfxDC() : FImpl(std::make_unique<TImpl>()) {}
TGfxDC::~TGfxDC() = default;

TGfxDrawTarget* TGfxDC::Target() const { return FImpl->Target; }
void TGfxDC::SetTrace(std::vector<std::string>* Trace) { FImpl->Trace = Trace; }

void TGfxDC::TraceCall(const char* Name, std::initializer_list<int64_t> Args) { FImpl->Tr(Name, Args); }

// ---- Modes and transform

int TGfxDC::SetGraphicsMode(int Mode) {
  // 0 means refused and changes nothing; otherwise the previous mode is returned.
  if (Mode != GM_COMPATIBLE && Mode != GM_ADVANCED) return 0;
  // Leaving the advanced mode needs the identity transform.
  if (Mode == GM_COMPATIBLE && !FImpl->S.World.IsIdentity()) return 0;
  FImpl->Tr("SetGraphicsMode", {Mode});
  return std::exchange(FImpl->S.Mode, Mode);
}

int TGfxDC::GetGraphicsMode() const { return FImpl->S.Mode; }

bool TGfxDC::SetWorldTransform(const TGfxMatrix& M) {
  // Traced before the checks, so a refused call shows up in the trace as well.
  FImpl->Tr("SetWorldTransform", {});
  // A matrix without an inverse would leave LogicalOf unable to lead a device point back to
  // logical units.
  if (FImpl->S.Mode != GM_ADVANCED || !M.IsInvertible()) return false;
  FImpl->S.World = M;
  return true;
}

bool TGfxDC::ModifyWorldTransform(const TGfxMatrix& M, int Mode) {
  FImpl->Tr("ModifyWorldTransform", {Mode});
  if (FImpl->S.Mode != GM_ADVANCED) return false;
  if (Mode == MWT_IDENTITY) {
    FImpl->S.World = TGfxMatrix();
    return true;
  }
  if (!M.IsInvertible()) return false;
  // An unknown mode gives the identity here and is turned down by the mode test that follows.
  const TGfxMatrix r = Mode == MWT_LEFTMULTIPLY    ? M.Append(FImpl->S.World)
                       : Mode == MWT_RIGHTMULTIPLY ? FImpl->S.World.Append(M)
                                                   : TGfxMatrix();
  // The product is tested again, since two invertible matrices with tiny scales can multiply to
  // one that is not.
  if ((Mode != MWT_LEFTMULTIPLY && Mode != MWT_RIGHTMULTIPLY) || !r.IsInvertible()) return false;
  FImpl->S.World = r;
  return true;
}

TGfxMatrix TGfxDC::GetWorldTransform() const { return FImpl->S.World; }

int TGfxDC::SetArcDirection(int Direction) {
  if (Direction != AD_CLOCKWISE && Direction != AD_COUNTERCLOCKWISE) return 0;
  return std::exchange(FImpl->S.ArcDirection, Direction);
}

int TGfxDC::GetArcDirection() const { return FImpl->S.ArcDirection; }

int TGfxDC::SetPolyFillMode(int Mode) {
  if (Mode != ALTERNATE && Mode != WINDING) return 0;
  return std::exchange(FImpl->S.FillMode, Mode);
}

int TGfxDC::GetDeviceCaps(int Index) const {
  const TGfxSurface* s = FImpl->Surface();
  switch (Index) {
    case HORZRES: return FImpl->Bounds().Width();
    case VERTRES: return FImpl->Bounds().Height();
    case BITSPIXEL: return 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    // A target that records has no pixels to blend with.
    case SHADEBLENDCAPS: return s ? SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT : 0;
    default: return 0;
  }
}

// ---- State

int TGfxDC::SaveDC() {
  // Levels count from 1, so the number returned is the index of the saved copy plus one.
  FImpl->Saved.push_back(FImpl->S);
  const int level = int(FImpl->Saved.size());
  FImpl->Tr("SaveDC", {level});
  return level;
}

bool TGfxDC::RestoreDC(int Level) {
  FImpl->Tr("RestoreDC", {Level});
  const int count = int(FImpl->Saved.size());
  // A negative level counts back from the newest: with three saved, -1 means level 3 and -3 means
  // level 1.
  if (Level < 0) Level = count + 1 + Level;
  if (Level < 1 || Level > count) return false;
  FImpl->S = std::move(FImpl->Saved[size_t(Level - 1)]);
  // The restored level goes together with those above it, so it cannot be restored a second time.
  FImpl->Saved.resize(size_t(Level - 1));
  return true;
}

// ---- Clip

int TGfxDC::IntersectClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  FImpl->Tr("IntersectClipRect", {Left, Top, Right, Bottom});
  TGfxRegion r;
  if (FImpl->AxisAligned()) {
    TGfxRect box;
    if (!FImpl->DeviceBox(Left, Top, Right, Bottom, box)) return RGN_ERROR;
    r = TGfxRegion(box);
  } else {
    // A turned rectangle is scanned as a four-sided figure, and only within Visible(), because an
    // intersection cannot reach beyond the present clip.
    TFig f;
    f.Add(FImpl->Dev(Left, Top), PT_MOVETO);
    f.Add(FImpl->Dev(Right, Top), PT_LINETO);
    f.Add(FImpl->Dev(Right, Bottom), PT_LINETO);
    f.Add(FImpl->Dev(Left, Bottom), PT_LINETO | PT_CLOSEFIGURE);
    if (!f.Ok) return RGN_ERROR;
    r = ScanRegion({TPolyline{f.P, true}}, false, FImpl->Visible());
  }
  return FImpl->CombineClip(r, RGN_AND);
}

// The region is taken in device pixels; the world transform is not applied. Null removes the clip
// altogether.
int TGfxDC::SelectClipRgn(const TGfxRegion* Rgn) {
  if (Rgn) {
    const TGfxRect b = Rgn->Bounds();
    FImpl->Tr("SelectClipRgn", {b.Left, b.Top, b.Right, b.Bottom});
  } else {
    FImpl->Tr("SelectClipRgn", {});
  }
  if (!Rgn) {
    FImpl->S.Clip.reset();
    return SIMPLEREGION;
  }
  FImpl->S.Clip = *Rgn;
  return Rgn->Kind();
}

int TGfxDC::ExtSelectClipRgn(const TGfxRegion* Rgn, int Mode) {
  FImpl->Tr("ExtSelectClipRgn", {Mode});
  // Handed on, so a null region with RGN_COPY removes the clip, while the other modes refuse null.
  // The trace then holds both calls.
  if (Mode == RGN_COPY) return SelectClipRgn(Rgn);
  if (!Rgn) return RGN_ERROR;
  return FImpl->CombineClip(*Rgn, Mode);
}

bool TGfxDC::SelectClipPath(int Mode) {
  FImpl->Tr("SelectClipPath", {Mode});
  // Only what the clip can still let through is worth scanning: an intersection with anything outside is empty.
  std::optional<TGfxRegion> r = FImpl->TakeRegion(Mode == RGN_AND ? FImpl->Visible() : kRegionLimit);
  if (!r) return false;
  // An empty clip counts as success; only RGN_ERROR gives false. The path has been used up in
  // either case.
  return FImpl->CombineClip(*r, Mode) != RGN_ERROR;
}

std::optional<TGfxRegion> TGfxDC::GetClipRgn() const { return FImpl->S.Clip; }

bool TGfxDC::PtVisible(int32_t X, int32_t Y) const {
  const TGdiPoint p = RoundPoint(FImpl->Dev(X, Y));
  // Asks the clip alone: a point beside the surface counts as visible when there is no clip.
  return !FImpl->S.Clip || FImpl->S.Clip->Contains(p.X, p.Y);
}

// ---- Objects

void TGfxDC::SelectDCPen() { FImpl->S.Pen = pkDC; }
void TGfxDC::SelectNullPen() { FImpl->S.Pen = pkNull; }

void TGfxDC::SelectPen(const TGdiPen& Pen) {
  FImpl->Tr("ExtCreatePen", {int(Pen.Style), Pen.Width, int(Pen.Cap), int(Pen.Join), ColorRef(Pen.Color)});
  FImpl->S.Pen = pkGeometric;
  FImpl->S.Geometric = Pen;
  // A negative width becomes 0, which draws as a one-pixel line. The trace shows the width as it
  // was given.
  FImpl->S.Geometric.Width = std::max(Pen.Width, 0);
}

void TGfxDC::SelectDCBrush() { FImpl->S.Brush = bkDC; }
void TGfxDC::SelectNullBrush() { FImpl->S.Brush = bkNull; }

void TGfxDC::SelectPatternBrush(const TGfxSurface* Pattern, int32_t OrgX, int32_t OrgY) {
  FImpl->Tr("CreatePatternBrush", {OrgX, OrgY});
  FImpl->S.Brush = bkPattern;
  FImpl->S.Pattern = Pattern;
  FImpl->S.PatternX = OrgX;
  FImpl->S.PatternY = OrgY;
}

// The colour is kept whichever pen is selected and shows while the DC pen is in use.
TGfxColor TGfxDC::SetDCPenColor(TGfxColor Color) {
  FImpl->Tr("SetDCPenColor", {ColorRef(Color)});
  return std::exchange(FImpl->S.PenColor, Color);
}

TGfxColor TGfxDC::SetDCBrushColor(TGfxColor Color) {
  FImpl->Tr("SetDCBrushColor", {ColorRef(Color)});
  return std::exchange(FImpl->S.BrushColor, Color);
}

// ---- Lines and shapes

bool TGfxDC::MoveToEx(int32_t X, int32_t Y, TGdiPoint* Old) {
  FImpl->Tr("MoveToEx", {X, Y});
  if (Old) *Old = FImpl->S.Pos;
  FImpl->S.Pos = {X, Y};
  // The move itself is not written to the path. The next continuing figure begins with it, so
  // several moves in a row leave just the last.
  FImpl->PathNeedsMove = true;
  return true;
}

bool TGfxDC::LineTo(int32_t X, int32_t Y) {
  FImpl->Tr("LineTo", {X, Y});
  // With a one-pixel pen each line leaves out its last pixel, and the next LineTo starts by
  // lighting it, so joined lines have no gap and light no joint twice.
  TFig f = FImpl->Continuing();
  f.Add(FImpl->Dev(X, Y), PT_LINETO);
  if (!FImpl->Emit(f, false)) return false;
  FImpl->S.Pos = {X, Y};
  return true;
}

TGdiPoint TGfxDC::GetCurrentPosition() const { return FImpl->S.Pos; }

bool TGfxDC::Polyline(const std::vector<TGdiPoint>& Points) {
  FImpl->Tr("Polyline", {int64_t(Points.size())});
  // One point makes no line. The current position is neither used nor changed here.
  if (Points.size() < 2) return false;
  TFig f;
  for (size_t i = 0; i < Points.size(); ++i)
    f.Add(FImpl->Dev(Points[i].X, Points[i].Y), i == 0 ? PT_MOVETO : PT_LINETO);
  // A later LineTo must not hang on to this polyline's end, since it continues from the current
  // position.
  if (FImpl->PathState == psOpen) FImpl->PathNeedsMove = true;
  return FImpl->Emit(f, false);
}

bool TGfxDC::PolyBezierTo(const std::vector<TGdiPoint>& Points) {
  FImpl->Tr("PolyBezierTo", {int64_t(Points.size())});
  // Each curve takes two control points and an end point, so 6 points are two curves and 7 are
  // refused.
  if (Points.empty() || Points.size() % 3 != 0) return false;
  TFig f = FImpl->Continuing();
  for (const TGdiPoint& p : Points) f.Add(FImpl->Dev(p.X, p.Y), PT_BEZIERTO);
  if (!FImpl->Emit(f, false)) return false;
  FImpl->S.Pos = Points.back();
  return true;
}

bool TGfxDC::PolyDraw(const std::vector<TGdiPoint>& Points, const std::vector<uint8_t>& Types) {
  FImpl->Tr("PolyDraw", {int64_t(Points.size())});
  if (Points.size() != Types.size()) return false;
  // A list may continue from the current position: a leading line or curve starts there.
  TFig f;
  if (!Types.empty() && (Types[0] & ~PT_CLOSEFIGURE) != PT_MOVETO) f = FImpl->Continuing();
  for (size_t i = 0; i < Points.size(); ++i) f.Add(FImpl->Dev(Points[i].X, Points[i].Y), Types[i]);
  if (!WellFormed(f.T)) return false;
  if (!FImpl->Emit(f, false)) return false;
  if (!Points.empty()) FImpl->S.Pos = Points.back();
  // A closed end finishes the figure, so the next line or curve in the path has to start a new
  // one.
  if (FImpl->PathState == psOpen && !f.T.empty() && (f.T.back() & PT_CLOSEFIGURE)) FImpl->PathNeedsMove = true;
  return true;
}

bool TGfxDC::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  FImpl->Tr("Rectangle", {Left, Top, Right, Bottom});
  double x0, y0, x1, y1;
  bool device;
  if (!FImpl->ShapeBox(Left, Top, Right, Bottom, x0, y0, x1, y1, device)) return false;
  const TGfxMatrix m = FImpl->ShapeMatrix(device);
  TFig f;
  auto add = [&](double x, double y, uint8_t t) { f.Add(m.Apply({float(x), float(y)}), t); };
  add(x0, y0, PT_MOVETO);
  // The order of the corners matters when a path is filled with WINDING: a rectangle inside
  // another becomes a hole if the two run in opposite directions.
  if (FImpl->S.ArcDirection == AD_CLOCKWISE) {
    add(x1, y0, PT_LINETO);
    add(x1, y1, PT_LINETO);
    add(x0, y1, PT_LINETO);
  } else {
    add(x0, y1, PT_LINETO);
    add(x1, y1, PT_LINETO);
    add(x1, y0, PT_LINETO);
  }
  f.Close();
  // The shape is complete in itself, so whatever follows in the path starts a new figure.
  FImpl->PathNeedsMove = true;
  return FImpl->Emit(f, true);
}

bool TGfxDC::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  FImpl->Tr("Ellipse", {Left, Top, Right, Bottom});
  double x0, y0, x1, y1;
  bool device;
  if (!FImpl->ShapeBox(Left, Top, Right, Bottom, x0, y0, x1, y1, device)) return false;
  TFig f;
  // Starts at angle 0, the rightmost point, and makes a full turn, which AddArcBeziers splits into
  // four curves. The sign decides the direction, as in Rectangle.
  const double sweep = FImpl->S.ArcDirection == AD_CLOCKWISE ? 2 * std::numbers::pi : -2 * std::numbers::pi;
  AddArcBeziers(f, FImpl->ShapeMatrix(device), (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, 0, sweep,
                PT_MOVETO);
  f.Close();
  FImpl->PathNeedsMove = true;
  return FImpl->Emit(f, true);
}

bool TGfxDC::RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width, int32_t Height) {
  FImpl->Tr("RoundRect", {Left, Top, Right, Bottom, Width, Height});
  double x0, y0, x1, y1;
  bool device;
  if (!FImpl->ShapeBox(Left, Top, Right, Bottom, x0, y0, x1, y1, device)) return false;
  // Width and Height are the full size of the corner ellipse, so half of each is the radius.
  double rx = std::fabs(double(Width)) / 2, ry = std::fabs(double(Height)) / 2;
  // The box is already in device pixels here, so the radii have to be scaled to match. Otherwise
  // the shape's matrix scales them later.
  if (device) {
    rx *= std::fabs(double(FImpl->S.World.M11));
    ry *= std::fabs(double(FImpl->S.World.M22));
  }
  // Held to half the box so that opposite corners cannot overlap: a box 8 across with a radius of
  // 15 gets 4.
  rx = std::min(rx, (x1 - x0) / 2);
  ry = std::min(ry, (y1 - y0) / 2);
  const TGfxMatrix m = FImpl->ShapeMatrix(device);
  TFig f;
  // A quarter turn. Angles grow clockwise from the right: -q is the top, 0 the right, q the bottom
  // and 2q the left. The straight sides need no points of their own, as each later arc begins with
  // a line to its start.
  const double q = std::numbers::pi / 2;
  // Clockwise from the end of the top-left corner; the other direction walks the same corners backwards.
  if (FImpl->S.ArcDirection == AD_CLOCKWISE) {
    AddArcBeziers(f, m, x1 - rx, y0 + ry, rx, ry, -q, q, PT_MOVETO);
    AddArcBeziers(f, m, x1 - rx, y1 - ry, rx, ry, 0, q, PT_LINETO);
    AddArcBeziers(f, m, x0 + rx, y1 - ry, rx, ry, q, q, PT_LINETO);
    AddArcBeziers(f, m, x0 + rx, y0 + ry, rx, ry, 2 * q, q, PT_LINETO);
  } else {
    AddArcBeziers(f, m, x0 + rx, y0 + ry, rx, ry, -q, -q, PT_MOVETO);
    AddArcBeziers(f, m, x0 + rx, y1 - ry, rx, ry, 2 * q, -q, PT_LINETO);
    AddArcBeziers(f, m, x1 - rx, y1 - ry, rx, ry, q, -q, PT_LINETO);
    AddArcBeziers(f, m, x1 - rx, y0 + ry, rx, ry, 0, -q, PT_LINETO);
  }
  f.Close();
  FImpl->PathNeedsMove = true;
  return FImpl->Emit(f, true);
}

bool TGfxDC::Arc(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t XStart, int32_t YStart,
                 int32_t XEnd, int32_t YEnd) {
  FImpl->Tr("Arc", {Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd});
  TFig f;
  TGfxPointF end;
  // A figure of its own: unlike ArcTo it neither starts from the current position nor moves it.
  if (!FImpl->ArcFigure(f, Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd, PT_MOVETO, end)) return false;
  FImpl->PathNeedsMove = true;
  return FImpl->Emit(f, false);
}

bool TGfxDC::ArcTo(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t XStart, int32_t YStart,
                   int32_t XEnd, int32_t YEnd) {
  FImpl->Tr("ArcTo", {Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd});
  TFig f = FImpl->Continuing();
  TGfxPointF end;
  // PT_LINETO as the first type joins the current position to the start of the arc with a straight
  // line.
  if (!FImpl->ArcFigure(f, Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd, PT_LINETO, end)) return false;
  if (!FImpl->Emit(f, false)) return false;
  FImpl->S.Pos = FImpl->LogicalOf(end);
  return true;
}

bool TGfxDC::AngleArc(int32_t X, int32_t Y, uint32_t Radius, float StartAngle, float SweepAngle) {
  FImpl->Tr("AngleArc", {X, Y, int64_t(Radius), std::lround(double(StartAngle)), std::lround(double(SweepAngle))});
  // Such values draw nothing and leave the position where it is, yet the call counts as done.
  if (!std::isfinite(StartAngle) || !std::isfinite(SweepAngle) || Radius > uint32_t(kMaxCoord)) return true;
  TFig f = FImpl->Continuing();
  // Counter-clockwise on screen is a falling angle where y grows downwards.
  const double deg = std::numbers::pi / 180;
  double sweep = -double(SweepAngle) * deg;
  // At most four full turns, which bounds the figure at 16 curves however large the angle.
  sweep = std::clamp(sweep, -8 * std::numbers::pi, 8 * std::numbers::pi);
  // The start angle changes its sign too: 90 degrees becomes -90, the point straight above the
  // centre.
  AddArcBeziers(f, FImpl->S.World, X, Y, Radius, Radius, -double(StartAngle) * deg, sweep, PT_LINETO);
  if (!FImpl->Emit(f, false)) return false;
  FImpl->S.Pos = FImpl->LogicalOf(f.P.back());
  return true;
}

bool TGfxDC::CloseFigure() {
  FImpl->Tr("CloseFigure", {});
  // Needs an open path with at least one point; an ended path cannot be closed any more.
  if (FImpl->PathState != psOpen || FImpl->PathT.empty()) return false;
  FImpl->PathT.back() |= PT_CLOSEFIGURE;
  FImpl->PathNeedsMove = true;
  return true;
}

// ---- Fills and pictures

bool TGfxDC::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // Paints at once even while a path is open, and covers the whole box without the pixel ShapeBox
  // takes off at the right and bottom.
  FImpl->Tr("FillRect", {Left, Top, Right, Bottom});
  if (FImpl->AxisAligned()) {
    TGfxRect box;
    if (!FImpl->DeviceBox(Left, Top, Right, Bottom, box)) return false;
    // Cut to the visible part first, so that cairo gets small numbers however far the box reaches.
    box = IntersectRect(box, FImpl->Visible());
    if (box.IsEmpty()) return true;
    TCairoPtr cr = FImpl->Context();
    if (!cr) return true;
    TCairoPatternPtr pattern;
    TCairoSurfacePtr patternSurface;
    FImpl->SetBrushSource(cr.get(), pattern, patternSurface);
    cairo_rectangle(cr.get(), box.Left, box.Top, box.Width(), box.Height());
    cairo_fill(cr.get());
    return true;
  }
  TFig f;
  f.Add(FImpl->Dev(Left, Top), PT_MOVETO);
  f.Add(FImpl->Dev(Right, Top), PT_LINETO);
  f.Add(FImpl->Dev(Right, Bottom), PT_LINETO);
  f.Add(FImpl->Dev(Left, Bottom), PT_LINETO | PT_CLOSEFIGURE);
  std::vector<TGdiPoint> P;
  std::vector<uint8_t> T;
  if (!TImpl::Round(f, P, T)) return true;
  TCairoPtr cr = FImpl->Context();
  if (!cr) return true;
  TCairoPatternPtr pattern;
  TCairoSurfacePtr patternSurface;
  FImpl->SetBrushSource(cr.get(), pattern, patternSurface);
  AppendCairoPath(cr.get(), P, T, 0);
  cairo_fill(cr.get());
  return true;
}

bool TGfxDC::GradientFillRect(const TGdiVertex& V0, const TGdiVertex& V1, bool Vertical) {
  FImpl->Tr("GradientFill", {V0.X, V0.Y, V1.X, V1.Y, Vertical ? 1 : 0});
  TGfxRect box;
  if (!FImpl->AxisAligned() || !FImpl->DeviceBox(V0.X, V0.Y, V1.X, V1.Y, box)) return false;
  if (box.IsEmpty()) return true;
  TCairoPtr cr = FImpl->Context();
  if (!cr) return true;
  // The first vertex's colour on its own row or column, the second's on the last one inside the box.
  const TGfxPointF a = FImpl->Dev(V0.X, V0.Y), b = FImpl->Dev(V1.X, V1.Y);
  // From 10 to 20 the two stops lie at 10.5 and 19.5, the centres of the first and last row or
  // column.
  TCairoPatternPtr p(Vertical ? cairo_pattern_create_linear(0, std::round(a.Y) + 0.5, 0, std::round(b.Y) - 0.5)
                              : cairo_pattern_create_linear(std::round(a.X) + 0.5, 0, std::round(b.X) - 0.5, 0));
  // 65280 is 255 * 256, so an 8-bit value held in the high byte maps exactly: 0x8000 becomes
  // 128/255.
  cairo_pattern_add_color_stop_rgb(p.get(), 0, V0.Red / 65280.0, V0.Green / 65280.0, V0.Blue / 65280.0);
  cairo_pattern_add_color_stop_rgb(p.get(), 1, V1.Red / 65280.0, V1.Green / 65280.0, V1.Blue / 65280.0);
  cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
  cairo_set_source(cr.get(), p.get());
  cairo_rectangle(cr.get(), box.Left, box.Top, box.Width(), box.Height());
  cairo_fill(cr.get());
  return true;
}

namespace {
bool SourceRectInside(const TGfxSurface& Src, const TGfxRect& R) {
  return !R.IsEmpty() && R.Left >= 0 && R.Top >= 0 && R.Right <= Src.Width() && R.Bottom <= Src.Height();
}

// A pattern that lays SrcRect of Source over Box, scaled with Filter, its edge pixels continuing beyond.
TCairoPatternPtr BoxPattern(cairo_surface_t* Source, const TGfxRect& SrcRect, const TGfxRect& Box,
                            cairo_filter_t Filter) {
  TCairoPatternPtr p(cairo_pattern_create_for_surface(Source));
  // The box must not be empty, as its size is the divisor; both callers return before this when it
  // is.
  const double sx = double(SrcRect.Width()) / Box.Width(), sy = double(SrcRect.Height()) / Box.Height();
  cairo_matrix_t m;
  // Leads from device to source pixels. A source 20 wide starting at 0, laid over a box 10 wide
  // starting at 100, has sx = 2, and device column 105 reads source column 105 * 2 - 200 = 10.
  cairo_matrix_init(&m, sx, 0, 0, sy, SrcRect.Left - Box.Left * sx, SrcRect.Top - Box.Top * sy);
  cairo_pattern_set_matrix(p.get(), &m);
  cairo_pattern_set_filter(p.get(), Filter);
  cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
  return p;
}
}  // namespace

bool TGfxDC::AlphaBlend(int32_t X, int32_t Y, int32_t W, int32_t H, const TGfxSurface& Src, const TGfxRect& SrcRect,
                        uint8_t ConstantAlpha, bool PerPixelAlpha) {
  FImpl->Tr("AlphaBlend", {X, Y, W, H, ConstantAlpha, PerPixelAlpha ? 1 : 0});
  TGfxRect box;
  // X + W is summed in 64 bits and held to the 32-bit range, because the sum of two large values
  // would overflow.
  if (W <= 0 || H <= 0 || !SourceRectInside(Src, SrcRect) || !FImpl->AxisAligned() ||
      !FImpl->DeviceBox(X, Y, int32_t(std::clamp<int64_t>(int64_t(X) + W, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(int64_t(Y) + H, INT32_MIN, INT32_MAX)), box))
    return false;
  // A box that covers no device pixel (squeezed by the transform, or beyond the coordinates' reach) draws nothing.
  if (box.IsEmpty()) return true;
  TCairoPtr cr = FImpl->Context();
  if (!cr) return true;
  // Blending a surface onto itself reads a copy. Without per-pixel alpha the source's alpha bytes are not read.
  const TGfxSurface copy = FImpl->Surface() == &Src ? Src.Clone() : TGfxSurface();
  const TGfxSurface& from = FImpl->Surface() == &Src ? copy : Src;
  // The RGB24 surface merely borrows the pixels, so the copy has to live until the paint below is
  // done.
  TCairoSurfacePtr source =
      PerPixelAlpha ? detail::WrapSurface(from)
                    : TCairoSurfacePtr(cairo_image_surface_create_for_data(from.TopRow(), CAIRO_FORMAT_RGB24,
                                                                           from.Width(), from.Height(),
                                                                           int(from.Stride())));
  TCairoPatternPtr p = BoxPattern(source.get(), SrcRect, box, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr.get(), p.get());
  cairo_rectangle(cr.get(), box.Left, box.Top, box.Width(), box.Height());
  // The constant alpha is applied by a paint, which covers the whole clip, so the box is made the
  // clip first.
  cairo_clip(cr.get());
  cairo_paint_with_alpha(cr.get(), ConstantAlpha / 255.0);
  return true;
}

bool TGfxDC::BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TGfxSurface& Src, int32_t SrcX, int32_t SrcY) {
  FImpl->Tr("BitBlt", {X, Y, W, H, SrcX, SrcY});
  if (W <= 0 || H <= 0) return false;
  TGfxSurface* s = FImpl->Surface();
  if (!s && !FImpl->Records()) return true;
  // The shortcut knows neither transform nor clip, so it is taken only when both are absent. Other
  // copies within one surface read from a clone.
  if (s == &Src && FImpl->S.World.IsIdentity() && !FImpl->S.Clip) {
    // Moving pixels within the surface (a scroll) needs a copy that tolerates the overlap.
    const TGfxRect src{SrcX, SrcY, int32_t(std::min<int64_t>(int64_t(SrcX) + W, INT32_MAX)),
                       int32_t(std::min<int64_t>(int64_t(SrcY) + H, INT32_MAX))};
    s->CopyFrom(Src, src, X, Y);
    return true;
  }
  const TGfxSurface copy = s == &Src ? Src.Clone() : TGfxSurface();
  const TGfxSurface& from = s == &Src ? copy : Src;
  TGfxRect box;
  if (!FImpl->AxisAligned() || !FImpl->DeviceBox(X, Y, int32_t(std::min<int64_t>(int64_t(X) + W, INT32_MAX)),
                                                 int32_t(std::min<int64_t>(int64_t(Y) + H, INT32_MAX)), box))
    return false;
  TCairoPtr cr = FImpl->Context();
  if (!cr || from.Empty()) return true;
  // Only the part of the box whose source pixels exist, and of that only what lies on the surface: the source's
  // offset then stays small, where cairo's fixed-point coordinates would wrap one near the ends of the integer range
  // and copy pixels from elsewhere.
  const int64_t dl = std::max<int64_t>({box.Left, int64_t(box.Left) - SrcX, 0});
  const int64_t dt = std::max<int64_t>({box.Top, int64_t(box.Top) - SrcY, 0});
  const TGfxRect bounds = FImpl->Bounds();
  // The right end is bounded likewise by the last source column and by the width of what is drawn
  // on.
  const int64_t dr = std::min<int64_t>({box.Right, int64_t(box.Left) - SrcX + from.Width(), bounds.Width()});
  const int64_t db = std::min<int64_t>({box.Bottom, int64_t(box.Top) - SrcY + from.Height(), bounds.Height()});
  if (dr <= dl || db <= dt) return true;
  TCairoSurfacePtr source = detail::WrapSurface(from);
  // A recording has nothing under the copy to replace: the picture is laid over it, as a printer takes it.
  cairo_set_operator(cr.get(), FImpl->Records() ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  // Puts the source's origin where its pixel (SrcX, SrcY) falls on the corner of the box. The
  // pixels are not scaled, even if the transform scales the box.
  cairo_set_source_surface(cr.get(), source.get(), double(int64_t(box.Left) - SrcX), double(int64_t(box.Top) - SrcY));
  cairo_rectangle(cr.get(), double(dl), double(dt), double(dr - dl), double(db - dt));
  cairo_fill(cr.get());
  return true;
}

bool TGfxDC::StretchBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TGfxSurface& Src, const TGfxRect& SrcRect) {
  FImpl->Tr("StretchBlt", {X, Y, W, H, SrcRect.Left, SrcRect.Top, int64_t(SrcRect.Right) - SrcRect.Left,
                           int64_t(SrcRect.Bottom) - SrcRect.Top});
  TGfxRect box;
  if (W <= 0 || H <= 0 || !SourceRectInside(Src, SrcRect) || !FImpl->AxisAligned() ||
      !FImpl->DeviceBox(X, Y, int32_t(std::min<int64_t>(int64_t(X) + W, INT32_MAX)),
                        int32_t(std::min<int64_t>(int64_t(Y) + H, INT32_MAX)), box))
    return false;
  if (box.IsEmpty()) return true;
  TCairoPtr cr = FImpl->Context();
  if (!cr) return true;
  const TGfxSurface copy = FImpl->Surface() == &Src ? Src.Clone() : TGfxSurface();
  TCairoSurfacePtr source = detail::WrapSurface(FImpl->Surface() == &Src ? copy : Src);
  // Smooths while scaling, where AlphaBlend takes the nearest pixel.
  TCairoPatternPtr p = BoxPattern(source.get(), SrcRect, box, CAIRO_FILTER_GOOD);
  // On a surface the source replaces what is there, its alpha included; nothing is blended.
  cairo_set_operator(cr.get(), FImpl->Records() ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  cairo_set_source(cr.get(), p.get());
  cairo_rectangle(cr.get(), box.Left, box.Top, box.Width(), box.Height());
  cairo_fill(cr.get());
  return true;
}

// ---- Paths

bool TGfxDC::BeginPath() {
  // Starts afresh from any state, so a path that was still open or waiting to be used is lost.
  FImpl->Tr("BeginPath", {});
  FImpl->PathState = psOpen;
  FImpl->PathP.clear();
  FImpl->PathT.clear();
  FImpl->PathNeedsMove = true;
  return true;
}

bool TGfxDC::EndPath() {
  FImpl->Tr("EndPath", {});
  // An open path without points may be ended too; turned into a region it gives an empty one.
  if (FImpl->PathState != psOpen) return false;
  FImpl->PathState = psEnded;
  return true;
}

bool TGfxDC::AbortPath() {
  FImpl->PathState = psNone;
  FImpl->PathP.clear();
  FImpl->PathT.clear();
  return true;
}

bool TGfxDC::InPath() const { return FImpl->PathState == psOpen; }

bool TGfxDC::GetPath(std::vector<TGdiPoint>& Points, std::vector<uint8_t>& Types) const {
  // Copies the ended path and leaves it in place for a later fill or stroke. The points are device
  // pixels, not logical units.
  if (FImpl->PathState != psEnded) return false;
  Points = FImpl->PathP;
  Types = FImpl->PathT;
  return true;
}

namespace {
// Moves the ended path out and resets the state, so a path can be used once. In any other state it
// changes nothing and answers false.
bool TakePath(TPathState& State, std::vector<TGdiPoint>& P, std::vector<uint8_t>& T, std::vector<TGdiPoint>& OutP,
              std::vector<uint8_t>& OutT) {
  if (State != psEnded) return false;
  OutP = std::move(P);
  OutT = std::move(T);
  // A vector that was moved from may hold anything, so both are cleared explicitly.
  P.clear();
  T.clear();
  State = psNone;
  return true;
}
}  // namespace

bool TGfxDC::TImpl::UsePath(const char* Name, bool Fill, bool Stroke) {
  Tr(Name, {});
  std::vector<TGdiPoint> P;
  std::vector<uint8_t> T;
  // The path is taken before drawing, so it is gone even when the clip or the target lets nothing
  // be drawn.
  if (!TakePath(PathState, PathP, PathT, P, T)) return false;
  if (Fill) FillPoints(P, T);
  if (Stroke) StrokePoints(P, T);
  return true;
}

bool TGfxDC::FillPath() { return FImpl->UsePath("FillPath", true, false); }
bool TGfxDC::StrokePath() { return FImpl->UsePath("StrokePath", false, true); }
bool TGfxDC::StrokeAndFillPath() { return FImpl->UsePath("StrokeAndFillPath", true, true); }

// No value means there was no ended path. A malformed path, like one that encloses no pixel
// centre, gives an empty region. The fill mode in force now counts, not the one from when the path
// was built.
std::optional<TGfxRegion> TGfxDC::TImpl::TakeRegion(const TGfxRect& Limit) {
  std::vector<TGdiPoint> P;
  std::vector<uint8_t> T;
  if (!TakePath(PathState, PathP, PathT, P, T)) return std::nullopt;
  if (!WellFormed(T)) return TGfxRegion();
  return ScanRegion(Flatten(P, T), S.FillMode == WINDING, Limit);
}

std::optional<TGfxRegion> TGfxDC::PathToRegion() {
  FImpl->Tr("PathToRegion", {});
  return FImpl->TakeRegion(kRegionLimit);
}

std::optional<TGfxRegion> TGfxDC::PathToRegion(const TGfxRect& Limit) {
  FImpl->Tr("PathToRegion", {});
  // Whatever limit the caller gives, the region stays within kRegionLimit.
  return FImpl->TakeRegion(IntersectRect(Limit, kRegionLimit));
}

// ---- Font metrics -------------------------------------------------------------------------------------------------

namespace {
int32_t Scaled(int64_t Units, int32_t Em, int32_t UnitsPerEm) {
  // Rounds to whole pixels: 1900 units at an em of 16 with 2048 units per em are 14.84, so 15.
  return int32_t(std::lround(double(Units) * Em / UnitsPerEm));
}
}  // namespace

bool GdiTextMetricsOf(const TGfxFace& Face, int32_t Em, TGdiTextMetrics& Out) {
  const TGfxFontMetrics& m = Face.Metrics();
  // Keeps the units per em from being a zero divisor below; Out is left as it was.
  if (m.UnitsPerEm <= 0 || Em <= 0) return false;
  const int64_t ascent = m.HasOS2 ? m.WinAscent : m.HheaAscender;
  // The win descent is stored as a positive number and the hhea one as a negative, so the latter
  // has its sign turned.
  const int64_t descent = m.HasOS2 ? m.WinDescent : -int64_t(m.HheaDescender);
  // The hhea line gap less the amount by which the chosen ascent and descent already exceed the
  // hhea ones, never below 0: a gap of 100 with 2300 against 2250 leaves 50.
  const int64_t gap =
      std::max<int64_t>(0, m.HheaLineGap - ((ascent + descent) - (int64_t(m.HheaAscender) - m.HheaDescender)));
  Out.tmAscent = Scaled(ascent, Em, m.UnitsPerEm);
  Out.tmDescent = Scaled(descent, Em, m.UnitsPerEm);
  // The sum of the rounded parts, so the two add up exactly: 14.4 and 3.4 give 14 + 3 = 17, where
  // rounding their sum would give 18.
  Out.tmHeight = Out.tmAscent + Out.tmDescent;
  Out.tmInternalLeading = Out.tmHeight - Em;
  Out.tmExternalLeading = Scaled(gap, Em, m.UnitsPerEm);
  // The width of "x" stands for the average. A face without that letter gives the advance of glyph
  // 0.
  Out.tmAveCharWidth = Scaled(Face.GlyphAdvance(Face.GlyphIndex(U'x')), Em, m.UnitsPerEm);
  Out.FixedPitch = m.FixedPitch;
  return true;
}

int64_t GdiTextExtent(const TGfxFace& Face, int32_t Em, const std::u16string& Text) {
  const int32_t upm = Face.Metrics().UnitsPerEm;
  if (upm <= 0) return 0;
  int64_t width = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    // A surrogate pair makes one character and the second unit is skipped: D83D DE00 becomes
    // 1F600. A lone surrogate is looked up as it stands.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[++i] - 0xDC00);
    // Each advance is rounded before it is added, so three of 7.4 pixels make 21 and not 22.
    // Characters are measured one by one, without kerning or fallback to other faces.
    width += Scaled(Face.GlyphAdvance(Face.GlyphIndex(c)), Em, upm);
  }
  return width;
}

}  // namespace ht::gfx
