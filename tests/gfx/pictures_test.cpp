#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/gfx_errors.h"
#include "platform/gfx/pictures.h"

namespace ht::gfx {
namespace {

using TBytes = std::vector<uint8_t>;

TBytes FileBytes(const std::string& name) {
  std::ifstream f(std::string(TAMBERLOOK_TEST_DATA) + "/pictures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void Put16(TBytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutBE32(TBytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A 2 x 2 GIF of one frame per entry, each a solid colour index with the given delay (hundredths).
TBytes MakeGif(const std::vector<std::pair<int, int>>& frames, int w = 2, int h = 2) {
  TBytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, uint32_t(w));
  Put16(b, uint32_t(h));
  b.insert(b.end(), {0xF1, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  b.insert(b.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
  for (const auto& [delay, colour] : frames) {
    b.insert(b.end(), {0x21, 0xF9, 4, 0});
    Put16(b, uint32_t(delay));
    b.insert(b.end(), {0, 0, 0x2C, 0, 0, 0, 0});
    Put16(b, uint32_t(w));
    Put16(b, uint32_t(h));
    b.push_back(0);
    // LZW, minimum code size 2: a clear code before every pixel keeps the codes 3 bits wide.
    std::vector<int> codes;
    for (int i = 0; i < w * h; ++i) codes.insert(codes.end(), {4, colour});
    codes.push_back(5);
    TBytes data;
    uint32_t bits = 0;
    int n = 0;
    for (int c : codes) {
      bits |= uint32_t(c) << n;
      n += 3;
      while (n >= 8) {
        data.push_back(uint8_t(bits));
        bits >>= 8;
        n -= 8;
      }
    }
    if (n) data.push_back(uint8_t(bits));
    b.push_back(2);
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      b.push_back(uint8_t(n));
      b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    b.push_back(0);
  }
  b.push_back(0x3B);
  return b;
}

TGfxPicture Decode(const TBytes& b) { return DecodePicture(b.data(), b.size()); }

TEST(GfxPictures, FormatsDecodeToTheirPixels) {
  const struct {
    const char* File;
    TGfxPictureFormat Format;
  } cases[] = {
      {"redblue.jpg", gpfJPEG}, {"redblue.tif", gpfTIFF}, {"redblue.ico", gpfICO}, {"redblue.webp", gpfWebP}};
  for (const auto& c : cases) {
    const TBytes bytes = FileBytes(c.File);
    ASSERT_FALSE(bytes.empty()) << c.File;
    TGfxPictureInfo info;
    ASSERT_TRUE(PeekPicture(bytes.data(), bytes.size(), info)) << c.File;
    EXPECT_EQ(info.Format, c.Format);
    EXPECT_EQ(info.Width, 8) << c.File;
    EXPECT_EQ(info.Height, 4) << c.File;
    const TGfxPicture p = Decode(bytes);
    ASSERT_EQ(p.Frames.size(), 1u);
    EXPECT_EQ(p.Width, 8);
    EXPECT_EQ(p.Height, 4);
    const uint32_t top = p.Frames[0].Pixels.Pixel(4, 0), bottom = p.Frames[0].Pixels.Pixel(4, 3);
    EXPECT_GT((top >> 16) & 0xFF, 240u) << c.File;  // red on top
    EXPECT_GT(bottom & 0xFF, 240u) << c.File;       // blue below
  }
}

TEST(GfxPictures, BitmapsComeOutUpright) {
  // 2 x 2, 24 bits, rows bottom-up in the file: the bottom row blue, the top row red.
  TBytes b = {'B', 'M'};
  Put32(b, 14 + 40 + 16);
  Put32(b, 0);
  Put32(b, 14 + 40);
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, 2);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  b.insert(b.end(), {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0});
  const TGfxPicture p = Decode(b);
  EXPECT_EQ(p.Frames[0].Pixels.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p.Frames[0].Pixels.Pixel(1, 1), 0xFF0000FFu);
}

TEST(GfxPictures, AnimatedGifsKeepEachFrameAndItsStoredDelay) {
  const TBytes gif = MakeGif({{0, 0}, {0, 1}, {10, 2}});
  TGfxPictureInfo info;
  ASSERT_TRUE(PeekPicture(gif.data(), gif.size(), info));
  EXPECT_EQ(info.FrameCount, 3);
  const TGfxPicture p = Decode(gif);
  ASSERT_EQ(p.Frames.size(), 3u);
  EXPECT_EQ(p.Frames[0].DelayCs, 0);  // as the file stores it
  EXPECT_EQ(p.Frames[2].DelayCs, 10);
  EXPECT_EQ(p.Frames[0].Pixels.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p.Frames[1].Pixels.Pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(p.Frames[2].Pixels.Pixel(0, 1), 0xFF0000FFu);
  const TGfxPicture still = Decode(MakeGif({{5, 1}}));
  EXPECT_EQ(still.Frames.size(), 1u);
}

// A frame placed beyond the logical screen: the picture takes it in (the decoder would compose outside its
// buffers otherwise).
TEST(GfxPictures, FramesBeyondTheScreenWidenThePicture) {
  TBytes gif = MakeGif({{0, 0}, {0, 1}});
  ASSERT_EQ(gif[52], 0x2C);
  gif[53] = 255;  // the first frame at x = 255
  const TGfxPicture p = Decode(gif);
  EXPECT_EQ(p.Width, 257);
  EXPECT_EQ(p.Height, 2);
  ASSERT_EQ(p.Frames.size(), 2u);
  EXPECT_EQ(p.Frames[0].Pixels.Pixel(256, 1), 0xFFFF0000u);
}

// Bytes that the frame count reads one way and the decoder another: a graphic control extension of block size 0
// ends there for a reading by blocks, while the decoder reads the blocks after it as the extension's. Here those
// blocks hide a frame at x = 65,344, restored to the background after it is shown, from the count (the decoder
// clears it with a negative size). A picture whose frames the count cannot account for is refused before any
// decoder sees it.
TEST(GfxPictures, GifsWhoseFramesCannotBeAccountedForAreRefused) {
  // What the decoder reads as blocks: a control extension (restore to background) and a 2 x 2 frame at x = 65,344.
  const TBytes frame = {0x21, 0xF9, 4,    0x08, 0, 0, 0,    0,    0x2C, 0x40, 0xFF, 0, 0,
                        2,    0,    2,    0,    0, 2, 4, 0x04, 0x41, 0x10, 0x05, 0};
  // The empty extension; then, for the decoder, a block of 33 bytes and the end of the extension; for the count, a
  // comment extension whose one block of data runs to the frame's last byte.
  TBytes insert = {0x21, 0xF9, 0x00, 0x21, 0xFE, uint8_t(31 + frame.size())};
  insert.resize(insert.size() + 32, 0);
  insert.insert(insert.end(), frame.begin(), frame.end());
  TBytes hidden = MakeGif({{0, 0}, {0, 1}});
  ASSERT_EQ(hidden[44], 0x21);
  hidden.insert(hidden.begin() + 44, insert.begin(), insert.end());
  TGfxPictureInfo info;
  EXPECT_FALSE(PeekPicture(hidden.data(), hidden.size(), info));
  EXPECT_THROW(Decode(hidden), EGfxPictureError);
  // The extensions that begin with fixed fields are refused with an empty first block; for a comment or an unknown
  // label an empty block is the end for both readings.
  for (const uint8_t label : {0xF9, 0xFF, 0x01, 0xFE, 0x99}) {
    TBytes empty = MakeGif({{0, 0}});
    empty.insert(empty.begin() + 44, {0x21, label, 0x00});
    if (label == 0xFE || label == 0x99)
      EXPECT_EQ(Decode(empty).Frames.size(), 1u) << int(label);
    else
      EXPECT_THROW(Decode(empty), EGfxPictureError) << int(label);
  }
  // Frames past the ones kept for their delays still widen the picture: the walk reads the file to its end.
  std::vector<std::pair<int, int>> many(size_t(GfxMaxPictureFrames), {1, 0});
  TBytes last = MakeGif(many);
  TBytes tail = MakeGif({{1, 1}});
  ASSERT_EQ(tail[52], 0x2C);
  tail[53] = 255;  // a frame at x = 255, after the 4,096 others
  last.insert(last.end() - 1, tail.begin() + 44, tail.end() - 1);
  ASSERT_TRUE(PeekPicture(last.data(), last.size(), info));
  EXPECT_EQ(info.FrameCount, GfxMaxPictureFrames + 1);
  EXPECT_EQ(info.DelaysCs.size(), size_t(GfxMaxPictureFrames));
  EXPECT_EQ(info.Width, 257);
}

TEST(GfxPictures, PicturesBeyondThePixelLimitFailBeforeDecoding) {
  // A PNG header that claims 100000 x 100000 pixels, and nothing else.
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutBE32(png, 13);
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  PutBE32(png, 100000);
  PutBE32(png, 100000);
  png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  try {
    Decode(png);
    FAIL();
  } catch (const EGfxPictureError& e) {
    EXPECT_STREQ(e.what(), "Picture too large");
  }
  // The limit counts every frame: three frames of 2 x 2 pass at 12 pixels and fail at 11.
  const uint64_t saved = PictureMaxPixels();
  const TBytes gif = MakeGif({{1, 0}, {1, 1}, {1, 2}});
  SetPictureMaxPixels(12);
  EXPECT_EQ(Decode(gif).Frames.size(), 3u);
  SetPictureMaxPixels(11);
  EXPECT_THROW(Decode(gif), EGfxPictureError);
  // The decoder passes over stray bytes between a GIF's blocks, and so does the count of its frames.
  TBytes stray = gif;
  ASSERT_EQ(stray[44], 0x21);
  stray.insert(stray.begin() + 44, {0x01, 0x60});
  EXPECT_THROW(Decode(stray), EGfxPictureError);
  SetPictureMaxPixels(12);
  EXPECT_EQ(Decode(stray).Frames.size(), 3u);
  SetPictureMaxPixels(saved);
  // A stray byte before a frame far beyond the screen: the frame widens the picture past the limit.
  TBytes far = MakeGif({{1, 0}});
  far.insert(far.begin() + 44, 0x01);
  ASSERT_EQ(far[53], 0x2C);
  far[54] = 0x40, far[55] = 0x40;  // x = 16448
  far[56] = 0x45, far[57] = 0x40;  // y = 16453
  try {
    Decode(far);
    FAIL();
  } catch (const EGfxPictureError& e) {
    EXPECT_STREQ(e.what(), "Picture too large");
  }
}

// A JPEG whose one scan is repeated: each copy is a pass over the whole picture for the decoder.
TBytes JpegWithScans(int Copies) {
  const TBytes jpeg = FileBytes("redblue.jpg");
  const TBytes sos = {0xFF, 0xDA}, eoi = {0xFF, 0xD9};
  const auto scan = std::search(jpeg.begin(), jpeg.end(), sos.begin(), sos.end());
  const auto end = std::find_end(jpeg.begin(), jpeg.end(), eoi.begin(), eoi.end());
  TBytes out(jpeg.begin(), scan);
  for (int i = 0; i < Copies; ++i) out.insert(out.end(), scan, end);
  out.insert(out.end(), end, jpeg.end());
  return out;
}

TEST(GfxPictures, JpegsWithTooManyScansFailBeforeDecoding) {
  const TBytes jpeg = FileBytes("redblue.jpg");
  ASSERT_FALSE(jpeg.empty());
  EXPECT_EQ(JpegScanCount(jpeg.data(), jpeg.size()), 1);
  EXPECT_EQ(Decode(jpeg).Width, 8);
  for (int copies : {2, GfxMaxJpegScans, GfxMaxJpegScans + 1, 100}) {
    const TBytes many = JpegWithScans(copies);
    EXPECT_EQ(JpegScanCount(many.data(), many.size()), copies);
    if (copies <= GfxMaxJpegScans) continue;
    try {
      Decode(many);
      FAIL() << copies;
    } catch (const EGfxPictureError& e) {
      EXPECT_STREQ(e.what(), "Too many scans");
    }
  }
}

// The decoder passes over bytes between segments (a stuffed "FF 00" among them) and reads a segment whose length is
// below 2 as empty: scans behind such bytes are read, so they are counted.
TEST(GfxPictures, ScansBehindSegmentsTheDecoderPassesOverAreCounted) {
  const TBytes many = JpegWithScans(GfxMaxJpegScans + 10);
  const TBytes sos = {0xFF, 0xDA}, eoi = {0xFF, 0xD9};
  const size_t scan = size_t(std::search(many.begin(), many.end(), sos.begin(), sos.end()) - many.begin());
  const size_t end = size_t(std::find_end(many.begin(), many.end(), eoi.begin(), eoi.end()) - many.begin());
  // "FF 00" read as a marker with a length would jump from its length bytes straight to the end of the picture.
  const size_t jump = end - scan + 2;
  ASSERT_TRUE((jump >> 8) != 0xFF && (jump & 0xFF) != 0xFF && jump <= 0xFFFF);
  const std::vector<TBytes> hiders = {
      {0xFF, 0xFE, 0, 0},                                   // a comment of length 0
      {0xFF, 0xE1, 0, 1},                                   // an application segment of length 1
      {0xFF, 0x00, uint8_t(jump >> 8), uint8_t(jump)},      // a stuffed zero between segments
  };
  for (const TBytes& hider : hiders) {
    TBytes hidden(many.begin(), many.begin() + std::ptrdiff_t(scan));
    hidden.insert(hidden.end(), hider.begin(), hider.end());
    hidden.insert(hidden.end(), many.begin() + std::ptrdiff_t(scan), many.end());
    SCOPED_TRACE(int(hider[1]));
    EXPECT_EQ(JpegScanCount(hidden.data(), hidden.size()), GfxMaxJpegScans + 10);
    try {
      Decode(hidden);
      ADD_FAILURE() << "decoded";
    } catch (const EGfxPictureError& e) {
      EXPECT_STREQ(e.what(), "Too many scans");
    }
  }
}

TEST(GfxPictures, BytesThatAreNoPictureFail) {
  const std::vector<TBytes> bad = {
      {},
      {'h', 'e', 'l', 'l', 'o'},
      {'<', 's', 'v', 'g', '>'},
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 2},  // JPEG cut short
      {'G', 'I', 'F', '8', '9', 'a', 2, 0},
      // A bitmap whose header claims to be 4 GB long (the decoder would allocate that much first).
      {'B', 'M', 0x46, 0, 0xAF, 0, 0x2E, 0, 0, 0, 0, 0x32, 0, 0, 0, 0xFF, 0x75, 0xFF, 0x75, 0, 0, 0, 0xFF, 0xFF, 0xFF,
       0xFF, 0xFF, 0xFF, 0, 0},
      {0, 0, 1, 0},  // an icon header cut before its count
      // An icon whose image lies beyond the end of the file.
      {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0},
  };
  for (const TBytes& b : bad) EXPECT_THROW(Decode(b), EGfxPictureError);
  // A bitmap whose header claims 268 million palette colours in a file of 54 bytes.
  TBytes palette = {'B', 'M'};
  for (uint32_t v : {54u, 0u, 54u, 40u, 1u, 1u}) Put32(palette, v);
  Put16(palette, 1);
  Put16(palette, 8);
  for (uint32_t v : {0u, 0u, 0u, 0u, 0x10000000u, 0u}) Put32(palette, v);
  EXPECT_THROW(Decode(palette), EGfxPictureError);
  // One whose pixels would start 4 GB into a file of 54 bytes.
  TBytes offset = {'B', 'M'};
  for (uint32_t v : {54u, 0u, 0xFFFFFFB9u, 40u, 1u, 1u}) Put32(offset, v);
  Put16(offset, 1);
  Put16(offset, 24);
  for (int i = 0; i < 6; ++i) Put32(offset, 0);
  EXPECT_THROW(Decode(offset), EGfxPictureError);
  TBytes cut = FileBytes("redblue.jpg");
  cut.resize(cut.size() / 2);
  EXPECT_NO_THROW({
    try {
      Decode(cut);
    } catch (const EGfxPictureError&) {
    }
  });
}

}  // namespace
}  // namespace ht::gfx
