// Processor features that select vector code paths. Probed once at RtlStartup (or on first use); tests may force
// them off to exercise the scalar paths.
#pragma once

namespace ht {

bool CpuHasSSE2();
bool CpuHasSSE42();
bool CpuHasAVX2();  // AVX2 and the operating system saves the YMM registers

// Replaces the probed flags (a flag is only ever lowered: asking for a feature the processor lacks keeps it off).
void SetCpuFeaturesForTesting(bool sse2, bool sse42, bool avx2);
// Back to what the processor reports.
void ResetCpuFeaturesForTesting();
// Reads the processor's flags; called by RtlStartup.
void ProbeCpuFeatures();

}  // namespace ht
