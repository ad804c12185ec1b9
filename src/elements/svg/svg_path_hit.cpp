/*
 * Reduces a recorded path to straight-line figures and answers geometric questions about them.
 * FlattenSVGPath runs first and fills two parallel lists, the points of each figure and whether it
 * was closed; the containment, area and outline functions only read them, so one flattening can
 * serve many queries. Containment and area join a figure's last point to its first whatever its
 * flag, while the outline test follows the flag.
 */
#include "elements/svg/svg_path_hit.h"

#include <algorithm>
#include <cmath>

#include "canvas/path.h"

namespace ht {

namespace {

constexpr Integer kCurveSteps = 12;
constexpr Integer kEllipseSteps = 48;

// Starts at i = 1 because the caller has already put S in F; the last step lands on E.
void CubicPoints(std::vector<TPointF>& F, TPointF S, TPointF C1, TPointF C2, TPointF E) {
  for (Integer i = 1; i <= kCurveSteps; ++i) {
    const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    F.push_back(TPointF{static_cast<Single>(a * S.X + b * C1.X + c * C2.X + d * E.X),
                        static_cast<Single>(a * S.Y + b * C1.Y + c * C2.Y + d * E.Y)});
  }
}

}  // namespace

// Every figure stored has at least two points, which FlatPathOutlineNear needs for its n - 1.
void FlattenSVGPath(const THtCustomPath& Path, TSVGFlatPath& Out) {
  Out.Figures.clear();
  Out.Closed.clear();
  std::vector<TPointF> cur;
  Boolean curClosed = false;
  TPointF last{0, 0};
  const auto flush = [&]() {
    if (cur.size() >= 2) {
      Out.Figures.push_back(std::move(cur));
      Out.Closed.push_back(curClosed);
    }
    cur.clear();
    curClosed = false;
  };
  // After a flush the next segment has no first point yet, so it takes over the current point.
  const auto start = [&]() {
    if (cur.empty()) cur.push_back(last);
  };
  for (const THtPathRec& r : Path.Records()) {
    switch (r.Kind) {
      case prMoveTo:
        flush();
        last = r.Point;
        cur.push_back(last);
        break;
      case prLineTo:
        start();
        last = r.Point;
        cur.push_back(last);
        break;
      case prCurveTo:
        start();
        // An incomplete last group of three is ignored: 7 points give two cubics.
        for (size_t i = 0; i + 2 < r.Points.size(); i += 3) {
          CubicPoints(cur, last, r.Points[i], r.Points[i + 1], r.Points[i + 2]);
          last = r.Points[i + 2];
        }
        break;
      case prQCurveto:
      case prPolyline:
        start();
        for (const TPointF& p : r.Points) {
          cur.push_back(p);
          last = p;
        }
        break;
      case prArc: {
        if (r.Points.size() < 3) break;
        double s = 0, sweep = 0;
        ArcRecEccentric(r, s, sweep);
        // Must come before the cast to Integer below, which is undefined for a NaN.
        if (!std::isfinite(s) || !std::isfinite(sweep)) break;
        const double w = r.Points[1].X, h = r.Points[1].Y;
        const double cx = r.Points[0].X + w / 2, cy = r.Points[0].Y + h / 2;
        // A sweep of 1 radian gives 7.6, so 8 steps; a full turn is held at 48.
        const Integer steps = std::clamp(static_cast<Integer>(std::fabs(sweep) / (2 * 3.14159265358979) * kEllipseSteps) + 1,
                                         1, kEllipseSteps);
        // Step 0 adds the arc's own start, so an open figure is joined to it by a straight line.
        for (Integer i = 0; i <= steps; ++i) {
          const double t = s + sweep * i / steps;
          last = TPointF{static_cast<Single>(cx + w / 2 * std::cos(t)), static_cast<Single>(cy + h / 2 * std::sin(t))};
          cur.push_back(last);
        }
        break;
      }
      case prEllipse: {
        if (r.Points.size() < 2) break;
        flush();
        const double w = r.Points[1].X, h = r.Points[1].Y;
        const double cx = r.Points[0].X + w / 2, cy = r.Points[0].Y + h / 2;
        for (Integer i = 0; i <= kEllipseSteps; ++i) {
          const double t = 2 * 3.14159265358979 * i / kEllipseSteps;
          cur.push_back(TPointF{static_cast<Single>(cx + w / 2 * std::cos(t)), static_cast<Single>(cy + h / 2 * std::sin(t))});
        }
        curClosed = true;
        last = cur.front();
        flush();
        break;
      }
      case prCloseFigure:
        if (!cur.empty()) {
          curClosed = true;
          // Read before flush empties cur. The start point then opens the next figure, and is
          // dropped if nothing is drawn from it.
          last = cur.front();
          flush();
          cur.push_back(last);
        }
        break;
      case prStartFigure:
        flush();
        break;
    }
  }
  flush();
}

Boolean FlatPathContains(const TSVGFlatPath& Path, Single X, Single Y, Boolean Winding) {
  Integer winding = 0, crossings = 0;
  for (const auto& f : Path.Figures) {
    const size_t n = f.size();
    for (size_t i = 0; i < n; ++i) {
      // Every figure counts as closed for filling.
      const TPointF a = f[i], b = f[(i + 1) % n];
      // The half-open test counts a vertex shared by two edges once and skips horizontal edges, so
      // the division below never meets zero.
      if ((a.Y <= Y) != (b.Y <= Y)) {
        const double x = a.X + (static_cast<double>(Y) - a.Y) * (static_cast<double>(b.X) - a.X) / (static_cast<double>(b.Y) - a.Y);
        if (x > X) {
          ++crossings;
          winding += b.Y > a.Y ? 1 : -1;
        }
      }
    }
  }
  // Inside two nested squares of the same direction, winding is 2 (inside) but crossings is even
  // (outside).
  return Winding ? winding != 0 : (crossings & 1) != 0;
}

Double FlatPathArea(const TSVGFlatPath& Path) {
  Double total = 0;
  for (const auto& f : Path.Figures) {
    Double a = 0;
    for (size_t i = 0, n = f.size(); i < n; ++i) {
      const TPointF p = f[i], q = f[(i + 1) % n];
      a += static_cast<Double>(p.X) * q.Y - static_cast<Double>(q.X) * p.Y;
    }
    // Taken per figure without sign, so a 4 by 4 hole in a 10 by 10 square gives 116, not 84.
    total += std::fabs(a) / 2;
  }
  return total;
}

Boolean FlatPathOutlineNear(const TSVGFlatPath& Path, Single X, Single Y, Single Width) {
  const double r = static_cast<double>(Width) / 2;
  const double r2 = r * r;
  for (size_t k = 0; k < Path.Figures.size(); ++k) {
    const auto& f = Path.Figures[k];
    const size_t n = f.size();
    const size_t segments = Path.Closed[k] ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const TPointF a = f[i], b = f[(i + 1) % n];
      const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
      const double len2 = dx * dx + dy * dy;
      // A zero-length segment is measured as a point.
      double t = len2 > 0 ? ((X - a.X) * dx + (Y - a.Y) * dy) / len2 : 0;
      // Keeps the nearest point on the segment, so the band has round ends.
      t = std::clamp(t, 0.0, 1.0);
      const double px = a.X + t * dx - X, py = a.Y + t * dy - Y;
      if (px * px + py * py <= r2) return true;
    }
  }
  return false;
}

}  // namespace ht
