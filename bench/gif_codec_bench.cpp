// The GIF codec against giflib in the same run: loading a 1920 x 1080 frame of 256 colours and a 100-frame
// 320 x 240 animation (ours: LoadFromStream; giflib: DGifSlurp), saving them (ours: SaveToStream; giflib:
// EGifSpew, with the output size beside it), and composing every frame of the animation.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "gif/gif_image.h"
#include "platform/rtl/streams.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Indices with smooth gradients, noise and flat areas, as a photograph reduced to 256 colours and a drawing have.
TBytes Picture(int w, int h, int colors, uint32_t seed) {
  // The cast makes the product a size_t before it can overflow an int.
  TBytes p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A linear congruential step; unsigned overflow wraps by definition, so one seed gives the
      // same picture on every run.
      seed = seed * 1664525u + 1013904223u;
      // Blocks of 64 x 48 pixels, flat where the block column plus the block row is a multiple of
      // 4: the block at (0, 0) is flat, (64, 0) is not, (192, 48) is again.
      const int flat = ((x / 64 + y / 48) & 3) == 0;
      // Elsewhere a slanted gradient plus noise of 0 to 3: at (100, 0) that is 300 / 7 = 42, so 42
      // to 45 before the remainder. The flat index 7 needs at least 8 colours, the smallest count
      // used here, and a byte holds indices for 256 at most.
      const int v = flat ? 7 : ((x * 3 + y * 2) / 7 + static_cast<int>((seed >> 29) & 3)) % colors;
      p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
    }
  return p;
}

// Collects giflib's output in memory. The callback is static because giflib takes a plain function
// pointer, and it finds its object through UserData, the first argument of EGifOpen. Returning n
// reports a complete write.
struct MemWriter {
  TBytes out;
  static int Write(GifFileType* gif, const GifByteType* data, int n) {
    auto* self = static_cast<MemWriter*>(gif->UserData);
    self->out.insert(self->out.end(), data, data + n);
    return n;
  }
};

// Feeds giflib from a byte vector that it does not own, so the vector must outlive the reading.
struct MemReader {
  const TBytes* in;
  size_t pos = 0;
  static int Read(GifFileType* gif, GifByteType* data, int n) {
    auto* self = static_cast<MemReader*>(gif->UserData);
    // Near the end only the remaining bytes are copied, and at the end none; giflib takes the
    // short count as a read error.
    const size_t k = std::min<size_t>(static_cast<size_t>(n), self->in->size() - self->pos);
    std::memcpy(data, self->in->data() + self->pos, k);
    self->pos += k;
    return static_cast<int>(k);
  }
};

