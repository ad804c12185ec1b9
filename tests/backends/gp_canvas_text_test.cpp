/*
 * Checks text output of the GDI+ canvas in two ways: through the glyph positions a draw leaves on
 * the canvas, and through the pixels it leaves in the buffer. A drawing test calls Begin with the
 * picture size first, takes a font from the canvas's collection and then draws with 1-based
 * character ranges. Glyph positions describe the latest draw only, so tests that compare two draws
 * copy them in between. Measuring goes through the canvas class instead and is compared with drawn
 * positions or with direct shaping, including the widths a font keeps.
 */
#include <cmath>

#include "gp_canvas_fixture.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing_gp::Straight;
using testing_gp::TGPCanvasTest;

class TGPCanvasTextTest : public TGPCanvasTest {
 protected:
  THtFontGP& Font(StringView Family, Single Height, THtFontStyles Style = {}) {
    return *As<THtFontGP>(Canvas->FontCollection()->GetFont(Family, Height, Style));
  }
  // Copies just the first GlyphCount entries, because the canvas's array may be longer than the
  // latest run. Being a copy, the result survives the next draw, which is what lets a test compare
  // two runs.
  std::vector<gfx::TGfxPointF> Positions() const {
    const auto& p = Canvas->GlyphPositions();
    return {p.begin(), p.begin() + Canvas->GlyphCount()};
  }
  THtTextStyle Black() const {
    THtTextStyle s;
    s.Color = 0xFF000000;
    s.DecorationColor = 0xFF000000;
    return s;
  }
  // The margin of 10 pixels on the left leaves columns where a decoration starting too early would
  // show.
  const TRectF R{10, 10, 190, 40};
};

TEST_F(TGPCanvasTextTest, ANegativeLengthDrawsFromTheFirstCharacterToTheEnd) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 16);
  // Positions count from 1, so start 3 is the "c", and 8 of the 10 characters remain.
  Canvas->DrawString(u"abcdefghij", R, &font, Black(), 3, -1);
  ASSERT_EQ(Canvas->GlyphCount(), 8);
  const auto ranged = Positions();
  Canvas->DrawString(u"cdefghij", R, &font, Black(), 1, -1);
  EXPECT_EQ(Canvas->GlyphCount(), 8);
  const auto whole = Positions();
  for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(ranged[i].X, whole[i].X) << i;
  EXPECT_FLOAT_EQ(ranged[0].X, R.Left);
  // A glyph's Y is its baseline, not its top: the top of the rectangle plus the font's ascent.
  EXPECT_FLOAT_EQ(ranged[0].Y, R.Top + font.Ascent);
}

TEST_F(TGPCanvasTextTest, NothingIsDrawnWithoutARangeOrAHeight) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 16);
  Canvas->DrawString(u"abc", R, &font, Black(), 1, 0);
  // Start 4 is one past the last of three characters, the smallest start that leaves nothing to
  // draw.
  Canvas->DrawString(u"abc", R, &font, Black(), 4, -1);
  Canvas->DrawString(u"abc", R, &font, Black(), 9, 5);
  Canvas->DrawString(u"", R, &font, Black(), 1, -1);
  Canvas->DrawStringEx(u"abc", R, &font, Black(), {}, nullptr, nullptr, 2, 0);
  THtFontGP& zero = Font(u"Arial", 0);
  Canvas->DrawString(u"abc", R, &zero, Black(), 1, -1);
  // The six draws above share one buffer, so a single painted pixel from any of them fails here.
  EXPECT_EQ(Painted(), 0);
  // A length beyond the text stops at its end.
  Canvas->DrawString(u"abc", R, &font, Black(), 2, 100);
  // Start 2 leaves "b" and "c", however large the length is.
  EXPECT_EQ(Canvas->GlyphCount(), 2);
}

TEST_F(TGPCanvasTextTest, WhatIsDrawnIsAsWideAsWhatIsMeasured) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Times New Roman", 18);
  const String text = u"Wave office AV";
  Canvas->DrawString(text, R, &font, Black(), 1, -1);
  // The last glyph is found by glyph count, not by text length, since "ffi" may shape to fewer
  // glyphs than characters.
  const Integer n = Canvas->GlyphCount();
  ASSERT_GT(n, 0);
  const THtCanvasGPMeta* cls = THtCanvasGP::ClassRef();
  const Single measured = cls->MeasureString(text, &font, Black(), 1, 1, -1);
  // A position marks where a glyph starts, so the drawn width is the last start plus that glyph's
  // own advance. The advance comes from measuring character 14, the "V", alone.
  const Single lastStart = Canvas->GlyphPositions()[size_t(n - 1)].X - R.Left;
  const Single lastAdvance = cls->MeasureString(text, &font, Black(), 1, Integer(text.size()), 1);
  EXPECT_NEAR(lastStart + lastAdvance, measured, 0.5f);
  EXPECT_EQ(cls->MeasureString(u"a\u00A0b", &font, Black(), 1, 1, -1),
            cls->MeasureString(u"a b", &font, Black(), 1, 1, -1));
  // Without a font the width is 0 rather than an error.
  EXPECT_EQ(cls->MeasureString(u"ab", nullptr, Black(), 1, 1, -1), 0);
}

