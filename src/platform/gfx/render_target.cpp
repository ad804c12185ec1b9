/*
 * Draws shapes, text and bitmaps onto a bound surface through a cairo context that exists only
 * between BeginDraw and EndDraw. A shape call checks its numbers, has Ready reset the context,
 * lays down a path and leaves Paint to turn the brush into a cairo pattern. Clips and layers share
 * one stack, each entry matched by a cairo_save, so they must be popped in reverse order of their
 * pushes. TGfxGeometry holds the figures that fills, strokes, layer masks and hit tests all replay
 * as cairo paths. GaussianBlur stands apart and works on a surface's pixels directly.
 */
#include "platform/gfx/render_target.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/gfx/cairo_bridge.h"
#include "platform/gfx/fonts_internal.h"

namespace ht::gfx {

using namespace detail;

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool FinitePoint(TGfxPointF p) { return Finite(p.X) && Finite(p.Y); }
bool FiniteRect(const TGfxRectF& r) { return Finite(r.X) && Finite(r.Y) && Finite(r.Width) && Finite(r.Height); }

constexpr float kKappa = 0.5522847498f;  // control distance of a quarter ellipse as a cubic, per radius

// One countdown for the whole process, stepped by EndDraw on hooked targets from whatever thread
// they draw on, hence atomic.
std::atomic<int> gRecreateCountdown{0};

// ---- Geometry helpers ------------------------------------------------------------------------------------------

// The extremes of one coordinate of a cubic: the roots of its derivative inside (0, 1).
void CubicExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
  lo = std::min(lo, std::min(p0, p3));
  hi = std::max(hi, std::max(p0, p3));
  // The derivative divided by 3 is a*t*t + b*t + c. For the values 0, 1, 1, 0 this gives a = 0, b
  // = -2, c = 1, so t = 0.5 and the curve peaks at 0.75, below the control points' 1.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  auto at = [&](double t) {
    if (!(t > 0 && t < 1)) return;
    const double u = 1 - t;
    const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  // Without the cubic term the quadratic formula would divide by zero, so the derivative is solved
  // as a line; if b vanishes too, the coordinate has no turning point and the end points suffice.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) at(-c / b);
    return;
  }
  const double d = b * b - 4 * a * c;
  if (d < 0) return;
  const double s = std::sqrt(d);
  at((-b + s) / (2 * a));
  at((-b - s) / (2 * a));
}

// M is applied to the points here, on top of whatever matrix the context has. Drawing calls pass
// the identity because their context already carries the transform; the hit tests pass their
// matrix because their context has none. With ForFill, figures begun as not filled are left out,
// while strokes take them all.
void AppendGeometry(cairo_t* cr, const TGfxGeometry& G, const TGfxMatrix& M, bool ForFill) {
  for (const auto& f : G.Figures()) {
    if (ForFill && !f.Filled) continue;
    const TGfxPointF s = M.Apply(f.Start);
    cairo_move_to(cr, s.X, s.Y);
    for (const auto& seg : f.Segments) {
      const TGfxPointF p = M.Apply(seg.P);
      if (seg.Curve) {
        const TGfxPointF a = M.Apply(seg.C1), b = M.Apply(seg.C2);
        cairo_curve_to(cr, a.X, a.Y, b.X, b.Y, p.X, p.Y);
      } else {
        cairo_line_to(cr, p.X, p.Y);
      }
    }
    if (f.Closed) cairo_close_path(cr);
  }
}

// The control points count only on curves, since a straight segment never uses them. Callers test
// this before a path is built, so that no NaN or infinity reaches cairo.
bool GeometryFinite(const TGfxGeometry& G) {
  for (const auto& f : G.Figures()) {
    if (!FinitePoint(f.Start)) return false;
    for (const auto& s : f.Segments)
      if (!FinitePoint(s.P) || (s.Curve && (!FinitePoint(s.C1) || !FinitePoint(s.C2)))) return false;
  }
  return true;
}

cairo_extend_t ExtendFor(TGfxExtendMode m) {
  switch (m) {
    case gexWrap:
      return CAIRO_EXTEND_REPEAT;
    case gexMirror:
      return CAIRO_EXTEND_REFLECT;
    default:
      return CAIRO_EXTEND_PAD;
  }
}

cairo_line_cap_t CapFor(TGfxCapStyle c) {
  switch (c) {
    case gcsSquare:
      return CAIRO_LINE_CAP_SQUARE;
    case gcsRound:
    case gcsTriangle:
      return CAIRO_LINE_CAP_ROUND;  // the nearest cairo has to a triangle
    default:
      return CAIRO_LINE_CAP_BUTT;
  }
}

// A cairo image surface over a bitmap's pixels; pixels whose alpha is ignored are read as opaque (RGB24).
TCairoSurfacePtr WrapBitmap(const TGfxBitmap& B) {
  // The cairo surface made below points straight at the bitmap's pixels without a copy, so the
  // bitmap must outlive every use of it.
  if (B.Pixels.Empty()) return nullptr;
  if (!B.IgnoreAlpha) return WrapSurface(B.Pixels);
  return TCairoSurfacePtr(cairo_image_surface_create_for_data(B.Pixels.TopRow(), CAIRO_FORMAT_RGB24, B.Width(),
                                                              B.Height(), int(B.Pixels.Stride())));
}