// The caller supplies the reader because the returned handle keeps its address in UserData; a
// local one would be gone on return. The caller also closes the handle. Bad input aborts the run,
// so no figure comes from a failed decode.
GifFileType* Slurp(const TBytes& bytes, MemReader& reader) {
  int error = 0;
  reader = MemReader{&bytes, 0};
  GifFileType* gif = DGifOpen(&reader, &MemReader::Read, &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
  return gif;
}

// giflib writes a copy of what it read.
TBytes Spew(GifFileType* in) {
  MemWriter writer;
  int error = 0;
  GifFileType* out = EGifOpen(&writer, &MemWriter::Write, &error);
  out->SWidth = in->SWidth;
  out->SHeight = in->SHeight;
  out->SColorResolution = in->SColorResolution;
  out->SBackGroundColor = in->SBackGroundColor;
  // Needs a global colour map in the input. It is copied because closing out frees its map, while
  // SaveGiflib passes the same input again each round.
  out->SColorMap = GifMakeMapObject(in->SColorMap->ColorCount, in->SColorMap->Colors);
  // Each image is copied whole, pixels included, and SaveGiflib's time contains these copies.
  for (int i = 0; i < in->ImageCount; ++i) GifMakeSavedImage(out, &in->SavedImages[i]);
  // On success EGifSpew also closes out, so no close call follows.
  if (EGifSpew(out) != GIF_OK) std::abort();
  return writer.out;
}

// The engine writes the inputs, so both readers get the same bytes.
TBytes MakeGif(int w, int h, int frames, int colors) {
  ht::THtGifImage image;
  // The product is formed before the mask: colour 2 is 0x02060A, and 255 gives 0x10201FB, cut to
  // 0x0201FB. Only 254 and 255 exceed 24 bits.
  for (int c = 0; c < colors; ++c) image.GlobalColorTable()->Add(static_cast<ht::Cardinal>(c * 0x010305 & 0xFFFFFF));
  for (int f = 0; f < frames; ++f) {
    // The constructor ties the frame to the image; no other call adds it before the save.
    auto* frame = new ht::THtGIFFrame(&image);
    // The bounds come first, because the copy below fills Data() with w * h indices, one byte each
    // and without row padding.
    frame->SetBounds(0, 0, w, h);
    // A seed per frame changes the noise between frames, while the gradient and the flat blocks
    // stay put.
    const TBytes p = Picture(w, h, colors, 17 + f);
    std::memcpy(frame->Data(), p.data(), p.size());
    if (frames > 1) frame->SetDelay(4);
  }
  ht::TBytesStream s;
  image.SaveToStream(s);
  return s.Bytes();
}

const TBytes& Frame() {
  static const TBytes b = MakeGif(1920, 1080, 1, 256);
  return b;
}
const TBytes& Animation() {
  static const TBytes b = MakeGif(320, 240, 100, 64);
  return b;
}

// Decodes the file once more, after the timed loop, to count its pixels. It adds up the images'
// own rectangles, not the screen size, so a 1920 x 1080 image adds 2.0736 million. The counter
// type multiplies this by the iterations and divides by the time.
void Pixels(benchmark::State& state, const TBytes& gif) {
  MemReader r;
  GifFileType* g = Slurp(gif, r);
  int64_t pixels = 0;
  for (int i = 0; i < g->ImageCount; ++i) pixels += int64_t(g->SavedImages[i].ImageDesc.Width) * g->SavedImages[i].ImageDesc.Height;
  int error;
  DGifCloseFile(g, &error);
  state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void LoadOurs(benchmark::State& state, const TBytes& gif) {
  for (auto _ : state) {
    ht::THtGifImage image;
    // The braces matter: with parentheses this line would declare a function instead of a stream.
    ht::TBytesStream s{TBytes(gif)};
    image.LoadFromStream(s);
    benchmark::DoNotOptimize(image.Frames().Count());
  }
  Pixels(state, gif);
}

void LoadGiflib(benchmark::State& state, const TBytes& gif) {
  for (auto _ : state) {
    const TBytes copy(gif);  // as ours, which loads from its own stream
    MemReader r;
    GifFileType* g = Slurp(copy, r);
    benchmark::DoNotOptimize(g->ImageCount);
    int error;
    // Closed inside the loop, as LoadOurs also destroys its image within each round.
    DGifCloseFile(g, &error);
  }
  Pixels(state, gif);
}

void SaveOurs(benchmark::State& state, const TBytes& gif) {
  ht::THtGifImage image;
  ht::TBytesStream in{TBytes(gif)};
  // Loaded once, ahead of the loop, so only the saving is timed.
  image.LoadFromStream(in);
  size_t bytes = 0;
  for (auto _ : state) {
    ht::TBytesStream s;
    image.SaveToStream(s);
    bytes = s.Bytes().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  Pixels(state, gif);
}

void SaveGiflib(benchmark::State& state, const TBytes& gif) {
  // The reader and the handle live through all rounds, since Spew copies from the same decoded
  // images each time.
  MemReader r;
  GifFileType* g = Slurp(gif, r);
  size_t bytes = 0;
  for (auto _ : state) bytes = Spew(g).size();
  int error;
  DGifCloseFile(g, &error);
  state.counters["bytes"] = static_cast<double>(bytes);
  Pixels(state, gif);
}

void BM_LoadFrame_Ours(benchmark::State& s) { LoadOurs(s, Frame()); }
void BM_LoadFrame_Giflib(benchmark::State& s) { LoadGiflib(s, Frame()); }
void BM_LoadAnimation_Ours(benchmark::State& s) { LoadOurs(s, Animation()); }
void BM_LoadAnimation_Giflib(benchmark::State& s) { LoadGiflib(s, Animation()); }
void BM_SaveFrame_Ours(benchmark::State& s) { SaveOurs(s, Frame()); }
void BM_SaveFrame_Giflib(benchmark::State& s) { SaveGiflib(s, Frame()); }
void BM_SaveAnimation_Ours(benchmark::State& s) { SaveOurs(s, Animation()); }
void BM_SaveAnimation_Giflib(benchmark::State& s) { SaveGiflib(s, Animation()); }

// Every frame composed in turn onto the 32-bit screen, as an animation plays.
void BM_ComposeAnimation(benchmark::State& state) {
  ht::THtGifImage image;
  ht::TBytesStream in{TBytes(Animation())};
  image.LoadFromStream(in);
  for (auto _ : state) {
    // Frames are visited in rising order, each once, which is also how often Pixels counts them.
    for (int i = 0; i < image.Frames().Count(); ++i) image.SetFrameIndex(i);
    image.SetFrameIndex(0);  // back to the start composes afresh next time
  }
  Pixels(state, Animation());
}

// A long animation of ordinary frames: 1,000 frames of 480 x 360 in a few colours, loaded and played through.
void BM_LongAnimation(benchmark::State& state) {
  // Static, because the library may call this function several times to settle the iteration
  // count, and again for the second argument; the 1,000 frames are encoded only once.
  static const TBytes gif = MakeGif(480, 360, 1000, 8);
  for (auto _ : state) {
    ht::THtGifImage image;
    ht::TBytesStream in{TBytes(gif)};
    image.LoadFromStream(in);
    // Argument 0 only loads and 1 also plays, so the difference between the two times is the cost
    // of composing.
    if (state.range(0))
      for (int i = 0; i < image.Frames().Count(); ++i) image.SetFrameIndex(i);
  }
  // 172.8 million pixels per round, worked out from the constants given to MakeGif, which spares
  // the extra decode in Pixels. Both arguments count them once.
  state.counters["MPix/s"] = benchmark::Counter(480.0 * 360 * 1000 * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_LoadFrame_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFrame_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAnimation_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAnimation_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFrame_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFrame_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAnimation_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAnimation_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongAnimation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

#include "gif_bench_main.h"
