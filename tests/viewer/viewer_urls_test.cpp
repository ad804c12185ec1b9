// What a viewer panel answers for URLs and images: local files only inside the allowed folders, the web only when
// web loading is on, image-list entries by number and pictures of the owner's components by "/form/" name.
#include "viewer/viewer_urls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/inet_client.h"
#include "base/loopback_http_server.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "document/load_budget.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

std::string AsText(const THtBytes& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

// The colour of the top-left pixel of picture bytes (straight ARGB), 0 when they are no picture.
uint32_t FirstPixel(const THtBytes& Bytes) {
  if (Bytes.empty()) return 0;
  const gfx::TGfxPicture picture = gfx::DecodePicture(Bytes.data(), Bytes.size());
  return picture.Frames.empty() ? 0 : picture.Frames.front().Pixels.Pixel(0, 0);
}

// A scratch tree: base/ holds the document (in base/nested/) and what it may read; outside/ lies next to it.
class ViewerUrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ht_viewer_urls_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = fs::canonical(pattern);
    fs::create_directories(Root / "base" / "nested");
    fs::create_directories(Root / "outside");
    Write(Root / "base" / "top.png", "top");
    Write(Root / "base" / "nested" / "inner.png", "inner");
    Write(Root / "base" / "nested" / "a b.css", "spaced{}");
    Write(Root / "base" / "nested" / "3", "file three");
    Write(Root / "base" / "nested" / "sheet.css", "p{color:red}");
    Write(Root / "outside" / "secret.png", "secret");
    fs::create_symlink(Root / "outside" / "secret.png", Root / "base" / "link-out.png");
    fs::create_symlink(Root / "outside", Root / "base" / "dir-out");
    ASSERT_EQ(::mkfifo((Root / "base" / "pipe.png").c_str(), 0600), 0);
    C.BaseFile = Path(Root / "base" / "nested" / "doc.html");
  }
  void TearDown() override {
    GetHtGlobal()->SetAllowedFolders({});
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  static void Write(const fs::path& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }
  static String Path(const fs::path& P) { return Utf8ToUtf16(P.string()); }
  std::string Image(const String& Url) { return AsText(ViewerDefaultImage(C, Url)); }

  fs::path Root;
  TViewerRequestContext C;
};

TEST_F(ViewerUrlsTest, LocalPicturesAreReadOnlyInsideTheAllowedFolders) {
  GetHtGlobal()->SetAllowedFolders({Path(Root / "base")});
  const String top = Path(Root / "base" / "top.png");
  String deep = u"";
  for (int i = 0; i < 40; ++i) deep += u"../";
  const struct {
    String Url;
    std::string Bytes;  // empty: refused
  } cases[] = {
      {u"inner.png", "inner"},
      {u"./inner.png", "inner"},
      {u"../top.png", "top"},                      // "../" that stays inside
      {u"../nested/../top.png", "top"},
      {u"file://" + top, "top"},                   // file:///home/a is /home/a
      {u"file:" + top, "top"},
      {u"file:inner.png", "inner"},
      {top, "top"},                                // an absolute name inside
      {u"3", "file three"},                        // a number without an image list is a file name
      {u"../../outside/secret.png", ""},           // "../" climbing out
      {u"../nested/../../outside/secret.png", ""},
      {deep + u"etc/passwd", ""},                  // climbing past the root
      {u"/etc/passwd", ""},                        // an absolute name outside
      {u"file:///etc/passwd", ""},
      {u"file:/etc/passwd", ""},
      {u"../link-out.png", ""},                    // a link to a file outside
      {u"../dir-out/secret.png", ""},              // through a linked folder
      {u"//" + top, ""},                           // another machine's name
      {u"C:/top.png", ""},                         // a scheme or drive: no local name here
      {u"../pipe.png", ""},                        // not a regular file: never opened
      {u"../nested", ""},                          // a folder
      {u"/", ""},
      {u"missing.png", ""},
      {u"", ""},
      {u"/form/Logo", ""},                         // no owner
  };
  for (const auto& c : cases) EXPECT_EQ(Image(c.Url), c.Bytes) << Utf16ToUtf8(c.Url);
}

