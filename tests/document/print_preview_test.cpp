// The print-preview page: its placeholder formatter, the head sized from the first page and the zoom, and the
// sheets of one, two, four and six pages (whole pages compared with the files of tests/data/preview); and the PDF
// export of HTML through the exporter registered for the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "canvas/canvas.h"
#include "canvas/paged_exporters.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/print_preview.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// An index counts from 0, may repeat and may go backwards: with 1 and -20, "%1:d %0:d %1:d" reads
// the second, the first and the second argument again. "%10:d" has eleven arguments so that an
// index of two digits has to be read whole.
TEST(PreviewFormat, FillsPlaceholdersByIndexAndInTurn) {
  struct TCase {
    const char16_t* Template;
    std::vector<TFormatArg> Args;
    const char16_t* Expected;
  };
  const TCase Cases[] = {
      {u"%0:d-%1:s", {Int64(7), String(u"x")}, u"7-x"},
      {u"%1:d %0:d %1:d", {Int64(1), Int64(-20)}, u"-20 1 -20"},
      // A bare %s takes the argument after the one used last; the first one takes argument 0.
      {u"%s|%2:d|%s", {String(u"a"), Int64(0), Int64(9), String(u"b")}, u"a|9|b"},
      {u"100%% of %0:dpx", {Int64(12)}, u"100% of 12px"},
      {u"%10:d", {Int64(0), Int64(1), Int64(2), Int64(3), Int64(4), Int64(5), Int64(6), Int64(7), Int64(8), Int64(9),
                  Int64(10)}, u"10"},
      // Whatever is no placeholder is copied: a lone percent sign, one at the end, digits without a colon.
      {u"% x %5 %", {}, u"% x %5 %"},
      {u"%0:d", {Int64(9223372036854775807)}, u"9223372036854775807"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Template));
    EXPECT_EQ(Format(C.Template, C.Args), C.Expected);
  }
}

// An index with its colon makes a placeholder, so "%0:x" raises for its letter, whereas "%5 " in
// the test before is copied as text. The index of twenty digits is too large for 64 bits and must
// raise too, not wrap round to an argument that exists.
TEST(PreviewFormat, RaisesForAMissingArgumentOrOneOfTheOtherKind) {
  const std::pair<const char16_t*, std::vector<TFormatArg>> Cases[] = {
      {u"%1:d", {Int64(1)}},
      {u"%s", {}},
      {u"%0:s", {Int64(1)}},
      {u"%0:d", {String(u"1")}},
      {u"%0:x", {Int64(1)}},
      {u"%99999999999999999999:d", {Int64(1)}},
  };
  for (const auto& [Template, Args] : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(Template));
    EXPECT_THROW(Format(Template, Args), EConvertError);
  }
}

// A document whose surface (a recording canvas measuring with the test canvas) holds Count A4 pages at 96 DPI, the
// ones in Landscape turned.
struct TPrintDoc {
  // Initialised before the constructor's body runs, so it holds the class that was set before this
  // object replaced it.
  THtCanvasClass Saved = HtMetaRefCanvasClass;
  std::unique_ptr<THtDocument> Doc;
  // Landscape holds page indexes from 0. Index 0 has no effect, because BeginPaging opens the
  // first page and the loop asks only for the pages after it: Count 3 with {1} gives portrait,
  // landscape, portrait. A Count of 0 returns before any paging, which gives the tests a document
  // that was never paged.
  TPrintDoc(Integer Count, std::vector<Integer> Landscape = {}) {
    HtMetaRefCanvasClass = THtTestCanvas::ClassRef();
    Doc = Construct<THtDocument>(THtMetaCanvas::ClassRef());
    if (Count == 0) return;
    Doc->Surface->BeginPaging(210, 297, 96);
    for (Integer i = 1; i < Count; ++i)
      Doc->Surface->NewPage(std::find(Landscape.begin(), Landscape.end(), i) != Landscape.end() ? coLandscape
                                                                                               : coPortrait);
    Doc->Surface->EndPaging();
  }
  // Doc is a member, so it is destroyed after this body, when the earlier reference class is
  // already back in place.
  ~TPrintDoc() { HtMetaRefCanvasClass = Saved; }
};

