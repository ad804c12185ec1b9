// The animation thread against the main thread. Ticks are waited for with a condition, never with timed
// assertions; what the clock guarantees (a tick never comes sooner than Step after the one before) is checked as
// an upper bound, which no load on the machine can break.
#include "css/css_animation_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fast_string_list.h"
#include "css/css_animation.h"
#include "css/css_transition.h"
#include "platform/rtl/exceptions.h"
#include "styled_document.h"

namespace ht {
namespace {

using Clock = std::chrono::steady_clock;

// A document as the animation thread sees it: its animation list under its own lock, as the document layer keeps
// one, and what the hooks did to it.
class TTestDoc : public TObject {
 public:
  std::mutex Lock;
  std::vector<std::unique_ptr<TAbstractAnimation>> Animations;  // guarded by Lock
  std::atomic<int> Animated{0};
  std::atomic<int> Updated{0};
  std::atomic<bool> UpdatedOffMain{false};
  std::atomic<bool> Keep{true};        // AnimateDoc answers this
  std::atomic<bool> WantUpdate{true};  // AnimateDoc asks for an update pass
  std::atomic<bool> Raise{false};      // AnimateDoc raises
  std::atomic<int> Raised{0};
  std::vector<Integer> Elapsed;        // guarded by the thread's condition lock
  std::function<void()> DuringAnimate;  // called by AnimateDoc before it returns (set before registering)
  std::function<void()> DuringUpdate;   // called by UpdateDoc on the main thread
  std::atomic<bool> Removed{false};     // set once its last UnregisterDoc has returned
  std::atomic<int> CalledAfterRemoval{0};
};

class TTestAnimationThread : public TBaseAnimationThread {
 public:
  ~TTestAnimationThread() override {
    if (Gone) Gone->store(true);
  }
  std::atomic<bool>* Gone = nullptr;  // set once the derived part is destroyed (set before it can be freed)
  std::mutex M;
  std::condition_variable Changed;
  std::string OsName;  // guarded by M

  // Waits until Done holds (checked after every hook call); False after a long time, so a fault fails the test
  // instead of hanging it.
  bool WaitUntil(const std::function<bool()>& Done) {
    std::unique_lock<std::mutex> lock(M);
    return Changed.wait_for(lock, std::chrono::seconds(20), Done);
  }
  void Notify() {
    { std::lock_guard<std::mutex> lock(M); }
    Changed.notify_all();
  }

 protected:
  Boolean AnimateDoc(TObject* Doc, Integer ElapsedMs, Boolean& NeedUpdate) override {
    auto* d = static_cast<TTestDoc*>(Doc);
    if (d->Raise) {
      ++d->Raised;
      Notify();
      throw Exception(std::string_view("broken document"));
    }
    {
      std::lock_guard<std::mutex> lock(d->Lock);
      for (auto& a : d->Animations)
        if (a->Active() && a->NextStep(ElapsedMs)) NeedUpdate = true;
    }
    if (d->WantUpdate) NeedUpdate = true;
    {
      std::lock_guard<std::mutex> lock(M);
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof(name));
      OsName = name;
      d->Elapsed.push_back(ElapsedMs);
      ++d->Animated;
    }
    Changed.notify_all();
    if (d->DuringAnimate) d->DuringAnimate();
    if (d->Removed) ++d->CalledAfterRemoval;
    return d->Keep;
  }
  void UpdateDoc(TObject* Doc) override {
    auto* d = static_cast<TTestDoc*>(Doc);
    if (!IsMainThread()) d->UpdatedOffMain = true;
    ++d->Updated;
    if (d->Removed) ++d->CalledAfterRemoval;
    if (d->DuringUpdate) d->DuringUpdate();
  }
};

class TTicker {
 public:
  explicit TTicker(TTestAnimationThread& T) : FThread(T) {}
  std::atomic<int> Calls{0};
  std::atomic<Integer> LastMs{0};
  std::atomic<bool> Raise{false};
  void OnTick(Integer Ms) {
    LastMs = Ms;
    ++Calls;
    FThread.Notify();
    if (Raise) throw Exception(std::string_view("broken procedure"));
  }

