// Changing tables: the count setters, inserting, deleting and moving rows and columns, merging and splitting cells,
// column styles, sorting, grouping and the tab-separated export. After every operation the grid the table keeps must
// be the one its markup gives, and text handed in must stay text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "cost_growth.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The returned document owns its elements, so the table and cell pointers a test takes from it are
// valid only while this pointer lives. Parsing comes before CalcSize, since the layout needs the
// parsed tree.
std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  doc->CalcSize(800, 600);
  return doc;
}

// The cast is unchecked: the id has to be that of a table cell, or the TTableCell members are read
// from some other kind of element.
TTableCell* CellById(THtDocument* Doc, const String& Id) { return static_cast<TTableCell*>(ById(Doc, Id)); }

// A cell as the grid strings show it: its id, else its text in brackets; "-" for none.
std::string Label(TTableCell* C) {
  // A cell that exists but is blank gives "[]", while a position without a cell gives "-". The
  // tests rely on this difference to tell an empty cell from a place covered by a row span.
  if (!C) return "-";
  if (C->HasAttribute(u"id")) return Utf16ToUtf8(C->GetAttribute(u"id"));
  return "[" + Utf16ToUtf8(Trim(C->GetRawInnerText())) + "]";
}

// The grid as text: per row the cells GetCells answers, rows separated by "/".
std::string Grid(TTableElement* T) {
  // GetCells takes the column first, then the row. A cell spanning columns is printed once per
  // column it covers, but rows below its first show "-": a 2x2 cell s beside b and c reads "s s
  // [b]/- - [c]".
  std::string s;
  for (Integer r = 0; r < T->RowCount; ++r) {
    if (r) s += "/";
    for (Integer c = 0; c < T->ColCount; ++c) s += (c ? " " : "") + Label(T->GetCells(c, r));
  }
  return s;
}

// The grid the operations left is the one the markup gives when it is read again.
void ExpectGridFromMarkup(TTableElement* T) {
  // The grid and both counts are copied before Prepare, which derives them anew from the elements;
  // read afterwards, the new grid would be compared with itself. Operations that follow this check
  // start from the rebuilt grid, not from the one the previous operation left.
  const std::string kept = Grid(T);
  const Integer cols = T->ColCount, rows = T->RowCount;
  T->Prepare();
  EXPECT_EQ(Grid(T), kept);
  EXPECT_EQ(T->ColCount, cols);
  EXPECT_EQ(T->RowCount, rows);
}

// Walks in document order from Root, counting Root too, and stops at the first element that is not
// below it. With an empty Attr the tag alone decides; with an Attr, the attribute must equal Value
// exactly.
Integer CountTag(TElement* Root, const String& Tag, const String& Attr = String(), const String& Value = String()) {
  Integer n = 0;
  for (TElement* e = Root; e && (e == Root || e->HasAsParent(Root)); e = e->NextElement())
    if (e->Tag() == Tag && (Attr.empty() || e->GetAttribute(Attr) == Value)) ++n;
  return n;
}

// Narrow UTF-8 lets the results be compared with plain literals and printed readably when an
// expectation fails.
std::string Text(const String& S) { return Utf16ToUtf8(S); }

// The body rows' first-column texts (group captions as "#caption"), in list order.
std::string BodyOrder(TTableElement* T, Integer Col) {
  // Reads the children of Body directly instead of the grid, so it shows the row order a sort or
  // grouping left. A row with no cell at Col gives "?".
  std::string s;
  for (Integer i = 0; i < T->BodyCount(); ++i) {
    auto* row = static_cast<TTableRow*>(T->Body->GetElement(i));
    if (i) s += ",";
    // A caption row is printed as a whole, whatever Col is, because its one cell stands for the
    // group and not for a column.
    if (row->GetAttribute(u"class") == u"group")
      s += "#" + Text(row->GetRawInnerText());
    else
      s += Text(Trim(row->Cells(Col) ? row->Cells(Col)->GetRawInnerText() : String(u"?")));
  }
  return s;
}

// ---- Count setters and insertion ------------------------------------------------------------------------------------

