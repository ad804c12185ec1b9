/*
 * Draws shapes, images and glyph runs through a cairo context that writes to a surface or a
 * recording. A drawing call goes through Prepare, which repairs the context after an error,
 * reapplies the clip when it has changed and sets matrix, antialiasing and operator; the call then
 * draws and ends with Finish. Settings wait in TState until Prepare reads them, so Save and
 * Restore only copy that struct. Clip paths are kept in device space and replayed when ClipDirty
 * is set, so code that changes State.Clip must set the flag too.
 */
#include "platform/gfx/graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/cairo_bridge.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/fonts_internal.h"
#include "platform/gfx/recording.h"

namespace ht::gfx {

using namespace detail;

// HasLine stays false, so SetSource derives the gradient line from Rect and Angle when the brush
// is used.
TGfxBrush TGfxBrush::LinearGradient(const TGfxRectF& R, float AAngle, std::vector<TGfxColorStop> AStops) {
  TGfxBrush b;
  b.Kind = gbkLinearGradient;
  b.Rect = R;
  b.Angle = AAngle;
  b.Stops = std::move(AStops);
  return b;
}

// Nothing is checked here; SetSource paints nothing when Stops is empty or the ellipse and
// transform together have no inverse.
TGfxBrush TGfxBrush::PathGradientEllipse(const TGfxRectF& R, const TGfxMatrix& ATransform, TGfxPointF ACenter,
                                         std::vector<TGfxColorStop> AStops) {
  TGfxBrush b;
  b.Kind = gbkPathGradient;
  b.Rect = R;
  b.Transform = ATransform;
  b.Center = ACenter;
  b.Stops = std::move(AStops);
  return b;
}

// Keeps only the pointer to the texture. Repeat stays true, so the picture tiles unless the caller
// clears it.
TGfxBrush TGfxBrush::TextureBrush(const TGfxSurface* ATexture, const TGfxMatrix& ATransform, float AOpacity) {
  TGfxBrush b;
  b.Kind = gbkTexture;
  b.Texture = ATexture;
  b.Transform = ATransform;
  b.Opacity = AOpacity;
  return b;
}

TGfxColorMatrix IdentityColorMatrix() {
  TGfxColorMatrix m{};
  // The diagonal of the row-major matrix: indexes 0, 6, 12, 18 and 24.
  for (int i = 0; i < 5; ++i) m[size_t(i * 5 + i)] = 1;
  return m;
}

// Leaves Image as it is and returns a new surface of the same size. The matrix applies to plain
// colours, so each pixel is unpremultiplied before it and premultiplied again after it.
TGfxSurface ApplyColorMatrix(const TGfxSurface& Image, const TGfxColorMatrix& M) {
  TGfxSurface out(Image.Width(), Image.Height());
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const uint32_t* src = Image.Row(y);
    uint32_t* dst = out.Row(y);
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TGfxColor c = UnpremultiplyPixel(src[x]);
      const float in[4] = {ColorRed(c) / 255.f, ColorGreen(c) / 255.f, ColorBlue(c) / 255.f, ColorAlpha(c) / 255.f};
      uint32_t ch[4];
      for (int k = 0; k < 4; ++k) {
        // The last row holds the constant part, so it starts the sum; the last column is not read.
        // With M[0] = 0.5, M[20] = 0.25 and zeros in the rest of that column, a red of 255 gives
        // 0.75 and is stored as 191.
        float v = M[size_t(20 + k)];
        for (int i = 0; i < 4; ++i) v += in[i] * M[size_t(i * 5 + k)];
        // A sum that is not finite becomes 0 before the clamp, because a NaN would pass through
        // the clamp into lround.
        ch[k] = static_cast<uint32_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f) * 255));
      }
      dst[x] = PremultiplyColor((ch[3] << 24) | (ch[0] << 16) | (ch[1] << 8) | ch[2]);
    }
  }
  return out;
}

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool FiniteRect(float x, float y, float w, float h) { return Finite(x) && Finite(y) && Finite(w) && Finite(h); }

// Whether a device path is one rectangle along the axes whose edges lie on the half pixel where the vector offset
// puts whole-pixel user coordinates (four corners, an optional closing repeat).
bool HalfPixelRect(const TGfxPath& P) {
  const std::vector<TGfxPointF>& pts = P.Points();
  if (pts.size() != 4 && !(pts.size() == 5 && pts[4].X == pts[0].X && pts[4].Y == pts[0].Y)) return false;
  // Floor makes this work below zero as well: -2.5 - (-3) = 0.5.
  const auto half = [](float v) { return v - std::floor(v) == 0.5f; };
  for (size_t i = 0; i < 4; ++i) {
    const TGfxPointF a = pts[i], b = pts[(i + 1) % 4];
    // Neighbouring corners must share an x or a y; one slanted edge rules the path out.
    if (a.X != b.X && a.Y != b.Y) return false;
    if (!half(a.X) || !half(a.Y)) return false;
  }
  return true;
}

bool PathFinite(const TGfxPath& P) {
  for (const TGfxPointF& p : P.Points())
    if (!Finite(p.X) || !Finite(p.Y)) return false;
  return true;
}

