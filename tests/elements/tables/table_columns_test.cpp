// Column widths of tables: the span data of a column, the totals and primitives of the column set on columns made
// by hand, and whole tables laid out on the test canvas (distribution, spacing, fixed layout, resizing columns and
// the "col" widths it writes, tables sharing an id).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/text_routines.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "elements/tables/table_columns.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// ---- Columns made by hand --------------------------------------------------------------------------------------

struct TColSpec {
  // Min and Max are the column's minimum and content widths. A Max below Min is raised to Min by
  // MakeColumns.
  Single Min = 0;
  Single Max = 0;
  // While this is true, MakeColumns ignores Declared and Unit.
  Boolean Auto = true;
  Single Declared = 0;          // a pixel or percent width when not auto
  TMeasureUnit Unit = muPX;
};

// Builds a column set without a document or a layout. It therefore has to keep in step by hand
// what the set's methods read: the span entries, the widths, the counters and the flags. A column
// that is neither auto nor percent becomes a fixed one.
TTableColumns MakeColumns(std::vector<TColSpec> Specs) {
  TTableColumns cs(nullptr, static_cast<Integer>(Specs.size()));
  for (size_t i = 0; i < Specs.size(); ++i) {
    TTableColumn& c = cs.Cols[i];
    const TColSpec& s = Specs[i];
    // The entries for a span of one repeat the column's own widths, so calculations over spans and
    // over single columns start from the same numbers.
    c.SetSpanMinWidth(1, s.Min);
    c.SetSpanContentWidth(1, s.Max);
    c.MinWidth = s.Min;
    c.MaxContentWidth = std::max(s.Min, s.Max);
    c.Auto = s.Auto;
    if (s.Auto) {
      // An auto column starts at its full content width, so {20, 45} begins at 45 pixels. The
      // shrinking tests count on this, and tests that grow from the minimum call SetToMinWidths
      // first.
      c.SetPixels(c.MaxContentWidth);
      ++cs.fAutoCount;
    } else {
      c.Width.SetValue(s.Declared);
      // Width.Parent is not set here. A test that reads a percent column in pixels sets it itself,
      // as the one for ShrinkPercentColumns does.
      c.Width.FMUnit = s.Unit;
      if (s.Unit == muPercent) {
        ++cs.fPercentCount;
        // Holds the declared percentages before any scaling: 90 and 60 leave 150 here.
        cs.fPercentSum += s.Declared;
      }
    }
  }
  // Comes last, because the flags have to reflect the Auto, width and unit values set in the loop.
  cs.UpdateFlags();
  return cs;
}

std::vector<Single> Widths(TTableColumns& Cs) {
  std::vector<Single> w;
  for (TTableColumn& c : Cs.Cols) w.push_back(c.Pixels());
  return w;
}

void ExpectWidths(TTableColumns& Cs, std::vector<Single> Expected, Single Tolerance = 0.01f) {
  std::vector<Single> got = Widths(Cs);
  // Guards the indexing below. A failed ASSERT leaves this helper but not the calling test, which
  // goes on with its next step.
  ASSERT_EQ(got.size(), Expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], Expected[i], Tolerance) << "column " << i;
}

// A span of n columns is stored at index n - 1. Setting span 3 first therefore creates three
// entries and fills those for spans 1 and 2 with zeros.
TEST(TableColumn, SpanArraysGrowWithZerosKeepTheLargerValueAndReadZeroPastTheEnd) {
  TTableColumn c;
  c.SetSpanMinWidth(3, 40);
  ASSERT_EQ(c.fSpanMinWidths, (std::vector<Single>{0, 0, 40}));
  c.SetSpanMinWidth(3, 25);  // smaller: kept
  c.SetSpanMinWidth(1, 10);
  EXPECT_EQ(c.fSpanMinWidths, (std::vector<Single>{10, 0, 40}));
  EXPECT_EQ(c.SpanMinWidth(3), 40);
  EXPECT_EQ(c.SpanMinWidth(4), 0);
  EXPECT_EQ(c.SpanMinWidth(0), 0);
  // The declared widths are separate from the minimums: nothing was declared, so this reads 0
  // although the minimums have an entry for span 2.
  EXPECT_EQ(c.SpanWidth(2), 0);
  EXPECT_EQ(c.SpanCount(), 3);
  c.SetSpanMinWidth(0, 99);  // no entry before the first
  EXPECT_EQ(c.fSpanMinWidths.size(), 3u);
}

// A declared width of 0 counts as none. Otherwise the declaration takes the place of the content
// width, and the minimum is applied last: with content 120, minimum 90 and declared 80, the 80
// replaces the 120 and is then raised to 90.
TEST(TableColumn, SpanMaxWidthPrefersADeclaredSpanWidthButNotBelowTheMinimum) {
  struct TCase {
    Single Content, Min, Declared, Expected;
  } cases[] = {
      {120, 30, 0, 120},   // nothing declared: the content
      {120, 30, 80, 80},   // declared: the declaration, even below the content
      {120, 90, 80, 90},   // but never below the span's minimum
  };
  for (const TCase& k : cases) {
    // A fresh column for each case, because SetSpanMinWidth keeps the larger value and a reused
    // column would carry a minimum over to the next case.
    TTableColumn c;
    c.SetSpanContentWidth(2, k.Content);
    c.SetSpanMinWidth(2, k.Min);
    c.SetSpanWidth(2, k.Declared);
    EXPECT_EQ(c.SpanMaxWidth(2), k.Expected) << k.Content << " " << k.Min << " " << k.Declared;
  }
}

