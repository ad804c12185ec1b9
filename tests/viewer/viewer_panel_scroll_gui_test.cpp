// The viewer panel moving through a document on a real display: steps of the bars landing on exact pixels, the
// bars' ranges, the animated scroll and zoom driven by hand-given ticks (the animation thread is held still and the
// posted steps are drained), zoom about a point, and a step message that outlives its panel.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/testing/test_canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class ViewerPanelScroll : public TPanelFormTest {
 protected:
  ViewerPanelScroll() : TPanelFormTest(640, 480, true) {}
  // A 300 x 200 panel on the test canvas with auto bars over a body of W x H CSS pixels (zoom 100).
  THtPanel* Panel(Integer W, Integer H, THtScrollbar Bars = hsbAuto) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->VerticalScrollBar = Bars;
    p->HorizontalScrollBar = Bars;
    p->CurrentDPI = 96;
    p->HTML().SetText(Body(W, H));
    p->SetParent(FForm.get());
    p->SetScale(100);
    p->LastPaintTime = 0;
    DrainMainThreadQueue();
    return p;
  }
  static String Body(Integer W, Integer H) {
    return u"<body style='margin:0'><div style='width:" + IntToStr(W) + u"px;height:" + IntToStr(H) +
           u"px'>x</div></body>";
  }
  // One animation tick of Ms and the step it posted.
  static void Tick(THtPanel* P, Integer Ms) {
    P->LastPaintTime = 0;
    P->AnimationStep(Ms);
    DrainMainThreadQueue();
  }

};

TEST_F(ViewerPanelScroll, BarStepsLandOnExactPixels) {
  THtPanel* p = Panel(100, 1000);
  ASSERT_TRUE(p->VBarVisible);
  ASSERT_EQ(p->ClientHeight(), 200);
  // Scrollable 0 .. 800. Each row: start offset, code, offset after the step has run to its end.
  struct TCase {
    Integer From, Code, To;
  } cases[] = {
      {0, SB_LINEDOWN, 5},    {5, SB_LINEUP, 0},     {0, SB_LINEUP, 0},      {798, SB_LINEDOWN, 800},
      {0, SB_BOTTOM, 800},    {0, SB_PAGEDOWN, 200}, {700, SB_PAGEDOWN, 800}, {800, SB_PAGEDOWN, 800},
      {150, SB_PAGEUP, 0},    {500, SB_PAGEUP, 300}, {100, SB_THUMBTRACK, 640},
  };
  for (const TCase& c : cases) {
    p->ScrollY(c.From - p->OffsetY);
    ASSERT_EQ(p->OffsetY, c.From);
    p->VScrollCode(c.Code, 640);
    for (int i = 0; i < 30 && p->InSmoothScroll(); ++i) Tick(p, 10);
    EXPECT_FALSE(p->InSmoothScroll());
    EXPECT_EQ(p->OffsetY, c.To) << "from " << c.From << " code " << c.Code;
    EXPECT_EQ(p->VBar()->Position(), c.To) << "from " << c.From << " code " << c.Code;
  }
  // A page down with nothing left starts no animation at all.
  p->ScrollY(1000);
  p->VScrollCode(SB_PAGEDOWN, 0);
  EXPECT_FALSE(p->InSmoothScroll());
  EXPECT_FALSE(p->SubscribedtoAnimation());
  // A page is the control's height, at once.
  p->ScrollY(-10000);
  p->PageDown();
  EXPECT_EQ(p->OffsetY, 200);
  p->PageUp();
  EXPECT_EQ(p->OffsetY, 0);
}

TEST_F(ViewerPanelScroll, TheEndOfTheContentStopsAStepShort) {
  THtPanel* p = Panel(1000, 1000);
  const Integer maxX = p->GetContentWidth() - p->ClientWidth();
  const Integer maxY = p->GetContentHeight() - p->ClientHeight();
  p->Scroll(static_cast<Single>(maxX - 2), static_cast<Single>(maxY - 2), false);
  p->Scroll(5, 5, false);
  EXPECT_EQ(p->OffsetX, maxX);
  EXPECT_EQ(p->OffsetY, maxY);
}

