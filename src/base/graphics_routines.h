// Rectangles, points, colour arithmetic and the two steps of the Gaussian blur that shadow painters use.
// Right and Bottom lie outside a rectangle. Colours are ARGB (alpha in the top byte); a Windows colour is
// 0x00BBGGRR, and a negative one is a system colour index in its low byte.
#pragma once

#include "platform/rtl/geometry.h"
#include "platform/rtl/types.h"

namespace ht {

// One pixel as it lies in memory.
struct TRGBA {
  Byte b, g, r, a;
};
static_assert(sizeof(TRGBA) == 4);

// Geometry; nothing is normalised.
bool RectsIntersect(const TRect& A, const TRect& B);  // touching rectangles do not intersect
bool RectFsIntersect(const TRectF& A, const TRectF& B);
bool RectContainsRect(const TRect& A, const TRect& B);  // A inside B, edges may coincide
TRect IntersectRects(const TRect& A, const TRect& B);   // may come out empty or inverted
TRectF IntersectRectFs(const TRectF& A, const TRectF& B);
bool PtInRectF(const TRectF& R, const TPoint& P);
bool PtFInRectF(const TRectF& R, const TPointF& P);
bool RectsEqual(const TRect& A, const TRect& B);
TRect RectFToRect(const TRectF& R);  // halves to even
TRectF RectToRectF(const TRect& R);
TPoint PointFToPoint(const TPointF& P);
TPointF PointToPointF(const TPoint& P);

// Colours.
Cardinal PackRGB(Integer red, Integer green, Integer blue);
// Moves red, green and blue towards white by percent (low byte only; above 100 stops at white).
Cardinal LightenColor(Cardinal color, Integer percent);
// Moves red, green and blue towards black by percent (clamped to 0..100).
Cardinal DarkenColor(Cardinal color, Integer percent);
// Scales alpha by factor (halves to even, low 8 bits kept); a factor within 0.0001 of 1 changes nothing.
Cardinal ScaleColorAlpha(Cardinal color, Single factor);
Integer ResolveSysColor(Integer color);
// Exchanges the lowest and the third byte and keeps the top byte.
Cardinal SwapRedBlue(Cardinal color);
Cardinal WinColorToARGB(Integer color);

// Pixels and blur.
// 1 when any of the count values differs from value, else 0.
Cardinal DWordsDiffer(const Cardinal* p, Cardinal value, Integer count);

inline constexpr Integer GaussianMaxRadius = 30;
struct TGaussianKernel {
  Integer Radius = 0;
  // Indexed from -30 to 30 through Weight()/FixedWeight().
  Single Weights[2 * GaussianMaxRadius + 1] = {};
  Integer FixedWeights[2 * GaussianMaxRadius + 1] = {};  // scale 2^24 - 1
  Single& Weight(Integer x) { return Weights[x + GaussianMaxRadius]; }
  Single Weight(Integer x) const { return Weights[x + GaussianMaxRadius]; }
  Integer& FixedWeight(Integer x) { return FixedWeights[x + GaussianMaxRadius]; }
  Integer FixedWeight(Integer x) const { return FixedWeights[x + GaussianMaxRadius]; }
};

// Fills the kernel for sigma (an assertion requires 0.1 < sigma < 1000). The radius is cut where the tails left
// out hold tolerance / (2 * maxValue) of the weight; shadow painters pass 255 and 1.
void BuildGaussianKernel(TGaussianKernel& kernel, Single sigma, Single maxValue, Single tolerance);

// One horizontal blur pass over pixels A..B of a row whose last index is last; the edges repeat pixels A and B.
// work must hold last + 1 pixels. When skipTo >= 0, positions from A + R to B - R inside skipFrom..skipTo keep
// their value.
void GaussianBlurRow(TRGBA* row, Integer last, const TGaussianKernel& kernel, TRGBA* work, Integer A, Integer B,
                     Integer skipFrom, Integer skipTo);

}  // namespace ht
