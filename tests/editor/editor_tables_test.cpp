// The table commands on a window-less host: merging a selected rectangle of cells (also one selected backwards, and
// refusing what is no rectangle), splitting a merged cell, deleting a row with the caret moved out first. Every
// command that changes the table is one undo step that gives the HTML before it back.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "elements/tables/table_elements.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

TTableElement* TableOf(TTestEditorHost& H) { return dynamic_cast<TTableElement*>(H.ById(u"t")); }

// A cell-mode selection from the cell starting at (C0, R0) to the one starting at (C1, R1).
void SelectCells(TTestEditorHost& H, Integer C0, Integer R0, Integer C1, Integer R1) {
  TTableElement* t = TableOf(H);
  ASSERT_NE(t, nullptr);
  TDocSelection* sel = H.Selection();
  sel->Clear();
  sel->CellMode = true;
  sel->SetStartElement(t->GetCells(C0, R0));
  sel->SetEndElement(t->GetCells(C1, R1));
}

Integer CountTag(TElement* Root, const char16_t* Tag) {
  Integer n = 0;
  for (TElement* e = Root; e; e = e->NextElement())
    if (e->Tag() == Tag) ++n;
  return n;
}

const char16_t* const k3x3 =
    u"<table id=\"t\"><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
    u"<tr><td>g</td><td>h</td><td>i</td></tr></table><p id=\"after\">z</p>";