TEST_F(ViewerPanelScroll, ContentThatFitsIsPulledBackUnlessScaledFromTheCentre) {
  for (Boolean fromCentre : {false, true}) {
    THtPanel* p = Panel(100, 1000);
    p->ScaleFromCenter = fromCentre;
    p->OffsetX = 30;
    p->Scroll(0, 10, false);
    EXPECT_EQ(p->OffsetY, 10);
    EXPECT_EQ(p->OffsetX, fromCentre ? 30 : 0) << fromCentre;
  }
}

TEST_F(ViewerPanelScroll, AContentAsHighAsTheViewOrOnePixelMoreHasNoRange) {
  struct TCase {
    Integer Height, Max;
  } cases[] = {{200, 199}, {201, 199}, {202, 202}, {1000, 1000}};
  for (const TCase& c : cases) {
    THtPanel* p = Panel(100, c.Height, hsbAlways);
    p->HorizontalScrollBar = hsbNone;
    p->HTML().SetText(Body(100, c.Height));
    ASSERT_TRUE(p->VBarVisible);
    ASSERT_EQ(p->ClientHeight(), 200);
    EXPECT_EQ(p->VBar()->Max(), c.Max) << c.Height;
    EXPECT_EQ(p->VBar()->PageSize(), 200);
  }
}

TEST_F(ViewerPanelScroll, TheEaseOutFollowsItsCurveAndSnapsToTheGoal) {
  THtPanel* p = Panel(100, 1000);
  p->SetTargetPosition(0, 800);
  ASSERT_TRUE(p->InSmoothScroll());
  ASSERT_TRUE(p->SubscribedtoAnimation());
  // 800 x u x (2 - u), u = t / 200: t 10 -> 78, t 100 -> 600, t 180 -> 792 (8 short), t 190 -> 798 (2 short: snap).
  struct TStep {
    Integer Time, Offset;
    Boolean Running;
  } steps[] = {{10, 78, true}, {100, 600, true}, {180, 792, true}, {190, 800, false}};
  Integer t = 0;
  for (const TStep& s : steps) {
    while (t < s.Time) {
      Tick(p, 10);
      t += 10;
    }
    EXPECT_EQ(p->OffsetY, s.Offset) << s.Time;
    EXPECT_EQ(p->InSmoothScroll(), s.Running) << s.Time;
  }
  EXPECT_FALSE(p->SubscribedtoAnimation());
  // Idle: a tick posts nothing.
  p->AnimationStep(10);
  EXPECT_EQ(DrainMainThreadQueue(), 0u);
}

TEST_F(ViewerPanelScroll, TheSameGoalKeepsTheCurveAndANewGoalRestartsIt) {
  for (Boolean sameGoal : {true, false}) {
    THtPanel* p = Panel(100, 1000);
    p->SetTargetPosition(0, 800);
    for (int i = 0; i < 10; ++i) Tick(p, 10);
    ASSERT_EQ(p->OffsetY, 600);
    p->SetTargetPosition(0, sameGoal ? 800 : 400);
    Tick(p, 10);
    // Same goal: t 110 on the first curve, 800 x 0.7975. New goal: 600 -> 400 restarted, t 10: 600 - 19.5.
    EXPECT_EQ(p->OffsetY, sameGoal ? 638 : 580) << sameGoal;
  }
}

TEST_F(ViewerPanelScroll, ASlowPaintGetsAVerticalStepAtMostEveryTenMilliseconds) {
  THtPanel* p = Panel(100, 1000);
  p->SetTargetPosition(0, 800);
  Integer moves = 0, last = p->OffsetY;
  for (int i = 0; i < 12; ++i) {
    p->LastPaintTime = 30;
    p->AnimationStep(5);
    DrainMainThreadQueue();
    if (p->OffsetY != last) ++moves;
    last = p->OffsetY;
  }
  // 60 ms of 5 ms ticks: a step whenever more than 10 ms passed since the last one (at 15, 30, 45, 60).
  EXPECT_EQ(moves, 4);
}