TEST(TableColumns, FlagsAreOneBitPerKind) {
  EXPECT_EQ(TColumnFlags{cfAuto}.Raw(), 1);
  EXPECT_EQ(TColumnFlags{cfPercent}.Raw(), 2);
  EXPECT_EQ(TColumnFlags{cfFixed}.Raw(), 4);
  EXPECT_EQ(TColumnFlags{cfEmpty}.Raw(), 8);
  // 1 + 2 + 4: the three kinds a column can be. Empty is left out, since it is a mark set beside a
  // kind.
  EXPECT_EQ(AllColumnKinds.Raw(), 7);
  TTableColumns cs = MakeColumns({{10, 20}, {0, 0}, {5, 5, false, 50, muPercent}, {5, 5, false, 40}});
  EXPECT_EQ(cs.Cols[0].fFlag.Raw(), 1);
  // An auto column without any width carries two flags at once, auto and empty.
  EXPECT_EQ(cs.Cols[1].fFlag.Raw(), 1 + 8);
  EXPECT_EQ(cs.Cols[2].fFlag.Raw(), 2);
  EXPECT_EQ(cs.Cols[3].fFlag.Raw(), 4);
  // A column counts when one of the asked flags is set, so the four columns give 4.
  EXPECT_EQ(cs.FlagCount(AllColumnKinds), 4);
  EXPECT_EQ(cs.FlagCount({cfEmpty}), 1);
  EXPECT_EQ(cs.AutoCount(), 2);
  // FixedCount covers the columns that are not auto. The percent column is included, although its
  // flag is cfPercent and not cfFixed.
  EXPECT_EQ(cs.FixedCount(), 2);
}

// The minimums add up to 60. A span that needs more than its columns offer moves the columns after
// it along: 50 over the first two, which have 30, puts the third at 50, and its own 30 makes 80.
// For the span at the end, 10 comes before it and 90 gives 100.
TEST(TableColumns, TotalMinWidthPushesLaterColumnsForSpanMinimums) {
  struct TCase {
    const char* Name;
    std::vector<Single> Mins;
    Integer SpanStart, Span;
    Single SpanMin, Expected;
  } cases[] = {
      {"no span", {10, 20, 30}, 0, 0, 0, 60},
      {"span already fits", {10, 20, 30}, 0, 2, 25, 60},
      {"span of two needs 20 more", {10, 20, 30}, 0, 2, 50, 80},
      {"span over all three", {10, 20, 30}, 0, 3, 100, 100},
      {"span ending at the last column", {10, 20, 30}, 1, 2, 90, 100},
  };
  for (const TCase& k : cases) {
    std::vector<TColSpec> specs;
    for (Single m : k.Mins) specs.push_back({m, m});
    TTableColumns cs = MakeColumns(specs);
    // A Span of 0 marks the case without a span, which must not write an entry.
    if (k.Span > 0) cs.Cols[static_cast<size_t>(k.SpanStart)].SetSpanMinWidth(k.Span, k.SpanMin);
    EXPECT_EQ(cs.TotalMinWidth(), k.Expected) << k.Name;
  }
}

TEST(TableColumns, TotalMaxWidthCountsASpanOnTopOfTheColumnsBeforeIt) {
  // A 100 px column, then a cell over the next two columns needing 500: the table prefers 600, not 500.
  TTableColumns cs = MakeColumns({{100, 100}, {0, 0}, {0, 0}});
  cs.Cols[1].SetSpanContentWidth(2, 500);
  EXPECT_EQ(cs.TotalMaxWidth(), 600);
  EXPECT_EQ(cs.TotalMaxContentWidth(), 600);
  // A declared pixel column counts with its declared width.
  TTableColumns fixed = MakeColumns({{10, 20, false, 70}, {10, 30}});
  // The declared 70 and the auto column's 30 make 100. The content total below leaves the
  // declaration aside and adds 20 and 30.
  EXPECT_EQ(fixed.TotalMaxWidth(), 100);
  EXPECT_EQ(fixed.TotalMaxContentWidth(), 50);
}