// Points go in under the context's current matrix, so the caller sets it first: the identity for
// clips, the user transform for strokes and fills. The current path is added to, not replaced.
void AppendPath(cairo_t* cr, const TGfxPath& P) {
  const auto& pts = P.Points();
  const auto& types = P.Types();
  for (size_t i = 0; i < pts.size(); ++i) {
    const uint8_t type = types[i] & gptTypeMask;
    if (type == gptStart) {
      cairo_move_to(cr, pts[i].X, pts[i].Y);
    } else if (type == gptBezier && i + 2 < pts.size()) {
      cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
      // Moves on to the end point of the curve, so the close flag tested below is the one on the
      // triple's last point.
      i += 2;
    } else {
      cairo_line_to(cr, pts[i].X, pts[i].Y);
    }
    if (types[i] & gptCloseSubpath) cairo_close_path(cr);
  }
}

// Stroke asks this before insetting, since only closed figures have an inside. An empty path
// counts as not closed.
bool AllFiguresClosed(const TGfxPath& P) {
  const auto& types = P.Types();
  if (types.empty()) return false;
  for (size_t i = 0; i < types.size(); ++i) {
    const bool last = i + 1 == types.size() || (types[i + 1] & gptTypeMask) == gptStart;
    if (last && !(types[i] & gptCloseSubpath)) return false;
  }
  return true;
}

// Anchor caps are drawn like their plain forms. Triangle, diamond and arrow caps match neither
// this test nor the next, so Stroke ends them flat.
bool IsSquareCap(TGfxLineCap c) { return c == glcSquare || c == glcSquareAnchor; }
bool IsRoundCap(TGfxLineCap c) { return c == glcRound || c == glcRoundAnchor; }

cairo_filter_t FilterFor(TGfxInterpolationMode m) {
  switch (m) {
    case gimNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case gimHighQuality:
    case gimBicubic:
    case gimHighQualityBicubic: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

// Open figures whose ends carry a square cap get their end points moved out by half the width along the figure,
// so that one cairo cap style (butt) serves caps that differ between the two ends.
TGfxPath ExtendSquareEnds(const TGfxPath& P, bool Start, bool End, float Half) {
  // pts is a copy whose ends get moved, while types refers into out, so out has to live until
  // AddRaw has read both.
  TGfxPath out(P);
  auto pts = out.Points();
  const auto& types = out.Types();
  // Moves point at away from point from. With Half = 2, a line from (0, 0) to (10, 0) becomes (-2,
  // 0) to (12, 0). Points that coincide give no direction and stay put.
  auto extend = [&](size_t at, size_t from) {
    const double dx = double(pts[at].X) - pts[from].X, dy = double(pts[at].Y) - pts[from].Y;
    const double len = std::hypot(dx, dy);
    if (len > 0) pts[at] = {float(pts[at].X + dx / len * Half), float(pts[at].Y + dy / len * Half)};
  };
  size_t first = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    const bool last = i + 1 == types.size() || (types[i + 1] & gptTypeMask) == gptStart;
    if (!last) continue;
    // Closed figures have no ends to extend, and a figure of one point has no direction.
    if (!(types[i] & gptCloseSubpath) && i > first) {
      if (Start) {
        // Points equal to the end, such as a control point lying on it, give no direction, so the
        // nearest different one is sought.
        size_t k = first + 1;
        while (k < i && pts[k].X == pts[first].X && pts[k].Y == pts[first].Y) ++k;
        extend(first, k);
      }
      if (End) {
        // On a two-point line the start may have moved already, but it moved along the line, so
        // the direction still holds.
        size_t k = i - 1;
        while (k > first && pts[k].X == pts[i].X && pts[k].Y == pts[i].Y) --k;
        extend(i, k);
      }
    }
    first = i + 1;
  }
  TGfxPath result(P.FillMode());
  result.AddRaw(pts.data(), types.data(), pts.size());
  return result;
}

}  // namespace

struct TGfxGraphics::TImpl {
  // What Save stores and Restore brings back. Region and the cairo objects stay outside, as they
  // belong to the target for the life of the object.
  struct TState {
    TGfxMatrix World;
    // The visible area is the intersection of these paths. No entries means no limit beyond
    // Region, while an entry without points hides everything.
    std::vector<TGfxPath> Clip;  // device space
    TGfxSmoothingMode Smoothing = gsmNone;
    TGfxCompositingMode Compositing = gcmSourceOver;
    TGfxInterpolationMode Interpolation = gimDefault;
    TGfxPixelOffsetMode PixelOffset = gpoNone;
  };

  TGfxSurface* Surface = nullptr;
  TCairoSurfacePtr CairoSurface;
  TCairoPtr Cr;
  // Unset means the target sets no limit; set but empty means nothing may be drawn.
  std::optional<std::vector<TGfxRect>> Region;
  TState State;
  std::vector<std::pair<uint32_t, TState>> Saved;
  uint32_t NextToken = 1;
  bool ClipDirty = true;

  bool Usable() const { return Cr != nullptr; }

