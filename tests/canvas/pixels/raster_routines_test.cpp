#include "canvas/pixels/raster_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/rtl/system_colors.h"

namespace ht {
namespace {

std::vector<Cardinal> Pixels(const TBitmap32& B) {
  std::vector<Cardinal> out;
  for (Integer y = 0; y < B.Height(); ++y) out.insert(out.end(), B.Row32(y), B.Row32(y) + B.Width());
  return out;
}

void FillRandom(TBitmap32& B, unsigned seed) {
  std::mt19937 rng(seed);
  for (Integer y = 0; y < B.Height(); ++y)
    for (Integer x = 0; x < B.Width(); ++x) B.Row32(y)[x] = rng();
}

TEST(RasterColors, PlatformColoursBecomeOpaqueARGB) {
  EXPECT_EQ(MakeARGB(0x80, 0x1FF, 0x02, 0x03), 0x80FF0203u);
  EXPECT_EQ(RGBToARGB(0x00FF0000), 0xFF0000FFu);  // blue in the platform's third byte
  EXPECT_EQ(RGBToARGB(0x7F123456), 0xFF563412u);
  EXPECT_EQ(ColorToARGB(nullptr, 0x000080FF), 0xFFFF8000u);
  // A negative colour is a system colour index in its low byte.
  const Integer highlight = static_cast<Integer>(0x80000000u | COLOR_HIGHLIGHT);
  EXPECT_EQ(ColorToARGB(nullptr, highlight), RGBToARGB(static_cast<Integer>(GetSysColor(COLOR_HIGHLIGHT))));
}

TEST(RasterColors, AThemeAnswersForItsColours) {
  SetStyleColorProc([](Integer Color) { return Color == 5 ? 0x00010203 : 0x1FFFFFFF; });
  EXPECT_EQ(ColorToARGB(nullptr, 5), 0xFF030201u);
  EXPECT_EQ(ColorToARGB(nullptr, 6), 0xFF060000u);  // no themed colour: the plain conversion
  SetStyleColorProc(nullptr);
  EXPECT_EQ(ColorToARGB(nullptr, 5), 0xFF050000u);
}

TEST(RasterFill, PremultipliesTheColour) {
  EXPECT_EQ(PremultiplyARGB(0x80FF0000), 0x80800000u);  // MulDiv(255, 128, 255) = 128
  EXPECT_EQ(PremultiplyARGB(0xFF123456), 0xFF123456u);
  EXPECT_EQ(PremultiplyARGB(0x00FFFFFF), 0u);
  std::vector<Cardinal> px(4 * 3, 0);
  FillPixelsRect32(px.data(), 4, 3, TRect{0, 0, 1, 1}, 0x80FF0000);
  // The raw form takes bottom-up memory: the top-left pixel is the first of the last row.
  EXPECT_EQ(px[8], 0x80800000u);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0u), 11);
}

TEST(RasterFill, ClipsToTheBuffer) {
  const struct {
    TRect r;
    Integer filled;
  } cases[] = {{{-3, -2, 2, 1}, 2}, {{0, 0, 4, 3}, 12}, {{4, 0, 9, 3}, 0}, {{0, 3, 4, 9}, 0},
               {{-9, -9, -1, -1}, 0}, {{1, 2, 3, 2}, 0}, {{-5, 1, 90, 2}, 4}};
  for (const auto& c : cases) {
    std::vector<Cardinal> px(12, 0);
    FillPixelsRect32(px.data(), 4, 3, c.r, 0xFF00FF00);
    EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF00FF00u), c.filled) << c.r.Left << "," << c.r.Top;
  }
}

TEST(RasterFill, StrideFormFillsRowsFromTheTopInBothDirections) {
  for (Integer stride : {20, -20, 24}) {
    std::vector<Cardinal> memory(6 * 3, 0);
    Cardinal* first = stride > 0 ? memory.data() : memory.data() + 10;  // rows of 5 pixels
    if (stride == 24) first = memory.data();
    FillPixelsRect32(first, 5, 3, stride, TRect{0, 1, 5, 3}, 0xFF0000FF);  // whole rows: one run where possible
    const auto row = [&](Integer y) { return reinterpret_cast<Cardinal*>(reinterpret_cast<Byte*>(first) + y * stride); };
    for (Integer x = 0; x < 5; ++x) {
      EXPECT_EQ(row(0)[x], 0u) << stride;
      EXPECT_EQ(row(1)[x], 0xFF0000FFu) << stride;
      EXPECT_EQ(row(2)[x], 0xFF0000FFu) << stride;
    }
    if (stride == 24) {
      EXPECT_EQ(memory[5], 0u);  // the padding between rows stays
    }
  }
  TBitmap32 b(3, 2);
  FillBitmapRect32(b, TRect{1, 1, 3, 2}, 0xFF112233);
  EXPECT_EQ(Pixels(b), (std::vector<Cardinal>{0, 0, 0, 0, 0xFF112233, 0xFF112233}));
}

