#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/d2d_image.h"
#include "platform/gfx/render_target.h"

namespace ht {
namespace {

// A frame of a hand-made GIF: its rectangle in the screen, one colour index for all its pixels, its control values.
struct TTestFrame {
  int Left, Width;
  int Index;
  int Disposal;
  int Delay;  // hundredths of a second
};

// A GIF of a Width x 1 screen with the global palette black, red, green, blue and the frames given; a looping
// extension with Loops when Loops >= 0. Pixels are written as literal codes with a clear code after every second
// one, so the code width never grows.
THtBytes MakeGif(int Width, const std::vector<TTestFrame>& Frames, int Loops = -1) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(Width), 0, 1, 0, 0xF1, 0, 0};
  for (uint8_t c : {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}) b.push_back(c);
  if (Loops >= 0) {
    for (char c : std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16)) b.push_back(uint8_t(c));
    b.push_back(uint8_t(Loops));
    b.push_back(0);
    b.push_back(0);
  }
  for (const TTestFrame& f : Frames) {
    b.insert(b.end(), {0x21, 0xF9, 4, uint8_t(f.Disposal << 2), uint8_t(f.Delay), 0, 0, 0});
    b.insert(b.end(), {0x2C, uint8_t(f.Left), 0, 0, 0, uint8_t(f.Width), 0, 1, 0, 0, 2});
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
      acc |= uint32_t(code) << bits;
      bits += 3;
      while (bits >= 8) {
        data.push_back(uint8_t(acc));
        acc >>= 8;
        bits -= 8;
      }
    };
    for (int i = 0; i < f.Width; ++i) {
      if (i % 2 == 0) put(4);
      put(f.Index);
    }
    put(5);
    if (bits > 0) data.push_back(uint8_t(acc));
    b.push_back(uint8_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0);
  }
  b.push_back(0x3B);
  return THtBytes(b.begin(), b.end());
}

constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, T = 0;

std::vector<uint32_t> Row(const THtImageDX& Image) {
  const gfx::TGfxSurface& s = Image.ComposedPicture()->Pixels;
  std::vector<uint32_t> row;
  for (int x = 0; x < s.Width(); ++x) row.push_back(s.Pixel(x, 0));
  return row;
}

// Red over the screen; green over x 1..2 disposed to nothing; blue at x 2 restoring what lay under it; green at 3.
const std::vector<TTestFrame> kDisposals = {
    {0, 4, 1, 1, 10}, {1, 2, 2, 2, 0}, {2, 1, 3, 3, 5}, {3, 1, 2, 1, 0}};

TEST(D2DAnimation, FrameRecordsDelaysAndLoops) {
  auto image = Construct<THtImageDX>();
  image->LoadFromBytes(MakeGif(4, kDisposals));
  ASSERT_TRUE(image->Loaded);
  EXPECT_TRUE(image->Animated);
  EXPECT_EQ(image->FrameCount, 4u);
  EXPECT_EQ(image->LoopCount, 1);  // no looping extension: one pass
  EXPECT_EQ(image->FirstFrameDelay, 100);
  ASSERT_EQ(image->Frames.size(), 4u);
  const TRect r = image->Frames[1].Rect;
  EXPECT_EQ(std::vector<Integer>({r.Left, r.Top, r.Right, r.Bottom}), std::vector<Integer>({1, 0, 3, 1}));
  EXPECT_EQ(image->Frames[2].Delay, 50);
  EXPECT_EQ(image->Frames[2].Disposal, 3);
  EXPECT_FALSE(image->Frames[0].Transparent);

  auto endless = Construct<THtImageDX>();
  endless->LoadFromBytes(MakeGif(4, kDisposals, 0));
  EXPECT_EQ(endless->LoopCount, 0);
  auto twice = Construct<THtImageDX>();
  twice->LoadFromBytes(MakeGif(4, kDisposals, 1));
  EXPECT_EQ(twice->LoopCount, 2);
}

TEST(D2DAnimation, DisposalAppliesToTheFramesOwnRectangleAfterItWasShown) {
  const struct {
    std::vector<int> Steps;  // composed after each step; the last composition is checked
    int Frame;
    std::vector<uint32_t> Expected;
  } cases[] = {
      {{}, 0, {R, R, R, R}},
      {{100}, 1, {R, G, G, R}},
      {{100, 0}, 2, {R, T, B, R}},           // green cleared to nothing before blue is drawn
      {{100, 0, 50}, 3, {R, T, T, G}},       // the blue pixel restored to what lay under it
  };
  for (const auto& c : cases) {
    auto stepped = Construct<THtImageDX>();
    stepped->LoadFromBytes(MakeGif(4, kDisposals));
    stepped->ComposeFrameBitmap();
    for (int ms : c.Steps) {
      stepped->AdvanceFrame(ms);
      stepped->ComposeFrameBitmap();
    }
    EXPECT_EQ(stepped->BitmapFrame, c.Frame);
    EXPECT_EQ(Row(*stepped), c.Expected) << "frame " << c.Frame << " composed step by step";
    // Frames stepped over without a paint are composed in order all the same.
    auto skipped = Construct<THtImageDX>();
    skipped->LoadFromBytes(MakeGif(4, kDisposals));
    for (int ms : c.Steps) skipped->AdvanceFrame(ms);
    skipped->ComposeFrameBitmap();
    EXPECT_EQ(Row(*skipped), c.Expected) << "frame " << c.Frame << " composed at once";
  }
}

TEST(D2DAnimation, AnEndedAnimationStaysOnItsLastFrame) {
  auto image = Construct<THtImageDX>();
  image->LoadFromBytes(MakeGif(4, kDisposals));
  EXPECT_TRUE(image->AdvanceFrame(100));
  EXPECT_TRUE(image->AdvanceFrame(0));  // a delay of 0 is left at the next call
  EXPECT_FALSE(image->AdvanceFrame(10));
  EXPECT_TRUE(image->AdvanceFrame(40));
  EXPECT_FALSE(image->AdvanceFrame(0));  // the one pass ended
  image->ComposeFrameBitmap();
  EXPECT_EQ(image->CurrentFrame, 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(image->AdvanceFrame(1000));
  image->ComposeFrameBitmap();
  EXPECT_EQ(image->BitmapFrame, 3);
  EXPECT_EQ(Row(*image), (std::vector<uint32_t>{R, T, T, G}));

  // An endless one starts again on a clear picture.
  auto endless = Construct<THtImageDX>();
  endless->LoadFromBytes(MakeGif(4, kDisposals, 0));
  for (int ms : {100, 0, 50, 0}) endless->AdvanceFrame(ms);
  EXPECT_EQ(endless->CurrentFrame, 0);
  endless->ComposeFrameBitmap();
  EXPECT_EQ(Row(*endless), (std::vector<uint32_t>{R, R, R, R}));
}

TEST(D2DAnimation, StillPicturesNeverAdvance) {
  auto image = Construct<THtImageDX>();
  image->LoadFromBytes(MakeGif(2, {{0, 2, 1, 0, 10}}));
  ASSERT_TRUE(image->Loaded);
  EXPECT_FALSE(image->Animated);
  EXPECT_EQ(image->FirstFrameDelay, 10);
  EXPECT_FALSE(image->AdvanceFrame(1000));
}

}  // namespace
}  // namespace ht