TEST(TableEditCounts, GrowingColumnsAddsDescribedColumnsAndACellPerRowShrinkingTakesThem) {
  auto doc = LaidOut(u"<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  t->SetColCount(5);
  EXPECT_EQ(t->ColCount, 5);
  // Going from 3 to 5 columns adds two descriptions, each with the width 100. The three columns
  // that were there get no such width, so the count is 2 and not 5.
  EXPECT_EQ(CountTag(t, u"col", u"width", u"100"), 2);
  EXPECT_EQ(Grid(t), "[a] [b] [c] [] []/[d] [e] [f] [] []");
  // A cell made by the setter holds one space, not nothing; Grid trims it, which is why it appears
  // as "[]" above.
  EXPECT_EQ(t->GetCells(4, 1)->GetInnerHTML(), u" ");
  ExpectGridFromMarkup(t);
  t->SetColCount(2);
  EXPECT_EQ(Grid(t), "[a] [b]/[d] [e]");
  ExpectGridFromMarkup(t);
  // The limit itself is already refused: a table can reach MaxTableColumns - 1 columns. The count
  // has to be unchanged after the exception.
  EXPECT_THROW(t->SetColCount(MaxTableColumns), Exception);
  EXPECT_EQ(t->ColCount, 2);
}

// New rows get a cell for each of the two columns. A row count of zero takes the whole table out
// of the document, not just its rows.
TEST(TableEditCounts, GrowingRowsAppendsRowsAndARowCountOfZeroRemovesTheTable) {
  auto doc = LaidOut(u"<div id=box><table><tr><td>a</td><td>b</td></tr></table></div>");
  TTableElement* t = TableIn(doc.get());
  t->SetRowCount(4);
  EXPECT_EQ(Grid(t), "[a] [b]/[] []/[] []/[] []");
  ExpectGridFromMarkup(t);
  t->SetRowCount(2);
  EXPECT_EQ(Grid(t), "[a] [b]/[] []");
  t->SetRowCount(0);
  // From here on t must not be used, as its table has left the document; the checks go through doc
  // instead.
  EXPECT_EQ(TableIn(doc.get()), nullptr);
  EXPECT_EQ(ById(doc.get(), u"box")->Count(), 0);
  // Styles and layout are computed once more, so anything in the document that still referred to
  // the removed table would be touched here.
  doc->RecalcStyles();
  doc->Recalc();
}

// In each row the cell to the left of the new column decides. In the first case row 0 has w over
// columns 0 and 1, which widens to three, while row 1 has single cells and receives x at column 2.
TEST(TableEditInsert, ColumnsGoWhereTheirNeighboursAre) {
  struct Case {
    const char* Name;
    const char16_t* Rows;
    Integer At;
    const char* Grid;
  };
  // The last two cases differ in whether the span is widened. A one-column s over two rows stays
  // as it is, and both rows get x beside it. A two-column s ending at the insertion place grows to
  // three columns, so it covers the new column in its second row as well and neither row gets a
  // cell.
  const Case cases[] = {
      {"right of a two-column cell widens it", u"<tr><td id=w colspan=2>w</td></tr><tr><td>a</td><td>b</td></tr>", 2,
       "w w w/[a] [b] [x]"},
      {"at the front copies the first cell's tag", u"<tr><th id=h>h</th></tr><tr><td>a</td></tr>", 0, "[x] h/[x] [a]"},
      {"in the middle", u"<tr><td>a</td><td>b</td></tr>", 1, "[a] [x] [b]"},
      {"past the end appends", u"<tr><td>a</td></tr>", 9, "[a] [x]"},
      {"rows under a row span get their own cell", u"<tr><td id=s rowspan=2>s</td><td>b</td></tr><tr><td>c</td></tr>",
       1, "s [x] [b]/- [x] [c]"},
      {"rows under a widened span get none",
       u"<tr><td id=s rowspan=2 colspan=2>s</td><td>b</td></tr><tr><td>c</td></tr>", 2, "s s s [b]/- - - [c]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(String(u"<table>") + c.Rows + u"</table>");
    TTableElement* t = TableIn(doc.get());
    // The result is the new column description, not a cell, and it is there even when the table
    // had no descriptions before.
    TElement* col = t->InsertCol(c.At, u"x", u"");
    ASSERT_TRUE(col);
    EXPECT_EQ(col->Tag(), u"col");
    EXPECT_EQ(Grid(t), c.Grid);
    ExpectGridFromMarkup(t);
  }
  auto doc = LaidOut(u"<table><tr><th id=h style=\"color:red\">h</th></tr></table>");
  TTableElement* t = TableIn(doc.get());
  t->InsertCol(0, u"<b>x</b>", u"");
  TTableCell* made = t->GetCells(0, 0);
  // The new cell takes the tag and the style of the cell at the front. The id is not carried over,
  // as the cases above show: the copy of h prints as "[x]".
  EXPECT_EQ(made->Tag(), u"th");
  EXPECT_EQ(made->GetAttribute(u"style"), u"color:red");
  EXPECT_EQ(made->GetRawInnerText(), u"<b>x</b>");  // text, not markup
  EXPECT_EQ(CountTag(made, u"b"), 0);
}

// One description with span=2047 brings the table to one column below the limit of 2048, so a
// single further column is refused.
TEST(TableEditInsert, TheColumnLimitIsCheckedBeforeAnythingChanges) {
  auto doc = LaidOut(u"<table><col span=2047><tr><td>a</td></tr><tr><td>b</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_EQ(t->ColCount, MaxTableColumns - 1);
  const String before = t->GetOuterHTML();
  // The places are the front, right after the one real cell of each row, and deep inside the
  // described columns. Each reaches different cells and descriptions, so a change made ahead of
  // the limit check would show in the markup.
  for (Integer at : {0, 1, 2046}) {
    SCOPED_TRACE(at);
    // The exception is caught by hand because its message is compared too; ADD_FAILURE covers the
    // case that nothing is thrown.
    try {
      t->InsertCol(at, u"x", u"10");
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Too many table columns");
    }
    EXPECT_EQ(t->ColCount, MaxTableColumns - 1);
    // ColDescCount counts described columns, not elements: the single "col" here stands for 2047
    // of them.
    EXPECT_EQ(t->ColDescCount, MaxTableColumns - 1);
    EXPECT_EQ(t->GetOuterHTML(), before);
  }
}

// The table starts without descriptions. Inserting at 1 with width 40 therefore also creates a
// plain "col" for the existing column 0; without it the width would apply to the wrong column.
// Both stand after the caption and before the rows.
TEST(TableEditInsert, ColumnDescriptionsGoBeforeTheRowsWithTheirWidth) {
  auto doc = LaidOut(u"<table><caption>c</caption><tr><td>a</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  t->InsertCol(1, u" ", u"40");
  EXPECT_EQ(t->GetOuterHTML(),
            u"<table><caption>c</caption><col/><col width=\"40\"/><tbody><tr><td>a</td><td> </td></tr></tbody></table>");
  EXPECT_EQ(t->ColDescCount, 2);
  // A new description before an existing one.
  t->InsertCol(0, u" ", u"7");
  // The descriptions are now the new one (7), the plain one of the original column, and the one
  // with 40, which moved from index 1 to 2.
  EXPECT_EQ(t->ColDesc[0]->GetAttribute(u"width"), u"7");
  EXPECT_EQ(t->ColDesc[2]->GetAttribute(u"width"), u"40");
  ExpectGridFromMarkup(t);
}

// The row above the insertion place decides. With s over rows 0 and 1, a row inserted at 2 has row
// 1 above it, which s reaches, so the span grows to 3 and the new row gets a cell in column 1
// alone.
TEST(TableEditInsert, RowsExtendOnlySpansThatReachTheRowAbove) {
  struct Case {
    const char* Name;
    const char16_t* Rows;
    Integer At;
    const char* Grid;
    const char* Span;  // the "rowspan" of cell s afterwards
  };
  // In the third case an empty row 2 lies between the span's end and the place 3, so the span
  // stays 2 and the new row gets a cell in both columns. A span two columns wide grows by one, to
  // 3, not once per column. At the top there is no row above, so no "rowspan" is written and it
  // reads as empty.
  const Case cases[] = {
      {"directly below a span ending above it", u"<tr><td id=s rowspan=2>s</td><td>a</td></tr><tr><td>b</td></tr>",
       2, "s [a]/- [b]/- [x]", "3"},
      {"inside a span", u"<tr><td id=s rowspan=2>s</td><td>a</td></tr><tr><td>b</td></tr>", 1,
       "s [a]/- [x]/- [b]", "3"},
      {"a span ending higher up", u"<tr><td id=s rowspan=2>s</td><td>a</td></tr><tr><td>b</td></tr><tr></tr>", 3,
       "s [a]/- [b]/- -/[x] [x]", "2"},
      {"a two-column span extends once",
       u"<tr><td id=s rowspan=2 colspan=2>s</td><td>a</td></tr><tr><td>b</td></tr>", 2, "s s [a]/- - [b]/- - [x]",
       "3"},
      {"at the top", u"<tr><td id=s>s</td></tr>", 0, "[x]/s", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(String(u"<table>") + c.Rows + u"</table>");
    TTableElement* t = TableIn(doc.get());
    t->InsertRow(c.At, u"x");
    EXPECT_EQ(Grid(t), c.Grid);
    EXPECT_EQ(Text(ById(doc.get(), u"s")->GetAttribute(u"rowspan")), c.Span);
    ExpectGridFromMarkup(t);
  }
}

// Row indexes run through header and body together. Index 1 equals the header count and so means
// the first body row, while index 0 lies before a header row and makes another header row.
TEST(TableEditInsert, RowsRightBelowTheHeaderAreBodyRows) {
  auto doc = LaidOut(u"<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr></tbody></table>");
  TTableElement* t = TableIn(doc.get());
  t->InsertRow(1, u"x");
  EXPECT_EQ(t->HeaderCount(), 1);
  EXPECT_EQ(t->BodyCount(), 2);
  EXPECT_EQ(Grid(t), "[h]/[x]/[a]");
  ExpectGridFromMarkup(t);
  t->InsertRow(0, u"y");
  EXPECT_EQ(t->HeaderCount(), 2);
  EXPECT_EQ(Grid(t), "[y]/[h]/[x]/[a]");
  ExpectGridFromMarkup(t);
}

// ---- Deletion -------------------------------------------------------------------------------------------------------

TEST(TableEditDelete, RowsGoAndSpansAcrossThemShorten) {
  auto doc = LaidOut(u"<table><tr><td id=s rowspan=3>s</td><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr>"
                     u"<tr><td id=d rowspan=2>d</td><td>e</td></tr><tr><td>f</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  // Row 1 lies in the middle of s, which covers rows 0 to 2, so its span drops from 3 to 2. The
  // span of d starts further down and is not touched.
  t->DeleteRow(1);
  EXPECT_EQ(Grid(t), "s [a]/- [c]/d [e]/- [f]");
  EXPECT_EQ(ById(doc.get(), u"s")->GetAttribute(u"rowspan"), u"2");
  ExpectGridFromMarkup(t);
  // A row holding the start of a span leaves an empty cell for the rows it spanned.
  t->DeleteRow(2);
  // The empty cell holds column 0 for the row below the deleted one; without it f would slide from
  // column 1 to column 0.
  EXPECT_EQ(Grid(t), "s [a]/- [c]/[] [f]");
  ExpectGridFromMarkup(t);
  // Three rows are left, so the valid indexes are 0 to 2, and both the first index past them and a
  // negative one throw.
  EXPECT_THROW(t->DeleteRow(3), ERangeError);
  EXPECT_THROW(t->DeleteRow(-1), ERangeError);
}

// With its last row the table itself goes, and the document reports that through OnElementDeleted.
// The paragraphs on both sides keep content around the gap for the layout that follows.
TEST(TableEditDelete, DeletingTheOnlyRowRemovesTheTable) {
  auto doc = LaidOut(u"<p>x</p><table id=t><tr><td>a</td></tr></table><p>y</p>");
  TTableElement* t = TableIn(doc.get());
  TElement* gone = nullptr;
  // The handler may see other elements too and notes the table alone. Afterwards the pointer is
  // compared but never followed, since the element is gone.
  doc->OnElementDeleted = [&](TElement* E) {
    if (E == t) gone = E;
  };
  t->DeleteRow(0);
  EXPECT_EQ(gone, t);
  EXPECT_EQ(TableIn(doc.get()), nullptr);
  // The handler refers to the locals gone and t, and doc, declared before them, is destroyed after
  // them. Clearing it keeps a deletion during that destruction from writing to variables that no
  // longer exist.
  doc->OnElementDeleted = nullptr;
  doc->RecalcStyles();
  doc->Recalc();
}

// A deletion has to keep three things in step: the cells of the column, the spans running across
// it, and the descriptions, where one "col" may stand for several columns.
TEST(TableEditDelete, ColumnsGoWithTheirCellsAndDescriptions) {
  struct Case {
    const char* Name;
    const char16_t* Table;
    Integer Col;
    const char* Grid;
    const char16_t* Cols;  // the "col" elements afterwards, as markup
  };
  // Where a wide cell w over columns 0 to 2 begins matters. Deleting column 1 runs through its
  // middle, so w narrows to two. Deleting column 0 takes its start: w is first split into w and
  // two empty cells, then w goes and the two empty ones stay above b and c.
  const Case cases[] = {
      {"a single col goes", u"<col id=x><col id=y><tr><td>a</td><td>b</td></tr>", 0, "[b]", u"<col id=\"y\"/>"},
      {"a col spanning three describes two", u"<col span=3><tr><td>a</td><td>b</td><td>c</td></tr>", 1, "[a] [c]",
       u"<col span=\"2\"/>"},
      {"a col spanning two loses its span", u"<col span=2><tr><td>a</td><td>b</td></tr>", 1, "[a]", u"<col/>"},
      {"a span that is not a number counts as one", u"<col span=wide><col id=y><tr><td>a</td><td>b</td></tr>", 0,
       "[b]", u"<col id=\"y\"/>"},
      {"a cell across the column narrows", u"<tr><td id=w colspan=3>w</td></tr><tr><td>a</td><td>b</td><td>c</td></tr>",
       1, "w w/[a] [c]", u""},
      {"a cell starting in the column is split first",
       u"<tr><td id=w colspan=3>w</td></tr><tr><td>a</td><td>b</td><td>c</td></tr>", 0, "[] []/[b] [c]", u""},
      {"rows under a span from the column close up",
       u"<tr><td id=s rowspan=2>s</td><td>a</td></tr><tr><td>b</td></tr>", 0, "[a]/[b]", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(String(u"<table>") + c.Table + u"</table>");
    TTableElement* t = TableIn(doc.get());
    t->DeleteCol(c.Col);
    EXPECT_EQ(Grid(t), c.Grid);
    String cols;
    // The walk goes from the table to the end of the document and gathers the "col" elements in
    // order, so both their number and their remaining spans are compared. Tables without
    // descriptions must not gain any.
    for (TElement* e = t; e; e = e->NextElement())
      if (e->Tag() == u"col") cols += e->GetOuterHTML();
    EXPECT_EQ(cols, c.Cols);
    ExpectGridFromMarkup(t);
  }
}

// ---- Moving ---------------------------------------------------------------------------------------------------------

TEST(TableEditMove, AColumnMovesWithItsDescriptionAndTheSortColumnFollows) {
  auto doc = LaidOut(u"<table><col id=c0><col id=c1><col id=c2><thead><tr><th id=h0>A</th><th id=h1>B</th>"
                     u"<th id=h2>C</th></tr></thead><tr><td>a</td><td>b</td><td>c</td></tr>"
                     u"<tr class=group><td colspan=3>g</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  // Sorting by column 0 before the move gives the table a sort column that has to follow: the same
  // column is at index 2 afterwards.
  t->SetSortColumn(0);
  std::vector<Integer> moved;
  doc->AfterTableColumnMoved = [&](TElement* Table, Integer OldIndex, Integer NewIndex) {
    EXPECT_EQ(Table, t);
    moved = {OldIndex, NewIndex};
  };
  t->MoveColumn(0, 2);
  // The second index is the place the column has after the move, so h0 h1 h2 becomes h1 h2 h0. The
  // group row's cell covers all three columns and stays whole.
  EXPECT_EQ(Grid(t), "h1 h2 h0/[b] [c] [a]/[g] [g] [g]");
  EXPECT_EQ(moved, (std::vector<Integer>{0, 2}));
  EXPECT_EQ(t->SortColumn, 2);
  // The description is checked in two places, the table's own list and the order of the elements
  // in the document; the markup written out would be wrong if the list alone were changed.
  EXPECT_EQ(Text(t->ColDesc[2]->GetAttribute(u"id")), "c0");
  EXPECT_EQ(Text(ById(doc.get(), u"c0")->Previous()->GetAttribute(u"id")), "c2");
  t->MoveColumn(2, 0);
  EXPECT_EQ(Grid(t), "h0 h1 h2/[a] [b] [c]/[g] [g] [g]");
  EXPECT_EQ(t->SortColumn, 0);
  // Same place: nothing moves.
  moved.clear();
  t->MoveColumn(1, 1);
  EXPECT_TRUE(moved.empty());
}

// Both rows have a first cell spanning two columns and no cell starts in column 1, so that column
// tells nothing. It goes, the count falls from 3 to 2, and the "colspan" attribute is removed
// instead of being set to 1.
TEST(TableEditMove, RedundantColumnSpansGo) {
  auto doc = LaidOut(u"<table><tr><td id=a colspan=2>a</td><td>b</td></tr><tr><td id=c colspan=2>c</td><td>d</td></tr>"
                     u"</table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_EQ(t->ColCount, 3);
  t->RemoveUnecessaryColspans();
  EXPECT_EQ(t->ColCount, 2);
  EXPECT_EQ(Grid(t), "a [b]/c [d]");
  EXPECT_FALSE(ById(doc.get(), u"a")->HasAttribute(u"colspan"));
  ExpectGridFromMarkup(t);
  // Spans that differ stay.
  auto mixed = LaidOut(u"<table><tr><td colspan=2>a</td></tr><tr><td>b</td><td>c</td></tr></table>");
  TableIn(mixed.get())->RemoveUnecessaryColspans();
  // In the second row c starts in column 1, so dropping the span of the first row's cell would
  // leave that row short.
  EXPECT_EQ(TableIn(mixed.get())->ColCount, 2);
}

// ---- Spans ----------------------------------------------------------------------------------------------------------

TEST(TableEditSpans, MergingRightTakesTheCellsTextAndRightBorder) {
  auto doc = LaidOut(u"<table><tr><td id=a>a</td><td id=b style=\"border-right:2px solid red;color:blue\">b</td>"
                     u"<td id=c>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  // Widening a over b removes b. Its text is added to that of a after a line break, and of its
  // style only the right border passes over, since that edge is now the edge of a. The second row
  // is not affected.
  CellById(doc.get(), u"a")->SetColSpan(2);
  EXPECT_EQ(Grid(t), "a a c/[d] [e] [f]");
  TElement* a = ById(doc.get(), u"a");
  EXPECT_EQ(a->GetInnerHTML(), u"a <br/>b");
  EXPECT_NE(a->GetAttribute(u"style").find(u"border-right"), String::npos);
  EXPECT_EQ(a->GetAttribute(u"style").find(u"color"), String::npos);
  ExpectGridFromMarkup(t);
  // Growing past a wider cell only narrows it.
  auto wide = LaidOut(u"<table><tr><td id=a>a</td><td id=b colspan=3>b</td></tr></table>");
  CellById(wide.get(), u"a")->SetColSpan(2);
  // Only the first column of b was needed, so b gives that one up and keeps two. The grid still
  // ends at column 2, where b starts: columns covered by a span but started by no cell are not
  // counted here, so b appears once.
  EXPECT_EQ(Grid(TableIn(wide.get())), "a a b");
  EXPECT_EQ(ById(wide.get(), u"b")->GetAttribute(u"colspan"), u"2");
  ExpectGridFromMarkup(TableIn(wide.get()));
}

// The cell covers three columns and two rows. Reducing the columns leaves its row span alone, so
// the second row still shows "-" in column 0, while both rows receive empty single cells for
// columns 1 and 2.
TEST(TableEditSpans, SplittingColumnsGivesSingleCellsInEveryRowOfTheSpan) {
  auto doc = LaidOut(u"<table><tr><td id=s colspan=3 rowspan=2>s</td><td>a</td></tr><tr><td>b</td></tr>"
                     u"<tr><td>c</td><td>d</td><td>e</td><td>f</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  CellById(doc.get(), u"s")->SetColSpan(1);
  EXPECT_EQ(Grid(t), "s [] [] [a]/- [] [] [b]/[c] [d] [e] [f]");
  EXPECT_FALSE(ById(doc.get(), u"s")->HasAttribute(u"colspan"));
  ExpectGridFromMarkup(t);
}

// The merge is all or nothing: each row to be taken in needs a cell starting in the same column
// with the same width, otherwise the table stays as it was.
TEST(TableEditSpans, MergingDownwardsNeedsAlignedCellsInEveryRow) {
  struct Case {
    const char* Name;
    const char16_t* Rows;
    Integer Span;
    const char* Grid;
  };
  // When l covers rows 1 to 3 and s grows to rows 0 to 2, l is cut and goes on in row 3. When the
  // merged cells fill the whole width, nothing else would be left in the second row, so that row
  // is removed instead of staying as an empty row under a span: three rows become two.
  const Case cases[] = {
      {"aligned cells merge", u"<tr><td id=s>s</td><td>a</td></tr><tr><td>b</td><td>c</td></tr>", 2, "s [a]/- [c]"},
      {"different column spans: nothing",
       u"<tr><td id=s>s</td><td>a</td></tr><tr><td colspan=2>b</td></tr>", 2, "s [a]/[b] [b]"},
      {"a row without a cell there: nothing",
       u"<tr><td>x</td><td id=s>s</td></tr><tr><td>b</td></tr><tr><td>c</td><td>d</td></tr>", 3,
       "[x] s/[b] -/[c] [d]"},
      {"a cell spanning on below keeps its lower part",
       u"<tr><td id=s>s</td><td>a</td></tr><tr><td id=l rowspan=3>l</td><td>b</td></tr><tr><td>c</td></tr>"
       u"<tr><td>d</td></tr>",
       3, "s [a]/- [b]/- [c]/l [d]"},
      {"a whole-width cell merges the rows into one",
       u"<tr><td id=s colspan=2>s</td></tr><tr><td colspan=2>a</td></tr><tr><td>c</td><td>d</td></tr>", 2,
       "s s/[c] [d]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(String(u"<table>") + c.Rows + u"</table>");
    TTableElement* t = TableIn(doc.get());
    CellById(doc.get(), u"s")->SetRowSpan(c.Span);
    EXPECT_EQ(Grid(t), c.Grid);
    ExpectGridFromMarkup(t);
  }
  // Splitting gives empty cells as wide as the cell.
  auto doc = LaidOut(u"<table><tr><td id=s rowspan=3 colspan=2 style=\"color:red\">s</td><td>a</td></tr>"
                     u"<tr><td>b</td></tr><tr><td>c</td></tr></table>");
  CellById(doc.get(), u"s")->SetRowSpan(1);
  TTableElement* t = TableIn(doc.get());
  EXPECT_EQ(Grid(t), "s s [a]/[] [] [b]/[] [] [c]");
  // The cells filling the freed rows copy the style and the column span of s. One empty cell of
  // width two prints as "[] []", so ColSpan is checked separately.
  EXPECT_EQ(t->GetCells(0, 2)->GetAttribute(u"style"), u"color:red");
  EXPECT_EQ(t->GetCells(0, 2)->ColSpan, 2);
  ExpectGridFromMarkup(t);
}

// A column style is meant for data rows: rows of class "total" and "group" are passed over, even
// though their cells lie in column 0 as well.
TEST(TableEditSpans, ColumnStyleSkipsTotalAndGroupRows) {
  auto doc = LaidOut(u"<table><tr><td id=a>a</td><td>b</td></tr><tr class=total><td id=t>t</td><td>u</td></tr>"
                     u"<tr class=group><td id=g colspan=2>g</td></tr></table>");
  TableIn(doc.get())->SetColumnStyle(0, u"color:red");
  EXPECT_EQ(ById(doc.get(), u"a")->GetAttribute(u"style"), u"color:red");
  EXPECT_FALSE(ById(doc.get(), u"t")->HasAttribute(u"style"));
  EXPECT_FALSE(ById(doc.get(), u"g")->HasAttribute(u"style"));
  // The attribute alone does not change the computed style; the colour is read after the styles
  // have been calculated again.
  doc->RecalcStyles();
  EXPECT_EQ(ById(doc.get(), u"a")->Style()->TextColor(), 0xFFFF0000u);
}

// ---- Sorting --------------------------------------------------------------------------------------------------------

TEST(TableEditSort, FloatColumnsSortByNumberBothWaysWithTotalsLast) {
  auto doc = LaidOut(u"<table><thead><tr><th><a>N</a></th></tr></thead><tr><td class=float>1 000,5</td></tr>"
                     u"<tr class=total><td class=float>0</td></tr><tr><td class=float>999.75</td></tr>"
                     u"<tr><td class=float>-2</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  // The link in the header cell carries the sort mark as its class, and clearing the sort column
  // empties it.
  TElement* link = AsElement(t->HeaderCell(0)->NodebyName(u"a"));
  ASSERT_TRUE(link);
  t->SetSortColumn(0);
  // The numbers mix a blank between thousands, a decimal comma and a decimal point. By number
  // 999.75 comes before 1 000,5; as text it would be the other way round. The total's 0 would
  // belong between -2 and 999.75 but stays at the end.
  EXPECT_EQ(BodyOrder(t, 0), "-2,999.75,1 000,5,0");
  EXPECT_TRUE(t->SortAscending);
  EXPECT_EQ(link->GetAttribute(u"class"), u"sort-up");
  // Setting the column that is already sorted turns the direction round, so the same call gives
  // descending order. The total row stays last here too.
  t->SetSortColumn(0);
  EXPECT_EQ(BodyOrder(t, 0), "1 000,5,999.75,-2,0");
  EXPECT_EQ(link->GetAttribute(u"class"), u"sort-down");
  EXPECT_TRUE(t->RowsReordered);
  // The table writes its rows in the sorted order.
  EXPECT_LT(t->GetOuterHTML().find(u"1 000,5"), t->GetOuterHTML().find(u"999.75"));
  t->SetSortColumn(-1);
  EXPECT_EQ(link->GetAttribute(u"class"), u"");
}

// Descending order is not the ascending list reversed: equal rows keep their sequence, and rows
// without the cell stay in front both ways.
TEST(TableEditSort, RowsKeepTheirGroupAndEqualRowsTheirOrder) {
  struct Case {
    const char* Name;
    const char16_t* Rows;
    const char* Ascending;
    const char* Descending;
  };
  // In the first case b stands before the caption G and is not compared with the rows after it; z,
  // c and a are sorted among themselves. Dates are read in both notations, so 2020-06-01 precedes
  // 31.12.2020, and 02.01.2021 is last although its text begins with the smallest digits.
  const Case cases[] = {
      {"groups never move, rows stay in theirs",
       u"<tr><td>b</td></tr><tr class=group><td>G</td></tr><tr><td>z</td></tr><tr><td>c</td></tr>"
       u"<tr><td>a</td></tr>",
       "b,#G,a,c,z", "b,#G,z,c,a"},
      {"equal rows keep their order",
       u"<tr><td id=1>k</td><td>1</td></tr><tr><td>a</td><td>2</td></tr><tr><td>k</td><td>3</td></tr>"
       u"<tr><td>k</td><td>4</td></tr>",
       "a,k1,k3,k4", "k1,k3,k4,a"},
      {"rows without the cell come first both ways", u"<tr><td>b</td></tr><tr></tr><tr><td>a</td></tr>", "?,a,b",
       "?,b,a"},
      {"dates by their day", u"<tr><td class=date>02.01.2021</td></tr><tr><td class=date>31.12.2020</td></tr>"
       u"<tr><td class=date>2020-06-01</td></tr>",
       "2020-06-01,31.12.2020,02.01.2021", "02.01.2021,31.12.2020,2020-06-01"},
      {"text by code point under the C collation", u"<tr><td>b</td></tr><tr><td>B</td></tr><tr><td>a</td></tr>",
       "B,a,b", "b,a,B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(String(u"<table>") + c.Rows + u"</table>");
    TTableElement* t = TableIn(doc.get());
    // Like BodyOrder, but a row whose first cell is "k" also shows its second cell. That makes
    // equal rows distinguishable: k1,k3,k4 proves their order, where k,k,k would not.
    const auto order = [&] {
      std::string s;
      for (Integer i = 0; i < t->BodyCount(); ++i) {
        auto* row = static_cast<TTableRow*>(t->Body->GetElement(i));
        if (i) s += ",";
        if (row->GetAttribute(u"class") == u"group") {
          s += "#" + Text(row->GetRawInnerText());
          continue;
        }
        TTableCell* cell = row->Cells(0);
        s += cell ? Text(cell->GetRawInnerText()) : "?";
        if (TTableCell* n = row->Cells(1); n && cell && cell->GetRawInnerText() == u"k") s += Text(n->GetRawInnerText());
      }
      return s;
    };
    // By code point B comes before a, by alphabet after it. The skip leaves the whole test, not
    // just this round of the loop, so the code point case has to stay the last in the table.
    if (UserCollator().Compare(u"B", u"a") > 0 && std::string(c.Name).find("code point") != std::string::npos)
      GTEST_SKIP() << "the user's locale orders letters by alphabet";
    t->SetSortColumn(0);
    EXPECT_EQ(order(), c.Ascending);
    t->SetSortColumn(0);
    EXPECT_EQ(order(), c.Descending);
    t->BuildGrid();
  }
}

// The comparison uses the sort column and direction set beforehand. 10 is greater than 9 as a
// number, though smaller as text, and a total row is greater than a data row whatever its value,
// yet equal to itself.
TEST(TableEditSort, CompareRowsAnswersTheSortsOrder) {
  auto doc = LaidOut(u"<table><tr id=a><td class=float>10</td></tr><tr id=b><td class=float>9</td></tr>"
                     u"<tr id=t class=total><td>1</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  t->SetSortColumn(0);
  auto* a = static_cast<TTableRow*>(ById(doc.get(), u"a"));
  auto* b = static_cast<TTableRow*>(ById(doc.get(), u"b"));
  auto* total = static_cast<TTableRow*>(ById(doc.get(), u"t"));
  EXPECT_GT(t->CompareRows(a, b), 0);
  EXPECT_LT(t->CompareRows(b, a), 0);
  EXPECT_GT(t->CompareRows(total, a), 0);
  EXPECT_EQ(t->CompareRows(total, total), 0);
}

TEST(TableEditSort, ThousandsOfRowsSortStably) {
  String rows;
  for (int i = 0; i < 2000; ++i) {
    // Gives 2000 rows just 101 different values, scattered: rows 0, 1 and 2 get 0, 41 and 82, and
    // row 101 gets 0 again. Each value occurs 19 or 20 times, so there are many equal rows whose
    // order can be checked.
    const int v = (i * 7919) % 101;
    rows += u"<tr><td class=float>" + IntToStr(v) + u"</td><td>" + IntToStr(i) + u"</td></tr>";
  }
  auto doc = LaidOut(u"<table>" + rows + u"</table>");
  TTableElement* t = TableIn(doc.get());
  t->SetSortColumn(0);
  ASSERT_EQ(t->BodyCount(), 2000);
  for (Integer i = 1; i < t->BodyCount(); ++i) {
    auto* p = static_cast<TTableRow*>(t->Body->GetElement(i - 1));
    auto* r = static_cast<TTableRow*>(t->Body->GetElement(i));
    const Integer pv = StrToInt(p->Cells(0)->GetRawInnerText()), rv = StrToInt(r->Cells(0)->GetRawInnerText());
    ASSERT_LE(pv, rv) << i;
    // The second column holds the original position, so within one value it has to rise strictly.
    if (pv == rv) ASSERT_LT(StrToInt(p->Cells(1)->GetRawInnerText()), StrToInt(r->Cells(1)->GetRawInnerText())) << i;
  }
}

// ---- Grouping -------------------------------------------------------------------------------------------------------

TEST(TableEditGroup, RunsOfEqualValuesGetACaptionRowAndUngroupingRestoresTheColumn) {
  auto doc = LaidOut(u"<table><thead><tr><th id=hk field=k>K</th><th id=hv field=v>V</th></tr></thead>"
                     u"<tr><td field=k>A</td><td field=v>1</td></tr><tr><td field=k>B</td><td field=v>2</td></tr>"
                     u"<tr><td field=k>A</td><td field=v>3</td></tr><tr><td field=k> </td><td field=v>4</td></tr>"
                     u"</table>");
  TTableElement* t = TableIn(doc.get());
  t->Group(0);
  // The rows are ordered by the grouped value and each run gets a caption. The blank value comes
  // first and is shown as "-"; the two A rows, apart before, are now together in their old order.
  EXPECT_EQ(BodyOrder(t, 0), "#-,4,#A,1,3,#B,2");
  // One header row, four data rows and three captions.
  EXPECT_EQ(t->RowCount, 8);
  // Cells of the grouped column are renamed to "desc" instead of being deleted. They no longer
  // count as grid cells, so one column is left, but their content stays available for Ungroup.
  EXPECT_EQ(ById(doc.get(), u"hk")->Tag(), u"desc");
  EXPECT_EQ(t->ColCount, 1);
  EXPECT_EQ(Grid(t), "hv/[-]/[4]/[A]/[1]/[3]/[B]/[2]");
  // Written out and read again (copied, saved, sent), the grouped table keeps its rows and its hidden cells.
  auto again = LaidOut(t->GetOuterHTML());
  TTableElement* reread = TableIn(again.get());
  EXPECT_EQ(reread->RowCount, 8);
  EXPECT_EQ(Grid(reread), "hv/[-]/[4]/[A]/[1]/[3]/[B]/[2]");
  // The header cell and the four data cells of the hidden column; captions have none.
  EXPECT_EQ(CountTag(reread, u"desc"), 5);
  auto* caption = static_cast<TTableRow*>(t->Body->GetElement(2));
  EXPECT_EQ(caption->GetOuterHTML(), u"<tr class=\"group\"><td colspan=\"2\">A</td></tr>");
  doc->RecalcStyles();
  doc->Recalc();
  // The column is found by its "field" name, and 0 is the column it is dropped on. The captions go
  // and the hidden cells become ordinary cells again, but the rows keep the order the grouping
  // gave them: 4, 1, 3, 2.
  t->Ungroup(u"k", 0);
  EXPECT_EQ(t->BodyCount(), 4);
  EXPECT_EQ(ById(doc.get(), u"hk")->Tag(), u"th");
  EXPECT_EQ(t->ColCount, 2);
  // Dropped on the header of column 0, the column comes back right of it.
  EXPECT_EQ(Grid(t), "hv hk/[4] []/[1] [A]/[3] [A]/[2] [B]");
  doc->RecalcStyles();
  doc->Recalc();
  ExpectGridFromMarkup(t);
}

// The entities in the markup become plain characters in the cell's text. Making the caption from
// that text by parsing it would create an "img" element, so it has to be set as text and escaped
// again on output.
TEST(TableEditGroup, CaptionsShowCellTextAsText) {
  auto doc = LaidOut(u"<table><tr><td>&lt;img src=x onerror=alert(1)&gt;</td></tr><tr><td>b</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  t->Group(0);
  auto* caption = static_cast<TTableRow*>(t->Body->GetElement(0));
  EXPECT_EQ(caption->GetRawInnerText(), u"<img src=x onerror=alert(1)>");
  EXPECT_EQ(CountTag(t, u"img"), 0);
  EXPECT_NE(t->GetOuterHTML().find(u"&lt;img src=x onerror=alert(1)&gt;"), String::npos);
  // InsertGroupRow takes its caption directly from the caller, and the same rule applies. Its
  // index counts body rows, so the new caption is found at 1.
  t->InsertGroupRow(1, u"<b>bold</b>");
  EXPECT_EQ(CountTag(t, u"b"), 0);
  EXPECT_EQ(static_cast<TTableRow*>(t->Body->GetElement(1))->GetRawInnerText(), u"<b>bold</b>");
}

TEST(TableEditGroup, ManyGroupsStayLinear) {
  String rows;
  for (int i = 0; i < 1500; ++i) rows += u"<tr><td>" + IntToStr(i) + u"</td><td>x</td></tr>";
  auto doc = LaidOut(u"<table>" + rows + u"</table>");
  TTableElement* t = TableIn(doc.get());
  t->Group(1);
  // The second column holds x in every row, which makes one group: 1500 rows and one caption.
  EXPECT_EQ(t->BodyCount(), 1501);
  // Grouped again within the groups: a caption before every row, the first group's caption first.
  t->Group(0);
  // The first column's 1500 values all differ, so each row gets a caption of its own: 1500 rows,
  // 1500 new captions and the earlier one.
  EXPECT_EQ(t->BodyCount(), 3001);
  EXPECT_EQ(static_cast<TTableRow*>(t->Body->GetElement(0))->GetRawInnerText(), u"x");
  // The cells have no "field" attribute, so no column matches this name and none is brought back,
  // but the captions of both groupings are removed all the same.
  t->Ungroup(u"none", 0);
  EXPECT_EQ(t->BodyCount(), 1500);
}

// Editing cost grows with the table, not with its square: columns added to every row (each row an insertion place
// for document order), a sort and two groupings.
TEST(TableEditCost, ColumnsForEveryRowSortsAndGroupsGrowLinearly) {
  // Unlike LaidOut, this leaves out CalcSize, so the layout adds nothing to the cost measured. The
  // first column holds the numbers 0 to n-1 in mixed order without repeats, the second just seven
  // values.
  const auto parsed = [](Integer n) {
    String rows;
    for (Integer i = 0; i < n; ++i)
      rows += u"<tr><td>" + IntToStr((i * 7919) % n) + u"</td><td>" + IntToStr(i % 7) + u"</td></tr>";
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->Parse(u"<table>" + rows + u"</table>", heDefault, 0);
    return doc;
  };
  const auto columns = [&](Integer n) {
    auto doc = parsed(n);
    TableIn(doc.get())->SetColCount(17);
    EXPECT_EQ(TableIn(doc.get())->ColCount, 17);
  };
  // At four times the size, linear work costs about 4 times as much and quadratic work about 16
  // times. The bound of 9 lies between, with room for variation in the measurement.
  EXPECT_LT(test_cost::GrowthAtFourTimes(columns, 40), 9.0);
  // The sort comes first, then a grouping into seven groups, then one within them by values that
  // all differ. The last makes as many captions as there are rows, the costliest case for
  // inserting them.
  const auto sortAndGroup = [&](Integer n) {
    auto doc = parsed(n);
    TTableElement* t = TableIn(doc.get());
    t->SetSortColumn(0);
    t->Group(1);
    t->Group(0);
    EXPECT_GT(t->BodyCount(), n);
  };
  EXPECT_LT(test_cost::GrowthAtFourTimes(sortAndGroup, 100), 9.0);
}

// ---- Export and notifications ---------------------------------------------------------------------------------------

TEST(TableEditExport, FieldsAreQuotedTabSeparatedAndUnambiguous) {
  struct Case {
    const char* Name;
    const char16_t* Rows;
    const char16_t* Csv;
  };
  // Rows are joined by a line break with none after the last, and each row has a field per column.
  // A missing cell or one covered from above gives a field without quotes: y in a three-column
  // table is followed by two tabs, and the row below s starts with a tab.
  const Case cases[] = {
      {"two by two", u"<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>", u"\"a\"\t\"b\"\r\n\"c\"\t\"d\""},
      {"quotes doubled, trailing blanks dropped", u"<tr><td>say \"hi\"  </td></tr>", u"\"say \"\"hi\"\"\""},
      {"a spanning cell once per column, a missing one empty",
       u"<tr><td colspan=2>w</td><td>x</td></tr><tr><td>y</td></tr>", u"\"w\"\t\"w\"\t\"x\"\r\n\"y\"\t\t"},
      {"a row span leaves the rows below empty there", u"<tr><td rowspan=2>s</td><td>a</td></tr><tr><td>b</td></tr>",
       u"\"s\"\t\"a\"\r\n\t\"b\""},
      {"markup stays text", u"<tr><td>&lt;b&gt;</td></tr>", u"\"<b>\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(String(u"<table>") + c.Rows + u"</table>");
    EXPECT_EQ(Text(TableIn(doc.get())->AsCSV()), Text(c.Csv));
  }
}

TEST(TableEditNotify, ColumnAndRowChangesReachTheParentChain) {
  // Stands above the table as its parent and records the kind and index of each notification that
  // reaches it.
  struct TListener : TElement {
    std::vector<std::pair<Integer, Integer>> Seen;
    void NotifyParent(TElement*, Integer Kind, Integer Index) override { Seen.emplace_back(Kind, Index); }
  };
  auto doc = LaidOut(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
  auto owned = std::make_unique<TListener>();
  // std::make_unique runs only the constructor, so this step is called by hand before the element
  // is used.
  owned->AfterConstruction();
  TListener* listener = owned.get();
  // The document takes over the element, so the raw pointer kept above is the way to reach it from
  // here on.
  doc->Add(owned.release());
  TTableElement* t = TableIn(doc.get());
  // The table moves from its place in the document to below the listener; without that its
  // notifications would not pass through it.
  listener->Add(t);
  t->InsertCol(1, u"x", u"");
  t->DeleteCol(2);
  t->InsertRow(1, u"y");
  t->DeleteRow(0);
  std::vector<std::pair<Integer, Integer>> table;
  for (const auto& s : listener->Seen)
    if (s.first >= 3) table.push_back(s);
  // One entry per operation in the order of the calls: 3 for a column inserted, 4 for one deleted,
  // 5 for a row inserted, 6 for one deleted, each with the index given. Lower kinds are filtered
  // out, as they do not belong to these four operations.
  EXPECT_EQ(table, (std::vector<std::pair<Integer, Integer>>{{3, 1}, {4, 2}, {5, 1}, {6, 0}}));
}

}  // namespace
}  // namespace ht
