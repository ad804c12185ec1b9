/*
 * Checks the base canvas and its scene without a real drawing surface. Two recording back-ends
 * stand in: TBareCanvas overrides just the drawing operations that the base leaves abstract and
 * keeps them as strings, while THtTestCanvas writes calls to a log shared by the whole process,
 * which tests clear first. A scene carries viewport, offsets, scale and update rectangles, and
 * BeginScene hands it to the canvas, drops saved states and sets the root matrix. Copies of a
 * scene share their rectangle list until one of them adds to it. The remaining tests cover paging,
 * cached pens and brushes, and the font service.
 */
#include "canvas/canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// A back-end that implements only the abstract drawing operations, so that the base bodies show what they build.
class TBareCanvas : public THtCanvas {
  // Pairs with HT_DEFINE_CLASS below. The test of the virtual constructor needs ClassRef to give
  // this class and not the base.
  HT_DECLARE_CLASS(TBareCanvas, THtCanvas)

 public:
  // A missing pen is recorded and not dereferenced, because DrawEllipse is called with a null one
  // below.
  void DrawPath(THtPen* Pen, THtPath* Path) override {
    Calls.push_back(u"stroke " + Path->AsString() + (Pen ? u"" : u" nopen"));
  }
  // The brush must not be null here. Of its colour, the record keeps the alpha.
  void FillPath(THtBrush* Brush, THtPath* Path) override {
    Calls.push_back(u"fill " + Path->AsString() + u" " + Alpha(Brush->Color()));
  }
  // The rectangle, font and style are left out of the record. First and Len are kept to show that
  // they arrive unchanged.
  void DrawString(StringView s, const TRectF&, THtFont*, const THtTextStyle&, Integer First, Integer Len) override {
    Calls.push_back(u"text " + String(s) + u" " + AsciiToString(std::to_string(First) + " " + std::to_string(Len)));
  }
  // Alpha is the top byte of the colour: 0x80FF0000 gives 128.
  static String Alpha(Cardinal C) { return AsciiToString(std::to_string(C >> 24)); }

  std::vector<String> Calls;
};
HT_DEFINE_CLASS(TBareCanvas)

TRect R(Integer l, Integer t, Integer r, Integer b) { return TRect{l, t, r, b}; }
bool Same(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
std::string Text(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}
// Writes a list as one string, so a single comparison checks number, order and coordinates, and a
// failure prints both lists.
std::string Text(const TRectArray& a) {
  std::string s;
  for (const TRect& r : a) s += (s.empty() ? "" : " ") + Text(r);
  return s;
}

// A state index of -1 means that nothing is saved. With no scene begun, the current matrix is the
// identity.
TEST(CanvasContract, ConstructionDefaults) {
  TBareCanvas c;
  EXPECT_EQ(c.HPages(), 1);
  EXPECT_EQ(c.VPages(), 1);
  EXPECT_EQ(c.MultipageOrientation(), coDefault);
  EXPECT_EQ(c.ScaleFactor(), 1);
  EXPECT_EQ(c.DPI(), 96);
  EXPECT_EQ(c.ScreenScale(), 1);
  EXPECT_FALSE(c.Paged());
  EXPECT_FALSE(c.Cached());
  EXPECT_EQ(c.PageCount(), 0);
  EXPECT_EQ(c.FontCollection(), nullptr);
  EXPECT_FALSE(c.HasImageColorMatrix());
  EXPECT_EQ(c.StateStackIndex(), -1);
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfIdentity);
  EXPECT_EQ(c.G(), &c);
}

