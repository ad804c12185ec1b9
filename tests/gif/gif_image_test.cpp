// Frames and the animated image: geometry, pixel access, delays, versions, the loop count, frame composition with
// its disposal methods, and the limits that keep hostile files from allocating without bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "gif/gif_image.h"
#include "gif_test_bytes.h"
#include "platform/gfx/pictures.h"

namespace ht {
namespace {

using giftest::Bytes;
using giftest::Cat;
using giftest::GifMessage;

// Four bytes per pixel are assumed, so this fits only the composed 32-bit picture and not a
// frame's 8-bit view. The bytes come back as red, green, blue, alpha.
Bytes Pixel32(const TGifBitmap& b, int x, int y) {
  const Byte* p = b.GetScanLine(y) + 4 * x;
  return Bytes(p, p + 4);
}

// An image of one w x h frame of pixel value 1 on a 4-entry global table.
void OneFrameImage(THtGifImage& image, int w = 4, int h = 4) {
  giftest::Load(image, Cat({giftest::Header(w, h, 4), giftest::Image({0, 0, w, h, Bytes(w * h, 1)}), giftest::Trailer()}));
}

// The frame starts without a graphic control extension, which is why it reads the default delay
// and version 87a. Setting a delay has to create the extension, and that in turn raises the
// version to 89a.
TEST(GifFrame, DelayDefaultsToTenAndMakesTheExtension) {
  THtGifImage image;
  OneFrameImage(image);
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  EXPECT_EQ(f.Delay(), 10);
  EXPECT_EQ(f.Version(), gv87a);
  f.SetDelay(50);
  ASSERT_NE(f.GraphicControlExtension(), nullptr);
  EXPECT_EQ(f.Delay(), 50);
  EXPECT_EQ(f.Version(), gv89a);
  // The extension now exists and stores 0, so this reaches the default by another way than the
  // missing extension did above.
  f.SetDelay(0);
  EXPECT_EQ(f.Delay(), 10) << "a stored 0 reads 10";
}

TEST(GifFrame, BoundsAreCheckedAndGrowTheScreen) {
  THtGifImage image;
  OneFrameImage(image, 16, 16);
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  // Each number fits in 16 bits, but 65000 + 600 = 65600 puts the right edge past 65535.
  EXPECT_EQ(GifMessage([&] { f.SetBounds(65000, 0, 600, 10); }), "Invalid image size");
  EXPECT_EQ(GifMessage([&] { f.SetBounds(-1, 0, 6, 10); }), "Invalid image size");
  // The check has to come before any field is stored, so that a refused call cannot leave the
  // frame half changed.
  EXPECT_EQ(f.Width(), 16) << "a refused size changes nothing";
  f.SetBounds(10, 20, 30, 40);
  // The screen must reach the frame's far edges: 10 + 30 = 40 across and 20 + 40 = 60 down.
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 60);
  EXPECT_EQ(f.DataSize(), 30 * 40);
  // The rectangle's right and bottom lie one past the last pixel. Passing it back must give the
  // same width of 30, not 29 or 31, and the same amount of data.
  const TRect r = f.BoundsRect();
  f.SetBoundsRect(r);
  EXPECT_EQ(f.Left(), 10);
  EXPECT_EQ(f.Width(), 30);
  EXPECT_EQ(f.DataSize(), 30 * 40);
}

TEST(GifFrame, PixelAccessIsChecked) {
  THtGifImage image;
  OneFrameImage(image);
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  // Coordinates start at 0, so the width itself is the first column outside.
  EXPECT_EQ(GifMessage([&] { f.GetPixel(f.Width(), 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(GifMessage([&] { f.GetPixel(0, -1); }), "Invalid pixel coordinates");
  // The active table has four entries, so index 5 has no colour. The refusal must leave the old
  // pixel in place, as the next line checks.
  EXPECT_EQ(GifMessage([&] { f.SetPixel(0, 0, 5); }), "Color not in color table");
  EXPECT_EQ(f.GetPixel(0, 0), 1);
  // The view is built first, so that the check below can show the change dropping it. A view kept
  // after SetPixel would go on showing the old index.
  f.Bitmap();
  f.SetPixel(1, 0, 3);
  EXPECT_FALSE(f.HasBitmap()) << "a changed pixel drops the cached view";
  EXPECT_EQ(f.GetPixel(1, 0), 3);
  EXPECT_EQ(f.Bitmap()->GetPixel(1, 0), 3u);
}

TEST(GifFrame, PreparePacksTheLocalTableAndKeepsInterlace) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(2, 2, 0), giftest::Image({0, 0, 2, 2, {0, 1, 2, 3}, 3, 8, 8, true}),
                            giftest::Trailer()}));
  THtGIFFrame& f = *image.Frames().GetFrame(0);
  // This sets the table's sorted mark, which Prepare has to carry into the packed fields.
  f.ColorTable()->SetOptimized(true);
  f.Prepare();
  // 0xE2 is 0x80 for a local table, 0x40 for interlacing, 0x20 for a sorted table, and 2 for the
  // size, since 2^(2 + 1) = 8 entries.
  EXPECT_EQ(f.ImageDescriptor().PackedFields, 0xE2);
}

TEST(GifFrame, TheBitmapViewClampsIndicesToThePalette) {
  THtGifImage image;
  // The global table has two entries, but the pixel data is coded for four values, so an index of
  // 3 can occur in a file that otherwise decodes.
  giftest::Load(image, Cat({giftest::Header(3, 1, 2), giftest::Gce(0, 0, 1), giftest::Image({0, 0, 3, 1, {0, 1, 3}, 2, 4}),
                            giftest::Trailer()}));
  TGifBitmap* b = image.Frames().GetFrame(0)->Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), gpf8bit);
  EXPECT_EQ(b->Palette().size(), 2u);
  EXPECT_TRUE(b->Transparent());
  EXPECT_EQ(b->TransparentIndex(), 1);
  // For an 8-bit view GetPixel returns the index, not a colour. Index 3 becomes 1, the last valid
  // one, so that lookups in the two-entry palette stay in range.
  EXPECT_EQ(b->GetPixel(2, 0), 1u) << "index 3 shows the last entry";
}

