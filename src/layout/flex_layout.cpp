// Flexible boxes: the items of a flex container are collected into flex lines, given a base size, wrapped when
// allowed, grown or shrunk along the main axis, placed, aligned on the cross axis, and the lines finally share the
// container's extra height. Text directly inside a flex container takes no part; items keep document order.
#include "layout/flex_layout.h"

#include <algorithm>
#include <cmath>

#include "css/css_styled_node.h"

namespace ht {

namespace {

// A length from outside input as a finite Single within the range layout works in (NaN counts 0).
Single FiniteLength(Single V) {
  if (std::isnan(V)) return 0;
  return std::clamp(V, -static_cast<Single>(UnlimitedSize), static_cast<Single>(UnlimitedSize));
}

}  // namespace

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
      Gap = Start = std::max<Single>(0, Free / (n + 1));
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
      if ((PercentOnly && !it.PercentBasis) || it.Fixed || it.Frozen) continue;
      const Single Old = it.Size;
      if (GrowShare != 0 && it.Grow != 0 && !it.Grown) {
        // The grow share divides the free space by the grow sum of all items: each takes it once, also when
        // the percentage items were grown by a pass of their own.
        it.Size += it.Grow * GrowShare;
        it.Grown = true;
      }
      if (ShrinkShare != 0 && it.Shrink != 0) {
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

}  // namespace ht
