// Zoom at its limits on a real display: a scale asked for from code, a Ctrl+wheel with the summed delta of a
// flood of turns and a pinch that spreads far must leave a panel with a sane positive scale and offsets in range,
// never a wrapped scale or a range computed past 32 bits.
#include <gtest/gtest.h>

#include <climits>

#include "canvas/testing/test_canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class TZoomPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::DoMouseWheel;
};

class ViewerPanelZoomLimits : public TPanelFormTest {
 protected:
  ViewerPanelZoomLimits() : TPanelFormTest(640, 480, true) {}
  TZoomPanel* Panel() {
    auto* p = new TZoomPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->CurrentDPI = 96;
    p->HTML().SetText(u"<body style='margin:0'><div style='width:400px;height:3000px'>x</div></body>");
    p->SetParent(FForm.get());
    p->SetScale(100);
    p->LastPaintTime = 0;
    DrainMainThreadQueue();
    return p;
  }
  static void Settle(THtPanel* P) {
    for (int i = 0; i < 20; ++i) {
      P->LastPaintTime = 0;
      P->AnimationStep(50);
      DrainMainThreadQueue();
    }
  }
  static void ExpectSane(THtPanel* P, const char* What) {
    EXPECT_GE(P->Scale(), 100) << What;
    EXPECT_GE(P->OffsetX, 0) << What;
    EXPECT_GE(P->OffsetY, 0) << What;
    EXPECT_GT(P->GetContentHeight(), 0) << What;
    EXPECT_GT(P->GetContentWidth(), 0) << What;
  }
};

TEST_F(ViewerPanelZoomLimits, AHugeScaleFromCodeKeepsASaneView) {
  for (const Integer scale : {1000000, 100000000, INT_MAX}) {
    TZoomPanel* p = Panel();
    p->SetScale(scale);
    p->ScrollY(1000);
    p->Repaint();
    DrainMainThreadQueue();
    ExpectSane(p, "SetScale");
    delete p;
  }
}

TEST_F(ViewerPanelZoomLimits, CtrlWheelFloodsZoomInWithoutWrapping) {
  TZoomPanel* p = Panel();
  for (int i = 0; i < 4; ++i) {
    p->DoMouseWheel(TShiftState{ssCtrl}, INT_MAX, p->ClientToScreen(TPoint{10, 10}));
    Settle(p);
    ExpectSane(p, "wheel");
  }
  // Many ordinary notches before the animation catches up compound on the goal.
  for (int i = 0; i < 400; ++i) p->DoMouseWheel(TShiftState{ssCtrl}, 120, p->ClientToScreen(TPoint{10, 10}));
  Settle(p);
  ExpectSane(p, "notches");
  delete p;
}

TEST_F(ViewerPanelZoomLimits, AWheelDeltaAtTheIntegerLimitsScrollsToAnEnd) {
  struct TCase {
    Integer Delta;
    bool ToBottom;
  } cases[] = {{INT_MIN, true}, {INT_MAX, false}, {INT_MIN + 1, true}};
  for (const TCase& c : cases) {
    TZoomPanel* p = Panel();
    p->ScrollY(100);
    p->DoMouseWheel(TShiftState{}, c.Delta, p->ClientToScreen(TPoint{10, 10}));
    Settle(p);
    EXPECT_EQ(p->OffsetY, c.ToBottom ? p->GetContentHeight() - p->ClientHeight() : 0) << c.Delta;
    ExpectSane(p, "wheel scroll");
    delete p;
  }
}

TEST_F(ViewerPanelZoomLimits, APinchSpreadFarKeepsASaneView) {
  TZoomPanel* p = Panel();
  p->ZoomGesture(THtPanel::TZoomGesturePhase::Begin, 1);
  p->ZoomGesture(THtPanel::TZoomGesturePhase::Change, INT_MAX);
  ExpectSane(p, "pinch change");
  p->ZoomGesture(THtPanel::TZoomGesturePhase::End, INT_MAX);
  ExpectSane(p, "pinch end");
  delete p;
}

}  // namespace
}  // namespace ht
