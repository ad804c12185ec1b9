// How a document resolves image URLs: the order of its sources, the cache that remembers every answer, local files
// only inside the allowed folders, and SVG text rendered into recorded pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/base64.h"
#include "base/files.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_records.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "elements/image_element.h"
#include "image_test_helpers.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using image_test::Png;
using image_test::Text;

// Drives GetImage and checks the returned image's width and LoadState; the pictures are built in
// memory, and their widths tell which source answered. A new document starts with an empty image
// cache, so tests and table cases make their own unless they are about the cache itself. The
// object behind GetHtGlobal is shared by all of them: named sources stay registered there, and a
// test that sets allowed folders must empty them again before an assertion can end it. Local files
// come from the LocalFiles fixture, which builds a small tree for each test and removes it
// afterwards.
std::unique_ptr<THtDocument> NewDocument() { return Construct<THtDocument>(THtTestCanvas::ClassRef()); }

// A named source that serves one picture under any name.
class TFixedSource : public THtVirtualImageSource {
 public:
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer) override {
    // The source sees only the part after its prefix: "_fixedtest/none" arrives here as "none".
    // Returning false passes the question on to the host.
    if (URL == u"none") return false;
    ImageData = Png(7, 7);
    return true;
  }
};

// Registered with the shared object there is now (tests may have made a new one).
void RegisterFixedSourceOnce() {
  // Any name under the prefix will do for this question. The guard keeps a second call, as in a
  // repeated run, from registering the prefix again.
  if (GetHtGlobal()->IsVirtualImage(u"_fixedtest/x")) return;
  GetHtGlobal()->RegisterVirtualImageSource(u"_fixedtest", std::make_unique<TFixedSource>());
}

TEST(DocumentImages, SourcesAnswerInTheirOrder) {
  RegisterFixedSourceOnce();
  struct Case {
    const char* Name;
    String Url;
    Boolean UrlOnly;
    std::function<void(THtDocument&)> Setup;
    // Otherwise the expected LoadState: 2 for a picture that was read, 0 for an image that carries
    // only its URL.
    Integer State;  // -1: no image
    Integer Width;
  };
  // The bytes are copied into the setup and again into the handler, so the handler refers to no
  // local variable.
  const auto bytes = [](THtBytes B) {
    return [B](THtDocument& D) { D.OnGetImage = [B](THtDocument*, const String&, TElement*) { return B; }; };
  };
  // Where two sources could answer, their widths differ: in the first case 7 is the named source
  // and 1 would be the host. That case also shows that the prefix is matched without regard to
  // letter case.
  const Case cases[] = {
      {"a named source before the host's bytes", u"_FixedTest/a.png", false, bytes(Png(1, 1)), 2, 7},
      {"a named source without the picture lets the host answer", u"_fixedtest/none", false, bytes(Png(3, 3)), 2, 3},
      {"the host's image object before its bytes", u"a.png", false,
       [](THtDocument& D) {
         D.OnGetImageObject = [](THtDocument*, const String& Url, TElement*) {
           // release() gives up ownership, because the handler hands over a plain pointer; the
           // test doesn't delete the image.
           THtImage* image = THtTestImage::ClassRef()->CreateImage().release();
           image->Width = 11;
           image->URL = Url;
           return image;
         };
         D.OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(1, 1); };
       },
       2, 11},
      {"only the URL for a surface that takes references", u"a.png", true, bytes(Png(1, 1)), 0, 0},
      {"the host's bytes", u"a.png", false, bytes(Png(5, 4)), 2, 5},
      {"no bytes go on to the URL fetch", u"a.png", false,
       [](THtDocument& D) {
         // Empty bytes count as no answer, so OnGetUrl is asked next and its 9 pixel wide picture
         // is the one expected.
         D.OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
         // Text of a URL carries bytes as characters of the system code page.
         D.OnGetUrl = [](THtDocument*, const String&, TElement*) {
           const THtBytes b = Png(9, 2);
           return TextFromBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
         };
       },
       2, 9},
      {"a host that raises is no answer", u"a.png", false,
       [](THtDocument& D) {
         D.OnGetImage = [](THtDocument*, const String&, TElement*) -> THtBytes {
           // GetImage has to absorb this exception. If it came through, the test would fail
           // instead of seeing null.
           throw Exception(String(u"host failed"));
         };
       },
       -1, 0},
      {"nothing from anyone", u"nowhere.png", false,
       [](THtDocument& D) { D.OnGetUrl = [](THtDocument*, const String&, TElement*) { return String(); }; }, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Several cases use a.png, so a shared document would answer the later ones from its cache.
    auto doc = NewDocument();
    c.Setup(*doc);
    THtImage* image = doc->GetImage(c.Url, nullptr, c.UrlOnly);
    if (c.State < 0) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->LoadState, c.State);
    EXPECT_EQ(image->Width, c.Width);
    // The URL stays as the caller wrote it, "_FixedTest/a.png" included, although the source was
    // found under its lower-case name.
    EXPECT_EQ(image->URL, c.Url);
  }
}