TEST(GifFrame, AssignCopiesAFrameWithItsActiveTable) {
  THtGifImage source;
  giftest::Load(source, Cat({giftest::Header(4, 2, 4), giftest::Gce(1, 12, 2), giftest::Image({1, 0, 3, 2, {0, 1, 2, 3, 2, 1}}),
                             giftest::Trailer()}));
  THtGifImage target;
  auto* f = new THtGIFFrame(&target);
  f->Assign(source.Frames().GetFrame(0));
  EXPECT_EQ(f->Left(), 1);
  EXPECT_EQ(giftest::FrameData(*f), (Bytes{0, 1, 2, 3, 2, 1}));
  // The new frame belongs to another image and cannot rely on the source's global table, so its
  // indices need their colours copied along.
  EXPECT_EQ(f->ColorTable()->Count(), 4) << "the source's global table becomes a local copy";
  ASSERT_NE(f->GraphicControlExtension(), nullptr);
  EXPECT_EQ(f->Delay(), 12);
  EXPECT_TRUE(f->Transparent());
  // Assigning also grows the target's screen to the frame's right edge, 1 + 3 = 4.
  EXPECT_EQ(target.Width(), 4);
  // Assigning null clears the frame, extensions included, and does not raise an error.
  f->Assign(nullptr);
  EXPECT_TRUE(f->Empty());
  EXPECT_EQ(f->Extensions().Count(), 0);
  // Deleting the frame must also take it out of the image's list, or target would keep a pointer
  // to freed memory.
  delete f;
  EXPECT_EQ(target.Frames().Count(), 0) << "a freed frame leaves its image";
}

TEST(GifImage, LoopCountFromTheFirstLoopingExtension) {
  struct Case {
    const char* what;
    Bytes before0, before1;
    int loop;
  };
  // The stored number counts the repeats after the first play, so 3 gives 4 plays and 1 gives 2. A
  // stored 0 means endless and stays 0, and an image without the extension plays once.
  const Case cases[] = {
      {"none", {}, {}, 1},
      {"endless", giftest::Loop(0), {}, 0},
      {"three repeats", giftest::Loop(3), {}, 4},
      {"in a later frame", {}, giftest::Loop(3), 4},
      {"the first one counts", giftest::Loop(1), giftest::Loop(5), 2},
  };
  for (const Case& c : cases) {
    THtGifImage image;
    // The second extension stands between the two images and so belongs to the later frame. The
    // search has to look past the first frame, yet stop at the first extension it finds.
    giftest::Load(image, Cat({giftest::Header(2, 2, 4), c.before0, giftest::Image({0, 0, 2, 2, Bytes(4, 1)}), c.before1,
                              giftest::Image({0, 0, 2, 2, Bytes(4, 2)}), giftest::Trailer()}));
    EXPECT_EQ(image.GetLoopCount(), c.loop) << c.what;
  }
}

