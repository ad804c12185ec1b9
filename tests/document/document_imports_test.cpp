// Sheets a document's content imports from disk: each is read through the shared object, which reads only regular
// files inside the document's folder, so a nested folder is read and "../", an absolute name or a link out of the
// folder are not; a sheet that imports itself is read once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/file_access.h"
#include "layout/element_style.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

class DocumentImportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ht_document_imports_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    fs::create_directories(Root / "base" / "css" / "deeper");
    fs::create_directories(Root / "outside");
    // Each sheet colours the element of its own id.
    Write(Root / "base" / "css" / "nested.css", "@import \"deeper/more.css\"; #nested { color: #000001 }");
    Write(Root / "base" / "css" / "deeper" / "more.css", "#more { color: #000002 }");
    Write(Root / "base" / "self.css", "@import \"self.css\"; #self { color: #000003 }");
    Write(Root / "outside" / "parent.css", "#parent { color: #000004 }");
    Write(Root / "outside" / "absolute.css", "#absolute { color: #000005 }");
    Write(Root / "outside" / "linked.css", "#linked { color: #000006 }");
    fs::create_symlink(Root / "outside" / "linked.css", Root / "base" / "link.css");
    fs::create_directories(Root / "base" / "css" / "x");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  static void Write(const fs::path& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }

  // The colour of the element with the id after a document in base/ imported the sheets.
  std::unique_ptr<THtDocument> Load(const std::string& Imports, const std::string& Head = std::string()) {
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->CurrentFile = Utf8ToUtf16((Root / "base" / "page.html").string());
    doc->Parse(Utf8ToUtf16(Head + "<style>" + Imports +
                           "</style><p id=nested>n</p><p id=more>m</p><p id=self>s</p><p id=parent>p</p>"
                           "<p id=absolute>a</p><p id=linked>l</p>"),
               heDefault, 0);
    return doc;
  }
  static Integer RulesOf(THtDocument* Doc) { return Doc->Styles->SectionCount(); }
  static Cardinal ColourOf(THtDocument* Doc, const char16_t* Id) {
    TElement* e = AsElement(Doc->FindNodebyAttr(u"p", u"id", Id));
    return e ? e->Style()->TextColor() & 0xFFFFFFu : 0xFFFFFFFFu;
  }

  fs::path Root;
};

TEST_F(DocumentImportsTest, ANestedFolderIsReadAndItsOwnImportsFollowed) {
  auto doc = Load("@import \"css/nested.css\";");
  EXPECT_EQ(ColourOf(doc.get(), u"nested"), 0x000001u);
  EXPECT_EQ(ColourOf(doc.get(), u"more"), 0x000002u);
}

TEST_F(DocumentImportsTest, NamesLeavingTheFolderAreNotRead) {
  const std::string absolute = (Root / "outside" / "absolute.css").string();
  auto doc = Load("@import \"../outside/parent.css\"; @import \"" + absolute + "\"; @import \"link.css\";");
  EXPECT_NE(ColourOf(doc.get(), u"parent"), 0x000004u);
  EXPECT_NE(ColourOf(doc.get(), u"absolute"), 0x000005u);
  EXPECT_NE(ColourOf(doc.get(), u"linked"), 0x000006u);
}

TEST_F(DocumentImportsTest, ASelfImportIsReadOnce) {
  auto doc = Load("@import \"self.css\";");
  EXPECT_EQ(ColourOf(doc.get(), u"self"), 0x000003u);
  // One rule from the sheet, not one per round of a cycle.
  Integer rules = 0;
  for (Integer i = 0; i < doc->Styles->SectionCount(); ++i) ++rules;
  EXPECT_EQ(rules, 1);
}

