// The style-sheet caches are shared by documents that style on threads of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "canvas/test_canvas.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "document/document_companions.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

TEST(SelfStylesThreads, ThreadsAddingAndFindingTheSameKeysShareOneSheetEach) {
  TSelfStyles cache;
  constexpr int kThreads = 4;
  constexpr int kKeys = 64;
  std::vector<std::vector<TCSSStyleSheet*>> seen(kThreads, std::vector<TCSSStyleSheet*>(kKeys));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int k = 0; k < kKeys; ++k) {
        const String key = u"color:#" + IntToStr((k * 7 + t) % kKeys);
        TCSSStyleSheet* sheet = nullptr;
        if (!cache.FindSS(key, sheet)) {
          auto* mine = new TCSSStyleSheet();
          mine->ParseValues(key);
          sheet = cache.AddSS(key, mine);  // frees mine when another thread stored first
        }
        sheet->RefCounter.fetch_add(1);
        seen[static_cast<size_t>(t)][static_cast<size_t>((k * 7 + t) % kKeys)] = sheet;
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(cache.SheetCount(), kKeys);
  for (int k = 0; k < kKeys; ++k) {
    TCSSStyleSheet* stored = nullptr;
    ASSERT_TRUE(cache.FindSS(u"color:#" + IntToStr(k), stored));
    EXPECT_EQ(stored->RefCounter.load(), 1 + kThreads);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(k)], stored);
  }
}

TEST(SelfStylesThreads, ThreadedDocumentsShareInlineSheetsWhileTheyStyle) {
  constexpr int kThreads = 3;
  std::vector<Cardinal> colours(kThreads * 2);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef(), true);
      String html;
      for (int i = 0; i < 40; ++i)
        html += u"<p style='color:#0000" + IntToStr(10 + i % 8) + u"'>a</p><p style='color:#00ff00'>b</p>";
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      doc->SetInnerHTML(html);
      doc->RecalcStyles();
      TElement* first = doc->NextElement();
      TElement* second = first ? first->Next() : nullptr;
      if (first && second) {
        colours[static_cast<size_t>(t * 2)] = first->Style()->TextColor();
        colours[static_cast<size_t>(t * 2 + 1)] = second->Style()->TextColor();
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(colours[static_cast<size_t>(t * 2)], 0xFF000010u);
    EXPECT_EQ(colours[static_cast<size_t>(t * 2 + 1)], 0xFF00FF00u);
  }
  TCSSStyleSheet* shared = nullptr;
  EXPECT_TRUE(InlineSelfStyles()->FindSS(u"color:#00ff00", shared));
}

}  // namespace
}  // namespace ht
