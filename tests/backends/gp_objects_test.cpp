/*
 * Checks the path, brush and pen objects of the GDI+ back-end through the native objects they
 * carry in Path, Brush and Pen. Each case builds its objects directly, calls drawing methods or
 * setters, then reads the native side, so no canvas or scene is needed. A path holds two
 * descriptions at once: the native points, and a portable form seen through AsString and
 * CustomPath. Since exact point counts, point types and pen values are asserted, a change in how
 * calls are passed on to the native side shows up here.
 */
#include <gtest/gtest.h>

#include "backends/gp_objects.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(GPPath, AZeroLengthLineIsAMoveAndTheNextLineStartsThere) {
  THtPathGP p(false);
  // With both ends at (5, 5) the native path stays empty and LastIsMoveTo marks the position as
  // pending. LineTo then emits that start together with its own end, which makes two points.
  p.AddLine(5, 5, 5, 5);
  EXPECT_EQ(p.Path.PointCount(), 0u);
  EXPECT_TRUE(p.LastIsMoveTo);
  p.LineTo(10, 5);
  ASSERT_EQ(p.Path.PointCount(), 2u);
  EXPECT_FLOAT_EQ(p.Path.Points()[0].X, 5);
  EXPECT_FLOAT_EQ(p.Path.Points()[1].X, 10);
}

TEST(GPPath, MoveToAddsNoPointUntilALineIsDrawnFromIt) {
  THtPathGP p(false);
  p.MoveTo(1, 2);
  EXPECT_EQ(p.Path.PointCount(), 0u);
  p.LineTo(3, 4);
  p.LineTo(5, 6);  // continues from the native path's last point
  ASSERT_EQ(p.Path.PointCount(), 3u);
  EXPECT_FLOAT_EQ(p.Path.Points()[0].Y, 2);
  EXPECT_FLOAT_EQ(p.Path.Points()[2].Y, 6);
  p.MoveTo(20, 20);  // a move inside a figure starts a new one
  p.LineTo(30, 20);
  // Points 0 to 2 belong to the first figure, so index 3 is (20, 20), emitted once the line to
  // (30, 20) needed it.
  EXPECT_EQ(p.Path.Types()[3], gfx::gptStart);
}

TEST(GPPath, RectanglesSitHalfAPixelOffNativelyButNotInThePortablePath) {
  THtPathGP p(false);
  p.AddRectangle(0, 0, 10, 10);
  EXPECT_FLOAT_EQ(p.Path.Points()[0].X, -0.5f);
  EXPECT_FLOAT_EQ(p.Path.Points()[0].Y, -0.5f);
  EXPECT_EQ(p.AsString(), u"M0 0h10 v10 h-10 z");
  TRectF b;
  p.GetBounds(b, nullptr);
  // The bounds are shifted as the native points are: the right edge is 10 - 0.5 = 9.5, and the
  // width stays 10.
  EXPECT_FLOAT_EQ(b.Left, -0.5f);
  EXPECT_FLOAT_EQ(b.Right, 9.5f);
}

// The hit test follows the path as it is now, also after it grew (the region is not kept from the first test).
TEST(GPPath, HitTestsFollowLaterChanges) {
  THtPathGP p(false);
  p.AddRectangle(0, 0, 10, 10);
  EXPECT_TRUE(p.IsVisible(5, 5));
  EXPECT_FALSE(p.IsVisible(25, 5));
  p.AddRectangle(20, 0, 10, 10);
  EXPECT_TRUE(p.IsVisible(25, 5));
  p.Clear();
  EXPECT_FALSE(p.IsVisible(5, 5));
}

TEST(GPPath, CurvesStartAtTheCurrentPointAndCloningCopiesBothPaths) {
  THtPathGP p(false);
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.AddBeziers({{10, 5}, {5, 10}, {0, 10}});
  // The line gives two points and the curve three more. Its start, (10, 0), is already the last
  // point and must not be added twice, so index 2 is the first control point.
  ASSERT_EQ(p.Path.PointCount(), 5u);
  EXPECT_EQ(p.Path.Types()[2], gfx::gptBezier);
  p.AddBeziers({});
  EXPECT_EQ(p.Path.PointCount(), 5u);
  const auto copy = p.Clone();
  auto* gp = As<THtPathGP>(copy.get());
  EXPECT_EQ(gp->Path.PointCount(), 5u);
  EXPECT_EQ(gp->AsString(), p.AsString());
  p.SetFillModeWinding(true);
  EXPECT_TRUE(p.GetFillModeWinding());
  EXPECT_EQ(p.Path.FillMode(), gfx::gfmWinding);
}

