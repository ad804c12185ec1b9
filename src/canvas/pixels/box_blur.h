// The box blur that back-ends run on 32-bit pixel buffers (blurred regions under a rectangle or a clip path): two
// pass pairs of a horizontal then a vertical box filter of window 2r + 1, which together approach a Gaussian at a
// cost per pixel that does not depend on r.
#pragma once

#include "base/graphics_routines.h"

namespace ht {

// Blurs Rect of the pixels in place. Data is the first (top) row, Stride the signed byte distance to the next row
// down; the four bytes of a pixel are filtered alike. Rect is clipped to Width x Height (right and bottom
// exclusive); r := min(Radius, w div 2 - 1, h div 2 - 1) for the clipped size w x h, and nothing happens when r < 1.
// Each value becomes round(sum / (2r + 1)) over its window (an odd divisor never meets a half), the line's first
// and last pixels repeated beyond its ends. Nothing outside the clipped rectangle is read or written. Runs the
// SSE4.2 path where the processor has it, else the portable one; both give the same bytes.
void BoxBlurPixels(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect, Integer Radius);

// The two paths by themselves, for tests, benchmarks and htcli boxblur --scalar. The vector path runs the
// portable one on a processor without SSE4.2.
void BoxBlurPixelsPortable(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect,
                           Integer Radius);
void BoxBlurPixelsSSE42(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect, Integer Radius);

}  // namespace ht
