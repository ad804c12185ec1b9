// The shapes and groups: what they paint on the test canvas, their clip paths, and their hit tests in user space.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::StartsWith;
using testing::TSvgDocument;

// The drawing calls of a paint inside the svg box (after its clip and matrix), without the state calls.
std::vector<std::string> Drawing(const std::vector<std::string>& Lines) {
  std::vector<std::string> out;
  Boolean boxClip = false, boxMatrix = false;
  for (const std::string& l : Lines) {
    if (l == "SaveState" || l == "RestoreState") continue;
    if (!boxClip && StartsWith(l, "IntersectClip")) {
      boxClip = true;
      continue;
    }
    // The svg element's own mapping follows its clip at once (none when it is the identity).
    if (boxClip && !boxMatrix && out.empty() && StartsWith(l, "MatrixTransform")) {
      boxMatrix = true;
      continue;
    }
    out.push_back(l);
  }
  return out;
}

std::vector<std::string> Paint(const String& Content) {
  TSvgDocument d(u"<svg width=100 height=100>" + Content + u"</svg>");
  return Drawing(d.First);
}

TEST(SvgPaint, ShapesDrawWithTheirBrushAndPen) {
  struct TCase {
    const char16_t* Content;
    std::vector<std::string> Calls;
  };
  const TCase cases[] = {
      // A toolbar icon: crisp lines of windowtext, nothing filled, one stroke.
      {u"<path shape-rendering=crispEdges stroke=windowtext fill=none d='M0,3 h14 M0,6 h8' />",
       {"SetSmoothingMode 0", "DrawPath pen(#ff000000,1) path(\"M0 3h14 M0 6h8 \",FillModeWinding=1)",
        "SetSmoothingMode 1"}},
      // The same with the built-in black fill: open lines enclose nothing, so only the stroke shows.
      {u"<path shape-rendering=crispEdges stroke=windowtext d='M0,3 h14 M0,6 h8' />",
       {"SetSmoothingMode 0", "DrawPath pen(#ff000000,1) path(\"M0 3h14 M0 6h8 \",FillModeWinding=1)",
        "SetSmoothingMode 1"}},
      // A stroke repeating a solid fill of its colour is skipped.
      {u"<rect x=10 y=10 width=20 height=20 fill=red stroke=red />", {"FillRectangle brush(#ffff0000) 10 10 20 20"}},
      {u"<rect x=10 y=10 width=20 height=20 fill=red stroke=blue stroke-width=2 />",
       {"FillRectangle brush(#ffff0000) 10 10 20 20", "DrawRectangle pen(#ff0000ff,2) 10 10 20 20"}},
      // A rectangular path is drawn as a rectangle over the path's own bounds.
      {u"<path d='M0,0 h10 v10 h-10 z' fill=red stroke=blue stroke-width=4 />",
       {"SetSmoothingMode 1", "FillRectangle brush(#ffff0000) 0 0 10 10", "DrawRectangle pen(#ff0000ff,4) 0 0 10 10"}},
      // Corner radii read as plain numbers: "5px" is 0.
      {u"<rect width=20 height=20 rx=5px fill=red />", {"FillRectangle brush(#ffff0000) 0 0 20 20"}},
      {u"<rect width=20 height=20 rx=5 fill=red />", {"FillRoundRect brush(#ffff0000) 0,0,20,20 5 0"}},
      // Opacity counts twice in the fill (its own and the calculated one), once in the stroke.
      {u"<rect width=20 height=20 opacity=0.5 fill=red stroke=blue />",
       {"FillRectangle brush(#40ff0000) 0 0 20 20", "DrawRectangle pen(#800000ff,1) 0 0 20 20"}},
      // A declared width or opacity of 0 strokes nothing; an absent width strokes 1 pixel.
      {u"<rect width=20 height=20 fill=none stroke=blue stroke-width=0 />", {}},
      {u"<rect width=20 height=20 fill=none stroke=blue stroke-opacity=0 />", {}},
      {u"<rect width=20 height=20 fill=none stroke=blue />", {"DrawRectangle pen(#ff0000ff,1) 0 0 20 20"}},
      // Fill and stroke of none, and a fill that names a paint server (none yet), paint nothing.
      {u"<rect width=20 height=20 fill=none stroke=none />", {}},
      {u"<rect width=20 height=20 fill='url(#g)' />", {}},
      {u"<circle cx=50 cy=50 r=10 fill=green />", {"FillEllipse brush(#ff008000) 40 40 20 20"}},
      {u"<ellipse cx=50 cy=50 rx=20 ry=10 fill=none stroke=red />", {"DrawEllipse pen(#ffff0000,1) 30 40 40 20"}},
      {u"<line x1=1 y1=2 x2=30 y2=40 stroke=red stroke-width=3 />", {"DrawLine pen(#ffff0000,3) 1 2 30 40"}},
      {u"<line x1=1 y1=2 x2=30 y2=40 />", {}},
      {u"<polyline points='0,0 10,0 10,10' fill=none stroke=red />",
       {"SetSmoothingMode 1", "DrawPath pen(#ffff0000,1) path(\"M0 0h10 v10 \",FillModeWinding=1)"}},
      {u"<polygon points='0,0 10,0 10,10' fill=none stroke=red />",
       {"SetSmoothingMode 1", "DrawPath pen(#ffff0000,1) path(\"M0 0h10 v10 z\",FillModeWinding=1)"}},
      {u"<rect width=0 height=20 fill=red /><rect width=10 height=-5 fill=red />", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Content));
    EXPECT_EQ(Paint(c.Content), c.Calls);
  }
}

