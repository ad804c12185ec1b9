#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "backends/gp_canvas.h"
#include "backends/gp_fonts.h"
#include "canvas/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

std::vector<Byte> FileBytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

struct TFonts {
  std::unique_ptr<THtGPFontCollection> Collection = Construct<THtGPFontCollection>(THtCanvas::ClassRef(), false);
  std::vector<std::unique_ptr<THtFont>> Made;
  THtFontGP& Make(const String& family, Single height, THtFontStyles style = {}) {
    Made.push_back(THtFontGP::ClassRef()->Create(Collection.get(), family, height, style));
    return *As<THtFontGP>(Made.back().get());
  }
};

// Metrics of Liberation Sans (for Arial) at 16 pixels, from its tables: units per em 2048, win ascent 1854 and
// descent 434, hhea line gap 67; "i" advances 455 units, the space 569.
TEST(GPFont, MetricsComeFromTheFaceTablesAsTheInterfaceComputesThem) {
  TFonts f;
  THtFontGP& font = f.Make(u"Arial", 16);
  EXPECT_EQ(font.RealName, u"Arial");
  EXPECT_FALSE(font.Custom);
  EXPECT_FALSE(font.Fixed);
  EXPECT_FLOAT_EQ(font.FSize, 12);
  EXPECT_FLOAT_EQ(font.LineHeight, 16.0f * 2355 / 2048);
  EXPECT_FLOAT_EQ(font.Ascent, font.LineHeight * 1854 / 2288);
  EXPECT_FLOAT_EQ(font.Descent, font.LineHeight * 434 / 2288);
  EXPECT_FLOAT_EQ(font.UnderlinePosition, font.Descent / 2);
  EXPECT_NEAR(font.StrikeoutPosition, font.Ascent * 0.7 - font.Ascent, 1e-5);
  EXPECT_FLOAT_EQ(font.MinCharWidth, 4);  // 455 * 16 / 2048 = 3.55
  EXPECT_FLOAT_EQ(font.SpaceWidth, 278 * 16 / 1000.0f);
  EXPECT_FLOAT_EQ(font.FixedCharWidth, font.SpaceWidth);
  ASSERT_TRUE(font.GDIFont);
  EXPECT_DOUBLE_EQ(font.GDIFont->PixelSize(), 1000);
  EXPECT_DOUBLE_EQ(font.Font->PixelSize(), 16);
  // A fixed-pitch font rounds its ascent up.
  THtFontGP& mono = f.Make(u"Courier New", 16);
  EXPECT_TRUE(mono.Fixed);
  EXPECT_FLOAT_EQ(mono.Ascent, 14);  // 18.125 * 1705 / 2320 = 13.32
  // Below one pixel the em stays 1.
  THtFontGP& tiny = f.Make(u"Arial", 0.5f);
  EXPECT_FLOAT_EQ(tiny.LineHeight, 2355.0f / 2048);
  // Underline distance grows by half a pixel per 18 pixels of height.
  THtFontGP& big = f.Make(u"Arial", 40);
  EXPECT_FLOAT_EQ(big.UnderlinePosition, big.Descent / 2 - 1);
}

TEST(GPFont, AFamilyThatCannotBeFoundBecomesArial) {
  TFonts f;
  THtFontGP& font = f.Make(u"No Such Family", 16);
  EXPECT_EQ(font.RealName, u"Arial");
  EXPECT_EQ(font.Font->PrimaryFace()->FamilyName(), "Liberation Sans");
  THtFontGP& lower = f.Make(u"dejavu sans", 16);
  EXPECT_EQ(lower.RealName, u"DejaVu Sans");  // the spelling of the font
  THtFontGP& generic = f.Make(u"monospace", 16);  // decoded to Courier New first
  EXPECT_EQ(generic.RealName, u"Courier New");
  EXPECT_TRUE(generic.Fixed);
}

// "font-size: 200000px" or "zoom: 1000000" in a message: the native fonts cannot be made that large, so the
// collection makes the largest height it allows instead of raising out of layout and painting.
TEST(GPFont, HugeHeightsMakeTheLargestFontInsteadOfFailing) {
  std::unique_ptr<THtFontCollection> fonts = THtCanvasGP::ClassRef()->CreateFontCollection();
  for (const Single h : {200000.0f, 1.6e7f, std::numeric_limits<Single>::infinity()}) {
    THtFont* font = nullptr;
    EXPECT_NO_THROW(font = fonts->GetFont(u"Arial", h, {})) << h;
    ASSERT_TRUE(Is<THtFontGP>(font));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Height(), HtMaxFontHeight);
    EXPECT_GT(font->LineHeight, HtMaxFontHeight);
  }
}

