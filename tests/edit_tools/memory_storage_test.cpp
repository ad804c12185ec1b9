#include "edit_tools/memory_storage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ht {
namespace {

bool AllZero(const void* P, size_t N) {
  const Byte* B = static_cast<const Byte*>(P);
  return std::all_of(B, B + N, [](Byte X) { return X == 0; });
}

TEST(MemoryStorage, HandsOutZeroFilledRunsBackToBackWithoutAlignment) {
  THtMemoryStorage S(64);
  EXPECT_EQ(S.BlockCount(), 1);
  Byte* A = static_cast<Byte*>(S.GetMem(3));
  Byte* B = static_cast<Byte*>(S.GetMem(13));
  EXPECT_EQ(B, A + 3);  // no padding between runs
  EXPECT_TRUE(AllZero(A, 16));
  EXPECT_EQ(S.CheckSpace(8), B + 13);  // looks without taking
  EXPECT_EQ(S.GetMem(8), B + 13);
}

TEST(MemoryStorage, StartsNewBlocksWhenTheLastOneIsShort) {
  THtMemoryStorage S(64);
  Byte* A = static_cast<Byte*>(S.GetMem(60));
  Byte* B = static_cast<Byte*>(S.GetMem(8));  // 4 bytes left: they stay unused
  EXPECT_EQ(S.BlockCount(), 2);
  EXPECT_NE(B, A + 60);
  EXPECT_EQ(S.TotalSize(), 128);
  Byte* Big = static_cast<Byte*>(S.GetMem(1000));  // larger than a block: a block of its own size
  EXPECT_EQ(S.BlockCount(), 3);
  EXPECT_EQ(S.TotalSize(), 128 + 1000);
  EXPECT_TRUE(AllZero(Big, 1000));
  EXPECT_NE(S.CheckSpace(1), nullptr);  // the big block is full: a fresh default block
  EXPECT_EQ(S.TotalSize(), 128 + 1000 + 64);
  S.Clear();
  EXPECT_EQ(S.BlockCount(), 1);
  EXPECT_EQ(S.TotalSize(), 64);
  EXPECT_TRUE(AllZero(S.GetMem(64), 64));
}

}  // namespace
}  // namespace ht