// The text of a cell, without the separator its inner text ends with.
std::string CellText(TTableCell* C) {
  if (!C) return "-";
  std::string s = Utf16ToUtf8(C->GetInnerText());
  while (!s.empty() && (s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

TEST(EditorTables, MergeTakesTheSelectedRectangleIntoItsTopLeftCellWithTheStartCellsContent) {
  // Each shape is merged from each of its four corners: the same cells go, the top left cell takes the spans and
  // holds only what the cell the selection started from held.
  struct TShape {
    const char* Name;
    const char16_t* Html;
    Integer C1, R1, C2, R2;  // the corner cells' grid positions (the far corner is where its cell starts)
    Integer ColSpan, RowSpan, Cells;
  } shapes[] = {
      {"2 x 2 at the top left", k3x3, 0, 0, 1, 1, 2, 2, 6},
      {"2 x 2 at the bottom right", k3x3, 1, 1, 2, 2, 2, 2, 6},
      {"2 rows x 3 columns: as wide as the table, the rows stay", k3x3, 0, 0, 2, 1, 3, 2, 4},
      {"3 rows x 2 columns", k3x3, 1, 0, 2, 2, 2, 3, 4},
      {"the whole table", k3x3, 0, 0, 2, 2, 3, 3, 1},
      {"one row: only the column span", k3x3, 0, 2, 2, 2, 3, 1, 7},
      {"one column: only the row span", k3x3, 1, 0, 1, 2, 1, 3, 7},
      {"down a one-column table: the rows stay",
       u"<table id=\"t\"><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table>", 0, 0, 0, 1, 1, 2, 2},
      {"the end cell's row span makes the rectangle",
       u"<table id=\"t\"><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td>d</td></tr></table>", 0, 0, 1, 0, 2, 2,
       1},
  };
  for (const TShape& s : shapes)
    for (const auto& [c0, r0, c1, r1] : {std::tuple{s.C1, s.R1, s.C2, s.R2}, {s.C2, s.R2, s.C1, s.R1},
                                          {s.C2, s.R1, s.C1, s.R2}, {s.C1, s.R2, s.C2, s.R1}}) {
      TTestEditorHost h(s.Html);
      if (!TableOf(h)->GetCells(c0, r0) || !TableOf(h)->GetCells(c1, r1)) continue;  // a corner under a span
      SCOPED_TRACE(std::string(s.Name) + ", from " + std::to_string(c0) + "," + std::to_string(r0) + " to " +
                   std::to_string(c1) + "," + std::to_string(r1));
      const std::string before = Body(h);
      const std::string startText = CellText(TableOf(h)->GetCells(c0, r0));
      const Integer rowsBefore = TableOf(h)->RowCount;
      SelectCells(h, c0, r0, c1, r1);
      h.MergeSelectedCells();
      TTableElement* t = TableOf(h);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(CountTag(t, u"td"), s.Cells) << Body(h);
      EXPECT_EQ(t->RowCount, rowsBefore) << "rows under the merged cell stay";
      TTableCell* first = t->GetCells(s.C1, s.R1);
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->ColSpan, s.ColSpan) << Body(h);
      EXPECT_EQ(first->RowSpan(), s.RowSpan) << Body(h);
      EXPECT_EQ(CellText(first), startText) << Body(h);
      // No other cell starts inside the rectangle.
      for (Integer row = s.R1; row < s.R1 + s.RowSpan; ++row)
        for (Integer col = s.C1; col < s.C1 + s.ColSpan; ++col)
          if (TTableCell* c = t->GetCells(col, row)) EXPECT_EQ(c, first) << col << "," << row;
      EXPECT_TRUE(h.Modified);
      EXPECT_EQ(h.History->Count(), 1);
      h.Undo();
      EXPECT_EQ(Body(h), before) << "one undo gives the table back";
    }
}

TEST(EditorTables, MergeRefusesWhatIsNoRectangle) {
  const struct {
    const char* Name;
    const char16_t* Html;
    Integer C0, R0, C1, R1;
  } cases[] = {
      {"a wider cell in the last column",
       u"<table id=\"t\"><tr><td>a</td><td colspan=\"2\">bc</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>",
       0, 0, 1, 1},
      {"a cell reaching below the last row",
       u"<table id=\"t\"><tr><td>a</td><td>b</td></tr><tr><td rowspan=\"2\">d</td><td>e</td></tr><tr><td>h</td></tr>"
       u"</table>",
       0, 0, 1, 1},
      {"a cell reaching in from outside, dragged backwards",
       u"<table id=\"t\"><tr><td colspan=\"2\">ab</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>",
       1, 1, 2, 0},
      {"a single cell", k3x3, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    SelectCells(h, c.C0, c.R0, c.C1, c.R1);
    h.MergeSelectedCells();
    EXPECT_EQ(Body(h), before);
    EXPECT_EQ(h.History->Count(), 0);
    EXPECT_FALSE(h.Modified);
  }
}

TEST(EditorTables, UnMergeSplitsTheSelectedCellIntoSingleCells) {
  for (const char16_t* html :
       {u"<table id=\"t\"><tr><td colspan=\"2\" rowspan=\"2\">x</td><td>c</td></tr><tr><td>f</td></tr>"
        u"<tr><td>g</td><td>h</td><td>i</td></tr></table>",
        // As a merge over two whole rows leaves it: the second row empty under the merged cell.
        u"<table id=\"t\"><tr><td colspan=\"3\" rowspan=\"2\">x</td></tr><tr></tr>"
        u"<tr><td>g</td><td>h</td><td>i</td></tr></table>"}) {
    TTestEditorHost h(html);
    const std::string before = Body(h);
    SelectCells(h, 0, 0, 0, 0);
    h.UnMergeSelectedCell();
    TTableElement* t = TableOf(h);
    EXPECT_EQ(CountTag(t, u"td"), 9) << Body(h);
    for (Integer r = 0; r < 3; ++r)
      for (Integer col = 0; col < 3; ++col) {
        TTableCell* c = t->GetCells(col, r);
        ASSERT_NE(c, nullptr) << col << "," << r;
        EXPECT_EQ(c->ColSpan, 1);
        EXPECT_EQ(c->RowSpan(), 1);
      }
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }

  // A plain cell has nothing to split: no change, no snapshot.
  TTestEditorHost plain(k3x3);
  const std::string plainBefore = Body(plain);
  SelectCells(plain, 1, 1, 1, 1);
  plain.UnMergeSelectedCell();
  EXPECT_EQ(Body(plain), plainBefore);
  EXPECT_EQ(plain.History->Count(), 0);
  EXPECT_FALSE(plain.Modified);
}

// The text of the caret's element.
std::string CaretText(TTestEditorHost& H) {
  return H.Current() && H.CurrentIsText() ? Utf16ToUtf8(H.CurrentText()->GetInnerText()) : std::string("-");
}

TEST(EditorTables, DeleteRowMovesTheCaretOutAndIsOneUndoStep) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    const char16_t* CaretIn;
    Integer Row;
    const char* CaretAfter;  // the caret's text afterwards
    Integer RowsAfter;       // -1: the table is gone
  } cases[] = {
      {"a middle row: the caret to the next row's first cell", k3x3, u"e", 1, "g", 2},
      {"the last row: the caret after the table", k3x3, u"i", 2, "z", 2},
      {"the only row removes the table",
       u"<p id=\"before\">x</p><table id=\"t\"><tr><td id=\"e\">a</td></tr></table>", u"e", 0, "x", -1},
      {"the first cell below covered by a row span: that row's first caret stop",
       u"<table id=\"t\"><tr><td rowspan=\"2\">a</td><td id=\"b\">b</td></tr><tr><td>e</td></tr></table><p>z</p>", u"b",
       0, "e", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    // Cells of k3x3 carry no id: find the cell by its text.
    TElement* in = h.ById(c.CaretIn);
    for (TElement* e = h.Doc.get(); !in && e; e = e->NextElement())
      if (e->Tag() == u"td" && e->GetInnerText().substr(0, 1) == c.CaretIn) in = e;
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(h.CarettoElement(in->NextLineElement(), 1, true, false) || h.Current());
    h.DeleteTableRow(TableOf(h), c.Row);
    EXPECT_EQ(CaretText(h), c.CaretAfter);
    if (c.RowsAfter < 0) {
      EXPECT_EQ(TableOf(h), nullptr);
    } else {
      ASSERT_NE(TableOf(h), nullptr);
      EXPECT_EQ(TableOf(h)->RowCount, c.RowsAfter);
      for (Integer r = 0; r < TableOf(h)->RowCount; ++r)
        for (TElement* cell = TableOf(h)->Row(r)->GetNode(0) ? AsElement(TableOf(h)->Row(r)->GetNode(0)) : nullptr;
             cell; cell = cell->Next())
          if (auto* tc = dynamic_cast<TTableCell*>(cell)) EXPECT_LE(tc->Row() + tc->RowSpan(), TableOf(h)->RowCount);
    }
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

TEST(EditorTables, AddTableInsertsHeaderAndBodyRowsAtTheCaret) {
  TTestEditorHost h(u"<p id=\"p\">ab</p>");
  const std::string before = Body(h);
  ASSERT_TRUE(h.PlaceAt(u"p", 3));
  TElement* made = h.AddTable(2, 1, u"id=\"t\" border=\"1\"", u"&nbsp;", 1);
  ASSERT_NE(made, nullptr);
  TTableElement* t = TableOf(h);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->HeaderCount(), 1);
  EXPECT_EQ(t->BodyCount(), 1);
  EXPECT_EQ(CountTag(t, u"th"), 2);
  EXPECT_EQ(CountTag(t, u"td"), 2);
  for (TElement* e = t; e; e = e->NextElement())
    if (e->Tag() == u"td" || e->Tag() == u"th") EXPECT_EQ(e->GetInnerText().substr(0, 1), String(1, 0xA0));
  while (h.History->Count() > 0) h.Undo();
  EXPECT_EQ(Body(h), before);
}

// Made inside a line, the line's split and the table are one undo step, tracked or not.
TEST(EditorTables, AddTableIsOneUndoStepWhereverTheCaretStands) {
  for (Boolean track : {false, true})
    for (Integer pos : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(pos) + (track ? " tracked" : ""));
      TTestEditorHost h(u"<p id=\"p\">ab</p><p>z</p>");
      h.fTrackChanges = track;
      const std::string before = Body(h);
      ASSERT_TRUE(h.PlaceAt(u"p", pos));
      ASSERT_NE(h.AddTable(2, 1, u"id=\"t\"", u"&nbsp;", 0), nullptr);
      EXPECT_EQ(h.History->Count(), 1);
      h.Undo();
      EXPECT_EQ(Body(h), before);
    }
}

TEST(EditorTables, AddTableNeverGoesIntoAHeadingAndRefusesGridsItCannotHold) {
  TTestEditorHost h(u"<h1 id=\"h\">Title</h1><p>x</p>");
  ASSERT_TRUE(h.PlaceAt(u"h", 6));
  ASSERT_NE(h.AddTable(1, 1, u"id=\"t\"", u"&nbsp;", 0), nullptr);
  ASSERT_NE(TableOf(h), nullptr);
  EXPECT_FALSE(ElementInside(TableOf(h), h.ById(u"h")));

  TTestEditorHost refused(u"<p id=\"p\">ab</p>");
  ASSERT_TRUE(refused.PlaceAt(u"p", 3));
  for (const auto& [cols, rows, headers] : {std::tuple{0, 1, 0}, {MaxTableColumns, 1, 0}, {2, 0, 0}, {2, -1, 1},
                                           {1000, 1000, 0}}) {
    EXPECT_EQ(refused.AddTable(cols, rows, u"", u"&nbsp;", headers), nullptr) << cols << "x" << rows;
    EXPECT_EQ(refused.History->Count(), 0);
  }
}

TEST(EditorTables, DeleteRowOutsideTheTableChangesNothing) {
  for (Integer row : {-1, 3, 1000}) {
    TTestEditorHost h(k3x3);
    const std::string before = Body(h);
    h.DeleteTableRow(TableOf(h), row);
    EXPECT_EQ(Body(h), before) << row;
    EXPECT_EQ(h.History->Count(), 0) << row;
  }
}

// The grid a table's markup describes, worked out here on its own: every slot (row, column) and the text of the
// cell covering it ("" for none, "!" where two cells claim it). Row spans end at the table's last row.
using TSlots = std::vector<std::vector<std::string>>;
TSlots GridOf(TTableElement* T) {
  std::vector<std::vector<TElement*>> rows;
  for (TElement* e = T; e && ElementInside(e, T); e = e->NextElement())
    if (e->Tag() == u"tr") {
      rows.emplace_back();
      for (Integer i = 0; i < e->Count(); ++i)
        if (TElement* c = AsElement(e->GetNode(i)); c && (c->Tag() == u"td" || c->Tag() == u"th")) rows.back().push_back(c);
    }
  const Integer n = static_cast<Integer>(rows.size());
  std::map<std::pair<Integer, Integer>, std::string> at;
  Integer cols = 0;
  const auto span = [](TElement* C, const char16_t* Name) {
    const Integer v = StrToIntDef(C->GetAttribute(Name), 1);
    return v < 1 ? 1 : v;
  };
  for (Integer r = 0; r < n; ++r) {
    Integer col = 0;
    for (TElement* c : rows[static_cast<size_t>(r)]) {
      while (at.count({r, col})) ++col;
      const Integer w = span(c, u"colspan"), h = std::min(span(c, u"rowspan"), n - r);
      std::string text = Utf16ToUtf8(c->GetInnerText());
      std::erase_if(text, [](char Ch) { return Ch == '\t' || Ch == '\n' || Ch == '\r'; });
      for (Integer dr = 0; dr < h; ++dr)
        for (Integer dc = 0; dc < w; ++dc) {
          auto [it, fresh] = at.emplace(std::make_pair(r + dr, col + dc), text);
          if (!fresh) it->second = "!";
        }
      col += w;
      cols = std::max(cols, col);
    }
  }
  TSlots g(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(cols)));
  for (const auto& [rc, text] : at) g[static_cast<size_t>(rc.first)][static_cast<size_t>(rc.second)] = text;
  return g;
}

// A random table of up to 5 rows and 4 columns cut into rectangles of cells named by their text; a cell reaching the
// last row may say it spans further, a row may end short, the first row may be a header.
std::u16string RandomSpannedTable(std::mt19937& Rng) {
  const auto pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
  const Integer rows = 1 + pick(5), cols = 1 + pick(4);
  std::vector<std::vector<Boolean>> used(static_cast<size_t>(rows), std::vector<Boolean>(static_cast<size_t>(cols)));
  const Boolean header = rows > 1 && pick(4) == 0;
  std::u16string html = u"<table id=\"t\">";
  Integer name = 0;
  for (Integer r = 0; r < rows; ++r) {
    html += header && r == 0 ? u"<thead><tr>" : header && r == 1 ? u"<tbody><tr>" : u"<tr>";
    const Integer end = pick(5) == 0 ? 1 + pick(cols) : cols;  // a short row now and then
    for (Integer c = 0; c < end; ++c) {
      if (used[static_cast<size_t>(r)][static_cast<size_t>(c)]) continue;
      Integer w = 1 + pick(cols - c), h = 1 + pick(rows - r);
      for (Integer k = 1; k < w; ++k)
        if (used[static_cast<size_t>(r)][static_cast<size_t>(c + k)] || c + k >= end) w = std::min(w, k);
      for (Integer dr = 0; dr < h; ++dr)
        for (Integer dc = 0; dc < w; ++dc)
          if (used[static_cast<size_t>(r + dr)][static_cast<size_t>(c + dc)]) h = std::min(h, dr);
      for (Integer dr = 0; dr < h; ++dr)
        for (Integer dc = 0; dc < w; ++dc) used[static_cast<size_t>(r + dr)][static_cast<size_t>(c + dc)] = true;
      const Integer said = r + h == rows && pick(3) == 0 ? h + 1 + pick(3) : h;
      const char16_t* tag = header && r == 0 ? u"th" : u"td";
      html += u"<" + std::u16string(tag);
      if (w > 1) html += u" colspan=\"" + Utf8ToUtf16(std::to_string(w)) + u"\"";
      if (said > 1) html += u" rowspan=\"" + Utf8ToUtf16(std::to_string(said)) + u"\"";
      html += u">c" + Utf8ToUtf16(std::to_string(name++)) + u"</" + std::u16string(tag) + u">";
      c += w - 1;
    }
    html += header && r == 0 ? u"</tr></thead>" : u"</tr>";
  }
  html += header ? u"</tbody></table><p>z</p>" : u"</table><p>z</p>";
  return html;
}

// Removing a row leaves the grid the row's removal describes: every other slot covered by the cell that covered it
// before, one row up below the removed one; cells only in that row gone. Deleted for real or marked and accepted,
// and one undo gives the table back.
TEST(EditorTables, RowRemovalKeepsEveryOtherSlotOfTheGrid) {
  std::mt19937 rng(20261217);
  for (Integer round = 0; round < 200; ++round) {
    const std::u16string html = RandomSpannedTable(rng);
    TTestEditorHost probe(html);
    const TSlots grid = GridOf(TableOf(probe));
    for (size_t k = 0; k < grid.size(); ++k)
      for (Boolean track : {false, true}) {
        SCOPED_TRACE(Utf16ToUtf8(html) + " row " + std::to_string(k) + (track ? " tracked" : ""));
        TTestEditorHost h(html);
        h.fTrackChanges = track;
        const std::string before = Body(h);
        h.DeleteTableRow(TableOf(h), static_cast<Integer>(k));
        if (track) h.ApplyAllChanges();
        TSlots expected = grid;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(k));
        TTableElement* t = TableOf(h);
        if (expected.empty()) {
          EXPECT_EQ(t, nullptr);
        } else {
          ASSERT_NE(t, nullptr);
          TSlots got = GridOf(t);
          // Columns only a removed cell reached are no longer there: compare up to the wider of the two.
          for (TSlots* g : {&expected, &got})
            for (auto& row : *g) row.resize(4);
          EXPECT_EQ(got, expected) << Body(h);
          EXPECT_EQ(t->RowCount, static_cast<Integer>(expected.size()));
        }
        while (h.CanUndo()) h.Undo();
        EXPECT_EQ(Body(h), before);
      }
  }
}

}  // namespace
}  // namespace ht