TEST(GPFont, DecorationOnlyChangesKeepTheNativeFont) {
  TFonts f;
  THtFontGP& font = f.Make(u"Arial", 16);
  const gfx::TGfxFont* native = font.Font.get();
  font.SetStyle(THtFontStyles() + hfsUnderline + hfsStrikeOut);
  EXPECT_EQ(font.Font.get(), native);
  EXPECT_TRUE(font.Style().Contains(hfsUnderline));
  font.SetStyle(THtFontStyles() + hfsBold);
  EXPECT_NE(font.Font.get(), native);
  EXPECT_FALSE(font.Font->PrimaryFace()->SyntheticBold());  // Liberation Sans Bold exists
  // The width cache is emptied only when the scale really changes.
  font.AddWidth(u"word", 12);
  Single w = 0;
  font.SetScale(1.0f);
  EXPECT_TRUE(font.GetWidth(u"word", 1, 4, w));
  font.SetScale(2.0f);
  EXPECT_FALSE(font.GetWidth(u"word", 1, 4, w));
}

TEST(GPPlacement, ShapesWithLigaturesIntoArraysThatOnlyGrow) {
  TFonts f;
  THtFontGP& font = f.Make(u"DejaVu Sans", 20);
  THtCharPlacement p;
  const String office = u"Office";
  EXPECT_NE(PlaceCharacters(font.GDIDC, office.data(), 6, p, false), 0);
  EXPECT_EQ(p.GR.nGlyphs, 4u);
  EXPECT_EQ(std::vector<Integer>(p.GlyphIndices.begin(), p.GlyphIndices.begin() + 6),
            (std::vector<Integer>{0, 1, 1, 1, 2, 3}));
  EXPECT_EQ(p.GR.lpOrder, p.GlyphIndices.data());
  EXPECT_EQ(p.GR.lStructSize, 64u);
  const String longer(40, u'x');
  PlaceCharacters(font.GDIDC, longer.data(), 40, p, false);
  EXPECT_EQ(p.Glyphs.size(), 40u);
  EXPECT_EQ(p.CharWidths.size(), 40u);
  PlaceCharacters(font.GDIDC, office.data(), 6, p, false);
  EXPECT_EQ(p.Glyphs.size(), 40u);  // reused, not shrunk
  EXPECT_EQ(p.GR.nGlyphs, 4u);
  // Right to left: display order.
  const String hebrew = u"\u05D0\u05D1";
  EXPECT_NE(PlaceCharacters(font.GDIDC, hebrew.data(), 2, p, true), 0);
  EXPECT_EQ(p.GlyphIndices[0], 1);
  EXPECT_EQ(p.GlyphIndices[1], 0);
  EXPECT_EQ(PlaceCharacters(nullptr, office.data(), 6, p, false), 0);
}

TEST(GPPlacement, MeasuringCountsNoBreakSpacesAsSpaces) {
  TFonts f;
  THtFontGP& font = f.Make(u"Arial", 16);
  EXPECT_FLOAT_EQ(GPMeasureString(u"a\u00A0b", font, false), GPMeasureString(u"a b", font, false));
  EXPECT_FLOAT_EQ(GPMeasureString(u"abcdef", font, false, 3, -1), GPMeasureString(u"cdef", font, false));
  EXPECT_FLOAT_EQ(GPMeasureString(u"", font, false), 0);
  EXPECT_FLOAT_EQ(GPMeasureString(u"abc", font, false, 1, 0), 0);
}

