// Editing: pictures as frames, crop, merge, transparency, the image's Add, Pack and Optimize (which never
// changes a composed frame), bitmap rows and device-independent bitmaps read safely.
#include <gtest/gtest.h>

#include <random>

#include "gif/gif_reduce.h"
#include "gif_test_bytes.h"

namespace ht {
namespace {

using giftest::Bytes;
using giftest::Cat;
using giftest::Composed;
using giftest::GifMessage;

// Each case decodes a single row of its own bit depth. Depths of up to 8 bits come out as one
// palette index per byte, and 16 and 32 bits come out as three colour bytes per pixel.
TEST(GifEdit, SetBitsUnpacksRows) {
  struct Case {
    int bits, width;
    Bytes row;
    THtGIFPixelFormat format;
    Bytes pixels;
  };
  // Source rows are padded to four bytes. In the 16-bit case the low byte comes first: 0x7FFF
  // holds three full 5-bit channels and gives three 0xFF bytes, while 0x0001 holds blue 1, which
  // widens to 1 << 3 = 8. The 32-bit case drops the fourth byte.
  const Case cases[] = {
      {1, 8, {0x80, 0, 0, 0}, gpf8bit, {1, 0, 0, 0, 0, 0, 0, 0}},
      {4, 2, {0x12, 0, 0, 0}, gpf8bit, {1, 2}},
      {16, 2, {0xFF, 0x7F, 0x01, 0x00}, gpf24bit, {0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00}},
      {32, 1, {1, 2, 3, 4}, gpf24bit, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    TGifBitmap b;
    // Starting from 8 bits makes the 16 and 32-bit cases prove that SetBits itself switches the
    // format to 24 bits.
    b.SetPixelFormat(gpf8bit);
    b.SetWidth(c.width);
    b.SetHeight(1);
    b.SetBits(c.row, c.bits, false);
    EXPECT_EQ(b.PixelFormat(), c.format) << c.bits;
    EXPECT_EQ(b.Data(), c.pixels) << c.bits;
  }
  TGifBitmap b;
  b.SetWidth(2);
  b.SetHeight(2);
  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need 16 bytes. Three bytes must be
  // refused before any row is read.
  EXPECT_EQ(GifMessage([&] { b.SetBits({1, 2, 3}, 24, false); }), "Bitmap data is truncated");
  // Flip puts source row 0 at the bottom.
  b.SetBits({1, 1, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0}, 24, true);
  // The second source row, all 2s, must come out on top. Without the flip this pixel would read
  // 0x010101.
  EXPECT_EQ(b.GetPixel(0, 0), 0x020202u);
}

TEST(GifEdit, IndexedBitmapsBecomeFramesWithTheirPalette) {
  THtGifImage image;
  // 8 bits, 4 palette entries, an index 7 past them: stored as 0; transparency through the palette colour.
  TGifBitmap b;
  b.SetPixelFormat(gpf8bit);
  b.SetWidth(3);
  b.SetHeight(1);
  // Index 7 has no entry among the four palette colours, while 1 and 3 do and must pass through
  // unchanged.
  b.Data() = {1, 7, 3};
  b.SetPalette({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
  b.SetTransparent(true);
  b.SetTransparentIndex(3);
  THtGIFFrame* f = image.Add(&b);
  EXPECT_EQ(giftest::FrameData(*f), (Bytes{1, 0, 3}));
  EXPECT_EQ(f->ColorTable()->Count(), 4);
  ASSERT_TRUE(f->Transparent());
  EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 3);
  EXPECT_EQ(image.Width(), 3) << "the screen grows to the frame";
  // 1 and 4 bits packed from the start of each row, leftmost pixel first.
  for (auto [format, bits, packed, want] : {std::tuple{gpf1bit, 1, Byte(0xA0), Bytes{1, 0, 1}},
                                             std::tuple{gpf4bit, 4, Byte(0x52), Bytes{5, 2, 0}}}) {
    TGifBitmap p;
    p.SetPixelFormat(format);
    p.SetWidth(3);
    p.SetHeight(1);
    // 0xA0 is 1010 0000 in bits, so the first three pixels are 1, 0, 1. 0x52 holds 5 in its high
    // half and 2 in its low half; the third 4-bit pixel lies in the next byte, which is not set
    // here and must read 0.
    p.Data()[0] = packed;
    // The palette has as many entries as the depth can address, so no index in this loop is
    // replaced by 0 for lying past the palette.
    p.SetPalette(TGIFPalette(bits == 1 ? 2 : 16));
    EXPECT_EQ(giftest::FrameData(*image.Add(&p)), want) << bits;
  }
}

TEST(GifEdit, TrueColourBitmapsBuildTheirTableOrAreReduced) {
  // rmNone: the table is built from the pixels, red, green, blue; the transparent colour becomes the index.
  THtGifImage image;
  image.SetColorReduction(rmNone);
  TGifBitmap b;
  b.SetWidth(4);
  b.SetHeight(1);
  // The bytes run blue, green, red. Entries are made in order of first appearance: (1, 2, 3)
  // becomes 0, (4, 5, 6) becomes 1, the third pixel finds entry 0 again, and (9, 9, 9) becomes 2.
  b.Data() = {3, 2, 1, 6, 5, 4, 3, 2, 1, 9, 9, 9};
  b.SetTransparent(true);
  // This colour value keeps red in its low byte, the reverse of the order in the pixel bytes. It
  // must match the second pixel, so that table entry 1 becomes the transparent one.
  b.SetTransparentColor(0x060504);  // red 4, green 5, blue 6
  THtGIFFrame* f = image.Add(&b);
  EXPECT_EQ(giftest::FrameData(*f), (Bytes{0, 1, 0, 2}));
  EXPECT_EQ(f->ColorTable()->GetColor(1), 0x060504u) << "red 4, green 5, blue 6";
  ASSERT_TRUE(f->Transparent());
  EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 1);
  // The frame's view stays 24-bit; composition reads its indices and table.
  EXPECT_EQ(f->Bitmap()->PixelFormat(), gpf24bit);
  // A second frame is needed here, because an image with a single frame shows that frame's own
  // view instead of a composed 32-bit picture.
  image.Add(&b);
  image.SetFrameIndex(0);
  const Byte* p = image.Bitmap()->GetScanLine(0);
  // Composed pixels run red, green, blue, alpha, so the first pixel, stored as 3, 2, 1, reads 1,
  // 2, 3 with full alpha.
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{1, 2, 3, 0xFF}));
  EXPECT_EQ(p[4 + 3], 0) << "the transparent pixel";
  // 257 colours without reduction are too many; the frame being filled goes.
  TGifBitmap many;
  many.SetWidth(257);
  many.SetHeight(1);
  // The low byte of i goes to blue and the high byte to green. Values 0 to 255 differ in blue, and
  // 256 gives blue 0 with green 1, so all 257 colours are distinct.
  for (int i = 0; i < 257; ++i) many.Data()[3 * i] = static_cast<Byte>(i), many.Data()[3 * i + 1] = static_cast<Byte>(i >> 8);
  // The count is taken before the failing Add, to show that the exception leaves no half-built
  // frame in the list.
  const int frames = image.Frames().Count();
  EXPECT_EQ(GifMessage([&] { image.Add(&many); }), "Too many colors");
  EXPECT_EQ(image.Frames().Count(), frames);
  // Quantized: at most 2^ReductionBits colours.
  image.SetColorReduction(rmQuantize);
  image.SetReductionBits(3);
  // With 3 reduction bits the table may hold 2^3 = 8 entries at most, although the source has 257
  // colours.
  EXPECT_LE(image.Add(&many)->ColorTable()->Count(), 8);
  // A given palette that holds no colours reduces to nothing: the frame's pixels are 0, never what its memory
  // held before.
  image.SetColorReduction(rmPalette);
  TGifBitmap wide;
  wide.SetWidth(100);
  wide.SetHeight(30);
  // The source bytes are all nonzero, so the expected 100 x 30 = 3000 zeros cannot come from pixel
  // data copied through.
  std::fill(wide.Data().begin(), wide.Data().end(), Byte(0x77));
  EXPECT_EQ(giftest::FrameData(*image.Add(&wide)), Bytes(3000, 0));
}

TEST(GifEdit, AddTakesImagesFramesAndBitmapsOnly) {
  THtGifImage source;
  giftest::Load(source, Cat({giftest::Header(2, 2, 4), giftest::Gce(1, 7), giftest::Image({0, 0, 2, 2, {0, 1, 2, 3}}),
                             giftest::Image({1, 1, 1, 1, {2}}), giftest::Trailer()}));
  THtGifImage image;
  // Adding an image adds each of its frames and returns the last one added, here the second of
  // two.
  EXPECT_EQ(image.Add(&source), image.Frames().GetFrame(1));
  EXPECT_EQ(image.Frames().Count(), 2);
  EXPECT_EQ(image.Frames().GetFrame(0)->Delay(), 7);
  image.Add(source.Frames().GetFrame(1));
  EXPECT_EQ(image.Frames().Count(), 3);
  // The list being read is also the one that grows. Add must stop at the three frames present at
  // the start, giving 6; following the growing list would never reach an end.
  image.Add(&image);
  EXPECT_EQ(image.Frames().Count(), 6) << "an image added to itself adds its frames once";
  TGIFColorTable foreign;
  // An object of an unsupported type must raise the error before a frame is made, so the count
  // below stays at 6.
  EXPECT_EQ(GifMessage([&] { image.Add(&foreign); }), "Object type not supported for operation");
  EXPECT_EQ(image.Frames().Count(), 6);
  THtGifImage copy;
  copy.Assign(&source);
  EXPECT_EQ(Composed(copy), Composed(source));
  // The source frames have no table of their own and use the global one, so each copied frame
  // needs those four entries as a local table to keep its colours.
  EXPECT_EQ(copy.Frames().GetFrame(0)->ColorTable()->Count(), 4) << "each frame takes a copy of the table it used";
}

TEST(GifEdit, CropCutsTheTransparentBorder) {
  // A transparent 10 x 10 frame at (5, 5), opaque in columns 2 to 4 and rows 3 to 6.
  Bytes pixels(100, 0);
  // Index 0 is the transparent one, so only these 3 x 4 = 12 pixels of index 1 can be seen.
  for (int y = 3; y <= 6; ++y)
    for (int x = 2; x <= 4; ++x) pixels[static_cast<size_t>(y * 10 + x)] = 1;
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(15, 15, 4), giftest::Gce(0, 5, 0), giftest::Image({5, 5, 10, 10, pixels}),
                            giftest::Trailer()}));
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  // Cutting must move the frame by as much as it removes on the left and top, so the opaque pixels
  // keep their place on the screen: left 5 + 2 = 7 and top 5 + 3 = 8.
  f.Crop();
  EXPECT_EQ(f.Left(), 7);
  EXPECT_EQ(f.Top(), 8);
  EXPECT_EQ(f.Width(), 3);
  EXPECT_EQ(f.Height(), 4);
  EXPECT_EQ(giftest::FrameData(f), Bytes(12, 1));
  EXPECT_EQ(image.Width(), 15) << "the screen stays";
}