TEST(RasterFill, CreatesBitmapsFilledOnlyWithAColour) {
  auto empty = Create32BitBitmap(10, 10, 0);
  EXPECT_EQ(empty->Width(), 10);
  EXPECT_TRUE(empty->DIB());
  const auto zero = Pixels(*empty);
  EXPECT_EQ(std::count(zero.begin(), zero.end(), 0u), 100);
  auto red = Create32BitBitmap(10, 10, 0x80FF0000);
  const auto px = Pixels(*red);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0x80800000u), 100);
  auto none = Create32BitBitmap(-4, 3, 0xFFFFFFFF);
  EXPECT_EQ(none->Width(), 0);
  EXPECT_EQ(none->Height(), 3);
}

TEST(RasterAlpha, StampsAlphaExceptOnTheKeyColour) {
  TBitmap32 b(3, 1);
  b.Row32(0)[0] = 0x10FF00FF;  // magenta
  b.Row32(0)[1] = 0x20FF00FE;
  b.Row32(0)[2] = 0x00000000;
  SetBitmapAlphaExcept(b, 255, 0xFF00FF);
  EXPECT_EQ(Pixels(b), (std::vector<Cardinal>{0x10FF00FF, 0xFFFF00FE, 0xFF000000}));
  SetBitmapAlpha(b, 0x40);
  EXPECT_EQ(Pixels(b), (std::vector<Cardinal>{0x40FF00FF, 0x40FF00FE, 0x40000000}));
}

TEST(RasterAlpha, RoutinesRefuseOtherDepths) {
  TBitmap32 b(4, 4, pf24bit);
  TGaussianKernel k;
  BuildGaussianKernel(k, 2, 255, 1);
  EXPECT_THROW(SetBitmapAlpha(b, 1), EInvalidGraphicOperation);
  EXPECT_THROW(SetBitmapAlphaExcept(b, 1, 0), EInvalidGraphicOperation);
  EXPECT_THROW(FillBitmapRect32(b, TRect{0, 0, 4, 4}, 1), EInvalidGraphicOperation);
  EXPECT_THROW(BlurBitmapArea(b, k, TRect{0, 0, 3, 3}, NoBlurExclusion), EInvalidGraphicOperation);
  try {
    BlurBitmapRect(b, TRect{1, 1, 3, 3}, 2, 0xFF000000, 0, false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Blur only works for 32-bit bitmaps");
  }
  TBitmap32 ddb(4, 4);
  ddb.SetDIB(false);
  EXPECT_THROW(BlurBitmapRect(ddb, TRect{1, 1, 3, 3}, 2, 0xFF000000, 0, false), Exception);
  // Below the smallest blur nothing is checked or touched.
  EXPECT_NO_THROW(BlurBitmapRect(ddb, TRect{1, 1, 3, 3}, 0.05f, 0xFF000000, 0, false));
}

// The two passes written out plainly: every pixel of a line is the fixed-point weighted sum over its window, the
// line's end pixels repeated, inner positions in the skip range kept.
void ReferenceLineBlur(std::vector<Cardinal>& line, Integer A, Integer B, const TGaussianKernel& K, Integer skipFrom,
                       Integer skipTo) {
  const std::vector<Cardinal> in = line;
  const Integer R = K.Radius;
  for (Integer h = A; h <= B; ++h) {
    if (skipTo >= 0 && h - R >= A && h + R <= B && h >= skipFrom && h <= skipTo) continue;
    Cardinal out = 0;
    for (int c = 0; c < 4; ++c) {
      UInt64 sum = 0;
      for (Integer k = -R; k <= R; ++k)
        sum += UInt64(K.FixedWeight(k)) * (in[std::clamp(h + k, A, B)] >> (8 * c) & 255);
      out |= static_cast<Cardinal>(sum >> 24) << (8 * c);
    }
    line[h] = out;
  }
}

void ReferenceArea(TBitmap32& B, const TGaussianKernel& K, TRect R, TRect Ex) {
  const Integer W = B.Width(), H = B.Height();
  R = {std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, W - 1), std::min(R.Bottom, H - 1)};
  for (Integer y = R.Top; y <= R.Bottom; ++y) {
    std::vector<Cardinal> line(B.Row32(y), B.Row32(y) + W);
    if (std::all_of(line.begin(), line.end(), [&](Cardinal p) { return p == line[0]; })) continue;
    ReferenceLineBlur(line, R.Left, R.Right, K, Ex.Left, Ex.Right);
    std::copy(line.begin(), line.end(), B.Row32(y));
  }
  for (Integer x = R.Left; x <= R.Right; ++x) {
    if (x >= Ex.Left && x <= Ex.Right) continue;
    std::vector<Cardinal> line(H);
    for (Integer y = 0; y < H; ++y) line[y] = B.Row32(y)[x];
    if (std::all_of(line.begin() + R.Top, line.begin() + R.Bottom + 1, [&](Cardinal p) { return p == line[R.Top]; }))
      continue;
    ReferenceLineBlur(line, R.Top, R.Bottom, K, Ex.Top, Ex.Bottom);
    for (Integer y = R.Top; y <= R.Bottom; ++y) B.Row32(y)[x] = line[y];
  }
}

