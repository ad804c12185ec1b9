#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/gfx_path.h"

namespace ht::gfx {
namespace {

TEST(GfxPath, LinesConnectToTheOpenFigureWithoutRepeatingItsLastPoint) {
  TGfxPath p;
  p.AddLine(0, 0, 10, 0);
  p.AddLine(10, 0, 10, 10);  // starts where the figure ends: no extra point
  p.AddLine(20, 20, 30, 30);  // starts elsewhere: a connecting line
  ASSERT_EQ(p.PointCount(), 5u);
  EXPECT_EQ(p.Types()[0], gptStart);
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(p.Types()[i], gptLine);
  p.StartFigure();
  p.AddLine(40, 40, 50, 50);
  EXPECT_EQ(p.Types()[5], gptStart);
  p.CloseFigure();
  EXPECT_EQ(p.Types()[6], gptLine | gptCloseSubpath);
  EXPECT_FALSE(p.HasOpenFigure());
}

TEST(GfxPath, RectanglesAndEllipsesAreClosedFiguresOfTheirOwn) {
  TGfxPath p;
  p.AddLine(0, 0, 5, 5);
  p.AddRectangle({1, 2, 3, 4});
  ASSERT_EQ(p.PointCount(), 6u);
  EXPECT_EQ(p.Types()[2], gptStart);
  EXPECT_EQ(p.Types()[5], gptLine | gptCloseSubpath);
  p.AddEllipse(0, 0, 20, 10);
  EXPECT_EQ(p.PointCount(), 6u + 13u);
  EXPECT_EQ(p.Types()[6], gptStart);
  EXPECT_FLOAT_EQ(p.Points()[6].X, 20);  // starts at the right end of the axis
  EXPECT_FLOAT_EQ(p.Points()[6].Y, 5);
}

// Arc angles are polar: the end point of a 45-degree sweep on a wide ellipse lies on the 45-degree diagonal.
TEST(GfxPath, ArcAnglesAreDirectionsFromTheCentre) {
  const struct {
    float Start, Sweep, X, Y;
  } cases[] = {
      {0, 90, 100, 100},   // bottom of the ellipse (y down)
      {0, 180, 0, 50},     // left end
      {90, -90, 200, 50},  // back to the right end
      {0, 45, 0, 0},       // on the diagonal: checked below
  };
  for (const auto& c : cases) {
    TGfxPath p;
    p.AddArc(0, 0, 200, 100, c.Start, c.Sweep);
    TGfxPointF last;
    ASSERT_TRUE(p.GetLastPoint(last));
    if (c.Sweep == 45) {
      EXPECT_NEAR(last.X - 100, last.Y - 50, 1e-3);
      EXPECT_NEAR(std::pow((last.X - 100) / 100, 2) + std::pow((last.Y - 50) / 50, 2), 1.0, 1e-5);
    } else {
      EXPECT_NEAR(last.X, c.X, 1e-3) << c.Start << " " << c.Sweep;
      EXPECT_NEAR(last.Y, c.Y, 1e-3) << c.Start << " " << c.Sweep;
    }
  }
  TGfxPath full;
  full.AddArc(0, 0, 10, 10, 30, 720);  // more than a turn: one turn
  EXPECT_EQ(full.PointCount(), 13u);
  TGfxPath bad;
  bad.AddArc(0, 0, NAN, 10, 0, 90);
  EXPECT_EQ(bad.PointCount(), 0u);
}

TEST(GfxPath, AddPathConnectsOnlyWhenAsked) {
  TGfxPath a, b;
  a.AddLine(0, 0, 10, 0);
  b.AddLine(20, 0, 30, 0);
  TGfxPath joined(a), separate(a);
  joined.AddPath(b, true);
  separate.AddPath(b, false);
  EXPECT_EQ(joined.Types()[2], gptLine);
  EXPECT_EQ(separate.Types()[2], gptStart);
}

TEST(GfxPath, VisibilityFollowsLaterChangesAndTheFillMode) {
  TGfxPath p;
  p.AddRectangle({0, 0, 10, 10});
  EXPECT_TRUE(p.IsVisible(5, 5));
  EXPECT_FALSE(p.IsVisible(25, 5));
  p.AddRectangle({20, 0, 10, 10});  // the test after a change sees the new figure
  EXPECT_TRUE(p.IsVisible(25, 5));
  // A rectangle inside another, drawn the same way round: a hole with alternate, filled with winding.
  TGfxPath nested;
  nested.AddRectangle({0, 0, 10, 10});
  nested.AddRectangle({3, 3, 4, 4});
  EXPECT_FALSE(nested.IsVisible(5, 5));
  nested.SetFillMode(gfmWinding);
  EXPECT_TRUE(nested.IsVisible(5, 5));
  // Curves count by their outline, not their control points.
  TGfxPath circle;
  circle.AddEllipse(0, 0, 10, 10);
  EXPECT_TRUE(circle.IsVisible(5, 5));
  EXPECT_FALSE(circle.IsVisible(0.5f, 0.5f));
  circle.Reset();
  EXPECT_FALSE(circle.IsVisible(5, 5));
}

TEST(GfxPath, BoundsAndTransform) {
  TGfxPath p;
  p.AddRectangle({1, 2, 3, 4});
  const TGfxRectF b = p.GetBounds();
  EXPECT_FLOAT_EQ(b.X, 1);
  EXPECT_FLOAT_EQ(b.Height, 4);
  const TGfxMatrix m = TGfxMatrix::Scaling(2, 3);
  const TGfxRectF t = p.GetBounds(&m);
  EXPECT_FLOAT_EQ(t.X, 2);
  EXPECT_FLOAT_EQ(t.Height, 12);
  p.Transform(TGfxMatrix::Translation(10, 0));
  EXPECT_FLOAT_EQ(p.GetBounds().X, 11);
  EXPECT_TRUE(p.IsVisible(12, 3));
  EXPECT_FLOAT_EQ(TGfxPath().GetBounds().Width, 0);
}

}  // namespace
}  // namespace ht::gfx