TEST(GifEdit, CropOfAFullyTransparentFrame) {
  struct Case {
    const char* what;
    int frames, delay;
    bool cleared;
  };
  // A frame that shows nothing may still hold time. With a delay it has to stay so that the
  // animation keeps its timing, and an only frame has to stay as well. Without a delay in an
  // animation it can be emptied. The stored 0 counts as no delay here, even though Delay() reads a
  // stored 0 as 10.
  const Case cases[] = {{"a delay in an animation", 2, 5, false}, {"no delay in an animation", 2, 0, true},
                        {"the only frame", 1, 0, false}};
  for (const Case& c : cases) {
    Bytes gif = giftest::Header(4, 4, 4);
    for (int i = 0; i < c.frames; ++i) {
      // Index 2 is both the transparent index and the value of all four pixels, so there is no
      // opaque pixel to crop to.
      const Bytes part = Cat({giftest::Gce(0, c.delay, 2), giftest::Image({1, 1, 2, 2, Bytes(4, 2)})});
      gif.insert(gif.end(), part.begin(), part.end());
    }
    gif.push_back(0x3B);
    THtGifImage image;
    giftest::Load(image, gif);
    THtGIFFrame& f = *image.Frames().GetFrame(0);
    f.Crop();
    if (c.cleared) {
      // The frame is emptied in place and not deleted, so the reference f stays valid after Crop.
      EXPECT_TRUE(f.Empty()) << c.what;
      EXPECT_EQ(f.Extensions().Count(), 0) << c.what;
    } else {
      // Right 1 with left 0 means a single column. The one remaining pixel keeps the transparent
      // index 2, so the smaller frame still shows nothing.
      EXPECT_EQ(f.BoundsRect().Right, 1) << c.what;
      EXPECT_EQ(f.Left(), 0) << c.what;
      EXPECT_EQ(giftest::FrameData(f), Bytes{2}) << c.what;
    }
  }
}