// Three frames on a 4x2 screen: frame 0 fills it with index 1, frame 1 covers the left half with index 2,
// frame 2 the right half with index 3. before[i] comes before frame i.
Bytes ThreeFrames(const Bytes& before0, const Bytes& before1, const Bytes& before2, int colors = 4) {
  // The last frame's pixels alternate 3 and 0, so when index 0 is made transparent its right
  // column, at x = 3, shows what lies beneath.
  return Cat({giftest::Header(4, 2, colors), before0, giftest::Image({0, 0, 4, 2, Bytes(8, 1)}), before1,
              giftest::Image({0, 0, 2, 2, Bytes(4, 2)}), before2, giftest::Image({2, 0, 2, 2, {3, 0, 3, 0}}),
              giftest::Trailer()});
}

// The header's grey of entry i (see giftest::Header), opaque.
Bytes Grey(int i) { return Bytes{Byte(i * 16), Byte(i * 16 + 1), Byte(i * 16 + 2), 0xFF}; }

TEST(GifImage, FrameIndexIsClampedAndComposesIncrementally) {
  THtGifImage image;
  giftest::Load(image, ThreeFrames({}, {}, giftest::Gce(0, 0, 0)));
  image.SetFrameIndex(-5);
  EXPECT_EQ(image.FrameIndex(), 0);
  EXPECT_EQ(Pixel32(*image.Bitmap(), 0, 0), Grey(1));
  // Going from frame 0 to the last one draws frames 1 and 2 on top of the picture already
  // composed.
  image.SetFrameIndex(1000);
  EXPECT_EQ(image.FrameIndex(), 2);
  const TGifBitmap& b = *image.Bitmap();
  EXPECT_EQ(b.PixelFormat(), gpf32bit);
  EXPECT_EQ(Pixel32(b, 0, 0), Grey(2));
  EXPECT_EQ(Pixel32(b, 2, 0), Grey(3));
  EXPECT_EQ(Pixel32(b, 3, 0), Grey(1)) << "a transparent pixel leaves the earlier picture";
  // Back to frame 1 composes frames 0 and 1 again.
  image.SetFrameIndex(1);
  EXPECT_EQ(image.FrameIndex(), 1);
  // Frame 1 does not reach x = 2, so this pixel can only be right if frame 2's index 3 is gone and
  // frame 0 shows again.
  EXPECT_EQ(Pixel32(*image.Bitmap(), 2, 0), Grey(1));
  EXPECT_EQ(Pixel32(*image.Bitmap(), 0, 1), Grey(2));
}

