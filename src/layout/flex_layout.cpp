// Flexible boxes: the items of a flex container are collected into flex lines, given a base size, wrapped when
// allowed, grown or shrunk along the main axis, placed, aligned on the cross axis, and the lines finally share the
// container's extra height. Text directly inside a flex container takes no part; items keep document order.
#include "layout/flex_layout.h"

#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

// ---- The arithmetic of one line -------------------------------------------------------------------------------

void TFlexLineSizes::Add(const TFlexItemSize& Item) {
  TFlexItemSize it = Item;
  it.Size = FiniteLength(it.Size);
  it.MinSize = FiniteLength(it.MinSize);
  it.Grow = std::max<Single>(0, FiniteLength(it.Grow));
  it.Shrink = std::max<Single>(0, FiniteLength(it.Shrink));
  GrowSum += it.Grow;
  ShrinkSum += it.Shrink;
  Total += it.Size;
  Items.push_back(it);
}

void TFlexLineSizes::Distribute(TCSSJustifyContent Justify) {
  MainSize = FiniteLength(MainSize);
  const Single Free = MainSize - Total;
  const auto n = static_cast<Single>(Items.size());
  Start = Gap = 0;
  switch (Justify) {
    case jcFlexEnd:
      Start = Free;
      break;
    case jcCenter:
      Start = std::max<Single>(0, Free / 2);
      break;
    case jcSpaceBetween:
      Gap = std::max<Single>(0, Free / (Items.size() < 2 ? 1 : n - 1));
      break;
    case jcSpaceAround:
      // Each item has half a gap on either side: a whole gap between two items, half a gap at the ends.
      Gap = std::max<Single>(0, Free / n);
      Start = Gap / 2;
      break;
    default:
      break;
  }
  GrowShare = ShrinkShare = 0;
  if (GrowSum > 0 && MainSize > Total) {
    GrowShare = Free / GrowSum;
    Start = Gap = 0;
  }
  if (ShrinkSum > 0 && Total > MainSize) {
    ShrinkShare = (Total - MainSize) / ShrinkSum;
    Start = Gap = 0;
  }
  Overflow = Total - MainSize;
}

void TFlexLineSizes::FlexResolve(Boolean PercentOnly) {
  const size_t n = Items.size();
  // Every round that does not end the loop freezes at least one more item (otherwise the unfrozen items take the
  // whole overflow and it is gone), so n + 1 rounds always suffice; the cap only guards against rounding noise.
  for (size_t round = 0; round <= n + 1; ++round) {
    const Single Before = Overflow;
    for (size_t k = 0; k < n; ++k) {
      TFlexItemSize& it = Items[Reverse ? n - 1 - k : k];
      if ((PercentOnly && !it.PercentBasis) || it.Frozen) continue;
      const Single Old = it.Size;
      // A definite width is the item's basis: it still grows by its factor, but never shrinks below it.
      if (GrowShare != 0 && it.Grow != 0 && !it.Grown) {
        // The grow share divides the free space by the grow sum of all items: each takes it once, also when
        // the percentage items were grown by a pass of their own.
        it.Size += it.Grow * GrowShare;
        it.Grown = true;
      }
      if (ShrinkShare != 0 && it.Shrink != 0 && !it.Fixed) {
        it.Size -= ShrinkShare * it.Shrink;
        if (it.Size < it.MinSize) {
          // Clamped at its minimum: the item leaves the shrink sum once and for all, so that the next round
          // shares the overflow it could not take among the other items.
          it.Size = it.MinSize;
          it.Frozen = true;
          ShrinkSum = std::max<Single>(0, ShrinkSum - it.Shrink);
        }
      }
      Overflow -= Old - it.Size;
    }
    if (!(Overflow < Before)) break;
    GrowShare = 0;
    ShrinkShare = ShrinkSum > 0 ? std::max<Single>(0, Overflow / ShrinkSum) : 0;
    if (!(Overflow > 0) || ShrinkShare == 0) break;
  }
}

