// The geometry value types every layer passes around: whole-pixel and fractional points and rectangles. Right and
// Bottom lie outside a rectangle; nothing is normalised. The routines over them live in base/graphics_routines.h.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

struct TPoint {
  Integer X = 0, Y = 0;
};
struct TPointF {
  Single X = 0, Y = 0;
};
struct TRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TRectF {
  Single Left = 0, Top = 0, Right = 0, Bottom = 0;
};

}  // namespace ht
