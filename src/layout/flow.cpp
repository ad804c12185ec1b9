/*
 * Builds the chain of line blocks of one flow, measures its narrowest and widest content widths as
 * blocks arrive, and then keeps the line records. Reset seeds the widths, AddBlock links each
 * block and updates them, and UpdateMinMax closes the last open line, so it belongs after the last
 * AddBlock. Line sizes gather block by block in UpdateLineSize before NextLine moves on by the
 * finished height. ArrangeColumns and ApplyWritingMode then move lines already placed, changing
 * blocks, element rectangles and content sizes together. The element methods at the end walk the
 * same chain to find words and mark their spelling.
 */
#include "layout/flow.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_measure.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/incremental_passes.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/unicode_categories.h"

namespace ht {

HT_DEFINE_CLASS(TFlow)

namespace {

Boolean Has(const THtLineBlock* B, THtTextRunFlag F) { return B->Flags.Contains(F); }

Boolean HasAny(const THtLineBlock* B, std::initializer_list<THtTextRunFlag> Fs) {
  for (THtTextRunFlag f : Fs)
    if (B->Flags.Contains(f)) return true;
  return false;
}

// The blocks "Last" skips: out-of-flow markers and the start and end marks of inline boxes.
Boolean SkippedByLast(const THtLineBlock* B) { return HasAny(B, {trfOutofFlow, trfInlineStart, trfInlineEnd}); }

TBaseElementStyle* StyleOfElement(const TElement* E) { return E ? E->BaseStyle() : nullptr; }

// No element, or one without a style, counts as inline, so callers need no null test of their own.
TDisplayStyle DisplayOfElement(const TElement* E) {
  const TBaseElementStyle* s = StyleOfElement(E);
  return s ? s->Display() : dsInline;
}

// The white-space of the element itself (a line break is pre-line).
TWhiteSpace ElementWhiteSpace(const TElement* E) {
  if (E && E->Flags.Contains(efLineBreak)) return wsPreLine;
  const TBaseElementStyle* s = StyleOfElement(E);
  return s ? s->WhiteSpace : wsNormal;
}

// True only when the block has an element with a style; AddBlock relies on this when it reads a
// float's widths through the element.
Boolean Floated(const THtLineBlock* B) {
  if (!Has(B, trfOutofFlow) || !B->E || B->E->IsText()) return false;
  const TBaseElementStyle* s = StyleOfElement(B->E);
  return s && s->Float() != fNone;
}

// Wider than IsInlineLevelBox: tables and table cells are measured here by their content widths,
// but take no part in the inline-box alignment of UpdateLineSize.
Boolean IsInlineBoxDisplay(TDisplayStyle D) {
  return D == dsInlineBlock || D == dsTable || D == dsTableCell || D == dsInlineFlex || D == dsInlineTable;
}

Boolean IsInlineLevelBox(TDisplayStyle D) { return D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable; }

Single Trunc(Single V) { return std::trunc(V); }

// The owner starts a new formatting context: its line metrics reach the flow's height.
Boolean StartsFormattingContext(TElement* Owner) {
  if (!Owner->Parent()) return true;
  const TBaseElementStyle* s = Owner->BaseStyle();
  if (!s) return false;
  switch (s->Display()) {
    case dsInlineBlock: case dsTable: case dsTableRow: case dsTableCell: case dsFlex: case dsInlineFlex:
    case dsInlineTable:
      return true;
    default:
      break;
  }
  const TElementPosition p = s->Position();
  if (p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone) return true;
  if (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible) return true;
  return Owner->Tag() == u"body";
}

}  // namespace

// ---- Line records -------------------------------------------------------------------------------------------------

Single THtLineSize::InnerHeight() const { return std::max(Inner, Ascent + Descent); }

// The largest of three measures, not their sum. With margin ascent 40 and margin descent 10, an
// inner height of 45 and 8 of margin below the bottom, the result is max(50, 53) = 53, if Outer is
// no larger.
Single THtLineSize::MarginHeight() const {
  return std::max(std::max(Outer, MarginAscent + MarginDescent), InnerHeight() + AboveTop + BelowBottom);
}

// ---- Adding blocks ------------------------------------------------------------------------------------------------

static_assert(sizeof(TFlow) <= SmallBlocks::MaxSize, "flows come from the small-block pool");
static_assert(sizeof(TLayoutMemo) <= SmallBlocks::MaxSize, "layout memos come from the small-block pool");

TFlow::TFlow(TElement* AContainer) : Lines(1), Owner(AContainer) {}

// A negative ProcessedMarks means that no count is held. It stays negative here, since adding to
// it would soon look like a real count.
void TFlow::MarkProcessed(THtLineBlock* B) {
  B->Flags.Include(trfProcessed);
  if (ProcessedMarks >= 0) ++ProcessedMarks;
}

void TFlow::Reset() {
  // Blocks hidden or shown by this layout change visible lengths: absolute positions are counted again.
  if (Owner && Owner->Document) ++Owner->Document->Passes().PositionsVersion;
  TextIndent = 0;
  ProcessedMarks = -1;
  HungBlanks = -1;
  if (TBaseElementStyle* s = Owner ? Owner->BaseStyle() : nullptr) {
    TMeasure m;
    s->GetMeasureProp(cspTextIndent, m, &Owner->InnerWidth, false, false);
    TextIndent = m.ToIntPixels();
    // A marker placed inside takes 20 px of the first line on top of the indent: an indent of 10
    // becomes 30.
    if (s->Display() == dsListItem && s->ListStylePosition() == lspInside && s->ListStyleType() != lstNone)
      TextIndent += 20;
  }
  // The indent seeds the open line as well as the totals, so it widens the first line only: with
  // an indent of 20, a first word of 50 that has no break before it makes LineMinWidth 70. Later
  // lines start from 0.
  MinWidth = MaxContentWidth = LineMinWidth = LineMaxWidth = static_cast<Single>(TextIndent);
  FloatsWidth = 0;
  FirstBlock = nullptr;
  LastBlock = nullptr;
  FMemoTail = FMemoLast = nullptr;
  ContentWidth = TextIndent;
  ContentRect = TRectF();
}

void TFlowResume::AddLine(const TLineState& S, const THtNodeList* Children) {
  const Integer k = static_cast<Integer>(Lines.size());
  Lines.push_back(S);
  ReorderCount = ChildReorderCount();
  if (Matched == k && S.Keepable && S.Child && Children && k < Children->Count() && Children->GetNode(k) == S.Child) {
    LineOf[S.Child] = k;
    Matched = k + 1;
  }
}

// Cuts the chain after Last and restores the widths as they stood there, so that AddBlock can go
// on from it. Last must not be null and must be a content block, because the memo names it as such
// without a check.
void TFlow::KeepHead(THtLineBlock* First, THtLineBlock* Last, const TFlowResume::TBoxState& State) {
  FirstBlock = First;
  LastBlock = Last;
  if (Last->NextBlock()) Last->SetNextBlock(nullptr);
  FMemoTail = FMemoLast = Last;
  // As AddBlock leaves them after a block box of a flow that is no flex container.
  MinWidth = State.MinWidth;
  MaxContentWidth = State.MaxContentWidth;
  LineMinWidth = LineMaxWidth = FloatsWidth = 0;
}

// The memo holds for one tail only: FMemoLast is the answer while LastBlock is still FMemoTail. A
// new tail makes it walk back over the markers again. An empty flow, or one of markers alone,
// gives null.
THtLineBlock* TFlow::LastContentBlock() {
  if (LastBlock && LastBlock == FMemoTail) return FMemoLast;
  THtLineBlock* b = LastBlock;
  while (b && SkippedByLast(b)) b = b->PreviousBlock();
  FMemoTail = LastBlock;
  FMemoLast = b;
  return b;
}

// The ends of the chain move while the block's links can still be read. The memo is dropped even
// if the tail stays, since the block taken out may be the content block it names in front of a
// trailing marker.
void TFlow::UnlinkBlock(THtLineBlock* ABlock) {
  if (ABlock == FirstBlock) FirstBlock = ABlock->NextBlock();
  if (ABlock == LastBlock) LastBlock = ABlock->PreviousBlock();
  ABlock->RemoveFromFlow();
  FMemoTail = FMemoLast = nullptr;
}

void TFlow::LinkAtTail(THtLineBlock* ABlock) {
  // Taken before linking, because a marker leaves the last content block as it was: after text A
  // and then a marker, the tail is the marker and FMemoLast is still A. This spares later calls
  // the walk back.
  THtLineBlock* last = LastContentBlock();
  // A block reused from an earlier layout leaves the chain it was in first.
  if (ABlock == FirstBlock || ABlock == LastBlock) UnlinkBlock(ABlock);
  if (ABlock->NextBlock() || ABlock->PreviousBlock()) ABlock->RemoveFromFlow();
  if (LastBlock)
    LastBlock->SetNextBlock(ABlock);
  else
    FirstBlock = ABlock;
  LastBlock = ABlock;
  FMemoTail = ABlock;
  FMemoLast = SkippedByLast(ABlock) ? last : ABlock;
}

void TFlow::RemoveTrailingBlanks() {
  THtLineBlock* b = LastContentBlock();
  while (b && Has(b, trfCollapsible)) {
    // The blank had already been added to the open line, so its width is taken back: text of 40
    // and a blank of 4 return from 44 to 40.
    LineMinWidth -= b->LogicalWidth;
    LineMaxWidth -= b->LogicalWidth;
    b->Flags.Include(trfHidden);
    // Read before unlinking, which loses the way back. The walk that follows passes out-of-flow
    // and inline start marks but stops at an inline end mark.
    THtLineBlock* prev = b->PreviousBlock();
    UnlinkBlock(b);
    while (prev && HasAny(prev, {trfOutofFlow, trfInlineStart})) prev = prev->PreviousBlock();
    b = prev;
  }
}

// Returns false for null and for a blank that collapses away, true once the block is in the chain.
// LineMinWidth is the piece since the last break opportunity and LineMaxWidth the line if it never
// wraps; MinWidth and MaxContentWidth keep the largest of each.
Boolean TFlow::AddBlock(THtLineBlock* ABlock) {
  if (!ABlock) return false;
  THtLineBlock* last = LastContentBlock();
  // Collapsible blanks at a line start or after another blank, a box or a forced break.
  if (Has(ABlock, trfCollapsible) && (!last || HasAny(last, {trfCollapsible, trfBlock, trfLineBreak}))) {
    // Cleared before the test below, so that a blank kept only for its break opportunity adds no
    // width.
    ABlock->LogicalWidth = 0;
    // After content that allows no break behind it, a blank carrying a break flag is kept, because
    // dropping it would lose the place where the line may wrap. At a line start with nothing
    // before it, it always goes.
    if (!HasAny(ABlock, {trfBreakBefore, trfBreakAfter}) || !last || Has(last, trfBreakAfter)) {
      ABlock->Flags.Include(trfHidden);
      if (ABlock != FirstBlock && ABlock != LastBlock) ABlock->RemoveFromFlow();
      return false;
    }
  }
  // A block box drops the blanks that end the line before it.
  if (Has(ABlock, trfBlock) && !Has(ABlock, trfOutofFlow)) {
    RemoveTrailingBlanks();
    last = LastContentBlock();
  }
  LinkAtTail(ABlock);
  // Forced break.
  if (Has(ABlock, trfLineBreak)) {
    // The open line is closed before the break's own block is measured, so the width of an inline
    // break counts toward the new line.
    MinWidth = std::max(MinWidth, LineMinWidth);
    MaxContentWidth = std::max(MaxContentWidth, LineMaxWidth);
    LineMinWidth = LineMaxWidth = FloatsWidth = 0;
  }
  TElement* e = ABlock->E;
  const Boolean floated = Floated(ABlock);
  // A block box in flow.
  if (Has(ABlock, trfBlock) && !floated) {
    // A positioned box stays in the chain to mark its place but adds nothing to the content
    // widths.
    if (Has(ABlock, trfOutofFlow)) return true;
    const Single d = e ? e->InnerDeltaX() + e->OuterDeltaX() : 0;
    const Single minContent = e ? e->MinContentWidth() : 0;
    const Single maxContent = e ? e->MaxContentWidth() : 0;
    // The larger of the two, not the sum: inline text before the box is on another line, so it can
    // only set the minimum if it is wider.
    LineMinWidth = std::max(LineMinWidth, minContent + d);
    MinWidth = std::max(MinWidth, LineMinWidth);
    // Two items of 100 and 60 give a LineMaxWidth of 160 in a row and 100 in a column. The line
    // stays open here, and the result reaches MaxContentWidth later, in UpdateMinMax if no forced
    // break comes first.
    if (DisplayOfElement(Owner) == dsFlex) {
      const TCSSFlexDirection dir = Owner->BaseStyle()->FlexDirection();
      if (dir == fdRow || dir == fdRowReverse)
        LineMaxWidth += maxContent + d;  // items side by side
      else
        LineMaxWidth = std::max(LineMaxWidth, maxContent + d);
    } else {
      LineMinWidth = 0;
      // With a fixed width the content cannot widen the box, so its actual size counts instead of
      // its max-content width.
      const Boolean fixedWidth = e && (e->SizeFlags & szWidthFixed) != 0;
      LineMaxWidth = std::max(LineMaxWidth, fixedWidth ? ABlock->XSize() : maxContent + d);
      LineMaxWidth = std::max(LineMaxWidth, FloatsWidth);
      MaxContentWidth = std::max(MaxContentWidth, LineMaxWidth);
      LineMaxWidth = FloatsWidth = 0;
    }
    return true;
  }
  // Inline content or a floated box.
  if (Has(ABlock, trfTab)) LineMaxWidth = std::max(LineMinWidth, CustomTabStop(ABlock, ABlock, LineMaxWidth));
  // w is what the block adds to the unwrapped line, m what it adds to the piece that cannot be
  // broken.
  Single w, m;
  const TDisplayStyle display = DisplayOfElement(e);
  if (ABlock->IsText() || !IsInlineBoxDisplay(display)) {
    w = ABlock->LogicalWidth;
    // Kept tabs reach the next stop from where the line has got to.
    // (The tab flag first: the class test walks the element's class chain, and most blocks are no tab.)
    if (const TTextElement* t = Has(ABlock, trfTab) ? AsTextElement(e) : nullptr;
        t && (t->WhiteSpace() == wsPre || t->WhiteSpace() == wsPreWrap))
      w = t->TabAdvance(LineMaxWidth, ABlock->Count);
    m = w;
    const TBaseElementStyle* s = StyleOfElement(e);
    const TWhiteSpace ws = ElementWhiteSpace(e);
    // Such text may break between any two characters, so it adds nothing to the minimum. Under
    // nowrap or pre it cannot wrap, and m keeps the full width.
    if (s && (s->CalculatedWordBreak == wbBreakWord || s->CalculatedWordBreak == wbBreakAll) &&
        (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap))
      m = 0;
    // Floats are also summed apart from the line, so that closing the line can compare it with
    // their total. A float counts its max-content width with its inner and outer deltas, and no
    // less than its logical width.
    if (floated)
      FloatsWidth += std::max(ABlock->LogicalWidth, e->MaxContentWidth() + e->InnerDeltaX() + e->OuterDeltaX());
  } else {
    const Single d = e->InnerDeltaX() + e->OuterDeltaX();
    // Here the widths come from the content of the box, and w is held at m or more so that the
    // widest width is never below the narrowest.
    m = e->MinContentWidth() + d;
    w = std::max(m, e->MaxContentWidth() + d);
  }
  LineMaxWidth += w;
  // A float never joins the unbreakable piece of text around it, so the minimum is left alone.
  if (floated) return true;
  const TWhiteSpace ownerWs = ElementWhiteSpace(Owner);
  // Without wrapping every piece adds up: words of 30, 50 and 20 give a minimum of 100, while
  // breaks between them would give 50.
  if (ownerWs == wsNowrap || ownerWs == wsPre) {
    LineMinWidth += m;
  } else {
    // A break may come from either side: this block allows one before it unless the last block
    // forbids it on its right, or the last block allows one after it unless this block forbids it
    // on its left.
    const Boolean opportunity =
        (Has(ABlock, trfBreakBefore) && (!last || !Has(last, trfProhibitRightBreak))) ||
        (!Has(ABlock, trfProhibitLeftBreak) && last && Has(last, trfBreakAfter));
    if (opportunity) {
      // The finished piece is compared and a new one starts with this block. After pieces of 30
      // and 50, a block of 20 leaves MinWidth 50 and LineMinWidth 20.
      MinWidth = std::max(MinWidth, LineMinWidth);
      LineMinWidth = m;
    } else {
      LineMinWidth += m;
    }
  }
  return true;
}

// Closes the line still open after the last AddBlock. Trailing blanks are hidden but stay in the
// chain, and their width is set to 0, so a second call does not take it off twice.
void TFlow::UpdateMinMax() {
  for (THtLineBlock* b = LastBlock; b && b != FirstBlock; b = b->PreviousBlock()) {
    if (Has(b, trfOutofFlow)) continue;
    if (Has(b, trfCollapsible)) {
      LineMinWidth -= b->LogicalWidth;
      LineMaxWidth -= b->LogicalWidth;
      b->Flags.Include(trfHidden);
      b->LogicalWidth = 0;
      continue;
    }
    if (HasAny(b, {trfInlineStart, trfInlineEnd})) continue;
    break;
  }
  MinWidth = std::max(MinWidth, LineMinWidth);
  LineMaxWidth = std::max(LineMaxWidth, FloatsWidth);
  MaxContentWidth = std::max(MaxContentWidth, LineMaxWidth);
  TBaseElementStyle* s = Owner ? Owner->BaseStyle() : nullptr;
  if (!s) return;
  // A declared width caps what the content asks for. A float 200 wide with content of 500 reports
  // a maximum of 200 but keeps its minimum; a replaced element has both capped. An auto width
  // changes nothing.
  const Boolean floatedOwner = s->Float() != fNone;
  const Boolean replaced = Owner->IsReplacedElement();
  if (!floatedOwner && !replaced) return;
  TMeasure width = s->Width();
  if (width.GetAuto()) return;
  const Single px = width.ToPixels();
  if (floatedOwner) MaxContentWidth = std::min(MaxContentWidth, px);
  if (replaced) {
    MinWidth = std::min(MinWidth, px);
    MaxContentWidth = std::min(MaxContentWidth, px);
  }
}

// ---- Lines --------------------------------------------------------------------------------------------------------

THtLineInfo* TFlow::GetLine(Integer Index) {
  if (Index < 0 || Index >= LineCount()) throw Exception(String(u"flow line index out of range"));
  return &Lines[static_cast<size_t>(Index)];
}

// The pointer is good only until NextLine appends a record, which may move the whole vector.
THtLineInfo* TFlow::CurrentLine() {
  assert(Line >= 0 && Line < LineCount());
  return &Lines[static_cast<size_t>(Line)];
}

// Expects the current line's height to be final. From CurY 0, a line of height 20 with a bottom
// margin of 5 puts the next one at 25. A record left from earlier use is taken again before a new
// one is appended.
void TFlow::NextLine() {
  if (Lines.empty()) Lines.resize(1);
  Line = std::clamp(Line, 0, LineCount() - 1);
  const THtLineInfo& cur = Lines[static_cast<size_t>(Line)];
  CurY += cur.Height + cur.BottomMargin;
  ContentHeight = std::max(ContentHeight, CurY);
  // Copied before the append below, since growth of the vector would leave cur pointing at freed
  // memory.
  const THAlign align = cur.Align;
  ++Line;
  if (Line >= LineCount()) Lines.emplace_back();  // amortised growth; indices stay
  THtLineInfo& next = Lines[static_cast<size_t>(Line)];
  next.Y = CurY;
  next.Align = align;
  next.Height = 0;
  if (TBaseElementStyle* s = Owner ? Owner->BaseStyle() : nullptr) {
    // A declared line-height gives the new line a height before it holds anything. It stands until
    // UpdateLineSize counts a block on the line, which overwrites it.
    TMeasure lh = OwnerLineHeight(s);
    if (lh.Flags.Contains(mfNotAuto) && !lh.Flags.Contains(mfInitial))
      next.Height = static_cast<Single>(lh.ToIntPixels());
  }
  CurX = 0;
}

// Finds the direct child on the line that is nearest to x horizontally. A child containing x ends
// the search, and on equal distances the earlier child stays. Null comes back when no child is
// nearer than 10000.
TElement* TFlow::GetLineElement(Integer ALine, Single x) {
  if (!Owner) return nullptr;
  TElement* best = nullptr;
  Single bestDistance = 10000;
  for (Integer i = 0; i < Owner->Count(); ++i) {
    TElement* child = AsElement(Owner->GetNode(i));
    if (!child) continue;
    if (const TBaseElementStyle* s = child->IsText() ? nullptr : child->BaseStyle()) {
      const TElementPosition p = s->Position();
      if (p == epAbsolute || p == epFixed || p == epRunning) continue;
    }
    if (!child->Visible()) continue;
    const Integer start = child->StartLine();
    if (ALine < start || ALine > child->EndLine()) continue;
    const TRectF r = child->Rects(ALine - start);
    const Single distance = x < r.Left ? r.Left - x : x > r.Right ? x - r.Right : 0;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = child;
      if (distance == 0) break;
    }
  }
  return best;
}