TEST_F(TGPCanvasTextTest, HalfOpacityHalvesTheAlphaOfTextAndDecorations) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 16, THtFontStyles{hfsUnderline});
  THtTextStyle style = Black();
  style.Opacity = 0.5f;
  Canvas->SetSmoothingMode(false);
  // Blank text leaves no glyph ink, so the pixels read below come from the underline alone.
  Canvas->DrawString(u"      ", R, &font, style, 1, -1);
  // Half of 0xFF is 127.5, which rounds up to 0x80; the colour channels stay 0.
  EXPECT_EQ(font.Brush.Color, 0x80000000u);
  // UnderlinePosition is an offset from the baseline. Going through the canvas's own SnapSize
  // gives the pixel row the line is expected on.
  const Integer y = Integer(Canvas->SnapSize(R.Top + font.Ascent + font.UnderlinePosition));
  EXPECT_EQ(Straight(Pixel(50, y)).A, 0x80);
  EXPECT_EQ(Pixel(50, y - 3), 0u);
}

TEST_F(TGPCanvasTextTest, LetterSpacingMovesGlyphIByTwiceIAlsoRightToLeft) {
  Begin(200, 50);
  struct {
    const char16_t* Family;
    const char16_t* Text;
    bool RTL;
  } cases[] = {{u"Arial", u"Spacing", false},
               {u"DejaVu Sans", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", true}};
  for (const auto& c : cases) {
    THtFontGP& font = Font(c.Family, 16);
    THtTextStyle style = Black();
    style.RTL = c.RTL;
    Canvas->DrawString(c.Text, R, &font, style, 1, -1);
    const auto plain = Positions();
    style.LetterSpacing = 2;
    Canvas->DrawString(c.Text, R, &font, style, 1, -1);
    const auto spaced = Positions();
    ASSERT_EQ(plain.size(), spaced.size());
    // Guards the loop below against passing with too few glyphs to show the growing shift.
    ASSERT_GT(plain.size(), 3u);
    // Glyph 0 stays in place and glyph 3 moves by 6. The same rule for right-to-left text means
    // positions are indexed from the left edge there too, not from the first character read.
    for (size_t i = 0; i < plain.size(); ++i)
      EXPECT_NEAR(spaced[i].X - plain[i].X, 2.0f * float(i), 1e-3f) << Utf16ToUtf8(c.Text) << " " << i;
  }
}

TEST_F(TGPCanvasTextTest, PerCharacterSpacingAccumulatesFromTheCharacterOn) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 16);
  auto fill = Solid(0xFF000000);
  THtTextStyle style = Black();
  style.LetterSpacing = 5;  // replaced by the per-character spacing
  Canvas->DrawStringEx(u"abc", R, &font, style, {}, fill.get(), nullptr, 1, -1);
  const auto plain = Positions();
  // An entry moves its own character and all after it: {0, 3, 3} shifts a, b and c by 0, 3 and 6.
  Canvas->DrawStringEx(u"abc", R, &font, style, {0, 3, 3}, fill.get(), nullptr, 1, -1);
  const auto spaced = Positions();
  ASSERT_EQ(spaced.size(), 3u);
  EXPECT_FLOAT_EQ(spaced[0].X - plain[0].X, 0);
  EXPECT_FLOAT_EQ(spaced[1].X - plain[1].X, 3);
  EXPECT_FLOAT_EQ(spaced[2].X - plain[2].X, 6);
  // From the second character on: the spacing is indexed from the start of the text.
  Canvas->DrawStringEx(u"xabc", R, &font, style, {0, 0, 3, 3}, fill.get(), nullptr, 2, -1);
  const auto ranged = Positions();
  // In "xabc" the "b" is character index 2, whose entry is 3, while "a" takes the 0 at index 1.
  // Indexing from the start of the range would give "b" the second 0 and no shift.
  EXPECT_FLOAT_EQ(ranged[1].X - plain[1].X, 3);
  EXPECT_FLOAT_EQ(ranged[2].X - plain[2].X, 6);
}