TEST(GifImage, DisposalOfThePreviousFrame) {
  struct Case {
    const char* what;
    Bytes before1, before2;
    Cardinal drawBackground;
    Bytes left;  // pixel (0, 1) after frame 2, outside frame 2
  };
  // The pixel looked at was drawn by frame 1 and is not covered by frame 2, so it shows the
  // disposal alone. 0x000000FF has red in its low byte and gives FF, 0, 0. With 0x1FFFFFFF the
  // colour comes from the global table, whose entry 0 is 0, 1, 2. The cleared pixels have alpha 0,
  // while pixels left in place keep 0xFF.
  const Case cases[] = {
      {"background under an opaque frame", giftest::Gce(2, 0), {}, 0x000000FF, {0xFF, 0, 0, 0}},
      {"background under a transparent frame", giftest::Gce(2, 0), giftest::Gce(0, 0, 0), 0x000000FF, {0, 0, 0, 0}},
      {"background from the table", giftest::Gce(2, 0), {}, 0x1FFFFFFF, {0, 1, 2, 0}},
      {"previous frame clears", giftest::Gce(3, 0), {}, 0x1FFFFFFF, {0, 0, 0, 0}},
      {"no disposal", giftest::Gce(1, 0), {}, 0x1FFFFFFF, Grey(2)},
      {"no extension", {}, {}, 0x000000FF, Grey(2)},
      {"disposal 5 is none", giftest::Gce(5, 0), {}, 0x000000FF, Grey(2)},
  };
  for (const Case& c : cases) {
    THtGifImage image;
    giftest::Load(image, ThreeFrames({}, c.before1, c.before2));
    // The background colour has to be set before the frame index, as composing frame 2 is what
    // disposes of frame 1.
    image.SetDrawBackgroundColor(c.drawBackground);
    image.SetFrameIndex(2);
    EXPECT_EQ(Pixel32(*image.Bitmap(), 0, 1), c.left) << c.what;
  }
  // Without a global table the background is white.
  THtGifImage noTable;
  giftest::Load(noTable, Cat({giftest::Header(2, 1, 0), giftest::Gce(2, 0), giftest::Image({0, 0, 2, 1, {0, 1}, 2, 4, 4}),
                              giftest::Image({0, 0, 1, 1, {0}, 2, 4, 4}), giftest::Trailer()}));
  // The second frame covers only the pixel at x = 0, so the one at x = 1 shows the background left
  // by the first frame.
  noTable.SetFrameIndex(1);
  EXPECT_EQ(Pixel32(*noTable.Bitmap(), 1, 0), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(GifImage, DrawnPixelsCarryTheirPaletteColourOpaque) {
  THtGifImage image;
  Bytes header = giftest::Header(1, 1, 2);
  // The header and screen descriptor take 13 bytes, and each table entry takes three, so entry 1
  // starts at 13 + 3.
  header[13 + 3] = 10, header[13 + 4] = 20, header[13 + 5] = 30;  // entry 1
  giftest::Load(image, Cat({header, giftest::Image({0, 0, 1, 1, {0}, 2, 2}), giftest::Image({0, 0, 1, 1, {1}, 2, 2}),
                            giftest::Trailer()}));
  // The second of two frames is shown, so the pixel comes from composition and not from a single
  // frame's own view.
  image.SetFrameIndex(1);
  EXPECT_EQ(Pixel32(*image.Bitmap(), 0, 0), (Bytes{0x0A, 0x14, 0x1E, 0xFF}));
}

TEST(GifImage, IndicesPastThePaletteShowItsLastEntryWithOrWithoutACachedView) {
  for (bool cached : {false, true}) {
    THtGifImage image;
    // The second frame is coded for four values while the table has two entries, so its index 3
    // has to fall back to entry 1.
    giftest::Load(image, Cat({giftest::Header(2, 1, 2), giftest::Image({0, 0, 2, 1, {0, 0}, 2, 2}),
                              giftest::Image({0, 0, 2, 1, {3, 0}, 2, 4}), giftest::Trailer()}));
    // Composition must give the same colour whether or not the frame already has its view. The
    // check further down also makes sure that no view is left behind, which would add up over a
    // long animation.
    if (cached) image.Frames().GetFrame(1)->Bitmap();
    image.SetFrameIndex(1);
    EXPECT_EQ(Pixel32(*image.Bitmap(), 0, 0), Grey(1)) << cached;
    EXPECT_EQ(image.Frames().GetFrame(1)->HasBitmap(), cached) << "composing makes no views of its own";
  }
}

TEST(GifImage, AOneFrameImageShowsTheFramesOwnView) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(4, 4, 4), giftest::Image({1, 1, 2, 2, {0, 1, 2, 3}}), giftest::Trailer()}));
  TGifBitmap* b = image.Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), gpf8bit);
  // The view has the frame's size, 2 x 2, and not the screen's 4 x 4. The frame's offset of (1, 1)
  // is not applied to it, so the caller has to place the picture.
  EXPECT_EQ(b->Width(), 2);
  EXPECT_EQ(b->Palette().size(), 4u);
  EXPECT_EQ(b->GetPixel(1, 1), 3u);
  THtGifImage empty;
  // An image without frames has no picture to give, so callers must be ready for null.
  EXPECT_EQ(empty.Bitmap(), nullptr);
}

