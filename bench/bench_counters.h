// Counters the benchmarks report beside their times.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace htbench {

// The time of one of the Items an iteration handles, in units of 1/Scale second (1e9: nanoseconds, 1e6:
// microseconds).
inline benchmark::Counter TimePerItem(const benchmark::State& State, double Items, double Scale = 1e9) {
  return benchmark::Counter(Items * static_cast<double>(State.iterations()) / Scale,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The middle of the values, the mean of the two middle ones for an even count; 0 for none.
inline double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

}  // namespace htbench