void TFlexLineSizes::Resolve() {
  FlexResolve(true);
  if (Overflow != 0) FlexResolve(false);
}

Single TFlexLineSizes::FirstPosition(TCSSJustifyContent Justify) const {
  // The resolved sizes add up to MainSize + Overflow: packing them at the end starts at -Overflow, which is
  // MainSize - Total when nothing flexed, and 0 when grown items fill the line.
  if (Justify == jcFlexStart && Reverse) return -Overflow;
  return Start;
}


// ---- Flex containers ------------------------------------------------------------------------------------------

namespace {

struct TPlacedItem {
  TElement* E;
  Integer Line;
};

// The item's own align-self when it declares one, else the container's align-items.
TCSSAlignItems ItemAlign(TElement* E, TCSSAlignItems ContainerAlign) {
  TBaseElementStyle* s = E->Style();
  return s && s->OwnProp(cspAlignSelf) ? s->AlignSelf() : ContainerAlign;
}

// Moves an item's outer rectangle to Top, keeping its height.
void MoveTop(TElement* E, Single Top) { E->OffsetRects(0, Top - E->OuterRect.Top); }

// Cross alignment of an item of a row line whose top is Y and height H. True when the item was stretched.
Boolean AlignInRow(TElement* E, TCSSAlignItems Align, Single Y, Single H, Boolean MoveStretched) {
  Boolean Stretched = false;
  switch (Align) {
    case aiFlexStart:
      MoveTop(E, Y);
      break;
    case aiFlexEnd:
      MoveTop(E, Y + H - E->CalcHeight());
      break;
    case aiCenter:
      MoveTop(E, Y + (H - E->CalcHeight()) / 2);
      break;
    case aiNormal:
    case aiStretch:
      if (MoveStretched) MoveTop(E, Y);
      E->OuterRect.Bottom = E->OuterRect.Top + H;
      E->CalcRects();
      E->CalcContentLayout(false, false);
      Stretched = true;
      break;
    default:
      break;
  }
  E->CalcRects();
  if (THtLineBlock* b = E->FirstRun()) {
    b->Top = E->OuterRect.Top;
    b->LogicalHeight = E->CalcHeight();
  }
  return Stretched;
}

// Cross alignment of an item of a column at X whose width is W. True when the item was stretched.
Boolean AlignInColumn(TElement* E, TCSSAlignItems Align, Single X, Single W) {
  Boolean Stretched = false;
  const Single w = E->CalcWidth();
  auto MoveLeft = [E](Single Left) { E->OffsetRects(Left - E->OuterRect.Left, 0); };
  switch (Align) {
    case aiFlexStart:
      MoveLeft(X);
      break;
    case aiFlexEnd:
      MoveLeft(X + W - w);
      break;
    case aiCenter:
      MoveLeft(X + (W - w) / 2);
      break;
    case aiNormal:
    case aiStretch:
      if ((E->SizeFlags & (szWidthFixed | szWidthKnown)) == 0) {
        E->OuterRect.Right = E->OuterRect.Left + W;
        Stretched = true;
      }
      break;
    default:
      break;
  }
  E->CalcRects();
  if (THtLineBlock* b = E->FirstRun()) {
    b->Left = E->OuterRect.Left;
    b->LogicalWidth = E->CalcWidth();
  }
  return Stretched;
}

}  // namespace

