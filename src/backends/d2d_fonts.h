// Fonts of the Direct2D back-end: THtFontDX on a text format of the graphics layer's text layouts, the font
// collection THtDXFontCollection and its store of fonts kept in memory (TDXCustomFonts), and the OpenType feature
// list a font's settings give (TypographyFor).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/fonts.h"
#include "canvas/canvas_fwd.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/text_layout.h"

namespace ht {

class TDXCustomFontCollection;

// One font file kept in memory under a family name.
class TDXCustomFont : public TObject {
  HT_DECLARE_CLASS(TDXCustomFont, TObject)

 public:
  TDXCustomFont() = default;

  String FFontNameLower;
  String FontName;
  std::shared_ptr<const THtBytes> FontData;  // shared by the entries that hold identical bytes
  TDXCustomFontCollection* Collection = nullptr;  // the collection it was put into; null until built
};

// One collection built from the fonts added since the one before. It holds its fonts, so that an entry replaced in
// the store lives on while a collection uses it.
class TDXCustomFontCollection : public TObject {
  HT_DECLARE_CLASS(TDXCustomFontCollection, TObject)

 public:
  TDXCustomFontCollection() = default;

  gfx::TGfxPrivateFonts FontCollection;
  std::vector<std::shared_ptr<TDXCustomFont>> FontList;
};

// The fonts of one font collection kept in memory and the collections built from them: built lazily when a font
// is looked up after fonts were added, never rebuilt (later fonts go into a further collection).
class TDXCustomFonts : public TObject {
  HT_DECLARE_CLASS(TDXCustomFonts, TObject)

 public:
  TDXCustomFonts() = default;

  // The stream's bytes (from its position 0). The same bytes under the same name add nothing; under another name
  // the entry shares the bytes. A name stored already is replaced. Fonts past DXMaxCustomFonts entries or
  // DXMaxKeptFontBytes distinct bytes are refused.
  void AddFontStream(const String& AFontName, TStream& AStream);
  // The collection holding the family (names compare in lower case); false when none does.
  Boolean HasFont(const String& FontName, const gfx::TGfxPrivateFonts*& Collection);

  Boolean FUpdated = false;
  std::unordered_map<String, std::shared_ptr<TDXCustomFont>> FontList;
  std::vector<std::shared_ptr<TDXCustomFont>> Order;  // the table order
  std::vector<std::unique_ptr<TDXCustomFontCollection>> CollectionList;

 private:
  size_t FKeptBytes = 0;
};

inline constexpr size_t DXMaxCustomFonts = 4096;
inline constexpr size_t DXMaxKeptFontBytes = size_t(128) << 20;

class THtDXFontCollection : public THtFontCollection {
  HT_DECLARE_CLASS(THtDXFontCollection, THtFontCollection)

 public:
  using THtFontCollection::THtFontCollection;
  ~THtDXFontCollection() override;

  // Keeps the font in the store (made on the first font) and records it as a custom font of the collection.
  void AddFontStream(const String& FontName, TStream& Stream) override;
  void AssignCustomFonts(THtFontCollection& Source) override;

  TDXCustomFonts* CustomFontStore() const { return FFonts.get(); }

 private:
  std::unique_ptr<TDXCustomFonts> FFonts;
};

class THtFontDX : public THtFont {
  HT_DECLARE_CLASS(THtFontDX, THtFont)

 public:
  THtFontDX(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);

  // The text format from RealName, the height and the style, then ReadMetrics.
  void UpdateFormat();
  void ReadMetrics();

  gfx::TGfxTextFormat Font;
  // Measures the format's simple runs without a layout (null when the font cannot); made with the format.
  std::shared_ptr<const gfx::TGfxLineMeasurer> Measurer;
  Single Underline = 0;        // the underline's middle below the baseline
  Single Strike = 0;           // the strikethrough's position above the baseline
  Single LineSpacing = 0;      // the format's line spacing: none
  Integer UnderlineHeight = 1; // whole pixels
  Boolean IsTimes = false;
  Integer Weight = 400;
  Integer Stretch = 5;
};

// The width of ALength characters of s from AFirstChar (1-based; -1 to the end) as the canvas measures it.
Single DXMeasureString(StringView s, THtFontDX& Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                       Integer ALength);
// The characters of a run as the back-end lays them out: carriage returns as spaces and, for an italic Times
// font, straight double quotes as U+201C.
String DXRunText(StringView s, const THtFontDX& Font, Integer AFirstChar, Integer ALength);

// The OpenType features of a font: its FontFeatureSettings entries ("name=value", value 1 when it does not parse,
// names of four characters other than "auto"), then the default features it does not name.
std::vector<gfx::TGfxFontFeature> TypographyFor(const THtFont& Font);
// lnum 0, pnum 0, onum 0, tnum 0, kern 1, liga 1, clig 1, calt 1, ccmp 1.
const std::vector<gfx::TGfxFontFeature>& DefaultTypography();
// The tag of a four-character name, the first in the lowest byte.
Cardinal MakeFontFeature(StringView Name);

}  // namespace ht
