// The svg element: its intrinsic size from width, height and viewBox, the user space it paints its content in and
// maps points back from, and its lazy content.
#include <cmath>

#include <gtest/gtest.h>

#include "canvas/testing/canvas_notation.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::TSvgDocument;

TEST(SvgElement, IntrinsicSizeAndRatiosFollowWidthHeightAndViewBox) {
  struct TCase {
    const char16_t* Markup;
    Single W, H;
    Double VX, VY;
  };
  const TCase cases[] = {
      {u"<svg id=s width=14 height=14>", 14, 14, 1, 1},
      {u"<svg id=s>", 300, 150, 1, 1},
      {u"<svg id=s width=16 height=16 viewBox='0 -20 512 492'>", 16, 16, 0.03125, 0.03125},
      {u"<svg id=s width=16 height=16 viewBox='0 -20 512 492' preserveAspectRatio=none>", 16, 16, 0.03125,
       16.0 / 492},
      {u"<svg id=s width=200 viewBox='0 0 100 50'>", 200, 100, 2, 2},
      {u"<svg id=s height=100 viewBox='0 0 100 50'>", 200, 100, 2, 2},
      // Neither size: inline content spans its container, block content takes the viewBox's own size.
      {u"<div style='width:400px'><svg id=s viewBox='0 0 100 50'></svg></div>", 400, 200, 4, 4},
      {u"<svg id=s style='display:block' viewBox='0,0,100,50'>", 100, 50, 1, 1},
      {u"<svg id=s width=100 height=50 viewBox='0 0 10 10'>", 100, 50, 5, 5},
      {u"<svg id=s width=100 height=50 viewBox='0 0 10 10' preserveAspectRatio='xMinYMin slice'>", 100, 50, 10, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Markup));
    TSvgDocument d(c.Markup);
    auto* s = d.As<TSVGElement>(u"s");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->InnerWidth, c.W);
    EXPECT_FLOAT_EQ(s->InnerHeight, c.H);
    EXPECT_NEAR(s->VXRatio, c.VX, 1e-6);
    EXPECT_NEAR(s->VYRatio, c.VY, 1e-6);
  }
}

TEST(SvgElement, ViewBoxMapsUserSpaceCentredInTheBoxAndPointsMapBack) {
  TSvgDocument d(u"<div style='height:30px'></div><svg id=s width=16 height=16 viewBox='0 -20 512 492'>"
                 u"<rect id=r x=0 y=-20 width=100 height=100 fill=red /></svg>");
  auto* s = d.As<TSVGElement>(u"s");
  Single dx = -1, dy = -1;
  s->ViewBoxOffsets(dx, dy);
  EXPECT_FLOAT_EQ(dx, 0);
  EXPECT_FLOAT_EQ(dy, 0.3125f);
  // Painted: clipped to the box, then user space moved, scaled and placed at the content box.
  const TRectF inner = s->InnerRect();
  const Single left = s->RealLeft() + inner.Left, top = s->RealTop() + inner.Top;
  const std::vector<std::string> m = Calls(d.First, "MatrixTransform");
  ASSERT_EQ(m.size(), 1u);
  THtMatrixData expected;
  expected.Translate(0, 20);
  expected.Scale(0.03125f, 0.03125f);
  expected.Translate(left, top + 0.3125f);
  const TPointF origin = expected.TransformPoint(TPointF{0, -20});
  EXPECT_NEAR(origin.X, left, 1e-4);
  EXPECT_NEAR(origin.Y, top + 0.3125f, 1e-4);
  // The inverse mapping takes a page point back to the user-space point drawn there.
  for (const TPointF user : {TPointF{0, -20}, TPointF{256, 226}, TPointF{512, 472}}) {
    TPointF p = expected.TransformPoint(user);
    s->InverseTransformPoint(p);
    EXPECT_NEAR(p.X, user.X, 1e-2);
    EXPECT_NEAR(p.Y, user.Y, 1e-2);
  }
  // A point the rect was drawn at hits it once mapped into user space, wherever the svg sits on the page.
  TPointF page = expected.TransformPoint(TPointF{50, 30});
  s->InverseTransformPoint(page);
  EXPECT_TRUE(d.Get(u"r")->HitTest(page.X, page.Y, false, false));
  TPointF away = expected.TransformPoint(TPointF{300, 300});
  s->InverseTransformPoint(away);
  EXPECT_FALSE(d.Get(u"r")->HitTest(away.X, away.Y, false, false));
}

