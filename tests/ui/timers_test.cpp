/*
 * Checks timers and clocks against a running main loop. Ticks are delivered while the loop runs,
 * so each timer test sets its timer up first and then runs the loop. A wait whose condition is
 * always false just lets time pass, to show that no further tick comes.
 */
#include "platform/ui/timers.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"

namespace ht {

TEST(Timer, FiresEveryIntervalUntilDisabled) {
  TTimer timer;
  timer.SetInterval(1);
  int ticks = 0;
  timer.SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    if (++ticks == 3) timer.SetEnabled(false);
  });
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return ticks == 3; }, 5000));
  // At an interval of 1 ms, ten more milliseconds would show a tick that came after disabling.
  HtRunMainLoopUntil([] { return false; }, 10);
  EXPECT_EQ(ticks, 3);
}

TEST(Timer, DisabledOrWithoutHandlerOrZeroIntervalNeverFires) {
  int ticks = 0;
  // Each timer lacks one of the three things it needs: being enabled, an interval above zero, or a
  // handler.
  TTimer disabled, zero, noHandler;
  disabled.SetInterval(1);
  disabled.SetEnabled(false);
  disabled.SetOnTimer([&](TObject*) { ++ticks; });
  zero.SetInterval(0);
  zero.SetOnTimer([&](TObject*) { ++ticks; });
  noHandler.SetInterval(1);
  HtRunMainLoopUntil([] { return false; }, 10);
  EXPECT_EQ(ticks, 0);
}

TEST(Timer, AHandlerMayFreeItsTimerAndAnOwnerFreesItsTimers) {
  auto owner = std::make_unique<TComponent>();
  auto* timer = new TTimer(owner.get());
  timer->SetInterval(1);
  int ticks = 0;
  timer->SetOnTimer([&](TObject* sender) {
    // Counted before the delete, because the handler may go with its timer; nothing it captured
    // may be used afterwards.
    ++ticks;
    delete static_cast<TTimer*>(sender);
  });
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return ticks == 1; }, 5000));
  EXPECT_EQ(owner->ComponentCount(), 0);
  HtRunMainLoopUntil([] { return false; }, 5);
  EXPECT_EQ(ticks, 1);
  auto* owned = new TTimer(owner.get());
  owned->SetInterval(1);
  owned->SetOnTimer([&](TObject*) { ++ticks; });
  owner.reset();  // frees the timer and its pending tick
  HtRunMainLoopUntil([] { return false; }, 5);
  EXPECT_EQ(ticks, 1);
}

TEST(Timer, AnExceptionOfTheHandlerReachesTheLoopRunner) {
  TTimer timer;
  timer.SetInterval(1);
  timer.SetOnTimer([&](TObject*) {
    // Disabled before the throw so that no second tick follows.
    timer.SetEnabled(false);
    throw EConvertError(u"tick");
  });
  EXPECT_THROW(HtRunMainLoopUntil([] { return false; }, 5000), EConvertError);
}

TEST(Clocks, AreMonotonicAndAgree) {
  const UInt64 t0 = GetTickCount64();
  const Int64 c0 = QueryPerformanceCounter();
  HtRunMainLoopUntil([] { return false; }, 20);
  const Int64 c1 = QueryPerformanceCounter();
  const UInt64 t1 = GetTickCount64();
  // One millisecond of slack on the 20 ms wait.
  EXPECT_GE(t1 - t0, 19u);
  EXPECT_EQ(QueryPerformanceFrequency(), 1000000000);
  // The counter runs in nanoseconds, so a million make a millisecond.
  EXPECT_GE((c1 - c0) / 1000000, 19);
  // GetTickCount has 32 bits and wraps. The unsigned difference stays right across the wrap: from
  // 0xFFFFFFFE to 3 is 5.
  EXPECT_LE(static_cast<Cardinal>(GetTickCount() - static_cast<Cardinal>(t1)), 1000u);
}

}  // namespace ht