// HPages is the number of pages across a sheet and VPages the number down. The printed document
// lives only until the return; the result is plain text that refers to the pages by number in its
// src attributes.
String Preview(Integer Pages, Integer Zoom, Integer HPages, Integer VPages, Boolean Column = false) {
  TPrintDoc Print(Pages);
  auto Host = Construct<THtDocument>(THtTestCanvas::ClassRef());
  return Host->GeneratePrintPreviewTemplate(Print.Doc.get(), Zoom, HPages, VPages, Column);
}

// The search goes on one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t Occurrences(const String& Text, StringView What) {
  size_t n = 0;
  for (size_t at = Text.find(What); at != String::npos; at = Text.find(What, at + 1)) ++n;
  return n;
}

// The number of sheets is rounded up: 6 pages fill one sheet of 2 x 3, and a seventh page opens a
// second. In the markup a sheet's id counts from 1 and its page attribute from 0, hence "page2"
// with page="1".
TEST(PrintPreview, SixPagesToASheetMakeOneSheetPerSixPages) {
  const String Six = Preview(6, 50, 2, 3);
  EXPECT_EQ(Occurrences(Six, u"<div id=\"page"), 1u);
  const String Seven = Preview(7, 50, 2, 3);
  ASSERT_EQ(Occurrences(Seven, u"<div id=\"page"), 2u);
  // The second sheet names pages 6 to 11 although only page 6 exists: the host answers no picture for the rest.
  const String Second = Seven.substr(Seven.find(u"<div id=\"page2\" class=\"page\" page=\"1\">"));
  // Sheet 1 starts at page 1 * 6 = 6 and has six places, so it ends at 11. The closing quote is
  // part of the text searched for, which keeps "1" from matching "11".
  for (Integer i = 6; i <= 11; ++i) EXPECT_NE(Second.find(u"src=\"" + IntToStr(i) + u"\""), String::npos) << i;
  EXPECT_EQ(Second.find(u"src=\"5\""), String::npos);
  EXPECT_EQ(Seven.find(u"src=\"12\""), String::npos);
}

// Sizes are the whole-pixel page size times the zoom, with halves going to the even number: 794 *
// 0.25 = 198.5 gives 198, and 1123 * 0.5 = 561.5 gives 562. The page margin is 12px at zoom 100
// and 6px at 50, but 4px at 25 where the proportion would give 3; the body's upper margin is one
// and a half times the page margin.
TEST(PrintPreview, TheHeadFollowsTheZoomAndTheFirstPage) {
  struct TCase {
    Integer Zoom, HPages, VPages;
    const char16_t* Expected;
  };
  // A4 at 96 DPI is 794 x 1123 pixels; two and six pages to a sheet turn the sheet.
  const TCase Cases[] = {
      {25, 1, 1, u"body {margin: 6px 4px} .page {width: 198px; height: 281px; margin: 4px 4px; }"},
      {100, 1, 1, u"body {margin: 18px 12px} .page {width: 794px; height: 1123px; margin: 12px 12px; }"},
      {100, 1, 2, u"body {margin: 18px 12px} .page {width: 1123px; height: 794px; margin: 12px 12px; }"},
      {50, 3, 2, u"body {margin: 9px 6px} .page {width: 562px; height: 397px; margin: 6px 6px; }"},
      {200, 2, 2, u"body {margin: 36px 24px} .page {width: 1588px; height: 2246px; margin: 24px 24px; }"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Zoom);
    const String Html = Preview(4, C.Zoom, C.HPages, C.VPages);
    EXPECT_NE(Html.find(C.Expected), String::npos) << Utf16ToUtf8(Html.substr(0, 120));
    EXPECT_NE(Html.find(u"<body class=\"row\">"), String::npos);
  }
  // The loop above passes no Column and expects "row"; the flag changes the class of the body.
  EXPECT_NE(Preview(1, 100, 1, 1, true).find(u"<body class=\"column\">"), String::npos);
}