TEST(GifImage, PaletteFallsBackToTheFirstFrameOrFails) {
  THtGifImage local;
  giftest::Load(local, Cat({giftest::Header(2, 1, 0), giftest::Image({0, 0, 2, 1, {0, 1}, 2, 4, 4}), giftest::Trailer()}));
  EXPECT_EQ(local.Palette().size(), 4u);
  THtGifImage none;
  // Neither the header nor the frame brings a table, so there is no palette to fall back to and
  // the call must raise an error.
  giftest::Load(none, Cat({giftest::Header(2, 1, 0), giftest::Image({0, 0, 2, 1, {0, 0}, 2, 1}), giftest::Trailer()}));
  EXPECT_EQ(GifMessage([&] { none.Palette(); }), "No global or local color table defined");
}

TEST(GifImage, ScreenSizeAndSettings) {
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(4, 4, 4), giftest::Image({1, 2, 3, 2, Bytes(6, 1)}), giftest::Trailer()}));
  image.SetWidth(70000);
  // 70000 does not fit in 16 bits and counts as 0. The width is then raised to 1 + 3 = 4, so the
  // screen cannot cut off a frame.
  EXPECT_EQ(image.Width(), 4) << "0, raised to the frames' right edge";
  image.SetHeight(2);
  // The frame's bottom edge is 2 + 2 = 4, so a height of 2 is raised the same way.
  EXPECT_EQ(image.Height(), 4);
  image.SetWidth(9);
  EXPECT_EQ(image.Width(), 9);
  EXPECT_EQ(GifMessage([&] { image.SetReductionBits(2); }), "Invalid Bits Per Pixel value");
  EXPECT_EQ(GifMessage([&] { image.SetReductionBits(9); }), "Invalid Bits Per Pixel value");
  // 3 and 8 are the ends of the accepted range, just inside the refused 2 and 9.
  image.SetReductionBits(3);
  image.SetReductionBits(8);
  EXPECT_EQ(image.ReductionBits(), 8);
}

TEST(GifBitmap, StorageFillAndPixels) {
  TGifBitmap b;
  EXPECT_EQ(b.PixelFormat(), gpf24bit);
  b.SetWidth(2);
  b.SetHeight(2);
  b.Data()[0] = 1, b.Data()[1] = 2, b.Data()[2] = 3;
  // The first stored byte is the lowest in the value, so 1, 2, 3 reads 0x030201.
  EXPECT_EQ(b.GetPixel(0, 0), 0x030201u);
  // The rectangle runs to x = 5 in a bitmap two pixels wide and has to be clipped. Writing the
  // full length would run into the next row, which is checked to be still 0.
  b.FillRect(TRect{1, 0, 5, 1}, 0x00AABBCC);
  EXPECT_EQ(b.GetPixel(1, 0), 0xAABBCCu);
  EXPECT_EQ(b.GetPixel(1, 1), 0u);
  b.SetPixelFormat(gpf32bit);
  // The new format needs new storage at once: 2 x 2 pixels of four bytes make 16.
  EXPECT_EQ(b.Data().size(), 16u);
  b.Fill(0x11223344);
  // Fill writes each pixel low byte first, so the last byte of the last pixel is the highest one,
  // 0x11.
  EXPECT_EQ(b.Data()[15], 0x11);
  TGifBitmap copy;
  copy.Assign(&b);
  EXPECT_EQ(copy.Data(), b.Data());
  EXPECT_EQ(GifMessage([&] { copy.Assign(nullptr); }), "Incompatible types");
  TGifBitmap huge;
  // The width alone needs no storage while the height is 0. Setting the height would ask for 65535
  // x 65535 x 3, over 12 billion bytes, and must fail with the data still empty.
  EXPECT_EQ(GifMessage([&] {
              huge.SetWidth(65535);
              huge.SetHeight(65535);
            }),
            "Image is too large");
  EXPECT_EQ(huge.Data().size(), 0u);
}

// ---- Hostile files ----------------------------------------------------------------------------------------------

// The process's peak resident size in kB since the last reset.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  // Where the status file or its peak line does not exist the result is -1, and the caller then
  // leaves out its memory check.
  return -1;
}