// The percentages are scaled by 100 over their sum: 90 and 60 add up to 150 and become 60 and 40.
// An auto column can take what is left below 100, so 60 beside one is kept. Without one, 40 and 40
// are raised to 50 each.
TEST(TableColumns, Set100PercentScalesOnlyWhenThePercentagesOverflowOrFillTheTable) {
  struct TCase {
    const char* Name;
    std::vector<TColSpec> Specs;
    std::vector<Single> Expected;  // the percent values afterwards (0 for other columns)
  } cases[] = {
      {"150 alone scales to 100", {{0, 0, false, 90, muPercent}, {0, 0, false, 60, muPercent}}, {60, 40}},
      {"60 beside an auto column stays", {{0, 0, false, 60, muPercent}, {10, 10}}, {60, 0}},
      {"150 beside an auto column scales", {{0, 0, false, 150, muPercent}, {10, 10}}, {100, 0}},
      {"80 alone scales up to 100", {{0, 0, false, 40, muPercent}, {0, 0, false, 40, muPercent}}, {50, 50}},
      {"100 stays", {{0, 0, false, 30, muPercent}, {0, 0, false, 70, muPercent}}, {30, 70}},
  };
  for (TCase& k : cases) {
    TTableColumns cs = MakeColumns(k.Specs);
    cs.Set100Percent();
    // Entries of 0 stand for columns that are not percent columns and are skipped.
    for (size_t i = 0; i < k.Expected.size(); ++i)
      if (k.Expected[i] != 0) EXPECT_NEAR(cs.Cols[i].Width.Value(), k.Expected[i], 1e-4) << k.Name << " " << i;
  }
}

TEST(TableColumns, GrowColumnsScalesAutoColumnsBeyondTheirMaximum) {
  // Three auto columns wanting 50, 100 and 150 px get 592 px: each is scaled by 592 / 300.
  TTableColumns cs = MakeColumns({{50, 50}, {100, 100}, {150, 150}});
  // The first argument is the width to add, not the width to reach. With true as the last argument
  // columns stop at their maximum, where MakeColumns has already put them.
  cs.GrowColumns(292, {cfAuto}, true);  // up to the maximum widths only: nothing to do
  ExpectWidths(cs, {50, 100, 150});
  // With false the maximum is no limit: 300 + 292 makes 592, and 50 pixels become 50 x 592 / 300 =
  // 98.67.
  cs.GrowColumns(292, {cfAuto}, false);
  ExpectWidths(cs, {98.6667f, 197.3333f, 296});
  EXPECT_NEAR(cs.TotalPixels(), 592, 1e-3);
}

TEST(TableColumns, GrowColumnsFillsRoomInProportionToContentInWholePixels) {
  TTableColumns cs = MakeColumns({{10, 100}, {10, 300}});
  // Needed to make room, as MakeColumns leaves the columns at 100 and 300, their maximum.
  cs.SetToMinWidths({cfAuto});
  ExpectWidths(cs, {10, 10});
  // The shares of 10 and 30 have the ratio of the content widths 100 and 300.
  cs.GrowColumns(40, {cfAuto}, true);  // 40 of 380 of room: 10 and 30
  ExpectWidths(cs, {20, 40});
  // The room left is 80 + 260 = 340, so the other 660 pixels are not handed out.
  cs.GrowColumns(1000, {cfAuto}, true);  // more than the room: every column to its maximum, no further
  ExpectWidths(cs, {100, 300});
}

// The two spanned columns have 40 + 60 = 100 pixels and the span wants 130. The missing 30 goes to
// them as 15 each, past their own maximum. Of the 50 offered, 20 remain unused, and the fixed
// column outside the span keeps its 30.
TEST(TableColumns, ASpanNeedingMoreGivesTheExtraToItsAutoColumnsInEqualParts) {
  TTableColumns cs = MakeColumns({{40, 40}, {60, 60}, {10, 10, false, 30}});
  cs.Cols[0].SetSpanContentWidth(2, 130);
  cs.GrowColumns(50, {cfAuto}, true);
  ExpectWidths(cs, {55, 75, 30});
  // A span without auto columns takes nothing.
  TTableColumns fixed = MakeColumns({{10, 10, false, 40}, {10, 10, false, 40}});
  fixed.Cols[0].SetSpanContentWidth(2, 130);
  fixed.GrowColumns(50, {cfAuto}, true);
  // The span lacks 50 pixels, but both of its columns have declared widths, which growing the auto
  // columns must not change.
  ExpectWidths(fixed, {40, 40});
}

TEST(TableColumns, ShrinkAutoColumnsTakesFromTheLeftMostFirstDownToEachMinimum) {
  TTableColumns cs = MakeColumns({{20, 45}, {20, 45}, {20, 45}});
  // The first column can give 25 and covers the 16 alone, so the others stay untouched.
  cs.ShrinkAutoColumns(16);
  ExpectWidths(cs, {29, 45, 45});
  // Works on from the widths of the first call: the first column gives its last 9 and the second
  // 25, which brings both to 20, and the third gives the remaining 6.
  cs.ShrinkAutoColumns(40);
  ExpectWidths(cs, {20, 20, 39});
}

TEST(TableColumns, ShrinkColumnsNeverGoesBelowAMinimumAndPassesThatShareOn) {
  TTableColumns cs = MakeColumns({{90, 100}, {10, 100}});
  cs.ShrinkColumns(50, {cfAuto});
  // The first column can give 10 only; the second gives the rest.
  ExpectWidths(cs, {90, 60});
  // The whole 50 has been taken from the 200, so the part the first column could not give is not
  // lost.
  EXPECT_NEAR(cs.TotalPixels(), 150, 1e-3);
}

