#include "platform/rtl/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace ht {
namespace {

// Counts until terminated; the value set in its own constructor proves Execute never ran before it.
class TCountingThread : public TThread {
 public:
  explicit TCountingThread(bool suspended) : TThread(suspended), FStep(1) {}
  ~TCountingThread() override { TerminateAndWait(); }
  std::atomic<int> FCount{0};
  std::atomic<bool> FSawMainThread{true};

 protected:
  void Execute() override {
    FSawMainThread = IsMainThread();
    while (!Terminated()) {
      FCount += FStep;
      std::this_thread::yield();
    }
    SetReturnValue(42);
  }

 private:
  int FStep;
};

class TFailingThread : public TThread {
 public:
  TFailingThread() : TThread(true) {}
  bool FSelfWaitRaised = false;

 protected:
  void Execute() override {
    try {
      WaitFor();
    } catch (const EThread&) {
      FSelfWaitRaised = true;
    }
    throw std::runtime_error("boom");
  }
};

TEST(Thread, StartsAfterConstructionAndStopsWhenTerminated) {
  auto t = Construct<TCountingThread>(false);
  while (t->FCount.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(t->Started());
  EXPECT_FALSE(t->Finished());
  t->Terminate();
  EXPECT_EQ(t->WaitFor(), 42);
  EXPECT_TRUE(t->Finished());
  EXPECT_FALSE(t->FSawMainThread.load());
  EXPECT_EQ(t->WaitFor(), 42);  // waiting again is harmless
  EXPECT_EQ(t->FatalException(), nullptr);
}

TEST(Thread, SuspendedThreadWaitsForStart) {
  TCountingThread t(true);
  t.SetName(u"counter");
  EXPECT_EQ(t.Name(), u"counter");
  EXPECT_FALSE(t.Started());
  EXPECT_EQ(t.WaitFor(), 0);  // never started: nothing to wait for
  t.Start();
  t.Start();
  while (t.FCount.load() == 0) std::this_thread::yield();
  EXPECT_NE(t.ThreadID(), std::this_thread::get_id());
  // The destructor terminates and waits.
}

TEST(Thread, ExceptionOfExecuteIsKeptAndSelfWaitRaises) {
  TFailingThread t;
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(t.FSelfWaitRaised);
  ASSERT_NE(t.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST(CriticalSection, ReentrantAndExclusive) {
  TCriticalSection cs;
  {
    TCriticalSectionGuard outer(cs);
    TCriticalSectionGuard inner(cs);  // the same thread enters again
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
  }
  long counter = 0;  // guarded by cs only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        TCriticalSectionGuard g(cs);
        ++counter;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 40000);
}

class MainThreadQueueTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetMainThreadWakeup(nullptr);
    while (DrainMainThreadQueue() > 0) {
    }
  }
};

TEST_F(MainThreadQueueTest, RunsQueuedCallsInOrderOnTheDrainingThread) {
  ASSERT_TRUE(IsMainThread());
  std::atomic<int> wakeups{0};
  SetMainThreadWakeup([&] { ++wakeups; });
  std::vector<int> order;  // touched by the main thread only
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&order, w] {
      EXPECT_FALSE(IsMainThread());
      for (int i = 0; i < 100; ++i)
        QueueToMainThread([&order, w, i] {
          EXPECT_TRUE(IsMainThread());
          order.push_back(w * 1000 + i);
        });
    });
  for (auto& th : workers) th.join();
  EXPECT_EQ(wakeups.load(), 300);
  EXPECT_EQ(MainThreadQueueLength(), 300u);
  EXPECT_EQ(DrainMainThreadQueue(), 300u);
  ASSERT_EQ(order.size(), 300u);
  // Each worker's calls keep their order.
  for (int w = 0; w < 3; ++w) {
    int last = -1;
    for (int v : order)
      if (v / 1000 == w) {
        EXPECT_GT(v, last);
        last = v;
      }
  }
}

TEST_F(MainThreadQueueTest, CallsQueuedWhileDrainingWaitAndRaisingStopsTheDrain) {
  std::vector<int> ran;
  QueueToMainThread([&] {
    ran.push_back(1);
    QueueToMainThread([&] { ran.push_back(4); });
  });
  QueueToMainThread([&] {
    ran.push_back(2);
    throw std::runtime_error("call failed");
  });
  QueueToMainThread([&] { ran.push_back(3); });
  EXPECT_THROW(DrainMainThreadQueue(), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(DrainMainThreadQueue(), 2u);  // what stayed, then what was queued meanwhile
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MainThreadQueueTest, RemovesTheCallsOfAnOwner) {
  int a = 0, b = 0;
  QueueToMainThread([&] { ++a; }, &a);
  QueueToMainThread([&] { ++b; }, &b);
  QueueToMainThread([&] { ++a; }, &a);
  // A call may drop later calls of an object that it frees.
  QueueToMainThread([&] { RemoveQueuedEvents(&b); });
  QueueToMainThread([&] { ++b; }, &b);
  RemoveQueuedEvents(&a);
  EXPECT_EQ(DrainMainThreadQueue(), 2u);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST_F(MainThreadQueueTest, SynchronizeRunsOnTheMainThreadAndPassesExceptions) {
  std::atomic<bool> done{false};
  bool ranOnMain = false;
  bool raised = false;
  std::thread worker([&] {
    TThread::Synchronize([&] { ranOnMain = IsMainThread(); });
    try {
      TThread::Synchronize([] { throw std::runtime_error("in main"); });
    } catch (const std::runtime_error&) {
      raised = true;
    }
    done = true;
  });
  while (!done) {
    DrainMainThreadQueue();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(raised);
  int direct = 0;
  TThread::Synchronize([&] { ++direct; });  // on the main thread: at once
  EXPECT_EQ(direct, 1);
}

}  // namespace
}  // namespace ht
