// The clipboard exchange on a real display: another GTK process reads what a copy put there, and a paste reads
// what another process offers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/images.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "platform/ui/main_loop.h"
#include "peers/peer_process.h"
#include "viewer/clipboard.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

class ClipboardGui : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();  // a GUI test without a display fails
    FDir = fs::temp_directory_path() / ("ht_clipboard_" + std::to_string(getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Path(const std::string& name) { return (FDir / name).string(); }
  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // What the peer reads for a target, through a process of its own.
  std::string PeerGet(const std::string& target) {
    const std::string out = Path("got");
    fs::remove(out);
    TPeerProcess peer(TAMBERLOOK_CLIPBOARD_PEER, {"get", target, out});
    EXPECT_EQ(peer.WaitExit(), 0) << target;
    return ReadFile(out);
  }
  // The peer takes the clipboard with these formats and keeps it until another program takes it or this test ends.
  std::unique_ptr<TPeerProcess> PeerOwns(const std::vector<std::pair<std::string, std::string>>& formats) {
    std::vector<std::string> args{"own", "--until-told"};
    int n = 0;
    for (const auto& [target, bytes] : formats) {
      const std::string name = "offer" + std::to_string(n++);
      WriteFile(name, bytes);
      args.push_back(target + "=" + Path(name));
    }
    auto peer = std::make_unique<TPeerProcess>(TAMBERLOOK_CLIPBOARD_PEER, args);
    EXPECT_EQ(peer->WaitLine(), "owned");
    return peer;
  }

  fs::path FDir;
};

TEST_F(ClipboardGui, AnotherProcessReadsTheHTMLFormatsAndTextAsSet) {
  THtClipboard::SetHTML(u"<p>caf\u00e9 <b>\u20ac</b></p>", u"line one\r\nline two", u"/home/u/page.html");
  EXPECT_TRUE(HtClipboardService().Owned());
  const std::string fragment = "<p>caf\xc3\xa9 <b>\xe2\x82\xac</b></p>";
  EXPECT_EQ(PeerGet("text/html"), fragment);
  EXPECT_EQ(PeerGet("UTF8_STRING"), "line one\r\nline two\r\n");
  EXPECT_EQ(PeerGet("text/plain;charset=utf-8"), "line one\r\nline two\r\n");
  const std::string cf = PeerGet("HTML Format");
  EXPECT_EQ(cf, BuildCFHTML(fragment, "%2fhome%2fu%2fpage.html") + std::string(1, '\0'));
  // Our own read of the same clipboard.
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_TRUE(THtClipboard::HasText());
  EXPECT_EQ(Utf16ToUtf8(THtClipboard::GetHTML()), cf.substr(0, cf.size() - 1));
  EXPECT_EQ(THtClipboard::GetText(), u"line one\nline two\n");  // GTK's text request makes line ends LF
}

TEST_F(ClipboardGui, LongSourceURLsAndLargeFragmentsKeepExactOffsets) {
  const String source(900, u'x');
  String html = u"<div>";
  html.append(1100000, u'a');
  html += u"</div>";
  THtClipboard::SetHTML(html, u"", source);
  const std::string cf = PeerGet("HTML Format");
  const std::string fragment = Utf16ToUtf8(html);
  // The header holds a seven-digit EndFragment, one byte more than the classic header.
  const size_t start = 115 + 900 + 1, end = start + fragment.size() + 2;
  EXPECT_NE(cf.find("StartFragment:001016\r\n"), std::string::npos);
  EXPECT_NE(cf.find("EndFragment:" + std::to_string(end) + "\r\n"), std::string::npos);
  EXPECT_TRUE(cf.compare(start, fragment.size(), fragment) == 0);
  EXPECT_EQ(cf.substr(end), std::string("<!--EndFragment-->\0", 19));
  EXPECT_TRUE(cf.substr(0, cf.size() - 1) == BuildCFHTML(fragment, std::string(900, 'x')));
  EXPECT_TRUE(Utf16ToUtf8(THtClipboard::GetHTML()) == cf.substr(0, cf.size() - 1));
}

TEST_F(ClipboardGui, TextHTMLOfAnotherProgramComesBackAsCFHTML) {
  const std::string fragment = "<ul><li>one</li></ul>";
  auto peer = PeerOwns({{"text/html", fragment}, {"UTF8_STRING", "one"}});
  // Our ownership ends when the display's notice of the new owner arrives.
  EXPECT_TRUE(HtRunMainLoopUntil([] { return !HtClipboardService().Owned(); }, 10000));
  EXPECT_TRUE(THtClipboard::HasHTML());
  const std::string cf = Utf16ToUtf8(THtClipboard::GetHTML());
  EXPECT_EQ(cf, BuildCFHTML(fragment, ""));
  EXPECT_EQ(cf.substr(115, fragment.size()), fragment);
  EXPECT_EQ(THtClipboard::GetText(), u"one");
  EXPECT_FALSE(THtClipboard::HasImage());

  std::string big = "<p>";
  big.append(1100000, 'b');
  big += "</p>";
  auto bigPeer = PeerOwns({{"text/html", big}});
  const std::string bigCF = Utf16ToUtf8(THtClipboard::GetHTML());
  EXPECT_TRUE(bigCF == BuildCFHTML(big, ""));
  // EndFragment passes a million: seven digits, and the fragment starts one byte later than with six.
  EXPECT_NE(bigCF.find("StartFragment:000116\r\n"), std::string::npos);
  EXPECT_TRUE(bigCF.compare(116, big.size(), big) == 0);
  EXPECT_EQ(bigCF.substr(116 + big.size()), "\r\n<!--EndFragment-->");
}

class TStreamImage : public THtImage {
 public:
  explicit TStreamImage(const std::string& bytes) : FStream(THtBytes(bytes.begin(), bytes.end())) {
    LoadFromBytes(FStream.Bytes());
    Loaded = true;
  }
  TStream* GetStream() override { return &FStream; }

 private:
  TBytesStream FStream;
};

TEST_F(ClipboardGui, ACopiedPNGRoundTripsBesideTheHTML) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (int i = 0; i < 4096; ++i) png += static_cast<char>(i * 7);
  THtClipboard::SetHTML(u"<img src=\"a.png\">", u"", u"");
  TStreamImage image(png);
  THtClipboard::SetImage(image);
  EXPECT_TRUE(PeerGet("image/png") == png);
  EXPECT_EQ(PeerGet("text/html"), "<img src=\"a.png\">");
  EXPECT_TRUE(THtClipboard::HasImage());
  const THtBytes back = THtClipboard::GetImage();
  EXPECT_TRUE(std::string(back.begin(), back.end()) == png);
}

