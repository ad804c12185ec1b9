// Files named by document content: read inside the allowed folders only, whatever the name does to get out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/url_routines.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// A scratch tree: base/ holds the document and what it may read; outside/ lies next to it.
class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ht_file_access_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    fs::create_directories(Root / "base" / "nested" / "deeper");
    fs::create_directories(Root / "outside");
    Write(Root / "base" / "doc.html", "<p>x</p>");
    Write(Root / "base" / "top.css", "p{}");
    Write(Root / "base" / "nested" / "deeper" / "a b.css", "nested{}");
    Write(Root / "outside" / "secret.css", "secret{}");
    Write(Root / "outside" / "base-twin.css", "twin{}");
    fs::create_symlink(Root / "outside" / "secret.css", Root / "base" / "link-out.css");
    fs::create_symlink(Root / "outside", Root / "base" / "dir-out");
    fs::create_symlink(Root / "base" / "top.css", Root / "base" / "nested" / "link-in.css");
    ASSERT_EQ(::mkfifo((Root / "base" / "pipe.css").c_str(), 0600), 0);
    Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    Doc->CurrentFile = Utf8ToUtf16((Root / "base" / "doc.html").string());
  }
  void TearDown() override {
    GetHtGlobal()->SetAllowedFolders({});
    Doc.reset();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  static void Write(const fs::path& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }
  String Fetch(const String& Url) { return GetHtGlobal()->GetURL(Doc.get(), Url, nullptr); }
  String Path(const fs::path& P) const { return Utf8ToUtf16(P.string()); }

  fs::path Root;
  std::unique_ptr<THtDocument> Doc;
};

TEST_F(FileAccessTest, NamesInsideTheBaseFolderAreRead) {
  EXPECT_EQ(Fetch(u"top.css"), u"p{}");
  EXPECT_EQ(Fetch(u"nested/deeper/a%20b.css"), u"nested{}");  // percent-decoded
  EXPECT_EQ(Fetch(u"nested/../top.css"), u"p{}");            // ".." that stays inside
  EXPECT_EQ(Fetch(u"nested/link-in.css"), u"p{}");           // a link that stays inside
}

