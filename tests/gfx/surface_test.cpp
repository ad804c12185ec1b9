/*
 * Checks the in-memory pixel surface by writing a few known pixels, running one operation and
 * reading the result back. Expected values are stored pixels, that is ARGB words with colour
 * already multiplied by alpha, while fills take straight colours and convert them. Each test
 * builds its own surfaces, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/gfx_errors.h"
#include "platform/gfx/pictures.h"
#include "platform/gfx/surface.h"

namespace ht::gfx {
namespace {

// Packs the bytes as given without premultiplying, so callers must pass colour channels already
// scaled by alpha.
uint32_t Px(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return (uint32_t(a) << 24) | (r << 16) | (g << 8) | b; }

// A surface whose every pixel tells its own coordinates.
TGfxSurface Numbered(int w, int h) {
  // Opaque pixels are the same before and after premultiplication, so red reads back as x and
  // green as y unchanged.
  TGfxSurface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, Px(255, uint8_t(x), uint8_t(y), 0));
  return s;
}

TEST(GfxSurface, PremultipliesWithRoundingToNearest) {
  EXPECT_EQ(PremultiplyColor(0x80FF0000), Px(128, 128, 0, 0));
  EXPECT_EQ(PremultiplyColor(0x00FFFFFF), 0u);
  EXPECT_EQ(PremultiplyColor(0xFF123456), 0xFF123456u);
  EXPECT_EQ(UnpremultiplyPixel(Px(128, 128, 0, 0)), 0x80FF0000u);
  EXPECT_EQ(UnpremultiplyPixel(0), 0u);
}

TEST(GfxSurface, NewSurfacesAreTransparentAndSizesAreChecked) {
  TGfxSurface s(3, 2);
  EXPECT_EQ(s.Stride(), 12);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(s.Pixel(x, y), 0u);
  EXPECT_TRUE(TGfxSurface(0, 10).Empty());
  EXPECT_THROW(TGfxSurface(-1, 10), EGfxError);
  // At 4 bytes a pixel this would need 40,000,000,000 bytes, more than 32-bit arithmetic can hold.
  EXPECT_THROW(TGfxSurface(100000, 100000), EGfxError);
}

TEST(GfxSurface, FillIsClippedToTheSurface) {
  TGfxSurface s(4, 4);
  // Right and bottom edges are exclusive: clipped to the surface, this leaves columns 0 and 1 of
  // row 0.
  s.Fill({-2, -2, 2, 1}, 0xFF00FF00);
  EXPECT_EQ(s.Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(s.Pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(s.Pixel(2, 0), 0u);
  EXPECT_EQ(s.Pixel(0, 1), 0u);
  s.Fill({10, 10, 20, 20}, 0xFFFFFFFF);  // outside: nothing
  s.Fill({1, 1, 3, 3}, 0x80FF0000);
  EXPECT_EQ(s.Pixel(2, 2), Px(128, 128, 0, 0));
}

// Scrolling moves the picture within its own memory: every direction, compared with a copy made first.
TEST(GfxSurface, ScrollMovesOverlappingPixelsSafely) {
  // The last two shifts exceed the 7 by 5 size, so no pixel has a source and the picture must stay
  // as it was.
  const struct {
    int dx, dy;
  } cases[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, -1}, {7, 0}, {0, -9}};
  for (const auto& c : cases) {
    TGfxSurface s = Numbered(7, 5);
    const TGfxSurface before = s.Clone();
    s.Scroll(c.dx, c.dy);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const int sx = x - c.dx, sy = y - c.dy;
        const bool moved = sx >= 0 && sx < 7 && sy >= 0 && sy < 5;
        // Uncovered pixels keep their old value instead of being cleared: with dx = 3, column 3
        // takes column 0, while column 2 would need column -1 and stays.
        EXPECT_EQ(s.Pixel(x, y), moved ? before.Pixel(sx, sy) : before.Pixel(x, y))
            << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
}

TEST(GfxSurface, BottomUpMemoryIsAddressedFromTheTop) {
  // Memory holds the bottom row first, as a bottom-up bitmap does.
  std::vector<uint32_t> memory(3 * 2);
  // The pointer addresses the top row, at memory[3]; the stride of -12 bytes steps back three
  // pixels to row 1 at memory[0].
  TGfxSurface s = TGfxSurface::Wrap(reinterpret_cast<uint8_t*>(memory.data() + 3), 3, 2, -12);
  s.Fill({0, 0, 3, 1}, 0xFFFF0000);  // the top row
  EXPECT_EQ(memory[3], 0xFFFF0000u);
  EXPECT_EQ(memory[0], 0u);
  // Drawing through cairo lands on the same rows.
  TGfxSurface src(3, 1);
  src.Fill(src.Bounds(), 0xFF0000FF);
  s.AlphaBlend(src, src.Bounds(), {0, 1, 3, 2}, 255, true);
  EXPECT_EQ(memory[0], 0xFF0000FFu);
  EXPECT_EQ(memory[5], 0xFFFF0000u);
}

TEST(GfxSurface, AlphaBlendComposesSourceOver) {
  TGfxSurface dst(2, 1), src(2, 1);
  dst.Fill(dst.Bounds(), 0xFF0000FF);
  src.SetPixel(0, 0, PremultiplyColor(0x80FF0000));
  src.SetPixel(1, 0, 0);
  dst.AlphaBlend(src, src.Bounds(), dst.Bounds(), 255, true);
  // Blue keeps 255 * (255 - 128) / 255 = 127, and alpha adds up to 128 + 127 = 255.
  EXPECT_EQ(dst.Pixel(0, 0), Px(255, 128, 0, 127));
  EXPECT_EQ(dst.Pixel(1, 0), 0xFF0000FFu);
  // Constant alpha 0 leaves everything; without per-pixel alpha the source counts as opaque.
  TGfxSurface d2(1, 1);
  d2.Fill(d2.Bounds(), 0xFF0000FF);
  TGfxSurface s2(1, 1);
  // Red exceeds alpha here, which no premultiplied pixel has; the value is only meaningful when
  // the source's alpha is ignored.
  s2.SetPixel(0, 0, Px(0, 200, 0, 0));
  d2.AlphaBlend(s2, s2.Bounds(), d2.Bounds(), 0, false);
  EXPECT_EQ(d2.Pixel(0, 0), 0xFF0000FFu);
  d2.AlphaBlend(s2, s2.Bounds(), d2.Bounds(), 255, false);
  EXPECT_EQ(d2.Pixel(0, 0), Px(255, 200, 0, 0));
}

TEST(GfxSurface, StretchScalesBilinearlyWithoutBleedingBeyondTheSource) {
  TGfxSurface src(3, 1);
  src.SetPixel(0, 0, 0xFF000000);
  src.SetPixel(1, 0, 0xFFC8C8C8);
  src.SetPixel(2, 0, 0xFFFF0000);  // outside the source rectangle
  TGfxSurface dst(4, 1);
  // Destination centres map to (x + 0.5) / 2 - 0.5 in the source: x = 1 gives 0.25, so 200 * 0.25
  // = 50 = 0x32. x = 3 gives 1.25, which would mix in red if sampling did not stop at the
  // rectangle.
  dst.StretchFrom(src, {0, 0, 2, 1}, {0, 0, 4, 1});
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u);          // the edge repeats
  EXPECT_EQ(dst.Pixel(3, 0), 0xFFC8C8C8u);          // never reaches the red pixel
  EXPECT_EQ((dst.Pixel(1, 0) >> 16) & 0xFF, 0x32u);  // a quarter of the way
}

TEST(GfxSurface, FlipAndPngRoundTrip) {
  TGfxSurface s = Numbered(4, 3);
  // PNG stores straight alpha, so a translucent pixel also tests the conversion in both
  // directions.
  s.SetPixel(1, 1, PremultiplyColor(0x80204060));
  const std::string png = s.EncodePNG();
  const TGfxPicture back = DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size());
  ASSERT_EQ(back.Frames.size(), 1u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back.Frames[0].Pixels.Pixel(x, y), s.Pixel(x, y)) << x << "," << y;
  s.FlipVertical();
  // Green holds the original row, so the top row now reads 2 and the bottom row 0.
  EXPECT_EQ(s.Pixel(2, 0), Px(255, 2, 2, 0));
  EXPECT_EQ(s.Pixel(2, 2), Px(255, 2, 0, 0));
  EXPECT_THROW(TGfxSurface().EncodePNG(), EGfxError);
}

}  // namespace
}  // namespace ht::gfx