// Size gathers the maxima over all blocks of a line, so the caller passes the same one for each
// block and a fresh one for the next line. Returns false, with nothing changed, for a block that
// does not count.
Boolean TFlow::UpdateLineSize(THtLineInfo& ALine, THtLineBlock* Block, THtLineSize& Size) {
  TElement* e = Block->E;
  const Boolean text = Block->IsText();
  // Marks and blanks do not count, except text blanks that keep their width.
  if (HasAny(Block, {trfInlineStart, trfInlineEnd, trfBlank}) && !Has(Block, trfLineBreak)) {
    const TWhiteSpace ws = ElementWhiteSpace(e);
    if (!(text && Has(Block, trfBlank) && (ws == wsNowrap || ws == wsPre || ws == wsPreWrap))) return false;
  }
  // Text under a declared line-height is as tall as that line-height, its half-leading (less than nothing when
  // the font's own spacing is taller) above and below the font's ascent and descent.
  Single lineHeight = Block->LogicalHeight, halfLeading = 0;
  if (text && e)
    if (TBaseElementStyle* s = e->BaseStyle()) {
      TMeasure lh = OwnerLineHeight(s);
      if (lh.Flags.Contains(mfNotAuto) && !lh.Flags.Contains(mfInitial)) {
        // A number without a unit multiplies the font size: 1.5 at 16 px is 24 px. Zero, negative
        // and non-finite results are passed over, and the block keeps its own height.
        const Single px = lh.MUnit() == muNone ? lh.Value() * s->IntFontSize : lh.ToPixels();
        if (px > 0 && std::isfinite(px)) {
          // Text 18 tall under a line-height of 24 gets 3 above and 3 below; under 12 it gets -3
          // on each side, which pulls the line tighter than the font.
          halfLeading = (px - Block->LogicalHeight) / 2;
          lineHeight = px;
        }
      }
    }
  Size.Inner = std::max(Size.Inner, lineHeight);
  if (e) Size.Outer = std::max(Size.Outer, e->CalcHeight());
  // Vertical alignment.
  const Boolean inlineBox = !text && IsInlineLevelBox(DisplayOfElement(e));
  const Single ascent = Block->Ascent + halfLeading;
  const Single descent = Block->Descent() + halfLeading;
  switch (Block->VAlign) {
    case vaBaseLine:
      Size.Ascent = std::max(Size.Ascent, ascent);
      Size.Descent = std::max(Size.Descent, descent);
      if (inlineBox) {
        // Margins go into separate maxima, so they raise MarginHeight but not the line's own
        // height: an ascent of 30 with a top margin of 10 counts 30 for the line and 40 with
        // margins.
        Size.MarginAscent = std::max(Size.MarginAscent, ascent + e->MarginTop);
        Size.MarginDescent = std::max(Size.MarginDescent, descent + e->MarginBottom);
      }
      break;
    case vaSub:
      if (text) {
        Size.Ascent = std::max(Size.Ascent, ascent);
        // The lowered text reaches a quarter of its height further down: 4 more for text 16 tall.
        // Superscript does the same upward.
        Size.Descent = std::max(Size.Descent, descent + Block->LogicalHeight / 4);
      }
      break;
    case vaSuper:
      if (text) {
        Size.Ascent = std::max(Size.Ascent, ascent + Block->LogicalHeight / 4);
        Size.Descent = std::max(Size.Descent, descent);
      }
      break;
    case vaTextTop:
      if (inlineBox) {
        // The box hangs from the parent's text top: the line holds that ascent and the rest below the baseline.
        TElement* parent = AsElement(e->Parent());
        const Single above = parent ? parent->FontAscent() : ascent;
        // With a parent ascent of 12, a box 40 tall asks for 12 above the baseline and 28 below
        // it.
        Size.Ascent = std::max(Size.Ascent, above);
        Size.Descent = std::max(Size.Descent, Block->LogicalHeight - above);
      }
      break;
    case vaBottom:
    case vaTextBottom:
      if (inlineBox) Size.BelowBottom = std::max(Size.BelowBottom, e->MarginBottom);
      break;
    default:
      break;
  }
  // Set again after each counted block, so the height is right whenever the caller stops.
  ALine.Height = Size.InnerHeight();
  if (Owner && !Owner->IsText() && !text && StartsFormattingContext(Owner))
    ContentHeight = std::max(ContentHeight, Size.MarginHeight());
  return true;
}

