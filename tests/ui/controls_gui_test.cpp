// Windows on a real display: placement, painting, posted messages, focus, and input sent by another program
// (xdotool) through the display server.
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"

namespace ht {
namespace {

struct TMouse {
  char kind;  // 'd' down, 'u' up, 'w' wheel
  TMouseButton button;
  TShiftState shift;
  Integer x, y, delta;
};

// A control that records what reaches its virtual handlers.
class TProbeControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int Paints = 0;
  TRect LastClip;
  std::vector<TMessage> Messages;
  std::vector<TMouse> Mouse;
  std::vector<Word> KeysDown;
  std::u16string Typed;
  int Enters = 0, FontChanges = 0;

 protected:
  void Paint() override {
    ++Paints;
    LastClip = Canvas().ClipRect();
    EXPECT_NE(Canvas().Handle(), nullptr);
    TWinControl::Paint();
  }
  void WndProc(TMessage& m) override { Messages.push_back(m); }
  void MouseDown(TMouseButton b, TShiftState s, Integer x, Integer y) override { Mouse.push_back({'d', b, s, x, y, 0}); }
  void MouseUp(TMouseButton b, TShiftState s, Integer x, Integer y) override { Mouse.push_back({'u', b, s, x, y, 0}); }
  bool DoMouseWheel(TShiftState s, Integer delta, const TPoint& p) override {
    Mouse.push_back({'w', mbLeft, s, p.X, p.Y, delta});
    return true;
  }
  void KeyDown(Word& key, TShiftState) override { KeysDown.push_back(key); }
  void KeyPress(Char& key) override { Typed += key; }
  void DoEnter() override { ++Enters; }
  void FontChanged() override { ++FontChanges; }
};

class ControlsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();  // a GUI test without a display fails
    FForm = std::make_unique<TCustomForm>();
    FForm->SetBounds(100, 80, 400, 300);
    FForm->SetBorderStyle(bsNone);
    FChild = new TProbeControl(FForm.get());  // the form owns it
    FChild->SetBounds(30, 40, 200, 100);
    FChild->SetColor(clWhite);
    FChild->SetParent(FForm.get());
    FForm->Show();
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return FChild->Paints > 0 && FChild->Showing(); }, 10000));
  }
  void TearDown() override { FForm.reset(); }

  // Runs xdotool against the display and lets the events arrive.
  static void XDoTool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }
  bool Wait(const std::function<bool()>& done) { return HtRunMainLoopUntil(done, 10000); }
  void MoveTo(Integer x, Integer y) {
    const TPoint p = FChild->ClientToScreen(TPoint{x, y});
    XDoTool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
  }

  std::unique_ptr<TCustomForm> FForm;
  TProbeControl* FChild = nullptr;
};

TEST_F(ControlsGui, ChildSitsAtItsBoundsInsideTheForm) {
  EXPECT_EQ(FChild->Parent(), FForm.get());
  EXPECT_EQ(FForm->ControlCount(), 1);
  EXPECT_EQ(FChild->ClientWidth(), 200);
  EXPECT_EQ(FChild->ClientHeight(), 100);
  const TPoint form = FForm->ClientToScreen(TPoint{});
  const TPoint child = FChild->ClientToScreen(TPoint{});
  EXPECT_EQ(child.X - form.X, 30);
  EXPECT_EQ(child.Y - form.Y, 40);
  EXPECT_EQ(FChild->ScreenToClient(child).X, 0);
  // The first paint covers the whole client area, no more.
  EXPECT_LE(FChild->LastClip.Right, 200);
  EXPECT_LE(FChild->LastClip.Bottom, 100);
  FChild->SetBounds(10, 20, 120, 60);
  EXPECT_TRUE(Wait([&] { return FChild->ClientToScreen(TPoint{}).X - FForm->ClientToScreen(TPoint{}).X == 10; }));
  EXPECT_EQ(FChild->BoundsRect().Right, 130);
}

TEST_F(ControlsGui, InvalidateRepaintsOnlyTheRectangleAsked) {
  const int before = FChild->Paints;
  FChild->InvalidateRect(TRect{10, 10, 20, 30});
  EXPECT_TRUE(Wait([&] { return FChild->Paints > before; }));
  EXPECT_GE(FChild->LastClip.Left, 10);
  EXPECT_LE(FChild->LastClip.Right, 20);
  EXPECT_LE(FChild->LastClip.Bottom, 30);
  const int again = FChild->Paints;
  FChild->Invalidate();
  FChild->Update();  // paints now, without a round of the loop
  EXPECT_GT(FChild->Paints, again);
}

