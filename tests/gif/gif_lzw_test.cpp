// The LZW codec: the streams the encoder writes, codes the decoder meets (clear codes, undefined codes, a full
// table, early ends, code sizes), sub-block reading and writing, and round trips.
#include <gtest/gtest.h>

#include <random>

#include "gif/gif_lzw.h"
#include "gif_test_bytes.h"

namespace ht {
namespace {

using giftest::Bytes;

// Packs codes least significant bit first with the widths a decoder reads them at (each code after the first one
// after a clear defines an entry; the width grows when the next entry no longer fits), then cuts them into
// sub-blocks. Extra is appended to the packed bytes (padding a test wants or not).
Bytes PackCodes(int m, const std::vector<int>& codes, bool pad = true) {
  const int clear = 1 << m;
  int size = m + 1, limit = 2 * clear, next = clear + 2;
  bool first = true;
  uint64_t bucket = 0;
  int bits = 0;
  Bytes packed;
  for (int c : codes) {
    bucket |= uint64_t(c) << bits;
    bits += size;
    while (bits >= 8) {
      packed.push_back(static_cast<Byte>(bucket));
      bucket >>= 8;
      bits -= 8;
    }
    if (c == clear) {
      size = m + 1, limit = 2 * clear, next = clear + 2, first = true;
    } else if (first) {
      first = false;
    } else if (next <= 4095) {
      ++next;
      if (next >= limit && limit <= 4095) limit *= 2, ++size;
    }
  }
  if (bits > 0 || pad) packed.push_back(static_cast<Byte>(bucket));
  Bytes out{static_cast<Byte>(m)};
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    out.push_back(static_cast<Byte>(n));
    out.insert(out.end(), packed.begin() + static_cast<long>(i), packed.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  return out;
}

// A one-frame file whose frame holds w x h pixels from the given LZW bytes.
Bytes OneFrame(int w, int h, const Bytes& lzw, bool interlaced = false, const Bytes& before = {}) {
  Bytes b = giftest::Cat({giftest::Header(w, h, 256), before, Bytes{0x2C, 0, 0, 0, 0}});
  giftest::Append16(b, w);
  giftest::Append16(b, h);
  b.push_back(interlaced ? 0x40 : 0);
  b.insert(b.end(), lzw.begin(), lzw.end());
  b.push_back(0x3B);
  return b;
}

Bytes Decode(int w, int h, const Bytes& lzw) {
  THtGifImage image;
  giftest::Load(image, OneFrame(w, h, lzw));
  return image.Frames().Count() ? giftest::FrameData(*image.Frames().GetFrame(0)) : Bytes();
}

TEST(GifLzw, EncoderWritesTheSmallestStreamsExactly) {
  struct Case {
    int w, h, bits;
    Bytes pixels, expected;
  };
  const Case cases[] = {
      {1, 1, 1, {0}, {0x02, 0x02, 0x44, 0x01, 0x00}},  // clear 4, 0, end 5 at 3 bits
      {0, 0, 2, {}, {0x02, 0x01, 0x05, 0x00}},          // the end code alone, no clear code
      {5, 0, 2, {}, {0x02, 0x01, 0x05, 0x00}},
  };
  for (const Case& c : cases) {
    TBytesStream s;
    TLZWEncoder encoder;
    encoder.Compress(s, c.bits, c.w, c.h, c.pixels.empty() ? nullptr : c.pixels.data(), 4);
    EXPECT_EQ(s.Bytes(), c.expected) << c.w << "x" << c.h;
  }
  EXPECT_EQ(Decode(1, 1, {0x02, 0x02, 0x44, 0x01, 0x00}), Bytes{0});
}

TEST(GifLzw, DataOfExactly255BytesIsOneFullSubBlockThenAnEmptyOne) {
  // Noise packs into about one code per pixel; look for a picture whose data is exactly 255 bytes.
  for (unsigned seed = 1; seed < 50; ++seed) {
    for (int n = 150; n < 260; ++n) {
      Bytes pixels(static_cast<size_t>(n));
      std::mt19937 fill(seed);
      for (Byte& p : pixels) p = static_cast<Byte>(fill() & 0xFF);
      const Bytes lzw = giftest::Lzw(pixels, n, 1, 8, 256);
      if (lzw.size() != 1u + 1 + 255 + 1 + 1) continue;
      EXPECT_EQ(lzw[0], 8);
      EXPECT_EQ(lzw[1], 255);
      EXPECT_EQ(lzw[257], 0);  // the empty sub-block
      EXPECT_EQ(lzw[258], 0);  // the terminator
      EXPECT_EQ(Decode(n, 1, lzw), pixels);
      return;
    }
  }
  FAIL() << "no picture packs into exactly 255 bytes";
}

TEST(GifLzw, RoundTripsAtEveryDepthThroughManyClears) {
  std::mt19937 rnd(3);
  for (int bits = 1; bits <= 8; ++bits) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {64, 64}, {300, 200}}) {
      const int colors = 1 << bits;
      Bytes pixels(static_cast<size_t>(w * h));
      // Runs and noise: both new strings and long matches.
      for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Byte>(rnd() % 4 == 0 ? rnd() % colors : (i / 5) % colors);
      EXPECT_EQ(Decode(w, h, giftest::Lzw(pixels, w, h, bits, colors)), pixels) << bits << " bits " << w << "x" << h;
    }
  }
}