TEST_F(TGPCanvasTextTest, AStrokeOfTheFillColourDrawsNoOutline) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 24);
  auto fill = Solid(0xFF000000);
  auto stroke = PenOf(0xFF000000, 1);
  Canvas->DrawStringEx(u"Hello", R, &font, Black(), {}, fill.get(), nullptr, 1, -1);
  // The clone is needed because the same buffer is cleared and drawn on again for the comparison.
  const gfx::TGfxSurface filled = Buffer->Surface().Clone();
  Buffer->FillRect(TRect{0, 0, 200, 50}, 0);
  Canvas->DrawStringEx(u"Hello", R, &font, Black(), {}, fill.get(), stroke.get(), 1, -1);
  Integer differing = 0;
  for (Integer y = 0; y < 50; ++y)
    for (Integer x = 0; x < 200; ++x) differing += filled.Pixel(x, y) != Pixel(x, y);
  EXPECT_EQ(differing, 0);
  // Another colour: the outline alone, in the stroke's colour.
  Buffer->FillRect(TRect{0, 0, 200, 50}, 0);
  stroke->SetColor(0xFFFF0000);
  Canvas->DrawStringEx(u"Hello", R, &font, Black(), {}, fill.get(), stroke.get(), 1, -1);
  Integer red = 0, black = 0;
  for (Integer y = 0; y < 50; ++y)
    for (Integer x = 0; x < 200; ++x) {
      const auto p = Straight(Pixel(x, y));
      // Red counts at any visible alpha, so thin smoothed outlines are included. Black needs alpha
      // above 200, so only solidly filled pixels would count as a fill.
      red += p.A > 0 && p.R > 200 && p.G < 50;
      black += p.A > 200 && p.R < 50;
    }
  EXPECT_GT(red, 50);
  EXPECT_EQ(black, 0);
}

TEST_F(TGPCanvasTextTest, WithoutFillOrStrokeTheTextColourIsUsed) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 24);
  THtTextStyle style = Black();
  style.Color = 0xFFFF0000;
  Canvas->DrawStringEx(u"Hello", R, &font, style, {}, nullptr, nullptr, 1, -1);
  Integer red = 0;
  for (Integer y = 0; y < 50; ++y)
    for (Integer x = 0; x < 200; ++x) red += Straight(Pixel(x, y)).R > 200;
  // The buffer starts empty, so strong red can only come from the style's colour.
  EXPECT_GT(red, 50);
}

TEST_F(TGPCanvasTextTest, ADottedUnderlineLeavesTheCanvasPenSolid) {
  Begin(200, 50);
  THtPen* pen = Canvas->GetPen(0xFF000000, 1);
  THtFontGP& font = Font(u"Arial", 18, THtFontStyles{hfsUnderline});
  for (TCSSTextDecorationStyle style : {tsDotted, tsDashed, tsDouble, tsWavy}) {
    THtTextStyle s = Black();
    s.DecorationStyle = style;
    Canvas->DrawString(u"under", R, &font, s, 1, -1);
    // The pen was fetched before the draws; a dash style left on it by a decoration would carry
    // over to later lines drawn with it.
    EXPECT_EQ(pen->Style(), hpsSolid) << int(style);
  }
  // The dotted line has gaps: some pixels of its row are empty between the ends (a line 3 pixels thick has dots
  // and gaps of 3 pixels).
  Begin(200, 80);
  THtFontGP& large = Font(u"Arial", 40, THtFontStyles{hfsUnderline});
  THtTextStyle s = Black();
  s.DecorationStyle = tsDotted;
  const TRectF tall{10, 10, 190, 70};
  Canvas->DrawString(u"          ", tall, &large, s, 1, -1);
  const Integer y = Integer(Canvas->SnapSize(tall.Top + large.Ascent + large.UnderlinePosition));
  Integer on = 0, off = 0;
  // Columns 20 to 179 keep clear of the rectangle's edges at 10 and 190. If the line spans all
  // 160, equal dots and gaps give about 80 of each, far above the limit of 20.
  for (Integer x = 20; x < 180; ++x) (Straight(Pixel(x, y)).A > 100 ? on : off)++;
  EXPECT_GT(on, 20);
  EXPECT_GT(off, 20);
}

TEST_F(TGPCanvasTextTest, StrikeOutAndUnderlineAreDrawnAtTheirPositions) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 20, THtFontStyles{hfsUnderline, hfsStrikeOut});
  Canvas->SetSmoothingMode(false);
  Canvas->DrawString(u"          ", R, &font, Black(), 1, -1);
  const Integer under = Integer(Canvas->SnapSize(R.Top + font.Ascent + font.UnderlinePosition));
  const Integer strike = Integer(Canvas->SnapSize(R.Top + font.Ascent + font.StrikeoutPosition));
  EXPECT_EQ(Pixel(100, under), 0xFF000000u);
  EXPECT_EQ(Pixel(100, strike), 0xFF000000u);
  EXPECT_EQ(Pixel(5, under), 0u);  // from R.Left
  // StrikeoutPosition is negative, an offset up from the baseline, while UnderlinePosition leads
  // down from it.
  EXPECT_LT(strike, under);
}

