// Paged layout on the recording canvas over the test canvas: page sizes and orientation from @page and sections,
// margins raised by running headers and footnotes, sections inheriting headers, the paging run with its ending rules
// and its page limit, fitting into one page, and the page count written into recorded text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_style_sheet.h"
#include "css/drawn_marks.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "document/page_break_element.h"
#include "layout/element_style.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Recording canvases measure with the test canvas while a test runs.
struct TMetaReference {
  // Takes the class in force before the constructor body runs, because member initialisers come
  // first. That order is what lets the destructor put back the earlier class rather than the test
  // canvas.
  THtCanvasClass Saved = HtMetaRefCanvasClass;
  TMetaReference() { HtMetaRefCanvasClass = THtTestCanvas::ClassRef(); }
  ~TMetaReference() { HtMetaRefCanvasClass = Saved; }
};

// Fixture for the paging tests. Doc is still empty when Reference installs the test canvas class,
// so a document made by Load measures with it. The class stays installed until the fixture is
// destroyed after the test.
class Paging : public ::testing::Test {
 protected:
  std::unique_ptr<THtDocument> Doc;
  TMetaReference Reference;

  // Replaces the document with a fresh one that draws on a recording canvas. Table tests call this
  // once per case, so settings such as PageLimit or OnNewPage have to be made after it, and
  // element pointers taken from the earlier document are dead once it returns.
  void Load(const String& Html) {
    Doc = Construct<THtDocument>(THtMetaCanvas::ClassRef());
    Doc->Parse(Html, heDefault, 0);
  }
  // The cast holds because Load passes the recording canvas class to the document's constructor.
  // It needs a loaded document.
  THtMetaCanvas& Canvas() { return static_cast<THtMetaCanvas&>(*Doc->Surface); }
  TElement* Get(const String& Id) { return ById(Doc.get(), Id); }
  // The text records of a page, joined by "|".
  std::string PageText(Integer Index) {
    // Joins the texts in the order they were recorded, which is painting order and not reading
    // order: notes and running headings can stand before the body lines. A page without a
    // recording and a page without text both give an empty string.
    std::string out;
    auto* page = dynamic_cast<THtPageMeta*>(Canvas().Pages(Index));
    if (!page || !page->Meta) return out;
    for (Integer i = 0; i < page->Meta->Count(); ++i)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(page->Meta->GetRec(i))) {
        if (!out.empty()) out += '|';
        out += Utf16ToUtf8(t->Text);
      }
    return out;
  }
  // Whether any page recorded a text containing Needle.
  Integer PageWith(const std::string& Needle) {
    // Returns the index of the first page that matches, or -1 for none. The search is by substring
    // over the joined texts, so "line1" would also match "line10"; callers pick texts that are not
    // the start of another one on an earlier page.
    for (Integer i = 0; i < Canvas().PageCount(); ++i)
      if (PageText(i).find(Needle) != std::string::npos) return i;
    return -1;
  }
};

// ---- Page size and orientation ------------------------------------------------------------------------------------

TEST_F(Paging, PageRuleSizeGivesSizeOrientationAndFit) {
  struct TCase {
    const char* Name;
    const char16_t* Size;
    Single W, H;
    TCSSOrientation O;
    Boolean Fit;
  };
  // Width and height are in millimetres after turning: "A4 landscape" swaps 210 by 297 into 297 by
  // 210. In "A4 fit" the second word is read as the orientation, so fitting stays off; it takes a
  // third word to turn it on. A single length sets the width and leaves the height 0, and a name
  // in the wrong case leaves both 0 and the orientation portrait.
  const TCase cases[] = {
      {"a named size", u"A5", 148, 210, coPortrait, false},
      {"named size turned", u"A4 landscape", 297, 210, coLandscape, false},
      {"lengths turned", u"210mm 297mm landscape", 297, 210, coLandscape, false},
      {"fit without orientation word is the orientation word", u"A4 fit", 210, 297, coPortrait, false},
      {"fit after the orientation", u"A4 portrait fit", 210, 297, coPortrait, true},
      {"names compare exactly", u"a4 landscape", 0, 0, coPortrait, false},
      {"one length", u"100mm", 100, 0, coPortrait, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(u"<style>@page {size: " + String(c.Size) + u"}</style><p>x</p>");
    // The default orientation and the empty custom size leave the decision to the @page rule.
    Doc->GetPageBounds(coDefault, String(), 4);
    EXPECT_NEAR(Doc->PageWidthMM, c.W, 0.01);
    EXPECT_NEAR(Doc->PageHeightMM, c.H, 0.01);
    EXPECT_EQ(Doc->Orientation, c.O);
    EXPECT_EQ(Doc->FitInOnePage, c.Fit);
    // Reading the bounds also switches the document to paged layout and print media, whatever the
    // size turned out to be, even for the rows that end with 0 by 0.
    EXPECT_TRUE(Doc->Paged);
    EXPECT_EQ(Doc->Media, cmPrint);
  }
}

TEST_F(Paging, CustomSizeAndOrientationWinOverThePageRule) {
  Load(u"<style>@page {size: A3}</style><p>x</p>");
  // A custom size replaces the rule's A3 of 297 by 420 mm, so B5 gives 176 by 250.
  Doc->GetPageBounds(coDefault, u"B5", 4);
  EXPECT_FLOAT_EQ(Doc->PageWidthMM, 176);
  EXPECT_FLOAT_EQ(Doc->PageHeightMM, 250);
  // The second call on the same document passes no custom size, so the rule's A3 counts again and
  // nothing of B5 is left. The orientation asked for turns it from 297 by 420 into 420 by 297.
  Doc->GetPageBounds(coLandscape, String(), 4);
  EXPECT_FLOAT_EQ(Doc->PageWidthMM, 420);
  EXPECT_FLOAT_EQ(Doc->PageHeightMM, 297);
  EXPECT_EQ(Doc->Orientation, coLandscape);
}

TEST_F(Paging, ThePageElementLeavesTheTreeAndTheChangeMarks) {
  Load(u"<style>@page {size: A4; margin-top: 30px}</style><p>x</p>");
  Doc->CalcSize(800, 600);
  const Integer children = Doc->Count();
  // Both flags are cleared by hand after the layout, so if either is set below, one of the three
  // calls that read the page rule has set it.
  Doc->Changed = false;
  Doc->NeedRecalc = false;
  Doc->GetPageBounds(coDefault, String(), 4);
  Doc->CalcPageMargins();
  (void)Doc->GetOrientation();
  EXPECT_EQ(Doc->Count(), children);
  // Walks the whole tree from the document itself, since a page element left deeper down would not
  // show in the child count.
  for (TElement* e = Doc.get(); e; e = e->NextElement()) EXPECT_NE(Utf16ToUtf8(e->Tag()), "@page");
  EXPECT_FALSE(Doc->Changed);
  EXPECT_FALSE(Doc->NeedRecalc);
  // The margin of 30 proves that the rule was really read, so the unchanged tree is not just the
  // result of doing nothing.
  EXPECT_EQ(Doc->PageMargins.Top, 30);
}

TEST_F(Paging, SetPageSizeReadsNamesLengthsAndTheOrientationWord) {
  struct TCase {
    const char* Name;
    const char16_t* Size;
    Single W, H;
    TCSSOrientation O;
  };
  // SetPageSize does not swap the sides: "letter landscape" keeps 216 by 279 and only records the
  // orientation, unlike GetPageBounds, which turns the size. Lengths are taken as written, 100 by
  // 150.
  const TCase cases[] = {
      {"a named size", u"A5", 148, 210, coPortrait},
      {"named, landscape, not turned here", u"letter landscape", 216, 279, coLandscape},
      {"lengths in whole millimetres", u"100mm 150mm landscape", 100, 150, coLandscape},
      {"an unknown word keeps the size", u"huge", 1, 2, coPortrait},
      {"empty keeps the size", u"", 1, 2, coPortrait},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(u"<p>x</p>");
    // 1 by 2 mm are marker values that no named size has, so they show when the size was left
    // alone. Starting from landscape shows that the orientation is set on every call: an unknown
    // word and an empty string both fall back to portrait while the size stays.
    Doc->PageWidthMM = 1;
    Doc->PageHeightMM = 2;
    Doc->Orientation = coLandscape;
    Doc->SetPageSize(c.Size);
    EXPECT_FLOAT_EQ(Doc->PageWidthMM, c.W);
    EXPECT_FLOAT_EQ(Doc->PageHeightMM, c.H);
    EXPECT_EQ(Doc->Orientation, c.O);
  }
}

TEST_F(Paging, GetOrientationStylesThePageRuleOncePerParse) {
  Load(u"<p>x</p>");
  EXPECT_FALSE(Doc->FOrientationRead);
  // Without an @page rule GetOrientation keeps the orientation already set on the document. The
  // call still sets FOrientationRead, which marks the rule as read for this parse.
  Doc->Orientation = coLandscape;
  EXPECT_EQ(Doc->GetOrientation(), coLandscape);
  EXPECT_TRUE(Doc->FOrientationRead);
}

// ---- Margins -------------------------------------------------------------------------------------------------------

TEST_F(Paging, MarginsComeFromThePageRuleThenTheSection) {
  Load(u"<style>@page {margin-left: 40px; margin-bottom: 1in}</style>"
       u"<doc-section id=s margins='10px 20px 30px 5mm'></doc-section><p>x</p>");
  Doc->CalcPageMargins();
  // Sides the rule does not name keep the default of 15 px. One inch is 96 px, so the bottom
  // margin becomes 96, and the left one is the 40 px as written.
  EXPECT_EQ(Doc->PageMargins.Top, 15);
  EXPECT_EQ(Doc->PageMargins.Right, 15);
  EXPECT_EQ(Doc->PageMargins.Bottom, 96);
  EXPECT_EQ(Doc->PageMargins.Left, 40);
  // Makes the section current by hand instead of drawing it. Its margins then replace those of the
  // page rule on all four sides, in the CSS order top, right, bottom, left; 5mm is 5 / 25.4 * 96 =
  // 18.9 px, which gives 19.
  Doc->FCurrentSection = static_cast<TPageBreakElement*>(Get(u"s"));
  Doc->CalcPageMargins();
  EXPECT_EQ(Doc->PageMargins.Top, 10);
  EXPECT_EQ(Doc->PageMargins.Right, 20);
  EXPECT_EQ(Doc->PageMargins.Bottom, 30);
  EXPECT_EQ(Doc->PageMargins.Left, 19);
}

TEST_F(Paging, ARunningHeadingRaisesTheTopMarginOnlyOnce) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Top, Bottom;
  };
  // Starting from the default of 15, a running element raises a margin to its own height and does
  // not add to it: 40.4 px gives 40, not 55. With two headings the later one decides, so the 90 px
  // of the first must not show. A heading of 10 px is lower than 15 and changes nothing.
  const TCase cases[] = {
      {"one heading of 40.4 px", u"<div style='position:running(heading);height:40.4px'>h</div>", 40, 15},
      {"the later heading counts, the earlier does not",
       u"<div style='position:running(heading);height:90px'>a</div>"
       u"<div style='position:running(heading);height:40.4px'>b</div>",
       40, 15},
      {"a lower heading leaves the margin",
       u"<div style='position:running(heading);height:10px;font-size:4px'>h</div>", 15, 15},
      {"a footer raises the bottom", u"<div style='position:running(footer);height:50px'>f</div>", 15, 50},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(String(u"<style>body{margin:0}</style>") + c.Html + u"<p>text</p>");
    // The zero sizes leave the page size to the document, which comes out as A4 here. The margins
    // are read after the run, since the running elements raise them while it pages.
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(Doc->PageMargins.Top, c.Top);
    EXPECT_EQ(Doc->PageMargins.Bottom, c.Bottom);
    EXPECT_EQ(Canvas().PageCount(), 1);
  }
}

