#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "backends/gp_image.h"
#include "canvas/images.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace ht {
namespace {

THtBytes PngOf(int w, int h, uint32_t colour) {
  gfx::TGfxSurface s(w, h);
  s.Fill(s.Bounds(), colour);
  const std::string png = s.EncodePNG();
  return {png.begin(), png.end()};
}

void PutLE(THtBytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + size_t(i)] = Byte(v >> (8 * i));
}

// A BMP file of 2 x 2 pixels with a 40-byte header: 24-bit rows (blue, green, red) or an 8-bit palette of the
// four colours; rows bottom-up for a positive height. Gap bytes lie between the palette and the pixels, which the
// file's pixel offset skips.
THtBytes Bmp2x2(const uint32_t (&rgbTopDown)[2][2], int bits, bool bottomUp, int gap) {
  const int stride = bits == 8 ? 4 : 8;  // 2 palette bytes or 2 * 3 colour bytes, padded to 4
  const int palette = bits == 8 ? 4 * 4 : 0;
  const int pixels = 14 + 40 + palette + gap;
  THtBytes b(size_t(pixels + stride * 2), 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLE(b, 2, uint32_t(b.size()), 4);
  PutLE(b, 10, uint32_t(pixels), 4);
  PutLE(b, 14, 40, 4);
  PutLE(b, 18, 2, 4);
  PutLE(b, 22, bottomUp ? 2u : uint32_t(-2), 4);
  PutLE(b, 26, 1, 2);
  PutLE(b, 28, uint32_t(bits), 2);
  if (bits == 8) PutLE(b, 46, 4, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const uint32_t c = rgbTopDown[y][x];
      const size_t row = size_t(pixels + stride * (bottomUp ? 1 - y : y));
      if (bits == 8) {
        PutLE(b, size_t(54 + 4 * (2 * y + x)), c, 4);  // blue, green, red, 0
        b[row + size_t(x)] = Byte(2 * y + x);
      } else {
        PutLE(b, row + size_t(3 * x), c, 3);
      }
    }
  return b;
}

gfx::TGfxPicture Frames(const std::vector<int>& delays) {
  gfx::TGfxPicture p;
  p.Width = p.Height = 2;
  for (int d : delays) p.Frames.push_back({gfx::TGfxSurface(2, 2), d});
  return p;
}

TEST(GPImage, PicturesDecodeAndKeepTheirBytes) {
  THtImageGP img;
  const THtBytes png = PngOf(3, 2, 0xFFFF0000);
  img.LoadFromBytes(png);
  EXPECT_TRUE(img.Loaded);
  EXPECT_EQ(img.Kind, 4);
  EXPECT_EQ(img.Width, 3);
  EXPECT_EQ(img.Height, 2);
  EXPECT_FALSE(img.Animated);
  EXPECT_TRUE(img.FrameDelays().empty());
  ASSERT_NE(img.ActiveSurface(), nullptr);
  EXPECT_EQ(img.ActiveSurface()->Pixel(2, 1), 0xFFFF0000u);
  EXPECT_EQ(img.GetBytes(), png);
  EXPECT_FALSE(img.AdvanceFrame(1000));
}

// Bitmaps show upright, opaque, whatever the row order and depth, also when the file's pixel offset skips bytes
// after the palette.
TEST(GPImage, BitmapFilesDecodeUpright) {
  const uint32_t colours[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x808080}};
  const struct {
    int Bits;
    bool BottomUp;
    int Gap;
  } cases[] = {{24, true, 0}, {24, false, 0}, {8, true, 0}, {24, true, 6}, {8, true, 10}, {8, false, 3}};
  for (const auto& c : cases) {
    THtImageGP img;
    const THtBytes bmp = Bmp2x2(colours, c.Bits, c.BottomUp, c.Gap);
    img.LoadFromBytes(bmp);
    ASSERT_TRUE(img.Loaded) << c.Bits << " " << c.BottomUp << " " << c.Gap;
    EXPECT_EQ(img.Kind, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(img.ActiveSurface()->Pixel(x, y), 0xFF000000u | colours[y][x])
            << c.Bits << " " << c.BottomUp << " gap " << c.Gap << " at " << x << "," << y;
    EXPECT_EQ(img.GetStream()->Position(), 0);
    EXPECT_EQ(img.GetBytes(), bmp);
  }
}

TEST(GPImage, DelaysOfZeroShareOneSecondAmongTheFrames) {
  THtImageGP img;
  img.SetFrames(Frames({0, 0, 10}));
  EXPECT_TRUE(img.Animated);
  EXPECT_EQ(img.FrameDelays(), (std::vector<Integer>{33, 33, 10}));
  EXPECT_EQ(img.TotalDelay, 76);
  // The third frame's delay of 10 hundredths: it changes after 100 ms of accumulated time.
  EXPECT_TRUE(img.AdvanceFrame(330));
  EXPECT_TRUE(img.AdvanceFrame(330));
  EXPECT_EQ(img.FrameIndex(), 2);
  EXPECT_FALSE(img.AdvanceFrame(60));
  EXPECT_FALSE(img.AdvanceFrame(39));
  EXPECT_TRUE(img.AdvanceFrame(1));
  EXPECT_EQ(img.FrameIndex(), 0);
  // The shown frame changes only when selected.
  img.AdvanceFrame(330);
  EXPECT_EQ(img.ActiveFrame(), 0);
  img.SelectFrame();
  EXPECT_EQ(img.ActiveFrame(), 1);
}

TEST(GPImage, SvgAndEmptyBytesAndUndecodablePictures) {
  THtImageGP svg;
  svg.LoadFromBytes({'<', 's', 'v', 'g', ' ', '/', '>'});
  EXPECT_EQ(svg.Kind, 6);
  EXPECT_FALSE(svg.Loaded);
  EXPECT_EQ(svg.GetBytes().size(), 7u);
  THtImageGP empty;
  empty.LoadFromBytes({});
  EXPECT_TRUE(empty.Loaded);
  EXPECT_EQ(empty.ActiveSurface(), nullptr);
  const struct {
    THtBytes Bytes;
    const char* Message;
  } bad[] = {
      {{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}, "Invalid image. Error 13"},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1, 0x86,
        0xA0, 8, 6, 0, 0, 0},
       "Invalid image. Error 3"},  // 100000 x 100000
      {{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x2C},  "Invalid image. Error 2"},
  };
  for (const auto& b : bad) {
    THtImageGP img;
    try {
      img.LoadFromBytes(b.Bytes);
      ADD_FAILURE() << b.Message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), b.Message);
    }
    EXPECT_FALSE(img.Loaded);
  }
}

