// Floating windows on a real display: the states and timers of THtFloatWindow driven by calling the timer
// handlers (the pointer and the monitor are the test's own), the form's edge hit test, and the viewer panel's
// element hints ("floathint"), through the panel's entry points and, end to end, through the pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"
#include "platform/ui/timers.h"
#include "viewer/balloon_hint.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

// A floating window whose pointer is wherever the test puts it, on one 1280 x 1024 monitor.
class TFakeFloatWindow : public THtFloatWindow {
 public:
  using THtFloatWindow::THtFloatWindow;
  TPoint Cursor{0, 0};

 protected:
  TPoint CursorPos() const override { return Cursor; }
  TRect MonitorRect(const TPoint&) const override { return TRect{0, 0, 1280, 1024}; }
};

// The popups' panels draw on the default canvas class: the test canvas here.
class TDefaultCanvasScope {
 public:
  TDefaultCanvasScope() : FSaved(HtDefaultCanvasClass) { HtDefaultCanvasClass = THtTestCanvas::ClassRef(); }
  ~TDefaultCanvasScope() { HtDefaultCanvasClass = FSaved; }

 private:
  THtCanvasClass FSaved;
};

class FloatWindow : public TPanelFormTest {
 protected:
  FloatWindow() : TPanelFormTest(640, 480, true) {}
  void TearDown() override {
    FWindow.reset();
    DrainMainThreadQueue();
    TPanelFormTest::TearDown();
  }
  TDefaultCanvasScope FCanvas;
  TFakeFloatWindow& Window() {
    if (!FWindow) FWindow = std::make_unique<TFakeFloatWindow>();
    return *FWindow;
  }
  static bool Mapped(THtFloatWindow& W) { return W.Form() && W.Form()->Showing(); }
  std::unique_ptr<TFakeFloatWindow> FWindow;
};

TEST_F(FloatWindow, ShowDuringAPendingBlendDoesNothing) {
  TFakeFloatWindow& w = Window();
  w.Cursor = TPoint{110, 110};
  w.Show(100, 100, 300, 300, u"<p>one</p>", nullptr, fwaBlend);
  ASSERT_EQ(w.State(), fwsShowing);
  EXPECT_TRUE(w.ST->Enabled());
  EXPECT_TRUE(w.Showing());
  THtFloatForm* form = w.Form();
  w.Show(500, 500, 300, 300, u"<p>two</p>", nullptr, fwaNone);
  EXPECT_EQ(w.Form(), form);
  EXPECT_EQ(w.State(), fwsShowing);
  EXPECT_NE(w.HTML().find(u"one"), String::npos);
  EXPECT_EQ(form->Left(), 100);
  // The delay ends: the form shows at alpha 80 and the fade starts.
  w.DelayElapsed(w.ST);
  EXPECT_EQ(w.State(), fwsVisible);
  EXPECT_FALSE(w.ST->Enabled());
  EXPECT_TRUE(w.Ani->Enabled());
  EXPECT_EQ(w.AlphaBlend(), 80);
  EXPECT_TRUE(form->Visible());
}

TEST_F(FloatWindow, AFadeFrom80Takes12TicksAndRunsOnOverAHiddenForm) {
  for (const bool hideMidway : {false, true}) {
    TFakeFloatWindow& w = Window();
    w.Cursor = TPoint{110, 110};
    w.Show(100, 100, 300, 300, u"<p>fade</p>", nullptr, fwaBlend);
    w.DelayElapsed(w.ST);
    ASSERT_TRUE(w.Ani->Enabled());
    int ticks = 0;
    while (w.Ani->Enabled() && ticks < 100) {
      w.FadeStep(w.Ani);
      ++ticks;
      if (ticks == 3 && hideMidway) w.Hide(true);
    }
    EXPECT_EQ(ticks, 12) << hideMidway;
    EXPECT_EQ(w.AlphaBlend(), 255) << hideMidway;
    EXPECT_EQ(w.State(), hideMidway ? fwsHidden : fwsVisible);
    FWindow.reset();
  }
}