TEST_F(Paging, AFootNoteAddedTwiceGrowsTheBottomMarginOnce) {
  Load(u"<style>body{margin:0}</style><div id=n style='height:20.4px;width:100px'>note</div>");
  Doc->CalcSize(800, 600);
  // Starts from the default margins so that the expected sum is exact: 15 + 20.4 = 35.4, kept as
  // 35. If the second call added the note again, the bottom would come to about 55.
  Doc->PageMargins = THtPageMargins{};
  Doc->AddFootNote(Get(u"n"));
  Doc->AddFootNote(Get(u"n"));
  EXPECT_EQ(Doc->FootNotes().size(), 1u);
  EXPECT_EQ(Doc->PageMargins.Bottom, 35);
}

TEST_F(Paging, AFootNoteIsNeverARunningElement) {
  Load(u"<div id=n style='float:footnote'>note</div><div id=r style='position:running(heading)'>h</div>");
  Doc->CalcSize(800, 600);
  // The footnote is turned away even when it is offered directly, and offering the heading twice
  // lists it once. If the note got into this list, it would be treated as a heading or footer to
  // repeat on pages.
  Doc->AddRunningElement(Get(u"n"));
  Doc->AddRunningElement(Get(u"r"));
  Doc->AddRunningElement(Get(u"r"));
  ASSERT_EQ(Doc->RunningElements().size(), 1u);
  EXPECT_EQ(Doc->RunningElements()[0], Get(u"r"));
}

TEST_F(Paging, RunningElementsAndNotesLeaveEveryLinePrintedOnce) {
  // Painting a running element or a note on a page lays it out on its own; that must neither take the page's
  // first line away (a heading written before the text) nor print a note a second time at the document's end.
  struct TCase {
    const char* Name;
    const char16_t* Before;
    Boolean Notes;
  };
  const TCase cases[] = {
      {"a heading before the text", u"<div style='position:running(heading)'>head</div>", false},
      {"a footer before the text", u"<div style='position:running(footer)'>foot</div>", false},
      {"notes alone", u"", true},
      {"notes under a heading", u"<div style='position:running(heading)'>head</div>", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Large lines make the 30 paragraphs run over more than one page, which the assertion after
    // the run checks. The small note font keeps the notes from taking up most of a page.
    String html =
        String(u"<style>body{margin:0} p{margin:0;font-size:60px} .n{float:footnote;font-size:14px}</style>") +
        c.Before;
    for (int i = 0; i < 30; ++i) {
      const String n = IntToStr(Int64(i));
      html += u"<p>line" + n + (c.Notes && i % 6 == 1 ? u"<span class=n>note" + n + u"</span>" : String()) + u"</p>";
    }
    Load(html);
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_GT(Canvas().PageCount(), 1);
    // Every record of the run in page order, with the page it stands on.
    std::vector<std::pair<std::string, Integer>> records;
    for (Integer k = 0; k < Canvas().PageCount(); ++k) {
      const std::string all = PageText(k);
      // Splits the page's text at the bars. When no bar is left, find gives npos and the minimum
      // turns it into the end of the string; the next start is then one past the end and stops the
      // loop. An empty page gives one empty record, which matches none of the texts looked for.
      for (size_t from = 0, bar = 0; from <= all.size(); from = bar + 1) {
        bar = std::min(all.find('|', from), all.size());
        records.emplace_back(all.substr(from, bar - from), k);
      }
    }
    // Compares whole records, so "line1" is not counted for "line10".
    const auto count = [&](const std::string& Text) {
      return std::count_if(records.begin(), records.end(), [&](const auto& R) { return R.first == Text; });
    };
    Integer last = 0;
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE(i);
      const std::string line = "line" + std::to_string(i);
      // This has to stop the test on failure: the search below dereferences its result without a
      // check, which is valid only when the line was found.
      ASSERT_EQ(count(line), 1) << "printed once";
      const Integer page =
          std::find_if(records.begin(), records.end(), [&](const auto& R) { return R.first == line; })->second;
      // Lines may share a page with the one before but must not stand on an earlier page.
      EXPECT_GE(page, last) << "in order";
      last = page;
      if (c.Notes && i % 6 == 1) EXPECT_EQ(count("note" + std::to_string(i)), 1);
    }
  }
}