TEST(DocumentImages, EveryAnswerIsCachedTheLackOfOneToo) {
  auto doc = NewDocument();
  int fetches = 0, images = 0;
  doc->OnGetUrl = [&](THtDocument*, const String&, TElement*) {
    ++fetches;
    return String();
  };
  EXPECT_EQ(doc->GetImage(u"gone.png", nullptr, false), nullptr);
  // Null is an answer the cache must be able to hold; a cache that kept only images would fetch a
  // second time here.
  EXPECT_EQ(doc->GetImage(u"gone.png", nullptr, false), nullptr);
  EXPECT_EQ(fetches, 1);

  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++images;
    return Png(2, 2);
  };
  doc->SetInnerHTML(u"<p>a</p><p>b</p>");
  TElement* first = doc->NextElement();
  TElement* second = first ? first->Next() : nullptr;
  ASSERT_NE(second, nullptr);
  THtImage* a = doc->GetImage(u"pic.png", first, false);
  EXPECT_EQ(doc->GetImage(u"pic.png", second, false), a);  // two elements, one URL: one image
  // Checked before the upper-case request below, which is a new cache entry and calls the handler
  // again.
  EXPECT_EQ(images, 1);
  EXPECT_NE(doc->GetImage(u"PIC.png", second, false), a);  // the URL is compared as written
}

TEST(DocumentImages, SvgTextBecomesARecordedPicture) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'></svg>";
  struct Case {
    const char* Name;
    String Url;
  };
  const Case cases[] = {
      {"utf8 data URL", u"data:image/svg+xml;utf8," + Utf8ToUtf16(svg)},
      {"base64 data URL", u"data:image/svg+xml;base64," + FastBase64Encode(svg)},
      {"xml declaration", u"data:image/svg+xml;utf8,<?xml version='1.0'?>" + Utf8ToUtf16(svg)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDocument();
    THtImage* image = doc->GetImage(c.Url, nullptr, false);
    ASSERT_NE(image, nullptr);
    // Checked without waiting, since this document was not switched to background loading.
    EXPECT_EQ(image->LoadState, 2);
    EXPECT_EQ(image->Kind, 6);
    EXPECT_TRUE(image->HasMeta);
    EXPECT_NE(image->Meta, nullptr);
    // Without a size of its own the svg element, and so the picture, is 300 x 150.
    EXPECT_EQ(image->Width, 300);
    EXPECT_EQ(image->Height, 150);
  }
}

TEST(DocumentImages, SvgWithContentIsSizedByItsContent) {
  auto doc = NewDocument();
  THtImage* image = doc->GetImage(
      u"data:image/svg+xml;utf8,<svg width='40' height='30'><rect width='10' height='10' fill='red'/></svg>", nullptr,
      false);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->HasMeta);
  EXPECT_EQ(image->Width, 40);
  EXPECT_EQ(image->Height, 30);
  // Meta is held through a base type; the cast gives null for any other kind of recording, which
  // the next assertion catches.
  auto* records = dynamic_cast<THtMetaList*>(image->Meta);
  ASSERT_NE(records, nullptr);
  // The size alone would also be right for an empty recording; at least one record shows that
  // something was drawn.
  EXPECT_GT(records->Count(), 0);
}