TEST(GifEdit, MergeMakesRepeatedPixelsTransparent) {
  // Two frames on the global table; the second repeats the first in three of four pixels.
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(4, 1, 4), giftest::Image({0, 0, 4, 1, {0, 1, 2, 3}}),
                            giftest::Image({0, 0, 4, 1, {0, 1, 1, 3}}), giftest::Trailer()}));
  // The composed pictures are taken before the merge, because they are what the merge has to
  // preserve.
  const std::vector<Bytes> before = Composed(image);
  THtGIFFrame& second = *image.Frames().GetFrame(1);
  second.Merge(image.Frames().GetFrame(0));
  ASSERT_TRUE(second.Transparent());
  const Byte t = second.GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(t, 4) << "a black entry appended to the global table";
  // Only the third pixel differs from the first frame, 1 against 2, so it alone keeps its index.
  // The other three become transparent and let the first frame show through.
  EXPECT_EQ(giftest::FrameData(second), (Bytes{t, t, 1, t}));
  EXPECT_EQ(Composed(image), before);
  // A previous frame that disposes of itself is never merged against; a full table leaves the frame as it is.
  for (const Bytes& gce : {giftest::Gce(2, 0), giftest::Gce(3, 0)}) {
    // Disposal 2 or 3 removes what the first frame drew before the second is drawn. Making equal
    // pixels transparent would then uncover something else, so Merge must leave the second frame
    // alone even though all its pixels repeat.
    THtGifImage disposed;
    giftest::Load(disposed, Cat({giftest::Header(2, 1, 4), gce, giftest::Image({0, 0, 2, 1, {0, 1}}),
                                 giftest::Image({0, 0, 2, 1, {0, 1}}), giftest::Trailer()}));
    disposed.Frames().GetFrame(1)->Merge(disposed.Frames().GetFrame(0));
    EXPECT_FALSE(disposed.Frames().GetFrame(1)->Transparent());
  }
  THtGifImage full;
  // Indices are bytes, so a table of 256 entries has no room for a transparent one. The frames are
  // identical, so only the full table can keep this merge from happening.
  giftest::Load(full, Cat({giftest::Header(2, 1, 256), giftest::Image({0, 0, 2, 1, {0, 1}, 8, 256}),
                           giftest::Image({0, 0, 2, 1, {0, 1}, 8, 256}), giftest::Trailer()}));
  full.Frames().GetFrame(1)->Merge(full.Frames().GetFrame(0));
  EXPECT_FALSE(full.Frames().GetFrame(1)->Transparent());
  EXPECT_EQ(giftest::FrameData(*full.Frames().GetFrame(1)), (Bytes{0, 1}));
}

