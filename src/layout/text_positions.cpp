// Character positions of text elements: caret points, characters under points, visible indexes, absolute positions
// over the whole document, neighbours in the text, and the element's part of the document selection.
//
// Absolute positions count characters in document order (a line break counting 2). The document keeps them as
// prefix sums in its elements, made in one walk and made again only after a tree, text or layout change, so a query
// costs nothing while nothing changes.
#include <algorithm>
#include <cmath>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

Boolean Hidden(const THtLineBlock* B) { return B->Flags.Contains(trfHidden); }

Boolean Holds(const TRectF& R, Single X, Single Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }


}  // namespace

// ---- Selection ----------------------------------------------------------------------------------------------------

void TTextElement::GetSelectionRange() {
  TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
  if (!sel || !sel->InSelection(this)) {
    TextFlags.Exclude(tfInSelection);
    return;
  }
  TextFlags.Include(tfInSelection);
  const Int64 len = static_cast<Int64>(Text.size());
  Int64 first = 1, last = len;
  if (!sel->Inverted()) {
    if (sel->StartElement() == this) first = sel->StartPos;
    if (sel->EndElement() == this) last = Int64{sel->EndPos} - 1;
  } else {
    if (sel->StartElement() == this) last = Int64{sel->StartPos} - 1;
    if (sel->EndElement() == this) first = sel->EndPos;
  }
  // Ends set from outside may lie anywhere: held to 0 .. Length + 1, which every painter reads as it would read
  // positions further out, and with which its arithmetic cannot overflow.
  SelStart = static_cast<Integer>(std::clamp<Int64>(first, 0, len + 1));
  SelEnd = static_cast<Integer>(std::clamp<Int64>(last, 0, len + 1));
}

String TTextElement::SelectedText() {
  if (Document && Document->EnableSelection) GetSelectionRange();
  if (!TextFlags.Contains(tfInSelection) || !Document || !Document->Selection) return String();
  // The selected characters that the text has: none before its first or after its last.
  const Integer first = std::max(SelStart, 1), last = std::min(SelEnd, static_cast<Integer>(Text.size()));
  String s = Document->Selection->FullSelected(this) ? VisibleText() : Copy(Text, first, last - first + 1);
  const Boolean normal = WhiteSpace() == wsNormal;
  for (Char& c : s)
    if (c == 0xA0 || (normal && (c == 13 || c == 10))) c = u' ';
  return s;
}

void TTextElement::SelectWordAt(Integer CharPos) {
  const Integer p = std::clamp(CharPos, FirstChar(), std::max(FirstChar(), LastChar()));
  if (p <= 0 || !LineBlocks || LineBlocks->Count() == 0) return;
  LineBlocks->GetBlock(CharBlockIndex(p))->SelectWordAt(p, true, true);
}

void TTextElement::SelectPara() {
  static const char16_t* const kParagraphTags[] = {u"td", u"th", u"p",  u"li", u"h1", u"h2",        u"h3",
                                                   u"h4", u"h5", u"pre", u"dd", u"dt", u"blockquote"};
  TElement* para = nullptr;
  for (TElement* e = Parent(); e && !para; e = e->Parent())
    for (const char16_t* t : kParagraphTags)
      if (LowerCase(e->Tag()) == t) {
        para = e;
        break;
      }
  TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
  if (!para || !sel) return;
  TElement* first = para->NextLineElement();
  if (!first || !first->HasAsParent(para)) return;
  TElement* last = first;
  for (TElement* e = first->NextLineElement(); e && e->HasAsParent(para); e = e->NextLineElement()) last = e;
  sel->SetStartElement(first);
  sel->StartPos = 1;
  sel->SetEndElement(last);
  sel->EndPos = AsTextElement(last) ? last->LastChar() + 1 : 1;
}

String TTextElement::GetWordAt(Integer CharPos) {
  THtLineBlock* b = CharBlock(CharPos);
  THtWord w;
  if (!b || !b->GetWord(w)) return String();
  return w.Text();
}

void TTextElement::ReplaceWordAt(Integer CharPos, const String& NewWord) {
  SelectWordAt(CharPos);
  if (TDocSelection* sel = Document ? Document->Selection.get() : nullptr) {
    sel->SetText(NewWord);
    sel->Clear();
  }
}

void TTextElement::IgnoreWordAt(Integer) {}

// ---- Blocks and indexes -------------------------------------------------------------------------------------------