TEST(SvgElement, ContentIsClippedToTheBox) {
  TSvgDocument d(u"<svg id=s width=20 height=10><rect x=-100 y=-100 width=1000 height=1000 fill=red /></svg>");
  auto* s = d.As<TSVGElement>(u"s");
  const std::vector<std::string> clips = Calls(d.First, "IntersectClip");
  ASSERT_EQ(clips.size(), 1u);
  const TRectF inner = s->InnerRect();
  // The svg stands on the baseline of its line, below the top by the strut's ascent less its height: the clip
  // follows it there, in fractions of a pixel as the log writes them.
  String box;
  WriteRectF(box, TRectF{inner.Left, s->RealTop() + inner.Top, inner.Right, s->RealTop() + inner.Bottom});
  EXPECT_EQ(clips[0], "IntersectClip " + Utf16ToUtf8(box));
}

TEST(SvgElement, ContentOutOfViewIsNeitherStyledNorBoxedUntilItShows) {
  TSvgDocument d(u"<div style='height:2000px'></div><svg id=s width=10 height=10><rect id=r width=5 height=5 /></svg>");
  auto* s = d.As<TSVGElement>(u"s");
  EXPECT_FALSE(s->ChildrenBoxed);
  EXPECT_FALSE(d.Get(u"r")->StyleCalculated());
  EXPECT_TRUE(Calls(d.First, "FillRectangle").empty());
  // Restyling the document leaves the content alone while it was never painted.
  d.Doc->RecalcStyles();
  EXPECT_FALSE(d.Get(u"r")->StyleCalculated());
}

TEST(SvgElement, OnlyAnSvgInsideAShapeOrGroupIsNested) {
  TSvgDocument d(u"<svg><g><svg id=inner x=5 y=6 width=10 height=10><rect width=2 height=2 /></svg></g>"
                 u"<svg id=direct width=10 height=10></svg></svg>");
  EXPECT_TRUE(d.As<TSVGElement>(u"inner")->Nested);
  EXPECT_FALSE(d.As<TSVGElement>(u"direct")->Nested);
  // A nested svg places itself at its x and y in its parent's user space.
  EXPECT_FLOAT_EQ(d.Get(u"inner")->OuterRect.Left, 5);
  EXPECT_FLOAT_EQ(d.Get(u"inner")->OuterRect.Top, 6);
}

TEST(SvgElement, StatisticsCountShapesPathsPolygonsAndPoints) {
  TSvgDocument d(u"<svg id=s><g><rect width=1 height=1 /><path d='M0 0 L10 0 L10 10 z' /></g>"
                 u"<polygon points='0,0 5,0 5,5' /><polyline points='0,0 1,1' /></svg>");
  TSVGStats stats;
  stats.Primitives = 99;
  d.As<TSVGElement>(u"s")->GetStats(stats);
  EXPECT_EQ(stats.Primitives, 5);
  EXPECT_EQ(stats.Paths, 1);
  EXPECT_EQ(stats.Polygons, 2);
  EXPECT_EQ(stats.Texts, 0);
  EXPECT_GT(stats.Points, 8);
}

TEST(SvgElement, AResizeWritesTheWidthAndHeightAttributes) {
  TSvgDocument d(u"<svg id=s width=10 height=10></svg>");
  TElement* s = d.Get(u"s");
  d.Doc->SizingElement = s;
  s->SetUserWidth(40);
  s->SetUserHeight(30);
  s->ApplyUserSize();
  EXPECT_EQ(s->GetAttribute(u"width"), u"40");
  EXPECT_EQ(s->GetAttribute(u"height"), u"30");
}

}  // namespace
}  // namespace ht