// Sheets of several pages write id as the first attribute, while sheets of one page write class
// first, so the search for the div alone would miss the latter. The search for an image covers
// both kinds.
TEST(PrintPreview, AnUnknownLayoutGivesTheHeadAloneAndNoPagesNothing) {
  const String Head = Preview(4, 100, 3, 3);
  EXPECT_EQ(Head.find(u"<div id=\"page"), String::npos);
  EXPECT_EQ(Head.find(u"<img"), String::npos);
  const String End = u"<div id=\"container\" class=\"sortable\"></div>";
  // The sizes are unsigned: without this stop, a head shorter than End would make the subtraction
  // below wrap to a huge offset.
  ASSERT_GE(Head.size(), End.size());
  EXPECT_EQ(Head.substr(Head.size() - End.size()), End);
  // The offset comes from the 3 x 3 head, so this also requires the 0 x 0 head to have exactly the
  // same length.
  EXPECT_EQ(Preview(4, 100, 0, 0).substr(Head.size() - End.size()), End);
  // A document never paged, and none at all.
  EXPECT_EQ(Preview(0, 100, 1, 1), u"");
  auto Host = Construct<THtDocument>(THtTestCanvas::ClassRef());
  EXPECT_EQ(Host->GeneratePrintPreviewTemplate(nullptr, 100, 1, 1, false), u"");
}

// Here the sizes stand in each page's own style and keep their fraction: 1123 * 0.5 stays 561.5px,
// where the head rounds it to 562px. The id and the visible number count from 1, page and src from
// 0, so the landscape page of index 1 is "page2".
TEST(PrintPreview, OnePageToASheetGivesEachPageItsOwnSize) {
  TPrintDoc Print(3, {1});
  auto Host = Construct<THtDocument>(THtTestCanvas::ClassRef());
  const String Html = Host->GeneratePrintPreviewTemplate(Print.Doc.get(), 50, 1, 1, false);
  EXPECT_NE(Html.find(u"<div class=\"page\" id=\"page1\" page=\"0\" style=\"width:397px;height:561.5px\">"
                      u"<img id=\"pageimage0\" class=\"pageimage\" page=\"0\" src=\"0\"/><div class=\"pagenum\">1</div>"
                      u"</div>"),
            String::npos);
  EXPECT_NE(Html.find(u"id=\"page2\" page=\"1\" style=\"width:561.5px;height:397px\""), String::npos);
  EXPECT_NE(Html.find(u"id=\"page3\" page=\"2\" style=\"width:397px;height:561.5px\""), String::npos);
  const String Tail = u"</div></div></div>";
  // The three closing tags end the last page's number, the page itself and the container.
  EXPECT_EQ(Html.substr(Html.size() - Tail.size()), Tail);
}

