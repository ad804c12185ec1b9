// Fitting and placing a floating window, the balloon hint's region and when the balloon rebuilds its document:
// the parts that need no display.
#include "viewer/float_window.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "viewer/balloon_hint.h"

namespace ht {
namespace {

// A 1280 x 1024 monitor at the origin, a window asked for at (X, Y) for a document W x DH CSS pixels.
TFloatBoundsInput Input(Integer X, Integer Y, Double W, Integer DH, Integer DPI = 96) {
  TFloatBoundsInput in;
  in.UserX = X;
  in.UserY = Y;
  in.UserWidth = 500;
  in.UserHeight = 500;
  in.ContentWidth = W;
  in.DocumentHeight = DH;
  in.DPI = DPI;
  in.Monitor = TRect{0, 0, 1280, 1024};
  return in;
}

TEST(FitFloatWindow, APopupThatWouldPassTheBottomOfTheLowerHalfGoesUpByItsHeightAnd26ScaledPixels) {
  struct TCase {
    const char* Name;
    Integer Y, DH, DPI;
    THtFloatWindowAnimation Animation;
    Integer WantTop;
    THtFloatWindowAnimation WantAnimation;
  };
  const TCase cases[] = {
      // 202 high: up by 202 + 26.
      {"lower half, passes the bottom", 900, 200, 96, fwaSlideDown, 900 - 228, fwaSlideUp},
      // 602 high: up by half the monitor at most.
      {"taller than half the monitor", 900, 600, 96, fwaSlideDown, 900 - 512, fwaSlideUp},
      // At 144 dpi: 300 + 2 high, 26 scaled to 39.
      {"scaled", 900, 200, 144, fwaNone, 900 - 341, fwaNone},
      {"lower half, fits", 600, 100, 96, fwaSlideDown, 600, fwaSlideDown},
      {"upper half, passes the bottom", 500, 700, 96, fwaSlideDown, 500, fwaSlideDown},
      {"blend stays a blend", 1000, 50, 96, fwaBlend, 1000 - 78, fwaBlend},
  };
  for (const TCase& c : cases) {
    TFloatBoundsInput in = Input(100, c.Y, 100, c.DH, c.DPI);
    in.Animation = c.Animation;
    const TFloatBounds b = FitFloatWindow(in);
    EXPECT_EQ(b.Bounds.Top, c.WantTop) << c.Name;
    EXPECT_EQ(b.Animation, c.WantAnimation) << c.Name;
  }
}

TEST(FitFloatWindow, ContentHigherThanHalfTheMonitorGetsABarAnd20PixelsOfWidth) {
  // The window is at most 512 - 26 = 486 pixels high; content of more than that gets the bar.
  struct TCase {
    Integer DH;
    Integer WantHeight, WantWidth;
  };
  const TCase cases[] = {{100, 102, 152}, {484, 486, 152}, {486, 486, 152}, {487, 486, 172}, {900, 486, 172}};
  for (const TCase& c : cases) {
    const TFloatBounds b = FitFloatWindow(Input(10, 10, 150, c.DH));
    EXPECT_EQ(b.Bounds.Bottom - b.Bounds.Top, c.WantHeight) << c.DH;
    EXPECT_EQ(b.Bounds.Right - b.Bounds.Left, c.WantWidth) << c.DH;
    EXPECT_EQ(b.ScrollBar, c.WantWidth == 172) << c.DH;
  }
}

TEST(FitFloatWindow, APopupNearTheRightEdgeEndsAtTheMonitorsRightEdge) {
  struct TCase {
    TRect Monitor;
    Integer X;
    Integer WantLeft;
  };
  const TCase cases[] = {
      {{0, 0, 1280, 1024}, 1200, 1280 - 202},
      {{0, 0, 1280, 1024}, 1078, 1078},  // ends exactly at the edge: stays
      {{0, 0, 1280, 1024}, 100, 100},
      {{1280, 0, 2560, 1024}, 2500, 2560 - 202},
  };
  for (const TCase& c : cases) {
    TFloatBoundsInput in = Input(c.X, 10, 200, 50);
    in.Monitor = c.Monitor;
    EXPECT_EQ(FitFloatWindow(in).Bounds.Left, c.WantLeft) << c.X;
  }
}

TEST(FitFloatWindow, SizesFollowTheContentTheUsersWidthTheDPIAndTheFrame) {
  TFloatBoundsInput in = Input(10, 10, 300.4, 100);
  in.AutoSize = false;
  in.UserWidth = 200;
  in.FrameWidth = 2;
  in.FrameHeight = 2;
  TFloatBounds b = FitFloatWindow(in);
  EXPECT_EQ(b.Bounds.Right - b.Bounds.Left, 200 + 2 + 2);
  EXPECT_EQ(b.Bounds.Bottom - b.Bounds.Top, 100 + 2 + 2);
  // The content width is rounded (101), then scaled: 101 x 120 / 96 = 126.25 -> 126.
  b = FitFloatWindow(Input(10, 10, 100.6, 10, 120));
  EXPECT_EQ(b.Bounds.Right - b.Bounds.Left, MulDiv(101, 120, 96) + 2);
  EXPECT_EQ(FloatScaleToDPI(10.01, 192), 22);
}

TEST(FitFloatWindow, FollowingTheCursorKeepsItInsideWithAMargin) {
  // A 202 x 102 window at (100, 100).
  struct TCase {
    TPoint Cursor;
    Integer WantLeft, WantTop;
  };
  const TCase cases[] = {
      {{150, 150}, 100, 100},  // well inside
      {{95, 150}, 85, 100},    // left of the 10-pixel margin
      {{400, 150}, 198, 100},  // right of the window
      {{150, 105}, 100, 95},   // above the margin
      {{150, 250}, 100, 158},  // below the margin
  };
  for (const TCase& c : cases) {
    TFloatBoundsInput in = Input(100, 100, 200, 100);
    in.FollowCursor = true;
    in.Cursor = c.Cursor;
    const TFloatBounds b = FitFloatWindow(in);
    EXPECT_EQ(b.Bounds.Left, c.WantLeft) << c.Cursor.X << "," << c.Cursor.Y;
    EXPECT_EQ(b.Bounds.Top, c.WantTop) << c.Cursor.X << "," << c.Cursor.Y;
  }
}

std::string Str(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

TEST(FitFloatWindow, AConfinedWindowStaysInsideItsRectangleAndWithinItsLargestSize) {
  // The viewer's window: 400 x 300 at (200, 100); hints at most 250 x 150 pixels.
  const TRect view{200, 100, 600, 400};
  struct TCase {
    const char* Name;
    Integer X, Y;
    Double W;
    Integer DH;
    TRect Want;
  };
  const TCase cases[] = {
      {"small, with room", 250, 150, 100, 50, {250, 150, 354, 204}},
      {"small, past the right and bottom edges", 580, 390, 100, 50, {496, 346, 600, 400}},
      {"small, left of and above the rectangle", 0, 0, 100, 50, {200, 100, 304, 154}},
      {"huge, anywhere", 590, 390, 1.0e9, 100000, {350, 250, 600, 400}},
  };
  for (const TCase& c : cases) {
    TFloatBoundsInput in = Input(c.X, c.Y, c.W, c.DH);
    in.FrameWidth = 2;
    in.FrameHeight = 2;
    in.Confine = view;
    in.MaxWidth = 248;
    in.MaxHeight = 148;
    EXPECT_EQ(Str(FitFloatWindow(in).Bounds), Str(c.Want)) << c.Name;
  }
  // A rectangle smaller than the largest size bounds the window by itself.
  TFloatBoundsInput in = Input(10, 10, 5000, 5000);
  in.Confine = TRect{0, 0, 120, 80};
  EXPECT_EQ(Str(FitFloatWindow(in).Bounds), Str(TRect{0, 0, 120, 80}));
  EXPECT_TRUE(FitFloatWindow(in).ScrollBar);
}

std::string Rows(const std::vector<Byte>& R, Integer W, Integer From, Integer To) {
  std::string s;
  for (Integer y = From; y < To; ++y) {
    for (Integer x = 0; x < W; ++x) s += R[static_cast<size_t>(y) * W + x] ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(BalloonHintRegion, TheStemSitsOnTheBandOnItsSideAndTheBodysCornersAreRounded) {
  // 20 x 30: the stem's square is columns 5..14.
  const std::vector<Byte> top = BalloonHintRegion(20, 30, true, false);
  EXPECT_EQ(Rows(top, 20, 0, 2),
            ".....#..............\n"
            ".....##.............\n");
  EXPECT_EQ(Rows(top, 20, 9, 12),
            ".....##########.....\n"
            ".##################.\n"
            "####################\n");
  EXPECT_EQ(Rows(top, 20, 29, 30), ".##################.\n");
  const std::vector<Byte> bottom = BalloonHintRegion(20, 30, true, true);
  EXPECT_EQ(Rows(bottom, 20, 0, 1), ".##################.\n");
  // The body ends 10 pixels above the bottom; the band is the bottom 11 pixels.
  EXPECT_EQ(Rows(bottom, 20, 18, 21),
            "####################\n"
            ".##################.\n"
            ".....#########......\n");
  EXPECT_EQ(Rows(bottom, 20, 28, 30),
            ".....#..............\n"
            "....................\n");
  // The standard style has no stem: the whole window less the corners.
  const std::vector<Byte> plain = BalloonHintRegion(20, 30, false, false);
  EXPECT_EQ(Rows(plain, 20, 0, 2),
            ".##################.\n"
            "####################\n");
}

std::string LastDescriptionText(const THtBalloonHint& H) { return std::string(H.LastDescription.begin(), H.LastDescription.end()); }

// The balloon's document is made on the default canvas class: the test canvas for these tests.
class BalloonHint : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = HtDefaultCanvasClass;
    HtDefaultCanvasClass = THtTestCanvas::ClassRef();
  }
  void TearDown() override { HtDefaultCanvasClass = FSaved; }
  THtCanvasClass FSaved = nullptr;
};

TEST_F(BalloonHint, RebuildsItsDocumentOnlyForANewDescription) {
  THtBalloonHint hint;
  hint.Description = u"<b>one</b>";
  hint.UpdateDocument();
  THtDocument* first = hint.Doc.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(hint.LastDescription, u"<b>one</b>");
  struct TStep {
    const char16_t* Description;
    bool Rebuilt;
  };
  const TStep steps[] = {{u"<b>one</b>", false}, {u"<b>two</b>", true}, {u"<b>two</b>", false}, {u"", true}};
  // The document in place is marked with a background colour the hint never sets; a new document lacks the mark.
  // (Its address would not tell: a new document may be made where the old one was freed.)
  constexpr Cardinal kMark = 0x123456u;
  for (const TStep& s : steps) {
    hint.Doc->DefaultBackgroundColor = kMark;
    hint.Description = s.Description;
    hint.CurrentDPI = 144;
    hint.UpdateDocument();
    ASSERT_NE(hint.Doc, nullptr);
    EXPECT_EQ(hint.Doc->DefaultBackgroundColor != kMark, s.Rebuilt) << LastDescriptionText(hint);
    EXPECT_EQ(hint.LastDescription, s.Description);
    // The DPI is set every time.
    EXPECT_EQ(hint.Doc->DPI(), 144);
  }
}

TEST_F(BalloonHint, SizesTheWindowForItsDocumentStemAndImageColumn) {
  THtBalloonHint hint;
  hint.Description = u"<span style='display:inline-block;width:100px;height:30px'></span>";
  TCustomHintWindow window(&hint);
  hint.SetHintSize(&window);
  const Integer balloonHeight = window.Height();
  const Integer balloonWidth = window.Width();
  // 100 px plus the hint's margins, plus 5 and the window's 4.
  EXPECT_GE(balloonWidth, 100 + 16 + 5 + 4);
  hint.Style = bhsStandard;
  hint.SetHintSize(&window);
  EXPECT_EQ(window.Height(), balloonHeight - kBalloonStem);
  EXPECT_EQ(window.Width(), balloonWidth);
  EXPECT_EQ(hint.fHintWindow, &window);
}

TEST_F(BalloonHint, TheHintsOwnRuleKeepsTheTextOnOneLineWithinItsMargins) {
  // Laid out for no width at all, text would break at every space but for the rule's nowrap.
  THtBalloonHint hint;
  TCustomHintWindow window(&hint);
  hint.Description = u"one";
  hint.SetHintSize(&window);
  const Integer oneHeight = window.Height(), oneWidth = window.Width();
  hint.Description = u"one two three four five six";
  hint.SetHintSize(&window);
  EXPECT_EQ(window.Height(), oneHeight);
  EXPECT_GT(window.Width(), oneWidth * 3);
  // The extra styles come after the rule and win over it.
  hint.Styles().SetText(u".hint {white-space: normal}");
  hint.Description = u"one two three four five six ";
  hint.SetHintSize(&window);
  EXPECT_GT(window.Height(), oneHeight * 2);
}

}  // namespace
}  // namespace ht