TEST_F(ViewerUrlsTest, WithoutASettingOnlyTheBaseFolderIsAllowed) {
  EXPECT_EQ(Image(u"inner.png"), "inner");
  EXPECT_EQ(Image(u"../top.png"), "");
  EXPECT_EQ(Image(Path(Root / "base" / "top.png")), "");
  // The document's own setting wins over any folder.
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->NoLocalFiles = true;
  C.Doc = doc.get();
  EXPECT_EQ(Image(u"inner.png"), "");
  EXPECT_TRUE(ViewerAllowedFolders(C).empty());
}

// A request with no base file comes from a document made from a string (a list item, a hint, a message): the
// program's folder is not its own, so nothing is read there unless the host names that folder.
TEST_F(ViewerUrlsTest, ADocumentWithoutAFileReadsNoLocalFileUnlessTheHostNamesFolders) {
  const String program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  const fs::path probe = fs::path(Utf16ToUtf8(program)) / ("ht_probe_" + Root.filename().string() + ".png");
  Write(probe, "beside the program");
  const String name = Utf8ToUtf16(probe.filename().string());
  C.BaseFile.clear();
  const std::string stranger = Image(name), strangerText = Utf16ToUtf8(ViewerFetchUrl(C, name));
  const bool noFolders = ViewerAllowedFolders(C).empty();
  GetHtGlobal()->SetAllowedFolders({program});
  const std::string allowed = Image(name);
  std::error_code ec;
  fs::remove(probe, ec);
  EXPECT_EQ(stranger, "");
  EXPECT_EQ(strangerText, "");
  EXPECT_TRUE(noFolders);
  EXPECT_EQ(allowed, "beside the program");
}

