#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/gfx/draw_target.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/text_shaping.h"

namespace ht::gfx {
namespace {

struct TShaped {
  std::vector<uint16_t> Glyphs;
  std::vector<int32_t> Advances, Order;
  std::vector<uint16_t> FaceIndex;
  std::vector<TGfxPointF> Offsets;
  std::vector<TGfxFaceRef> Faces;
  int32_t Count = 0;
  TGfxShapeOutput Out{Glyphs, Advances, Order, FaceIndex, Offsets, Faces};

  void Shape(const TGfxFont& font, const std::u16string& text, bool rtl = false) {
    Count = ShapeText(font, text.data(), int32_t(text.size()), rtl, Out);
  }
  std::vector<int32_t> OrderOf(size_t n) const { return {Order.begin(), Order.begin() + long(n)}; }
  int32_t Width() const { return std::accumulate(Advances.begin(), Advances.begin() + Count, 0); }
};

TEST(GfxShaping, LigaturesJoinCharactersIntoOneGlyph) {
  const TGfxFontRef font = TGfxFont::Create("DejaVu Sans", false, false, 1000);
  ASSERT_TRUE(font);
  TShaped s;
  s.Shape(*font, u"Office");
  EXPECT_EQ(s.Count, 4);
  EXPECT_EQ(s.OrderOf(6), (std::vector<int32_t>{0, 1, 1, 1, 2, 3}));
  ASSERT_EQ(s.Faces.size(), 1u);
  EXPECT_EQ(s.Faces[0]->FamilyName(), "DejaVu Sans");
}

// Latin runs take a direct path to harfbuzz; text with other characters goes through pango's itemizing. Both
// give the same glyphs, advances and order for the same letters.
TEST(GfxShaping, LatinRunsShapeAlikeOnBothPaths) {
  for (const char* family : {"Liberation Sans", "DejaVu Sans", "Liberation Serif"}) {
    const TGfxFontRef font = TGfxFont::Create(family, false, false, 1000);
    for (const std::u16string word : {u"Office", u"AVATAR", u"Tr\u00E8s fl\u00FBte", u"a\u0301e\u0300"}) {
      TShaped direct, full;
      direct.Shape(*font, word);
      full.Shape(*font, word + u"\u2013");  // an en dash: no longer Latin alone
      ASSERT_EQ(full.Count, direct.Count + 1) << family;
      for (int i = 0; i < direct.Count; ++i) {
        EXPECT_EQ(direct.Glyphs[size_t(i)], full.Glyphs[size_t(i)]) << family << " " << i;
        EXPECT_EQ(direct.Advances[size_t(i)], full.Advances[size_t(i)]) << family << " " << i;
        EXPECT_FLOAT_EQ(direct.Offsets[size_t(i)].X, full.Offsets[size_t(i)].X);
        EXPECT_FLOAT_EQ(direct.Offsets[size_t(i)].Y, full.Offsets[size_t(i)].Y);
      }
      EXPECT_EQ(direct.OrderOf(word.size()), full.OrderOf(word.size())) << family;
    }
  }
}

TEST(GfxShaping, KerningIsPartOfTheAdvances) {
  const TGfxFontRef font = TGfxFont::Create("Liberation Sans", false, false, 1000);
  ASSERT_TRUE(font);
  TShaped av, a, v;
  av.Shape(*font, u"AV");
  a.Shape(*font, u"A");
  v.Shape(*font, u"V");
  EXPECT_LT(av.Width(), a.Width() + v.Width());
  // Whole pixels at 1000 pixels per em: "i" is 455 units of 2048.
  TShaped i;
  i.Shape(*font, u"i");
  EXPECT_EQ(i.Advances[0], 222);
}

TEST(GfxShaping, RightToLeftRunsComeOutInDisplayOrder) {
  const TGfxFontRef font = TGfxFont::Create("DejaVu Sans", false, false, 1000);
  TShaped s;
  s.Shape(*font, u"\u05D0\u05D1\u05D2", true);  // alef bet gimel
  ASSERT_EQ(s.Count, 3);
  EXPECT_EQ(s.OrderOf(3), (std::vector<int32_t>{2, 1, 0}));
  // Left-to-right digits inside stay in reading order.
  s.Shape(*font, u"\u05D0 12", true);
  ASSERT_EQ(s.Count, 4);
  EXPECT_LT(s.Order[2], s.Order[3]);
  EXPECT_GT(s.Order[0], s.Order[2]);
}

TEST(GfxShaping, MissingCharactersFallBackPerCharacter) {
  const TGfxFontRef font = TGfxFont::Create("Liberation Sans", false, false, 1000);
  TShaped s;
  s.Shape(*font, u"a\u2603b");  // the snowman is in DejaVu Sans only
  ASSERT_EQ(s.Count, 3);
  ASSERT_EQ(s.Faces.size(), 2u);
  EXPECT_EQ(s.FaceIndex[0], 0);
  EXPECT_EQ(s.FaceIndex[1], 1);
  EXPECT_EQ(s.FaceIndex[2], 0);
  EXPECT_EQ(s.Faces[1]->FamilyName(), "DejaVu Sans");
  // A character no installed face has shapes as the missing glyph of its face.
  s.Shape(*font, u"\U0001FA90");
  ASSERT_EQ(s.Count, 1);
  EXPECT_EQ(s.Glyphs[0], 0);
  EXPECT_GT(s.Advances[0], 0);
}

TEST(GfxShaping, SurrogatesAndIllFormedTextMapBackToUnits) {
  const TGfxFontRef font = TGfxFont::Create("DejaVu Sans", false, false, 1000);
  TShaped s;
  s.Shape(*font, u"a\U0001D400b");  // a mathematical bold A between two letters
  ASSERT_EQ(s.Count, 3);
  EXPECT_EQ(s.OrderOf(4), (std::vector<int32_t>{0, 1, 1, 2}));
  const std::u16string lone = {u'x', char16_t(0xD800), u'y', char16_t(0)};
  s.Shape(*font, lone);
  EXPECT_EQ(s.Count, 4);
  EXPECT_EQ(s.OrderOf(4), (std::vector<int32_t>{0, 1, 2, 3}));
  s.Shape(*font, u"");
  EXPECT_EQ(s.Count, 0);
}

TEST(GfxShaping, BuffersGrowAndAreReused) {
  const TGfxFontRef font = TGfxFont::Create("DejaVu Sans", false, false, 1000);
  TShaped s;
  s.Shape(*font, std::u16string(300, u'x'));
  EXPECT_EQ(s.Count, 300);
  const size_t capacity = s.Glyphs.size();
  s.Shape(*font, u"xy");
  EXPECT_EQ(s.Count, 2);
  EXPECT_EQ(s.Glyphs.size(), capacity);
}

// Shaped glyphs draw where their advances put them, and their outlines cover the same pixels.
TEST(GfxShaping, GlyphsDrawAndOutlineFromTheirFaces) {
  const TGfxFontRef font = TGfxFont::Create("DejaVu Sans", false, false, 1000);
  TShaped s;
  s.Shape(*font, u"Il");
  ASSERT_EQ(s.Count, 2);
  // At 20 pixels per em every advance scales by 20 / 1000.
  std::vector<TGfxPointF> pos = {{2, 18}, {2 + s.Advances[0] * 0.02f, 18}};
  const TGfxGlyphRun run{s.Glyphs.data(), pos.data(), 2, s.FaceIndex.data(), s.Faces.data(), s.Faces.size(), 20};
  TGfxSurface surface(40, 24);
  TGfxDrawTarget target(&surface);
  TGfxGraphics g(target);
  g.DrawGlyphs(run, TGfxBrush::Solid(0xFF000000));
  int inked = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) inked += surface.Pixel(x, y) >> 24 > 128;
  EXPECT_GT(inked, 40);
  EXPECT_EQ(surface.Pixel(1, 10), 0u);  // left of the first stem
  TGfxPath outline;
  AddGlyphOutlines(outline, run);
  EXPECT_GT(outline.PointCount(), 8u);
  const TGfxRectF b = outline.GetBounds();
  EXPECT_NEAR(b.Y + b.Height, 18, 0.5);  // both letters stand on the baseline
  EXPECT_TRUE(outline.IsVisible(pos[0].X + s.Advances[0] * 0.01f, 10));  // inside the stem of "I"
  TGfxSurface filled(40, 24);
  TGfxDrawTarget filledTarget(&filled);
  TGfxGraphics fg(filledTarget);
  fg.SetSmoothingMode(gsmAntiAlias);
  fg.SetPixelOffsetMode(gpoHalf);
  fg.FillPath(TGfxBrush::Solid(0xFF000000), outline);
  int same = 0, differ = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) ((surface.Pixel(x, y) >> 24 > 128) == (filled.Pixel(x, y) >> 24 > 128) ? same : differ)++;
  EXPECT_LT(differ, 8);
}

}  // namespace
}  // namespace ht::gfx
