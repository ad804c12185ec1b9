// The style-sheet caches are shared by documents that style on threads of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/fast_string_list.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/html_global.h"
#include "layout/element_style.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

// The cache must hand every thread the same sheet for a key, however their lookups and inserts
// interleave, and must keep one entry per key.
TEST(SelfStylesThreads, ThreadsAddingAndFindingTheSameKeysShareOneSheetEach) {
  TSelfStyles cache;
  constexpr int kThreads = 4;
  constexpr int kKeys = 64;
  std::vector<std::vector<TCSSStyleSheet*>> seen(kThreads, std::vector<TCSSStyleSheet*>(kKeys));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread reports in and spins until all four have, so the loops overlap instead of
      // running one after another.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int k = 0; k < kKeys; ++k) {
        // 7 and 64 share no factor, so each thread visits all 64 keys once, in its own shifted
        // order: key 0 comes at k = 0 for thread 0 but at k = 9 for thread 1 (63 + 1 = 64).
        const String key = u"color:#" + IntToStr((k * 7 + t) % kKeys);
        TCSSStyleSheet* sheet = nullptr;
        // Another thread may store the key between this miss and AddSS, so only the pointer AddSS
        // returns may be used afterwards.
        if (!cache.FindSS(key, sheet)) {
          auto* mine = new TCSSStyleSheet();
          mine->ParseValues(key);
          sheet = cache.AddSS(key, mine);  // frees mine when another thread stored first
        }
        sheet->RefCounter.fetch_add(1);
        // Each thread writes only its own row, so the table needs no lock; it is read after the
        // joins.
        seen[static_cast<size_t>(t)][static_cast<size_t>((k * 7 + t) % kKeys)] = sheet;
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(cache.SheetCount(), kKeys);
  for (int k = 0; k < kKeys; ++k) {
    TCSSStyleSheet* stored = nullptr;
    ASSERT_TRUE(cache.FindSS(u"color:#" + IntToStr(k), stored));
    // One hold is the cache's own and each thread added one, 5 in all; a lost update or a second
    // sheet would change the count.
    EXPECT_EQ(stored->RefCounter.load(), 1 + kThreads);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(k)], stored);
  }
}

TEST(SelfStylesThreads, ThreadedDocumentsShareInlineSheetsWhileTheyStyle) {
  constexpr int kThreads = 3;
  // Two slots per thread, starting at 0, so a document that yields no elements fails the colour
  // checks below.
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
    // The first paragraph has i = 0, hence #000010 with an opaque alpha byte.
    EXPECT_EQ(colours[static_cast<size_t>(t * 2)], 0xFF000010u);
    EXPECT_EQ(colours[static_cast<size_t>(t * 2 + 1)], 0xFF00FF00u);
  }
  TCSSStyleSheet* shared = nullptr;
  EXPECT_TRUE(InlineSelfStyles()->FindSS(u"color:#00ff00", shared));
}

TEST(HtGlobalThreads, ThreadedDocumentsReadTheSharedObjectWhileTheHostSetsItUp) {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  TStringList saved;
  // The shared object outlives this test, so its style lines are copied for restoring at the end.
  for (Integer i = 0; i < global->GetStyles()->Count(); ++i) saved.Add((*global->GetStyles())[i]);
  constexpr int kThreads = 3;
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      while (!stop.load()) {
        std::shared_ptr<IHtGlobal> g = GetHtGlobal();
        (void)g->StyleSheet();
        THtBytes bytes;
        (void)g->IsVirtualImage(u"_resource/x");
        (void)g->GetImage(nullptr, u"_resource/none", bytes);
        (void)g->GetScriptAdapterClass();
        (void)g->GetURL(nullptr, u"a.css", nullptr);
        // Counted after the reads, so a counted round is a complete one.
        rounds.fetch_add(1);
      }
    });
  TStringList lines;
  // Each pass ends by waiting for i * kThreads rounds in total, none at i = 0 and 117 at i = 39,
  // which spreads the changes among the reads.
  for (int i = 0; i < 40; ++i) {
    lines.Add(u"p.c" + IntToStr(i) + u"{color:red}");
    global->SetStyles(lines);
    global->SetOnGetUrl(i % 2 ? TGetUrlEvent([](THtDocument*, const String& Url, TElement*) { return Url; })
                              : TGetUrlEvent());
    global->SetAllowedFolders(i % 2 ? std::vector<String>{u"/nonexistent/"} : std::vector<String>{});
    global->SetScriptAdapterClass(THtScriptAdapter::ClassRef());
    while (rounds.load() < i * kThreads) std::this_thread::yield();
  }
  // The readers loop until this is set, so it must precede the joins.
  stop = true;
  for (std::thread& th : threads) th.join();
  EXPECT_GT(global->StyleSheet()->SectionCount(), 0);
  global->SetOnGetUrl(nullptr);
  global->SetAllowedFolders({});
  global->SetStyles(saved);
}

}  // namespace
}  // namespace ht
