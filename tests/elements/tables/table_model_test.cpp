// The table grid over its markup: row lists and numbering, implicit row groups, column descriptions, the column of
// every cell with row and column spans, the bounds outside markup cannot pass, the grid queries, and the
// presentational attributes and cell style rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/fast_string.h"
#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Parses only, with no style pass or layout after it. Tests that use this helper directly check
// what the parser itself leaves in the grid, or call CalcSize themselves when they need more.
std::unique_ptr<THtDocument> Parsed(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  return doc;
}

// Adds the style pass and layout for an 800 by 600 view. Tests that read Style() or box values, or
// that edit the tree and then recalculate, start from here.
std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = Parsed(Html);
  doc->CalcSize(800, 600);
  return doc;
}

// Answers null both when the id is not in the document and when it belongs to an element of
// another type, so the static_cast is reached only after the type test.
TTableCell* Cell(THtDocument* Doc, const String& Id) {
  TElement* e = ById(Doc, Id);
  return e && Is<TTableCell>(e) ? static_cast<TTableCell*>(e) : nullptr;
}

// Null becomes "-", which lets Grid show a column without a cell and lets a lookup that found
// nothing be compared as text.
std::string Id(TElement* E) { return E ? Utf16ToUtf8(E->GetAttribute(u"id")) : "-"; }

// The grid as text: per row the ids that GetCells answers, rows separated by "/".
std::string Grid(TTableElement* T) {
  // GetCells takes the column first and the row second. A cell with a column span is repeated for
  // each column it covers, while a row span shows as "-" in the rows below: a colspan=2 cell a
  // before b gives "a a b", and a rowspan=2 cell a above d gives "a b/- d".
  std::string s;
  for (Integer r = 0; r < T->RowCount; ++r) {
    if (r) s += "/";
    for (Integer c = 0; c < T->ColCount; ++c) s += (c ? " " : "") + Id(T->GetCells(c, r));
  }
  return s;
}

// Checks the implicit body twice: once as the parser makes it, then again when SetInnerHTML
// replaces the content and a new body has to be made.
TEST(TableModel, RowsOutsideAGroupMoveIntoOneImplicitBodyThatTakesTheTablesFlags) {
  auto doc = Parsed(u"<table id=t><tr id=a><td>1</td></tr><tr id=b><td>2</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->TBodies->Count(), 1);
  TElement* body = t->TBodies->GetElement(0);
  EXPECT_EQ(body->Tag(), u"tbody");
  EXPECT_EQ(body->Parent(), t);
  EXPECT_EQ(ById(doc.get(), u"a")->Parent(), body);
  EXPECT_EQ(ById(doc.get(), u"b")->Parent(), body);
  EXPECT_EQ(t->RowCount, 2);
  // TBodies lists the groups, while Body lists the rows of all of them in one sequence, so index 1
  // here is the second row and not a second group.
  EXPECT_EQ(t->Body->GetElement(1), ById(doc.get(), u"b"));

  // The flags are set by hand before the content is replaced, because the new body takes them over
  // from the table when it is made. Set afterwards, they would tell nothing about that copy.
  t->Flags.Include(efHasFloatElements);
  t->Flags.Include(efHasOutOfFlowElements);
  t->SetInnerHTML(u"<tr id=c><td>3</td></tr>");
  ASSERT_EQ(t->TBodies->Count(), 1);
  TElement* made = t->TBodies->GetElement(0);
  EXPECT_TRUE(made->Flags.Contains(efHasFloatElements));
  EXPECT_TRUE(made->Flags.Contains(efHasOutOfFlowElements));
  EXPECT_EQ(ById(doc.get(), u"c")->Parent(), made);
  EXPECT_EQ(t->RowCount, 1);
}

// The markup puts the header after the first body. Only the header row moves to the front of the
// numbering; the others keep markup order, which gives h1, b1, f1, b2.
TEST(TableModel, HeaderRowsComeFirstAndFooterRowsAreBodyRowsWhereTheyStand) {
  auto doc = Parsed(
      u"<table><tbody><tr id=b1><td>x</td></tr></tbody><thead><tr id=h1><th>h</th></tr></thead>"
      u"<tfoot><tr id=f1><td>f</td></tr></tfoot><tbody><tr id=b2><td>y</td></tr></tbody></table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->HeaderCount(), 1);
  // The three are b1, f1 and b2. The footer row counts as a body row, yet its group is held in
  // TFoot and not in TBodies, which therefore has two entries below.
  EXPECT_EQ(t->BodyCount(), 3);
  EXPECT_EQ(t->THead, ById(doc.get(), u"h1")->Parent());
  EXPECT_EQ(t->TFoot, ById(doc.get(), u"f1")->Parent());
  EXPECT_EQ(t->TBodies->Count(), 2);
  const char16_t* order[] = {u"h1", u"b1", u"f1", u"b2"};
  // Checks the numbering from both sides: the table finds the row by its number, and the row
  // carries the same number and names the table.
  for (Integer i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t->Row(i), ById(doc.get(), order[i]));
    EXPECT_EQ(static_cast<TTableRow*>(ById(doc.get(), order[i]))->Row, i);
    EXPECT_EQ(static_cast<TTableRow*>(ById(doc.get(), order[i]))->Table, t);
  }
}

// Each "col" adds its span to the total: 3 + 1 = 4 in the first case. A "colgroup" adds nothing of
// its own, so span=5 around a "col" of 2, then one more "col", gives 2 + 1 = 3. An unreadable or
// negative span counts as 1, a zero span adds nothing, and the total stops at MaxTableColumns - 1.
TEST(TableModel, ColumnDescriptionsCountSpansWithinBounds) {
  struct Case {
    const char16_t* Cols;
    Integer Count;
  };
  const Case cases[] = {
      {u"<col span=3><col>", 4},
      {u"<colgroup span=5></colgroup>", 0},
      {u"<colgroup span=5><col span=2></colgroup><col>", 3},
      {u"<col span=x>", 1},
      {u"<col span=0><col>", 1},
      {u"<col span=-4>", 1},
      {u"<col span=999999999>", MaxTableColumns - 1},
      {u"<col span=2000><col span=2000><col>", MaxTableColumns - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Cols));
    auto doc = Parsed(String(u"<table>") + c.Cols + u"<tr><td>a</td></tr></table>");
    TTableElement* t = TableIn(doc.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ColDescCount, c.Count);
    // The count and the array of descriptions must agree, also where the total was cut at the
    // limit: 2000 + 2000 + 1 asks for 4001 entries and must not get them.
    EXPECT_EQ(static_cast<Integer>(t->ColDesc.size()), c.Count);
    // Descriptions widen the grid even without cells to fill it, and the single cell keeps it at
    // one column when there are no descriptions, as with the lone "colgroup".
    EXPECT_EQ(t->ColCount, std::max(1, c.Count));
  }
}

