// Where the style pass meets the animation thread: the thread steps the document's animated values (keyframe clocks,
// transition cells) under the animation lock while the main thread restyles, starts and restarts transitions and
// reads the running values through the getters.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "css/css_animation.h"
#include "layout/element_style.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

using testing::ById;
using testing::NewDocument;

TEST(ElementStyleThreads, ThePassAndTheAnimationStepShareKeyframesAndTransitionCells) {
  auto doc = NewDocument(
      u"<style>@keyframes k{from{color:red} 50%{color:lime} to{color:blue}}"
      u"#a{animation:k 40ms infinite; transition: opacity 30ms, background-color 30ms, transform 30ms}"
      u"#a.f{opacity:0.2; background-color:red; transform:translate(50px)}"
      u"p{transition: all 20ms} p.f{width:50px; color:green}</style>"
      u"<div id=a>x</div><p id=p>y</p>");
  doc->RecalcStyles();
  TElement* a = ById(doc.get(), u"a");
  TElement* p = ById(doc.get(), u"p");
  std::atomic<bool> stop{false};
  std::atomic<int> steps{0};
  std::thread stepper([&] {
    while (!stop.load()) {
      doc->ForEachAnimation([](TAbstractAnimation* X) { (void)X->NextStep(3); });
      steps.fetch_add(1);
    }
  });
  while (steps.load() == 0) std::this_thread::yield();
  Single sink = 0;
  for (int i = 0; i < 60; ++i) {
    if (i % 2 == 0) {
      a->AddClass(u"f");
      p->AddClass(u"f");
    } else {
      a->RemoveClass(u"f");
      p->RemoveClass(u"f");
    }
    doc->RecalcStyles();
    sink += a->Style()->Opacity();
    sink += static_cast<Single>(a->Style()->BackgroundColor() & 0xFF);
    sink += static_cast<Single>(a->Style()->TextColor() & 0xFF);
    sink += p->Style()->Width().ToPixels();
  }
  stop = true;
  stepper.join();
  EXPECT_GT(steps.load(), 1);
  EXPECT_GE(sink, 0);
  EXPECT_GE(doc->AnimationCount(), 1);
}

}  // namespace
}  // namespace ht