  void Recover() {
    // cairo's errors are sticky; a fresh context lets the calls that follow draw.
    if (Cr && cairo_status(Cr.get()) != CAIRO_STATUS_SUCCESS) {
      Cr.reset(cairo_create(CairoSurface.get()));
      // A new context starts without a clip, so the stored one has to be applied again. This is
      // why Prepare calls Recover before ApplyClip.
      ClipDirty = true;
    }
  }

  TGfxMatrix DeviceMatrix(bool Vector) const {
    // Appended after World, the shift is half a device pixel at any scale: x = 3 under a scale of
    // 2 lands on 6.5. Without scaling, a line one unit wide at x = 3 then covers exactly the pixel
    // column from 3 to 4.
    if (Vector && State.PixelOffset == gpoNone) return State.World.Append(TGfxMatrix::Translation(0.5f, 0.5f));
    return State.World;
  }

  void ApplyClip() {
    if (!ClipDirty) return;
    cairo_t* cr = Cr.get();
    // cairo_clip can only shrink the clip, so a changed one is rebuilt from nothing.
    cairo_reset_clip(cr);
    // Region and the stored paths are already in device space; another matrix here would transform
    // them a second time.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    if (Region) {
      for (const TGfxRect& r : *Region) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      if (Region->empty()) cairo_rectangle(cr, 0, 0, 0, 0);
      // The winding rule joins rectangles that overlap; the even-odd rule would cut holes where
      // two of them meet.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
    }
    for (const TGfxPath& p : State.Clip) {
      // A rectangle of whole user pixels clips whole pixels, as the regions of GDI+ do: the vector offset puts its
      // edges on half pixels, where an anti-aliased edge would leave half-covered columns and rows.
      cairo_set_antialias(cr, HalfPixelRect(p) ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
      AppendPath(cr, p);
      if (p.PointCount() == 0) cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_set_fill_rule(cr, p.FillMode() == gfmWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      // Each cairo_clip intersects with the clip so far and also empties the current path, ready
      // for the next one.
      cairo_clip(cr);
    }
    ClipDirty = false;
  }

  // Gets the context ready for a drawing call; false when the call must draw nothing.
  bool Prepare(bool Vector) {
    if (!Usable()) return false;
    Recover();
    ApplyClip();
    // ApplyClip leaves its own matrix, fill rule and antialiasing behind, so the settings of the
    // drawing call must come after it.
    const TGfxMatrix m = DeviceMatrix(Vector);
    // Setting a matrix without an inverse would put the context into an error state, so such a
    // transform draws nothing.
    if (!m.IsInvertible()) return false;
    const cairo_matrix_t cm = ToCairo(m);
    cairo_set_matrix(Cr.get(), &cm);
    cairo_new_path(Cr.get());
    cairo_set_antialias(Cr.get(), State.Smoothing == gsmAntiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(Cr.get(), State.Compositing == gcmSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    return true;
  }

  // Drops a path that was never drawn, as when a brush had no usable source, and clears an error
  // before the next call.
  void Finish() {
    cairo_new_path(Cr.get());
    Recover();
  }

  // Device must already be in device space, so a later SetTransform does not move the clip.
  // Replace discards the earlier paths but not Region, which ApplyClip always puts back.
  void AddClip(TGfxPath Device, bool Replace) {
    if (Replace) State.Clip.clear();
    State.Clip.push_back(std::move(Device));
    ClipDirty = true;
  }

  // A user-space path in device space (through the transform of the moment and the pixel offset); an empty path,
  // which clips everything, when that cannot be done.
  TGfxPath ToDevice(const TGfxPath& P) const {
    // Clips take the same half-pixel offset as strokes and fills, so a clip and a shape with equal
    // coordinates line up.
    const TGfxMatrix m = DeviceMatrix(true);
    if (!m.IsInvertible() || !PathFinite(P)) return TGfxPath();
    TGfxPath d(P);
    d.Transform(m);
    return d;
  }

  // The brush as cairo's source, locked to the current user space. False when it paints nothing.
  bool SetSource(const TGfxBrush& B) {
    cairo_t* cr = Cr.get();
    switch (B.Kind) {
      case gbkSolid:
        SetSourceColor(cr, B.Color);
        return true;
      case gbkLinearGradient: {
        // Without stops the brush falls back to its plain colour.
        if (B.Stops.empty()) {
          SetSourceColor(cr, B.Color);
          return true;
        }
        TCairoPatternPtr p;
        if (B.HasLine) {
          if (!Finite(B.LineStart.X) || !Finite(B.LineStart.Y) || !Finite(B.LineEnd.X) || !Finite(B.LineEnd.Y) ||
              !B.Transform.IsInvertible())
            return false;
          p.reset(cairo_pattern_create_linear(B.LineStart.X, B.LineStart.Y, B.LineEnd.X, B.LineEnd.Y));
          // A cairo pattern matrix leads from user space to pattern space, the opposite way to the
          // brush's Transform, hence the inverse.
          const cairo_matrix_t m = ToCairo(B.Transform.Inverted());
          cairo_pattern_set_matrix(p.get(), &m);
        } else {
          if (!FiniteRect(B.Rect.X, B.Rect.Y, B.Rect.Width, B.Rect.Height) || !Finite(B.Angle)) return false;
          const double a = B.Angle * M_PI / 180.0, dx = std::cos(a), dy = std::sin(a);
          const double cx = B.Rect.X + B.Rect.Width / 2.0, cy = B.Rect.Y + B.Rect.Height / 2.0;
          // Half the extent of Rect along the gradient direction. A 100 x 50 rectangle gives 50 at
          // 0 degrees, 25 at 90 and about 53 at 45, which puts the end colours on the outermost
          // corners.
          const double half = (std::fabs(B.Rect.Width * dx) + std::fabs(B.Rect.Height * dy)) / 2.0;
          p.reset(cairo_pattern_create_linear(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half));
        }
        for (const auto& s : B.Stops)
          cairo_pattern_add_color_stop_rgba(p.get(), std::clamp(s.Position, 0.f, 1.f), ColorRed(s.Color) / 255.0,
                                            ColorGreen(s.Color) / 255.0, ColorBlue(s.Color) / 255.0,
                                            ColorAlpha(s.Color) / 255.0);
        cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p.get());
        return true;
      }
      case gbkPathGradient: {
        if (B.Stops.empty()) return false;
        const double rx = B.Rect.Width / 2.0, ry = B.Rect.Height / 2.0;
        // Unit circle -> ellipse -> the brush's transform.
        const TGfxMatrix toUser = TGfxMatrix{float(rx), 0, 0, float(ry), float(B.Rect.X + rx), float(B.Rect.Y + ry)}
                                      .Append(B.Transform);
        if (!toUser.IsInvertible() || !Finite(B.Center.X) || !Finite(B.Center.Y)) return false;
        // In unit space the ellipse is the circle of radius 1 round the origin, so one radial
        // pattern serves any size or rotation.
        const TGfxMatrix toUnit = toUser.Inverted();
        // With Rect (0, 0, 100, 50), no transform and Center (75, 25), the focus becomes (0.5, 0).
        TGfxPointF f = toUnit.Apply(B.Transform.Apply(B.Center));
        const double fl = std::hypot(f.X, f.Y);
        // The focus must lie inside the circle for the gradient to cover the whole disc, so one on
        // or beyond the rim is pulled just within it.
        if (fl > 0.999) f = {float(f.X / fl * 0.999), float(f.Y / fl * 0.999)};
        // Pattern offsets run from the centre point (0) to the rim (1): the reverse of the stop positions.
        TCairoPatternPtr p(cairo_pattern_create_radial(f.X, f.Y, 0, 0, 0, 1));
        // Walking backwards keeps the offsets ascending after the reversal: stops at 0.25 and 1
        // are added as 0 and then 0.75.
        for (auto it = B.Stops.rbegin(); it != B.Stops.rend(); ++it)
          cairo_pattern_add_color_stop_rgba(p.get(), 1.0 - std::clamp(it->Position, 0.f, 1.f),
                                            ColorRed(it->Color) / 255.0, ColorGreen(it->Color) / 255.0,
                                            ColorBlue(it->Color) / 255.0, ColorAlpha(it->Color) / 255.0);
        // Keeps the area outside the ellipse unpainted.
        cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_NONE);
        const cairo_matrix_t m = ToCairo(toUnit);
        cairo_pattern_set_matrix(p.get(), &m);
        cairo_set_source(cr, p.get());
        return true;
      }
      case gbkTexture: {
        if (!B.Texture || B.Texture->Empty() || !B.Transform.IsInvertible()) return false;
        TCairoSurfacePtr s = WrapSurface(*B.Texture);
        // The pattern holds its own reference to the wrapper, so s may go out of scope before the
        // fill.
        TCairoPatternPtr p(cairo_pattern_create_for_surface(s.get()));
        cairo_pattern_set_extend(p.get(), B.Repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
        cairo_pattern_set_filter(p.get(), FilterFor(State.Interpolation));
        const cairo_matrix_t m = ToCairo(B.Transform.Inverted());
        cairo_pattern_set_matrix(p.get(), &m);
        cairo_set_source(cr, p.get());
        return true;
      }
    }
    return false;
  }

  // Fills what AppendPath calls put in the context (already in the context as the current path).
  void FillCurrent(const TGfxBrush& B, TGfxFillMode Mode) {
    cairo_t* cr = Cr.get();
    cairo_set_fill_rule(cr, Mode == gfmWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // The path stays in the context when nothing is painted; the caller's Finish removes it.
    if (!SetSource(B)) return;
    if (B.Kind == gbkTexture && B.Opacity < 1) {
      if (!(B.Opacity > 0)) return;
      // cairo_fill takes no opacity, so the path becomes a temporary clip and the texture is
      // painted through it. The restore takes that clip off again.
      cairo_save(cr);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, B.Opacity);
      cairo_restore(cr);
    } else {
      cairo_fill(cr);
    }
  }

  void Stroke(const TGfxPen& Pen, const TGfxPath& Path) {
    if (Path.PointCount() == 0 || !PathFinite(Path) || !Finite(Pen.Width) || !Finite(Pen.DashOffset)) return;
    if (Pen.DashStyle == gdsCustom && Pen.DashPattern.empty()) return;
    if (!Prepare(true)) return;
    cairo_t* cr = Cr.get();
    const bool hairline = Pen.Width <= 0;
    // An inset needs an inside, so a hairline or a path with any open figure is stroked centred.
    const bool inset = !hairline && Pen.Alignment == gpaInset && AllFiguresClosed(Path);
    double width = hairline ? 1.0 : Pen.Width;
    if (inset) {
      // The inside half of a stroke twice as wide, kept inside by clipping to the figures.
      cairo_save(cr);
      AppendPath(cr, Path);
      cairo_set_fill_rule(cr, Path.FillMode() == gfmWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_clip(cr);
      // A pen of width 4 strokes 8 wide: 4 fall inside and the clip removes the other 4. The save
      // above is undone after the stroke, so no return may be added in between.
      width *= 2;
    }
    const bool dashed = Pen.DashStyle != gdsSolid;
    const bool startSquare = IsSquareCap(Pen.StartCap), endSquare = IsSquareCap(Pen.EndCap);
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    bool extend = false;
    if (dashed) {
      // cairo has a single cap style, which it also puts on every dash. A dashed line therefore
      // takes it from DashCap, and square ends are made by lengthening the figure.
      cap = IsRoundCap(Pen.DashCap) ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT;
      extend = startSquare || endSquare;
    } else if (Pen.StartCap == Pen.EndCap || (IsRoundCap(Pen.StartCap) && IsRoundCap(Pen.EndCap))) {
      cap = IsRoundCap(Pen.StartCap) ? CAIRO_LINE_CAP_ROUND : startSquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
    } else {
      // The two ends differ, so the stroke is flat and square ends come from the geometry instead.
      extend = startSquare || endSquare;
    }
    if (extend && !hairline)
      AppendPath(cr, ExtendSquareEnds(Path, startSquare, endSquare, float(Pen.Width / 2)));
    else
      AppendPath(cr, Path);
    // Has to follow AppendPath: cairo transforms points as they are added, so the reset changes
    // only the pen and not the outline.
    if (hairline) cairo_identity_matrix(cr);  // one device pixel, whatever the transform
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cap);
    switch (Pen.LineJoin) {
      case gljBevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
      case gljRound: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
      default:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        // A limit below 1 is raised to 1, and one that is not finite becomes 10.
        cairo_set_miter_limit(cr, std::max(1.0f, Finite(Pen.MiterLimit) ? Pen.MiterLimit : 10.f));
        break;
    }
    if (dashed) {
      static const double kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};
      std::vector<double> d;
      switch (Pen.DashStyle) {
        case gdsDash: d.assign(std::begin(kDash), std::end(kDash)); break;
        case gdsDot: d.assign(std::begin(kDot), std::end(kDot)); break;
        case gdsDashDot: d.assign(std::begin(kDashDot), std::end(kDashDot)); break;
        case gdsDashDotDot: d.assign(std::begin(kDashDotDot), std::end(kDashDotDot)); break;
        default:
          // Unusable lengths become 0 instead of being dropped, because removing one would swap
          // the dashes and gaps after it.
          for (float v : Pen.DashPattern) d.push_back(Finite(v) && v > 0 ? v : 0);
          break;
      }
      // Lengths count in pen widths (at least one unit, so hairlines dash visibly).
      const double unit = std::max(1.0, double(hairline ? 1.0 : Pen.Width));
      double sum = 0;
      for (double& v : d) sum += (v *= unit);
      // cairo treats a pattern of zeros as an error, so such a line is drawn solid.
      if (sum > 0) cairo_set_dash(cr, d.data(), int(d.size()), Pen.DashOffset * unit);
    }
    SetSourceColor(cr, Pen.Color);
    cairo_stroke(cr);
    // The dash would otherwise stay in the context, and solid strokes set none of their own.
    cairo_set_dash(cr, nullptr, 0, 0);
    if (inset) cairo_restore(cr);
    Finish();
  }
};

// A recording takes precedence over the surface. With neither, or with an empty surface, Cr stays
// null and drawing calls do nothing.
TGfxGraphics::TGfxGraphics(TGfxDrawTarget& Target) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Surface = Target.Surface();
  FImpl->Region = Target.ClipRegion();
  if (TGfxRecording* rec = Target.Recording()) {
    // The added reference is the one CairoSurface gives up at the end; the recording keeps its
    // own.
    FImpl->CairoSurface.reset(cairo_surface_reference(RecordingSurface(*rec)));
    FImpl->Cr.reset(cairo_create(FImpl->CairoSurface.get()));
  } else if (FImpl->Surface && !FImpl->Surface->Empty()) {
    FImpl->CairoSurface = WrapSurface(*FImpl->Surface);
    FImpl->Cr.reset(cairo_create(FImpl->CairoSurface.get()));
  }
}