TEST_F(DocumentImportsTest, ACycleSpeltDifferentlyEachRoundIsReadOnce) {
  // Each round would add another "./" or "x/../" to the address: the sheet is known by its file, not its spelling.
  const char* const spellings[] = {"./self2.css", "x/../self2.css", "../css/self2.css", "./x/.././self2.css"};
  for (const char* spelling : spellings) {
    SCOPED_TRACE(spelling);
    Write(Root / "base" / "css" / "self2.css", std::string("@import \"") + spelling + "\"; #self { color: #000003 }");
    auto doc = Load("@import \"css/self2.css\";");
    EXPECT_EQ(ColourOf(doc.get(), u"self"), 0x000003u);
    EXPECT_EQ(RulesOf(doc.get()), 1);
  }
  // A link and an import of one file by two addresses read it once as well.
  Write(Root / "base" / "css" / "self2.css", "#self { color: #000003 }");
  auto doc = Load("@import \"./css/x/../self2.css\";", "<link rel=stylesheet href=css/self2.css>");
  EXPECT_EQ(RulesOf(doc.get()), 1);
}

TEST_F(DocumentImportsTest, AnImportInALinkedSheetIsResolvedAgainstThatSheet) {
  // css/nested.css imports "deeper/more.css": relative to css/, whatever folder the page is read from. A sheet in
  // the page's own folder (top.css) imports relative to that folder, which has no name of its own.
  Write(Root / "base" / "top.css", "@import \"css/nested.css\";");
  for (const char16_t* href : {u"css/nested.css", u"top.css", u"./top.css"})
  for (bool relative : {false, true}) {
    SCOPED_TRACE(Utf16ToUtf8(href) + (relative ? " relative" : ""));
    const fs::path saved = fs::current_path();
    if (relative) fs::current_path(Root);
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->CurrentFile = relative ? u"base/page.html" : Utf8ToUtf16((Root / "base" / "page.html").string());
    doc->Parse(u"<link rel=stylesheet href=" + String(href) + u"><p id=nested>n</p><p id=more>m</p>", heDefault, 0);
    fs::current_path(saved);
    EXPECT_EQ(ColourOf(doc.get(), u"nested"), 0x000001u);
    EXPECT_EQ(ColourOf(doc.get(), u"more"), 0x000002u);
  }
}

TEST_F(DocumentImportsTest, AFileImportedUnderAnotherMediaListStillApplies) {
  Write(Root / "base" / "media.css", "#self { color: #000003 }");
  const struct {
    const char* Imports;
    Cardinal Colour;
  } cases[] = {
      {"@import url(media.css) print; @import url(media.css);", 0x000003u},
      {"@import url(media.css) print; @import url(media.css) screen;", 0x000003u},
      {"@import url(media.css); @import url(media.css) print;", 0x000003u},
      {"@import url(media.css) print; @import url(media.css) print;", 0x000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Imports);
    auto doc = Load(c.Imports);
    EXPECT_EQ(ColourOf(doc.get(), u"self"), c.Colour);
  }
  // Read once per list: a sheet importing itself under a list still ends.
  Write(Root / "base" / "loop.css", "@import url(loop.css) print; @import url(loop.css) screen; #self { color: #000003 }");
  auto doc = Load("@import url(loop.css) screen; @import url(loop.css);");
  EXPECT_EQ(ColourOf(doc.get(), u"self"), 0x000003u);
  EXPECT_LT(RulesOf(doc.get()), 10);
}

TEST_F(DocumentImportsTest, ASheetLargerThanTheLimitIsNotRead) {
  // Any file a message names may be huge (a video, a disk image): past the limit it is refused, not read.
  Write(Root / "base" / "huge.css", "#self { color: #000003 }");
  fs::resize_file(Root / "base" / "huge.css", static_cast<std::uintmax_t>(kMaxContentTextFileSize) + 1);
  auto doc = Load("@import \"huge.css\";");
  EXPECT_NE(ColourOf(doc.get(), u"self"), 0x000003u);
  EXPECT_EQ(RulesOf(doc.get()), 0);
  auto linked = Load("", "<link rel=stylesheet href=huge.css>");
  EXPECT_EQ(RulesOf(linked.get()), 0);
}

}  // namespace
}  // namespace ht
