/*
 * Checks that queued calls run inside the main loop, that a quit, an exception or a time limit
 * ends it, and that a worker's call wakes it.
 */
#include "platform/ui/main_loop.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/rtl/threads.h"

namespace ht {
namespace {

TEST(MainLoop, RunsQueuedCallsAndQuitsFromOne) {
  int ran = 0;
  QueueToMainThread([&] { ++ran; });
  QueueToMainThread([&] {
    ++ran;
    HtQuitMainLoop();
  });
  HtRunMainLoop();
  EXPECT_EQ(ran, 2);
}

// The first call starts the inner loop and waits in it, so 1 is recorded before 2. Each quit ends
// just the innermost running loop.
TEST(MainLoop, NestedLoopsQuitInnermostFirst) {
  std::vector<int> order;
  QueueToMainThread([&] {
    QueueToMainThread([&] {
      order.push_back(1);
      HtQuitMainLoop();  // the inner loop
    });
    HtRunMainLoop();
    order.push_back(2);
    HtQuitMainLoop();  // the outer loop
  });
  HtRunMainLoop();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainLoop, ExceptionOfAQueuedCallPassesFromTheLoopRunner) {
  QueueToMainThread([] { throw EConvertError(u"from the loop"); });
  try {
    // The condition never holds, so only the exception can end this wait early.
    HtRunMainLoopUntil([] { return false; }, 5000);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"from the loop");
  }
  // The loop works on afterwards.
  bool ran = false;
  QueueToMainThread([&] { ran = true; });
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return ran; }, 5000));
}

TEST(MainLoop, RunUntilAnswersFalseWhenTheTimeRunsOut) {
  EXPECT_FALSE(HtRunMainLoopUntil([] { return false; }, 15));
  // The condition counts even with no time to wait.
  EXPECT_TRUE(HtRunMainLoopUntil([] { return true; }, 0));
  EXPECT_FALSE(HtProcessMessages() && MainThreadQueueLength() > 0);
}

TEST(MainLoop, AWorkerThatQueuesWakesTheWaitingLoop) {
  bool ran = false;
  std::thread worker([&] { QueueToMainThread([&] { ran = true; }); });
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return ran; }, 10000));
  // The call has run by now, so no reference to the local flag is left in the queue.
  worker.join();
}

}  // namespace
}  // namespace ht