// Builds a tree with doc/a.png (3 wide), doc/sub/b.png (4 wide) and outside.png (5 wide) next to
// doc, so a width names the file that was read.
class LocalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The object's address is part of the name, so fixtures alive at the same time in one process
    // never share a folder.
    Root = std::filesystem::temp_directory_path() /
           ("ht_images_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(Root / "doc" / "sub");
    Write(Root / "doc" / "a.png", Png(3, 2));
    Write(Root / "doc" / "sub" / "b.png", Png(4, 4));
    Write(Root / "outside.png", Png(5, 5));
  }
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  static void Write(const std::filesystem::path& P, const THtBytes& B) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test reads it. Binary mode keeps line-end bytes of the picture unchanged.
    std::ofstream(P, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
  }
  String Abs(const std::filesystem::path& P) const { return Utf8ToUtf16((Root / P).string()); }
  std::filesystem::path Root;
};

TEST_F(LocalFiles, AreReadOnlyInsideTheAllowedFolders) {
  struct Case {
    const char* Name;
    String Url;
    Integer Width;  // 0: no image
  };
  // outside.png does exist, so a width of 0 for it means refused, not missing.
  const Case cases[] = {
      {"relative to the document", u"a.png", 3},
      {"in a sub-folder", u"sub/b.png", 4},
      {"a file URL", u"file://" + Abs("doc/a.png"), 3},
      {"a name from the root", Abs("doc/sub/b.png"), 4},
      {"climbing out", u"../outside.png", 0},
      {"a name from the root outside", Abs("outside.png"), 0},
      {"a folder", u"sub", 0},
      {"missing", u"missing.png", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDocument();
    // page.html is never written. Only its folder matters: it is the base for relative names and
    // the folder that may be read.
    doc->CurrentFile = Abs("doc/page.html");
    THtImage* image = doc->GetImage(c.Url, nullptr, false);
    if (c.Width == 0) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, c.Width);
    EXPECT_EQ(image->LoadState, 2);
  }
}

TEST_F(LocalFiles, AreNotReadWhenTheHostFetchesUrls) {
  auto doc = NewDocument();
  doc->CurrentFile = Abs("doc/page.html");
  String asked;
  doc->OnGetUrl = [&](THtDocument*, const String& Url, TElement*) {
    asked = Url;
    return String();
  };
  EXPECT_EQ(doc->GetImage(u"a.png", nullptr, false), nullptr);
  // The handler gets the name as written, not resolved against the document's folder. Its empty
  // answer is final, although doc/a.png exists.
  EXPECT_EQ(asked, u"a.png");
}

// The document of an SVG picture has no file: it reads no local file, not even one the document showing the picture
// may read (nor, by default, one of the program's folder).
TEST_F(LocalFiles, AreNotReadByTheDocumentOfAnSvgPicture) {
  std::ofstream(Root / "doc" / "big.css") << "div{width:66px;height:77px}";
  GetHtGlobal()->SetAllowedFolders({Abs("doc")});
  auto doc = NewDocument();
  doc->CurrentFile = Abs("doc/page.html");
  // A name that reaches the file from any base folder (climbing stops at the root).
  String name;
  for (int i = 0; i < 32; ++i) name += u"../";
  // Drops the leading slash of the absolute path, as the text before it already ends in one.
  name += Abs("doc/big.css").substr(1);
  String css;
  // Proves that the name does reach the file; without this, a wrong path would let the size checks
  // below pass for no reason.
  EXPECT_TRUE(ReadContentTextFile(doc.get(), name, css));  // the outer document may read it
  const String svg = u"<svg></svg><style>@import url('" + name + u"');</style><div></div>";
  THtImage* image = doc->GetImage(u"data:image/svg+xml;utf8," + svg, nullptr, false);
  // Reset before the assertions, because a failing ASSERT leaves the test at once and the shared
  // setting would reach later tests.
  GetHtGlobal()->SetAllowedFolders({});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->LoadState, 2);
  // 77 and 66 are the height and width the imported sheet would give the div.
  EXPECT_NE(image->Height, 77);
  EXPECT_NE(image->Width, 66);
}