TEST(TableColumns, ShrinkPercentColumnsPassesTheShareOfAColumnAtItsMinimumOn) {
  TTableColumns cs = MakeColumns({{10, 10, false, 60, muPercent}, {35, 35, false, 40, muPercent}, {5, 5}});
  Single reference = 100;
  // Percent widths are resolved against the value Parent points to, so reference has to stay alive
  // while pixels are read. With 100 as the reference, percentages and pixels have the same
  // numbers.
  for (TTableColumn& c : cs.Cols) c.Width.Parent = &reference;
  ExpectWidths(cs, {60, 40, 5});
  // The second column is 5 above its minimum of 35 and gives no more than that. The first column
  // gives the other 15.
  cs.ShrinkPercentColumns(20);
  ExpectWidths(cs, {45, 35, 5});  // the auto column is not a percent column
}

// At their maximum the columns make 30 + 40 + 40 = 110, which is 90 short of the span's 200. The
// first auto column takes all of it and goes to 130. The fixed column opens the span but is passed
// over.
TEST(TableColumns, SetToMaxWidthsGivesASpanShortfallToTheFirstAutoColumn) {
  TTableColumns cs = MakeColumns({{10, 10, false, 30}, {20, 40}, {20, 40}});
  cs.Cols[0].SetSpanContentWidth(3, 200);
  cs.SetToMaxWidths({cfAuto});
  ExpectWidths(cs, {30, 130, 40});
}

// The same rule for minimums: 30 + 20 + 20 = 70 is 80 short of 150, and the first auto column of
// the span goes from 20 to 100.
TEST(TableColumns, SpanMinimumsRaiseTheFirstAutoColumnOfTheSpan) {
  TTableColumns cs = MakeColumns({{10, 10, false, 30}, {20, 40}, {20, 40}});
  cs.Cols[0].SetSpanMinWidth(3, 150);
  cs.SetToMinWidths({cfAuto});
  ExpectWidths(cs, {30, 100, 20});
  // The arguments are the first and the last column, both included. A range that ends before it
  // starts has no width.
  EXPECT_EQ(cs.ColRangeWidth(0, 2), 150);
  EXPECT_EQ(cs.ColRangeWidth(2, 1), 0);
}

// 12.25 and 12.75 are exact in binary and so lie truly halfway between two results. They go to the
// even digits, 12.2 and 12.8. A decimal that comes out as zero is dropped, so 66.96 gives "67" and
// not "67.0".
TEST(TableColumns, PercentTextKeepsOneDecimalRoundedHalfToEven) {
  struct TCase {
    Single Value;
    const char16_t* Expected;
  } cases[] = {
      {33.33f, u"33.3"}, {66.96f, u"67"}, {50, u"50"}, {12.25f, u"12.2"}, {12.75f, u"12.8"},
      {0, u"0"},         {99.96f, u"100"}, {0.5f, u"0.5"},
  };
  for (const TCase& k : cases) EXPECT_EQ(TTableColumns::PercentText(k.Value), String(k.Expected)) << k.Value;
}

// ---- Tables laid out -------------------------------------------------------------------------------------------

struct TLaidOut {
  // Owns the elements. The pointers handed out below are good as long as this document lives.
  std::unique_ptr<THtDocument> Doc;
  // Finds a table by its place in the walk through the document, counted from 0, with an outer
  // table before the one nested in it. Returns null when there are fewer tables. Tables that share
  // an id can be told apart this way.
  TTableElement* Table(Integer Index = 0) {
    Integer n = 0;
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (Is<TTableElement>(e) && n++ == Index) return static_cast<TTableElement*>(e);
    return nullptr;
  }
  TElement* ById(const char16_t* Id) { return AsElement(Doc->FindNodebyAttr(u"", u"id", Id)); }
  // Resizing leaves its result in attributes, the "col" widths and the style, so the styles are
  // worked out again before the layout that reads them.
  void Relayout() {
    Doc->RecalcStyles();
    Doc->Recalc();
  }
};

// The default sheet takes the padding from the cells, so that column widths equal the width of
// their content. A test that passes its own sheet replaces this one and has to repeat the padding
// rule if it needs it.
TLaidOut LayOut(const String& Html, const String& Css = u"td,th{padding:0}", Integer Width = 800) {
  TLaidOut r;
  r.Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  r.Doc->ParseStyles(Css);
  r.Doc->Parse(Html, heDefault, 0);
  r.Doc->CalcSize(Width, 600);
  return r;
}

std::vector<Single> ColumnPixels(TTableElement* T) {
  std::vector<Single> w;
  // A table without a column set gives an empty list, so a comparison fails on the count instead
  // of reading through null.
  if (T->Columns)
    for (TTableColumn& c : T->Columns->Cols) w.push_back(c.Pixels());
  return w;
}

void ExpectColumns(TTableElement* T, std::vector<Single> Expected, Single Tolerance = 0.01f) {
  // Has to come before ColumnPixels, which reads through the pointer.
  ASSERT_TRUE(T);
  std::vector<Single> got = ColumnPixels(T);
  ASSERT_EQ(got.size(), Expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], Expected[i], Tolerance) << "column " << i;
}