THtLineBlock* TTextElement::CharBlock(Integer CharPos) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return nullptr;
  THtLineBlock* found = LineBlocks->GetBlock(0);
  for (Integer i = 1; i < n && LineBlocks->GetBlock(i)->Start <= CharPos; ++i) found = LineBlocks->GetBlock(i);
  return found;
}

Integer TTextElement::CharBlockIndex(Integer N) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return 0;
  Integer i = 0;
  while (i + 1 < n && LineBlocks->GetBlock(i + 1)->Start <= N) ++i;
  while (i > 0 && Hidden(LineBlocks->GetBlock(i))) --i;
  return i;
}

Integer TTextElement::VisibleCharIndex(Integer CharPos) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return 0;
  Integer sum = 0;
  for (Integer i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (Hidden(b)) continue;
    // Counted wide: a position from outside may be anywhere in the Integer range.
    if (b->LastChar() >= CharPos) return static_cast<Integer>(std::max<Int64>(0, Int64{CharPos} - b->Start + 1 + sum));
    sum += b->VisibleLength();
  }
  return sum + 1;
}

Integer TTextElement::CharIndex(Integer VisibleIndex) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return 0;
  Integer v = VisibleIndex;
  for (Integer i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (Hidden(b)) continue;
    if (b->VisibleLength() >= v) return v + b->Start - 1;
    v -= b->VisibleLength();
  }
  return static_cast<Integer>(Text.size()) + 1;
}

Integer TTextElement::VisibleToCharIndex(Integer VisibleIndex) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  Integer sum = 0;
  for (Integer i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (sum + b->VisibleLength() >= VisibleIndex) return VisibleIndex + b->Start - sum - 1;
    sum += b->VisibleLength();
  }
  return LastVisibleChar() + 1;
}

Integer TTextElement::VisibleLength() {
  Integer sum = 0;
  for (Integer i = 0; LineBlocks && i < LineBlocks->Count(); ++i)
    if (!Hidden(LineBlocks->GetBlock(i))) sum += LineBlocks->GetBlock(i)->Count;
  return sum;
}

// Before the first layout the whole content counts (the selection works on documents not laid out yet).
Integer TTextElement::FirstChar() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0)->Start : TElement::FirstChar();
}

Integer TTextElement::LastChar() {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return TElement::LastChar();
  return std::min<Integer>(LineBlocks->GetBlock(n - 1)->LastChar(), static_cast<Integer>(Content().size()));
}

Integer TTextElement::LastVisibleChar() {
  THtLineBlock* b = LastVisibleRun();
  return b ? b->LastChar() : 0;
}

THtLineBlock* TTextElement::LastRun() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(LineBlocks->Count() - 1) : nullptr;
}

THtLineBlock* TTextElement::LastVisibleRun() {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return nullptr;
  for (Integer i = n - 1; i >= 0; --i)
    if (!Hidden(LineBlocks->GetBlock(i))) return LineBlocks->GetBlock(i);
  return LineBlocks->GetBlock(0);
}

// ---- Points -------------------------------------------------------------------------------------------------------

TPointF TTextElement::CharPoint(Integer CharIndex, Boolean AfterPrevious) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  // 1. An empty text answers its box's corner.
  if (n == 0 || Empty) return TPointF{RealLeft() + OuterRect.Left, RealTop() + OuterRect.Top};
  // 2. The block that holds the position (a hidden one gives way to the one before).
  const Integer p = std::clamp(CharIndex, LineBlocks->GetBlock(0)->Start, static_cast<Integer>(Text.size()) + 1);
  Integer k = 0;
  while (k + 1 < n && LineBlocks->GetBlock(k + 1)->Start <= p) ++k;
  while (k > 0 && Hidden(LineBlocks->GetBlock(k))) --k;
  const THtLineBlock* b = LineBlocks->GetBlock(k);
  // 3. At a wrap, the caret may stand at the end of the previous line.
  if (k > 0 && p == b->Start && AfterPrevious && b->Count > 0) {
    const THtLineBlock* prev = LineBlocks->GetBlock(k - 1);
    const TRectF r = prev->RealRect();
    const Boolean inside = p >= prev->Start && p < prev->Start + prev->Count;
    return TPointF{inside ? r.Left + CharsWidth(prev->Start, p - prev->Start) : r.Right, r.Top};
  }
  // 4. The x of the position within the block, from its right edge for right-to-left text.
  const TRectF r = b->RealRect();
  const Boolean rtl = b->Bidi == bdRTL;
  Single x;
  if (p < b->Start + b->Count) {
    const Single d = CharsWidth(b->Start, p - b->Start);
    x = rtl ? r.Right - d : r.Left + d;
  } else {
    x = rtl ? r.Left : r.Right;
  }
  // 5. The point at the block's top.
  return TPointF{x, r.Top};
}