TEST(SvgPaint, BrokenPathDataDrawsWhatCameBeforeTheError) {
  TSvgDocument d(u"<svg width=100 height=100><path id=p d='M0 0 L10 0 L10 10 n 5 5' fill=none stroke=red />"
                 u"</svg>");
  const std::vector<std::string> paths = Calls(d.First, "DrawPath");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_NE(paths[0].find("M0 0h10 v10 "), std::string::npos) << paths[0];
  TSVGStats stats;
  d.As<TSVGPathElement>(u"p")->GetStats(stats);
  EXPECT_EQ(stats.Paths, 1);
  EXPECT_EQ(stats.Points, 3);
}

TEST(SvgPaint, AFlatteningTransformDrawsNothingAndLeavesTheCanvasBalanced) {
  TSvgDocument d(u"<svg width=100 height=100><rect width=20 height=20 fill=red transform='scale(0)' />"
                 u"<g transform='scale(0, 1)'><rect width=20 height=20 fill=blue /></g>"
                 u"<rect width=5 height=5 fill=green transform='translate(3,4)' /></svg>");
  const auto count = [&](const std::string& Op) { return std::count(d.First.begin(), d.First.end(), Op); };
  EXPECT_EQ(count("SaveState"), count("RestoreState"));
  EXPECT_TRUE(Calls(d.First, "FillRectangle").size() == 1);
  EXPECT_EQ(Calls(d.First, "FillRectangle")[0], "FillRectangle brush(#ff008000) 0 0 5 5");
}

TEST(SvgPaint, DashesReachThePen) {
  TSvgDocument d(u"<svg width=100 height=100><path d='M0 0 L50 50' stroke=red stroke-dasharray='4, 2' "
                 u"stroke-linecap=round stroke-linejoin=bevel /><path d='M0 0 L50 50' stroke=red "
                 u"stroke-dasharray='0 0' /></svg>");
  const std::vector<std::string> paths = Calls(d.First, "DrawPath");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0].find("pen(#ffff0000,1,LineJoin=ljBevel,LineCap=lcRound,Dashes=[4;2])"), std::string::npos)
      << paths[0];
  // A dash list that sums to nothing strokes solid.
  EXPECT_EQ(paths[1].find("Dashes"), std::string::npos) << paths[1];
}

TEST(SvgClip, ARectOrOnePathClipsAndAnUnknownIdDoesNot) {
  struct TCase {
    const char16_t* Content;
    std::string Clip;  // the clip before the filled shape; empty for none
  };
  const TCase cases[] = {
      {u"<clipPath id=c1><rect x=1 y=2 width=3 height=4 /></clipPath><rect width=9 height=9 fill=red clip-path='url(#c1)' />",
       "IntersectClip path(\"M1 2h3 v4 h-3 z\")"},
      {u"<clipPath id=c1><path d='M0 0 L8 0 L0 8 z' /></clipPath><rect width=9 height=9 fill=red clip-path='url(#c1)' />",
       "IntersectClip path(\"M0 0h8 l-8 8 z\",FillModeWinding=1)"},
      {u"<rect width=9 height=9 fill=red clip-path='url(#nothing)' />", ""},
      // Ellipses, circles and lines ignore their own clip path.
      {u"<clipPath id=c1><rect width=3 height=4 /></clipPath><circle r=5 cx=5 cy=5 fill=red clip-path='url(#c1)' />", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Content));
    const std::vector<std::string> lines = Paint(c.Content);
    std::vector<std::string> clips = Calls(lines, "IntersectClip");
    if (c.Clip.empty()) {
      EXPECT_TRUE(clips.empty());
    } else {
      ASSERT_EQ(clips.size(), 1u);
      EXPECT_EQ(clips[0], c.Clip);
    }
  }
}