TEST(TableModel, SpansPlaceCellsOnTheGrid) {
  struct Case {
    // Everything placed inside the table, so a case may begin with "col" elements as well as rows.
    const char16_t* Rows;
    // Expected text in the form Grid writes, with "-" where the row has no cell of its own in that
    // column.
    const char* Grid;
    Integer Cols;
  };
  // Take a, b with rowspan=3 over the rows c, then d e, then f g. b holds column 1 in rows 0 to 2,
  // so c and d go to column 0 and e is pushed to column 2, which makes the grid three columns
  // wide. In row 3 the span has run out and g stands in column 1 again.
  const Case cases[] = {
      // A trailing column span counts only where a "col" describes the columns.
      {u"<tr><td id=a colspan=3>a</td></tr>", "a", 1},
      {u"<col span=3><tr><td id=a colspan=3>a</td></tr>", "a a a", 3},
      {u"<tr><td id=a colspan=2>a</td><td id=b>b</td></tr><tr><td id=c>c</td><td id=d>d</td><td id=e>e</td></tr>",
       "a a b/c d e", 3},
      // A row span takes its column in the rows below (the grid answers the cells of each row's own).
      {u"<tr><td id=a rowspan=2>a</td><td id=b>b</td><td id=c>c</td></tr><tr><td id=d>d</td><td id=e>e</td></tr>",
       "a b c/- d e", 3},
      // A row ending early beside a row span: the clean-up advance counts the span down, so it ends in time.
      {u"<tr><td id=a>a</td><td id=b rowspan=3>b</td></tr><tr><td id=c>c</td></tr><tr><td id=d>d</td><td id=e>e</td>"
       u"</tr><tr><td id=f>f</td><td id=g>g</td></tr>",
       "a b -/c - -/d - e/f g -", 3},
      // A free column left of a span does not keep the span pending: every span counts down once per row.
      {u"<tr><td id=a>a</td><td id=b>b</td><td id=c rowspan=3>c</td></tr><tr><td id=d>d</td></tr>"
       u"<tr><td id=e>e</td><td id=f>f</td><td id=g>g</td></tr><tr><td id=h>h</td><td id=i>i</td><td id=j>j</td></tr>",
       "a b c -/d - - -/e f - g/h i j -", 4},
      {u"<tr><td id=a>A</td><td id=b>B</td><td id=c rowspan=2>C</td></tr><tr><td id=d>D</td></tr>"
       u"<tr><td id=e>E</td><td id=f>F</td><td id=g>G</td></tr>",
       "a b c/d - -/e f g", 3},
      // An empty row is still a row the spans above it cover.
      {u"<tr><td id=a rowspan=2>a</td><td id=b>b</td><td id=c rowspan=2>c</td></tr><tr></tr>"
       u"<tr><td id=x>x</td><td id=y>y</td><td id=z>z</td></tr>",
       "a b c/- - -/x y z", 3},
      // A cell never starts in a column covered from above, also one only a trailing column span reached.
      {u"<tr><td id=a colspan=2 rowspan=2>A</td></tr><tr><td id=b>B</td></tr>", "a a -/- - b", 3},
      {u"<tr><td id=a colspan=3 rowspan=3>A</td></tr><tr><td id=b>B</td></tr><tr><td id=c>C</td></tr>"
       u"<tr><td id=d>D</td></tr>",
       "a a a -/- - - b/- - - c/d - - -", 4},
      // Cells overlapping through a column span: the longer row span keeps its column covered.
      {u"<tr><td id=a>a</td><td id=b rowspan=3>b</td></tr><tr><td id=c colspan=2>c</td></tr>"
       u"<tr><td id=d>d</td><td id=e>e</td></tr>",
       "a b -/c c -/d - e", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Rows));
    auto doc = Parsed(String(u"<table>") + c.Rows + u"</table>");
    TTableElement* t = TableIn(doc.get());
    ASSERT_TRUE(t);
    // The width is checked apart from the text because a trailing span can reach further than the
    // grid: colspan=3 alone gives one column, and three once a "col" describes them.
    EXPECT_EQ(t->ColCount, c.Cols);
    EXPECT_EQ(Grid(t), c.Grid);
  }
}

