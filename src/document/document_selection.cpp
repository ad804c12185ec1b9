// The document's selection: two ends in the order the user made them; every order test compares Index values.
//
// Positions: in a text element a 1-based character index of its Text (the start is the first selected character,
// the end the index just after the last one); in any other element 0 stands before it and 1 after it. In cell mode
// the ends are table cells and the selection is the block of cells between them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TDocSelection)

namespace {

Boolean IsCellTag(const TElement* E) { return E->Tag() == u"td" || E->Tag() == u"th"; }

constinit std::atomic<const TSelectionCells*> gCellModule{nullptr};

Boolean IsText(TElement* E) { return E && E->IsTextNode(); }

// E is Ancestor or lies inside it.
Boolean Inside(TElement* E, TElement* Ancestor) { return E && Ancestor && (E == Ancestor || E->HasAsParent(Ancestor)); }

TDisplayStyle DisplayOfElement(TElement* E) {
  return E && E->Style() ? E->Style()->Display() : dsInline;
}

// The position a caret takes at the front of an element: its first character, or before it.
Integer FrontPos(TElement* E) { return IsText(E) ? 1 : 0; }

// The position just after an element's last character, or after it.
Integer BackPos(TElement* E) { return IsText(E) ? E->LastChar() + 1 : 1; }

// The line block a selection end lies in: for text the block that holds the position, else the element's first.
THtLineBlock* EndBlock(TElement* E, Integer Pos) {
  if (TTextElement* t = AsTextElement(E)) return t->CharBlock(Pos);
  return E->LineBlocks && E->LineBlocks->Count() > 0 ? E->LineBlocks->GetBlock(0) : nullptr;
}

}  // namespace

TElement* TDocSelection::CellOf(TElement* E) {
  for (TElement* p = E; p; p = p->Parent())
    if (IsCellTag(p)) return p;
  return nullptr;
}

TElement* TDocSelection::TableOf(TElement* Cell) {
  for (TElement* p = Cell ? Cell->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == u"table") return p;
  return nullptr;
}

const TSelectionCells* TDocSelection::CellModule() { return gCellModule.load(std::memory_order_acquire); }

void TDocSelection::SetCellModule(const TSelectionCells* Module) {
  gCellModule.store(Module, std::memory_order_release);
}

// ---- Ends -------------------------------------------------------------------------------------------------------

void TDocSelection::SetStartElement(TElement* E) {
  FStartElement = E;
  UpdateCellMode();
}

void TDocSelection::SetEndElement(TElement* E) {
  FEndElement = E;
  UpdateCellMode();
}

void TDocSelection::SetEnds(TElement* AStart, Integer AStartPos, TElement* AEnd, Integer AEndPos) {
  // The old ends may belong to a tree that is gone: the cell-mode update must never see them.
  FStartElement = nullptr;
  FEndElement = nullptr;
  StartPos = AStartPos;
  SetStartElement(AStart);
  EndPos = AEndPos;
  SetEndElement(AEnd);
}

void TDocSelection::Order() {
  if (Inverted()) Invert();
}

void TDocSelection::UpdateCellMode() {
  if (!FStartElement || !FEndElement) {
    if (!FStartElement) CellMode = false;
    SingleTable = false;
    return;
  }
  TElement* c1 = CellOf(FStartElement);
  TElement* c2 = CellOf(FEndElement);
  if (c1 && c2 && c1 != c2) {
    // From a nested table into a table around it, at any depth: the nested end widens to its cell of the outer
    // table, one table level at a time.
    TElement* t1 = TableOf(c1);
    TElement* t2 = TableOf(c2);
    if (t1 && t2 && t1 != t2) {
      if (t1->HasAsParent(t2)) {
        while (t1 && t1 != t2)
          if (TElement* outer = CellOf(c1->Parent()); outer && outer->HasAsParent(t2)) {
            c1 = outer;
            t1 = TableOf(c1);
          } else {
            break;
          }
      } else if (t2->HasAsParent(t1)) {
        while (t2 && t2 != t1)
          if (TElement* outer = CellOf(c2->Parent()); outer && outer->HasAsParent(t1)) {
            c2 = outer;
            t2 = TableOf(c2);
          } else {
            break;
          }
      }
    }
    CellMode = true;
    FStartElement = c1;
    FEndElement = c2;
    SingleTable = TableOf(c1) == TableOf(c2);
    StartPos = 0;
    EndPos = 1;
  } else if (c1 && c1 == c2 && CellMode) {
    FStartElement = FEndElement = c1;
    SingleTable = true;
    StartPos = 0;
    EndPos = 1;
  } else if (!c1 && !c2) {
    CellMode = false;
    SingleTable = false;
  }
  // Only the end in a cell: cell mode when the cells next to it are already taken whole.
  if (c2 && !c1) {
    if (const TSelectionCells* cells = CellModule(); cells && cells->NeighbourSelected(*this, c2)) CellMode = true;
  }
}

