// A sheet that identical <style> texts share is read by documents on several threads at once: a page on the main
// thread and an SVG picture the loader renders take in its rules and its import list as they style themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "platform/rtl/string_list.h"
#include "css/css_style_sheet.h"

namespace ht {
namespace {

// Reading the shared sheet, its import list included, gives both threads the same list: made on first use, the list
// was made by each of them, and one freed the list the other had just taken.
TEST(StyleSheetThreads, TwoDocumentsTakeInOneSharedSheetAtOnce) {
  for (int round = 0; round < 20; ++round) {
    TCSSStyleSheet shared;
    shared.Parse(u"p { color: red } .a b { margin: 1px }", -1);
    std::latch start(2);
    std::atomic<const TStringList*> seen[2] = {nullptr, nullptr};
    auto document = [&](int k) {
      TCSSStyleSheet own;
      start.arrive_and_wait();
      TStringList& imports = shared.Imports();
      own.Assign(shared);
      EXPECT_EQ(imports.Count(), 0);
      seen[k] = &imports;
    };
    std::thread a(document, 0), b(document, 1);
    a.join();
    b.join();
    EXPECT_EQ(seen[0].load(), seen[1].load());
    EXPECT_EQ(&shared.Imports(), seen[0].load());
  }
}

}  // namespace
}  // namespace ht