 private:
  TTestAnimationThread& FThread;
};

class AnimationThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrainMainThreadQueue();
    Thread = ConstructThread<TTestAnimationThread>();
  }
  void TearDown() override {
    Thread.reset();
    DrainMainThreadQueue();
  }
  // Documents and procedures outlive the thread (TearDown frees it first), also when a test stops half-way.
  TTestDoc& NewDoc() { return *Docs.emplace_back(std::make_unique<TTestDoc>()); }
  TTicker& NewTicker() { return *Tickers.emplace_back(std::make_unique<TTicker>(*Thread)); }
  // Waits for N more calls of AnimateDoc for Doc.
  void WaitTicks(TTestDoc& Doc, int N) {
    const int target = Doc.Animated + N;
    ASSERT_TRUE(Thread->WaitUntil([&] { return Doc.Animated >= target; }));
  }

  std::vector<std::unique_ptr<TTestDoc>> Docs;
  std::vector<std::unique_ptr<TTicker>> Tickers;
  TThreadPtr<TTestAnimationThread> Thread;
};

TEST_F(AnimationThreadTest, ARegisteredDocumentTicksEveryStep) {
  TTestDoc& doc = NewDoc();
  doc.WantUpdate = false;
  const auto start = Clock::now();
  Thread->RegisterDoc(&doc);
  Thread->RegisterDoc(&doc);  // once only
  EXPECT_EQ(Thread->DocCount(), 1);
  WaitTicks(doc, 12);
  const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  Thread->UnregisterDoc(&doc);  // before taking the lock the hook takes under the document lock
  std::lock_guard<std::mutex> lock(Thread->M);
  EXPECT_EQ(Thread->Name(), u"HTAnimation");
  EXPECT_EQ(Thread->OsName, "HTAnimation");
  EXPECT_EQ(Thread->Step, 10);
  // About a hundred a second: never two ticks within one step, each reporting the time since the one before.
  // The first tick may have read its clock just before the document was registered; every later one read it
  // while the test watched.
  const int ticks = static_cast<int>(doc.Elapsed.size());
  EXPECT_LE(ticks, wallMs / 10 + 2);
  Int64 sum = 0;
  EXPECT_GE(doc.Elapsed[0], 1);
  for (int i = 1; i < ticks; ++i) {
    EXPECT_GE(doc.Elapsed[static_cast<size_t>(i)], 10) << i;
    if (i > 1) sum += doc.Elapsed[static_cast<size_t>(i)];
  }
  EXPECT_LE(sum, wallMs);
}

TEST_F(AnimationThreadTest, UpdateDocRunsOnTheMainThreadOncePerQueuedPass) {
  TTestDoc& doc = NewDoc();
  Thread->RegisterDoc(&doc);
  WaitTicks(doc, 3);
  EXPECT_EQ(doc.Updated, 0);  // nothing runs before the main thread drains its queue
  // Several ticks asked for an update; one pass waits, and it updates each document once.
  EXPECT_EQ(MainThreadQueueLength(), 1u);
  EXPECT_EQ(DrainMainThreadQueue(), 1u);
  EXPECT_EQ(doc.Updated, 1);
  WaitTicks(doc, 2);
  DrainMainThreadQueue();
  EXPECT_EQ(doc.Updated, 2);
  EXPECT_FALSE(doc.UpdatedOffMain);
  // Without a request nothing is queued.
  doc.WantUpdate = false;
  WaitTicks(doc, 2);  // the tick in progress when the request stopped may still queue one
  DrainMainThreadQueue();
  WaitTicks(doc, 2);
  EXPECT_EQ(MainThreadQueueLength(), 0u);
  Thread->UnregisterDoc(&doc);
}

