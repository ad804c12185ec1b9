// The main function of the GIF benchmarks: the GIF layer is started around the run.
#pragma once

#include <benchmark/benchmark.h>

#include "gif/gif_startup.h"

int main(int argc, char** argv) {
  ht::GifStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::GifShutdown();
  return 0;
}
