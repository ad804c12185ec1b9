// Table operations on tables as outside markup writes them (spans past the table's end, spans at their limit, rows
// whose cells start where another row's span ends): after each operation the grid the table keeps must be the one its
// markup gives when read again, and no row may lose or gain columns it did not ask for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "cost_growth.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/tables/table_elements.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  doc->CalcSize(800, 600);
  return doc;
}

// The grid as text: per row the texts of the cells GetCells answers ("-" for none, and where a span from above
// covers the column), rows separated by "/".
std::string Grid(TTableElement* T) {
  std::string s;
  for (Integer r = 0; r < T->RowCount; ++r) {
    if (r) s += "/";
    for (Integer c = 0; c < T->ColCount; ++c) {
      TTableCell* cell = T->GetCells(c, r);
      s += (c ? " " : "") + (cell ? Utf16ToUtf8(Trim(cell->GetRawInnerText())) : std::string("-"));
    }
  }
  return s;
}

// The table's markup read again into a document of its own gives the same grid.
void ExpectSameGridReadAgain(TTableElement* T) {
  auto again = LaidOut(T->GetOuterHTML());
  TTableElement* fresh = TableIn(again.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->ColCount, T->ColCount);
  EXPECT_EQ(fresh->RowCount, T->RowCount);
  EXPECT_EQ(Grid(fresh), Grid(T));
}

TEST(TableEditGridSpans, ColumnAppendedBesideASpanReachingPastTheEndLandsInTheNewColumnInEveryRow) {
  struct Case {
    const char16_t* Html;
    Integer Insert;
    const char* Grid;
  };
  const Case cases[] = {
      // A span at its limit cannot widen: the new cell goes beside it, in the new column.
      {u"<table><tr><td>a</td><td colspan=1024>b</td></tr><tr><td>c</td><td>d</td></tr></table>", 2,
       "a b x/c d x"},
      // A span written longer than the limit reads as the limit.
      {u"<table><tr><td>a</td><td colspan=5000>b</td></tr><tr><td>c</td><td>d</td></tr></table>", 2,
       "a b x/c d x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = LaidOut(c.Html);
    TTableElement* t = TableIn(doc.get());
    (void)t->InsertCol(c.Insert, u"x", u"5");
    EXPECT_EQ(t->ColCount, 3);
    EXPECT_EQ(Grid(t), c.Grid);
    ExpectSameGridReadAgain(t);
  }
}

TEST(TableEditGridSpans, ColumnCountSetterReachesExactlyTheCountAskedBesideASpanAtItsLimit) {
  auto doc = LaidOut(u"<table><tr><td>a</td><td colspan=3>b</td></tr></table>");
  TTableElement* t = TableIn(doc.get());
  t->SetColCount(1030);
  EXPECT_EQ(t->ColCount, 1030);
  ExpectSameGridReadAgain(t);
}

TEST(TableEditGridSpans, TrimmingColspansNeverLeavesARowShorterThanTheOthers) {
  struct Case {
    const char16_t* Html;
    const char* Grid;
  };
  const Case cases[] = {
      // Column 1's cells all span two columns, but a cell of the other row starts in the second of them.
      {u"<table><tr><td>P</td><td colspan=2>A</td></tr><tr><td colspan=2>Q</td><td>R</td></tr></table>",
       "P A A/Q Q R"},
      // Nothing starts in the covered column: the span goes and so does the column.
      {u"<table><tr><td>P</td><td colspan=2>A</td></tr><tr><td>Q</td><td colspan=2>R</td></tr></table>", "P A/Q R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = LaidOut(c.Html);
    TTableElement* t = TableIn(doc.get());
    t->RemoveUnecessaryColspans();
    EXPECT_EQ(Grid(t), c.Grid);
    ExpectSameGridReadAgain(t);
  }
}

// Rows going one after another from a table with row spans: each deletion looks only as far up as the spans that
// can reach its row, so shrinking grows with the rows deleted, not with their square.
TEST(TableEditGridRows, ShrinkingATableWithRowSpansTakesLinearTime) {
  const auto table = [](Integer Pairs) {
    String html = u"<table>";
    for (Integer i = 0; i < Pairs; ++i) html += u"<tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>";
    return html + u"</table>";
  };
  const auto shrink = [&](Integer Pairs) {
    auto doc = LaidOut(table(Pairs));
    TTableElement* t = TableIn(doc.get());
    t->SetRowCount(3);
    ASSERT_EQ(t->RowCount, 3);
    EXPECT_EQ(Grid(t), "a b/- c/a b");
    ExpectSameGridReadAgain(t);
  };
  EXPECT_LT(test_cost::GrowthAtFourTimes(shrink, 300), 9.0);
}

TEST(TableEditGridRows, DeletingARowShortensOnlyTheSpansThatReachIt) {
  struct Case {
    const char16_t* Html;
    Integer Delete;
    const char* Grid;
  };
  const Case cases[] = {
      // The span of column 0 crosses the deleted row; column 1's cells end above it.
      {u"<table><tr><td rowspan=3>A</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr><tr><td>e</td>"
       u"<td>f</td></tr></table>",
       1, "A b/- d/e f"},
      // A span high up reaches the row past a column of single cells.
      {u"<table><tr><td rowspan=4>A</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr><tr><td>e</td></tr>"
       u"<tr><td>x</td><td>y</td></tr></table>",
       3, "A b/- c/- d/x y"},
      // A wide cell with a span decides both its columns.
      {u"<table><tr><td colspan=2 rowspan=3>W</td></tr><tr></tr><tr></tr><tr><td>p</td><td>q</td></tr></table>", 2,
       "W W/- -/p q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = LaidOut(c.Html);
    TTableElement* t = TableIn(doc.get());
    t->DeleteRow(c.Delete);
    EXPECT_EQ(Grid(t), c.Grid);
    ExpectSameGridReadAgain(t);
  }
}

}  // namespace
}  // namespace ht