TEST_F(ViewerPanelScroll, TheHorizontalSnapIsCloserThanTheVertical) {
  // At t 190 both axes are 2 pixels short of a goal of 800: the vertical step snaps, the horizontal one not yet.
  THtPanel* p = Panel(2000, 2000);
  p->SetTargetPosition(800, 0);
  for (int i = 0; i < 19; ++i) Tick(p, 10);
  EXPECT_EQ(p->OffsetX, 798);
  EXPECT_TRUE(p->InSmoothScroll());
  Tick(p, 10);
  EXPECT_EQ(p->OffsetX, 800);
  EXPECT_FALSE(p->InSmoothScroll());
  EXPECT_FALSE(p->SubscribedtoAnimation());
}

TEST_F(ViewerPanelScroll, TheZoomIsLinearOverAHundredMillisecondsAndSnaps) {
  struct TCase {
    Integer Target, Ticks;
  } cases[] = {{200, 10}, {101, 1}, {50, 10}};
  for (const TCase& c : cases) {
    THtPanel* p = Panel(100, 1000);
    p->SetTargetScale(c.Target);
    ASSERT_TRUE(p->InSmoothZoom());
    Integer ticks = 0;
    while (p->InSmoothZoom() && ticks < 30) {
      Tick(p, 10);
      ++ticks;
      if (c.Target == 200 && ticks == 5) EXPECT_EQ(p->Scale(), 150);
    }
    EXPECT_EQ(ticks, c.Ticks) << c.Target;
    EXPECT_EQ(p->Scale(), c.Target);
    EXPECT_FALSE(p->SubscribedtoAnimation());
  }
}

TEST_F(ViewerPanelScroll, ZoomAboutAPointKeepsThatPointInPlace) {
  THtPanel* p = Panel(2000, 2000);
  p->ScaleFromCenter = true;
  p->OffsetX = 100;
  const TPoint centre{50, 0};
  const Double before = (p->OffsetX + centre.X) / 1.0;
  p->ScalefromPoint(200, centre, false);
  EXPECT_EQ(p->Scale(), 200);
  EXPECT_DOUBLE_EQ((p->OffsetX + centre.X) / 2.0, before);
  // Without it the offsets scale with the zoom (the origin stays).
  THtPanel* q = Panel(2000, 2000);
  q->Scroll(100, 40, false);
  q->ScalefromPoint(150, centre, false);
  EXPECT_EQ(q->OffsetX, 150);
  EXPECT_EQ(q->OffsetY, 60);
}

TEST_F(ViewerPanelScroll, AZeroSizedClientAreaZoomsWithoutNaNOffsets) {
  THtPanel* p = Panel(2000, 2000, hsbNone);
  p->SetBounds(0, 0, 0, 0);
  p->ScaleFromCenter = true;
  p->OffsetX = 100;
  p->ScalefromPoint(200, TPoint{50, 50}, false);
  EXPECT_EQ(p->OffsetX, 200);
}

TEST_F(ViewerPanelScroll, AStepMessageThatOutlivesItsPanelFindsNothingToDo) {
  THtPanel* p = Panel(100, 1000);
  p->SetTargetPosition(0, 800);
  p->AnimationStep(10);
  p->AnimationStep(10);
  delete p;
  // The queued steps are for a window that is gone: dropped, the freed panel is never reached.
  DrainMainThreadQueue();
  SUCCEED();
}

TEST_F(ViewerPanelScroll, ScrollIntoViewBringsAnElementToTheNearerEdge) {
  THtPanel* p = Panel(100, 100);
  p->HTML().SetText(
      u"<body style='margin:0'><div style='width:2000px;height:500px'></div>"
      u"<div id=t style='margin-left:600px;width:50px;height:50px'>t</div><div style='height:1000px'></div></body>");
  p->PaintTo(nullptr, TRect{});
  TElement* t = p->Doc()->GetElementbyId(u"t");
  ASSERT_NE(t, nullptr);
  const Integer cw = p->ClientWidth();
  ASSERT_LT(cw, 600);
  // Below and right of the view: its bottom-right corner comes to the view's bottom-right corner.
  p->ScrollIntoView(t);
  EXPECT_EQ(p->OffsetY, 550 - p->ClientHeight());
  EXPECT_EQ(p->OffsetX, 650 - cw);
  // Above and left of it: its top-left corner comes to the view's top-left corner.
  p->Scroll(static_cast<Single>(800 - p->OffsetX), static_cast<Single>(700 - p->OffsetY), false);
  p->PaintTo(nullptr, TRect{});
  p->ScrollIntoView(t);
  EXPECT_EQ(p->OffsetY, 500);
  EXPECT_EQ(p->OffsetX, 600);
  // To the top: 10 CSS pixels (times the zoom) above it.
  p->SetScale(200);
  p->PaintTo(nullptr, TRect{});
  p->ScrollIntoTop(t);
  EXPECT_EQ(p->OffsetY, 2 * (500 - 10));
}

