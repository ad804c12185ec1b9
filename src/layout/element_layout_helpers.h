// Small helpers shared by the layout pass, margin collapsing, line breaking and flexible boxes. Lengths come from
// outside input (chat HTML and CSS), so every conversion to whole pixels saturates instead of overflowing.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/graphics_routines.h"
#include "css/css_styled_node.h"
#include "platform/rtl/numbers.h"

namespace ht {

// A 64-bit pixel count kept within the range layout works in.
inline Integer ClampPx(Int64 V) { return static_cast<Integer>(std::clamp<Int64>(V, -UnlimitedSize, UnlimitedSize)); }
// Rounded to whole pixels, halves to even, saturating.
inline Integer RoundPx(double V) { return ClampPx(Round(V)); }
// Rounded up, saturating.
inline Integer CeilPx(double V) { return std::isnan(V) ? 0 : ClampPx(Ceil(V)); }
// Truncated toward zero, saturating.
inline Integer TruncPx(double V) { return ClampPx(Trunc(V)); }

// R moved by (DX, DY).
inline TRectF Shifted(TRectF R, Single DX, Single DY) { return TRectF{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

}  // namespace ht