TEST(GifHostile, HugeDeclaredSizesAreRefusedBeforeAllocating) {
  // Resetting the peak makes the measure this test's own.
  const bool measured = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
  // The temporary stream above is closed at the end of its statement, so the 5 has been written
  // before the peak is read here.
  const long before = PeakKb();
  struct Case {
    const char* what;
    Bytes gif;
  };
  // After the separator come the position, the two sides of 0xFFFF and the flags. The code size
  // and one two-byte data block follow, so a few bytes claim more than 4 billion pixels.
  Bytes frame{0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x44, 0x01, 0};
  // A frame with sides of 0 takes the screen's size, so the limit must be applied after that
  // replacement and not to the sides as read.
  Bytes zeroFrame{0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x44, 0x01, 0};
  const Case cases[] = {
      {"a 65535 x 65535 frame", Cat({giftest::Header(1, 1, 4), frame, giftest::Trailer()})},
      {"a frame that takes a 65535 x 65535 screen", Cat({giftest::Header(65535, 65535, 4), zeroFrame, giftest::Trailer()})},
  };
  for (const Case& c : cases) {
    THtGifImage image;
    EXPECT_EQ(GifMessage([&] { giftest::Load(image, c.gif); }), "Image is too large") << c.what;
  }
  // A small frame on a huge screen loads, but the screen is not composed.
  THtGifImage screen;
  giftest::Load(screen, Cat({giftest::Header(65535, 65535, 4), giftest::Image({0, 0, 1, 1, {1}}),
                             giftest::Image({0, 0, 1, 1, {2}}), giftest::Trailer()}));
  EXPECT_EQ(screen.LoopCount(), 1);
  // Each frame needs one byte, but composing needs four bytes for every pixel of the screen. The
  // refusal has to come at this point instead of at loading.
  EXPECT_EQ(GifMessage([&] { screen.SetFrameIndex(1); }), "Image is too large");
  if (measured && before > 0) EXPECT_LT(PeakKb() - before, 100 * 1024);
}

TEST(GifHostile, DecodedIndicesTogetherAreLimited) {
  // Frames of 480 x 360 pixels each: 1,000 of them are an ordinary long animation, within the limit.
  THtGifImage image;
  // The bytes are only charged here, not allocated: 1,000 x 172,800 makes 172.8 million, which
  // must stay under the default limit without an exception.
  for (int i = 0; i < 1000; ++i) image.ChargeDecodedBytes(480 * 360);
  // The limit is shared by all images, so the old value is kept and put back before the checks.
  // Otherwise later tests would run with the small one.
  const Int64 saved = GIFMaxDecodedBytes();
  // Each 64 x 64 frame decodes to 4,096 bytes, so three of them use up the limit exactly and the
  // fourth goes over it.
  SetGIFMaxDecodedBytes(3 * 64 * 64);
  const Bytes frame = giftest::Image({0, 0, 64, 64, Bytes(64 * 64, 1)});
  THtGifImage limited;
  const std::string message = GifMessage([&] {
    giftest::Load(limited, Cat({giftest::Header(64, 64, 4), frame, frame, frame, frame, giftest::Trailer()}));
  });
  SetGIFMaxDecodedBytes(saved);
  EXPECT_EQ(message, "Image is too large");
  EXPECT_EQ(limited.Frames().Count(), 3) << "the frames within the limit stay";
}

TEST(GifHostile, ALongAnimationLoadsAndPlays) {
  // 1,000 frames of 480 x 360, each a uniform colour (small in the file, whole in memory).
  Bytes gif = Cat({giftest::Header(480, 360, 4), giftest::Loop(0)});
  // The pixel data is the same for each frame, so it is compressed once and its bytes are repeated
  // in the loop.
  const Bytes lzw = giftest::Lzw(Bytes(480 * 360, 1), 480, 360, 2, 4);
  for (int i = 0; i < 1000; ++i) {
    const Bytes gce = giftest::Gce(1, 4);
    gif.insert(gif.end(), gce.begin(), gce.end());
    Bytes d{0x2C, 0, 0, 0, 0};
    giftest::Append16(d, 480);
    giftest::Append16(d, 360);
    d.push_back(0);
    gif.insert(gif.end(), d.begin(), d.end());
    gif.insert(gif.end(), lzw.begin(), lzw.end());
  }
  gif.push_back(0x3B);
  THtGifImage image;
  giftest::Load(image, gif);
  ASSERT_EQ(image.Frames().Count(), 1000);
  EXPECT_EQ(image.LoopCount(), 0);
  // Nothing has been composed yet, so this one call has to draw the whole chain of frames. The
  // bottom-right pixel then shows that the frames were decoded to their end.
  image.SetFrameIndex(999);
  EXPECT_EQ(Pixel32(*image.Bitmap(), 479, 359), Grey(1));
}

