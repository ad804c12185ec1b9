#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/draw_target.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/gdi_dc.h"
#include "platform/gfx/surface.h"
#include "cost_growth.h"

namespace ht::gfx {
namespace {

constexpr TGfxColor kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

// A small picture drawn through a DC, read back as rows of '#' (anything drawn) and '.' (untouched).
struct TPicture {
  explicit TPicture(int W = 12, int H = 8) : Surface(W, H), Target(&Surface) {}
  TGfxSurface Surface;
  TGfxDrawTarget Target;
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 0; y < Surface.Height(); ++y) {
      std::string row;
      for (int x = 0; x < Surface.Width(); ++x) row += Surface.Pixel(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

using TRows = std::vector<std::string>;

TEST(GfxDC, FillRectAndCosmeticLinesLeaveOutRightBottomAndLastPixel) {
  struct TCase {
    const char* Name;
    void (*Draw)(TGfxDC&);
    TRows Expected;
  };
  const TCase cases[] = {
      {"FillRect", [](TGfxDC& dc) { dc.FillRect(1, 1, 4, 3); },
       {"............", ".###........", ".###........", "............"}},
      {"horizontal line", [](TGfxDC& dc) { dc.MoveToEx(2, 1); dc.LineTo(6, 1); },
       {"............", "..####......", "............", "............"}},
      {"vertical line", [](TGfxDC& dc) { dc.MoveToEx(1, 0); dc.LineTo(1, 3); },
       {".#..........", ".#..........", ".#..........", "............"}},
      {"diagonal line", [](TGfxDC& dc) { dc.MoveToEx(0, 0); dc.LineTo(3, 3); },
       {"#...........", ".#..........", "..#.........", "............"}},
      {"rectangle with pen and brush", [](TGfxDC& dc) { dc.Rectangle(1, 0, 5, 4); },
       {".####.......", ".####.......", ".####.......", ".####......."}},
      {"rectangle outline only",
       [](TGfxDC& dc) {
         dc.SelectNullBrush();
         dc.Rectangle(1, 0, 5, 4);
       },
       {".####.......", ".#..#.......", ".#..#.......", ".####......."}},
      // Without a pen the inside is one pixel narrower and lower.
      {"rectangle without pen",
       [](TGfxDC& dc) {
         dc.SelectNullPen();
         dc.Rectangle(1, 0, 5, 4);
       },
       {".###........", ".###........", ".###........", "............"}},
      {"polyline", [](TGfxDC& dc) { dc.Polyline({{0, 0}, {3, 0}, {3, 3}}); },
       {"####........", "...#........", "...#........", "............"}},
  };
  for (const TCase& c : cases) {
    TPicture p(12, 4);
    TGfxDC dc(p.Target);
    c.Draw(dc);
    EXPECT_EQ(p.Rows(), c.Expected) << c.Name;
  }
}

TEST(GfxDC, ColoursAreOpaqueAndAlphaBlendMixes) {
  TPicture p(4, 2);
  p.Surface.Fill(p.Surface.Bounds(), kWhite);
  TGfxDC dc(p.Target);
  dc.SetDCBrushColor(0x00FF0000);  // the alpha of a colour is ignored
  dc.FillRect(0, 0, 1, 1);
  EXPECT_EQ(p.Surface.Pixel(0, 0), kRed);
  TGfxSurface red(1, 1);
  red.Fill(red.Bounds(), kRed);
  ASSERT_TRUE(dc.AlphaBlend(1, 0, 3, 2, red, red.Bounds(), 128, false));
  EXPECT_EQ(UnpremultiplyPixel(p.Surface.Pixel(2, 1)), 0xFFFF7F7Fu);
  EXPECT_EQ(p.Surface.Pixel(0, 1), kWhite);
  EXPECT_FALSE(dc.AlphaBlend(0, 0, 0, 2, red, red.Bounds(), 128, false));
  EXPECT_FALSE(dc.AlphaBlend(0, 0, 2, 2, red, TGfxRect{0, 0, 2, 2}, 128, false));
}

TEST(GfxDC, WorldTransformScalesAndRoundsToDevicePixels) {
  TPicture p(12, 6);
  TGfxDC dc(p.Target);
  EXPECT_FALSE(dc.SetWorldTransform(TGfxMatrix::Scaling(2, 2)));  // not in the advanced mode
  dc.SetGraphicsMode(GM_ADVANCED);
  EXPECT_TRUE(dc.SetWorldTransform(TGfxMatrix::Scaling(2, 2)));
  EXPECT_TRUE(dc.ModifyWorldTransform(TGfxMatrix::Translation(1, 0), MWT_LEFTMULTIPLY));
  EXPECT_EQ(dc.GetWorldTransform().Dx, 2);  // the translation goes through the scale
  // A transform without inverse is refused and the old one stays usable.
  EXPECT_FALSE(dc.SetWorldTransform(TGfxMatrix::Scaling(0, 1)));
  EXPECT_FALSE(dc.ModifyWorldTransform(TGfxMatrix::Scaling(NAN, 1), MWT_LEFTMULTIPLY));
  dc.FillRect(0, 0, 2, 1);
  EXPECT_EQ(p.Rows(), (TRows{"..####......", "..####......", "............", "............", "............",
                             "............"}));
  EXPECT_TRUE(dc.ModifyWorldTransform({}, MWT_IDENTITY));
  EXPECT_TRUE(dc.GetWorldTransform().IsIdentity());
}

TEST(GfxDC, SavedStatesRestoreClipTransformAndObjects) {
  TPicture p(8, 2);
  TGfxDC dc(p.Target);
  dc.SetGraphicsMode(GM_ADVANCED);
  const int level = dc.SaveDC();
  EXPECT_EQ(level, 1);
  EXPECT_EQ(dc.IntersectClipRect(2, 0, 4, 1), SIMPLEREGION);
  dc.SetWorldTransform(TGfxMatrix::Translation(1, 0));
  dc.SelectNullBrush();
  dc.SaveDC();
  EXPECT_EQ(dc.IntersectClipRect(5, 0, 6, 1), NULLREGION);
  EXPECT_TRUE(dc.RestoreDC(level));
  EXPECT_FALSE(dc.RestoreDC(level));  // the later levels are gone with it
  EXPECT_TRUE(dc.GetWorldTransform().IsIdentity());
  dc.FillRect(0, 0, 8, 1);
  EXPECT_EQ(p.Rows(), (TRows{"########", "........"}));
  EXPECT_FALSE(dc.RestoreDC(0));
}

TEST(GfxDC, SelectClipRgnReplacesTheTargetsRegionAndPathsClip) {
  TPicture p(8, 3);
  p.Target.IntersectClipRects({{0, 0, 2, 3}});
  TGfxDC dc(p.Target);
  dc.FillRect(0, 0, 8, 1);
  const TGfxRegion region(TGfxRect{4, 0, 8, 3});
  EXPECT_EQ(dc.SelectClipRgn(&region), SIMPLEREGION);
  dc.FillRect(0, 1, 8, 2);
  // A clip path intersects: a rectangle in a path lies in its box less the right and bottom pixel.
  dc.BeginPath();
  dc.Rectangle(5, 0, 8, 4);
  dc.EndPath();
  EXPECT_TRUE(dc.SelectClipPath(RGN_AND));
  EXPECT_FALSE(dc.SelectClipPath(RGN_AND));  // the path is used up
  dc.FillRect(0, 2, 8, 3);
  EXPECT_EQ(p.Rows(), (TRows{"##......", "....####", ".....##."}));
  dc.SelectClipRgn(nullptr);
  EXPECT_FALSE(dc.GetClipRgn().has_value());
}

TEST(GfxDC, PathsAnswerPointsTypesAndRegions) {
  TGfxDC dc;
  dc.SetArcDirection(AD_CLOCKWISE);
  EXPECT_TRUE(dc.BeginPath());
  dc.MoveToEx(0, 3);
  dc.LineTo(10, 3);
  dc.Rectangle(0, 0, 4, 4);
  dc.LineTo(2, 9);  // after a closed figure a line starts from the current position again
  dc.EndPath();
  std::vector<TGdiPoint> pts;
  std::vector<uint8_t> types;
  ASSERT_TRUE(dc.GetPath(pts, types));
  EXPECT_EQ(pts, (std::vector<TGdiPoint>{{0, 3}, {10, 3}, {0, 0}, {3, 0}, {3, 3}, {0, 3}, {10, 3}, {2, 9}}));
  EXPECT_EQ(types, (std::vector<uint8_t>{PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO, PT_LINETO,
                                         PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO}));

  dc.BeginPath();
  dc.Ellipse(0, 0, 11, 7);
  dc.EndPath();
  ASSERT_TRUE(dc.GetPath(pts, types));
  ASSERT_EQ(pts.size(), 13u);
  EXPECT_EQ(types[0], PT_MOVETO);
  EXPECT_EQ(types[12], PT_BEZIERTO | PT_CLOSEFIGURE);
  EXPECT_EQ(pts[0], (TGdiPoint{10, 3}));
  EXPECT_EQ(pts[3], (TGdiPoint{5, 6}));  // clockwise: down first
  const std::optional<TGfxRegion> rgn = dc.PathToRegion();
  ASSERT_TRUE(rgn.has_value());
  EXPECT_TRUE(rgn->Contains(5, 3));
  EXPECT_FALSE(rgn->Contains(0, 0));
  EXPECT_FALSE(dc.GetPath(pts, types));

  // Arcs keep their direction: a quarter from the right to the bottom, clockwise, ends at the bottom.
  dc.BeginPath();
  dc.Arc(0, 0, 21, 21, 20, 10, 10, 20);
  dc.EndPath();
  ASSERT_TRUE(dc.GetPath(pts, types));
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts.front(), (TGdiPoint{20, 10}));
  EXPECT_EQ(pts.back(), (TGdiPoint{10, 20}));
  // AngleArc turns counter-clockwise for a positive sweep and starts with a line from the current position.
  dc.BeginPath();
  dc.MoveToEx(0, 0);
  dc.AngleArc(10, 10, 5, 0, 90);
  dc.EndPath();
  ASSERT_TRUE(dc.GetPath(pts, types));
  EXPECT_EQ(pts[1], (TGdiPoint{15, 10}));
  EXPECT_EQ(pts.back(), (TGdiPoint{10, 5}));
  EXPECT_EQ(dc.GetCurrentPosition(), (TGdiPoint{10, 5}));
  // A badly formed list is refused whole.
  dc.BeginPath();
  EXPECT_FALSE(dc.PolyDraw({{0, 0}, {1, 1}}, {PT_MOVETO, PT_BEZIERTO}));
  EXPECT_TRUE(dc.PolyDraw({{0, 0}, {4, 0}, {4, 4}}, {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}));
  dc.EndPath();
  ASSERT_TRUE(dc.GetPath(pts, types));
  EXPECT_EQ(pts.size(), 3u);
}

TEST(GfxDC, RegionsCombineByPixels) {
  const std::vector<TGdiPoint> tri{{0, 0}, {8, 0}, {0, 8}};
  const std::vector<uint8_t> types{PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  TGfxRegion r = PolygonRegion(tri, types, false);
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_TRUE(r.Contains(6, 0));
  EXPECT_FALSE(r.Contains(7, 1));
  EXPECT_EQ(r.Bounds().Left, 0);
  EXPECT_EQ(r.Combine(TGfxRegion(TGfxRect{0, 0, 2, 2}), RGN_AND), SIMPLEREGION);
  EXPECT_EQ(r.Combine(TGfxRegion(TGfxRect{4, 4, 6, 6}), RGN_OR), COMPLEXREGION);
  EXPECT_EQ(r.Combine(TGfxRegion(TGfxRect{9, 9, 10, 10}), RGN_AND), NULLREGION);
  EXPECT_EQ(r.Combine(TGfxRegion(), 7), RGN_ERROR);
  // A figure of points far beyond any surface stays bounded.
  const TGfxRegion huge = PolygonRegion({{-2000000000, 0}, {2000000000, 0}, {0, 5}}, types, true);
  EXPECT_TRUE(huge.Contains(0, 1));
}

TEST(GfxDC, GeometricPensGradientsAndPatterns) {
  TPicture p(10, 6);
  TGfxDC dc(p.Target);
  TGdiPen pen;
  pen.Color = kRed;
  pen.Width = 3;
  pen.Cap = gecFlat;
  dc.SelectPen(pen);
  dc.MoveToEx(1, 2);
  dc.LineTo(6, 2);
  EXPECT_EQ(p.Rows(), (TRows{"..........", ".#####....", ".#####....", ".#####....", "..........", ".........."}));
  TPicture g(4, 1);
  TGfxDC gdc(g.Target);
  ASSERT_TRUE(gdc.GradientFillRect({0, 0, 0, 0, 0, 0}, {4, 1, 0xFF00, 0, 0, 0}, false));
  EXPECT_EQ(g.Surface.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(g.Surface.Pixel(3, 0), 0xFFFF0000u);
  TGfxSurface tile(2, 1);
  tile.SetPixel(0, 0, 0xFF0000FF);
  TPicture t(4, 1);
  TGfxDC tdc(t.Target);
  tdc.SelectNullPen();
  tdc.SelectPatternBrush(&tile);
  tdc.Rectangle(0, 0, 5, 2);
  EXPECT_EQ(t.Rows(), (TRows{"#.#."}));
  EXPECT_EQ(tdc.GetDeviceCaps(SHADEBLENDCAPS) & SB_CONST_ALPHA, SB_CONST_ALPHA);
  EXPECT_EQ(TGfxDC().GetDeviceCaps(SHADEBLENDCAPS), 0);
}

TEST(GfxDC, BlitsCopyScrollAndScale) {
  TPicture p(4, 2);
  TGfxSurface src(2, 1);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 0, 0x800000FF);  // premultiplied half-transparent blue
  TGfxDC dc(p.Target);
  ASSERT_TRUE(dc.BitBlt(1, 0, 2, 1, src, 0, 0));
  EXPECT_EQ(p.Surface.Pixel(1, 0), kRed);
  EXPECT_EQ(p.Surface.Pixel(2, 0), 0x800000FFu);  // copied, not blended
  // Within its own surface a blit moves the pixels (a scroll).
  ASSERT_TRUE(dc.BitBlt(0, 1, 4, 1, p.Surface, 0, 0));
  EXPECT_EQ(p.Surface.Pixel(1, 1), kRed);
  TPicture big(4, 4);
  TGfxDC bdc(big.Target);
  TGfxSurface one(1, 1);
  one.Fill(one.Bounds(), kRed);
  ASSERT_TRUE(bdc.StretchBlt(0, 0, 4, 4, one, one.Bounds()));
  EXPECT_EQ(big.Surface.Pixel(3, 3), kRed);
  EXPECT_FALSE(bdc.StretchBlt(0, 0, 4, 4, one, TGfxRect{0, 0, 2, 1}));
}

// Source offsets and rectangles anywhere in the integer range are answered without overflow: nothing of the
// source lies there, so nothing is copied.
TEST(GfxDC, BlitsFromSourcesAtTheEndsOfTheIntegerRangeCopyNothing) {
  TPicture p(4, 2);
  TGfxDC dc(p.Target);
  TGfxSurface src(4, 4);
  src.Fill(src.Bounds(), kRed);
  EXPECT_TRUE(dc.BitBlt(0, 0, 4, 2, src, INT32_MIN, 0));
  EXPECT_TRUE(dc.BitBlt(0, 0, 4, 2, src, 0, INT32_MAX));
  EXPECT_FALSE(dc.StretchBlt(0, 0, 4, 2, src, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(p.Rows(), (std::vector<std::string>{"....", "...."}));
  // A source partly outside copies the part that exists.
  EXPECT_TRUE(dc.BitBlt(0, 0, 4, 1, src, -2, 0));
  EXPECT_EQ(p.Rows(), (std::vector<std::string>{"..##", "...."}));
}

TEST(GfxDC, HugeGeometryCostsOnlyWhatCanBeSeen) {
  TPicture p(12, 4);
  TGfxDC dc(p.Target);
  // A line across eight million pixels lights the visible row whole.
  dc.MoveToEx(-4000000, 1);
  dc.LineTo(4000000, 1);
  EXPECT_EQ(p.Rows()[1], "############");
  // A clip path far larger than the picture clips to what it covers of it.
  dc.BeginPath();
  dc.PolyDraw({{-4000000, -4000000}, {4000000, -4000000}, {0, 4000000}},
              {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE});
  dc.EndPath();
  EXPECT_TRUE(dc.SelectClipPath(RGN_AND));
  EXPECT_EQ(dc.GetClipRgn()->Bounds().Right, 12);
  dc.FillRect(0, 3, 12, 4);
  EXPECT_EQ(p.Rows()[3], "############");
  // Rectangles beyond the range of device coordinates are pulled in to it, not refused.
  TPicture q(4, 2);
  TGfxDC qdc(q.Target);
  qdc.SetGraphicsMode(GM_ADVANCED);
  qdc.SetWorldTransform(TGfxMatrix::Scaling(1000, 1));
  EXPECT_EQ(qdc.IntersectClipRect(-2000000000, 0, 2000000000, 1), SIMPLEREGION);
  EXPECT_TRUE(qdc.FillRect(-2000000000, 0, 2000000000, 2));
  EXPECT_EQ(q.Rows(), (std::vector<std::string>{"####", "...."}));
}

// A region's cost follows the rows where its spans change, not every row it covers: a comb of n upright teeth,
// each n hundred pixels tall, is n rectangles, and scanning it row by row would cost n squared.
TEST(GfxDC, RegionOfTallUprightEdgesCostsWhatItsSpansChange) {
  auto comb = [](Integer n) {
    std::vector<TGdiPoint> pts;
    std::vector<uint8_t> types;
    const int32_t h = int32_t(n) * 100;
    for (int32_t i = 0; i < int32_t(n); ++i) {
      pts.insert(pts.end(), {{i * 10, 0}, {i * 10, h}, {i * 10 + 5, h}, {i * 10 + 5, 0}});
    }
    for (size_t i = 0; i < pts.size(); ++i) types.push_back(i ? PT_LINETO : PT_MOVETO);
    types.back() |= PT_CLOSEFIGURE;
    // Repeated, so that the time measured is well above the clock's noise.
    for (int i = 0; i < 30; ++i) PolygonRegion(pts, types, false);
    const TGfxRegion r = PolygonRegion(pts, types, false);
    EXPECT_EQ(r.Rects().size(), size_t(n));
    EXPECT_EQ(r.Bounds().Right, int32_t(n - 1) * 10 + 5);
    EXPECT_EQ(r.Bounds().Bottom, h);
  };
  EXPECT_LT(test_cost::GrowthAtFourTimes(comb, 100), 9.0);
}

// Regions agree pixel for pixel with a direct test of each pixel centre (inside when the centre lies on or right of
// a left edge and left of a right edge), for random self-crossing polygons by both fill rules, tall ones included
// so that the rows a scan skips are checked too.
TEST(GfxDC, RegionsMatchAPixelCentreTestOfRandomPolygons) {
  uint32_t seed = 12345;
  auto next = [&](int32_t Range) {
    seed = seed * 1103515245u + 12345u;
    return int32_t((seed >> 8) % uint32_t(Range));
  };
  for (int round = 0; round < 200; ++round) {
    const int32_t h = round % 2 ? 40 : 400;
    std::vector<TGdiPoint> pts;
    std::vector<uint8_t> types;
    const int n = 3 + next(10);
    for (int i = 0; i < n; ++i) {
      pts.push_back({next(41), next(h + 1)});
      types.push_back(i ? PT_LINETO : PT_MOVETO);
    }
    for (const bool winding : {false, true}) {
      const TGfxRegion r = PolygonRegion(pts, types, winding);
      for (int32_t y = -1; y <= h + 1; ++y) {
        const double cy = y + 0.5;
        for (int32_t x = -1; x <= 42; ++x) {
          const double cx = x + 0.5;
          int wind = 0;
          for (int i = 0; i < n; ++i) {
            const TGdiPoint a = pts[size_t(i)], b = pts[size_t((i + 1) % n)];
            if (a.Y == b.Y) continue;
            const TGdiPoint lo = a.Y < b.Y ? a : b, hi = a.Y < b.Y ? b : a;
            if (cy < lo.Y || cy >= hi.Y) continue;
            const double at = lo.X + (cy - lo.Y) * (double(hi.X) - lo.X) / (double(hi.Y) - lo.Y);
            if (at <= cx) wind += winding ? (a.Y < b.Y ? 1 : -1) : 1;
          }
          const bool inside = winding ? wind != 0 : (wind & 1) != 0;
          ASSERT_EQ(r.Contains(x, y), inside) << "round " << round << " winding " << winding << " at " << x << ','
                                              << y;
        }
      }
    }
  }
}

TEST(GfxDC, TraceNamesEachCallWithItsIntegers) {
  TPicture p;
  TGfxDC dc(p.Target);
  std::vector<std::string> trace;
  dc.SetTrace(&trace);
  dc.SaveDC();
  dc.MoveToEx(10, 5);
  dc.LineTo(21, 5);
  dc.IntersectClipRect(0, 0, 4, 4);
  dc.RestoreDC(-1);
  EXPECT_EQ(trace, (std::vector<std::string>{"SaveDC 1", "MoveToEx 10 5", "LineTo 21 5", "IntersectClipRect 0 0 4 4",
                                             "RestoreDC -1"}));
}

TEST(GfxDC, TextMetricsFollowTheTables) {
  const TGfxFontRef font = TGfxFont::Create("Liberation Sans", false, false, 1000);
  ASSERT_TRUE(font);
  TGdiTextMetrics tm;
  ASSERT_TRUE(GdiTextMetricsOf(*font->PrimaryFace(), 1000, tm));
  // Liberation Sans: 2048 units, winAscent 1854, winDescent 434, hhea 1854 / -434 / 67.
  EXPECT_EQ(tm.tmAscent, 905);
  EXPECT_EQ(tm.tmDescent, 212);
  EXPECT_EQ(tm.tmExternalLeading, 33);
  EXPECT_FALSE(tm.FixedPitch);
  EXPECT_EQ(GdiTextExtent(*font->PrimaryFace(), 1000, u"ii"), 2 * GdiTextExtent(*font->PrimaryFace(), 1000, u"i"));
}

}  // namespace
}  // namespace ht::gfx
