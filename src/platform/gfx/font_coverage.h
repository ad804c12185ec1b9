// Which characters an installed font covers: the charset of the face that font matching picks for a family (the
// face text in that family is drawn with), walked into ranges in ascending order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ht::gfx {

// Count code points from First upward, all covered.
struct TGfxCharRange {
  char32_t First = 0;
  uint32_t Count = 0;
};

struct TGfxFontCoverage {
  std::string Family;  // the family of the face that was picked
  std::string File;
  int32_t Index = 0;
  std::vector<TGfxCharRange> Ranges;  // ascending, never touching or overlapping
  uint64_t Total = 0;                 // the code points of all ranges
};

// False (Out cleared) when no installed face answers the family at all; a face without a readable charset gives
// True with no ranges.
bool FontCoverage(std::string_view Family, TGfxFontCoverage& Out);

}  // namespace ht::gfx