// ---- Sections -------------------------------------------------------------------------------------------------------

TEST_F(Paging, DocSectionIsAPageBreakElementThatPaintsNothing) {
  Load(u"<doc-section id=s size='A5'><header ref=h>never painted</header></doc-section><p>body</p>");
  ASSERT_TRUE(Is<TPageBreakElement>(Get(u"s")));
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  // The header inside the section is a reference to a running element, not content, so its text
  // must not appear on a page. The body text is looked for as well, to show that the page was
  // recorded at all.
  EXPECT_EQ(PageWith("never painted"), -1);
  EXPECT_NE(PageWith("body"), -1);
  auto* s = static_cast<TPageBreakElement*>(Get(u"s"));
  // Although it paints nothing, the section has to be drawn: drawing makes it the current section,
  // notes its first page and marks it as drawn. FirstPage is one more than the index of the page
  // it is drawn on, so page 0 gives 1.
  EXPECT_EQ(Doc->FCurrentSection, s);
  EXPECT_EQ(s->FirstPage, 1);
  EXPECT_TRUE(s->Flags.Contains(efDrawn));
}

TEST_F(Paging, ASectionWithoutHeaderOrFooterInheritsTheEarlierOnes) {
  Load(u"<div id=h1 style='position:running(heading)'>head</div>"
       u"<div id=f1 style='position:running(footer)'>foot</div>"
       u"<doc-section id=s1><header ref=h1></header><footer ref=f1></footer></doc-section>"
       u"<doc-section id=s2></doc-section><doc-section id=s3><header ref=missing></header></doc-section>");
  // Running elements are listed by the style pass of a paged document.
  Doc->Paged = true;
  Doc->Media = cmPrint;
  Doc->RecalcStyles();
  // If this fails, the header and footer references further down have nothing to find, so the test
  // stops here.
  ASSERT_EQ(Doc->RunningElements().size(), 2u);
  auto* s1 = static_cast<TPageBreakElement*>(Get(u"s1"));
  auto* s2 = static_cast<TPageBreakElement*>(Get(u"s2"));
  auto* s3 = static_cast<TPageBreakElement*>(Get(u"s3"));
  // The sections are drawn by hand in document order, without a canvas since they paint nothing.
  // Drawing links a section to the one that was current before it and then makes it current, which
  // builds the chain s3 to s2 to s1. Page is set beforehand because the first page is worked out
  // from it.
  Doc->Page = 0;
  s1->Draw(nullptr, THtDrawInfo{});
  Doc->Page = 2;
  s2->Draw(nullptr, THtDrawInfo{});
  s3->Draw(nullptr, THtDrawInfo{});
  EXPECT_EQ(s2->FPrevSection, s1);
  EXPECT_EQ(s3->FPrevSection, s2);
  EXPECT_EQ(Doc->FCurrentSection, s3);
  // s2 has no header or footer of its own, so the question goes back along the chain to s1. On the
  // way s1 takes over the first page of s2: drawn on page 0 it had 1, and after the question it
  // has 3, which is page 2 plus one.
  EXPECT_EQ(s2->Header(), Get(u"h1"));
  EXPECT_EQ(s2->Footer(), Get(u"f1"));
  EXPECT_EQ(s1->FirstPage, 3) << "the earlier section's header is asked as of the later section's first page";
  // A header child that names no running element answers nil; its footer is still inherited.
  EXPECT_EQ(s3->Header(), nullptr);
  EXPECT_EQ(s3->Footer(), Get(u"f1"));
}

TEST_F(Paging, SectionsDrawnInALoopStillAnswer) {
  Load(u"<doc-section id=a></doc-section><doc-section id=b></doc-section>");
  auto* a = static_cast<TPageBreakElement*>(Get(u"a"));
  auto* b = static_cast<TPageBreakElement*>(Get(u"b"));
  // Links the two sections into a ring, which drawing in document order does not do. Neither has a
  // header or footer, so looking back through earlier sections would go round for ever without a
  // stop. The test passes by ending, and the answer is null.
  a->FPrevSection = b;
  b->FPrevSection = a;
  EXPECT_EQ(a->Header(), nullptr);
  EXPECT_EQ(b->Footer(), nullptr);
}

TEST_F(Paging, AFreedSectionIsForgotten) {
  Load(u"<doc-section id=a></doc-section><doc-section id=b></doc-section>");
  auto* a = static_cast<TPageBreakElement*>(Get(u"a"));
  auto* b = static_cast<TPageBreakElement*>(Get(u"b"));
  // Drawing b records the current section as its predecessor, so a has to be current first.
  // Drawing then makes b current.
  Doc->FCurrentSection = a;
  b->Draw(nullptr, THtDrawInfo{});
  ASSERT_EQ(b->FPrevSection, a);
  // Makes a current once more, so that at its deletion two pointers refer to it: the document's
  // current section and the predecessor of b. Both must be cleared, or the next page or the next
  // header lookup would use freed memory.
  Doc->FCurrentSection = a;
  a->Parent()->DeleteChild(a);
  EXPECT_EQ(Doc->FCurrentSection, nullptr);
  EXPECT_EQ(b->FPrevSection, nullptr);
}

TEST_F(Paging, ASectionSizeTurnsTheNextPage) {
  // The first section sets the first page; a later one the page after the one it is drawn on.
  String html = u"<style>body{margin:0} p{margin:0;font-size:100px}</style><doc-section size='A4'></doc-section>";
  for (int i = 0; i < 8; ++i) html += u"<p>first</p>";
  html += u"<doc-section size='A4 landscape'></doc-section>";
  for (int i = 0; i < 4; ++i) html += u"<p>second" + IntToStr(Int64(i)) + u"</p>";
  Load(html);
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(Canvas().PageCount(), 2);
  EXPECT_FLOAT_EQ(Canvas().Pages(0)->WidthMM, 210);
  EXPECT_FLOAT_EQ(Canvas().Pages(0)->HeightMM, 297);
  EXPECT_FLOAT_EQ(Canvas().Pages(1)->WidthMM, 297);
  EXPECT_FLOAT_EQ(Canvas().Pages(1)->HeightMM, 210);
  EXPECT_EQ(Canvas().Pages(1)->Orientation, coLandscape);
  EXPECT_EQ(PageWith("second0"), 0);
  EXPECT_EQ(PageWith("second1"), 1);
  // The landscape section is the last one drawn and therefore the current one. It was drawn on
  // page 0, so its first page is 1, the index of the page that it turned.
  EXPECT_EQ(static_cast<TPageBreakElement*>(Doc->FCurrentSection)->FirstPage, 1);
}

// ---- The paging run ----------------------------------------------------------------------------------------------