// A document made from a string (a list item, a hint, a message) has no folder: it reads nothing beside the program
// unless the host names the folders it may read.
TEST_F(LocalFiles, AreNotReadByADocumentWithoutAFileUnlessTheHostNamesFolders) {
  const std::filesystem::path program = Utf16ToUtf8(ProgramFolder());
  ASSERT_FALSE(program.empty());
  // The unique name of Root keeps the probe files from meeting others in the program's folder.
  // They lie outside Root, so TearDown doesn't remove them.
  const std::string stem = "ht_probe_" + Root.filename().string();
  Write(program / (stem + ".png"), Png(6, 6));
  std::ofstream(program / (stem + ".css")) << "p{}";
  const String png = Utf8ToUtf16(stem + ".png"), css = Utf8ToUtf16(stem + ".css");
  String text;
  auto stranger = NewDocument();
  // EXPECT, not ASSERT: the test must go on to the lines that delete the probe files.
  EXPECT_EQ(stranger->GetImage(png, nullptr, false), nullptr);
  EXPECT_FALSE(ReadContentTextFile(stranger.get(), css, text));
  EXPECT_TRUE(ContentFolders(stranger.get()).empty());

  GetHtGlobal()->SetAllowedFolders({ProgramFolder()});
  // A new document is needed, as the first one has already cached that there is no such picture.
  auto allowed = NewDocument();
  THtImage* image = allowed->GetImage(png, nullptr, false);
  const bool read = ReadContentTextFile(allowed.get(), css, text);
  GetHtGlobal()->SetAllowedFolders({});
  std::error_code ec;
  std::filesystem::remove(program / (stem + ".png"), ec);
  std::filesystem::remove(program / (stem + ".css"), ec);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, 6);
  EXPECT_TRUE(read);
  EXPECT_EQ(text, u"p{}");
}

TEST(DocumentImages, ResetImageCacheForgetsEveryAnswer) {
  auto doc = NewDocument();
  int fetches = 0;
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++fetches;
    return Png(2, 2);
  };
  doc->SetInnerHTML(u"<div style='background-image:url(a.png);width:10px;height:10px'></div>");
  (void)doc->GetImage(u"a.png", nullptr, false);
  doc->ResetImageCache();
  EXPECT_TRUE(doc->AllImagesLoaded());
  (void)doc->GetImage(u"a.png", nullptr, false);
  // One fetch before the reset and one after it; a cache that kept a.png would leave the count at
  // 1.
  EXPECT_EQ(fetches, 2);
}

TEST(DocumentImages, ResetImageCacheReachesThePicturesOfGeneratedBoxes) {
  // A ::before box holds its picture as a child, which no walk over the tree's children reaches.
  const String url = u"data:image/png;base64," + FastBase64Encode(Png(2, 2));
  auto doc = NewDocument();
  doc->SetInnerHTML(u"<style>p::before{content:'" + url + u"'} img{background-image:url(" + url + u")}</style>"
                    u"<p>x</p>");
  // Layout is what creates the ::before box and gives its picture element an image, so it must
  // come before the checks on p->Before.
  doc->CalcSize(400, 300);
  TElement* p = nullptr;
  for (TElement* e = doc.get(); e && !p; e = e->NextElement())
    if (e->Tag() == u"p") p = e;
  ASSERT_NE(p, nullptr);
  TElement* box = AsElement(p->Before);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->Count(), 1);
  ASSERT_TRUE(Is<TImageElement>(box->GetNode(0)));
  auto* picture = static_cast<TImageElement*>(box->GetNode(0));
  ASSERT_NE(picture->HI, nullptr);
  // As a paint leaves it.
  picture->BaseStyle()->Background().Image = doc->GetImage(url, nullptr, false);
  // Both the element's HI and its background refer to an image of the old cache, so the reset has
  // to clear both.
  doc->ResetImageCache();
  EXPECT_EQ(picture->HI, nullptr);
  EXPECT_EQ(picture->BaseStyle()->Background().Image, nullptr);
  // The next layout asks the new cache.
  doc->NeedRecalc = true;
  doc->CalcSize(400, 300);
  EXPECT_EQ(picture->HI, doc->GetImage(url, nullptr, false));
}