// A column span is cut at MaxCellColSpan and a row span at the rows left in the table. From the
// second of three rows only two remain, so rowspan=3 and rowspan=999999999 both answer 2. Zero,
// negative and unreadable values fall back to 1.
TEST(TableModel, SpanAttributesAreReadAsBoundedCounts) {
  struct Case {
    const char16_t* Attrs;
    Integer ColSpan, RowSpan;
  };
  // The cell stands in the second of three rows.
  const Case cases[] = {
      {u"", 1, 1},
      {u"colspan=5 rowspan=2", 5, 2},
      {u"colspan=2000 rowspan=3", MaxCellColSpan, 2},
      {u"colspan=0 rowspan=0", 1, 1},
      {u"colspan=-3 rowspan=-3", 1, 1},
      {u"colspan=x rowspan=y", 1, 1},
      {u"rowspan=999999999", 1, 2},
      // Blanks of any kind around the number are skipped, inner ones are not; the hexadecimal forms count.
      {u"rowspan=\" 2\"", 1, 2},
      {u"rowspan=\"\t2\n\"", 1, 2},
      {u"rowspan=\"2 2\"", 1, 1},
      {u"rowspan=\" \"", 1, 1},
      {u"rowspan=$2", 1, 2},
      {u"rowspan=0x1", 1, 1},
      {u"rowspan=+2", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Attrs));
    // The cell needs a row below it to tell a span of 2 from the fallback of 1, and a row above it
    // to show that the cut counts from the cell's own row and not from the top of the table.
    auto doc = Parsed(String(u"<table><tr><td>a</td></tr><tr><td id=c ") + c.Attrs +
                      u">c</td></tr><tr><td>b</td></tr></table>");
    TTableCell* cell = Cell(doc.get(), u"c");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ColSpan, c.ColSpan);
    EXPECT_EQ(cell->RowSpan(), c.RowSpan);
  }
}

// The colspan here is a trailing one that adds no column to the grid, and it still sets its flag.
// A table without spans must leave the whole set empty, not just these two flags.
TEST(TableModel, FlagsRecordColumnAndRowSpans) {
  auto doc = Parsed(u"<table><tr><td colspan=2>a</td></tr><tr><td rowspan=2>b</td></tr><tr><td>c</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  EXPECT_TRUE(t->TableFlags.Contains(tfHasColspans));
  EXPECT_TRUE(t->TableFlags.Contains(tfHasRowspans));
  auto plain = Parsed(u"<table><tr><td>a</td></tr></table>");
  EXPECT_TRUE(TableIn(plain.get())->TableFlags.Empty());
}

TEST(TableModel, CellsPastTheColumnLimitAreLeftOutAndTheDocumentStillLaysOut) {
  // Two cells of 1024 columns reach the last column a cell may start in: the third is left out of the grid, and the
  // style pass, the layout and the painting go on.
  auto doc = Parsed(
      u"<p>before</p><table><tr><td id=a colspan=1024>a</td><td id=b colspan=1024>b</td><td id=c>c</td></tr>"
      u"<tr><td id=d>d</td></tr></table><p id=after>after</p>");
  ASSERT_NO_THROW(doc->CalcSize(800, 600));
  TTableElement* t = TableIn(doc.get());
  EXPECT_LT(t->ColCount, MaxTableColumns);
  // a fills columns 0 to 1023 and b starts at 1024. The rest of b is a trailing span with no "col"
  // behind it, so only its first column counts: 1024 + 1 = 1025.
  EXPECT_EQ(t->ColCount, 1025);
  EXPECT_EQ(Cell(doc.get(), u"b")->Col, 1024);
  EXPECT_FALSE(Cell(doc.get(), u"c")->InGrid());
  EXPECT_EQ(t->GetCells(1023, 0), Cell(doc.get(), u"a"));
  EXPECT_EQ(t->GetCells(1024, 0), Cell(doc.get(), u"b"));
  // The overflow of the first row does not carry over: the next row starts again at column 0.
  EXPECT_EQ(Cell(doc.get(), u"d")->Col, 0);
  // A top above zero shows that layout went past the table and placed the paragraph behind it.
  EXPECT_GT(ById(doc.get(), u"after")->OuterRect.Top, 0);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 800, 600}, nullptr);
  // Drawing has to happen between BeginScene and EndScene on the document's surface. The left-out
  // cell c is still in the tree at this point, so painting meets it too.
  doc->Surface->BeginScene(scene);
  ASSERT_NO_THROW(doc->Draw(doc->FRootFlow.get(), THtDrawInfo{}));
  doc->Surface->EndScene();

  // One row of thousands of cells: the grid stops short of the limit.
  String many = u"<table><tr>";
  for (int i = 0; i < 3000; ++i) many += u"<td>x</td>";
  many += u"</tr></table>";
  auto wide = Parsed(many);
  ASSERT_NO_THROW(wide->CalcSize(800, 600));
  EXPECT_EQ(TableIn(wide.get())->ColCount, MaxTableColumns - 1);
}