TEST(GPPath, RoundRectanglesCloseTheNativeFigureAndPathsAppendConnected) {
  THtPathGP p(false);
  p.AddRoundRect(0, 0, 20, 10, 3, 3);
  EXPECT_FALSE(p.Path.HasOpenFigure());
  THtPathGP a(false), b(false);
  a.MoveTo(0, 0);
  a.LineTo(10, 0);
  b.MoveTo(20, 0);
  b.LineTo(30, 0);
  a.AddPath(b);
  // Index 2 is the first point of b, (20, 0). As a line point instead of a start it joins the two
  // figures across the gap from (10, 0).
  EXPECT_EQ(a.Path.Types()[2], gfx::gptLine);
  EXPECT_EQ(a.CustomPath()->Count(), 4);  // both moves and both lines
}

TEST(GPBrush, NativeBrushesFollowTheBaseBrush) {
  THtBrushGP solid(0xFF112233);
  ASSERT_TRUE(solid.Brush);
  solid.SetColor(0x80FFFFFF);
  EXPECT_EQ(solid.Brush->Color, 0x80FFFFFFu);
  // A fill rectangle without width or height still gets a one-pixel gradient rectangle.
  THtBrushGP linear(TRectF{0, 0, 10, 10}, 0xFFFF0000, 0xFF0000FF, 180, TRectF{5, 5, 5, 30});
  ASSERT_TRUE(linear.Brush);
  EXPECT_EQ(linear.Brush->Kind, gfx::gbkLinearGradient);
  EXPECT_FLOAT_EQ(linear.Brush->Rect.Width, 1);
  // The height comes from the fill rectangle, 30 - 5 = 25, and not from the 10 x 10 rectangle
  // passed first.
  EXPECT_FLOAT_EQ(linear.Brush->Rect.Height, 25);
  EXPECT_FLOAT_EQ(linear.Brush->Angle, 90);  // CSS 180 (downwards) is 90 natively
  // The given stops end at 0.5, so the native brush gets a third one at 1 that repeats the last
  // colour.
  linear.SetGradientColors({0, 0.5f}, {0xFFFF0000, 0xFF00FF00});
  ASSERT_EQ(linear.Brush->Stops.size(), 3u);
  EXPECT_FLOAT_EQ(linear.Brush->Stops[2].Position, 1);
  EXPECT_EQ(linear.Brush->Stops[2].Color, 0xFF00FF00u);
  THtBrushGP radial(0, 0, 5, 5, 5, 5, 5, THtMatrixData());
  // A radial gradient has no native brush, so code that uses Brush must test it first.
  EXPECT_FALSE(radial.Brush);
  const auto clone = linear.Clone();
  ASSERT_TRUE(As<THtBrushGP>(clone.get())->Brush);
  EXPECT_EQ(As<THtBrushGP>(clone.get())->Brush->Stops.size(), 3u);
}

TEST(GPPen, NativePensFollowEverySetter) {
  THtPenGP p(0xFF000000, 2);
  EXPECT_FLOAT_EQ(p.Pen.MiterLimit, 5);
  EXPECT_FLOAT_EQ(p.Pen.Width, 2);
  p.SetColor(0xFF00FF00);
  p.SetWidth(3);
  p.SetStyle(hpsDashDot);
  p.SetLineJoin(ljRound);
  p.SetLineCap(lcSquare);
  p.SetDashOffset(1.5f);
  p.SetAlignInset(true);
  EXPECT_EQ(p.Pen.Color, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(p.Pen.Width, 3);
  EXPECT_EQ(p.Pen.DashStyle, gfx::gdsDashDot);
  EXPECT_EQ(p.Pen.LineJoin, gfx::gljRound);
  EXPECT_EQ(p.Pen.StartCap, gfx::glcSquare);
  EXPECT_EQ(p.Pen.EndCap, gfx::glcSquare);
  // The square cap goes to both line ends, while the dashes keep flat ends.
  EXPECT_EQ(p.Pen.DashCap, gfx::glcFlat);
  EXPECT_FLOAT_EQ(p.Pen.DashOffset, 1.5f);
  EXPECT_TRUE(p.GetAlignInset());
  p.SetAlignInset(false);
  EXPECT_FALSE(p.AlignInset());
  p.SetStyle(hpsClear);  // draws nothing
  // A clear pen and a custom dash array share gdsCustom; the empty pattern is what tells them
  // apart.
  EXPECT_EQ(p.Pen.DashStyle, gfx::gdsCustom);
  EXPECT_TRUE(p.Pen.DashPattern.empty());
  // A custom dash array drives the graphics pen, in pen widths; an empty one gives the style's dashes back.
  p.SetStyle(hpsDash);
  p.SetDashes({6, 3});
  EXPECT_EQ(p.Pen.DashStyle, gfx::gdsCustom);
  // The pen is 3 wide by now, so lengths of 6 and 3 become 6 / 3 = 2 and 3 / 3 = 1.
  EXPECT_EQ(p.Pen.DashPattern, (std::vector<float>{2, 1}));
  p.SetDashes({});
  EXPECT_EQ(p.Pen.DashStyle, gfx::gdsDash);
  EXPECT_TRUE(p.Pen.DashPattern.empty());
}

}  // namespace
}  // namespace ht
