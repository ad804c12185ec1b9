// The document's selection: two ends in the order the user made them; every order test compares Index values.
#include <cmath>

#include "document/document.h"
#include "document/image_element.h"
#include "document/table_elements.h"
#include "base/text_routines.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TDocSelection)

namespace {

// The element itself when it is a table cell ("td", "th"), else its nearest cell ancestor.
TElement* CellOf(TElement* E) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->Tag() == u"td" || p->Tag() == u"th") return p;
  return nullptr;
}

TElement* TableOf(TElement* Cell) {
  for (TElement* p = Cell ? Cell->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == u"table") return p;
  return nullptr;
}

Boolean IsText(TElement* E) { return E && E->IsTextNode(); }

}  // namespace

void TDocSelection::SetStartElement(TElement* E) {
  FStartElement = E;
  UpdateCellMode();
}

void TDocSelection::SetEndElement(TElement* E) {
  FEndElement = E;
  UpdateCellMode();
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
    TElement* t1 = TableOf(c1);
    TElement* t2 = TableOf(c2);
    if (t1 != t2) {
      if (t1 && t2 && t1->HasAsParent(t2)) {
        if (TElement* outer = CellOf(c1->Parent())) c1 = outer;
      } else if (t1 && t2 && t2->HasAsParent(t1)) {
        if (TElement* outer = CellOf(c2->Parent())) c2 = outer;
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
  if (!Empty() && FDocument) FDocument->NeedRepaint = true;
  FStartElement = nullptr;
  FEndElement = nullptr;
  StartPos = 0;
  EndPos = 0;
  CellMode = false;
  SingleTable = false;
}

TElement* TDocSelection::SelectedTable() const {
  return CellMode && SingleTable ? TableOf(RealStartElement()) : nullptr;
}

Boolean TDocSelection::InSelection(TElement* E) const {
  if (Empty() || !E) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (!(CellMode && SingleTable)) {
    Boolean r = rs->Index <= E->Index && E->Index <= re->Index;
    if (r && E == rs && E->IsReplacedElement() && RealStartPos() == 1) r = false;
    if (r && E == re && IsText(E) && RealEndPos() < E->FirstChar()) r = false;
    if (!r && CellMode && E->Index > re->Index) r = E->HasAsParent(re);
    return r;
  }
  // Single-table cell mode: a block of cells.
  auto* s = Is<TTableCell>(rs) ? static_cast<TTableCell*>(rs) : nullptr;
  auto* t = Is<TTableCell>(re) ? static_cast<TTableCell*>(re) : nullptr;
  if (!s || !t) return rs->Index <= E->Index && E->Index <= re->Index;
  if (E->Index < rs->Index || (E->Index > re->Index && !E->HasAsParent(re))) return false;
  if (Is<TTableRow>(E)) {
    const Integer row = static_cast<TTableRow*>(E)->Row;
    return row >= s->GetRow() && row <= t->GetRow();
  }
  for (TElement* p = E; p; p = p->Parent())
    if (Is<TTableCell>(p)) {
      auto* c = static_cast<TTableCell*>(p);
      if (c->Table() != t->Table()) continue;
      return c->GetRow() >= s->GetRow() && c->GetRow() <= t->GetRow() && c->Col >= s->Col && c->Col <= t->Col;
    }
  return false;
}

Boolean TDocSelection::FullSelected(TElement* E) const {
  if (Empty() || !E) return false;
  TElement* rs = RealStartElement();
  TElement* re = RealEndElement();
  if (E == re && Is<TImageElement>(E)) return true;
  if (CellMode) {
    if (SingleTable) return InSelection(E);
    if (rs->Index <= E->Index && E->Index <= re->Index) return true;
    return E->Index > re->Index && E->HasAsParent(re);
  }
  Int64 l = rs->Index;
  // 3. A selection that starts at the very beginning of a chain of single-child inline wrappers selects them.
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

void TDocSelection::SetText(const String& Value) {
  if (CellMode || Empty()) return;
  if (Inverted()) Invert();
  if (FStartElement != FEndElement || !IsText(FStartElement)) return;
  String text = FStartElement->Content();
  const Integer from = std::max(1, StartPos);
  const Integer count = std::max(0, EndPos - from);
  text = Copy(text, 1, from - 1) + Value + Copy(text, from + count, static_cast<Integer>(text.size()));
  FStartElement->SetContent(text);
  if (FDocument) {
    FDocument->NeedRecalc = true;
    FDocument->NeedRepaint = true;
  }
}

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

}  // namespace ht