TPointF TElement::CharPoint(Integer CharIndex, Boolean) {
  TPointF p{static_cast<Single>(PageX()), static_cast<Single>(PageY())};
  const TDisplayStyle d = Style() ? Style()->Display() : dsInline;
  if (d != dsInline && d != dsInlineBlock && d != dsInlineFlex && d != dsInlineTable) return p;
  const TRectF r = Rects(0);
  p.X = RealLeft() + (CharIndex <= 1 ? r.Left : r.Right + 1);
  if (TElement* c = AsElement(Container)) {
    const Integer line = StartLine();
    if (c->SelfFlow && line >= 0 && line < c->SelfFlow->LineCount())
      p.Y = static_cast<Single>(c->PageY()) + c->SelfFlow->Lines[static_cast<size_t>(line)].Y;
    else
      p.Y = static_cast<Single>(c->PageY()) + InnerRect().Top;
  }
  return p;
}

Integer TTextElement::CharAtPoint(Integer X, Integer Y) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  Integer line = -1;
  TRectF r;
  // Past the last line every rectangle is empty: the search ends there instead of asking for each block.
  const Int64 lastLine = n > 0 ? Int64{LineBlocks->GetBlock(n - 1)->Line} - StartLine() : -1;
  for (Integer i = 0; i < n && i <= lastLine && line < 0; ++i) {
    r = Rects(i);
    if (Holds(r, static_cast<Single>(X), static_cast<Single>(Y))) line = i;
  }
  if (line < 0) return 0;
  const Integer x = X - static_cast<Integer>(Round(r.Left));
  const Integer target = StartLine() + line;
  const THtLineBlock* b = nullptr;
  for (Integer i = 0; i < n && !b; ++i)
    if (LineBlocks->GetBlock(i)->Line >= target) b = LineBlocks->GetBlock(i);
  if (!b) return 0;
  // The first n whose rounded width reaches x, else the last. Widths grow with n, so the search halves the range
  // instead of measuring every prefix of a long text (which would be quadratic in its length).
  const Integer rest = static_cast<Integer>(Text.size()) - b->Start + 1;
  if (rest < 1) return b->Start;
  Integer lo = 1, hi = rest;
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (Round(CharsWidth(b->Start, mid)) >= x)
      hi = mid;
    else
      lo = mid + 1;
  }
  return b->Start + lo - 1;
}

Integer TTextElement::NearestSpace(Integer X, THtLineBlock* LB) {
  if (!LB) return FirstChar() > 0 ? FirstChar() : 1;
  const Integer start = LB->Start, count = LB->Count;
  const Boolean rtl = LB->Bidi == bdRTL;
  // 1. The point in the element's coordinates.
  const Single x = static_cast<Single>(X) - static_cast<Single>(Round(RealLeft()));
  const Single minChar = Font ? Font->MinCharWidth : 0;
  // 2. Before the first character, after the last, or the blank nearest the point.
  Integer result;
  if (x <= LB->Left + minChar / 2) {
    result = rtl ? start + count : start;
  } else if (x >= LB->Left + LB->LogicalWidth - minChar / 3) {
    result = rtl ? start : start + count;
  } else {
    // 3. The offset into the block, from its right edge in a right-to-left block.
    const Single offset = rtl ? LB->Left + LB->LogicalWidth - x : x - LB->Left;
    Integer lo = start, hi = start + count - 1;
    while (hi - lo >= 2) {
      const Integer mid = (lo + hi) / 2;
      if (offset < CharsWidth(start, mid - start))
        hi = mid;
      else
        lo = mid;
    }
    // 4. The caret boundary nearest to the offset among those around the bracket.
    result = lo;
    Single best = -1;
    for (Integer p = std::max(start, lo - 1); p <= std::min(start + count, hi + 1); ++p) {
      const Single dist = std::abs(CharsWidth(start, p - start) - offset);
      if (best < 0 || dist < best) {
        best = dist;
        result = p;
      }
    }
  }
  // 5. Never inside a surrogate pair, never between a letter and its mark. A text that ends in a lone high
  // surrogate or a mark has no character left to keep together with it: the caret stays after the text.
  if (result >= 2 && result <= static_cast<Integer>(Text.size())) {
    const Char before = Text[static_cast<size_t>(result - 2)];
    if (IsHighSurrogate(before) || IsArabicMark(before)) ++result;
  }
  return result;
}