TEST_F(AnimationThreadTest, UnregisteringTakesEffectAtTheNextTick) {
  TTestDoc& a = NewDoc();
  TTestDoc& b = NewDoc();
  a.WantUpdate = b.WantUpdate = false;
  Thread->RegisterDoc(&a);
  Thread->RegisterDoc(&b);
  WaitTicks(a, 1);
  Thread->UnregisterDoc(&a);
  // Once UnregisterDoc has returned no hook sees the document again: the tick that was running has finished.
  const int calls = a.Animated;
  Thread->UpdateDocs();  // a document waiting for removal gets no update
  EXPECT_EQ(a.Updated, 0);
  EXPECT_EQ(b.Updated, 1);
  WaitTicks(b, 2);
  EXPECT_EQ(a.Animated, calls);
  EXPECT_FALSE(Thread->HasDoc(&a));
  EXPECT_EQ(Thread->DocCount(), 1);

  // Unregistered and registered again before a tick: still registered, whenever the tick comes.
  Thread->UnregisterDoc(&b);
  Thread->RegisterDoc(&b);
  WaitTicks(b, 2);
  EXPECT_TRUE(Thread->HasDoc(&b));
  Thread->UnregisterDoc(&b);
}

TEST_F(AnimationThreadTest, ADocumentWhoseHookAnswersFalseIsDropped) {
  TTestDoc& once = NewDoc();
  TTestDoc& other = NewDoc();
  once.Keep = false;
  once.WantUpdate = other.WantUpdate = false;
  Thread->RegisterDoc(&once);
  Thread->RegisterDoc(&other);
  WaitTicks(once, 1);
  WaitTicks(other, 2);
  EXPECT_EQ(once.Animated, 1);
  EXPECT_FALSE(Thread->HasDoc(&once));
  Thread->UnregisterDoc(&other);
}

TEST_F(AnimationThreadTest, SubscribedProceduresAreCalledEveryTick) {
  TTicker& good = NewTicker();
  TTicker& bad = NewTicker();
  TTicker& twice = NewTicker();
  bad.Raise = true;
  Thread->Subscribe(THtAnimationProc::Of(&bad, &TTicker::OnTick));
  Thread->Subscribe(THtAnimationProc::Of(&good, &TTicker::OnTick));
  Thread->Subscribe(THtAnimationProc::Of(&twice, &TTicker::OnTick));
  Thread->Subscribe(THtAnimationProc::Of(&twice, &TTicker::OnTick));
  ASSERT_TRUE(Thread->WaitUntil([&] { return good.Calls >= 3; }));
  // A procedure that raises is dropped at once; the others were called in that tick and go on.
  EXPECT_EQ(bad.Calls, 1);
  EXPECT_EQ(Thread->ProcCount(), 3);
  EXPECT_GE(good.LastMs, Thread->Step);
  // Subscribed twice, called twice a tick; one unsubscription removes one of them.
  Thread->Unsubscribe(THtAnimationProc::Of(&twice, &TTicker::OnTick));
  Thread->Unsubscribe(THtAnimationProc::Of(&good, &TTicker::OnTick));
  const int goodCalls = good.Calls, twiceCalls = twice.Calls;
  EXPECT_EQ(twiceCalls % 2, 0);
  ASSERT_TRUE(Thread->WaitUntil([&] { return twice.Calls >= twiceCalls + 2; }));
  EXPECT_EQ(good.Calls, goodCalls);  // none after Unsubscribe returned
  EXPECT_EQ(Thread->ProcCount(), 1);
  Thread->Unsubscribe(THtAnimationProc::Of(&twice, &TTicker::OnTick));
}

TEST_F(AnimationThreadTest, AHookThatRaisesNeitherStopsNorHurriesTheThread) {
  TTestDoc& broken = NewDoc();
  TTestDoc& fine = NewDoc();
  broken.Raise = true;
  fine.WantUpdate = false;
  TTicker& ticker = NewTicker();
  Thread->Subscribe(THtAnimationProc::Of(&ticker, &TTicker::OnTick));
  ASSERT_TRUE(Thread->WaitUntil([&] { return ticker.Calls >= 1; }));
  const auto start = Clock::now();
  Thread->RegisterDoc(&broken);
  const int before = ticker.Calls;
  ASSERT_TRUE(Thread->WaitUntil([&] { return broken.Raised >= 5; }));
  const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // The rest of a raising tick is skipped (only a tick already past the documents still calls the procedure) ...
  const int during = ticker.Calls;
  EXPECT_LE(during, before + 1);
  // ... and the thread still sleeps a step after it.
  EXPECT_LE(broken.Raised, wallMs / 10 + 1);
  Thread->UnregisterDoc(&broken);
  Thread->RegisterDoc(&fine);
  WaitTicks(fine, 2);
  EXPECT_FALSE(Thread->Finished());
  EXPECT_GT(ticker.Calls, during);
  Thread->UnregisterDoc(&fine);
  Thread->Unsubscribe(THtAnimationProc::Of(&ticker, &TTicker::OnTick));
}

