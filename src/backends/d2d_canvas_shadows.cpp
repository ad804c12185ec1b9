// Box shadows and the blur of what is drawn, on the Direct2D canvas. Small
// shadows are one blurred bitmap; large ones are assembled from a cached
// blurred corner tile and two one-pixel edge strips (a nine-slice), so that
// their cost does not grow with the box.
#include <algorithm>
#include <cmath>

#include "backends/d2d_canvas.h"
#include "backends/d2d_helper.h"
#include "canvas/pixels/bitmap32.h"
#include "canvas/pixels/raster_routines.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// Style sheet values can be huge, infinite or NaN. A non-finite one becomes 0 and the rest stay
// within 2^30 either way, so sums with small margins still fit in an Integer.
Integer Nearest(double v) { return Integer(std::clamp<Int64>(std::isfinite(v) ? Round(v) : 0, -(1 << 30), 1 << 30)); }
// Rounds up so that a margin or radius made from a fraction is not too small: a blur of 3 gives 3
// * 2.5 = 7.5, hence 8 pixels. A non-finite value gives 0.
Integer CeilInt(double v) { return Integer(std::clamp(std::isfinite(v) ? std::ceil(v) : 0.0, -1e9, 1e9)); }

// Takes edges, while the graphics layer wants a position and a size. The subtraction is done in
// double before narrowing to Single.
gfx::TGfxRectF LTRB(double L, double T, double R, double B) {
  return {Single(L), Single(T), Single(R - L), Single(B - T)};
}

// A 32-bit bitmap of the raster routines over the surface's pixels.
void WrapBitmap(TBitmap32& B, gfx::TGfxSurface& S) { B.Wrap(S.TopRow(), S.Width(), S.Height(), Integer(S.Stride())); }

// Takes the surface over by move; the pixels then live as long as some reference to the bitmap
// does, such as a cache entry.
std::shared_ptr<gfx::TGfxBitmap> BitmapOf(gfx::TGfxSurface S) {
  auto b = std::make_shared<gfx::TGfxBitmap>();
  b->Pixels = std::move(S);
  return b;
}

}  // namespace

// A false answer has already overwritten the key, so the caller must rebuild the pieces at once,
// or the next call would accept stale ones. A hit leaves the key alone, so small changes do not
// add up: with a stored radius of 4, a radius of 4.4 hits, and a following 4.6 misses. Opacity is
// no part of the key because it is applied when the pieces are drawn.
Boolean TDXBlurCache::Same(Integer AMaxBorderRadius, Single ARadius, Cardinal AColor, Boolean ASmall, Single AW,
                           Single AH, Single AHOffset, Single AVOffset) {
  Boolean same =
      MaxBorderRadius == AMaxBorderRadius && std::fabs(Radius - ARadius) <= 0.5f && Color == AColor && Small == ASmall;
  // The key alone is not enough: the bitmap must exist too. Offsets are compared exactly for a
  // small shadow because the hole cut for the box sits at a place that depends on them. A large
  // entry ignores the size, since its strips are stretched to fit.
  if (same && ASmall)
    same = BA && std::fabs(W - AW) <= 0.5f && std::fabs(H - AH) <= 0.5f && HOffset == AHOffset && VOffset == AVOffset;
  else if (same)
    same = BR != nullptr;
  if (same) return true;
  MaxBorderRadius = AMaxBorderRadius;
  Radius = ARadius;
  Color = AColor;
  Small = ASmall;
  W = AW;
  H = AH;
  HOffset = AHOffset;
  VOffset = AVOffset;
  return false;
}