// Gives each neutral or weak block between First and Last a firm direction, and stops at the
// chain's end if Last is not met. In a left-to-right flow, a blank between two right-to-left words
// becomes right-to-left. Of two blanks between a right-to-left and a left-to-right word, the first
// becomes right-to-left and the second takes the base direction.
void TFlow::ResolveBidi(THtLineBlock* First, THtLineBlock* Last) {
  const TBaseElementStyle* s = Owner ? Owner->BaseStyle() : nullptr;
  const THtTextRunBidi base = s && s->Direction() == cdRTL ? bdRTL : bdLTR;
  THtTextRunBidi strong = base;
  for (THtLineBlock* b = First; b; b = b->NextBlock()) {
    if (b->Bidi == bdLTR || b->Bidi == bdRTL) {
      strong = b->Bidi;
    } else {
      // Judged by the next block's own class, before it is resolved itself; the line's end counts as the base.
      const THtLineBlock* next = b == Last ? nullptr : b->NextBlock();
      const Boolean follows = next && (next->Bidi == bdNeutral || next->Bidi == bdWeakLRT || next->Bidi == strong);
      b->Bidi = follows ? strong : base;
    }
    if (b == Last) break;
  }
}

void TFlow::OffsetLine(Integer Index, Single dx, Single dy) {
  for (THtLineBlock* b = GetLine(Index)->FirstBox; b && b->Line == Index; b = b->NextBlock()) {
    b->Left += dx;
    b->Top += dy;
    // Rectangles move only with blocks that stand for a whole box. An inline box has a start and
    // an end mark, so moving its rectangle at each mark would shift it more than once.
    if (!HasAny(b, {trfText, trfInlineStart, trfInlineEnd}) && b->E) {
      TRectF& r = b->E->OuterRect;
      r.Left += dx;
      r.Right += dx;
      r.Top += dy;
      r.Bottom += dy;
    }
  }
}