// The headers a picture's size is first read from may tell a size other than the one the decoder makes: a JPEG
// whose decoder passes over a stuffed "FF 00" and a comment finds its real frame header, while a walk from segment
// to segment lands on a frame header of 1 x 1 inside the comment. The document's budget pays for the pixels made.
TEST(GPImage, ThePixelBudgetPaysForThePixelsTheDecoderMakes) {
  std::ifstream f(std::string(TAMBERLOOK_TEST_DATA) + "/pictures/redblue.jpg", std::ios::binary);
  const THtBytes jpeg{std::istreambuf_iterator<char>(f), {}};
  ASSERT_GT(jpeg.size(), 2u);
  const THtBytes fakeFrame = {0xFF, 0xC0, 0, 17, 8, 0, 1, 0, 1, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
  THtBytes crafted(jpeg.begin(), jpeg.begin() + 2);
  crafted.insert(crafted.end(), {0xFF, 0x00, 0, 6, 0xFF, 0xFE, 0, Byte(2 + fakeFrame.size())});
  crafted.insert(crafted.end(), fakeFrame.begin(), fakeFrame.end());
  crafted.insert(crafted.end(), jpeg.begin() + 2, jpeg.end());
  {
    THtImageGP plain;
    plain.LoadFromBytes(crafted);
    ASSERT_EQ(plain.Width, 8);  // the decoder's size
  }
  THtPixelBudget budget(10);
  THtPixelBudgetScope scope(&budget);
  THtImageGP img;
  EXPECT_THROW(img.LoadFromBytes(crafted), Exception);
  EXPECT_FALSE(img.Loaded);
}

}  // namespace
}  // namespace ht
