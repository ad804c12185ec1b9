#include "canvas/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<THtPathRecKind> Kinds(const THtCustomPath& p) {
  std::vector<THtPathRecKind> k;
  for (const THtPathRec& r : p.Records()) k.push_back(r.Kind);
  return k;
}

void ExpectPoint(const TPointF& p, Single x, Single y, Single tol = 1e-4f) {
  EXPECT_NEAR(p.X, x, tol);
  EXPECT_NEAR(p.Y, y, tol);
}

TEST(Path, TheAbstractPathRaisesForWhatOnlyItsClassesKnow) {
  // A path class that implements nothing of its own.
  class TBarePath : public THtPath {
   public:
    TBarePath() : THtPath(true) {}
  } bare;
  EXPECT_TRUE(bare.FForClip);
  EXPECT_FALSE(bare.FillModeWinding());
  bare.SetFillModeWinding(true);
  EXPECT_TRUE(bare.FillModeWinding());
  EXPECT_THROW(bare.Clear(), EAbstractError);
  EXPECT_THROW(bare.Clone(), EAbstractError);
  EXPECT_THROW(bare.MoveTo(0, 0), EAbstractError);
  EXPECT_THROW(bare.LineTo(0, 0), EAbstractError);
  EXPECT_THROW(bare.AddArc(0, 0, 1, 1, 0, 90, 1), EAbstractError);
  EXPECT_THROW(bare.AddEllipse(0, 0, 1, 1), EAbstractError);
  TRectF r;
  EXPECT_THROW(bare.GetBounds(r, nullptr), EAbstractError);
  EXPECT_THROW(bare.Transform(THtMatrixData{}), EAbstractError);
  EXPECT_THROW(bare.AddPath(bare), EAbstractError);
  EXPECT_FALSE(bare.Empty());
  EXPECT_EQ(bare.AsString(), u"");  // no companion
  EXPECT_THROW(THtPath::ClassRef()->Create(false), EAbstractError);
  auto made = THtCustomPath::ClassRef()->Create(true);
  EXPECT_TRUE(made->FForClip);
  EXPECT_EQ(made->CustomPath(), made.get());
}

TEST(Path, MoveAndLineFoldWhatAddsNothing) {
  THtCustomPath p;
  p.MoveTo(5, 5);
  p.MoveTo(7, 7);
  ASSERT_EQ(p.Count(), 1);
  ExpectPoint(p.GetRec(0)->Point, 7, 7);

  p.Clear();
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.LineTo(20, 0);  // continues the run
  ASSERT_EQ(p.Count(), 2);
  ExpectPoint(p.GetRec(1)->Point, 20, 0);
  p.LineTo(20, 0);  // no length
  EXPECT_EQ(p.Count(), 2);
  p.LineTo(20, 10);
  p.LineTo(20, 30);  // a vertical run too
  EXPECT_EQ(p.Count(), 3);

  p.Clear();
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.LineTo(0, 0);  // the way back is a segment of its own
  ASSERT_EQ(p.Count(), 3);
  ExpectPoint(p.GetRec(1)->Point, 10, 0);
  p.MoveTo(0, 0.00001f);  // near the current point
  EXPECT_EQ(p.Count(), 3);

  p.Clear();
  p.MoveTo(0, 0);
  p.LineTo(10, 10);
  p.CloseFigure();
  p.LineTo(5, 5);  // a line after a close starts the next figure there
  EXPECT_EQ(Kinds(p), (std::vector<THtPathRecKind>{prMoveTo, prLineTo, prCloseFigure, prMoveTo}));
  ExpectPoint(p.GetRec(3)->Point, 5, 5);
  p.MoveTo(5, 5);  // replaces the move
  EXPECT_EQ(p.Count(), 4);
}

