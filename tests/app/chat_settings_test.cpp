// The settings file and the word completion data in the desktop's folders.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/chat_settings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

TEST(ChatSettings, TheChatSectionSetsItsKeysAndEverythingElseIsSkipped) {
  // The two Wrong values guard the section check from both sides: one stands before the chat
  // section and one after it, so a parser that ignored sections would fail whether the first or
  // the last value won. Line ends are mixed, and blanks round keys and values are dropped while
  // the one inside Ann Lee stays.
  const TChatSettings s = ParseChatSettings(
      "; comment\n[other]\nsender_a = Wrong\n[chat]\r\n  sender_a =  Ann Lee \r\nsender_b=Bo\n# map\n"
      "map_page_host = maps.example.test\nmap_domain=example\nmap_static_host=static.example.test\nmap_key=K_1\n"
      "image_url = https://example.test/a.gif\nno equals sign\nunknown = 1\n[later]\nsender_b = Wrong\n");
  EXPECT_EQ(s.SenderA, u"Ann Lee");
  EXPECT_EQ(s.SenderB, u"Bo");
  EXPECT_EQ(s.ImageUrl, u"https://example.test/a.gif");
  EXPECT_EQ(s.MapPageHost, u"maps.example.test");
  EXPECT_EQ(s.MapDomain, u"example");
  EXPECT_EQ(s.MapStaticHost, u"static.example.test");
  EXPECT_EQ(s.MapKey, u"K_1");
}

TEST(ChatSettings, DefaultsHaveNoMapServiceAndNoKey) {
  const TChatSettings s = ParseChatSettings("");
  EXPECT_FALSE(s.SenderA.empty());
  EXPECT_FALSE(s.SenderB.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(s.ImageUrl.rfind(u"https://", 0), 0u);
  EXPECT_TRUE(s.MapPageHost.empty() && s.MapDomain.empty() && s.MapStaticHost.empty() && s.MapKey.empty());
}

// Points both XDG folders into a temporary tree, so the paths under test resolve there and not in
// the user's own folders. The process id in the name keeps test processes running at the same time
// apart.
class ChatFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("tamberlook-settings-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(Root);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  // Replaces the whole file, creating its folder first. The stream is a temporary, so the text is
  // flushed and closed before Write returns and the next call can read it.
  static void Write(const fs::path& P, const std::string& Text) {
    fs::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Text;
  }
  fs::path Root;
};

TEST_F(ChatFolders, SettingsComeFromTheConfigFolder) {
  Write(Root / "config/tamberlook/settings.ini", "[chat]\nsender_b = From File\n");
  EXPECT_EQ(ChatSettingsPath(), Utf8ToUtf16((Root / "config/tamberlook/settings.ini").string()));
  EXPECT_EQ(LoadChatSettings().SenderB, u"From File");
}

TEST_F(ChatFolders, PredictDataIsCopiedOnFirstStartAndKeptAfterwards) {
  Write(Root / "shipped/predict.dat", "first");
  const String shipped = Utf8ToUtf16((Root / "shipped/predict.dat").string());
  String error;
  const String placed = PreparePredictData(shipped, error);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(placed, Utf8ToUtf16((Root / "data/tamberlook/predict.dat").string()));
  // The shipped file now differs from the placed one, so reading "first" below proves that the
  // second call left the existing copy alone.
  Write(Root / "shipped/predict.dat", "second");
  EXPECT_EQ(PreparePredictData(shipped, error), placed);
  std::ifstream in(Utf16ToUtf8(placed));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "first");
}

TEST_F(ChatFolders, MissingPredictDataIsReportedNotRaised) {
  String error;
  // Failure shows in two ways, an empty path and a message in the second argument; an exception
  // would fail the test.
  EXPECT_TRUE(PreparePredictData(Utf8ToUtf16((Root / "nowhere/predict.dat").string()), error).empty());
  EXPECT_NE(error.find(u"predict.dat is missing"), String::npos);
}

}  // namespace
}  // namespace ht