TEST_F(Paging, WithoutASizeThePageIsA4) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Single W, H;
  };
  const TCase cases[] = {
      {"no page rule", u"<p>x</p>", 210, 297},
      {"landscape only", u"<style>@page {size: landscape}</style><p>x</p>", 297, 210},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Html);
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(Canvas().PageCount(), 1);
    EXPECT_FLOAT_EQ(Canvas().Pages(0)->WidthMM, c.W);
    EXPECT_FLOAT_EQ(Canvas().Pages(0)->HeightMM, c.H);
    // The width in pixels must come from the turned size, at 96 pixels to the inch: 210 mm for the
    // portrait case and 297 mm for the landscape one.
    EXPECT_FLOAT_EQ(Doc->PageWidthPixels, static_cast<Single>(PixelsForMM(c.W, 96)));
  }
}

TEST_F(Paging, TheCallersSizeWinsAndIsTurnedForLandscape) {
  Load(u"<style>@page {size: A5 landscape}</style><p>x</p>");
  // The caller's 100 by 200 mm replaces the rule's A5, but the landscape of the rule still counts
  // and swaps the sides to 200 by 100.
  Doc->GeneratePagesForPrint(100, 200, false, 0);
  EXPECT_FLOAT_EQ(Canvas().Pages(0)->WidthMM, 200);
  EXPECT_FLOAT_EQ(Canvas().Pages(0)->HeightMM, 100);
}

TEST_F(Paging, NextPageOnAPageWithNothingPlacedIsFalse) {
  Load(u"<style>body{margin:0}</style>");
  // Beginning the run already opens the first page. With an empty body nothing gets placed on it,
  // so NextPage must answer false at once, or a caller's loop would go on adding blank pages; the
  // one open page stays in the result.
  Doc->BeginPaging(0, 0, false, 0);
  EXPECT_FALSE(Doc->NextPage(0));
  EXPECT_FALSE(Doc->PageHasContent);
  Doc->EndPaging();
  EXPECT_EQ(Canvas().PageCount(), 1);
}

TEST_F(Paging, ContentFlowsOverPagesUntilAllIsDrawn) {
  String html = u"<style>body{margin:0} p{margin:0;font-size:100px}</style>";
  for (int i = 0; i < 20; ++i) html += u"<p>para" + IntToStr(Int64(i)) + u"</p>";
  Load(html);
  Doc->BeginPaging(0, 0, false, 0);
  Integer calls = 0;
  while (Doc->NextPage(0)) ++calls;
  Doc->EndPaging();
  // Lines of 120 px over pages of 1123 - 30 px: nine a page.
  EXPECT_EQ(Canvas().PageCount(), 3);
  // NextPage answers true while another page is needed. Twenty lines at nine a page fill the pages
  // with 9, 9 and 2 lines, so it is true after the first and second page and false after the
  // third: two true answers for three pages.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(PageWith("para0"), 0);
  EXPECT_EQ(PageWith("para8"), 0);
  EXPECT_EQ(PageWith("para9"), 1);
  EXPECT_EQ(PageWith("para19"), 2);
}

TEST_F(Paging, OnNewPageFalseStopsThePaging) {
  String html = u"<style>p{height:400px}</style>";
  for (int i = 0; i < 10; ++i) html += u"<p>x</p>";
  Load(html);
  std::vector<Integer> asked;
  // The handler gets the index of the page just opened and answers whether to go on. It says yes
  // for page 0 and no for page 1, so it is not asked about a page 2 although content is left.
  Doc->OnNewPage = [&](TObject*, Integer Page) {
    asked.push_back(Page);
    return Page < 1;
  };
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(asked, (std::vector<Integer>{0, 1}));
  EXPECT_EQ(Canvas().PageCount(), 2) << "the page opened before the question stays";
}

TEST_F(Paging, ThePageLimitEndsContentThatNeverFits) {
  struct TCase {
    const char* Name;
    Integer Limit;
    Integer Pages;
  };
  // A forced break after every block would give far more pages than either limit, so the page
  // count shows the limit alone. A limit of 0 is taken as 1: the run still gives one page.
  const TCase cases[] = {{"the limit", 3, 3}, {"below one counts as one", 0, 1}};
  String html = u"<style>p{height:300px;page-break-after:always}</style>";
  for (int i = 0; i < 20; ++i) html += u"<p>x</p>";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(html);
    // Load has just made a new document, so the limit has to be set here for each case and not
    // once before the loop.
    Doc->PageLimit = c.Limit;
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(Canvas().PageCount(), c.Pages);
  }
}

TEST_F(Paging, AnUnbreakableBlockTallerThanThePageEnds) {
  Load(u"<div style='height:5000px;page-break-inside:avoid'><img style='width:10px;height:4000px'></div>"
       u"<table><tr><td style='height:3000px'>cell</td></tr></table>");
  // The contents are taller than a page of about 1123 px and may not be split or are hard to
  // split, so a run that keeps moving them to the next page would not end by itself. The limit
  // bounds the run, and the test asks only that it stops with between 1 and 50 pages.
  Doc->PageLimit = 50;
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_GE(Canvas().PageCount(), 1);
  EXPECT_LE(Canvas().PageCount(), 50);
}

