// Translations looked up while another thread replaces the dictionaries (built with ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "markup/ui_texts.h"
#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"

namespace ht {
namespace {

TEST(UiTextsThreads, TranslatingWhileAnotherThreadReplacesTheDictionary) {
  const Integer cp = static_cast<Integer>(GetACP());
  LoadLanguageDocument(cp, u"<texts><t name=\"ok\" value=\"one\"/></texts>");
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const String s = TranslateString(u"OK");
        // Besides both dictionary values, the untranslated "OK" is a valid answer, because a
        // lookup may fall between a removal and the next load.
        if (s != u"one" && s != u"two" && s != u"OK") ++wrong;
        if (const auto doc = GetLanguageDocument(cp); doc && doc->Count() != 1) ++wrong;
      }
    });
  for (int i = 0; i < 200; ++i) {
    LoadLanguageDocument(cp, i % 2 ? u"<texts><t name=\"ok\" value=\"one\"/></texts>"
                                   : u"<texts><t name=\"ok\" value=\"two\"/></texts>");
    // Runs for i = 0, 50, 100 and 150, after that round's load, so readers also meet a missing
    // dictionary.
    if (i % 50 == 0) RegisterLanguageDocument(cp, nullptr);
  }
  // The readers loop until this is set, so joining them first would never return.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
  // This test has no fixture to empty the shared table.
  ClearLanguageDocuments();
}

}  // namespace
}  // namespace ht
