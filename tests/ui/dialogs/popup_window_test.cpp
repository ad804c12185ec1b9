// The popup's edge hit test and the bounds an edge drag gives, without a display.
#include "platform/ui/dialogs/popup_window.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(PopupEdgeHitTest, PointsLessThanEightPixelsFromAnEdgeAnswerThatEdgeCornersFirst) {
  // A 200 x 100 window at (1000, 500).
  const TRect bounds{1000, 500, 1200, 600};
  struct TCase {
    const char* Where;
    Integer DX, DY;  // from the window's top-left corner
    Integer Code;
  };
  const TCase cases[] = {
      {"7 from the left, 3 from the top", 7, 3, HTTOPLEFT},
      {"corner pixel", 0, 0, HTTOPLEFT},
      {"top right", 195, 2, HTTOPRIGHT},
      {"bottom left", 1, 97, HTBOTTOMLEFT},
      {"bottom right", 199, 99, HTBOTTOMRIGHT},
      {"top", 100, 7, HTTOP},
      {"left", 7, 50, HTLEFT},
      {"bottom", 100, 92, HTBOTTOM},
      {"right", 192, 50, HTRIGHT},
      {"8 from the top-left corner", 8, 8, HTCLIENT},
      {"8 from the bottom-right corner", 191, 91, HTCLIENT},
      {"middle", 100, 50, HTCLIENT},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PopupEdgeHitTest(bounds, TPoint{bounds.Left + c.DX, bounds.Top + c.DY}, HTCLIENT), c.Code) << c.Where;
  // Away from the edges the inherited answer stays, whatever it was.
  EXPECT_EQ(PopupEdgeHitTest(bounds, TPoint{1100, 550}, HTNOWHERE), HTNOWHERE);
}

TEST(PopupResizedBounds, TheDraggedEdgesMoveAndStopAtTheSmallestSide) {
  const TRect b{100, 100, 300, 200};
  struct TCase {
    Integer Code, DX, DY;
    TRect Want;
  };
  const TCase cases[] = {
      {HTRIGHT, 50, 40, {100, 100, 350, 200}},
      {HTBOTTOM, 50, 40, {100, 100, 300, 240}},
      {HTTOPLEFT, -10, -20, {90, 80, 300, 200}},
      {HTBOTTOMRIGHT, 5, 5, {100, 100, 305, 205}},
      {HTLEFT, 500, 0, {284, 100, 300, 200}},     // the left edge stops 16 pixels before the right one
      {HTTOP, 0, 500, {100, 184, 300, 200}},
      {HTCLIENT, 30, 30, {100, 100, 300, 200}},  // not an edge: nothing moves
  };
  for (const TCase& c : cases) {
    const TRect r = PopupResizedBounds(b, c.Code, c.DX, c.DY);
    EXPECT_EQ(r.Left, c.Want.Left) << c.Code;
    EXPECT_EQ(r.Top, c.Want.Top) << c.Code;
    EXPECT_EQ(r.Right, c.Want.Right) << c.Code;
    EXPECT_EQ(r.Bottom, c.Want.Bottom) << c.Code;
  }
}

}  // namespace
}  // namespace ht
