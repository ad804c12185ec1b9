// Input for the benchmarks that take an optional file: "bench_x [FILE] [benchmark flags]".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace htbench {

// Runs the benchmark library's flag parsing (which removes its flags from argv) and then reads the file named by
// the one argument left, if any. An unreadable file ends the program with a message.
inline std::optional<std::string> InitializeWithInputFile(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) return std::nullopt;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    std::exit(1);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace htbench
