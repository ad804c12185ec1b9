// A document's animation step and the animation thread that runs it: what a step asks of the main thread, which
// documents the thread keeps, and the main-thread pass that follows a tick.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "css/css_animation.h"
#include "css/css_transition.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "image_test_helpers.h"

namespace ht {
namespace {

using image_test::WaitUntil;

// Steps Steps times, then stays active (Linger) or ends.
class TScriptedAnimation : public TAbstractAnimation {
 public:
  TScriptedAnimation(int Steps, Boolean Relayout, Boolean Linger = false) : FLeft(Steps), FLinger(Linger) {
    NeedRecalc = Relayout;
  }
  Boolean Active() override { return FLeft > 0 || FLinger; }
  Boolean NextStep(Integer Step) override {
    Received += Step;
    if (FLeft <= 0) return false;
    --FLeft;
    return true;
  }
  Integer Received = 0;

 private:
  int FLeft;
  Boolean FLinger;
};

std::unique_ptr<THtDocument> NewDocument() {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(u"<p>a</p>");
  doc->RecalcIndexes();
  doc->CalcSize(100, 50);
  doc->NeedRecalc = false;
  doc->NeedRepaint = false;
  doc->Changed = false;
  return doc;
}

TEST(DocumentAnimations, OneStepAsksForWhatItsAnimationsNeed) {
  struct TAnimationSteps {
    int Steps;
    Boolean Relayout;
    Boolean Linger;
  };
  struct Case {
    const char* Name;
    std::vector<TAnimationSteps> Animations;
    Boolean Repaint, Relayout;
    Integer Left;
  };
  const Case cases[] = {
      {"one that steps and needs layout", {{3, true, false}}, true, true, 1},
      {"one that ends without layout", {{0, false, false}}, true, false, 0},
      // The end of the second does not undo the relayout the first asked for.
      {"a relayout kept by a later end", {{3, true, false}, {0, false, false}}, true, true, 1},
      {"an end that needs layout", {{0, true, false}}, true, true, 0},
      {"one that waits", {{0, true, true}}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDocument();
    for (const TAnimationSteps& s : c.Animations)
      doc->AddAnimation(new TScriptedAnimation(s.Steps, s.Relayout, s.Linger));
    doc->Animate(10);
    EXPECT_EQ(doc->NeedRepaint.load(), c.Repaint);
    EXPECT_EQ(doc->NeedRecalc.load(), c.Relayout);
    EXPECT_EQ(doc->AnimationCount(), c.Left);
    doc->DeleteAllAnimations();
    DrainMainThreadQueue();
  }
}

TEST(DocumentAnimations, EndingQueuesTransitionEndAndTellsTheHost) {
  auto doc = NewDocument();
  TElement* p = doc->NextElement();
  ASSERT_NE(p, nullptr);
  TCSSTransition transition;
  transition.Running = true;
  auto* a = new TScriptedAnimation(0, false);
  a->Element = p;
  a->Transition = &transition;
  std::vector<TAbstractAnimation*> ended;
  doc->OnAnimationEnd = [&](TObject*, TAbstractAnimation* A) { ended.push_back(A); };
  doc->AddAnimation(a);
  doc->Animate(10);
  EXPECT_EQ(ended, std::vector<TAbstractAnimation*>{a});
  EXPECT_FALSE(transition.Running.load());
  ASSERT_EQ(doc->FElementEvents.size(), 1u);
  EXPECT_EQ(doc->FElementEvents[0].E, p);
  EXPECT_EQ(doc->FElementEvents[0].Event, u"transitionend");
  DrainMainThreadQueue();
}

TEST(DocumentAnimations, StyleChangesReachTheNextStylePass) {
  auto doc = NewDocument();
  TElement* p = doc->NextElement();
  ASSERT_NE(p, nullptr);
  auto* a = new TScriptedAnimation(5, false);
  a->Element = p;
  a->ChangeStyle = true;
  doc->AddAnimation(a);
  ASSERT_TRUE(p->StyleCalculated());
  doc->Animate(10);
  EXPECT_TRUE(doc->Changed.load());
  // The element's own flags are the main thread's: they change when the main thread styles.
  EXPECT_TRUE(p->StyleCalculated());
  doc->ApplyAnimatedStyles();
  EXPECT_FALSE(p->StyleCalculated());
  doc->DeleteAllAnimations();
  DrainMainThreadQueue();
}

TEST(DocumentAnimations, AStepThatFindsTheListBusyPassesItsTimeOn) {
  auto doc = NewDocument();
  auto* a = new TScriptedAnimation(5, false);
  doc->AddAnimation(a);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    TCriticalSectionGuard guard(doc->AnimationLock());
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  doc->Animate(10);  // never waits for the lock
  release = true;
  holder.join();
  EXPECT_EQ(a->Received, 0);
  doc->Animate(10);
  EXPECT_EQ(a->Received, 20);
  doc->DeleteAllAnimations();
  DrainMainThreadQueue();
}

TEST(DocumentAnimations, TheThreadKeepsOnlyDocumentsWithSomethingToMove) {
  TAnimationThread* thread = AnimationThread();
  ASSERT_NE(thread, nullptr);
  struct Case {
    const char* Name;
    Boolean Visible;
    Boolean WithAnimation;
    Boolean Kept;
    Boolean Advanced;
    Boolean Modified;
  };
  const Case cases[] = {
      {"hidden: stays and waits", false, true, true, false, false},
      {"hidden without anything: stays too", false, false, true, false, false},
      {"visible with an animation", true, true, true, true, true},
      {"visible with nothing left: leaves", true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDocument();
    auto* a = new TScriptedAnimation(3, false);
    if (c.WithAnimation) doc->AddAnimation(a);
    // Called here, not by the thread: the document is not in its list until the main thread's queue runs.
    doc->SubscribedtoAnimation = true;
    doc->Visible = c.Visible;
    Boolean modified = false;
    EXPECT_EQ(thread->AnimateDocument(doc.get(), 10, modified), c.Kept);
    EXPECT_EQ(modified, c.Modified);
    EXPECT_EQ(doc->SubscribedtoAnimation.load(), c.Kept);
    if (c.WithAnimation) EXPECT_EQ(a->Received > 0, c.Advanced);
    if (!c.WithAnimation) delete a;
    doc.reset();
    DrainMainThreadQueue();
  }
}

TEST(DocumentAnimations, TicksOnTheThreadAndRepaintsOnTheMainThread) {
  auto doc = NewDocument();
  std::atomic<int> repaints{0};
  doc->OnRepaint = [&](TObject*) { repaints.fetch_add(1); };
  auto* a = new TScriptedAnimation(3, true);
  doc->AddAnimation(a);
  EXPECT_TRUE(doc->SubscribedtoAnimation.load());
  // Registered by the main thread's queue, ticked on the thread, repainted by the pass it queues; then, with
  // nothing left, dropped.
  ASSERT_TRUE(WaitUntil([&] { return repaints.load() > 0 && doc->AnimationCount() == 0; }));
  ASSERT_TRUE(WaitUntil([&] { return !doc->SubscribedtoAnimation.load(); }));
  EXPECT_FALSE(AnimationThread()->HasDoc(doc.get()));
  // A new animation subscribes it again.
  doc->AddAnimation(new TScriptedAnimation(1, false));
  ASSERT_TRUE(WaitUntil([&] { return AnimationThread()->HasDoc(doc.get()) || doc->AnimationCount() == 0; }));
  doc.reset();
  DrainMainThreadQueue();
}

// The main-thread pass restyles, lays out and repaints only the documents of the thread that runs it, and takes no
// document lock while it holds the animation thread's list: a thread laying out its own document may free a nested
// animated picture there, whose removal waits for that list (under ThreadSanitizer the two orders are reported).
TEST(DocumentAnimations, TheMainThreadPassUpdatesOnlyItsOwnDocumentsAndHoldsNoListLockMeanwhile) {
  TAnimationThread* thread = AnimationThread();
  ASSERT_NE(thread, nullptr);
  std::unique_ptr<THtDocument> mine = NewDocument();
  std::unique_ptr<THtDocument> theirs;
  std::thread([&] { theirs = NewDocument(); }).join();
  std::atomic<int> mineRepaints{0}, theirRepaints{0};
  mine->OnRepaint = [&](TObject*) { mineRepaints.fetch_add(1); };
  theirs->OnRepaint = [&](TObject*) { theirRepaints.fetch_add(1); };
  for (THtDocument* d : {mine.get(), theirs.get()}) d->AddAnimation(new TScriptedAnimation(0, false, true));
  ASSERT_TRUE(WaitUntil([&] { return thread->HasDoc(mine.get()) && thread->HasDoc(theirs.get()); }));
  for (THtDocument* d : {mine.get(), theirs.get()}) {
    d->Changed = true;
    d->NeedRepaint = true;
  }
  thread->UpdateDocs();
  EXPECT_GT(mineRepaints.load(), 0);
  EXPECT_EQ(theirRepaints.load(), 0);
  EXPECT_TRUE(theirs->NeedRepaint.load());
  // Each document laid out on a worker that frees a nested picture with an animation under its layout lock.
  std::thread([&] {
    for (THtDocument* d : {mine.get(), theirs.get()}) {
      TCriticalSectionGuard layout(d->FLayoutLock);
      auto nested = Construct<THtDocument>(THtTestCanvas::ClassRef(), true);
      nested->AddAnimation(new TScriptedAnimation(0, false, true));
      nested.reset();
    }
  }).join();
  for (THtDocument* d : {mine.get(), theirs.get()}) d->DeleteAllAnimations();
  mine.reset();
  theirs.reset();
  DrainMainThreadQueue();
}

// Restyling an element whose keyframe animation the thread ticks writes the animation's state under the animation
// lock, under which the tick reads it (ThreadSanitizer reports the race otherwise). The animation waits out a long
// delay, so that every tick asks whether it is still running.
TEST(DocumentAnimations, RestylingAnElementWhileItsKeyframesTickTakesTheAnimationLock) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(
      u"<style>@keyframes pulse{from{width:10px}to{width:20px}} p{animation:pulse 1s linear 100s}</style><p>a</p>");
  doc->RecalcIndexes();
  doc->CalcSize(100, 50);
  ASSERT_GT(doc->AnimationCount(), 0);
  TAnimationThread* thread = AnimationThread();
  ASSERT_NE(thread, nullptr);
  TElement* p = doc->NextElement();
  while (p && p->Tag() != u"p") p = p->NextElement();
  ASSERT_NE(p, nullptr);
  // Relaxed: the count must not order the tick's reads before the restyles that follow.
  struct TTicks {
    std::atomic<int> Count{0};
    void OnTick(Integer) { Count.fetch_add(1, std::memory_order_relaxed); }
  } ticks;
  thread->Subscribe(THtAnimationProc::Of(&ticks, &TTicks::OnTick));
  int start = -1;
  EXPECT_TRUE(WaitUntil([&] {
    p->SetStyleCalculated(false);
    (void)p->CalcStyle(doc->Styles.get());
    if (start < 0 && thread->HasDoc(doc.get())) start = ticks.Count.load(std::memory_order_relaxed);
    return start >= 0 && ticks.Count.load(std::memory_order_relaxed) >= start + 20;
  }));
  thread->Unsubscribe(THtAnimationProc::Of(&ticks, &TTicks::OnTick));
  doc->DeleteAllAnimations();
  doc.reset();
  DrainMainThreadQueue();
}

}  // namespace
}  // namespace ht