// A random animation: frames at random places with random disposal, transparency and local tables.
Bytes RandomAnimation(unsigned seed) {
  // The standard fixes the output sequence of mt19937, and plain remainders are used in place of
  // library distributions, so a seed printed by a failing test gives the same animation again.
  std::mt19937 rnd(seed);
  const int w = 12, h = 9;
  Bytes gif = Cat({giftest::Header(w, h, 8), giftest::Loop(0)});
  const int frames = 2 + static_cast<int>(rnd() % 5);
  for (int i = 0; i < frames; ++i) {
    giftest::ImageParts part;
    part.left = static_cast<int>(rnd() % 6), part.top = static_cast<int>(rnd() % 4);
    // The size is drawn from what is left beyond the position, which keeps the frame on the
    // screen: with left 5 the width is 1 to 7 on a screen 12 wide.
    part.w = 1 + static_cast<int>(rnd() % (w - part.left)), part.h = 1 + static_cast<int>(rnd() % (h - part.top));
    part.bits = 3, part.colors = 8;
    if (rnd() % 3 == 0) part.localColors = 8;
    // About a third of the pixels are random. The others follow runs of three, 0, 0, 0, 1, 1, 1
    // and so on up to 3, which gives successive frames many equal pixels for merging to find.
    for (int k = 0; k < part.w * part.h; ++k) part.pixels.push_back(static_cast<Byte>(rnd() % 3 == 0 ? rnd() % 8 : k / 3 % 4));
    // The first frame is replaced by a full screen of index 1, so later frames are drawn over a
    // known picture. Its random values have been drawn by then, which leaves the sequence for the
    // rest as it was.
    if (i == 0) part.left = part.top = 0, part.w = w, part.h = h, part.pixels.assign(static_cast<size_t>(w * h), 1);
    const int disposal = static_cast<int>(rnd() % 4);
    const int transparent = rnd() % 2 ? static_cast<int>(rnd() % 8) : -1;
    // The stored delay is 0, 5 or 10. The zeros matter, since frames that take no time are the
    // ones an optimization may drop.
    const Bytes piece = Cat({giftest::Gce(disposal, static_cast<int>(rnd() % 3) * 5, transparent), giftest::Image(part)});
    gif.insert(gif.end(), piece.begin(), piece.end());
    // The comment extension follows the image data, so it stands before the next frame, or before
    // the trailer after the last one.
    if (rnd() % 4 == 0) giftest::Append(gif, {0x21, 0xFE, 1, 'c', 0});
  }
  gif.push_back(0x3B);
  return gif;
}