Boolean TFlow::CalcFlexLines() {
  TElement* O = Owner;
  Lines.assign(1, THtLineInfo());
  Line = 0;
  if (!O || !O->Style()) return true;
  TBaseElementStyle* S = O->Style();
  const TCSSFlexDirection Dir = S->FlexDirection();
  const Boolean Row = Dir == fdRow || Dir == fdRowReverse;
  const Boolean Reverse = Dir == fdRowReverse || Dir == fdColumnReverse;
  const TCSSFlexWrap Wrap = S->FlexWrap();
  const TCSSJustifyContent Justify = S->JustifyContent();
  const TCSSAlignItems ContainerAlign = S->AlignItems();
  const Boolean HeightDefinite = (O->SizeFlags & szHeightKnown) != 0;
  const Boolean OwnerWidthFixed = (O->SizeFlags & szWidthFixed) != 0;

  Single MainSize;
  if (Row) {
    MainSize = O->InnerWidth;
    if (O->IsFlexItem()) MainSize = std::max(MainSize, O->MinContentWidth());
  } else {
    MainSize = HeightDefinite ? O->InnerHeight : static_cast<Single>(O->MaxHeight());
  }

  TElementList* Children = O->Elements();
  const Integer n = Children ? Children->Count() : 0;
  std::vector<TPlacedItem> Placed;
  std::vector<TElement*> Items;
  Integer Stretched = 0;
  Single ColumnX = 0;
  Single P = 0;  // the main position after the last item placed
  Integer i = 0;
  while (i < n) {
    THtLineInfo& L = Lines[static_cast<size_t>(Line)];
    L.Align = thLeft;
    TFlexLineSizes Sizes;
    Sizes.Reverse = Reverse;
    Sizes.MainSize = MainSize;
    Items.clear();
    // Collect the items of this line.
    for (; i < n; ++i) {
      TElement* C = Children->GetElement(i);
      if (!C || !C->Style()) continue;
      if (!C->IsFlexItem()) {
        const TElementPosition pos = C->Style()->Position();
        if ((pos == epAbsolute || pos == epFixed) && C->Style()->Display() != dsNone) C->CalcLayout();
        continue;
      }
      C->InnerWidth = 0;
      C->CalcLayout();
      C->SizeFlags &= ~szWidthFixed;
      TBaseElementStyle* cs = C->Style();
      TFlexItemSize it;
      TMeasure Basis = cs->FlexBasis();
      const Single b = Basis.GetAuto() ? 0 : Basis.ToPixels();
      if (b != 0) {
        it.Size = std::max(b, C->MinContentWidth()) + C->OuterDeltaX();
        it.PercentBasis = Basis.MUnit() == muPercent;
      } else {
        it.Size = Row ? C->CalcWidth() : C->CalcHeight();
      }
      if (Sizes.Wraps(it.Size, Wrap)) break;
      it.Grow = cs->FlexGrow();
      it.Shrink = cs->FlexShrink();
      it.MinSize = Row ? std::max(static_cast<Single>(C->MinWidth()), C->MinContentWidth()) + C->OuterDeltaX() +
                             C->InnerDeltaX()
                       : std::max(static_cast<Single>(C->MinHeight()), C->ContentHeight) + C->OuterDeltaY() +
                             C->InnerDeltaY();
      it.Fixed = (C->SizeFlags & szWidthFixed) != 0 || ((C->SizeFlags & szWidthKnown) != 0 && OwnerWidthFixed);
      Sizes.Add(it);
      Items.push_back(C);
    }
    // Only non-items were left (say, absolutely positioned children at the end): no line for them.
    if (Items.empty()) break;
    if (!Row && !HeightDefinite) Sizes.MainSize = std::max(Sizes.Total, O->InnerHeight);
    Sizes.Distribute(Justify);
    Sizes.Resolve();

    const size_t m = Items.size();
    P = Sizes.FirstPosition(Justify);
    Single ColumnWidth = 0;
    Boolean Marked = false;
    for (size_t k = 0; k < m; ++k) {
      const size_t idx = Reverse ? m - 1 - k : k;
      TElement* E = Items[idx];
      const Single size = Sizes.Items[idx].Size;
      THtLineBlock* B = E->FirstRun();
      if (k == 0) L.FirstBox = B;
      if (B) B->Line = Line;
      if (Row) {
        const Single h = E->CalcHeight();
        E->OuterRect = TRectF{P, CurY, P + size, CurY + h};
        if (B) B->Top = E->OuterRect.Top;
        E->CalcRects();
        if (B) B->SetX(P);
        E->CalcBlockSizes();
        // A grown item keeps its flexed width over the width its style gives (its basis).
        if (Sizes.Items[idx].Grown && E->CalcWidth() != size) {
          E->OuterRect.Right = E->OuterRect.Left + size;
          E->CalcRects();
        }
        E->CalcContentLayout(false, true);
        L.Height = std::max(L.Height, E->CalcHeight());
      } else {
        const Single w = E->CalcWidth();
        E->OuterRect = TRectF{ColumnX, P, ColumnX + w, P + size};
        if (B) {
          B->Left = E->OuterRect.Left;
          B->LogicalHeight = E->CalcHeight();
        }
        E->CalcRects();
        if (B) B->Top = P;
        E->CalcContentLayout(false, false);
        L.Height = std::max(L.Height, E->CalcHeight());
        ColumnWidth = std::max(ColumnWidth, E->CalcWidth());
      }
      P += size + Sizes.Gap;
      Placed.push_back({E, Line});
    }
    // Cross alignment.
    for (size_t k = 0; k < m; ++k) {
      TElement* E = Items[Reverse ? m - 1 - k : k];
      const TCSSAlignItems A = ItemAlign(E, ContainerAlign);
      if (Row ? AlignInRow(E, A, CurY, L.Height, false) : AlignInColumn(E, A, ColumnX, ColumnWidth)) Marked = true;
    }
    if (Marked) L.Align = thCenter;
    if (Row || Marked) ++Stretched;
    NextLine();
    if (!Row) ColumnX += ColumnWidth;
  }

  if (Placed.empty()) {
    // A container without items has no lines and no content; sizes of an earlier pass must not survive.
    Lines.clear();
    Line = 0;
    ContentWidth = 0;
    ContentHeight = 0;
    return true;
  }
  // The line NextLine opened after the last one holds nothing.
  Lines.pop_back();
  Line = std::max(0, Line - 1);

  // Lines of a row container share the container's extra height.
  if (Row && (O->SizeFlags & szWidthKnown) != 0 && O->InnerHeight > ContentHeight && Stretched > 0) {
    const Single Extra = (O->InnerHeight - ContentHeight) / static_cast<Single>(Stretched);
    CurY = 0;
    for (THtLineInfo& L : Lines) {
      L.Y = CurY;
      L.Height += Extra;
      CurY += L.Height;
    }
    for (const TPlacedItem& it : Placed) {
      if (it.Line < 0 || it.Line >= LineCount()) continue;
      const THtLineInfo& L = Lines[static_cast<size_t>(it.Line)];
      AlignInRow(it.E, ItemAlign(it.E, ContainerAlign), L.Y, L.Height, true);
      it.E->CalcContentLayout(false, false);
    }
  }

  if (Row) {
    ContentWidth = RoundPx(MainSize);
    ContentHeight = CurY;
  } else {
    ContentHeight = P;
    TMeasure W = S->Width();
    ContentWidth = W.GetAuto() ? 0 : W.ToIntPixels();
  }
  return true;
}

void TElement::CalcBlockSizes() {
  const Single dx = InnerDeltaX() + OuterDeltaX();
  const Single dy = InnerDeltaY() + OuterDeltaY();
  TBaseElementStyle* s = Style();
  CalcBoxSize(dx, dy, static_cast<Single>(MinWidth()), static_cast<Single>(MaxWidth()));
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if ((d == dsInlineBlock || d == dsInlineFlex) && (SizeFlags & szWidthKnown) == 0) InnerWidth = MaxContentWidth();
  OuterRect.Right = OuterRect.Left + InnerWidth + dx;
  if (d == dsInline) return;
  TElementList* L = Elements();
  for (Integer k = 0, n = L ? L->Count() : 0; k < n; ++k) {
    TElement* C = L->GetElement(k);
    if (!C || C->IsTextNode() || !C->Style()) continue;
    const TDisplayStyle cd = C->Style()->Display();
    if (C->IsReplacedElement() || cd == dsBlock || cd == dsTable || cd == dsTableRow || cd == dsTableRowGroup ||
        cd == dsListItem || cd == dsFlex)
      C->CalcBlockSizes();
  }
}

}  // namespace ht
