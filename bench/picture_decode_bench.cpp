// Decoding pictures: a 1024 x 768 PNG, JPEG and 24-bit BMP and a 200 x 200 GIF of 10 frames, through the GDI+
// back-end's image class (header checks, decoding, premultiplied frames, frame delays; bitmaps through the engine's
// DIB reader) and through gdk-pixbuf alone (its loader, and each frame of an animation fetched), in megapixels per
// second.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gp_image.h"
#include "platform/gfx/surface.h"

namespace {

using TBytes = std::vector<uint8_t>;

// A picture with smooth gradients and some detail, as photographs and screenshots have.
ht::gfx::TGfxSurface MakePicture(int w, int h) {
  ht::gfx::TGfxSurface s(w, h);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // Three bits, 0 to 7.
      const uint32_t noise = (seed >> 28) & 7;
      // The gradients reach at most 254 and the XOR changes only their low three bits, so no
      // channel spills into the next: at x = 512 of 1024 red is 127, and noise 5 makes it 122.
      // Blue wraps every 256 steps, which gives sharp edges.
      s.SetPixel(x, y, 0xFF000000u | (((x * 255 / w) ^ noise) << 16) | (((y * 255 / h) ^ noise) << 8) | ((x + y) & 0xFF));
    }
  return s;
}

TBytes Png() {
  const std::string s = MakePicture(1024, 768).EncodePNG();
  return {s.begin(), s.end()};
}

TBytes Bmp() {
  const ht::gfx::TGfxSurface s = MakePicture(1024, 768);
  // A row of 3072 bytes is already a multiple of 4, so the padding BMP requires is not needed;
  // another width could need it. The 54 bytes are the 14-byte file header and the 40-byte info
  // header.
  const uint32_t row = 1024 * 3, size = 54 + row * 768;
  TBytes b = {'B', 'M'};
  auto put32 = [&b](uint32_t v) { for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k))); };
  auto put16 = [&b](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  for (uint32_t v : {size, 0u, 54u, 40u, 1024u, 768u}) put32(v);
  put16(1), put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  // A positive height in the header means the bottom row comes first.
  for (int y = 767; y >= 0; --y)
    for (int x = 0; x < 1024; ++x) {
      const uint32_t v = s.Pixel(x, y);
      b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v >> 16));
    }
  return b;
}

TBytes Jpeg() {
  const ht::gfx::TGfxSurface s = MakePicture(1024, 768);
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, s.Width(), s.Height());
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      // Rows may be padded, so the offset uses the row stride and not the width times 3.
      guchar* p = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb) + x * 3;
      const uint32_t v = s.Pixel(x, y);
      // The pixbuf wants red first, while the surface pixel holds blue in its lowest byte.
      p[0] = guchar(v >> 16), p[1] = guchar(v >> 8), p[2] = guchar(v);
    }
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pb, &buffer, &size, "jpeg", nullptr, "quality", "90", nullptr);
  // Copied because the buffer belongs to the caller and is freed next.
  TBytes out(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pb);
  return out;
}

// 200 x 200, 10 frames, each a different colour, every pixel coded after a clear code (3-bit codes).
TBytes Gif() {
  const int w = 200, h = 200;
  // Width and height are written as a low byte and a zero high byte, which works only while both
  // are below 256.
  TBytes b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), 0, uint8_t(h), 0, 0xF1, 0, 0,
              255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  for (int f = 0; f < 10; ++f) {
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 5, 0, 0, 0, 0x2C, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h), 0, 0, 2});
    TBytes data;
    uint32_t bits = 0;
    int n = 0;
    // Packs 3-bit codes from the lowest bit up and passes on each full byte. Codes 4, 1, 4 make 4
    // + 8 + 256 = 268 in 9 bits: byte 12 goes out and one bit, 1, stays for the next code.
    auto put = [&](int code) {
      bits |= uint32_t(code) << n;
      n += 3;
      while (n >= 8) {
        data.push_back(uint8_t(bits));
        bits >>= 8;
        n -= 8;
      }
    };
    // Code 4 clears the decoder's table before every pixel, so the table never grows and codes
    // stay 3 bits wide. Each row has one colour, and the rows move on by one colour per frame, so
    // frame 4 looks like frame 0.
    for (int i = 0; i < w * h; ++i) put(4), put((f + i / w) % 4);
    put(5);
    // The end code leaves 3 bits over after 40,000 pixels, so a last partial byte is needed.
    if (n) data.push_back(uint8_t(bits));
    // A block's length is a single byte, so the data is split: 30,001 bytes make 117 blocks of 255
    // and one of 166. The zero length after them ends the frame.
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t len = std::min<size_t>(255, data.size() - at);
      b.push_back(uint8_t(len));
      b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + len));
    }
    b.push_back(0);
  }
  b.push_back(0x3B);
  return b;
}

