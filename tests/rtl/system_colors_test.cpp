/*
 * Checks the fixed system color table and the test override of the processor feature flags. The
 * flags are process-wide state, so the feature test records the real values first and resets the
 * override at its end.
 */
#include "platform/rtl/system_colors.h"

#include <gtest/gtest.h>

#include "platform/rtl/cpu_features.h"

namespace ht {
namespace {

TEST(SystemColors, FixedTableInPlatformByteOrder) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0x00FFFFFFu);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0x00000000u);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x00C8D0D4u);      // 212, 208, 200 as 0x00BBGGRR
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0x006A240Au);    // 10, 36, 106
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), 0x00E1FFFFu);
  EXPECT_EQ(GetSysColor(COLOR_MENUBAR), GetSysColor(COLOR_BTNFACE));
  // Indexes outside the table give 0, the same value as black, so a caller can't tell the two
  // apart.
  for (Integer i : {-1, 31, 255, 1 << 30}) EXPECT_EQ(GetSysColor(i), 0u) << i;
  for (Integer i = 0; i <= COLOR_MENUBAR; ++i) EXPECT_EQ(GetSysColor(i) >> 24, 0u) << i;
}

TEST(CpuFeatures, TestingOverrideOnlyLowers) {
  bool sse2 = CpuHasSSE2(), sse42 = CpuHasSSE42(), avx2 = CpuHasAVX2();
#if defined(__x86_64__)
  EXPECT_TRUE(sse2);  // part of the 64-bit instruction set
#endif
  if (avx2) EXPECT_TRUE(sse42);
  SetCpuFeaturesForTesting(false, false, false);
  EXPECT_FALSE(CpuHasSSE2());
  EXPECT_FALSE(CpuHasSSE42());
  EXPECT_FALSE(CpuHasAVX2());
  // Asking for everything gives back just what the processor really has, so a test can't enable
  // instructions that would crash.
  SetCpuFeaturesForTesting(true, true, true);
  EXPECT_EQ(CpuHasSSE2(), sse2);
  EXPECT_EQ(CpuHasSSE42(), sse42);
  EXPECT_EQ(CpuHasAVX2(), avx2);
  SetCpuFeaturesForTesting(true, false, true);
  EXPECT_FALSE(CpuHasSSE42());
  ResetCpuFeaturesForTesting();
  EXPECT_EQ(CpuHasSSE42(), sse42);
}

}  // namespace
}  // namespace ht
