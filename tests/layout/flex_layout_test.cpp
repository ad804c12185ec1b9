// Flexible boxes: sharing free space and overflow along a flex line, wrapping, reverse packing, and whole
// containers laid out from hand-made items (cross alignment, stretching, extra height shared between lines).
#include <gtest/gtest.h>

#include <cmath>

#include "layout/flex_layout.h"
#include "layout/flow.h"
#include "layout_fixture.h"
#include "platform/rtl/strings.h"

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
      {"space-around: a whole gap between items, half a gap at the ends", jcSpaceAround, 40.0f / 6, 40.0f / 3},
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


namespace ht {
namespace {

using testing::ById;

class FlexContainer : public ::testing::Test {
 protected:
  std::unique_ptr<THtDocument> Doc;
  TElement* Owner = nullptr;

  // A flex container of Width x Height (0: auto) with Items (style texts), ids i0, i1, ...
  void Make(const String& Style, std::initializer_list<const char16_t*> Items) {
    String html = u"<div id=o style='display:flex;" + Style + u"'>";
    Integer n = 0;
    for (const char16_t* it : Items) html += u"<div id=i" + IntToStr(n++) + u" style='" + it + u"'></div>";
    html += u"</div>";
    Doc = testing::StyledDocument(html);
    Owner = ById(Doc.get(), u"o");
    Owner->CreateSelfFlow();
    for (Integer k = 0; k < n; ++k) {
      TElement* e = Item(k);
      THtLineBlock* b = e->LineBlocks->CreateBlock(e);
      b->Flags.Include(trfBlock);
    }
  }
  TElement* Item(Integer K) { return ById(Doc.get(), u"i" + IntToStr(K)); }
  void Layout(Single Width, Single Height = 0, Cardinal Sizes = 0) {
    Owner->InnerWidth = Width;
    Owner->InnerHeight = Height;
    Owner->SizeFlags = Sizes;
    Owner->BeforeCalcLayout();
    Owner->SelfFlow->CalcLines();
  }
  Single Left(Integer K) { return Item(K)->OuterRect.Left; }
  Single Top(Integer K) { return Item(K)->OuterRect.Top; }
  Single W(Integer K) { return Item(K)->CalcWidth(); }
  Single H(Integer K) { return Item(K)->CalcHeight(); }
};

TEST_F(FlexContainer, SpaceAroundPutsHalfAGapAtTheEnds) {
  Make(u"justify-content:space-around",
       {u"flex-basis:20px;height:10px", u"flex-basis:20px;height:10px", u"flex-basis:20px;height:10px"});
  Layout(120);  // 60 free: 20 between the items, 10 at either end
  EXPECT_FLOAT_EQ(Left(0), 10);
  EXPECT_FLOAT_EQ(Left(1), 50);
  EXPECT_FLOAT_EQ(Left(2), 90);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 1);
  EXPECT_EQ(Owner->SelfFlow->ContentWidth, 120);
}

// An item with a definite width takes it as its basis and grows by its factor like any other.
TEST_F(FlexContainer, AnItemWithADefiniteWidthGrows) {
  Make(u"", {u"width:40px;flex-grow:1;height:10px", u"flex-basis:20px;flex-grow:1;height:10px"});
  Layout(200);  // 140 free, 70 each
  EXPECT_FLOAT_EQ(W(0), 110);
  EXPECT_FLOAT_EQ(W(1), 90);
  EXPECT_FLOAT_EQ(Left(1), 110);
}

TEST_F(FlexContainer, NoWrapShrinksItemsButNeverBelowTheirMinimum) {
  Make(u"", {u"flex-basis:60px;min-width:50px;height:10px", u"flex-basis:60px;height:10px",
             u"flex-basis:60px;height:10px"});
  Layout(100);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 1);
  EXPECT_NEAR(W(0), 50, 1e-3);
  EXPECT_NEAR(W(1), 25, 1e-3);
  EXPECT_NEAR(W(2), 25, 1e-3);
  EXPECT_NEAR(Left(2), 75, 1e-3);
}

