/*
 * Draws onto small in-memory surfaces through a graphics context and reads single pixels back,
 * looking both just inside and just outside the expected shape. Each test makes its own surface,
 * so no drawing carries over. Expected positions depend on the pixel offset mode: by default a
 * pixel's centre lies on an integer, while gpoHalf puts its edges there, which makes a
 * whole-number rectangle cover whole pixels. A change to the default mode therefore moves the
 * expected pixels in the tests that leave it alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/draw_target.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/surface.h"

namespace ht::gfx {
namespace {

// Colours are 0xAARRGGBB. These three are opaque, so a pixel that reads 0 was never painted.
constexpr TGfxColor kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// The surface must stay declared before the target: members are initialised in that order, and the
// target takes the surface's address.
struct TScene {
  TGfxSurface Surface{20, 20};
  TGfxDrawTarget Target{&Surface};
  uint32_t At(int x, int y) const { return Surface.Pixel(x, y); }
  uint8_t Alpha(int x, int y) const { return uint8_t(At(x, y) >> 24); }
};

// Sets colour and width only; dash style, caps and alignment keep their defaults, so a test
// changes just the property it is about.
TGfxPen Pen(TGfxColor c, float w) {
  TGfxPen p;
  p.Color = c;
  p.Width = w;
  return p;
}

// Pixel centres lie on integer coordinates by default: a one-pixel line at y = 5 covers row 5 exactly.
TEST(GfxGraphics, PixelOffsetModesPlaceHairlinesAndFills) {
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetSmoothingMode(gsmAntiAlias);
  g.DrawLine(Pen(kRed, 1), 0, 5, 20, 5);
  EXPECT_EQ(s.At(10, 5), kRed);
  EXPECT_EQ(s.At(10, 4), 0u);
  EXPECT_EQ(s.At(10, 6), 0u);
  // A rectangle path from -0.5 to 9.5 covers columns 0 to 9.
  TGfxPath p;
  p.AddRectangle({-0.5f, 9.5f, 10, 1});
  g.FillPath(TGfxBrush::Solid(kBlue), p);
  EXPECT_EQ(s.At(0, 10), kBlue);
  EXPECT_EQ(s.At(9, 10), kBlue);
  EXPECT_EQ(s.At(10, 10), 0u);
  // With half offsets, pixel edges lie on integers.
  g.SetPixelOffsetMode(gpoHalf);
  // Covers x from 2 to 5 and y from 15 to 17, which is columns 2 to 4 and rows 15 and 16.
  g.FillRectangle(TGfxBrush::Solid(kRed), 2, 15, 3, 2);
  EXPECT_EQ(s.At(2, 15), kRed);
  EXPECT_EQ(s.At(4, 16), kRed);
  EXPECT_EQ(s.At(5, 16), 0u);
  EXPECT_EQ(s.At(1, 15), 0u);
}

TEST(GfxGraphics, ClipIsReplacedOnlyWithinTheTargetRegion) {
  TScene s;
  s.Target.IntersectClipRects({{0, 0, 10, 20}});
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  g.SetClip(TGfxRectF{5, 0, 15, 20});
  g.SetClip(TGfxRectF{0, 0, 20, 10});  // replaces the graphics clip, never the target's region
  // The fill is cut by both limits: the region ends at x = 10 and the second clip at y = 10, so
  // only the top left 10 x 10 pixels turn red. Had the two clips been intersected, column 2 would
  // have stayed empty.
  g.FillRectangle(TGfxBrush::Solid(kRed), 0, 0, 20, 20);
  EXPECT_EQ(s.At(2, 2), kRed);
  EXPECT_EQ(s.At(12, 2), 0u);   // outside the region
  EXPECT_EQ(s.At(2, 12), 0u);   // outside the clip
  EXPECT_EQ(g.DeviceClipBounds().Right, 10);
  // Clear fills the clip whatever the transform and replaces the pixels.
  g.SetTransform(TGfxMatrix::Scaling(0.1f, 0.1f));
  // Half-transparent black blended over the red would leave a dark red, so reading back exactly
  // 0x80000000 shows that the pixels were replaced.
  g.Clear(0x80000000);
  EXPECT_EQ(s.At(2, 2), 0x80000000u);
  EXPECT_EQ(s.At(2, 12), 0u);
}

TEST(GfxGraphics, RestoreGoesBackToTheSavedStateAndDropsLaterOnes) {
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  // This state has the identity transform, no smoothing and no clip of its own, and the checks
  // after the restore look for these.
  const uint32_t outer = g.Save();
  g.SetTransform(TGfxMatrix::Translation(10, 0));
  g.IntersectClip(TGfxRectF{0, 0, 5, 5});  // device (10, 0) - (15, 5)
  const uint32_t inner = g.Save();
  g.SetSmoothingMode(gsmAntiAlias);
  g.Restore(outer);
  EXPECT_TRUE(g.Transform().IsIdentity());
  EXPECT_EQ(g.SmoothingMode(), gsmNone);
  g.Restore(inner);  // dropped with the restore above: nothing changes
  // If the inner state could still be restored, its offset and its 5 x 5 clip would confine this
  // fill to columns 10 to 14 and leave both tested pixels empty.
  g.FillRectangle(TGfxBrush::Solid(kRed), 0, 0, 20, 20);
  EXPECT_EQ(s.At(1, 1), kRed);
  EXPECT_EQ(s.At(18, 18), kRed);
}

TEST(GfxGraphics, DashStylesCountInPenWidths) {
  TScene s;
  TGfxGraphics g(s.Target);
  TGfxPen dash = Pen(kRed, 1);
  dash.DashStyle = gdsDash;  // 3 on, 1 off
  g.DrawLine(dash, 0, 2, 16, 2);
  const char* expect = "###.###.###.###.";
  // Smoothing is off by default, and the dashes start at x = 0: the pattern of 3 + 1 pen widths
  // repeats every 4 pixels, so columns 3, 7, 11 and 15 stay blank.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(s.Alpha(x, 2) > 128, expect[x] == '#') << x;
  TGfxPen custom = Pen(kRed, 1);
  custom.DashStyle = gdsCustom;  // no lengths: nothing drawn
  g.DrawLine(custom, 0, 8, 16, 8);
  EXPECT_EQ(s.At(3, 8), 0u);
}

TEST(GfxGraphics, InsetPensStayInsideClosedFigures) {
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  TGfxPen p = Pen(kRed, 2);
  // A centred pen of width 2 would cover columns 3 and 4 on the left side. Inset moves the whole
  // width inside the rectangle from 4 to 14, so the sides cover columns 4 and 5, and 12 and 13.
  p.Alignment = gpaInset;
  g.DrawRectangle(p, 4, 4, 10, 10);
  EXPECT_EQ(s.At(4, 8), kRed);
  EXPECT_EQ(s.At(5, 8), kRed);
  EXPECT_EQ(s.At(6, 8), 0u);
  EXPECT_EQ(s.At(3, 8), 0u);
  EXPECT_EQ(s.At(13, 13), kRed);
  EXPECT_EQ(s.At(14, 13), 0u);
}

TEST(GfxGraphics, ZeroWidthPensDrawOneDevicePixelAtAnyScale) {
  TScene s;
  TGfxGraphics g(s.Target);
  // At this scale a pen of width 1 would be four device pixels thick. Width 0 ignores the scale,
  // while the line's position still follows it: y = 1 lands on row 4.
  g.SetTransform(TGfxMatrix::Scaling(4, 4));
  g.DrawLine(Pen(kRed, 0), 0, 1, 5, 1);  // device row 4
  EXPECT_EQ(s.At(8, 4), kRed);
  EXPECT_EQ(s.At(8, 3), 0u);
  EXPECT_EQ(s.At(8, 5), 0u);
}

TEST(GfxGraphics, SquareStartCapExtendsOnlyTheStart) {
  TScene s;
  TGfxGraphics g(s.Target);
  TGfxPen p = Pen(kRed, 4);
  // A square cap adds half the pen width, here 4 / 2 = 2, so the stroke begins at 3 instead of 5.
  // The end cap keeps its default and adds nothing past 15.
  p.StartCap = glcSquare;
  g.DrawLine(p, 5, 10, 15, 10);  // covers x from 3 to 15
  EXPECT_GT(s.Alpha(3, 10), 200);
  EXPECT_EQ(s.Alpha(2, 10), 0);
  EXPECT_GT(s.Alpha(14, 10), 200);
  EXPECT_LT(s.Alpha(15, 10), 200);
  EXPECT_EQ(s.Alpha(16, 10), 0);
}

TEST(GfxGraphics, LinearGradientsRunAlongTheAngle) {
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  const std::vector<TGfxColorStop> stops = {{0, kRed}, {1, kBlue}};
  g.FillRectangle(TGfxBrush::LinearGradient({0, 0, 20, 20}, 0, stops), 0, 0, 20, 20);
  // The centre of column 0 is at 0.5 of 20, or 2.5 percent along the gradient, so red is about 249
  // and not the full 255. The limit of 240 leaves room for that.
  EXPECT_GT((s.At(0, 10) >> 16) & 0xFF, 240u);
  EXPECT_GT(s.At(19, 10) & 0xFF, 240u);
  EXPECT_EQ(s.At(0, 0), s.At(0, 19));  // lines of equal colour are vertical
  TScene v;
  TGfxGraphics gv(v.Target);
  gv.SetPixelOffsetMode(gpoHalf);
  gv.FillRectangle(TGfxBrush::LinearGradient({0, 0, 20, 20}, 90, stops), 0, 0, 20, 20);
  EXPECT_GT((v.At(10, 0) >> 16) & 0xFF, 240u);  // 90 degrees runs downwards
  EXPECT_GT(v.At(10, 19) & 0xFF, 240u);
}

TEST(GfxGraphics, PathGradientRunsFromTheRimToTheCentreAndPaintsOnlyInside) {
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  const std::vector<TGfxColorStop> stops = {{0, kBlue}, {1, kRed}};  // rim blue, centre red
  // The fill covers the whole square, but the brush paints only within its ellipse, so the corners
  // stay empty. The pixel at (10, 0) has its centre about 9.5 from the middle of a radius of 10,
  // roughly 5 percent in from the rim, hence a looser limit for blue.
  g.FillRectangle(TGfxBrush::PathGradientEllipse({0, 0, 20, 20}, {}, {10, 10}, stops), 0, 0, 20, 20);
  EXPECT_GT((s.At(10, 10) >> 16) & 0xFF, 220u);
  EXPECT_GT(s.At(10, 0) & 0xFF, 180u);
  EXPECT_EQ(s.At(0, 0), 0u);  // outside the ellipse
}

TEST(GfxGraphics, TextureBrushesRepeatTheirPicture) {
  TGfxSurface tile(2, 1);
  tile.SetPixel(0, 0, kRed);
  tile.SetPixel(1, 0, kBlue);
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  // Nearest neighbour keeps the two texels from mixing, so the pixels can be compared with exact
  // colours.
  g.SetInterpolationMode(gimNearestNeighbor);
  // Moved right by 1, the tile puts its red column on odd x and its blue one on even x. Column 0
  // lies before the tile's origin and shows that it repeats to the left as well: 0 - 1 wraps to
  // texel 1, blue.
  g.FillRectangle(TGfxBrush::TextureBrush(&tile, TGfxMatrix::Translation(1, 0), 1), 0, 0, 6, 1);
  EXPECT_EQ(s.At(0, 0), kBlue);
  EXPECT_EQ(s.At(1, 0), kRed);
  EXPECT_EQ(s.At(4, 0), kBlue);
}

TEST(GfxGraphics, ImagesDrawWithOpacityAndColourMatrix) {
  TGfxSurface img(2, 2);
  img.Fill(img.Bounds(), kRed);
  TScene s;
  TGfxGraphics g(s.Target);
  g.DrawImage(img, {0, 0, 2, 2}, {0, 0, 2, 2});
  EXPECT_EQ(s.At(1, 1), kRed);
  EXPECT_EQ(s.At(2, 2), 0u);
  g.DrawImage(img, {4, 0, 2, 2}, {0, 0, 2, 2}, 0.5f);
  // 0.5 of 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(s.Alpha(4, 0), 128);
  // Red and blue exchanged by the matrix; its alpha scale works as an opacity.
  TGfxColorMatrix swap{};
  // The matrix starts as all zeros, so the entries that keep green and alpha must be set too;
  // without the alpha entry the picture would come out transparent.
  swap[0 * 5 + 2] = 1;
  swap[1 * 5 + 1] = 1;
  swap[2 * 5 + 0] = 1;
  swap[3 * 5 + 3] = 1;
  swap[4 * 5 + 4] = 1;
  g.DrawImage(img, {8, 0, 2, 2}, {0, 0, 2, 2}, 1, &swap);
  EXPECT_EQ(s.At(8, 0), kBlue);
  TGfxColorMatrix half = IdentityColorMatrix();
  // Index 18 is 3 * 5 + 3, the entry that scales alpha by itself.
  half[18] = 0.5f;
  g.DrawImage(img, {12, 0, 2, 2}, {0, 0, 2, 2}, 1, &half);
  EXPECT_EQ(s.Alpha(12, 0), 128);
  // Scaled up 4 times: the middle of the picture, never its edges bleeding transparency.
  g.DrawImage(img, {0, 10, 8, 8}, {0, 0, 2, 2});
  EXPECT_EQ(s.At(0, 10), kRed);
  EXPECT_EQ(s.At(7, 17), kRed);
}

TEST(GfxGraphics, RefusedCallsDrawNothingAndLeaveTheContextUsable) {
  TScene s;
  TGfxGraphics g(s.Target);
  g.SetPixelOffsetMode(gpoHalf);
  // A scale of zero cannot be inverted. It is undone before the next two calls, so that those are
  // refused for their NaN and infinite coordinates and not for the transform.
  g.SetTransform(TGfxMatrix::Scaling(0, 0));
  g.FillRectangle(TGfxBrush::Solid(kRed), 0, 0, 20, 20);
  g.SetTransform({});
  g.FillRectangle(TGfxBrush::Solid(kRed), NAN, 0, 20, 20);
  g.DrawLine(Pen(kRed, 1), 0, INFINITY, 5, 5);
  EXPECT_EQ(s.At(5, 5), 0u);
  // The same fill with valid input must now paint, which shows that none of the refused calls left
  // the context in a failed state.
  g.FillRectangle(TGfxBrush::Solid(kWhite), 0, 0, 20, 20);
  EXPECT_EQ(s.At(5, 5), kWhite);
}

TEST(GfxGraphics, AnEmptyTargetDrawsNothing) {
  // A default surface has no pixels, so the fill and the clear must both cope with an empty clip.
  TGfxSurface empty;
  TGfxDrawTarget t(&empty);
  TGfxGraphics g(t);
  g.FillRectangle(TGfxBrush::Solid(kRed), 0, 0, 10, 10);
  g.Clear(kRed);
  EXPECT_TRUE(g.DeviceClipBounds().IsEmpty());
}

}  // namespace
}  // namespace ht::gfx
