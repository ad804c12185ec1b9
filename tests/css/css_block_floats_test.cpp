/*
 * Checks how the floats beside a block are kept as bands, vertical ranges with a width, and how
 * boxes find room next to them. The first tests drive one side alone: Add builds the sorted list,
 * and the queries are compared with fixed numbers, with plain loops over random bands, and with a
 * limit on the bands read. The next ones use a block's map, which combines its left and right
 * sides. The last sets rectangles by hand in a small document and follows a float up to the
 * container and back down.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// Leaves out the owning element, so the comparisons say nothing about who owns a band. Equality is
// exact, which suits the whole numbers used in the tables.
struct Band {
  Single top, bottom, width;
  bool operator==(const Band&) const = default;
};

std::vector<Band> Bands(const TBlockSide& S) {
  std::vector<Band> r;
  for (const TBlockSideRec& b : S.Recs) r.push_back({b.Top, b.Bottom, b.Width});
  return r;
}

// GoogleTest finds this by argument-dependent lookup and prints readable numbers when a comparison
// fails.
void PrintTo(const Band& b, std::ostream* os) { *os << "(" << b.top << ", " << b.bottom << ", " << b.width << ")"; }

TEST(FloatBands, AddMergesInsertsAndCovers) {
  struct Case {
    const char* name;
    std::vector<Band> start;
    Band added;
    std::vector<Band> result;
  };
  // Where bands overlap, the added one wins even if it is narrower: 0 to 100 at width 50 replaces
  // bands of 80 and 90. The exception is an identical range, which keeps the greater width. In the
  // last case, 5 to 25 cuts the first band to 0 to 5, swallows the second and moves the top of the
  // third to 25.
  const Case cases[] = {
      {"a lower float splits the band it overlaps", {{0, 100, 200}}, {50, 150, 350}, {{0, 50, 200}, {50, 150, 350}}},
      {"a band above all goes in front", {{40, 60, 100}}, {10, 20, 30}, {{10, 20, 30}, {40, 60, 100}}},
      {"a band covering all replaces them", {{10, 20, 80}, {30, 40, 90}}, {0, 100, 50}, {{0, 100, 50}}},
      {"the same band keeps the greater width", {{10, 20, 80}}, {10, 20, 60}, {{10, 20, 80}}},
      {"a band below all is appended", {{10, 20, 80}}, {30, 40, 10}, {{10, 20, 80}, {30, 40, 10}}},
      {"a band in a gap goes between", {{0, 10, 5}, {30, 40, 5}}, {15, 20, 7}, {{0, 10, 5}, {15, 20, 7}, {30, 40, 5}}},
      {"a band inside one splits it in three", {{0, 100, 50}}, {40, 60, 90}, {{0, 40, 50}, {40, 60, 90}, {60, 100, 50}}},
      {"a band reaching into the next moves its top", {{0, 10, 5}, {10, 30, 6}}, {5, 20, 9}, {{0, 5, 5}, {5, 20, 9}, {20, 30, 6}}},
      {"negative tops start at 0", {}, {-10, 20, 5}, {{0, 20, 5}}},
      {"no width adds nothing", {{0, 10, 5}}, {0, 50, 0}, {{0, 10, 5}}},
      {"no height adds nothing", {{0, 10, 5}}, {30, 20, 9}, {{0, 10, 5}}},
      {"wholly above the block adds nothing", {{0, 10, 5}}, {-30, -20, 9}, {{0, 10, 5}}},
      {"a band covering some and reaching into the next moves its top",
       {{0, 10, 1}, {10, 20, 2}, {20, 30, 3}},
       {5, 25, 9},
       {{0, 5, 1}, {5, 25, 9}, {25, 30, 3}}},
  };
  for (const Case& k : cases) {
    TBlockSide side;
    // The starting bands go straight into Recs so that a single Add is under test. They must
    // therefore be written sorted and without overlap.
    for (const Band& b : k.start) side.Recs.push_back({b.top, b.bottom, b.width, nullptr});
    side.Add(k.added.top, k.added.bottom, k.added.width, nullptr);
    EXPECT_EQ(Bands(side), k.result) << k.name;
  }
}

TEST(FloatBands, QueriesIgnoreContactsBelowOnePixel) {
  TBlockSide side;
  side.Add(0, 100, 40, nullptr);
  side.Add(110, 130, 60, nullptr);
  // A query from 99.5 overlaps the first band by half a pixel, so its 40 is ignored and the band
  // at 110 supplies 60. With the end at 105 neither band counts.
  EXPECT_FLOAT_EQ(side.MaxWidthInBand(99.5f, 120), 60);
  EXPECT_FLOAT_EQ(side.MaxWidthInBand(99.5f, 105), 0);
  EXPECT_FLOAT_EQ(side.MaxWidthInBand(0, 10.5f), 40);
  TBlockSide later;
  later.Add(10, 20, 5, nullptr);
  EXPECT_FLOAT_EQ(later.MaxWidthInBand(0, 10.5f), 0);
  EXPECT_FLOAT_EQ(side.ClearTop(), 130);
  Single w = 0, b = 0;
  // The result is the widest band and its bottom. Here that is also the last band.
  side.LowestFloat(w, b);
  EXPECT_FLOAT_EQ(w, 60);
  EXPECT_FLOAT_EQ(b, 130);
  TBlockSide copy;
  // Widths shrink by 10 and positions move up by 105: 110 to 130 at 60 becomes 5 to 25 at 50. The
  // first band would end at -5, above the new block, and is dropped.
  copy.CopyFrom(side, 10, 105);
  EXPECT_EQ(Bands(copy), (std::vector<Band>{{5, 25, 50}}));
}

TEST(FloatBands, FitOnOneSide) {
  TBlockSide side;
  side.Add(0, 100, 80, nullptr);
  // Starts at -1 so that the 80 checked below must have been written by the call. The box 100 wide
  // leaves 200 of 300 pixels and the float needs 80, so it stays at 10; at 250 just 50 are left
  // and it moves to 100.
  Single extent = -1;
  EXPECT_FLOAT_EQ(side.FitOnSide(300, 10, 20, 300, nullptr, extent), 100);  // as wide as the block: below
  EXPECT_FLOAT_EQ(side.FitOnSide(100, 10, 20, 300, nullptr, extent), 10);   // fits beside
  EXPECT_FLOAT_EQ(extent, 80);
  EXPECT_FLOAT_EQ(side.FitOnSide(250, 10, 20, 300, nullptr, extent), 100);  // too wide beside it
  EXPECT_FLOAT_EQ(side.FitOnSide(250, 150, 20, 300, nullptr, extent), 150);
}

// The queries read every band here, as plainly as they can be written; the side's own must agree.
Single PlainMaxWidth(const TBlockSide& S, Single Y1, Single Y2) {
  Single r = 0;
  // A band counts if its top lies in the range more than a pixel before the range's end, or if the
  // range starts inside the band more than a pixel before its bottom.
  for (const TBlockSideRec& b : S.Recs)
    if ((Y1 <= b.Top && b.Top < Y2 - 1) || (b.Top <= Y1 && Y1 < b.Bottom - 1)) r = std::max(r, b.Width);
  return r;
}

std::pair<Single, Single> PlainLowest(const TBlockSide& S) {
  Single w = 0, bottom = 0;
  for (const TBlockSideRec& b : S.Recs)
    if (b.Width >= w) {
      w = b.Width;
      bottom = b.Bottom;
    }
  return {w, bottom};
}

Single PlainFitOnSide(const TBlockSide& S, Single W, Single Y, Single H, Single Avail, TStyledHTMLNode* E,
                      Single& Extent) {
  Extent = 0;
  const auto& r = S.Recs;
  if (r.empty() || Y >= r.back().Bottom) return Y;
  if (W >= Avail) return std::max(Y, r.back().Bottom);
  for (const TBlockSideRec& b : r) {
    // A box meeting its own band stays at the height reached so far, and Extent keeps what the
    // previous steps left in it.
    if (E && b.Element == E) return Y;
    if (b.Bottom <= Y) continue;
    // The bands are sorted, so one starting below the box means nothing further down can be in its
    // way. A box with height may touch the band's top; one of zero height at that very position
    // still meets it.
    if (b.Top > Y + H || (b.Top == Y + H && H > 0)) {
      Extent = 0;
      return Y;
    }
    if (Y + H >= b.Bottom && Avail - W >= b.Width) {
      Extent = b.Width;
      return Y;
    }
    // The widest band over the box's whole height decides. If it leaves too little room, the box
    // drops to this band's bottom and the next band is tried.
    Extent = PlainMaxWidth(S, Y, Y + H);
    if (Avail - W >= Extent) return Y;
    Y = b.Bottom;
  }
  Extent = 0;
  return Y;
}

TEST(FloatBands, QueriesAgreeWithReadingEveryBand) {
  // The fixed seed gives the same bands on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Yields multiples of one half, which a Single holds exactly, so results can be compared without
  // a tolerance.
  auto coord = [&](int range) { return static_cast<Single>(static_cast<int>(rng() % range)) / 2; };
  for (int round = 0; round < 40; ++round) {
    TBlockSide side;
    std::vector<TStyledHTMLNode*> owners;
    for (int k = 0; k < 60; ++k) {
      // Made-up addresses that serve as identities: eight distinct non-null values. Nothing may
      // dereference them, so Add and FitOnSide can do no more than compare the element.
      auto* e = reinterpret_cast<TStyledHTMLNode*>(static_cast<uintptr_t>(0x1000 + 16 * (rng() % 8)));
      const Single top = coord(400) - 20;
      // Tops run from -20 to 179.5 and heights from -5 to 24.5, so some bands start above the
      // block and some have no height and must be ignored.
      side.Add(top, top + coord(60) - 5, coord(200), e);
      owners.push_back(e);
      // The order the queries rely on: bands have a positive height, are sorted, and may touch but
      // not overlap.
      for (size_t b = 1; b < side.Recs.size(); ++b) {
        ASSERT_LT(side.Recs[b - 1].Top, side.Recs[b - 1].Bottom);
        ASSERT_LE(side.Recs[b - 1].Bottom, side.Recs[b].Top) << "bands overlap";
      }
      for (int q = 0; q < 6; ++q) {
        const Single y = coord(440) - 20, h = coord(40);
        ASSERT_EQ(side.MaxWidthInBand(y, y + h), PlainMaxWidth(side, y, y + h));
      }
      Single w = 0, bottom = 0;
      side.LowestFloat(w, bottom);
      ASSERT_EQ(std::make_pair(w, bottom), PlainLowest(side));
      // A box owning bands stops at the first; one owning none goes below those in its way.
      const Single by = coord(400), h = coord(30), bw = coord(300);
      // The chosen owner may have no band left, since its own may have been ignored or covered by
      // a later one. Both searches must cope with that.
      TStyledHTMLNode* box = rng() % 2 ? owners[rng() % owners.size()] : nullptr;
      Single extent = 0, plainExtent = 0;
      // Box widths stay at or below 149.5, under the available 150, so this loop doesn't reach the
      // case of a box as wide as the block.
      const Single fit = side.FitOnSide(bw, by, h, 150, box, extent);
      ASSERT_EQ(fit, PlainFitOnSide(side, bw, by, h, 150, box, plainExtent));
      ASSERT_EQ(extent, plainExtent);
    }
  }
}

// Stacked floats, each placed under the last, with the lines beside them: the bands read grow with the floats,
// not with their square.
TEST(FloatBands, PlacingFloatsAndLinesReadsFewBandsEach) {
  for (const int n : {1000, 8000}) {
    TBlockSide side;
    Single extent = 0, w = 0, bottom = 0;
    for (int k = 0; k < n; ++k) {
      const Single y = side.FitOnSide(3, 0, 3, 300, nullptr, extent);
      side.LowestFloat(w, bottom);
      // FitOnSide keeps finding room beside the first float at 0, so ClearTop does the stacking:
      // float k ends up at 3 * k.
      const Single top = std::max(y, side.ClearTop());
      side.Add(top, top + 3, 3 + (k % 2), nullptr);
      (void)side.MaxWidthInBand(static_cast<Single>(3 * k), static_cast<Single>(3 * k + 16));
    }
    ASSERT_EQ(side.Recs.size(), static_cast<size_t>(n));
    // The side is new for each size, so Visits sums up one run. The limit grows with n, 12000
    // reads for 1000 floats and 96000 for 8000; rescanning the list for each float would go far
    // beyond it.
    EXPECT_LT(side.Visits, static_cast<size_t>(12 * n)) << n << " floats";
  }
}

// A block of a given inner width that owns a float map.
class FloatMapTest : public ::testing::Test {
 protected:
  // No layout runs here, so the inner width is set by hand. block points into the node held by
  // owner and is valid as long as that is.
  void SetUp() override {
    owner = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"div");
    block = AsStyledNode(owner.get());
    block->InnerWidth = 300;
  }
  std::unique_ptr<THtmlNode> owner;
  TStyledHTMLNode* block = nullptr;
};

TEST_F(FloatMapTest, FitTopLimits) {
  TBlockFloats& map = block->FloatMap();
  Single l = 0, r = 0;
  EXPECT_FLOAT_EQ(map.FitTop(100, 7, 10, nullptr, l, r, false, false), 7);  // no floats
  map.Left.Add(0, 50, 120, nullptr);
  map.Right.Add(0, 80, 120, nullptr);
  // Wider than the block: below every float that meets its band.
  EXPECT_FLOAT_EQ(map.FitTop(400, 0, 10, nullptr, l, r, false, false), 80);
  // Fits between the floats.
  EXPECT_FLOAT_EQ(map.FitTop(60, 0, 10, nullptr, l, r, false, false), 0);
  // 300 less 120 on both sides leaves exactly 60, so a box of 60 still fits; l and r return the
  // widths taken on each side.
  EXPECT_FLOAT_EQ(l, 120);
  EXPECT_FLOAT_EQ(r, 120);
  // Clearing the left side.
  EXPECT_FLOAT_EQ(map.FitTop(60, 0, 10, nullptr, l, r, true, false), 50);
  // Clearing the left side moved the box to 50, yet this query at 0 still sees both floats and
  // finds 60. At 100 both have ended and the full 300 is free.
  EXPECT_FLOAT_EQ(map.FreeWidth(0, 10, l, r), 60);
  EXPECT_FLOAT_EQ(map.FreeWidth(100, 10, l, r), 300);
}

TEST_F(FloatMapTest, TheTwoSidedSearchEndsAfterItsLimit) {
  TBlockFloats& map = block->FloatMap();
  // Floats on both sides far down, never leaving room for 100 pixels between them.
  map.Left.Add(0, 1e6f, 150, nullptr);
  map.Right.Add(0, 1e6f, 150, nullptr);
  Single l = 0, r = 0;
  // The floats leave 0 of 300 pixels free, so the search moves down pixel by pixel and gives up at
  // 3011, long before the floats end at a million.
  EXPECT_FLOAT_EQ(map.FitTop(100, 10, 5, nullptr, l, r, false, false), 10 + 3001);
  // Where a step of one pixel no longer moves a Single, the search still ends.
  map.Reset();
  // At this size neighbouring Single values are 4 apart, so adding 1 gives the same number back. A
  // loop that waited for the position to pass a limit would not end.
  const Single far = 33554432.0f;  // 2^25
  map.Left.Add(0, 4 * far, 150, nullptr);
  map.Right.Add(0, 4 * far, 150, nullptr);
  const Single y = map.FitTop(100, far, 5, nullptr, l, r, false, false);
  EXPECT_GE(y, far);
}

TEST_F(FloatMapTest, FreeWidthIsNeverNegative) {
  TBlockFloats& map = block->FloatMap();
  map.Left.Add(0, 50, 250, nullptr);
  map.Right.Add(0, 50, 250, nullptr);
  Single l = 0, r = 0;
  // The floats take 500 of 300 pixels; the result is held at 0 instead of -200.
  EXPECT_FLOAT_EQ(map.FreeWidth(0, 10, l, r), 0);
}

TEST(FloatMaps, FloatsPassUpToTheBlockContainer) {
  TStyledDocument doc(
      u"<div id=outer><div id=inner><span id=f>x</span></div><div id=clip><span id=g>y</span></div></div>",
      u"#f, #g {float: left} #clip {overflow: hidden}");
  TStyledHTMLNode* outer = doc.Find(u"#outer");
  TStyledHTMLNode* inner = doc.Find(u"#inner");
  TStyledHTMLNode* clip = doc.Find(u"#clip");
  // The rest of the test depends on this link, as floats are passed along Container.
  ASSERT_EQ(inner->Container, outer);
  outer->InnerWidth = 400;
  inner->OuterRect = TRectF{10, 20, 310, 120};
  inner->InnerWidth = 300;
  clip->OuterRect = TRectF{0, 200, 400, 300};
  clip->InnerWidth = 400;
  TStyledHTMLNode* f = doc.Find(u"#f");
  f->OuterRect = TRectF{0, 0, 50, 30};
  inner->FloatMap().AddFloat(f, false);
  // The float covers 0 to 30 at width 50 in inner. Since inner starts at 10, 20 within outer, the
  // container's band runs from 20 to 50 and is 60 wide.
  EXPECT_EQ(Bands(inner->FloatMap().Left), (std::vector<Band>{{0, 30, 50}}));
  // In the container's coordinates: shifted by the block's inner rectangle.
  EXPECT_EQ(Bands(outer->FloatMap().Left), (std::vector<Band>{{20, 50, 60}}));
  // A block with overflow hidden starts its own float context: its floats stay in it.
  TStyledHTMLNode* g = doc.Find(u"#g");
  g->OuterRect = TRectF{0, 0, 40, 10};
  clip->FloatMap().AddFloat(g, false);
  EXPECT_EQ(Bands(clip->FloatMap().Left), (std::vector<Band>{{0, 10, 40}}));
  EXPECT_EQ(outer->FloatMap().Left.Recs.size(), 1u);
  // A float of zero height adds nothing and passes nothing up.
  f->OuterRect = TRectF{0, 40, 50, 40};
  inner->FloatMap().AddFloat(f, false);
  EXPECT_EQ(inner->FloatMap().Left.Recs.size(), 1u);
  EXPECT_EQ(outer->FloatMap().Left.Recs.size(), 1u);
  // A block takes its container's floats in its own coordinates.
  TStyledHTMLNode* second = doc.Find(u"#inner");
  // Emptied first, so the band found afterwards can come from the container alone. It undoes the
  // earlier shift: 20 to 50 at 60 turns back into 0 to 30 at 50.
  second->FloatMap().Reset();
  second->FloatMap().InheritFromContainer();
  EXPECT_EQ(Bands(second->FloatMap().Left), (std::vector<Band>{{0, 30, 50}}));
  EXPECT_FLOAT_EQ(second->GetLeft(0, 10), 50);
  EXPECT_FLOAT_EQ(second->GetLeftClearTop(nullptr), 30);
  EXPECT_FLOAT_EQ(doc.Find(u"#g")->GetLeft(0, 10), 0);  // no float map
}

}  // namespace
}  // namespace ht