TGfxGraphics::~TGfxGraphics() {
  // cairo may hold drawing back, so it is flushed before the pixels are read directly.
  if (FImpl->CairoSurface) cairo_surface_flush(FImpl->CairoSurface.get());
}

void TGfxGraphics::SetTransform(const TGfxMatrix& M) { FImpl->State.World = M; }
const TGfxMatrix& TGfxGraphics::Transform() const { return FImpl->State.World; }

uint32_t TGfxGraphics::Save() {
  const uint32_t token = FImpl->NextToken++;
  FImpl->Saved.emplace_back(token, FImpl->State);
  return token;
}

// Restoring an older token also drops the newer ones: with 1, 2 and 3 saved, Restore(2) leaves
// only 1. An unknown token changes nothing.
void TGfxGraphics::Restore(uint32_t Token) {
  auto& saved = FImpl->Saved;
  for (size_t i = saved.size(); i-- > 0;) {
    if (saved[i].first != Token) continue;
    FImpl->State = std::move(saved[i].second);
    saved.resize(i);
    // The restored clip list may differ from the one the context has now.
    FImpl->ClipDirty = true;
    return;
  }
}

void TGfxGraphics::SetSmoothingMode(TGfxSmoothingMode Mode) { FImpl->State.Smoothing = Mode; }
TGfxSmoothingMode TGfxGraphics::SmoothingMode() const { return FImpl->State.Smoothing; }
void TGfxGraphics::SetCompositingMode(TGfxCompositingMode Mode) { FImpl->State.Compositing = Mode; }
TGfxCompositingMode TGfxGraphics::CompositingMode() const { return FImpl->State.Compositing; }
void TGfxGraphics::SetInterpolationMode(TGfxInterpolationMode Mode) { FImpl->State.Interpolation = Mode; }
TGfxInterpolationMode TGfxGraphics::InterpolationMode() const { return FImpl->State.Interpolation; }
void TGfxGraphics::SetPixelOffsetMode(TGfxPixelOffsetMode Mode) { FImpl->State.PixelOffset = Mode; }
TGfxPixelOffsetMode TGfxGraphics::PixelOffsetMode() const { return FImpl->State.PixelOffset; }