TEST_F(ControlsGui, MessagesPostedFromAThreadReachTheControlAndStopWhenItIsGone) {
  const THtWindowId id = FChild->Handle();
  std::thread worker([id] {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(HtPostMessage(id, WM_USER + 3, 0, i));
  });
  worker.join();
  EXPECT_TRUE(Wait([&] { return FChild->Messages.size() == 3; }));
  EXPECT_EQ(FChild->Messages[2].LParam, 2);
  EXPECT_TRUE(HtPostMessage(id, WM_USER + 1, 0, 0));
  delete FChild;  // leaves its parent and its owner; the queued message finds no window
  FChild = nullptr;
  EXPECT_EQ(FForm->ControlCount(), 0);
  EXPECT_EQ(FForm->ComponentCount(), 0);
  EXPECT_FALSE(HtPostMessage(id, WM_USER + 1, 0, 0));
  HtProcessMessages();
}

TEST_F(ControlsGui, ClicksDoubleClicksAndTheWheelArriveWithTheirShiftState) {
  MoveTo(50, 25);
  XDoTool("click 1");
  ASSERT_TRUE(Wait([&] { return FChild->Mouse.size() >= 2; }));
  EXPECT_EQ(FChild->Mouse[0].kind, 'd');
  EXPECT_EQ(FChild->Mouse[0].button, mbLeft);
  EXPECT_TRUE(FChild->Mouse[0].shift.Contains(ssLeft));
  EXPECT_FALSE(FChild->Mouse[0].shift.Contains(ssDouble));
  EXPECT_EQ(FChild->Mouse[0].x, 50);
  EXPECT_EQ(FChild->Mouse[0].y, 25);
  EXPECT_EQ(FChild->Mouse[1].kind, 'u');
  EXPECT_FALSE(FChild->Mouse[1].shift.Contains(ssLeft));
  // A second press within the desktop's double-click time and distance is a double click; a third starts over.
  // (Moved away first, so that the first press of the pair is not the double of the click above.)
  FChild->Mouse.clear();
  MoveTo(50 + DoubleClickDistance() + 10, 25);
  XDoTool("click --repeat 2 --delay 30 1");
  XDoTool("click 3");
  ASSERT_TRUE(Wait([&] { return FChild->Mouse.size() >= 6; }));
  EXPECT_TRUE(FChild->Mouse[2].shift.Contains(ssDouble));
  EXPECT_EQ(FChild->Mouse[4].button, mbRight);
  EXPECT_FALSE(FChild->Mouse[4].shift.Contains(ssDouble));
  FChild->Mouse.clear();
  // Turns that queue up reach the control as one; apart, each is its own.
  XDoTool("click 4");
  ASSERT_TRUE(Wait([&] { return FChild->Mouse.size() >= 1; }));
  XDoTool("click 5");
  ASSERT_TRUE(Wait([&] { return FChild->Mouse.size() >= 2; }));
  EXPECT_EQ(FChild->Mouse[0].delta, 120);
  EXPECT_EQ(FChild->Mouse[1].delta, -120);
  const TPoint screen = FChild->ClientToScreen(TPoint{50 + DoubleClickDistance() + 10, 25});
  EXPECT_EQ(FChild->Mouse[0].x, screen.X);
  EXPECT_EQ(GetCursorPos().X, screen.X);
}

TEST_F(ControlsGui, WheelTurnsQueuedBeforeTheLoopIsIdleArriveAsOneSignedSum) {
  struct {
    std::vector<Integer> Turns;
    Integer Sum;
  } cases[] = {{{-120, -120, -120, -120}, -480}, {{-120, -120, 120}, -120}, {{36, 12}, 48}};
  for (const auto& c : cases) {
    FChild->Mouse.clear();
    for (Integer turn : c.Turns) FChild->QueueMouseWheel(TShiftState{}, turn, TPoint{1, 2});
    EXPECT_TRUE(FChild->Mouse.empty());
    HtProcessMessages();
    ASSERT_EQ(FChild->Mouse.size(), 1u);
    EXPECT_EQ(FChild->Mouse[0].delta, c.Sum);
  }
  // Turns that cancel out deliver nothing.
  FChild->Mouse.clear();
  FChild->QueueMouseWheel(TShiftState{}, 120, TPoint{1, 2});
  FChild->QueueMouseWheel(TShiftState{}, -120, TPoint{1, 2});
  HtProcessMessages();
  EXPECT_TRUE(FChild->Mouse.empty());
}

