/*
 * Asks the processor through CPUID which vector instructions it has and keeps the answer in two
 * atomic words. One holds what was found, the other what the queries report. A query that finds
 * the second word unset runs the probe first. The testing calls change only the second word, so
 * the found flags can be put back.
 */
#include "platform/rtl/cpu_features.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ht {

namespace {

// kProbed tells a processor with none of the features (1) from a word not yet filled in (0).
enum : unsigned { kProbed = 1, kSSE2 = 2, kSSE42 = 4, kAVX2 = 8 };

// What the processor reports, and what is in effect (lowered by tests).
std::atomic<unsigned> gProbed{0};
std::atomic<unsigned> gActive{0};

unsigned ProbeFlags() {
  unsigned flags = kProbed;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    if (d & bit_SSE2) flags |= kSSE2;
    if (c & bit_SSE4_2) flags |= kSSE42;
    bool osxsave = (c & bit_OSXSAVE) != 0;
    bool avx = (c & bit_AVX) != 0;
    // Without OSXSAVE the xgetbv instruction itself would fault, so it is tested first.
    if (osxsave && avx) {
      // The operating system must save the XMM and YMM registers on a context switch.
      unsigned lo = 0, hi = 0;
      __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
      bool ymmSaved = (lo & 6u) == 6u;
      unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
      if (ymmSaved && __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) && (b7 & bit_AVX2)) flags |= kAVX2;
    }
  }
#endif
  return flags;
}

unsigned Active() {
  unsigned f = gActive.load(std::memory_order_acquire);
  if (f & kProbed) return f;
  ProbeCpuFeatures();
  return gActive.load(std::memory_order_acquire);
}

}  // namespace

void ProbeCpuFeatures() {
  if (gProbed.load(std::memory_order_acquire) & kProbed) return;
  unsigned f = ProbeFlags();
  gProbed.store(f, std::memory_order_release);
  unsigned expected = 0;
  // Fills the word only while it is still 0, so a probe finishing late on another thread does not
  // overwrite flags already set for testing.
  gActive.compare_exchange_strong(expected, f, std::memory_order_acq_rel);
}

bool CpuHasSSE2() { return (Active() & kSSE2) != 0; }
bool CpuHasSSE42() { return (Active() & kSSE42) != 0; }
bool CpuHasAVX2() { return (Active() & kAVX2) != 0; }

void SetCpuFeaturesForTesting(bool sse2, bool sse42, bool avx2) {
  ProbeCpuFeatures();
  unsigned want = kProbed | (sse2 ? kSSE2 : 0u) | (sse42 ? kSSE42 : 0u) | (avx2 ? kAVX2 : 0u);
  // The mask keeps the promise to only lower flags: asking for all three (15) on a processor with
  // just SSE2 (3) leaves 3.
  gActive.store(want & gProbed.load(std::memory_order_acquire), std::memory_order_release);
}

void ResetCpuFeaturesForTesting() {
  ProbeCpuFeatures();
  gActive.store(gProbed.load(std::memory_order_acquire), std::memory_order_release);
}

}  // namespace ht