// The limit itself is refused and one less is accepted. After the refusal the old count of 2 must
// still stand, so the check has to come before the assignment.
TEST(TableModel, GuardedColumnCountRaisesAndKeepsItsValue) {
  auto doc = Parsed(u"<table><tr><td>a</td><td>b</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_EQ(t->ColCount, 2);
  try {
    t->SetGridColCount(MaxTableColumns);
    // Reached only when nothing was raised; FAIL then leaves the test at once.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Too many table columns");
  }
  EXPECT_EQ(t->ColCount, 2);
  t->SetGridColCount(MaxTableColumns - 1);
  EXPECT_EQ(t->ColCount, MaxTableColumns - 1);
}

// The grid is "a b b" over "c d e": b covers columns 1 and 2, and the second row makes column 2
// part of the grid.
TEST(TableModel, GridQueriesAnswerCellsRowsAndTheWalkBetweenCells) {
  auto doc = Parsed(
      u"<table><tr><td id=a>a</td><td id=b colspan=2>b</td></tr><tr><td id=c>c</td><td id=d>d</td>"
      u"<td id=e>e</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  EXPECT_EQ(t->GetCells(2, 0), Cell(doc.get(), u"b"));
  EXPECT_EQ(t->GetLastCell(), Cell(doc.get(), u"e"));
  // Column 1 is held by b with a span of two in the first row and by d alone in the second; the
  // query answers d.
  EXPECT_EQ(t->BodyCell(1), Cell(doc.get(), u"d"));
  try {
    // Two rows make 1 the last valid index, so 2 is the first one that must raise instead of
    // answering null.
    t->GetCells(0, 2);
    FAIL() << "no error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), u"Table row index out of range");
  }
  std::string walk;
  // b covers two columns but is visited once, and the walk crosses from the end of one row to the
  // start of the next. Null after the last cell ends the loop.
  for (TTableCell* c = Cell(doc.get(), u"a"); c; c = c->NextCell()) walk += Id(c);
  EXPECT_EQ(walk, "abcde");
  walk.clear();
  for (TTableCell* c = Cell(doc.get(), u"e"); c; c = c->PreviousCell()) walk += Id(c);
  EXPECT_EQ(walk, "edcba");
  EXPECT_EQ(Cell(doc.get(), u"d")->Table(), t);
  EXPECT_EQ(Cell(doc.get(), u"d")->Row(), 1);
  // The walk goes on past rows that start no cell of their own and leaves out cells outside the grid.
  struct WalkCase {
    const char16_t* Rows;
    const char* Forward;
    const char* Backward;
  };
  // Each case must have a as its first cell and c as its last, since the two walks start there. In
  // the third, the walk from a has to cross the empty middle row, which a covers from above, to
  // reach b.
  const WalkCase walks[] = {
      {u"<tr><td id=a rowspan=2>a</td><td id=b>b</td></tr><tr><td id=c>c</td></tr>", "abc", "cba"},
      {u"<tr><td id=a>a</td><td id=b colspan=2 rowspan=2>b</td></tr><tr><td id=c>c</td></tr>", "abc", "cba"},
      {u"<tr><td id=a rowspan=3>a</td></tr><tr></tr><tr><td id=b>b</td><td id=c>c</td></tr>", "abc", "cba"},
  };
  for (const WalkCase& w : walks) {
    SCOPED_TRACE(Utf16ToUtf8(w.Rows));
    auto d = Parsed(String(u"<table>") + w.Rows + u"</table>");
    std::string s;
    for (TTableCell* c = Cell(d.get(), u"a"); c; c = c->NextCell()) s += Id(c);
    EXPECT_EQ(s, w.Forward);
    s.clear();
    for (TTableCell* c = Cell(d.get(), u"c"); c; c = c->PreviousCell()) s += Id(c);
    EXPECT_EQ(s, w.Backward);
  }
  {
    // With a in column 0, the three wide cells push the cell "out" to column 1 + 3 * 1000 = 3001,
    // which is past the limit, so it stays in the tree without a place in the grid.
    std::string html = "<table><tr><td id=a>a</td>";
    for (int i = 0; i < 3; ++i) html += "<td colspan=1000>w</td>";
    html += "<td id=out>x</td></tr><tr><td id=c>c</td></tr></table>";
    auto d = Parsed(Utf8ToUtf16(html));
    ASSERT_TRUE(Cell(d.get(), u"out"));
    EXPECT_FALSE(Cell(d.get(), u"out")->InGrid());
    std::string s;
    // The cell is compared by pointer and marked "!", so a visit to it shows whatever its id is.
    // The walk must pass over it and still arrive at c in the next row.
    for (TTableCell* c = Cell(d.get(), u"a"); c; c = c->NextCell()) s += c == Cell(d.get(), u"out") ? "!" : Id(c);
    EXPECT_EQ(s.find('!'), std::string::npos);
    EXPECT_EQ(s.back(), 'c');
  }
  // With no rows these queries answer null and do not raise, unlike GetCells with a row index out
  // of range.
  auto empty = Parsed(u"<table></table>");
  EXPECT_EQ(TableIn(empty.get())->GetLastCell(), nullptr);
  EXPECT_EQ(TableIn(empty.get())->BodyCell(0), nullptr);
}

// With a single header row, a cell that merely covers the column is good enough: a spans columns 0
// and 1 and is found for 1. With two rows the cell must start in the column, so b with colspan=2
// is found for column 1 but not for 2. Where both rows have a cell starting there, the lower one,
// d, wins.
TEST(TableModel, HeaderCellOfSeveralHeaderRowsMustStartInTheColumn) {
  struct Case {
    const char16_t* Head;
    Integer Col;
    const char* Found;
  };
  const Case cases[] = {
      {u"<tr><th id=a colspan=2>a</th></tr>", 1, "a"},
      {u"<tr><th id=a>a</th><th id=b colspan=2>b</th></tr><tr><th id=c>c</th></tr>", 1, "b"},
      {u"<tr><th id=a>a</th><th id=b colspan=2>b</th></tr><tr><th id=c>c</th></tr>", 2, "-"},
      {u"<tr><th id=a>a</th><th id=b>b</th></tr><tr><th id=c>c</th><th id=d>d</th></tr>", 1, "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Head));
    auto doc = LaidOut(String(u"<table><thead>") + c.Head + u"</thead><tr><td>x</td></tr></table>");
    EXPECT_EQ(Id(TableIn(doc.get())->HeaderCell(c.Col)), c.Found);
  }
  auto none = Parsed(u"<table><tr><td>x</td></tr></table>");
  EXPECT_EQ(TableIn(none.get())->HeaderCell(0), nullptr);
}

// The bare and the empty attribute mean a width of 1. Zero and a word that is no number both give
// 0, and then no border style is declared at all, neither on the table nor on its cells.
TEST(TableModel, BorderAttributeGivesTheCellBorderWidth) {
  struct Case {
    const char16_t* Attr;
    Integer Width;
    bool Declared;
  };
  const Case cases[] = {
      {u"border", 1, true}, {u"border=''", 1, true}, {u"border=3", 3, true},
      {u"border=0", 0, false}, {u"border=thin", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Attr));
    auto doc = LaidOut(String(u"<table ") + c.Attr + u"><tr><td id=c>x</td></tr></table>");
    TTableElement* t = TableIn(doc.get());
    EXPECT_EQ(t->CellBorderWidth, c.Width);
    // The table's own generated style text is searched for the property name, so the check holds
    // whatever value is written after it.
    EXPECT_EQ(t->VirtualSelfStyle().find(u"border-style") != String::npos, c.Declared);
    TTableCell* cell = Cell(doc.get(), u"c");
    EXPECT_EQ(cell->Style()->BorderTopWidthPx(), static_cast<Single>(c.Width));
    EXPECT_EQ(cell->Style()->BorderLeftStyle() == lsSolid, c.Declared);
    // The style value has to reach the cell's box as well, since layout works with the box fields.
    EXPECT_EQ(cell->BorderLeft, static_cast<Single>(c.Width));
  }
}

// The cases separate three sources: the cell's own padding, the table's attribute, and a default
// of 1 when the attribute is absent. cellpadding=0 is a given value, not an absent one, so d gets
// 0 and not 1.
TEST(TableModel, CellPaddingFillsOnlyTheSidesTheCellDoesNotDeclare) {
  auto doc = LaidOut(
      u"<table cellpadding=4><tr><td id=a>a</td><td id=b style='padding-top:7px'>b</td></tr></table>"
      u"<table><tr><td id=c>c</td></tr></table><table cellpadding=0><tr><td id=d>d</td></tr></table>");
  TTableCell* a = Cell(doc.get(), u"a");
  TTableCell* b = Cell(doc.get(), u"b");
  EXPECT_EQ(a->Style()->PaddingTopPx(), 4);
  EXPECT_EQ(a->Style()->PaddingLeftPx(), 4);
  EXPECT_EQ(b->Style()->PaddingTopPx(), 7);
  EXPECT_EQ(b->Style()->PaddingBottomPx(), 4);
  EXPECT_EQ(Cell(doc.get(), u"c")->Style()->PaddingRightPx(), 1);
  EXPECT_EQ(Cell(doc.get(), u"d")->Style()->PaddingRightPx(), 0);
  // The box takes them too.
  EXPECT_EQ(a->InnerDeltaX(), 8);
  // The cell's own 7 at the top and the table's 4 at the bottom add up to 11. Horizontally a has 4
  // + 4 = 8, and c has the default on both sides, 1 + 1 = 2.
  EXPECT_EQ(b->InnerDeltaY(), 11);
  EXPECT_EQ(Cell(doc.get(), u"c")->InnerDeltaX(), 2);
  EXPECT_EQ(Cell(doc.get(), u"d")->InnerDeltaX(), 0);
}

// The inline style asks for a margin of 9 and a left float. A cell in a table drops both and keeps
// its table-cell display, because its place comes from the grid.
TEST(TableModel, CellStyleRulesDropMarginsAndFloatsAndCenterHeaders) {
  auto doc = LaidOut(
      u"<table><tr><th id=h>h</th><td id=d style='margin:9px;float:left'>d</td></tr></table>"
      u"<div><span><td id=loose>x</td></span></div>");
  TTableCell* h = Cell(doc.get(), u"h");
  TTableCell* d = Cell(doc.get(), u"d");
  EXPECT_EQ(h->GetDefaultTextAlign(), thCenter);
  EXPECT_NE(d->GetDefaultTextAlign(), thCenter);
  EXPECT_EQ(d->Style()->Display(), dsTableCell);
  EXPECT_EQ(d->Style()->Float(), fNone);
  EXPECT_EQ(d->Style()->MarginLeftPx(), 0);
  EXPECT_EQ(d->AbsolutePositionDelta(), 1);
  TTableCell* loose = Cell(doc.get(), u"loose");
  // The test does not settle whether a cell written outside a table survives parsing or ends up in
  // one. The display rule is checked only if the cell exists and has no table; it is then laid out
  // as a block.
  if (loose && !loose->Table()) {
    EXPECT_EQ(loose->Style()->Display(), dsBlock);
  }
}

// The row is counted and numbered as soon as AddRow returns. The new cell is looked up in the grid
// only after a style pass and a layout, which take in what AddCell put into the row.
TEST(TableModel, AddedRowsAndCellsJoinTheGrid) {
  auto doc = LaidOut(u"<table><tr><td>a</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  TTableRow* r = t->AddRow();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Parent(), t->TBodies->GetElement(0));
  EXPECT_EQ(t->RowCount, 2);
  EXPECT_EQ(r->Row, 1);
  TTableCell* c = r->AddCell(u"<b>new</b>");
  EXPECT_EQ(c->Tag(), u"td");
  EXPECT_EQ(c->GetInnerHTML(), u"<b>new</b>");
  doc->RecalcStyles();
  doc->Recalc();
  EXPECT_EQ(t->GetCells(0, 1), c);
}

TEST(TableModel, SortedRowsAreWrittenInTheirListOrder) {
  auto doc = Parsed(u"<table><tbody><tr><td>1</td></tr></tbody><tbody><tr><td>2</td></tr><tr><td>3</td></tr></tbody>"
                    u"</table>");
  TTableElement* t = TableIn(doc.get());
  // Swaps the first and last entries of the row list, giving 3, 2, 1 across the two bodies. The
  // flag set next makes the writer follow that list. As the list has no group boundaries, all rows
  // are written into the first body and the second comes out empty.
  t->Body->Exchange(0, 2);
  t->RowsReordered = true;
  EXPECT_EQ(t->GetOuterHTML(),
            u"<table><tbody><tr><td>3</td></tr><tr><td>2</td></tr><tr><td>1</td></tr></tbody><tbody></tbody></table>");
}

// The counts after the removal and after the move are read with no recalculation between, because
// a list still holding a freed row would be a dangling pointer until the next pass.
TEST(TableModel, RowsThatLeaveTheTableLeaveItsListsAtOnce) {
  auto doc = LaidOut(u"<table id=t><tbody id=g><tr id=a><td>a</td></tr><tr id=b><td>b</td></tr></tbody>"
                     u"<tbody><tr id=c><td>c</td></tr></tbody></table><div id=away></div>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_EQ(t->RowCount, 3);
  // Freed with its group.
  ById(doc.get(), u"g")->SetOuterHTML(u"");
  EXPECT_EQ(t->RowCount, 1);
  EXPECT_EQ(t->Row(0), ById(doc.get(), u"c"));
  // Moved out of the table: it no longer names it.
  auto* c = static_cast<TTableRow*>(ById(doc.get(), u"c"));
  // Add takes the row from its old parent, so this one call must both clear the row's table link
  // and drop the row from the table's list.
  ById(doc.get(), u"away")->Add(c);
  EXPECT_EQ(c->Table, nullptr);
  EXPECT_EQ(t->RowCount, 0);
  doc->RecalcStyles();
  doc->Recalc();
  // The recalculation must not bring the moved row back into the table it left.
  EXPECT_EQ(t->RowCount, 0);
  // A table freed before a row that named it.
  auto* row = static_cast<TTableRow*>(t->AddRow());
  EXPECT_EQ(row->Table, t);
  // Frees the table and the row just added to it, so neither pointer may be used from here on. The
  // two calls that follow run over the remaining tree.
  t->SetOuterHTML(u"");
  doc->RecalcStyles();
  doc->Recalc();
}

TEST(TableModel, RowWhoseDisplayChangesRebuildsTheGridOnTheNextPass) {
  auto doc = LaidOut(
      u"<style>.gone{display:none}</style><table><tr id=a><td>a</td></tr><tr id=b><td>b</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  ASSERT_EQ(t->RowCount, 2);
  ById(doc.get(), u"a")->AddClass(u"gone");
  doc->RecalcStyles();
  // The first pass is the one that finds the row's new display value; the grid is rebuilt on the
  // pass after it. That is why the rows are counted only now.
  doc->RecalcStyles();
  EXPECT_EQ(t->RowCount, 1);
  EXPECT_EQ(t->Row(0), ById(doc.get(), u"b"));
}

// Every case edits a table that has already been laid out, then runs one style pass and one
// layout. In the first case colspan=5 fills columns 0 to 4 and y starts in column 5, giving 6
// columns over 2 rows.
TEST(TableModel, RowsArrivingOrLeavingThroughTreeEditsJoinOrLeaveTheGridOnTheNextPass) {
  struct Case {
    const char* Name;
    const char16_t* Html;
    // A plain function pointer, which the lambdas convert to because they capture nothing. They
    // find their elements by id in the document they are handed.
    void (*Edit)(THtDocument*);
    // Counts expected after the edit for the table with id t. HeaderRows is included in Rows: the
    // replaced header has two rows and the body one, which makes 3.
    Integer Rows, Cols, HeaderRows;
  };
  const Case cases[] = {
      {"rows set into an empty group", u"<table id=t><tbody id=g></tbody></table>",
       [](THtDocument* D) { ById(D, u"g")->SetInnerHTML(u"<tr><td colspan=5>x</td><td>y</td></tr><tr><td>z</td></tr>"); },
       2, 6, 0},
      {"rows added to a group", u"<table id=t><tbody id=g><tr><td>a</td></tr></tbody></table>",
       [](THtDocument* D) { ById(D, u"g")->AddHTML(u"<tr><td>x</td></tr><tr><td>y</td><td>z</td></tr>"); }, 3, 2, 0},
      {"a header group replaced", u"<table id=t><thead id=h><tr><td>h</td></tr></thead><tr><td>b</td></tr></table>",
       [](THtDocument* D) { ById(D, u"h")->SetOuterHTML(u"<thead><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></thead>"); },
       3, 2, 2},
      {"a row moved in from another table",
       u"<table id=o><tr id=r><td>a</td><td>a2</td></tr></table><table id=t><tbody id=g><tr><td>b</td></tr></tbody>"
       u"</table>",
       [](THtDocument* D) { ById(D, u"g")->Add(ById(D, u"r")); }, 2, 2, 0},
      {"a group moved in from another table",
       u"<table id=o><tbody id=g><tr><td>a</td></tr><tr><td>a</td></tr></tbody></table><table id=t><tr><td>b</td>"
       u"</tr></table>",
       [](THtDocument* D) { ById(D, u"t")->Add(ById(D, u"g")); }, 3, 1, 0},
      {"a group moved out",
       u"<table id=t><tbody id=g><tr><td>a</td></tr><tr><td>b</td></tr></tbody><tbody><tr><td>c</td></tr></tbody>"
       u"</table><div id=away></div>",
       [](THtDocument* D) { ById(D, u"away")->Add(ById(D, u"g")); }, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(c.Html);
    c.Edit(doc.get());
    doc->RecalcStyles();
    doc->Recalc();
    auto* t = static_cast<TTableElement*>(ById(doc.get(), u"t"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RowCount, c.Rows);
    EXPECT_EQ(t->ColCount, c.Cols);
    EXPECT_EQ(t->HeaderCount(), c.HeaderRows);
    // Rows that arrived must name this table and be numbered without gaps together with those
    // already there, whichever group they stand in.
    for (Integer r = 0; r < t->RowCount; ++r) {
      EXPECT_EQ(t->Row(r)->Table, t);
      EXPECT_EQ(t->Row(r)->Row, r);
    }
    // The table it came from, if any, lets go of what left it.
    if (auto* o = static_cast<TTableElement*>(ById(doc.get(), u"o"))) {
      EXPECT_EQ(o->RowCount, 0);
    }
    // Applies only when the group has ended up outside the table. The walk from g runs on to the
    // end of the document, so HasAsParent(g) picks out the rows that are really inside it; none of
    // them may still name t.
    if (TElement* g = ById(doc.get(), u"g"); g && !g->HasAsParent(t))
      for (TElement* e = g; e; e = e->NextElement())
        if (Is<TTableRow>(e) && e->HasAsParent(g)) EXPECT_NE(static_cast<TTableRow*>(e)->Table, t);
  }
}

TEST(TableModel, GroupsAndTablesFreedInAnyOrderAfterAMoveLeaveNoLinkBehind) {
  // Run under the address sanitizer: a row that still named a freed table would reach it when freed.
  struct Case {
    const char* Name;
    const char16_t* Html;
    const char16_t* MoveTo;
    const char16_t* FreeFirst;
    const char16_t* FreeSecond;
    // With a pass in between, the moved rows can be taken up by their new surroundings before the
    // second element is freed. Without one, the links are exactly as the move left them.
    Boolean PassBetween;
  };
  const Case cases[] = {
      {"group into another table, old table freed first",
       u"<table id=a><tbody id=g><tr><td>a</td></tr></tbody></table><table id=b><tr><td>b</td></tr></table>", u"b",
       u"a", u"g", true},
      {"group out, both freed with no pass between",
       u"<table id=a><tbody id=g><tr><td>a</td></tr></tbody></table><div id=b></div>", u"b", u"a", u"g", false},
      {"group out, group freed first", u"<table id=a><tbody id=g><tr><td>a</td></tr></tbody></table><div id=b></div>",
       u"b", u"g", u"a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOut(c.Html);
    // The row inside g named table a until this move. If that link stayed, freeing a and then g
    // would make the row reach into freed memory.
    ById(doc.get(), c.MoveTo)->Add(ById(doc.get(), u"g"));
    ById(doc.get(), c.FreeFirst)->SetOuterHTML(u"");
    if (c.PassBetween) {
      doc->RecalcStyles();
      doc->Recalc();
    }
    ById(doc.get(), c.FreeSecond)->SetOuterHTML(u"");
    doc->RecalcStyles();
    doc->Recalc();
    EXPECT_EQ(ById(doc.get(), u"g"), nullptr);
  }
}

TEST(TableModel, ARowThatTookItsTableFromItsContainerForgetsItWhenTheTableIsFreed) {
  // Run under the address sanitizer: a row below another element of the table names the table without being in its
  // lists; that element leaves, the table is freed, then the row.
  auto doc = LaidOut(u"<table id=t><tr id=r><td>a</td></tr></table><div id=i>i</div><div id=d></div>");
  auto* t = static_cast<TTableElement*>(ById(doc.get(), u"t"));
  t->Add(ById(doc.get(), u"i"));
  // The row now sits in a plain element inside the table and no longer in a row group, so the grid
  // rebuild of the next pass does not list it.
  ById(doc.get(), u"i")->Add(ById(doc.get(), u"r"));
  doc->RecalcStyles();
  doc->Recalc();
  // A restyle of the row alone: it finds the table through its container, unregistered.
  ById(doc.get(), u"r")->SetAttr(u"class", u"x");
  doc->RecalcStyles();
  // This has to hold for the rest to mean anything: a row that did not name the table would have
  // nothing to forget.
  ASSERT_EQ(static_cast<TTableRow*>(ById(doc.get(), u"r"))->Table, t);
  // The row leaves inside its container and not by itself. The table is freed next while the row
  // lives on, and the row is freed last, when a stale link would be followed.
  ById(doc.get(), u"d")->Add(ById(doc.get(), u"i"));
  t->SetOuterHTML(u"");
  doc->RecalcStyles();
  doc->Recalc();
  ById(doc.get(), u"r")->SetOuterHTML(u"");
  EXPECT_EQ(ById(doc.get(), u"r"), nullptr);
}

TEST(TableModel, ABodyMadeForRowsLeftWithoutOneKeepsDocumentOrder) {
  // The table's own group goes away through an edit; the next pass gives the table a new body, which must be
  // numbered between the table's content and what follows the table, wherever the table stands.
  for (const char16_t* after : {u"<p id=p>after</p>", u""}) {
    auto doc = LaidOut(String(u"<div><table id=t><tbody id=g><tr><td>a</td></tr></tbody></table></div>") + after);
    TElement* g = ById(doc.get(), u"g");
    g->Parent()->DeleteChild(g);
    doc->RecalcStyles();
    doc->Recalc();
    // Index must rise strictly along the NextElement walk from the document itself. A body given a
    // number already in use or out of place breaks it at the neighbouring pair.
    TElement* prev = nullptr;
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      if (prev) EXPECT_LT(prev->Index, e->Index) << Utf16ToUtf8(e->Tag());
      prev = e;
    }
    // A body is made even though the edit left the table with no rows.
    ASSERT_NE(TableIn(doc.get())->TBodies, nullptr);
    EXPECT_EQ(TableIn(doc.get())->TBodies->Count(), 1);
  }
}

TEST(TableModel, ManyRowsOutsideAGroupMoveIntoTheImplicitBodyInOrderAtEverySize) {
  // The same result for a short and an eight times longer table: every row in the one body, in markup order,
  // numbered in order, the column description left before the body, and the tree numbered in document order.
  for (Integer n : {64, 512}) {
    SCOPED_TRACE(n);
    String html = u"<table><col id=c>";
    // Rows and cells are left unclosed, so each new "tr" has to end the cell and row before it.
    // Otherwise the rows would nest and the body's child count would be wrong.
    for (Integer i = 0; i < n; ++i) html += u"<tr id=r" + IntToStr(i) + u"><td>x";
    auto doc = LaidOut(html + u"</table><p id=after>after</p>");
    TTableElement* t = TableIn(doc.get());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->TBodies->Count(), 1);
    TElement* body = t->TBodies->GetElement(0);
    // Just the "col" and the one body may remain as children; a row left behind directly in the
    // table would raise this count.
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(AsElement(t->GetNode(0)), ById(doc.get(), u"c"));
    EXPECT_EQ(AsElement(t->GetNode(1)), body);
    ASSERT_EQ(body->Count(), n);
    ASSERT_EQ(t->RowCount, n);
    // Compares tree order, id, row number and list order for each row, so a row moved twice,
    // skipped or swapped shows at its own index.
    for (Integer i = 0; i < n; ++i) {
      auto* row = static_cast<TTableRow*>(AsElement(body->GetNode(i)));
      ASSERT_TRUE(row && row->Tag() == u"tr") << i;
      EXPECT_EQ(row->GetAttribute(u"id"), u"r" + IntToStr(i));
      EXPECT_EQ(row->Row, i);
      EXPECT_EQ(t->Row(i), row);
    }
    TElement* prev = nullptr;
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      // Stops at the first pair out of order, because one misplaced number in a tree this size
      // could repeat the failure many times over.
      if (prev) ASSERT_LT(prev->Index, e->Index) << Utf16ToUtf8(e->Tag());
      prev = e;
    }
  }
}

}  // namespace
}  // namespace ht