Boolean TDocSelection::Empty() const {
  if (!FStartElement || !FEndElement) return true;
  if (SingleTable && FStartElement == FEndElement) return false;
  return FStartElement == FEndElement && StartPos == EndPos;
}

Boolean TDocSelection::Inverted() const {
  if (Empty()) return false;
  if (FStartElement->Index > FEndElement->Index) return true;
  return FStartElement == FEndElement && StartPos > EndPos;
}

TElement* TDocSelection::RealStartElement() const { return Inverted() ? FEndElement : FStartElement; }
TElement* TDocSelection::RealEndElement() const { return Inverted() ? FStartElement : FEndElement; }
Integer TDocSelection::RealStartPos() const { return Inverted() ? EndPos : StartPos; }
Integer TDocSelection::RealEndPos() const { return Inverted() ? StartPos : EndPos; }

void TDocSelection::Invert() {
  std::swap(FStartElement, FEndElement);
  std::swap(StartPos, EndPos);
}

void TDocSelection::Clear() {
  if (!Empty() && FDocument) {
    FDocument->NeedRepaint = true;
    FDocument->ResetCache();
  }
  FStartElement = nullptr;
  FEndElement = nullptr;
  StartPos = 0;
  EndPos = 0;
  CellMode = false;
  SingleTable = false;
}

// ---- Membership ---------------------------------------------------------------------------------------------------

Boolean TDocSelection::InSelection(TElement* E) const {
  if (Empty() || !E) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (!(CellMode && SingleTable)) {
    Boolean r = rs->Index <= E->Index && E->Index <= re->Index;
    // A replaced start at 1 lies after the selection's start; a text end before its first character is not in.
    if (r && E == rs && E->IsReplacedElement() && RealStartPos() == 1) r = false;
    if (r && E == re && IsText(E) && RealEndPos() < E->FirstChar()) r = false;
    if (!r && CellMode && E->Index > re->Index) r = E->HasAsParent(re);
    return r;
  }
  // Single-table cell mode: the block of cells from the start cell's row and column to the end cell's.
  if (const TSelectionCells* cells = CellModule()) return cells->InCellBlock(*this, E);
  return rs->Index <= E->Index && E->Index <= re->Index;
}

Boolean TDocSelection::FullSelected(TElement* E) const {
  if (Empty() || !E) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (E == re && E->IsImageElement()) return true;
  if (CellMode) {
    if (SingleTable) return InSelection(E);
    if (const TSelectionCells* cells = CellModule(); cells && cells->WholeTable(*this, E)) return true;
    if (rs->Index <= E->Index && E->Index <= re->Index) return true;
    if (E->Index > re->Index && E->HasAsParent(re)) return true;
  }
  Int64 l = rs->Index;
  // A selection that starts at the very beginning of a chain of single-child inline wrappers selects them.
  if (IsText(rs) && rs->HasAsParent(E) && RealStartPos() <= rs->FirstChar()) {
    TElement* p = rs->Parent();
    if (p && p->FirstNonEmptyChild() == rs) {
      while (p && p != E && p->Parent() && p->Parent()->Count() == 1 &&
             StrInArray(p->Parent()->Tag(), {u"b", u"i", u"u", u"s", u"span", u"li", u"a"}))
        p = p->Parent();
      if (p == E && StrInArray(E->Tag(), {u"b", u"i", u"u", u"s", u"a", u"span", u"li", u"p", u"blockquote", u"div"}))
        l = E->Index;
      else if (p && p->Parent() == E && E->FirstNonEmptyChild() == p &&
               (CellMode || (p->Tag() != u"td" && p->Tag() != u"tr")))
        l = E->Index;
    }
  }
  TElement* last = E->LastDescendant();
  const Boolean r =
      E->Index >= l && (last->Index < re->Index || (last->Index == re->Index && RealEndPos() > re->LastChar()));
  if (!IsText(E)) return r;
  if (E->Index <= rs->Index && E != rs) return false;
  if (E == rs && RealStartPos() > E->FirstChar()) return false;
  if (E->Index < re->Index) return true;
  if (E != re) return false;
  return RealEndPos() > E->LastChar();
}

