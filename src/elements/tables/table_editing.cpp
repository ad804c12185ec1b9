// Changing a table while its grid stays consistent: the count setters, inserting, deleting and moving rows and
// columns, merging and splitting cells through their span setters, column styles, sorting, grouping and the export
// as tab-separated text.
//
// The operations keep Col, Row, ColCount and RowCount in step as they go (a count setter runs thousands of them in a
// row without rebuilding the grid each time); the outermost operation rebuilds the grid once and brings the document
// up to date. Text handed to an operation (cell contents, group captions) always becomes text nodes, never markup.
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/date_text.h"
#include "base/fast_string.h"
#include "base/text_routines.h"
#include "css/css_style_sheet.h"
#include "css/css_values.h"
#include "document/document.h"
#include "elements/tables/table_columns.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// ---- Bringing the document up to date once ------------------------------------------------------------------------
//
// Operations call each other (the count setters insert and delete, a deletion splits spans, a grouping sorts); what
// each asks of the document is gathered and done when the outermost one ends. Documents live on the user-interface
// thread, so the gathering is per thread.

struct TPendingEdit {
  Integer Depth = 0;
  TTableElement* Grid = nullptr;  // a table whose grid is rebuilt at the end
  Boolean Renumber = false, Restyle = false, Relayout = false;
};

thread_local TPendingEdit Pending;

class TEditScope {
 public:
  explicit TEditScope(TTableElement* T) : FDocument(T ? T->Document : nullptr), FUncaught(std::uncaught_exceptions()) {
    ++Pending.Depth;
  }
  ~TEditScope() {
    if (--Pending.Depth > 0) return;
    // An operation that raised half-way leaves the document to its next pass.
    if (std::uncaught_exceptions() > FUncaught) {
      if (Pending.Grid) Pending.Grid->TableFlags.Include(tfNeedPrepare);
      if (FDocument) {
        FDocument->Changed = true;
        FDocument->NeedRecalc = true;
      }
    }
    Pending = TPendingEdit();
  }
  TEditScope(const TEditScope&) = delete;
  TEditScope& operator=(const TEditScope&) = delete;

  // What the operation asks for; done at once by the outermost operation.
  void Done(TTableElement* Table, Boolean Grid, Boolean Renumber, Boolean Restyle, Boolean Relayout) {
    if (Grid && Table) Pending.Grid = Table;
    Pending.Renumber = Pending.Renumber || Renumber;
    Pending.Restyle = Pending.Restyle || Restyle;
    Pending.Relayout = Pending.Relayout || Relayout;
    if (Pending.Depth != 1) return;
    const TPendingEdit p = Pending;
    Pending.Grid = nullptr;
    Pending.Renumber = Pending.Restyle = Pending.Relayout = false;
    if (p.Grid) {
      p.Grid->BuildGrid();
      p.Grid->StyleChanged(true);
    }
    if (!FDocument) return;
    if (p.Renumber || p.Restyle) FDocument->RecalcIndexes();
    if (p.Restyle) FDocument->RecalcStyles();
    if (p.Relayout) {
      // A document never laid out has no viewport to lay out in yet: its first pass does it.
      if (FDocument->FRootFlow)
        FDocument->Recalc();
      else
        FDocument->NeedRecalc = true;
    }
  }
  // The table freed itself (its last row was deleted): nothing of it is touched any more.
  static void TableGone(TTableElement* Table) {
    if (Pending.Grid == Table) Pending.Grid = nullptr;
  }

 private:
  THtDocument* FDocument;
  int FUncaught;
};

}  // namespace

struct TTableEditBatch::TState {
  explicit TState(TTableElement* Table) : Scope(Table), Uncaught(std::uncaught_exceptions()) {}
  TEditScope Scope;
  int Uncaught;
};

TTableEditBatch::TTableEditBatch(TTableElement* Table) : fState(std::make_unique<TState>(Table)) {}

TTableEditBatch::~TTableEditBatch() {
  // Ended by an exception, the scope leaves the document to its next pass instead.
  if (std::uncaught_exceptions() <= fState->Uncaught) fState->Scope.Done(nullptr, false, false, false, false);
}

namespace {

// ---- Small tree helpers -------------------------------------------------------------------------------------------

TDisplayStyle DisplayOf(const TElement* E) { return E && E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

// A cell that takes part in the grid: a table cell placed in it and not hidden.
TTableCell* AsPlacedCell(THtNode* N) {
  TElement* e = AsElement(N);
  if (!e || !Is<TTableCell>(e)) return nullptr;
  auto* c = static_cast<TTableCell*>(e);
  return c->InGrid() && DisplayOf(c) != dsNone ? c : nullptr;
}

// The placed cells of a row, in child order (which is column order).
std::vector<TTableCell*> PlacedCells(const TTableRow* R) {
  std::vector<TTableCell*> cells;
  if (THtNodeList* nodes = R ? const_cast<TTableRow*>(R)->ChildNodeList() : nullptr)
    for (THtNode* n : *nodes)
      if (TTableCell* c = AsPlacedCell(n)) cells.push_back(c);
  return cells;
}

// The cell of the row covering Col, searched from the row's end (columns near the right end, where the count
// setters work, are found at once).
TTableCell* CellFromEnd(const TTableRow* R, Integer Col) {
  THtNodeList* nodes = R ? const_cast<TTableRow*>(R)->ChildNodeList() : nullptr;
  if (!nodes) return nullptr;
  for (Integer i = nodes->Count() - 1; i >= 0; --i)
    if (TTableCell* c = AsPlacedCell(nodes->GetNode(i))) {
      if (c->Col <= Col && Col <= c->Col + c->ColSpan - 1) return c;
      if (c->Col < Col) return nullptr;
    }
  return nullptr;
}

Boolean ClassIs(const TElement* E, StringView Class) { return E && E->GetAttribute(u"class") == Class; }

// A new element of Class with Tag, not yet in any tree.
template <class T>
std::unique_ptr<T> NewElement(StringView Tag) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(T::ClassRef());
  node->SetTag(Tag);
  node->TagType = htIdent;
  return std::unique_ptr<T>(static_cast<T*>(node.release()));
}

// A new element of the class the tag registry gives Tag ("col", "br"), not yet in any tree.
std::unique_ptr<TElement> NewTagged(TElement* Context, const String& Tag) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(Context->GetElementClass(Tag));
  if (!AsElement(node.get())) node = THtNode::NewNode(TElement::ClassRef());
  node->SetTag(Tag);
  node->TagType = htIdent;
  return std::unique_ptr<TElement>(AsElement(node.release()));
}