TEST(Path, BeziersAndQuadratics) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddBeziers({{10, 0}, {10, 10}, {0, 0}});  // back to its own start
  EXPECT_EQ(p.Count(), 1);
  p.AddBeziers({{1, 1}, {2, 2}});  // not a whole triple
  EXPECT_EQ(p.Count(), 1);
  p.AddQBeziers({{10, 0}, {10, 10}});
  ASSERT_EQ(p.Count(), 2);
  const THtPathRec& c = *p.GetRec(1);
  ASSERT_EQ(c.Points.size(), 3u);
  ExpectPoint(c.Points[0], 20.0f / 3, 0);
  ExpectPoint(c.Points[1], 10, 10.0f / 3);
  ExpectPoint(c.Points[2], 10, 10);

  THtCustomPath q;
  q.MoveTo(0, 0);
  q.AddQBeziers({{0, 0}, {5, 10}, {10, 0}, {15, -10}, {20, 0}, {99, 99}});  // start, two pairs, a stray point
  EXPECT_EQ(Kinds(q), (std::vector<THtPathRecKind>{prMoveTo, prCurveTo, prCurveTo}));
  ExpectPoint(q.LastPoint(), 20, 0);
}

TEST(Path, RectanglesAndTheRectangleTest) {
  THtCustomPath p;
  p.AddRectangle(0, 0, 10, 5);
  EXPECT_EQ(Kinds(p), (std::vector<THtPathRecKind>{prMoveTo, prLineTo, prLineTo, prLineTo, prCloseFigure}));
  EXPECT_TRUE(p.IsRect());
  THtCustomPath d;
  d.MoveTo(0, 0);
  d.LineTo(10, 0);
  d.LineTo(20, 20);
  EXPECT_FALSE(d.IsRect());
  THtCustomPath base;  // the base body through the virtual operations: no close
  base.THtPath::AddRectangle(0, 0, 10, 5);
  EXPECT_EQ(Kinds(base), (std::vector<THtPathRecKind>{prMoveTo, prLineTo, prLineTo, prLineTo, prLineTo}));
  EXPECT_TRUE(base.IsRect());
  THtCustomPath a;
  a.AddRectangle(TRectF{1, 2, 4, 6});
  ExpectPoint(a.GetRec(2)->Point, 4, 6);
  EXPECT_THROW(a.GetRec(5), EListError);
  EXPECT_THROW(a.GetRec(-1), EListError);
}

TEST(Path, BoundsLastPointAndCurves) {
  THtCustomPath p;
  TRectF r{1, 1, 1, 1};
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r.Right, 0);
  p.AddArc(0, 0, 10, 20, 0, 90, 1);
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Bottom, 20);
  ExpectPoint(p.LastPoint(), 5, 20);
  EXPECT_TRUE(p.HasCurves());
  THtCustomPath e;
  e.AddEllipse(5, 5, 10, 10);
  e.GetBounds(r, nullptr);
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Right, 15);
  EXPECT_EQ(r.Bottom, 15);
  ExpectPoint(e.LastPoint(), 15, 10);  // an ellipse ends at its box's right middle
  THtMatrixData m;
  m.Init(2, 0, 0, 2, 1, 1);
  e.GetBounds(r, &m);
  EXPECT_EQ(r.Left, 11);
  EXPECT_EQ(r.Right, 31);
  THtCustomPath c;
  c.CloseFigure();
  ExpectPoint(c.LastPoint(), 0, 0);
  THtCustomPath q;
  THtPathRec* rec = q.Add();
  rec->Kind = prQCurveto;
  rec->Points = {{1, 2}, {3, 4}};
  ExpectPoint(q.LastPoint(), 3, 4);
  EXPECT_TRUE(q.HasCurves());
}

