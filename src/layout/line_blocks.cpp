#include "layout/line_blocks.h"

#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/text_element.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode_categories.h"

namespace ht {

HT_DEFINE_CLASS(THtLineBlock)
HT_DEFINE_CLASS(THtLineBlocks)

// Every line of text is at least one block: VAlign and Bidi share the run's last word (see the declarations).
static_assert(sizeof(THtLineBlock) <= 72, "a line block stays within 72 bytes");

namespace {

Boolean IsBlockDisplay(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

Boolean IsInlineDisplay(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// Out of flow: positioned absolute, fixed or running, or floated (an element without a style is in flow).
Boolean ElementOutOfFlow(const TElement* E) {
  const TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  if (!s) return false;
  const TElementPosition p = s->Position();
  return p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone;
}

TDisplayStyle DisplayOf(const TElement* E) {
  const TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s ? s->Display() : dsInline;
}

TElement* ContainerOf(const TElement* E) { return E ? AsElement(E->Container) : nullptr; }

// A walk up the containers stops at the root, which is its own container, and never runs longer than the tree is
// deep (a container chain that does not end is not followed forever).
constexpr Integer MaxContainerDepth = 1 << 20;

Boolean IsBlankChar(Char C) { return C == u'\t' || C == u' ' || C == 0x00A0; }

}  // namespace

Boolean IsWordSeparator(Char C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case 0x00A0: case u'+': case u'-': case u',': case u'.':
    case u':': case u';': case u'/': case u'\\': case u'=': case u'[': case u']': case u'(': case u')':
    case u'!': case u'~': case u'<': case u'>': case u'"': case u'|': case u'?': case 0x2026: case u'*':
      return true;
    default:
      return false;
  }
}

// ---- Lifetime and links -------------------------------------------------------------------------------------------

namespace {

// Whether the blocks of E must leave their flow as they go: not when E's container's whole flow is going, where
// their neighbours may be gone already. Only a container that is still an ancestor is certain to be alive (a
// detached element has none, see TElement::LeaveFlows). Nor when E's document is going: every flow of its tree goes
// too (a detached element left its flows when it was taken out).
Boolean BlocksMustUnlink(const TElement* E) {
  if (E && E->Document && E->Document != E && E->Document->Destroying) return false;
  const TStyledHTMLNode* c = E ? E->Container : nullptr;
  return !(c && (c == E || ContainerIsAncestor(E)) && c->Flags.Contains(efDestroying));
}

// Set while a list frees blocks whose whole flow is going: the list asked once for all of them.
thread_local bool tWholeFlowGoing = false;

}  // namespace

THtLineBlock::~THtLineBlock() {
  if (!tWholeFlowGoing && BlocksMustUnlink(E)) RemoveFromFlow();
}

void THtLineBlock::ReplaceNextBlock(THtLineBlock* Value) {
  HT_ASSERT(Value != this, "htmldraw");
  if (FNextBlock == Value) return;
  THtLineBlock* old = FNextBlock;
  FNextBlock = Value;
  if (old && old->FPreviousBlock == this) old->FPreviousBlock = nullptr;
  if (Value && Value->FPreviousBlock != this) Value->SetPreviousBlock(this);
}

void THtLineBlock::SetPreviousBlock(THtLineBlock* Value) {
  HT_ASSERT(Value != this, "htmldraw");
  if (FPreviousBlock == Value) return;
  THtLineBlock* old = FPreviousBlock;
  FPreviousBlock = Value;
  if (old && old->FNextBlock == this) old->FNextBlock = nullptr;
  if (Value && Value->FNextBlock != this) Value->SetNextBlock(this);
}

void THtLineBlock::RemoveFromFlow() {
  THtLineBlock* prev = FPreviousBlock;
  THtLineBlock* next = FNextBlock;
  // In a chain of two that links both ways, the one left behind links to nothing (never to itself).
  if (prev && prev->FNextBlock == this) prev->FNextBlock = next != prev ? next : nullptr;
  if (next && next->FPreviousBlock == this) next->FPreviousBlock = prev != next ? prev : nullptr;
  FNextBlock = nullptr;
  FPreviousBlock = nullptr;
}

// ---- Geometry and flags -------------------------------------------------------------------------------------------

Boolean THtLineBlock::Vertical() const { return E && E->Flags.Contains(efVertical); }

TRectF THtLineBlock::RealRect() const {
  const Single l = X() + (E ? E->RealLeft() : 0);
  const Single t = Y() + (E ? E->RealTop() : 0);
  return TRectF{l, t, l + XSize(), t + YSize()};
}

TRectF THtLineBlock::LogicalR() const { return TRectF{Left, Top, Left + LogicalWidth, Top + LogicalHeight}; }

Boolean THtLineBlock::IsLineElement() const { return IsText() || (E && E->IsLineElement()); }

Integer THtLineBlock::VisibleLength() const {
  if (E && E->IsReplacedElement()) return 1;
  if (Flags.Contains(trfHidden)) return 0;
  return Count;
}

Boolean THtLineBlock::IsLetters() const {
  if (!IsText() || Start <= 0 || !E) return false;
  const String& s = E->Content();
  if (static_cast<size_t>(Start) > s.size()) return false;
  return IsUnicodeLetter(s[static_cast<size_t>(Start) - 1]);
}

Boolean THtLineBlock::IsNumbers() const {
  if (!IsText() || Start <= 0 || !E) return false;
  const String& s = E->Content();
  if (static_cast<size_t>(Start) > s.size()) return false;
  const Char c = s[static_cast<size_t>(Start) - 1];
  return c >= u'0' && c <= u'9';
}

Boolean THtLineBlock::CanBreakAfter() const {
  if (!Flags.Contains(trfBreakAfter)) return false;
  if (!E) return true;
  if (E->Flags.Contains(efLineBreak)) return true;
  if (!IsText() && !IsInlineDisplay(DisplayOf(E))) return false;
  const TBaseElementStyle* s = E->BaseStyle();
  return !(s && s->WhiteSpace == wsNowrap);
}

TWhiteSpace THtLineBlock::WhiteSpace() const {
  if (E && E->Flags.Contains(efLineBreak)) return wsPreLine;
  if (!IsText() && !IsInlineDisplay(DisplayOf(E))) return wsNowrap;
  const TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s ? s->WhiteSpace : wsNormal;
}

Boolean THtLineBlock::CanBreakBefore() const { return Flags.Contains(trfBreakBefore) && WhiteSpace() != wsNowrap; }

void THtLineBlock::UpdateFlags() {
  Flags = THtTextRunFlags();
  if (!E || E->IsTextNode()) return;
  const Boolean out = ElementOutOfFlow(E);
  if (IsBlockDisplay(DisplayOf(E))) Flags.Include(trfBlock);
  if (out) Flags.Include(trfOutofFlow);
}

Boolean THtLineBlock::SameBlock(const THtLineBlock* ABlock) const {
  return ABlock && E && ABlock->E && E->Container == ABlock->E->Container;
}

// Whether two blocks stand on the same visual line. Blocks of one container compare their line numbers. A block
// inside a nested container (an inline-block, say) is carried out to the outer flow: it counts as standing on the
// line of the box that holds it there, i.e. the line of the outermost nested container's own block in the outer
// flow (all lines of an inline-block lie inside the one outer line its box stands on). A block-level parent on the
// way (a div inside the inline-block) ends the comparison with False, as does a container chain that never reaches
// the outer container.
Boolean THtLineBlock::SameLine(const THtLineBlock* Block) const {
  if (!Block || !E || !Block->E) return false;
  TElement* ca = ContainerOf(E);
  TElement* cb = ContainerOf(Block->E);
  if (ca == cb) return Line == Block->Line;
  const THtLineBlock* inner;
  const THtLineBlock* outer;
  TElement* outerContainer;
  if (ca && Block->E->HasAsParent(ca)) {
    inner = Block;
    outer = this;
    outerContainer = ca;
  } else if (cb && E->HasAsParent(cb)) {
    inner = this;
    outer = Block;
    outerContainer = cb;
  } else {
    return false;
  }
  // A block-level parent between the inner element and the outer container.
  for (TElement* p = inner->E->Parent(); p && p != outerContainer; p = p->Parent())
    if (!p->IsTextNode() && IsBlockDisplay(DisplayOf(p))) return false;
  // The nested container whose box stands in the outer flow.
  TElement* level = ContainerOf(inner->E);
  for (Integer depth = 0; level && ContainerOf(level) != outerContainer; ++depth) {
    if (depth > MaxContainerDepth || ContainerOf(level) == level) return false;
    level = ContainerOf(level);
  }
  if (!level) return false;
  return level->StartLine() == outer->Line;
}

// ---- Walks --------------------------------------------------------------------------------------------------------

THtLineBlock* THtLineBlock::Next() const {
  if (E && E->SelfFlow && E->SelfFlow->FirstBlock && E->SelfFlow->FirstBlock != this) return E->SelfFlow->FirstBlock;
  if (FNextBlock) return FNextBlock;
  TElement* c = ContainerOf(E);
  for (Integer depth = 0; c && depth <= MaxContainerDepth; ++depth) {
    if (THtLineBlock* last = c->LastRun())
      if (THtLineBlock* next = last->FNextBlock) return next;
    TElement* up = ContainerOf(c);
    if (up == c) break;
    c = up;
  }
  return nullptr;
}

THtLineBlock* THtLineBlock::Last() const {
  const THtLineBlock* b = this;
  for (Integer depth = 0; depth <= MaxContainerDepth; ++depth) {
    TElement* e = b->E;
    if (!e || !e->SelfFlow || !e->SelfFlow->LastBlock) break;
    const THtLineBlock* deeper = e->SelfFlow->LastBlock;
    while (deeper->FNextBlock) deeper = deeper->FNextBlock;
    if (deeper->E == e) break;  // an own flow never holds its owner's blocks
    b = deeper;
  }
  return const_cast<THtLineBlock*>(b);
}

THtLineBlock* THtLineBlock::Previous() const {
  if (THtLineBlock* prev = FPreviousBlock) return prev->E && prev->E->SelfFlow ? prev->Last() : prev;
  TElement* c = ContainerOf(E);
  for (Integer depth = 0; c && depth <= MaxContainerDepth; ++depth) {
    if (THtLineBlock* first = c->FirstRun())
      if (THtLineBlock* prev = first->FPreviousBlock) return prev->Last();
    TElement* up = ContainerOf(c);
    if (up == c) break;
    c = up;
  }
  return nullptr;
}

Boolean THtLineBlock::PassedOver(const THtLineBlock* From) const {
  if (Flags.Contains(trfHidden) || !IsLineElement()) return true;
  if (E && E != From->E && ElementOutOfFlow(E)) return true;
  return IsText() && !IsLineBreak() && Count == 0;
}

THtLineBlock* THtLineBlock::NextVisible() const {
  for (THtLineBlock* b = Next(); b; b = b->Next())
    if (!b->PassedOver(this)) return b;
  return nullptr;
}

THtLineBlock* THtLineBlock::PreviousVisible() const {
  for (THtLineBlock* b = Previous(); b; b = b->Previous())
    if (!b->PassedOver(this)) return b;
  return nullptr;
}

THtLineBlock* THtLineBlock::LineStart() const {
  const THtLineBlock* b = this;
  while (THtLineBlock* p = b->PreviousVisible()) {
    if (p->IsLineBreak() || !p->SameLine(this)) break;
    b = p;
  }
  return const_cast<THtLineBlock*>(b);
}

THtLineBlock* THtLineBlock::WrappedLineStart() const {
  const THtLineBlock* b = this;
  while (THtLineBlock* p = b->PreviousVisible()) {
    if (p->IsLineBreak() || !p->SameBlock(this)) break;
    b = p;
  }
  return const_cast<THtLineBlock*>(b);
}

THtLineBlock* THtLineBlock::LineEnd() const {
  const THtLineBlock* cur = this;
  const THtLineBlock* remembered = nullptr;
  const THtLineBlock* lineBreak = nullptr;
  while (!cur->IsLineBreak()) {
    THtLineBlock* next = cur->NextVisible();
    if (!next || !next->SameLine(this)) break;
    cur = next;
    if (next->IsLineBreak())
      lineBreak = next;
    else
      remembered = next;
  }
  const THtLineBlock* answer = remembered ? remembered : this;
  if (lineBreak && !answer->IsText()) answer = lineBreak;
  return const_cast<THtLineBlock*>(answer);
}

THtLineBlock* THtLineBlock::Nearestto(Integer x) const {
  if (!E) return const_cast<THtLineBlock*>(this);
  x -= static_cast<Integer>(std::nearbyint(E->RealLeft()));
  const THtLineBlock* b = this;
  while (b->FPreviousBlock) b = b->FPreviousBlock;
  while (b->E != E && b->FNextBlock) b = b->FNextBlock;
  const TBaseElementStyle* s = E->BaseStyle();
  const Boolean ltr = !s || s->CalculatedDirection == cdLTR;
  if ((ltr && b->Left > static_cast<Single>(x)) || (!ltr && static_cast<Single>(x) > b->Left))
    return const_cast<THtLineBlock*>(b);
  for (;;) {
    if (b->E == E && std::trunc(b->Left) <= static_cast<Single>(x) &&
        static_cast<Single>(x) <= std::ceil(b->Left + b->LogicalWidth))
      return const_cast<THtLineBlock*>(b);
    if (!b->FNextBlock) return const_cast<THtLineBlock*>(b);
    b = b->FNextBlock;
  }
}

// ---- Text ---------------------------------------------------------------------------------------------------------

String THtLineBlock::Text() const { return E ? Copy(E->Content(), Start, Count) : String(); }

String THtLineBlock::DisplayText() const {
  if (IsLineBreak() || !E) return String();
  const TTextElement* t = AsTextElement(E);
  const String& text = t ? t->Text : E->Content();
  if (Start == 1 && static_cast<size_t>(Count) == text.size()) return text;
  return Copy(text, Start, Count);
}

String THtLineBlock::FullLineText() const {
  const THtLineBlock* end = LineEnd();
  String result;
  for (const THtLineBlock* b = LineStart(); b; b = b->Next()) {
    result += b->Text();
    if (b == end) break;
  }
  return result;
}

Boolean THtLineBlock::StartsWord() const {
  THtTextRunFlags mask;
  mask.Include(trfText);
  mask.Include(trfHidden);
  mask.Include(trfLineBreak);
  mask.Include(trfBlank);
  mask.Include(trfSpace);
  THtTextRunFlags onlyText;
  onlyText.Include(trfText);
  return (Flags * mask) == onlyText;
}

Boolean THtLineBlock::GetWord(THtWord& W) const {
  if (!StartsWord()) return false;
  const auto inlineMark = [](const THtLineBlock* B) {
    return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
  };
  W.StartBlock = const_cast<THtLineBlock*>(this);
  while (THtLineBlock* p = W.StartBlock->FPreviousBlock) {
    if (!((p->StartsWord() && p->IsLetters()) || inlineMark(p))) break;
    W.StartBlock = p;
  }
  W.EndBlock = W.StartBlock;
  while (THtLineBlock* n = W.EndBlock->FNextBlock) {
    if (!((n->StartsWord() && (n->IsLetters() || n->IsNumbers())) || inlineMark(n))) break;
    W.EndBlock = n;
  }
  return true;
}

void THtLineBlock::SelectWordAt(Integer CharPos, Boolean ALeft, Boolean ARight) {
  THtDocument* doc = E ? E->Document : nullptr;
  if (!doc || !doc->Selection) return;
  TDocSelection& sel = *doc->Selection;
  // Past the block or an empty block: both sides move on through the blocks of the same container.
  THtLineBlock* b = this;
  while (!(CharPos <= b->LastChar() && b->Count > 0)) {
    if (!(ALeft && ARight)) return;
    THtLineBlock* next = b->FNextBlock;
    if (!next || next->IsLineBreak() || !next->SameBlock(b)) return;
    b = next;
    CharPos = b->Start;
  }
  const auto ch = [](const THtLineBlock* B, Integer P) -> Char {
    const String& s = B->E->Content();
    return P >= 1 && static_cast<size_t>(P) <= s.size() ? s[static_cast<size_t>(P) - 1] : Char(0);
  };
  if (ALeft && ARight) {
    if (IsBlankChar(ch(b, CharPos))) return;
    if (CharPos > b->Start && IsBlankChar(ch(b, CharPos - 1))) ALeft = false;
    if (CharPos == b->Start) {
      THtLineBlock* prev = b->FPreviousBlock;
      if (!prev || prev->IsLineBreak() || !prev->SameBlock(b)) {
        sel.SetStartElement(b->E);
        sel.StartPos = b->Start;
        ALeft = false;
      }
    }
  }
  if (ALeft) {
    // Backwards through this block and on through text blocks of the same line.
    const THtLineBlock* cur = b;
    Integer pos = CharPos;
    for (;;) {
      Integer p = pos;
      while (p >= cur->Start && !IsWordSeparator(ch(cur, p))) --p;
      if (p >= cur->Start) {
        sel.SetStartElement(cur->E);
        sel.StartPos = p + 1;
        break;
      }
      THtLineBlock* prev = cur->FPreviousBlock;
      if (prev && prev->SameLine(cur) && !prev->IsLineBreak() && prev->IsText() && prev->E && prev->Count > 0) {
        cur = prev;
        pos = prev->LastChar();
        continue;
      }
      sel.SetStartElement(cur->E);
      sel.StartPos = cur->Start;
      break;
    }
  }
  if (ARight) {
    const THtLineBlock* cur = b;
    Integer pos = CharPos;
    for (;;) {
      Integer p = pos;
      while (p <= cur->LastChar() && !IsWordSeparator(ch(cur, p))) ++p;
      if (p <= cur->LastChar()) {
        sel.SetEndElement(cur->E);
        sel.EndPos = p;
        break;
      }
      THtLineBlock* next = cur->FNextBlock;
      if (next && next->SameLine(cur) && !next->IsLineBreak() && next->IsText() && next->E && next->Count > 0) {
        cur = next;
        pos = next->Start;
        continue;
      }
      sel.SetEndElement(cur->E);
      sel.EndPos = cur->Start + cur->Count;
      break;
    }
  }
}

// ---- The list -----------------------------------------------------------------------------------------------------

THtLineBlocks::~THtLineBlocks() { FreeBlocks(); }

void THtLineBlocks::FreeBlocks() noexcept {
  // Last to first, each unlinking itself: the chain is repaired one neighbour at a time. Each slot is emptied before
  // its block goes, so a destructor that looks at the list sees no freed block. Every block of the list belongs to
  // one element, so whether the whole flow is going (no unlinking at all) is asked once, not by each destructor.
  void** items = const_cast<void**>(List());
  const Integer n = Count();
  const THtLineBlock* first = n > 0 ? static_cast<THtLineBlock*>(items[0]) : nullptr;
  const bool wasGoing = tWholeFlowGoing;
  tWholeFlowGoing = wasGoing || (first && !BlocksMustUnlink(first->E));
  for (Integer i = n - 1; i >= 0; --i) {
    auto* b = static_cast<THtLineBlock*>(items[i]);
    items[i] = nullptr;
    delete b;
  }
  tWholeFlowGoing = wasGoing;
  ReleaseEmptied();
}

THtLineBlock* THtLineBlocks::CreateBlock(TElement* E) {
  auto* block = new THtLineBlock(E);
  Add(block);
  block->UpdateFlags();
  return block;
}

THtLineBlock* THtLineBlocks::GetLineBlock(Integer Line) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetBlock(i)->Line == Line) return GetBlock(i);
  return nullptr;
}