// The brush as a cairo source pattern in user space (the CTM of the moment maps it); null when the brush paints
// nothing. The opacity of bitmap brushes is applied by the caller; gradient and solid ones carry it.
TCairoPatternPtr PatternFor(const TGfxRtBrush& B, TCairoSurfacePtr& Keep) {
  // A NaN or infinite opacity counts as 0, so such a solid or gradient brush paints fully
  // transparent.
  const double op = std::clamp(Finite(B.Opacity) ? double(B.Opacity) : 0.0, 0.0, 1.0);
  auto color = [&](cairo_pattern_t* p, double pos, TGfxColor c) {
    cairo_pattern_add_color_stop_rgba(p, std::clamp(Finite(float(pos)) ? pos : 0.0, 0.0, 1.0), ColorRed(c) / 255.0,
                                      ColorGreen(c) / 255.0, ColorBlue(c) / 255.0, ColorAlpha(c) / 255.0 * op);
  };
  TCairoPatternPtr p;
  TGfxMatrix toPattern;  // brush space to pattern space, before the brush transform is undone
  switch (B.Kind) {
    case grbSolid:
      // Returned before the transform is looked at: a single colour is the same everywhere, so a
      // solid brush still paints when its transform cannot be inverted.
      p.reset(cairo_pattern_create_rgba(ColorRed(B.Color) / 255.0, ColorGreen(B.Color) / 255.0,
                                        ColorBlue(B.Color) / 255.0, ColorAlpha(B.Color) / 255.0 * op));
      return p;
    case grbLinear:
      if (B.Stops.empty() || !FinitePoint(B.Start) || !FinitePoint(B.End)) return nullptr;
      p.reset(cairo_pattern_create_linear(B.Start.X, B.Start.Y, B.End.X, B.End.Y));
      for (const auto& s : B.Stops) color(p.get(), s.Position, s.Color);
      cairo_pattern_set_extend(p.get(), ExtendFor(B.GradientExtend));
      break;
    case grbRadial: {
      if (B.Stops.empty() || !(B.RadiusX > 0) || !(B.RadiusY > 0) || !Finite(B.RadiusX) || !Finite(B.RadiusY) ||
          !FinitePoint(B.Center) || !FinitePoint(B.OriginOffset))
        return nullptr;
      // Pattern space: the gradient ellipse is the unit circle round the origin.
      p.reset(cairo_pattern_create_radial(B.OriginOffset.X / B.RadiusX, B.OriginOffset.Y / B.RadiusY, 0, 0, 0, 1));
      for (const auto& s : B.Stops) color(p.get(), s.Position, s.Color);
      cairo_pattern_set_extend(p.get(), ExtendFor(B.GradientExtend));
      toPattern =
          TGfxMatrix::Translation(-B.Center.X, -B.Center.Y).Append(TGfxMatrix::Scaling(1 / B.RadiusX, 1 / B.RadiusY));
      break;
    }
    case grbBitmap: {
      if (!B.Bitmap || B.Bitmap->Pixels.Empty()) return nullptr;
      Keep = WrapBitmap(*B.Bitmap);
      if (!Keep) return nullptr;
      p.reset(cairo_pattern_create_for_surface(Keep.get()));
      // cairo has one extend mode for both directions: a direction one pixel long repeats the same whatever its
      // mode, so the other direction's mode serves; otherwise the horizontal mode is taken.
      TGfxExtendMode m = B.ExtendX;
      if (B.Bitmap->Width() == 1 && B.Bitmap->Height() > 1) m = B.ExtendY;
      cairo_pattern_set_extend(p.get(), ExtendFor(m));
      cairo_pattern_set_filter(p.get(),
                               B.Interpolation == gbiNearestNeighbor ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
      break;
    }
  }
  // The kinds that vary over space need the way back from user space to brush space, which a
  // flattened transform does not have.
  if (!B.Transform.IsInvertible()) return nullptr;
  // cairo's pattern matrix leads from user space to the pattern, so the brush transform is undone
  // first and toPattern follows. With a centre at x = 100, RadiusX 40 and a brush moved right by
  // 10, user x = 150 becomes 140, then 40, then 1, the gradient's edge.
  const cairo_matrix_t m = ToCairo(B.Transform.Inverted().Append(toPattern));
  cairo_pattern_set_matrix(p.get(), &m);
  return p;
}

// PatternFor leaves a bitmap's opacity out because a surface pattern has no place for it; from 1
// up there is nothing to apply and the plain path serves.
bool PaintsWithExtraOpacity(const TGfxRtBrush& B) { return B.Kind == grbBitmap && B.Opacity < 1; }

void ApplyStroke(cairo_t* cr, float Width, const TGfxStrokeStyle* S) {
  cairo_set_line_width(cr, Width);
  TGfxStrokeStyle plain;
  if (!S) S = &plain;
  // Dash lengths in multiples of the line width, on and off in turn. A dash of length 0 is made
  // visible by its cap alone, so a dot shows with a round or square cap.
  static constexpr double kDash[] = {2, 2}, kDot[] = {0, 2}, kDashDot[] = {2, 2, 0, 2},
                          kDashDotDot[] = {2, 2, 0, 2, 0, 2};
  const double* pattern = nullptr;
  size_t count = 0;
  std::vector<double> custom;
  switch (S->DashStyle) {
    case grdDash:
      pattern = kDash, count = 2;
      break;
    case grdDot:
      pattern = kDot, count = 2;
      break;
    case grdDashDot:
      pattern = kDashDot, count = 4;
      break;
    case grdDashDotDot:
      pattern = kDashDotDot, count = 6;
      break;
    case grdCustom:
      // cairo rejects a negative dash and puts the context in an error state that lasts, so
      // negative, NaN and infinite lengths become 0.
      for (float d : S->Dashes) custom.push_back(Finite(d) && d > 0 ? d : 0);
      pattern = custom.data(), count = custom.size();
      break;
    default:
      break;
  }
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum += pattern[i];
  // cairo also refuses a pattern made only of zeros, so that one is drawn as a solid line.
  if (count > 0 && sum > 0) {
    std::vector<double> scaled(count);
    // A width of 3 turns the pattern 2, 2 into 6 units on and 6 off; the offset is scaled in the
    // same way.
    for (size_t i = 0; i < count; ++i) scaled[i] = pattern[i] * Width;
    cairo_set_dash(cr, scaled.data(), int(count), (Finite(S->DashOffset) ? S->DashOffset : 0) * double(Width));
    // cairo has a single cap per stroke: a dashed line wears DashCap on each dash, and a solid one
    // StartCap at both ends.
    cairo_set_line_cap(cr, CapFor(S->DashCap));
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CapFor(S->StartCap));
  }
  switch (S->LineJoin) {
    case gjsBevel:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
      break;
    case gjsRound:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      break;
    default:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      break;
  }
  // Measured from the vertex to the tip in half widths, which is the ratio cairo measures too.
  cairo_set_miter_limit(cr, std::max(1.0, Finite(S->MiterLimit) ? double(S->MiterLimit) : 1.0));
}

}  // namespace

// ---- TGfxGeometry ----------------------------------------------------------------------------------------------

TGfxPointF TGfxGeometry::Current() const {
  // The origin when there is no figure yet. After a closed figure this is the end of its last
  // segment and not its start: after AddRect it is the bottom left corner.
  if (FFigures.empty()) return {};
  const TFigure& f = FFigures.back();
  return f.Segments.empty() ? f.Start : f.Segments.back().P;
}

void TGfxGeometry::BeginFigure(TGfxPointF P, bool Filled) {
  // Beginning a figure while another is open ends that one without closing it, so at most the last
  // figure is ever open.
  if (FOpen) EndFigure(false);
  TFigure f;
  f.Start = P;
  f.Filled = Filled;
  FFigures.push_back(std::move(f));
  FOpen = true;
}

void TGfxGeometry::AddLine(TGfxPointF P) {
  // A segment added with no figure open starts one where the last segment ended, which makes the
  // figure list non-empty for the back() below.
  if (!FOpen) BeginFigure(Current());
  TSegment s;
  s.P = P;
  FFigures.back().Segments.push_back(s);
}

void TGfxGeometry::AddBezier(TGfxPointF C1, TGfxPointF C2, TGfxPointF P) {
  if (!FOpen) BeginFigure(Current());
  TSegment s;
  s.Curve = true;
  s.C1 = C1;
  s.C2 = C2;
  s.P = P;
  FFigures.back().Segments.push_back(s);
}

