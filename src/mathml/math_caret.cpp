// Where the caret may stand in a formula: the walk from one caret position to the next and back, the count of a
// position over the whole formula and its inverse, the last position inside an element, the caret operations of
// the document, hit tests and caret rectangles.
#include <algorithm>
#include <vector>

#include "canvas/fonts.h"
#include "mathml/math_document.h"

namespace ht {

namespace {

// A text element's positions are 1 .. CharCount + 1; an empty row's only one is 1.
Integer HeldToText(const TMathElement* E, Integer CharPos) { return std::clamp(CharPos, 1, E->CharCount() + 1); }

Boolean InRect(const TRectF& R, Single X, Single Y) {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

}  // namespace

// ---- Stepping ---------------------------------------------------------------------------------------------------

void TMathElement::GetNextCaretPos(TMathElement*& E, Integer& CharPos) const {
  // 1. Inside a text element, one character on.
  E = const_cast<TMathElement*>(this);
  if (IsText() && CharPos <= CharCount()) {
    ++CharPos;
    return;
  }
  // 2. From an element's trailing stop its children are behind the caret.
  Boolean skip = CharPos == 2 && HasTrailingCaretStop();
  const TMathElement* parent = Parent();
  // 3. On in document order to the first element that offers a stop.
  for (;;) {
    TMathElement* first = skip ? nullptr : E->FirstElement();
    if (first) {
      E = first;
    } else {
      TMathElement* next;
      while (!(next = E->NextElement())) {
        E = E->Parent();
        if (!E) return;
        if (E->HasTrailingCaretStop()) {
          CharPos = 2;
          return;
        }
      }
      E = next;
    }
    skip = false;
    if (E->IsText() || E->HasLeadingCaretStop()) {
      // Position 1 of a token right after another element of the same row shows where that element ends, so it
      // is stepped over.
      const Boolean stepOver = parent && parent->IsSequence() && E->Parent() == parent && E->IsText();
      CharPos = stepOver ? HeldToText(E, 2) : 1;
      return;
    }
  }
}

void TMathElement::GetPreviousCaretPos(TMathElement*& E, Integer& CharPos) const {
  // 1. Inside a text element, one character back.
  E = const_cast<TMathElement*>(this);
  if (IsText() && CharPos > 1) {
    --CharPos;
    return;
  }
  const TMathElement* parent = Parent();
  // A text element reached: its end, or its last character when it stands right before this element in its row
  // (that end shows where this element starts).
  const auto textEnd = [&](TMathElement* T) {
    const Boolean sameRow = parent && parent->IsSequence() && T->Parent() == parent;
    CharPos = HeldToText(T, sameRow ? T->CharCount() : T->CharCount() + 1);
  };
  // 2. From a trailing stop the search starts at the last thing inside.
  const Boolean atEnd = CharPos == 2 && HasTrailingCaretStop();
  // 3. Down the last children to the first trailing stop, or to a text element at the bottom.
  if (atEnd) {
    while (TMathElement* last = E->LastElement()) {
      E = last;
      if (E->HasTrailingCaretStop()) {
        CharPos = 2;
        return;
      }
    }
    if (E->IsText()) {
      CharPos = HeldToText(E, E->CharCount() + 1);
      return;
    }
  }
  // 4. Back in document order.
  for (;;) {
    TMathElement* previous = E->PreviousElement();
    if (!previous && !atEnd) {
      for (;;) {
        E = E->Parent();
        if (!E) return;
        if (E->HasLeadingCaretStop()) {
          CharPos = 1;
          return;
        }
        if ((previous = E->PreviousElement())) break;
      }
    }
    if (previous) {
      E = previous;
      if (E->HasTrailingCaretStop()) {
        CharPos = 2;
        return;
      }
      while (TMathElement* last = E->LastElement()) {
        E = last;
        if (E->HasTrailingCaretStop()) {
          CharPos = 2;
          return;
        }
      }
    } else {
      E = E->Parent();
      if (!E) return;
    }
    if (E->IsText()) {
      textEnd(E);
      return;
    }
  }
}

// ---- Counting ---------------------------------------------------------------------------------------------------

namespace {

// Walks the positions of a formula in the order they are counted: Enter(P, sum) when the walk reaches P going down
// and Leave(P, sum) when it leaves P upwards; either answers True to stop. Without recursion.
template <class FEnter, class FLeave>
void WalkCounted(const TMathElement* Root, FEnter Enter, FLeave Leave) {
  const TMathElement* p = Root;
  for (;;) {
    if (Enter(p)) return;
    if (const TMathElement* first = p->FirstElement()) {
      p = first;
      continue;
    }
    for (;;) {
      if (Leave(p)) return;
      if (p == Root) return;
      if (const TMathElement* next = p->NextElement()) {
        p = next;
        break;
      }
      p = p->Parent();
    }
  }
}

const TMathElement* RootOf(const TMathElement* E) {
  while (E->Parent()) E = E->Parent();
  return E;
}

}  // namespace

Integer TMathElement::AbsoluteCaretPos(Integer CharPos) const {
  Integer sum = 0, answer = 0;
  Boolean found = false;
  WalkCounted(
      RootOf(this),
      [&](const TMathElement* p) {
        if (p == this && (p->IsText() || CharPos == 1)) {
          answer = sum + CharPos;
          return found = true;
        }
        if (p->IsText())
          sum += p->CharCount() + 1;
        else if (p->HasLeadingCaretStop())
          sum += 1;
        return false;
      },
      [&](const TMathElement* p) {
        if (p->HasTrailingCaretStop()) sum += 1;
        if (p == this) {
          answer = sum;
          return found = true;
        }
        return false;
      });
  return found ? answer : sum;
}

Integer TMathDocument::AbsoluteCaretPosition() const {
  return Caret.Element ? Caret.Element->AbsoluteCaretPos(Caret.CharPos) : 0;
}

void TMathDocument::SetAbsoluteCaretPosition(Integer Value) {
  if (Value <= 0) {
    SetCurrent(nullptr);
    Caret.CharPos = 0;
    return;
  }
  // The counted positions in their order: the first whose count reaches Value has exactly that count.
  Integer sum = 0;
  const TMathElement* target = nullptr;
  Integer pos = 0;
  const TMathElement* last = nullptr;
  Integer lastPos = 0;
  WalkCounted(
      this,
      [&](const TMathElement* p) {
        if (p->IsText()) {
          const Integer count = p->CharCount() + 1;
          if (Value <= sum + count) {
            target = p;
            pos = Value - sum;
            return true;
          }
          sum += count;
          last = p;
          lastPos = count;
        } else if (p->HasLeadingCaretStop()) {
          if (Value <= ++sum) {
            target = p;
            pos = 1;
            return true;
          }
          last = p;
          lastPos = 1;
        }
        return false;
      },
      [&](const TMathElement* p) {
        if (p->HasTrailingCaretStop()) {
          if (Value <= ++sum) {
            target = p;
            pos = 2;
            return true;
          }
          last = p;
          lastPos = 2;
        }
        return false;
      });
  if (!target) {  // past the end: the last position
    target = last;
    pos = lastPos;
  }
  SetCurrent(const_cast<TMathElement*>(target));
  Caret.CharPos = target ? pos : 0;
}

void TMathElement::LastCaretPos(TMathElement*& E, Integer& CharPos) const {
  E = const_cast<TMathElement*>(this);
  if (IsText()) {
    CharPos = HeldToText(this, CharCount());
    return;
  }
  if (HasTrailingCaretStop()) {
    CharPos = 2;
    return;
  }
  CharPos = 1;
  for (;;) {
    TMathElement* next = nullptr;
    Integer pos = CharPos;
    E->GetNextCaretPos(next, pos);
    if (!next || !next->IsOrIsInside(this)) return;
    E = next;
    CharPos = pos;
  }
}

// ---- The document's caret ---------------------------------------------------------------------------------------

void TMathDocument::SetCurrent(TMathElement* E) {
  Caret.Element = E;
  FocusedElement = E;
  // A caret in a part that does not stand apart focuses the structure around it.
  const auto standsFor = [](const TMathElement* X) {
    return !X->IsSequence() && X->Parent() && !X->Separate && !X->HasLeadingCaretStop();
  };
  if (E && standsFor(E)) {
    FocusedElement = E->Parent();
    if (standsFor(FocusedElement)) FocusedElement = FocusedElement->Parent();
  }
  if (FocusedElement == this) FocusedElement = nullptr;
}

void TMathDocument::CaretStart() {
  Caret.CharPos = 1;
  TMathElement* e = this;
  // An empty formula is one empty row: its one position is the start.
  if (!HasLeadingCaretStop() && !IsText()) GetNextCaretPos(e, Caret.CharPos);
  SetCurrent(e);
}

void TMathDocument::CaretEnd() {
  Caret.CharPos = 2;
  TMathElement* e = this;
  // A formula that ends in a token or an empty row has no trailing stop: its last position is inside.
  if (!HasTrailingCaretStop()) LastCaretPos(e, Caret.CharPos);
  SetCurrent(e);
}

namespace {

// One caret step of the document, forward or back; False (the caret kept) when there is no further position.
Boolean StepCaret(TMathDocument& Doc, Boolean Forward) {
  if (!Doc.Caret.Element) return false;
  TMathElement* e = nullptr;
  Integer pos = Doc.Caret.CharPos;
  if (Forward)
    Doc.Caret.Element->GetNextCaretPos(e, pos);
  else
    Doc.Caret.Element->GetPreviousCaretPos(e, pos);
  if (!e) return false;
  Doc.SetCurrent(e);
  Doc.Caret.CharPos = pos;
  return true;
}

}  // namespace

Boolean TMathDocument::CaretNext() { return StepCaret(*this, true); }

Boolean TMathDocument::CaretPrevious() { return StepCaret(*this, false); }

void TMathDocument::CarettoStartOf(TMathElement* M) {
  if (!M) return;
  if (M->IsText() || M->HasLeadingCaretStop()) {
    SetCurrent(M);
    Caret.CharPos = 1;
    return;
  }
  TMathElement* e = nullptr;
  Integer pos = Caret.CharPos;
  M->GetNextCaretPos(e, pos);
  Caret.CharPos = pos;
  SetCurrent(e);
}

void TMathDocument::CarettoEndOf(TMathElement* M) {
  if (!M) return;
  TMathElement* e = nullptr;
  Integer pos = 0;
  M->LastCaretPos(e, pos);
  // The end of a text element is after its last character, whether or not another element follows it.
  if (M->IsText()) pos = M->CharCount() + 1;
  SetCurrent(e);
  Caret.CharPos = pos;
}

Boolean TMathDocument::CarettoFirstPlaceholder(TMathElement* M) {
  if (!M) return false;
  for (TMathElement* e = M; e; e = e->NextInOrder(M))
    if (e->Tag() == u"mrow" && !e->HasElements()) {
      SetCurrent(e);
      Caret.CharPos = 1;
      return true;
    }
  return false;
}

// ---- Hit tests --------------------------------------------------------------------------------------------------

void TMathElement::HitTest(Single X, Single Y, TMathElement*& Target, Integer& CharPos) {
  // An element this layout did not reach has no box to hit.
  if (!Font || !InRect(OuterRect, X, Y)) return;
  const Single x = X - OuterRect.Left - MarginLeft;
  const Single y = Y - OuterRect.Top - MArginTop;
  for (TMathElement* c = LastElement(); c; c = c->PreviousElement()) {
    c->HitTest(x, y, Target, CharPos);
    if (Target) return;
  }
  Target = this;
  // The nearest child left of the point on its line gives its end.
  TMathElement* c = LastElement();
  for (; c; c = c->PreviousElement())
    if (c->Font && c->OuterRect.Right < x && y >= c->OuterRect.Top && y <= c->OuterRect.Bottom) break;
  if (!c) {
    CharPos = 1;
    return;
  }
  Target = c;
  if (c->CharCount() != 0) {
    CharPos = c->CharCount() + 1;
  } else {
    CharPos = 2;
    if (!c->HasTrailingCaretStop()) c->LastCaretPos(Target, CharPos);
  }
}

void TMathDocument::HitTest(Single X, Single Y, TMathElement*& Target, Integer& CharPos) {
  if (Font && InRect(OuterRect, X, Y)) {
    TMathElement::HitTest(X, Y, Target, CharPos);
    return;
  }
  Target = this;
  CharPos = X < OuterRect.Left ? 1 : 2;
}

void TMathTextElement::HitTest(Single X, Single Y, TMathElement*& Target, Integer& CharPos) {
  if (!Font || !InRect(OuterRect, X, Y)) return;
  Target = this;
  const String text = Text();
  const Integer count = static_cast<Integer>(text.size());
  const Single x = X - OuterRect.Left - MarginLeft;
  const Single half = Font->MinCharWidth / 2;
  // The first position whose characters before it reach past the point, less half a narrow character. Widths of
  // longer beginnings are never smaller, so a binary search finds it without measuring every beginning.
  Integer lo = 1, hi = count + 1;
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (x > MeasureText(text, mid) - half)
      lo = mid + 1;
    else
      hi = mid;
  }
  CharPos = lo;
}

// ---- Caret rectangles -------------------------------------------------------------------------------------------

void TMathElement::ToDocumentRect(TRectF& R) const {
  Single dx = 0, dy = 0;
  for (const TMathElement* e = this; e; e = e->Parent()) {
    dx += e->OuterRect.Left + e->MarginLeft;
    dy += e->OuterRect.Top;
  }
  R.Left += dx;
  R.Right += dx;
  R.Top += dy;
  R.Bottom += dy;
}

TRectF TMathElement::CharRect(Integer) const {
  TRectF r{0, 0, InnerWidth, InnerHeight};
  ToDocumentRect(r);
  return r;
}

TRectF TMathTextElement::CharRect(Integer Index) const {
  const String text = Text();
  const Integer count = static_cast<Integer>(text.size());
  const Integer before = std::clamp(Index - 1, 0, count), through = std::clamp(Index, 0, count);
  TRectF r{before > 0 ? MeasureText(text, before) : 0, 0, through > 0 ? MeasureText(text, through) : 0, InnerHeight};
  ToDocumentRect(r);
  return r;
}

TRectF TMathMrowElement::CharRect(Integer Index) const {
  const Single x = !HasElements() ? InnerWidth / 2 : Index == 1 ? 0 : InnerWidth;
  TRectF r{x, 0, x, InnerHeight};
  ToDocumentRect(r);
  return r;
}

TRectF TMathPlaceholderElement::CharRect(Integer) const {
  TRectF r{InnerWidth / 2, 0, InnerWidth / 2, InnerHeight};
  ToDocumentRect(r);
  return r;
}

}  // namespace ht
