// Row layout of tables on the test canvas: cells placed on the column grid, row heights from the tallest cell and
// the declared height, row-spanning cells sharing their shortfall out, a declared table height growing the rows,
// the stacking with the vertical spacing, the flow rectangles, and the paged window of rows.
//
// Columns are declared by "col" widths and the cells' content is smaller, so every column is exactly as wide as
// declared and the numbers below depend on the rows only.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/tables/table_columns.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> LaidOut(const String& Html, Integer Width = 800, Integer Height = 600) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  doc->CalcSize(Width, Height);
  return doc;
}

std::string Rect(const TRectF& R) {
  return std::to_string(static_cast<int>(R.Left)) + " " + std::to_string(static_cast<int>(R.Top)) + " " +
         std::to_string(static_cast<int>(R.Right)) + " " + std::to_string(static_cast<int>(R.Bottom));
}

// A cell content of a given height in pixels.
String Box(int H) { return u"<div style='height:" + IntToStr(H) + u"px'></div>"; }

String Cols(int N, int W = 100) {
  String s;
  for (int i = 0; i < N; ++i) s += u"<col width=" + IntToStr(W) + u">";
  return s;
}

TEST(TableLayout, CellsStandOnTheColumnGridAndRowsTakeTheTallestCell) {
  auto doc = LaidOut(u"<table id=t cellpadding=0>" + Cols(3) + u"<tr id=r0><td id=a>" + Box(30) +
                     u"</td> <td id=b colspan=2>" + Box(45) + u"</td></tr><tr id=r1><td id=c>" + Box(10) +
                     u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->InnerWidth, 308);
  struct Case {
    const char16_t* Id;
    Single X, W, H;
  };
  const Case cells[] = {{u"a", 2, 100, 45}, {u"b", 104, 202, 45}, {u"c", 2, 100, 10}};
  for (const Case& c : cells) {
    SCOPED_TRACE(Utf16ToUtf8(c.Id));
    TElement* e = ById(doc.get(), c.Id);
    EXPECT_EQ(e->OuterRect.Left, c.X);
    EXPECT_EQ(e->CalcWidth(), c.W);
    EXPECT_EQ(e->CalcHeight(), c.H);
    EXPECT_EQ(e->OuterRect.Top, 0);
  }
  TElement* r0 = ById(doc.get(), u"r0");
  TElement* r1 = ById(doc.get(), u"r1");
  EXPECT_EQ(r0->OuterRect.Top, 2);
  EXPECT_EQ(r0->CalcHeight(), 45);
  EXPECT_EQ(r0->CalcWidth(), 308);
  EXPECT_EQ(r1->OuterRect.Top, 49);
  EXPECT_EQ(r1->CalcHeight(), 10);
  EXPECT_EQ(t->InnerHeight, 61);
  EXPECT_EQ(t->RowsHeight(0, 2), 57);
  EXPECT_EQ(t->RowsHeight(1, 5), 10);
  EXPECT_EQ(t->RowsHeight(2, 1), -2);
}

TEST(TableLayout, RowHeightFollowsItsDeclaredLimits) {
  struct Case {
    const char16_t* RowStyle;
    Single Height;
  };
  const Case cases[] = {
      {u"", 20},
      {u"height:80px", 80},
      {u"height:80px;max-height:10px", 80},
      {u"max-height:10px", 20},
      {u"min-height:50px", 50},
      {u"height:5px", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.RowStyle));
    auto doc = LaidOut(u"<table cellpadding=0>" + Cols(1) + u"<tr id=r style='" + c.RowStyle + u"'><td>" + Box(20) +
                       u"</td></tr></table>");
    EXPECT_EQ(ById(doc.get(), u"r")->CalcHeight(), c.Height);
  }
}

TEST(TableLayout, RowSpanShortfallIsSharedOutOverTheRowsItSpans) {
  // 300 needed over three rows of 50 with spacing 2: 300 - 3 x 52 = 144, shares of 48.
  auto doc = LaidOut(u"<table cellpadding=0>" + Cols(2, 50) + u"<tr id=r0><td id=s rowspan=3>" + Box(300) +
                     u"</td><td>" + Box(50) + u"</td></tr><tr id=r1><td>" + Box(50) + u"</td></tr><tr id=r2><td>" +
                     Box(50) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  const Single tops[] = {2, 102, 202};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TElement* r = t->Row(i);
    EXPECT_EQ(r->CalcHeight(), 98);
    EXPECT_EQ(r->OuterRect.Top, tops[i]);
  }
  TElement* s = ById(doc.get(), u"s");
  EXPECT_EQ(s->OuterRect.Top, 0);
  EXPECT_EQ(s->CalcHeight(), 298);
  EXPECT_EQ(static_cast<TTableRow*>(t->Row(0))->MaxRowSpan(), 3);
  EXPECT_EQ(static_cast<TTableRow*>(t->Row(0))->GetSpanHeight(3), 300);
  EXPECT_EQ(static_cast<TTableRow*>(t->Row(0))->GetSpanHeight(2), 0);
  EXPECT_EQ(t->InnerHeight, 302);
}

TEST(TableLayout, SpanSharesRoundHalvesToEven) {
  // 19 missing over two rows: shares of round(9.5) = 10, then the rest of 9.
  auto doc = LaidOut(u"<table cellpadding=0>" + Cols(2, 50) + u"<tr><td rowspan=2>" + Box(43) + u"</td><td>" +
                     Box(10) + u"</td></tr><tr><td>" + Box(10) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  EXPECT_EQ(t->Row(0)->CalcHeight(), 20);
  EXPECT_EQ(t->Row(1)->CalcHeight(), 19);
}

TEST(TableLayout, DeclaredTableHeightGrowsTheAutoRows) {
  // Three rows of 100 with spacing 2 take 3 x 100 + 2 x 2 + 2 x 2 = 308 of 500: each grows by 64.
  auto doc = LaidOut(u"<table cellpadding=0 style='height:500px'>" + Cols(1) + u"<tr><td>" + Box(100) +
                     u"</td></tr><tr><td>" + Box(100) + u"</td></tr><tr><td>" + Box(100) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t->Row(i)->CalcHeight(), 164);
  }
  EXPECT_EQ(t->InnerHeight, 500);
}

