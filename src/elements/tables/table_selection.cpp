// The selection's cell mode. In cell mode the selection's ends are table cells and the selection is the block of
// cells between them: in one table (single-table mode) from the start cell's row and column to the end cell's, across
// tables every cell between the two ends in document order.
#include "elements/tables/table_selection.h"

#include <algorithm>

#include "document/document.h"
#include "elements/tables/table_elements.h"

namespace ht {

namespace {

TTableCell* AsCell(TElement* E) { return E && Is<TTableCell>(E) ? static_cast<TTableCell*>(E) : nullptr; }

// E is Ancestor or lies inside it.
Boolean Inside(TElement* E, TElement* Ancestor) { return E && Ancestor && (E == Ancestor || E->HasAsParent(Ancestor)); }

class TTableSelectionCells final : public TSelectionCells {
 public:
  constexpr TTableSelectionCells() = default;

  Boolean NeighbourSelected(const TDocSelection& S, TElement* Cell) const override {
    TTableCell* cell = AsCell(Cell);
    if (TTableCell* next = cell ? cell->NextCell() : nullptr; next && S.FullSelected(next)) return true;
    TTableCell* prev = cell ? cell->PreviousCell() : nullptr;
    return prev && S.FullSelected(prev);
  }

  Boolean InCellBlock(const TDocSelection& S, TElement* E) const override {
    TElement* rs = S.RealStartElement();
    TElement* re = S.RealEndElement();
    TTableCell* s = AsCell(rs);
    TTableCell* t = AsCell(re);
    if (!s || !t) return rs->Index <= E->Index && E->Index <= re->Index;
    TTableElement* table = t->Table();
    // The columns between the two cells, also when the end cell lies left of the start cell (a block dragged down
    // and to the left); with the end on the right these are S.Col to the end of T's span.
    const Integer left = std::min<Integer>(s->Col, t->Col);
    const Integer right = std::max<Integer>(s->Col, t->Col + t->ColSpan - 1);
    if (E->Tag() == u"col" && table && E->Parent() == table) {
      const Integer i = E->TagIndex();
      return i >= left && i <= std::max<Integer>(s->Col, t->Col);
    }
    // The block spans whole rows of the grid: from S's row to the end of T's row (the cells left of S in its row
    // and right of T in its row are sorted out by column below).
    TElement* firstRow = Is<TTableRow>(s->Parent()) ? s->Parent() : s;
    TElement* lastRow = Is<TTableRow>(t->Parent()) ? t->Parent() : t;
    if (E->Index < firstRow->Index || (E->Index > t->Index && !Inside(E, lastRow))) {
      if (E != s->Table()) return false;
      auto* whole = static_cast<TTableElement*>(E);
      return s->GetRow() == 0 && s->Col == 0 && t->GetRow() + t->GetRowSpan() == whole->RowCount &&
             t->Col + t->ColSpan == whole->ColCount;
    }
    if (Is<TTableRow>(E) && static_cast<TTableRow*>(E)->Table == table) {
      const Integer row = static_cast<TTableRow*>(E)->Row;
      return row >= s->GetRow() && row <= t->GetRow();
    }
    for (TElement* p = E; p; p = p->Parent()) {
      TTableCell* c = AsCell(p);
      if (!c || c->Table() != table) continue;
      return c->GetRow() >= s->GetRow() && c->GetRow() <= t->GetRow() && c->Col >= left && c->Col <= right;
    }
    return false;
  }

  Boolean WholeTable(const TDocSelection& S, TElement* E) const override {
    if (!Is<TTableElement>(E)) return false;
    auto* table = static_cast<TTableElement*>(E);
    TElement* re = S.RealEndElement();
    return table->RowCount > 0 && table->ColCount > 0 && table->GetCells(0, 0) == S.RealStartElement() &&
           (!Inside(re, E) || re == table->LastCell());
  }

  Boolean IsTopSelectedCell(const TDocSelection& S, TElement* E) const override {
    if (S.Empty() || !S.CellMode || !E || !Is<TTableCell>(E)) return false;
    TElement* table = TDocSelection::TableOf(E);
    TElement* startTable = TDocSelection::TableOf(TDocSelection::CellOf(S.StartElement()));
    TElement* endTable = TDocSelection::TableOf(TDocSelection::CellOf(S.EndElement()));
    if (table == startTable || table == endTable) return true;
    return !Inside(E, startTable) && !Inside(E, endTable);
  }

  TElement* SelectedTable(const TDocSelection& S) const override {
    return S.CellMode && S.SingleTable ? TDocSelection::TableOf(S.RealStartElement()) : nullptr;
  }

  TElement* TopCell(const TDocSelection& S) const override {
    if (S.Empty()) return nullptr;
    TElement* c = AsElement(S.StartElement()->UpTo({u"td", u"th"}));
    return c && c == AsElement(S.EndElement()->UpTo({u"td", u"th"})) ? c : nullptr;
  }

  TElement* FirstCell(const TDocSelection& S) const override {
    if (S.Empty()) return nullptr;
    TElement* re = S.RealEndElement();
    for (TElement* e = S.RealStartElement(); e && e != re; e = e->NextElement())
      if (Is<TTableCell>(e)) return e;
    return Is<TTableCell>(re) ? re : nullptr;
  }

  TElement* LastCell(const TDocSelection& S) const override {
    TTableCell* c = AsCell(FirstCell(S));
    if (!c) return nullptr;
    TElement* re = S.RealEndElement();
    while (c->Index < re->Index) {
      TTableCell* next = c->NextCell();
      // The grid walk only goes forward; a step back would mean a stale grid, and the walk ends there.
      if (!next || next->Index > re->Index || next->Index <= c->Index) break;
      c = next;
    }
    return c;
  }

  Integer SelectedRows(const TDocSelection& S) const override {
    if (S.Empty() || !S.CellMode || !S.SingleTable) return 0;
    TTableCell* s = AsCell(S.RealStartElement());
    TTableCell* t = AsCell(S.RealEndElement());
    return s && t ? t->GetRow() - s->GetRow() + 1 : 0;
  }

  Integer SelectedCols(const TDocSelection& S) const override {
    if (S.Empty() || !S.CellMode || !S.SingleTable) return 0;
    TTableCell* s = AsCell(S.RealStartElement());
    TTableCell* t = AsCell(S.RealEndElement());
    if (!s || !t) return 0;
    if (s == t) return 1;
    // As the block's columns in InCellBlock: also a block whose end cell lies left of its start cell.
    return std::max<Integer>(s->Col, t->Col + t->ColSpan - 1) - std::min<Integer>(s->Col, t->Col) + 1;
  }
};

constinit const TTableSelectionCells gTableSelectionCells;

}  // namespace

const TSelectionCells& TableSelectionCells() { return gTableSelectionCells; }

// ---- A row in the HTML of a cell selection ------------------------------------------------------------------------

Boolean TTableRow::HoldsSelectedCells(const TDocSelection& Sel) {
  TTableCell* startCell = AsCell(Sel.RealStartElement());
  TTableCell* endCell = AsCell(Sel.RealEndElement());
  if (Sel.SingleTable && Sel.SelectedTable() == Table)
    return startCell && startCell->GetRow() <= Row && endCell && endCell->GetRow() >= Row;
  if (startCell && startCell->Table() && HasAsParent(startCell->Table())) return Row >= startCell->GetRow();
  if (endCell && endCell->Table() && HasAsParent(endCell->Table())) return endCell->GetRow() >= Row;
  return false;
}

}  // namespace ht