// A block of fixed width gives its cell the same minimum and maximum content width, so the
// expected columns do not depend on how the canvas measures text.
String Box(Integer Width) { return u"<div style=\"width:" + IntToStr(Width) + u"px\"></div>"; }

// Three columns have four gaps of 2 pixels, which leaves 592 of the 600. The contents ask for 300,
// so each auto column is scaled by 592 / 300.
TEST(TableLayoutColumns, AFullWidthTableScalesItsAutoColumnsToTheRoomLeftBySpacing) {
  TLaidOut t = LayOut(u"<div style=\"width:600px\"><table style=\"width:100%\"><tr><td>" + Box(50) + u"</td><td>" +
                      Box(100) + u"</td><td>" + Box(150) + u"</td></tr></table></div>");
  TTableElement* table = t.Table();
  ExpectColumns(table, {98.6667f, 197.3333f, 296});
  EXPECT_NEAR(table->InnerWidth, 600, 0.01);
  EXPECT_EQ(table->HCellSpacing, 2);
  // The rows place their cells from the columns.
  EXPECT_NEAR(table->ColumnLeft(0, 1), 2, 0.01);
  // A column's left edge counts the gap before the first column and those between the columns
  // passed.
  EXPECT_NEAR(table->ColumnLeft(2, 1), 2 + 98.6667 + 2 + 197.3333 + 2, 0.01);
  // The arguments are the first column and the span. A span's width includes the gap inside it but
  // not the gaps at its ends. A column past the last has width 0.
  EXPECT_NEAR(table->ColWidth(0, 2), 98.6667 + 2 + 197.3333, 0.01);
  EXPECT_EQ(table->ColWidth(3, 1), 0);
}

// The column set keeps the order of the markup, here 50, 100 and 30. Just the positions are
// mirrored, so the left edge of column 0 lies behind the other two columns and three gaps.
TEST(TableLayoutColumns, RightToLeftTablesPlaceTheFirstColumnOnTheRight) {
  TLaidOut t = LayOut(u"<table style=\"direction:rtl\"><tr><td>" + Box(50) + u"</td><td>" + Box(100) + u"</td><td>" +
                      Box(30) + u"</td></tr></table>");
  TTableElement* table = t.Table();
  ExpectColumns(table, {50, 100, 30});
  EXPECT_NEAR(table->ColumnLeft(0, 1), 2 + 30 + 2 + 100 + 2, 0.01);
  EXPECT_NEAR(table->ColumnLeft(2, 1), 2, 0.01);
  EXPECT_NEAR(table->ColumnLeft(0, 2), 2 + 30 + 2, 0.01);  // a span starts left of its last column
}

TEST(TableLayoutColumns, HugeSpansStayBounded) {
  // Two cells spanning 1024 columns before a third: the grid and its span data stay small and finite.
  TLaidOut t = LayOut(u"<table><tr><td colspan=\"1024\">" + Box(300) + u"</td><td colspan=\"1024\">" + Box(200) +
                      u"</td><td>x</td></tr><tr><td colspan=\"999999\">" + Box(900) + u"</td></tr></table>");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table && table->Columns);
  EXPECT_LT(table->Columns->Count(), MaxTableColumns);
  for (TTableColumn& c : table->Columns->Cols) {
    EXPECT_TRUE(std::isfinite(c.Pixels()));
    // A span entry beyond the last column could not belong to any cell, so the span data must not
    // outgrow the grid.
    EXPECT_LE(c.SpanCount(), table->Columns->Count());
  }
  EXPECT_GE(table->InnerWidth, 900);
  // Needed beside the check above, which an infinite width would pass.
  EXPECT_TRUE(std::isfinite(table->InnerWidth));
}

TEST(TableLayoutColumns, ARowOfCellsSpanningTwoColumnsEachSharesTheSpansOut) {
  String html = u"<table><tr>";
  for (Integer i = 0; i < 200; ++i) html += u"<td colspan=\"2\">" + Box(40) + u"</td>";
  // The page is far wider than the roughly 8800 pixels the row needs, so nothing is shrunk and the
  // spans show the width they ask for.
  TLaidOut t = LayOut(html + u"</tr></table>", u"td{padding:0}", 20000);
  TTableElement* table = t.Table();
  ASSERT_TRUE(table && table->Columns);
  // The last cell's second column is not a grid column.
  EXPECT_EQ(table->Columns->Count(), 399);
  // Forty pixels of content and the spacing inside the span, which the span boundaries do not count.
  EXPECT_NEAR(table->ColWidth(0, 2), 42, 0.01);
  // The cell at column 396 is the last one with both of its columns in the grid. The next one
  // starts at 398, the last column there is.
  EXPECT_NEAR(table->ColWidth(396, 2), 42, 0.01);
}