namespace {
TGfxPath RectPath(const TGfxRectF& R) {
  TGfxPath p;
  // A rectangle that is not finite gives an empty path, which Stroke skips and which as a clip
  // hides everything.
  if (FiniteRect(R.X, R.Y, R.Width, R.Height)) p.AddRectangle(R);
  return p;
}
}  // namespace

// The clip is fixed by the transform and pixel offset mode at the time of the call; changing them
// later does not affect it.
void TGfxGraphics::SetClip(const TGfxRectF& R) { FImpl->AddClip(FImpl->ToDevice(RectPath(R)), true); }
void TGfxGraphics::SetClip(const TGfxPath& Path) { FImpl->AddClip(FImpl->ToDevice(Path), true); }
void TGfxGraphics::IntersectClip(const TGfxRectF& R) { FImpl->AddClip(FImpl->ToDevice(RectPath(R)), false); }
void TGfxGraphics::IntersectClip(const TGfxPath& Path) { FImpl->AddClip(FImpl->ToDevice(Path), false); }

// Region still limits drawing after this.
void TGfxGraphics::ResetClip() {
  FImpl->State.Clip.clear();
  FImpl->ClipDirty = true;
}

TGfxRect TGfxGraphics::DeviceClipBounds() const {
  if (!FImpl->Usable()) return {};
  FImpl->Recover();
  FImpl->ApplyClip();
  // cairo reports the extents in user space, so the identity makes them device pixels. The next
  // Prepare sets the matrix again.
  cairo_identity_matrix(FImpl->Cr.get());
  double x1, y1, x2, y2;
  cairo_clip_extents(FImpl->Cr.get(), &x1, &y1, &x2, &y2);
  // Rounds outwards so that partly covered pixels count: 2.3 to 7.1 becomes 2 to 8.
  TGfxRect r{int32_t(std::floor(x1)), int32_t(std::floor(y1)), int32_t(std::ceil(x2)), int32_t(std::ceil(y2))};
  return r.IsEmpty() ? TGfxRect{} : r;
}

