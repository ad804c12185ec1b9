// Fonts of the graphics layer: finding installed families (with an answer "not found"), private fonts registered
// from bytes under a name of the caller's choosing, faces with their table metrics, and TGfxFont, a family at a
// pixel size that text is shaped with (text_shaping.h) and drawn with (TGfxGraphics::DrawGlyphs).
//
// The installed fonts are those of the fontconfig configuration in force (FONTCONFIG_FILE when set). Every call
// here may come from any thread; the font machinery is serialised inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ht::gfx {

// Table values of a face in font units (descenders as the tables store them: hhea and typo negative, win
// positive). Fonts without an OS/2 table report HasOS2 false and zeros there.
struct TGfxFontMetrics {
  int32_t UnitsPerEm = 0;
  bool HasOS2 = false;
  int32_t WinAscent = 0, WinDescent = 0;
  int32_t TypoAscender = 0, TypoDescender = 0, TypoLineGap = 0;
  int32_t StrikeoutPosition = 0, StrikeoutSize = 0;
  int32_t HheaAscender = 0, HheaDescender = 0, HheaLineGap = 0;
  int32_t UnderlinePosition = 0, UnderlineThickness = 0;
  bool FixedPitch = false;  // post.isFixedPitch
  bool UseTypoMetrics = false;  // OS/2 fsSelection bit 7: the typo values give the line's ascent and descent
};

// One face as the text machinery loaded it (a file and index of the system fonts, or a private font), with the
// style synthesis fontconfig chose for it. Shared; stays valid as long as a reference is held.
class TGfxFace {
 public:
  virtual ~TGfxFace() = default;
  virtual const TGfxFontMetrics& Metrics() const = 0;
  // The family name the face is known by to the font machinery.
  virtual std::string FamilyName() const = 0;
  virtual bool SyntheticBold() const = 0;
  virtual bool SyntheticItalic() const = 0;
  // The nominal glyph of a character and its advance in font units (0 and 0 when the face has none).
  virtual uint32_t GlyphIndex(char32_t Ch) const = 0;
  virtual int32_t GlyphAdvance(uint32_t Glyph) const = 0;
};
using TGfxFaceRef = std::shared_ptr<const TGfxFace>;

struct TGfxFontMatch {
  // True when the family itself, or a family the configuration puts in its place with a strong binding (a
  // metric-compatible alias), was matched. A face reached only through a generic fallback gives false.
  bool Found = false;
  std::string Family;  // the family of the matched face (empty when no font exists at all)
  std::string File;
  int32_t Index = 0;
  std::string Format;  // the matched face's file format as fontconfig names it: "TrueType", "CFF", "Type 1" ...
};

TGfxFontMatch MatchFont(std::string_view Family, bool Bold, bool Italic);
// The families of the installed scalable fonts, sorted, without duplicates (every name a face is listed under).
std::vector<std::string> OutlineFamilies();

// Font bytes larger than this are refused (a font file, a web font or a data URL alike).
inline constexpr size_t GfxMaxFontBytes = size_t(64) << 20;

// Distinct fonts loaded from bytes in one process; further ones are refused, so that fonts arriving with messages
// can never grow the process without bound.
inline constexpr size_t GfxMaxPrivateFonts = 1024;

// The bytes of the distinct fonts loaded from bytes, all together, may not pass this limit (256 MB unless set;
// process-wide): a font that would pass it is refused like one beyond GfxMaxPrivateFonts.
size_t PrivateFontBytesLimit();
void SetPrivateFontBytesLimit(size_t Value);

// Reads a font file: only a regular file (never a device, a pipe or a folder) of at most GfxMaxFontBytes bytes.
bool ReadFontFile(const std::string& Path, std::vector<uint8_t>& Out);

// Fonts registered from bytes under names of the caller's choosing. A name is found whatever family name the font
// carries inside; names compare without regard to ASCII case. Identical bytes registered by several stores are
// loaded once per process; nothing is ever removed.
class TGfxPrivateFonts {
 public:
  TGfxPrivateFonts();
  ~TGfxPrivateFonts();
  TGfxPrivateFonts(const TGfxPrivateFonts&) = delete;
  TGfxPrivateFonts& operator=(const TGfxPrivateFonts&) = delete;

  // False (and nothing registered) when the name is already registered (the first font stays), the name is
  // empty, the bytes exceed GfxMaxFontBytes, they are not a scalable font that FreeType reads, or the process
  // already holds GfxMaxPrivateFonts distinct fonts or would pass PrivateFontBytesLimit with them. Bytes already
  // loaded (by any store) are always taken.
  bool AddFont(std::string_view Name, const uint8_t* Bytes, size_t Size);
  bool Has(std::string_view Name) const;
  size_t Count() const { return FFamilies.size(); }
  // The family name the font machinery knows the font by ("" when not registered).
  std::string InternalFamily(std::string_view Name) const;

 private:
  std::unordered_map<std::string, std::string> FFamilies;  // lower-cased name -> internal family
};

// A family at a pixel size, ready for shaping. Made for an installed family (as MatchFont answers it) or for a
// private font of a store. The primary face is the one the family resolves to; characters it lacks fall back to
// other installed faces when text is shaped.
class TGfxFont {
 public:
  virtual ~TGfxFont() = default;
  // Null when nothing can be loaded (no font installed at all, or a private name not in Store).
  static std::shared_ptr<TGfxFont> Create(std::string_view Family, bool Bold, bool Italic, double PixelSize,
                                          const TGfxPrivateFonts* Store = nullptr);
  virtual double PixelSize() const = 0;
  virtual TGfxFaceRef PrimaryFace() const = 0;
};
using TGfxFontRef = std::shared_ptr<TGfxFont>;

// Reads the table metrics of a font file's face (for tools and tests that compare with the files themselves).
bool ReadFontFileMetrics(const std::string& File, int32_t Index, TGfxFontMetrics& Out);

}  // namespace ht::gfx