// A named source whose SVG picture shows itself as a background, counting how often it is asked.
class TSelfNamingSource : public THtVirtualImageSource {
 public:
  // Atomic because the loader's thread asks this source too, not just the main thread.
  static inline std::atomic<int> Asked{0};
  Boolean GetImage(const String&, THtBytes& ImageData, Integer) override {
    Asked.fetch_add(1);
    // Rendering this picture asks for the same picture again, so nothing in the content ends the
    // nesting; a depth limit has to.
    ImageData = Text("<svg width='10' height='10'></svg>"
                     "<div style='width:5px;height:5px;background-image:url(_selfsvg/x.svg)'></div>");
    return true;
  }
};

TEST(DocumentImages, SvgPicturesThatShowThemselvesStopAFewLevelsDown) {
  if (!GetHtGlobal()->IsVirtualImage(u"_selfsvg/x.svg"))
    GetHtGlobal()->RegisterVirtualImageSource(u"_selfsvg", std::make_unique<TSelfNamingSource>());
  // The counter is static and would otherwise carry over from an earlier run of the test.
  TSelfNamingSource::Asked = 0;
  auto doc = NewDocument();
  THtImage* image = doc->GetImage(u"_selfsvg/x.svg", nullptr, false);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->LoadState, 2);  // the picture itself renders; only its too deep copies fail
  EXPECT_EQ(image->Kind, 6);
  // More than one request shows that the nesting was followed at all; the upper bound shows that
  // it ended.
  EXPECT_GT(TSelfNamingSource::Asked.load(), 1);
  EXPECT_LE(TSelfNamingSource::Asked.load(), 8);
  // The same on the loader's thread, and the bound is per thread: the main thread renders as deep afterwards.
  auto loading = NewDocument();
  loading->BackgroundImageLoading = true;
  loading->OnGetImage = [](THtDocument*, const String&, TElement*) {
    return Text("<svg width='3' height='3'></svg><div style='width:5px;height:5px;"
                "background-image:url(_selfsvg/x.svg)'></div>");
  };
  THtImage* loaded = loading->GetImage(u"page.svg", nullptr, false);
  // State 1 means still loading. The image is returned before its bytes are fetched, so the result
  // can be read only after the state changes.
  ASSERT_TRUE(image_test::WaitUntil([&] { return loaded->LoadState != 1; }));
  EXPECT_EQ(loaded->LoadState, 2);
  const int before = TSelfNamingSource::Asked.load();
  auto again = NewDocument();
  ASSERT_NE(again->GetImage(u"_selfsvg/x.svg", nullptr, false), nullptr);
  // The difference leaves out the requests counted before. A depth used up by the loader's thread
  // would show here as a single request.
  EXPECT_GT(TSelfNamingSource::Asked.load() - before, 1);
}

TEST(DocumentImages, DataUrlsWithoutAPictureFail) {
  for (const String url : {u"data:", u"data:;base64,", u"data:image/png;base64,!!!!", u"data:image/png;base64,",
                           u"data:image/png,"}) {
    SCOPED_TRACE(Utf16ToUtf8(url));
    auto doc = NewDocument();
    THtImage* image = doc->GetImage(url, nullptr, false);
    // Unlike a name nobody answers, a broken data URL gives an image object, and its state 3
    // records the failure.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->LoadState, 3);
    EXPECT_EQ(doc->GetImage(url, nullptr, false), image);  // failed once, not decoded at every paint
  }
}

}  // namespace
}  // namespace ht