Boolean TDocSelection::PartiallyInSelection(TElement* E) const {
  if (Empty() || !E) return false;
  if (InSelection(E) || IsText(E)) return InSelection(E);
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (CellMode) {
    TElement* n = E->Tag() == u"table" ? E : (E->Tag() == u"col" ? TableOf(E) : nullptr);
    if (n && (n == TableOf(CellOf(FStartElement)) || n == TableOf(CellOf(FEndElement)))) return true;
  }
  TElement* last = E->LastDescendant();
  if (E->Index <= rs->Index && last->Index >= rs->Index) return true;
  if (E->Index < re->Index && last->Index >= re->Index) return true;
  return false;
}

Boolean TDocSelection::IsTopSelectedCell(TElement* E) const {
  const TSelectionCells* cells = CellModule();
  return cells && cells->IsTopSelectedCell(*this, E);
}

// ---- Markers ------------------------------------------------------------------------------------------------------

Boolean TDocSelection::AtPoint(Integer X, Integer Y, Boolean& Left) const {
  Left = false;
  if (Empty()) return false;
  const Single scale = FDocument && FDocument->Surface ? FDocument->Surface->Scene.Scale : 1;
  const Integer tol = static_cast<Integer>(std::nearbyint(30 / std::sqrt(scale > 0 ? scale : 1)));
  const Integer lx = static_cast<Integer>(std::nearbyint(LeftPoint.X));
  const Integer ly = static_cast<Integer>(std::nearbyint(LeftPoint.Y));
  const Integer rx = static_cast<Integer>(std::nearbyint(RightPoint.X));
  const Integer ry = static_cast<Integer>(std::nearbyint(RightPoint.Y));
  if (X >= lx && X <= rx && LeftPoint.Y == RightPoint.Y) {
    if (std::abs(Y - ly) > tol) return false;
    Left = (RightPoint.X - X) > (X - LeftPoint.X);
    return true;
  }
  if (std::abs(X - rx) <= tol && std::abs(Y - ry) <= tol) return true;
  if (std::abs(X - lx) <= tol && std::abs(Y - ly) <= tol) {
    Left = true;
    return true;
  }
  return false;
}

// ---- Absolute positions -------------------------------------------------------------------------------------------

namespace {

// Counted wide and held to the Integer range: an end set from outside may stand at any position.
Integer AbsoluteOf(TElement* E, Integer Pos) {
  const Int64 within = AsTextElement(E) ? AsTextElement(E)->VisibleCharIndex(Pos) : Pos;
  return static_cast<Integer>(std::clamp<Int64>(Int64{E->AbsoluteLinePosition()} + within,
                                                std::numeric_limits<Integer>::min(),
                                                std::numeric_limits<Integer>::max()));
}

}  // namespace

Integer TDocSelection::GetAbsoluteStart() const {
  return Empty() ? 0 : AbsoluteOf(RealStartElement(), RealStartPos());
}

Integer TDocSelection::GetAbsoluteEnd() const { return Empty() ? 0 : AbsoluteOf(RealEndElement(), RealEndPos()); }

void TDocSelection::SetAbsoluteStart(Integer Value) {
  if (!FDocument) return;
  Int64 v = Value;
  for (TElement* e = FDocument; e; e = e->NextElement()) {
    const Int64 rest = v - e->AbsolutePositionDelta();
    if (rest < 0 || (!CellMode && rest == 0)) {
      Integer pos;
      if (TTextElement* t = AsTextElement(e))
        pos = std::max(t->VisibleToCharIndex(static_cast<Integer>(v)), t->FirstChar());
      else
        pos = static_cast<Integer>(std::max<Int64>(v, 0));
      // The position first: a cell end the update makes takes the cell positions.
      StartPos = pos;
      SetStartElement(e);
      return;
    }
    v = rest;
  }
}

void TDocSelection::SetAbsoluteEnd(Integer Value) {
  if (!FDocument) return;
  Int64 v = Value;
  TElement* last = FDocument;
  for (TElement* e = FDocument; e; e = e->NextElement()) {
    const Int64 rest = v - e->AbsolutePositionDelta();
    if (rest < 0 || (!CellMode && rest <= 1)) {
      Integer pos;
      if (TTextElement* t = AsTextElement(e))
        pos = t->VisibleToCharIndex(static_cast<Integer>(v));
      else
        pos = static_cast<Integer>(std::min<Int64>(rest < 0 ? -rest : rest, 1));
      EndPos = pos;
      SetEndElement(e);
      return;
    }
    v = rest;
    last = e;
  }
  // Past the document: the end of the last element (after its last character, so that nothing is left out).
  EndPos = BackPos(last);
  SetEndElement(last);
}

