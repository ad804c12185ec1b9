// Local names of a viewer's requests against a tree whose names are not all text: the file that is checked must be
// the file that is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/file_access.h"
#include "document/html_global.h"
#include "platform/rtl/unicode.h"
#include "viewer/viewer_urls.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

class ViewerUrlsNames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ht_viewer_names_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = fs::canonical(pattern);
    fs::create_directories(Root / "base");
    fs::create_directories(Root / "outside");
    std::ofstream(Root / "outside" / "x.png", std::ios::binary) << "secret";
    C.BaseFile = Utf8ToUtf16((Root / "base" / "doc.html").string());
    GetHtGlobal()->SetAllowedFolders({Utf8ToUtf16((Root / "base").string())});
  }
  void TearDown() override {
    GetHtGlobal()->SetAllowedFolders({});
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  fs::path Root;
  TViewerRequestContext C;
};

// A folder whose name is not UTF-8 has no exact name as text: written back as text it becomes another name (the
// replacement character's), which may be a link that leads out. Such a file is refused, never read by the other name.
TEST_F(ViewerUrlsNames, AFileWhoseNameIsNotTextIsRefusedNotReadUnderAnotherName) {
  const fs::path raw = Root / "base" / std::string("\xFF");
  fs::create_directories(raw);
  std::ofstream(raw / "x.png", std::ios::binary) << "inside";
  fs::create_symlink(Root / "outside", Root / "base" / std::string("\xEF\xBF\xBD"));  // U+FFFD as a name
  fs::create_symlink(raw, Root / "base" / "alias");
  for (const String& url : {String(u"alias/x.png"), String(u"file:alias/x.png")}) {
    const THtBytes image = ViewerDefaultImage(C, url);
    EXPECT_NE(std::string(image.begin(), image.end()), "secret") << Utf16ToUtf8(url);
    EXPECT_EQ(ViewerLocalFile(C, url, TViewerLocalName::Image), u"") << Utf16ToUtf8(url);
  }
  EXPECT_NE(ViewerFetchUrl(C, u"alias/x.png"), u"secret");
  EXPECT_EQ(AllowedContentFile(Utf8ToUtf16((Root / "base" / "alias" / "x.png").string()),
                               {Utf8ToUtf16((Root / "base").string())}),
            u"");
}

}  // namespace
}  // namespace ht