TEST(CanvasContract, AbstractOperationsRaise) {
  // Overrides nothing, so each drawing call reaches the base body.
  struct TNothing : THtCanvas {
  } c;
  THtCustomPath p;
  THtTextStyle s;
  EXPECT_THROW(c.DrawPath(nullptr, &p), EAbstractError);
  EXPECT_THROW(c.FillPath(nullptr, &p), EAbstractError);
  EXPECT_THROW(c.DrawString(u"a", TRectF{}, nullptr, s, 1, 1), EAbstractError);
  EXPECT_THROW(THtCanvas::ClassRef()->InstalledFontNames(), EAbstractError);
  EXPECT_THROW(THtCanvas::ClassRef()->MeasureString(u"a", nullptr, s, 1, 1, 1), EAbstractError);
  EXPECT_THROW(THtCanvas::ClassRef()->HasFont(u"Arial"), EAbstractError);
  // The class-level defaults.
  const THtCanvasClass cls = THtCanvas::ClassRef();
  EXPECT_EQ(cls->GetFlags().Raw(), 7u);
  EXPECT_EQ(cls->PrintCanvasClass(), cls);
  EXPECT_EQ(cls->PathClass(), THtCustomPath::ClassRef());
  EXPECT_EQ(cls->SharedFontCollection(), nullptr);
  EXPECT_TRUE(cls->ImageListItemtoBytes(nullptr, 0).empty());
  EXPECT_FALSE(cls->PointInPath(0, 0, p));
  // A collection made on request is not shared, while the shared one of the base class is null.
  auto own = cls->CreateFontCollection();
  EXPECT_FALSE(own->Shared());
  EXPECT_EQ(own->CanvasClass(), cls);
  // The virtual constructor makes the class it is called on.
  auto made = TBareCanvas::ClassRef()->CreateCanvas();
  EXPECT_EQ(made->ClassType(), TBareCanvas::ClassRef());
}

TEST(CanvasContract, PortableShapesBuildPaths) {
  TBareCanvas c;
  THtPen pen(0xFF000000, 1);
  THtBrush brush(0x80FF0000);
  c.DrawLine(&pen, 0, 0, 10, 5);
  c.DrawRectangle(&pen, TRectF{1, 2, 11, 7});
  c.FillRectangle(&brush, 0, 0, 4, 2);
  c.FillRoundRect(&brush, TRectF{0, 0, 4, 2}, 0, 0);  // both radii 0: a plain rectangle
  c.DrawEllipse(nullptr, 0, 0, 10, 10);
  // The outline pen, the brush and the extra values do not reach the base body's output: one plain
  // DrawString call results.
  c.DrawStringEx(u"abc", TRectF{}, nullptr, THtTextStyle(), {1, 2}, &brush, &pen, 2, -1);
  const std::vector<String> expected = {
      u"stroke M0 0l10 5 ",
      u"stroke M1 2h10 v5 h-10 z",
      u"fill M0 0h4 v2 h-4 z 128",
      u"fill M0 0h4 v2 h-4 z 128",
      u"stroke M10 5A5 5 0 0 1 0 5 5 5 0 0 1 10 5 z nopen",
      u"text abc 2 -1",
  };
  // Stops the test on a mismatch, since the loop below indexes both lists by the same number.
  ASSERT_EQ(c.Calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Utf16ToUtf8(c.Calls[i]), Utf16ToUtf8(expected[i])) << i;
  c.Calls.clear();
  c.FillRoundRect(&brush, TRectF{0, 0, 20, 10}, 2, 2);
  ASSERT_EQ(c.Calls.size(), 1u);
  EXPECT_NE(c.Calls[0].find(u'A'), String::npos);  // corners are arcs
}

// Replaying turns path elements into canvas calls. A move produces no call, and a curve produces
// none either but still moves the current point, so the line after it starts at 10,10.
TEST(CanvasContract, PointListPathsReplayOnACanvas) {
  THtTestCanvas c;
  c.Log().Clear();  // the log is the process's
  THtPen pen(0xFF000000, 1);
  THtCustomPath p;
  p.Parse(u"M0 0 L10 0 C20 0 20 10 10 10 L0 10 M5 5 A2 2 0 0 1 7 7");
  p.AddEllipse(0, 0, 4, 4);
  p.DrawPath(c, &pen);
  const std::vector<String> expected = {
      u"DrawLine pen(#ff000000,1) 0 0 10 0",
      u"DrawLine pen(#ff000000,1) 10 10 0 10",  // from the curve's end: curves are not drawn
      u"DrawPath pen(#ff000000,1) path(\"M5 5A2 2 0 0 1 7 7 \")",  // DrawArc's body
      u"DrawEllipse pen(#ff000000,1) 0 0 4 4",
  };
  ASSERT_EQ(c.Log().Lines().size(), expected.size()) << Utf16ToUtf8(c.Log().Text());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Utf16ToUtf8(c.Log().Lines()[i]), Utf16ToUtf8(expected[i])) << i;
}