TEST_F(ViewerUrlsTest, NamesAreMadeAbsoluteAgainstTheBaseFolder) {
  const String folder = Path(Root / "base" / "nested") + u"/";
  const String base = Path(Root / "base") + u"/";
  const struct {
    String Url;
    TViewerLocalName Kind;
    String Name;  // empty: no local name
  } cases[] = {
      {u"file:///home/a", TViewerLocalName::Image, u"/home/a"},
      {u"file:/home/a", TViewerLocalName::Image, u"/home/a"},
      {u"/", TViewerLocalName::Image, u"/"},
      {u"pic.png", TViewerLocalName::Image, folder + u"pic.png"},
      {u"../pic.png", TViewerLocalName::Image, base + u"pic.png"},
      {u"a/../b.png", TViewerLocalName::Image, folder + u"a/../b.png"},  // resolved when checked
      {u"a%20b.png", TViewerLocalName::Image, folder + u"a%20b.png"},    // picture names are taken as written
      {u"a%20b.css", TViewerLocalName::Text, folder + u"a b.css"},       // text URLs are percent-decoded
      {u"file:///home/a", TViewerLocalName::Text, u""},
      {u"http://x/a.png", TViewerLocalName::Image, u""},
      {u"//host/a.png", TViewerLocalName::Image, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewerLocalFileName(C, c.Url, c.Kind), c.Name) << Utf16ToUtf8(c.Url);

  // "." and ".." in the base do not count as folders to climb out of.
  C.BaseFile = Path(Root / "base" / "nested") + u"/./x/../doc.html";
  EXPECT_EQ(ViewerLocalFileName(C, u"../pic.png", TViewerLocalName::Image), base + u"pic.png");
  // A relative base is taken from the working folder.
  const fs::path saved = fs::current_path();
  fs::current_path(Root / "base");
  C.BaseFile = u"nested/doc.html";
  EXPECT_EQ(ViewerLocalFileName(C, u"../pic.png", TViewerLocalName::Image), base + u"pic.png");
  EXPECT_EQ(Image(u"inner.png"), "inner");
  C.BaseFile = u"doc.html";
  EXPECT_EQ(ViewerLocalFileName(C, u"pic.png", TViewerLocalName::Image), base + u"pic.png");
  fs::current_path(saved);
}

TEST_F(ViewerUrlsTest, AFolderClimbedPastTheRootIsARefusalNotTheWorkingFolder) {
  // With the working folder holding the file, a climb that emptied the folder would read it.
  const fs::path saved = fs::current_path();
  fs::current_path(Root / "outside");
  GetHtGlobal()->SetAllowedFolders({Path(Root / "outside"), Path(Root / "base")});
  String climb;
  for (Char c : C.BaseFile)
    if (c == u'/') climb += u"../";
  for (const String& url : {climb + u"secret.png", climb + u"../secret.png"}) {
    EXPECT_EQ(ViewerLocalFileName(C, url, TViewerLocalName::Image), u"") << Utf16ToUtf8(url);
    EXPECT_EQ(Image(url), "") << Utf16ToUtf8(url);
  }
  // Climbing exactly to the root still names absolute files.
  EXPECT_EQ(ViewerLocalFileName(C, climb.substr(3) + u"x.png", TViewerLocalName::Image), u"/x.png");
  fs::current_path(saved);
}

TEST_F(ViewerUrlsTest, TextOfLocalUrlsIsReadInsideTheAllowedFolders) {
  EXPECT_EQ(ViewerFetchUrl(C, u"sheet.css"), u"p{color:red}");
  EXPECT_EQ(ViewerFetchUrl(C, u"a%20b.css"), u"spaced{}");
  for (const String& url : {String(u"../../outside/secret.png"), String(u"..%2F..%2Foutside%2Fsecret.png"),
                            Path(Root / "outside" / "secret.png"), String(u"/etc/passwd"), String(u"")})
    EXPECT_EQ(ViewerFetchUrl(C, url), u"") << Utf16ToUtf8(url);
}

TEST_F(ViewerUrlsTest, NumbersNameImageListEntriesWhenThereIsAList) {
  TImageList list(nullptr, 2, 3);
  list.Add(TPicture::Filled(2, 3, 0xFF112233));
  list.Add(TPicture::Filled(2, 3, 0xFF445566));
  C.Images = &list;
  EXPECT_EQ(FirstPixel(ViewerDefaultImage(C, u"1")), 0xFF445566u);
  EXPECT_EQ(FirstPixel(ViewerDefaultImage(C, u"0")), 0xFF112233u);
  EXPECT_EQ(ViewerDefaultImage(C, u"1"), THtDocument::ImageListItemtoBytes(&list, 1));
  // Out of range is no picture, and never the file of that name.
  for (const String& url : {u"2", u"3", u"-1", u"99999999999"}) EXPECT_EQ(Image(url), "") << Utf16ToUtf8(url);
  EXPECT_EQ(Image(u"inner.png"), "inner");  // other names are still files
  C.Images = nullptr;
  EXPECT_EQ(Image(u"3"), "file three");
}

TEST_F(ViewerUrlsTest, FormNamesGiveTheOwnersPictures) {
  TComponent form;
  auto* logo = new TImage(&form);
  logo->SetName(u"Logo");
  logo->SetPicture(TPicture::Filled(4, 4, 0xFF00FF00));
  (new TImage(&form))->SetName(u"Blank");
  auto* icons = new TImageList(&form, 1, 1);
  icons->SetName(u"Icons");
  icons->Add(TPicture::Filled(1, 1, 0xFFFF0000));
  icons->Add(TPicture::Filled(1, 1, 0xFF0000FF));
  (new TComponent(&form))->SetName(u"Other");
  C.Owner = &form;
  const struct {
    String Url;
    uint32_t Pixel;  // 0: no picture
  } cases[] = {
      {u"/form/Logo", 0xFF00FF00}, {u"/form/logo", 0xFF00FF00}, {u"/form/Icons/1", 0xFF0000FF},
      {u"/form/Icons/0", 0xFFFF0000}, {u"/form/Icons/2", 0}, {u"/form/Icons/x", 0}, {u"/form/Icons", 0},
      {u"/form/Icons/", 0}, {u"/form/Blank", 0}, {u"/form/Other", 0}, {u"/form/Missing", 0}, {u"/form/", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstPixel(ViewerDefaultImage(C, c.Url)), c.Pixel) << Utf16ToUtf8(c.Url);
  // A text request never reads components, and while designing not even the disk.
  C.Designing = true;
  EXPECT_EQ(ViewerFetchUrl(C, u"/form/Logo"), u"");
}

TEST(ViewerImageListBytes, ImageListsGivePngOnEveryPath) {
  TImageList list(nullptr, 1, 1);
  list.Add(TPicture::Filled(1, 1, 0x80FFFFFF));
  const THtBytes png = THtDocument::ImageListItemtoBytes(&list, 0);
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(AsText(THtBytes(png.begin() + 1, png.begin() + 4)), "PNG");
  EXPECT_EQ(ImageListEntryToPng(&list, 0), png);
  EXPECT_TRUE(THtDocument::ImageListItemtoBytes(&list, 1).empty());
  EXPECT_TRUE(THtDocument::ImageListItemtoBytes(&list, -1).empty());
  EXPECT_TRUE(ImageListEntryToPng(nullptr, 0).empty());
}

// ---- The web -----------------------------------------------------------------------------------------------------

using httptest::LoopbackServer;

httptest::Response Body(const std::string& Text) {
  httptest::Response r;
  r.Headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  r.Body = Text;
  return r;
}

class ViewerWebTest : public ::testing::Test {
 protected:
  ViewerWebTest() : Server([](const httptest::Request& R) { return Body("body of " + R.Target); }) {
    C.BaseFile = Utf8ToUtf16(Server.Url("/chat/page.html"));
    C.AllowLocalAddresses = true;  // the test server listens on loopback
    C.InetClient = [this]() -> THtInetClient& {
      ++Made;
      if (!Client) Client = std::make_unique<THtInetClient>();
      return *Client;
    };
  }
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const httptest::Request& r : Server.Requests()) targets.push_back(r.Target);
    return targets;
  }

  LoopbackServer Server;
  std::unique_ptr<THtInetClient> Client;
  std::atomic<int> Made{0};
  TViewerRequestContext C;
};

