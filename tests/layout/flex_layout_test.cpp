// Flexible boxes: sharing free space and overflow along a flex line, wrapping, reverse packing, and whole
// containers laid out from hand-made items (cross alignment, stretching, extra height shared between lines).
#include <gtest/gtest.h>

#include <cmath>

#include "layout/flex_layout.h"

namespace ht {
namespace {

TFlexLineSizes Line(Single MainSize, std::initializer_list<TFlexItemSize> Items) {
  TFlexLineSizes L;
  L.MainSize = MainSize;
  for (const TFlexItemSize& it : Items) L.Add(it);
  return L;
}

TFlexItemSize Item(Single Size, Single Grow = 0, Single Shrink = 1, Single MinSize = 0) {
  TFlexItemSize it;
  it.Size = Size;
  it.Grow = Grow;
  it.Shrink = Shrink;
  it.MinSize = MinSize;
  return it;
}

struct TJustifyCase {
  const char* Name;
  TCSSJustifyContent Justify;
  Single Start, Gap;
};

TEST(FlexLine, JustifyContentSharesTheFreeSpace) {
  // Three items of 20 in 100: 40 free.
  const TJustifyCase cases[] = {
      {"space-around: 10 before, between and after", jcSpaceAround, 10, 10},
      {"space-between", jcSpaceBetween, 0, 20},
      {"center", jcCenter, 20, 0},
      {"flex-end", jcFlexEnd, 40, 0},
      {"flex-start", jcFlexStart, 0, 0},
  };
  for (const TJustifyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlexLineSizes L = Line(100, {Item(20), Item(20), Item(20)});
    L.Distribute(c.Justify);
    L.Resolve();
    EXPECT_FLOAT_EQ(L.Start, c.Start);
    EXPECT_FLOAT_EQ(L.Gap, c.Gap);
    EXPECT_FLOAT_EQ(L.FirstPosition(c.Justify), c.Start);
  }
}

TEST(FlexLine, SpaceDistributionsNeverGoNegative) {
  TFlexLineSizes L = Line(50, {Item(40, 0, 0), Item(40, 0, 0)});
  L.Distribute(jcSpaceAround);
  EXPECT_EQ(L.Start, 0);
  EXPECT_EQ(L.Gap, 0);
  TFlexLineSizes one = Line(50, {Item(20)});
  one.Distribute(jcSpaceBetween);  // one item divides by 1
  EXPECT_FLOAT_EQ(one.Gap, 30);
}

TEST(FlexLine, GrowSharesTheFreeSpaceByFactor) {
  TFlexLineSizes L = Line(100, {Item(30, 1), Item(30, 3)});
  L.Distribute(jcCenter);
  L.Resolve();
  EXPECT_FLOAT_EQ(L.Items[0].Size, 40);
  EXPECT_FLOAT_EQ(L.Items[1].Size, 60);
  EXPECT_FLOAT_EQ(L.Start, 0);  // growing items take the room justify-content would have used
  EXPECT_NEAR(L.Overflow, 0, 1e-4);
}

TEST(FlexLine, ShrinkStopsAtTheMinimumAndPassesTheRestToTheOthers) {
  // 500 in 300: A and B stop at 90, C at 30 in the second round; D takes what they could not.
  TFlexLineSizes L = Line(300, {Item(100, 0, 1, 90), Item(100, 0, 1, 90), Item(100, 0, 1, 30), Item(200, 0, 1, 0)});
  L.Distribute(jcFlexStart);
  L.Resolve();
  EXPECT_FLOAT_EQ(L.Items[0].Size, 90);
  EXPECT_FLOAT_EQ(L.Items[1].Size, 90);
  EXPECT_FLOAT_EQ(L.Items[2].Size, 30);
  EXPECT_NEAR(L.Items[3].Size, 90, 1e-3);
  EXPECT_NEAR(L.Overflow, 0, 1e-3);
  EXPECT_TRUE(L.Items[0].Frozen && L.Items[1].Frozen && L.Items[2].Frozen);
  EXPECT_FALSE(L.Items[3].Frozen);
}

TEST(FlexLine, OverflowIsLeftOnlyWhenEveryItemIsAtItsMinimum) {
  TFlexLineSizes L = Line(100, {Item(100, 0, 1, 80), Item(100, 0, 1, 70)});
  L.Distribute(jcFlexStart);
  L.Resolve();
  EXPECT_FLOAT_EQ(L.Items[0].Size, 80);
  EXPECT_FLOAT_EQ(L.Items[1].Size, 70);
  EXPECT_FLOAT_EQ(L.Overflow, 50);
}

TEST(FlexLine, FixedItemsAndZeroShrinkKeepTheirSize) {
  TFlexItemSize fixed = Item(100);
  fixed.Fixed = true;
  TFlexLineSizes L = Line(150, {fixed, Item(100, 0, 0), Item(100, 0, 2)});
  L.Distribute(jcFlexStart);
  L.Resolve();
  EXPECT_FLOAT_EQ(L.Items[0].Size, 100);
  EXPECT_FLOAT_EQ(L.Items[1].Size, 100);
  EXPECT_FLOAT_EQ(L.Items[2].Size, 0);  // the only shrinking item takes all 150, down to its minimum 0
  EXPECT_FLOAT_EQ(L.Overflow, 50);
}

TEST(FlexLine, PercentBasisItemsFlexFirst) {
  TFlexItemSize pct = Item(50, 1);
  pct.PercentBasis = true;
  TFlexLineSizes L = Line(200, {pct, Item(50, 1)});
  L.Distribute(jcFlexStart);
  L.Resolve();
  // The percent pass grows its item by its share; the pass over all items grows the other one, never the first
  // again: the items fill the line exactly.
  EXPECT_FLOAT_EQ(L.Items[0].Size, 100);
  EXPECT_FLOAT_EQ(L.Items[1].Size, 100);
  EXPECT_NEAR(L.Overflow, 0, 1e-4);
}

TEST(FlexLine, WrapsOnlyBeyondATenthOfAPixelAndNeverAnEmptyLine) {
  TFlexLineSizes L = Line(100, {Item(60)});
  EXPECT_FALSE(L.Wraps(40.05f, fwWrap));
  EXPECT_TRUE(L.Wraps(40.2f, fwWrap));
  EXPECT_TRUE(L.Wraps(40.2f, fwReverse));
  EXPECT_FALSE(L.Wraps(400, fwNowrap));
  TFlexLineSizes empty = Line(100, {});
  EXPECT_FALSE(empty.Wraps(400, fwWrap));
}

TEST(FlexLine, ReverseFlexStartPacksAtTheEnd) {
  TFlexLineSizes L = Line(100, {Item(20, 0, 0), Item(30, 0, 0)});
  L.Reverse = true;
  L.Distribute(jcFlexStart);
  L.Resolve();
  EXPECT_FLOAT_EQ(L.FirstPosition(jcFlexStart), 50);
  // Grown items fill the line: nothing is pushed past its end.
  TFlexLineSizes G = Line(100, {Item(20, 1), Item(30, 1)});
  G.Reverse = true;
  G.Distribute(jcFlexStart);
  G.Resolve();
  EXPECT_NEAR(G.FirstPosition(jcFlexStart), 0, 1e-4);
}

TEST(FlexLine, HugeAndInvalidSizesStayFinite) {
  TFlexLineSizes L = Line(1e30f, {Item(1e38f, 1e30f, 1e30f, -1e38f), Item(std::nanf(""), 1, 1, 0)});
  L.Distribute(jcSpaceAround);
  L.Resolve();
  for (const TFlexItemSize& it : L.Items) EXPECT_TRUE(std::isfinite(it.Size));
  EXPECT_TRUE(std::isfinite(L.Start));
  EXPECT_TRUE(std::isfinite(L.Overflow));
}

}  // namespace
}  // namespace ht
