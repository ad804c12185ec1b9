// A floating window's size for hostile content: a hint whose content is far wider than any screen (one long word,
// a line that never wraps) must still get a window that fits its monitor.
#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "viewer/balloon_hint.h"
#include "viewer/float_window.h"

namespace ht {
namespace {

TEST(FitFloatWindowWide, ContentWiderThanTheMonitorGetsAWindowNoWiderThanTheMonitor) {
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

// A balloon hint lays its text out on one line: a huge description must still give a window, and a picture,
// of a size the desktop can make.
TEST(BalloonHintFit, AHugeDescriptionGivesAWindowTheDesktopCanMake) {
  const THtCanvasClass saved = HtDefaultCanvasClass;
  HtDefaultCanvasClass = THtTestCanvas::ClassRef();
  {
    THtBalloonHint hint;
    TCustomHintWindow window(&hint);
    struct TCase {
      const char* Name;
      String Description;
    } cases[] = {
        {"one long line", String(200000, u'x')},
        {"many lines", [] {
           String s;
           for (int i = 0; i < 20000; ++i) s += u"x<br>";
           return s;
         }()},
    };
    for (const TCase& c : cases) {
      hint.Description = c.Description;
      hint.SetHintSize(&window);
      EXPECT_GT(window.Width(), 0) << c.Name;
      EXPECT_LE(window.Width(), 32767) << c.Name;
      EXPECT_GT(window.Height(), 0) << c.Name;
      EXPECT_LE(window.Height(), 32767) << c.Name;
    }
  }
  HtDefaultCanvasClass = saved;
}

}  // namespace
}  // namespace ht