TEST(Path, ArcsAtQuadrantAngles) {
  struct Case {
    Single start, sweep;
    Single x, y;  // end on the ellipse of box (0, 0, 20, 10)
  } cases[] = {
      {0, 0, 20, 5}, {0, 90, 10, 10}, {0, 180, 0, 5}, {0, 270, 10, 0}, {0, 360, 20, 5},
      {90, -90, 20, 5}, {270, 90, 20, 5}, {45, 45, 10, 10},
  };
  for (const auto& c : cases) {
    THtCustomPath p;
    p.AddArc(0, 0, 20, 10, c.start, c.sweep, 1);
    ExpectPoint(p.LastPoint(), c.x, c.y, 2e-4f);
  }
  // The polar/eccentric conversions keep the quadrant angles whatever rounding does to their tangent.
  for (double a : {0.0, kPi / 2, kPi, 3 * kPi / 2, 2 * kPi}) {
    EXPECT_EQ(THtPath::XEllipse(static_cast<Single>(a), 3, 1), static_cast<Single>(a));
    EXPECT_EQ(THtPath::XCircle(static_cast<Single>(a), 3, 1), static_cast<Single>(a));
  }
  // Polar 45 degrees on a 2:1 ellipse is eccentric atan(2), and back.
  const Single ecc = THtPath::XCircle(static_cast<Single>(kPi / 4), 2, 1);
  EXPECT_NEAR(ecc, std::atan(2.0), 1e-6);
  EXPECT_NEAR(THtPath::XEllipse(ecc, 2, 1), kPi / 4, 1e-6);
}

TEST(Path, ArcToBezierSegments) {
  TPointFArray pts;
  THtPath::ArctoBezier(0, 0, 10, 10, 0, static_cast<Single>(kPi), pts);
  ASSERT_EQ(pts.size(), 7u);
  ExpectPoint(pts[0], 10, 0);
  ExpectPoint(pts[3], 0, 10, 1e-3f);
  ExpectPoint(pts[6], -10, 0, 1e-3f);
  THtPath::ArctoBezier(0, 0, 10, 10, 0, 0.1f, pts);
  EXPECT_EQ(pts.size(), 4u);
  TPointFArray kept{{1, 1}};
  THtPath::ArctoBezier(0, 0, 10, 10, 0, 0, kept);
  EXPECT_EQ(kept.size(), 1u);
  // A reversed arc mirrors the forward one, including the sweep at which the old guard divided by zero.
  TPointFArray fwd, back;
  THtPath::ArctoBezier(0, 0, 10, 10, 0, 0.0002f, fwd);
  THtPath::ArctoBezier(0, 0, 10, 10, 0, -0.0002f, back);
  ASSERT_EQ(fwd.size(), back.size());
  for (size_t i = 0; i < fwd.size(); ++i) {
    EXPECT_TRUE(std::isfinite(back[i].X) && std::isfinite(back[i].Y));
    EXPECT_NEAR(fwd[i].X, back[i].X, 1e-5);
    EXPECT_NEAR(fwd[i].Y, -back[i].Y, 1e-5);
  }
  THtPath::ArctoBezier(0, 0, 1, 1, 0, 1e30f, pts);  // bounded to one full turn
  EXPECT_EQ(pts.size(), 13u);
  ExpectPoint(THtPath::GetPositionForAngle(90, TPointF{1, 1}, 2, 3), 1, 4);
}

TEST(Path, TransformTurnsArcsIntoJoinedCurves) {
  THtMatrixData m;
  m.Init(1, 0, 0, 1, 100, 0);
  THtCustomPath p;
  p.AddArc(0, 0, 10, 10, 0, 90, 1);  // opens the path: a move to its start
  p.Transform(m);
  EXPECT_EQ(Kinds(p), (std::vector<THtPathRecKind>{prMoveTo, prCurveTo}));
  ExpectPoint(p.GetRec(0)->Point, 110, 5);
  ExpectPoint(p.LastPoint(), 105, 10, 1e-3f);

  THtCustomPath q;
  q.MoveTo(0, 0);
  q.AddArc(0, 0, 10, 10, 0, 90, 1);  // a line from (0, 0) to the arc's start
  q.AddEllipse(20, 20, 4, 2);
  q.Transform(m);
  EXPECT_EQ(Kinds(q), (std::vector<THtPathRecKind>{prMoveTo, prLineTo, prCurveTo, prEllipse}));
  ExpectPoint(q.GetRec(1)->Point, 110, 5);
  ExpectPoint(q.GetRec(3)->Points[0], 120, 20);  // an ellipse moves its corner, keeps its size
  ExpectPoint(q.GetRec(3)->Points[1], 4, 2);

  THtCustomPath t;
  t.MoveTo(1, 1);
  t.AddArc(0, 0, 2, 2, 0, 90, 1);
  t.AddEllipse(0, 0, 1, 1);
  t.Translate(5, 6);
  ExpectPoint(t.GetRec(0)->Point, 6, 7);
  ExpectPoint(t.GetRec(1)->Points[0], 5, 6);
  ExpectPoint(t.GetRec(1)->Points[1], 2, 2);
}

