// Base64 and decompression throughput. The one-call zlib decompression of the same data runs beside the
// decompression stream, so the ratio shows what the stream costs over the library itself.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

#include "base/base64.h"
#include "base/base_startup.h"
#include "base/compression.h"

namespace {

// Times Base64 encoding and decoding and zlib decompression on one shared buffer of 4 MiB. The
// buffer repeats a line of HTML in which about one byte in sixteen is replaced by a random one
// from a fixed seed, so it compresses, but not down to almost nothing. It is built once, on first
// use, and each benchmark prepares its input before its loop. Every rate counts the raw bytes, not
// the Base64 text or the packed data, so all figures share one scale.
ht::TBytes Sample(size_t n) {
  std::mt19937 rng(11);
  ht::TBytes out(n);
  static const char kText[] = "<p class=\"msg\">Hello, how are you today? See https://example.test/img.png</p>\n";
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<ht::Byte>(rng() % 16 == 0 ? rng() : kText[i % (sizeof kText - 1)]);
  return out;
}

const ht::TBytes& Data() {
  static const ht::TBytes data = Sample(4 << 20);
  return data;
}

void BM_FastBase64Encode(benchmark::State& state) {
  const ht::TBytes& data = Data();
  for (auto _ : state) benchmark::DoNotOptimize(ht::FastBase64Encode(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_FastBase64Encode);

void BM_BytesToBase64(benchmark::State& state) {
  const ht::TBytes& data = Data();
  for (auto _ : state) benchmark::DoNotOptimize(ht::BytesToBase64(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_BytesToBase64);

void BM_Base64Decode(benchmark::State& state) {
  const ht::String text = ht::BytesToBase64(Data());
  for (auto _ : state) benchmark::DoNotOptimize(ht::Base64DecodetoBytes(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_Base64Decode);

void BM_ZDecompress(benchmark::State& state) {
  ht::BaseStartup();
  ht::TBytes packed, out;
  ht::THtZIP::ZCompress(Data(), packed, false);
  for (auto _ : state) {
    ht::THtZIP::ZDecompress(packed, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_ZDecompress);

void BM_ZlibUncompressPeer(benchmark::State& state) {
  ht::TBytes packed;
  // uncompress accepts only data in the zlib wrapper, so packed has to be in that form.
  ht::TDefZipImplementation().ZCompress(Data(), packed, false);
  // uncompress cannot grow its output, so the buffer gets the full raw size up front.
  ht::TBytes out(Data().size());
  for (auto _ : state) {
    // len holds the capacity going in and the number of bytes written coming out, so it is set
    // anew each round.
    uLongf len = static_cast<uLongf>(out.size());
    uncompress(out.data(), &len, packed.data(), static_cast<uLong>(packed.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_ZlibUncompressPeer);

}  // namespace

BENCHMARK_MAIN();