// The second row has a cell in each of the three columns, which keeps the last spanned column in
// the grid.
TEST(TableLayoutColumns, ATablePrefersItsWidestSpanOnTopOfTheColumnsBeforeIt) {
  // Inside an outer cell: a 100 px column beside a cell over two columns needing 500 px wants 600 px and spacing.
  TLaidOut t = LayOut(u"<table><tr><td><table><tr><td>" + Box(100) + u"</td><td colspan=\"2\">" + Box(500) +
                      u"</td></tr><tr><td>" + Box(10) + u"</td><td>" + Box(10) + u"</td><td>" + Box(10) +
                      u"</td></tr></table></td></tr></table>");
  TTableElement* outer = t.Table(0);
  TTableElement* inner = t.Table(1);
  ASSERT_TRUE(inner && inner->SelfFlow && outer->Columns);
  EXPECT_EQ(inner->Columns->TotalMaxWidth(), 600);
  // The column total of 600 has no gaps in it. The flow adds the four gaps of 2 pixels around
  // three columns, and this is the width the outer cell must see as its content.
  EXPECT_EQ(inner->SelfFlow->MaxContentWidth, 608);
  EXPECT_GE((*outer->Columns)[0].MaxContentWidth, 608);
  EXPECT_NEAR(inner->InnerWidth, 608, 0.01);
}

TEST(TableLayoutColumns, AnAutoTableBetweenItsMinimumAndMaximumShrinksTheLeftMostColumnsFirst) {
  // Each cell needs 60 at least and 100 at most; 250 px are available, 8 of them spacing: 58 too few.
  const String cell = u"<td><span style=\"display:inline-block;width:40px\"></span>"
                      u"<span style=\"display:inline-block;width:60px\"></span></td>";
  TLaidOut t = LayOut(u"<div style=\"width:250px\"><table><tr>" + cell + cell + cell + u"</tr></table></div>",
                      u"td{padding:0;font-size:0}");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table->Columns);
  // The line may break between the two inline blocks, so the wider one sets the minimum of 60.
  // Side by side they make the maximum of 100.
  EXPECT_EQ((*table->Columns)[0].MinWidth, 60);
  EXPECT_EQ((*table->Columns)[0].MaxContentWidth, 100);
  // Of the 58 missing pixels the first column gives 40 and is then at its minimum. The second
  // gives the other 18, and the third keeps its 100.
  ExpectColumns(table, {60, 82, 100});
  EXPECT_NEAR(table->InnerWidth, 250, 0.01);
}

TEST(TableLayoutColumns, PercentColumnsSummingToMoreThan100AreScaledTo100) {
  TLaidOut t = LayOut(
      u"<div style=\"width:600px\"><table><col width=\"90%\"><col width=\"60%\"><tr><td>a</td><td>b</td></tr></table>"
      u"</div>");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table->Columns);
  TTableColumns& cs = *table->Columns;
  EXPECT_EQ(cs.PercentCount(), 2);
  // The sum has to follow the scaled values. Left at 150, it would no longer agree with the 60 and
  // 40 that the columns hold.
  EXPECT_NEAR(cs.PercentSum(), 100, 1e-3);
  EXPECT_EQ(cs[0].Width.MUnit(), muPercent);
  EXPECT_NEAR(cs[0].Width.Value(), 60, 1e-3);
  EXPECT_NEAR(cs[1].Width.Value(), 40, 1e-3);
  EXPECT_EQ(cs[0].fFlag, TColumnFlags{cfPercent});
}

// The header's contents differ, 20 and 30, yet the columns come out equal: the room is not shared
// by content here as it is in an automatic layout.
TEST(TableLayoutColumns, FixedLayoutMeasuresTheHeaderRowsOnlyAndSharesRoomEqually) {
  TLaidOut t = LayOut(u"<table style=\"table-layout:fixed;width:300px\"><thead><tr><th>" + Box(20) + u"</th><th>" +
                      Box(30) + u"</th></tr></thead><tbody><tr><td>" + Box(500) + u"</td><td>x</td></tr></tbody>"
                      u"</table>");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table->Columns);
  // A fixed layout with a declared width measures no minimums; the 500 px body cell is never measured.
  EXPECT_EQ((*table->Columns)[0].MinWidth, 0);
  EXPECT_EQ((*table->Columns)[0].MaxContentWidth, 20);
  EXPECT_EQ((*table->Columns)[1].MaxContentWidth, 30);
  ExpectColumns(table, {147, 147});  // (300 - 3 x 2) / 2
}

// A single length sets both directions, a negative one ends up as 0, and collapsed borders
// override a spacing declared beside them.
TEST(TableLayoutColumns, CellSpacingComesFromBorderSpacingAndCollapsedBordersHaveNone) {
  struct TCase {
    const char16_t* Attributes;
    Integer H, V;
  } cases[] = {
      {u"", 2, 2},
      {u" style=\"border-spacing:4px 6px\"", 4, 6},
      {u" style=\"border-spacing:5px\"", 5, 5},
      {u" style=\"border-collapse:collapse;border-spacing:4px 6px\"", 0, 0},
      {u" style=\"border-spacing:-3px\"", 0, 0},
  };
  for (const TCase& k : cases) {
    TLaidOut t = LayOut(String(u"<table") + k.Attributes + u"><tr><td>a</td><td>b</td></tr></table>");
    TTableElement* table = t.Table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->HCellSpacing, k.H) << Utf16ToUtf8(k.Attributes);
    EXPECT_EQ(table->VCellSpacing, k.V) << Utf16ToUtf8(k.Attributes);
    // A spacing of 0 in both directions does not prove collapsing, as the negative spacing gives
    // the same numbers. The attribute text is therefore searched as well.
    EXPECT_EQ(table->CollapseBorders, k.H == 0 && k.V == 0 && String(k.Attributes).find(u"collapse") != String::npos);
  }
}