// An attribute written so that the element reacts to it (presentational attributes, restyling).
void SetAttrNotified(TElement* E, const String& Name, const String& Value) { (void)E->SetAttribute(Name, Value); }

void RemoveAttrNotified(TElement* E, StringView Name) {
  THtAttributes* a = E->Attributes();
  if (!a || !E->HasAttribute(Name)) return;
  a->ClearAttr(Name);
  E->StyleChanged(false);
}

// A new cell with Tag; StyleFrom lends its inline style when it has one; Text becomes its text (none when empty).
std::unique_ptr<TTableCell> NewCell(StringView Tag, const TElement* StyleFrom, const String& Text) {
  std::unique_ptr<TTableCell> cell = NewElement<TTableCell>(Tag);
  if (StyleFrom && !StyleFrom->GetAttribute(u"style").empty()) cell->SetSelfStyle(StyleFrom->GetAttribute(u"style"));
  if (!Text.empty()) cell->SetInnerText(Text);
  return cell;
}

// Ownership passes to the tree once the element is in it.
template <class T>
T* Adopted(std::unique_ptr<T>& E) {
  return E.release();
}

// E as the cell starting at column Col of row R: after the cell covering Col - 1, else before the first placed cell
// starting at or after Col, else at the end.
void InsertAtColumn(TTableRow* R, Integer Col, TElement* E) {
  if (Col > 0)
    if (TTableCell* left = R->Cells(Col - 1); left && left != E) {
      R->InsertAfter(left, E);
      return;
    }
  for (TTableCell* c : PlacedCells(R))
    if (c != E && c->Col >= Col) {
      R->InsertBefore(c, E);
      return;
    }
  R->Add(E);
}

// Takes E out of its parent and frees it. The child list is searched from its end: rows and cells leave near the
// end far more often than near the start.
void FreeChild(TElement* E) {
  TElement* parent = E->Parent();
  THtNodeList* nodes = parent ? parent->ChildNodeList() : nullptr;
  if (!nodes) {
    delete E;
    return;
  }
  for (Integer i = nodes->Count() - 1; i >= 0; --i)
    if (nodes->GetNode(i) == E) {
      nodes->Delete(i);
      return;
    }
}

// A row freed while the table's lists no longer hold it: it must not report itself gone to them.
void FreeRow(TTableRow* R) {
  if (R->Table) R->Table->AdoptedRows.erase(R);
  R->Table = nullptr;
  FreeChild(R);
}

// Whether a "rowspan" or "span" attribute reads as a whole number; Value keeps it.
Boolean IntAttr(const TElement* E, StringView Name, Integer& Value) {
  return E->HasAttribute(Name) && TryStrToInt(Trim(E->GetAttribute(Name)), Value);
}

void WriteSpan(TElement* E, const String& Name, Integer Value) {
  if (Value <= 1)
    RemoveAttrNotified(E, Name);
  else
    SetAttrNotified(E, Name, IntToStr(Value));
}

// Copies the named declarations of Source's inline style into Target's (and its "style" attribute), in Source's
// order.
void CopyCssProps(TElement* Source, TElement* Target, std::initializer_list<StringView> Names) {
  const String& text = Source->GetAttribute(u"style");
  if (text.empty()) return;
  TCSSStyleSheet sheet;
  sheet.ParseValues(text, 0);
  TCSSWeightList wl;
  sheet.GetAllSelectors(wl);
  String css;
  for (Integer i = 0; i < wl.Count(); ++i) {
    PCSSValue v = wl.Value(i);
    if (!v || !v->Section) continue;  // longhands made from a shorthand come with it
    for (StringView n : Names)
      if (v->Name == n) {
        css += v->AsString();
        break;
      }
  }
  if (!css.empty()) Target->AddCSS(css, true);
}

// Moves every child of From to the end of To.
void MoveChildren(TElement* From, TElement* To) {
  std::vector<TElement*> kids;
  if (THtNodeList* nodes = From->ChildNodeList())
    for (THtNode* n : *nodes)
      if (TElement* e = AsElement(n)) kids.push_back(e);
  for (TElement* e : kids) To->Add(e);
}

void AppendBreak(TElement* Cell) {
  std::unique_ptr<TElement> br = NewTagged(Cell, u"br");
  Cell->Add(br.get());
  Adopted(br);
}

// A blank after the cell's last text, so that merged texts do not run together.
void AppendBlank(TElement* Cell) {
  TElement* last = Cell->Count() > 0 ? AsElement(Cell->GetNode(Cell->Count() - 1)) : nullptr;
  if (last && last->IsTextNode()) last->SetContent(last->Content() + u" ");
}

// A grouped column's cell: hidden from the grid and from view.
void HideCell(TTableCell* C, Boolean DropClass) {
  C->SetTag(u"desc");
  if (DropClass) C->SetStyleClass(String());
  if (TBaseElementStyle* s = C->BaseStyle()) s->SetDisplay(dsNone);
  C->StyleChanged(true);
}

// A grouped column's cell shown again; the style pass confirms the display, the grid places it.
void ShowCell(TTableCell* C, StringView Tag) {
  C->SetTag(Tag);
  if (TBaseElementStyle* s = C->BaseStyle()) s->SetDisplay(dsTableCell);
  C->Col = 0;
  C->StyleChanged(true);
}

// The direct child "a" of a header cell.
TElement* HeaderLink(TTableCell* C) { return C ? AsElement(C->NodebyName(u"a")) : nullptr; }

// ---- Sorting ------------------------------------------------------------------------------------------------------

// What the comparison of two body rows reads of each, made once per row for a sort.
struct TRowSortKey {
  Integer Index = 0;       // place in Body before the sort
  Integer GroupStart = 0;  // index of the group caption row the row belongs to (0 before the first)
  Boolean IsGroup = false, IsTotal = false;
  Boolean HasCell = false, IsFloat = false, IsDate = false;
  String Text;
  double Number = 0;
  mutable std::optional<std::wstring> Collation;
  mutable std::optional<std::optional<TDateTime>> Date;

  const std::wstring& CollationKey() const {
    if (!Collation) Collation = UserCollator().Key(Text);
    return *Collation;
  }
  // The text read as a date-time in the layout its separators show; none when it does not read.
  const std::optional<TDateTime>& DateValue() const {
    if (!Date) {
      try {
        Date = std::optional<TDateTime>(StrToDateTimeMask(Trim(Text), StringView()));
      } catch (const Exception&) {
        Date = std::optional<TDateTime>();
      }
    }
    return *Date;
  }
};