// ---- Lines --------------------------------------------------------------------------------------------------------

TRectF TTextElement::Rects(Integer Line) {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  const Int64 target = Int64{StartLine()} + Line;
  Integer i = 0;
  while (i < n && LineBlocks->GetBlock(i)->Line < target) ++i;
  if (i >= n) return TRectF{};
  const THtLineBlock* b = LineBlocks->GetBlock(i);
  TRectF r = b->R();
  // Reordered text may stand in any order on the line: the rectangle spans all of its blocks there.
  for (Integer k = i + 1; k < n && LineBlocks->GetBlock(k)->Line == b->Line; ++k) {
    const THtLineBlock* next = LineBlocks->GetBlock(k);
    r.Left = std::min(r.Left, next->Left);
    r.Right = std::max(r.Right, next->Left + next->LogicalWidth);
  }
  return r;
}

Integer TTextElement::LineAt(Integer X, Integer Y) {
  const Integer first = StartLine(), last = EndLine();
  for (Integer l = first; l <= last; ++l)
    if (Holds(Rects(l - first), static_cast<Single>(X), static_cast<Single>(Y))) return l - first;
  return -1;
}

Boolean TTextElement::IsLineEnd() {
  TElement* next = NextVisibleElement();
  if (!next || next->Container != Container || next->Flags.Contains(efLineBreak)) return true;
  return EndLine() < next->StartLine();
}

TTextElement* TTextElement::NextTextElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (TTextElement* t = AsTextElement(e); t && t->Visible()) return t;
  return nullptr;
}

TTextElement* TTextElement::PreviousTextElement() {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
    if (TTextElement* t = AsTextElement(e); t && t->Visible()) return t;
  return nullptr;
}

Boolean TTextElement::IsNext(TTextElement* TE) {
  if (!TE) return false;
  for (TElement* e = TE->NextElement(); e && e != this; e = e->NextElement()) {
    if (!e->Visible()) continue;
    TTextElement* t = AsTextElement(e);
    if (t ? t->LineBlocks && t->LineBlocks->Count() > 0 : (e->Style() && e->Style()->Display() != dsInline))
      return false;
  }
  return true;
}

// ---- Absolute positions -------------------------------------------------------------------------------------------

Integer TTextElement::AbsolutePositionDelta() { return Flags.Contains(efLineBreak) ? 2 : VisibleLength(); }

Integer TTextElement::AbsoluteCharPosition(Integer CharPos) {
  Integer sum = 0;
  for (Integer i = 0; LineBlocks && i < LineBlocks->Count(); ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (CharPos >= b->Start && CharPos < b->Start + b->Count) return AbsoluteLinePosition() + sum + CharPos - b->Start;
    sum += b->VisibleLength();
  }
  return AbsoluteLinePosition() + sum;
}

Integer TElement::AbsoluteLinePosition() {
  TElement* root = this;
  while (TElement* p = root->Parent()) root = p;
  THtDocument* doc = Document;
  // Inside a layout pass blocks come and go: counted directly, as for a tree outside a document.
  if (!doc || root != doc || doc->Calculating) {
    Integer sum = 0;
    for (TElement* e = root; e && e != this; e = e->NextElement()) sum += e->AbsolutePositionDelta();
    return sum;
  }
  if (doc->Passes().PositionsMade != doc->Passes().PositionsVersion) {
    Integer sum = 0;
    for (TElement* e = doc; e; e = e->NextElement()) {
      e->FAbsolutePosition = sum;
      sum += e->AbsolutePositionDelta();
    }
    doc->Passes().PositionsMade = doc->Passes().PositionsVersion;
  }
  return FAbsolutePosition;
}

Integer TElement::AbsoluteTagIndex() {
  TElement* root = this;
  while (TElement* p = root->Parent()) root = p;
  Integer n = 0;
  for (TElement* e = root->NextElement(); e; e = e->NextElement()) {
    if (!e->Tag().empty()) ++n;
    if (e == this) break;
  }
  return n;
}

TPoint TElement::AbsolutePosition() {
  const TRectF r = Rects(0);
  const THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  const Single scale = surface ? surface->Scene.Scale : 1;
  const Single ox = Document ? Document->FDocOffsetX : 0, oy = Document ? Document->FDocOffsetY : 0;
  return TPoint{static_cast<Integer>(RoundHalfAway((SurfaceLeft() + r.Left + ox) * scale)),
                static_cast<Integer>(RoundHalfAway((SurfaceTop() + r.Top + oy) * scale))};
}

}  // namespace ht