// The rows build on each other: one scene collects the rectangles, and each row is judged against
// those already listed.
TEST(CanvasScene, InitAndUpdateRectangles) {
  THtCanvasScene s;
  s.Init(R(0, 0, 100, 50), nullptr);
  EXPECT_TRUE(Same(s.ClipRect, R(0, 0, 100, 50)));
  EXPECT_EQ(s.Scale, 1);
  EXPECT_EQ(s.UpdateRectCount(), 0);
  struct {
    TRect Add;
    bool Listed;
  } cases[] = {
      {R(10, 10, 20, 20), true},
      {R(12, 12, 18, 18), false},    // inside a listed one
      {R(10, 10, 20, 20), false},    // equal to a listed one
      {R(20, 20, 20, 30), false},    // empty
      {R(100, 0, 120, 10), false},   // touches the viewport's right edge only
      {R(-10, -10, 0, 5), false},    // touches the left edge only
      {R(90, 40, 130, 80), true},    // overlaps: kept unclipped
      {R(5, 5, 25, 25), true},       // contains a listed one: still added
  };
  size_t count = 0;
  for (const auto& c : cases) {
    s.AddUpdateRect(c.Add);
    if (c.Listed) ++count;
    EXPECT_EQ(s.Rects().size(), count) << Text(c.Add);
  }
  EXPECT_EQ(Text(s.Rects()), "10,10,20,20 90,40,130,80 5,5,25,25");
  EXPECT_TRUE(Same(s.ClipRect, R(0, 0, 130, 80)));  // widened by the unclipped rectangle
  // The grown rectangles are cut to the viewport and not to the wider ClipRect: 90,40,130,80 grows
  // to 80,30,140,90 and ends as 80,30,100,50.
  s.ExpandUpdateRects(10, 10, 10, 10);
  EXPECT_EQ(Text(s.Rects()), "0,0,30,30 80,30,100,50 0,0,35,35");
}

TEST(CanvasScene, AddingToASharedSceneGivesItItsOwnRectangles) {
  THtCanvasScene a;
  a.Init(R(0, 0, 100, 100), nullptr);
  a.AddUpdateRect(R(0, 0, 10, 10));
  THtCanvasScene b = a;
  b.ExpandUpdateRects(0, 0, 5, 0);  // in place: seen through both
  EXPECT_EQ(Text(a.Rects()), "0,0,15,10");
  // Adding gives b a list of its own first, so a keeps its single rectangle.
  b.AddUpdateRect(R(50, 50, 60, 60));
  EXPECT_EQ(a.Rects().size(), 1u);
  EXPECT_EQ(b.Rects().size(), 2u);
}