TEST_F(FlexContainer, WrapStartsANewLineOnlyBeyondATenthOfAPixel) {
  Make(u"flex-wrap:wrap", {u"flex-basis:50px;height:10px", u"flex-basis:50.05px;height:10px"});
  Layout(100);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 1);
  Make(u"flex-wrap:wrap", {u"flex-basis:50px;height:10px", u"flex-basis:50.2px;height:10px"});
  Layout(100);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 2);
  EXPECT_FLOAT_EQ(Left(1), 0);
  EXPECT_FLOAT_EQ(Top(1), 10);
  // A line always takes at least one item, however wide.
  Make(u"flex-wrap:wrap", {u"flex-basis:500px;height:10px"});
  Layout(100);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 1);
}

TEST_F(FlexContainer, RowReversePacksAtTheEnd) {
  Make(u"flex-direction:row-reverse", {u"flex-basis:20px;height:10px", u"flex-basis:30px;height:10px"});
  Layout(100);
  EXPECT_FLOAT_EQ(Left(1), 50);
  EXPECT_FLOAT_EQ(Left(0), 80);
}

TEST_F(FlexContainer, CrossAlignmentOfRowItems) {
  Make(u"align-items:flex-start", {u"flex-basis:20px;height:10px;align-self:flex-end", u"flex-basis:20px;height:30px",
                                   u"flex-basis:20px;height:10px;align-self:center", u"flex-basis:20px;height:5px"});
  Layout(100);
  EXPECT_FLOAT_EQ(Top(0), 20);
  EXPECT_FLOAT_EQ(Top(2), 10);
  EXPECT_FLOAT_EQ(Top(3), 0);
  EXPECT_FLOAT_EQ(H(3), 5);
  // The default (normal) and stretch make an item as tall as its line.
  Make(u"", {u"flex-basis:20px;height:30px", u"flex-basis:20px"});
  Layout(100);
  EXPECT_FLOAT_EQ(H(1), 30);
  EXPECT_EQ(Owner->SelfFlow->Lines[0].Align, thCenter);
}

TEST_F(FlexContainer, ExtraHeightIsSharedBetweenLines) {
  Make(u"flex-wrap:wrap;align-items:flex-start", {u"flex-basis:60px;height:10px", u"flex-basis:60px;height:10px"});
  Layout(100, 100, szWidthKnown | szWidthFixed | szHeightKnown | szHeightFixed);
  TFlow* f = Owner->SelfFlow.get();
  ASSERT_EQ(f->LineCount(), 2);
  EXPECT_FLOAT_EQ(f->Lines[0].Height, 50);
  EXPECT_FLOAT_EQ(f->Lines[1].Y, 50);
  EXPECT_FLOAT_EQ(Top(1), 50);
  EXPECT_FLOAT_EQ(f->ContentHeight, 100);
}

TEST_F(FlexContainer, AContainerWithoutItemsHasNoLinesAndNoContent) {
  Make(u"", {});
  Owner->SelfFlow->ContentWidth = 99;
  Owner->SelfFlow->ContentHeight = 99;
  Layout(100);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 0);
  EXPECT_EQ(Owner->SelfFlow->ContentWidth, 0);
  EXPECT_EQ(Owner->SelfFlow->ContentHeight, 0);
  // Only an absolutely positioned child: no item either.
  Make(u"", {u"position:absolute;width:10px;height:10px"});
  Owner->SelfFlow->ContentHeight = 99;
  Layout(100);
  EXPECT_EQ(Owner->SelfFlow->LineCount(), 0);
  EXPECT_EQ(Owner->SelfFlow->ContentHeight, 0);
}

TEST_F(FlexContainer, ColumnDirectionStacksItems) {
  Make(u"flex-direction:column", {u"height:20px;width:30px", u"height:10px;width:50px"});
  Layout(100);
  EXPECT_FLOAT_EQ(Top(0), 0);
  EXPECT_FLOAT_EQ(Top(1), 20);
  EXPECT_FLOAT_EQ(Owner->SelfFlow->ContentHeight, 30);
}

}  // namespace
}  // namespace ht
