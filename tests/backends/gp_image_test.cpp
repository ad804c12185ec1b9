#include <gtest/gtest.h>

#include <string>

#include "backends/gp_image.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

THtBytes PngOf(int w, int h, uint32_t colour) {
  gfx::TGfxSurface s(w, h);
  s.Fill(s.Bounds(), colour);
  const std::string png = s.EncodePNG();
  return {png.begin(), png.end()};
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

}  // namespace
}  // namespace ht