TEST_F(FileAccessTest, NamesThatLeaveTheBaseFolderAreNotRead) {
  const String secret = Path(Root / "outside" / "secret.css");
  const struct {
    String Url;
  } cases[] = {
      {u"../outside/secret.css"},
      {u"nested/../../outside/secret.css"},
      {u"%2e%2e/outside/secret.css"},
      {u"..%2Foutside%2Fsecret.css"},
      {secret},                 // an absolute name is taken inside the base folder, where there is no such file
      {u"file://" + secret},    // not a local name here
      {u"//" + secret},
      {u"link-out.css"},        // a link to a file outside
      {u"dir-out/secret.css"},  // through a linked folder
      {u"pipe.css"},            // not a regular file: never opened for reading
      {u"nested"},              // a folder
      {u"missing.css"},
      {u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Fetch(c.Url), u"") << Utf16ToUtf8(c.Url);
}

TEST_F(FileAccessTest, AllowedFoldersAreAHostSetting) {
  GetHtGlobal()->SetAllowedFolders({Path(Root / "outside")});
  EXPECT_EQ(Fetch(u"../outside/secret.css"), u"secret{}");
  EXPECT_EQ(Fetch(u"link-out.css"), u"secret{}");  // resolved into an allowed folder
  EXPECT_EQ(Fetch(u"top.css"), u"");               // the base folder is no longer allowed by itself

  // A folder whose name starts like an allowed one is not inside it.
  GetHtGlobal()->SetAllowedFolders({Path(Root / "base")});
  fs::create_directories(Root / "base-twin");
  Write(Root / "base-twin" / "x.css", "x{}");
  EXPECT_EQ(Fetch(u"../base-twin/x.css"), u"");
  EXPECT_EQ(Fetch(u"top.css"), u"p{}");
}

TEST_F(FileAccessTest, ANameWithANulNamesNoFileRatherThanTheFileBeforeIt) {
  Write(Root / "base" / "x.css", "x{}");
  ASSERT_EQ(Fetch(u"x.css"), u"x{}");
  EXPECT_EQ(Fetch(u"x.css%00.txt"), u"");
  EXPECT_EQ(Fetch(String(u"x.css\0.txt", 10)), u"");
  // An element decodes its URL before asking (an img's "src"): the decoded NUL names no file either.
  EXPECT_EQ(Fetch(URLDecode(u"x.css%00.txt")), u"");
  EXPECT_EQ(ContentFileName(Doc.get(), u"x.css%00.txt"), u"");
}

TEST_F(FileAccessTest, TheHostsUrlHookIsAskedInsteadOfTheDisk) {
  GetHtGlobal()->SetOnGetUrl([](THtDocument*, const String& Url, TElement*) { return u"hook:" + Url; });
  EXPECT_EQ(Fetch(u"top.css"), u"hook:top.css");
  GetHtGlobal()->SetOnGetUrl(nullptr);
}

TEST_F(FileAccessTest, BaseFolderIsTheDocumentsElseTheProgramsWithItsSlash) {
  EXPECT_EQ(ContentBaseFolder(Doc.get()), Path(Root / "base") + u"/");
  EXPECT_EQ(ContentFileName(Doc.get(), u"a%20b.css"), Path(Root / "base") + u"/a b.css");
  EXPECT_EQ(ContentFileName(Doc.get(), u"/abs.css"), Path(Root / "base") + u"//abs.css");
  EXPECT_EQ(ContentFileName(Doc.get(), u"http://x/a.css"), u"http://x/a.css");
  EXPECT_EQ(ContentFileName(Doc.get(), u"\\\\server\\a.css"), u"\\\\server\\a.css");
  const String program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), u'/');
  Doc->CurrentFile.clear();
  EXPECT_EQ(ContentBaseFolder(Doc.get()), program);
  EXPECT_EQ(ContentBaseFolder(nullptr), program);
}

TEST_F(FileAccessTest, ARelativeCurrentFileIsTakenFromTheWorkingFolder) {
  const fs::path saved = fs::current_path();
  fs::current_path(Root);
  Doc->CurrentFile = u"base/doc.html";
  EXPECT_EQ(Fetch(u"nested/deeper/a%20b.css"), u"nested{}");
  EXPECT_EQ(Fetch(u"../outside/secret.css"), u"");
  Doc->CurrentFile = u"doc.html";  // no folder at all: the working folder
  EXPECT_EQ(Fetch(u"base/top.css"), u"p{}");
  fs::current_path(saved);
}

