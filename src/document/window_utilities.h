// Small helpers of the viewer's windows: the colour of a system colour index for documents, and whether a font
// family is an outline font that a document may take over from its panel.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// The theme colour callback of the markup layer (THtmlNode::SetThemeColorPrc): the system colour of index Color
// (its low byte; the platform's GetSysColor), as ARGB with alpha $FF. There is no visual style engine here that
// could give the colours of another style, so they are always the system's.
Cardinal StyleThemeColor(Integer Color);

// Whether the font configuration finds FontName, by its own name or a family it puts in its place with the same
// metrics, as a TrueType or CFF (OpenType) outline font. False for an empty name, a name found only through a
// generic fallback, and bitmap or Type 1 fonts.
Boolean IsTrueTypeFont(const String& FontName);

}  // namespace ht