TEST_F(AnimationThreadTest, WhileDisabledNothingIsAnimatedAndTheClockWaits) {
  TTestDoc& doc = NewDoc();
  doc.WantUpdate = false;
  Thread->RegisterDoc(&doc);
  WaitTicks(doc, 1);
  Thread->Disabled = true;
  const auto disabledAt = Clock::now();
  const int atDisable = doc.Animated;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(doc.Animated, atDisable + 1);  // only a tick already under way
  const auto pausedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - disabledAt).count();
  Thread->Disabled = false;
  WaitTicks(doc, 2);
  Thread->UnregisterDoc(&doc);
  std::lock_guard<std::mutex> lock(Thread->M);
  // The first tick afterwards reports the whole pause at once.
  Integer longest = 0;
  for (size_t i = static_cast<size_t>(atDisable); i < doc.Elapsed.size(); ++i)
    longest = std::max(longest, doc.Elapsed[i]);
  EXPECT_GE(longest, pausedMs - 10);
}

TEST_F(AnimationThreadTest, FreeingTheThreadWithAnUpdateQueuedOnTheMainThread) {
  TTestDoc& doc = NewDoc();
  Thread->RegisterDoc(&doc);
  WaitTicks(doc, 2);  // the first tick has queued its pass by the time the second runs
  ASSERT_EQ(MainThreadQueueLength(), 1u);
  Thread.reset();  // waiting drains the queue: the pass sees the thread told to stop and updates nothing
  EXPECT_EQ(doc.Updated, 0);
  EXPECT_EQ(MainThreadQueueLength(), 0u);
}

TEST_F(AnimationThreadTest, FreeingTheThreadElsewhereDropsItsQueuedUpdate) {
  TTestDoc& doc = NewDoc();
  Thread->RegisterDoc(&doc);
  WaitTicks(doc, 2);
  ASSERT_EQ(MainThreadQueueLength(), 1u);
  std::thread([this] { Thread.reset(); }).join();  // joined without draining the main thread's queue
  EXPECT_EQ(MainThreadQueueLength(), 0u);  // the pass went with its thread
  EXPECT_EQ(DrainMainThreadQueue(), 0u);
  EXPECT_EQ(doc.Updated, 0);
}

// The owner frees the thread on another thread while the main thread runs its update pass: the derived part, which
// UpdateDoc uses, stays until the pass has returned.
TEST_F(AnimationThreadTest, FreeingTheThreadElsewhereWaitsForTheUpdatePassThatRuns) {
  TTestDoc& doc = NewDoc();
  std::atomic<bool> gone{false};
  Thread->Gone = &gone;
  Thread->RegisterDoc(&doc);
  WaitTicks(doc, 2);
  ASSERT_EQ(MainThreadQueueLength(), 1u);
  Thread->Disabled = true;  // ticks stop taking the document lock, so the thread ends as soon as it is told to
  TTestAnimationThread* raw = Thread.release();
  std::thread freer;
  bool goneDuringUpdate = true;
  doc.DuringUpdate = [&] {
    freer = std::thread([raw] { TThreadDeleter()(raw); });
    // Nothing may happen here, so the wait runs out: a short one is enough to see the thread's end.
    std::mutex m;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(m);
    goneDuringUpdate = never.wait_for(lock, std::chrono::milliseconds(200), [&] { return gone.load(); });
    std::lock_guard<std::mutex> stillThere(raw->M);  // the derived part is used after the wait
  };
  EXPECT_EQ(DrainMainThreadQueue(), 1u);
  freer.join();
  EXPECT_FALSE(goneDuringUpdate);
  EXPECT_TRUE(gone);
  EXPECT_EQ(doc.Updated, 1);
}

