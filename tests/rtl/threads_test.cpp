#include "platform/rtl/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/rtl_startup.h"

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

// ---- who frees a thread, waiting on the main thread, the queue around shut-down ----

// Spins until terminated; has no destructor of its own, as most threads.
class TSpinner : public TThread {
 public:
  TSpinner() : TThread(false) {}
  std::atomic<bool> FRunning{false};

 protected:
  void Execute() override {
    FRunning = true;
    while (!Terminated()) std::this_thread::yield();
  }
};

// Waits until flag is set (another thread sets it without fail).
void Await(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

// Gives another thread plenty of chances to get ahead (no sleeping).
void LetOthersRun() {
  for (int i = 0; i < 2000; ++i) std::this_thread::yield();
}

TEST(ThreadOwnership, FreeStopsTheThreadBeforeTheObjectGoes) {
  for (int round = 0; round < 50; ++round) {
    auto t = ConstructThread<TSpinner>();
    if (round % 2) Await(t->FRunning);
    t.reset();  // Terminate, wait, then destroy: Execute never sees a half-destroyed object
  }
  TSpinner* raw = Construct<TSpinner>().release();
  raw->Free();
  TCountingThread never(true);  // never started: nothing to stop
}

TEST(ThreadOwnershipDeathTest, FreeingARunningThreadWithoutStoppingItEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto t = Construct<TSpinner>();
        Await(t->FRunning);
        t.reset();
      },
      "TThread freed while its thread runs");
}

// Frees its own object at the end of Execute; the destructor reports through a flag that outlives it.
class TSelfFreeing : public TThread {
 public:
  TSelfFreeing(std::shared_ptr<std::atomic<int>> freed, bool deleteInExecute)
      : TThread(true), FFreed(std::move(freed)), FDeleteInExecute(deleteInExecute) {}
  ~TSelfFreeing() override { ++*FFreed; }

 protected:
  void Execute() override {
    SetReturnValue(7);
    if (FDeleteInExecute) {
      delete this;
      return;
    }
    throw std::runtime_error("the state block keeps this, not the freed object");
  }

 private:
  std::shared_ptr<std::atomic<int>> FFreed;
  bool FDeleteInExecute;
};

TEST(ThreadOwnership, AThreadFreedOnItsOwnThreadTouchesNothingOfItAfterwards) {
  auto freed = std::make_shared<std::atomic<int>>(0);
  for (int round = 0; round < 20; ++round) {
    auto* byExecute = new TSelfFreeing(freed, true);
    byExecute->Start();
    auto* onTerminate = new TSelfFreeing(freed, false);
    onTerminate->SetFreeOnTerminate(true);
    onTerminate->Start();
  }
  while (freed->load() < 40) std::this_thread::yield();
}

// Waits for the main thread inside Execute.
class TSynchronizing : public TThread {
 public:
  TSynchronizing() : TThread(false) {}
  std::atomic<int> FRanOnMain{0};

 protected:
  void Execute() override {
    for (int i = 0; i < 3; ++i) Synchronize([this] { FRanOnMain += IsMainThread() ? 1 : 0; });
    SetReturnValue(5);
  }
};

class MainThreadWaitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetMainThreadWakeup(nullptr);
    while (DrainMainThreadQueue() > 0) {
    }
  }
};

TEST_F(MainThreadWaitTest, WaitingOnTheMainThreadRunsTheCallsTheWorkerWaitsFor) {
  ASSERT_TRUE(IsMainThread());
  auto t = Construct<TSynchronizing>();
  EXPECT_EQ(t->WaitFor(), 5);  // no one else drains the queue
  EXPECT_EQ(t->FRanOnMain.load(), 3);
  // Freeing does the same while the worker may still be inside Synchronize.
  auto u = ConstructThread<TSynchronizing>();
  u.reset();
  // A queued call that raises meanwhile passes on once the thread is joined.
  std::atomic<bool> queued{false};
  auto v = ConstructThread<TSpinner>();
  std::thread other([&] {
    QueueToMainThread([] { throw std::runtime_error("queued call failed"); });
    queued = true;
  });
  Await(queued);
  other.join();
  v->Terminate();
  EXPECT_THROW(v->WaitFor(), std::runtime_error);
  EXPECT_TRUE(v->Finished());
}