// A file that cannot be opened reads as an empty string, so a missing expected file shows up as a
// failed comparison.
std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Whole pages of every layout against the files (HT_UPDATE_GOLDENS=1 writes them).
TEST(PrintPreview, EveryLayoutWritesItsSheetsPieceByPiece) {
  struct TCase {
    const char* Name;
    Integer Pages, Zoom, HPages, VPages;
    Boolean Column;
  };
  // Page counts such as 3 for two to a sheet, 5 for four and 7 for six leave the last sheet partly
  // filled, so the files also fix how its empty places are written.
  const TCase Cases[] = {
      {"one_per_sheet", 2, 30, 1, 1, false},    {"two_stacked", 3, 30, 1, 2, true},
      {"two_side_by_side", 3, 30, 2, 1, false}, {"four", 5, 30, 2, 2, false},
      {"six_three_columns", 6, 30, 3, 2, false}, {"six_three_rows", 7, 30, 2, 3, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Html = Utf16ToUtf8(Preview(C.Pages, C.Zoom, C.HPages, C.VPages, C.Column)) + "\n";
    const std::string File = std::string(TAMBERLOOK_PREVIEW_DATA_DIR) + "/" + C.Name + ".html";
    // Only the presence of the variable counts, so even a value of 0 rewrites the files. In that
    // mode nothing is compared.
    if (std::getenv("HT_UPDATE_GOLDENS")) {
      std::ofstream(File, std::ios::binary) << Html;
      continue;
    }
    EXPECT_EQ(Html, ReadFile(File));
  }
}

// ---- PDF export ---------------------------------------------------------------------------------------------------

// The process's default canvas class and reference canvas for a test, put back afterwards.
struct TDefaultCanvas {
  // Both globals are read here before the constructor's body overwrites them. Default may be
  // nullptr, which one test uses to run without a default canvas class.
  THtCanvasClass SavedDefault = HtDefaultCanvasClass, SavedRef = HtMetaRefCanvasClass;
  explicit TDefaultCanvas(THtCanvasClass Default) {
    HtDefaultCanvasClass = Default;
    HtMetaRefCanvasClass = THtTestCanvas::ClassRef();
  }
  ~TDefaultCanvas() {
    HtDefaultCanvasClass = SavedDefault;
    HtMetaRefCanvasClass = SavedRef;
  }
};

// A "PDF" exporter for the length of a test: it writes one line per page it was given.
class TPageListExporter : public THtPagedExporter {
  HT_DECLARE_CLASS(TPageListExporter, THtPagedExporter)

 public:
  void BeginDocument() override { Text.clear(); }
  void EndDocument() override {}
  // The text records the size in pixels that each page arrives with, in page order, so a test can
  // check the number of pages and their orientation by comparing one string.
  Boolean RenderPage(THtMetaList* AMeta, Integer W, Integer H) override {
    THtPagedExporter::RenderPage(AMeta, W, H);
    Text += "page " + std::to_string(W) + "x" + std::to_string(H) + "\n";
    return true;
  }
  void SavetoStream(TStream& AStream) override { AStream.WriteBuffer(Text.data(), Int64(Text.size())); }
  std::string Text;
};
HT_DEFINE_CLASS(TPageListExporter)

struct TPdfExporter {
  // The registration holds for the whole process. Taking it back in the destructor lets the test
  // that expects no exporter pass whatever the order of the tests.
  TPdfExporter() { THtPagedExporter::RegisterExporter(u"PDF", TPageListExporter::ClassRef()); }
  ~TPdfExporter() { THtPagedExporter::RegisterExporter(u"PDF", nullptr); }
};

// The process id in the name keeps test processes that run at the same time from sharing a file.
std::string Temporary(const char* Name) {
  return (std::filesystem::temp_directory_path() / ("tamberlook_print_" + std::to_string(getpid()) + "_" + Name))
      .string();
}

// A default canvas class is set so that the missing exporter is the only reason to fail. The file
// is removed first, because one left from an earlier run would make the check for its absence
// fail.
TEST(DocumentPdf, WithoutAnExporterRaisesAndLeavesNoFile) {
  TDefaultCanvas Default(THtMetaCanvas::ClassRef());
  const std::string File = Temporary("none.pdf");
  std::filesystem::remove(File);
  try {
    THtDocument::HTMLtoPDF(u"<p>x</p>", u"");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"PDF exporter not registered");
  }
  EXPECT_THROW(THtDocument::HTMLtoPDFFile(u"<p>x</p>", Utf8ToUtf16(File)), Exception);
  EXPECT_FALSE(std::filesystem::exists(File));
  // A file that was there before is left as it was.
  std::ofstream(File) << "kept";
  // The temporary stream above has closed the file by now, so its text is on disk. The export must
  // raise before it opens the target for writing, or "kept" would be lost.
  EXPECT_THROW(THtDocument::HTMLtoPDFFile(u"<p>x</p>", Utf8ToUtf16(File)), Exception);
  EXPECT_EQ(ReadFile(File), "kept");
  std::filesystem::remove(File);
}

// No exporter is registered here either, so the message also shows that the canvas class is
// checked before the exporter.
TEST(DocumentPdf, WithoutADefaultCanvasClassRaisesBeforeMakingADocument) {
  TDefaultCanvas Default(nullptr);
  try {
    THtDocument::HTMLtoPDF(u"<p>x</p>", u"");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find(u"default canvas class is not set"), String::npos);
  }
}

// With no styles the page is A4 upright at 96 DPI, 794 x 1123, and the short paragraph takes one
// page. The bytes returned and the file written must be the same.
TEST(DocumentPdf, TheRegisteredExporterGetsTheDefaultPages) {
  TDefaultCanvas Default(THtMetaCanvas::ClassRef());
  TPdfExporter Exporter;
  const THtBytes Bytes = THtDocument::HTMLtoPDF(u"<p>x</p>", u"");
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "page 794x1123\n");
  const std::string File = Temporary("one.pdf");
  THtDocument::HTMLtoPDFFile(u"<p>x</p>", Utf8ToUtf16(File));
  EXPECT_EQ(ReadFile(File), "page 794x1123\n");
  std::filesystem::remove(File);
}

// The second argument is a style sheet. Its @page rule reaches the exporter as swapped sides, 1123
// x 794.
TEST(DocumentPdf, StylesGivenWithTheHtmlApplyToThePages) {
  TDefaultCanvas Default(THtMetaCanvas::ClassRef());
  TPdfExporter Exporter;
  const THtBytes Bytes = THtDocument::HTMLtoPDF(u"<p>x</p>", u"@page {size: A4 landscape}");
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "page 1123x794\n");
}

}  // namespace
}  // namespace ht
