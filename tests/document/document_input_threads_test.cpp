// The element-event queue across threads: the animation thread queues "transitionend" while the main thread
// queues, dispatches and frees elements.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "css/css_animation.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "platform/rtl/threads.h"

namespace ht {
namespace {

// Ends at its first step.
class TEndingAnimation : public TAbstractAnimation {
 public:
  Boolean Active() override { return false; }
  Boolean NextStep(Integer) override { return false; }
};

// Counts the dispatched events by element id (reading the element: a freed one would be caught).
class TCountingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  using THtScriptAdapter::RunFunction;
  void RunFunction(THtScriptValue& Result, TElement* Element, TObject*, const THtScriptValues&) override {
    Result = THtScriptValue();
    if (Element->GetAttribute(u"id") == u"keep") ++Kept;
    ++All;
  }
  Integer Kept = 0;
  Integer All = 0;
};

TEST(DocumentInputThreads, TransitionEndsQueuedOnTheAnimationThreadMeetDispatchAndFreeingSafely) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(u"<p id=keep>k</p><div id=box></div>");
  doc->RecalcIndexes();
  TCountingAdapter adapter(doc.get());
  doc->SetScriptAdapter(&adapter);
  TObject listener;
  TElement* keep = nullptr;
  TElement* box = nullptr;
  for (TElement* e = doc.get(); e; e = e->NextElement()) {
    if (e->GetAttribute(u"id") == u"keep") keep = e;
    if (e->GetAttribute(u"id") == u"box") box = e;
  }
  ASSERT_TRUE(keep && box);
  keep->AddEventListener(u"transitionend", &listener);
  keep->AddEventListener(u"click", &listener);

  std::atomic<bool> stop{false};
  // The step as the animation thread runs it, without pause.
  std::thread animator([&] {
    while (!stop.load()) doc->Animate(1);
  });
  constexpr Integer kRounds = 300;
  for (Integer i = 0; i < kRounds; ++i) {
    auto* onKept = new TEndingAnimation();
    onKept->Element = keep;
    doc->AddAnimation(onKept);
    // An element that goes while its animation may be ending on the other thread.
    std::unique_ptr<TElement> child = doc->CreateElement(u"span");
    TElement* span = box->Add(child.release());
    span->AddEventListener(u"transitionend", &listener);
    auto* onSpan = new TEndingAnimation();
    onSpan->Element = span;
    doc->AddAnimation(onSpan);
    keep->RunEvent(u"click", TShiftState());
    doc->ProcessElementEvents();
    box->DeleteChild(span);
  }
  stop = true;
  animator.join();
  doc->Animate(1);
  doc->ProcessElementEvents();
  // Every animation of the kept element ended once; its click ran every round.
  EXPECT_EQ(adapter.Kept, 2 * kRounds);
  EXPECT_EQ(doc->AnimationCount(), 0);
  // The passes the animation thread queued for the main thread run while the document lives.
  DrainMainThreadQueue();
  doc->SetScriptAdapter(nullptr);
}

}  // namespace
}  // namespace ht