// ---- Words --------------------------------------------------------------------------------------------------------

String THtWord::Text() const {
  String result;
  for (const THtLineBlock* b = StartBlock; b; b = b->NextBlock()) {
    result += b->Text();
    if (b == EndBlock) break;
  }
  return result;
}

Boolean THtWord::InSelection() const {
  if (!StartBlock || !StartBlock->E || !StartBlock->E->Document) return false;
  TDocSelection* sel = StartBlock->E->Document->Selection.get();
  if (!sel || sel->Empty()) return false;
  for (const THtLineBlock* b = StartBlock; b; b = b->NextBlock()) {
    if (b->E && sel->InSelection(b->E)) return true;
    if (b == EndBlock) break;
  }
  return false;
}

Integer THtWord::AbsoluteStart() const {
  return StartBlock && StartBlock->E ? StartBlock->E->AbsoluteLinePosition() + StartBlock->Start : 0;
}

Integer THtWord::AbsoluteEnd() const {
  return EndBlock && EndBlock->E ? EndBlock->E->AbsoluteLinePosition() + EndBlock->Start + EndBlock->Count - 1 : 0;
}

Integer THtWord::Select() const {
  if (!StartBlock || !EndBlock || !StartBlock->E || !StartBlock->E->Document) return 0;
  TDocSelection* sel = StartBlock->E->Document->Selection.get();
  if (!sel) return 0;
  sel->SetStartElement(StartBlock->E);
  sel->StartPos = StartBlock->Start;
  sel->SetEndElement(EndBlock->E);
  sel->EndPos = EndBlock->LastChar() + 1;
  return sel->EndPos;
}

}  // namespace ht
