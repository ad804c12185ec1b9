// What another thread may do to a document: raise its style, layout and repaint flags, and add animations under
// the animation lock while the main thread reads and removes them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "css/css_animation.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

struct TAnim : TAbstractAnimation {
  explicit TAnim(TElement* AE) { Element = AE; }
  Boolean Active() override { return true; }
  Boolean NextStep(Integer) override { return false; }
};

TEST(DocumentThreads, AnimationListAndFlagsAreSharedSafely) {
  auto doc = testing::NewDocument(u"<div id=a></div><div id=b></div>");
  TElement* a = testing::ById(doc.get(), u"a");
  TElement* b = testing::ById(doc.get(), u"b");
  std::atomic<bool> go{false};
  std::thread animator([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
      doc->AddAnimation(new TAnim(i % 2 ? a : b));
      doc->Changed = true;
      doc->NeedRecalc = true;
      doc->NeedRepaint = true;
    }
  });
  go = true;
  int seen = 0;
  for (int i = 0; i < 2000; ++i) {
    doc->DeleteElementAnimations(a, nullptr);
    seen += doc->AnimationCount() >= 0;
    if (doc->NeedRepaint.exchange(false)) ++seen;
  }
  animator.join();
  doc->DeleteElementAnimations(a, nullptr);
  EXPECT_EQ(doc->AnimationCount(), 1000);  // b's, untouched
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace ht