TEST_F(Paging, FitInOnePageShrinksTheZoomDownToAHalf) {
  struct TCase {
    const char* Name;
    Integer Blocks;
    Boolean Shrunk, Floor;
  };
  // Lines of 120 px on 1093 usable px: two lines need 240 and stay at full size; ten need 1200 and
  // call for a little shrinking; sixty need 7200, which would take a zoom of about 0.15, so the
  // lower limit near a half stops it.
  const TCase cases[] = {
      {"fits already", 2, false, false},
      {"a little too tall", 10, true, false},
      {"far too tall stops at a half", 60, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    String html = u"<style>body{margin:0} p{margin:0;font-size:100px}</style>";
    for (Integer i = 0; i < c.Blocks; ++i) html += u"<p>line</p>";
    Load(html);
    Doc->GeneratePagesForPrint(0, 0, true, 0);
    EXPECT_TRUE(Doc->FitInOnePage);
    if (!c.Shrunk) EXPECT_FLOAT_EQ(Doc->FZoom, 1);
    if (c.Shrunk) EXPECT_LT(Doc->FZoom, 1);
    // The zoom may come to rest a little below a half, so the floor is checked as a band: at most
    // 0.5 here and above 0.45 below.
    if (c.Floor) EXPECT_LE(Doc->FZoom, 0.5f);
    if (!c.Shrunk) EXPECT_EQ(Canvas().PageCount(), 1);
    EXPECT_GT(Doc->FZoom, 0.45f);
  }
}

TEST_F(Paging, ContentThatFillsOnePageStaysOnOnePageWhenFitted) {
  // Nine lines of 120 px fill a page of 1123 - 30 px: fitting finds nothing to shrink and pages as without it.
  String html = u"<style>body{margin:0} p{margin:0;font-size:100px}</style>";
  for (int i = 0; i < 9; ++i) html += u"<p>para" + IntToStr(Int64(i)) + u"</p>";
  // 9 * 120 = 1080 px leaves 13 px of the page free. The same expectations hold with and without
  // fitting, so measuring for the fit must leave no trace in the zoom, the page count or the page
  // height.
  for (const Boolean fit : {false, true}) {
    SCOPED_TRACE(fit ? "fitted" : "not fitted");
    Load(html);
    Doc->GeneratePagesForPrint(0, 0, fit, 0);
    EXPECT_FLOAT_EQ(Doc->FZoom, 1);
    EXPECT_EQ(Canvas().PageCount(), 1);
    EXPECT_EQ(PageWith("para8"), 0);
    // Fitting lays the document out unpaged before the pages are made; the height has to be back
    // at that of 297 mm afterwards, or the lines would break at the wrong place.
    EXPECT_FLOAT_EQ(Doc->PageHeightPixels, static_cast<Single>(PixelsForMM(297, 96)));
  }
}

TEST_F(Paging, ThePageCountIsWrittenIntoRecordedText) {
  String html = u"<style>p{margin:0} .big{font-size:100px}</style><p>total $$|$#</p>";
  for (int i = 0; i < 10; ++i) html += u"<p class=big>x</p>";
  Load(html);
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(Canvas().PageCount(), 2);
  // The number of pages is known only when the run has ended, so the marker is recorded as a text
  // of its own and replaced afterwards, on page 0 as well. The first ten characters are "total",
  // the count 2 and the first big line, joined by bars.
  EXPECT_EQ(PageText(0).substr(0, 10), "total|2|x|") << PageText(0);
  EXPECT_EQ(PageWith("$$|$#"), -1);
}

TEST_F(Paging, PageBottomIsThePageLessItsMarginsWhenPaged) {
  Load(u"<style>html{margin:0}</style><p>x</p>");
  Doc->CalcSize(800, 600);
  // Taken while the document is still unpaged, where the bottom is the top edge plus the top
  // spacing and the inner height. The paged check below needs this value to work out the spacing
  // under the content.
  const Single screen = Doc->PageBottom();
  EXPECT_FLOAT_EQ(screen, Doc->OuterRect.Top + Doc->TopDelta() + Doc->InnerHeight);
  Doc->Paged = true;
  Doc->PageHeightPixels = 1000;
  // Top 40 and bottom 60 come off the page height of 1000, which leaves 900; the document's own
  // spacing below its content is taken off as well. The side margins of 15 play no part.
  Doc->PageMargins = THtPageMargins{40, 15, 60, 15};
  Doc->FDocOffsetY = 0;
  EXPECT_FLOAT_EQ(Doc->PageBottom(), 1000 - 40 - 60 - (Doc->OuterRect.Bottom - screen));
}

TEST_F(Paging, LastPageHeightIsTheBodysLastLineBelowTheTopMargin) {
  Load(u"<style>body{margin:0} p{margin:0;height:50px}</style><p>a</p><p>b</p>");
  Doc->CalcSize(800, 600);
  Doc->PageMargins.Top = 20;
  // Two paragraphs of 50 px end at 100, and the top margin of 20 is added, giving 120. An empty
  // body has no last line, so the second part of the test is left with the margin alone.
  EXPECT_FLOAT_EQ(Doc->LastPageHeight(), 120);
  Load(u"<style>body{margin:0}</style>");
  Doc->CalcSize(800, 600);
  Doc->PageMargins.Top = 20;
  EXPECT_FLOAT_EQ(Doc->LastPageHeight(), 20);
}

// ---- Long documents -------------------------------------------------------------------------------------------------

TEST_F(Paging, ManyPagesPrintEveryLineOnceInOrder) {
  // Lines of words with trailing blanks, inline blocks and floats, over many pages: what the pages before left
  // marked or hung never makes a box print twice or go missing, and the boxes come in order.
  String html = u"<style>body{margin:0} p{margin:0;font-size:40px} span{display:inline-block}"
                u" i{float:right;font-size:10px}</style>";
  for (int i = 0; i < 120; ++i) {
    const String n = IntToStr(Int64(i));
    // Each kind of box has its own letter before the number, so a record tells which paragraph it
    // belongs to and whether it is a word, an inline block or a float.
    html += u"<p>w" + n + u" <span>s" + n + u"</span> x" + n + u" ";
    if (i % 7 == 0) html += u"<i>f" + n + u"</i>";
    html += u"</p>";
  }
  Load(html);
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_GT(Canvas().PageCount(), 3);
  // The pages each text record stands on.
  const auto pagesOf = [&](const std::string& Text) {
    std::vector<Integer> pages;
    for (Integer k = 0; k < Canvas().PageCount(); ++k) {
      // The bars added at both ends let the first and last record match like the others, and make
      // "s1" differ from "s12". The search goes on one character after a hit, not behind it,
      // because the closing bar of one record is the opening bar of the next. A text found twice
      // on a page lists that page twice.
      const std::string records = "|" + PageText(k) + "|";
      for (size_t at = records.find("|" + Text + "|"); at != std::string::npos;
           at = records.find("|" + Text + "|", at + 1))
        pages.push_back(k);
    }
    return pages;
  };
  Integer last = 0;
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    const std::vector<Integer> box = pagesOf("s" + n);
    // The inline blocks carry the order check, since each is recorded under one text. The
    // assertion also guards the use of box[0] below.
    ASSERT_EQ(box.size(), 1u) << "printed once";
    EXPECT_GE(box[0], last) << "in order";
    EXPECT_FALSE(pagesOf("w" + n).empty());
    EXPECT_FALSE(pagesOf("x" + n).empty());
    if (i % 7 == 0) EXPECT_EQ(pagesOf("f" + n).size(), 1u);
    last = box[0];
  }
}

TEST_F(Paging, TableRowsSplitOverPagesPrintOnceInOrder) {
  // Rows of cells with padding and borders: where a page ends, the row that no longer fits goes whole to the next
  // page; none is counted as printed on a page that shows nothing of it.
  const char16_t* cellStyles[] = {u"td{border:1px solid #000;padding:4px;font-size:26px}",
                                  u"td{padding:0;font-size:30px}", u"td{border:3px solid #000;padding:9px}"};
  for (const char16_t* cellStyle : cellStyles) {
    SCOPED_TRACE(Utf16ToUtf8(cellStyle));
    String html = String(u"<style>body{margin:0}") + cellStyle + u"</style><p>before</p><table>";
    // Row numbers are unique within the table, so a row can be found by its first cell. The
    // paragraphs before and after make the table start below the top of a page and be followed by
    // more content.
    for (int r = 0; r < 90; ++r) html += u"<tr><td>r" + IntToStr(Int64(r)) + u"</td><td>x</td></tr>";
    Load(html + u"</table><p>after</p>");
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_GT(Canvas().PageCount(), 2);
    Integer last = 0;
    for (int r = 0; r < 90; ++r) {
      SCOPED_TRACE(r);
      std::vector<Integer> pages;
      for (Integer k = 0; k < Canvas().PageCount(); ++k) {
        const std::string records = "|" + PageText(k) + "|";
        // Bars on both sides keep "r1" from matching "r12". A page is entered once if the row
        // stands on it, so a list of one page means the row was neither split over a break,
        // repeated on the next page nor lost.
        if (records.find("|r" + std::to_string(r) + "|") != std::string::npos) pages.push_back(k);
      }
      ASSERT_EQ(pages.size(), 1u) << "printed once";
      // Pages may repeat from row to row but must not go down.
      EXPECT_GE(pages[0], last) << "in order";
      last = pages[0];
    }
  }
}