// A number as a "float" cell shows it: blanks (also no-break ones) dropped, "." or "," as decimal point; text that
// is not a whole number reads as 0.
double CellNumber(const String& Text) {
  String s;
  s.reserve(Text.size());
  for (Char c : Text)
    if (c > 32 && c != 0x00A0 && c != 0x2007 && c != 0x202F) s.push_back(c);
  return FastStrToFloat(s);
}

template <class T>
Integer Order(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

Integer CompareKeys(const TRowSortKey& A, const TRowSortKey& B, Boolean Ascending) {
  // 1-2. Totals among themselves keep their order; group captions never move.
  if (A.IsTotal && B.IsTotal) return 0;
  if (A.IsGroup || B.IsGroup) return A.Index > B.Index ? 1 : -1;
  // 3. Rows never leave their group.
  if (A.GroupStart != B.GroupStart) return A.GroupStart > B.GroupStart ? 1 : -1;
  // 4. Totals stay last in either direction.
  if (A.IsTotal) return 1;
  if (B.IsTotal) return -1;
  // 5. Rows without a cell in the column come first in either direction.
  if (!A.HasCell || !B.HasCell) return !A.HasCell && !B.HasCell ? 0 : (!A.HasCell ? -1 : 1);
  // 6. Compare numbers as numbers, anything else by its collation key (dates by their value first).
  Integer r;
  if (A.IsFloat) {
    r = Order(A.Number, B.Number);
  } else {
    r = Order(A.CollationKey(), B.CollationKey());
    if (A.IsDate) {
      const std::optional<TDateTime>& a = A.DateValue();
      const std::optional<TDateTime>& b = B.DateValue();
      if (a && b) r = Order(*a, *b);
    }
  }
  // 7. Descending order turns the comparison round.
  return Ascending ? r : -r;
}

TRowSortKey MakeSortKey(TTableRow* R, Integer Index, Integer GroupStart, Integer Col) {
  TRowSortKey k;
  k.Index = Index;
  k.GroupStart = GroupStart;
  k.IsGroup = ClassIs(R, u"group");
  k.IsTotal = ClassIs(R, u"total");
  if (TTableCell* c = Col >= 0 ? R->Cells(Col) : nullptr) {
    k.HasCell = true;
    k.IsFloat = c->HasClass(u"float");
    k.IsDate = c->HasClass(u"date");
    k.Text = c->GetRawInnerText();
    k.Number = CellNumber(k.Text);
  }
  return k;
}

// A stable merge sort of Order by Less. Cells of one column may mix numbers, dates and text, whose pairwise order need
// not be transitive: the sort still ends, reads nothing outside the list and makes n log n comparisons.
template <class Less>
void StableMergeSort(std::vector<Integer>& Items, Less less) {
  const size_t n = Items.size();
  std::vector<Integer> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = less(Items[j], Items[i]) ? Items[j++] : Items[i++];
      while (i < mid) buffer[k++] = Items[i++];
      while (j < hi) buffer[k++] = Items[j++];
    }
    Items.swap(buffer);
  }
}

// ---- Export -------------------------------------------------------------------------------------------------------

// A field as the export writes it: in double quotes, quotes doubled, trailing blanks and control characters dropped.
void AppendField(String& Out, const String& Text) {
  size_t end = Text.size();
  while (end > 0 && Text[end - 1] <= 32) --end;
  Out.push_back(u'"');
  for (size_t i = 0; i < end; ++i) {
    if (Text[i] == u'"') Out.push_back(u'"');
    Out.push_back(Text[i]);
  }
  Out.push_back(u'"');
}

}  // namespace

// ---- Count setters --------------------------------------------------------------------------------------------------

void TTableElement::SetColCount(Integer Value) {
  if (Value >= MaxTableColumns) throw Exception(String(u"Too many table columns"));
  Value = std::max(0, Value);
  TEditScope scope(this);
  while (ColCount < Value) InsertCol(ColCount, u" ", u"100");
  while (ColCount > Value) DeleteCol(ColCount - 1);
  scope.Done(this, true, false, false, false);
}

void TTableElement::SetRowCount(Integer Value) {
  Value = std::max(0, Value);
  {
    TEditScope scope(this);
    while (RowCount < Value) InsertRow(RowCount, u" ");
    while (RowCount > std::max(Value, 1)) DeleteRow(RowCount - 1);
    scope.Done(this, true, false, false, false);
  }
  // The last row goes on its own: it takes the table with it.
  if (Value == 0 && RowCount == 1) DeleteRow(0);
}

// ---- Columns --------------------------------------------------------------------------------------------------------

