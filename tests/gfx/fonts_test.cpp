/*
 * Checks font matching, face metrics, made-up styles and private font stores against real DejaVu
 * and Liberation fonts, which have to be installed. Installed fonts are asked for by family name;
 * private ones go into a store as raw bytes and are found by passing that store to
 * TGfxFont::Create. Loaded bytes are shared between stores and their limit belongs to the process,
 * so what one test loads or sets can reach another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/fonts.h"

namespace ht::gfx {
namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// Only the limit test uses this file, since it needs bytes that nothing has loaded before.
const char* const kLiberationMonoBold = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";

// A file that can't be opened gives an empty vector, not an error, so callers have to check. The
// empty braces are the end-of-stream iterator.
std::vector<uint8_t> FileBytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A family, or a family with the same metrics put in its place, is found; one reached only through the generic
// fallback is not.
TEST(GfxFonts, MatchingTellsFoundFromFallback) {
  const struct {
    const char* Asked;
    bool Found;
    // Null leaves the family unchecked, because the fallback depends on what the machine has.
    const char* Family;
  } cases[] = {
      {"Arial", true, "Liberation Sans"},
      {"Times New Roman", true, "Liberation Serif"},
      {"courier new", true, "Liberation Mono"},
      {"Verdana", true, "DejaVu Sans"},
      {"dejavu sans", true, "DejaVu Sans"},
      {"Liberation Sans", true, "Liberation Sans"},
      {"No Such Family", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    const TGfxFontMatch m = MatchFont(c.Asked, false, false);
    EXPECT_EQ(m.Found, c.Found) << c.Asked;
    if (c.Family) EXPECT_EQ(m.Family, c.Family) << c.Asked;
    EXPECT_FALSE(m.File.empty()) << c.Asked;  // a face exists even for the fallback
  }
  const TGfxFontMatch bold = MatchFont("Arial", true, false);
  EXPECT_NE(bold.File.find("LiberationSans-Bold"), std::string::npos);
}

TEST(GfxFonts, OutlineFamiliesListInstalledFamiliesOnly) {
  const std::vector<std::string> names = OutlineFamilies();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "Liberation Sans"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Mono"), names.end());
  // MatchFont finds Arial through its substitute, but the list must not name it. A machine with
  // the real Arial installed would fail here.
  EXPECT_EQ(std::find(names.begin(), names.end(), "Arial"), names.end());
}

TEST(GfxFonts, FaceMetricsAreTheTablesOfTheFontFile) {
  const TGfxFontRef font = TGfxFont::Create("Liberation Sans", false, false, 1000);
  ASSERT_TRUE(font);
  const TGfxFontMetrics& m = font->PrimaryFace()->Metrics();
  TGfxFontMetrics file;
  ASSERT_TRUE(ReadFontFileMetrics(kLiberationSans, 0, file));
  EXPECT_EQ(m.UnitsPerEm, 2048);
  // Compared with a second reading of the file rather than fixed numbers, so another release of
  // the font still passes.
  EXPECT_EQ(m.WinAscent, file.WinAscent);
  EXPECT_EQ(m.WinDescent, file.WinDescent);
  EXPECT_EQ(m.HheaLineGap, file.HheaLineGap);
  EXPECT_TRUE(m.HasOS2);
  EXPECT_FALSE(m.FixedPitch);
  EXPECT_EQ(font->PrimaryFace()->FamilyName(), "Liberation Sans");
  const TGfxFontRef mono = TGfxFont::Create("Liberation Mono", false, false, 1000);
  ASSERT_TRUE(mono);
  EXPECT_TRUE(mono->PrimaryFace()->Metrics().FixedPitch);
  // The nominal glyph of a character and its advance in font units.
  const uint32_t glyph = font->PrimaryFace()->GlyphIndex(U'i');
  // Glyph 0 is what a TrueType font shows for a character it lacks.
  EXPECT_NE(glyph, 0u);
  // In font units, whatever size was asked for: scaled to 1000 it would be about 222 (455 * 1000 /
  // 2048).
  EXPECT_EQ(font->PrimaryFace()->GlyphAdvance(glyph), 455);
  EXPECT_FALSE(ReadFontFileMetrics("/nonexistent.ttf", 0, file));
}

TEST(GfxFonts, StylesTheFamilyLacksAreSynthesised) {
  // Liberation Mono has a real bold face; a private font with one face gets its bold and italic made up.
  const TGfxFontRef bold = TGfxFont::Create("Liberation Mono", true, false, 100);
  ASSERT_TRUE(bold);
  EXPECT_FALSE(bold->PrimaryFace()->SyntheticBold());
  TGfxPrivateFonts store;
  const std::vector<uint8_t> bytes = FileBytes(kDejaVuSans);
  ASSERT_TRUE(store.AddFont("Synth", bytes.data(), bytes.size()));
  const TGfxFontRef both = TGfxFont::Create("Synth", true, true, 100, &store);
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->PrimaryFace()->SyntheticBold());
  EXPECT_TRUE(both->PrimaryFace()->SyntheticItalic());
}

TEST(GfxFonts, PrivateFontsAreFoundByTheNameTheyWereRegisteredWith) {
  TGfxPrivateFonts store;
  const std::vector<uint8_t> dejavu = FileBytes(kDejaVuSans);
  const std::vector<uint8_t> liberation = FileBytes(kLiberationSans);
  ASSERT_FALSE(dejavu.empty());
  EXPECT_TRUE(store.AddFont("My Web Font", dejavu.data(), dejavu.size()));
  EXPECT_TRUE(store.Has("MY WEB FONT"));
  EXPECT_FALSE(store.AddFont("my web font", liberation.data(), liberation.size()));  // the first stays
  EXPECT_EQ(store.Count(), 1u);
  const TGfxFontRef font = TGfxFont::Create("my web font", false, false, 1000, &store);
  ASSERT_TRUE(font);
  // The face reports the store's internal name, not the registered one. Both lookups ignore case.
  EXPECT_EQ(font->PrimaryFace()->FamilyName(), store.InternalFamily("My Web Font"));
  EXPECT_EQ(font->PrimaryFace()->Metrics().UnitsPerEm, 2048);  // DejaVu Sans
  // The same bytes in another store under another name share the loaded font.
  TGfxPrivateFonts other;
  EXPECT_TRUE(other.AddFont("Another", dejavu.data(), dejavu.size()));
  // Equal internal names show that the loaded font is recognised by its bytes, not by its name or
  // store.
  EXPECT_EQ(other.InternalFamily("another"), store.InternalFamily("my web font"));
  // The private name never reaches the installed fonts.
  EXPECT_FALSE(MatchFont("My Web Font", false, false).Found);
}

TEST(GfxFonts, BytesThatAreNoFontAreRefused) {
  TGfxPrivateFonts store;
  const std::string junk = "this is not a font at all, not even close";
  EXPECT_FALSE(store.AddFont("Junk", reinterpret_cast<const uint8_t*>(junk.data()), junk.size()));
  std::vector<uint8_t> cut = FileBytes(kDejaVuSans);
  // Keeps a genuine start of the file but loses nearly all the font data behind it.
  cut.resize(200);
  EXPECT_FALSE(store.AddFont("Cut", cut.data(), cut.size()));
  EXPECT_FALSE(store.AddFont("", cut.data(), cut.size()));
  // The buffer holds only 200 bytes, so the size has to be refused before any byte is read.
  EXPECT_FALSE(store.AddFont("Huge", cut.data(), GfxMaxFontBytes + 1));
  EXPECT_EQ(store.Count(), 0u);
  // Past the process's limit for font bytes no new font is loaded; bytes loaded before are still taken.
  const std::vector<uint8_t> dejavu = FileBytes(kDejaVuSans), mono = FileBytes(kLiberationMonoBold);
  ASSERT_FALSE(mono.empty());
  EXPECT_TRUE(store.AddFont("Loaded Before", dejavu.data(), dejavu.size()));
  // Put back below, or later tests could load no new fonts. An ASSERT in between would return
  // early and skip that, hence EXPECT.
  const size_t saved = PrivateFontBytesLimit();
  SetPrivateFontBytesLimit(1);
  EXPECT_FALSE(store.AddFont("New Bytes", mono.data(), mono.size()));
  EXPECT_TRUE(store.AddFont("Loaded Again", dejavu.data(), dejavu.size()));
  SetPrivateFontBytesLimit(saved);
  // The same call as the refused one: it shows that the limit was the cause and that the refusal
  // left the name free.
  EXPECT_TRUE(store.AddFont("New Bytes", mono.data(), mono.size()));
  EXPECT_FALSE(TGfxFont::Create("Junk", false, false, 0, &store));
}

}  // namespace
}  // namespace ht::gfx
