// Pixels: the box blur (vector and portable paths) and the Gaussian area blur next to pixman's separable
// convolution with a box kernel of the same width on the same picture; the box-shadow blur of a 400 x 300 shadow
// against blurring its whole padded area; and reading a 4000 x 3000 24-bit BMP into 32-bit pixels (MB/s of BMP)
// next to gdk-pixbuf's BMP loader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "canvas/canvas_startup.h"
#include "canvas/pixels/bitmap_data.h"
#include "canvas/pixels/box_blur.h"
#include "canvas/pixels/raster_routines.h"
#include "platform/rtl/streams.h"

#ifdef TAMBERLOOK_BENCH_PIXMAN
#include <pixman.h>
#endif
#ifdef TAMBERLOOK_BENCH_GDK_PIXBUF
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

namespace ht {
namespace {

constexpr Integer kSide = 512;

// A picture with smooth areas and edges, premultiplied: gradients under a few opaque and translucent boxes.
std::vector<Cardinal> Picture() {
  std::vector<Cardinal> px(static_cast<size_t>(kSide) * kSide);
  for (Integer y = 0; y < kSide; ++y)
    for (Integer x = 0; x < kSide; ++x) {
      Cardinal c = 0xFF000000u | Cardinal(x / 2) << 16 | Cardinal(y / 2) << 8 | Cardinal((x + y) / 4);
      if ((x / 64 + y / 64) % 3 == 0) c = 0x80402010u;
      if (x > 200 && x < 300 && y > 100 && y < 400) c = 0xFFFFFFFFu;
      px[static_cast<size_t>(y) * kSide + x] = c;
    }
  return px;
}

using TBlurFn = void (*)(void*, Integer, Integer, Integer, const TRect&, Integer);

void BoxBlur(benchmark::State& state, TBlurFn blur) {
  CanvasStartup();
  std::vector<Cardinal> px = Picture();
  const Integer radius = static_cast<Integer>(state.range(0));
  for (auto _ : state) {
    blur(px.data(), kSide, kSide, kSide * 4, TRect{0, 0, kSide, kSide}, radius);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_BoxBlurVector(benchmark::State& state) { BoxBlur(state, &BoxBlurPixelsSSE42); }
void BM_BoxBlurPortable(benchmark::State& state) { BoxBlur(state, &BoxBlurPixelsPortable); }
BENCHMARK(BM_BoxBlurVector)->Arg(2)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlurPortable)->Arg(2)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

TGaussianKernel Kernel(double sigma) {
  TGaussianKernel k;
  BuildGaussianKernel(k, static_cast<Single>(sigma), 255, 1);
  return k;
}

// Sigma 1, 2.8 and 8: kernel radii 2, 8 and 24, the box widths of the box blur runs.
void BM_BlurBitmapArea(benchmark::State& state) {
  CanvasStartup();
  const TGaussianKernel k = Kernel(state.range(0) / 10.0);
  state.SetLabel("kernel radius " + std::to_string(k.Radius));
  std::vector<Cardinal> px = Picture();
  TBitmap32 b;
  b.Wrap(px.data(), kSide, kSide, kSide * 4);
  for (auto _ : state) {
    BlurBitmapArea(b, k, TRect{0, 0, kSide - 1, kSide - 1}, NoBlurExclusion);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BlurBitmapArea)->Arg(10)->Arg(28)->Arg(80)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_PIXMAN
// pixman's separable convolution with a box of width 2r + 1 (edges padded), Passes times from one image into the
// other and back: twice for the box blur's two pass pairs, once for the area blur's one.
void PixmanBox(benchmark::State& state, Integer radius, int passes) {
  std::vector<Cardinal> a = Picture(), b(a.size());
  pixman_image_t* ia = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, a.data(), kSide * 4);
  pixman_image_t* ib = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, b.data(), kSide * 4);
  const int width = 2 * radius + 1;
  std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(width), pixman_int_to_fixed(width), 0, 0};
  for (int i = 0; i < 2 * width; ++i) params.push_back(pixman_double_to_fixed(1.0 / width));
  for (pixman_image_t* img : {ia, ib}) {
    pixman_image_set_filter(img, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), static_cast<int>(params.size()));
    pixman_image_set_repeat(img, PIXMAN_REPEAT_PAD);
  }
  for (auto _ : state) {
    for (int pass = 0; pass < passes; ++pass) {
      pixman_image_t* from = pass % 2 ? ib : ia;
      pixman_image_t* to = pass % 2 ? ia : ib;
      pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kSide, kSide);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(ia);
  pixman_image_unref(ib);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
void BM_PixmanBoxTwice(benchmark::State& state) { PixmanBox(state, static_cast<Integer>(state.range(0)), 2); }
void BM_PixmanBoxOnce(benchmark::State& state) { PixmanBox(state, static_cast<Integer>(state.range(0)), 1); }
BENCHMARK(BM_PixmanBoxTwice)->Arg(2)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBoxOnce)->Arg(2)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
#endif

// A 400 x 300 shadow with blur 20 in a bitmap padded by its extent (e = 40).
void Shadow(benchmark::State& state, bool fast) {
  CanvasStartup();
  const TRect r{40, 40, 440, 340};
  TBitmap32 b(480, 380);
  FillBitmapRect32(b, r, 0x80000000);
  const TGaussianKernel k = Kernel(20);
  for (auto _ : state) {
    if (fast)
      BlurBitmapRect(b, r, 20, 0x80000000, 0, state.range(0) != 0);
    else
      BlurBitmapArea(b, k, TRect{0, 0, 480, 380}, NoBlurExclusion);
    benchmark::ClobberMemory();
  }
}
void BM_ShadowBlurBitmapRect(benchmark::State& state) { Shadow(state, true); }
void BM_ShadowBlurWholeArea(benchmark::State& state) { Shadow(state, false); }
BENCHMARK(BM_ShadowBlurBitmapRect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowBlurWholeArea)->Unit(benchmark::kMicrosecond);

// A 4000 x 3000 24-bit BMP file (bottom-up rows).
const std::vector<Byte>& BigBmp() {
  static const std::vector<Byte> file = [] {
    const Integer w = 4000, h = 3000, stride = THtBitmapData::CalcStride(w, 24);
    std::vector<Byte> f(54 + static_cast<size_t>(stride) * h);
    auto put = [&f](size_t at, UInt64 v, int n) {
      for (int i = 0; i < n; ++i) f[at + i] = static_cast<Byte>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, f.size(), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<UInt64>(stride) * h, 4);
    uint32_t s = 1;
    for (size_t i = 54; i < f.size(); ++i) {
      s = s * 1664525u + 1013904223u;
      f[i] = static_cast<Byte>(s >> 24);
    }
    return f;
  }();
  return file;
}

void BM_ReadBmp24(benchmark::State& state) {
  CanvasStartup();
  const std::vector<Byte>& file = BigBmp();
  TBytesStream stream(std::vector<Byte>(file.begin() + 14, file.end()));
  for (auto _ : state) {
    stream.SetPosition(0);
    THtBitmapData b(0, 0, 24);
    b.LoadfromDIB(stream, nullptr, 24, true);
    b.Convertto32(nullptr);
    benchmark::DoNotOptimize(b.Data()->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ReadBmp24)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_GDK_PIXBUF
void BM_GdkPixbufBmp24(benchmark::State& state) {
  const std::vector<Byte>& file = BigBmp();
  for (auto _ : state) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
    const bool ok = gdk_pixbuf_loader_write(loader, file.data(), file.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf) state.SkipWithError("gdk-pixbuf could not read the BMP");
    benchmark::DoNotOptimize(pixbuf);
    g_object_unref(loader);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_GdkPixbufBmp24)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace ht

BENCHMARK_MAIN();