// Works row by row: the rounded rows at top and bottom are handled in pairs, then the full-width
// rows between them. Fractional edges are rounded to whole pixels, and parts outside the surface
// are skipped.
void ClearRoundRectInterior(gfx::TGfxSurface& S, const TRectF& Rect, Single Radius) {
  const Integer bw = S.Width(), bh = S.Height();
  const Integer top = CeilInt(Rect.Top), bottom = Integer(std::clamp(std::trunc(double(Rect.Bottom)), -1e9, 1e9));
  const Integer n = Integer(std::clamp(std::trunc(double(Radius)), 0.0, 1e6));
  // Checks the row and the right end only; start must not be negative, which both callers ensure
  // with max(0, ...).
  auto zero = [&](Integer row, Integer start, Integer length) {
    if (row < 0 || row >= bh || length <= 0 || start >= bw) return;
    std::fill(S.Row(row) + start, S.Row(row) + start + std::min(length, bw - start), 0u);
  };
  for (Integer k = 0; k < n; ++k) {
    // Half the chord of the corner circle at this row, n - k rows from its centre. For a 20 x 20
    // rectangle at 0,0 with radius 5, k = 2 gives sqrt(25 - 9) = 4, so start is 0 + 5 - 4 = 1 and
    // length is 20 - 5 + 4 - 1 = 18.
    const double m = std::sqrt(std::max(0.0, double(Radius) * Radius - double(n - k) * (n - k)));
    const Integer start = std::max(0, Nearest(double(Rect.Left) + Radius - m));
    const Integer length =
        std::min(bw - start, Integer(std::clamp(std::trunc(double(Rect.Right) - Radius + m), -1e9, 1e9)) - start);
    zero(top + k, start, length);
    zero(bottom - k - 1, start, length);
  }
  const Integer start = std::max(0, Nearest(Rect.Left));
  // With the same 20 x 20 rectangle these are rows 5 to 14; the loop above has done 0 to 4 and 15
  // to 19.
  for (Integer y = std::max(0, top + n); y <= std::min(bh - 1, bottom - n - 1); ++y)
    zero(y, start, std::min(bw - start, Nearest(double(Rect.Right) - start)));
}

// Rejects shadows that cannot be seen or are of a kind not drawn here, then passes the rectangle
// moved by the shadow offsets and rounded to whole units. Props.R itself remains the unmoved box,
// which the later steps rely on.
void THtCanvasDX::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  if (!FContext) return;
  const Integer a = Nearest(double(Props.Blur) * 2);
  const TRect S{Nearest(double(Props.R.Left) + Props.HOffset), Nearest(double(Props.R.Top) + Props.VOffset),
                Nearest(double(Props.R.Right) + Props.HOffset), Nearest(double(Props.R.Bottom) + Props.VOffset)};
  // The clip rectangle is brought back through the inverse matrix so that it can be compared with
  // the shadow in user space.
  THtMatrixData inverse = FCurrentMatrix;
  inverse.Inverse();
  const TRectF v = inverse.TransformRect(RectToRectF(Scene.ClipRect));
  const TRect V{Nearest(v.Left), Nearest(v.Top), Nearest(v.Right), Nearest(v.Bottom)};
  // Both sides are widened by a, so a shadow is dropped only when it lies at least 2a away from
  // the clip. With a blur of 10, a is 20 and the gap must be 40, more than the 25 units the blur
  // margin covers.
  const TRect seen{std::max(S.Left, V.Left) - a, std::max(S.Top, V.Top) - a, std::min(S.Right, V.Right) + a,
                   std::min(S.Bottom, V.Bottom) + a};
  if (seen.Right <= seen.Left || seen.Bottom <= seen.Top) return;
  // DrawBoxShadow and DrawSmallShadow dereference the cache without a test, so it must exist
  // before they are called.
  if (!FBlurCache) FBlurCache = Construct<TDXBlurCache>();
  // Only an outset shadow whose corners share one radius is drawn here.
  if (!Props.OneBorderRadius || Props.Inset) return;
  DrawBoxShadow(RectToRectF(S), Path, Props);
}