// The source and destination pointers are shifted so that a plain copy moves the picture. At four
// bytes a pixel, dx = 5 moves the destination by 20 bytes, and dy = 3 moves it by 3 * 400 = 1200.
// For negative moves the source shifts instead, and a negative stride swaps the roles for vertical
// moves.
TEST(CanvasScene, ScrollMovesPointersAndAddsTheUncoveredStrips) {
  struct {
    Integer dx, dy, Stride;
    std::ptrdiff_t Src, Dest;  // pointer moves in bytes
    std::string Rects;
  } cases[] = {
      {5, 0, 400, 0, 20, "0,0,5,50"},
      {-5, 0, 400, 20, 0, "95,0,100,50"},
      {0, 3, 400, 0, 1200, "0,0,100,3"},
      {0, -3, 400, 1200, 0, "0,47,100,50"},
      {0, 3, -400, 1200, 0, "0,0,100,3"},   // bottom-up memory
      {0, -3, -400, 0, 1200, "0,47,100,50"},
      {500, 0, 400, 0, 400, "0,0,100,50"},  // held to the buffer: the pointer stays inside it
      {0, -900, 400, 20000, 0, "0,0,100,50"},
  };
  for (const auto& c : cases) {
    // A new scene for each row, as the uncovered strips would otherwise pile up.
    THtCanvasScene s;
    s.Init(R(0, 0, 100, 50), nullptr);
    // Has the full size of the picture, so the largest move, 50 * 400 = 20000 bytes, ends exactly
    // one past the last byte.
    std::vector<Byte> buffer(100 * 50 * 4);
    Byte* src = buffer.data();
    Byte* dest = buffer.data();
    s.AddScrollUpdateRects(c.dx, c.dy, 100, 50, c.Stride, src, dest);
    EXPECT_EQ(src - buffer.data(), c.Src) << c.dx << " " << c.dy;
    EXPECT_EQ(dest - buffer.data(), c.Dest) << c.dx << " " << c.dy;
    EXPECT_EQ(Text(s.Rects()), c.Rects) << c.dx << " " << c.dy;
  }
  // Null pointers stay null; listed rectangles widen toward the move.
  THtCanvasScene s;
  s.Init(R(0, 0, 100, 50), nullptr);
  s.AddUpdateRect(R(10, 10, 20, 20));
  Byte* none = nullptr;
  Byte* none2 = nullptr;
  // The listed rectangle grows to the right by 4, and the strip uncovered at the left edge is
  // appended after it.
  s.AddScrollUpdateRects(4, 0, 100, 50, 0, none, none2);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(none2, nullptr);
  EXPECT_EQ(Text(s.Rects()), "10,10,24,20 0,0,4,50");
}

TEST(CanvasScene, BeginSceneBuildsTheRootMatrixAndWidensForTheScroll) {
  TBareCanvas c;
  THtCanvasScene s;
  s.Init(R(10, 20, 210, 120), nullptr);
  s.OffsetX = 5;
  s.Scale = 2;
  // Leaves a saved state and a scaled matrix behind, to show that BeginScene discards both.
  c.SaveState();
  c.ScaleTransform(3, 3);
  c.BeginScene(s);
  EXPECT_EQ(c.StateStackIndex(), -1);
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfIdentity);
  EXPECT_EQ(c.RootMatrix.Flags, mfScale);
  const TPointF p = c.RootMatrix.TransformPoint(TPointF{1, 1});
  EXPECT_FLOAT_EQ(p.X, 32);  // (1 + 10 + 5) * 2: the translation is scaled too
  EXPECT_FLOAT_EQ(p.Y, 42);

  // The distance is the negated scroll value, rounded to whole pixels. Each update rectangle grows
  // on the side the content moves to, by that distance, and is held to the 200 by 120 viewport.
  struct {
    Single ScrollX, ScrollY;
    std::string Rects;
  } cases[] = {
      {0.4f, 0, "30,30,60,60"},        // both distances round to 0
      {0, -20, "30,30,60,80"},         // dy = 20: bottom down by 20
      {0, -200, "30,30,60,120"},       // no further than the viewport
      {0, 20, "30,10,60,60"},          // top up by 20
      {0, 50, "30,0,60,60"},           // never above 0
      {-15, 0, "30,30,75,60"},
      {2.5f, 0, "28,30,60,60"},        // halves to even: -2
  };
  for (const auto& k : cases) {
    THtCanvasScene t;
    t.Init(R(0, 0, 200, 120), nullptr);
    t.AddUpdateRect(R(30, 30, 60, 60));
    t.ScrollX = k.ScrollX;
    t.ScrollY = k.ScrollY;
    c.BeginScene(t);
    EXPECT_EQ(Text(c.Scene.Rects()), k.Rects) << k.ScrollX << " " << k.ScrollY;
    // BeginScene widens the list in place, so the caller's scene changes along with the canvas.
    // Beginning the same scene twice would therefore widen twice.
    EXPECT_EQ(Text(t.Rects()), k.Rects) << "shared with the caller's scene";
  }
}