TEST_F(ViewerPanelScroll, TheHorizontalWheelMovesSmoothlyFromTheRunningGoal) {
  THtPanel* p = Panel(2000, 100);
  auto wheel = [p](Integer Delta) {
    TMessage m{0x020E, static_cast<UInt64>(static_cast<Word>(static_cast<SmallInt>(Delta))) << 16, 0};
    p->WndProc(m);
  };
  wheel(120);
  ASSERT_TRUE(p->InSmoothScroll());
  Tick(p, 10);
  // A second notch while the first runs adds to its goal, not to where the view is now.
  wheel(120);
  for (int i = 0; i < 30 && p->InSmoothScroll(); ++i) Tick(p, 10);
  EXPECT_EQ(p->OffsetX, 240);
  wheel(-1000);
  for (int i = 0; i < 30 && p->InSmoothScroll(); ++i) Tick(p, 10);
  EXPECT_EQ(p->OffsetX, 0);
}

// The test canvas class answers the given capabilities while the object lives.
class TFlagsScope {
 public:
  explicit TFlagsScope(THtCanvasFlags F) : FSaved(THtTestCanvas::ClassRef()->GetFlags()) {
    THtTestCanvas::ClassRef()->SetFlags(F);
  }
  ~TFlagsScope() { THtTestCanvas::ClassRef()->SetFlags(FSaved); }

 private:
  THtCanvasFlags FSaved;
};

TEST_F(ViewerPanelScroll, IntegerCoordinateCanvasesScrollOnWholeDocumentPixels) {
  THtPanel* p = Panel(2000, 2000);
  p->SetScale(150);
  EXPECT_FLOAT_EQ(p->AlignToDevicePixels(10), 10);
  {
    TFlagsScope flags{THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfIntCoordinates}};
    // 10 device pixels are 6.67 document pixels at 1.5: the grid's nearest point is 7, that is 10.5.
    EXPECT_FLOAT_EQ(p->AlignToDevicePixels(10), 10.5f);
    p->Scroll(0, 10, false);
    EXPECT_EQ(p->OffsetY, 10);  // 10.5 rounded to even
    p->Scroll(0, 2, false);     // 12 -> 8 document pixels -> 12
    EXPECT_EQ(p->OffsetY, 12);
  }
}

TEST_F(ViewerPanelScroll, ACanvasThatCannotScaleItsDrawingIsLaidOutAgainAfterAZoom) {
  struct TCase {
    Boolean Scales, InZoom, Relayout;
  } cases[] = {{true, false, false}, {false, false, true}, {false, true, false}};
  for (const TCase& c : cases) {
    // No bars: a bar that came would lay the document out at once.
    THtPanel* p = Panel(100, 100, hsbNone);
    TFlagsScope flags{c.Scales ? THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing}
                               : THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth}};
    p->fInZoom = c.InZoom;
    p->Doc()->NeedRecalc = false;
    p->ScalefromPoint(200, TPoint{0, 0}, false);
    EXPECT_EQ(p->Scale(), 200);
    EXPECT_EQ(static_cast<Boolean>(p->Doc()->NeedRecalc), c.Relayout) << c.Scales << c.InZoom;
  }
}

TEST_F(ViewerPanelScroll, AlignedChildrenMoveWithTheContentAlongExistingBars) {
  THtPanel* p = Panel(100, 1000);
  p->ScrollY(120);
  const TRect r = p->AdjustClientRect();
  EXPECT_EQ(r.Top, -120);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Bottom - r.Top, p->ClientHeight());
}

}  // namespace
}  // namespace ht