// Builds a mask that keeps the surroundings of the box and leaves out the box. With the alternate
// fill rule, the area covered by both figures counts as outside. S is the moved shadow, so the
// offsets are subtracted to find the box again; its hole is half a unit smaller on each side,
// which lets the shadow reach just under the box's edge.
gfx::TGfxLayerParameters THtCanvasDX::MakeShadowLayer(const TRectF& S, Integer E, const THtShadowProps& Props) {
  auto g = std::make_shared<gfx::TGfxGeometry>();
  g->FillMode = gfx::ggfAlternate;
  const gfx::TGfxRectF outer = LTRB(S.Left - E, S.Top - E, S.Right + E, S.Bottom + E);
  g->AddRect(outer);
  const gfx::TGfxRectF box = LTRB(S.Left - Props.HOffset + 0.5, S.Top - Props.VOffset + 0.5,
                                  S.Right - Props.HOffset - 0.5, S.Bottom - Props.VOffset - 0.5);
  if (Props.MaxBorderRadius < 1)
    g->AddRect(box);
  else
    g->AddRoundedRect(box, Props.MaxBorderRadius, Props.MaxBorderRadius);
  gfx::TGfxLayerParameters p;
  p.ContentBounds = outer;
  p.GeometricMask = std::move(g);
  p.MaskAntialiasMode = gfx::gaaAliased;
  return p;
}

