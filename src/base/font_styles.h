// The style bits of a font: weight, slant and decorations, as painters and computed styles hand them to fonts.
// Stored as a byte (bold 1, italic 2, underline 4, strike-out 8, light 16, ultra-light 32), so the set's raw value
// is what font caches key on.
#pragma once

#include <cstdint>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"

namespace ht {

HT_ENUM(THtFontStyle, hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight, hfsUltraLight)
using THtFontStyles = TSet<THtFontStyle, uint8_t>;

}  // namespace ht