// The two "col" elements cover the first two columns. The third has no declaration from a "col" or
// a cell and is the one that stays auto.
TEST(TableLayoutColumns, DeclaredColumnAndCellWidthsMakeColumnsFixed) {
  TLaidOut t = LayOut(u"<table><col width=\"80\"><col width=\"*\"><tr><td>a</td><td style=\"width:50px\">b</td>"
                      u"<td>c</td></tr></table>");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table->Columns);
  TTableColumns& cs = *table->Columns;
  ASSERT_EQ(cs.Count(), 3);
  EXPECT_FALSE(cs[0].Auto);
  EXPECT_NEAR(cs[0].Pixels(), 80, 0.01);
  // "*" declares nothing for the column, so the cell's width does.
  EXPECT_FALSE(cs[1].Auto);
  EXPECT_NEAR(cs[1].Pixels(), 50, 0.01);
  EXPECT_TRUE(cs[2].Auto);
  EXPECT_EQ(cs.AutoCount(), 1);
}

TEST(TableLayoutColumns, BoxStepGivesTheFlowTheColumnsMinimumAndNeedsAContainer) {
  TLaidOut t = LayOut(u"<table><tr><td>" + Box(70) + u"</td><td>" + Box(30) + u"</td></tr></table>");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table->SelfFlow);
  // 70 + 30: the flow's minimum holds the columns without the gaps between them.
  EXPECT_EQ(table->SelfFlow->MinWidth, 100);
  // Without a declared width there is nothing to work out, and the answer is 0.
  EXPECT_EQ(table->StyleInnerWidth(), 0);

  // Created but not put into the document, so it has no container to take a width from.
  std::unique_ptr<TElement> loose = t.Doc->CreateElement(u"table");
  ASSERT_TRUE(loose && Is<TTableElement>(loose.get()));
  try {
    loose->CalcBoxes(nullptr);
    // Reached when CalcBoxes returns normally, so a missing assertion fails the test instead of
    // passing unnoticed.
    FAIL() << "a table without a container was laid out";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Source/httables"), std::string::npos) << e.what();
  }
}

TEST(TableLayoutColumns, StyleInnerWidthIsTheContentWidthOfTheDeclaredWidth) {
  // Tables size their border box unless told otherwise.
  TLaidOut t = LayOut(u"<table style=\"box-sizing:content-box;width:300px;padding:5px;border:2px solid\"><tr><td>x"
                      u"</td></tr></table><table style=\"width:300px;padding:5px;border:2px solid\"><tr><td>x</td>"
                      u"</tr></table>");
  EXPECT_EQ(t.Table(0)->StyleInnerWidth(), 300);
  // Padding and border take 5 + 2 pixels on both sides, 14 together, out of the declared 300. With
  // content-box the 300 is already the content width.
  EXPECT_EQ(t.Table(1)->StyleInnerWidth(), 300 - 14);
}

// ---- Resizing ---------------------------------------------------------------------------------------------------

std::vector<String> ColWidthAttributes(TTableElement* T) {
  std::vector<String> w;
  // Looks at the table's direct children, in their order. The result is empty when no "col" stands
  // there.
  for (Integer i = 0; i < T->Count(); ++i)
    if (T->GetNode(i)->Tag() == u"col") w.push_back(T->GetNode(i)->GetAttribute(u"width"));
  return w;
}

// Column first, then row, both counted from 0.
TTableCell* CellAt(TTableElement* T, Integer Col, Integer Row) { return T->GetCells(Col, Row); }

// The last column has no neighbour on its right to trade width with, so the table itself has to
// change size. That is why both of its declared widths, the attribute and the one in the style,
// have to go.
TEST(TableResizing, ResizingTheLastColumnTurnsEveryColumnIntoPixelsAndDropsTheTableWidth) {
  TLaidOut t = LayOut(u"<table width=\"400\" style=\"width:300px\"><tr><td>" + Box(40) + u"</td><td>" + Box(40) +
                      u"</td><td style=\"width:60px\">" + Box(40) + u"</td></tr></table>");
  TTableElement* table = t.Table();
  ASSERT_EQ(ColumnPixels(table).size(), 3u);
  CellAt(table, 2, 0)->SetUserWidth(100);
  EXPECT_FALSE(table->HasAttribute(u"width"));
  EXPECT_EQ(table->GetAttribute(u"style").find(u"width"), String::npos);
  // One "col" per column, each in whole pixels; the cell lost its own width.
  std::vector<String> cols = ColWidthAttributes(table);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[2], u"100");
  // Digits alone mean whole pixels: no fraction, no unit and no percent sign.
  for (const String& w : cols) EXPECT_EQ(w.find_first_not_of(u"0123456789"), String::npos) << Utf16ToUtf8(w);
  EXPECT_EQ(CellAt(table, 2, 0)->GetAttribute(u"style").find(u"width"), String::npos);
  t.Relayout();
  // The widths of the first two columns are read back from the "col" tags. What matters is that
  // the new layout reproduces the values written.
  ExpectColumns(table, {static_cast<Single>(iStrToFloat(cols[0])), static_cast<Single>(iStrToFloat(cols[1])), 100});
  // The 8 is four gaps of 2 pixels around the three columns.
  EXPECT_NEAR(table->InnerWidth, static_cast<Single>(iStrToFloat(cols[0])) + static_cast<Single>(iStrToFloat(cols[1])) + 100 + 8, 0.01);
}

