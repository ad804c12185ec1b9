// Start-up and shut-down of the layers from several threads at once (built with ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/color_values.h"
#include "markup/html_tokenizer.h"
#include "markup/markup_startup.h"

namespace ht {
namespace {

TEST(LayerStartupThreads, EveryCallerReturnsOnlyOnceTheTablesAreBuilt) {
  const Cardinal red = ColorNameToARGB(u"red");
  ASSERT_NE(red, 0u);
  MarkupShutdown();  // the test program's own reference was the only one: the layer is down
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t)
      users.emplace_back([&] {
        ++ready;
        while (ready.load() < 4) std::this_thread::yield();
        MarkupStartup();
        if (ColorNameToARGB(u"red") != red || HtmlEntities().empty()) ++wrong;
        MarkupShutdown();
      });
    for (auto& u : users) u.join();
    EXPECT_EQ(wrong.load(), 0) << "round " << round;
    EXPECT_EQ(ColorNameToARGB(u"red"), 0u);  // the last shut-down freed the tables
  }
  MarkupStartup();
}

}  // namespace
}  // namespace ht