// A document whose pages each start in the middle of something the page before left half done: a float hanging
// over the break, a table whose rows go on over several pages, blocks forced onto new pages before and after them,
// sized images, a section turning the page, bordered and coloured boxes and text spanning page ends.
String MixedPagesHtml() {
  // The recorded pages in EveryPageRecordsWhatItAlwaysRecorded depend on this markup to the last
  // pixel. Changing a style, a count or one of the remainders below changes their hashes and
  // texts.
  String html = u"<style>body{margin:0} p{margin:0 0 6px;font-size:30px} .f{float:left;width:120px;height:260px;"
                u"background:#c00} .b{page-break-before:always;border:3px solid #00f} .a{page-break-after:always;"
                u"background:#0c0} td{border:1px solid #000;padding:4px;font-size:26px} img{width:60px;height:90px}"
                u"</style>";
  for (int i = 0; i < 60; ++i) {
    const String n = IntToStr(Int64(i));
    // The remainders differ so that the features fall on different lines and sometimes together:
    // floats come at 4, 13, 22 and so on, forced breaks before at 6, 19, 32, 45 and 58, breaks
    // after at 10, 27 and 44. At 58 a float, a forced break and an image meet, which is why
    // "float58" stands alone on its page.
    if (i % 9 == 4) html += u"<div class=f>float" + n + u"</div>";
    if (i % 13 == 6) html += u"<div class=b>before" + n + u"</div>";
    if (i % 17 == 10) html += u"<div class=a>after" + n + u"</div>";
    if (i % 11 == 3) html += u"<img alt=img" + n + u">";
    html += u"<p>line" + n + u" w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w</p>";
    if (i == 20 || i == 45) {
      html += u"<table>";
      for (int r = 0; r < 40; ++r) {
        const String k = IntToStr(Int64(r));
        html += u"<tr><td>r" + k + u"a</td><td>r" + k + u"b " + n + u"</td></tr>";
      }
      html += u"</table>";
    }
    if (i == 30) html += u"<doc-section size='A4 landscape'></doc-section>";
  }
  return html;
}

// Notes kept at the bottom of their pages (one on the first page) under a running heading with the page count.
String FootNotePagesHtml() {
  String html = u"<style>body{margin:0} p{margin:0;font-size:60px} .n{float:footnote;font-size:14px}"
                u" #h{position:running(heading);height:50px}</style><div id=h>head $$|$#</div>";
  for (int i = 0; i < 40; ++i) {
    const String n = IntToStr(Int64(i));
    html += u"<p>line" + n + (i % 6 == 1 ? u"<span class=n>note" + n + u"</span>" : String()) + u"</p>";
  }
  return html;
}

// Paragraphs under Css, with a bold word, a positioned one (stacked above the others, or not) and a list in between.
String StyledPagesHtml(const String& Css, Boolean Stacked = true) {
  // Css comes after the built-in rules, so at equal specificity it wins over them. Class z falls
  // on paragraphs 3, 10 and 17; with Stacked false it stays positioned but gets no z-index.
  String html = u"<style>body{margin:0} p{margin:0 0 4px;font-size:40px} .z{position:relative;" +
                String(Stacked ? u"z-index:3;" : u"") + u"background:#0c0}" + Css + u"</style>";
  for (int i = 0; i < 24; ++i) {
    const String n = IntToStr(Int64(i));
    html += u"<p id=p" + n + (i % 7 == 3 ? u" class=z" : u"") + u">line" + n + u" <b>w</b></p>";
    if (i % 9 == 4) html += u"<ul><li>item" + n + u"</ul><p class=s>screen" + n + u"</p>";
  }
  return html;
}

