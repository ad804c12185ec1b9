// Throughput of the character search and the checksum on long texts, and of the vector search against the scalar
// one on the same text. Bytes processed count two per UTF-16 unit.
#include <benchmark/benchmark.h>

#include "base/base_startup.h"
#include "base/text_routines.h"

namespace {

// Markup-like text without the searched character, so each search runs to the end.
ht::String LongText(size_t units) {
  static const char16_t kChunk[] = u"<p class=\"note\">Some text &amp; more text, with numbers 12345.</p>\n";
  ht::String s;
  s.reserve(units);
  while (s.size() < units) s += kChunk;
  s.resize(units);
  return s;
}

void BM_FindChar(benchmark::State& state) {
  const ht::String text = LongText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ht::FindChar(u'@', text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * sizeof(ht::Char)));
  state.SetLabel(ht::FindCharUsesVector() ? "vector chosen" : "scalar chosen");
}

void BM_FindCharVector(benchmark::State& state) {
  const ht::String text = LongText(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ht::FindCharVector(u'@', text.data(), static_cast<ht::Integer>(text.size())));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * sizeof(ht::Char)));
}

void BM_FindCharScalar(benchmark::State& state) {
  const ht::String text = LongText(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ht::FindCharScalar(u'@', text.data(), static_cast<ht::Integer>(text.size())));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * sizeof(ht::Char)));
}

// Short searches, as a tokenizer makes them: the next "<" a few dozen units ahead.
void BM_FindCharShortHops(benchmark::State& state) {
  const ht::String text = LongText(1 << 16);
  for (auto _ : state) {
    ht::Integer pos = 1, hits = 0;
    while ((pos = ht::FindChar(u'<', text, pos)) != 0) {
      ++pos;
      ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * sizeof(ht::Char)));
}

void BM_CalcStrCrc32(benchmark::State& state) {
  const ht::String text = LongText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ht::CalcStrCrc32(text));
  // The checksum reads one byte of each unit.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetLabel("bytes = units");
}

BENCHMARK(BM_FindChar)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_FindCharVector)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_FindCharScalar)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_FindCharShortHops);
BENCHMARK(BM_CalcStrCrc32)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
  ht::BaseStartup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::BaseShutdown();
  return 0;
}