TEST(GifHostile, TruncatedFilesKeepWhatTheyHold) {
  const Bytes gif = ThreeFrames(giftest::Loop(2), giftest::Gce(1, 3), {});
  THtGifImage whole;
  giftest::Load(whole, gif);
  ASSERT_EQ(whole.Frames().Count(), 3);
  int lastFrames = 0;
  for (size_t cut = 0; cut < gif.size(); ++cut) {
    THtGifImage image;
    try {
      // Every length from nothing up to one byte short of the whole is tried. A cut may raise the
      // image's own exception or load quietly, and both are accepted; another kind of exception
      // fails the test.
      giftest::Load(image, Bytes(gif.begin(), gif.begin() + static_cast<long>(cut)));
    } catch (const EHtGIFException&) {
    }
    // Frames come in order as the bytes allow and never vanish with more bytes.
    EXPECT_GE(image.Frames().Count(), lastFrames - 1) << cut;
    lastFrames = image.Frames().Count();
    // The last frame may hold only part of its pixels, so it is left out. Those before it must
    // match the whole file exactly.
    for (int i = 0; i + 1 < image.Frames().Count(); ++i)
      EXPECT_EQ(giftest::FrameData(*image.Frames().GetFrame(i)), giftest::FrameData(*whole.Frames().GetFrame(i))) << cut;
  }
}

TEST(GifHostile, AnEarlyEndInAnInterlacedFrameKeepsTheNextFrame) {
  // An interlaced 4 x 9 frame whose data ends after the first pass (the end code), then a second frame.
  const Bytes first = giftest::Image({0, 0, 4, 2, {1, 1, 1, 1, 2, 2, 2, 2}});
  // The flags byte 0x40 marks the frame as interlaced. It declares 4 x 9 = 36 pixels, far more
  // than the data below holds.
  Bytes cut{0x2C, 0, 0, 0, 0, 4, 0, 9, 0, 0x40};
  // The first interlace pass takes every eighth row, here rows 0 and 8, so eight pixels are enough
  // for that pass and nothing more.
  const Bytes lzw = giftest::Lzw(Bytes(8, 3), 8, 1, 2, 4);  // two rows' worth, then the end code
  cut.insert(cut.end(), lzw.begin(), lzw.end());
  THtGifImage image;
  // The reader has to step over the short frame to the next separator, or the second frame would
  // be lost or misread.
  giftest::Load(image, Cat({giftest::Header(4, 9, 4), cut, first, giftest::Trailer()}));
  ASSERT_EQ(image.Frames().Count(), 2);
  const Bytes data = giftest::FrameData(*image.Frames().GetFrame(0));
  EXPECT_EQ(data[0], 3);          // row 0
  EXPECT_EQ(data[8 * 4], 3);      // row 8, the second of the first pass
  // Row 4 opens the second pass, for which there was no data, so it must read 0 and not whatever
  // the memory held.
  EXPECT_EQ(data[4 * 4], 0);      // row 4 never came
  EXPECT_EQ(giftest::FrameData(*image.Frames().GetFrame(1)), (Bytes{1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(GifHostile, AnInterlacedFrameIsWrittenInInterlacedOrder) {
  Bytes pixels(5 * 11);
  // Each row has one value, its number modulo 4, so misplaced rows show up. Eleven rows are enough
  // for all four interlace passes to carry data.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<Byte>(i / 5 % 4);
  THtGifImage image;
  giftest::Load(image, Cat({giftest::Header(5, 11, 4), giftest::Image({0, 0, 5, 11, pixels, 2, 4, 0, true}), giftest::Trailer()}));
  // Frame data is held in plain top-to-bottom order, so loading has to undo the interlacing.
  ASSERT_EQ(giftest::FrameData(*image.Frames().GetFrame(0)), pixels);
  THtGifImage again;
  // Writing the rows in plain order under a flag that still says interlaced would scramble them on
  // this second load.
  giftest::Load(again, giftest::Save(image));
  EXPECT_TRUE(again.Frames().GetFrame(0)->Interlaced());
  EXPECT_EQ(giftest::FrameData(*again.Frames().GetFrame(0)), pixels);
}

}  // namespace
}  // namespace ht