void TDocSelection::SaveSelection() {
  FSavedCellMode = CellMode;
  if (Empty()) {
    FSavedStart = FSavedEnd = -1;
    return;
  }
  if (CellMode) {
    // A cell is kept by its first caret stop, which a re-parse finds again; an empty cell by itself.
    const auto kept = [](TElement* cell) {
      TElement* stop = cell->NextLineElement();
      return (stop && stop->HasAsParent(cell) ? stop : cell)->AbsoluteLinePosition();
    };
    FSavedStart = kept(RealStartElement());
    // The end is kept as a text end at the front of its stop (one more): taken bare, the count is also the end of
    // the element before, where the restoring walk would stop, a cell too early.
    FSavedEnd = kept(RealEndElement()) + 1;
    return;
  }
  FSavedStart = GetAbsoluteStart();
  FSavedEnd = GetAbsoluteEnd();
}

void TDocSelection::RestoreSelection() {
  if (FSavedStart < 0) {
    Clear();
    return;
  }
  // The kept ends may come from a tree that is gone: they are dropped unread, and a kept start that no longer lies
  // in the document leaves nothing selected.
  Clear();
  SetAbsoluteStart(FSavedStart);
  if (!FStartElement) return;
  SetAbsoluteEnd(std::max(FSavedEnd, FSavedStart));
  if (!FSavedCellMode) return;
  if (!IsCellTag(FStartElement))
    if (TElement* c = CellOf(FStartElement->Parent())) FStartElement = c;
  if (!IsCellTag(FEndElement))
    if (TElement* c = CellOf(FEndElement->Parent())) FEndElement = c;
  CellMode = IsCellTag(FStartElement) && IsCellTag(FEndElement);
  // Cell ends take the cell positions, and one table is one block of cells again.
  if (CellMode) {
    SingleTable = TableOf(FStartElement) == TableOf(FEndElement);
    StartPos = 0;
    EndPos = 1;
  }
}

// ---- Whole document -----------------------------------------------------------------------------------------------

void TDocSelection::SelectAll() {
  TElement* body = FDocument ? FDocument->Body() : nullptr;
  TElement* first = body ? body->NextVisibleElement() : nullptr;
  // Nothing visible in the body: nothing to select.
  if (!first || !first->HasAsParent(body)) {
    Clear();
    return;
  }
  TElement* last = body->LastDescendant();
  SetEnds(first, IsText(first) ? first->FirstChar() : 0, last, BackPos(last));
  if (FDocument) {
    FDocument->NeedRepaint = true;
    FDocument->ResetCache();
  }
}

Boolean TDocSelection::GetAllSelected() const {
  if (Empty()) return false;
  TElement* body = FDocument ? FDocument->Body() : nullptr;
  if (!body) return false;
  TElement* re = RealEndElement();
  return RealStartElement() == body->NextVisibleElement() && RealStartPos() <= 1 && re == body->LastDescendant() &&
         RealEndPos() >= re->LastChar();
}

void TDocSelection::ShrinktoText() {
  if (CellMode || Empty()) return;
  Order();
  TElement* body = FDocument ? FDocument->Body() : nullptr;
  if (body && FStartElement == body && FEndElement == body) {
    FEndElement = body->LastDescendant();
    EndPos = BackPos(FEndElement);
  }
  if (IsText(FStartElement) && FStartElement != FEndElement && StartPos > FStartElement->LastChar()) {
    TElement* next = FStartElement->NextLineElement();
    // (Never past the end: the ends stay in order.)
    if (next && next->NearestBlockParent() == FStartElement->NearestBlockParent() &&
        next->Index <= FEndElement->Index) {
      FStartElement = next;
      StartPos = FrontPos(next);
    }
  }
  Boolean moved = false;
  while (FStartElement != FEndElement && !FStartElement->IsLineElement()) {
    TElement* next = FStartElement->NextElement();
    if (!next) break;
    FStartElement = next;
    StartPos = 1;
    moved = true;
  }
  // A picture or control reached this way is selected: the start stands before it.
  if (moved && !IsText(FStartElement) && FStartElement->IsLineElement()) StartPos = 0;
  if (!FEndElement->IsLineElement()) {
    while (FEndElement != FStartElement && !FEndElement->IsLineElement()) {
      TElement* prev = FEndElement->PreviousElement();
      if (!prev) break;
      FEndElement = prev;
    }
    EndPos = BackPos(FEndElement);
  }
  UpdateCellMode();
}