// Needs FContext and FBlurCache. Small boxes go to DrawSmallShadow; for the others the cached
// pieces are rebuilt if the key changed, then placed around S, either directly or under clips that
// spare the box.
void THtCanvasDX::DrawBoxShadow(const TRectF& S, THtPath* Path, const THtShadowProps& Props) {
  const Integer W = Nearest(double(S.Right) - S.Left), H = Nearest(double(S.Bottom) - S.Top);
  const Integer r = CeilInt(Props.MaxBorderRadius);
  // E is how far the pieces reach to each side of the shadow's edge. Radius 8, blur 10 and a
  // horizontal offset of 4 give max(16, 25, 4) = 25.
  const Integer E = std::max({2 * r, CeilInt(double(Props.Blur) * 2.5), std::max(CeilInt(Props.HOffset), 3)});
  // The strips run q units further towards the corners and the tiles are shorter by the same
  // amount. With E = 25, q is 6 and a piece is Z = 44 units long.
  const Integer q = E / 4, Z = 2 * E - q;
  // Radius, blur and offsets come from style sheets: a corner tile beyond the
  // shadow limit draws nothing.
  if (E <= 0 || double(2 * E) * (2 * E) > kMaxShadowPixels) return;
  // An open path is ended here, on the caller's object, before DrawSmallShadow fills its geometry.
  if (Path) {
    if (auto* p = dynamic_cast<THtPathDX*>(Path); p && !p->Closed()) p->EndPath();
  }
  // A box of 100 x 99 is still small; 100 x 100 is not.
  if (double(W) * H < 10000) {
    DrawSmallShadow(Path, Props);
    return;
  }
  const Boolean layered = !Props.HasBackground;
  TDXBlurCache& cache = *FBlurCache;
  if (!cache.Same(r, Props.Blur, Props.Color, false, Single(W), Single(H))) {
    ++FBlurCacheBuilds;
    // This surface shows the top right corner of a shadow, with the corner point at (E, E): the
    // shadow fills the lower left quadrant and the blur spreads over the rest. The other three
    // corners are mirror images, which is why one shared radius is required.
    gfx::TGfxSurface quarter(2 * E, 2 * E);
    std::unique_ptr<gfx::TGfxRenderTarget> target = GetD2DHelper().CreateDCRenderTarget();
    target->BindSurface(&quarter, {0, 0, 2 * E, 2 * E});
    target->BeginDraw();
    const gfx::TGfxRtBrush brush = gfx::TGfxRtBrush::Solid(ColorToD2D(Props.Color));
    if (Props.MaxBorderRadius < 1) {
      target->FillRectangle(LTRB(0, E, E, 2 * E), brush);
    } else {
      target->SetAntialiasMode(gfx::gaaAliased);
      // The rectangle runs far past the left and bottom of the surface, so its other three rounded
      // corners fall outside and only the top right one leaves a mark.
      target->FillRoundedRectangle(LTRB(-10.0 * E, E, E, 10.0 * E), Props.MaxBorderRadius, Props.MaxBorderRadius,
                                   brush);
    }
    target->EndDraw();
    if (Props.Blur >= 0.1f) {
      TGaussianKernel kernel;
      BuildGaussianKernel(kernel, std::min(Props.Blur, 999.0f), 255, 1);
      TBitmap32 b;
      WrapBitmap(b, quarter);
      BlurBitmapArea(b, kernel, TRect{0, 0, 2 * E - 1, 2 * E - 1}, NoBlurExclusion);
    }
    // The tile drops the q leftmost columns and the q + 1 bottom rows, where the strips take over.
    // With E = 25 and q = 6 it is copied from columns 6 to 49 and rows 0 to 42.
    const Integer cl = std::min(2 * E - 1, q), cb = std::max(0, 2 * E - q - 1);
    gfx::TGfxSurface corner(2 * E - cl, cb);
    corner.CopyFrom(quarter, {cl, 0, 2 * E, cb}, 0, 0);
    cache.BA = BitmapOf(std::move(corner));
    // The first row below the tile, away from the corner, supplies the profile of a straight edge.
    // Index 0 is deep inside the shadow, index E is at its edge and the last index is furthest
    // out.
    const Integer row = std::clamp(2 * E - q - 1, 0, 2 * E - 1);
    gfx::TGfxSurface across(2 * E, 1), down(1, 2 * E);
    for (Integer x = 0; x < 2 * E; ++x) {
      across.SetPixel(x, 0, quarter.Pixel(x, row));
      // The same profile is stored upside down, since a top edge has its outside at the top.
      down.SetPixel(0, 2 * E - 1 - x, quarter.Pixel(x, row));
    }
    cache.BR = BitmapOf(std::move(across));
    cache.BT = BitmapOf(std::move(down));
  }

  const Single alpha = Single(Props.Opacity) / 255;
  const double L = S.Left, T = S.Top, Rt = S.Right, B = S.Bottom;
  // The pieces abut, and antialiased edges would leave visible seams where they meet.
  SetSmoothingMode(false);
  const gfx::TGfxMatrix kept = FContext->Transform();
  // Draws the whole shadow once. It may run several times under different clips, so it puts the
  // transform back at its end.
  auto drawPieces = [&] {
    // The pieces reach only E inwards from the edge, leaving the middle of the shadow empty. The
    // box normally covers that gap; a vertical offset above E can move it into view, so it is
    // filled.
    if (Props.HOffset > E || Props.VOffset > E) {
      FContext->FillRectangle(LTRB(L + E - q - 1, T + E - q - 1, Rt - E + q + 1, B - E + q + 1),
                              gfx::TGfxRtBrush::Solid(ColorToD2D(Props.Color), alpha));
    }

    // The strips are one pixel thick along the edge, and the extend modes repeat that pixel over
    // the whole length: clamping does it for the top and bottom strip, mirroring for the left and
    // right one. This is what makes the pieces independent of the box's size.
    auto strip = [&](const gfx::TGfxBitmapRef& bitmap) {
      gfx::TGfxRtBrush b;
      b.Kind = gfx::grbBitmap;
      b.Bitmap = bitmap;
      b.ExtendX = gfx::gexClamp;
      b.ExtendY = gfx::gexMirror;
      b.Interpolation = gfx::gbiLinear;
      b.Opacity = alpha;
      return b;
    };
    const gfx::TGfxRtBrush br = strip(cache.BR), bt = strip(cache.BT);
    // Each piece: its own space placed (and mirrored) by M, then the kept
    // transform.
    auto place = [&](float sx, float sy, double dx, double dy) {
      FContext->SetTransform(gfx::TGfxMatrix{sx, 0, 0, sy, Single(dx), Single(dy)}.Append(kept));
    };
    // Puts column E of the strip on the shadow's edge. With E = 25, Z = 44 and Rt = 300 the strip
    // covers 275 to 319. Only x is moved, so the rectangle's y values stay in user space.
    place(1, 1, Rt - E, 0);
    FContext->FillRectangle(LTRB(0, T + E - q, Z, B - E + q), br);
    // A scale of -1 turns the right strip into the left one; it then runs from L + E outwards.
    place(-1, 1, L + E, 0);
    FContext->FillRectangle(LTRB(0, T + E - q, Z, B - E + q), br);
    place(1, 1, 0, T - E);
    FContext->FillRectangle(LTRB(L + E - q, 0, Rt - E + q, Z), bt);
    place(1, -1, 0, B + E - 0.5);
    FContext->FillRectangle(LTRB(L + E - q, 0, Rt - E + q, Z), bt);
    const gfx::TGfxRectF tile{0, 0, Single(Z), Single(Z)};
    // The tile starts where the top strip ends, at Rt - E + q, and ends at Rt + E. For the
    // mirrored tiles the translation names the far side, because a negative scale draws back from
    // it.
    place(1, 1, Rt - E + q, T - E);
    FContext->DrawBitmap(*cache.BA, tile, alpha, gfx::gbiLinear);
    place(-1, 1, L - E + Z, T - E);
    FContext->DrawBitmap(*cache.BA, tile, alpha, gfx::gbiLinear);
    place(-1, -1, L - E + Z, B + E);
    FContext->DrawBitmap(*cache.BA, tile, alpha, gfx::gbiLinear);
    place(1, -1, Rt - E + q, B + E);
    FContext->DrawBitmap(*cache.BA, tile, alpha, gfx::gbiLinear);
    FContext->SetTransform(kept);
  };
  // A box with a background paints over the shadow beneath it, so no clipping is needed.
  if (!layered) {
    drawPieces();
    return;
  }
  // Nothing is drawn where the box lies. The mask of the box (MakeShadowLayer)
  // is carried out as two clips that cost little whatever the box's size: the
  // ring outside the box's rectangle, then the four corner squares outside its
  // rounded corners.
  const gfx::TGfxLayerParameters layer = MakeShadowLayer(S, E, Props);
  auto ring = std::make_shared<gfx::TGfxGeometry>();
  ring->FillMode = gfx::ggfAlternate;
  ring->AddRect(layer.ContentBounds);
  const gfx::TGfxRectF boxRect = LTRB(S.Left - Props.HOffset + 0.5, S.Top - Props.VOffset + 0.5,
                                      S.Right - Props.HOffset - 0.5, S.Bottom - Props.VOffset - 0.5);
  ring->AddRect(boxRect);
  gfx::TGfxLayerParameters outside = layer;
  outside.GeometricMask = ring;
  FContext->PushLayer(outside);
  // This pass leaves out the box's full rectangle, even when its corners are rounded; the slivers
  // between the rounding and the rectangle are added below.
  drawPieces();
  FContext->PopLayer();
  if (Props.MaxBorderRadius >= 1) {
    // Limited to half the side so that the corner squares do not overlap and shade a spot twice: a
    // mask rectangle 9 units high with radius 12 gets squares 4.5 high.
    const Single rx = std::min(Props.MaxBorderRadius, std::fabs(boxRect.Width) / 2);
    const Single ry = std::min(Props.MaxBorderRadius, std::fabs(boxRect.Height) / 2);
    const gfx::TGfxRectF corners[] = {{boxRect.X, boxRect.Y, rx, ry},
                                      {boxRect.Right() - rx, boxRect.Y, rx, ry},
                                      {boxRect.X, boxRect.Bottom() - ry, rx, ry},
                                      {boxRect.Right() - rx, boxRect.Bottom() - ry, rx, ry}};
    for (const gfx::TGfxRectF& c : corners) {
      FContext->PushAxisAlignedClip(c, gfx::gaaAliased);
      // The clip confines the drawing to one corner square and the layer then removes the rounded
      // box from it. As the first pass drew nothing inside the rectangle, no pixel gets the
      // translucent shadow twice.
      FContext->PushLayer(layer);
      drawPieces();
      FContext->PopLayer();
      FContext->PopAxisAlignedClip();
    }
  }
}