TEST(TableLayout, GrowingRowsPrefersRowsWithoutAFixedHeight) {
  auto doc = LaidOut(u"<table cellpadding=0 style='height:400px'>" + Cols(1) +
                     u"<tr style='height:50px'><td>x</td></tr><tr><td>" + Box(50) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  EXPECT_TRUE(t->Row(0)->HeightFixed);
  EXPECT_FALSE(t->Row(1)->HeightFixed);
  EXPECT_EQ(t->Row(0)->CalcHeight(), 50);
  EXPECT_EQ(t->Row(1)->CalcHeight(), 344);
}

TEST(TableLayout, CaptionComesAboveTheRows) {
  auto doc = LaidOut(u"<table cellpadding=0><caption id=c>" + Box(25) + u"</caption>" + Cols(1) +
                     u"<tr id=r><td>" + Box(10) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  EXPECT_EQ(t->Caption, ById(doc.get(), u"c"));
  EXPECT_EQ(ById(doc.get(), u"c")->OuterRect.Top, 0);
  EXPECT_EQ(ById(doc.get(), u"r")->OuterRect.Top, 27);
  EXPECT_EQ(t->InnerHeight, 39);
}

TEST(TableLayout, RowGroupsSpanTheirRowsAndTheFlowCoversTheTable) {
  auto doc = LaidOut(u"<table cellpadding=0>" + Cols(1) + u"<thead id=h><tr><td>" + Box(10) + u"</td></tr></thead>"
                     u"<tbody id=b><tr><td>" + Box(20) + u"</td></tr><tr><td>" + Box(30) + u"</td></tr></tbody></table>");
  TTableElement* t = TableIn(doc.get());
  TElement* b = ById(doc.get(), u"b");
  ASSERT_TRUE(b->SelfFlow);
  EXPECT_EQ(Rect(b->SelfFlow->ContentRect), "0 14 104 66");
  EXPECT_EQ(b->CalcHeight(), 0);
  EXPECT_EQ(t->HeaderHeight(), 10);
  ASSERT_TRUE(t->SelfFlow);
  EXPECT_EQ(Rect(t->SelfFlow->ContentRect), Rect(TRectF{0, 0, t->CalcWidth(), t->CalcHeight()}));

  auto marked = Construct<THtDocument>(THtTestCanvas::ClassRef());
  marked->Options.Include(hoAddRowMarks);
  marked->Parse(u"<table cellpadding=0>" + Cols(1) + u"<tr><td>x</td></tr></table>", heDefault, 0);
  marked->CalcSize(800, 600);
  TTableElement* mt = TableIn(marked.get());
  EXPECT_EQ(Rect(mt->SelfFlow->ContentRect), Rect(TRectF{-10, -10, mt->CalcWidth() + 10, mt->CalcHeight() + 10}));
}

TEST(TableLayout, CellsOutsideTheGridAreHiddenAndTakeNoRoom) {
  auto doc = LaidOut(u"<table cellpadding=0><tr><td colspan=1024>a</td><td colspan=1024>b</td><td id=out>" +
                     Box(500) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  TElement* out = ById(doc.get(), u"out");
  ASSERT_TRUE(out->FirstRun());
  EXPECT_TRUE(out->FirstRun()->Flags.Contains(trfHidden));
  EXPECT_LT(t->Row(0)->CalcHeight(), 500);
}

TEST(TableLayout, ShrinkingRowsScalesOnlyFixedRelativeRows) {
  auto doc = LaidOut(u"<table cellpadding=0>" + Cols(1) + u"<tr><td>" + Box(40) + u"</td></tr><tr><td>" + Box(60) +
                     u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  auto* r0 = static_cast<TTableRow*>(t->Row(0));
  auto* r1 = static_cast<TTableRow*>(t->Row(1));
  // Neither row takes part: nothing changes.
  t->ShrinkRows(0, 1, 50);
  EXPECT_EQ(r0->CalcHeight(), 40);
  r0->HeightFixed = r0->HeightRelative = true;
  r1->HeightFixed = r1->HeightRelative = true;
  t->ShrinkRows(0, 1, 50);
  EXPECT_EQ(r0->CalcHeight(), 20);
  EXPECT_EQ(r1->CalcHeight(), 30);
  // The excess is held to what the rows have.
  t->ShrinkRows(0, 1, 500);
  EXPECT_EQ(r0->CalcHeight(), 0);
}

// Paged layout: the document's paging fields are set here as the paging pass would set them.
class TableLayoutPaged : public ::testing::Test {
 protected:
  void Page(THtDocument* Doc, Single PageHeight, Boolean HasContent) {
    Doc->Paged = true;
    Doc->Page = 0;
    Doc->PageHeightPixels = PageHeight;
    Doc->PageMargins = THtPageMargins();
    Doc->PageHasContent = HasContent;
  }
};

TEST_F(TableLayoutPaged, RowsAvoidBreaksWhenShortOrAskedTo) {
  auto doc = LaidOut(u"<table cellpadding=0>" + Cols(1) + u"<tr><td>" + Box(30) + u"</td></tr><tr><td>" + Box(200) +
                     u"</td></tr><tr style='page-break-inside:avoid'><td>" + Box(200) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  Page(doc.get(), 600, false);
  EXPECT_TRUE(t->RowAvoidsBreak(0));
  EXPECT_FALSE(t->RowAvoidsBreak(1));
  EXPECT_TRUE(t->RowAvoidsBreak(2));
  Page(doc.get(), 150, false);
  EXPECT_FALSE(t->RowAvoidsBreak(2));  // taller than the page: it must break anyway
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The table's paged layout run on its own after an unpaged pass: the page is 600 pixels high, the table starts at
// Top, and rows below 60 pixels avoid breaks.
String Rows(std::initializer_list<int> Heights) {
  String s;
  for (int h : Heights) s += u"<tr><td>" + Box(h) + u"</td></tr>";
  return s;
}

struct TPagedTable {
  std::unique_ptr<THtDocument> Doc;
  TTableElement* T = nullptr;

  TPagedTable(const String& Content, Integer Top, const String& TableStyle = String()) {
    Doc = LaidOut(u"<div style='height:" + IntToStr(Top - 8) + u"px'></div><table cellpadding=0 style='" +
                  TableStyle + u"'>" + Cols(1) + Content + u"</table>");
    T = TableIn(Doc.get());
  }
  // Lays the table out on the first page; the page holds something already when HasContent.
  Boolean Run(Boolean HasContent) {
    Doc->Paged = true;
    Doc->Page = 0;
    Doc->PageHeightPixels = 600;
    Doc->PageMargins = THtPageMargins();
    Doc->PageHasContent = HasContent;
    T->Flags.Exclude(efCompletelyDrawn);
    T->BeforeCalcLayout();
    return T->CalcLayout();
  }
};

TEST(TableLayoutPagedWindow, ShortRowThatDoesNotFitWaitsUnlessThePageIsEmpty) {
  for (Boolean hasContent : {true, false}) {
    SCOPED_TRACE(hasContent);
    TPagedTable p(Rows({30}), 580);
    ASSERT_EQ(p.T->OuterRect.Top, 572);
    EXPECT_TRUE(p.Run(hasContent));
    EXPECT_EQ(p.T->LastRow, hasContent ? -1 : 0);
  }
}

TEST(TableLayoutPagedWindow, RowsThatFitAreTheWindowAndTheRestWaits) {
  // Rows of 50 and spacing 2 from y 8: eleven fit above 600, the twelfth would end at 630.
  TPagedTable p(Rows({50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}), 8);
  EXPECT_TRUE(p.Run(false));
  EXPECT_EQ(p.T->FirstRow, 0);
  EXPECT_EQ(p.T->LastRow, 10);
  EXPECT_TRUE(p.T->LastRowComplete);
  EXPECT_FALSE(p.T->Flags.Contains(efCompletelyDrawn));
}

TEST(TableLayoutPagedWindow, TableThatAvoidsBreaksMovesWholeToTheNextPage) {
  TPagedTable p(Rows({200, 200, 200, 200}), 8, u"page-break-inside:avoid");
  EXPECT_FALSE(p.Run(true));
  EXPECT_EQ(p.T->FirstRow, 0);
  EXPECT_EQ(p.T->LastRow, -1);
  TPagedTable free(Rows({200, 200, 200, 200}), 8);
  EXPECT_TRUE(free.Run(true));
  EXPECT_EQ(free.T->LastRow, 2);
}

TEST(TableLayoutPagedWindow, HeaderRowsComeFirstOnThePageAndTheBodyFollows) {
  TPagedTable p(u"<thead>" + Rows({30, 30}) + u"</thead>" + Rows({50, 50}), 8);
  EXPECT_TRUE(p.Run(false));
  EXPECT_TRUE(p.T->HeaderFit);
  EXPECT_TRUE(p.T->HeaderRepeat);
  EXPECT_EQ(p.T->LastHeaderRow, 1);
  EXPECT_EQ(p.T->LastRow, 1);
  const Single tops[] = {2, 34, 66, 118};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.T->Row(i)->OuterRect.Top, tops[i]) << i;
  EXPECT_EQ(p.T->HeaderHeight(), 62);
}

TEST(TableLayoutPagedWindow, GroupThatAvoidsBreaksMovesWholeWhenShorterThanMostOfAPage) {
  // The third and fourth rows form a group that would be split at the page end: it goes to the next page.
  const String content = u"<tbody>" + Rows({200, 200}) + u"</tbody><tbody style='page-break-inside:avoid'>" +
                         Rows({100, 100}) + u"</tbody><tbody>" + Rows({100}) + u"</tbody>";
  TPagedTable p(content, 8);
  EXPECT_TRUE(p.Run(false));
  EXPECT_EQ(p.T->LastRow, 1);
  TPagedTable plain(u"<tbody>" + Rows({200, 200}) + u"</tbody><tbody>" + Rows({100, 100}) + u"</tbody><tbody>" +
                        Rows({100}) + u"</tbody>",
                    8);
  EXPECT_TRUE(plain.Run(false));
  EXPECT_EQ(plain.T->LastRow, 3);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Every row's box and every cell's box and alignment shift, row by row.
std::string Geometry(TTableElement* T) {
  std::string out;
  char buf[96];
  for (Integer i = 0; i < T->RowCount; ++i) {
    TTableRow* r = T->Row(i);
    if (!r) continue;
    std::snprintf(buf, sizeof buf, "r%d %g %g:", static_cast<int>(i), r->OuterRect.Top, r->OuterRect.Bottom);
    out += buf;
    for (Integer k = 0; k < r->Count(); ++k)
      if (TElement* c = AsElement(r->GetNode(k)); c && Is<TTableCell>(c)) {
        std::snprintf(buf, sizeof buf, " %g %g %g %g %g", c->OuterRect.Left, c->OuterRect.Top, c->OuterRect.Right,
                      c->OuterRect.Bottom, c->VDelta);
        out += buf;
      }
    out += "\n";
  }
  std::snprintf(buf, sizeof buf, "h %g", T->InnerHeight);
  return out + buf;
}

// Row spans of many shapes: chains of overlapping spans, spans of 0 and past the last row, spans from a row shown as
// none, header rows after the body, collapsed borders, aligned spanning cells below a caption, and a declared
// height. The geometry is the one the layout gave before rows were stacked during the row walk.
TEST(TableLayout, RowSpansOfManyShapesKeepTheirGeometry) {
  struct Case {
    const char* Name;
    String Html;
    const char* Geometry;
  };
  String chain;
  for (int i = 0; i < 4; ++i)
    chain += u"<tr><td rowspan=2>" + Box(90 + 20 * i) + u"</td><td>" + Box(10) + u"</td></tr>";
  const Case cases[] = {
      {"overlapping chain", u"<table cellpadding=0>" + Cols(2, 50) + chain + u"</table>",
       "r0 2 45: 2 0 52 114 12 54 0 104 43 16.5\n"
       "r1 47 116: 54 0 104 107 -1.5 106 0 106 69 29.5\n"
       "r2 118 154: 2 0 52 188 29 106 0 106 36 13\n"
       "r3 156 306: 54 0 104 150 0 106 0 106 150 70\n"
       "h 308"},
      {"spans of 0 and past the end",
       u"<table cellpadding=0>" + Cols(2, 50) + u"<tr><td rowspan=0>" + Box(80) + u"</td><td>" + Box(10) +
           u"</td></tr><tr><td>" + Box(10) + u"</td></tr><tr><td rowspan=9>" + Box(120) + u"</td><td>" + Box(10) +
           u"</td></tr><tr><td>" + Box(10) + u"</td></tr></table>",
       "r0 2 82: 2 0 52 80 0 54 0 104 80 35\n"
       "r1 84 94: 2 0 52 10 0\n"
       "r2 96 154: 2 0 52 118 -1 54 0 104 58 24\n"
       "r3 156 214: 54 0 104 58 24\n"
       "h 216"},
      {"a span from a row shown as none",
       u"<table cellpadding=0>" + Cols(2, 50) + u"<tr><td>" + Box(20) + u"</td><td>" + Box(20) +
           u"</td></tr><tr style='display:none'><td rowspan=3>" + Box(200) + u"</td><td>" + Box(5) +
           u"</td></tr><tr><td>" + Box(30) + u"</td><td>" + Box(30) + u"</td></tr><tr><td rowspan=2>" + Box(100) +
           u"</td><td>" + Box(10) + u"</td></tr><tr><td>" + Box(10) + u"</td></tr></table>",
       "r0 2 22: 2 0 52 20 0 54 0 104 20 0\n"
       "r1 24 54: 2 0 52 30 0 54 0 104 30 0\n"
       "r2 56 104: 2 0 52 98 -1 54 0 104 48 19\n"
       "r3 106 154: 54 0 104 48 19\n"
       "h 156"},
      {"header rows after the body",
       u"<table cellpadding=0>" + Cols(3, 50) + u"<tbody><tr><td rowspan=3 colspan=2>" + Box(150) + u"</td><td>" +
           Box(10) + u"</td></tr><tr><td>" + Box(10) + u"</td></tr></tbody><thead><tr><th rowspan=2>" + Box(60) +
           u"</th><th colspan=2>" + Box(10) + u"</th></tr><tr><th>" + Box(10) + u"</th><th>" + Box(10) +
           u"</th></tr></thead><tr><td>" + Box(10) + u"</td><td>" + Box(10) + u"</td><td>" + Box(10) +
           u"</td></tr></table>",
       "r0 2 30: 2 0 52 58 -1 54 0 156 28 9\n"
       "r1 32 60: 54 0 104 28 9 106 0 156 28 9\n"
       "r2 62 110: 2 0 104 148 -1 106 0 156 48 19\n"
       "r3 112 160: 106 0 156 48 19\n"
       "r4 162 210: 106 0 156 48 19 158 0 158 48 19 160 0 160 48 19\n"
       "h 212"},
      {"collapsed borders and a span inside a longer one",
       u"<table border=3 cellpadding=0 style='border-collapse:collapse'>" + Cols(3, 50) + u"<tr><td rowspan=3>" +
           Box(130) + u"</td><td rowspan=2>" + Box(70) + u"</td><td>" + Box(5) + u"</td></tr><tr><td>" + Box(5) +
           u"</td></tr><tr><td>" + Box(5) + u"</td><td>" + Box(5) + u"</td></tr></table>",
       "r0 1.5 55.5: -3 -4.5 51.5 136 2.25 48.5 -4.5 101.5 109.5 19 98.5 -4.5 153 55.5 24.5\n"
       "r1 55.5 109.5: 97 -1.5 153 55.5 23\n"
       "r2 109.5 134.5: 47 -1.5 101.5 28 9.25 98.5 -1.5 153 28 9.25\n"
       "h 134.5"},
      {"aligned spanning cells below a caption",
       u"<table cellpadding=0><caption>" + Box(15) + u"</caption>" + Cols(3, 50) +
           u"<tr><td rowspan=2 valign=bottom>" + Box(10) + u"</td><td>" + Box(50) +
           u"</td><td rowspan=2 style='vertical-align:middle'>" + Box(20) + u"</td></tr><tr><td>" + Box(50) +
           u"</td></tr></table>",
       "r0 17 67: 2 0 52 102 92 54 0 104 50 0 106 0 156 102 41\n"
       "r1 69 119: 54 0 104 50 0\n"
       "h 121"},
      {"a declared height", u"<table cellpadding=0 style='height:500px'>" + Cols(2, 50) + chain + u"</table>",
       "r0 2 93: 2 0 52 210 60 54 0 104 91 40.5\n"
       "r1 95 212: 54 0 104 203 46.5 106 0 106 117 53.5\n"
       "r2 214 298: 2 0 52 284 77 106 0 106 84 37\n"
       "r3 300 498: 54 0 104 198 24 106 0 106 198 94\n"
       "h 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(c.Html);
    TTableElement* t = TableIn(doc.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(Geometry(t), c.Geometry);
    // A second pass at another width finds the same rows.
    doc->CalcSize(801, 600);
    EXPECT_EQ(Geometry(t), c.Geometry);
  }
}

TEST(TableLayout, CollapsedBordersShareTheEdgesAndTheLastCellReachesTheTablesBorder) {
  // Spacing goes; a cell reaches half its left border (and the table's, first cell) to the left and half its right
  // border to the right, the last one the smaller of its own and the table's right border.
  auto doc = LaidOut(u"<table cellpadding=0 style='border-collapse:collapse;border:4px solid'>" + Cols(2) +
                     u"<tr><td id=a style='border:2px solid'>" + Box(10) + u"</td><td id=b style='border:6px solid'>" +
                     Box(10) + u"</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  EXPECT_TRUE(t->CollapseBorders);
  EXPECT_EQ(t->HCellSpacing, 0);
  EXPECT_EQ(t->VCellSpacing, 0);
  struct Case {
    const char16_t* Id;
    Single Left, Right;
  };
  const Case cases[] = {{u"a", -3, 101}, {u"b", 97, 204}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Id));
    TElement* e = ById(doc.get(), c.Id);
    EXPECT_EQ(e->OuterRect.Left, c.Left);
    EXPECT_EQ(e->OuterRect.Right, c.Right);
  }
  EXPECT_EQ(static_cast<TTableRow*>(t->Row(0))->MaxTopBorder, 6);
  EXPECT_EQ(t->Row(0)->CalcHeight(), 16);
}

TEST(TableLayout, NotedCaptionAndColumnsFollowTreeEditsOnTheNextPass) {
  // Run under the address sanitizer: a caption or "col" freed by a generic tree edit was still read by the pass.
  struct Case {
    const char* Name;
    const char16_t* Html;
    void (*Edit)(THtDocument*);
    const char16_t* CaptionId;  // nullptr: no caption
    Integer ColDescs;
    Single FirstColumnWidth;
  };
  const Case cases[] = {
      {"caption moved out and freed",
       u"<table id=t><caption id=c>cap</caption><col width=50><tr><td>a</td><td>b</td></tr></table><div id=x></div>",
       [](THtDocument* D) {
         ById(D, u"x")->Add(ById(D, u"c"));
         ById(D, u"x")->SetInnerHTML(u"");
       },
       nullptr, 1, 50},
      {"caption in the header group removed by the group's inner HTML",
       u"<table id=t><thead id=h><caption id=c>cap</caption><tr><td>a</td></tr></thead></table>",
       [](THtDocument* D) { ById(D, u"h")->SetInnerHTML(u"<tr><td>x</td></tr>"); }, nullptr, 0, -1},
      {"caption replaced by another",
       u"<table id=t><caption id=c>cap</caption><tr><td>a</td></tr></table>",
       [](THtDocument* D) { ById(D, u"c")->SetOuterHTML(u"<caption id=d>new</caption>"); }, u"d", 0, -1},
      {"col removed from its group by the group's inner HTML",
       u"<table id=t><colgroup id=g><col width=50><col width=60></colgroup><tr><td>a</td><td>b</td></tr></table>",
       [](THtDocument* D) { ById(D, u"g")->SetInnerHTML(u"<col width=70>"); }, nullptr, 1, 70},
      {"col moved out and freed",
       u"<table id=t><col id=k width=50 span=2><col width=60><tr><td>a</td><td>b</td><td>c</td></tr></table>"
       u"<div id=x></div>",
       [](THtDocument* D) {
         ById(D, u"x")->Add(ById(D, u"k"));
         ById(D, u"x")->SetInnerHTML(u"");
       },
       nullptr, 1, 60},
      {"column group emptied",
       u"<table id=t><caption id=c>cap</caption><colgroup id=g><col width=50></colgroup><tr><td>a</td></tr></table>",
       [](THtDocument* D) { ById(D, u"g")->SetOuterHTML(u""); }, u"c", 0, -1},
      {"col added to a group",
       u"<table id=t><colgroup id=g><col width=50></colgroup><tr><td>a</td><td>b</td></tr></table>",
       [](THtDocument* D) { ById(D, u"g")->AddHTML(u"<col width=80 span=3>"); }, nullptr, 4, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(c.Html);
    c.Edit(doc.get());
    doc->RecalcStyles();
    doc->Recalc();
    auto* t = static_cast<TTableElement*>(ById(doc.get(), u"t"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Caption, c.CaptionId ? ById(doc.get(), c.CaptionId) : nullptr);
    EXPECT_EQ(t->ColDescCount, c.ColDescs);
    ASSERT_EQ(static_cast<Integer>(t->ColDesc.size()), c.ColDescs);
    for (TElement* d : t->ColDesc) EXPECT_TRUE(d->HasAsParent(t));
    if (c.FirstColumnWidth >= 0) EXPECT_EQ(t->ColWidth(0, 1), c.FirstColumnWidth);
    // The table paints after the edit as well.
    static TObject target;
    doc->Draw(&target, TRect{0, 0, 800, 600}, TRect{0, 0, 800, 600}, 0, 0, 0);
  }
}

// Everything the layout gives what the table holds: per element its margin box in document coordinates, inner and
// content sizes and the vertical alignment shift; per flow with blocks its lines and content rectangle; per line
// block its place, size and baseline. (The table's own block is placed by the body's lines, and an empty box may
// keep a flow made for it earlier; neither is the table's doing.)
std::string LayoutDump(THtDocument* Doc) {
  const auto num = [](Single V) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(V));
    return std::string(buf);
  };
  std::string out = "doc w=" + std::to_string(Doc->DocumentWidth) + " h=" + std::to_string(Doc->DocumentHeight) + "\n";
  TElement* table = TableIn(Doc);
  for (TElement* e = table; e; e = e->NextElement()) {
    if (e != table && !e->HasAsParent(table)) continue;
    out += e->IsTextNode() ? "#text '" + Utf16ToUtf8(e->Content()) + "'" : "<" + Utf16ToUtf8(e->Tag()) + ">";
    out += " x=" + num(e->RealLeft() + e->OuterRect.Left) + " y=" + num(e->RealTop() + e->OuterRect.Top) +
           " w=" + num(e->OuterRect.Right - e->OuterRect.Left) + " h=" + num(e->OuterRect.Bottom - e->OuterRect.Top) +
           " iw=" + num(e->InnerWidth) + " ih=" + num(e->InnerHeight) + " cw=" + num(e->ContentWidth) +
           " ch=" + num(e->ContentHeight) + " vd=" + num(e->VDelta) + "\n";
    if (e->SelfFlow && e->SelfFlow->FirstBlock) {
      const TRectF& r = e->SelfFlow->ContentRect;
      out += "  flow lines=" + std::to_string(e->SelfFlow->LineCount()) + " ch=" + num(e->SelfFlow->ContentHeight) +
             " rect=" + num(r.Left) + "," + num(r.Top) + "," + num(r.Right) + "," + num(r.Bottom) + "\n";
    }
    for (Integer i = e == table ? 1 : 0; i < e->LineBlocks->Count(); ++i) {
      const THtLineBlock* b = e->LineBlocks->GetBlock(i);
      out += "  block l=" + num(b->Left) + " t=" + num(b->Top) + " w=" + num(b->LogicalWidth) +
             " h=" + num(b->LogicalHeight) + " a=" + num(b->Ascent) + " line=" + std::to_string(b->Line) +
             (b->Flags.Contains(trfHidden) ? " hidden" : "") + "\n";
    }
  }
  return out;
}

// A table of text, inline and block content, aligned cells, spans and borders.
String EditedTable(const String& Col1Width, const String& CellB2, const String& ExtraRows) {
  return u"<table id=t border=1 cellpadding=3><col id=k width=" + Col1Width + u"><col><col>"
         u"<tr><td>one two three four five six</td><td valign=middle>mid</td><td><b>bold</b> and plain</td></tr>"
         u"<tr><td rowspan=2 valign=bottom>low</td><td id=b2>" + CellB2 + u"</td><td>" + Box(30) + u"</td></tr>"
         u"<tr id=r3><td colspan=2>wide cell with several words in it</td></tr>"
         u"<tr><td>x</td><td style='text-align:right'>right</td><td>y</td></tr>" + ExtraRows +
         u"</table><div id=x></div>";
}

TEST(TableLayout, RelayoutAfterEditsGivesTheLayoutFromScratch) {
  // Cells nothing changed in keep their lines from the pass before and are only moved; every box, flow and block
  // must be as a document laid out from scratch with the edited markup gives them.
  struct Case {
    const char* Name;
    void (*Edit)(THtDocument*);
    Boolean BoxStep;  // the edit needs the style pass and the box step; else the relayout alone follows it
    String Expected;
  };
  const String base = EditedTable(u"80", u"short", u"");
  const Case cases[] = {
      {"nothing changed", [](THtDocument*) {}, false, base},
      {"a cell's text", [](THtDocument* D) { ById(D, u"b2")->SetInnerHTML(u"a much longer text that wraps here"); },
       true, EditedTable(u"80", u"a much longer text that wraps here", u"")},
      {"a row added",
       [](THtDocument* D) { ById(D, u"r3")->Parent()->AddHTML(u"<tr><td>new</td><td>row</td></tr>"); },
       true, EditedTable(u"80", u"short", u"<tr><td>new</td><td>row</td></tr>")},
      {"a row removed",
       [](THtDocument* D) {
         ById(D, u"x")->Add(ById(D, u"r3"));
         ById(D, u"x")->SetInnerHTML(u"");
       },
       true,
       u"<table id=t border=1 cellpadding=3><col id=k width=80><col><col>"
       u"<tr><td>one two three four five six</td><td valign=middle>mid</td><td><b>bold</b> and plain</td></tr>"
       u"<tr><td rowspan=2 valign=bottom>low</td><td id=b2>short</td><td>" + Box(30) + u"</td></tr>"
       u"<tr><td>x</td><td style='text-align:right'>right</td><td>y</td></tr></table><div id=x></div>"},
      {"a column's width", [](THtDocument* D) { ById(D, u"k")->SetAttribute(u"width", u"150"); }, true,
       EditedTable(u"150", u"short", u"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(base);
    doc->RecalcLayout();
    c.Edit(doc.get());
    if (c.BoxStep) {
      doc->RecalcStyles();
      doc->Recalc();
    } else {
      doc->RecalcLayout();
    }
    auto fresh = LaidOut(c.Expected);
    const std::string want = LayoutDump(fresh.get());
    EXPECT_EQ(LayoutDump(doc.get()), want);
    // The passes after it keep what did not change.
    doc->RecalcLayout();
    EXPECT_EQ(LayoutDump(doc.get()), want);
    doc->RecalcLayout();
    EXPECT_EQ(LayoutDump(doc.get()), want);
  }
}

TEST(TableLayout, ColumnResizedByTheUserRelaysOutAsFromScratch) {
  // The resize runs only the relayout: the cells of the other columns keep their lines when their width stays.
  auto doc = LaidOut(EditedTable(u"80", u"short", u""));
  doc->RecalcLayout();
  TTableElement* t = TableIn(doc.get());
  t->Columns->SetColumnWidth(0, 140);
  doc->RecalcLayout();
  const std::string edited = LayoutDump(doc.get());
  auto fresh = LaidOut(t->GetOuterHTML());
  fresh->RecalcLayout();
  EXPECT_EQ(edited, LayoutDump(fresh.get()));
  EXPECT_EQ(ById(doc.get(), u"b2")->OuterRect.Left, ById(fresh.get(), u"b2")->OuterRect.Left);
}

// Tables whose rows are measured as their box steps end: a pass after the first (the columns exist), at another
// width and after edits between passes, gives the layout a document laid out from scratch gives; so do the tables
// whose rows come in another order than the measuring's, or whose border model changes between passes.
TEST(TableLayout, RowsMeasuredAlongTheBoxStepRelayOutAsFromScratch) {
  struct Case {
    const char* Name;
    String Html;
    void (*Edit)(THtDocument*);
    String Expected;  // the markup after the edit (empty: Html)
  };
  const String spans = u"<table id=t border=1 cellpadding=2><tr><td rowspan=2 style='border:5px solid'>a b c d</td><td id=c>x</td></tr>"
                       u"<tr><td colspan=2>wide wide wide</td></tr><tr><td rowspan=0>" + Box(40) +
                       u"</td><td width=60>y</td><td style='width:20%'>z</td></tr></table>";
  const auto none = [](THtDocument*) {};
  const Case cases[] = {
      {"spans and declared widths", spans, none, u""},
      {"a cell's text", spans, [](THtDocument* D) { ById(D, u"c")->SetInnerHTML(u"a longer text in the cell"); },
       u"<table id=t border=1 cellpadding=2><tr><td rowspan=2 style='border:5px solid'>a b c d</td><td id=c>a longer text in the cell</td>"
       u"</tr><tr><td colspan=2>wide wide wide</td></tr><tr><td rowspan=0>" + Box(40) +
           u"</td><td width=60>y</td><td style='width:20%'>z</td></tr></table>"},
      {"a cell's declared width", spans, [](THtDocument* D) { ById(D, u"c")->SetAttribute(u"width", u"90"); },
       u"<table id=t border=1 cellpadding=2><tr><td rowspan=2 style='border:5px solid'>a b c d</td><td id=c width=90>x</td></tr>"
       u"<tr><td colspan=2>wide wide wide</td></tr><tr><td rowspan=0>" + Box(40) +
           u"</td><td width=60>y</td><td style='width:20%'>z</td></tr></table>"},
      {"borders collapsed between passes", spans,
       [](THtDocument* D) { ById(D, u"t")->SetAttribute(u"style", u"border-collapse:collapse"); },
       u"<table id=t border=1 cellpadding=2 style='border-collapse:collapse'><tr><td rowspan=2 style='border:5px solid'>a b c d</td>"
       u"<td id=c>x</td></tr><tr><td colspan=2>wide wide wide</td></tr><tr><td rowspan=0>" + Box(40) +
           u"</td><td width=60>y</td><td style='width:20%'>z</td></tr></table>"},
      {"header rows after the body and a hidden row",
       u"<table border=1><tbody><tr><td>body one</td><td rowspan=2>b</td></tr></tbody><thead><tr><th>head</th>"
       u"<th>h h h h h h</th></tr></thead><tr style='display:none'><td>gone gone gone gone</td></tr><tr><td>last"
       u"</td></tr></table>",
       none, u""},
      {"a row added", spans,
       [](THtDocument* D) { ById(D, u"c")->Parent()->Parent()->AddHTML(u"<tr><td>new row text</td></tr>"); },
       u"<table id=t border=1 cellpadding=2><tr><td rowspan=2 style='border:5px solid'>a b c d</td><td id=c>x</td></tr>"
       u"<tr><td colspan=2>wide wide wide</td></tr><tr><td rowspan=0>" + Box(40) +
           u"</td><td width=60>y</td><td style='width:20%'>z</td></tr><tr><td>new row text</td></tr></table>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(c.Html);
    doc->CalcSize(801, 600);
    c.Edit(doc.get());
    doc->RecalcStyles();
    doc->Recalc();
    doc->CalcSize(700, 600);
    auto fresh = LaidOut(c.Expected.empty() ? c.Html : c.Expected, 700);
    EXPECT_EQ(LayoutDump(doc.get()), LayoutDump(fresh.get()));
  }
  // A table in a cell measures its own rows along its own box step: both tables' rows and cells stand as from
  // scratch. (The inner table's line block takes another baseline in a pass after the first, which is not the
  // measuring's doing: only the boxes are compared.)
  const String nested = u"<table border=1><tr><td rowspan=2><table border=1><tr><td rowspan=2>in</td><td>inner "
                        u"cell</td></tr><tr><td>x</td></tr></table></td><td>outer</td></tr><tr><td>o o o o o o o o"
                        u"</td></tr></table>";
  auto doc = LaidOut(nested);
  doc->CalcSize(801, 600);
  doc->CalcSize(300, 600);
  auto fresh = LaidOut(nested, 300);
  for (auto* d : {doc.get(), fresh.get()}) ASSERT_TRUE(TableIn(d) && TableIn(d)->NextElement());
  TTableElement* outer = TableIn(doc.get());
  TTableElement* freshOuter = TableIn(fresh.get());
  EXPECT_EQ(Geometry(outer), Geometry(freshOuter));
  const auto inner = [](TTableElement* T) {
    for (TElement* e = T->NextElement(); e; e = e->NextElement())
      if (Is<TTableElement>(e)) return static_cast<TTableElement*>(e);
    return static_cast<TTableElement*>(nullptr);
  };
  ASSERT_TRUE(inner(outer) && inner(freshOuter));
  EXPECT_EQ(Geometry(inner(outer)), Geometry(inner(freshOuter)));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Edits of many kinds between passes at changing widths: cells and rows added and removed, spans changed, the border
// model toggled both ways, a column description added, a header added after the body, a footer changed and removed, a
// hidden row shown, an inner table removed, fixed layout switched on and off. Each pass gives what a document laid
// out from scratch with the edited markup gives.
TEST(TableLayout, TablesEditedBetweenPassesAtOtherWidthsRelayOutAsFromScratch) {
  struct Case {
    const char* Name;
    String Html;
    std::function<void(THtDocument*)> Edit;
    String Expected;
  };
  const auto swap = [](String H, const char16_t* What, const char16_t* By) {
    const size_t at = H.find(What);
    EXPECT_NE(at, String::npos) << Utf16ToUtf8(What);
    return at == String::npos ? H : H.replace(at, std::char_traits<char16_t>::length(What), By);
  };
  // An edit giving element Id the attribute Name=Value.
  const auto attr = [](const char16_t* Id, const char16_t* Name, const char16_t* Value) {
    return [=](THtDocument* D) { ById(D, Id)->SetAttribute(Name, Value); };
  };
  const String grid = u"<table id=t border=1><tbody id=b><tr id=r0><td id=a rowspan=2>alpha beta</td><td id=c>x</td>"
                      u"<td>long long long words here</td></tr><tr id=r1><td colspan=2 id=w>wide one</td></tr>"
                      u"<tr id=r2><td>p</td><td id=q>q q</td><td>r</td></tr></tbody></table>";
  const String fixed = u"<table id=t style='table-layout:fixed;width:400px' border=1><tr><td width=50>a</td><td id=c>"
                       u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</td></tr><tr><td>c c c c c c c c c</td><td>d</td></tr></table>";
  const String sections = u"<table id=t border=1><tbody id=b><tr><td>body body</td><td>b2</td></tr></tbody>"
                          u"<tfoot id=f><tr><td>foot foot foot foot foot</td><td>f2</td></tr></tfoot></table>";
  const String nested = u"<table id=t border=1><tr><td id=o>outer cell<table border=1 id=n><tr><td id=i>inner</td>"
                        u"<td>in in in</td></tr></table></td><td>right right</td></tr></table>";
  const String collapsed = u"<table id=t border=1 style='border-collapse:collapse'><tr><td style='border:7px solid'>"
                           u"a</td><td>b b b</td></tr><tr><td>c</td><td style='border-left:3px solid'>d</td></tr></table>";
  const Case cases[] = {
      {"a cell added to a row", grid, [](THtDocument* D) { ById(D, u"r2")->AddHTML(u"<td>added cell text</td>"); },
       swap(grid, u"<td>r</td></tr>", u"<td>r</td><td>added cell text</td></tr>")},
      {"a cell removed", grid, [](THtDocument* D) { ById(D, u"r2")->DeleteChild(ById(D, u"q")); },
       swap(grid, u"<td id=q>q q</td>", u"")},
      {"a colspan changed", grid, attr(u"w", u"colspan", u"1"),
       swap(grid, u"colspan=2 id=w", u"colspan=1 id=w")},
      {"a rowspan changed", grid, attr(u"a", u"rowspan", u"3"),
       swap(grid, u"id=a rowspan=2", u"id=a rowspan=3")},
      {"a row removed", grid, [](THtDocument* D) { ById(D, u"b")->DeleteChild(ById(D, u"r1")); },
       swap(grid, u"<tr id=r1><td colspan=2 id=w>wide one</td></tr>", u"")},
      {"a row inserted first", grid, [](THtDocument* D) { ById(D, u"b")->InsertHTML(u"<tr><td>first first first first first</td></tr>"); },
       swap(grid, u"<tbody id=b>", u"<tbody id=b><tr><td>first first first first first</td></tr>")},
      {"a hidden row shown", swap(grid, u"<tr id=r2>", u"<tr id=r2 style='display:none'>"),
       attr(u"r2", u"style", u""), swap(grid, u"<tr id=r2>", u"<tr id=r2 style=''>")},
      {"a cell's text longer", grid, [](THtDocument* D) { ById(D, u"c")->SetInnerHTML(u"a much longer text now"); },
       swap(grid, u"<td id=c>x</td>", u"<td id=c>a much longer text now</td>")},
      {"borders collapsed", grid, attr(u"t", u"style", u"border-collapse:collapse"),
       swap(grid, u"<table id=t border=1>", u"<table id=t border=1 style='border-collapse:collapse'>")},
      {"borders separated again", collapsed, attr(u"t", u"style", u""),
       swap(collapsed, u"style='border-collapse:collapse'", u"style=''")},
      {"a column description added", grid,
       [](THtDocument* D) { ById(D, u"t")->InsertHTML(u"<col width=200>"); },
       swap(grid, u"<table id=t border=1>", u"<table id=t border=1><col width=200>")},
      {"a header added after the body", grid,
       [](THtDocument* D) { ById(D, u"t")->AddHTML(u"<thead><tr><td>head head head head head head</td></tr></thead>"); },
       swap(grid, u"</tbody></table>", u"</tbody><thead><tr><td>head head head head head head</td></tr></thead></table>")},
      {"a footer's text changed", sections, [](THtDocument* D) { ById(D, u"f")->SetInnerHTML(u"<tr><td>x</td></tr>"); },
       swap(sections, u"<tr><td>foot foot foot foot foot</td><td>f2</td></tr>", u"<tr><td>x</td></tr>")},
      {"the footer removed", sections, [](THtDocument* D) { ById(D, u"t")->DeleteChild(ById(D, u"f")); },
       swap(sections, u"<tfoot id=f><tr><td>foot foot foot foot foot</td><td>f2</td></tr></tfoot>", u"")},
      {"fixed layout switched off", fixed, attr(u"t", u"style", u"width:400px"),
       swap(fixed, u"table-layout:fixed;width:400px", u"width:400px")},
      {"fixed layout switched on", swap(fixed, u"table-layout:fixed;width:400px", u"width:400px"),
       attr(u"t", u"style", u"table-layout:fixed;width:400px"), fixed},
      {"an inner table removed", nested, [](THtDocument* D) { ById(D, u"o")->DeleteChild(ById(D, u"n")); },
       swap(nested, u"<table border=1 id=n><tr><td id=i>inner</td><td>in in in</td></tr></table>", u"")},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.Html);
    doc->CalcSize(801, 600);
    c.Edit(doc.get());
    for (const Integer w : {700, 950, 300, 800}) {
      SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(w));
      doc->RecalcStyles();
      doc->CalcSize(w, 600);
      auto fresh = LaidOut(c.Expected, w);
      EXPECT_EQ(LayoutDump(doc.get()), LayoutDump(fresh.get()));
    }
  }
}

}  // namespace
}  // namespace ht