void TGfxGeometry::AddArc(TGfxPointF P, TGfxPointF Size, float RotationDegrees, bool Clockwise, bool LargeArc) {
  if (!FOpen) BeginFigure(Current());
  const TGfxPointF p0 = Current();
  // Through equal end points there are endless ellipses, so no arc is added at all.
  if (p0.X == P.X && p0.Y == P.Y) return;
  double rx = std::fabs(double(Size.X)), ry = std::fabs(double(Size.Y));
  // A radius of 0, or one that is not finite, leaves no ellipse to follow and the arc becomes a
  // straight line.
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return AddLine(P);
  // The centre form of the end-point arc (the usual conversion of an SVG arc).
  const double phi = double(RotationDegrees) * M_PI / 180, cp = std::cos(phi), sp = std::sin(phi);
  // Half the chord between the end points, turned into the ellipse's own axes, where the rotation
  // no longer matters.
  const double dx2 = (double(p0.X) - P.X) / 2, dy2 = (double(p0.Y) - P.Y) / 2;
  const double x1 = cp * dx2 + sp * dy2, y1 = -sp * dx2 + cp * dy2;
  // Above 1 the radii are too short to span the chord and both grow by the root of lambda. For end
  // points 100 apart and radii of 25, lambda is 2500 / 625 = 4, so the radii become 50 and the arc
  // is a half circle.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii have grown, the numerator is 0 in theory but can round to just below it, and
  // the root of that would be NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses of these radii pass through both points, with centres on opposite sides of the
  // chord; the sign picks the one that suits the wanted size and direction.
  if (LargeArc == Clockwise) coef = -coef;
  const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  const double cx = cp * cxp - sp * cyp + (double(p0.X) + P.X) / 2, cy = sp * cxp + cp * cyp + (double(p0.Y) + P.Y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  // The signed angle from start to end, at most half a turn either way. The two lines below add or
  // take off a full turn when its sign disagrees with the direction: -90 degrees asked for
  // clockwise becomes 270.
  double dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  if (Clockwise && dt < 0) dt += 2 * M_PI;
  if (!Clockwise && dt > 0) dt -= 2 * M_PI;
  // One cubic for each quarter turn or part of one, as a longer piece would stray from the
  // ellipse: 270 degrees takes 3. The small subtraction keeps an angle that rounds to just above a
  // whole number of quarters from costing one more.
  const int n = std::max(1, int(std::ceil(std::fabs(dt) / (M_PI / 2) - 1e-9)));
  // k is the control distance for one step on the unit circle; for a quarter turn it is 4/3 *
  // tan(22.5 degrees), about 0.5523, the value of kKappa.
  const double step = dt / n, k = 4.0 / 3 * std::tan(step / 4);
  // Maps a point of the unit circle, shifted by (ox, oy), to the ellipse: scaled by the radii,
  // rotated, then moved to the centre. The shifts passed below run along the tangent and give the
  // control points.
  auto pt = [&](double t, double ox, double oy) {
    const double ex = rx * (std::cos(t) + ox), ey = ry * (std::sin(t) + oy);
    return TGfxPointF{float(cx + cp * ex - sp * ey), float(cy + sp * ex + cp * ey)};
  };
  double t = t1;
  for (int i = 0; i < n; ++i) {
    const double t2 = t + step;
    const TGfxPointF c1 = pt(t, -k * std::sin(t), k * std::cos(t));
    const TGfxPointF c2 = pt(t2, k * std::sin(t2), -k * std::cos(t2));
    // The last piece ends on P itself and not on the computed point, so that rounding leaves no
    // gap before the next segment.
    AddBezier(c1, c2, i + 1 == n ? P : pt(t2, 0, 0));
    t = t2;
  }
}

void TGfxGeometry::EndFigure(bool Closed) {
  // Ending twice, or with nothing begun, changes nothing, so Closed of a finished figure is not
  // overwritten.
  if (!FOpen) return;
  FFigures.back().Closed = Closed;
  FOpen = false;
}

// With positive sides the corners run clockwise on a y-down surface, as the rounded rectangle and
// the ellipse do too. Overlapping shapes therefore unite under the winding rule and cut holes
// under the even-odd one.
void TGfxGeometry::AddRect(const TGfxRectF& R) {
  BeginFigure({R.X, R.Y});
  AddLine({R.Right(), R.Y});
  AddLine({R.Right(), R.Bottom()});
  AddLine({R.X, R.Bottom()});
  EndFigure(true);
}

void TGfxGeometry::AddRoundedRect(const TGfxRectF& R, float RadiusX, float RadiusY) {
  // Each radius is held to half its side: radii of 30 on a 100 x 40 rectangle become 30 and 20. If
  // either is 0 there are no corners to round and a plain rectangle is added.
  const float rx = std::clamp(RadiusX, 0.f, std::fabs(R.Width) / 2),
              ry = std::clamp(RadiusY, 0.f, std::fabs(R.Height) / 2);
  if (!(rx > 0) || !(ry > 0)) return AddRect(R);
  const float l = R.X, t = R.Y, r = R.Right(), b = R.Bottom(), kx = rx * kKappa, ky = ry * kKappa;
  BeginFigure({l + rx, t});
  AddLine({r - rx, t});
  AddBezier({r - rx + kx, t}, {r, t + ry - ky}, {r, t + ry});
  AddLine({r, b - ry});
  AddBezier({r, b - ry + ky}, {r - rx + kx, b}, {r - rx, b});
  AddLine({l + rx, b});
  AddBezier({l + rx - kx, b}, {l, b - ry + ky}, {l, b - ry});
  AddLine({l, t + ry});
  AddBezier({l, t + ry - ky}, {l + rx - kx, t}, {l + rx, t});
  EndFigure(true);
}

void TGfxGeometry::AddEllipse(TGfxPointF C, float rx, float ry) {
  // Four quarter curves from the rightmost point round and back; the closing joins the ends so
  // that a stroke has a join there and no caps.
  const float kx = rx * kKappa, ky = ry * kKappa;
  BeginFigure({C.X + rx, C.Y});
  AddBezier({C.X + rx, C.Y + ky}, {C.X + kx, C.Y + ry}, {C.X, C.Y + ry});
  AddBezier({C.X - kx, C.Y + ry}, {C.X - rx, C.Y + ky}, {C.X - rx, C.Y});
  AddBezier({C.X - rx, C.Y - ky}, {C.X - kx, C.Y - ry}, {C.X, C.Y - ry});
  AddBezier({C.X + kx, C.Y - ry}, {C.X + rx, C.Y - ky}, {C.X + rx, C.Y});
  EndFigure(true);
}

TGfxRectF TGfxGeometry::Bounds(const TGfxMatrix* M) const {
  // Points are transformed before the extremes are taken, which gives the tight box of the
  // transformed outline and not the larger box round a transformed box. Figures that are not
  // filled count as well, and stroke widths do not.
  const TGfxMatrix m = M ? *M : TGfxMatrix();
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (const auto& f : FFigures) {
    TGfxPointF prev = m.Apply(f.Start);
    x0 = std::min(x0, double(prev.X)), x1 = std::max(x1, double(prev.X));
    y0 = std::min(y0, double(prev.Y)), y1 = std::max(y1, double(prev.Y));
    for (const auto& s : f.Segments) {
      const TGfxPointF p = m.Apply(s.P);
      if (s.Curve) {
        const TGfxPointF a = m.Apply(s.C1), b = m.Apply(s.C2);
        CubicExtremes(prev.X, a.X, b.X, p.X, x0, x1);
        CubicExtremes(prev.Y, a.Y, b.Y, p.Y, y0, y1);
      } else {
        x0 = std::min(x0, double(p.X)), x1 = std::max(x1, double(p.X));
        y0 = std::min(y0, double(p.Y)), y1 = std::max(y1, double(p.Y));
      }
      prev = p;
    }
  }
  // Still inverted when no figure contributed a point, and then the result is an empty rectangle.
  if (!(x0 <= x1) || !(y0 <= y1)) return {};
  return {float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
}

// Changes the stored points for good, unlike the matrix given to Bounds or the hit tests. A figure
// still open goes on from its transformed end point.
void TGfxGeometry::Transform(const TGfxMatrix& M) {
  for (auto& f : FFigures) {
    f.Start = M.Apply(f.Start);
    for (auto& s : f.Segments) {
      s.P = M.Apply(s.P);
      s.C1 = M.Apply(s.C1);
      s.C2 = M.Apply(s.C2);
    }
  }
}

namespace {

// A context on a one-pixel scratch surface for the hit tests.
struct THitContext {
  // One pixel is enough, because cairo's in-fill and in-stroke tests ignore the surface's size and
  // the clip. S stands before Cr since members are made in this order and the context needs the
  // surface.
  TCairoSurfacePtr S{cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)};
  TCairoPtr Cr{cairo_create(S.get())};
};

}  // namespace

// P is given in the geometry's own space: the matrix moves both the figures and the point, so the
// tolerance is measured after the transform. Anything not finite counts as not contained.
bool TGfxGeometry::FillContainsPoint(TGfxPointF P, float Tolerance, const TGfxMatrix* M) const {
  if (!FinitePoint(P) || !GeometryFinite(*this)) return false;
  THitContext h;
  cairo_set_tolerance(h.Cr.get(), std::max(0.01f, Finite(Tolerance) ? Tolerance : 0.1f));
  cairo_set_fill_rule(h.Cr.get(), FillMode == ggfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  AppendGeometry(h.Cr.get(), *this, M ? *M : TGfxMatrix(), true);
  const TGfxPointF q = M ? M->Apply(P) : P;
  return cairo_in_fill(h.Cr.get(), q.X, q.Y);
}

// The outline is tested as a solid stroke without a style, and figures that are not filled take
// part. For a width of 0.2 a tolerance of 0.1 is lowered to 0.05.
bool TGfxGeometry::StrokeContainsPoint(TGfxPointF P, float Width, float Tolerance, const TGfxMatrix* M) const {
  if (!FinitePoint(P) || !GeometryFinite(*this) || !Finite(Width) || !(Width > 0)) return false;
  THitContext h;
  // cairo's stroker loses a stroke thinner than its tolerance altogether: the outline is flattened no coarser
  // than a quarter of the width.
  cairo_set_tolerance(h.Cr.get(), std::clamp(Finite(Tolerance) ? Tolerance : 0.1f, 0.01f, std::max(0.01f, Width / 4)));
  cairo_set_line_width(h.Cr.get(), Width);
  AppendGeometry(h.Cr.get(), *this, M ? *M : TGfxMatrix(), false);
  const TGfxPointF q = M ? M->Apply(P) : P;
  return cairo_in_stroke(h.Cr.get(), q.X, q.Y);
}

// ---- TGfxRenderTarget ------------------------------------------------------------------------------------------

struct TGfxRenderTarget::TImpl {
  // One entry for each cairo_save that a push has made. A default entry is an axis-aligned clip;
  // the other fields matter only for layers.
  struct TPushed {
    bool Layer = false;
    bool AsClip = false;  // a layer of a geometric mask alone, carried out as a clip (no group to compose)
    TGfxLayerParameters Params;
    // PopLayer maps the mask with this one, because the world transform may have been changed
    // since the push.
    TGfxMatrix Transform;  // of the push
  };
  TCairoSurfacePtr Surface;
  TCairoPtr Cr;
  TGfxMatrix World;
  TGfxAntialiasMode Antialias = gaaPerPrimitive;
  std::vector<TPushed> Stack;
  std::vector<TGfxRect> ClipRects;
  // Tells an empty list of clip rectangles, under which nothing can be drawn, from no list at all.
  bool HasClipRects = false;

  cairo_t* cr() const { return Cr.get(); }

  // The device mapping of user space: the world transform, then the area's offset.
  TGfxMatrix Device(const TGfxMatrix& M, const TGfxRect& Area) const {
    // The offset comes last so that the world transform does not scale it: with the area at (20,
    // 10) and a world scale of 2, the user point (5, 5) lands on pixel (30, 20).
    return M.Append(TGfxMatrix::Translation(float(Area.Left), float(Area.Top)));
  }

  // Gets the context ready for a drawing call in user space; false when it must draw nothing.
  bool Ready(const TGfxRect& Area) {
    // A matrix without an inverse would put the cairo context in an error state that spoils all
    // later drawing, so such a call is dropped here.
    if (!Cr || !World.IsInvertible()) return false;
    const cairo_matrix_t m = ToCairo(Device(World, Area));
    // Everything a clip, a layer or an earlier call may have changed is set again, and any path
    // left over is discarded. So Ready has to run before the path is built and before a different
    // fill rule is chosen.
    cairo_set_matrix(cr(), &m);
    cairo_new_path(cr());
    cairo_set_antialias(cr(), Antialias == gaaAliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_operator(cr(), CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr(), CAIRO_FILL_RULE_WINDING);
    return true;
  }

  // Fills or strokes the current path with the brush.
  void Paint(const TGfxRtBrush& B, bool Stroke, float Width, const TGfxStrokeStyle* Style) {
    TCairoSurfacePtr keep;
    TCairoPatternPtr p = PatternFor(B, keep);
    // A brush that paints nothing still has to use up the path, as a fill or stroke would have
    // done.
    if (!p) return cairo_new_path(cr());
    // Before the extents are taken below, since they depend on the width, the caps and the joins
    // set here.
    if (Stroke) ApplyStroke(cr(), Width, Style);
    const double opacity = std::clamp(double(B.Opacity), 0.0, 1.0);
    if (!PaintsWithExtraOpacity(B)) {
      cairo_set_source(cr(), p.get());
      Stroke ? cairo_stroke(cr()) : cairo_fill(cr());
      return;
    }
    // A bitmap at an opacity: a fill clips to its path and paints; a stroke goes through a group no larger than
    // the stroke.
    cairo_save(cr());
    if (!Stroke) {
      cairo_clip(cr());
      cairo_set_source(cr(), p.get());
      cairo_paint_with_alpha(cr(), opacity);
    } else {
      double x1, y1, x2, y2;
      cairo_stroke_extents(cr(), &x1, &y1, &x2, &y2);
      // The path is copied because clipping to the stroke's bounds consumes the current one. The
      // stroke is then drawn at full strength into a group, and the opacity is applied once to the
      // finished result.
      cairo_path_t* path = cairo_copy_path(cr());
      cairo_new_path(cr());
      cairo_rectangle(cr(), x1, y1, x2 - x1, y2 - y1);
      cairo_clip(cr());
      cairo_append_path(cr(), path);
      cairo_path_destroy(path);
      cairo_push_group(cr());
      cairo_set_source(cr(), p.get());
      cairo_stroke(cr());
      cairo_pop_group_to_source(cr());
      cairo_paint_with_alpha(cr(), opacity);
    }
    cairo_restore(cr());
  }
};

TGfxRenderTarget::TGfxRenderTarget() : FImpl(std::make_unique<TImpl>()) {}
TGfxRenderTarget::~TGfxRenderTarget() = default;

// With K = 3 the first two EndDraw calls on hooked targets answer gdrOk and the third
// gdrRecreateTarget; 0 or less turns the countdown off.
void TGfxRenderTarget::SetRecreateTargetHook(int K) { gRecreateCountdown.store(std::max(0, K)); }

void TGfxRenderTarget::BindSurface(TGfxSurface* Surface, const TGfxRect& Area, const std::vector<TGfxRect>* ClipRects) {
  // An open context still draws to the old surface, so it is finished before the new one is taken.
  // The clip rectangles are copied, but the surface is kept by pointer and must outlive the
  // drawing.
  if (FImpl->Cr) EndDraw();
  FSurface = Surface;
  FArea = Area;
  FImpl->HasClipRects = ClipRects != nullptr;
  FImpl->ClipRects = ClipRects ? *ClipRects : std::vector<TGfxRect>();
}

bool TGfxRenderTarget::Drawing() const { return FImpl->Cr != nullptr; }

void TGfxRenderTarget::BeginDraw() {
  if (FImpl->Cr) EndDraw();
  FImpl->Stack.clear();
  // Without pixels no context is made, and the drawing calls, pushes and pops then do nothing. The
  // world transform and the antialias mode carry over from the frame before.
  if (!FSurface || FSurface->Empty()) return;
  FImpl->Surface = WrapSurface(*FSurface);
  FImpl->Cr.reset(cairo_create(FImpl->Surface.get()));
  cairo_t* cr = FImpl->cr();
  // The new context has the identity matrix, so the area and the clip rectangles are both in
  // surface pixels; the rectangles are not relative to the area.
  const TGfxRect area = IntersectRect(FArea, FSurface->Bounds());
  cairo_rectangle(cr, area.Left, area.Top, area.Width(), area.Height());
  cairo_clip(cr);
  if (FImpl->HasClipRects) {
    // The rectangles go into one path and so clip to their union; clipping to them one after
    // another would leave only their intersection.
    for (const TGfxRect& r : FImpl->ClipRects)
      if (!r.IsEmpty()) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
  }
}

TGfxDrawResult TGfxRenderTarget::EndDraw() {
  if (FImpl->Cr) {
    while (!FImpl->Stack.empty()) Pop();
    // Layers left open were composed by the pops above; now the context is released and the flush
    // brings the finished drawing into the surface's pixels.
    FImpl->Cr.reset();
    cairo_surface_flush(FImpl->Surface.get());
    FImpl->Surface.reset();
  }
  if (!FHooked) return gdrOk;
  int k = gRecreateCountdown.load();
  // A failed exchange reloads k, so two targets ending at once never take the same step.
  // Afterwards k is the value before the step, and 1 means that this call brought the countdown to
  // 0.
  while (k > 0 && !gRecreateCountdown.compare_exchange_weak(k, k - 1)) {
  }
  return k == 1 ? gdrRecreateTarget : gdrOk;
}

void TGfxRenderTarget::SetTransform(const TGfxMatrix& M) { FImpl->World = M; }
const TGfxMatrix& TGfxRenderTarget::Transform() const { return FImpl->World; }
void TGfxRenderTarget::SetAntialiasMode(TGfxAntialiasMode Mode) { FImpl->Antialias = Mode; }
TGfxAntialiasMode TGfxRenderTarget::AntialiasMode() const { return FImpl->Antialias; }
size_t TGfxRenderTarget::PushedCount() const { return FImpl->Stack.size(); }

void TGfxRenderTarget::Pop() {
  if (FImpl->Stack.empty()) return;
  // The top entry decides which pop runs, as each of the two does nothing on an entry of the other
  // kind.
  FImpl->Stack.back().Layer ? PopLayer() : PopAxisAlignedClip();
}

void TGfxRenderTarget::PushAxisAlignedClip(const TGfxRectF& R, TGfxAntialiasMode Mode) {
  if (!FImpl->Cr) return;
  cairo_t* cr = FImpl->cr();
  // Saved and recorded before the rectangle is even examined: a clip that turns out empty still
  // needs its entry, or the caller's matching pop would undo another one.
  cairo_save(cr);
  FImpl->Stack.push_back({});
  // The bounds below are computed in device pixels, so the context must not transform them again.
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  // The rectangle's device bounds (a rotation clips to the bounds of the turned rectangle).
  const TGfxMatrix d = FImpl->Device(FImpl->World, FArea);
  double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
  for (TGfxPointF c : {TGfxPointF{R.X, R.Y}, TGfxPointF{R.Right(), R.Y}, TGfxPointF{R.X, R.Bottom()},
                       TGfxPointF{R.Right(), R.Bottom()}}) {
    const TGfxPointF p = d.Apply(c);
    l = std::min(l, double(p.X)), r = std::max(r, double(p.X));
    t = std::min(t, double(p.Y)), b = std::max(b, double(p.Y));
  }
  if (!FiniteRect(R) || !std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b) || !(r > l) ||
      !(b > t)) {
    // A rectangle without area, or with an edge that is not finite, clips everything away until
    // the pop.
    cairo_rectangle(cr, 0, 0, 0, 0);
  } else if (Mode == gaaAliased) {
    // A pixel is inside when its centre is.
    auto snap = [](double v) { return std::clamp(std::ceil(v - 0.5), -1e7, 1e7); };
    // Edges from 10.2 to 20.7 snap to 10 and 21, which keeps pixels 10 to 20, whose centres run
    // from 10.5 to 20.5.
    cairo_rectangle(cr, snap(l), snap(t), snap(r) - snap(l), snap(b) - snap(t));
  } else {
    l = std::clamp(l, -1e7, 1e7), t = std::clamp(t, -1e7, 1e7), r = std::clamp(r, -1e7, 1e7),
    b = std::clamp(b, -1e7, 1e7);
    cairo_rectangle(cr, l, t, r - l, b - t);
  }
  // An earlier drawing call may have left antialiasing off in the context; here Mode alone
  // decides, and the aliased case has whole-pixel edges already.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_clip(cr);
}

void TGfxRenderTarget::PopAxisAlignedClip() {
  if (!FImpl->Cr || FImpl->Stack.empty() || FImpl->Stack.back().Layer) return;
  FImpl->Stack.pop_back();
  cairo_restore(FImpl->cr());
}

void TGfxRenderTarget::PushLayer(const TGfxLayerParameters& P) {
  if (!FImpl->Cr) return;
  cairo_t* cr = FImpl->cr();
  // Comes before the clip to the content bounds, so that the restore in PopLayer takes that clip
  // away too.
  cairo_save(cr);
  TImpl::TPushed e;
  e.Layer = true;
  e.Params = P;
  e.Transform = FImpl->World;
  // The content bounds clip the layer from the start, so that its group and mask cover only them.
  const TGfxMatrix d = FImpl->Device(FImpl->World, FArea);
  if (FiniteRect(P.ContentBounds) && d.IsInvertible()) {
    const cairo_matrix_t m = ToCairo(d);
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    cairo_rectangle(cr, P.ContentBounds.X, P.ContentBounds.Y, P.ContentBounds.Width, P.ContentBounds.Height);
    cairo_clip(cr);
  }
  // A layer that only masks by geometry at full opacity shows what a clip by that geometry shows.
  if (P.GeometricMask && !P.OpacityBrush && P.Opacity >= 1 && P.MaskTransform.IsInvertible() && d.IsInvertible()) {
    // Spares the group and the mask surface: what is drawn goes straight to the target, and the
    // pop has only a restore to do.
    e.AsClip = true;
    if (GeometryFinite(*P.GeometricMask)) {
      // The mask's own transform applies first and then the mapping in force at the push, so the
      // mask moves with the layer.
      const cairo_matrix_t mm = ToCairo(P.MaskTransform.Append(d));
      cairo_set_matrix(cr, &mm);
      cairo_new_path(cr);
      cairo_set_antialias(cr, P.MaskAntialiasMode == gaaAliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
      cairo_set_fill_rule(cr,
                          P.GeometricMask->FillMode == ggfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      AppendGeometry(cr, *P.GeometricMask, TGfxMatrix(), true);
      // A mask without figures leaves the path empty; the rectangle of no size makes the clip shut
      // everything out.
      if (P.GeometricMask->Empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    } else {
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, 0, 0, 0, 0);
    }
    cairo_clip(cr);
    FImpl->Stack.push_back(std::move(e));
    return;
  }
  FImpl->Stack.push_back(std::move(e));
  // From here on drawing goes to a separate group, and the target is untouched until PopLayer
  // composes it. The mask and the opacity brush are read only then, so they must still be valid at
  // the pop.
  cairo_push_group(cr);
}

void TGfxRenderTarget::PopLayer() {
  // A call that does not match the top entry is ignored, which keeps the saves and restores of
  // cairo paired.
  if (!FImpl->Cr || FImpl->Stack.empty() || !FImpl->Stack.back().Layer) return;
  TImpl::TPushed e = std::move(FImpl->Stack.back());
  FImpl->Stack.pop_back();
  cairo_t* cr = FImpl->cr();
  if (e.AsClip) {
    cairo_restore(cr);
    return;
  }
  // Taking the group also brings back the state from before cairo_push_group, so the clips below
  // belong to the target again.
  TCairoPatternPtr content(cairo_pop_group(cr));
  const TGfxLayerParameters& P = e.Params;
  const TGfxMatrix d = FImpl->Device(e.Transform, FArea);
  // The mask in target pixels: the content bounds, the geometric mask and the opacity brush, times the opacity.
  TGfxRect area = FSurface ? IntersectRect(FArea, FSurface->Bounds()) : TGfxRect{};
  {
    // Only what the clips leave (the content bounds among them) needs a mask.
    double x1, y1, x2, y2;
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // Rounded outwards so that a pixel the clip covers only in part still gets its place in the
    // mask.
    const TGfxRect clip{int32_t(std::clamp(std::floor(x1), -1e7, 1e7)), int32_t(std::clamp(std::floor(y1), -1e7, 1e7)),
                        int32_t(std::clamp(std::ceil(x2), -1e7, 1e7)), int32_t(std::clamp(std::ceil(y2), -1e7, 1e7))};
    area = IntersectRect(area, clip);
  }
  if (!area.IsEmpty() && d.IsInvertible()) {
    // An alpha-only surface the size of what can show: a clip from (100, 50) to (300, 90) needs a
    // mask of 200 x 40. It starts out transparent, so whatever is not painted below hides the
    // layer there.
    TCairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height()));
    TCairoPtr m(cairo_create(mask.get()));
    // The same mapping as the target's, moved so that the area's top left pixel is the mask's
    // pixel (0, 0).
    const cairo_matrix_t dm = ToCairo(d.Append(TGfxMatrix::Translation(-float(area.Left), -float(area.Top))));
    cairo_set_matrix(m.get(), &dm);
    if (FiniteRect(P.ContentBounds)) {
      cairo_rectangle(m.get(), P.ContentBounds.X, P.ContentBounds.Y, P.ContentBounds.Width, P.ContentBounds.Height);
      cairo_clip(m.get());
    }
    bool visible = FiniteRect(P.ContentBounds);
    if (P.GeometricMask) {
      if (P.MaskTransform.IsInvertible() && GeometryFinite(*P.GeometricMask)) {
        const cairo_matrix_t mm =
            ToCairo(P.MaskTransform.Append(d).Append(TGfxMatrix::Translation(-float(area.Left), -float(area.Top))));
        cairo_set_matrix(m.get(), &mm);
        cairo_set_antialias(m.get(),
                            P.MaskAntialiasMode == gaaAliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_fill_rule(
            m.get(), P.GeometricMask->FillMode == ggfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        AppendGeometry(m.get(), *P.GeometricMask, TGfxMatrix(), true);
        cairo_clip(m.get());
        // The clip stays where it was laid down; the matrix goes back to the layer's user space
        // because the opacity brush is placed there and not in the mask's space.
        cairo_set_matrix(m.get(), &dm);
      } else {
        // A mask that cannot be drawn hides the whole layer and does not leave it unmasked.
        visible = false;
      }
    }
    const double opacity = std::clamp(Finite(P.Opacity) ? double(P.Opacity) : 0.0, 0.0, 1.0);
    if (visible) {
      TCairoSurfacePtr keep;
      // When a brush is given but makes no pattern, neither branch below paints, and the layer
      // does not show.
      TCairoPatternPtr brush = P.OpacityBrush ? PatternFor(*P.OpacityBrush, keep) : nullptr;
      if (brush) {
        cairo_set_source(m.get(), brush.get());
        // A bitmap brush's own opacity is not in its pattern and is multiplied in here; with 0.5
        // on the layer and 0.5 on the brush, the content shows at 0.25.
        cairo_paint_with_alpha(m.get(), opacity * (P.OpacityBrush->Kind == grbBitmap
                                                       ? std::clamp(double(P.OpacityBrush->Opacity), 0.0, 1.0)
                                                       : 1.0));
      } else if (!P.OpacityBrush) {
        // Only alpha is stored in the mask, so the colour is of no account.
        cairo_set_source_rgba(m.get(), 0, 0, 0, opacity);
        cairo_paint(m.get());
      }
    }
    m.reset();
    cairo_identity_matrix(cr);
    cairo_set_source(cr, content.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Paints the group through the mask at the area's place, in device pixels since the matrix is
    // the identity.
    cairo_mask_surface(cr, mask.get(), area.Left, area.Top);
  }
  // Undoes the save of PushLayer, even when nothing was composed.
  cairo_restore(cr);
}

void TGfxRenderTarget::Clear(TGfxColor Color) {
  if (!FImpl->Cr) return;
  cairo_t* cr = FImpl->cr();
  cairo_identity_matrix(cr);
  // Replaces the pixels, alpha included, where OVER would blend: a transparent colour erases. The
  // world transform has no say, but clips still hold, and inside a layer only its group is
  // cleared.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(cr, Color);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void TGfxRenderTarget::FillRectangle(const TGfxRectF& R, const TGfxRtBrush& Brush) {
  // Ready is asked last, so a refused call leaves the context as it was.
  if (!FiniteRect(R) || !FImpl->Ready(FArea)) return;
  cairo_rectangle(FImpl->cr(), R.X, R.Y, R.Width, R.Height);
  FImpl->Paint(Brush, false, 0, nullptr);
}

void TGfxRenderTarget::DrawRectangle(const TGfxRectF& R, const TGfxRtBrush& Brush, float Width,
                                     const TGfxStrokeStyle* Style) {
  if (!FiniteRect(R) || !Finite(Width) || !(Width > 0) || !FImpl->Ready(FArea)) return;
  cairo_rectangle(FImpl->cr(), R.X, R.Y, R.Width, R.Height);
  FImpl->Paint(Brush, true, Width, Style);
}

void TGfxRenderTarget::FillRoundedRectangle(const TGfxRectF& R, float RadiusX, float RadiusY,
                                            const TGfxRtBrush& Brush) {
  TGfxGeometry g;
  g.AddRoundedRect(R, RadiusX, RadiusY);
  FillGeometry(g, Brush);
}

void TGfxRenderTarget::DrawRoundedRectangle(const TGfxRectF& R, float RadiusX, float RadiusY, const TGfxRtBrush& Brush,
                                            float Width, const TGfxStrokeStyle* Style) {
  TGfxGeometry g;
  g.AddRoundedRect(R, RadiusX, RadiusY);
  DrawGeometry(g, Brush, Width, Style);
}

void TGfxRenderTarget::FillEllipse(TGfxPointF Center, float RadiusX, float RadiusY, const TGfxRtBrush& Brush) {
  TGfxGeometry g;
  g.AddEllipse(Center, RadiusX, RadiusY);
  FillGeometry(g, Brush);
}

void TGfxRenderTarget::DrawEllipse(TGfxPointF Center, float RadiusX, float RadiusY, const TGfxRtBrush& Brush,
                                   float Width, const TGfxStrokeStyle* Style) {
  TGfxGeometry g;
  g.AddEllipse(Center, RadiusX, RadiusY);
  DrawGeometry(g, Brush, Width, Style);
}

void TGfxRenderTarget::DrawLine(TGfxPointF P0, TGfxPointF P1, const TGfxRtBrush& Brush, float Width,
                                const TGfxStrokeStyle* Style) {
  if (!FinitePoint(P0) || !FinitePoint(P1) || !Finite(Width) || !(Width > 0) || !FImpl->Ready(FArea)) return;
  cairo_move_to(FImpl->cr(), P0.X, P0.Y);
  cairo_line_to(FImpl->cr(), P1.X, P1.Y);
  FImpl->Paint(Brush, true, Width, Style);
}

void TGfxRenderTarget::FillGeometry(const TGfxGeometry& G, const TGfxRtBrush& Brush) {
  if (!GeometryFinite(G) || !FImpl->Ready(FArea)) return;
  // Set after Ready, which puts the winding rule back on every call.
  cairo_set_fill_rule(FImpl->cr(), G.FillMode == ggfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  AppendGeometry(FImpl->cr(), G, TGfxMatrix(), true);
  FImpl->Paint(Brush, false, 0, nullptr);
}

void TGfxRenderTarget::DrawGeometry(const TGfxGeometry& G, const TGfxRtBrush& Brush, float Width,
                                    const TGfxStrokeStyle* Style) {
  if (!GeometryFinite(G) || !Finite(Width) || !(Width > 0) || !FImpl->Ready(FArea)) return;
  // A stroke has no use for the fill mode and follows every figure, filled or not.
  AppendGeometry(FImpl->cr(), G, TGfxMatrix(), false);
  FImpl->Paint(Brush, true, Width, Style);
}

void TGfxRenderTarget::DrawGlyphs(const uint16_t* Glyphs, const TGfxPointF* Positions, size_t Count,
                                  const TGfxFace& Face, float EmSize, const TGfxRtBrush& Brush) {
  // Only faces of this implementation carry a cairo face; any other kind draws nothing.
  const auto* face = dynamic_cast<const detail::TFaceImpl*>(&Face);
  if (!face || !face->CairoFace() || Count == 0 || !Glyphs || !Positions || !Finite(EmSize) || !(EmSize > 0) ||
      !FImpl->Ready(FArea))
    return;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(Count);
  // Glyphs numbered 0xFFFF or without a finite position are left out one by one and the rest of
  // the run is still drawn.
  for (size_t i = 0; i < Count; ++i)
    if (Glyphs[i] != 0xFFFF && Finite(Positions[i].X) && Finite(Positions[i].Y))
      glyphs.push_back({Glyphs[i], Positions[i].X, Positions[i].Y});
  if (glyphs.empty()) return;
  cairo_t* cr = FImpl->cr();
  detail::SetTextFontOptions(cr);
  cairo_set_font_face(cr, face->CairoFace());
  cairo_set_font_size(cr, EmSize);
  // A solid colour lets cairo render the text as glyphs. Other brushes take the outlines as a
  // path, because Paint works on the current path and can apply a bitmap's opacity to it.
  if (Brush.Kind == grbSolid) {
    TCairoSurfacePtr keep;
    TCairoPatternPtr p = PatternFor(Brush, keep);
    if (p) {
      cairo_set_source(cr, p.get());
      cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
  } else {
    cairo_glyph_path(cr, glyphs.data(), int(glyphs.size()));
    FImpl->Paint(Brush, false, 0, nullptr);
  }
  // Lets go of the face, so that the context does not hold it until the next text or the end of
  // the frame.
  cairo_set_font_face(cr, nullptr);
}

void TGfxRenderTarget::DrawBitmap(const TGfxBitmap& B, const TGfxRectF& Dest, float Opacity,
                                  TGfxBitmapInterpolation Mode, const TGfxRectF* SrcRect) {
  // Without a source rectangle the whole bitmap is taken. The source sides must be positive since
  // the scale divides by them, while a negative destination side mirrors the picture.
  const TGfxRectF src = SrcRect ? *SrcRect : TGfxRectF{0, 0, float(B.Width()), float(B.Height())};
  if (B.Pixels.Empty() || !FiniteRect(Dest) || !FiniteRect(src) || !Finite(Opacity) || src.Width <= 0 ||
      src.Height <= 0 || Dest.Width == 0 || Dest.Height == 0 || !FImpl->Ready(FArea))
    return;
  TCairoSurfacePtr s = WrapBitmap(B);
  if (!s) return;
  cairo_t* cr = FImpl->cr();
  cairo_save(cr);
  cairo_rectangle(cr, Dest.X, Dest.Y, Dest.Width, Dest.Height);
  // Clipped in destination units, before the matrix is changed, so that the paint below stops at
  // the rectangle's edges.
  cairo_clip(cr);
  cairo_translate(cr, Dest.X, Dest.Y);
  // The last call applies first: a source from x = 10, 20 wide, drawn to x = 100, 40 wide, scales
  // by 2, so source 10 lands on 100 and source 30 on 140.
  cairo_scale(cr, Dest.Width / src.Width, Dest.Height / src.Height);
  cairo_translate(cr, -src.X, -src.Y);
  cairo_set_source_surface(cr, s.get(), 0, 0);
  cairo_pattern_t* p = cairo_get_source(cr);
  // Past the bitmap's edge its border pixels repeat; otherwise smoothing would blend the rim with
  // transparency.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, Mode == gbiNearestNeighbor ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, std::clamp(double(Opacity), 0.0, 1.0));
  cairo_restore(cr);
}

TGfxSurface TGfxRenderTarget::CopyPixels(const TGfxRect& R) const {
  // The result has R's size whatever is available. R is relative to the area: with the area at x =
  // 20, R starting at -5 begins at surface x = 15, and the pixels from 20 on land at column 5.
  TGfxSurface out(std::max(0, R.Width()), std::max(0, R.Height()));
  if (!FSurface || out.Empty()) return out;
  // The pixels are read directly below, so cairo has to finish its pending drawing first. Content
  // of a layer still open is not in them yet.
  if (FImpl->Surface) cairo_surface_flush(FImpl->Surface.get());
  const TGfxRect src{R.Left + FArea.Left, R.Top + FArea.Top, R.Right + FArea.Left, R.Bottom + FArea.Top};
  const TGfxRect clipped = IntersectRect(IntersectRect(src, FArea), FSurface->Bounds());
  if (!clipped.IsEmpty()) out.CopyFrom(*FSurface, clipped, clipped.Left - src.Left, clipped.Top - src.Top);
  if (FImpl->Surface) cairo_surface_mark_dirty(FImpl->Surface.get());
  return out;
}

// ---- Blur ------------------------------------------------------------------------------------------------------

void GaussianBlur(TGfxSurface& S, float Sigma) {
  if (!(Sigma > 0) || !Finite(Sigma) || S.Empty()) return;
  const int w = S.Width(), h = S.Height();
  // Taps beyond the line all read its edge pixel: they are summed into two tail weights, so the work per pixel is
  // bounded by the line's length whatever the radius.
  const int radius = std::min(1 << 20, int(std::ceil(double(Sigma) * 3)));
  // No pixel of a line is further away than this. With a Sigma of 100 on a surface 50 x 50 the
  // radius is 300 but the reach only 50.
  const int reach = std::min(radius, std::max(w, h));
  const double twoSigma2 = 2.0 * double(Sigma) * Sigma;
  auto g = [&](int d) { return std::exp(-double(d) * d / twoSigma2); };
  // Summed over the full radius, including taps past the reach, so that all weights add up to 1
  // and an even area keeps its value.
  double total = g(0);
  for (int d = 1; d <= radius; ++d) total += 2 * g(d);
  std::vector<double> k(size_t(2 * reach + 1));
  for (int d = 0; d <= reach; ++d) k[size_t(reach + d)] = k[size_t(reach - d)] = g(d) / total;
  // tail[d]: the weight of every tap at distance d or more on one side, for d from 1 to reach + 1.
  std::vector<double> tail(size_t(reach + 2), 0.0);
  for (int d = reach + 1; d <= radius; ++d) tail[size_t(reach + 1)] += g(d) / total;
  // Summed from the far end inwards, each entry adding its own tap to the one beyond it; the entry
  // at reach + 1 already holds the taps no stored weight covers.
  for (int d = reach; d >= 1; --d) tail[size_t(d)] = tail[size_t(d + 1)] + k[size_t(reach + d)];
  std::vector<double> line(size_t(std::max(w, h)) * 4);
  // Blurs count lines of n pixels. Each line is copied out first, so writing results back in place
  // does not feed them into the pixels that follow.
  auto pass = [&](int n, int count, auto get, auto set) {
    for (int j = 0; j < count; ++j) {
      for (int i = 0; i < n; ++i) {
        const uint32_t p = get(i, j);
        for (int c = 0; c < 4; ++c) line[size_t(i) * 4 + size_t(c)] = double((p >> (8 * c)) & 0xFF);
      }
      for (int i = 0; i < n; ++i) {
        double acc[4] = {0, 0, 0, 0};
        const int lo = std::max(0, i - reach), hi = std::min(n - 1, i + reach);
        for (int at = lo; at <= hi; ++at) {
          const double kv = k[size_t(at - i + reach)];
          for (int c = 0; c < 4; ++c) acc[c] += line[size_t(at) * 4 + size_t(c)] * kv;
        }
        // The taps before the first pixel and after the last one.
        const double left = (i + 1 <= reach + 1) ? tail[size_t(i + 1)] : 0.0;
        // Pixel i has n - 1 - i neighbours after it, so the first tap past the end lies at
        // distance n - i. When that is beyond reach + 1, no tap leaves the line and the weight is
        // 0.
        const double right = (n - i <= reach + 1) ? tail[size_t(n - i)] : 0.0;
        for (int c = 0; c < 4; ++c) acc[c] += line[size_t(c)] * left + line[size_t(n - 1) * 4 + size_t(c)] * right;
        uint32_t out = 0;
        // Alpha is rounded first and caps the colours: each channel rounds by itself, and a
        // premultiplied colour must not exceed its alpha.
        const double a = std::clamp(std::nearbyint(acc[3]), 0.0, 255.0);
        for (int c = 0; c < 4; ++c) {
          const double v = std::clamp(std::nearbyint(acc[c]), 0.0, c == 3 ? 255.0 : a);
          out |= uint32_t(v) << (8 * c);
        }
        set(i, j, out);
      }
    }
  };
  // A Gaussian splits into a pass along the rows and one along the columns of the first one's
  // result, so the cost grows with the reach and not with its square.
  pass(
      w, h, [&](int i, int j) { return S.Pixel(i, j); }, [&](int i, int j, uint32_t v) { S.SetPixel(i, j, v); });
  pass(
      h, w, [&](int i, int j) { return S.Pixel(j, i); }, [&](int i, int j, uint32_t v) { S.SetPixel(j, i, v); });
}

}  // namespace ht::gfx
