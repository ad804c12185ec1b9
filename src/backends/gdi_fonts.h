// Fonts of the GDI back-end: THtFontGDI measures at one 1000-pixel em, with the metrics the plain drawing interface
// derives from a face's tables (gfx::GdiTextMetricsOf) scaled to the font's height, and THtFontCollectionGDI, whose
// private fonts (files and memory) are found under the names they were added with.
#pragma once

#include "backends/gp_fonts.h"
#include "canvas/fonts.h"
#include "platform/gfx/fonts.h"

namespace ht {

// The store of private fonts is the GDI+ collection's: bytes that are no font are skipped, and a name stands for
// the first font added under it.
class THtFontCollectionGDI : public THtGPFontCollection {
  HT_DECLARE_CLASS(THtFontCollectionGDI, THtGPFontCollection)

 public:
  using THtGPFontCollection::THtGPFontCollection;
};

class THtFontGDI : public THtFont {
  HT_DECLARE_CLASS(THtFontGDI, THtFont)

 public:
  THtFontGDI(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);

  // Bold and italic choose another face; underline and strike-out are the canvas's to draw. The metrics stay.
  void SetStyle(THtFontStyles Value) override;

  // RealName from the face the font machinery binds (a private font keeps the name it was added under), then
  // Fixed, Ascent, Descent, LineHeight, MinCharWidth, SpaceWidth and FixedCharWidth from the 1000-pixel metrics
  // times Height / 1000; fonts taller than twice their em are compressed to it; without a face, fixed proportions.
  void ReadMetrics();
  // The width of the text at the 1000-pixel em, whole pixels per character (0 without a face).
  Int64 TextExtent(const String& Text) const;

  gfx::TGfxFontRef Font;  // the face at 1000 pixels per em, or null
  Integer EmAscent = 800;    // the cell's ascent at the 1000-pixel em, where text's baseline lies below its top
  Integer EmStrikeout = 300; // the strike-out's height above the baseline and its thickness, at the em
  Integer EmStrikeoutSize = 50;

 private:
  void MakeFont();
};

}  // namespace ht