// A run may shape to more glyphs than it has characters; every glyph gets a position of its own.
TEST_F(TGPCanvasTextTest, EveryGlyphOfARunGetsAPosition) {
  Begin(200, 50);
  THtFontGP& font = Font(u"Arial", 16);
  // U+0344 has no glyph of its own in the face: it comes out as two marks, 5 glyphs for 4 characters.
  const String text = u"Bq\u0344z";
  Canvas->DrawString(text, R, &font, Black(), 1, -1);
  ASSERT_EQ(Canvas->GlyphCount(), 5);
  ASSERT_GE(Canvas->GlyphPositions().size(), 5u);
  const auto p = Positions();
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(p[i].X >= R.Left && p[i].X < R.Left + 60) << i;
  // The last glyph follows the whole run, the marks sit over the q.
  const THtCanvasGPMeta* cls = THtCanvasGP::ClassRef();
  // The first three characters yield glyphs 0 to 3, so their measured width is where glyph 4, the
  // "z", must start.
  EXPECT_NEAR(p[4].X - R.Left, cls->MeasureString(text, &font, Black(), 1, 1, 3), 0.01f);
  EXPECT_GT(p[2].X, p[1].X);
  EXPECT_LT(p[2].X, p[4].X);
}

// Measured widths are kept by the font (they do not depend on the surface's scale): a repeated word answers what
// shaping answers, found also inside a longer text; another face, right-to-left runs and long runs are measured
// afresh, and the kept widths are bounded whatever the text.
TEST_F(TGPCanvasTextTest, MeasuredWidthsAreKeptPerFontAndAnswerWhatShapingAnswers) {
  THtFontGP& font = Font(u"Arial", 16);
  const THtCanvasGPMeta* cls = THtCanvasGP::ClassRef();
  // Starting from an empty cache makes the exact counts below meaningful.
  font.Widths().Clear(1023);
  const Single shaped = GPMeasureString(u"hello", font, false);
  ASSERT_GT(shaped, 0);
  EXPECT_EQ(cls->MeasureString(u"hello", &font, Black(), 1, 1, -1), shaped);
  EXPECT_EQ(font.Widths().Count(), 1);
  // Characters 5 to 9 are "hello". The count staying at 1 shows that the key is the measured
  // piece, not the text around it.
  EXPECT_EQ(cls->MeasureString(u"say hello there", &font, Black(), 1, 5, 5), shaped);
  // Start 0 and length 99 are cut to the text, so this asks for the same word again.
  EXPECT_EQ(cls->MeasureString(u"hello", &font, Black(), 1, 0, 99), shaped);
  EXPECT_EQ(font.Widths().Count(), 1);

  THtTextStyle rtl = Black();
  rtl.RTL = true;
  EXPECT_EQ(cls->MeasureString(u"\u05E9\u05DC\u05D5\u05DD", &font, rtl, 1, 1, -1),
            GPMeasureString(u"\u05E9\u05DC\u05D5\u05DD", font, true));
  const String longRun(100, u'w');
  EXPECT_EQ(cls->MeasureString(longRun, &font, Black(), 1, 1, -1), GPMeasureString(longRun, font, false));
  // Neither the right-to-left word nor the run of 100 characters was added.
  EXPECT_EQ(font.Widths().Count(), 1);

  // Bold is another face: what was kept goes, and the bold width is measured.
  font.SetStyle(THtFontStyles{hfsBold});
  EXPECT_EQ(font.Widths().Count(), 0);
  const Single bold = cls->MeasureString(u"hello", &font, Black(), 1, 1, -1);
  EXPECT_EQ(bold, GPMeasureString(u"hello", font, false));
  // The bold width being larger proves that the regular width was not answered again.
  EXPECT_GT(bold, shaped);

  // Distinct words without end keep the cache bounded.
  for (Integer i = 0; i < 20000; ++i) {
    // 20000 different words exceed the limit of 16384, so a cache that only grew would fail the
    // check below.
    const String word = u"w" + IntToStr(i);
    (void)cls->MeasureString(word, &font, Black(), 1, 1, -1);
  }
  EXPECT_LE(font.Widths().Count(), 16384);
  // The latest word must still measure correctly after entries have been dropped.
  EXPECT_EQ(cls->MeasureString(u"w19999", &font, Black(), 1, 1, -1), GPMeasureString(u"w19999", font, false));
}

}  // namespace
}  // namespace ht