TEST(GifEdit, OptimizeNeverChangesAComposedFrame) {
  const TGIFOptimizeOptions all{ooCrop, ooMerge, ooCleanup, ooColorTable};
  const TGIFOptimizeOptions each[] = {{ooCrop}, {ooMerge}, {ooCleanup}, {ooColorTable}, all};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    for (const TGIFOptimizeOptions& options : each) {
      // Optimize changes the image in place, so each set of options starts from a freshly loaded
      // copy.
      THtGifImage image;
      giftest::Load(image, RandomAnimation(seed));
      const std::vector<Bytes> before = Composed(image);
      image.Optimize(options);
      // Frames that only took up no time may go; every frame that stays shows what it showed.
      THtGifImage saved;
      giftest::Load(saved, giftest::Save(image));
      const std::vector<Bytes> after = Composed(saved);
      // With equal counts the frames can be compared one by one. After a drop the test does not
      // know which frames went, so it compares only the last picture, which has to stay the same.
      if (after.size() == before.size()) {
        EXPECT_EQ(after, before) << "seed " << seed << " options " << options.Raw();
      } else {
        EXPECT_LT(after.size(), before.size());
        EXPECT_EQ(after.back(), before.back()) << "seed " << seed << " options " << options.Raw();
      }
    }
  }
  THtGifImage none;
  giftest::Load(none, RandomAnimation(3));
  // This save is the reference for the comparison after an Optimize with an empty set, which must
  // write the same bytes.
  const Bytes saved = giftest::Save(none);
  none.Optimize({});
  EXPECT_EQ(giftest::Save(none), saved) << "no options change nothing";
  THtGifImage empty;
  empty.Optimize(all);
  EXPECT_TRUE(empty.Empty());
}

TEST(GifEdit, CleanupDropsWhatShowsNothing) {
  THtGifImage image;
  // The first frame owns a loop, a comment and a control extension; the second owns another loop
  // and a control extension with no delay and no transparent index.
  giftest::Load(image, Cat({giftest::Header(4, 1, 4), giftest::Loop(2), Bytes{0x21, 0xFE, 1, 'x', 0}, giftest::Gce(2, 5),
                            giftest::Image({1, 0, 2, 1, {1, 2}}), giftest::Loop(3), giftest::Gce(1, 0),
                            giftest::Image({0, 0, 4, 1, {3, 3, 3, 3}}), giftest::Trailer()}));
  image.Optimize({ooCleanup});
  const THtGIFFrame& first = *image.Frames().GetFrame(0);
  const THtGIFFrame& second = *image.Frames().GetFrame(1);
  // A stored repeat count of 2 means one play plus two repeats, so the image reports 3.
  EXPECT_EQ(image.LoopCount(), 3) << "the first frame keeps its looping extension";
  EXPECT_EQ(first.Extensions().Count(), 2);
  // The second frame fills the whole 4 x 1 screen without transparency, so the area cleared after
  // the first frame is never seen. The extension itself stays, because it carries the delay of 5.
  EXPECT_EQ(first.GraphicControlExtension()->Disposal(), fdmUnspecified) << "the next opaque frame covers it";
  EXPECT_EQ(second.Extensions().Count(), 0) << "a repeated loop and an extension that says nothing";
}