TEST_F(FloatWindow, AutoHideHides350To650MsAfterThePointerLeftTheMarginAndAReturnKeepsIt) {
  // Time in ms from the show; the pointer watch ticks every 300 ms, the hide delay is 50 ms. Out: the pointer is
  // outside the 30-pixel margin from Leave on, back inside from Return on (-1: never).
  struct TCase {
    Integer Leave, Return;
    Integer WantHiddenAfterLeave;  // -1: stays
  };
  const TCase cases[] = {{301, -1, 649}, {450, -1, 500}, {599, -1, 351}, {310, 500, -1}, {301, 1000, 649}};
  for (const TCase& c : cases) {
    TFakeFloatWindow& w = Window();
    w.Cursor = TPoint{105, 105};
    w.Show(100, 100, 300, 300, u"<p>auto</p>", nullptr, fwaNone);
    ASSERT_TRUE(w.MouseMon->Enabled());
    const TRect b = w.Form()->BoundsRect();
    Integer hiddenAt = -1, delayEnds = -1;
    for (Integer t = 1; t <= 3000 && hiddenAt < 0; ++t) {
      const bool out = t >= c.Leave && (c.Return < 0 || t < c.Return);
      // Just beyond the margin on the right.
      w.Cursor = out ? TPoint{b.Right + 31, b.Top + 5} : TPoint{b.Right + 20, b.Top + 5};
      if (t == delayEnds) w.DelayElapsed(w.ST);
      if (t % 300 == 0 && w.MouseMon->Enabled()) {
        w.MouseMonitor(w.MouseMon);
        if (w.ST->Enabled() && delayEnds < t) delayEnds = t + 50;
      }
      if (w.State() == fwsHidden) hiddenAt = t;
    }
    if (c.WantHiddenAfterLeave < 0) {
      EXPECT_EQ(hiddenAt, -1) << c.Leave;
      EXPECT_EQ(w.State(), fwsVisible) << c.Leave;
    } else {
      EXPECT_EQ(hiddenAt - c.Leave, c.WantHiddenAfterLeave) << c.Leave;
      EXPECT_GE(hiddenAt - c.Leave, 350);
      EXPECT_LE(hiddenAt - c.Leave, 650);
      EXPECT_FALSE(w.Form()->Visible());
      EXPECT_FALSE(w.MouseMon->Enabled());
    }
    FWindow.reset();
  }
}

TEST_F(FloatWindow, ThePointerComingBackWhileHidingKeepsThePopupAndOpacityGoesFull) {
  TFakeFloatWindow& w = Window();
  w.Cursor = TPoint{1000, 900};
  w.Show(100, 100, 300, 300, u"<p>x</p>", nullptr, fwaNone);
  EXPECT_EQ(w.AlphaBlend(), 80);  // no animation: alpha 80 until the pointer enters
  w.Hide(false);
  ASSERT_EQ(w.State(), fwsHiding);
  EXPECT_TRUE(w.ST->Enabled());
  w.PanelMouseEnter(w.Panel());
  EXPECT_EQ(w.State(), fwsVisible);
  EXPECT_FALSE(w.ST->Enabled());
  EXPECT_EQ(w.AlphaBlend(), 255);
  // Hide(False) with the pointer near only arms the hide on leaving.
  const TRect b = w.Form()->BoundsRect();
  w.Cursor = TPoint{b.Left - 29, b.Top};
  w.Hide(false);
  EXPECT_EQ(w.State(), fwsVisible);
  EXPECT_TRUE(w.HideOnLeave());
  w.Cursor = TPoint{b.Left - 40, b.Top};
  w.PanelMouseLeave(w.Panel());
  EXPECT_EQ(w.State(), fwsHiding);
  w.DelayElapsed(w.ST);
  EXPECT_EQ(w.State(), fwsHidden);
  EXPECT_EQ(w.Panel(), nullptr);
}

