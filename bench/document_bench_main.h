// The main function of the benchmarks of elements and documents (on the test canvas): the document layer started
// around the run.
#pragma once

#include <benchmark/benchmark.h>

#include "elements/elements_startup.h"

int main(int argc, char** argv) {
  ht::ElementsStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::ElementsShutdown();
  return 0;
}
