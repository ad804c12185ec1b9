// One line of text laid out the way the Direct2D back-end's text service lays it out: positions counted in UTF-16
// units, a format (family, weight, stretch, style, size) looked up in a collection of fonts loaded from bytes
// before the installed ones, per-range weight, style, strikethrough and colour, OpenType features with values,
// a reading direction, justification, trimming with an ellipsis at the end, range hit tests and the width with
// trailing white space. Advances are not rounded.
//
// Glyph runs go to a callback with a writable copy of their advances (so that a renderer can add spacing) or are
// drawn directly on a render target. A layout may be made and measured on any thread; the font machinery is
// serialised inside, and a layout object itself belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/fonts.h"
#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

class TGfxRenderTarget;
struct TGfxRtBrush;

struct TGfxTextFormat {
  std::string Family;
  // Fonts loaded from bytes that are looked at before the installed ones (none: installed fonts only).
  const TGfxPrivateFonts* Collection = nullptr;
  int32_t Weight = 400;   // 100 .. 900
  int32_t Stretch = 5;    // 1 (ultra-condensed) .. 9 (ultra-expanded), 5 normal
  bool Italic = false;
  float Size = 16;        // pixels per em
};

// An OpenType feature: the tag's first character in the lowest byte.
struct TGfxFontFeature {
  uint32_t Tag = 0;
  uint32_t Value = 1;
};
constexpr uint32_t GfxFeatureTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Line metrics of a face in pixels at the format's size: the line's ascent and descent (winAscent and
// winDescent, the typo values when the face asks for them), the underline (post) and strikethrough (OS/2)
// positions as distances above the baseline and their thicknesses.
struct TGfxFaceLineMetrics {
  int32_t UnitsPerEm = 0;
  int32_t Ascent = 0, Descent = 0, LineGap = 0;  // font units
  int32_t UnderlinePosition = 0, UnderlineThickness = 0;
  int32_t StrikethroughPosition = 0, StrikethroughThickness = 0;
  std::string Family;  // of the face the format resolved to
};

// One run of glyphs of one face and colour, left to right on the baseline through Origin.
struct TGfxTextGlyphRun {
  TGfxPointF Origin;
  const uint16_t* Glyphs = nullptr;  // 0xFFFF draws nothing
  float* Advances = nullptr;         // a copy the receiver may change
  const TGfxPointF* Offsets = nullptr;
  uint32_t Count = 0;
  const uint16_t* ClusterMap = nullptr;  // per UTF-16 unit of the run: its first glyph
  uint32_t TextPosition = 0, TextLength = 0;
  TGfxFaceRef Face;
  float EmSize = 0;
  bool HasColor = false;  // a colour set on the range
  TGfxColor Color = 0;
  bool RightToLeft = false;
  bool Strikethrough = false;
  float Width = 0;                       // the sum of the advances as laid out
  float StrikeOffset = 0, StrikeThickness = 0;  // offset below the baseline (negative: above)
};

class TGfxTextLayout {
 public:
  // Null when no font can be loaded at all.
  static std::unique_ptr<TGfxTextLayout> Create(const char16_t* Text, uint32_t Count, const TGfxTextFormat& Format,
                                                float MaxWidth, float MaxHeight);
  ~TGfxTextLayout();
  TGfxTextLayout(const TGfxTextLayout&) = delete;
  TGfxTextLayout& operator=(const TGfxTextLayout&) = delete;

  uint32_t TextLength() const;
  float MaxWidth() const;
  void SetMaxWidth(float Value);
  // Ranges past the text are cut to it; later settings win over earlier ones where they overlap.
  void SetFeatures(const std::vector<TGfxFontFeature>& Features, uint32_t Start, uint32_t Length);
  void SetWeight(int32_t Weight, uint32_t Start, uint32_t Length);
  void SetItalic(bool Italic, uint32_t Start, uint32_t Length);
  void SetStrikethrough(bool On, uint32_t Start, uint32_t Length);
  void SetColor(TGfxColor Color, uint32_t Start, uint32_t Length);
  void SetRightToLeft(bool Value);
  // Spreads the line over the maximum width when it is narrower.
  void SetJustified(bool Value);
  // Cuts what passes the maximum width at a character and ends the line with an ellipsis.
  void SetEllipsisTrimming(bool Value);

  // The line's advance width, trailing white space included.
  float WidthIncludingTrailingWhitespace();
  // The line's height (ascent + descent of the format's face).
  float Height();
  const TGfxFaceLineMetrics& FaceMetrics();
  // The line box of the range, relative to the layout's origin; false for an empty range or one past the text.
  bool HitTestRange(uint32_t Start, uint32_t Length, float& Left, float& Width);

  // Every run in visual order, baseline at Origin.Y + the face's ascent.
  void Draw(TGfxPointF Origin, const std::function<void(TGfxTextGlyphRun&)>& Renderer);
  // Draws the runs with Brush (ranges with a colour of their own in that colour) and their strikethroughs.
  void Draw(TGfxRenderTarget& Target, TGfxPointF Origin, const TGfxRtBrush& Brush);

 private:
  struct TImpl;
  explicit TGfxTextLayout(std::unique_ptr<TImpl> Impl);
  std::unique_ptr<TImpl> FImpl;
};

// Measures a line of simple text without a layout, to the width a layout of the same text, format and features
// gives it: text of the Latin script (with digits and common punctuation) whose every character the format's font
// has, left to right, shaped straight with harfbuzz. Other text (other scripts, characters that fall back to another
// font, controls) is handed back to the layout. Immutable once made, so any thread may measure with it.
class TGfxLineMeasurer {
 public:
  // Null when the format's font cannot be measured this way at all (no font, or one the layout would not use).
  static std::shared_ptr<const TGfxLineMeasurer> Create(const TGfxTextFormat& Format);
  ~TGfxLineMeasurer();
  TGfxLineMeasurer(const TGfxLineMeasurer&) = delete;
  TGfxLineMeasurer& operator=(const TGfxLineMeasurer&) = delete;

  // The advance width, trailing white space included; false (Width untouched) when the text needs the layout.
  bool Measure(const char16_t* Text, uint32_t Count, const std::vector<TGfxFontFeature>& Features,
               float& Width) const;

 private:
  struct TImpl;
  explicit TGfxLineMeasurer(std::unique_ptr<TImpl> Impl);
  std::unique_ptr<TImpl> FImpl;
};

// Draws one glyph run (its advances and offsets from Run.Origin) on the target with Brush.
void DrawTextGlyphRun(TGfxRenderTarget& Target, const TGfxTextGlyphRun& Run, const TGfxRtBrush& Brush);

}  // namespace ht::gfx
