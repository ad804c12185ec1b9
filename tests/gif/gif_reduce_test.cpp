// Colour reduction: the nearest-colour lookup, the error limits and the ditherers, the octree quantizer, and the
// optimiser that merges an image's colour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "gif/gif_reduce.h"
#include "gif_test_bytes.h"

namespace ht {
namespace {

using giftest::Bytes;
using giftest::Cat;
using giftest::Composed;
using giftest::GifMessage;

// A 24-bit bitmap from (red, green, blue) pixels, rows top to bottom.
std::unique_ptr<TGifBitmap> Rgb(int w, int h, const std::vector<TGIFColor>& pixels) {
  auto b = std::make_unique<TGifBitmap>();
  b->SetWidth(w);
  b->SetHeight(h);
  for (int i = 0; i < w * h; ++i) {
    Byte* p = b->Data().data() + 3 * i;
    p[0] = pixels[static_cast<size_t>(i)].Blue, p[1] = pixels[static_cast<size_t>(i)].Green, p[2] = pixels[static_cast<size_t>(i)].Red;
  }
  return b;
}

TEST(GifReduce, LookupPrefersTheFirstEntryOfAKeyAndTheLowerOfEqualDistances) {
  Byte res[3];
  TFastColorLookup sameKey({{250, 0, 0}, {255, 0, 0}});
  EXPECT_EQ(sameKey.Lookup(0xFF0000, res), 0);
  EXPECT_EQ(res[2], 250) << "the chosen colour, blue first";
  TFastColorLookup equal({{0, 0, 0}, {20, 0, 0}});
  EXPECT_EQ(equal.Lookup(0x0A0000, res), 0);
  EXPECT_EQ(equal.Lookup(0x130000, res), 1);
  TFastColorLookup none(TGIFPalette{});
  EXPECT_EQ(none.Colors(), 0);
}

// The first colour of each 5-6-5 key gets what a scan of every entry finds: the least squared distance, the lowest
// index among equally near entries. Palettes with clusters, repeats and equidistant entries make ties.
TEST(GifReduce, LookupOfAKeysFirstColourIsTheNearestEntry) {
  std::mt19937 rnd(21);
  TGIFPalette spread, clustered, repeated;
  for (int i = 0; i < 256; ++i) spread.push_back({Byte(rnd()), Byte(rnd()), Byte(rnd())});
  for (int i = 0; i < 200; ++i) {
    const Byte base = static_cast<Byte>(64 * (rnd() % 4));
    clustered.push_back({Byte(base + rnd() % 8), Byte(base + rnd() % 8), Byte(rnd() % 4 * 85)});
  }
  for (int i = 0; i < 40; ++i) repeated.push_back({Byte(i % 5 * 60), Byte(i % 3 * 120), 7});
  const TGIFPalette* palettes[] = {&spread, &clustered, &repeated, nullptr};
  TGIFPalette few{{0, 0, 0}, {20, 0, 0}, {10, 10, 0}};
  palettes[3] = &few;
  for (const TGIFPalette* palette : palettes) {
    TFastColorLookup lookup(*palette);
    for (int key = 0; key < 65536; ++key) {
      // A colour of the key, anywhere in its cell.
      const int r = (key & 31) << 3 | static_cast<int>(rnd() % 8), g = (key >> 5 & 63) << 2 | static_cast<int>(rnd() % 4),
                b = (key >> 11) << 3 | static_cast<int>(rnd() % 8);
      int best = 1 << 30, want = 0;
      for (size_t i = 0; i < palette->size(); ++i) {
        const TGIFColor& c = (*palette)[i];
        const int d = (r - c.Red) * (r - c.Red) + (g - c.Green) * (g - c.Green) + (b - c.Blue) * (b - c.Blue);
        if (d < best) best = d, want = static_cast<int>(i);
      }
      // An entry's own key keeps the first entry of that key, whatever is nearer.
      bool ownKey = false;
      for (const TGIFColor& c : *palette) ownKey = ownKey || ((c.Red >> 3) | (c.Green >> 2) << 5 | (c.Blue >> 3) << 11) == key;
      if (ownKey) continue;
      Byte res[3];
      ASSERT_EQ(lookup.Lookup(Cardinal(r) << 16 | Cardinal(g) << 8 | Cardinal(b), res), want)
          << "palette of " << palette->size() << ", colour " << r << " " << g << " " << b;
    }
  }
}

// Whole rows give what the pixel-by-pixel steps give, in both directions, colours and errors alike.
TEST(GifReduce, DitheringARowEqualsDitheringItsPixels) {
  std::mt19937 rnd(5);
  TGIFPalette palette;
  for (int i = 0; i < 37; ++i) palette.push_back({Byte(rnd()), Byte(rnd()), Byte(rnd())});
  const int w = 23, h = 9;
  Bytes pixels(static_cast<size_t>(w) * h * 3);
  for (Byte& v : pixels) v = static_cast<Byte>(rnd());
  for (bool floyd : {false, true}) {
    TFastColorLookup rowLookup(palette), pixelLookup(palette);
    std::unique_ptr<TDitherEngine> byRow, byPixel;
    if (floyd) {
      byRow = std::make_unique<TFloydSteinbergDitherer>(w, rowLookup);
      byPixel = std::make_unique<TFloydSteinbergDitherer>(w, pixelLookup);
    } else {
      byRow = std::make_unique<TDitherEngine>(w, rowLookup);
      byPixel = std::make_unique<TDitherEngine>(w, pixelLookup);
    }
    Bytes rowSource = pixels, pixelSource = pixels, rowIndices(static_cast<size_t>(w) * h), pixelIndices(rowIndices.size());
    byRow->Reset();
    byPixel->Reset();
    for (int y = 0; y < h; ++y) {
      const size_t row = static_cast<size_t>(y) * w;
      byRow->DitherRow(rowSource.data() + (row + static_cast<size_t>(byRow->Column())) * 3,
                       rowIndices.data() + row + byRow->Column());
      for (int k = 0; k < w; ++k) {
        const size_t at = row + static_cast<size_t>(byPixel->Column());
        Byte* p = pixelSource.data() + at * 3;
        pixelIndices[at] = static_cast<Byte>(byPixel->Dither(Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0], p));
      }
      EXPECT_EQ(byRow->Column(), byPixel->Column());
      byRow->NextLine();
      byPixel->NextLine();
    }
    EXPECT_EQ(rowIndices, pixelIndices) << (floyd ? "Floyd-Steinberg" : "nearest");
    EXPECT_EQ(rowSource, pixelSource) << (floyd ? "Floyd-Steinberg" : "nearest");
  }
}

// The whole reduction against a plain serpentine ditherer written out here with one integer per channel and entry:
// the row loop's packed errors must give the same indices and written-back colours, including where the errors are
// largest (a far palette, pixels at both ends of the range) and on rows of one and two pixels.
TEST(GifReduce, FloydSteinbergEqualsAPlainSerpentineDitherer) {
  const auto reference = [](std::vector<Byte>& Pixels, int W, int H, const TGIFPalette& Palette) {
    TFastColorLookup lookup(Palette);
    TFloydSteinbergDitherer limits(W, lookup);  // only its error limit table
    std::vector<int> errors(3 * (static_cast<size_t>(W) + 2), 0);
    std::vector<Byte> indices(static_cast<size_t>(W) * H);
    int dir = 1, entry = 0;
    for (int y = 0; y < H; ++y) {
      int current[3] = {}, below[3] = {}, belowPrev[3] = {};
      for (int k = 0; k < W; ++k) {
        const int x = dir == 1 ? k : W - 1 - k;
        Byte* p = Pixels.data() + 3 * (static_cast<size_t>(y) * W + x);
        int v[3];
        for (int c = 0; c < 3; ++c) {
          const int carried = errors[static_cast<size_t>(3 * (entry + dir) + c)];
          v[c] = std::clamp(p[2 - c] + limits.LimitError((current[c] + carried + 8) / 16), 0, 255);
        }
        Byte res[3];
        indices[static_cast<size_t>(y) * W + x] =
            static_cast<Byte>(lookup.Lookup(Cardinal(v[0]) << 16 | Cardinal(v[1]) << 8 | Cardinal(v[2]), res));
        std::copy(res, res + 3, p);
        for (int c = 0; c < 3; ++c) {
          const int d = v[c] - res[2 - c];
          errors[static_cast<size_t>(3 * entry + c)] = belowPrev[c] + 3 * d;
          belowPrev[c] = below[c] + 5 * d, below[c] = d, current[c] = 7 * d;
        }
        entry += dir;
      }
      for (int c = 0; c < 3; ++c) errors[static_cast<size_t>(3 * entry + c)] = belowPrev[c];
      dir = -dir;
      entry = dir == 1 ? 0 : W + 1;
    }
    return indices;
  };
  std::mt19937 rnd(11);
  TGIFPalette randomPalette;
  for (int i = 0; i < 40; ++i) randomPalette.push_back({Byte(rnd()), Byte(rnd()), Byte(rnd())});
  const struct {
    const char* Name;
    TGIFPalette Palette;
    std::function<TGIFColor(int, int)> Pixel;
  } cases[] = {
      {"noise", randomPalette, [&](int, int) { return TGIFColor{Byte(rnd()), Byte(rnd()), Byte(rnd())}; }},
      {"extremes, one far entry", {{128, 0, 255}},
       [](int x, int y) { return (x + y) % 3 ? TGIFColor{255, 255, 0} : TGIFColor{0, 0, 255}; }},
      {"black and white", {{0, 0, 0}, {255, 255, 255}},
       [](int x, int y) { return TGIFColor{Byte(x * 7), Byte(y * 11), Byte(x * y)}; }},
  };
  for (const auto& test : cases)
    for (const auto& [w, h] : {std::pair{1, 7}, std::pair{2, 5}, std::pair{5, 4}, std::pair{61, 13}}) {
      std::vector<TGIFColor> pixels;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(test.Pixel(x, y));
      auto source = Rgb(w, h, pixels);
      std::vector<Byte> expectedPixels = source->Data();
      const std::vector<Byte> expected = reference(expectedPixels, w, h, test.Palette);
      auto reduced = ReduceColors(*source, rmPalette, dmFloydSteinberg, 8, test.Palette);
      EXPECT_EQ(reduced->Data(), expected) << test.Name << ", " << w << " x " << h;
      EXPECT_EQ(source->Data(), expectedPixels) << test.Name << ", " << w << " x " << h;
    }
}

TEST(GifReduce, TheErrorLimitTable) {
  TFastColorLookup lookup({{0, 0, 0}});
  TFloydSteinbergDitherer fs(4, lookup);
  const std::pair<int, int> cases[] = {{15, 15}, {16, 16}, {17, 16}, {18, 17}, {47, 31},
                                       {48, 32}, {255, 32}, {-20, -18}, {0, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(fs.LimitError(in), out) << in;
  TDitherEngine plain(4, lookup);
  EXPECT_EQ(plain.LimitError(-200), -200);
}

TEST(GifReduce, QuantizerPalettes) {
  // Three colours apart in the top six bits of some channel, at 8 bits: exactly those three.
  const std::vector<TGIFColor> three{{10, 20, 30}, {200, 20, 30}, {10, 20, 250}};
  std::vector<TGIFColor> pixels;
  for (int i = 0; i < 60; ++i) pixels.push_back(three[static_cast<size_t>(i % 3)]);
  auto b = Rgb(10, 6, pixels);
  TDIBReader reader(*b, gpf24bit);
  const TGIFPalette p = Quantize(reader, 256, 6);
  EXPECT_EQ(std::set<Cardinal>({GIFColorToColor(p.at(0)), GIFColorToColor(p.at(1)), GIFColorToColor(p.at(2))}),
            std::set<Cardinal>({GIFColorToColor(three[0]), GIFColorToColor(three[1]), GIFColorToColor(three[2])}));
  EXPECT_EQ(p.size(), 3u);
  // Noise at 3 bits: never more than 8 colours.
  std::mt19937 rnd(4);
  std::vector<TGIFColor> noise;
  for (int i = 0; i < 64 * 64; ++i) noise.push_back({Byte(rnd()), Byte(rnd()), Byte(rnd())});
  auto n = Rgb(64, 64, noise);
  TDIBReader noiseReader(*n, gpf24bit);
  EXPECT_LE(Quantize(noiseReader, 8, 6).size(), 8u);
  // No pixels, no colours.
  TGifBitmap empty;
  TDIBReader emptyReader(empty, gpf24bit);
  EXPECT_TRUE(Quantize(emptyReader, 256, 6).empty());
}

// The tree as a walk from the root for every pixel builds it, folding after each pixel while it has too many leaves.
class TWalkPerPixel : public TColorQuantizer {
 public:
  using TColorQuantizer::TColorQuantizer;
  void Add(const TGifBitmap& B) {
    if (!FTree) FTree = NewNode(0);
    for (Integer y = 0; y < B.Height(); ++y) {
      const Byte* p = B.GetScanLine(y);
      for (Integer x = 0; x < B.Width(); ++x, p += 3) {
        AddColor(FTree, Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16, 0);
        while (FLeafCount > FMaxColors) ReduceTree();
      }
    }
  }
};

TEST(GifReduce, QuantizingAPictureEqualsAWalkFromTheRootForEveryPixel) {
  // Pixels that skip the walk (their leaf known by the top bits of each channel) must land in the same leaves, in
  // pictures whose trees fold early, late and all through: smooth gradients with noise, pure noise, few colours.
  std::mt19937 rnd(11);
  const auto photo = [&](int x, int y) {
    const int noise = static_cast<int>(rnd() % 17) - 8;
    return TGIFColor{Byte(std::clamp(128 + (x * 7 % 200) - 100 + noise, 0, 255)),
                     Byte(std::clamp((x + y) % 256 + noise, 0, 255)), Byte(std::clamp(y * 3 % 256 - noise, 0, 255))};
  };
  const auto noise = [&](int, int) { return TGIFColor{Byte(rnd()), Byte(rnd()), Byte(rnd())}; };
  const auto bands = [&](int x, int) { return TGIFColor{Byte(x / 40 * 50), Byte(200 - x / 40 * 30), Byte(90)}; };
  struct TCase {
    const char* Name;
    std::function<TGIFColor(int, int)> Pixel;
    Integer MaxColors, ColorBits;
  } cases[] = {{"photo 256", photo, 256, 6}, {"photo 16", photo, 16, 6}, {"photo 8 bits", photo, 64, 8},
               {"noise 256", noise, 256, 6}, {"noise 2", noise, 2, 6},   {"bands 256", bands, 256, 6},
               {"photo 3 bits", photo, 256, 3}, {"photo 1 bit", photo, 8, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TGIFColor> pixels;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) pixels.push_back(c.Pixel(x, y));
    auto b = Rgb(120, 90, pixels);
    TDIBQuantizer quick(c.MaxColors, c.ColorBits);
    quick.ProcessImage(TDIBReader(*b, gpf24bit));
    TWalkPerPixel walk(c.MaxColors, c.ColorBits);
    walk.Add(*b);
    const std::vector<TRGBQuad> a = quick.GetColorTable(), w = walk.GetColorTable();
    ASSERT_EQ(a.size(), w.size());
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(a[i].Red == w[i].Red && a[i].Green == w[i].Green && a[i].Blue == w[i].Blue) << "entry " << i;
  }
}

TEST(GifReduce, NearestMapsEachPixelOnItsOwnAndWritesTheChoiceBack) {
  std::mt19937 rnd(8);
  std::vector<TGIFColor> pixels;
  for (int i = 0; i < 20 * 10; ++i) pixels.push_back({Byte(rnd()), Byte(rnd()), Byte(rnd())});
  const TGIFPalette palette{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 128, 0}};
  auto source = Rgb(20, 10, pixels);
  auto reduced = ReduceColors(*source, rmPalette, dmNearest, 8, palette);
  ASSERT_EQ(reduced->PixelFormat(), gpf8bit);
  TFastColorLookup lookup(palette);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const TGIFColor& c = pixels[static_cast<size_t>(y * 20 + x)];
      Byte res[3];
      const int want = lookup.Lookup(Cardinal(c.Red) << 16 | Cardinal(c.Green) << 8 | c.Blue, res);
      EXPECT_EQ(reduced->GetPixel(x, y), static_cast<Cardinal>(want));
      // The source pixel now holds the chosen colour.
      EXPECT_EQ(source->GetPixel(x, y), Cardinal(res[0]) | Cardinal(res[1]) << 8 | Cardinal(res[2]) << 16);
    }
}

TEST(GifReduce, FloydSteinbergKeepsAUniformAreaInItsColour) {
  auto b = Rgb(17, 9, std::vector<TGIFColor>(17 * 9, TGIFColor{100, 150, 200}));
  auto reduced = ReduceColors(*b, rmQuantize, dmFloydSteinberg, 8, {});
  ASSERT_EQ(reduced->Palette().size(), 1u);
  for (Byte v : reduced->Data()) EXPECT_EQ(v, 0);
  // With a palette around the colour, the errors spread both ways but stay bounded: both neighbours are used.
  auto c = Rgb(16, 16, std::vector<TGIFColor>(256, TGIFColor{128, 128, 128}));
  auto dithered = ReduceColors(*c, rmPalette, dmFloydSteinberg, 8, {{0, 0, 0}, {255, 255, 255}});
  int white = 0;
  for (Byte v : dithered->Data()) white += v;
  EXPECT_GT(white, 100);
  EXPECT_LT(white, 156);
}

TEST(GifReduce, ReductionEdges) {
  // No colours: an empty 24-bit bitmap; a palette for a picture without width: the writer refuses.
  TGifBitmap empty;
  auto r = ReduceColors(empty, rmQuantize, dmNearest, 8, {});
  EXPECT_EQ(r->PixelFormat(), gpf24bit);
  EXPECT_EQ(r->Width(), 0);
  EXPECT_EQ(GifMessage([&] { ReduceColors(empty, rmPalette, dmNearest, 8, {{1, 2, 3}}); }), "Invalid image dimensions");
  TGifBitmap b;
  EXPECT_EQ(GifMessage([&] { TDIBWriter(b, gpf16bit, 2, 2, {}); }), "Unsupported PixelFormat");
  // rmNone keeps true colour.
  auto t = Rgb(2, 1, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(ReduceColors(*t, rmNone, dmNearest, 8, {})->GetPixel(1, 0), 0x040506u);
}

TEST(GifReduce, OptimisingTablesMergesSharedColoursMostUsedFirst) {
  // Two frames with local tables (entry i = (255 - i, i, 128)); both use entry 1, the first also entries 0 and 2.
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(4, 1, 0), giftest::Image({0, 0, 4, 1, {1, 1, 0, 2}, 2, 4, 4}),
                            giftest::Image({0, 0, 4, 1, {1, 1, 1, 3}, 2, 4, 4}), giftest::Trailer()}));
  const std::vector<Bytes> before = Composed(image);
  image.OptimizeColorTable();
  const TGIFColorTable& global = *image.GlobalColorTable();
  EXPECT_EQ(global.Count(), 4);
  EXPECT_TRUE(global.Optimized());
  EXPECT_EQ(global.GetColor(0), GIFColorToColor({254, 1, 128})) << "the shared colour once, most used first";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(image.Frames().GetFrame(i)->ColorTable()->Count(), 0);
  EXPECT_EQ(Composed(image), before);
}

