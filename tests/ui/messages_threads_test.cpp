// Posting to window ids from worker threads: delivery on the main thread, in posting order, and nothing for an id
// that is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/messages.h"

namespace ht {
namespace {

class TRecorder final : public THtMessageTarget {
 public:
  void WndProc(TMessage& m) override {
    if (!IsMainThread()) OffMainThread = true;
    Received.push_back(m);
    m.Result = m.LParam * 2;
  }
  std::vector<TMessage> Received;
  bool OffMainThread = false;
};

TEST(PostedMessages, ArriveOnTheMainLoopInPostingOrderPerThread) {
  TRecorder target;
  const THtWindowId id = HtAllocateWindowId(&target);
  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::thread> workers;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        if (!HtPostMessage(id, WM_USER + 3, static_cast<UInt64>(t), i)) ++refused;
    });
  // The loop sleeps until a worker's post wakes it.
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return target.Received.size() == kThreads * kPerThread; }, 10000));
  for (auto& w : workers) w.join();
  EXPECT_EQ(refused, 0);
  EXPECT_FALSE(target.OffMainThread);
  std::vector<Int64> next(kThreads, 0);
  for (const TMessage& m : target.Received) {
    EXPECT_EQ(m.Msg, WM_USER + 3);
    ASSERT_LT(m.WParam, static_cast<UInt64>(kThreads));
    EXPECT_EQ(m.LParam, next[m.WParam]++);
  }
  HtReleaseWindowId(id);
}

TEST(PostedMessages, PostingToAnIdThatIsGoneIsANoOp) {
  auto target = std::make_unique<TRecorder>();
  const THtWindowId id = HtAllocateWindowId(target.get());
  std::thread worker([&] { EXPECT_TRUE(HtPostMessage(id, WM_USER + 1, 0, 0)); });
  worker.join();
  // The control goes before the queue is drained: the queued message finds no window.
  HtReleaseWindowId(id);
  target.reset();
  DrainMainThreadQueue();
  EXPECT_FALSE(HtIsWindow(id));
  std::thread late([&] { EXPECT_FALSE(HtPostMessage(id, WM_USER + 1, 0, 0)); });
  late.join();
  EXPECT_FALSE(HtPostMessage(0, WM_USER, 0, 0));
  EXPECT_EQ(MainThreadQueueLength(), 0u);
}

TEST(PostedMessages, IdsAreNeverReusedAndSendAnswersAtOnce) {
  TRecorder a, b;
  const THtWindowId first = HtAllocateWindowId(&a);
  HtReleaseWindowId(first);
  const THtWindowId second = HtAllocateWindowId(&b);
  EXPECT_NE(first, second);
  EXPECT_EQ(HtSendMessage(second, WM_USER + 4, 0, 21), 42);
  EXPECT_EQ(HtSendMessage(first, WM_USER + 4, 0, 21), 0);
  EXPECT_TRUE(a.Received.empty());
  ASSERT_EQ(b.Received.size(), 1u);
  HtReleaseWindowId(second);
}

}  // namespace
}  // namespace ht
