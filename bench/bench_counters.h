// Counters the benchmarks report beside their times.
#pragma once

#include <benchmark/benchmark.h>

namespace htbench {

// The time of one of the Items an iteration handles, in units of 1/Scale second (1e9: nanoseconds, 1e6:
// microseconds).
inline benchmark::Counter TimePerItem(const benchmark::State& State, double Items, double Scale = 1e9) {
  return benchmark::Counter(Items * static_cast<double>(State.iterations()) / Scale,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace htbench