TElement* TTableElement::InsertCol(Integer NewColIndex, const String& CellContent, const String& AWidth) {
  if (!Body) Prepare();
  // 2 first: a column refused at the limit changes nothing.
  if (ColCount + 1 >= MaxTableColumns) throw Exception(String(u"Too many table columns"));
  const Integer at = std::clamp(NewColIndex, 0, static_cast<Integer>(ColCount));
  TEditScope scope(this);
  // 1. Per row: a new cell before the cell of column 0, after the single-column cell left of the insertion, or that
  // cell widened when it spans columns. Rows that a row span from above covers at the column left of the insertion
  // follow the spanning cell: they get a cell of their own at the insertion when it got a neighbour, and nothing
  // when it was widened (so no cell of theirs moves to another column).
  TTableCell* spanning = nullptr;
  Integer spanEnd = -1;
  Boolean spanningWidened = false;
  for (Integer r = 0; r < RowCount; ++r) {
    TTableRow* row = Row(r);
    if (!row) continue;
    const std::vector<TTableCell*> cells = PlacedCells(row);
    TTableCell* made = nullptr;
    if (at == 0) {
      TTableCell* first = row->Cells(0);
      std::unique_ptr<TTableCell> cell = NewCell(first ? first->Tag() : String(u"td"), first, CellContent);
      if (first)
        row->InsertBefore(first, cell.get());
      else
        row->AppendChild(cell.get());
      made = Adopted(cell);
    } else if (TTableCell* own = CellFromEnd(row, at - 1)) {
      const Boolean widen = own->ColSpan >= 2 && own->ColSpan < MaxCellColSpan;
      if (widen) {
        const Integer wider = own->ColSpan + 1;
        SetAttrNotified(own, u"colspan", IntToStr(wider));
        own->ColSpan = static_cast<Word>(wider);
      } else {
        // A span reaching past the insertion (a trailing span longer than the table, or one at the span limit)
        // would push the new cell beyond it: the cell keeps only the columns up to the insertion.
        if (own->Col + own->ColSpan > at) {
          const Integer kept = at - own->Col;
          WriteSpan(own, u"colspan", kept);
          own->ColSpan = static_cast<Word>(kept);
        }
        std::unique_ptr<TTableCell> cell = NewCell(own->Tag(), own, CellContent);
        row->InsertAfter(own, cell.get());
        made = Adopted(cell);
      }
      if (own->RowSpan() > 1) {
        spanning = own;
        spanEnd = r + own->RowSpan() - 1;
        spanningWidened = widen;
      }
    } else if (spanning && r <= spanEnd && !spanningWidened) {
      std::unique_ptr<TTableCell> cell = NewCell(spanning->Tag(), spanning, CellContent);
      InsertAtColumn(row, at, cell.get());
      made = Adopted(cell);
    }
    // The row's cells at or right of the insertion move one column on.
    for (TTableCell* c : cells)
      if (c->Col >= at) ++c->Col;
    if (made) {
      made->Col = static_cast<Word>(at);
      made->StyleChanged(true);
    }
  }
  // A column inserts at a place in every row, each halving the room for document order there: numbering the tree
  // again once per column keeps a run of insertions (the count setter) from running out of room in every row, which
  // would renumber the whole document once per row.
  if (Document) Document->RecalcIndexes();
  // 2. Widen the grid by one column.
  SetGridColCount(ColCount + 1);
  // 3. The column's description.
  std::unique_ptr<TElement> col = NewTagged(this, u"col");
  TElement* result = col.get();
  if (at < ColDescCount) {
    if (!AWidth.empty()) col->SetAttr(u"width", AWidth);
    TElement* next = ColDesc[static_cast<size_t>(at)];
    if (next->Parent())
      next->Parent()->InsertBefore(next, col.get());
    else
      Add(col.get());
    Adopted(col);
    ColDesc.insert(ColDesc.begin() + at, result);
  } else {
    while (ColDescCount <= at) {
      std::unique_ptr<TElement> c = ColDescCount == at ? std::move(col) : NewTagged(this, u"col");
      TElement* made = c.get();
      if (ColDescCount == at && !AWidth.empty()) made->SetAttr(u"width", AWidth);
      if (ColDescCount > 0 && ColDesc[static_cast<size_t>(ColDescCount - 1)]->Parent()) {
        TElement* previous = ColDesc[static_cast<size_t>(ColDescCount - 1)];
        previous->Parent()->InsertAfter(previous, made);
      } else {
        // The first description goes before the rows, where markup has it (after a caption).
        TElement* rows = nullptr;
        for (Integer i = 0; i < Count() && !rows; ++i)
          if (TElement* e = AsElement(GetNode(i)))
            if (Is<TTableRow>(e) || e->Tag() == u"thead" || e->Tag() == u"tbody" || e->Tag() == u"tfoot") rows = e;
        if (rows)
          InsertBefore(rows, made);
        else
          Add(made);
      }
      Adopted(c);
      ColDesc.push_back(made);
      ColDescCount = static_cast<Integer>(ColDesc.size());
    }
  }
  ColDescCount = static_cast<Integer>(ColDesc.size());
  // 4. Lay out and paint again, and tell the parent of the new column.
  scope.Done(this, true, true, true, true);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
  }
  NotifyParent(this, 3, at);
  return result;
}

void TTableElement::DeleteCol(Integer ColIndex) {
  if (!Body) Prepare();
  if (ColIndex < 0 || ColIndex >= ColCount) return;
  TEditScope scope(this);
  // 1. Cells starting in the column that span further are split first, so that the columns after it keep cells.
  for (Integer r = 0; r < RowCount; ++r)
    if (TTableCell* c = Row(r) ? Row(r)->Cells(ColIndex) : nullptr; c && c->Col == ColIndex && c->ColSpan > 1)
      c->SetColSpan(1);
  // Then in every row the column goes: a cell spanning across it narrows, the cell starting in it goes, and the
  // cells right of it move one column back.
  for (Integer r = 0; r < RowCount; ++r) {
    TTableRow* row = Row(r);
    if (!row) continue;
    if (TTableCell* c = row->Cells(ColIndex)) {
      if (c->Col < ColIndex) {
        const Integer narrower = c->ColSpan - 1;
        WriteSpan(c, u"colspan", narrower);
        c->ColSpan = static_cast<Word>(narrower);
      } else {
        c->Col = NoGridColumn;
        FreeChild(c);
      }
    }
    for (TTableCell* c : PlacedCells(row))
      if (c->Col > ColIndex) --c->Col;
  }
  // 2. Narrow the grid by one column.
  SetGridColCount(ColCount - 1);
  // 3. The description: a "col" for several columns describes one fewer, one for this column alone goes. A "span"
  // that does not read as a number describes one column, as when the table was prepared.
  if (ColIndex < ColDescCount) {
    TElement* col = ColDesc[static_cast<size_t>(ColIndex)];
    Integer span = 1;
    if (!IntAttr(col, u"span", span) || span < 1) span = 1;
    ColDesc.erase(ColDesc.begin() + ColIndex);
    ColDescCount = static_cast<Integer>(ColDesc.size());
    if (span >= 2)
      WriteSpan(col, u"span", span - 1);
    else if (std::find(ColDesc.begin(), ColDesc.end(), col) == ColDesc.end())
      FreeChild(col);
  }
  // 4. Lay out and paint again, and tell the parent of the removed column.
  scope.Done(this, true, false, true, false);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
  }
  NotifyParent(this, 4, ColIndex);
}

void TTableRow::MoveCell(Integer Index, Integer NewIndex) {
  TTableCell* c = Cells(Index);
  TTableCell* target = Cells(NewIndex);
  if (!c || !target || c == target) return;
  if (NewIndex < Index)
    InsertBefore(target, c);
  else
    InsertAfter(target, c);
}