TEST(RasterBlur, AreaBlurIsTheSeparableConvolution) {
  TGaussianKernel k;
  BuildGaussianKernel(k, 2.5f, 255, 1);
  const struct {
    TRect r, exclude;
  } cases[] = {{{3, 4, 30, 25}, NoBlurExclusion}, {{-5, -5, 90, 90}, NoBlurExclusion}, {{0, 0, 39, 29}, {14, 10, 22, 18}}};
  for (const auto& c : cases) {
    TBitmap32 a(40, 30), b(40, 30);
    FillRandom(a, 3);
    FillRandom(b, 3);
    // Rows of one colour are skipped; make sure one is there.
    std::fill(a.Row32(6), a.Row32(6) + 40, 0x80402010u);
    std::fill(b.Row32(6), b.Row32(6) + 40, 0x80402010u);
    BlurBitmapArea(a, k, c.r, c.exclude);
    ReferenceArea(b, k, c.r, c.exclude);
    EXPECT_EQ(Pixels(a), Pixels(b)) << c.r.Left << " " << c.exclude.Left;
  }
}

TEST(RasterBlur, AreaBlurOfOnePixelLineChangesNothing) {
  TGaussianKernel k;
  BuildGaussianKernel(k, 3, 255, 1);
  TBitmap32 b(20, 20);
  FillRandom(b, 5);
  const auto before = Pixels(b);
  BlurBitmapArea(b, k, TRect{5, 2, 5, 18}, NoBlurExclusion);  // one column wide (right inclusive)
  BlurBitmapArea(b, k, TRect{2, 7, 18, 7}, NoBlurExclusion);
  BlurBitmapArea(b, k, TRect{19, 19, 40, 40}, NoBlurExclusion);  // one pixel inside the bitmap
  EXPECT_EQ(Pixels(b), before);
}

// A shadow shape: R filled with the premultiplied colour.
std::unique_ptr<TBitmap32> Shape(Integer W, Integer H, const TRect& R, Cardinal Color) {
  auto b = std::make_unique<TBitmap32>(W, H);
  FillBitmapRect32(*b, R, Color);
  return b;
}

TEST(RasterShadow, NarrowShapesBlurTheWholePaddedArea) {
  const TRect r{20, 20, 26, 60};  // 6 wide, e = 8 for blur 4: narrower than 2e + 2
  auto a = Shape(80, 80, r, 0xFF000000), b = Shape(80, 80, r, 0xFF000000);
  BlurBitmapRect(*a, r, 4, 0xFF000000, 0, false);
  TGaussianKernel k;
  BuildGaussianKernel(k, 4, 255, 1);
  BlurBitmapArea(*b, k, TRect{12, 12, 34, 68}, NoBlurExclusion);
  EXPECT_EQ(Pixels(*a), Pixels(*b));
  const auto before = Pixels(*a);
  BlurBitmapRect(*a, r, 0.05f, 0xFF000000, 0, false);
  EXPECT_EQ(Pixels(*a), before);
}

