// Rounding and integer helpers with the exact semantics the engine's formulas rely on.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "platform/rtl/types.h"

namespace ht {

// Halves to the even neighbour (the default floating-point rounding mode). Values outside the 64-bit range saturate.
inline Int64 Round(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<Int64>(std::nearbyint(v));
}
// Halves away from zero.
inline Int64 RoundHalfAway(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<Int64>(std::round(v));
}
// Towards zero.
inline Int64 Trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<Int64>(v);
}
inline Int64 Ceil(double v) { return Trunc(std::ceil(v)); }
inline Int64 Floor(double v) { return Trunc(std::floor(v)); }

// a * b / c computed in 64 bits, halves rounded away from zero; -1 when c is 0.
inline Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  Int64 p = static_cast<Int64>(a) * b;
  Int64 q = p / c, r = p % c;
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<Int64>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<Integer>(q);
}

// Equal within epsilon; an epsilon of 0 picks one scaled to the magnitudes, like the classic run-time library.
inline bool SameValue(double a, double b, double epsilon = 0) {
  if (epsilon == 0) epsilon = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}
inline bool SameValue(float a, float b, float epsilon = 0) {
  if (epsilon == 0) epsilon = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1e-4f, 1e-4f);
  return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

inline Integer Min(Integer a, Integer b) { return a < b ? a : b; }
inline Integer Max(Integer a, Integer b) { return a > b ? a : b; }

}  // namespace ht