TEST_F(FloatWindow, ALowPopupGoesAboveThePointAndTheFormAnswersItsEdges) {
  TFakeFloatWindow& w = Window();
  w.Cursor = TPoint{0, 0};
  w.Show(100, 900, 300, 300, u"<div style='width:120px;height:150px'></div>", nullptr, fwaSlideDown);
  THtFloatForm* f = w.Form();
  ASSERT_NE(f, nullptr);
  // The first height is the form's height less its frame; up by it and 26 pixels.
  const Integer h = f->Height() - THtFloatForm::FrameSize;
  EXPECT_EQ(f->Top(), 900 - (h + 26));
  EXPECT_GT(h, 150);
  // Sliding up: revealed from the bottom edge.
  EXPECT_TRUE(f->Sliding());
  const TRect b = f->BoundsRect();
  EXPECT_EQ(f->NCHitTest(TPoint{b.Left + 7, b.Top + 3}), HTTOPLEFT);
  EXPECT_EQ(f->NCHitTest(TPoint{b.Left + 8, b.Top + 8}), HTCLIENT);
  EXPECT_EQ(f->NCHitTest(TPoint{b.Right - 9, b.Bottom - 9}), HTCLIENT);
  EXPECT_EQ(f->NCHitTest(TPoint{b.Right - 1, b.Bottom - 1}), HTBOTTOMRIGHT);
  // The panel fills the client area inside the frame.
  EXPECT_EQ(w.Panel()->Width(), f->ClientWidth());
  EXPECT_EQ(w.Panel()->Left(), 1);
}

TEST_F(FloatWindow, ALinkClickedInThePopupReachesTheWindowsEvent) {
  TFakeFloatWindow& w = Window();
  TElement* clicked = nullptr;
  w.OnUrlClick = [&](TElement* E) { clicked = E; };
  w.Show(100, 100, 300, 300, u"<a id=l href='x'>link</a>", nullptr, fwaNone);
  TElement* link = ById(w.Panel()->Doc(), u"l");
  ASSERT_NE(link, nullptr);
  w.Panel()->OnUrlClick(link);
  EXPECT_EQ(clicked, link);
  // A new show from inside that event puts the old form aside until the queue's next turn.
  THtFloatForm* old = w.Form();
  w.OnUrlClick = [&](TElement*) { w.Show(120, 120, 300, 300, u"<p>next</p>", nullptr, fwaNone); };
  w.Panel()->OnUrlClick(link);
  EXPECT_NE(w.Form(), old);
  EXPECT_FALSE(old->Visible());
  DrainMainThreadQueue();
  EXPECT_NE(w.HTML().find(u"next"), String::npos);
}

TEST_F(FloatWindow, ABalloonHintShowsShapedBelowItsPointOrAboveNearTheBottom) {
  THtBalloonHint hint;
  hint.Description = u"<b>tip</b> text";
  hint.ShowHint(TPoint{300, 300});
  TCustomHintWindow* w = hint.ScreenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return hint.ShowingHint(); }, 1000));
  EXPECT_FALSE(w->PopAbove);
  EXPECT_EQ(w->Top(), 300);
  EXPECT_EQ(w->Left(), 290);
  ASSERT_EQ(w->Shape().size(), static_cast<size_t>(w->Width()) * w->Height());
  EXPECT_EQ(w->Shape()[0], 0);  // the stem's band beside the stem
  const Integer bottom = MonitorFromPoint(TPoint{300, 300}).BoundsRect.Bottom;
  hint.ShowHint(TPoint{300, bottom - 5});
  EXPECT_TRUE(w->PopAbove);
  EXPECT_EQ(w->Top(), bottom - 5 - w->Height());
  hint.HideHint();
  EXPECT_FALSE(hint.ShowingHint());
}

// ---- The viewer panel's element hints ------------------------------------------------------------------------

class THintPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::HintShow;
  using THtPanel::MouseLeave;
  using THtPanel::MouseMove;
};

