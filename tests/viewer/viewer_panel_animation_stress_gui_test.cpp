// The real animation thread against many panels on a display: scroll and zoom goals that change at every turn,
// panels freed in the middle of an animation and new ones made in their place. The thread's steps posted to a
// freed panel's window id must find nothing, and a live panel must end with a sane scale and offsets.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class TStressPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::DoMouseWheel;
};

class ViewerPanelAnimationStress : public TPanelFormTest {
 protected:
  ViewerPanelAnimationStress() : TPanelFormTest(640, 480, false) {}
  TStressPanel* Panel(Integer I) {
    auto* p = new TStressPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds((I % 4) * 150, (I / 4) * 150, 140, 140);
    p->CurrentDPI = 96;
    p->HTML().SetText(u"<body style='margin:0'><div style='width:600px;height:4000px'>x</div></body>");
    p->SetParent(FForm.get());
    return p;
  }
};

TEST_F(ViewerPanelAnimationStress, GoalsChangingAndPanelsFreedMidAnimation) {
  std::mt19937 rng(67);
  std::vector<TStressPanel*> panels;
  for (Integer i = 0; i < 8; ++i) panels.push_back(Panel(i));
  for (int round = 0; round < 60; ++round) {
    for (size_t i = 0; i < panels.size(); ++i) {
      TStressPanel* p = panels[i];
      const TPoint at = p->ClientToScreen(TPoint{20, 20});
      switch (rng() % 5) {
        case 0: p->DoMouseWheel(TShiftState{ssCtrl}, (rng() % 2 ? 1 : -1) * 120, at); break;
        case 1: p->DoMouseWheel(TShiftState{}, (rng() % 2 ? 1 : -1) * 360, at); break;
        case 2: p->SetTargetPosition(static_cast<Integer>(rng() % 300), static_cast<Integer>(rng() % 5000)); break;
        case 3: p->SetTargetScale(static_cast<Integer>(20 + rng() % 400)); break;
        default: p->ScrollY(static_cast<Integer>(rng() % 400) - 200); break;
      }
    }
    HtProcessMessages();
    DrainMainThreadQueue();
    // One panel goes in the middle of whatever it animates, and a new one takes its place.
    const size_t victim = rng() % panels.size();
    delete panels[victim];
    panels[victim] = Panel(static_cast<Integer>(victim));
  }
  for (TStressPanel* p : panels) {
    EXPECT_GE(p->Scale(), 10);
    EXPECT_LE(p->Scale(), kMaxPanelScale);
    EXPECT_GE(p->OffsetY, 0);
    delete p;
  }
  // Steps posted for the freed panels are drained with nothing to reach.
  for (int i = 0; i < 20; ++i) {
    HtProcessMessages();
    DrainMainThreadQueue();
  }
}

}  // namespace
}  // namespace ht
