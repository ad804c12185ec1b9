// Small helpers of the viewer's windows: whether a font family is an outline font that a document may take over
// from its panel. (The theme colours documents use live with the named image sources, which install them.)
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// Whether the font configuration finds FontName, by its own name or a family it puts in its place with the same
// metrics, as a TrueType or CFF (OpenType) outline font. False for an empty name, a name found only through a
// generic fallback, and bitmap or Type 1 fonts.
Boolean IsTrueTypeFont(const String& FontName);

}  // namespace ht