TEST(GifEdit, PackMovesASingleFramesTableToTheGlobalOne) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 1, 0), giftest::Image({0, 0, 2, 1, {0, 1}, 2, 4, 4}), giftest::Trailer()}));
  // This builds the cached view, so that the check after Pack shows it was dropped and not merely
  // absent from the start.
  image.Frames().GetFrame(0)->Bitmap();
  image.Pack();
  EXPECT_EQ(image.GlobalColorTable()->Count(), 4);
  EXPECT_EQ(image.Frames().GetFrame(0)->ColorTable()->Count(), 0);
  EXPECT_FALSE(image.Frames().GetFrame(0)->HasBitmap());
  image.SetBackgroundColorIndex(2);
  EXPECT_EQ(image.BackgroundColorIndex(), 2);
}

// ---- Device-independent bitmaps ---------------------------------------------------------------------------------

Bytes InfoHeader(int size, int w, int h, int bits, int compression = 0, int imageSize = 0, int colors = 0) {
  Bytes b;
  // Values are written low byte first. A negative height keeps its two's complement bits through
  // the cast, so -2 becomes FE FF FF FF, the mark of a top-down picture.
  auto put32 = [&](uint32_t v) { giftest::Append(b, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); };
  put32(static_cast<uint32_t>(size));
  put32(static_cast<uint32_t>(w));
  put32(static_cast<uint32_t>(h));
  giftest::Append(b, {1, 0, bits, 0});
  put32(static_cast<uint32_t>(compression));
  put32(static_cast<uint32_t>(imageSize));
  put32(2835);
  put32(2835);
  put32(static_cast<uint32_t>(colors));
  put32(0);
  // The fields above fill 40 bytes. A larger size gets zeros in the rest of its header, and a
  // smaller one, such as 20, is cut short.
  b.resize(static_cast<size_t>(size), 0);
  return b;
}

std::unique_ptr<TGifBitmap> ReadDib(const Bytes& dib, bool flip = false) {
  TBytesStream s{Bytes(dib)};
  return ReadDIBBitmap(s, flip);
}