TEST(RasterShadow, FastShadowMatchesTheFullBlurAndLeavesTheInteriorAlone) {
  const TRect r{40, 40, 160, 120};
  for (bool one : {false, true}) {
    auto fast = Shape(200, 160, r, 0xC0204060), full = Shape(200, 160, r, 0xC0204060);
    BlurBitmapRect(*fast, r, 6, 0xC0204060, 0, one);
    TGaussianKernel k;
    BuildGaussianKernel(k, 6, 255, 1);
    BlurBitmapArea(*full, k, TRect{28, 28, 172, 132}, NoBlurExclusion);
    const Cardinal inside = PremultiplyARGB(0xC0204060);
    int worst = 0;
    double total = 0;
    for (Integer y = 0; y < 160; ++y)
      for (Integer x = 0; x < 200; ++x) {
        const Cardinal p = fast->Row32(y)[x], q = full->Row32(y)[x];
        for (int c = 0; c < 32; c += 8) {
          const int d = std::abs(int(p >> c & 255) - int(q >> c & 255));
          worst = std::max(worst, d);
          total += d;
        }
        if (x >= 53 && x < 147 && y >= 53 && y < 107) {
          ASSERT_EQ(p, inside) << x << "," << y;
        }
      }
    // The corners are blurred inside their own squares and the edges come from one profile, so values near the
    // squares' borders differ a little; a mirrored corner lies one pixel inwards, which shifts the right and
    // bottom edges by one pixel where the shadow falls steeply (about 13 levels a pixel at blur 6).
    EXPECT_LE(worst, one ? 16 : 12) << one;
    EXPECT_LT(total / (200 * 160 * 4), one ? 2.0 : 1.0) << one;
  }
}

TEST(RasterShadow, HugeBlursAndRadiiStayInRange) {
  auto shape = Shape(60, 60, TRect{20, 20, 40, 40}, 0xFF000000);
  TBitmap32& b = *shape;
  EXPECT_NO_THROW(BlurBitmapRect(b, TRect{20, 20, 40, 40}, 5000, 0xFF000000, 0, true));
  EXPECT_NO_THROW(BlurBitmapRect(b, TRect{20, 20, 40, 40}, 3, 0xFF000000, 0x7FFFFFFF, true));
  EXPECT_NO_THROW(BlurBitmapRect(b, TRect{-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, 3, 0xFF000000, 2, false));
}

TEST(RasterShadow, HelpersClipAndKeepTheirOffsets) {
  TBitmap32 b(6, 4);
  const std::vector<Cardinal> data = {1, 2, 3, 4, 5, 6, 7, 8};
  // From a negative left edge the copy starts at Data[Offset - Left] in column 0.
  CopyStripToRows(b, -1, 1, data, -2, 2, 1);
  EXPECT_EQ(Pixels(b), (std::vector<Cardinal>{4, 5, 6, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TBitmap32 f(3, 4);
  // Rows above the bitmap are skipped and the profile index advances with them; the profile's end stops the fill.
  FillRowsFromProfile(f, -1, 1, -2, 9, 5, data);
  EXPECT_EQ(Pixels(f), (std::vector<Cardinal>{8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TBitmap32 m(4, 4);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4; ++x) m.Row32(y)[x] = Cardinal(10 * y + x);
  MirrorRectVertical(m, TRect{0, 0, 4, 2}, 2);  // rows 2, 3 := rows 1, 0 over columns 0 .. min(4, 3) - 1
  EXPECT_EQ(Pixels(m), (std::vector<Cardinal>{0, 1, 2, 3, 10, 11, 12, 13, 10, 11, 12, 23, 0, 1, 2, 33}));
  MirrorRectHorizontal(m, TRect{0, 0, 2, 1}, 2);  // row 0: columns 2, 3 := columns 1, 0
  EXPECT_EQ(Pixels(m)[2], 1u);
  EXPECT_EQ(Pixels(m)[3], 0u);
  MirrorRectVertical(m, TRect{0, -3, 4, 1}, -2);  // rows before 0 and sources outside are skipped
  MirrorRectHorizontal(m, TRect{-5, 9, 2, 12}, 7);
}

}  // namespace
}  // namespace ht