void TFlow::ArrangeColumns() {
  if (!Owner || !FirstBlocktoPrint) return;
  TBaseElementStyle* s = Owner->BaseStyle();
  const Integer count = Owner->ColumnCount();
  if (!s || count <= 1) return;
  // The line of the first printed block stays at the top of the first column, so only the lines
  // after it can move.
  const Integer first = FirstBlocktoPrint->Line + 1;
  const Integer lineCount = LineCount();
  if (first < 0 || first >= lineCount) return;
  // The height of one column.
  Single h = Trunc(ContentHeight / static_cast<Single>(count));
  THtDocument* doc = Owner->Document;
  if (doc && doc->Paged && LastBlocktoPrint) {
    // In paged documents the empty space between lines is summed and left out, so that columns are
    // balanced by the height of the lines alone.
    Single g = 0;
    const Integer lastLine = std::min(LastBlocktoPrint->Line, lineCount - 1);
    for (Integer i = std::max(FirstBlocktoPrint->Line, 0); i < lastLine; ++i) {
      const THtLineInfo& a = Lines[static_cast<size_t>(i)];
      const THtLineInfo& b = Lines[static_cast<size_t>(i) + 1];
      g += std::nearbyint(b.Y - a.Y - a.Height);
    }
    h = Trunc((ContentHeight - g) / static_cast<Single>(count));
  }
  // Gap and column width.
  Single gap;
  TMeasure gm = s->ColumnGap();
  if (gm.GetAuto())
    gap = s->IntFontSize;
  else
    gap = gm.ToPixels();
  // A hostile gap leaves a negative width and far shifts; they must still be counts of pixels, not overflows.
  const double limit = static_cast<double>(UnlimitedSize);
  gap = std::isnan(gap) ? 0 : static_cast<Single>(std::clamp(static_cast<double>(gap), -limit, limit));
  // With an inner width of 620, three columns and a gap of 10, this leaves 600, and each column is
  // 200 wide.
  const double gapped = std::nearbyint(static_cast<double>(Owner->InnerWidth) - static_cast<double>(count - 1) * gap);
  const Integer cw = static_cast<Integer>(std::clamp(gapped, -limit, limit)) / count;
  ContentHeight = 0;
  Single shiftX = 0, shiftY = 0;
  Integer c = 0;
  Boolean broke = false;
  // Moves the shifts so that the given line lands at the top of the next column. The first break
  // also fixes h at the real bottom of the line before it, so later columns fill to the same
  // height; no line has been shifted by then, so its Y is still the original.
  const auto newColumn = [&](Integer NextLineIndex, Integer LastLineIndex) {
    shiftY = std::nearbyint(Lines[static_cast<size_t>(NextLineIndex)].Y);
    shiftX += static_cast<Single>(cw) + std::nearbyint(gap);
    if (!broke) {
      const THtLineInfo& l = Lines[static_cast<size_t>(LastLineIndex)];
      h = std::nearbyint(l.Y + l.Height);
      broke = true;
    }
    ++c;
  };
  for (Integer i = first; i < lineCount; ++i) {
    THtLineInfo& line = Lines[static_cast<size_t>(i)];
    if (line.Y - shiftY >= h && c < count - 1 && i > 0) newColumn(i, i - 1);
    ContentHeight = std::max(ContentHeight, line.Y + line.Height - shiftY);
    ContentRect.Bottom = ContentHeight;
    if (shiftY > 0) {
      OffsetLine(i, shiftX, -shiftY);
      line.Y -= shiftY;
      line.LeftOffset = static_cast<Integer>(std::clamp(
          static_cast<double>(line.LeftOffset) + std::trunc(static_cast<double>(shiftX)), -limit, limit));
      if (i + 1 < lineCount) {
        // line.Y was just reduced, so adding shiftY gives its old position back. Any gap before
        // the next line joins the shift, and lines after the first column close up.
        const THtLineInfo& next = Lines[static_cast<size_t>(i) + 1];
        shiftY += std::nearbyint(next.Y - (line.Y + shiftY) - line.Height);
      }
    }
    // A forced column break is looked for only while another column and another line remain.
    if (c < count - 1 && i + 1 < lineCount) {
      Boolean breakAfter = false;
      for (THtLineBlock* b = line.FirstBox; b && b->Line == i; b = b->NextBlock())
        if (b->E && !b->IsText() && b->E->BaseStyle() && b->E->BaseStyle()->BreakAfter() == cbaColumn) {
          breakAfter = true;
          break;
        }
      if (breakAfter) newColumn(i + 1, i);
    }
  }
}

