/*
 * Checks the geometry, colour and Gaussian blur helpers. Rectangle and colour cases compare
 * against fixed results, mostly at edges, rounding ties and out-of-range arguments. The blur tests
 * first build a kernel, then run it in place over a row of pixels with a work buffer as long as
 * the row. They go from general properties, such as symmetry and a nearly kept total, to an exact
 * comparison with a plain convolution computed in the test.
 */
#include "base/graphics_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/system_colors.h"

namespace ht {
namespace {

TEST(GraphicsRoutines, Rectangles) {
  // Right and bottom edges are exclusive: these two share only x = 10, which belongs to the second
  // one alone.
  EXPECT_FALSE(RectsIntersect({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_TRUE(RectsIntersect({0, 0, 10, 10}, {9, 9, 20, 20}));
  EXPECT_FALSE(RectFsIntersect({0, 0, 10, 10}, {0, 10, 10, 20}));
  EXPECT_TRUE(RectFsIntersect({0, 0, 10, 10}, {9.5f, 9.5f, 20, 20}));
  EXPECT_TRUE(RectContainsRect({2, 2, 5, 5}, {0, 0, 5, 5}));
  EXPECT_FALSE(RectContainsRect({0, 0, 5, 5}, {2, 2, 5, 5}));
  // The result takes the larger left and top and the smaller right and bottom: max(0, 5), max(0,
  // -5), min(10, 20), min(10, 8).
  EXPECT_TRUE(RectsEqual(IntersectRects({0, 0, 10, 10}, {5, -5, 20, 8}), {5, 0, 10, 8}));
  const TRect apart = IntersectRects({0, 0, 1, 1}, {5, 5, 6, 6});
  EXPECT_TRUE(RectsEqual(apart, {5, 5, 1, 1}));  // inverted, not normalised
  const TRectF f = IntersectRectFs({0, 0, 10, 10}, {2.5f, 1, 20, 8});
  EXPECT_EQ(f.Left, 2.5f);
  EXPECT_EQ(f.Bottom, 8.0f);
  EXPECT_FALSE(PtInRectF({0, 0, 10, 10}, TPoint{10, 5}));
  EXPECT_TRUE(PtInRectF({0, 0, 10, 10}, TPoint{0, 0}));
  EXPECT_FALSE(PtFInRectF({0, 0, 10, 10}, TPointF{5, 10}));
  EXPECT_TRUE(PtFInRectF({0, 0, 10, 10}, TPointF{9.99f, 0}));
  // Halves to even.
  EXPECT_TRUE(RectsEqual(RectFToRect({0.5f, 1.5f, 2.5f, -0.5f}), {0, 2, 2, 0}));
  const TPoint p = PointFToPoint({2.5f, 3.5f});
  EXPECT_EQ(p.X, 2);
  EXPECT_EQ(p.Y, 4);
  EXPECT_EQ(RectToRectF({1, 2, 3, 4}).Right, 3.0f);
  EXPECT_EQ(PointToPointF({7, 8}).Y, 8.0f);
}

TEST(GraphicsRoutines, Colours) {
  // Only the low byte of a channel is kept, so 0x112 contributes 0x12 and does not spill into
  // higher bits.
  EXPECT_EQ(PackRGB(0x112, 0x34, 0x56), 0x123456u);
  // Half of 255 is 127.5: lightening black gives 128, while darkening white below gives 127. Alpha
  // stays as it was in both.
  EXPECT_EQ(LightenColor(0xFF000000, 50), 0xFF808080u);
  EXPECT_EQ(LightenColor(0x80102030, 0), 0x80102030u);
  EXPECT_EQ(LightenColor(0x00102030, 200), 0x00FFFFFFu);
  EXPECT_EQ(LightenColor(0x00000000, 256 + 50), 0x00808080u);  // only the low byte of percent counts
  EXPECT_EQ(DarkenColor(0xFFFFFFFF, 50), 0xFF7F7F7Fu);
  EXPECT_EQ(DarkenColor(0x7FFFFFFF, 100), 0x7F000000u);
  EXPECT_EQ(DarkenColor(0x7F8090A0, 250), 0x7F000000u);  // beyond 100 percent stays black
  EXPECT_EQ(DarkenColor(0x7F8090A0, -20), 0x7F8090A0u);
  EXPECT_EQ(ScaleColorAlpha(0x80FF0000, 0.5f), 0x40FF0000u);
  EXPECT_EQ(ScaleColorAlpha(0x80FF0000, 1.00005f), 0x80FF0000u);
  EXPECT_EQ(ScaleColorAlpha(0x03FF0000, 0.5f), 0x02FF0000u);  // 1.5 rounds to even
  EXPECT_EQ(SwapRedBlue(0xAA112233), 0xAA332211u);
  EXPECT_EQ(WinColorToARGB(0x000000FF), 0xFFFF0000u);
  EXPECT_EQ(ResolveSysColor(0x123456), 0x123456);
  // With the top bit set the low part is an index into the system colours; a plain value, as
  // above, comes back unchanged.
  EXPECT_EQ(ResolveSysColor(static_cast<Integer>(0x80000000u | COLOR_BTNFACE)),
            static_cast<Integer>(GetSysColor(COLOR_BTNFACE)));
}

TEST(GraphicsRoutines, DWordsDiffer) {
  // The fourth cell is the only one that is not 5, so the count decides the result: three cells
  // match, four do not. A count of zero or less compares nothing and gives 0 even for 7.
  const Cardinal cells[] = {5, 5, 5, 6};
  EXPECT_EQ(DWordsDiffer(cells, 5, 3), 0u);
  EXPECT_EQ(DWordsDiffer(cells, 5, 4), 1u);
  EXPECT_EQ(DWordsDiffer(cells, 7, 0), 0u);
  EXPECT_EQ(DWordsDiffer(cells, 7, -1), 0u);
}

TEST(GraphicsRoutines, GaussianKernel) {
  struct Case {
    Single sigma;
    Integer radius;
  };
  // Sigma 20 and sigma 999 share the radius 29, so a wide blur does not widen the window without
  // limit.
  for (const Case c : {Case{1, 2}, Case{5, 14}, Case{20, 29}, Case{0.2f, 1}, Case{999, 29}}) {
    TGaussianKernel k;
    BuildGaussianKernel(k, c.sigma, 255, 1);
    EXPECT_EQ(k.Radius, c.radius) << c.sigma;
    double sum = 0;
    Int64 fixedSum = 0;
    for (Integer x = -k.Radius; x <= k.Radius; ++x) {
      sum += k.Weight(x);
      fixedSum += k.FixedWeight(x);
      EXPECT_EQ(k.Weight(x), k.Weight(-x));
    }
    EXPECT_NEAR(sum, 1.0, 1e-5) << c.sigma;
    // Fixed weights carry 24 fraction bits, so a full sum is about 2^24. The upper bound leaves
    // room for rounding in each of the 2R + 1 weights: at radius 29 it is 16777338, and 255 times
    // that is still under 2^32, so the shifted result stays at 255.
    EXPECT_GE(fixedSum, 16777215);
    EXPECT_LE(fixedSum, 16777215 + 2 * k.Radius + 1 + 64);
  }
  TGaussianKernel k;
  EXPECT_THROW(BuildGaussianKernel(k, 0.1f, 255, 1), EAssertionFailed);
  EXPECT_THROW(BuildGaussianKernel(k, 1000, 255, 1), EAssertionFailed);
}

// Unpacks 0xAARRGGBB values into pixels whose bytes are stored as blue, green, red, alpha.
std::vector<TRGBA> Row(std::initializer_list<Cardinal> pixels) {
  std::vector<TRGBA> row;
  for (Cardinal p : pixels)
    row.push_back({static_cast<Byte>(p), static_cast<Byte>(p >> 8), static_cast<Byte>(p >> 16),
                   static_cast<Byte>(p >> 24)});
  return row;
}

TEST(GraphicsRoutines, BlurOfUniformRowStaysPut) {
  // White opaque pixels make the largest sums: they must not overflow into garbage.
  for (Cardinal colour : {0xFFFFFFFFu, 0x80402010u, 0u}) {
    TGaussianKernel k;
    BuildGaussianKernel(k, 20, 255, 1);
    std::vector<TRGBA> row(100, Row({colour})[0]), work(100);
    // The arguments after the work buffer are the first and last pixel to blur, then the skip
    // window; 0 to -1 is an empty window, so nothing is skipped.
    GaussianBlurRow(row.data(), 99, k, work.data(), 0, 99, 0, -1);
    for (const TRGBA& p : row) {
      // One step of difference is allowed because the shift drops the fraction: 255 * 16777215 >>
      // 24 is 254.
      EXPECT_LE(std::abs(p.a - static_cast<int>(colour >> 24)), 1);
      EXPECT_LE(std::abs(p.r - static_cast<int>(colour >> 16 & 255)), 1);
      EXPECT_LE(std::abs(p.b - static_cast<int>(colour & 255)), 1);
    }
  }
}

TEST(GraphicsRoutines, BlurSpreadsAndRespectsRangeAndSkip) {
  TGaussianKernel k;
  BuildGaussianKernel(k, 1, 255, 1);  // radius 2
  ASSERT_EQ(k.Radius, 2);
  std::vector<TRGBA> row = Row({0x11111111, 0, 0, 0, 0xFF000000, 0, 0, 0, 0x22222222}), work(9);
  GaussianBlurRow(row.data(), 8, k, work.data(), 1, 7, 0, -1);
  // Pixels outside A..B are neither read nor written.
  EXPECT_EQ(row[0].a, 0x11);
  EXPECT_EQ(row[8].a, 0x22);
  // The spike spreads symmetrically, and the total is nearly kept.
  EXPECT_EQ(row[3].a, row[5].a);
  EXPECT_EQ(row[2].a, row[6].a);
  EXPECT_GT(row[4].a, row[3].a);
  EXPECT_GT(row[3].a, row[2].a);
  // The spike at 4 reaches only 2 to 6 with radius 2. Pixel 1 would also turn nonzero if the blur
  // read pixel 0, which lies outside the range.
  EXPECT_EQ(row[1].a, 0);
  const int total = row[2].a + row[3].a + row[4].a + row[5].a + row[6].a;
  EXPECT_NEAR(total, 255, 4);

  // Inside the skip window (and at least R from both ends) pixels keep their value.
  std::vector<TRGBA> row2 = Row({0, 0, 0, 0, 0xFF000000, 0, 0, 0, 0}), work2(9);
  // Pixels 3 to 5 are skipped, yet the spike at 4 still feeds its neighbours 2 and 6 outside the
  // window.
  GaussianBlurRow(row2.data(), 8, k, work2.data(), 0, 8, 3, 5);
  EXPECT_EQ(row2[3].a, 0);
  EXPECT_EQ(row2[4].a, 0xFF);
  EXPECT_EQ(row2[5].a, 0);
  EXPECT_GT(row2[2].a, 0);
  EXPECT_GT(row2[6].a, 0);

  // Out-of-range A and B are clamped; an empty range does nothing.
  std::vector<TRGBA> row3 = Row({0xFF000000, 0}), work3(2);
  // The range -5 to 10 becomes 0 to 1, and pixel 1 picks up alpha from the opaque pixel 0.
  GaussianBlurRow(row3.data(), 1, k, work3.data(), -5, 10, 0, -1);
  EXPECT_GT(row3[1].a, 0);
  GaussianBlurRow(row3.data(), 1, k, work3.data(), 1, 0, 0, -1);
}

TEST(GraphicsRoutines, BlurIsTheClampedConvolutionForEveryLineLength) {
  // Lines shorter than the window, as long as it and longer: near their ends the end pixels repeat.
  TGaussianKernel k;
  BuildGaussianKernel(k, 4, 255, 1);
  // A fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (Integer length : {1, 2, 7, 2 * k.Radius, 2 * k.Radius + 1, 2 * k.Radius + 2, 90}) {
    // Six extra pixels leave three on each side of A..B. They hold random values and must come out
    // unchanged, because expected starts as a copy of the row.
    std::vector<TRGBA> row(static_cast<size_t>(length) + 6), work(row.size());
    for (TRGBA& p : row) p = {static_cast<Byte>(rng()), static_cast<Byte>(rng()), static_cast<Byte>(rng()),
                              static_cast<Byte>(rng())};
    std::vector<TRGBA> expected = row;
    const Integer A = 3, B = 3 + length - 1;
    for (Integer h = A; h <= B; ++h) {
      UInt64 sum[4] = {};
      for (Integer j = -k.Radius; j <= k.Radius; ++j) {
        // Positions beyond the range repeat its end pixel; with length 1, A and B are both 3 and
        // each weight applies to pixel 3. Reading from row while writing to expected keeps blurred
        // values out of later sums.
        const TRGBA& p = row[static_cast<size_t>(std::clamp(h + j, A, B))];
        const UInt64 w = static_cast<UInt64>(k.FixedWeight(j));
        sum[0] += w * p.b;
        sum[1] += w * p.g;
        sum[2] += w * p.r;
        sum[3] += w * p.a;
      }
      // The fraction is cut off, not rounded, and the blur has to do the same because the
      // comparison below is exact.
      expected[static_cast<size_t>(h)] = {static_cast<Byte>(sum[0] >> 24), static_cast<Byte>(sum[1] >> 24),
                                          static_cast<Byte>(sum[2] >> 24), static_cast<Byte>(sum[3] >> 24)};
    }
    GaussianBlurRow(row.data(), static_cast<Integer>(row.size()) - 1, k, work.data(), A, B, 0, -1);
    for (size_t i = 0; i < row.size(); ++i) {
      EXPECT_EQ(row[i].b, expected[i].b) << length << " at " << i;
      EXPECT_EQ(row[i].a, expected[i].a) << length << " at " << i;
      EXPECT_EQ(row[i].r, expected[i].r) << length << " at " << i;
    }
  }
}

}  // namespace
}  // namespace ht