// A web font is found under the name it was added with, whatever family it calls itself inside.
TEST(GPPrivateFonts, FontsAreFoundByTheirRegisteredName) {
  TFonts f;
  TBytesStream stream(FileBytes(kDejaVuSans));
  f.Collection->AddFontStream(u"Brand Face", stream);
  THtFontGP& font = f.Make(u"brand face", 20);
  EXPECT_TRUE(font.Custom);
  EXPECT_FALSE(font.Fixed);
  EXPECT_EQ(font.RealName, u"brand face");
  EXPECT_FLOAT_EQ(font.FSize, 20);
  EXPECT_FLOAT_EQ(font.MinCharWidth, 20.0f / 3);
  EXPECT_FLOAT_EQ(font.LineHeight, 20.0f * 2384 / 2048);  // DejaVu Sans: 1901 + 483, no line gap
  // A style change finds it again by the same name.
  font.SetStyle(THtFontStyles() + hfsItalic);
  EXPECT_TRUE(font.Custom);
  EXPECT_TRUE(font.Font->PrimaryFace()->SyntheticItalic());
  // The custom-font entry keeps the bytes; a second font under the same name is ignored.
  auto* entry = static_cast<THtCustomFont*>(f.Collection->CustomFonts().Find(u"brand face"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FontName, u"Brand Face");
  ASSERT_NE(entry->FontData, nullptr);
  EXPECT_EQ(*entry->FontData, FileBytes(kDejaVuSans));
  TBytesStream other(FileBytes(kLiberationSerif));
  f.Collection->AddFontStream(u"BRAND FACE", other);
  EXPECT_EQ(f.Make(u"Brand Face", 20).LineHeight, font.LineHeight);
  // Another collection receives the web fonts it lacks.
  TFonts g;
  g.Collection->AssignCustomFonts(*f.Collection);
  EXPECT_TRUE(g.Make(u"Brand Face", 10).Custom);
}

// Web fonts arrive with messages: the collection keeps only bytes the font machinery takes, and identical bytes
// once, however many names bring them.
TEST(GPPrivateFonts, OnlyFontBytesAreKeptAndIdenticalBytesOnce) {
  TFonts f;
  const std::vector<Byte> cases[] = {std::vector<Byte>(4096, 7), std::vector<Byte>(1, 0), std::vector<Byte>()};
  for (size_t i = 0; i < std::size(cases); ++i) {
    TBytesStream junk(cases[i]);
    f.Collection->AddFontStream(u"Junk " + IntToStr(Integer(i)), junk);
  }
  EXPECT_EQ(f.Collection->CustomFonts().Count(), 0);
  for (const char16_t* name : {u"One", u"Two", u"Three"}) {
    TBytesStream stream(FileBytes(kDejaVuSans));
    f.Collection->AddFontStream(name, stream);
  }
  ASSERT_EQ(f.Collection->CustomFonts().Count(), 3);
  auto* one = static_cast<THtCustomFont*>(f.Collection->CustomFonts().Find(u"one"));
  auto* three = static_cast<THtCustomFont*>(f.Collection->CustomFonts().Find(u"three"));
  ASSERT_TRUE(one && three && one->FontData);
  EXPECT_EQ(one->FontData.get(), three->FontData.get());
  EXPECT_TRUE(f.Make(u"Three", 12).Custom);
}

TEST(GPPrivateFonts, OnlyRegularFilesAreRead) {
  TFonts f;
  f.Collection->AddFontFile(u"From File", Utf8ToUtf16(kDejaVuSans));
  EXPECT_TRUE(f.Make(u"From File", 12).Custom);
  char dir[] = "/tmp/htfontXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A good font file grown one byte beyond the limit (sparse: the growth takes no room on disk).
  const std::string large = std::string(dir) + "/large.ttf";
  {
    const std::vector<Byte> font = FileBytes(kDejaVuSans);
    std::ofstream create(large, std::ios::binary);
    create.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
  }
  ASSERT_EQ(truncate(large.c_str(), off_t(GPMaxFontFileSize) + 1), 0);
  for (const std::string& path :
       {std::string(dir), fifo, std::string("/dev/zero"), std::string("/no/such/file"), large}) {
    TFonts g;
    g.Collection->AddFontFile(u"Bad", Utf8ToUtf16(path));  // returns at once, registers nothing
    EXPECT_FALSE(g.Make(u"Bad", 12).Custom) << path;
  }
  unlink(fifo.c_str());
  unlink(large.c_str());
  rmdir(dir);
  // Bytes that are no font register nothing; the name falls back like an unknown family.
  TFonts g;
  TBytesStream junk(std::vector<Byte>(1000, 7));
  g.Collection->AddFontStream(u"Junk", junk);
  EXPECT_EQ(g.Make(u"Junk", 12).RealName, u"Arial");
}

}  // namespace
}  // namespace ht