TEST_F(ViewerWebTest, WebLoadingOffMakesNoRequest) {
  for (bool designing : {false, true}) {
    C.WebLoading = designing;  // designing stops it even with web loading on
    C.Designing = designing;
    EXPECT_TRUE(ViewerDefaultImage(C, u"pic.png").empty());
    EXPECT_EQ(ViewerFetchUrl(C, u"style.css"), u"");
    EXPECT_TRUE(ViewerDefaultImage(C, Utf8ToUtf16(Server.Url("/abs.png"))).empty());
  }
  // An address is never taken for a local name either.
  C.BaseFile.clear();
  EXPECT_EQ(ViewerFetchUrl(C, Utf8ToUtf16(Server.Url("/x.css"))), u"");
  EXPECT_EQ(Made.load(), 0);
  EXPECT_TRUE(Targets().empty());
}

TEST_F(ViewerWebTest, WebLoadingOnFetchesThroughThePanelsClient) {
  C.WebLoading = true;
  EXPECT_EQ(AsText(ViewerDefaultImage(C, u"img/pic.png")), "body of /chat/img/pic.png");
  EXPECT_EQ(ViewerFetchUrl(C, u"/style.css"), u"body of /style.css");
  EXPECT_EQ(AsText(ViewerDefaultImage(C, u"a\x10" u"b.png")), "body of /chat/a%10b.png");
  // A local document may still name an address.
  C.BaseFile = u"/home/someone/doc.html";
  EXPECT_EQ(ViewerFetchUrl(C, Utf8ToUtf16(Server.Url("/abs.css"))), u"body of /abs.css");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/chat/img/pic.png", "/style.css", "/chat/a%10b.png", "/abs.css"}));
}

