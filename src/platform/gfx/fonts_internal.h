// The font machinery behind fonts.h and text_shaping.h; included only by the graphics layer's .cpp files.
//
// One fontconfig configuration and one pango font map serve the process. pango and fontconfig are not safe for
// concurrent use, so every call into them holds FontLock().
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pango.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/fonts.h"

namespace ht::gfx::detail {

std::recursive_mutex& FontLock();

// Made on first use (under FontLock); freed by ShutdownFonts.
FcConfig* FontConfig();
PangoFontMap* FontMap();
// Outlines unhinted, advances unrounded, glyphs smoothed in grey (whatever the smoothing of shapes): text measures
// and draws the same at every size and zoom. On a cairo context, and on a new pango context of the font map.
void SetTextFontOptions(cairo_t* Cr);
PangoContext* NewTextContext(PangoFontMap* Map, const char* Language);
// The contexts text layouts are made in (unrounded positions, no hinting), one per base direction.
PangoContext* LayoutContext(bool RightToLeft);
void ShutdownFonts();

class TFaceImpl final : public TGfxFace {
 public:
  explicit TFaceImpl(PangoFont* Font);  // takes a reference
  ~TFaceImpl() override;
  const TGfxFontMetrics& Metrics() const override { return FMetrics; }
  std::string FamilyName() const override { return FFamily; }
  bool SyntheticBold() const override { return FSyntheticBold; }
  bool SyntheticItalic() const override { return FSyntheticItalic; }
  uint32_t GlyphIndex(char32_t Ch) const override;
  int32_t GlyphAdvance(uint32_t Glyph) const override;

  PangoFont* Font() const { return FFont; }
  cairo_font_face_t* CairoFace() const { return FCairoFace; }

 private:
  PangoFont* FFont;
  cairo_font_face_t* FCairoFace = nullptr;
  hb_font_t* FUnscaled = nullptr;  // at units-per-em scale
  TGfxFontMetrics FMetrics;
  std::string FFamily;
  bool FSyntheticBold = false;
  bool FSyntheticItalic = false;
};

// The face object of a pango font, one per font for the process (under FontLock).
TGfxFaceRef FaceFor(PangoFont* Font);

class TFontImpl final : public TGfxFont {
 public:
  TFontImpl(PangoContext* Context, PangoFontDescription* Desc, PangoFont* Primary, double APixelSize);
  ~TFontImpl() override;
  double PixelSize() const override { return FPixelSize; }
  TGfxFaceRef PrimaryFace() const override { return FPrimaryFace; }

  PangoContext* Context() const { return FContext; }
  PangoFont* Primary() const { return FPrimary; }
  // The primary face's harfbuzz font as pango shapes with it, and the pixels per unit of its scale.
  hb_font_t* HbFont() const { return FHbFont; }
  double PixelsPerHbUnit() const { return FPixelsPerHbUnit; }

 private:
  PangoContext* FContext;
  PangoFontDescription* FDesc;
  PangoFont* FPrimary;
  TGfxFaceRef FPrimaryFace;
  double FPixelSize;
  hb_font_t* FHbFont = nullptr;
  double FPixelsPerHbUnit = 0;
};

// UTF-8 of a run and, for each byte offset, the UTF-16 unit it came from (one entry past the end).
struct TUtf8Run {
  std::string Text;
  std::vector<int32_t> UnitOf;
};
// Lone surrogates and NULs become U+FFFD (the shaper stops at a NUL).
void ToUtf8(const char16_t* s, int32_t n, TUtf8Run& r);

void ReadTableMetrics(hb_face_t* Face, TGfxFontMetrics& Out);

// Text of the Latin script alone (with the common punctuation and digits): what one face shapes as one item when it
// has every glyph, with no itemizing, reordering or fallback.
bool LatinOnly(const char16_t* s, int32_t n);

// How a run goes to harfbuzz on the direct path, left to right.
struct TDirectShaping {
  hb_script_t Script = HB_SCRIPT_LATIN;
  hb_language_t Language = nullptr;
  const hb_feature_t* Features = nullptr;
  unsigned FeatureCount = 0;
  hb_buffer_flags_t Flags = HB_BUFFER_FLAG_DEFAULT;
  hb_codepoint_t InvisibleGlyph = 0;  // 0: harfbuzz's own choice
};
// Shapes the Count units at Text with Font straight; the glyphs stay in the thread's buffer (answered) until its
// next call.
hb_buffer_t* ShapeDirect(hb_font_t* Font, const char16_t* Text, int32_t Count, const TDirectShaping& How);

}  // namespace ht::gfx::detail