TEST(GifReduce, OptimisingTablesKeepsUsedTransparency) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(3, 1, 4), giftest::Gce(1, 0, 2), giftest::Image({0, 0, 3, 1, {0, 2, 1}}),
                            giftest::Gce(1, 0, 3), giftest::Image({0, 0, 3, 1, {1, 1, 0}}), giftest::Trailer()}));
  const std::vector<Bytes> before = Composed(image);
  image.OptimizeColorTable();
  const THtGIFFrame& first = *image.Frames().GetFrame(0);
  const THtGIFFrame& second = *image.Frames().GetFrame(1);
  ASSERT_TRUE(first.Transparent());
  EXPECT_EQ(first.GraphicControlExtension()->TransparentColorIndex(), image.GlobalColorTable()->Count() - 1);
  EXPECT_EQ(image.GlobalColorTable()->GetColor(image.GlobalColorTable()->Count() - 1), 0u) << "a black entry";
  EXPECT_FALSE(second.Transparent()) << "its transparent index was never used";
  EXPECT_EQ(Composed(image), before);
}

TEST(GifReduce, MoreThan256UsedColoursMapToTheirNearestKeptColour) {
  // Two frames with 256-entry local tables of different greys: 512 colours, 256 kept.
  Bytes header = giftest::Header(16, 16, 0);
  Bytes gif = header;
  for (int f = 0; f < 2; ++f) {
    Bytes image{0x2C, 0, 0, 0, 0, 16, 0, 16, 0, 0x87};
    for (int i = 0; i < 256; ++i) giftest::Append(image, {(i + f * 3) & 0xFF, i, (i * 7) & 0xFF});
    const Bytes lzw = giftest::Lzw(giftest::Ramp(256, 256), 16, 16, 8, 256);
    image.insert(image.end(), lzw.begin(), lzw.end());
    gif.insert(gif.end(), image.begin(), image.end());
  }
  gif.push_back(0x3B);
  THtGifImage image;
  giftest::Load(image, gif);
  image.OptimizeColorTable();
  EXPECT_EQ(image.GlobalColorTable()->Count(), 256);
  // Every pixel of the second frame shows the kept colour nearest to its own (its own when it was kept).
  const TGIFColorTable& kept = *image.GlobalColorTable();
  image.SetFrameIndex(1);
  const Byte* p = image.Bitmap()->GetScanLine(0);
  for (int i = 0; i < 256; ++i) {
    const int r = (i + 3) & 0xFF, g = i, b = (i * 7) & 0xFF;
    int best = 1 << 30;
    Cardinal nearest = 0;
    for (int k = 0; k < kept.Count(); ++k) {
      const Cardinal c = kept.GetColor(k);
      const int dr = r - int(c & 0xFF), dg = g - int((c >> 8) & 0xFF), db = b - int(c >> 16);
      if (dr * dr + dg * dg + db * db < best) best = dr * dr + dg * dg + db * db, nearest = c;
    }
    EXPECT_EQ(Cardinal(p[4 * i]) | Cardinal(p[4 * i + 1]) << 8 | Cardinal(p[4 * i + 2]) << 16, nearest) << i;
  }
}

}  // namespace
}  // namespace ht
