// Small tests on the element tree shared by the editing commands that change blocks (new paragraphs, line breaks,
// deletion): display classes, tagged children, document-order steps. Internal to the editing core.
#pragma once

#include <initializer_list>

#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/text_element.h"

namespace ht::editor_tree {

inline constexpr Char kNbsp = 0x00A0;

inline Boolean OneOf(const String& S, std::initializer_list<const char16_t*> List) {
  for (const char16_t* t : List)
    if (S == t) return true;
  return false;
}

inline TDisplayStyle DisplayOf(TElement* E) {
  const TElementStyle* s = E ? E->Style() : nullptr;
  return s ? s->Display() : dsInline;
}

inline Boolean IsInlineDisplay(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsInline || d == dsInlineBlock;
}

// Displayed as a block, table, row, row group, list item or flex container.
inline Boolean IsBlockLike(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

// The nearest ancestor that holds lines of its own: a block, list item, cell or inline block.
inline TElement* NearestBlock(TElement* E) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent()) {
    const TDisplayStyle d = DisplayOf(p);
    if (d == dsBlock || d == dsListItem || d == dsTableCell || d == dsFlex || d == dsInlineBlock) return p;
  }
  return nullptr;
}

// An element that lays out its own content apart from the flow around it: the body, inline blocks, tables and
// their parts, flex boxes, positioned and floated boxes.
inline Boolean LaysOutApart(TElement* E) {
  if (!E || Is<TTextElement>(E)) return false;
  if (!E->Parent() || E->Tag() == u"body") return true;
  const TElementStyle* s = E->Style();
  if (!s) return false;
  const TDisplayStyle d = s->Display();
  if (d == dsInlineBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsFlex || d == dsInlineFlex ||
      d == dsInlineTable)
    return true;
  const TElementPosition p = s->Position();
  return p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone;
}

// New blocks made at the caret go inside such a box rather than after it: one that lays out apart, or clips or
// scrolls its content.
inline Boolean IsOwnBox(TElement* E) {
  if (LaysOutApart(E)) return true;
  const TElementStyle* s = E && !Is<TTextElement>(E) ? E->Style() : nullptr;
  return s && (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible);
}

// The lowest element that holds both A and B (A itself when B lies in it); nil when they share none.
inline TElement* CommonAncestor(TElement* A, TElement* B) {
  for (TElement* p = A; p; p = p->Parent()) {
    const TElement* q = B;
    while (q && q != p) q = q->Parent();
    if (!B || q) return p;
  }
  return nullptr;
}

// The first element after E's subtree in document order.
inline TElement* AfterSubtree(TElement* E) {
  for (TElement* n = E; n; n = n->Parent())
    if (TElement* next = n->Next()) return next;
  return nullptr;
}

inline TElement* LastTaggedChild(TElement* E) {
  for (Integer i = E->Count() - 1; i >= 0; --i)
    if (TElement* c = AsElement(E->GetNode(i)); c && !c->Tag().empty() && !Is<TTextElement>(c)) return c;
  return nullptr;
}

inline TElement* FirstTaggedChild(TElement* E) {
  for (Integer i = 0; i < E->Count(); ++i)
    if (TElement* c = AsElement(E->GetNode(i)); c && !c->Tag().empty() && !Is<TTextElement>(c)) return c;
  return nullptr;
}

// A table, its row groups and rows hold only the table's own parts: an element put directly in one (a wrapper
// around a cell or a row) is moved out of the table when the HTML is read again, so the document would change.
inline Boolean HoldsTablePartsOnly(TElement* E) {
  return E && OneOf(E->Tag(), {u"table", u"thead", u"tbody", u"tfoot", u"tr", u"colgroup"});
}

// A part of a table's structure, from the table down to its cells (a cell's content is none).
inline Boolean IsTablePart(TElement* E) {
  return E && (HoldsTablePartsOnly(E) || OneOf(E->Tag(), {u"caption", u"col", u"td", u"th"}));
}

// The table's first cell in document order.
inline TElement* FirstCellOf(TElement* Table) {
  const TElement* stop = AfterSubtree(Table);
  for (TElement* e = Table->NextElement(); e && e != stop; e = e->NextElement())
    if (e->Tag() == u"td" || e->Tag() == u"th") return e;
  return nullptr;
}

// Text of only blanks, control characters and no-break spaces (or none).
inline Boolean IsBlankText(TTextElement* T) {
  if (!T) return false;
  for (Char c : T->Text)
    if (c > u' ' && c != kNbsp) return false;
  return true;
}

}  // namespace ht::editor_tree