TEST_F(FileAccessTest, OnlyAbsoluteNamesOfRegularFilesInsideAFolderAreAllowed) {
  const std::vector<String> base{Path(Root / "base")};
  EXPECT_EQ(AllowedContentFile(Path(Root / "base" / "top.css"), base), Path(fs::canonical(Root / "base" / "top.css")));
  EXPECT_EQ(AllowedContentFile(u"top.css", base), u"");  // relative to whatever the working folder is
  EXPECT_EQ(AllowedContentFile(Path(Root / "base" / "top.css"), {}), u"");
  EXPECT_EQ(AllowedContentFile(Path(Root / "base" / "top.css"), {u"relative"}), u"");
  EXPECT_EQ(AllowedContentFile(Path(Root / "base" / "top.css"), {Path(Root / "base") + u"/"}),
            Path(fs::canonical(Root / "base" / "top.css")));
  RawByteString bytes = "stale";
  EXPECT_FALSE(ReadContentFile(Doc.get(), u"../outside/secret.css", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(ReadContentFile(Doc.get(), u"top.css", bytes));
  EXPECT_EQ(bytes, "p{}");
}

TEST_F(FileAccessTest, TextFilesHonourTheirByteOrderMark) {
  Write(Root / "base" / "bom.css", "\xEF\xBB\xBF" "a{content:\"\xC3\xA9\"}");
  EXPECT_EQ(Fetch(u"bom.css"), u"a{content:\"\u00E9\"}");
}

TEST_F(FileAccessTest, FilesLargerThanTheLimitAreRefused) {
  Write(Root / "base" / "ten.bin", "0123456789");
  const struct {
    Int64 Limit;
    bool Read;
  } cases[] = {{10, true}, {11, true}, {9, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Limit);
    RawByteString bytes = "stale";
    EXPECT_EQ(ReadContentFile(Doc.get(), u"ten.bin", bytes, c.Limit), c.Read);
    EXPECT_EQ(bytes, c.Read ? "0123456789" : "");
  }
  // Text (sheets, scripts) has its own limit: a huge file is refused on its size, without being read.
  Write(Root / "base" / "huge.css", "p{}");
  fs::resize_file(Root / "base" / "huge.css", static_cast<std::uintmax_t>(kMaxContentTextFileSize) + 1);
  EXPECT_EQ(Fetch(u"huge.css"), u"");
  String text = u"stale";
  EXPECT_FALSE(ReadContentTextFile(Doc.get(), u"huge.css", text));
  EXPECT_TRUE(text.empty());
  fs::resize_file(Root / "base" / "huge.css", static_cast<std::uintmax_t>(kMaxContentFileSize) + 1);
  RawByteString bytes = "stale";
  EXPECT_FALSE(ReadContentFile(Doc.get(), u"huge.css", bytes));
  EXPECT_TRUE(bytes.empty());
}

// A collection that keeps what it is handed.
class TRecordingFonts : public THtFontCollection {
 public:
  TRecordingFonts() : THtFontCollection(THtTestCanvas::ClassRef(), false) {}
  void AddFontFile(const String& Name, const String&) override { Files.push_back(Name); }
  void AddFontStream(const String& Name, TStream& Stream) override {
    std::string bytes(static_cast<size_t>(Stream.Size()), '\0');
    Stream.SetPosition(0);
    Stream.Read(bytes.data(), Stream.Size());
    Streams.emplace_back(Name, bytes);
  }
  std::vector<String> Files;
  std::vector<std::pair<String, std::string>> Streams;
};

TEST_F(FileAccessTest, FontFilesAreReadOnceThroughTheCheckedDescriptor) {
  Write(Root / "base" / "face.ttf", "font bytes");
  Write(Root / "base" / "big.ttf", "x");
  fs::resize_file(Root / "base" / "big.ttf", static_cast<std::uintmax_t>(kMaxFontFileSize) + 1);
  fs::create_symlink(Root / "outside" / "secret.css", Root / "base" / "link-out.ttf");
  const struct {
    const char16_t* Src;
    const char* Bytes;  // nil: nothing handed to the collection
  } cases[] = {
      {u"face.ttf", "font bytes"},
      {u"pipe.css", nullptr},      // a pipe is neither opened for reading nor waited on
      {u"link-out.ttf", nullptr},  // a link out of the folder
      {u"big.ttf", nullptr},       // larger than any font
      {u"missing.ttf", nullptr},
      {u"../outside/secret.css", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Src));
    TRecordingFonts fonts;
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->CurrentFile = Doc->CurrentFile;
    doc->FontCollection = &fonts;
    doc->Parse(String(u"<style>@font-face { font-family: Face; src: url(") + c.Src + u") }</style><p>x</p>",
               heDefault, 0);
    doc.reset();
    // Never a name handed on to be opened again.
    EXPECT_TRUE(fonts.Files.empty());
    if (!c.Bytes) {
      EXPECT_TRUE(fonts.Streams.empty());
      continue;
    }
    ASSERT_EQ(fonts.Streams.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(fonts.Streams[0].first), "face");  // the family as the sheet keeps it
    EXPECT_EQ(fonts.Streams[0].second, c.Bytes);
  }
}

}  // namespace
}  // namespace ht
