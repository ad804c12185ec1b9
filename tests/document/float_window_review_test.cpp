// A floating window's size for hostile content: a hint whose content is far wider than any screen (one long word,
// a line that never wraps) must still get a window that fits its monitor.
#include <gtest/gtest.h>

#include "document/float_window.h"

namespace ht {
namespace {

TEST(FitFloatWindowReview, ContentWiderThanTheMonitorGetsAWindowNoWiderThanTheMonitor) {
  struct TCase {
    Double ContentWidth;
    Integer DPI;
  } cases[] = {
      {5000.0, 96}, {1.0e6, 96}, {1.0e6, 192}, {3.0e9, 96}, {1.0e300, 96},
  };
  for (const TCase& c : cases) {
    TFloatBoundsInput in;
    in.UserX = 100;
    in.UserY = 10;
    in.UserWidth = 200;
    in.UserHeight = 200;
    in.AutoSize = true;
    in.ContentWidth = c.ContentWidth;
    in.DocumentHeight = 40;
    in.DPI = c.DPI;
    in.Monitor = TRect{0, 0, 1280, 1024};
    const TFloatBounds b = FitFloatWindow(in);
    const Integer width = b.Bounds.Right - b.Bounds.Left;
    EXPECT_GT(width, 0) << c.ContentWidth;
    EXPECT_LE(width, 1280) << c.ContentWidth;
    EXPECT_GE(b.Bounds.Left, 0) << c.ContentWidth;
  }
}

}  // namespace
}  // namespace ht
