// Fonts of the GDI+ back-end: THtFontGP with the metrics the back-end measures by, the character placement that
// shapes text on a font's 1000-pixel measuring font (PlaceCharacters, THtCharPlacement), and the font collection
// with its store of private fonts (web fonts and fonts added from files).
#pragma once

#include <memory>
#include <vector>

#include "canvas/fonts.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/gfx_objects.h"
#include "platform/rtl/string_list.h"

namespace ht {

class THtGPFontCollection;
class TGPPrivateFonts;

// The shaping result record. GR describes the arrays as the placement call sees them; the arrays grow on demand
// and never shrink, so one record serves many calls.
struct THtGCPResults {
  Cardinal lStructSize = 64;
  Integer* lpOrder = nullptr;
  Integer* lpDx = nullptr;
  Word* lpGlyphs = nullptr;
  Cardinal nGlyphs = 0;  // the arrays' capacity on entry, the number of glyphs produced on return
};

struct THtCharPlacement {
  THtGCPResults GR;
  std::vector<Integer> CharWidths;    // advance of each output glyph (pixels of the measuring font)
  std::vector<Integer> GlyphIndices;  // per input character: the position of its glyph in the output
  std::vector<Word> Glyphs;           // glyph indices of the output; 0xFFFF draws nothing
  // Each output glyph's face (an index into Faces) and its offset from the pen position (measuring-font pixels):
  // a run falls back to other faces for characters its font lacks, and marks sit off their advance.
  std::vector<Word> GlyphFaces;
  std::vector<gfx::TGfxPointF> GlyphOffsets;
  std::vector<gfx::TGfxFaceRef> Faces;
};

// The measuring font a placement shapes with, in place of a device context holding it.
using THtMeasureDC = const gfx::TGfxFont*;

// Flags of a placement: ligatures and kerning (40); with reordering (42) for right-to-left text; the second try
// adds 0x9000000 (local digits, numeric override).
// Shapes Count characters from Text; answers 0 when it failed twice, else the run's width in the low word and the
// font height in the high word (never 0).
Integer PlaceCharacters(THtMeasureDC DC, const Char* Text, Integer Count, THtCharPlacement& Placement,
                        Boolean RightToLeft);

class THtFontGP : public THtFont {
  HT_DECLARE_CLASS(THtFontGP, THtFont)

 public:
  // Raises Exception "Invalid font parameter" when no font can be made at all (not even a fallback).
  THtFontGP(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);

  void SetScale(Single Value) override;
  // A change of underline or strike-out alone keeps the font; any other change makes it anew.
  void SetStyle(THtFontStyles Value) override;

  // Recomputes the native fonts and every metric from RealName, the height and the style.
  void UpdateFont();

  gfx::TGfxFontRef Font;      // the family at the font's height (at least 1 pixel per em)
  gfx::TGfxBrush Brush;       // the text brush, opaque black until text drawing sets it
  gfx::TGfxFontRef GDIFont;   // the measuring font: 1000 pixels per em
  THtMeasureDC GDIDC = nullptr;  // GDIFont, as placements take it
};

// The width of ALength characters of s from AFirstChar (1-based; -1 to the end) in Font: the placement's advances
// times the height / 1000, no-break spaces measured as spaces. 0 for no text or a failed placement.
Single GPMeasureString(StringView s, THtFontGP& Font, Boolean RightToLeft, Integer AFirstChar = 1,
                       Integer ALength = -1);
// The same on any measuring font, for a font Height pixels high: the GDI+ and GDI canvases measure alike.
Single MeasurePlacedRun(StringView s, THtMeasureDC DC, Single Height, Boolean RightToLeft, Integer AFirstChar = 1,
                        Integer ALength = -1);
// MeasurePlacedRun for Font through the widths the font keeps: a left-to-right run of at most 64 characters is
// measured once and then found under its characters (at most 16384 kept; a full store starts afresh).
Single MeasureKeptRun(StringView s, THtFont& Font, THtMeasureDC DC, Boolean RightToLeft, Integer AFirstChar,
                      Integer ALength);

// The stream's bytes from position 0 (a byte stream's buffer cut to its size); empty when it is empty or larger
// than GPMaxFontFileSize.
THtBytes StreamFontBytes(TStream& Stream);

// Adds to Dest the custom fonts of Source that carry bytes and whose names Dest lacks.
void AddMissingCustomFonts(THtFontCollection& Dest, THtFontCollection& Source);

// Font files larger than this are not read (a web font or a file alike).
inline constexpr Int64 GPMaxFontFileSize = Int64(gfx::GfxMaxFontBytes);

// What a collection keeps of the fonts documents bring: the distinct font bytes of its custom-font entries
// together, and the number of entries. Fonts arrive with messages, so both are bounded; a font past either
// bound is still registered for drawing but no entry is kept for it (it is not handed to other collections).
inline constexpr size_t GPMaxKeptFontBytes = size_t(128) << 20;
inline constexpr Integer GPMaxCustomFonts = 4096;

// The private fonts of a collection: fonts added from files and from memory, found by the names they were added
// under (whatever family name they carry inside), the first font of a name kept.
class TGPPrivateFonts : public TObject {
  HT_DECLARE_CLASS(TGPPrivateFonts, TObject)

 public:
  TGPPrivateFonts();
  ~TGPPrivateFonts() override;

  // Reads the file when it is a regular file of at most GPMaxFontFileSize bytes; nothing when the name is known.
  void AddFont(const String& FontName, const String& FontUrl);
  // The stream's bytes (from position 0); nothing when the name is known or the stream is too large. True when
  // the name stands for a registered font afterwards (now or before).
  Boolean AddFontData(const String& FontName, TStream& FontData);
  // The same for bytes in memory.
  Boolean AddFontBytes(const String& FontName, const THtBytes& Bytes);
  // Whether a font was registered under the name (ASCII case ignored).
  Boolean GetFont(const String& FontName) const;

  TStringList FontNames;  // the lower-cased names added so far
  gfx::TGfxPrivateFonts Fonts;
};

class THtGPFontCollection : public THtFontCollection {
  HT_DECLARE_CLASS(THtGPFontCollection, THtFontCollection)

 public:
  using THtFontCollection::THtFontCollection;
  ~THtGPFontCollection() override;

  void AddFontFile(const String& FontName, const String& FileName) override;
  // Registers the font and keeps a THtCustomFont with the bytes under the lower-cased name. Bytes that are no
  // font are refused before anything is kept; identical bytes under several names are kept once.
  void AddFontStream(const String& FontName, TStream& Stream) override;
  // Adds the custom fonts of Source that carry bytes and whose names this collection lacks.
  void AssignCustomFonts(THtFontCollection& Source) override;

  // Made on first use.
  TGPPrivateFonts& PrivateFonts();
  TGPPrivateFonts* FindPrivateFonts() const { return FPrivateFonts.get(); }

 private:
  std::unique_ptr<TGPPrivateFonts> FPrivateFonts;
  size_t FKeptFontBytes = 0;  // the distinct bytes the custom-font entries hold
};

}  // namespace ht
