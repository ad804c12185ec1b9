// Growth of the work a routine does, for tests that guard against quadratic cost without setting any speed goal:
// the routine runs at n and at 4n, and the ratio of the two costs tells linear (about 4) from quadratic (about 16).
// The cost is the thread's processor time, the least of three runs, so that other programs and a slow (sanitized)
// build change both sides alike; only the ratio is checked, and loosely.
#pragma once

#include <time.h>

#include <algorithm>
#include <functional>

#include "platform/rtl/types.h"

namespace ht::test_cost {

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double LeastOfThree(const std::function<void(Integer)>& Run, Integer N) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const double start = ThreadSeconds();
    Run(N);
    best = std::min(best, ThreadSeconds() - start);
  }
  return best;
}

// The cost at 4n over the cost at n.
inline double GrowthAtFourTimes(const std::function<void(Integer)>& Run, Integer N) {
  Run(N);  // warms the allocator and the caches
  const double small = LeastOfThree(Run, N);
  const double large = LeastOfThree(Run, 4 * N);
  return large / std::max(small, 1e-6);
}

}  // namespace ht::test_cost
