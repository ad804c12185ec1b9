// The caret's moves: by character and word, to the line's and the paragraph's ends, up and down with the remembered
// column, between table cells, and the queries of the character and the word at the caret. Every move ends in
// CarettoElement.
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"

namespace ht {

namespace {

constexpr Char kNoBreakSpace = 0x00A0;

Boolean HoldsNextChar(Char C) { return (C >= 0xD800 && C <= 0xDBFF) || (C >= 0x064B && C <= 0x0653); }

// The content character at 1-based position P of T; 0 outside the text.
Char CharAt(TTextElement* T, Integer P) {
  return P >= 1 && P <= static_cast<Integer>(T->Text.size()) ? T->Text[static_cast<size_t>(P - 1)] : Char(0);
}

// A place in block N: text counts its characters from N's Start; an object has 1 in front of it and 2 behind it.
Integer BlockPos(const THtLineBlock* N, Integer Delta) { return N->IsText() ? N->Start + Delta : 1 + Delta; }

// The caret's place, to tell whether a move moved.
struct TPlace {
  TElement* E;
  Integer Pos;
  bool operator==(const TPlace&) const = default;
};

TTableCell* CellOf(TElement* E) { return E && Is<TTableCell>(E) ? static_cast<TTableCell*>(E) : nullptr; }

// The first line block of the first caret stop after E's subtree that has one; nil when none.
THtLineBlock* FirstBlockAfter(TElement* E) {
  for (TElement* e = E->LastDescendant()->NextLineElement(); e; e = e->NextLineElement())
    if (THtLineBlock* b = e->FirstRun()) return b;
  return nullptr;
}

// The caret stop that starts cell C (inside it), with a line block; nil when none.
TElement* FirstStopIn(TElement* C) {
  TElement* e = C->NextLineElement();
  return e && ElementInside(e, C) && e->FirstRun() ? e : nullptr;
}

}  // namespace

// ---- Characters -------------------------------------------------------------------------------------------------

Boolean THtEditorCore::CaretNext() {
  THtLineBlock* B = CurrentRun(false);
  if (!B) {
    CaretStart();
    return false;
  }
  THtLineBlock* N = B->NextVisible();
  const Integer pos = Caret.CurrentChar;
  // 1. From a line break to what follows it.
  if (B->IsLineBreak()) {
    if (!N) return false;
    (void)CarettoElement(N->E, BlockPos(N, 0), true, false);
    return true;
  }
  // 2. Around an object.
  if (!B->IsText()) {
    if (pos < 2) {
      if (N && B->SameBlock(N))
        (void)CarettoElement(N->E, BlockPos(N, 0), true, false);
      else
        (void)CarettoElement(fCurrent, 2, true, false);
      return true;
    }
    if (!N) return false;
    (void)CarettoElement(N->E, BlockPos(N, 1), true, false);
    return true;
  }
  TTextElement* t = AsTextElement(fCurrent);
  const Boolean placeholder = IsPlaceholderText(fCurrent);
  // 3. Inside the block: one character on, a surrogate pair or a letter with its mark at once.
  if (t && pos < B->LastChar() && !placeholder) {
    (void)CarettoElement(fCurrent, HoldsNextChar(CharAt(t, pos)) ? pos + 2 : pos + 1, true, false);
    return true;
  }
  // 4. At the block's end (or on a placeholder).
  if (N && N->E == B->E) {
    (void)CarettoElement(N->E, N->Start, true, false);
    return true;
  }
  if (t && pos <= t->LastVisibleChar() && !placeholder) {
    (void)CarettoElement(fCurrent, pos + 1, true, false);
    return true;
  }
  if (N && N->IsLineBreak() && N->SameLine(B)) N = N->NextVisible();
  if (N) {
    (void)CarettoElement(N->E, BlockPos(N, N->SameLine(B) ? 1 : 0), true, false);
    return true;
  }
  // The end of the flow: at the end of a table's last cell a placeholder after the table gives the caret a way out.
  TElement* cell = ParentCell(fCurrent);
  auto* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (cell && block && CaretAtBlockEnd(block)) {
    if (TTableCell* c = CellOf(cell); c && c->Table()) (void)PlaceholderAfter(c->Table());
  }
  return false;
}

TElement* THtEditorCore::PlaceholderAfter(TElement* E) {
  THtDocument* doc = EditorDocument();
  TElement* parent = E ? E->Parent() : nullptr;
  if (!doc || !parent) return nullptr;
  auto* t = static_cast<TTextElement*>(parent->InsertAfter(E, doc->CreateTextNode(u"").release()));
  t->SetAndPrepareContent(String(1, kNoBreakSpace));
  Refresh(false);
  (void)CarettoElement(t, t->FirstChar(), true, false);
  return t;
}

Boolean THtEditorCore::CaretPrevious(Boolean IsBackspace) {
  (void)IsBackspace;
  THtLineBlock* B = CurrentRun(false);
  if (!B) {
    CaretStart();
    return false;
  }
  TTextElement* t = AsTextElement(fCurrent);
  const Integer pos = Caret.CurrentChar;
  const Boolean atStart =
      !B->IsText() || B->IsLineBreak() || !t || t->Text.empty() || pos <= t->FirstChar();
  if (atStart) {
    // Behind an object: in front of it.
    if (!B->IsText() && !B->IsLineBreak() && pos >= 2) {
      (void)CarettoElement(fCurrent, 1, true, false);
      return true;
    }
    THtLineBlock* P = B->PreviousVisible();
    if (!P) return false;
    if (P->IsLineBreak()) {
      THtLineBlock* Q = P->PreviousVisible();
      if (Q && Q->IsText() && !Q->IsLineBreak() && Q->SameLine(P)) P = Q;
    }
    // The end of the block before shows where this block starts when both stand on one line: one character in.
    const Boolean sameLine = P->SameLine(B) || IsPlaceholderText(P->E);
    (void)CarettoElement(P->E, P->IsText() ? P->Start + P->Count - (sameLine ? 1 : 0) : (sameLine ? 1 : 2), true,
                         false);
    return true;
  }
  // The start of a wrapped line: the end of the line above.
  if (pos <= B->Start) {
    if (THtLineBlock* P = B->PreviousVisible()) (void)CarettoElement(P->E, BlockPos(P, P->Count - 1), true, false);
    return true;
  }
  (void)CarettoElement(fCurrent, pos >= 3 && HoldsNextChar(CharAt(t, pos - 2)) ? pos - 2 : pos - 1, true, false);
  return true;
}

// ---- Words ------------------------------------------------------------------------------------------------------

void THtEditorCore::CaretNextWord() {
  THtLineBlock* B0 = CurrentRun(false);
  {
    TCaretUpdatesSuspended suspended(*this);
    // 1. To the end of the word (or of the line). Just behind a word the caret already stands at its end: the move
    // goes on over the separators to the next word's start, not through that word to its end.
    const Char first = CharAtCursor();
    Boolean separator = first != 0 && IsEditorWordSeparator(first);
    while (!separator && CaretNext()) {
      const Char c = CharAtCursor();
      if (c == 0 || IsEditorWordSeparator(c)) {
        separator = true;
        break;
      }
      THtLineBlock* r = CurrentRun(false);
      if (B0 && r && !r->SameLine(B0)) break;
    }
    // 2. Over the separators to the next word's first character.
    if (separator)
      while (IsEditorWordSeparator(CharAtCursor()))
        if (!CaretNext()) break;
  }
  if (fCurrent) (void)CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

void THtEditorCore::CaretPreviousWord() {
  {
    TCaretUpdatesSuspended suspended(*this);
    if (CaretPrevious(false)) {
      THtLineBlock* B0 = CurrentRun(true);
      // A move that reports success without moving (the document's first line) ends the walk.
      const auto back = [this] {
        const TPlace before{fCurrent, Caret.CurrentChar};
        return CaretPrevious(false) && TPlace{fCurrent, Caret.CurrentChar} != before;
      };
      for (Char c = CharAtCursor(); c == 0 || IsEditorWordSeparator(c); c = CharAtCursor())
        if (!back()) break;
      for (;;) {
        if (IsEditorWordSeparator(CharAtCursor())) {
          (void)CaretNext();
          break;
        }
        THtLineBlock* r = CurrentRun(true);
        if (B0 && r && !r->SameLine(B0)) {
          (void)CaretNext();
          break;
        }
        if (!back()) break;
      }
    }
  }
  if (fCurrent) (void)CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

// ---- Lines and paragraphs -----------------------------------------------------------------------------------------

void THtEditorCore::CaretLineStart() {
  EditorScrollBy(-EditorOffsetX(), 0);
  if (THtLineBlock* B = CurrentRun(true)) {
    THtLineBlock* L = B->LineStart();
    if (L) (void)CarettoElement(L->E, BlockPos(L, 0), true, false);
  }
}

void THtEditorCore::CaretLineEnd() {
  THtLineBlock* R = CurrentRun(true);
  THtLineBlock* B = R ? R->LineEnd() : nullptr;
  if (!B) return;
  if (B->IsText()) {
    // The end of the line's last text, drawn at the end of the line; a placeholder keeps the caret in front of it.
    (void)CarettoElement(B->E, B->Start + B->Count - (IsPlaceholderText(B->E) ? 1 : 0), true, true);
  } else if (B->NextVisible()) {
    (void)CarettoElement(B->E, 2, true, false);
  } else {
    // An object that ends the document: a line break after it gives the caret a place behind it.
    if (TElement* br = AddLineBreak(B->E, false, false)) (void)CarettoElement(br, 1, true, false);
  }
}

TElement* THtEditorCore::AddLineBreak(TElement* AddAfter, Boolean AddHistory, Boolean Soft) {
  if (!AddAfter) return AddLineBreakAtCaret(AddHistory, Soft);
  THtDocument* doc = EditorDocument();
  TElement* parent = AddAfter ? AddAfter->Parent() : nullptr;
  if (!doc || !parent) return nullptr;
  // 1. The line break: a text element with the tag "br", styled by its parent.
  std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
  made->SetTag(u"br");
  // 2. After AddAfter, with a snapshot of its parent first.
  if (AddHistory) DocChanged(parent, eopOther, true);
  TElement* br = parent->InsertAfter(AddAfter, made.release());
  SetModified(true);
  Refresh(true);
  return br;
}

void THtEditorCore::CaretParaEnd() {
  // Each round moves to the next paragraph's end; the walk is bounded by the document's paragraphs.
  while (fCurrent) {
    TElement* B = fCurrent->Parent();
    for (; B; B = B->Parent()) {
      const String& tag = B->Tag();
      if (tag == u"td" || tag == u"th" || tag == u"p" || tag == u"li" || tag == u"h1" || tag == u"h2" ||
          tag == u"h3" || tag == u"h4" || tag == u"h5" || tag == u"pre" || tag == u"dd" || tag == u"dt")
        break;
    }
    if (!B) break;
    TElement* last = B->LastDescendant();
    TElement* E = last->NextElement();
    const TPlace before{fCurrent, Caret.CurrentChar};
    // The paragraph's last caret stop (the document's last element when nothing follows the paragraph).
    TElement* stop = E ? E->PreviousLineElement() : (last->IsLineElement() ? last : last->PreviousLineElement());
    CarettoEndof(stop);
    if (TPlace{fCurrent, Caret.CurrentChar} != before || !E) {
      if (!E && TPlace{fCurrent, Caret.CurrentChar} == before) fCurrent = nullptr;
      break;
    }
    THtLineBlock* first = E->FirstRun();
    if (!first) break;
    // Already at this paragraph's end: on to the next one.
    TElement* next = E->IsLineElement() ? E : E->NextLineElement();
    if (next)
      SetCurrent(next);
    else
      fCurrent = nullptr;
    Caret.CurrentChar = first->Start;
  }
  UpdateCaret();
}

void THtEditorCore::CaretParaStart() {
  while (fCurrent) {
    TElement* B = fCurrent->Parent();
    for (; B; B = B->Parent()) {
      const TElementStyle* s = B->Style();
      if (!s) continue;
      const TDisplayStyle d = s->Display();
      if (d == dsBlock || d == dsInlineBlock || d == dsTableCell || d == dsListItem || d == dsFlex) break;
    }
    if (!B) break;
    const TPlace before{fCurrent, Caret.CurrentChar};
    if (TElement* first = B->NextLineElement()) CarettoStartof(first);
    if (fCurrent && TPlace{fCurrent, Caret.CurrentChar} != before) break;
    // Already at this paragraph's start: to the end of the one before, and on to its start.
    TElement* prev = B->PreviousLineElement();
    if (!prev) {
      fCurrent = nullptr;
      break;
    }
    SetCurrent(prev);
    THtLineBlock* run = prev->LastRun();
    Caret.CurrentChar = run ? run->LastChar() : 1;
  }
  UpdateCaret();
}

// ---- Up and down --------------------------------------------------------------------------------------------------

Boolean THtEditorCore::CaretVertical(Boolean Down) {
  // 1. A read-only editor without a caret scrolls.
  if (!fEditorOptions.Contains(eoCaretVisible) && GetReadOnly()) {
    EditorScrollBy(0, Down ? 12 : -12);
    return true;
  }
  // 2. Without a place, the document start.
  if (!fCurrent) {
    CaretStart();
    return false;
  }
  // 3. The nearest visible block on another line.
  THtLineBlock* B = CurrentRun(true);
  if (!B) return false;
  TTableCell* C = CellOf(ParentCell(fCurrent));
  THtLineBlock* N = Down ? B->NextVisible() : B->PreviousVisible();
  while (N && N->SameLine(B)) N = Down ? N->NextVisible() : N->PreviousVisible();
  if (!N) return false;
  // 4. In a table the line below may be the next cell of the row: the cell in the same column one row on is meant.
  TTableCell* NC = N->E ? CellOf(ParentCell(N->E)) : nullptr;
  TTableElement* table = C ? C->Table() : nullptr;
  if (table && NC && NC != C && NC->Col != C->Col) {
    const Integer row = C->GetRow();
    if (Down && row >= table->RowCount - 1) {
      N = FirstBlockAfter(table);
      if (!N) {
        (void)PlaceholderAfter(table);
        return false;
      }
    } else if (!Down && row == 0) {
      if (TElement* before = table->PreviousLineElement())
        if (THtLineBlock* last = before->LastRun()) N = last;
    } else if (TTableCell* other = table->GetCells(C->Col, Down ? row + 1 : row - 1)) {
      if (TElement* e = FirstStopIn(other)) N = Down ? e->FirstRun() : e->FirstRun()->Last();
    }
  }
  // 5. Along that line to the block under the remembered column.
  const Single X = static_cast<Single>(Caret.UserX - Unscale(EditorOffsetX()));
  THtLineBlock* M = N;
  for (;;) {
    const TRectF r = M->RealRect();
    if (r.Left <= X && X <= r.Right) break;
    THtLineBlock* step = Down ? M->NextVisible() : M->PreviousVisible();
    if (!step || !step->SameLine(N)) break;
    M = step;
  }
  if (Down ? M->RealRect().Left <= X : M->RealRect().Right >= X) N = M;
  // 6. The column stays as it was.
  (void)CarettoElement(N->E, N, Caret.UserX, false);
  return true;
}

Boolean THtEditorCore::CaretDown() { return CaretVertical(true); }
Boolean THtEditorCore::CaretUp() { return CaretVertical(false); }

// ---- Table cells ----------------------------------------------------------------------------------------------------

void THtEditorCore::CaretNextCell() {
  TElement* C = ParentCell(fCurrent);
  if (!C) return;
  TElement* e = C->LastDescendant()->NextLineElement();
  if (!e) return;
  THtLineBlock* b = e->FirstRun();
  (void)CarettoElement(e, b ? BlockPos(b, 0) : 1, true, false);
}

void THtEditorCore::CaretPreviousCell() {
  TElement* C = ParentCell(fCurrent);
  if (!C) return;
  TElement* e = C->PreviousLineElement();
  if (!e) return;
  THtLineBlock* b = e->LastRun();
  (void)CarettoElement(e, b ? (b->IsText() ? b->LastChar() : 1) : 1, true, false);
}

void THtEditorCore::CaretRowEndCell(Boolean Last) {
  TTableCell* C = CellOf(ParentCell(fCurrent));
  TTableElement* table = C ? C->Table() : nullptr;
  if (!table || table->ColCount == 0) return;
  const Integer row = C->GetRow();
  if (row < 0 || row >= table->RowCount) return;
  TTableCell* cell = table->GetCells(Last ? table->ColCount - 1 : 0, row);
  if (!cell) return;
  if (TElement* e = cell->NextLineElement(); e && ElementInside(e, cell)) (void)CarettoElement(e, 1, true, false);
}

void THtEditorCore::CaretFirstCell() { CaretRowEndCell(false); }
void THtEditorCore::CaretLastCell() { CaretRowEndCell(true); }

// ---- What the caret stands on ------------------------------------------------------------------------------------------

Char THtEditorCore::CharAtCursor() const {
  if (!fCurrent || !CurrentIsText()) return 0;
  if (fCurrent->IsLineBreak()) return u'\n';
  TTextElement* t = CurrentText();
  const Integer pos = Caret.CurrentChar;
  if (pos > t->LastChar()) {
    THtLineBlock* run = CurrentRun(false);
    THtLineBlock* N = run ? run->NextVisible() : nullptr;
    if (N && N->IsText()) {
      const String s = N->Text();
      return s.empty() ? u' ' : s[0];
    }
  }
  if (const Char c = CharAt(t, pos)) return c;
  return pos > 0 ? u' ' : Char(0);
}

String THtEditorCore::WordAtCursor() const {
  if (!CurrentIsText()) return String();
  return CurrentText()->GetWordAt(Caret.CurrentChar);
}

String THtEditorCore::WordAt(Integer ScreenX, Integer ScreenY, TTextElement*& E, Integer& CharPos) {
  E = nullptr;
  THtDocument* doc = EditorDocument();
  if (!doc) return String();
  TElement* found = nullptr;
  doc->GetNearestElement(Unscale(EditorOffsetX() + ScreenX), Unscale(EditorOffsetY() + ScreenY), found, CharPos);
  TTextElement* t = found ? AsTextElement(found) : nullptr;
  if (!t) return String();
  E = t;
  return t->GetWordAt(CharPos);
}

}  // namespace ht
