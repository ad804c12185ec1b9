#include "canvas/pixels/bitmap32.h"

#include <gtest/gtest.h>

#include <vector>

namespace ht {
namespace {

TEST(Bitmap32, OwnedRowsRunTopDownWithPaddedStrides) {
  TBitmap32 b(5, 3);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_TRUE(b.DIB());
  EXPECT_EQ(b.Stride(), 20);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 20);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 5; ++x) EXPECT_EQ(b.Row32(y)[x], 0u);
  // Other depths pad rows to 4 bytes.
  const struct {
    TPixelFormat format;
    Integer width, stride;
  } cases[] = {{pf1bit, 33, 8}, {pf4bit, 9, 8}, {pf8bit, 5, 8}, {pf16bit, 3, 8}, {pf24bit, 5, 16}, {pf32bit, 3, 12}};
  for (const auto& c : cases) {
    TBitmap32 o(c.width, 2, c.format);
    EXPECT_EQ(o.Stride(), c.stride) << static_cast<int>(c.format);
    EXPECT_EQ(o.BitsPerPixel(), PixelFormatBits(c.format));
  }
}

TEST(Bitmap32, SizeAndFormatChangesReallocateZeroed) {
  TBitmap32 b(2, 2);
  b.Row32(1)[1] = 0xFFFFFFFF;
  b.SetWidth(4);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Stride(), 16);
  EXPECT_EQ(b.Row32(1)[1], 0u);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.Stride(), 12);
  b.SetHeight(0);
  EXPECT_TRUE(b.Empty());
  EXPECT_THROW(b.SetWidth(-1), EInvalidGraphic);
  EXPECT_THROW(b.SetSize(1 << 15, 1 << 14), EInvalidGraphic);  // 2^29 pixels
  EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap32, WrapsForeignRowsInEitherDirection) {
  // Three rows of two pixels laid out bottom-up, as a platform DIB keeps them: the top row is last in memory.
  std::vector<Cardinal> memory = {0x31, 0x32, 0x21, 0x22, 0x11, 0x12};
  TBitmap32 b;
  b.Wrap(memory.data() + 4, 2, 3, -8);
  EXPECT_TRUE(b.Wrapped());
  EXPECT_EQ(b.Stride(), -8);
  EXPECT_EQ(b.Row32(0)[0], 0x11u);
  EXPECT_EQ(b.Row32(2)[1], 0x32u);
  b.Row32(1)[0] = 0xAB;
  EXPECT_EQ(memory[2], 0xABu);
  EXPECT_THROW(b.SetSize(4, 4), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(b.Wrap(memory.data(), 4, 1, 8), EInvalidGraphic);  // a row wider than the stride
  b.Wrap(nullptr, 0, 0, 0);  // lets the memory go
  EXPECT_FALSE(b.Wrapped());
  b.SetSize(1, 1);
  EXPECT_EQ(b.Row32(0)[0], 0u);
}

}  // namespace
}  // namespace ht