void TDocSelection::SetText(const String& Value) {
  if (CellMode || Empty()) return;
  Order();
  if (EndPos == 0 && FEndElement->PreviousLineElement() == FStartElement) {
    FEndElement = FStartElement;
    EndPos = BackPos(FStartElement);
  }
  if (FStartElement != FEndElement) return;
  TTextElement* t = AsTextElement(FStartElement);
  if (!t) return;
  // Ends set from outside may lie anywhere: held to the text.
  const Integer len = static_cast<Integer>(t->Text.size());
  const Integer from = std::clamp(RealStartPos(), 1, len + 1);
  const Integer to = std::clamp(RealEndPos(), from, len + 1);
  const String text = Copy(t->Text, 1, from - 1) + Value + Copy(t->Text, to, len);
  t->SetAndPrepareContent(text);
  if (FDocument) FDocument->Refresh();
}

// ---- Queries ------------------------------------------------------------------------------------------------------

TElement* TDocSelection::TopElement() const {
  TElement* p = RealStartElement();
  HT_ASSERT(p != nullptr, "htmldraw");
  if (IsText(p)) p = p->Parent();
  TElement* re = RealEndElement();
  while (p && re && !Inside(re, p)) p = p->Parent();
  while (p && p->Parent() && p->Count() == 1 &&
         (DisplayOfElement(p) == dsInline || DisplayOfElement(p) == dsInlineBlock))
    p = p->Parent();
  while (p && p->Parent() && (DisplayOfElement(p) == dsTableRow || DisplayOfElement(p) == dsTableRowGroup))
    p = p->Parent();
  return p ? p : FDocument;
}

TElement* TDocSelection::TopCell() const {
  const TSelectionCells* cells = CellModule();
  return cells ? cells->TopCell(*this) : nullptr;
}

TElement* TDocSelection::SelectedTable() const {
  const TSelectionCells* cells = CellModule();
  return cells ? cells->SelectedTable(*this) : nullptr;
}

Integer TDocSelection::SelectedRows() const {
  const TSelectionCells* cells = CellModule();
  return cells ? cells->SelectedRows(*this) : 0;
}

Integer TDocSelection::SelectedCols() const {
  const TSelectionCells* cells = CellModule();
  return cells ? cells->SelectedCols(*this) : 0;
}

TElement* TDocSelection::FirstCell() const {
  const TSelectionCells* cells = CellModule();
  return cells ? cells->FirstCell(*this) : nullptr;
}

TElement* TDocSelection::LastCell() const {
  const TSelectionCells* cells = CellModule();
  return cells ? cells->LastCell(*this) : nullptr;
}

TElement* TDocSelection::LastSelected() const {
  if (Empty()) return nullptr;
  TElement* re = RealEndElement();
  if (IsText(re) && RealEndPos() <= re->FirstChar()) return re->PreviousLineElement();
  return re;
}

Integer TDocSelection::SelectedFontCount() const {
  if (Empty()) return 0;
  std::set<String> names;
  TElement* re = RealEndElement();
  for (TElement* e = RealStartElement(); e; e = e->NextElement()) {
    if (TTextElement* t = AsTextElement(e); t && t->Font) names.insert(UpperCase(t->Font->RealName));
    if (e == re) break;
  }
  return static_cast<Integer>(names.size());
}

Integer TDocSelection::VisibleLength() const {
  if (Empty()) return 0;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  // Counted wide: ends set from outside may stand at any position.
  const Int64 sp = RealStartPos(), ep = RealEndPos();
  const auto held = [](Int64 v) {
    return static_cast<Integer>(std::min<Int64>(v, std::numeric_limits<Integer>::max()));
  };
  THtLineBlock* sb = EndBlock(rs, RealStartPos());
  THtLineBlock* eb = EndBlock(re, RealEndPos());
  if (sb && sb == eb) return held(std::max<Int64>(0, ep - sp));
  Int64 n = 0;
  if (rs->IsReplacedElement())
    n += 1;
  else if (IsText(rs) && sb)
    n += std::max<Int64>(0, Int64{sb->LastChar()} - std::max<Int64>(sp, sb->Start) + 1);
  if (re->IsReplacedElement())
    n += 1;
  else if (IsText(re) && eb)
    n += std::max<Int64>(0, ep - eb->Start);
  // The blocks between; a start without blocks of its own counts from the first block after it. The walk never
  // passes the end element, whatever the chain holds.
  THtLineBlock* b = sb ? sb->NextVisible() : nullptr;
  if (!sb)
    for (TElement* e = rs->NextElement(); e && e->Index <= re->Index && !b; e = e->NextElement())
      b = e != re ? EndBlock(e, FrontPos(e)) : nullptr;
  for (; b && b != eb; b = b->NextVisible()) {
    if (!b->E || b->E->Index > re->Index) break;
    n += b->VisibleLength();
  }
  return held(n);
}

}  // namespace ht