class FloatHint : public TPanelFormTest {
 protected:
  FloatHint() : TPanelFormTest(640, 480, true) {}
  THintPanel* Panel(const String& Html, bool Fake) {
    auto* p = new THintPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->CurrentDPI = 96;
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    p->SetShowHint(true);
    if (Fake) {
      delete p->HtFloatHint;
      FFake = new TFakeFloatWindow(p);
      p->HtFloatHint = FFake;
    }
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  TFakeFloatWindow* FFake = nullptr;
  TDefaultCanvasScope FCanvas;
};

TEST_F(FloatHint, AFloathintShowsAtThePointerWithoutTheFocusAndGoesAfterLeaving) {
  THintPanel* p = Panel(u"<body><div id=h floathint='<b>hint</b>'>x</div></body>", true);
  TElement* e = ById(p->Doc(), u"h");
  ASSERT_NE(e, nullptr);
  // Where the popup has room on every side.
  ASSERT_EQ(std::system("xdotool mousemove 100 80"), 0);
  HtProcessMessages();
  const TPoint pointer = GetCursorPos();
  ASSERT_EQ(pointer.X, 100);
  FFake->Cursor = pointer;
  p->DoElementEnter(e);
  ASSERT_TRUE(p->FloatHintShowing());
  THtFloatForm* f = FFake->Form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return f->Showing(); }, 1000));
  EXPECT_EQ(f->Left(), pointer.X);
  EXPECT_EQ(f->Top(), pointer.Y);
  EXPECT_FALSE(f->Active());
  EXPECT_NE(FFake->HTML().find(u"hint"), String::npos);
  // Entering the same element again keeps the popup it has.
  p->DoElementEnter(e);
  EXPECT_EQ(FFake->Form(), f);
  // Leaving the element with the pointer far away: the hide is armed and done after the delay.
  FFake->Cursor = TPoint{pointer.X + 700, pointer.Y + 700};
  p->DoElementExit(e);
  EXPECT_EQ(FFake->State(), fwsHiding);
  FFake->DelayElapsed(FFake->ST);
  EXPECT_EQ(FFake->State(), fwsHidden);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !f->Showing(); }, 1000));
}

TEST_F(FloatHint, ATitleBeatsAFloathintAndNeitherShowsWithTheLeftButtonHeld) {
  THintPanel* p = Panel(u"<body><span id=both title='tip' floathint='float'>x</span>"
                        u"<span id=f floathint='float'>y</span></body>",
                        true);
  TElement* both = ById(p->Doc(), u"both");
  TElement* floating = ById(p->Doc(), u"f");
  ASSERT_TRUE(both && floating);
  String hint;
  p->DoElementEnter(both);
  ASSERT_TRUE(p->HintShow(hint));
  EXPECT_EQ(hint, u"tip");
  EXPECT_FALSE(p->FloatHintShowing());
  p->DoElementExit(both);

  ASSERT_EQ(std::system("xdotool mousemove 600 600 mousedown 1"), 0);
  HtProcessMessages();
  p->DoElementEnter(both);
  const bool tooltip = p->HintShow(hint);
  p->DoElementEnter(floating);
  const bool floated = p->FloatHintShowing();
  ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
  HtProcessMessages();
  EXPECT_FALSE(tooltip);
  EXPECT_FALSE(floated);
  p->DoElementEnter(floating);
  EXPECT_TRUE(p->FloatHintShowing());
}