void TTableElement::MoveColumn(Integer Index, Integer NewIndex) {
  // 1. A move onto itself only repaints.
  if (Index == NewIndex) {
    if (Document) Document->NeedRepaint = true;
    return;
  }
  if (!Body) Prepare();
  TEditScope scope(this);
  // 2. Move the cell in every header row and every body row but the group captions.
  TTableCell* sortCell = SortColumn >= 0 ? HeaderCell(SortColumn) : nullptr;
  for (Integer i = 0; i < HeaderCount(); ++i) static_cast<TTableRow*>(Header->GetElement(i))->MoveCell(Index, NewIndex);
  for (Integer i = 0; i < BodyCount(); ++i) {
    auto* row = static_cast<TTableRow*>(Body->GetElement(i));
    if (!ClassIs(row, u"group")) row->MoveCell(Index, NewIndex);
  }
  // 3. Move the column description along with it.
  if (Index >= 0 && NewIndex >= 0 && Index < ColDescCount && NewIndex < ColDescCount) {
    TElement* col = ColDesc[static_cast<size_t>(Index)];
    TElement* target = ColDesc[static_cast<size_t>(NewIndex)];
    if (col != target && target->Parent()) {
      if (NewIndex > Index)
        target->Parent()->InsertAfter(target, col);
      else
        target->Parent()->InsertBefore(target, col);
    }
    ColDesc.erase(ColDesc.begin() + Index);
    ColDesc.insert(ColDesc.begin() + NewIndex, col);
  }
  // 4. Build the grid again, keep the sort column on its cell and tell the host.
  BuildGrid();
  if (sortCell && sortCell->InGrid()) SortColumn = static_cast<SmallInt>(sortCell->Col);
  if (Columns) Columns->MeasureColumns();
  scope.Done(this, true, false, false, false);
  if (Document) {
    if (Document->AfterTableColumnMoved) Document->AfterTableColumnMoved(this, Index, NewIndex);
    Document->Changed = true;
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

void TTableElement::RemoveUnecessaryColspans() {
  if (!Body) Prepare();
  // Per column, the smallest and largest span of the cells starting in it.
  std::vector<Integer> smallest(ColCount, 9999), largest(ColCount, 1);
  std::vector<Boolean> starts(ColCount, false);
  const auto each = [this](auto&& Visit) {
    for (Integer r = 0; r < RowCount; ++r)
      for (TTableCell* c : PlacedCells(Row(r)))
        if (c->Col < ColCount) Visit(c);
  };
  each([&](TTableCell* c) {
    smallest[c->Col] = std::min<Integer>(smallest[c->Col], c->ColSpan);
    largest[c->Col] = std::max<Integer>(largest[c->Col], c->ColSpan);
    starts[c->Col] = true;
  });
  // A column's cells give up their common span only when no cell of another row starts in the columns they cover:
  // that cell would otherwise be left hanging past its row's end.
  std::vector<Boolean> trim(ColCount, false);
  Boolean changed = false;
  Integer dropped = 0;
  for (Integer col = 0; col < ColCount; ++col) {
    if (smallest[col] != largest[col] || largest[col] < 2) continue;
    const Integer end = std::min<Integer>(col + largest[col], ColCount);
    if (std::find(starts.begin() + col + 1, starts.begin() + end, true) != starts.begin() + end) continue;
    trim[col] = true;
    dropped += largest[col] - 1;
  }
  each([&](TTableCell* c) {
    if (trim[c->Col]) {
      RemoveAttrNotified(c, u"colspan");
      c->ColSpan = 1;
      changed = true;
    }
  });
  if (!changed) return;
  SetGridColCount(std::max(0, ColCount - dropped));
  BuildGrid();
  StyleChanged(true);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
  }
}

void TTableElement::SetColumnStyle(Integer ColumnIndex, const String& AStyle) {
  if (!Body) Prepare();
  for (Integer i = 0; i < BodyCount(); ++i) {
    auto* row = static_cast<TTableRow*>(Body->GetElement(i));
    if (row->HasClass(u"total") || row->HasClass(u"group")) continue;
    if (TTableCell* c = row->Cells(ColumnIndex)) {
      c->SetSelfStyle(AStyle);
      c->FreeSelfStyleSheet();
      c->Flags.Exclude(efSelfStyleProcessed);
      c->StyleChanged(true);
    }
  }
  StyleChanged(true);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

// ---- Rows -----------------------------------------------------------------------------------------------------------

void TTableElement::InsertRow(Integer NewRowIndex, const String& CellContent) {
  if (!Body) Prepare();
  const Integer at = std::clamp(NewRowIndex, 0, RowCount);
  TEditScope scope(this);
  // 2 (planned first): per column, the cell covering it in the row above the insertion. Only a cell whose row span
  // reaches that row extends over the new row; a cell ending higher up does not.
  std::vector<TTableCell*> above(ColCount, nullptr);
  if (at > 0) {
    std::vector<Boolean> decided(ColCount, false);
    Integer open = ColCount;
    // Without row spans only the row above can cover a column.
    const Integer top = TableFlags.Contains(tfHasRowspans) ? 0 : at - 1;
    for (Integer r = at - 1; r >= top && open > 0; --r)
      for (TTableCell* c : PlacedCells(Row(r))) {
        const Integer last = std::min<Integer>(c->Col + c->ColSpan, ColCount);
        const Boolean reaches = r + c->RowSpan() - 1 >= at - 1;
        for (Integer col = c->Col; col < last; ++col)
          if (!decided[col]) {
            decided[col] = true;
            --open;
            if (reaches) above[col] = c;
          }
      }
  }
  // 1. Make the row and put it among the header or body rows at its place.
  std::unique_ptr<TTableRow> made = NewElement<TTableRow>(u"tr");
  TTableRow* row = made.get();
  row->Table = this;
  const Integer headers = HeaderCount();
  if (at < headers) {
    if (at == 0)
      Row(0)->Parent()->InsertBefore(Row(0), row);
    else
      Row(at - 1)->Parent()->InsertAfter(Row(at - 1), row);
    Header->Insert(at, row);
  } else {
    const Integer b = at - headers;
    if (b == 0 && BodyCount() > 0) {
      // Right below the header the row is a body row, so it goes before the first body row.
      Row(headers)->Parent()->InsertBefore(Row(headers), row);
    } else if (b > 0) {
      TTableRow* previous = Row(at - 1);
      TElement* parent = previous->Parent();
      if (!previous->Next())
        parent->Add(row);
      else
        parent->InsertAfter(previous, row);
    } else {
      if (!TBodies || TBodies->Count() == 0) MakeImplicitBody();
      TBodies->GetElement(TBodies->Count() - 1)->Add(row);
    }
    Body->Insert(b, row);
  }
  Adopted(made);
  // 2. Cells above that span down into the new row grow by one row.
  TTableCell* extended = nullptr;
  for (Integer col = 0; col < ColCount; ++col) {
    TTableCell* c = above[col];
    if (c && c->RowSpan() > 1) {
      // A cell spanning several columns extends once.
      if (c != extended) SetAttrNotified(c, u"rowspan", IntToStr(c->RowSpan() + 1));
      extended = c;
      continue;
    }
    std::unique_ptr<TTableCell> cell = NewCell(u"td", nullptr, CellContent);
    cell->Col = static_cast<Word>(col);
    row->Add(cell.get());
    Adopted(cell)->StyleChanged(true);
  }
  // 3. Count the row and number the rows from it on.
  ++RowCount;
  for (Integer r = at; r < RowCount; ++r)
    if (TTableRow* rr = Row(r)) rr->Row = r;
  row->StyleChanged(true);
  scope.Done(this, true, true, true, true);
  if (Document) Document->NeedRepaint = true;
  NotifyParent(this, 5, at);
}

void TTableElement::DeleteRow(Integer RowIndex) {
  if (!Body) Prepare();
  TTableRow* row = RowIndex >= 0 && RowIndex < RowCount ? Row(RowIndex) : nullptr;
  if (!row) throw ERangeError(String(u"Table row index out of range"));
  TEditScope scope(this);
  // 1. Cells that span rows below leave cells of their own there.
  for (TTableCell* c : PlacedCells(row))
    if (c->RowSpan() > 1) c->SetRowSpan(1);
  // 2. Take the row out of its list and free it.
  const Integer headers = HeaderCount();
  if (RowIndex < headers)
    Header->Delete(RowIndex);
  else
    Body->Delete(RowIndex - headers);
  FreeRow(row);
  --RowCount;
  for (Integer r = RowIndex; r < RowCount; ++r)
    if (TTableRow* rr = Row(r)) rr->Row = r;
  THtDocument* doc = Document;
  // 3. The last row takes the table with it.
  if (RowCount == 0) {
    NotifyParent(this, 6, RowIndex);
    TEditScope::TableGone(this);
    if (Parent()) FreeChild(this);  // this table is gone from here on
    scope.Done(nullptr, false, false, true, false);
    if (doc) {
      doc->Changed = true;
      doc->NeedRecalc = true;
    }
    return;
  }
  // 4. Spans from above that reached the row end one row sooner. Only the lowest cell of each column above can reach
  // it, so the walk up ends once every column has met its cell (a count setter deleting thousands of rows would
  // otherwise read the whole table for each of them).
  if (TableFlags.Contains(tfHasRowspans)) {
    std::vector<Boolean> decided(ColCount, false);
    Integer open = ColCount;
    for (Integer r = RowIndex - 1; r >= 0 && open > 0; --r)
      for (TTableCell* c : PlacedCells(Row(r))) {
        Boolean lowest = false;
        const Integer last = std::min<Integer>(c->Col + c->ColSpan, ColCount);
        for (Integer col = c->Col; col < last; ++col)
          if (!decided[col]) {
            decided[col] = true;
            --open;
            lowest = true;
          }
        Integer v = 0;
        if (lowest && IntAttr(c, u"rowspan", v) && v >= RowIndex - r + 1)
          SetAttrNotified(c, u"rowspan", IntToStr(v - 1));
      }
  }
  scope.Done(this, true, false, true, false);
  if (doc) {
    doc->Changed = true;
    doc->NeedRecalc = true;
  }
  NotifyParent(this, 6, RowIndex);
}

// ---- Spans ----------------------------------------------------------------------------------------------------------

void TTableCell::SetColSpan(Integer Value) {
  TTableElement* t = Table();
  TElement* parent = Parent();
  if (!t || !parent || !Is<TTableRow>(parent) || !InGrid()) {
    // Outside a grid the span is only recorded.
    if (Value >= 1 && Value != ColSpan) {
      ColSpan = static_cast<Word>(std::min(Value, MaxCellColSpan));
      WriteSpan(this, u"colspan", ColSpan);
    }
    return;
  }
  // 1. Hold the span inside the table and the column limit.
  Value = std::min({Value, t->ColCount - static_cast<Integer>(Col), MaxCellColSpan});
  if (Value <= 0 || Value == ColSpan) return;
  TEditScope scope(t);
  const Integer span = ColSpan, first = Row(), rows = RowSpan();
  if (Value > span) {
    // 2. Merge to the right, in every row the cell spans.
    for (Integer r = first; r < first + rows; ++r) {
      TTableRow* row = t->Row(r);
      TTableCell* x = row ? row->Cells(Col + span) : nullptr;
      if (!x || x == this) continue;
      if (!x->GetAttribute(u"style").empty())
        CopyCssProps(x, this, {u"border-right", u"border-right-width", u"border-right-color", u"border-right-style"});
      Integer remaining = Value - span;
      while (x && remaining > 0) {
        TTableCell* next = x->NextRowCell();
        if (x->ColSpan > remaining) {
          const Integer narrower = x->ColSpan - remaining;
          WriteSpan(x, u"colspan", narrower);
          x->ColSpan = static_cast<Word>(narrower);
          break;
        }
        remaining -= x->ColSpan;
        AppendBlank(this);
        AppendBreak(this);
        MoveChildren(x, this);
        x->Col = NoGridColumn;
        FreeChild(x);
        x = next;
      }
    }
  } else {
    // 3. Split: single cells take the columns given up, in every row the cell spans.
    const Boolean ownStyle = !GetAttribute(u"style").empty();
    for (Integer n = 0; n < span - Value; ++n)
      for (Integer r = first; r < first + rows; ++r) {
        TTableRow* row = t->Row(r);
        if (!row) continue;
        std::unique_ptr<TTableCell> cell = NewCell(Tag(), ownStyle ? this : nullptr, u" ");
        cell->Col = NoGridColumn;  // placed by the grid below
        if (r == first)
          row->InsertAfter(this, cell.get());
        else
          InsertAtColumn(row, Col, cell.get());
        Adopted(cell)->StyleChanged(true);
      }
  }
  // 4. Keep the new span and build the grid again.
  ColSpan = static_cast<Word>(Value);
  WriteSpan(this, u"colspan", Value);
  StyleChanged(true);
  t->BuildGrid();
  scope.Done(t, true, true, true, true);
}

void TTableCell::SetRowSpan(Integer Value) {
  TTableElement* t = Table();
  TElement* parent = Parent();
  if (!t || !parent || !Is<TTableRow>(parent) || !InGrid() || static_cast<TTableRow*>(parent)->Table != t) {
    if (Value >= 1) WriteSpan(this, u"rowspan", Value);
    return;
  }
  // 1. Hold the span inside the rows below the cell.
  const Integer first = Row(), span = RowSpan();
  Value = std::min(Value, t->RowCount - first);
  if (Value <= 0 || Value == span) return;
  TEditScope scope(t);
  Integer result = Value;
  if (Value < span) {
    // 2. Split: an empty cell of the same width in each row given up, from the lowest up.
    const Boolean ownStyle = !GetAttribute(u"style").empty();
    for (Integer r = first + span - 1; r >= first + Value; --r) {
      TTableRow* row = t->Row(r);
      if (!row) continue;
      std::unique_ptr<TTableCell> cell = NewCell(u"td", ownStyle ? this : nullptr, String());
      if (ColSpan > 1) {
        cell->SetAttr(u"colspan", IntToStr(ColSpan));
        cell->ColSpan = ColSpan;
      }
      cell->Col = Col;
      InsertAtColumn(row, Col, cell.get());
      Adopted(cell)->StyleChanged(true);
    }
  } else {
    // 3. Merge downwards. Every row to take in must hold a cell of this cell's columns at this cell's column (rows
    // one of them spans count with it); otherwise the grid would break, and nothing happens.
    const Integer last = first + Value - 1;
    std::vector<TTableCell*> absorbed;
    for (Integer r = first + span; r <= last;) {
      TTableRow* row = t->Row(r);
      TTableCell* x = row ? row->Cells(Col) : nullptr;
      if (!x || x->Col != Col || x->ColSpan != ColSpan) return;
      absorbed.push_back(x);
      r += x->RowSpan();
    }
    if (absorbed.empty()) return;
    if (!absorbed.back()->GetAttribute(u"style").empty())
      CopyCssProps(absorbed.back(), this,
                   {u"border-bottom", u"border-bottom-width", u"border-bottom-color", u"border-bottom-style"});
    Integer r = first + span;
    for (TTableCell* x : absorbed) {
      const Integer xs = x->RowSpan();
      if (r + xs - 1 > last) {
        // A cell reaching below the merge keeps its lower part: it starts again in the first row after the merge.
        WriteSpan(x, u"rowspan", r + xs - 1 - last);
        InsertAtColumn(t->Row(last + 1), Col, x);
        break;
      }
      if (x->Count() > 0) {
        AppendBreak(this);
        MoveChildren(x, this);
      }
      x->Col = NoGridColumn;
      FreeChild(x);
      r += xs;
    }
    // 4. A cell as wide as the table merges whole rows: they go and the cell is one row high again.
    if (Col == 0 && ColSpan == t->ColCount) {
      t->BuildGrid();
      for (Integer n = 1; n < Value; ++n) t->DeleteRow(first + 1);
      result = 1;
    }
  }
  // 5. Write the span the cell ends with.
  WriteSpan(this, u"rowspan", result);
  StyleChanged(true);
  t->BuildGrid();
  scope.Done(t, true, true, true, true);
}

// ---- Sorting --------------------------------------------------------------------------------------------------------

Integer TTableElement::CompareRows(TTableRow* Row1, TTableRow* Row2) {
  const auto key = [this](TTableRow* R) {
    const Integer index = Body ? Body->IndexOf(R) : -1;
    Integer start = 0;
    for (Integer i = index; i > 0; --i)
      if (ClassIs(Body->GetElement(i), u"group")) {
        start = i;
        break;
      }
    return MakeSortKey(R, index, start, SortColumn);
  };
  return CompareKeys(key(Row1), key(Row2), SortAscending);
}

void TTableElement::Sort(Integer Col, Boolean) {
  if (!Body) Prepare();
  if (Col < -1 || (Col >= 0 && Col >= std::max<Integer>(ColCount, 1))) return;
  TEditScope scope(this);
  // 1. A new column sorts ascending; the same column again turns the order round.
  SortAscending = Col != SortColumn ? true : !SortAscending;
  // 2. Move the sort mark from the old column's header link to the new one's.
  if (HeaderCount() > 0) {
    if (TElement* a = SortColumn >= 0 ? HeaderLink(HeaderCell(SortColumn)) : nullptr) {
      a->RemoveClass(u"sort-up");
      a->RemoveClass(u"sort-down");
    }
    if (TElement* a = Col >= 0 ? HeaderLink(HeaderCell(Col)) : nullptr) {
      const String mark = SortAscending ? u"sort-up" : u"sort-down";
      // A class list left empty gets the mark alone, not after a blank.
      if (IsBlank(a->GetAttribute(u"class")))
        a->SetStyleClass(mark);
      else
        a->AddClass(mark);
    }
  }
  // 3. Sort the body rows by the column, group by group.
  SortColumn = static_cast<SmallInt>(Col);
  if (Col >= 0 && BodyCount() > 1) {
    const Integer n = BodyCount();
    std::vector<TRowSortKey> keys;
    keys.reserve(static_cast<size_t>(n));
    Integer start = 0;
    for (Integer i = 0; i < n; ++i) {
      auto* row = static_cast<TTableRow*>(Body->GetElement(i));
      if (i > 0 && ClassIs(row, u"group")) start = i;
      keys.push_back(MakeSortKey(row, i, start, Col));
    }
    std::vector<Integer> order(static_cast<size_t>(n));
    for (Integer i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    const Boolean asc = SortAscending;
    StableMergeSort(order, [&](Integer A, Integer B) {
      return CompareKeys(keys[static_cast<size_t>(A)], keys[static_cast<size_t>(B)], asc) < 0;
    });
    std::vector<TElement*> rows;
    rows.reserve(static_cast<size_t>(n));
    for (Integer i : order) rows.push_back(Body->GetElement(i));
    Body->Clear();
    for (TElement* r : rows) Body->Add(r);
  }
  // 4. The rows keep their place in the tree; the table writes them out in the sorted order.
  RowsReordered = true;
  scope.Done(this, true, true, false, false);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
  }
}

void TTableElement::SetSortColumn(Integer Value) { Sort(Value, true); }

// ---- Grouping -------------------------------------------------------------------------------------------------------

namespace {

// A group caption row: one cell across the table showing the caption as text.
std::unique_ptr<TTableRow> MakeGroupRow(TTableElement* T, const String& Value) {
  std::unique_ptr<TTableRow> row = NewElement<TTableRow>(u"tr");
  row->Table = T;
  row->SetStyleClass(u"group");
  std::unique_ptr<TTableCell> cell = NewElement<TTableCell>(u"td");
  const Integer span = std::max<Integer>(T->ColCount, 1);
  cell->SetAttr(u"colspan", IntToStr(span));
  cell->ColSpan = static_cast<Word>(std::min(span, MaxCellColSpan));
  cell->SetInnerText(IsBlank(Value) ? String(u"-") : Value);
  row->Add(cell.get());
  Adopted(cell);
  return row;
}

}  // namespace

void TTableElement::InsertGroupRow(Integer Index, const String& Value) {
  if (!Body || Index < 0 || Index >= BodyCount()) return;
  TEditScope scope(this);
  TElement* before = Body->GetElement(Index);
  std::unique_ptr<TTableRow> row = MakeGroupRow(this, Value);
  before->Parent()->InsertBefore(before, row.get());
  Body->Insert(Index, Adopted(row));
  RowCount = HeaderCount() + BodyCount();
  scope.Done(this, true, true, true, true);
}

void TTableElement::Group(Integer Col) {
  // 1. Hide the column's header cells and keep them for ungrouping.
  if (!Body) Prepare();
  if (BodyCount() == 0 || Col < 0 || Col >= ColCount) return;
  TEditScope scope(this);
  std::vector<TTableCell*> hidden;
  for (Integer i = 0; i < HeaderCount(); ++i)
    if (TTableCell* c = static_cast<TTableRow*>(Header->GetElement(i))->Cells(Col)) {
      HideCell(c, true);
      hidden.push_back(c);
    }
  // 2. Sort by the column first.
  if (Col != SortColumn) SetSortColumn(Col);
  // 3-4. The new body order with a caption row before each run of equal values. Captions of an earlier grouping
  // stay as they are: they are neither compared nor hidden.
  const Integer n = BodyCount();
  std::vector<TElement*> order;
  std::vector<std::unique_ptr<TTableRow>> captions;
  order.reserve(static_cast<size_t>(n) + 16);
  TElement* group = Body->GetElement(0)->Parent();
  String value;
  Boolean started = false;
  const auto caption = [&](const String& V) {
    captions.push_back(MakeGroupRow(this, V));
    order.push_back(captions.back().get());
  };
  for (Integer i = 0; i < n; ++i) {
    auto* row = static_cast<TTableRow*>(Body->GetElement(i));
    if (ClassIs(row, u"group")) {
      order.push_back(row);
      continue;
    }
    TTableCell* c = row->Cells(Col);
    const String text = c ? c->GetRawInnerText() : String();
    if (!started) {
      // The first row opens the first group, whatever it is.
      value = text;
      caption(value);
      started = true;
    } else if (!ClassIs(row, u"total") && text != value) {
      value = text;
      caption(value);
    }
    if (c) {
      HideCell(c, false);
      hidden.push_back(c);
    }
    order.push_back(row);
  }
  for (TTableCell* c : hidden) c->Col = NoGridColumn;
  // The rows go into the first row's group in their new order, with the captions in their places.
  group->AdoptChildren({}, order);
  for (auto& c : captions) Adopted(c);
  Body->Clear();
  for (TElement* r : order) Body->Add(r);
  // 5. Count the rows again.
  RowCount = HeaderCount() + BodyCount();
  scope.Done(this, true, true, true, true);
}

Boolean TTableCell::UngroupDrop(const String& Field) {
  if (TTableElement* table = Table()) table->Ungroup(Field, Col);
  return true;
}

void TTableElement::Ungroup(const String& ColName, Integer NewIndex) {
  if (!Body) Prepare();
  // A tag without a field name names no column (an empty name would match every cell without one).
  if (ColName.empty()) return;
  TEditScope scope(this);
  // 1. Show the header cell of the column again.
  TTableCell* target = NewIndex >= 0 && NewIndex < ColCount ? HeaderCell(NewIndex) : nullptr;
  TTableCell* restored = nullptr;
  for (Integer i = 0; i < HeaderCount(); ++i)
    if (THtNodeList* nodes = Header->GetElement(i)->ChildNodeList())
      for (THtNode* n : *nodes) {
        TElement* e = AsElement(n);
        if (e && Is<TTableCell>(e) && e->HasAttribute(u"field") && e->GetAttribute(u"field") == ColName) {
          ShowCell(static_cast<TTableCell*>(e), u"th");
          restored = static_cast<TTableCell*>(e);
          break;
        }
      }
  // 2. The caption rows go, all at once.
  std::vector<TElement*> kept;
  std::vector<TTableRow*> captions;
  kept.reserve(static_cast<size_t>(BodyCount()));
  for (Integer i = 0; i < BodyCount(); ++i) {
    auto* row = static_cast<TTableRow*>(Body->GetElement(i));
    if (ClassIs(row, u"group"))
      captions.push_back(row);
    else
      kept.push_back(row);
  }
  if (!captions.empty()) {
    Body->Clear();
    for (TElement* r : kept) Body->Add(r);
    std::unordered_set<THtNode*> gone(captions.begin(), captions.end());
    std::vector<TElement*> parents;
    for (TTableRow* r : captions)
      if (TElement* p = r->Parent(); p && std::find(parents.begin(), parents.end(), p) == parents.end())
        parents.push_back(p);
    for (TElement* p : parents)
      p->ChildNodeList()->RemoveWhere([&gone](THtNode* n) { return gone.count(n) != 0; });
    for (TTableRow* r : captions) {
      AdoptedRows.erase(r);
      r->Table = nullptr;
      if (r->Parent()) r->SetParentElement(nullptr);
      delete r;
    }
  }
  // 3. Show the column's body cells again.
  for (TElement* row : kept)
    if (THtNodeList* nodes = row->ChildNodeList())
      for (THtNode* n : *nodes) {
        TElement* e = AsElement(n);
        if (e && Is<TTableCell>(e) && e->HasAttribute(u"field") && e->GetAttribute(u"field") == ColName)
          ShowCell(static_cast<TTableCell*>(e), u"td");
      }
  // 4. Count the rows again and build the grid.
  RowCount = HeaderCount() + BodyCount();
  BuildGrid();
  // 5. The column comes back where its tag was dropped.
  if (target && restored && target->InGrid() && restored->InGrid() && target != restored)
    MoveColumn(restored->Col, target->Col);
  scope.Done(this, true, true, true, true);
}

// ---- Export ---------------------------------------------------------------------------------------------------------

String TTableElement::AsCSV() {
  if (!Body) Prepare();
  String out;
  for (Integer r = 0; r < RowCount; ++r) {
    if (r > 0) out += u"\r\n";
    const std::vector<TTableCell*> cells = PlacedCells(Row(r));
    size_t next = 0;
    TTableCell* current = nullptr;
    String text;
    for (Integer col = 0; col < ColCount; ++col) {
      if (col > 0) out.push_back(u'\t');
      // The row's cells come in column order: the one covering this column, if any, is at hand.
      if (current && col > current->Col + current->ColSpan - 1) current = nullptr;
      while (!current && next < cells.size() && cells[next]->Col <= col) {
        TTableCell* c = cells[next++];
        if (col <= c->Col + c->ColSpan - 1) {
          current = c;
          text = c->GetInnerText();
        }
      }
      if (current) AppendField(out, text);
    }
  }
  return out;
}

}  // namespace ht