// A hook that unregisters a document during a tick (to free it, say) is the last to see it in that tick; a
// procedure that unsubscribes another likewise.
TEST_F(AnimationThreadTest, UnregisteringFromAHookTakesEffectAtOnce) {
  TTestDoc& first = NewDoc();
  TTestDoc& second = NewDoc();
  first.WantUpdate = second.WantUpdate = false;
  std::atomic<bool> armed{false};  // once both are registered
  std::atomic<bool> unregistered{false};
  std::atomic<int> afterwards{0};
  second.DuringAnimate = [&] {
    if (unregistered) ++afterwards;
  };
  first.DuringAnimate = [&] {
    if (!armed || unregistered.exchange(true)) return;
    Thread->UnregisterDoc(&second);
    Thread->RegisterDoc(&first);  // registering the document being animated changes nothing
  };
  Thread->RegisterDoc(&first);
  Thread->RegisterDoc(&second);
  armed = true;
  ASSERT_TRUE(Thread->WaitUntil([&] { return unregistered.load(); }));
  WaitTicks(first, 2);
  EXPECT_EQ(afterwards, 0);
  EXPECT_FALSE(Thread->HasDoc(&second));
  EXPECT_EQ(Thread->DocCount(), 1);

  TTicker& stopper = NewTicker();
  TTicker& stopped = NewTicker();
  TTicker& last = NewTicker();
  // Called before the stopped procedure in every tick; once armed, it unsubscribes that one.
  struct TStopper {
    TTestAnimationThread* Thread;
    TTicker* Other;
    std::atomic<bool> Armed{false};
    std::atomic<bool> Done{false};
    std::atomic<int> CallsAtStop{-1};
    void OnTick(Integer) {
      if (!Armed || Done.exchange(true)) return;
      Thread->Unsubscribe(THtAnimationProc::Of(Other, &TTicker::OnTick));
      CallsAtStop = Other->Calls.load();
    }
  } stop{Thread.get(), &stopped};
  Thread->Subscribe(THtAnimationProc::Of(&stopper, &TTicker::OnTick));
  Thread->Subscribe(THtAnimationProc::Of(&stop, &TStopper::OnTick));
  Thread->Subscribe(THtAnimationProc::Of(&stopped, &TTicker::OnTick));
  Thread->Subscribe(THtAnimationProc::Of(&last, &TTicker::OnTick));
  stop.Armed = true;
  ASSERT_TRUE(Thread->WaitUntil([&] { return stop.CallsAtStop >= 0; }));
  const int lastCalls = last.Calls;
  ASSERT_TRUE(Thread->WaitUntil([&] { return last.Calls >= lastCalls + 3; }));
  EXPECT_EQ(stopped.Calls, stop.CallsAtStop);
  EXPECT_EQ(Thread->ProcCount(), 3);
  Thread->Unsubscribe(THtAnimationProc::Of(&stopper, &TTicker::OnTick));
  Thread->Unsubscribe(THtAnimationProc::Of(&stop, &TStopper::OnTick));
  Thread->Unsubscribe(THtAnimationProc::Of(&last, &TTicker::OnTick));
  Thread->UnregisterDoc(&first);
}

// An update pass the main thread's queue drops without running it does not stop the passes after it.
TEST_F(AnimationThreadTest, ADroppedUpdatePassIsQueuedAgain) {
  TTestDoc& doc = NewDoc();
  Thread->RegisterDoc(&doc);
  WaitTicks(doc, 2);
  ASSERT_EQ(MainThreadQueueLength(), 1u);
  RemoveQueuedEvents(static_cast<TThread*>(Thread.get()));
  EXPECT_EQ(MainThreadQueueLength(), 0u);
  WaitTicks(doc, 2);
  EXPECT_EQ(MainThreadQueueLength(), 1u);
  EXPECT_EQ(DrainMainThreadQueue(), 1u);
  EXPECT_EQ(doc.Updated, 1);
  Thread->UnregisterDoc(&doc);
}

