/*
 * Checks a set of enumerators kept as bits of one integer, through its operators, its in-place
 * changes and its raw value.
 */
#include "platform/rtl/set.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ht {
namespace {

enum TColorChannel { ccRed, ccGreen, ccBlue, ccAlpha };
using TChannels = TSet<TColorChannel, uint8_t>;

// 63 is the last ordinal that fits the default 64-bit storage; 64 and 200 lie beyond it.
enum TWide { w0, w1, w63 = 63, w64, w200 = 200 };

TEST(Set, MembershipAndOperators) {
  TChannels rg{ccRed, ccGreen};
  TChannels gb{ccGreen, ccBlue};
  EXPECT_TRUE(rg.Contains(ccRed));
  EXPECT_FALSE(rg.Contains(ccBlue));
  EXPECT_EQ(rg.Raw(), 0b0011);  // bit i is ordinal i
  EXPECT_EQ(rg + gb, (TChannels{ccRed, ccGreen, ccBlue}));
  EXPECT_EQ(rg - gb, TChannels{ccRed});
  EXPECT_EQ(rg * gb, TChannels{ccGreen});
  EXPECT_EQ(rg + ccAlpha, TChannels::FromRaw(0b1011));
  EXPECT_EQ(rg - ccRed, TChannels{ccGreen});
  EXPECT_TRUE(TChannels{ccRed}.SubsetOf(rg));
  EXPECT_FALSE(gb.SubsetOf(rg));
  EXPECT_EQ((TChannels{ccRed, ccRed, ccAlpha}).Count(), 2);

  TChannels s;
  EXPECT_TRUE(s.Empty());
  // Excluding ccRed, which is not a member, changes nothing.
  s.Include(ccBlue).Include(ccAlpha).Exclude(ccBlue).Exclude(ccRed);
  EXPECT_EQ(s, TChannels{ccAlpha});
  // From alpha alone, 1000, this gives 1011, then 1010 without red, and the intersection keeps
  // both remaining bits.
  s += rg;
  s -= TChannels{ccRed};
  s *= TChannels{ccGreen, ccAlpha};
  EXPECT_EQ(s.Raw(), 0b1010);
}

TEST(Set, OrdinalsBeyondTheWidthAreNeverMembers) {
  TSet<TWide> s{w0, w63, w64, w200};
  // The two large ordinals are dropped, not wrapped: 200 modulo 64 would have set bit 8.
  EXPECT_EQ(s.Raw(), (uint64_t{1} << 63) | 1u);
  EXPECT_FALSE(s.Contains(w64));
  s.Exclude(w200);
  EXPECT_EQ(s.Count(), 2);
}

static_assert(TChannels{ccBlue}.Contains(ccBlue), "usable in constant expressions");

}  // namespace
}  // namespace ht
