/*
 * Draws small bitmaps and checks exact pixel values, so rounding, premultiplying and row order all
 * count. MemoryPixel reads Buffer directly, row 0 being the bottom of the picture, while the other
 * tests read through Surface(), where row 0 is the top. The steps within each test build on the
 * pixels and clip left by the earlier ones, so they can't be reordered freely.
 */
#include <gtest/gtest.h>

#include "backends/gp_bitmap.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

uint32_t MemoryPixel(const THtBitmapGP& b, int memoryRow, int x) {
  return reinterpret_cast<const uint32_t*>(b.Buffer)[memoryRow * b.Width() + x];
}

TEST(GPBitmap, RowsLieBottomUpInMemory) {
  THtBitmapGP b(3, 2, true);
  EXPECT_EQ(b.VerticalInverted, 1);
  b.FillRect({0, 0, 3, 1}, 0xFFFF0000);  // the top row of the picture
  EXPECT_EQ(MemoryPixel(b, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(MemoryPixel(b, 0, 0), 0u);
  // Only x 0 of the bottom row survives the clipping, which is memory row 0. Red 255 at alpha 0x80
  // is stored as 0x80.
  b.FillRect({-5, 1, 1, 9}, 0x80FF0000);  // clipped, premultiplied
  EXPECT_EQ(MemoryPixel(b, 0, 0), 0x80800000u);
  EXPECT_EQ(MemoryPixel(b, 0, 1), 0u);
  EXPECT_EQ(b.GetCanvas(), &b);
}

TEST(GPBitmap, ResizingKeepsThePixelsInTheTopLeftCorner) {
  THtBitmapGP b(2, 2, true);
  b.FillRect({0, 0, 1, 1}, 0xFF00FF00);
  uint8_t* const before = b.Buffer;
  b.SetSize(2, 2);  // same size: nothing happens
  EXPECT_EQ(b.Buffer, before);
  b.SetSize(4, 3);
  EXPECT_EQ(b.Surface().Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(b.Surface().Pixel(1, 1), 0u);
  EXPECT_EQ(b.Surface().Pixel(3, 2), 0u);
  b.SetSize(1, 1);
  EXPECT_EQ(b.Surface().Pixel(0, 0), 0xFF00FF00u);
  b.SetSize(0, 10);  // no pixels, but the size is kept
  EXPECT_EQ(b.Buffer, nullptr);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 10);
  // With no buffer this fill must do nothing, so the bitmap comes back all zero when it grows
  // again.
  b.FillRect({0, 0, 5, 5}, 0xFFFFFFFF);
  b.SetSize(2, 2);
  EXPECT_EQ(b.Surface().Pixel(1, 1), 0u);
  EXPECT_THROW(b.SetSize(-3, 4), EOSError);
}

TEST(GPBitmap, DrawsOnCanvasesBlendedOrCopied) {
  THtBitmapGP b(2, 2, true);
  b.FillRect({0, 0, 2, 2}, 0x80FF0000);
  gfx::TCanvas canvas(6, 6);
  canvas.Surface().Fill(canvas.Surface().Bounds(), 0xFF0000FF);
  b.DrawOnCanvas(&canvas, TRectF{0.4f, 0.4f, 2.4f, 2.4f}, 255, true);  // rounded to (0, 0)
  // Blended, the blue keeps 255 - 128 = 127 (0x7F), red adds 0x80 and alpha is 128 + 127 = 255.
  EXPECT_EQ(canvas.Surface().Pixel(1, 1), 0xFF80007Fu);
  EXPECT_EQ(canvas.Surface().Pixel(2, 2), 0xFF0000FFu);
  b.DrawOnCanvas(&canvas, TRectF{4, 4, 100, 100}, 255, false);  // copied as it is, at its own size
  EXPECT_EQ(canvas.Surface().Pixel(4, 4), 0x80800000u);
  EXPECT_EQ(canvas.Surface().Pixel(3, 3), 0xFF0000FFu);
  // The canvas's clip region holds.
  canvas.Handle().IntersectClipRects({{0, 0, 1, 6}});
  b.DrawOnCanvas(&canvas, TRectF{0, 4, 2, 6}, 255, false);
  EXPECT_EQ(canvas.Surface().Pixel(0, 4), 0x80800000u);
  EXPECT_EQ(canvas.Surface().Pixel(1, 4), 0xFF0000FFu);
  // Copy back from a canvas.
  THtBitmapGP c(2, 1, true);
  // Columns 3 and 4 lie outside the clip set above, which therefore limits drawing but not
  // reading.
  c.CopyFromCanvas(&canvas, {3, 4, 5, 5});
  EXPECT_EQ(c.Surface().Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(c.Surface().Pixel(1, 0), 0x80800000u);
  THtBitmapGP target(2, 2, true);
  b.DrawOnCanvas(&target, TRectF{0, 0, 2, 2}, 255, false);
  EXPECT_EQ(target.Surface().Pixel(1, 1), 0x80800000u);
  TObject other;
  EXPECT_THROW(b.DrawOnCanvas(&other, TRectF{0, 0, 1, 1}, 255, false), EInvalidCast);
}

}  // namespace
}  // namespace ht