TEST_F(MainThreadWaitTest, SynchronizeRaisesOnceTheQueueIsShutDown) {
  ASSERT_EQ(MainThreadQueueLength(), 0u);
  std::atomic<int> raised{0};
  std::thread worker([&] {
    try {
      TThread::Synchronize([] {});
    } catch (const EThread&) {
      ++raised;
    }
  });
  while (MainThreadQueueLength() == 0) std::this_thread::yield();
  RtlShutdown();  // the test program's own reference was the last: the queue closes and drops the call
  worker.join();
  EXPECT_EQ(raised.load(), 1);
  std::thread late([&] {
    try {
      TThread::Synchronize([] {});
    } catch (const EThread& e) {
      if (e.Message() == u"The main thread queue is shut down") ++raised;
    }
  });
  late.join();
  EXPECT_EQ(raised.load(), 2);
  int ran = 0;
  QueueToMainThread([&] { ++ran; });  // dropped while shut down
  RtlStartup();
  EXPECT_EQ(DrainMainThreadQueue(), 0u);
  EXPECT_EQ(ran, 0);
}

TEST_F(MainThreadWaitTest, ReplacingTheWakeupWaitsForWakeupsInFlight) {
  std::atomic<bool> entered{false}, release{false}, setterStarted{false}, setterReturned{false};
  std::atomic<bool> returnedWhileRunning{false};
  SetMainThreadWakeup([&, text = std::string(64, 'w')] {
    if (entered.exchange(true)) return;
    Await(release);
    returnedWhileRunning = setterReturned.load();
    EXPECT_EQ(text[63], 'w');  // its captures are still alive
  });
  std::thread queuing([] { QueueToMainThread([] {}); });
  Await(entered);
  std::thread setter([&] {
    setterStarted = true;
    SetMainThreadWakeup(nullptr);
    setterReturned = true;
  });
  Await(setterStarted);
  LetOthersRun();
  release = true;
  queuing.join();
  setter.join();
  EXPECT_FALSE(returnedWhileRunning.load());

  // The old wakeup is destroyed outside the queue's lock: its captures may use the queue.
  struct TUsesQueue {
    ~TUsesQueue() { RemoveQueuedEvents(this); }
  };
  auto probe = std::make_shared<TUsesQueue>();
  SetMainThreadWakeup([probe] {});
  probe.reset();
  SetMainThreadWakeup(nullptr);
}

TEST_F(MainThreadWaitTest, RemovingTheCallsOfAnOwnerWaitsForItsRunningCall) {
  int owner = 0;
  std::atomic<bool> entered{false}, removerStarted{false}, removed{false};
  std::atomic<bool> removedWhileRunning{false};
  QueueToMainThread(
      [&] {
        entered = true;
        Await(removerStarted);
        LetOthersRun();
        removedWhileRunning = removed.load();
      },
      &owner);
  std::thread remover([&] {
    Await(entered);
    removerStarted = true;
    RemoveQueuedEvents(&owner);
    removed = true;
  });
  EXPECT_EQ(DrainMainThreadQueue(), 1u);
  remover.join();
  EXPECT_FALSE(removedWhileRunning.load());
}

// Queues calls with itself as owner, then finishes.
class TQueueing : public TThread {
 public:
  explicit TQueueing(std::atomic<int>* ran) : TThread(false), FRan(ran) {}

 protected:
  void Execute() override {
    for (int i = 0; i < 3; ++i) Queue([this] { ++*FRan; });
  }

 private:
  std::atomic<int>* FRan;
};

TEST_F(MainThreadWaitTest, FreeingAThreadDropsTheCallsItQueued) {
  std::atomic<int> ran{0};
  std::thread owner([&] { ConstructThread<TQueueing>(&ran).reset(); });  // off the main thread: nothing drains
  owner.join();
  EXPECT_EQ(DrainMainThreadQueue(), 0u);
  EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace ht