void TGfxGraphics::Clear(TGfxColor Color) {
  if (!FImpl->Prepare(false)) return;
  cairo_t* cr = FImpl->Cr.get();
  cairo_identity_matrix(cr);
  // Replaces pixels whatever the compositing mode, because blending a transparent colour over them
  // would change nothing. The clip still applies.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(cr, Color);
  cairo_paint(cr);
  FImpl->Finish();
}

void TGfxGraphics::DrawLine(const TGfxPen& Pen, float x1, float y1, float x2, float y2) {
  TGfxPath p;
  p.AddLine(x1, y1, x2, y2);
  FImpl->Stroke(Pen, p);
}

void TGfxGraphics::DrawRectangle(const TGfxPen& Pen, float x, float y, float w, float h) {
  FImpl->Stroke(Pen, RectPath({x, y, w, h}));
}

void TGfxGraphics::FillRectangle(const TGfxBrush& Brush, float x, float y, float w, float h) {
  if (!FiniteRect(x, y, w, h) || !FImpl->Prepare(true)) return;
  cairo_rectangle(FImpl->Cr.get(), x, y, w, h);
  FImpl->FillCurrent(Brush, gfmWinding);
  FImpl->Finish();
}

void TGfxGraphics::DrawEllipse(const TGfxPen& Pen, float x, float y, float w, float h) {
  TGfxPath p;
  // The ellipse is a closed figure, so caps play no part and an inset pen works.
  p.AddEllipse(x, y, w, h);
  FImpl->Stroke(Pen, p);
}