TEST(CanvasScene, RectanglesInView) {
  TBareCanvas c;
  THtCanvasScene s;
  s.Init(R(0, 0, 100, 100), nullptr);
  // Set by hand to be smaller than the viewport, so that the first check fails on ClipRect alone.
  s.ClipRect = R(10, 10, 50, 50);
  c.BeginScene(s);
  EXPECT_FALSE(c.CanvasRectInView(R(50, 10, 60, 20)));  // touches ClipRect only
  EXPECT_TRUE(c.CanvasRectInView(R(49, 10, 60, 20)));   // no update rectangles: any overlap
  s.UpdateRects = std::make_shared<TRectArray>(TRectArray{R(10, 10, 20, 20)});
  // The canvas works on its own copy of the scene, so the newly assigned list has no effect until
  // the scene is begun again.
  c.BeginScene(s);
  EXPECT_FALSE(c.CanvasRectInView(R(30, 30, 40, 40)));
  EXPECT_TRUE(c.CanvasRectInView(R(15, 15, 40, 40)));
  // A document rectangle goes through the current matrix and out to whole pixels.
  EXPECT_FALSE(c.DocumentRectInView(TRectF{20.6f, 15, 30, 18}));  // 20.1 rounds to 20: touches
  EXPECT_FALSE(c.DocumentRectInView(TRectF{20.4f, 15, 30, 18}));  // 19.9 rounds to 20 as well
  EXPECT_TRUE(c.DocumentRectInView(TRectF{19.9f, 15, 30, 18}));   // 19.4: pixel 19 overlaps
  // Moves the left edge from 20.6 to 15.6, well inside the update rectangle, which shows that the
  // current matrix is applied.
  c.TranslateTransform(-5, 0);
  EXPECT_TRUE(c.DocumentRectInView(TRectF{20.6f, 15, 30, 18}));
}

TEST(CanvasState, SaveRestoreAndTransforms) {
  TBareCanvas c;
  // An unmatched restore is harmless: it neither raises nor touches the matrix. The same holds
  // further down, after the stack has been emptied again.
  c.RestoreState();  // empty: nothing changes
  EXPECT_EQ(c.StateStackIndex(), -1);
  c.TranslateTransform(3, 4);
  c.SaveState();
  c.ScaleTransform(2, 2);
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfScale);
  EXPECT_FLOAT_EQ(c.CurrentScale(), 2);
  c.SaveState();
  c.RotateTransform(90);
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfRotation);
  c.RestoreState();
  c.RestoreState();
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfTranslation);
  EXPECT_FLOAT_EQ(c.CurrentMatrix()->dx(), 3);
  c.RestoreState();  // once more than saved: still the translation
  EXPECT_FLOAT_EQ(c.CurrentMatrix()->dy(), 4);
  THtMatrixData m;
  m.Init(2, 0, 0, 2, 1, 1);
  // With false the matrix replaces the current one, so the earlier translation by 3,4 is lost.
  c.MatrixTransform(m, false);
  EXPECT_FLOAT_EQ(c.CurrentMatrix()->dx(), 1);
  c.MatrixTransform(m, true);  // m applied first, then the current matrix
  // The offset 1 is scaled by 2 and then shifted by 1, which gives 3. The factors multiply to 4.
  EXPECT_FLOAT_EQ(c.CurrentMatrix()->dx(), 3);
  EXPECT_FLOAT_EQ(c.CurrentMatrix()->m11(), 4);
  EXPECT_EQ(c.Scale(2.5f), 2);  // halves to even at scene scale 1
}