TEST(GifEdit, DibHeadersOfEveryFamily) {
  // A 2 x 2 24-bit picture, rows bottom-up: blue/green on the bottom row, red/white on top.
  const Bytes rows{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  // The three header sizes share their first 40 bytes. Each row is 2 x 3 = 6 bytes padded to 8, so
  // the reader has to arrive at 16 bytes of pixels by itself.
  for (int size : {40, 108, 124}) {
    auto b = ReadDib(Cat({InfoHeader(size, 2, 2, 24), rows}), true);
    // GetPixel puts the third stored byte highest, so red, stored as 0, 0, 0xFF, reads 0xFF0000.
    EXPECT_EQ(b->GetPixel(0, 0), 0xFF0000u) << "red, image size 0 worked out: " << size;
    EXPECT_EQ(b->GetPixel(1, 1), 0x00FF00u) << size;
  }
  // Top-down: the rows come first to last.
  auto top = ReadDib(Cat({InfoHeader(40, 2, -2, 24), rows}), true);
  // The same bytes are now read with the first row on top, so the corner is blue instead of red.
  EXPECT_EQ(top->GetPixel(0, 0), 0x0000FFu);
  // The 12-byte core header with three-byte palette entries.
  Bytes core{12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0};
  // The core header above has 16-bit fields: width 2, height 1, one plane, 1 bit. One bit gives
  // two palette entries, 6 bytes in all, and the row starts straight after them.
  giftest::Append(core, {0, 0, 0xFF, 0, 0xFF, 0});  // red, green (blue, green, red)
  giftest::Append(core, {0x80, 0, 0, 0});
  auto c = ReadDib(core);
  EXPECT_EQ(c->PixelFormat(), gpf8bit);
  EXPECT_EQ(c->Data(), (Bytes{1, 0}));
  EXPECT_EQ(c->Palette().at(0), (TGIFColor{255, 0, 0}));
  // 32 bits with the 8-8-8 masks inside a 124-byte header.
  Bytes v5 = InfoHeader(124, 1, 1, 32, 3);
  giftest::Append(v5, {});
  v5[40] = 0, v5[41] = 0, v5[42] = 0xFF, v5[43] = 0;   // red mask
  v5[44] = 0, v5[45] = 0xFF, v5[46] = 0, v5[47] = 0;   // green
  v5[48] = 0xFF, v5[49] = 0, v5[50] = 0, v5[51] = 0;   // blue
  // The masks take header bytes 40 to 51, so the pixel follows the 124-byte header directly. Its
  // bytes 3, 2, 1 are blue, green and red.
  giftest::Append(v5, {3, 2, 1, 0});
  EXPECT_EQ(ReadDib(v5)->GetPixel(0, 0), 0x010203u);
}

TEST(GifEdit, DibsThatDoNotHoldAreRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    Bytes dib;
    const char* message;
  };
  Bytes masks565 = InfoHeader(40, 1, 1, 16, 3);
  // With a 40-byte header the masks come after it: 0xF800 for red, 0x07E0 for green and 0x001F for
  // blue, then one padded row.
  giftest::Append(masks565, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0});
  // The messages tell the checks apart. 65535 x 65535 passes the limit on each side but not the
  // one on the total, while 70000 already fails on its side. Cases without pixel data must fail on
  // their header. In the last case four rows of 12 bytes need 48, one more than is given.
  const Case cases[] = {
      {"too short", {40, 0, 0}, "Bitmap header is not valid"},
      {"header size 20", InfoHeader(20, 1, 1, 24), "Bitmap header is not valid"},
      {"huge sides", InfoHeader(40, 65535, 65535, 24), "Image is too large"},
      {"past 16 bits", InfoHeader(40, 70000, 1, 24), "Bitmap size is not valid"},
      {"no width", InfoHeader(40, 0, 1, 24), "Bitmap size is not valid"},
      {"run-length data", InfoHeader(40, 1, 1, 8, 1), "Unsupported bitmap compression"},
      {"5-6-5 masks", masks565, "Unsupported bitmap compression"},
      {"2 bits", InfoHeader(40, 1, 1, 2), "Unsupported bitmap depth"},
      {"palette cut", InfoHeader(40, 1, 1, 8, 0, 0, 200), "Bitmap palette is truncated"},
      {"rows cut", Cat({InfoHeader(40, 4, 4, 24), Bytes(47, 0)}), "Bitmap data is truncated"},
  };
  for (const Case& c : cases) EXPECT_EQ(GifMessage([&] { ReadDib(c.dib); }), c.message) << c.what;
}

TEST(GifEdit, ConvertDibWritesAOneFrameGif) {
  // A 2 x 1 8-bit picture of palette entries 1 and 0: kept as it is, the top-left colour made transparent.
  Bytes dib = InfoHeader(40, 2, 1, 8, 0, 0, 2);
  // Two four-byte palette entries, red and green, come before the padded row that holds indices 1
  // and 0.
  giftest::Append(dib, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 1, 0, 0, 0});
  TBytesStream in{Bytes(dib)};
  std::vector<Byte> data;
  THtGifImage::ConvertDIB(in, data, true, true);
  THtGifImage image;
  giftest::Load(image, data);
  ASSERT_EQ(image.Frames().Count(), 1);
  const THtGIFFrame& f = *image.Frames().GetFrame(0);
  // Unchanged indices show that the 8-bit picture was not reduced or renumbered, so the top-left
  // pixel's index 1 can be checked directly as the transparent one.
  EXPECT_EQ(giftest::FrameData(f), (Bytes{1, 0}));
  ASSERT_TRUE(f.Transparent());
  EXPECT_EQ(f.GraphicControlExtension()->TransparentColorIndex(), 1);
  EXPECT_EQ(f.Extensions().Count(), 1) << "one graphic control extension";
}

}  // namespace
}  // namespace ht
