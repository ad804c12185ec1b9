// The style-sheet caches are shared by documents that style on threads of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "css/css_style_sheet.h"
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

}  // namespace
}  // namespace ht
