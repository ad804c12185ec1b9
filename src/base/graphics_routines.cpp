/*
 * Provides stateless helpers for rectangles, colours and pixel rows. The colour functions work on
 * packed 32-bit values, and WinColorToARGB resolves a system colour before it reorders the bytes.
 * For a blur, BuildGaussianKernel must fill the kernel first; GaussianBlurRow then uses its radius
 * and integer weights on one row at a time, with a work row supplied by the caller.
 */
#include "base/graphics_routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/system_colors.h"

namespace ht {

bool RectsIntersect(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool RectFsIntersect(const TRectF& A, const TRectF& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool RectContainsRect(const TRect& A, const TRect& B) {
  return A.Left >= B.Left && A.Right <= B.Right && A.Top >= B.Top && A.Bottom <= B.Bottom;
}

TRect IntersectRects(const TRect& A, const TRect& B) {
  // For spans 0..10 and 20..30 this gives 20..10, so callers must check the order of the edges
  // before using the result.
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

TRectF IntersectRectFs(const TRectF& A, const TRectF& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

bool PtInRectF(const TRectF& R, const TPoint& P) {
  const Single x = static_cast<Single>(P.X), y = static_cast<Single>(P.Y);
  return R.Left <= x && x < R.Right && R.Top <= y && y < R.Bottom;
}

bool PtFInRectF(const TRectF& R, const TPointF& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

bool RectsEqual(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

namespace {
// Rounds to an Integer, halves to even, saturating at the Integer range.
Integer RoundToInteger(double v) {
  const Int64 r = Round(v);
  // Clamped while still 64 bits wide, because narrowing first would wrap a large value around.
  return static_cast<Integer>(std::clamp<Int64>(r, INT32_MIN, INT32_MAX));
}
}  // namespace

TRect RectFToRect(const TRectF& R) {
  return {RoundToInteger(R.Left), RoundToInteger(R.Top), RoundToInteger(R.Right), RoundToInteger(R.Bottom)};
}

TRectF RectToRectF(const TRect& R) {
  // Single holds whole numbers exactly only up to 2^24; larger coordinates may be rounded.
  return {static_cast<Single>(R.Left), static_cast<Single>(R.Top), static_cast<Single>(R.Right),
          static_cast<Single>(R.Bottom)};
}

TPoint PointFToPoint(const TPointF& P) { return {RoundToInteger(P.X), RoundToInteger(P.Y)}; }

TPointF PointToPointF(const TPoint& P) { return {static_cast<Single>(P.X), static_cast<Single>(P.Y)}; }

// ---------------------------------------------------------------------------------------------------------------
// Colours

Cardinal PackRGB(Integer red, Integer green, Integer blue) {
  // The masks keep a channel out of its neighbours, but they wrap rather than saturate: 256
  // becomes 0 and -1 becomes 255.
  return (static_cast<Cardinal>(red) & 255) << 16 | (static_cast<Cardinal>(green) & 255) << 8 |
         (static_cast<Cardinal>(blue) & 255);
}

namespace {
// Applies fn to red, green and blue and keeps alpha. fn must return 0 to 255, since its results
// are shifted into place without a mask.
template <typename ChannelFn>
Cardinal MapChannels(Cardinal color, ChannelFn fn) {
  const Cardinal r = fn(color >> 16 & 255), g = fn(color >> 8 & 255), b = fn(color & 255);
  return (color & 0xFF000000u) | r << 16 | g << 8 | b;
}
}  // namespace

Cardinal LightenColor(Cardinal color, Integer percent) {
  const Cardinal p = static_cast<Cardinal>(percent) & 255;
  // Adding 50 rounds to the nearest step: channel 100 at 20 percent gains (155 * 20 + 50) / 100 =
  // 31 and becomes 131. The minimum matters once p exceeds 100.
  return MapChannels(color, [p](Cardinal c) { return std::min<Cardinal>(c + ((255 - c) * p + 50) / 100, 255); });
}

Cardinal DarkenColor(Cardinal color, Integer percent) {
  // Beyond 100 percent there is nothing darker than black; below 0 would brighten into the next channel.
  const Cardinal p = static_cast<Cardinal>(std::clamp(percent, 0, 100));
  // Channel 100 at 20 percent loses (2000 + 50) / 100 = 20 and becomes 80; at 100 percent the loss
  // equals c, so the subtraction cannot go below 0.
  return MapChannels(color, [p](Cardinal c) { return c - (c * p + 50) / 100; });
}

Cardinal ScaleColorAlpha(Cardinal color, Single factor) {
  if (std::fabs(factor - 1.0f) <= 0.0001f) return color;
  const Single alpha = static_cast<Single>(color >> 24) * factor;
  // Alpha 255 at factor 0.5 is 127.5, which rounds to the even 128.
  const Cardinal a = static_cast<Cardinal>(Round(alpha)) & 255;
  return (color & 0x00FFFFFFu) | a << 24;
}

Integer ResolveSysColor(Integer color) {
  // The sign bit marks a system colour, so 0xFF000005 asks for index 5.
  if (color < 0) return static_cast<Integer>(GetSysColor(color & 255));
  return color;
}

Cardinal SwapRedBlue(Cardinal color) {
  return (color & 0xFF00FF00u) | (color & 255) << 16 | (color >> 16 & 255);
}

Cardinal WinColorToARGB(Integer color) {
  // The top byte is forced to FF, so the result is opaque: 0x000000FF becomes 0xFFFF0000.
  return SwapRedBlue(static_cast<Cardinal>(ResolveSysColor(color))) | 0xFF000000u;
}

// ---------------------------------------------------------------------------------------------------------------
// Pixels and blur

Cardinal DWordsDiffer(const Cardinal* p, Cardinal value, Integer count) {
  for (Integer i = 0; i < count; ++i)
    if (p[i] != value) return 1;
  return 0;
}

void BuildGaussianKernel(TGaussianKernel& kernel, Single sigma, Single maxValue, Single tolerance) {
  HT_ASSERT(sigma > 0.1f && sigma < 1000.0f, "base/graphics_routines");
  Single sum = 0;
  for (Integer x = -GaussianMaxRadius; x <= GaussianMaxRadius; ++x) {
    const Single q = static_cast<Single>(x) / sigma;
    const Single q2 = q * q;
    kernel.Weight(x) = static_cast<Single>(std::exp(-static_cast<double>(q2) / 2));
    sum += kernel.Weight(x);
  }
  // Scales the full set of weights to a sum of 1, so that the tails below are measured as shares
  // of the whole.
  for (Single& w : kernel.Weights) w /= sum;
  Integer radius = GaussianMaxRadius;
  Single tails = 0;
  const Single limit = tolerance / (2 * maxValue);
  // Cuts weights in pairs from the outside in. With maxValue 255 and tolerance 1 the limit is
  // 1/510; the pair that reaches it is cut as well, and the radius does not fall below 1.
  while (tails < limit && radius > 1) {
    tails += 2 * kernel.Weight(radius);
    --radius;
  }
  kernel.Radius = radius;
  Single d = 0;
  for (Integer x = -radius; x <= radius; ++x) d += kernel.Weight(x);
  for (Integer x = -radius; x <= radius; ++x) {
    // Dividing by d makes up for the cut tails. The product is rounded up because with a sum of
    // 2^24 - 1 or less a channel of 255 would come out of the final shift as 254. This line must
    // precede the next, which overwrites the weight it reads.
    kernel.FixedWeight(x) = static_cast<Integer>(std::ceil(static_cast<double>(kernel.Weight(x)) * 16777215.0 / d));
    kernel.Weight(x) = kernel.Weight(x) / d;
  }
}

namespace {

// The fixed weights of a kernel sum to a little over 2^24 - 1, so 255 times that sum still fits 32 unsigned bits.
struct ChannelSums {
  Cardinal b = 0, g = 0, r = 0, a = 0;
  void Add(Cardinal w, const TRGBA& p) {
    b += w * p.b;
    g += w * p.g;
    r += w * p.r;
    a += w * p.a;
  }
  TRGBA Pixel() const {
    return {static_cast<Byte>(b >> 24), static_cast<Byte>(g >> 24), static_cast<Byte>(r >> 24),
            static_cast<Byte>(a >> 24)};
  }
};

}  // namespace

void GaussianBlurRow(TRGBA* row, Integer last, const TGaussianKernel& kernel, TRGBA* work, Integer A, Integer B,
                     Integer skipFrom, Integer skipTo) {
  if (A < 0) A = 0;
  if (B > last) B = last;
  if (!row || !work || A > B) return;
  // Bounds the radius to what the fixed-size arrays below can hold.
  const Integer R = std::clamp(kernel.Radius, 0, GaussianMaxRadius);
  const Integer copyFrom = std::max(A - R, 0), copyTo = std::min(B + R, last);
  // Skipped positions are not written by blur, so this copy supplies their old values when work is
  // copied back.
  std::memcpy(work + copyFrom, row + copyFrom, static_cast<size_t>(copyTo - copyFrom + 1) * sizeof(TRGBA));
  Cardinal weights[2 * GaussianMaxRadius + 1];
  for (Integer k = -R; k <= R; ++k) weights[k + R] = static_cast<Cardinal>(kernel.FixedWeight(k));
  // p points at the leftmost pixel of the window, R before position h. Results go to work because
  // later windows still need the unblurred pixels in row.
  const auto blur = [&](const TRGBA* p, Integer h) {
    ChannelSums sums;
    for (Integer k = 0; k <= 2 * R; ++k) sums.Add(weights[k], p[k]);
    work[h] = sums.Pixel();
  };
  // Where the window reaches past A or B, it reads a copy of the line's end with the end pixel repeated, so every
  // position runs the same loop (short lines, such as the corners of a shadow, are mostly such positions).
  const auto blurEnd = [&](Integer h0, Integer h1) {
    TRGBA ends[4 * GaussianMaxRadius + 1];
    // With A = 0 and R = 2, the window of position 0 asks for -2 to 2 and gets pixels 0, 0, 0, 1,
    // 2.
    for (Integer k = 0; k <= h1 - h0 + 2 * R; ++k) ends[k] = row[std::clamp(h0 - R + k, A, B)];
    for (Integer h = h0; h <= h1; ++h) blur(ends + (h - h0), h);
  };
  // On such a line some windows pass both ends, so the whole line goes through the padded copy,
  // which needs at most 4 * R pixels.
  if (B - A < 2 * R) {
    blurEnd(A, B);
  } else {
    const bool skipping = skipTo >= 0;
    // The three parts cover each position once: A = 0, B = 9 and R = 2 give 0..1, 2..7 and 8..9.
    // The skip range applies to the middle part alone. With R = 0 both end parts are empty.
    blurEnd(A, A + R - 1);
    for (Integer h = A + R; h <= B - R; ++h)
      if (!skipping || h < skipFrom || h > skipTo) blur(row + (h - R), h);
    blurEnd(B - R + 1, B);
  }
  std::memcpy(row + A, work + A, static_cast<size_t>(B - A + 1) * sizeof(TRGBA));
}

}  // namespace ht
