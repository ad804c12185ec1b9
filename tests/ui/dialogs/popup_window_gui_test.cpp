// Popup forms on a real display: they map where they are put without taking the focus, a press near an edge on
// the popup's own pixels resizes them (no window manager does it for a popup), a press on a control inside reaches
// the control, a slide ends with the whole window shown, and the opacity reads back. Input comes from xdotool
// through the display server.
#include "platform/ui/dialogs/popup_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/main_loop.h"

namespace ht {
namespace {

class TEdgePopup : public THtPopupForm {
 public:
  using THtPopupForm::THtPopupForm;
  Integer NCHitTest(const TPoint& P) override { return PopupEdgeHitTest(BoundsRect(), P, HTCLIENT); }
};

class TPressProbe : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int Presses = 0;

 protected:
  void MouseDown(TMouseButton, TShiftState, Integer, Integer) override { ++Presses; }
};

void Xdotool(const std::string& Args) { ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args; }

void Settle() { HtRunMainLoopUntil([] { return false; }, 60); }

TEST(PopupForm, ShowsWhereItIsPutWithoutTheFocusAndAnEdgeDragResizesIt) {
  HtRequireDisplay();
  TEdgePopup popup;
  popup.SetBounds(200, 150, 200, 100);
  auto* probe = new TPressProbe(&popup);
  // The control leaves the popup's edges free, as a floating window's frame does.
  probe->SetBounds(10, 10, 180, 80);
  probe->SetParent(&popup);
  popup.ShowNoActivate();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return popup.Showing(); }, 2000));
  Settle();
  EXPECT_FALSE(popup.Active());
  EXPECT_EQ(popup.ClientToScreen(TPoint{0, 0}).X, 200);
  // A press inside goes to the control under the pointer.
  Xdotool("mousemove 300 200 click 1");
  Settle();
  EXPECT_EQ(probe->Presses, 1);
  // A press 3 pixels inside the top-left corner drags that corner; one near an edge on the control is the control's.
  Xdotool("mousemove 380 238 click 1");
  Settle();
  EXPECT_EQ(probe->Presses, 2);
  EXPECT_EQ(popup.Width(), 200);
  Xdotool("mousemove 203 153 mousedown 1");
  Settle();
  Xdotool("mousemove 150 120");
  Settle();
  Xdotool("mouseup 1");
  Settle();
  EXPECT_EQ(probe->Presses, 2);
  // The corner keeps its 3 pixels to the pointer; the opposite corner stays.
  EXPECT_EQ(popup.Left(), 147);
  EXPECT_EQ(popup.Top(), 117);
  EXPECT_EQ(popup.Width(), 253);
  EXPECT_EQ(popup.Height(), 133);
  EXPECT_FALSE(popup.Resizing());
  Xdotool("mousemove 700 700");
}

TEST(PopupForm, ASlideEndsWithTheWholeWindowAndOpacityReadsBack) {
  HtRequireDisplay();
  THtPopupForm popup;
  popup.SetBounds(100, 100, 120, 80);
  popup.SetAlphaBlendValue(80);
  EXPECT_EQ(popup.Opacity(), 80);
  popup.ShowSliding(false, 100);
  EXPECT_TRUE(popup.Sliding());
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !popup.Sliding(); }, 2000));
  EXPECT_TRUE(popup.Showing());
  // A shape keeps its pixels only; an empty mask gives the whole window back.
  std::vector<Byte> mask(120 * 80, 1);
  mask[0] = 0;
  popup.SetShape(120, 80, mask);
  popup.SetShape(0, 0, {});
  popup.SetAlphaBlendValue(255);
  EXPECT_EQ(popup.Opacity(), 255);
}

}  // namespace
}  // namespace ht