TEST_F(ControlsGui, TheFocusedControlGetsKeysAndTypedCharacters) {
  FChild->SetFocus();
  EXPECT_TRUE(FChild->Focused());
  MoveTo(5, 5);
  XDoTool("key Up ctrl+c KP_Add");
  XDoTool("type aZ");
  ASSERT_TRUE(Wait([&] { return FChild->Typed.size() >= 3; }));
  EXPECT_EQ(FChild->KeysDown[0], VK_UP);
  EXPECT_EQ(FChild->KeysDown[1], VK_CONTROL);
  EXPECT_EQ(FChild->KeysDown[2], Word('C'));
  EXPECT_EQ(FChild->KeysDown[3], VK_ADD);
  EXPECT_EQ(FChild->Typed, std::u16string(u"\u0003+aZ").substr(0, FChild->Typed.size()));
  EXPECT_FALSE(IsKeyDown(VK_UP));
}

TEST_F(ControlsGui, KeysAndButtonsHeldDownShowInTheKeyState) {
  FChild->SetFocus();
  MoveTo(5, 5);
  // Modifiers and buttons come from the pointer device, other keys from what this program's windows saw.
  XDoTool("keydown shift keydown Up mousedown 1");
  EXPECT_TRUE(Wait([] { return IsKeyDown(VK_SHIFT) && IsKeyDown(VK_UP) && IsKeyDown(VK_LBUTTON); }));
  const TShiftState held = GetShiftState();
  EXPECT_TRUE(held.Contains(ssShift));
  EXPECT_TRUE(held.Contains(ssLeft));
  EXPECT_FALSE(held.Contains(ssCtrl));
  EXPECT_FALSE(IsKeyDown(VK_RBUTTON));
  XDoTool("mouseup 1 keyup Up keyup shift");  // released even when a check above failed
  EXPECT_TRUE(Wait([] { return !IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_UP) && !IsKeyDown(VK_LBUTTON); }));
  EXPECT_TRUE(GetShiftState().Empty());
}

TEST_F(ControlsGui, HidingAndParentsDecideWhatShows) {
  FChild->Hide();
  EXPECT_FALSE(FChild->Showing());
  FChild->Show();
  EXPECT_TRUE(Wait([&] { return FChild->Showing(); }));
  // A control made without an owner outlives the parent it was put on.
  auto loose = std::make_unique<TProbeControl>();
  loose->SetParent(FChild);
  EXPECT_THROW(FChild->SetParent(loose.get()), EInvalidOperation);
  FForm.reset();
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_FALSE(loose->CanFocus());  // on no form
  EXPECT_THROW(loose->SetFocus(), EInvalidOperation);
}

TEST_F(ControlsGui, TheFontKnowsTheScreenResolutionAndReportsChanges) {
  EXPECT_EQ(FChild->Font().PixelsPerInch(), ScreenPixelsPerInch());
  FChild->Font().SetHeight(-16);
  EXPECT_EQ(FChild->FontChanges, 1);
  FChild->SetCursor(crHandPoint);
  FChild->SetCursor(crDefault);
  FChild->SetHint(u"hint");
  FChild->SetShowHint(true);
  EXPECT_TRUE(FChild->ShowHint());
}

TEST_F(ControlsGui, TheDesktopAnswersMonitorAndDoubleClickQuestions) {
  const std::vector<TMonitorInfo> monitors = Monitors();
  ASSERT_FALSE(monitors.empty());
  const TMonitorInfo m = MonitorFromPoint(TPoint{10, 10});
  EXPECT_GT(m.BoundsRect.Right - m.BoundsRect.Left, 0);
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_GT(ScreenHeight(), 0);
  EXPECT_GT(DoubleClickTime(), 0u);
  EXPECT_GE(DoubleClickDistance(), 0);
  // A point far off every monitor belongs to the nearest one.
  const TMonitorInfo far = MonitorFromPoint(TPoint{100000, 100000});
  EXPECT_GT(far.BoundsRect.Right, far.BoundsRect.Left);
}

TEST_F(ControlsGui, ClosingAFormAsksAndHides) {
  int asked = 0;
  FForm->OnClose = [&](TObject*, TCloseAction& action) {
    if (++asked == 1) action = caNone;
  };
  FForm->Close();
  EXPECT_TRUE(FForm->Visible());
  FForm->Close();
  EXPECT_FALSE(FForm->Visible());
  EXPECT_EQ(asked, 2);
  EXPECT_THROW(FForm->SetParent(FChild), EInvalidOperation);
}

}  // namespace
}  // namespace ht
