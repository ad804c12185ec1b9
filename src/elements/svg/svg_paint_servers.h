// Paint servers: the linear and radial gradients and image patterns that a url() fill names. A shape's brush is
// built here from the element its fill names (TSVGBaseElement::GetFillBrush keeps it until the fill, the box or the
// drawing changes); the gradient's own transform attribute is read by ParseSVGTransform.
#pragma once

#include <memory>

#include "canvas/matrix.h"
#include "platform/rtl/geometry.h"
#include "platform/rtl/strings.h"

namespace ht {

class THtBrush;
class TSVGBaseElement;

// The brush for E's url() fill over FillRect, or nil (no svg element around E, no server of that id). F scales the
// stops' alpha as it scales a colour fill's.
std::unique_ptr<THtBrush> BuildPaintServerBrush(TSVGBaseElement* E, const TRectF& FillRect, Single F = 1);

// An SVG transform list as one matrix: the functions apply from the last to the first, matrix() replaces what the
// functions after it in the list made, skew is ignored.
THtMatrixData ParseSVGTransform(TSVGBaseElement* E, const String& Text);

}  // namespace ht
