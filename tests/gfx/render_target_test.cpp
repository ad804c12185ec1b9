#include "platform/gfx/render_target.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/presenter.h"

namespace ht::gfx {
namespace {

constexpr TGfxColor kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

struct TTarget {
  explicit TTarget(int w = 20, int h = 20) : Surface(w, h) {
    RT.BindSurface(&Surface, {0, 0, w, h});
    RT.BeginDraw();
  }
  ~TTarget() {
    if (RT.Drawing()) RT.EndDraw();
  }
  uint32_t At(int x, int y) {
    if (RT.Drawing()) RT.EndDraw();
    return Surface.Pixel(x, y);
  }
  uint8_t Alpha(int x, int y) { return uint8_t(At(x, y) >> 24); }
  TGfxSurface Surface;
  TGfxRenderTarget RT;
};

// Pixel edges lie on integers: a line at y = 5 covers rows 4 and 5 by half, one at y = 5.5 row 5 only; fills end on
// the edges they are given, fractional edges cover partly, and aliased drawing takes the pixels whose centres are in.
TEST(GfxRenderTarget, PixelEdgesLieOnIntegers) {
  TTarget t;
  t.RT.DrawLine({0, 5}, {20, 5}, TGfxRtBrush::Solid(kRed), 1, nullptr);
  t.RT.DrawLine({0, 12.5f}, {20, 12.5f}, TGfxRtBrush::Solid(kRed), 1, nullptr);
  t.RT.FillRectangle({2.5f, 15, 3, 2}, TGfxRtBrush::Solid(kBlue));
  t.RT.SetAntialiasMode(gaaAliased);
  t.RT.FillRectangle({10.4f, 15, 2.2f, 2}, TGfxRtBrush::Solid(kBlue));
  EXPECT_NEAR(t.Alpha(10, 4), 128, 1);
  EXPECT_NEAR(t.Alpha(10, 5), 128, 1);
  EXPECT_EQ(t.Alpha(10, 3), 0);
  EXPECT_EQ(t.At(10, 12), kRed);
  EXPECT_EQ(t.Alpha(10, 11), 0);
  EXPECT_EQ(t.Alpha(10, 13), 0);
  EXPECT_NEAR(t.Alpha(2, 15), 128, 1);
  EXPECT_EQ(t.At(3, 15), kBlue);
  EXPECT_NEAR(t.Alpha(5, 15), 128, 1);
  // Aliased 10.4 .. 12.6: the centres 10.5, 11.5 and 12.5 are inside.
  EXPECT_EQ(t.At(10, 15), kBlue);
  EXPECT_EQ(t.At(12, 15), kBlue);
  EXPECT_EQ(t.Alpha(13, 15), 0);
  EXPECT_EQ(t.Alpha(9, 15), 0);
}

// Clips nest with layers in one stack; an aliased clip snaps to pixel centres, a per-primitive one covers edge
// pixels partly, and Clear replaces what lies inside the clips only, ignoring the transform.
TEST(GfxRenderTarget, ClipsAndClear) {
  TTarget t;
  t.RT.FillRectangle({0, 0, 20, 20}, TGfxRtBrush::Solid(kWhite));
  t.RT.SetTransform(TGfxMatrix::Scaling(2, 2));
  t.RT.PushAxisAlignedClip({1.2f, 1, 2, 2}, gaaAliased);  // device 2.4 .. 6.4
  t.RT.Clear(0x80FF0000);
  t.RT.PopAxisAlignedClip();
  t.RT.SetTransform({});
  t.RT.PushAxisAlignedClip({10.5f, 10, 2, 2}, gaaPerPrimitive);
  t.RT.FillRectangle({0, 0, 20, 20}, TGfxRtBrush::Solid(kBlue));
  t.RT.Pop();
  EXPECT_EQ(t.At(1, 3), kWhite);
  EXPECT_EQ(t.At(2, 3), 0x80800000u);  // centre 2.5 lies inside 2.4 .. 6.4; replaced, premultiplied
  EXPECT_EQ(t.At(5, 3), 0x80800000u);
  EXPECT_EQ(t.At(6, 3), kWhite);
  EXPECT_EQ(t.At(11, 10), kBlue);
  const uint32_t edge = t.At(10, 10);
  EXPECT_NE(edge, kBlue);
  EXPECT_NE(edge, kWhite);
  EXPECT_EQ(t.At(13, 10), kWhite);
}

// A layer composes what was drawn in it through its geometric mask (with its own anti-aliasing), its opacity and
// the alpha of its opacity brush; EndDraw pops what is still pushed.
TEST(GfxRenderTarget, LayersMaskOpacityAndBrush) {
  TTarget t;
  auto mask = std::make_shared<TGfxGeometry>();
  mask->AddRect({0, 0, 10, 20});
  TGfxLayerParameters p;
  p.GeometricMask = mask;
  p.MaskAntialiasMode = gaaAliased;
  p.Opacity = 0.5f;
  t.RT.PushLayer(p);
  t.RT.FillRectangle({0, 0, 20, 10}, TGfxRtBrush::Solid(kRed));
  t.RT.PopLayer();
  auto stripes = std::make_shared<TGfxBitmap>();
  stripes->Pixels = TGfxSurface(2, 1);
  stripes->Pixels.SetPixel(0, 0, 0xFF000000);
  TGfxLayerParameters q;
  TGfxRtBrush b;
  b.Kind = grbBitmap;
  b.Bitmap = stripes;
  b.ExtendX = b.ExtendY = gexWrap;
  b.Interpolation = gbiNearestNeighbor;
  q.OpacityBrush = b;
  t.RT.PushLayer(q);
  t.RT.FillRectangle({0, 10, 20, 10}, TGfxRtBrush::Solid(kBlue));
  EXPECT_EQ(t.RT.EndDraw(), gdrOk);
  EXPECT_EQ(t.At(5, 5), 0x80800000u);
  EXPECT_EQ(t.At(15, 5), 0u);
  EXPECT_EQ(t.At(4, 15), kBlue);
  EXPECT_EQ(t.At(5, 15), 0u);
}

// Gradients interpolate the stored values and mirror beyond their ends; a bitmap brush wraps and mirrors per axis
// of a strip; a radial brush centred on the target is symmetric.
TEST(GfxRenderTarget, GradientAndBitmapBrushes) {
  TTarget t(40, 4);
  TGfxRtBrush g;
  g.Kind = grbLinear;
  g.Start = {0, 0};
  g.End = {10, 0};
  g.Stops = {{0, 0xFF000000}, {1, 0xFFFFFFFF}};
  t.RT.FillRectangle({0, 0, 40, 2}, g);
  TGfxRtBrush r;
  r.Kind = grbRadial;
  r.Center = {20, 3};
  r.RadiusX = r.RadiusY = 10;
  r.Stops = {{0, 0xFFFFFFFF}, {1, 0xFF000000}};
  t.RT.FillRectangle({0, 2, 40, 2}, r);
  auto red = [&](int x, int y) { return int(ColorRed(t.At(x, y))); };
  EXPECT_NEAR(red(5, 0), 140, 3);         // halfway: the stored value, not a linear-light mix
  EXPECT_NEAR(red(14, 0), red(5, 0), 1);  // mirrored about x = 10
  EXPECT_NEAR(red(1, 0), red(18, 0), 1);
  EXPECT_EQ(red(15, 3), red(24, 3));
}

TEST(GfxRenderTarget, BitmapsDrawExactlyAtTheirSizeAndScaleByTheirInterpolation) {
  TTarget t;
  TGfxBitmap b;
  b.Pixels = TGfxSurface(2, 2);
  b.Pixels.SetPixel(0, 0, kRed);
  b.Pixels.SetPixel(1, 0, kBlue);
  b.Pixels.SetPixel(0, 1, 0x80000080);
  b.Pixels.SetPixel(1, 1, kWhite);
  t.RT.DrawBitmap(b, {3, 4, 2, 2}, 1, gbiLinear);
  t.RT.DrawBitmap(b, {10, 10, 8, 8}, 1, gbiNearestNeighbor);
  t.RT.DrawBitmap(b, {0, 10, 2, 2}, 0.5f, gbiLinear);
  EXPECT_EQ(t.At(3, 4), kRed);
  EXPECT_EQ(t.At(4, 4), kBlue);
  EXPECT_EQ(t.At(3, 5), 0x80000080u);
  EXPECT_EQ(t.At(4, 5), kWhite);
  EXPECT_EQ(t.At(13, 13), kRed);
  EXPECT_EQ(t.At(14, 13), kBlue);
  EXPECT_EQ(t.At(17, 17), kWhite);
  EXPECT_EQ(t.Alpha(0, 10), 0x80);
}

// Dashes count in stroke widths; a dot needs a square cap to show; the miter limit counts in half widths, so a
// right angle keeps its corner at a limit of 1.5 and loses it at 1.
TEST(GfxRenderTarget, StrokeStyles) {
  TTarget t(40, 20);
  TGfxStrokeStyle dash;
  dash.DashStyle = grdDash;  // 2 on, 2 off
  t.RT.DrawLine({0, 2}, {40, 2}, TGfxRtBrush::Solid(kRed), 2, &dash);
  TGfxStrokeStyle dot;
  dot.DashStyle = grdDot;
  t.RT.DrawLine({0, 6}, {40, 6}, TGfxRtBrush::Solid(kRed), 2, &dot);
  dot.DashCap = gcsSquare;
  t.RT.DrawLine({0, 10}, {40, 10}, TGfxRtBrush::Solid(kRed), 2, &dot);
  TGfxStrokeStyle miter;
  miter.MiterLimit = 1.5f;
  t.RT.DrawRectangle({24, 14, 4, 4}, TGfxRtBrush::Solid(kBlue), 2, &miter);
  miter.MiterLimit = 1;
  t.RT.DrawRectangle({32, 14, 4, 4}, TGfxRtBrush::Solid(kBlue), 2, &miter);
  EXPECT_EQ(t.At(1, 2), kRed);
  EXPECT_EQ(t.At(5, 2), 0u);
  EXPECT_EQ(t.At(9, 2), kRed);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(t.At(x, 6), 0u) << x;
  EXPECT_EQ(t.At(0, 10), kRed);
  EXPECT_EQ(t.At(2, 10), 0u);
  EXPECT_EQ(t.At(4, 10), kRed);
  EXPECT_EQ(t.At(23, 13), kBlue);
  EXPECT_NE(t.At(31, 13), kBlue);
}

// Geometry: end-point arcs, tight bounds under a matrix, hit tests at a tolerance.
TEST(GfxGeometry, ArcsBoundsAndHitTests) {
  TGfxGeometry g;
  g.BeginFigure({100, 25});
  g.AddArc({50, 50}, {50, 25}, 0, true, false);  // clockwise quarter down to the bottom
  g.EndFigure(false);
  const TGfxRectF b = g.Bounds();
  EXPECT_NEAR(b.X, 50, 0.01);
  EXPECT_NEAR(b.Right(), 100, 0.01);
  EXPECT_NEAR(b.Bottom(), 50, 0.01);
  TGfxGeometry big;
  big.BeginFigure({100, 25});
  big.AddArc({0, 25}, {50, 25}, 0, true, true);
  big.EndFigure(false);
  EXPECT_NEAR(big.Bounds().Bottom(), 50, 0.01);  // clockwise from the right goes through the bottom
  EXPECT_NEAR(big.Bounds().Y, 25, 0.01);
  TGfxGeometry c;
  c.AddEllipse({10, 10}, 5, 5);
  const TGfxMatrix m = TGfxMatrix::Scaling(2, 3);
  const TGfxRectF cb = c.Bounds(&m);
  EXPECT_NEAR(cb.X, 10, 0.01);
  EXPECT_NEAR(cb.Height, 30, 0.01);
  EXPECT_TRUE(c.FillContainsPoint({10, 10}, 2));
  EXPECT_FALSE(c.FillContainsPoint({16, 10}, 2));
  EXPECT_TRUE(c.StrokeContainsPoint({15.2f, 10}, 1, 2));
  EXPECT_FALSE(c.StrokeContainsPoint({10, 10}, 1, 2));
}

// The blur keeps the total and the size; the edges stand for what lies beyond (a flat picture stays flat).
TEST(GfxRenderTarget, GaussianBlurKeepsFlatAreasAndSpreadsEdges) {
  TGfxSurface s(20, 1);
  s.Fill({0, 0, 20, 1}, kWhite);
  GaussianBlur(s, 2);
  EXPECT_EQ(s.Pixel(0, 0), kWhite);
  EXPECT_EQ(s.Pixel(19, 0), kWhite);
  TGfxSurface e(20, 1);
  e.Fill({10, 0, 20, 1}, kWhite);
  GaussianBlur(e, 2);
  EXPECT_GT(e.Pixel(8, 0) >> 24, 0u);
  EXPECT_LT(e.Pixel(11, 0) >> 24, 255u);
  EXPECT_EQ(e.Pixel(19, 0), kWhite);
}

// Partial presents move the scroll rectangle's old content and take the dirty rectangles from the back buffer;
// a legacy presenter shows whole frames.
TEST(GfxPresenter, ScrollPresentMovesOldContentAndTakesDirtyRects) {
  TGfxPresenter p(1, 4, 6, false);
  for (int y = 0; y < 6; ++y) p.BackBuffer().Fill({0, y, 4, y + 1}, 0xFF000000u | uint32_t(y));
  p.Present();
  p.BackBuffer().Fill({0, 0, 4, 6}, kRed);
  TGfxPresentParameters params;
  params.ScrollY = -2;
  params.ScrollRect = TGfxRect{0, 0, 4, 4};
  params.DirtyRects = {{0, 4, 4, 6}};
  p.Present1(params);
  EXPECT_EQ(p.WindowPicture().Pixel(0, 0), 0xFF000002u);
  EXPECT_EQ(p.WindowPicture().Pixel(0, 3), 0xFF000005u);
  EXPECT_EQ(p.WindowPicture().Pixel(0, 4), kRed);
  EXPECT_EQ(p.BackBuffer().Pixel(0, 0), 0xFF000002u);  // the next frame starts from what is shown
  TGfxPresenter legacy(1, 2, 2, true);
  legacy.BackBuffer().Fill({0, 0, 2, 2}, kBlue);
  legacy.Present1(params);
  EXPECT_EQ(legacy.WindowPicture().Pixel(1, 1), kBlue);
}

// Calls with values cairo refuses draw nothing and leave the target usable.
TEST(GfxRenderTarget, RefusedValuesDrawNothing) {
  TTarget t;
  const float nan = std::nanf("");
  t.RT.FillRectangle({nan, 0, 5, 5}, TGfxRtBrush::Solid(kRed));
  t.RT.SetTransform({0, 0, 0, 0, 0, 0});
  t.RT.FillRectangle({0, 0, 5, 5}, TGfxRtBrush::Solid(kRed));
  t.RT.PushAxisAlignedClip({nan, 0, 1, 1}, gaaAliased);
  t.RT.Pop();
  t.RT.SetTransform({});
  TGfxGeometry g;
  g.BeginFigure({0, 0});
  g.AddLine({nan, 3});
  g.EndFigure(true);
  t.RT.FillGeometry(g, TGfxRtBrush::Solid(kRed));
  t.RT.FillRectangle({10, 10, 2, 2}, TGfxRtBrush::Solid(kBlue));
  EXPECT_EQ(t.At(1, 1), 0u);
  EXPECT_EQ(t.At(10, 10), kBlue);
}

}  // namespace
}  // namespace ht::gfx

namespace ht::gfx {
namespace {

// The test hook counts the EndDraws of the targets that take part only: scratch targets never use up its answer.
TEST(GfxRenderTarget, RecreateHookCountsTheTargetsThatTakePart) {
  TGfxSurface s(4, 4);
  TGfxRenderTarget scene, scratch;
  scene.SetTakesPartInRecreateHook(true);
  scene.BindSurface(&s, {0, 0, 4, 4});
  scratch.BindSurface(&s, {0, 0, 4, 4});
  TGfxRenderTarget::SetRecreateTargetHook(2);
  scene.BeginDraw();
  EXPECT_EQ(scene.EndDraw(), gdrOk);
  scratch.BeginDraw();
  EXPECT_EQ(scratch.EndDraw(), gdrOk);
  scene.BeginDraw();
  EXPECT_EQ(scene.EndDraw(), gdrRecreateTarget);
  scene.BeginDraw();
  EXPECT_EQ(scene.EndDraw(), gdrOk);
  TGfxRenderTarget::SetRecreateTargetHook(0);
}

}  // namespace
}  // namespace ht::gfx
