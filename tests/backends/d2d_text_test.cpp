/*
 * Checks how the Direct2D-style canvas turns font names, style flags and text into metrics, widths
 * and pixels, and how it stores fonts loaded from memory. Drawing tests share a fixture: Begin
 * opens a scene on a fresh bitmap, the test draws, and Pixels or Ink closes the scene and reads
 * the bitmap back. Measuring tests compare widths with one another or with a text layout built on
 * the spot. The font store tests look straight into the store's lists to see what is shared,
 * replaced or kept. Results depend on the fonts installed on the machine, since expected numbers
 * come from particular font files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "backends/d2d_canvas.h"
#include "backends/d2d_fonts.h"
#include "backends/gp_bitmap.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/render_target.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// These files must exist at these paths. FileBytes records a test failure when one can't be read.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// EXPECT_TRUE does not stop the test, so after a failed read the caller goes on with whatever
// bytes were read, and later checks may fail as a result.
THtBytes FileBytes(const char* Path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(gfx::ReadFontFile(Path, bytes)) << Path;
  return THtBytes(bytes.begin(), bytes.end());
}

// Writes a feature list as "tag=value" items parted by spaces, in list order, so that one string
// comparison checks tags, values and order together.
std::string Features(const std::vector<gfx::TGfxFontFeature>& List) {
  std::string s;
  for (const auto& f : List) {
    if (!s.empty()) s += ' ';
    // The tag's first letter sits in its lowest byte, so the bytes are taken from the low end up:
    // 0x6E72656B gives 6B 65 72 6E, which reads "kern".
    for (int i = 0; i < 4; ++i) s += char((f.Tag >> (8 * i)) & 0xFF);
    s += '=' + std::to_string(f.Value);
  }
  return s;
}

class TD2DTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Collection = THtCanvasDX::ClassRef()->CreateFontCollection();
    Canvas = Construct<THtCanvasDX>();
    Canvas->SetFontCollection(Collection.get());
  }
  // Create hands back a base class pointer, so ownership is released and wrapped again as
  // THtFontDX. The cast is unchecked and relies on THtFontDX's own class reference making that
  // type.
  std::unique_ptr<THtFontDX> Font(const String& Family, Single Height, THtFontStyles Style = {}) {
    std::unique_ptr<THtFont> f = THtFontDX::ClassRef()->Create(Collection.get(), Family, Height, Style);
    return std::unique_ptr<THtFontDX>(static_cast<THtFontDX*>(f.release()));
  }
  // First counts characters from 1, and a Length of -1 means up to the end of the text.
  Single Measure(StringView s, THtFont& F, const THtTextStyle& Style = {}, Integer First = 1, Integer Length = -1) {
    return THtCanvasDX::ClassRef()->MeasureString(s, &F, Style, 1, First, Length);
  }
  // Assigning Buffer destroys the previous bitmap, so a scene still open on it has to be ended
  // first. The tests do this by calling Pixels or Ink before the next Begin.
  void Begin(Integer W = 200, Integer H = 40) {
    Buffer = Construct<THtBitmapGP>(W, H, true);
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, W, H}, Buffer.get());
    Canvas->BeginScene(scene);
  }
  // The picture after the scene: one string of its pixels, and the ink's bounds (Left < 0 when nothing).
  std::string Pixels() {
    // The scene is ended before the surface is read, and only if it is still open, so Pixels and
    // Ink can be called repeatedly or one after the other.
    if (Canvas->Context() && Canvas->Context()->Drawing()) Canvas->EndScene();
    const gfx::TGfxSurface& s = Buffer->Surface();
    std::string out;
    // Pixels go row by row with a comma after each value, so neighbouring numbers can't run
    // together and two strings match only if the pixels do.
    for (Integer y = 0; y < s.Height(); ++y)
      for (Integer x = 0; x < s.Width(); ++x) out += std::to_string(s.Pixel(x, y)) + ',';
    return out;
  }
  TRect Ink() {
    if (Canvas->Context() && Canvas->Context()->Drawing()) Canvas->EndScene();
    const gfx::TGfxSurface& s = Buffer->Surface();
    // Right and Bottom are exclusive, one past the last inked pixel, so Right - Left is the width.
    // Ink at (5,2) and (3,4) gives Left 3, Top 2, Right 6, Bottom 5.
    TRect r{-1, -1, -1, -1};
    for (Integer y = 0; y < s.Height(); ++y)
      for (Integer x = 0; x < s.Width(); ++x)
        if (s.Pixel(x, y) != 0) {
          // The first inked pixel replaces the -1 markers. Without this step the minimum for Left
          // and Top would stay at -1 and the result would look empty.
          if (r.Left < 0) r = {x, y, x + 1, y + 1};
          r.Left = std::min(r.Left, x);
          r.Right = std::max(r.Right, x + 1);
          r.Top = std::min(r.Top, y);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  // The alpha byte matters here: the colour bytes of black are zero, and Ink counts only pixels
  // that are not zero.
  THtTextStyle Black() {
    THtTextStyle st;
    st.Color = 0xFF000000;
    st.DecorationColor = 0xFF000000;
    return st;
  }

  // Members are destroyed in reverse order, so the collection outlives the canvas, which was given
  // a bare pointer to it in SetUp.
  std::unique_ptr<THtFontCollection> Collection;
  std::unique_ptr<THtCanvasDX> Canvas;
  std::unique_ptr<THtBitmapGP> Buffer;
};

TEST(D2DTypography, FeatureSettingsComeFirstThenTheDefaultsTheyDoNotName) {
  // The cases fix the parsing rules. A named feature moves to the front and its default is left
  // out, so "kern=0" leaves no later kern=1. A tag without a value, or with one that is not a
  // number, counts as 1. "auto" and tags that are not four characters long are dropped.
  const struct {
    std::vector<String> Settings;
    const char* Expected;
  } cases[] = {
      {{}, "lnum=0 pnum=0 onum=0 tnum=0 kern=1 liga=1 clig=1 calt=1 ccmp=1"},
      {{u"smcp=1"}, "smcp=1 lnum=0 pnum=0 onum=0 tnum=0 kern=1 liga=1 clig=1 calt=1 ccmp=1"},
      {{u"kern=0"}, "kern=0 lnum=0 pnum=0 onum=0 tnum=0 liga=1 clig=1 calt=1 ccmp=1"},
      {{u"auto", u"abc=1", u"abcde=1"}, "lnum=0 pnum=0 onum=0 tnum=0 kern=1 liga=1 clig=1 calt=1 ccmp=1"},
      {{u"liga"}, "liga=1 lnum=0 pnum=0 onum=0 tnum=0 kern=1 clig=1 calt=1 ccmp=1"},
      {{u"ss01=x"}, "ss01=1 lnum=0 pnum=0 onum=0 tnum=0 kern=1 liga=1 clig=1 calt=1 ccmp=1"},
  };
  auto collection = THtCanvasDX::ClassRef()->CreateFontCollection();
  for (const auto& c : cases) {
    auto font = THtFontDX::ClassRef()->Create(collection.get(), u"Arial", 16, {});
    // The settings are assigned after the font is made, so TypographyFor has to read them from the
    // font when it is called.
    font->FontFeatureSettings = c.Settings;
    EXPECT_EQ(Features(TypographyFor(*font)), c.Expected);
  }
}

TEST_F(TD2DTextTest, FamilyEndingsSetWeightAndStretch) {
  // A known ending such as Light, Narrow or Black is cut from the family used for formatting and
  // becomes a weight or stretch, while RealName keeps the full name. The ending beats the style
  // flag: "Arial regular" with bold gives 400. Narrow sets only the stretch, so bold still gives
  // 700 there.
  const struct {
    const char16_t* Family;
    THtFontStyles Style;
    Integer Weight, Stretch;
    const char* FormatFamily;
    const char16_t* RealName;
  } cases[] = {
      {u"Segoe UI Light", {}, 300, 5, "Segoe UI", u"Segoe UI Light"},
      {u"Arial Narrow", THtFontStyles{hfsBold}, 700, 1, "Arial", u"Arial Narrow"},
      {u"Arial Black", {}, 900, 5, "Arial", u"Arial Black"},
      {u"Arial regular", THtFontStyles{hfsBold}, 400, 5, "Arial", u"Arial regular"},
      {u"No Such Family", {}, 400, 5, "No Such Family", u"No Such Family"},
      {u"Arial", THtFontStyles{hfsLight}, 300, 5, "Arial", u"Arial"},
  };
  for (const auto& c : cases) {
    auto f = Font(c.Family, 16, c.Style);
    EXPECT_EQ(f->Weight, c.Weight) << Utf16ToUtf8(c.Family);
    EXPECT_EQ(f->Stretch, c.Stretch) << Utf16ToUtf8(c.Family);
    EXPECT_EQ(f->Font.Family, c.FormatFamily);
    EXPECT_EQ(f->RealName, String(c.RealName));
  }
}

TEST_F(TD2DTextTest, MetricsComeFromTheFaceTablesAndHeightZeroIsEmpty) {
  // Liberation Sans (Arial's metric twin): winAscent 1854, winDescent 434 of 2048; post underline -67 / 150;
  // OS/2 strikeout 530.
  auto f = Font(u"Arial", 20);
  // The height is the em size, so table units scale by 20 / 2048: the ascent is about 18.11 and
  // the descent about 4.24.
  EXPECT_NEAR(f->Ascent, 1854.0 / 2048 * 20, 1e-3);
  EXPECT_NEAR(f->Descent, 434.0 / 2048 * 20, 1e-3);
  EXPECT_FLOAT_EQ(f->LineHeight, f->Ascent + f->Descent);
  EXPECT_EQ(f->LineSpacing, 0);
  // The table's position changes sign and half the thickness is taken off: 67 - 75 = -8 units,
  // which is about -0.078 at this size.
  EXPECT_NEAR(f->Underline, (67 - 75) / 2048.0 * 20, 1e-3);
  // Scaled plainly, the thickness would be 150 / 2048 * 20, about 1.46, but the font is expected
  // to hold exactly 1.
  EXPECT_EQ(f->UnderlineHeight, 1);
  EXPECT_NEAR(f->Strike, 530 / 2048.0 * 20, 1e-3);
  EXPECT_GT(f->SpaceWidth, 0);
  EXPECT_FALSE(f->IsTimes);
  EXPECT_TRUE(Font(u"Times New Roman", 20)->IsTimes);
  // Height 0 must give a usable font object with zero metrics, not a failure or a default size.
  auto zero = Font(u"Arial", 0);
  EXPECT_EQ(zero->Height(), 0);
  EXPECT_EQ(zero->Ascent, 0);
  EXPECT_EQ(zero->SpaceWidth, 0);
}

TEST_F(TD2DTextTest, MeasuringEdgeCases) {
  auto f = Font(u"Arial", 16);
  THtTextStyle plain;
  const Single abc = Measure(u"abc", *f);
  EXPECT_GT(abc, 0);
  THtTextStyle spaced;
  spaced.LetterSpacing = 2;
  // The spacing is added after the last character too: three characters at 2 each make 6, not 4.
  EXPECT_FLOAT_EQ(Measure(u"abc", *f, spaced), abc + 6);
  // A carriage return measures as a space.
  EXPECT_FLOAT_EQ(Measure(u"a\rb", *f), Measure(u"a b", *f));
  // -1 runs to the end; other lengths below 1 measure nothing.
  EXPECT_FLOAT_EQ(Measure(u"xxabc", *f, plain, 3, -1), abc);
  EXPECT_EQ(Measure(u"abc", *f, plain, 1, 0), 0);
  EXPECT_EQ(Measure(u"abc", *f, plain, 1, -2), 0);
  // A start past the end of the text measures as 0 instead of failing: character 9 of a text of
  // three.
  EXPECT_EQ(Measure(u"abc", *f, plain, 9, 3), 0);
  // Trailing white space counts.
  EXPECT_GT(Measure(u"abc  ", *f), abc);
  // An italic Times font measures a straight double quote as a left double quotation mark.
  auto times = Font(u"Times New Roman", 16, THtFontStyles{hfsItalic});
  EXPECT_FLOAT_EQ(Measure(u"\"a", *times), Measure(u"\u201Ca", *times));
  // Kept widths answer the same as fresh ones.
  EXPECT_FLOAT_EQ(Measure(u"abc", *f), abc);
  // Advances are not rounded.
  EXPECT_NE(Measure(u"i", *f), Single(Round(Measure(u"i", *f))));
}

TEST_F(TD2DTextTest, DrawStringDrawsWhatItMeasures) {
  auto f = Font(u"Arial", 16);
  const THtTextStyle st = Black();
  const TRectF r{10, 5, 190, 30};
  // Characters 3 to the end of a longer text draw as the part alone.
  Begin();
  // The count starts at 1, so First = 3 skips "xx", and the remaining text must land where it
  // would if drawn by itself.
  Canvas->DrawString(u"xxHello you", r, f.get(), st, 3, -1);
  const std::string part = Pixels();
  Begin();
  Canvas->DrawString(u"Hello you", r, f.get(), st, 1, -1);
  EXPECT_EQ(Pixels(), part);
  // A carriage return is drawn as the space it was measured as, on the same line.
  Begin();
  Canvas->DrawString(u"Hello\ryou", r, f.get(), st, 1, -1);
  EXPECT_EQ(Pixels(), part);
  // The ink stays within the measured width.
  Begin();
  Canvas->DrawString(u"Hello you", r, f.get(), st, 1, -1);
  const TRect ink = Ink();
  EXPECT_GE(ink.Left, 10);
  // The measured width is rounded up to whole pixels, with one pixel more for ink that spills over
  // the edge.
  EXPECT_LE(ink.Right, 10 + Integer(std::ceil(Measure(u"Hello you", *f))) + 1);
}

TEST_F(TD2DTextTest, OpacityZeroDrawsNothingAndBlankTextOnlyItsUnderline) {
  auto underlined = Font(u"Arial", 16, THtFontStyles{hfsUnderline});
  THtTextStyle st = Black();
  // The colour stays fully opaque, so only Opacity can hide the text, and it has to hide the
  // underline as well.
  st.Opacity = 0;
  Begin();
  Canvas->DrawString(u"Hello", TRectF{10, 5, 100, 30}, underlined.get(), st, 1, -1);
  EXPECT_LT(Ink().Left, 0);
  st.Opacity = 1;
  Begin();
  Canvas->DrawString(u"    ", TRectF{10, 5, 100, 30}, underlined.get(), st, 1, -1);
  const TRect ink = Ink();
  ASSERT_GE(ink.Left, 0);
  // Spaces leave no ink, so the bounds are those of the underline alone. It runs across the whole
  // box, from 10 to 100, rather than under the width of the four spaces.
  EXPECT_EQ(ink.Bottom - ink.Top, underlined->UnderlineHeight);
  EXPECT_EQ(ink.Left, 10);
  EXPECT_EQ(ink.Right, 100);
}

TEST_F(TD2DTextTest, DrawStringExAddsTheSpacingAfterEachCharacter) {
  auto f = Font(u"Arial", 16);
  const THtTextStyle st = Black();
  Begin();
  Canvas->DrawStringEx(u"lll", TRectF{10, 5, 190, 30}, f.get(), st, {0, 0, 0, 0}, nullptr, nullptr, 1, -1);
  const TRect plain = Ink();
  Begin();
  // The entry at index k goes after character k, counting from 1. The second l moves by 5 and the
  // third by 5 + 9 = 14, while the 0 after the third changes nothing.
  Canvas->DrawStringEx(u"lll", TRectF{10, 5, 190, 30}, f.get(), st, {0, 5, 9, 0}, nullptr, nullptr, 1, -1);
  const TRect spaced = Ink();
  EXPECT_EQ(spaced.Left, plain.Left);
  // The right edge moves by exactly the sum of the gaps before the last letter. Whole pixel gaps
  // keep its antialiasing, and so its inked columns, the same.
  EXPECT_EQ(spaced.Right - plain.Right, 14);
}

// Calls DrawGlyphRun directly on a hand-made run, so the arithmetic can be checked without a font
// or a bitmap.
TEST(D2DTextRenderer, RunsMoveByTheSpacingBeforeThemAndWidenByTheirOwn) {
  auto canvas = Construct<THtCanvasDX>();
  TDXCustomTextRenderer renderer(*canvas);
  THtTextStyle style;
  // The renderer keeps a pointer to this local style, so the later change to LetterSpacing reaches
  // it without another assignment.
  renderer.TextStyle = &style;
  renderer.Spacing = {0, 1, 2, 4};
  uint16_t glyphs[2] = {5, 6};
  float advances[2] = {10, 10};
  gfx::TGfxPointF offsets[2] = {};
  uint16_t clusters[2] = {0, 1};
  gfx::TGfxTextGlyphRun run;
  // The run points at these local arrays, and DrawGlyphRun widens the advances in place, which is
  // why the checks read the arrays afterwards.
  run.Glyphs = glyphs;
  run.Advances = advances;
  run.Offsets = offsets;
  run.ClusterMap = clusters;
  run.Count = 2;
  // Text positions count from 0, so this run holds the third and fourth characters, and the
  // spacing after the first two, 1 and 2, lies before it.
  run.TextPosition = 2;
  run.TextLength = 2;
  renderer.DrawGlyphRun(run);  // outside a scene nothing is drawn; the run is changed as it would be drawn
  EXPECT_FLOAT_EQ(run.Origin.X, 1 + 2);
  EXPECT_FLOAT_EQ(advances[0], 14);  // Spacing[3]
  // The character at position 3 would need Spacing[4], but there are only four entries, so its
  // advance must stay as it was and nothing may be read past the end.
  EXPECT_FLOAT_EQ(advances[1], 10);  // past the spacing
  style.LetterSpacing = 2;
  // With no spacing list, the style's letter spacing applies instead: two characters before the
  // run move it by 2 * 2 = 4.
  renderer.Spacing.clear();
  // Only the origin is put back to zero. The advances keep the first call's changes, so
  // advances[1] goes from 10 to 12.
  run.Origin = {};
  renderer.DrawGlyphRun(run);
  EXPECT_FLOAT_EQ(run.Origin.X, 4);
  EXPECT_FLOAT_EQ(advances[1], 12);
}

TEST_F(TD2DTextTest, TextObjectsJoinUnderlinesAndReplaceQuotesInItalicTimes) {
  auto f = Font(u"Arial", 16);
  const THtTextStyle st = Black();
  auto object = Canvas->CreateTextObject(u"Hello world", f.get(), st, TRectF{0, 0, 200, 20}, 1, -1);
  auto& o = *As<THtTextObjectDX>(object.get());
  ASSERT_TRUE(o.Layout);
  EXPECT_EQ(o.TextLength, 11u);
  // Here the arguments are a first character, counted from 1, and a length: 1 to 5 and then 6 to
  // 11. The ranges touch and share colour and style, so they become one underline of length 11.
  o.SetStyle(THtFontStyles{hfsUnderline}, 1, 5, 0xFF0000FF, tsSolid);
  o.SetStyle(THtFontStyles{hfsUnderline}, 6, 6, 0xFF0000FF, tsSolid);
  // This range starts right after the joined one but has another colour, so it must stay an entry
  // of its own, which makes two.
  o.SetStyle(THtFontStyles{hfsUnderline}, 12, 2, 0xFFFF0000, tsSolid);
  ASSERT_EQ(o.Underlines.size(), 2u);
  EXPECT_EQ(o.Underlines[0].ustart, 1);
  EXPECT_EQ(o.Underlines[0].ulength, 11);

  auto times = Font(u"Times New Roman", 16, THtFontStyles{hfsItalic});
  auto quoted = Canvas->CreateTextObject(u"\"a\"", times.get(), st, TRectF{0, 0, 200, 20}, 1, -1);
  // U+201C stands at both ends because a closing straight quote is expected to be replaced like an
  // opening one. Only the widths are compared, not the glyphs.
  auto curly = Canvas->CreateTextObject(u"\u201Ca\u201C", times.get(), st, TRectF{0, 0, 200, 20}, 1, -1);
  EXPECT_FLOAT_EQ(As<THtTextObjectDX>(quoted.get())->Layout->WidthIncludingTrailingWhitespace(),
                  As<THtTextObjectDX>(curly.get())->Layout->WidthIncludingTrailingWhitespace());
  // Nothing to lay out: an object without a layout, drawn as nothing.
  auto empty = Canvas->CreateTextObject(u"", f.get(), st, TRectF{0, 0, 200, 20}, 1, -1);
  EXPECT_FALSE(As<THtTextObjectDX>(empty.get())->Layout);
}

TEST_F(TD2DTextTest, SidewaysTextObjectsAreDrawnTurned) {
  auto f = Font(u"Arial", 16);
  THtTextStyle st = Black();
  st.WritingMode = wmSidewaysLR;
  // The bitmap is made 200 high because a turned line runs along the height, and the default 40
  // would cut it short.
  Begin(200, 200);
  auto object = Canvas->CreateTextObject(u"Hello world", f.get(), st, TRectF{0, 0, 100, 20}, 1, -1);
  Canvas->DrawTextObject(object.get(), TRectF{50, 150, 150, 170}, f.get());
  const TRect ink = Ink();
  ASSERT_GE(ink.Left, 0);
  // Upright, this text is far wider than tall, so ink more than twice as tall as it is wide shows
  // that it was turned.
  EXPECT_GT(ink.Bottom - ink.Top, 2 * (ink.Right - ink.Left));
}

TEST_F(TD2DTextTest, EllipsisKeepsTheTextInsideItsBox) {
  auto f = Font(u"Arial", 16);
  const THtTextStyle st = Black();
  Begin(300, 30);
  auto object =
      Canvas->CreateTextObject(u"A long line of text that does not fit", f.get(), st, TRectF{0, 0, 300, 20}, 1, -1);
  // The object was laid out for a width of 300 but is drawn into a box only 80 wide, so the
  // shortening has to follow the box given when drawing. The bitmap reaches well past 90, so text
  // that overflowed would show up.
  object->Ellipsis = true;
  Canvas->DrawTextObject(object.get(), TRectF{10, 5, 90, 25}, f.get());
  const TRect ink = Ink();
  ASSERT_GE(ink.Left, 0);
  EXPECT_LE(ink.Right, 91);
}

// ---- Fonts in memory -------------------------------------------------------------------------------------------------

TEST(D2DMemoryFonts, StoreSharesBytesFindsNamesInAnyCaseAndBuildsCollectionsOnce) {
  TDXCustomFonts store;
  const THtBytes dejavu = FileBytes(kDejaVuSans), serif = FileBytes(kLiberationSerif);
  TBytesStream a(dejavu), b(dejavu), c(serif);
  store.AddFontStream(u"Web Sans", a);
  store.AddFontStream(u"Web Sans", b);  // the same bytes under the same name: nothing
  EXPECT_EQ(store.Order.size(), 1u);
  // Stream b has been passed in before, so its full content must be taken again wherever the
  // earlier call left its position.
  store.AddFontStream(u"Other Name", b);  // under another name: an entry that shares the bytes
  ASSERT_EQ(store.Order.size(), 2u);
  EXPECT_EQ(store.Order[0]->FontData, store.Order[1]->FontData);

  const gfx::TGfxPrivateFonts* first = nullptr;
  // The lookup builds a collection from the fonts added so far, here both DejaVu entries. Web
  // Serif arrives later and so gets a second collection, while "Other Name" is still answered from
  // the first.
  ASSERT_TRUE(store.HasFont(u"WEB SANS", first));
  EXPECT_EQ(store.CollectionList.size(), 1u);
  store.AddFontStream(u"Web Serif", c);
  const gfx::TGfxPrivateFonts* second = nullptr;
  ASSERT_TRUE(store.HasFont(u"web serif", second));
  EXPECT_EQ(store.CollectionList.size(), 2u);
  EXPECT_NE(first, second);
  const gfx::TGfxPrivateFonts* again = nullptr;
  ASSERT_TRUE(store.HasFont(u"Other Name", again));
  EXPECT_EQ(again, first);
  EXPECT_FALSE(store.HasFont(u"Missing", again));
  // A failed lookup also clears the pointer, so the result of the previous lookup can't be used by
  // mistake.
  EXPECT_EQ(again, nullptr);
}

TEST(D2DMemoryFonts, AReplacedEntryLivesOnInTheCollectionThatUsesIt) {
  TDXCustomFonts store;
  const THtBytes dejavu = FileBytes(kDejaVuSans), serif = FileBytes(kLiberationSerif);
  TBytesStream a(dejavu), b(serif);
  store.AddFontStream(u"Face", a);
  const gfx::TGfxPrivateFonts* first = nullptr;
  ASSERT_TRUE(store.HasFont(u"Face", first));
  // A weak pointer watches the entry without keeping it alive. The key is lower case because the
  // store files names that way, and at() throws if it is absent.
  const std::weak_ptr<TDXCustomFont> old = store.FontList.at(u"face");
  // Different bytes under a known name replace the entry in FontList. The collection already built
  // keeps its own share of the old entry, and the next lookup must give a different collection.
  store.AddFontStream(u"Face", b);
  EXPECT_FALSE(old.expired());
  EXPECT_EQ(store.CollectionList[0]->FontList[0], old.lock());
  const gfx::TGfxPrivateFonts* second = nullptr;
  ASSERT_TRUE(store.HasFont(u"face", second));
  EXPECT_NE(second, first);
}

TEST(D2DMemoryFonts, FontsOfACollectionAreFoundBeforeInstalledOnesAndBadBytesNever) {
  auto collection = THtCanvasDX::ClassRef()->CreateFontCollection();
  const THtBytes serif = FileBytes(kLiberationSerif);
  TBytesStream s(serif);
  collection->AddFontStream(u"Chat Face", s);
  // Bytes that are no font may be added without an error. The name then simply isn't found as a
  // custom font, and creation falls back to another one.
  THtBytes junk(1000, 7);
  TBytesStream j(junk);
  collection->AddFontStream(u"Junk Face", j);
  auto custom = THtFontDX::ClassRef()->Create(collection.get(), u"Chat Face", 20, {});
  auto* dx = As<THtFontDX>(custom.get());
  EXPECT_TRUE(dx->Custom);
  ASSERT_NE(dx->Font.Collection, nullptr);
  // The loaded file and the font that answers to Times New Roman are expected to have equal
  // advances, so equal widths show that the loaded face was really used.
  auto times = THtFontDX::ClassRef()->Create(collection.get(), u"Times New Roman", 20, {});
  EXPECT_FLOAT_EQ(THtCanvasDX::ClassRef()->MeasureString(u"Hello", custom.get(), {}, 1, 1, -1),
                  THtCanvasDX::ClassRef()->MeasureString(u"Hello", times.get(), {}, 1, 1, -1));
  auto junkFont = THtFontDX::ClassRef()->Create(collection.get(), u"Junk Face", 20, {});
  EXPECT_FALSE(As<THtFontDX>(junkFont.get())->Custom);
}


// Simple runs are measured straight from the shaper, without a layout. Whatever a font, its size, style, features or
// the text, the width must be the layout's to the last bit; text the direct path cannot take (other scripts, marks,
// emoji, characters the font lacks and another font has) must be handed over to the layout.
TEST(D2DMeasuring, SimpleRunsMeasureAsTheLayoutDoes) {
  auto collection = THtCanvasDX::ClassRef()->CreateFontCollection();
  const THtBytes math = FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf");
  TBytesStream stream(math);
  collection->AddFontStream(u"Web Math", stream);
  TStringDynArray many;  // past the number of features shaping takes: the last ones are dropped on both paths
  for (int i = 1; i <= 20; ++i) many.push_back(Utf8ToUtf16((i < 10 ? "ss0" : "ss") + std::to_string(i)));
  for (int i = 1; i <= 12; ++i) many.push_back(Utf8ToUtf16((i < 10 ? "cv0" : "cv") + std::to_string(i)));
  // This is the 33rd setting, added last so that it falls among the dropped ones. If only one path
  // honoured it, words with ligatures could measure differently.
  many.push_back(u"liga=0");
  const struct {
    const char16_t* Family;
    Single Height;
    THtFontStyles Style;
    TStringDynArray Settings;
    std::u16string Lacks;  // characters of the words below that the font does not have
  } fonts[] = {
      {u"Arial", 16, {}, {}, u""},
      {u"Liberation Serif", 13.33f, THtFontStyles{hfsBold}, {}, u""},
      {u"Liberation Sans", 17, THtFontStyles{hfsItalic}, {u"liga=0", u"kern=0"}, u""},
      {u"DejaVu Sans", 16, {}, many, u""},
      {u"Liberation Mono", 12, {}, {}, u"\u0237"},
      {u"DejaVu Sans Mono", 11, THtFontStyles{hfsBold, hfsItalic}, {}, u"\u01C4"},
      {u"DejaVu Serif", 9.5f, {}, {u"smcp", u"ss01=2", u"a-b=1", u"auto", u"onum=1"}, u""},
      {u"DejaVu Sans Light", 21, {}, {}, u""},
      {u"Web Math", 14, {}, {}, u"\u00AD\u00B2\u00BD\u01C4"},
      {u"Web Math", 14, THtFontStyles{hfsBold, hfsItalic}, {}, u"\u00AD\u00B2\u00BD\u01C4"},  // synthesized
  };
  const struct {
    std::u16string Text;
    // This is also false for words of Latin letters that contain combining marks, an en dash or a
    // tab, because the direct path is expected to refuse those too.
    bool Latin;  // Latin, digits and punctuation alone
  } words[] = {
      {u"Hello", true},
      {u"AVATAR WAVE Ty", true},  // kerning pairs
      {u"office ffi fl", true},   // ligatures
      {u"Tr\u00E8s fl\u00FBte", true},
      {u"1234567890", true},      // no letter: the common script
      {u"(1,5) ... !?", true},
      {u"  a  b  ", true},
      {u" ", true},
      {u"x\u00A0y", true},
      {u"co\u00ADop", true},      // a soft hyphen
      {u"\u01C4ebel \u0237", true},
      {u"\u00B2\u00BD", true},
      {u"a\u0301e\u0300", false},  // combining marks
      {u"\u05E9\u05DC\u05D5\u05DD", false},
      {u"abc \u05D0", false},
      {u"\u0627\u0644\u0639", false},
      {u"\u4E2D\u6587", false},
      {u"\u0391\u03B2", false},
      {u"ok \U0001F600", false},
      {u"smile\u2013dash", false},
      {u"a\tb", false},
  };
  for (const auto& f : fonts) {
    auto owned = THtFontDX::ClassRef()->Create(collection.get(), f.Family, f.Height, f.Style);
    auto& font = *As<THtFontDX>(owned.get());
    font.FontFeatureSettings = f.Settings;
    // A font without a measurer ends the whole test here, since the direct path below is called
    // through this pointer.
    ASSERT_NE(font.Measurer, nullptr) << Utf16ToUtf8(f.Family);
    const std::vector<gfx::TGfxFontFeature> features = TypographyFor(font);
    for (const auto& w : words) {
      const std::string what = Utf16ToUtf8(f.Family) + " " + std::to_string(f.Height) + " \"" + Utf16ToUtf8(w.Text) + "\"";
      // The box is 2 to the power 31 on both sides, so no line wraps and the layout's width is
      // that of the whole word.
      auto layout = gfx::TGfxTextLayout::Create(w.Text.data(), uint32_t(w.Text.size()), font.Font, 2147483648.0f,
                                                2147483648.0f);
      ASSERT_TRUE(layout) << what;
      // The features must cover the whole text and be set before the width is read, or the two
      // paths would be shaping different things.
      layout->SetFeatures(features, 0, uint32_t(w.Text.size()));
      const float expected = layout->WidthIncludingTrailingWhitespace();
      float direct = -1;
      const bool took = font.Measurer->Measure(w.Text.data(), uint32_t(w.Text.size()), features, direct);
      const bool lacks = w.Text.find_first_of(f.Lacks) != std::u16string::npos;
      // The answer is checked both ways: refusing a simple word is as wrong as taking one that
      // needs the layout. One character the font lacks is enough for a refusal.
      EXPECT_EQ(took, w.Latin && !lacks) << what;
      if (took) EXPECT_EQ(direct, expected) << what;
      // Kept widths are dropped first, so MeasureString has to work the width out again. Its
      // result must equal the layout's whichever path it takes.
      font.Widths().Clear(1023);
      EXPECT_EQ(THtCanvasDX::ClassRef()->MeasureString(w.Text, &font, {}, 1, 1, -1), expected) << what;
    }
  }
}
}  // namespace
}  // namespace ht