// Documents and procedures come and go from several threads while the thread ticks and the main thread runs the
// update passes: no hook or procedure is called once its removal has returned.
TEST_F(AnimationThreadTest, RegistrationsFromManyThreadsWhileTicking) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 300;
  std::vector<TTestDoc*> docs;
  std::vector<TTicker*> tickers;
  for (int i = 0; i < kWorkers; ++i) {
    docs.push_back(&NewDoc());
    tickers.push_back(&NewTicker());
  }
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      TTestDoc& doc = *docs[static_cast<size_t>(w)];
      const THtAnimationProc proc = THtAnimationProc::Of(tickers[static_cast<size_t>(w)], &TTicker::OnTick);
      for (int r = 0; r < kRounds; ++r) {
        Thread->RegisterDoc(&doc);
        Thread->Subscribe(proc);
        if (r % 3 == 0) Thread->UnregisterDoc(&doc);
        (void)Thread->DocCount();
        Thread->Unsubscribe(proc);
        (void)Thread->ProcCount();
        if (r % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let ticks come between
      }
      Thread->UnregisterDoc(&doc);
      doc.Removed = true;
      ++finished;
    });
  while (finished < kWorkers) {
    DrainMainThreadQueue();
    std::this_thread::yield();
  }
  for (std::thread& t : workers) t.join();
  DrainMainThreadQueue();
  TTestDoc& probe = NewDoc();  // a tick after the last removals
  probe.WantUpdate = false;
  Thread->RegisterDoc(&probe);
  WaitTicks(probe, 2);  // the first tick has also removed the procedures by the time the second animates
  Thread->UnregisterDoc(&probe);
  EXPECT_EQ(Thread->ProcCount(), 0);
  for (TTestDoc* doc : docs) {
    EXPECT_EQ(doc->CalledAfterRemoval, 0);
    EXPECT_FALSE(doc->UpdatedOffMain);
    EXPECT_FALSE(Thread->HasDoc(doc));
  }
}

// A transition animated on the animation thread while the main thread reads its current value through the
// style's getters; the element's animations leave the document's list before the style goes.
TEST_F(AnimationThreadTest, TransitionCellsAreReadWhileTheThreadWritesThem) {
  TTestDoc& doc = NewDoc();
  doc.WantUpdate = false;
  auto page = std::make_unique<testing::TStyledDocument>(
      u"<html><body><p style=\"opacity: 1; transition: opacity 1s\">t</p></body></html>");
  // Should the test stop half-way, the animations still leave the list before the page goes.
  struct TRemoveAnimations {
    TTestDoc& Doc;
    ~TRemoveAnimations() {
      std::lock_guard<std::mutex> lock(Doc.Lock);
      Doc.Animations.clear();
    }
  } guard{doc};
  TStyledHTMLNode* p = page->Find(u"p");
  TBaseElementStyle& style = *p->BaseStyle();
  auto* tr = static_cast<TCSSTransition*>(style.Transitions->Objects(style.Transitions->IndexOf(u"opacity")));
  {
    auto a = std::make_unique<TAnimatedFloat>();
    a->Element = p;
    a->Transition = tr;
    a->Timing = tmLinear;
    a->Start(1, 0, 100000, 0, &tr->CurrentValue);
    tr->Animator = a.get();
    tr->Running = true;
    std::lock_guard<std::mutex> lock(doc.Lock);
    doc.Animations.push_back(std::move(a));
  }
  Thread->RegisterDoc(&doc);
  const int target = doc.Animated + 5;
  Single last = 1;
  while (doc.Animated < target) {
    Single v = 0;
    ASSERT_TRUE(style.GetNumberProp(cspOpacity, v, false, true));
    EXPECT_LE(v, last);  // only ever falls
    last = v;
    std::this_thread::yield();
  }
  EXPECT_LT(last, 1);
  // The element goes: its animations leave the list (under the list's lock), then its style is freed.
  {
    std::lock_guard<std::mutex> lock(doc.Lock);
    doc.Animations.clear();
  }
  page.reset();
  WaitTicks(doc, 2);
  Thread->UnregisterDoc(&doc);
}

}  // namespace
}  // namespace ht