TEST_F(ClipboardGui, ImagesOfAnotherProgramArePasted) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  auto peer = PeerOwns({{"image/png", png}, {"text/html", "<img>"}});
  EXPECT_TRUE(THtClipboard::HasImage());
  const THtBytes got = THtClipboard::GetImage();
  EXPECT_EQ(std::string(got.begin(), got.end()), png);
  auto rtfPeer = PeerOwns({{"image/png", png}, {"text/rtf", "{\\rtf1 x}"}});
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::HasRTF());
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1 x}");
}

TEST_F(ClipboardGui, EmptyingTakesTheClipboardWithNoFormats) {
  auto peer = PeerOwns({{"UTF8_STRING", "theirs"}});
  THtClipboard::SetHTML(u"", u"", u"");
  EXPECT_TRUE(HtClipboardService().Owned());
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_FALSE(THtClipboard::HasHTML());
  // The peer noticed that it lost the clipboard and ended by itself.
  EXPECT_EQ(peer->WaitExit(), 0);
}

TEST_F(ClipboardGui, AnotherOwnerEndsOurOwnership) {
  THtClipboard::SetHTML(u"", u"ours", u"");
  EXPECT_TRUE(HtClipboardService().Owned());
  auto peer = PeerOwns({{"UTF8_STRING", "theirs"}});
  EXPECT_TRUE(HtRunMainLoopUntil([] { return !HtClipboardService().Owned(); }, 10000));
  EXPECT_EQ(THtClipboard::GetText(), u"theirs");
}

}  // namespace
}  // namespace ht
