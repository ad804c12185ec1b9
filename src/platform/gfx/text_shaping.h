// Shaping a run of UTF-16 text into glyphs: ligatures, kerning and marks (harfbuzz through pango), characters
// the font lacks taken from other installed faces, right-to-left text reordered for display.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/fonts.h"
#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

// Where the glyphs go. The vectors grow to the sizes a call needs and never shrink, so one set serves many calls.
struct TGfxShapeOutput {
  std::vector<uint16_t>& Glyphs;    // glyph indices in display order, left to right; 0xFFFF: nothing to draw
  std::vector<int32_t>& Advances;   // each glyph's advance in whole pixels at the font's size, kerning included
  std::vector<int32_t>& Order;      // per input UTF-16 unit: the position of its (first) glyph in Glyphs
  std::vector<uint16_t>& FaceIndex; // per glyph: its face in Faces
  std::vector<TGfxPointF>& Offsets; // per glyph: its offset from the pen position in pixels (marks), y down
  std::vector<TGfxFaceRef>& Faces;  // the faces used, the font's primary face first
};

// Shapes the Count units at Text. Ill-formed UTF-16 (lone surrogates) shapes as U+FFFD. Answers the number of
// glyphs, 0 for no text, -1 when nothing could be shaped (a font without a face).
int32_t ShapeText(const TGfxFont& Font, const char16_t* Text, int32_t Count, bool RightToLeft, TGfxShapeOutput& Out);

}  // namespace ht::gfx
