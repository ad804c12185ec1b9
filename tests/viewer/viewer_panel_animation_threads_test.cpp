// The panel's animation step runs on the animation thread while the main thread ends scrolls and zooms and takes
// the panel down: the step reads only the shared flags and window id, and a post after the teardown is dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/rtl/threads.h"
#include "platform/ui/messages.h"
#include "viewer/viewer_panel.h"

namespace ht {
namespace {

class TStepCounter : public THtMessageTarget {
 public:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_HTSMOOTHSCROLL || Message.Msg == WM_HTSMOOTHZOOM)
      ++Steps;
    else
      ++Others;
  }
  int Steps = 0, Others = 0;
};

TEST(ViewerPanelAnimationThreads, StepsRacingTheTeardownReachOnlyALiveWindow) {
  for (int round = 0; round < 20; ++round) {
    TStepCounter target;
    const THtWindowId id = HtAllocateWindowId(&target);
    auto state = std::make_shared<THtPanelAnimationState>();
    state->Window = id;
    state->InSmoothScroll = true;
    std::atomic<bool> started{false};
    // The subscription's copy: it keeps the state, never the panel.
    std::thread ticker([held = state, &started] {
      started = true;
      for (int i = 0; i < 500; ++i) held->Step(10);
    });
    while (!started) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) {
      state->InSmoothScroll = (i % 3) != 0;
      state->InSmoothZoom = (i % 2) != 0;
    }
    // The panel's teardown: no window, no modes, the panel's reference gone.
    state->Window = 0;
    state->InSmoothScroll = false;
    state->InSmoothZoom = false;
    state.reset();
    ticker.join();
    HtReleaseWindowId(id);
    DrainMainThreadQueue();
    EXPECT_EQ(target.Others, 0);
    EXPECT_FALSE(HtIsWindow(id));
  }
}

}  // namespace
}  // namespace ht
