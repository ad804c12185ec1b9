// The table commands of the editor: one row deleted (or, while changes are tracked, marked deleted), the cells of a
// selected rectangle merged into one, and a merged cell split again. Each records one undo snapshot of the table (of
// its parent when the table itself may go) before it changes anything, and lays the document out again.
#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_tree.h"
#include "elements/tables/table_elements.h"
#include "layout/text_element.h"
#include "platform/rtl/strings.h"

namespace ht {

using namespace editor_tree;

namespace {

// The cells a new table may have at most.
constexpr Int64 kMaxNewTableCells = 100000;

TTableCell* AsTableCell(TElement* E) { return E ? dynamic_cast<TTableCell*>(E) : nullptr; }

// The first caret stop inside E; nil when E holds none.
TElement* FirstStopInside(TElement* E) {
  TElement* s = E ? E->NextLineElement() : nullptr;
  return s && ElementInside(s, E) ? s : nullptr;
}

// The grid rectangle the selected cells make, whichever corner the selection started from: its first and last
// column and row, all inclusive.
struct TCellRect {
  Integer C1 = 0, C2 = 0, R1 = 0, R2 = 0;
};

TCellRect RectOf(TTableCell* A, TTableCell* B) {
  TCellRect r;
  r.C1 = std::min<Integer>(A->Col, B->Col);
  r.C2 = std::max<Integer>(A->Col + A->ColSpan - 1, B->Col + B->ColSpan - 1);
  r.R1 = std::min(A->Row(), B->Row());
  r.R2 = std::max(A->Row() + A->RowSpan() - 1, B->Row() + B->RowSpan() - 1);
  return r;
}

// Every grid position of the rectangle is covered by a cell that starts inside it and ends inside it: no cell
// reaches out of the rectangle and none reaches into it from outside. One look at each position.
Boolean IsCellRectangle(TTableElement* T, const TCellRect& R) {
  if (R.C1 < 0 || R.R1 < 0 || R.R2 >= T->RowCount || R.C2 >= T->ColCount) return false;
  const Integer w = R.C2 - R.C1 + 1, h = R.R2 - R.R1 + 1;
  std::vector<char> covered(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (Integer row = R.R1; row <= R.R2; ++row)
    for (Integer col = R.C1; col <= R.C2; ++col) {
      TTableCell* c = T->GetCells(col, row);
      if (!c || c->Col != col || c->Row() != row) continue;
      const Integer lastCol = c->Col + c->ColSpan - 1, lastRow = row + c->RowSpan() - 1;
      if (lastCol > R.C2 || lastRow > R.R2) return false;
      for (Integer y = row; y <= lastRow; ++y)
        for (Integer x = col; x <= lastCol; ++x) covered[static_cast<size_t>((y - R.R1) * w + (x - R.C1))] = 1;
    }
  return std::all_of(covered.begin(), covered.end(), [](char v) { return v != 0; });
}

// The cells that start inside the rectangle, in grid order.
std::vector<TTableCell*> CellsStartingIn(TTableElement* T, const TCellRect& R) {
  std::vector<TTableCell*> cells;
  for (Integer row = R.R1; row <= R.R2; ++row)
    for (Integer col = R.C1; col <= R.C2; ++col)
      if (TTableCell* c = T->GetCells(col, row); c && c->Col == col && c->Row() == row) cells.push_back(c);
  return cells;
}

// The element children of E, in order.
std::vector<TElement*> ChildElements(TElement* E) {
  std::vector<TElement*> children;
  for (Integer i = 0; i < E->Count(); ++i)
    if (TElement* c = AsElement(E->GetNode(i))) children.push_back(c);
  return children;
}

// The selection in cell mode within one table: its start and end cells; False otherwise.
Boolean SelectedCellPair(TDocSelection* Sel, TTableCell*& A, TTableCell*& B) {
  if (!Sel || Sel->Empty() || !Sel->CellMode) return false;
  A = AsTableCell(Sel->StartElement());
  B = AsTableCell(Sel->EndElement());
  return A && B && A->InGrid() && B->InGrid() && A->Table() && A->Table() == B->Table();
}

}  // namespace

TElement* THtEditorCore::AddTable(Integer Cols, Integer Rows, const String& Attributes, const String& CellContent,
                                  Integer HeaderRows) {
  // A table the grid could not hold, or one whose markup would grow without bound, is not made.
  if (Cols < 1 || Cols >= MaxTableColumns || Rows < 0 || HeaderRows < 0 || Rows + HeaderRows < 1 ||
      static_cast<Int64>(Rows + HeaderRows) * Cols > kMaxNewTableCells)
    return nullptr;
  // 1. The caret somewhere.
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return nullptr;
  // 2. The markup.
  String html = u"<table " + Attributes + u">\r\n";
  if (HeaderRows > 0) {
    html += u"  <thead>\r\n";
    for (Integer r = 0; r < HeaderRows; ++r) {
      html += u"    <tr>\r\n";
      for (Integer c = 0; c < Cols; ++c) html += u"      <th>" + CellContent + u"</th>\r\n";
      html += u"    </tr>\r\n";
    }
    html += u"</thead>";
  }
  for (Integer r = 0; r < Rows; ++r) {
    html += u"  <tr>\r\n";
    for (Integer c = 0; c < Cols; ++c) html += u"    <td>" + CellContent + u"</td>\r\n";
    html += u"  </tr>\r\n";
  }
  html += u"</table>";
  // 3. Inside a run of text the line is ended first, and the table is split in after it.
  // The split, the insertion and the dissolved block are one undo step: the body is recorded once, and the steps
  // inside record nothing of their own.
  Boolean splitIn = false;
  struct THistoryHeld {
    Boolean& Flag;
    Boolean Was;
    ~THistoryHeld() { Flag = Was; }
  };
  std::unique_ptr<THistoryHeld> held;
  if (CurrentIsText() && !fCurrent->IsLineBreak() && Caret.CurrentChar < CurrentText()->LastChar()) {
    if (TElement* body = EditorDocument() ? EditorDocument()->Body() : nullptr) {
      DocChanged(body, eopOther, true);
      held = std::make_unique<THistoryHeld>(THistoryHeld{fDisableHistory, fDisableHistory});
      fDisableHistory = true;
    }
    CaretLineEnd();
    (void)AddLineBreak(nullptr, true, false);
    splitIn = true;
  }
  // 4. Never into a heading: the caret goes to the first line after it (a new paragraph when there is none).
  for (TElement* h = fCurrent; h; h = h->Parent())
    if (OneOf(h->Tag(), {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"})) {
      TElement* after = h->LastDescendant()->NextLineElement();
      if (!after && h->Parent()) {
        DocChanged(h->Parent(), eopOther, true);
        TElement* p = h->Parent()->InsertAfter(h, EditorDocument()->CreateElement(fDefaultParaTag).release());
        p->SetInnerHTML(u"&nbsp;");
        RelayoutDocument();
        after = FirstStopInside(p);
      }
      if (after) CarettoStartof(after);
      break;
    }
  // 5. The schema decides; the table goes in as pasted HTML.
  if (!fCurrent || !fCurrent->Parent() || !CanAddTag(u"table", fCurrent->Parent())) return nullptr;
  TElement* result = AddHTMLAtCursor(html);
  TElement* table = result;
  while (table && table->Tag() != u"table") table = table->NextElement();
  // 6. A block the table was split into is dissolved: its children take its place. While changes are tracked the
  // table sits in an insertion marker (its own, or a split-off part of one the caret stood in): the marker is no
  // such block and stays, so that the new table remains a recorded insertion; the block around the marker goes.
  TElement* body = EditorDocument() ? EditorDocument()->Body() : nullptr;
  TElement* placed = table;
  while (placed && placed->Parent() && placed->Parent() != body && placed->Parent()->HasClass(u"_added"))
    placed = placed->Parent();
  if (splitIn && placed && placed->Parent() && placed->Parent() != body && body &&
      ElementInside(placed->Parent(), body) && placed->Parent()->Parent()) {
    TElement* box = placed->Parent();
    TElement* outer = box->Parent();
    while (box->Count() > 0) outer->InsertBefore(box, AsElement(box->GetNode(0)));
    outer->DeleteChild(box);
    Refresh(true);
  }
  return result;
}

namespace {

// The cells of Row placed in the grid, in column order.
std::vector<TTableCell*> GridCells(TTableRow* Row) {
  std::vector<TTableCell*> cells;
  for (Integer i = 0; Row && i < Row->Count(); ++i)
    if (TTableCell* c = AsTableCell(AsElement(Row->GetNode(i))); c && c->InGrid()) cells.push_back(c);
  return cells;
}

}  // namespace

void THtEditorCore::RemoveTableRow(TTableElement* T, Integer R) {
  TTableRow* row = T && R >= 0 && R < T->RowCount ? T->Row(R) : nullptr;
  if (!row) return;
  if (TTableRow* next = R + 1 < T->RowCount ? T->Row(R + 1) : nullptr) {
    std::vector<TTableCell*> spanning;
    for (TTableCell* c : GridCells(row))
      if (c->RowSpan() > 1) spanning.push_back(c);
    if (!spanning.empty()) {
      // The next row's own cells with their columns, read before anything moves.
      std::vector<std::pair<Integer, TTableCell*>> placed;
      for (TTableCell* n : GridCells(next)) placed.emplace_back(n->Col, n);
      // A column of the next row that no cell covers (the row ends short), left of a cell moving down, gets an
      // empty cell: without it the moving cell would slide left into that column and off the cells it merged.
      // What covers a column there is the next row's own cell, a moving one, or the lowest cell above reaching past
      // the removed row; the walk up ends once every column has met its lowest cell.
      const Integer width = spanning.back()->Col;
      std::vector<Boolean> decided(static_cast<size_t>(width), false), covered(static_cast<size_t>(width), false);
      Integer open = width;
      const auto meet = [&](TTableCell* C, Boolean Covers) {
        const Integer last = std::min<Integer>(C->Col + C->ColSpan, width);
        for (Integer col = C->Col; col < last; ++col)
          if (!decided[static_cast<size_t>(col)]) {
            decided[static_cast<size_t>(col)] = true;
            covered[static_cast<size_t>(col)] = Covers;
            --open;
          }
      };
      for (const auto& [col, n] : placed) meet(n, true);
      for (Integer r = R; r >= 0 && open > 0; --r)
        for (TTableCell* c : GridCells(T->Row(r))) meet(c, r + c->RowSpan() > R + 1);
      std::vector<std::pair<Integer, TTableCell*>> moving;
      THtDocument* doc = EditorDocument();
      for (Integer col = 0; col < width && doc; ++col)
        if (!covered[static_cast<size_t>(col)])
          if (std::unique_ptr<TElement> e = doc->CreateElement(u"td"); e && AsTableCell(e.get()))
            moving.emplace_back(col, AsTableCell(e.release()));
      std::vector<Integer> spans;
      for (TTableCell* c : spanning) {
        moving.emplace_back(c->Col, c);
        spans.push_back(c->RowSpan() - 1);
      }
      std::stable_sort(moving.begin(), moving.end(),
                       [](const auto& A, const auto& B) { return A.first < B.first; });
      // Column order: each in front of the first cell of the next row that starts right of it.
      for (const auto& m : moving) {
        auto it = std::find_if(placed.begin(), placed.end(), [&](const auto& P) { return P.first > m.first; });
        if (it != placed.end())
          next->InsertBefore(it->second, m.second);
        else
          next->Add(m.second);
      }
      for (size_t k = 0; k < spanning.size(); ++k) {
        TTableCell* c = spanning[k];
        const Integer span = spans[k];
        if (span > 1)
          c->SetAttribute(u"rowspan", IntToStr(span));
        else if (THtAttributes* a = c->Attributes())
          a->ClearAttr(u"rowspan");
      }
    }
  }
  T->DeleteRow(R);
}

void THtEditorCore::DeleteTableRow(TTableElement* Table, Integer Row) {
  // A row the table does not have changes nothing (the grid lookups would raise for it).
  if (!Table || !Table->Parent() || Row < 0 || Row >= Table->RowCount) return;
  TTableRow* row = Table->Row(Row);
  if (!row) return;
  // A row already marked deleted keeps its first author and time.
  if (fTrackChanges && IsInDeleted(row)) return;
  // 1. The caret leaves the row: to the next row's first cell (its first caret stop when a row span from above
  // covers that cell), else after the table; 2. still inside, before the table.
  if (fCurrent && ElementInside(fCurrent, Table)) {
    TElement* to = nullptr;
    if (Row < Table->RowCount - 1) {
      TTableCell* below = Table->GetCells(0, Row + 1);
      to = below ? FirstStopInside(below) : FirstStopInside(Table->Row(Row + 1));
    } else {
      to = FirstStopAfterTable(row);
    }
    if (to) CarettoStartof(to);
    if (fCurrent && ElementInside(fCurrent, row)) {
      if (TElement* before = CaretStopBefore(Table))
        CarettoEndof(before);
      else
        MoveCaretOutOf(row);
    }
  }
  // 3. The table's parent holds the change when the table goes with its only row.
  DocChanged(Table->RowCount < 2 ? Table->Parent() : Table, eopOther, true);
  if (fTrackChanges) {
    SetChangeMarker(row, u"_deleted");
  } else {
    if (TDocSelection* sel = Selection(); sel && !sel->Empty()) sel->Clear();
    RemoveTableRow(Table, Row);
  }
  Refresh(true);
}

void THtEditorCore::MergeSelectedCells() {
  if (!EditorDocument()) return;
  TTableCell *a = nullptr, *b = nullptr;
  if (!SelectedCellPair(Selection(), a, b)) return;
  TTableElement* t = a->Table();
  // The rectangle from its top left corner, so that a selection made backwards merges the same cells.
  const TCellRect r = RectOf(a, b);
  if (!IsCellRectangle(t, r)) return;
  TTableCell* first = t->GetCells(r.C1, r.R1);
  if (!first || (r.C1 == r.C2 && r.R1 == r.R2)) return;
  DocChanged(t, eopOther, true);
  Selection()->Clear();
  MoveCaretOutOf(t);
  // The merged cell keeps only the content of the cell the selection started from: it waits outside the table while
  // the cells are joined (the span setters would gather every absorbed cell's content), and the others are emptied.
  std::unique_ptr<TElement> kept = EditorDocument()->CreateElement(u"div");
  kept->AdoptChildren({}, ChildElements(a));
  const std::vector<TTableCell*> inside = CellsStartingIn(t, r);
  Boolean oneRow = true, oneColumn = true;
  for (TTableCell* c : inside) {
    c->SetInnerHTML(String());
    oneRow = oneRow && c->Row() == r.R1;
    oneColumn = oneColumn && c->Col == r.C1;
  }
  const Integer cols = r.C2 - r.C1 + 1, rows = r.R2 - r.R1 + 1;
  if (oneRow) {
    first->SetColSpan(cols);
  } else if (oneColumn && !(first->Col == 0 && first->ColSpan >= t->ColCount)) {
    first->SetRowSpan(rows);
  } else {
    // Over rows and columns, and down a cell as wide as the table, the merge is made here: the span setters would
    // take rows that such a cell grows over out of the table (a merge keeps them, empty, under the merged cell), and
    // a row whose columns the widened cells above no longer hold would refuse the downward merge.
    for (TTableCell* c : inside)
      if (c != first) {
        c->Col = NoGridColumn;
        c->Parent()->DeleteChild(c);
      }
    if (cols > 1) {
      first->ColSpan = static_cast<Word>(cols);
      first->SetAttribute(u"colspan", IntToStr(cols));
    }
    first->SetAttribute(u"rowspan", IntToStr(rows));
    t->BuildGrid();
  }
  first->SetInnerHTML(String());
  first->AdoptChildren({}, ChildElements(kept.get()));
  if (TElement* s = FirstStopInside(first)) CarettoStartof(s);
  Refresh(true);
}

void THtEditorCore::UnMergeSelectedCell() {
  if (!EditorDocument()) return;
  TDocSelection* sel = Selection();
  if (!sel || !sel->CellMode || sel->SelectedRows() > 1 || sel->SelectedCols() > 1) return;
  TTableCell* c = AsTableCell(sel->StartElement());
  if (!c || !c->InGrid() || !c->Table()) return;
  const Integer rows = c->RowSpan(), cols = c->ColSpan;
  if (rows == 1 && cols == 1) return;
  TTableElement* t = c->Table();
  const Integer first = c->Row(), col = c->Col;
  DocChanged(t, eopOther, true);
  if (rows > 1) c->SetRowSpan(1);
  if (cols > 1)
    for (Integer row = first; row < first + rows && row < t->RowCount; ++row) {
      TTableCell* x = t->GetCells(col, row);
      if (x && x->Col == col && x->ColSpan == cols) x->SetColSpan(1);
    }
  Refresh(true);
}

}  // namespace ht