void TGfxGraphics::FillEllipse(const TGfxBrush& Brush, float x, float y, float w, float h) {
  TGfxPath p;
  p.AddEllipse(x, y, w, h);
  FillPath(Brush, p);
}

void TGfxGraphics::DrawArc(const TGfxPen& Pen, float x, float y, float w, float h, float StartAngle,
                           float SweepAngle) {
  TGfxPath p;
  // The arc stays an open figure, so the pen's caps show and its stroke is always centred.
  p.AddArc(x, y, w, h, StartAngle, SweepAngle);
  FImpl->Stroke(Pen, p);
}

void TGfxGraphics::DrawPath(const TGfxPen& Pen, const TGfxPath& Path) { FImpl->Stroke(Pen, Path); }

void TGfxGraphics::FillPath(const TGfxBrush& Brush, const TGfxPath& Path) {
  if (Path.PointCount() == 0 || !PathFinite(Path) || !FImpl->Prepare(true)) return;
  AppendPath(FImpl->Cr.get(), Path);
  FImpl->FillCurrent(Brush, Path.FillMode());
  FImpl->Finish();
}

// Scales SrcRect onto DestRect. A negative width or height in DestRect mirrors the picture, since
// only zero is turned away; SrcRect must have a positive size.
void TGfxGraphics::DrawImage(const TGfxSurface& Image, const TGfxRectF& DestRect, const TGfxRectF& SrcRect,
                             float Opacity, const TGfxColorMatrix* ColorMatrix) {
  if (Image.Empty() || !FiniteRect(DestRect.X, DestRect.Y, DestRect.Width, DestRect.Height) ||
      !FiniteRect(SrcRect.X, SrcRect.Y, SrcRect.Width, SrcRect.Height) || !Finite(Opacity))
    return;
  if (DestRect.Width == 0 || DestRect.Height == 0 || SrcRect.Width <= 0 || SrcRect.Height <= 0) return;
  // A matrix that only scales alpha is an opacity.
  TGfxColorMatrix cm;
  const TGfxColorMatrix* matrix = nullptr;
  if (ColorMatrix) {
    cm = *ColorMatrix;
    const float alphaScale = cm[18];
    // Index 18 is the factor from alpha to alpha. Setting it to 1 lets the rest be compared with
    // the identity; on a match the slower pixel conversion is skipped, and an opacity of 0.8 with
    // a factor of 0.5 becomes 0.4.
    cm[18] = 1;
    if (cm != IdentityColorMatrix()) {
      cm[18] = alphaScale;
      matrix = &cm;
    } else {
      Opacity *= alphaScale;
    }
  }
  // Written this way round, the test also stops a NaN that came from the matrix. Prepare(false)
  // leaves out the half-pixel offset, so picture pixels stay on the device grid.
  if (!(Opacity > 0) || !FImpl->Prepare(false)) return;
  cairo_t* cr = FImpl->Cr.get();
  // Declared out here because source may point to it until the paint is done.
  TGfxSurface converted;
  const TGfxSurface* source = &Image;
  if (matrix) {
    converted = ApplyColorMatrix(Image, *matrix);
    source = &converted;
  }
  TCairoSurfacePtr whole = WrapSurface(*source);
  // Only SrcRect's pixels take part: at the edges the border pixels repeat instead of blending with neighbours.
  const double sx = std::max(0.0, double(SrcRect.X)), sy = std::max(0.0, double(SrcRect.Y));
  // Cuts SrcRect to the picture; when nothing is left, the call ends without drawing.
  const double sr = std::min(double(Image.Width()), double(SrcRect.X) + SrcRect.Width);
  const double sb = std::min(double(Image.Height()), double(SrcRect.Y) + SrcRect.Height);
  if (sr <= sx || sb <= sy) return FImpl->Finish();
  TCairoSurfacePtr sub(cairo_surface_create_for_rectangle(whole.get(), sx, sy, sr - sx, sb - sy));
  TCairoPatternPtr pattern(cairo_pattern_create_for_surface(sub.get()));
  cairo_matrix_t m;
  const double kx = SrcRect.Width / DestRect.Width, ky = SrcRect.Height / DestRect.Height;
  // Leads from user space to the pixels of sub. With SrcRect X = 10, Width = 20 and DestRect X =
  // 100, Width = 40, kx is 0.5 and the offset -50, so x = 100 reads pixel 0 and x = 140 reads
  // pixel 20.
  cairo_matrix_init(&m, kx, 0, 0, ky, SrcRect.X - sx - DestRect.X * kx, SrcRect.Y - sy - DestRect.Y * ky);
  cairo_pattern_set_matrix(pattern.get(), &m);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern.get(), FilterFor(FImpl->State.Interpolation));
  cairo_save(cr);
  cairo_rectangle(cr, DestRect.X, DestRect.Y, DestRect.Width, DestRect.Height);
  // The padded pattern has no edge of its own, so this clip is what confines the paint to
  // DestRect.
  cairo_clip(cr);
  cairo_set_source(cr, pattern.get());
  if (Opacity >= 1)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, Opacity);
  cairo_restore(cr);
  FImpl->Finish();
}