// 308 less four gaps of 2 leaves 300, or 100 for each column. Widening the first by 40 takes 40
// from its right neighbour, so the third column and the table keep their widths.
TEST(TableResizing, ResizingAColumnOfADeclaredWidthTableMovesTheBorderBetweenTwoColumns) {
  TLaidOut t = LayOut(u"<table style=\"width:308px\"><tr><td>a</td><td>b</td><td>c</td></tr></table>");
  TTableElement* table = t.Table();
  ExpectColumns(table, {100, 100, 100}, 0.5f);
  CellAt(table, 0, 0)->SetUserWidth(140);
  t.Relayout();
  ExpectColumns(table, {140, 60, 100}, 0.5f);
  EXPECT_NEAR(table->InnerWidth, 308, 0.5);
}

TEST(TableResizing, PercentColumnsStayPercentInTheColTagsWritten) {
  TLaidOut t = LayOut(u"<table style=\"width:408px\"><col width=\"25%\"><col width=\"75%\"><tr><td>a</td><td>b</td>"
                      u"</tr></table>");
  TTableElement* table = t.Table();
  ASSERT_TRUE(table->Columns);
  table->Columns->PrepareColTags();
  EXPECT_EQ(ColWidthAttributes(table), (std::vector<String>{u"25%", u"75%"}));
  // Writing the tags does not lay the table out. It marks the document as needing that.
  EXPECT_TRUE(t.Doc->NeedRecalc);
  // The cols come first, where the markup keeps them.
  EXPECT_EQ(table->GetNode(0)->Tag(), u"col");
}

// A resize is repeated in the other tables with the same id, wherever they have a cell in that
// column. Whether the cell is in a header or in a body makes no difference, and the table with the
// id "y" stays without "col" tags.
TEST(TableResizing, TablesSharingAnIdResizeTheSameColumnTogether) {
  TLaidOut t = LayOut(u"<table id=\"x\"><thead><tr><th>" + Box(40) + u"</th><th>" + Box(40) +
                      u"</th></tr></thead></table><table id=\"x\"><tr><td>" + Box(40) + u"</td><td>" + Box(40) +
                      u"</td></tr></table><table id=\"x\"><tr><td>" + Box(40) + u"</td></tr></table>"
                      u"<table id=\"y\"><tr><td>" + Box(40) + u"</td><td>" + Box(40) + u"</td></tr></table>");
  TTableElement* head = t.Table(0);
  TTableElement* body = t.Table(1);
  TTableElement* narrow = t.Table(2);
  TTableElement* other = t.Table(3);
  CellAt(head, 0, 0)->SetUserWidth(90);
  ASSERT_EQ(ColWidthAttributes(body).size(), 2u);
  EXPECT_EQ(ColWidthAttributes(body)[0], u"90");
  EXPECT_EQ(ColWidthAttributes(narrow), (std::vector<String>{u"90"}));
  EXPECT_TRUE(ColWidthAttributes(other).empty());
  // The one-column table has no cell in column 1: it is left as it is.
  CellAt(head, 1, 0)->SetUserWidth(70);
  EXPECT_EQ(ColWidthAttributes(body)[1], u"70");
  EXPECT_EQ(ColWidthAttributes(narrow), (std::vector<String>{u"90"}));
  t.Relayout();
  // After a new layout both tables show the two widths, although the mouse column was resized in
  // the first one alone.
  ExpectColumns(head, {90, 70});
  ExpectColumns(body, {90, 70});
}

TEST(TableResizing, ResizingTheWholeTableGivesTheRestToTheLastColumn) {
  TLaidOut t = LayOut(u"<table><col width=\"50\"><col width=\"60\"><tr><td>a</td><td>b</td></tr></table>");
  TTableElement* table = t.Table();
  t.Doc->SizingElement = table;
  // ApplyUserSize gets no arguments. It takes the element being sized and the wanted width from
  // the document, so both have to be set before the call.
  t.Doc->FUserWidth = 200;
  table->ApplyUserSize();
  std::vector<String> cols = ColWidthAttributes(table);
  // The first column keeps its 50 and the last one gets 200 - 50 = 150. The gaps are not taken
  // off.
  EXPECT_EQ(cols, (std::vector<String>{u"50", u"150"}));
  EXPECT_EQ(table->GetAttribute(u"style").find(u"resize"), String::npos);
}

}  // namespace
}  // namespace ht