TEST_F(ViewerWebTest, ControlCharactersAndOtherSchemesAreNeverSent) {
  C.WebLoading = true;
  for (const String& url : {String(u"a\x01" u"b.png"), String(u"a\nb.png"), String(u"a\x7F.png"),
                            String(u"file:///etc/passwd"), String(u"ftp://127.0.0.1/x.png")}) {
    EXPECT_TRUE(ViewerDefaultImage(C, url).empty()) << Utf16ToUtf8(url);
    EXPECT_EQ(ViewerFetchUrl(C, url), u"") << Utf16ToUtf8(url);
  }
  EXPECT_TRUE(Targets().empty());
}

TEST_F(ViewerWebTest, FailuresGiveEmptyAnswers) {
  C.WebLoading = true;
  C.InetClient = []() -> THtInetClient& { throw EHtInetException(String(u"no client")); };
  EXPECT_TRUE(ViewerDefaultImage(C, u"pic.png").empty());
  EXPECT_EQ(ViewerFetchUrl(C, u"pic.css"), u"");
  C.InetClient = nullptr;
  EXPECT_TRUE(ViewerDefaultImage(C, u"pic.png").empty());
  C.BaseFile = Utf8ToUtf16("http://127.0.0.1:" + std::to_string(httptest::UnusedLoopbackPort()) + "/x.html");
  C.InetClient = [this]() -> THtInetClient& {
    if (!Client) Client = std::make_unique<THtInetClient>();
    return *Client;
  };
  EXPECT_TRUE(ViewerDefaultImage(C, u"pic.png").empty());
  EXPECT_EQ(ViewerFetchUrl(C, u"pic.css"), u"");
}

TEST_F(ViewerWebTest, ContentReachesNoLocalAddressAndSendsNoUserInformation) {
  C.WebLoading = true;
  C.AllowLocalAddresses = false;
  EXPECT_TRUE(ViewerDefaultImage(C, u"pic.png").empty());
  EXPECT_EQ(ViewerFetchUrl(C, u"style.css"), u"");
  const std::string port = std::to_string(Server.Port());
  EXPECT_EQ(ViewerFetchUrl(C, Utf8ToUtf16("http://localhost:" + port + "/named.css")), u"");
  // User information is refused even where the host allows local addresses.
  C.AllowLocalAddresses = true;
  EXPECT_TRUE(ViewerDefaultImage(C, Utf8ToUtf16("http://me:secret@127.0.0.1:" + port + "/p.png")).empty());
  EXPECT_EQ(ViewerFetchUrl(C, Utf8ToUtf16("http://me@127.0.0.1:" + port + "/s.css")), u"");
  EXPECT_EQ(Server.Connections(), 0);
}

TEST_F(ViewerWebTest, AFramesWebPageNeedsTheHostsPermission) {
  C.WebLoading = true;
  C.ForFrame = true;
  EXPECT_EQ(ViewerFetchUrl(C, u"frame.html"), u"");
  EXPECT_TRUE(Targets().empty());
  C.AllowWebFrames = true;
  EXPECT_EQ(ViewerFetchUrl(C, u"frame.html"), u"body of /chat/frame.html");
}