// Sends neighbouring glyphs of one face to cairo together and keeps their order: faces 0, 0, 1, 0
// make three calls. Without FaceIndex the whole run uses face 0.
void TGfxGraphics::DrawGlyphs(const TGfxGlyphRun& Run, const TGfxBrush& Brush) {
  if (Run.Count == 0 || !Run.Glyphs || !Run.Positions || !Run.Faces || Run.FaceCount == 0 || !Finite(Run.EmSize) ||
      Run.EmSize <= 0 || !FImpl->Prepare(false))
    return;
  cairo_t* cr = FImpl->Cr.get();
  if (!FImpl->SetSource(Brush)) return FImpl->Finish();
  SetTextFontOptions(cr);
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(Run.Count);
  size_t i = 0;
  while (i < Run.Count) {
    const uint16_t face = Run.FaceIndex ? Run.FaceIndex[i] : 0;
    glyphs.clear();
    size_t j = i;
    for (; j < Run.Count && (Run.FaceIndex ? Run.FaceIndex[j] : 0) == face; ++j) {
      // A glyph left out here does not end the group; the next one of the same face still joins
      // it.
      if (Run.Glyphs[j] == GfxNoGlyph || !Finite(Run.Positions[j].X) || !Finite(Run.Positions[j].Y)) continue;
      glyphs.push_back({Run.Glyphs[j], Run.Positions[j].X, Run.Positions[j].Y});
    }
    // An index out of range, a null face or one of another class gives null, and only that group
    // is skipped.
    const auto* impl = face < Run.FaceCount ? dynamic_cast<const TFaceImpl*>(Run.Faces[face].get()) : nullptr;
    if (impl && impl->CairoFace() && !glyphs.empty()) {
      cairo_set_font_face(cr, impl->CairoFace());
      cairo_set_font_size(cr, Run.EmSize);
      cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
    // The glyph at i always matches its own face, so j has moved on by at least one and the loop
    // ends.
    i = j;
  }
  // Makes the context give up its reference to the last face used.
  cairo_set_font_face(cr, nullptr);
  FImpl->Finish();
}

void AddGlyphOutlines(TGfxPath& Path, const TGfxGlyphRun& Run) {
  if (Run.Count == 0 || !Run.Glyphs || !Run.Positions || !Run.Faces || Run.FaceCount == 0 || !Finite(Run.EmSize) ||
      Run.EmSize <= 0)
    return;
  // Nothing is drawn here; the tiny surface only provides a context that can turn glyphs into
  // paths.
  TCairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  TCairoPtr cr(cairo_create(surface.get()));
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinting would bend the outlines to the pixel grid of this size, which is wrong for a path that
  // may be transformed later.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr.get(), options);
  cairo_font_options_destroy(options);
  for (size_t i = 0; i < Run.Count; ++i) {
    const uint16_t face = Run.FaceIndex ? Run.FaceIndex[i] : 0;
    const auto* impl = face < Run.FaceCount ? dynamic_cast<const TFaceImpl*>(Run.Faces[face].get()) : nullptr;
    if (!impl || !impl->CairoFace() || Run.Glyphs[i] == GfxNoGlyph || !Finite(Run.Positions[i].X) ||
        !Finite(Run.Positions[i].Y))
      continue;
    cairo_set_font_face(cr.get(), impl->CairoFace());
    cairo_set_font_size(cr.get(), Run.EmSize);
    const cairo_glyph_t glyph = {Run.Glyphs[i], Run.Positions[i].X, Run.Positions[i].Y};
    // Adds to the context's current path, so the outlines of the whole run gather there before the
    // copy.
    cairo_glyph_path(cr.get(), &glyph, 1);
  }
  cairo_path_t* path = cairo_copy_path(cr.get());
  if (path && path->status == CAIRO_STATUS_SUCCESS) {
    std::vector<TGfxPointF> pts;
    std::vector<uint8_t> types;
    // An element's length counts its header, so a curve takes 4 entries: the header and then
    // points 1 to 3.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t* d = &path->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          pts.push_back({float(d[1].point.x), float(d[1].point.y)});
          types.push_back(gptStart);
          break;
        case CAIRO_PATH_LINE_TO:
          pts.push_back({float(d[1].point.x), float(d[1].point.y)});
          types.push_back(gptLine);
          break;
        case CAIRO_PATH_CURVE_TO:
          for (int k = 1; k <= 3; ++k) {
            pts.push_back({float(d[k].point.x), float(d[k].point.y)});
            types.push_back(gptBezier);
          }
          break;
        case CAIRO_PATH_CLOSE_PATH:
          // TGfxPath has no close element; the flag on the figure's last point takes its place.
          if (!types.empty()) types.back() |= gptCloseSubpath;
          break;
      }
    }
    Path.AddRaw(pts.data(), types.data(), pts.size());
  }
  cairo_path_destroy(path);
}

}  // namespace ht::gfx