TEST(Path, FlattenReplacesCurvesByLines) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddBeziers({{0, 0.5f}, {1, 0.5f}, {1, 0}});
  THtCustomPath res;
  p.Flatten(0, res);  // tolerance floor 0.001: a unit chord gets the most segments
  EXPECT_EQ(res.Count(), 11);
  ExpectPoint(res.LastPoint(), 1, 0);

  THtCustomPath lead;
  lead.AddBeziers({{0, 10}, {10, 10}, {10, 0}});  // no previous record: it starts at (0, 0)
  lead.Flatten(1, res);
  EXPECT_EQ(res.GetRec(0)->Kind, prLineTo);
  ExpectPoint(res.LastPoint(), 10, 0);
  EXPECT_GE(res.Count(), 3);
  EXPECT_LE(res.Count(), 10);

  THtCustomPath l;
  l.MoveTo(0, 0);
  l.LineTo(10, 10);
  THtPathRec* tiny = l.Add();
  tiny->Kind = prLineTo;
  tiny->Point = {10.1f, 10};
  l.AddArc(0, 0, 5, 5, 0, 90, 1);
  l.CloseFigure();
  l.Flatten(1, res);  // the short line merges, the arc is left out
  EXPECT_EQ(Kinds(res), (std::vector<THtPathRecKind>{prMoveTo, prLineTo, prCloseFigure}));
  ExpectPoint(res.GetRec(1)->Point, 10.1f, 10);
}

TEST(Path, CopiesAndAppends) {
  THtCustomPath p;
  p.AddRectangle(0, 0, 2, 2);
  auto c = p.Clone();
  EXPECT_EQ(static_cast<THtCustomPath&>(*c).Count(), 5);
  THtCustomPath q;
  q.Assign(p);
  q.AddPath(q);  // onto itself
  EXPECT_EQ(q.Count(), 10);
  // Only a point-list path can be appended.
  class TOtherPath : public THtPath {
   public:
    TOtherPath() : THtPath(false) {}
  } other;
  EXPECT_THROW(q.AddPath(other), EInvalidCast);
  EXPECT_EQ(q.Count(), 10);
  EXPECT_FALSE(q.Empty());
  q.Clear();
  EXPECT_TRUE(q.Empty());
}

TEST(Path, RoundRectangleEdgesAndCorners) {
  THtCustomPath p;
  p.AddRoundRect(TRectF{0, 0, 100, 50}, 10, 40);  // the corner boxes are clamped, the edges are not
  EXPECT_EQ(Kinds(p), (std::vector<THtPathRecKind>{prMoveTo, prLineTo, prArc, prLineTo, prArc, prLineTo, prArc,
                                                   prLineTo, prArc}));
  ExpectPoint(p.GetRec(0)->Point, 10, 0);
  ExpectPoint(p.GetRec(1)->Point, 90, 0);
  ExpectPoint(p.GetRec(2)->Points[1], 20, 50);
  ExpectPoint(p.GetRec(7)->Point, 0, 10);
  EXPECT_EQ(p.GetRec(8)->Points[2].X, 180);
  ExpectPoint(p.LastPoint(), 10, 0, 1e-3f);
}

}  // namespace
}  // namespace ht
