// Colour reduction against giflib in the same run: a 1-megapixel photograph-like picture reduced to 256 colours
// (ours: ReduceColors with the octree quantizer at 8 bits and Floyd-Steinberg; giflib: GifQuantizeBuffer, median
// cut without dithering, on the same pixels), and Optimize with every option on animations of 100 and 800 frames
// (the time per frame should stay flat).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gif/gif_reduce.h"
#include "platform/rtl/streams.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Blue, green, red bytes: smooth gradients, a shape and some noise, as a photograph has.
TBytes Photo(int w, int h) {
  TBytes p(static_cast<size_t>(w) * h * 3);
  uint32_t seed = 5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>((seed >> 28) & 15) - 8;
      int r = static_cast<int>(128 + 100 * std::sin(x / 37.0) + 20 * std::cos(y / 11.0)) + noise;
      int g = static_cast<int>(120 + 90 * std::cos((x + y) / 53.0)) + noise;
      int b = static_cast<int>(100 + 80 * std::sin(y / 29.0) * std::cos(x / 71.0)) + noise;
      if ((x - 300) * (x - 300) + (y - 200) * (y - 200) < 6400) r = r / 2 + 100, g /= 3, b /= 2;
      uint8_t* px = p.data() + (static_cast<size_t>(y) * w + x) * 3;
      px[0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
      px[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
      px[2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    }
  return p;
}

constexpr int kW = 1024, kH = 1024;

void BM_ReduceColors_Ours(benchmark::State& state) {
  const TBytes photo = Photo(kW, kH);
  ht::TGifBitmap b;
  b.SetWidth(kW);
  b.SetHeight(kH);
  for (auto _ : state) {
    // The reduction writes the chosen colours back, so each round starts from a fresh copy (not timed, as
    // giflib's channels are not).
    state.PauseTiming();
    std::memcpy(b.Data().data(), photo.data(), photo.size());
    state.ResumeTiming();
    auto reduced = ht::ReduceColors(b, ht::rmQuantize, state.range(0) ? ht::dmFloydSteinberg : ht::dmNearest, 8, {});
    benchmark::DoNotOptimize(reduced->Data().data());
  }
  state.counters["MPix/s"] = benchmark::Counter(kW * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReduceColors_Giflib(benchmark::State& state) {
  const TBytes photo = Photo(kW, kH);
  const size_t n = static_cast<size_t>(kW) * kH;
  TBytes r(n), g(n), b(n), out(n);  // giflib takes the channels apart, as its callers prepare them
  for (size_t i = 0; i < n; ++i) b[i] = photo[3 * i], g[i] = photo[3 * i + 1], r[i] = photo[3 * i + 2];
  for (auto _ : state) {
    GifColorType map[256];
    int size = 256;
    if (GifQuantizeBuffer(kW, kH, &size, r.data(), g.data(), b.data(), out.data(), map) != GIF_OK) std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MPix/s"] = benchmark::Counter(kW * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// An animation of moving shapes on a still background, each frame whole (as a screen recorder writes them).
TBytes Animation(int frames) {
  ht::THtGifImage image;
  for (int c = 0; c < 16; ++c) image.GlobalColorTable()->Add(static_cast<ht::Cardinal>(c * 0x0F0D0B));
  for (int f = 0; f < frames; ++f) {
    auto* frame = new ht::THtGIFFrame(&image);
    frame->SetBounds(0, 0, 160, 120);
    frame->SetDelay(4);
    ht::Byte* p = frame->Data();
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const bool shape = std::abs(x - (f * 3) % 160) < 12 && std::abs(y - 60) < 12;
        p[y * 160 + x] = static_cast<ht::Byte>(shape ? 9 : (x / 20 + y / 15) % 8);
      }
  }
  ht::TBytesStream s;
  image.SaveToStream(s);
  return s.Bytes();
}

void BM_Optimize(benchmark::State& state) {
  const TBytes gif = Animation(static_cast<int>(state.range(0)));
  size_t before = gif.size(), after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ht::THtGifImage image;
    ht::TBytesStream in{TBytes(gif)};
    image.LoadFromStream(in);
    state.ResumeTiming();
    image.Optimize({ht::ooCrop, ht::ooMerge, ht::ooCleanup, ht::ooColorTable});
    state.PauseTiming();
    ht::TBytesStream out;
    image.SaveToStream(out);
    after = out.Bytes().size();
    state.ResumeTiming();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_before"] = static_cast<double>(before);
  state.counters["bytes_after"] = static_cast<double>(after);
}

// Argument 1: Floyd-Steinberg (the figure to compare); 0: nearest colours, which giflib's quantizer also gives.
BENCHMARK(BM_ReduceColors_Ours)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceColors_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Optimize)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

#include "gif_bench_main.h"
