#include "canvas/pixels/box_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/rtl/cpu_features.h"

namespace ht {
namespace {

// A buffer of W x H pixels inside a frame of guard pixels, so that writes outside the given rows show.
struct TBuffer {
  TBuffer(Integer W, Integer H, unsigned Seed, bool BottomUp = false)
      : W(W), H(H), Stride(BottomUp ? -(W + 2) * 4 : (W + 2) * 4), Memory((W + 2) * (H + 2)) {
    std::mt19937 rng(Seed);
    for (Cardinal& p : Memory) p = rng();
  }
  Cardinal* First() {
    Cardinal* topLeftInside = Memory.data() + (W + 2) + 1;
    return Stride > 0 ? topLeftInside : topLeftInside + Int64(H - 1) * (W + 2);
  }
  Cardinal& At(Integer x, Integer y) { return First()[Int64(y) * Stride / 4 + x]; }
  Integer W, H, Stride;
  std::vector<Cardinal> Memory;
};

using TBlurFn = void (*)(void*, Integer, Integer, Integer, const TRect&, Integer);

// The blur written out plainly: per channel, round(sum / d) with the ends repeated, two pass pairs.
void ReferenceBlur(TBuffer& B, TRect R, Integer Radius) {
  R = {std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, B.W), std::min(R.Bottom, B.H)};
  const Integer w = R.Right - R.Left, h = R.Bottom - R.Top;
  const Integer r = std::min({Radius, w / 2 - 1, h / 2 - 1});
  if (r < 1) return;
  // One channel of a line at a time, the window's sum carried along; integer division rounds it.
  const auto blurLine = [r](std::vector<Cardinal>& line) {
    const Integer n = static_cast<Integer>(line.size());
    std::vector<Cardinal> out(line.size());
    for (int c = 0; c < 32; c += 8) {
      const auto at = [&](Integer i) { return line[std::clamp(i, 0, n - 1)] >> c & 255; };
      Cardinal sum = 0;
      for (Integer k = -r; k <= r; ++k) sum += at(k);
      for (Integer i = 0; i < n; ++i) {
        out[i] |= (sum + r) / (2 * r + 1) << c;
        sum += at(i + r + 1) - at(i - r);
      }
    }
    line = out;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (Integer y = R.Top; y < R.Bottom; ++y) {
      std::vector<Cardinal> line;
      for (Integer x = R.Left; x < R.Right; ++x) line.push_back(B.At(x, y));
      blurLine(line);
      for (Integer x = R.Left; x < R.Right; ++x) B.At(x, y) = line[x - R.Left];
    }
    for (Integer x = R.Left; x < R.Right; ++x) {
      std::vector<Cardinal> line;
      for (Integer y = R.Top; y < R.Bottom; ++y) line.push_back(B.At(x, y));
      blurLine(line);
      for (Integer y = R.Top; y < R.Bottom; ++y) B.At(x, y) = line[y - R.Top];
    }
  }
}

TEST(BoxBlur, BothPathsEqualThePlainComputation) {
  const struct {
    Integer w, h;
    TRect r;
    Integer radius;
  } cases[] = {{37, 29, {2, 3, 35, 27}, 3},  {40, 30, {0, 0, 40, 30}, 1},   {16, 16, {-5, -5, 30, 30}, 2},
               {50, 12, {4, 0, 46, 12}, 9},  {12, 50, {0, 0, 12, 50}, 10},  {30, 30, {7, 9, 11, 30}, 1},
               {64, 48, {0, 0, 64, 48}, 20}, {9, 9, {0, 0, 9, 9}, 100}};
  const TBlurFn paths[] = {&BoxBlurPixelsPortable, &BoxBlurPixelsSSE42, &BoxBlurPixels};
  for (const auto& c : cases)
    for (bool bottomUp : {false, true}) {
      TBuffer expected(c.w, c.h, 17, bottomUp);
      ReferenceBlur(expected, c.r, c.radius);
      for (TBlurFn blur : paths) {
        TBuffer b(c.w, c.h, 17, bottomUp);
        blur(b.First(), c.w, c.h, b.Stride, c.r, c.radius);
        EXPECT_EQ(b.Memory, expected.Memory) << c.w << "x" << c.h << " r" << c.radius << " bottom-up " << bottomUp;
      }
    }
}

TEST(BoxBlur, LargeWindowsRoundExactly) {
  // Wide windows: sums up to 255 x 301 are divided exactly by both paths.
  for (Integer radius : {95, 150}) {
    const Integer n = 2 * radius + 4;
    TBuffer expected(n, n, 23), portable(n, n, 23), vector(n, n, 23);
    ReferenceBlur(expected, TRect{0, 0, n, n}, radius);
    BoxBlurPixelsPortable(portable.First(), n, n, portable.Stride, TRect{0, 0, n, n}, radius);
    BoxBlurPixelsSSE42(vector.First(), n, n, vector.Stride, TRect{0, 0, n, n}, radius);
    EXPECT_EQ(portable.Memory, expected.Memory) << radius;
    EXPECT_EQ(vector.Memory, expected.Memory) << radius;
  }
}

TEST(BoxBlur, RadiusIsLimitedByTheRectangle) {
  TBuffer limited(20, 20, 5), five(20, 20, 5), narrow(20, 20, 5);
  const std::vector<Cardinal> before = narrow.Memory;
  BoxBlurPixels(limited.First(), 20, 20, limited.Stride, TRect{2, 0, 14, 20}, 10);
  BoxBlurPixels(five.First(), 20, 20, five.Stride, TRect{2, 0, 14, 20}, 5);
  EXPECT_EQ(limited.Memory, five.Memory);  // 12 wide: 12 div 2 - 1 = 5
  BoxBlurPixels(narrow.First(), 20, 20, narrow.Stride, TRect{2, 0, 5, 20}, 10);  // 3 wide: nothing
  BoxBlurPixels(narrow.First(), 20, 20, narrow.Stride, TRect{0, 0, 20, 20}, 0);
  BoxBlurPixels(narrow.First(), 20, 20, narrow.Stride, TRect{30, 30, 50, 50}, 4);
  BoxBlurPixels(nullptr, 20, 20, narrow.Stride, TRect{0, 0, 20, 20}, 4);
  EXPECT_EQ(narrow.Memory, before);
}

TEST(BoxBlur, ADotSpreadsOnePixelPerPassPair) {
  std::vector<Cardinal> px(15 * 15, 0);
  px[7 * 15 + 7] = 0xFFFFFFFF;
  BoxBlurPixels(px.data(), 15, 15, 60, TRect{0, 0, 15, 15}, 1);
  // Two pass pairs: the dot covers its 5 x 5 neighbourhood, symmetrically, every channel alike.
  for (Integer y = 0; y < 15; ++y)
    for (Integer x = 0; x < 15; ++x) {
      const Cardinal p = px[y * 15 + x];
      const bool near = std::abs(x - 7) <= 2 && std::abs(y - 7) <= 2;
      EXPECT_EQ(p != 0, near) << x << "," << y;
      EXPECT_EQ(p, px[x * 15 + y]);
      EXPECT_EQ(p, (p & 255) * 0x01010101u);
    }
  // The first pair leaves a 3 x 3 block of round(255 / 9) = 28; the second spreads it to 28, 19, 9 from the centre
  // along each axis, and 3 in the corners.
  EXPECT_EQ(px[7 * 15 + 7] & 255, 28u);
  EXPECT_EQ(px[7 * 15 + 6] & 255, 19u);
  EXPECT_EQ(px[7 * 15 + 5] & 255, 9u);
  EXPECT_EQ(px[5 * 15 + 5] & 255, 3u);
}

TEST(BoxBlur, ThePortablePathRunsWithoutSSE42) {
  TBuffer a(33, 21, 9), b(33, 21, 9);
  SetCpuFeaturesForTesting(true, false, false);
  BoxBlurPixels(a.First(), 33, 21, a.Stride, TRect{1, 1, 32, 20}, 4);
  ResetCpuFeaturesForTesting();
  BoxBlurPixelsSSE42(b.First(), 33, 21, b.Stride, TRect{1, 1, 32, 20}, 4);
  EXPECT_EQ(a.Memory, b.Memory);
}

}  // namespace
}  // namespace ht