TEST(GifLzw, MinimumCodeSizesFromZeroToThirteen) {
  for (int m = 0; m <= 13; ++m) {
    const int value = m == 0 ? 0 : 1;
    // A 1x1 frame: the clear code, then the pixel (its width the code size m + 1), padded to whole bytes.
    Bytes lzw;
    if (m <= 12) {
      lzw = PackCodes(m, {1 << m, value});
    } else {
      lzw = {static_cast<Byte>(m), 1, 0x00, 0};
    }
    THtGifImage image;
    if (m == 12) {
      // The clear code 4096 does not fit the table: the run-time layer's assertion, not an abort.
      EXPECT_THROW(giftest::Load(image, OneFrame(1, 1, lzw)), EAssertionFailed);
      EXPECT_EQ(image.Frames().Count(), 0);
    } else if (m == 13) {
      giftest::Load(image, OneFrame(1, 1, lzw));
      EXPECT_EQ(image.Frames().Count(), 0) << "a code size beyond 12 leaves the frame without pixels";
    } else {
      EXPECT_EQ(Decode(1, 1, lzw), Bytes{static_cast<Byte>(value)}) << "code size " << m;
    }
  }
}

TEST(GifLzw, ClearCodesAndUndefinedCodes) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    Bytes pixels;
  };
  // Minimum code size 2: clear 4, end 5, first entry 6.
  const Case cases[] = {
      {"data without a clear code", {0, 1, 2, 3, 5}, {0, 1, 2, 3}},
      {"several clear codes in a row", {4, 4, 4, 0, 1, 2, 3, 5}, {0, 1, 2, 3}},
      {"the code being defined", {4, 1, 6, 5}, {1, 1, 1}},
      {"a code above the next free one", {4, 1, 7, 5}, {1, 1, 1}},
      {"a clear code in the middle starts a new table", {4, 1, 2, 4, 3, 6, 5}, {1, 2, 3, 3, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(static_cast<int>(c.pixels.size()), 1, PackCodes(2, c.codes)), c.pixels) << c.what;
}

TEST(GifLzw, AFullTableGoesOnAtTwelveBitsUntilAClear) {
  // Literal codes only: each defines an entry until the table holds 4096; the rest are read at 12 bits.
  std::vector<int> codes{256};
  Bytes pixels;
  for (int i = 0; i < 5000; ++i) {
    codes.push_back(i % 251);
    pixels.push_back(static_cast<Byte>(i % 251));
  }
  codes.push_back(257);
  EXPECT_EQ(Decode(5000, 1, PackCodes(8, codes)), pixels);
}

TEST(GifLzw, EarlyEndsKeepTheClearedPixels) {
  // The end code after two of four pixels: the rest keep 0, or the transparent index.
  const Bytes lzw = PackCodes(2, {4, 1, 2, 5});
  EXPECT_EQ(Decode(4, 1, lzw), (Bytes{1, 2, 0, 0}));
  THtGifImage image;
  giftest::Load(image, OneFrame(4, 1, lzw, false, giftest::Gce(0, 0, 3)));
  EXPECT_EQ(giftest::FrameData(*image.Frames().GetFrame(0)), (Bytes{1, 2, 3, 3}));
}

TEST(GifLzw, ALastCodeEndingOnTheLastBitIsNotDecoded) {
  // Minimum code size 3: the clear code 8 and the pixel 1 fill exactly one byte.
  EXPECT_EQ(Decode(1, 1, {3, 1, 0x18, 0}), Bytes{0});
  EXPECT_EQ(Decode(1, 1, {3, 2, 0x18, 0x00, 0}), Bytes{1});
}

TEST(GifLzw, EncodingAPixelOutsideTheTableFails) {
  TBytesStream s;
  TLZWEncoder encoder;
  const Bytes pixels{0, 1, 4};
  try {
    encoder.Compress(s, 2, 3, 1, pixels.data(), 4);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_EQ(e.Message(), u"Color not in color table");
  }
}

TEST(GifLzw, SubBlocksAreWrittenAndReadAtTheirBoundaries) {
  for (int count : {0, 1, 254, 255, 256, 510, 511}) {
    TBytesStream s;
    {
      TGIFWriter w(s);
      for (int i = 0; i < count; ++i) w.WriteByte(static_cast<Byte>(i));
    }
    // Whole sub-blocks of 255, the rest, and one empty block after data that filled the last one exactly.
    Bytes expected;
    for (int i = 0; i < count; i += 255) {
      const int n = std::min(255, count - i);
      expected.push_back(static_cast<Byte>(n));
      for (int k = 0; k < n; ++k) expected.push_back(static_cast<Byte>(i + k));
    }
    if (count > 0 && count % 255 == 0) expected.push_back(0);
    EXPECT_EQ(s.Bytes(), expected) << count;
    // Read back with the terminator the writer's caller adds (the empty block ends data that filled its block).
    Bytes withEnd = s.Bytes();
    if (count == 0 || count % 255 != 0) withEnd.push_back(0);
    withEnd.push_back(0x3B);
    TBytesStream in{Bytes(withEnd)};
    TGIFReader reader(in, 4096);
    Bytes got(static_cast<size_t>(count) + 10);
    EXPECT_EQ(reader.Read(got.data(), static_cast<Int64>(got.size())), count);
    reader.SkipData();
    EXPECT_EQ(in.ReadByte(), 0x3B) << "the stream stands after the terminator";
  }
}

TEST(GifLzw, ASubBlockCutByTheEndOfTheStreamGivesWhatItHolds) {
  TBytesStream in{Bytes{5, 'a', 'b'}};
  TGIFReader reader(in, 4096);
  Byte got[8] = {};
  EXPECT_EQ(reader.Read(got, 8), 2);
  EXPECT_EQ(got[1], 'b');
}

}  // namespace
}  // namespace ht
