// Icon lookups from several threads at once, as the image loader and the main thread of a program make them: the
// theme object is shared under its lock, and every thread gets the same picture. Whatever theme the machine has
// (none, even) the dialog lookup answers a picture, and both answers are the same for every call.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/ui/icon_theme.h"

namespace ht {
namespace {

TEST(IconThemeThreads, ConcurrentLookupsShareTheThemeAndAgree) {
  constexpr int kThreads = 4, kRounds = 8;
  struct TResults {
    std::vector<THtBytes> Dialog, FileType;
  };
  std::vector<TResults> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&results, t] {
      for (int i = 0; i < kRounds; ++i) {
        results[t].Dialog.push_back(ThemeIconPng(u"dialog-information", 32));
        results[t].FileType.push_back(FileTypeIconPng(u"notes.txt", 16));
      }
    });
  for (std::thread& thread : threads) thread.join();
  const THtBytes& dialog = results[0].Dialog[0];
  const THtBytes& fileType = results[0].FileType[0];
  EXPECT_FALSE(dialog.empty());
  for (const TResults& r : results) {
    for (const THtBytes& bytes : r.Dialog) EXPECT_EQ(bytes, dialog);
    for (const THtBytes& bytes : r.FileType) EXPECT_EQ(bytes, fileType);
  }
}

TEST(IconThemeThreads, SizesOutOfRangeAndUnusableNamesGiveNothing) {
  EXPECT_TRUE(ThemeIconPng(u"computer", 0).empty());
  EXPECT_TRUE(ThemeIconPng(u"computer", IconThemeMaxSize + 1).empty());
  EXPECT_TRUE(FileTypeIconPng(u".pdf", -16).empty());
  EXPECT_TRUE(FileTypeIconPng(u"", 16).empty());
  EXPECT_TRUE(FileTypeIconPng(String(u"a\0.pdf", 6), 16).empty());
  EXPECT_TRUE(GuessContentTypeFromName(String(2000, u'a') + u".pdf").empty());
  // An unusable dialog name still gives a picture: the missing-image icon or, without GTK's, a plain square. (Off
  // the main thread, which would start GTK and open the display.)
  THtBytes missing;
  std::thread([&missing] { missing = ThemeIconPng(String(u"x\0y", 3), 16); }).join();
  EXPECT_FALSE(missing.empty());
}

}  // namespace
}  // namespace ht