// The first two calls leave no trace in the log. The test for "no change" is exact: the factor
// 1.0000001 differs from 1 in single precision, so it is passed on even though it prints as 1.
TEST(CanvasState, ExactNoOpTransformsAreNotCalls) {
  THtTestCanvas c;
  c.Log().Clear();
  c.ScaleTransform(1, 1);
  c.TranslateTransform(0, 0);
  c.ScaleTransform(1.0000001f, 1);
  c.RotateTransform(0);  // still multiplies by an identity rotation
  EXPECT_EQ(Utf16ToUtf8(c.Log().Text()),
            "MatrixTransform matrix(1,0,0,1,0,0) 1\nMatrixTransform matrix(1,0,0,1,0,0) 1\n");
}

TEST(CanvasObjects, TheCachedPenAndBrushAreSharedAndReset) {
  TBareCanvas c;
  // Each property is moved away from its default, so that the checks after the next GetPen tell
  // what is reset and what carries over.
  THtPen* p = c.GetPen(0xFF112233, 2);
  p->SetStyle(hpsDash);
  p->SetDashes({4, 2});
  p->SetLineCap(lcRound);
  p->SetLineJoin(ljBevel);
  p->SetDashOffset(3);
  p->Mode = ldmXOR;
  // Returns the same object, so a pen obtained earlier changes with it. Code that needs two pens
  // at once cannot take both from here.
  THtPen* q = c.GetPen(0xFF000000, 1);
  EXPECT_EQ(p, q);
  EXPECT_EQ(q->Style(), hpsSolid);
  EXPECT_TRUE(q->DashValues().empty());
  EXPECT_EQ(q->LineCap(), lcFlat);
  EXPECT_EQ(q->LineJoin(), ljMiter);
  EXPECT_EQ(q->DashOffset(), 3);  // dash offset and mode stay
  EXPECT_EQ(q->Mode, ldmXOR);
  EXPECT_EQ(q->Color(), 0xFF000000u);
  THtBrush* b = c.GetBrush(1);
  EXPECT_EQ(c.GetBrush(2), b);
  EXPECT_EQ(b->Color(), 2u);
  THtColorMatrix cm;
  cm.M[0][0] = 0.5f;
  c.SetImageColorMatrix(cm);
  cm.M[0][0] = 1;
  EXPECT_TRUE(c.HasImageColorMatrix());
  EXPECT_EQ(c.ImageColorMatrix()->M[0][0], 0.5f);  // a copy
}

// Without update rectangles the whole viewport is filled. The scale of 2 is undone first, so the
// 100 pixels become 50 units in the call. FillRectangle logs position and size, not corners:
// 40,40,60,50 appears as 40 40 20 10.
TEST(CanvasObjects, ClearFillsEachUpdateRectangleThroughTheInverse) {
  THtTestCanvas c;
  THtCanvasScene s;
  s.Init(R(0, 0, 100, 100), nullptr);
  c.BeginScene(s);
  c.ScaleTransform(2, 2);
  // Needed after ScaleTransform, which writes to the log itself.
  c.Log().Clear();
  c.Clear(0xFFFFFFFF);
  EXPECT_EQ(Utf16ToUtf8(c.Log().Text()), "FillRectangle brush(#ffffffff) 0 0 50 50\n");
  s.AddUpdateRect(R(10, 10, 20, 20));
  s.AddUpdateRect(R(40, 40, 60, 50));
  // Beginning the scene again brings in the new rectangles and resets the scale, so the expected
  // numbers are plain pixels.
  c.BeginScene(s);
  c.Log().Clear();
  c.Clear(0xFF000000);
  EXPECT_EQ(Utf16ToUtf8(c.Log().Text()),
            "FillRectangle brush(#ff000000) 10 10 10 10\nFillRectangle brush(#ff000000) 40 40 20 10\n");
}