TEST_F(ViewerWebTest, ADocumentAsksForEachAddressOnceWithinItsBudget) {
  std::unique_ptr<THtDocument> doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->LoadBudget->MaxRequests = 2;
  C.Doc = doc.get();
  C.WebLoading = true;
  EXPECT_EQ(AsText(ViewerDefaultImage(C, u"pic.png")), "body of /chat/pic.png");
  // The same picture again, and through the text fetch a failed picture falls back to: the first answer.
  EXPECT_EQ(AsText(ViewerDefaultImage(C, u"pic.png")), "body of /chat/pic.png");
  EXPECT_EQ(ViewerFetchUrl(C, u"pic.png"), u"body of /chat/pic.png");
  EXPECT_EQ(ViewerFetchUrl(C, u"a.css"), u"body of /chat/a.css");
  EXPECT_EQ(ViewerFetchUrl(C, u"b.css"), u"");
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/chat/pic.png", "/chat/a.css"}));
}

TEST_F(ViewerWebTest, AWebRequestTakesNoMoreThanWhatIsLeftOfTheBudgetsBytes) {
  C.WebLoading = true;
  THtLoadBudget budget;
  budget.MaxBytes = 100;
  ASSERT_TRUE(budget.Charge(90));
  C.Budget = &budget;
  // "body of /chat/pic.png" holds 21 bytes: more than the 10 left.
  EXPECT_TRUE(ViewerDefaultImage(C, u"pic.png").empty());
  EXPECT_EQ(ViewerFetchUrl(C, u"a.css"), u"");
  ASSERT_TRUE(budget.Charge(10));
  EXPECT_EQ(ViewerFetchUrl(C, u"b.css"), u"");
  // No bytes left: the address is not asked for.
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/chat/pic.png", "/chat/a.css"}));
  THtLoadBudget roomy;
  C.Budget = &roomy;
  EXPECT_EQ(AsText(ViewerDefaultImage(C, u"pic.png")), "body of /chat/pic.png");
}

TEST_F(ViewerWebTest, WebTextHoldsToTheSizeOfALocalTextFile) {
  LoopbackServer big([](const httptest::Request& R) {
    httptest::Response r;
    r.Body = std::string(static_cast<size_t>(kMaxContentTextFileSize) + (R.Target == "/over.css" ? 1 : 0), 'x');
    return r;
  });
  C.WebLoading = true;
  EXPECT_EQ(ViewerFetchUrl(C, Utf8ToUtf16(big.Url("/over.css"))), u"");
  EXPECT_EQ(ViewerFetchUrl(C, Utf8ToUtf16(big.Url("/fits.css"))).size(), static_cast<size_t>(kMaxContentTextFileSize));
}

TEST(ViewerWebUrl, RelativeNamesUnderAnAddressAreCombinedWithIt) {
  TViewerRequestContext c;
  c.BaseFile = u"https://example.org/chat/room/page.html";
  const struct {
    String Url, Expected;
  } cases[] = {
      {u"img/a.png", u"https://example.org/chat/room/img/a.png"},
      {u"../a.png", u"https://example.org/chat/room/../a.png"},
      {u"/root.png", u"https://example.org/root.png"},
      {u"//cdn.example.org/a.png", u"https://cdn.example.org/a.png"},
      {u"http://other.example/a.png", u"http://other.example/a.png"},
      {u"HTTPS://other.example/a.png", u"HTTPS://other.example/a.png"},
      {u"httpd.png", u"https://example.org/chat/room/httpd.png"},  // a name that merely begins with "http"
      {u"a\x10.png", u"https://example.org/chat/room/a%10.png"},
      {u"a\x1F.png", u""},
  };
  for (const auto& t : cases) EXPECT_EQ(ViewerWebUrl(c, t.Url), t.Expected) << Utf16ToUtf8(t.Url);
  EXPECT_TRUE(ViewerIsWebRequest(c, u"pic.png"));
  c.BaseFile = u"/home/a/doc.html";
  EXPECT_FALSE(ViewerIsWebRequest(c, u"pic.png"));
  EXPECT_TRUE(ViewerIsWebRequest(c, u"Https://x/pic.png"));
  EXPECT_EQ(ViewerWebUrl(c, u"https://x/p.png"), u"https://x/p.png");
}

}  // namespace
}  // namespace ht