// Turns a finished horizontal layout on its side by swapping Left and Top. Lines at Y 0, 20 and 40
// get Left 0, 20 and 40, or 40, 20 and 0 in vertical-rl, where the first line is at the right. It
// must run once per layout, since a second run would swap the blocks again.
void TFlow::ApplyWritingMode(TCSSWritingMode Mode) {
  if (Mode == wmHorizontalTB || Lines.empty()) return;
  const Single lastY = Lines.back().Y;
  const auto m = [&](Single v) { return Mode == wmVerticalRL ? lastY - v : v; };
  for (Integer i = 0; i < LineCount(); ++i)
    for (THtLineBlock* b = Lines[static_cast<size_t>(i)].FirstBox; b && b->Line == i; b = b->NextBlock()) {
      const Single oldLeft = b->Left;
      const Single oldTop = b->Top;
      b->Left = m(oldTop);
      b->Top = oldLeft;
      TElement* e = b->E;
      // The flag keeps a rectangle from being turned twice when its element is met again. Nothing
      // here clears it.
      if (!e || HasAny(b, {trfText, trfInlineStart, trfInlineEnd}) || e->Flags.Contains(efVMProcessed)) continue;
      TRectF& r = e->OuterRect;
      const Single width = r.Right - r.Left;
      const Single height = r.Bottom - r.Top;
      // Only the corner is mapped; the box keeps its own width and height.
      const Single newLeft = m(r.Top);
      const Single newTop = r.Left;
      r = TRectF{newLeft, newTop, newLeft + width, newTop + height};
      e->Flags.Include(efVMProcessed);
    }
  if (Owner) {
    // Owner takes the swapped sizes before the flow's own are exchanged below.
    Owner->InnerHeight = static_cast<Single>(ContentWidth);
    Owner->InnerWidth = ContentHeight;
  }
  const Single oldWidth = static_cast<Single>(ContentWidth);
  ContentWidth = static_cast<Integer>(std::nearbyint(ContentHeight));
  ContentHeight = oldWidth;
  MinWidth = MaxContentWidth = static_cast<Single>(ContentWidth);
}