// Renders the whole shadow into a bitmap with f pixels of margin for the blur, cuts out the part
// under the box and keeps the result for later calls. Expects FContext and FBlurCache to be set
// and an open path to have been ended, as DrawBoxShadow does.
void THtCanvasDX::DrawSmallShadow(THtPath* Path, const THtShadowProps& Props) {
  const TRectF& R = Props.R;
  const double rw = double(R.Right) - R.Left, rh = double(R.Bottom) - R.Top;
  const Integer f = CeilInt(double(Props.Blur) * 2.5);
  // A 100 x 40 box with a blur of 4 has f = 10 and a bitmap of 120 x 60.
  const Integer bw = Nearest(rw + 2.0 * f), bh = Nearest(rh + 2.0 * f);
  if (bw <= 0 || bh <= 0 || double(bw) * bh > kMaxShadowPixels) return;
  TDXBlurCache& cache = *FBlurCache;
  if (!cache.Same(Nearest(Props.MaxBorderRadius), Props.Blur, Props.Color, true, Single(rw), Single(rh), Props.HOffset,
                  Props.VOffset)) {
    ++FBlurCacheBuilds;
    gfx::TGfxSurface bitmap(bw, bh);
    std::unique_ptr<gfx::TGfxRenderTarget> target = GetD2DHelper().CreateDCRenderTarget();
    target->BindSurface(&bitmap, {0, 0, bw, bh});
    target->BeginDraw();
    const gfx::TGfxRtBrush brush = gfx::TGfxRtBrush::Solid(ColorToD2D(Props.Color));
    // Moves the box's top left corner to (f, f), so a path can be filled with its own coordinates.
    target->SetTransform(gfx::TGfxMatrix::Translation(Single(f - double(R.Left)), Single(f - double(R.Top))));
    auto* path = dynamic_cast<THtPathDX*>(Path);
    if (path) {
      target->SetAntialiasMode(gfx::gaaAliased);
      target->FillGeometry(path->Geometry(), brush);
    } else if (Props.MaxBorderRadius < 1) {
      target->FillRectangle(LTRB(R.Left, R.Top, R.Right, R.Bottom), brush);
    } else {
      target->SetAntialiasMode(gfx::gaaAliased);
      target->FillRoundedRectangle(LTRB(R.Left, R.Top, R.Right, R.Bottom), Props.MaxBorderRadius, Props.MaxBorderRadius,
                                   brush);
    }
    target->EndDraw();
    // Below this limit the filled shape is used as it is.
    if (Props.Blur >= 0.1f) {
      TBitmap32 b;
      WrapBitmap(b, bitmap);
      BlurBitmapRect(b, TRect{f, f, bw - f, bh - f}, Props.Blur, Props.Color, CeilInt(Props.MaxBorderRadius),
                     Props.OneBorderRadius);
    }
    // The part under the box stays clear: the box hides it, and a translucent
    // box must not show it.
    if (Props.MaxBorderRadius <= 1) {
      target->BeginDraw();
      target->SetTransform(gfx::TGfxMatrix::Translation(Single(f - double(R.Left)), Single(f - double(R.Top))));
      // The bitmap will be drawn moved by the offsets, so the box lies the opposite way inside it:
      // with f = 10 and a horizontal offset of 4, it starts at column 6.
      target->PushAxisAlignedClip(LTRB(double(R.Left) - Props.HOffset, double(R.Top) - Props.VOffset,
                                       double(R.Right) - Props.HOffset - 1, double(R.Bottom) - Props.VOffset - 1),
                                  gfx::gaaPerPrimitive);
      // Clear replaces pixels; filling with a transparent colour would blend and leave the shadow
      // there.
      target->Clear(0);
      target->PopAxisAlignedClip();
      target->EndDraw();
    } else {
      ClearRoundRectInterior(bitmap,
                             TRectF{Single(f - Props.HOffset), Single(f - Props.VOffset),
                                    Single(f - Props.HOffset + rw), Single(f - Props.VOffset + rh)},
                             Props.MaxBorderRadius);
    }
    cache.BA = BitmapOf(std::move(bitmap));
  }
  // Offsets and opacity come in here. On a cache hit the size may differ from the stored one by up
  // to half a unit, and the bitmap is stretched to the new size.
  FContext->DrawBitmap(
      *cache.BA,
      {Single(double(R.Left) - f + Props.HOffset), Single(double(R.Top) - f + Props.VOffset), Single(bw), Single(bh)},
      Single(Props.Opacity) / 255, gfx::gbiLinear);
}