TEST_F(Paging, EveryPageRecordsWhatItAlwaysRecorded) {
  // Each page's recording (as bytes, so every position, colour and font counts) and its texts, as the paging run
  // recorded them before it kept more from one page to the next: whatever a page takes over from the pages before
  // or from the run's start (where to start, what is laid out, styled, marked or registered already) must neither
  // lose, repeat nor move anything. (The empty fourth page is how the run pages the mixed document.)
  struct TPage {
    Single WidthMM, HeightMM;
    UInt64 Hash;
    const char* Texts;
  };
  struct TCase {
    const char* Name;
    String Html;
    std::vector<TPage> Pages;
    // What changes between the parse and the printing, if anything.
    std::function<void(THtDocument&)> Change = nullptr;
  };
  // Some hashes are equal on purpose of the content: the last page is the same for the alike rules
  // and for the layout on screen first, since the third paragraph, which alone differs in colour,
  // is on page 0. Taking the z-index away leaves both pages with the same hashes. After an
  // intended change of drawing, such pairs should still agree with each other.
  const TCase cases[] = {
      {"floats, split tables, forced breaks, images, a section", MixedPagesHtml(), {
          {297, 210, 2983414504956482687ull, "line0|line1|line2|line3|float4|line4|line5"},
          {297, 210, 4923089539361971142ull, "before6|line6|line7|line8|line9|after10"},
          {297, 210, 6360735995414898246ull, "line10|line11|line12|float13|line13|line14|line15|line16|line17|line18"},
          {297, 210, 4945071790675173795ull, ""},
          {297, 210, 1784962915335109927ull, "before19|line19|line20|r0a|r0b|20|r1a|r1b|20|r2a|r2b|20|r3a|r3b|20|r4a|r4b|20|r5a|r5b|20|r6a|r6b|20|r7a|r7b|20|r8a|r8b|20|r9a|r9b|20|r10a|r10b|20|r11a|r11b|20|r12a|r12b|20"},
          {297, 210, 15427488655644535361ull, "r13a|r13b|20|r14a|r14b|20|r15a|r15b|20|r16a|r16b|20|r17a|r17b|20|r18a|r18b|20|r19a|r19b|20|r20a|r20b|20|r21a|r21b|20|r22a|r22b|20|r23a|r23b|20|r24a|r24b|20|r25a|r25b|20|r26a|r26b|20|r27a|r27b|20|r28a|r28b|20|r29a|r29b|20"},
          {297, 210, 5850110409030700686ull, "r30a|r30b|20|r31a|r31b|20|r32a|r32b|20|r33a|r33b|20|r34a|r34b|20|r35a|r35b|20|r36a|r36b|20|r37a|r37b|20|r38a|r38b|20|r39a|r39b|20|line21"},
          {297, 210, 4025392570468504870ull, "float22|line22|line23|line24|line25|line26|after27"},
          {297, 210, 18396834565101554286ull, "line27|line28|line29|line30|float31|line31"},
          {297, 210, 15069207800255438019ull, "before32|line32|line33|line34|line35|line36|line37|line38|line39"},
          {297, 210, 1523794078280336063ull, "float40|line40|line41|line42|line43|after44"},
          {297, 210, 11767251264411374415ull, "line44"},
          {297, 210, 12557248212419899835ull, "before45|line45|r0a|r0b|45|r1a|r1b|45|r2a|r2b|45|r3a|r3b|45|r4a|r4b|45|r5a|r5b|45|r6a|r6b|45|r7a|r7b|45|r8a|r8b|45|r9a|r9b|45|r10a|r10b|45|r11a|r11b|45|r12a|r12b|45|r13a|r13b|45|r14a|r14b|45"},
          {297, 210, 6424116649649246832ull, "r15a|r15b|45|r16a|r16b|45|r17a|r17b|45|r18a|r18b|45|r19a|r19b|45|r20a|r20b|45|r21a|r21b|45|r22a|r22b|45|r23a|r23b|45|r24a|r24b|45|r25a|r25b|45|r26a|r26b|45|r27a|r27b|45|r28a|r28b|45|r29a|r29b|45|r30a|r30b|45|r31a|r31b|45"},
          {297, 210, 18427584896722526229ull, "r32a|r32b|45|r33a|r33b|45|r34a|r34b|45|r35a|r35b|45|r36a|r36b|45|r37a|r37b|45|r38a|r38b|45|r39a|r39b|45|line46|line47|line48"},
          {297, 210, 4751680547880597555ull, "float49|line49|line50|line51|line52|line53|line54|line55|line56|line57"},
          {297, 210, 5771168027840508705ull, "float58"},
          {297, 210, 6910597490072763726ull, "before58|line58|line59"},
       }},
      {"footnotes and a running heading", FootNotePagesHtml(), {
          {210, 297, 18045998558909911570ull, "1|note1|2|note7|3|note13|head|3|line0|line1|1|line2|line3|line4|line5|line6|line7|2|line8|line9|line10|line11|line12|line13|3"},
          {210, 297, 7518414573944887275ull, "4|note19|5|note25|head|3|line14|line15|line16|line17|line18|line19|4|line20|line21|line22|line23|line24|line25|5|line26|line27"},
          {210, 297, 10077876465112768247ull, "6|note31|7|note37|head|3|line28|line29|line30|line31|6|line32|line33|line34|line35|line36|line37|7|line38|line39"},
       }},
      {"rules for print and for the screen", StyledPagesHtml(u"@media print{p{color:#c00} .s{display:none}}"
                                                             u" @media screen{p{font-size:10px}}"), {
          {210, 297, 3130598009341820009ull, "line0|line1|line2|line3|line4|item4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|line14|line15|line16|line17|line18"},
          {210, 297, 2493756001408198783ull, "line19|line20|line21|line22|item22|line23"},
       }},
      {"a query on the width", StyledPagesHtml(u"@media (max-width:700px){p{font-size:50px}}"
                                               u" @media (min-width:701px){b{color:#00f}}"), {
          {210, 297, 18265892614494201783ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16"},
          {210, 297, 5700107422833705456ull, "line17|line18|line19|line20|line21|line22|item22|screen22|line23"},
       }},
      {"rules alike for print and the screen", StyledPagesHtml(u"p:nth-child(3){color:#c00} .s{color:#00c}"), {
          {210, 297, 10780158853914151758ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16"},
          {210, 297, 11845757363073935899ull, "line17|line18|line19|line20|line21|line22|item22|screen22|line23"},
       }},
      {"a class given after the parse", StyledPagesHtml(u".x{font-size:70px}"), {
          {210, 297, 3303457285179917217ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15"},
          {210, 297, 7931209712386839282ull, "line16|line17|line18|line19|line20|line21|line22|item22|screen22|line23"},
       }, [](THtDocument& D) { ById(&D, u"p5")->SetAttr(u"class", u"x"); }},
      {"a rule added after the parse", StyledPagesHtml(String()), {
          {210, 297, 7827460242159850253ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8"},
          {210, 297, 8280471014669582064ull, "line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16|line17"},
          {210, 297, 11396483668933100161ull, "line18|line19|line20|line21|line22|item22|screen22|line23"},
       }, [](THtDocument& D) { D.Styles->Parse(u"b{font-size:80px}"); }},
      {"laid out for the screen first", StyledPagesHtml(u".s{color:#00c}"), {
          {210, 297, 868588268272136318ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16"},
          {210, 297, 11845757363073935899ull, "line17|line18|line19|line20|line21|line22|item22|screen22|line23"},
       }, [](THtDocument& D) {
         // Styles and lays out the document at 800 by 600 before printing, so the run starts from
         // boxes and marks made for another width. None of that may show in the recorded pages.
         D.RecalcStyles();
         D.CalcSize(800, 600);
       }},
      {"rules alike, nothing stacked", StyledPagesHtml(u"p:nth-child(3){color:#c00} .s{color:#00c}", false), {
          {210, 297, 10780158853914151758ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16"},
          {210, 297, 11845757363073935899ull, "line17|line18|line19|line20|line21|line22|item22|screen22|line23"},
       }},
      {"nothing stacked, laid out for the screen first", StyledPagesHtml(u".s{color:#00c}", false), {
          {210, 297, 868588268272136318ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16"},
          {210, 297, 11845757363073935899ull, "line17|line18|line19|line20|line21|line22|item22|screen22|line23"},
       }, [](THtDocument& D) {
         // The same preparation without a z-index in the markup; the expected hashes are those of
         // the stacked case.
         D.RecalcStyles();
         D.CalcSize(800, 600);
       }},
      {"form fields", StyledPagesHtml(String()) + u"<input type=text value=abc><select><option>one</select>", {
          {210, 297, 4166679243047435038ull, "line0|line1|line2|line3|line4|item4|screen4|line5|line6|line7|line8|line9|line10|line11|line12|line13|item13|screen13|line14|line15|line16"},
          {210, 297, 1462610953549502297ull, "line17|line18|line19|line20|line21|line22|item22|screen22|line23|abc"},
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Html);
    // Runs after the parse and before the run, so printing has to notice a changed class, an added
    // rule or an earlier layout for itself.
    if (c.Change) c.Change(*Doc);
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    // The page's texts but the filler words.
    const auto Named = [&](Integer Index) {
      std::string out;
      for (size_t from = 0, bar = 0; from <= PageText(Index).size(); from = bar + 1) {
        const std::string all = PageText(Index);
        bar = std::min(all.find('|', from), all.size());
        const std::string word = all.substr(from, bar - from);
        // Drops the repeated "w" of the markup to keep the expected texts short. Those words are
        // still covered, because the hash is taken over the whole recording.
        if (word != "w") out += (out.empty() ? "" : "|") + word;
      }
      return out;
    };
    const auto hashOf = [&](Integer Index) {
      TMemoryStream stream;
      static_cast<THtPageMeta*>(Canvas().Pages(Index))->Meta->SavetoStream(stream);
      UInt64 h = 1469598103934665603ull;
      // Mixes in one byte at a time and multiplies after each, so the order of the bytes counts as
      // well as their values. The unsigned 64-bit product wraps around, which is well defined.
      for (Int64 i = 0; i < stream.Size(); ++i) h = (h ^ stream.Memory()[i]) * 1099511628211ull;
      return h;
    };
    // Builds the recorded pages in the form of the table's rows. The text is shown only when the
    // page count differs, where it tells at a glance which page was added or lost.
    std::string actual;
    for (Integer i = 0; i < Canvas().PageCount(); ++i)
      actual += "    {" + std::to_string(static_cast<int>(Canvas().Pages(i)->WidthMM)) + ", " +
                std::to_string(static_cast<int>(Canvas().Pages(i)->HeightMM)) + ", " + std::to_string(hashOf(i)) +
                "ull, \"" + Named(i) + "\"},\n";
    // Has to stop the test, because the loop below uses the page index on the expected list.
    ASSERT_EQ(Canvas().PageCount(), static_cast<Integer>(c.Pages.size())) << actual;
    for (Integer i = 0; i < Canvas().PageCount(); ++i) {
      SCOPED_TRACE(i);
      const TPage& expected = c.Pages[static_cast<size_t>(i)];
      EXPECT_FLOAT_EQ(Canvas().Pages(i)->WidthMM, expected.WidthMM);
      EXPECT_FLOAT_EQ(Canvas().Pages(i)->HeightMM, expected.HeightMM);
      // The texts are compared apart from the hash: if they agree and the hash does not, the page
      // holds the same words but differs in something else, such as a position, a colour or a
      // font.
      EXPECT_EQ(Named(i), expected.Texts);
      EXPECT_EQ(hashOf(i), expected.Hash) << "page " << i << " draws differently";
    }
  }
}

TEST_F(Paging, PagingWorkGrowsWithTheDocumentNotWithItsPages) {
  // One-line paragraphs: before every page the run marks the tree, clears the marks of what is left and styles the
  // page rule's element. Counted in steps, four times the paragraphs (and pages) cost about four times the work;
  // passing everything not yet printed on every page would cost about sixteen.
  const auto run = [&](int Paragraphs) {
    String html = u"<style>body{margin:0} p{margin:0}</style>";
    for (int i = 0; i < Paragraphs; ++i) html += u"<p>a</p>";
    Load(html);
    // The counter runs on from earlier work, so the cost is the difference between two readings.
    // The first is taken after Load, which keeps the parse out of the count.
    const Int64 before = PagingWorkSteps();
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    return std::pair<Int64, Integer>{PagingWorkSteps() - before, Canvas().PageCount()};
  };
  const auto [small, smallPages] = run(1500);
  const auto [large, largePages] = run(6000);
  // With only a few pages the cost per page would vanish in the rest, and the ratio below would
  // prove little.
  ASSERT_GT(smallPages, 10);
  // One page less than four times is allowed, because the last page of the small run may be only
  // partly filled.
  EXPECT_GE(largePages, 4 * smallPages - 1);
  // Six lies between the factor of about four for work that follows the document and the sixteen
  // for work that passes the rest of the document on every page. Counting steps and not time keeps
  // the result the same on a slow machine.
  EXPECT_LT(static_cast<double>(large) / static_cast<double>(small), 6.0) << small << " -> " << large;
}

TEST_F(Paging, PrintTakesTheScreenStylesOnlyWhereTheyHold) {
  // The print restyle is left out where the screen's styles hold for print; the pages are then exactly those a
  // whole restyle records (the same document printed with what the screen styled with forgotten).
  struct TCase {
    const char* Name;
    String Css, Extra;
    Boolean Hold;
    std::function<void(THtDocument&)> Change = nullptr;
  };
  // Hold is the answer expected from ScreenStylesHoldForPrint. It is true for rules that give the
  // same result for both media, and false where the medium, the width, running elements, notes,
  // form fields, generated content or a change after the parse could make a difference. In both
  // cases the pages must be the same as after a whole restyle.
  const TCase cases[] = {
      {"classes, structure, style attributes", u"p:nth-child(3){color:#c00} .s{color:#00c}",
       u"<p style='font-size:20px'>x</p>", true},
      {"styled and laid out for the screen", u".s{color:#00c}", u"", true,
       [](THtDocument& D) {
         D.RecalcStyles();
         D.CalcSize(800, 600);
       }},
      {"a print rule", u"@media print{.s{display:none}}", u"", false},
      {"a screen rule", u"@media screen{p{font-size:10px}}", u"", false},
      {"a width query", u"@media (max-width:700px){p{font-size:50px}}", u"", false},
      {"elements stacked", u".s{position:relative;z-index:2}", u"", true},
      {"a running heading", u"#h{position:running(heading);height:40px}", u"<div id=h>head</div>", false},
      {"a footnote", u".n{float:footnote;font-size:14px}", u"<p>x<span class=n>note</span></p>", false},
      {"a form field", u"", u"<input type=text value=abc>", false},
      {"a rule on emptiness", u"p:empty{height:90px}", u"<p></p>", false},
      {"generated content", u".s::before{content:'g'}", u"", false},
      {"a transition", u"p{transition:color 1s}", u"", false},
      {"a counter", u"ul{counter-reset:c}", u"", false},
      {"a class given after the parse", u".x{font-size:70px}", u"", false,
       [](THtDocument& D) { ById(&D, u"p5")->SetAttr(u"class", u"x"); }},
      {"a rule added after the parse", u"", u"", false, [](THtDocument& D) { D.Styles->Parse(u"b{font-size:80px}"); }},
      // Lengths in viewport units converted by the style pass, for the viewport of the screen.
      {"font sizes in viewport units", u"b{font-size:4vw} .z{font-size:calc(2vh + 30px)}", u"", false,
       [](THtDocument& D) {
         // The viewport on screen differs from the page, so lengths converted for it cannot be
         // kept: at 500 by 400 px, 4vw is 20 px and calc(2vh + 30px) is 38 px, while the page of
         // 210 mm is about 794 px wide and gives about 32 px for 4vw.
         D.RecalcStyles();
         D.CalcSize(500, 400);
       }},
      {"a border in viewport units", u".z{border:1vw solid red}", u"", false,
       [](THtDocument& D) { D.CalcSize(500, 400); }},
      {"a paragraph taken away after the parse", u"p:last-child{font-size:90px}", u"", false,
       [](THtDocument& D) {
         // p23 is the last paragraph of the markup. Once it is gone, the paragraph "screen22" is
         // the last child of the body and p:last-child matches it, though it was not the last
         // child at the parse.
         TElement* last = ById(&D, u"p23");
         last->Parent()->DeleteChild(last);
       }},
  };
  const auto pages = [&](const TCase& c, Boolean Forget) {
    Load(StyledPagesHtml(c.Css) + c.Extra);
    if (c.Change) c.Change(*Doc);
    // Without the record of what the screen styled with, the question below is answered with no
    // and the run restyles everything, which gives the pages to compare with.
    if (Forget) Doc->FStyledWith.clear();
    // Asked before the run, since paging restyles the document and changes what the answer is
    // based on. The answer goes first into the result, followed by the bytes of each page.
    const Boolean hold = Doc->ScreenStylesHoldForPrint();
    Doc->GeneratePagesForPrint(0, 0, false, 0);
    std::vector<std::string> out{hold ? "hold" : "restyled"};
    for (Integer i = 0; i < Canvas().PageCount(); ++i) {
      TMemoryStream stream;
      static_cast<THtPageMeta*>(Canvas().Pages(i))->Meta->SavetoStream(stream);
      // The length is given explicitly because a recording is binary and may hold zero bytes,
      // which would otherwise cut the string short.
      out.emplace_back(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    }
    return out;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> taken = pages(c, false), restyled = pages(c, true);
    EXPECT_EQ(taken[0], c.Hold ? "hold" : "restyled");
    EXPECT_EQ(restyled[0], "restyled");
    // Takes the answer off the front of both lists. It differs between the two runs wherever the
    // screen styles hold, and would make equal pages look different.
    taken.erase(taken.begin());
    restyled.erase(restyled.begin());
    // More than one page is needed for the comparison to cover what one page hands on to the next.
    EXPECT_GT(taken.size(), 1u);
    // Compared as a plain truth value, so a failure does not print the binary recordings.
    EXPECT_TRUE(taken == restyled) << "the pages differ";
  }
}

TEST_F(Paging, FittingInOnePageZoomsAsAfterThePrintRestyle) {
  // Fitting in one page lays the document out unpaged between the print styles and the pages: a body that shrinks
  // to its content is measured as after a whole print restyle, whether or not the screen's styles would hold.
  String words;
  // Enough words to make the paragraph wider than a page when it is not wrapped, so the width of a
  // body that shrinks to its content depends on how it is measured.
  for (int i = 0; i < 30; ++i) words += u"long words ";
  const String html = u"<style>body{display:inline-block}</style><p>" + words + u"</p>";
  const auto print = [&](Boolean Forget) {
    Load(html);
    if (Forget) Doc->FStyledWith.clear();
    Doc->GeneratePagesForPrint(0, 0, true, 0);
    // The zoom goes first as text with six decimals, followed by the bytes of each page.
    std::vector<std::string> out{std::to_string(Doc->FZoom)};
    for (Integer i = 0; i < Canvas().PageCount(); ++i) {
      TMemoryStream stream;
      static_cast<THtPageMeta*>(Canvas().Pages(i))->Meta->SavetoStream(stream);
      out.emplace_back(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    }
    return out;
  };
  const std::vector<std::string> taken = print(false), restyled = print(true);
  // A zoom below 1 shows that fitting really shrank the document; at 1 the two runs would agree
  // without testing the measurement.
  EXPECT_LT(std::stof(restyled[0]), 1.0f);
  // Checked apart from the pages, so a failure shows both zoom values in readable form before the
  // comparison of the recordings.
  EXPECT_EQ(taken[0], restyled[0]);
  EXPECT_TRUE(taken == restyled) << "the pages differ";
}

}  // namespace
}  // namespace ht