// ---- The element's line range, offsets and word walk -----------------------------------------------------------

namespace {

// Starts (and continues) a word: a text block that is no space, blank, line break or hidden block.
Boolean WordBlock(const THtLineBlock* B) {
  // The comparison is with trfText alone, so any one of the other four flags rules the block out.
  THtTextRunFlags mask{trfText, trfHidden, trfLineBreak, trfBlank, trfSpace};
  return (B->Flags * mask) == THtTextRunFlags{trfText};
}

Boolean InlineMark(const THtLineBlock* B) { return HasAny(B, {trfInlineStart, trfInlineEnd}); }

Boolean StartsWithLetter(const String& S) {
  if (S.empty()) return false;
  char32_t c = S[0];
  // A surrogate pair is joined before the test: D835 DC00 becomes 1D400. A lone surrogate is
  // tested as it stands.
  if (IsHighSurrogate(S[0]) && S.size() > 1 && IsLowSurrogate(S[1]))
    c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(S[1]) - 0xDC00);
  return IsUnicodeLetter(c);
}

}  // namespace

bool TElement::CaseInsensitive() {
  // The document is an element too and must take the inherited answer, or it would go on asking
  // itself.
  return Document && Document != this ? Document->CaseInsensitive() : inherited::CaseInsensitive();
}