TEST(SvgClip, ACircleInAClipPathClipsWithItsRadii) {
  const std::vector<std::string> lines =
      Paint(u"<clipPath id=c><circle cx=10 cy=10 r=5 /><rect width=2 height=2 /></clipPath>"
            u"<rect width=20 height=20 fill=red clip-path='url(#c)' />");
  const std::vector<std::string> clips = Calls(lines, "IntersectClip");
  ASSERT_EQ(clips.size(), 1u);
  // The ellipse of radius 5 round (10, 10) and the little square.
  EXPECT_NE(clips[0].find("A5 5"), std::string::npos) << clips[0];
  EXPECT_NE(clips[0].find("M0 0h2 v2 h-2 z"), std::string::npos) << clips[0];
}

TEST(SvgHitTest, ShapesAnswerPointsInUserSpace) {
  struct TCase {
    const char16_t* Shape;  // id=x
    Single X, Y;
    Boolean Hit;
  };
  const TCase cases[] = {
      {u"<circle id=x cx=50 cy=50 r=10 fill=red />", 55, 55, true},
      {u"<circle id=x cx=50 cy=50 r=10 fill=red />", 58, 58, false},
      {u"<ellipse id=x cx=50 cy=50 rx=20 ry=10 fill=none stroke=red stroke-width=4 />", 50, 50, false},
      {u"<ellipse id=x cx=50 cy=50 rx=20 ry=10 fill=none stroke=red stroke-width=4 />", 69, 50, true},
      {u"<line id=x x1=0 y1=0 x2=100 y2=0 stroke=red />", 50, 1, true},
      {u"<line id=x x1=0 y1=0 x2=100 y2=0 stroke=red />", 50, 3, false},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=red />", 20, 20, true},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=red />", 30, 20, false},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=none stroke=red stroke-width=4 />", 20, 20, false},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=none stroke=red stroke-width=4 />", 11, 20, true},
      // A declared stroke width or opacity of 0 gives no stroke band.
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=none stroke=red stroke-width=0 />", 10, 20, false},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=none stroke=red stroke-width=4 stroke-opacity=0 />", 11, 20,
       false},
      {u"<line id=x x1=0 y1=0 x2=100 y2=0 stroke=red stroke-width=10 stroke-opacity=0 />", 50, 3, false},
      {u"<line id=x x1=0 y1=0 x2=100 y2=0 stroke=red stroke-width=10 />", 50, 3, true},
      // Shapes turn about the user-space origin (the built-in sheet's transform-origin).
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=red transform='rotate(45)' />", 0, 28, true},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=red transform='rotate(45)' />", 20, 20, false},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=red transform='rotate(45)' "
       u"style='transform-origin: center' />", 20, 20, true},
      {u"<rect id=x x=10 y=10 width=20 height=20 fill=red transform='rotate(45)' "
       u"style='transform-origin: center' />", 20, 6, true},
      {u"<path id=x d='M0 0 L40 0 L0 40 z' fill=red />", 5, 5, true},
      {u"<path id=x d='M0 0 L40 0 L0 40 z' fill=red />", 30, 30, false},
      {u"<path id=x d='M0 0 L40 0 L0 40 z' fill=none stroke=red />", 20, 20, true},
      {u"<path id=x d='M0 0 L40 0 L0 40 z' fill=none stroke=red />", 5, 5, false},
      {u"<path id=x fill-rule=evenodd d='M0 0 h40 v40 h-40 z M10 10 h20 v20 h-20 z' fill=red />", 20, 20, false},
      {u"<path id=x fill-rule=evenodd d='M0 0 h40 v40 h-40 z M10 10 h20 v20 h-20 z' fill=red />", 5, 20, true},
      {u"<path id=x d='M0 0 h40 v40 h-40 z M10 10 h20 v20 h-20 z' fill=red />", 20, 20, true},
      {u"<g id=x transform='translate(100,0)'><rect x=0 y=0 width=10 height=10 fill=red /></g>", 105, 5, true},
      {u"<g id=x transform='translate(100,0)'><rect x=0 y=0 width=10 height=10 fill=red /></g>", 5, 5, false},
      {u"<g id=x></g>", 0, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Shape) + " at " + std::to_string(c.X) + "," + std::to_string(c.Y));
    TSvgDocument d(u"<svg width=200 height=200>" + String(c.Shape) + u"</svg>");
    EXPECT_EQ(d.Get(u"x")->HitTest(c.X, c.Y, false, false), c.Hit);
  }
}

