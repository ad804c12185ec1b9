// Languages asked for and words looked up from two threads at once, as the image loader thread lays out SVG text
// while the main thread breaks lines (built with ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/hyphenation.h"
#include "platform/rtl/streams.h"

namespace ht {
namespace {

String Code(int I) { return u"thr-" + String(1, static_cast<Char>(u'a' + I % 8)); }

TEST(HyphenationThreads, RegistryAndListsServeTwoThreads) {
  std::atomic<bool> Go{false};
  std::atomic<int> Wrong{0};
  constexpr int kRounds = 200;

  // Asks for new languages and fills their lists, loading from text and adding words one by one.
  std::thread Writer([&] {
    while (!Go.load()) std::this_thread::yield();
    for (int I = 0; I < kRounds; ++I) {
      THtLanguage* Language = THtLanguage::GetLanguage(Code(I));
      if (I % 2 == 0) {
        const std::string Text = "hyphenation hy-phen-a-tion\nword" + std::to_string(I) + " wo-rd\n";
        TBytesStream Stream(std::vector<Byte>(Text.begin(), Text.end()));
        Language->LoadHyphenationfromStream(Stream);
      } else {
        Language->AddHyphenation(u"hyphenation", {3, 7, 8});
      }
    }
  });
  // Asks for the same languages and looks words up while they are filled.
  std::thread Reader([&] {
    while (!Go.load()) std::this_thread::yield();
    for (int I = 0; I < kRounds; ++I) {
      THtLanguage* Ru = THtLanguage::GetLanguage(u"ru");
      if (Ru->GetHyphenationPositions(u"\u041E\u041A\u041D\u041E") != TCardinalArray{3}) ++Wrong;
      THtLanguage* Language = THtLanguage::GetLanguage(Code(I + 3));
      if (Language->Name != Code(I + 3)) ++Wrong;
      const TCardinalArray Points = Language->GetHyphenationPositions(u"Hyphenation");
      if (!Points.empty() && Points != TCardinalArray{3, 7, 8}) ++Wrong;
      (void)Language->HyphenCount();
    }
  });
  Go = true;
  Writer.join();
  Reader.join();
  EXPECT_EQ(Wrong.load(), 0);
  for (int I = 0; I < 8; ++I)
    EXPECT_EQ(THtLanguage::GetLanguage(Code(I))->GetHyphenationPositions(u"HYPHENATION"), (TCardinalArray{3, 7, 8}));
}

}  // namespace
}  // namespace ht