// The orientation follows from the size given: 297 wide by 210 high is landscape. A page asked for
// in the other orientation swaps width and height, and the canvas keeps the swapped size for later
// pages. Asking for the present orientation, or for coDefault, changes nothing.
TEST(CanvasPaging, PagesAndOrientation) {
  TBareCanvas c;
  c.BeginPaging(297, 210, 96);
  EXPECT_TRUE(c.Paged());
  ASSERT_EQ(c.PageCount(), 1);
  EXPECT_EQ(c.GetPage(0)->Orientation, coLandscape);
  EXPECT_EQ(c.GetPage(0)->Number, 1);
  c.NewPage(coPortrait);  // a portrait page on a landscape size swaps both
  const THtPage* p = c.GetPage(1);
  EXPECT_EQ(p->Number, 2);
  EXPECT_EQ(p->WidthMM, 210);
  EXPECT_EQ(p->HeightMM, 297);
  EXPECT_EQ(p->Orientation, coPortrait);
  EXPECT_EQ(c.PageWidthMM(), 210);
  EXPECT_EQ(c.PageHeightMM(), 297);
  // Millimetres become pixels by 25.4 to the inch: 210 / 25.4 * 96 is 793.7, rounded to 794.
  EXPECT_EQ(c.PageWidthPixels(), 794);
  EXPECT_EQ(c.PageHeightPixels(), 1123);
  c.NewPage(coPortrait);  // already portrait
  c.NewPage(coDefault);
  EXPECT_EQ(c.GetPage(3)->WidthMM, 210);
  c.NewPage(coLandscape);
  EXPECT_EQ(c.GetPage(4)->WidthMM, 297);
  EXPECT_EQ(c.PageCount(), 5);
  EXPECT_THROW(c.GetPage(5), EListError);
  EXPECT_THROW(c.GetPage(-1), EListError);
  c.BeginPaging(100, 100, 300);  // drops the earlier pages
  EXPECT_EQ(c.PageCount(), 1);
  EXPECT_EQ(c.PageWidthPixels(), 1181);
  // The product is far beyond 32 bits and gives the largest Integer, not a wrapped value.
  c.SetPageWidthMM(1e30f);  // a page size from a style sheet: held to the Integer range
  EXPECT_EQ(c.PageWidthPixels(), 2147483647);
}

TEST(CanvasPaging, SavetoPDFLeavesAnEmptyFileOnTheBaseCanvas) {
  TBareCanvas c;
  const std::string name = ::testing::TempDir() + "canvas_test.pdf";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  // Old content makes the check meaningful: reading end of file at once proves that the file was
  // emptied.
  std::fputs("old", f);
  std::fclose(f);
  c.SavetoPDF(Utf8ToUtf16(name));
  f = std::fopen(name.c_str(), "rb");
  // Must stop the test when the file is missing, because the calls below would use a null handle.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
  std::remove(name.c_str());
  EXPECT_FALSE(c.Print(nullptr, u"title"));
}

TEST(CanvasFontService, RegisteredServiceIsReturned) {
  // A minimal service: the prefix added to the name shows that the call reached this object, and
  // the font bytes pass through unchanged.
  struct TService : IHtFontService {
    String MakeFamilyName(const String& Family) override { return u"x-" + Family; }
    THtBytes ConvertFont(const THtBytes& Bytes, const String&) override { return Bytes; }
  };
  // Holds as long as no earlier test in the process has left a service registered.
  EXPECT_EQ(THtCanvas::FontService(), nullptr);
  auto service = std::make_shared<TService>();
  THtCanvas::RegisterFontService(service);
  EXPECT_EQ(THtCanvas::FontService(), service);
  EXPECT_EQ(THtCanvas::FontService()->MakeFamilyName(u"a"), u"x-a");
  // Registering null removes the service, which is process-wide and would otherwise outlast this
  // test.
  THtCanvas::RegisterFontService(nullptr);
  EXPECT_EQ(THtCanvas::FontService(), nullptr);
}

// A canvas without text object support returns null from CreateTextObject, so callers must be
// ready for that. The base object itself raises when its properties are set.
TEST(CanvasTextObject, TheBaseRaises) {
  THtTextObject t;
  EXPECT_THROW(t.SetColor(0, 1, 1), EAbstractError);
  EXPECT_THROW(t.SetAlignment(thLeft), EAbstractError);
  TBareCanvas c;
  EXPECT_EQ(c.CreateTextObject(u"a", nullptr, THtTextStyle(), TRectF{}, 1, 1), nullptr);
}

}  // namespace
}  // namespace ht