TEST(SvgHitTest, SegmentHitTestGrowsThinSpansToTheTolerance) {
  struct TCase {
    Single X1, Y1, X2, Y2, PX, PY, T;
    Boolean Hit;
  };
  const TCase cases[] = {
      {0, 10, 100, 10, 50, 11, 4, true},   {0, 10, 100, 10, 50, 20, 4, false},
      {0, 10, 100, 10, 120, 10, 4, false}, {0, 0, 100, 100, 50, 51, 4, true},
      {0, 0, 100, 100, 50, 60, 4, false},  {0, 0, 100, 100, 101, 101, 4, false},
      {5, 5, 5, 5, 6, 6, 4, true},         {0, 0, 10, 10, 5, 5, 1e30f, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.PX) + "," + std::to_string(c.PY));
    EXPECT_EQ(SegmentHitTest(c.X1, c.Y1, c.X2, c.Y2, c.PX, c.PY, c.T), c.Hit);
  }
}

TEST(SvgHitTest, ThePathCacheAnswersTheSamePixelAndIsDroppedByRestylesAndNewData) {
  TSvgDocument d(u"<svg width=200 height=200><path id=p d='M0 0 h10 v10 h-10 z' fill=red /></svg>");
  auto* p = d.As<TSVGPathElement>(u"p");
  EXPECT_TRUE(p->HitTest(5, 5, false, false));
  // The same rounded point answers from the cache.
  EXPECT_TRUE(p->LastHitValid);
  EXPECT_TRUE(p->HitTest(5.2f, 4.9f, false, false));
  // A transform moves it away: the matrix change drops the cache.
  p->SetAttribute(u"transform", u"translate(100,0)");
  d.Doc->RecalcStyles();
  d.Paint();
  EXPECT_FALSE(p->HitTest(5, 5, false, false));
  EXPECT_TRUE(p->HitTest(105, 5, false, false));
  // Without fill only the outline hits: the style change drops the cache.
  p->SetAttribute(u"fill", u"none");
  d.Doc->RecalcStyles();
  d.Paint();
  EXPECT_FALSE(p->HitTest(105, 5, false, false));
  // New path data.
  p->SetAttribute(u"fill", u"red");
  p->SetAttribute(u"d", u"M0 0 h200 v200 h-200 z");
  d.Doc->RecalcStyles();
  d.Paint();
  EXPECT_TRUE(p->HitTest(150, 150, false, false));
}

// Markup nests groups as deep as the tree builder allows (the rest stand beside the deepest); bench/ measures that the
// work grows linearly with the count.
TEST(SvgDepth, DeepGroupsStylePaintAndHitTest) {
  String html = u"<svg id=s width=50 height=50>";
  for (int i = 0; i < 3000; ++i) html += u"<g>";
  html += u"<rect id=r width=10 height=10 fill=red clip-path='url(#c)' />";
  html += u"</svg><svg width=5 height=5><clipPath id=c>";
  for (int i = 0; i < 2000; ++i) html += u"<g>";
  html += u"<rect width=1 height=1 /></clipPath></svg>";
  TSvgDocument d(html);
  EXPECT_EQ(Calls(d.First, "FillRectangle").size(), 1u);
  TSVGStats stats;
  d.As<TSVGElement>(u"s")->GetStats(stats);
  EXPECT_GT(stats.Primitives, 2500);
  EXPECT_TRUE(d.Get(u"s")->BaseStyle() != nullptr);
  TElement* first = AsElement(d.Get(u"s")->GetNode(0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->HitTest(5, 5, false, false));
}

}  // namespace
}  // namespace ht