// A message's floathint is a window of its own over the desktop: it stays inside the viewer's window and within a
// bounded size, whatever its markup asks for.
TEST_F(FloatHint, AFloathintStaysInsideTheViewersWindowAndABoundedSize) {
  THintPanel* p = Panel(u"<body><div id=h floathint=\"<div style='width:5000px;height:5000px'>big</div>\">x</div>"
                        u"<div id=s floathint='small'>y</div></body>",
                        true);
  const TPoint origin = p->ClientToScreen(TPoint{0, 0});
  const TRect view{origin.X, origin.Y, origin.X + p->ClientRect().Right, origin.Y + p->ClientRect().Bottom};
  for (const TPoint at : {TPoint{20, 20}, TPoint{290, 190}}) {
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(view.Left + at.X) + " " +
                           std::to_string(view.Top + at.Y)).c_str()),
              0);
    HtProcessMessages();
    FFake->Cursor = GetCursorPos();
    for (const char16_t* id : {u"h", u"s"}) {
      SCOPED_TRACE(Utf16ToUtf8(id) + " at " + std::to_string(at.X) + "," + std::to_string(at.Y));
      p->HideFloatHint();
      FFake->Hide(true);
      p->ShowElementFloatHint(ById(p->Doc(), id));
      THtFloatForm* f = FFake->Form();
      ASSERT_NE(f, nullptr);
      EXPECT_GE(f->Left(), view.Left);
      EXPECT_GE(f->Top(), view.Top);
      EXPECT_LE(f->Left() + f->Width(), view.Right);
      EXPECT_LE(f->Top() + f->Height(), view.Bottom);
      EXPECT_LE(f->Width(), FloatScaleToDPI(kMaxElementHintWidth, FFake->DPI()) + THtFloatForm::FrameSize);
      EXPECT_LE(f->Height(), FloatScaleToDPI(kMaxElementHintHeight, FFake->DPI()) + THtFloatForm::FrameSize);
    }
  }
  // A template hint of the host is not confined to the viewer.
  FFake->Cursor = TPoint{5000, 5000};
  p->ShowFloatHint(ById(p->Doc(), u"s"), u"<div style='width:700px'>template</div>", fwaNone);
  EXPECT_GT(FFake->Form()->Width(), view.Right - view.Left);
}

TEST_F(FloatHint, ATemplateHintShowsWithItsAnimationAndHidesByTheDelay) {
  THintPanel* p = Panel(u"<body><div id=h>x</div></body>", true);
  TElement* e = ById(p->Doc(), u"h");
  ASSERT_NE(e, nullptr);
  FFake->Cursor = TPoint{5000, 5000};  // far from wherever the popup goes
  p->ShowFloatHint(e, u"<p>template</p>", fwaBlend);
  EXPECT_EQ(FFake->State(), fwsShowing);
  EXPECT_NE(FFake->HTML().find(u"template"), String::npos);
  // A blend still waiting is hidden before it ever shows.
  p->HideFloatHint();
  EXPECT_EQ(FFake->State(), fwsHiding);
  FFake->DelayElapsed(FFake->ST);
  EXPECT_EQ(FFake->State(), fwsHidden);
  EXPECT_FALSE(FFake->Form()->Visible());
  // Without AutoHide nothing hides it but a forced hide.
  FFake->AutoHide = false;
  p->ShowFloatHint(e, u"<p>again</p>", fwaNone);
  p->HideFloatHint();
  FFake->MouseMonitor(FFake->MouseMon);
  FFake->MouseMonitor(FFake->MouseMon);
  EXPECT_EQ(FFake->State(), fwsVisible);
  EXPECT_FALSE(FFake->ST->Enabled());
}

TEST_F(FloatHint, LeavingThePanelHidesTheHintOnceThePointerIsAway) {
  THintPanel* p = Panel(u"<body><div id=h floathint='hint'>x</div></body>", true);
  TElement* e = ById(p->Doc(), u"h");
  ASSERT_NE(e, nullptr);
  FFake->Cursor = GetCursorPos();
  p->DoElementEnter(e);
  ASSERT_TRUE(p->FloatHintShowing());
  FFake->Cursor = TPoint{FFake->Cursor.X + 500, FFake->Cursor.Y + 500};
  p->MouseLeave();
  EXPECT_EQ(FFake->State(), fwsHiding);
  // A move with no hint element asks again; the delay has not run out yet, nothing changes.
  p->MouseMove(TShiftState(), 290, 190);
  EXPECT_EQ(FFake->State(), fwsHiding);
  FFake->DelayElapsed(FFake->ST);
  EXPECT_FALSE(p->FloatHintShowing());
}

}  // namespace
}  // namespace ht