void Ours(benchmark::State& state, const TBytes& bytes) {
  int64_t pixels = 0;
  // Converted before the loop so that the copy is not timed.
  const ht::THtBytes input(bytes.begin(), bytes.end());
  for (auto _ : state) {
    auto image = ht::Construct<ht::THtImageGP>();
    image->LoadFromBytes(input);
    // Counts all frames, as the gdk-pixbuf run does: 400,000 pixels per pass for the GIF. Widening
    // first keeps the product in 64 bits.
    pixels += int64_t(image->Width) * image->Height * image->FrameCount();
  }
  state.counters["MPixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void GdkPixbufAlone(benchmark::State& state, const TBytes& bytes) {
  int64_t pixels = 0;
  for (auto _ : state) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    // Closing tells the loader that the data is complete, so it comes before the result is
    // fetched.
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbufAnimation* anim = gdk_pixbuf_loader_get_animation(loader);
    if (gdk_pixbuf_animation_is_static_image(anim)) {
      GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
      pixels += int64_t(gdk_pixbuf_get_width(pb)) * gdk_pixbuf_get_height(pb);
    } else {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      GTimeVal t = {0, 0};
      GdkPixbufAnimationIter* it = gdk_pixbuf_animation_get_iter(anim, &t);
      // The count matches the frames Gif() writes; change both together.
      for (int k = 0; k < 10; ++k) {
        GdkPixbuf* pb = gdk_pixbuf_animation_iter_get_pixbuf(it);
        benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(pb));
        pixels += int64_t(gdk_pixbuf_get_width(pb)) * gdk_pixbuf_get_height(pb);
        // The clock is made up and moves by each frame's own delay, so the iterator advances
        // without real waiting. The delay is in milliseconds, and the next two lines carry whole
        // seconds.
        t.tv_usec += gdk_pixbuf_animation_iter_get_delay_time(it) * 1000;
        t.tv_sec += t.tv_usec / 1000000;
        t.tv_usec %= 1000000;
        gdk_pixbuf_animation_iter_advance(it, &t);
      }
      g_object_unref(it);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // The animation and a still picture's pixbuf are borrowed from the loader, so it is released
    // last.
    g_object_unref(loader);
  }
  state.counters["MPixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  ht::BackendsStartup();
  // The registered benchmarks keep pointers to these arrays, which therefore must live until the
  // run is over.
  const TBytes png = Png(), jpeg = Jpeg(), bmp = Bmp(), gif = Gif();
  for (const auto& [name, bytes] : {std::pair{"PNG", &png}, {"JPEG", &jpeg}, {"BMP", &bmp}, {"GIF10", &gif}}) {
    // Lambdas cannot capture a structured binding before C++20, hence the plain variable; it is
    // captured by value because the benchmarks run after this loop has ended.
    const TBytes* b = bytes;
    benchmark::RegisterBenchmark((std::string("Decode/") + name).c_str(), [b](benchmark::State& s) { Ours(s, *b); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("GdkPixbuf/") + name).c_str(),
                                 [b](benchmark::State& s) { GdkPixbufAlone(s, *b); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::BackendsShutdown();
  return 0;
}
