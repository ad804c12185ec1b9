/*
 * Checks the zlib layer by three routes: the THtZIP facade, which hands its calls to a replaceable
 * implementation, the one-call raw inflate into a buffer of known size, and the decompressing
 * stream. Sample data comes from a seeded generator, so a failing size or round can be repeated.
 * Decompression errors are turned into their message text, which lets one comparison cover both
 * the exception and its wording. Several tests call zlib directly, as a reference or to build a
 * special stream.
 */
#include "base/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <random>

#include "platform/rtl/streams.h"

namespace ht {
namespace {

TBytes B(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Text-like data that compresses well, with some noise, of n bytes.
TBytes Sample(size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  TBytes out(n);
  // About one byte in seven is noise. The text is twelve characters long with its trailing space,
  // so i % 12 never reaches the terminator.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<Byte>(rng() % 7 == 0 ? rng() : "lorem ipsum "[i % 12]);
  return out;
}

// Runs f and returns the message of the decompression error it raises, or a marker text if it
// returns normally. Exceptions of other types pass through and fail the calling test.
template <class F>
String DecompressionMessage(F&& f) {
  try {
    f();
  } catch (const EZDecompressionError& e) {
    return e.Message();
  }
  return u"<no error>";
}

TEST(CompressionTest, FacadeRoundTrips) {
  for (const size_t n : {size_t(0), size_t(1), size_t(1000), (size_t(1) << 20) + 777}) {
    const TBytes data = Sample(n);
    for (const bool fast : {false, true}) {
      TBytes packed, unpacked;
      THtZIP::ZCompress(data, packed, fast);
      EXPECT_EQ(packed[0], 0x78) << n;  // a zlib header
      THtZIP::ZDecompress(packed, unpacked);
      EXPECT_EQ(unpacked, data) << n << " fast=" << fast;
    }
    TBytes packed;
    THtZIP::Compress(data, packed, false);
    // Decompress fills a buffer that the caller has already sized, whereas ZDecompress above
    // starts from an empty one and sizes it itself.
    TBytes unpacked(n);
    THtZIP::Decompress(packed, unpacked);
    EXPECT_EQ(unpacked, data) << n;
  }
  TBytes empty;
  THtZIP::ZDecompress(TBytes(), empty);
  EXPECT_TRUE(empty.empty());
}

TEST(CompressionTest, BrokenDataRaises) {
  TBytes packed;
  THtZIP::ZCompress(Sample(100000), packed, false);
  TBytes out;
  // The zlib trailer is a four-byte checksum, so cutting five bytes also removes the last byte of
  // the deflate data.
  const TBytes truncated(packed.begin(), packed.end() - 5);  // the end of the stream is missing
  EXPECT_EQ(DecompressionMessage([&] { THtZIP::ZDecompress(truncated, out); }), u"Unexpected end of compressed data");
  TBytes corrupt = packed;
  corrupt[corrupt.size() / 2] ^= 0xFF;
  // The last byte belongs to the checksum. Where the damage is noticed depends on the data, so
  // only the exception type is checked.
  corrupt[corrupt.size() - 1] ^= 0xFF;
  EXPECT_THROW(THtZIP::ZDecompress(corrupt, out), EZDecompressionError);
  // A zlib header read as a big-endian number must be a multiple of 31. The letters "no" give
  // 0x6E6F, or 28271, which is not.
  EXPECT_EQ(DecompressionMessage([&] { THtZIP::ZDecompress(B("not compressed"), out); }), u"data error");

  // One-call decompression into a buffer that is too small, or of damaged data.
  TBytes small(10);
  EXPECT_EQ(DecompressionMessage([&] { THtZIP::Decompress(packed, small); }), u"buffer error");
  EXPECT_EQ(small.size(), 10u);
  TBytes right(100000);
  EXPECT_THROW(THtZIP::Decompress(truncated, right), EZDecompressionError);
}

// Raw deflate data (a zip entry's) inflated into the exact size its directory claims: anything else is an error,
// and nothing is written past the buffer (ASan watches the heap block of exactly that size).
TEST(CompressionTest, RawInflateIntoAnExactSize) {
  const TBytes data = Sample(300000, 5);
  // Negative window bits select raw deflate, with neither the zlib header nor its checksum. Damage
  // and wrong lengths must therefore show up in the data itself.
  const TBytes packed = ZCompressWithWindow(data.data(), data.size(), -15, 6);
  TBytes withTail = packed;
  withTail.insert(withTail.end(), {1, 2, 3});
  TBytes broken = packed;
  broken[10] ^= 0xFF;
  broken[11] ^= 0x55;
  const TBytes emptyPacked = ZCompressWithWindow(nullptr, 0, -15, 6);
  const struct {
    const TBytes* src;
    // Kept apart from the size of src so that a case can cut the input short, even to nothing,
    // without another copy.
    size_t srcCount;
    size_t size;
    const char16_t* error;  // nullptr: the data comes out whole
  } cases[] = {
      {&packed, packed.size(), data.size(), nullptr},
      {&withTail, withTail.size(), data.size(), nullptr},  // what follows the data is not read
      {&emptyPacked, emptyPacked.size(), 0, nullptr},
      {&packed, packed.size(), data.size() - 1, u"Decompressed data is longer than expected"},
      {&packed, packed.size(), 0, u"Decompressed data is longer than expected"},
      {&packed, packed.size(), data.size() + 1, u"Decompressed data is shorter than expected"},
      {&packed, packed.size() - 3, data.size(), u"Unexpected end of compressed data"},
      {&packed, 0, data.size(), u"Unexpected end of compressed data"},
      {&broken, broken.size(), data.size(), nullptr},  // any error
  };
  for (const auto& c : cases) {
    auto out = std::make_unique<Byte[]>(c.size + 1);
    String message = DecompressionMessage([&] { ZInflateRawExact(c.src->data(), c.srcCount, out.get(), c.size); });
    // This case also has a null error, which would otherwise mean success, so it has to be
    // recognised by its source and handled first.
    if (c.src == &broken) {
      EXPECT_NE(message, u"<no error>");
      continue;
    }
    EXPECT_EQ(message, c.error ? String(c.error) : String(u"<no error>")) << c.srcCount << " into " << c.size;
    if (!c.error) EXPECT_TRUE(std::equal(out.get(), out.get() + c.size, data.begin()));
  }
  // A zlib stream is not raw deflate.
  TBytes zlibPacked;
  // Read as raw deflate, the header byte 0x78 opens a stored block, because its low three bits are
  // zero. The next four bytes would then have to be a length and its complement.
  THtZIP::ZCompress(data, zlibPacked, false);
  TBytes out(data.size());
  EXPECT_THROW(ZInflateRawExact(zlibPacked.data(), zlibPacked.size(), out.data(), out.size()), EZDecompressionError);
}

// Against zlib's own raw inflate on whole, cut, damaged and extended streams: the exact inflate succeeds only where
// zlib reaches the end of the stream having given exactly the size asked for, and then gives zlib's bytes.
TEST(CompressionTest, RawInflateAgreesWithZlib) {
  std::mt19937 rng(77);
  for (int round = 0; round < 400; ++round) {
    TBytes src = ZCompressWithWindow(Sample(rng() % 3000, round), -15, static_cast<Integer>(rng() % 10));
    // The remainder picks the kind of stream: 0 leaves it whole, 1 cuts it anywhere from empty to
    // full length, 2 damages up to three bytes and 3 adds a byte. The XOR value runs from 1 to
    // 255, so each hit changes its byte.
    switch (round % 4) {
      case 1: src.resize(rng() % (src.size() + 1)); break;
      case 2:
        for (int k = 0; k < 3 && !src.empty(); ++k) src[rng() % src.size()] ^= static_cast<Byte>(1 + rng() % 255);
        break;
      case 3: src.push_back(static_cast<Byte>(rng())); break;
      default: break;
    }
    // The samples stay below 3000 bytes, so only a damaged stream can fill this buffer.
    TBytes ref(1 << 16);
    // Zeroed allocator fields make zlib use its default memory functions.
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = src.data();
    z.avail_in = static_cast<uInt>(src.size());
    z.next_out = ref.data();
    z.avail_out = static_cast<uInt>(ref.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t total = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END && z.avail_out == 0) continue;  // more than the reference buffer: not compared
    // With a total of 0, total - 1 wraps to the largest size_t and is skipped below, which leaves
    // sizes 0 and 1. For a stream that zlib rejects, total is what came out before the failure,
    // and each size tried must fail.
    for (const size_t size : {size_t(0), size_t(1), total - 1, total, total + 1}) {
      if (size > total + 1) continue;  // total - 1 when total is 0
      auto out = std::make_unique<Byte[]>(size + 1);
      const String message = DecompressionMessage([&] { ZInflateRawExact(src.data(), src.size(), out.get(), size); });
      const bool expected = rc == Z_STREAM_END && size == total;
      EXPECT_EQ(message == u"<no error>", expected) << "round " << round << ", " << size << " of " << total;
      if (expected) EXPECT_TRUE(std::equal(out.get(), out.get() + size, ref.begin())) << "round " << round;
    }
  }
}

TEST(CompressionTest, BytesCRC32) {
  const std::string check = "123456789";
  // This is the published CRC-32 check value for these nine digits.
  EXPECT_EQ(BytesCRC32(check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(BytesCRC32(nullptr, 0), 0u);
  // In parts, carrying on from the first part's value, gives the whole's.
  EXPECT_EQ(BytesCRC32(check.data() + 4, 5, BytesCRC32(check.data(), 4)), 0xCBF43926u);
  const TBytes data = Sample(100000, 9);
  EXPECT_EQ(BytesCRC32(data.data(), data.size()), static_cast<Cardinal>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
}

TEST(CompressionTest, OutputLimit) {
  const TBytes zeros(4 << 20, 0);
  TBytes bomb, out;
  THtZIP::ZCompress(zeros, bomb, false);
  ASSERT_LT(bomb.size(), 10000u);
  // Four MiB of zeros meet a limit of one MiB. The output must be left empty, not partly filled,
  // while a limit equal to the real size is still accepted.
  EXPECT_EQ(DecompressionMessage([&] { THtZIP::ZDecompress(bomb, out, 1 << 20); }),
            u"Decompressed data exceeds the size limit");
  EXPECT_TRUE(out.empty());
  THtZIP::ZDecompress(bomb, out, zeros.size());
  EXPECT_EQ(out.size(), zeros.size());
}

TEST(CompressionTest, StreamFormatsByWindowBits) {
  const TBytes data = Sample(200000, 3);
  const struct {
    int compressWindow;
    // In zlib's convention 9 to 15 mean a zlib stream, negative values raw deflate, 16 added means
    // gzip and 32 added detects zlib or gzip: 31 is 15 + 16 and 47 is 15 + 32. A reader's window
    // may be larger than the writer's, as in 9 and 15.
    int readWindow;
  } cases[] = {{15, 15}, {9, 15}, {-15, -15}, {31, 31}, {15, 47}, {31, 47}};
  for (const auto& c : cases) {
    const TBytes packed = ZCompressWithWindow(data, c.compressWindow, 6);
    TBytesStream source(packed);
    TFixedZDecompressionStream z(&source, c.readWindow);
    // The ten spare bytes show that Read stops at the end of the data and returns the real count.
    TBytes out(data.size() + 10);
    EXPECT_EQ(z.Read(out, 0, static_cast<Int64>(out.size())), static_cast<Int64>(data.size()))
        << c.compressWindow << "/" << c.readWindow;
    out.resize(data.size());
    EXPECT_EQ(out, data);
  }
  // A gzip stream read as zlib is a data error; a bad window raises at once.
  TBytesStream gz(ZCompressWithWindow(data, 31, 6));
  TFixedZDecompressionStream z(&gz, 15);
  Byte buf[16];
  EXPECT_THROW(z.Read(buf, sizeof buf), EZDecompressionError);
  TBytesStream any;
  EXPECT_EQ(DecompressionMessage([&] { TFixedZDecompressionStream bad(&any, 99); }), u"stream error");
}

TEST(CompressionTest, StreamLeavesTheSourceBehindTheData) {
  const TBytes data = Sample(150000, 5);
  TBytes packed;
  THtZIP::ZCompress(data, packed, true);
  TBytes source = B("head");
  source.insert(source.end(), packed.begin(), packed.end());
  const TBytes tail = B("tail bytes");
  source.insert(source.end(), tail.begin(), tail.end());
  TBytesStream src(source);
  // Decompression starts from the source's current position, here just behind "head".
  src.SetPosition(4);

  TFixedZDecompressionStream z(&src);
  TBytes out(data.size() * 2);
  EXPECT_EQ(z.Read(out.data(), static_cast<Int64>(out.size())), static_cast<Int64>(data.size()));
  EXPECT_TRUE(z.Finished());
  // The read asked for twice the data, yet the source must stand at the first tail byte: 4 for the
  // head plus the packed size. Code that reads several items from one stream depends on this, and
  // a further read must not move it.
  EXPECT_EQ(z.SourcePosition(), static_cast<Int64>(4 + packed.size()));
  EXPECT_EQ(z.Read(out.data(), 10), 0);
  EXPECT_EQ(z.SourcePosition(), static_cast<Int64>(4 + packed.size()));
  EXPECT_EQ(src.Position(), z.SourcePosition());
  EXPECT_EQ(src.ReadRaw(100), "tail bytes");
}

TEST(CompressionTest, StreamSeekAndSize) {
  const TBytes data = Sample(100000, 9);
  TBytes packed;
  THtZIP::ZCompress(data, packed, false);
  TBytesStream src(packed);
  TFixedZDecompressionStream z(&src);
  Byte buf[100];
  ASSERT_EQ(z.Read(buf, 100), 100);
  EXPECT_EQ(z.Position(), 100);
  EXPECT_EQ(z.Seek(0, soBeginning), 0);  // restarts
  ASSERT_EQ(z.Read(buf, 100), 100);
  EXPECT_EQ(TBytes(buf, buf + 100), TBytes(data.begin(), data.begin() + 100));
  // The position is 100 after the read, so skipping 5000 gives 5100. Going back to 50 and reading
  // ten bytes then leaves it at 60.
  EXPECT_EQ(z.Seek(5000, soCurrent), 5100);
  EXPECT_EQ(z.Seek(50, soBeginning), 50);  // backwards: restart and skip
  ASSERT_EQ(z.Read(buf, 10), 10);
  EXPECT_EQ(TBytes(buf, buf + 10), TBytes(data.begin() + 50, data.begin() + 60));
  EXPECT_EQ(z.Size(), static_cast<Int64>(data.size()));
  EXPECT_EQ(z.Position(), 60);  // the size query returns to where it was
  EXPECT_EQ(z.Seek(0, soEnd), static_cast<Int64>(data.size()));

  // The position is now at the end. A relative step back is refused although an absolute one is
  // allowed, and seeking from the end accepts only offset 0.
  for (const auto& bad : {std::pair{Int64(-1), soCurrent}, {Int64(-1), soEnd}, {Int64(5), soEnd},
                          {Int64(-3), soBeginning}})
    EXPECT_EQ(DecompressionMessage([&] { z.Seek(bad.first, bad.second); }), u"Invalid ZStream operation!");
  EXPECT_EQ(DecompressionMessage([&] { z.Write(buf, 1); }), u"Invalid ZStream operation!");
  // Running past the data is a read error, not an invalid operation.
  EXPECT_THROW(z.Seek(static_cast<Int64>(data.size()) + 1, soBeginning), EReadError);
}

TEST(CompressionTest, PresetDictionaryIsABrokenStream) {
  z_stream s{};
  ASSERT_EQ(deflateInit(&s, 6), Z_OK);
  const char dict[] = "dictionary";
  // The dictionary has to be set between deflateInit and the first deflate call. It marks the
  // header, so a reader without the dictionary stops there.
  deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dict), sizeof dict);
  const std::string in = "dictionary dictionary";
  TBytes out(256);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  TBytes result;
  EXPECT_EQ(DecompressionMessage([&] { THtZIP::ZDecompress(out, result); }), u"need dictionary");
}

// Ignores its input and answers with a marker that shows which method ran and, for ZCompress,
// which speed flag arrived.
class CountingZip : public IHtZipImplementation {
 public:
  void Compress(const TBytes&, TBytes& Dest, Boolean) override { Dest = B("C"); }
  void Decompress(const TBytes&, TBytes& Dest) override { Dest = B("D"); }
  void ZCompress(const TBytes&, TBytes& Dest, Boolean BestSpeed) override { Dest = B(BestSpeed ? "fast" : "best"); }
  void ZDecompress(const TBytes&, TBytes& Dest, size_t) override { Dest = B("Z"); }
};

TEST(CompressionTest, RegisteredImplementationIsReplaceable) {
  const auto saved = THtZIP::Implementation();
  ASSERT_NE(saved, nullptr);
  THtZIP::RegisterImplementation(std::make_shared<CountingZip>());
  TBytes out;
  THtZIP::ZCompress(B("x"), out, true);
  EXPECT_EQ(out, B("fast"));
  THtZIP::ZDecompress(B("x"), out);
  EXPECT_EQ(out, B("Z"));
  THtZIP::RegisterImplementation(nullptr);
  EXPECT_THROW(THtZIP::Compress(B("x"), out), EZLibError);
  // The registration outlives this test, so the saved implementation must go back or later tests
  // would find none.
  THtZIP::RegisterImplementation(saved);
}

}  // namespace
}  // namespace ht