// Adds the offsets of the parents strictly between this element and its container; neither its own
// rectangle nor the container's is included.
void TElement::AddContainerOffset(Single& X, Single& Y) {
  for (TElement* p = Parent(); p && p != Container; p = p->Parent()) {
    X += p->OuterRect.Left;
    Y += p->OuterRect.Top;
  }
}

Boolean TElement::GetFirstWord(THtWord& W) {
  W.StartBlock = nullptr;
  // A null StartBlock tells the search to begin at the flow's first block.
  return GetNextSiblingWord(W, true);
}

// W is both the last word found and the place to go on from. A word may run through inline marks,
// so text split by a bold part stays one word. On false, W is unchanged, which also ends the
// search when it has a start but no end.
Boolean TElement::GetNextSiblingWord(THtWord& W, Boolean LettersOnly) {
  if (!SelfFlow) return false;
  const auto inWord = [LettersOnly](const THtLineBlock* B) {
    return WordBlock(B) && (!LettersOnly || B->IsLetters());
  };
  THtLineBlock* b = W.StartBlock ? (W.EndBlock ? W.EndBlock->NextBlock() : nullptr) : SelfFlow->FirstBlock;
  while (b && !inWord(b)) b = b->NextBlock();
  if (!b) return false;
  W.StartBlock = W.EndBlock = b;
  while (THtLineBlock* n = W.EndBlock->NextBlock()) {
    if (!inWord(n) && !InlineMark(n)) break;
    W.EndBlock = n;
  }
  while (W.EndBlock != W.StartBlock && InlineMark(W.EndBlock)) W.EndBlock = W.EndBlock->PreviousBlock();
  return true;
}

void TElement::ProcessSpellcheck() {
  // Set before the tests, so the element counts as checked even when the document has no checker
  // or checking is off.
  Flags.Include(efSpellChecked);
  if (!Document || !Document->OnSpellCheck || !Document->SpellChecking) return;
  THtWord w;
  // The own flow's first word: the document's GetFirstWord walks the whole document, whose flows check themselves.
  for (Boolean found = TElement::GetFirstWord(w); found; found = GetNextSiblingWord(w, true)) {
    const String text = w.Text();
    if (!StartsWithLetter(text)) continue;
    const Boolean correct = Document->OnSpellCheck(w.StartBlock->E, text);
    // Marks every text block of the word, as it may span several elements. A correct word also
    // clears a mark left by an earlier check.
    for (THtLineBlock* b = w.StartBlock; b; b = b->NextBlock()) {
      if (b->IsText()) {
        if (correct)
          b->Flags.Exclude(trfSpellIncorrect);
        else
          b->Flags.Include(trfSpellIncorrect);
      }
      if (b == w.EndBlock) break;
    }
  }
}

}  // namespace ht