// Copies the affected pixels from the target, blurs the copy and draws it back in the same place,
// working in device pixels throughout.
void THtCanvasDX::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  (void)BorderPath;
  // Written as a negated comparison so that NaN is refused as well.
  if (!FContext || !(BlurRadius > 0) || !std::isfinite(BlurRadius)) return;
  // Device pixels of the target: the current matrix, then (in DC mode) the bind
  // translation.
  const gfx::TGfxMatrix m = TargetMatrix(FCurrentMatrix);
  // The matrix may rotate or mirror, so the region is the bounding box of all four transformed
  // corners. The infinite start values make the first corner set every side.
  double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
  for (gfx::TGfxPointF c : {gfx::TGfxPointF{R.Left, R.Top}, gfx::TGfxPointF{R.Right, R.Top},
                            gfx::TGfxPointF{R.Left, R.Bottom}, gfx::TGfxPointF{R.Right, R.Bottom}}) {
    const gfx::TGfxPointF p = m.Apply(c);
    l = std::min(l, double(p.X)), r = std::max(r, double(p.X));
    t = std::min(t, double(p.Y)), b = std::max(b, double(p.Y));
  }
  if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return;
  // Only the target's pixels are read and drawn: a region reaching beyond it (a style sheet's huge element) would
  // cost memory and blur work for pixels nobody sees. The target's edge pixels stand for what lies beyond it, as
  // the blur's edges do.
  l = std::max(l, 0.0), t = std::max(t, 0.0);
  r = std::min(r, double(FContext->Width())), b = std::min(b, double(FContext->Height()));
  const Integer W = CeilInt(r - l), H = CeilInt(b - t);
  if (W <= 0 || H <= 0 || double(W) * H > kMaxShadowPixels) return;
  // The copy is aligned to whole pixels. Edges at 10.3 and 50.6 give W = 41 and columns 10 to 51.
  const gfx::TGfxRect D{Nearest(l), Nearest(t), Nearest(l) + W, Nearest(t) + H};
  gfx::TGfxBitmap copy;
  copy.Pixels = FContext->CopyPixels(D);
  copy.IgnoreAlpha = true;
  gfx::GaussianBlur(copy.Pixels, std::min(BlurRadius, 1000.0f));
  const gfx::TGfxMatrix kept = FContext->Transform();
  // The region is already in device pixels; with the current matrix still set it would be
  // transformed a second time.
  FContext->SetTransform(gfx::TGfxMatrix());
  const gfx::TGfxRectF dest{Single(D.Left), Single(D.Top), Single(W), Single(H)};
  // The copy can be slightly larger than the region because of the rounding, so drawing is limited
  // to the region's own edges.
  FContext->PushAxisAlignedClip(LTRB(l, t, r, b), gfx::gaaAliased);
  // Source and destination have the same size, so nearest-neighbour sampling puts the pixels back
  // without softening them further.
  FContext->DrawBitmap(copy, dest, 1.0f, gfx::gbiNearestNeighbor);
  FContext->PopAxisAlignedClip();
  FContext->SetTransform(kept);
}

}  // namespace ht
