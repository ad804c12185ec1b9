// The main function of the benchmarks that draw or measure with the graphics back-end: the project's own font
// configuration (never the machine's fonts), the back-ends started around the run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "backends/backends_startup.h"

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  // Benchmarks name the canvas they measure; what they leave to the default stays on the GDI+ canvas.
  setenv("TAMBERLOOK_CANVAS", "gp", 1);
  ht::BackendsStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::BackendsShutdown();
  return 0;
}
