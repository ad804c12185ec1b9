// Helpers the decoration painters share (backgrounds, borders, shadows, outlines, markers, design-mode overlays).
// Internal to src/layout.
#pragma once

#include <cstdint>

#include "base/graphics_routines.h"
#include "css/css_computed_style.h"

namespace ht {

class TElement;
class THtPen;

// The element is painted fragment by fragment over its lines (it has line blocks and is text or an inline box).
bool PaintsByLine(TElement* E);

// R moved by (DX, DY).
inline TRectF MovedRect(const TRectF& R, Single DX, Single DY) {
  return TRectF{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

// The pen style a border, outline or column-rule line style is drawn with: solid, dotted or dashed; double, groove,
// ridge, inset and outset are drawn solid.
void SetLineStylePen(THtPen* Pen, TLineStyle Style);

inline Integer ClampedInteger(Int64 V) {
  return static_cast<Integer>(V < INT32_MIN ? INT32_MIN : V > INT32_MAX ? INT32_MAX : V);
}

// Floated to the left or right.
inline bool FloatsAside(const TBaseElementStyle* S) {
  const TFloat f = S ? S->Float() : fNone;
  return f == fLeft || f == fRight;
}

// A line width as painted: a negative (or not-a-number) width from the style paints as 0, never as a pen of negative
// width or, rounded to whole pixels, as a one-pixel side.
inline Single PaintedWidth(Single W) { return W > 0 ? W : 0; }

// An opacity this close to 0 paints nothing.
inline bool OpacityIsZero(Single O) { return O <= 0.0001f; }

}  // namespace ht
