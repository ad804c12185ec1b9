/*
 * Exercises THtBitmapData, a pixel buffer whose new rows are padded to four bytes, from
 * construction and DIB reading to depth conversion, masking and geometry. TDib turns a few fields
 * into the bytes of a DIB, and its Load passes them through a stream to LoadfromDIB. Bytes makes
 * small shared arrays for SetData, which may keep the very array it is given, so several tests
 * check the identity of Data() as well as its content. Expected pixels are written as a number
 * whose lowest byte comes first in memory. One test overrides the CPU features and has to reset
 * them before it ends.
 */
#include "canvas/pixels/bitmap_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/streams.h"

namespace ht {
namespace {

// Values are ints so that literals need no casts; each one is narrowed to its low byte. The shared
// pointer lets a test keep a second owner of the array and see whether the bitmap shares or copies
// it.
THtBytesRef Bytes(std::initializer_list<int> values) {
  auto b = std::make_shared<THtBytes>();
  for (int v : values) b->push_back(static_cast<Byte>(v));
  return b;
}

// A DIB written field by field: BITMAPINFOHEADER (or the 12-byte core header), masks, palette, rows.
struct TDib {
  // The defaults describe a 1 by 1, uncompressed 24-bit picture, so a test sets just the fields it
  // is about. ImageSize and ColorsUsed of 0 leave both amounts to be worked out from the size and
  // the depth.
  Integer HeaderSize = 40, Width = 1, Height = 1, Compression = 0, Bits = 24;
  Cardinal ImageSize = 0, ColorsUsed = 0;
  // Written as they stand, in this order, right after the header. Nothing is padded here, so
  // Pixels must already contain the bytes that round its rows up to four.
  std::vector<Byte> Masks, Palette, Pixels;

  std::vector<Byte> Build() const {
    std::vector<Byte> out;
    // Writes the low n bytes of v, lowest first, which is the DIB byte order. A Height of -2, cast
    // to Cardinal by the caller, comes out as FE FF FF FF.
    auto put = [&out](UInt64 v, int n) {
      for (int i = 0; i < n; ++i) out.push_back(static_cast<Byte>(v >> (8 * i)));
    };
    put(static_cast<Cardinal>(HeaderSize), 4);
    // The core header has 16-bit sizes and ends after the depth: 4 + 2 + 2 + 2 + 2 = 12 bytes.
    // Compression, ImageSize and ColorsUsed have no place in it and are ignored.
    if (HeaderSize == 12) {
      put(static_cast<Word>(Width), 2);
      put(static_cast<Word>(Height), 2);
      put(1, 2);
      put(static_cast<Word>(Bits), 2);
    } else {
      put(static_cast<Cardinal>(Width), 4);
      put(static_cast<Cardinal>(Height), 4);
      put(1, 2);
      put(static_cast<Word>(Bits), 2);
      put(static_cast<Cardinal>(Compression), 4);
      put(ImageSize, 4);
      put(0, 8);
      put(ColorsUsed, 4);
      // Completes the 40 bytes. They are written even when HeaderSize claims less, so a header of
      // size 0 or 39 is refused for its claim and not for a short stream.
      put(0, 4);
      // Header sizes beyond the largest real one are left unbacked, as a lying header would be.
      while (out.size() < static_cast<size_t>(std::min(HeaderSize, 124))) out.push_back(0);
    }
    out.insert(out.end(), Masks.begin(), Masks.end());
    out.insert(out.end(), Palette.begin(), Palette.end());
    out.insert(out.end(), Pixels.begin(), Pixels.end());
    return out;
  }

  // Builds a new stream on each call, so one TDib can be loaded repeatedly with other options or
  // after a field was changed. AData is handed on as the caller's own pixel array.
  std::unique_ptr<THtBitmapData> Load(Integer ABits = 24, Boolean AFlip = false,
                                      const THtBytesRef& AData = nullptr) const {
    TBytesStream s(Build());
    // Starts empty; the size and the depth of the result come from LoadfromDIB, which can also
    // leave 8 or 32 bits here.
    auto b = std::make_unique<THtBitmapData>(0, 0, 24);
    b->LoadfromDIB(s, AData, ABits, AFlip);
    return b;
  }
};

// Fills a TDib in one expression for the table of bad headers. There is no palette parameter, so
// an indexed depth gets an empty palette.
TDib MakeDib(Integer HeaderSize, Integer Width, Integer Height, Integer Compression = 0, Integer Bits = 24,
             Cardinal ImageSize = 0, Cardinal ColorsUsed = 0, std::vector<Byte> Masks = {},
             std::vector<Byte> Pixels = {}) {
  TDib d;
  d.HeaderSize = HeaderSize;
  d.Width = Width;
  d.Height = Height;
  d.Compression = Compression;
  d.Bits = Bits;
  d.ImageSize = ImageSize;
  d.ColorsUsed = ColorsUsed;
  d.Masks = std::move(Masks);
  d.Pixels = std::move(Pixels);
  return d;
}

// Takes the full stride, padding included, and passes the length explicitly so that zero bytes do
// not end the string. y must be an existing row, because GetScanLine gives null beyond the last
// one.
std::string Row(const THtBitmapData& b, Integer y) {
  const Byte* p = b.GetScanLine(y);
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(b.Stride()));
}

TEST(BitmapData, StrideRoundsRowsUpToFourBytes) {
  // Bits are rounded up to whole bytes, then to four: 5 pixels of 24 bits are 15 bytes and take
  // 16, 33 pixels of 1 bit are 5 bytes and take 8. The last case has 2^33 bits in a row, more than
  // a 32-bit product can hold, though its stride of 2^30 bytes still fits.
  const struct {
    Integer width, bits, stride;
  } cases[] = {{1, 1, 4}, {3, 24, 12}, {5, 24, 16}, {33, 1, 8}, {10, 24, 32}, {13, 1, 4}, {0, 8, 0}, {7, 4, 4},
               {1 << 28, 32, 1 << 30}};
  for (const auto& c : cases) EXPECT_EQ(THtBitmapData::CalcStride(c.width, c.bits), c.stride) << c.width;
  EXPECT_THROW(THtBitmapData::CalcStride(4, 0), EAssertionFailed);
  EXPECT_THROW(THtBitmapData::CalcStride(4, 49), EAssertionFailed);
  THtBitmapData b(3, 2, 24);
  EXPECT_EQ(b.Stride(), 12);
  EXPECT_EQ(b.Data()->size(), 24u);
  EXPECT_EQ(b.PixelBytes(), 3);
  // Depths below 8 bits have no whole number of bytes per pixel and report 0.
  EXPECT_EQ(THtBitmapData(9, 1, 4).PixelBytes(), 0);
  EXPECT_THROW(THtBitmapData(-1, 2, 8), EInvalidGraphic);
  auto made = THtBitmapData::ClassRef()->Create(4, 4, 8);
  EXPECT_EQ(made->Stride(), 4);
}

TEST(BitmapData, SetDataSharesRowsOfTheStrideAndRestridesOthers) {
  THtBitmapData b(0, 0, 24);
  auto rows = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  // The source row length is the array size divided by the height, 18 / 3 = 6. Each row is copied
  // to its place in the wider stride and two zero bytes fill the gap.
  b.SetData(rows, 2, 3, 24);  // 3 rows of 6 bytes for a stride of 8
  EXPECT_NE(b.Data(), rows);
  EXPECT_EQ(b.Stride(), 8);
  EXPECT_EQ(*b.Data(), (THtBytes{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 13, 14, 15, 16, 17, 18, 0, 0}));
  // 24 bytes are exactly 3 rows of the 8-byte stride, so no copy is needed and the bitmap keeps
  // this array.
  auto exact = std::make_shared<THtBytes>(24, Byte(7));
  b.SetData(exact, 2, 3, 24);
  EXPECT_EQ(b.Data(), exact);  // shared: the in-place operations change the caller's bytes
  b.InvertComponents();
  EXPECT_EQ((*exact)[0], 0xF8);
  // A length that is a row's multiple plus a little is cut to the image, in a copy.
  auto longer = std::make_shared<THtBytes>(26, Byte(1));
  // 26 / 3 still gives rows of 8 bytes, with 2 left over. Cutting the array in place would shorten
  // it for its other owner, hence the copy.
  b.SetData(longer, 2, 3, 24);
  EXPECT_NE(b.Data(), longer);
  EXPECT_EQ(b.Data()->size(), 24u);
  EXPECT_EQ(longer->size(), 26u);
  EXPECT_THROW(b.SetData(Bytes({1, 2}), 2, 3, 24), EAssertionFailed);  // less than a byte per row
  EXPECT_THROW(b.SetData(Bytes({1}), 2, 1, 0), EAssertionFailed);
  // A null array is accepted when the height is 0, and Data() is then an empty array, not null.
  b.SetData(nullptr, 5, 0, 8);  // no rows
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Data()->empty());
}

TEST(BitmapData, WidthAndHeightSettersKeepBytesWhereTheyAre) {
  THtBitmapData b(0, 0, 8);
  auto shared = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  b.SetData(shared, 4, 2, 8);
  // The stride goes from 4 to 8 and the array from 8 to 16 bytes, but nothing is moved: the old
  // second row, 5 to 8, now lies in the tail of the first. Callers that want the picture kept need
  // Resize.
  b.SetWidth(5);
  EXPECT_EQ(b.Stride(), 8);
  EXPECT_EQ(*b.Data(), (THtBytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(shared->size(), 8u);  // the caller's array is not resized under it
  b.SetHeight(1);
  EXPECT_EQ(b.Data()->size(), 8u);
}

TEST(BitmapData, PixelsOutsideReadZeroAndIgnoreWrites) {
  for (Integer bits : {1, 8, 24, 32}) {
    THtBitmapData b(3, 2, bits);
    b.SetPixel(-1, 0, 0xFFFFFFFF);
    b.SetPixel(3, 0, 0xFFFFFFFF);
    b.SetPixel(0, 2, 0xFFFFFFFF);
    // Counts the padding as well. At 24 bits, x = 3 would fall on bytes 9 to 11 of the 12-byte
    // row, inside the array, so a check against the array size alone would let that write through.
    EXPECT_EQ(std::count(b.Data()->begin(), b.Data()->end(), 0), static_cast<long>(b.Data()->size())) << bits;
    EXPECT_EQ(b.GetPixel(-1, 0), 0u);
    EXPECT_EQ(b.GetPixel(3, 0), 0u);
    b.SetPixel(2, 1, 0x11223345);
    // A value is cut to the depth: 0x45 is odd and sets a single bit, 8 bits keep the low byte,
    // and 24 bits drop the top byte.
    const Cardinal expected = bits == 1 ? 1 : bits == 8 ? 0x45 : bits == 24 ? 0x223345 : 0x11223345;
    EXPECT_EQ(b.GetPixel(2, 1), expected) << bits;
  }
  THtBitmapData one(8, 1, 1);
  one.SetPixel(3, 0, 6);  // only the value's lowest bit counts
  EXPECT_EQ((*one.Data())[0], 0);
  one.SetPixel(3, 0, 3);
  // The leftmost pixel is the highest bit, so x = 3 is 0x80 >> 3 = 0x10.
  EXPECT_EQ((*one.Data())[0], 0x10);
  THtBitmapData four(2, 1, 4);
  EXPECT_EQ(four.GetPixel(0, 0), 0u);
  EXPECT_EQ(four.GetScanLine(1), nullptr);
}

TEST(BitmapDataDib, Reads24BitRowsEndingAtTheStreamEnd) {
  TDib d;
  d.Width = 2;
  d.Height = 2;
  // Two pixels take 6 bytes and 2 of padding, so the second stored row starts at the value 7.
  d.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  const auto b = d.Load();
  EXPECT_EQ(b->Width(), 2);
  EXPECT_EQ(b->PixelBits(), 24);
  EXPECT_EQ(b->GetPixel(1, 0), 0x060504u);  // the DIB's own row order and byte order
  // Flipping swaps the two rows, and pixel 1 of row 0 is now made of the bytes 10, 11 and 12.
  const auto flipped = d.Load(24, true);
  EXPECT_EQ(flipped->GetPixel(1, 0), 0x0C0B0Au);
  d.Height = -2;  // top-down: a positive height, rows as they lie
  const auto topDown = d.Load();
  EXPECT_EQ(topDown->Height(), 2);
  EXPECT_EQ(topDown->GetPixel(0, 0), 0x030201u);
  // The flag reverses the stored rows for a negative height too; the sign does not cancel it.
  EXPECT_EQ(d.Load(24, true)->GetPixel(0, 0), 0x090807u);
}

TEST(BitmapDataDib, Read24BitPicturesConvertTo32BitsInTheirOwnArray) {
  // A picture just read owns its array, which the conversion grows in place; the same bytes held by a caller are
  // converted into a new array. Both give the same pixels, whatever the row padding.
  for (Integer width : {1, 2, 3, 5, 8}) {
    for (bool flip : {false, true}) {
      TDib d;
      d.Width = width;
      d.Height = 3;
      // Seeding with the width makes a failure repeatable and gives the flipped and unflipped pass
      // the same bytes.
      std::mt19937 rng(static_cast<unsigned>(width));
      d.Pixels.resize(static_cast<size_t>(THtBitmapData::CalcStride(width, 24)) * 3);
      for (Byte& v : d.Pixels) v = static_cast<Byte>(rng());
      auto own = d.Load(24, flip);
      THtBitmapData held(0, 0, 24);
      // The copy has to be taken before own is converted. As shared stays alive beside held, the
      // array has two owners and cannot be grown in place.
      const THtBytesRef shared = std::make_shared<THtBytes>(*own->Data());
      held.SetData(shared, width, 3, 24);
      own->Convertto32(nullptr);
      held.Convertto32(nullptr);
      EXPECT_EQ(*own->Data(), *held.Data()) << width << " " << flip;
      EXPECT_EQ(own->Stride(), width * 4);
      // Row 2 of the result is the first stored row when flipped and the third otherwise.
      const Byte* last = d.Pixels.data() + (flip ? 0 : 2 * THtBitmapData::CalcStride(width, 24));
      EXPECT_EQ(own->GetPixel(width - 1, 2),
                0xFF000000u | last[(width - 1) * 3] | Cardinal(last[(width - 1) * 3 + 1]) << 8 |
                    Cardinal(last[(width - 1) * 3 + 2]) << 16);
    }
  }
}

TEST(BitmapDataDib, PaletteImagesExpandToRedGreenBlue) {
  TDib d;
  d.Bits = 8;
  d.Width = 3;
  // Limits the palette to two entries of four bytes; with 0 the reader would expect the full 256
  // for this depth and find the stream too short.
  d.ColorsUsed = 2;
  d.Palette = {0, 0, 0, 0, 10, 20, 30, 0};  // entry 1: blue 10, green 20, red 30
  d.Pixels = {1, 0, 5, 0};                  // index 5 lies beyond the palette
  const auto rgb = d.Load(24);
  EXPECT_EQ(rgb->PixelBits(), 24);
  // The 24-bit output has red first, the reverse of the palette's order: entry 1 becomes 30, 20,
  // 10. The index past the palette gives black. The length of 9 keeps the embedded zeros and
  // leaves out the padding.
  EXPECT_EQ(Row(*rgb, 0).substr(0, 9), std::string("\x1e\x14\x0a\0\0\0\0\0\0", 9));
  const auto red = d.Load(8);
  EXPECT_EQ(red->PixelBits(), 8);
  // One byte per pixel means the red byte of the palette entry, so green 20 and blue 10 are lost.
  EXPECT_EQ(red->GetPixel(0, 0), 30u);
  EXPECT_EQ(d.Load(32)->PixelBits(), 8);  // any depth but 24 is one byte per pixel

  TDib four;
  four.Bits = 4;
  four.Width = 2;
  // Sixteen entries fill the palette that 4 bits imply, since ColorsUsed stays 0. Red is ten times
  // the index, which makes the chosen index readable from the result.
  for (int i = 0; i < 16; ++i) four.Palette.insert(four.Palette.end(), {0, 0, static_cast<Byte>(i * 10), 0});
  four.Pixels = {0x21, 0, 0, 0};
  const auto nibbles = four.Load(8);
  EXPECT_EQ(nibbles->GetPixel(0, 0), 20u);  // the left pixel is the high nibble
  EXPECT_EQ(nibbles->GetPixel(1, 0), 10u);

  TDib mono;
  mono.Bits = 1;
  mono.Width = 9;
  mono.Height = 2;
  mono.Palette = {0, 0, 0, 0, 255, 255, 255, 0};
  // Nine pixels need two bytes, padded to four. The first stored row sets pixels 0 and 8, the
  // second sets pixel 7; after the flip the second one is row 0.
  mono.Pixels = {0x80, 0x80, 0, 0, 0x01, 0, 0, 0};  // bottom row first
  const auto m = mono.Load(8, true);
  EXPECT_EQ(m->GetPixel(7, 0), 255u);
  EXPECT_EQ(m->GetPixel(0, 0), 0u);
  EXPECT_EQ(m->GetPixel(0, 1), 255u);
  EXPECT_EQ(m->GetPixel(8, 1), 255u);
}

TEST(BitmapDataDib, CoreHeadersReadTheirOwnFields) {
  TDib d;
  d.HeaderSize = 12;
  d.Bits = 8;
  d.Width = 2;
  d.Height = 1;
  // Core palettes have three bytes per entry, without the fourth byte of the larger header.
  // Reading them in steps of four would move index 7 to the wrong colour.
  for (int i = 0; i < 256; ++i) d.Palette.insert(d.Palette.end(), {static_cast<Byte>(i), 1, 2});  // blue, green, red
  d.Pixels = {7, 200, 0, 0};
  const auto b = d.Load(24);
  EXPECT_EQ(b->Width(), 2);
  EXPECT_EQ(Row(*b, 0).substr(0, 6), std::string("\x02\x01\x07\x02\x01\xc8", 6));
}

TEST(BitmapDataDib, StandardMasksReadAsThePlainLayout) {
  TDib d;
  d.Bits = 16;
  d.Compression = 3;
  // Little-endian masks 0x7C00, 0x03E0 and 0x001F: five bits each for red, green and blue, as in a
  // plain 16-bit DIB. The pixel 0x001F is therefore full blue.
  d.Masks = {0x00, 0x7C, 0, 0, 0xE0, 0x03, 0, 0, 0x1F, 0, 0, 0};
  d.Pixels = {0x1F, 0x00, 0, 0};
  EXPECT_EQ(d.Load()->GetPixel(0, 0), 0u);  // 16-bit pixels are not read by GetPixel
  auto b = d.Load();
  b->Convertto32(nullptr);
  EXPECT_EQ(b->GetPixel(0, 0), 0xFF0000FFu);
  TDib v4;  // a larger header holds the masks itself
  v4.HeaderSize = 108;
  v4.Bits = 32;
  v4.Compression = 3;
  v4.Pixels = {1, 2, 3, 4};
  std::vector<Byte> dib = v4.Build();
  const Cardinal masks[] = {0xFF0000, 0xFF00, 0xFF};
  // Offset 40 lies just behind the common fields and still inside the 108-byte header, where Build
  // left zeros. Masks would not do here, because Build appends it after the whole header.
  std::memcpy(dib.data() + 40, masks, 12);
  TBytesStream s(dib);
  THtBitmapData c(0, 0, 24);
  c.LoadfromDIB(s, nullptr, 24, false);
  EXPECT_EQ(c.GetPixel(0, 0), 0xFF030201u);  // 32-bit DIBs are opaque
}

TEST(BitmapDataDib, PixelDataMayComeFromTheCaller) {
  TDib d;
  d.Width = 2;
  d.Height = 1;
  auto pixels = Bytes({9, 8, 7, 6, 5, 4, 0, 0});
  const auto b = d.Load(24, false, pixels);
  // With ImageSize 0 the caller's array is taken itself, as its 8 bytes match the padded row.
  // Three bytes are too few for that row and raise.
  EXPECT_EQ(b->Data(), pixels);
  EXPECT_THROW(d.Load(24, false, Bytes({1, 2, 3})), EInvalidGraphic);
  d.ImageSize = 8;  // an image size reads from the stream instead
  d.Pixels = {1, 1, 1, 1, 1, 1, 0, 0};
  EXPECT_EQ(d.Load(24, false, pixels)->GetPixel(0, 0), 0x010101u);
  // One row of two pixels needs 8 bytes, and a smaller claim must not shorten the read.
  d.ImageSize = 4;  // below what the rows need: the padded rows are read
  EXPECT_EQ(d.Load()->GetPixel(1, 0), 0x010101u);
}

TEST(BitmapDataDib, HostileHeadersRaiseBeforeAllocating) {
  // The message tells which check stopped the load, so the cases also fix their order. The PNG
  // case has depth 0 yet reports its compression, and the cut palette is reported before the
  // missing pixels. 2^14 by 2^14 is exactly 2^28 pixels and passes the size check, to fail on the
  // data; INT32_MIN has no positive counterpart and must be refused before it is negated.
  const struct {
    const char* name;
    TDib dib;
    const char16_t* message;
  } cases[] = {
      {"header size 0", MakeDib(0, 2, 2), u"Bitmap header is not valid"},
      {"header size 39", MakeDib(39, 2, 2), u"Bitmap header is not valid"},
      {"header past the end", MakeDib(4000, 2, 2), u"Bitmap header is not valid"},
      {"width 0", MakeDib(40, 0, 2), u"Bitmap size is not valid"},
      {"negative width", MakeDib(40, -3, 2), u"Bitmap size is not valid"},
      {"height 0", MakeDib(40, 2, 0), u"Bitmap size is not valid"},
      {"smallest height", MakeDib(40, 2, INT32_MIN), u"Bitmap size is not valid"},
      {"over 2^28 pixels", MakeDib(40, 1 << 15, 1 << 14), u"Bitmap size is not valid"},
      {"2^28 pixels without data", MakeDib(40, 1 << 14, 1 << 14), u"Bitmap data is truncated"},
      {"image size past the end", MakeDib(40, 2, 2, 0, 24, 1 << 30), u"Bitmap data is truncated"},
      {"colours past the end", MakeDib(40, 2, 2, 0, 8, 0, 0x7FFFFFFF), u"Bitmap palette is truncated"},
      {"palette cut", MakeDib(40, 2, 2, 0, 8), u"Bitmap palette is truncated"},
      {"depth 0", MakeDib(40, 2, 2, 0, 0), u"Unsupported bitmap depth"},
      {"depth 64", MakeDib(40, 2, 2, 0, 64), u"Unsupported bitmap depth"},
      {"RLE4", MakeDib(40, 2, 2, 2, 4), u"Unsupported bitmap compression"},
      {"PNG", MakeDib(40, 2, 2, 5, 0), u"Unsupported bitmap compression"},
      {"masks missing", MakeDib(40, 2, 2, 3, 32), u"Bitmap header is not valid"},
      {"masks on 8 bits", MakeDib(40, 2, 2, 3, 8, 0, 0, std::vector<Byte>(12)), u"Unsupported bitmap compression"},
      {"zero masks", MakeDib(40, 2, 2, 3, 32, 0, 0, std::vector<Byte>(12), std::vector<Byte>(64)),
       u"Unsupported bitmap compression"},
      {"core header without pixels", MakeDib(12, 300, 300, 0, 24), u"Bitmap data is truncated"},
  };
  // Another exception type is not caught here and fails the test by itself.
  for (const auto& c : cases) {
    try {
      c.dib.Load();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
  // Three bytes do not even hold the four-byte size field.
  TBytesStream tooShort(std::vector<Byte>{40, 0, 0});
  THtBitmapData b(0, 0, 24);
  EXPECT_THROW(b.LoadfromDIB(tooShort, nullptr, 24, false), EInvalidGraphic);
}

TEST(BitmapDataConvert, CmykCornersAndRuns) {
  const struct {
    Byte c, m, y, k;
    Cardinal argb;
  } cases[] = {{0, 0, 0, 0, 0xFFFFFFFF},   {0, 0, 0, 255, 0xFF231F20},     {255, 0, 0, 0, 0xFF00ACEF},
               {255, 255, 255, 255, 0xFF000000}, {0, 255, 0, 0, 0xFFEC008B}, {0, 0, 255, 0, 0xFFFFF100},
               {128, 128, 128, 128, 0xFF4B413F}};
  THtBitmapData b(static_cast<Integer>(std::size(cases)) + 1, 1, 32);
  // Cyan goes into the lowest byte and black into the highest; the result is read back as ARGB
  // from the same four bytes.
  for (size_t i = 0; i < std::size(cases); ++i)
    b.SetPixel(static_cast<Integer>(i), 0,
               cases[i].c | Cardinal(cases[i].m) << 8 | Cardinal(cases[i].y) << 16 | Cardinal(cases[i].k) << 24);
  b.SetPixel(static_cast<Integer>(std::size(cases)), 0, 0);  // white again after other colours
  b.CMYKtoRGBA();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(b.GetPixel(static_cast<Integer>(i), 0), cases[i].argb) << i;
  EXPECT_EQ(b.GetPixel(static_cast<Integer>(std::size(cases)), 0), 0xFFFFFFFFu);
}

TEST(BitmapDataConvert, EveryDepthTo32Bits) {
  THtBitmapData sixteen(0, 0, 16);
  // Little-endian words 0x7FFF, 0xFFFF, 0x7C00 and 0x0003: white twice, once with the top bit set,
  // then full red and a blue of 3.
  sixteen.SetData(Bytes({0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x7C, 0x03, 0x00}), 4, 1, 16);
  sixteen.Convertto32(nullptr);
  EXPECT_EQ(sixteen.PixelBits(), 32);
  EXPECT_EQ(sixteen.Stride(), 16);
  EXPECT_EQ(sixteen.GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(sixteen.GetPixel(1, 0), 0xFFFFFFFFu);  // bit 15 ignored
  EXPECT_EQ(sixteen.GetPixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(sixteen.GetPixel(3, 0), 0xFF000019u);  // 3 * 527 + 23 >> 6 = 25

  THtBitmapData eight(0, 0, 8);
  eight.SetData(Bytes({200, 0, 0, 0}), 1, 1, 8);
  eight.Convertto32(nullptr);
  EXPECT_EQ(eight.GetPixel(0, 0), 0xFFC8C8C8u);

  THtBitmapData four(0, 0, 4);
  four.SetData(Bytes({0xF1, 0, 0, 0}), 2, 1, 4);
  four.Convertto32(nullptr);
  EXPECT_EQ(four.GetPixel(0, 0), 0xFF0F0F0Fu);  // high nibble first, not scaled
  EXPECT_EQ(four.GetPixel(1, 0), 0xFF010101u);

  THtBitmapData one(0, 0, 1);
  // 0xA5 is 10100101, read from the highest bit, and the ninth pixel comes from the top bit of the
  // next byte. A set bit becomes white.
  one.SetData(Bytes({0xA5, 0x80, 0, 0}), 9, 1, 1);
  one.Convertto32(nullptr);
  const Cardinal w = 0xFFFFFFFF, k = 0xFF000000;
  const Cardinal expected[] = {w, k, w, k, k, w, k, w, w};
  for (Integer x = 0; x < 9; ++x) EXPECT_EQ(one.GetPixel(x, 0), expected[x]) << x;

  THtBitmapData two(3, 1, 2);
  two.Convertto32(nullptr);  // no rule for 2 bits: unchanged
  EXPECT_EQ(two.PixelBits(), 2);
}

// A colour space that marks what it converted.
class TMarkingSpace : public THtColorSpace {
  HT_DECLARE_CLASS(TMarkingSpace, THtColorSpace)

 public:
  // Inverts the three colour bytes and leaves alpha alone, so a converted pixel is easy to tell
  // from an untouched one, while Calls shows how often equal values were converted.
  Cardinal ConvertColor(Cardinal c) override {
    ++Calls;
    return c ^ 0x00FFFFFF;
  }
  // An identity space is treated like no space at all, so this must be false for ConvertColor to
  // be used.
  Boolean IsIdentity() override { return false; }
  int Calls = 0;
};
HT_DEFINE_CLASS(TMarkingSpace)

TEST(BitmapDataConvert, ColourSpacesConvertOncePerValue) {
  TMarkingSpace space;
  THtBitmapData b(0, 0, 32);
  b.SetData(Bytes({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0}), 4, 1, 32);
  b.Convertto32(&space);
  // Alpha stays 4: a 32-bit picture keeps its own alpha through the conversion.
  EXPECT_EQ(b.GetPixel(0, 0), 0x04FCFDFEu);
  EXPECT_EQ(b.GetPixel(3, 0), 0x00FFFFFFu);
  EXPECT_EQ(space.Calls, 3);  // the cache's start (0), the run of equal pixels, and 0 again
  TMarkingSpace eightSpace;
  THtBitmapData e(0, 0, 8);
  e.SetData(Bytes({7, 0, 0, 0}), 1, 1, 8);
  e.Convertto32(&eightSpace);
  EXPECT_EQ(e.GetPixel(0, 0), 0x07F8F8F8u);  // the value repeated in all four bytes
  THtColorSpace identity;
  THtBitmapData g(0, 0, 8);
  g.SetData(Bytes({7, 0, 0, 0}), 1, 1, 8);
  g.Convertto32(&identity);
  EXPECT_EQ(g.GetPixel(0, 0), 0xFF070707u);
  // The first channel lands in the lowest byte, and 0.5 * 255 = 127.5 rounds to 0x80.
  EXPECT_EQ(identity.ConvertFloat(1, 0.5, 0, 0), 0xFF0080FFu);
  EXPECT_EQ(identity.ConvertFloat(2, -1, 0.25, 0), 0xFF4000FFu);  // held to the channel
}

TEST(BitmapDataConvert, VectorStepsMatchThePixelLoops) {
  // Includes a width of one pixel, multiples of four, and widths that leave a remainder for the
  // pixel loop after the vector steps.
  for (Integer width : {1, 4, 5, 6, 7, 9, 16, 21}) {
    std::mt19937 rng(static_cast<unsigned>(width));
    // The generator is captured by reference, so the picture and the two masks get different
    // bytes. Row padding is random too, which shows up any use of it as pixel data.
    auto random = [&](Integer bits) {
      auto data = std::make_shared<THtBytes>(static_cast<size_t>(THtBitmapData::CalcStride(width, bits)) * 3);
      for (Byte& v : *data) v = static_cast<Byte>(rng());
      auto b = std::make_unique<THtBitmapData>(0, 0, bits);
      b->SetData(data, width, 3, bits);
      return b;
    };
    const auto rgbPtr = random(24), mask1Ptr = random(1), mask8Ptr = random(8);
    const THtBitmapData &rgb = *rgbPtr, &mask1 = *mask1Ptr, &mask8 = *mask8Ptr;
    THtBytes results[2][4];
    for (int vector = 0; vector < 2; ++vector) {
      // Pass 0 runs with the three features off and pass 1 with them on, both from the same input.
      SetCpuFeaturesForTesting(vector, vector, vector);
      THtBitmapData a(0, 0, 24), b(0, 0, 24), c(0, 0, 24), d(0, 0, 24);
      // SetData would share an array of the right size and the in-place steps would then change
      // rgb, so pass 1 would start from the output of pass 0. The masks are copied for the same
      // reason, as ApplyMask may convert its mask.
      for (THtBitmapData* x : {&a, &b, &c, &d}) x->SetData(std::make_shared<THtBytes>(*rgb.Data()), width, 3, 24);
      THtBitmapData m1(0, 0, 1), m8(0, 0, 8);
      m1.SetData(std::make_shared<THtBytes>(*mask1.Data()), width, 3, 1);
      m8.SetData(std::make_shared<THtBytes>(*mask8.Data()), width, 3, 8);
      a.Convertto32(nullptr);
      b.BGRtoRGB();
      // A 24-bit picture is brought to 32 bits first, which is why the checks below find alpha at
      // every fourth byte.
      c.ApplyMask(m1);
      d.ApplyMask(m8);
      results[vector][0] = *a.Data();
      results[vector][1] = *b.Data();
      results[vector][2] = *c.Data();
      results[vector][3] = *d.Data();
      if (vector == 0) {
        // The pixel rules themselves.
        EXPECT_EQ(a.GetPixel(width - 1, 2), 0xFF000000u | rgb.GetPixel(width - 1, 2));
        EXPECT_EQ(b.GetScanLine(1)[0], rgb.GetScanLine(1)[2]);
        // A set mask bit means transparent, while an 8-bit mask is itself the alpha.
        EXPECT_EQ(c.GetScanLine(2)[3], mask1.GetPixel(0, 2) ? 0 : 255);
        EXPECT_EQ(d.GetScanLine(2)[(width - 1) * 4 + 3], mask8.GetScanLine(2)[width - 1]);
      }
    }
    // Ends the override before the comparison, so that tests run later are not left with it.
    ResetCpuFeaturesForTesting();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(results[0][k], results[1][k]) << "width " << width << " step " << k;
  }
}

TEST(BitmapDataMask, MasksSetAlphaWhateverTheWidth) {
  for (Integer width : {4, 12}) {
    THtBitmapData b(width, 1, 32);
    // The starting alpha 0x7F shows that a mask replaces alpha and does not scale it: the result
    // is 0 or 255.
    b.Clear(0x7F102030);
    THtBitmapData mask(width, 1, 1);
    for (Integer x = 0; x < width; ++x) mask.SetPixel(x, 0, x % 2 == 0);  // 1010...
    b.ApplyMask(mask);
    for (Integer x = 0; x < width; ++x) EXPECT_EQ(b.GetPixel(x, 0), (x % 2 ? 0xFF102030u : 0x00102030u)) << x;
  }
  // Small masks are unpacked and used unscaled; a mask of another size is resized first.
  THtBitmapData b(4, 1, 32), four(0, 0, 4);
  four.SetData(Bytes({0x1F, 0x00, 0, 0}), 2, 1, 4);
  // The mask argument itself is changed: it is unpacked to 8 bits and widened to the picture's 4
  // pixels. Its nibbles 1 and 15 then cover two columns each and are used as alpha 1 and 15 of
  // 255.
  b.ApplyMask(four);
  EXPECT_EQ(four.PixelBits(), 8);
  EXPECT_EQ(four.Stride(), 4);
  EXPECT_EQ(b.GetPixel(0, 0) >> 24, 1u);
  EXPECT_EQ(b.GetPixel(2, 0) >> 24, 15u);
  THtBitmapData c(4, 1, 32), two(0, 0, 2);
  two.SetData(Bytes({0x1B, 0, 0, 0}), 4, 1, 2);  // 0, 1, 2, 3 from the top bits
  c.ApplyMask(two);
  EXPECT_EQ(c.GetPixel(3, 0) >> 24, 3u);
  THtBitmapData d(2, 1, 32), blue(2, 1, 32);
  // A 32-bit mask gives its lowest byte, blue, as the alpha.
  blue.SetPixel(1, 0, 0x00000099);
  d.ApplyMask(blue);
  EXPECT_EQ(d.GetPixel(1, 0), 0x99000000u);
}

TEST(BitmapDataMask, ColourMasksAndRanges) {
  THtBitmapData rgb(0, 0, 24), mask(0, 0, 8);
  rgb.SetData(Bytes({1, 2, 3, 4, 5, 6, 0, 0}), 2, 1, 24);
  mask.SetData(Bytes({9, 200, 0, 0}), 2, 1, 8);
  rgb.Convertto32Mask(mask);
  EXPECT_EQ(rgb.PixelBits(), 32);
  EXPECT_EQ(rgb.GetPixel(0, 0), 0x09030201u);
  EXPECT_EQ(rgb.GetPixel(1, 0), 0xC8060504u);
  THtBitmapData other(0, 0, 24), fourBits(2, 1, 4);
  other.SetData(Bytes({1, 2, 3, 4, 5, 6, 0, 0}), 2, 1, 24);
  try {
    // Unlike ApplyMask, this conversion does not unpack a 4-bit mask but raises with the depth in
    // the message.
    other.Convertto32Mask(fourBits);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Mask bits 4");
  }

  THtBitmapData shape(0, 0, 1);
  shape.SetData(Bytes({0x40, 0, 0, 0}), 2, 1, 1);  // the second pixel's bit set: masked out
  shape.ApplyColorMask(0xFF00FF00);
  EXPECT_EQ(shape.PixelBits(), 32);
  EXPECT_EQ(shape.GetPixel(0, 0), 0xFF00FF00u);
  // The masked-out pixel keeps the colour and loses just its alpha.
  EXPECT_EQ(shape.GetPixel(1, 0), 0x0000FF00u);

  THtBitmapData range(0, 0, 32);
  // The bytes are blue, green, red, alpha. The second pixel's red of 11 is one above the range,
  // and a single channel outside is enough to keep a pixel opaque.
  range.SetData(Bytes({5, 5, 5, 255, 5, 5, 11, 255}), 2, 1, 32);
  range.ApplyColorRangeMask(0, 10, 0, 10, 0, 10);
  EXPECT_EQ(range.GetPixel(0, 0), 0x00050505u);
  EXPECT_EQ(range.GetPixel(1, 0), 0xFF0B0505u);
  range.ConverttoMask();
  EXPECT_EQ(range.PixelBits(), 8);
  // The mask has one alpha byte per pixel and no padding, so its stride is the width and not a
  // multiple of four. The second call raises because the picture is now 8 bits deep, not 32.
  EXPECT_EQ(range.Stride(), 2);
  EXPECT_EQ(*range.Data(), (THtBytes{0, 255}));
  EXPECT_THROW(range.ConverttoMask(), EAssertionFailed);
}

TEST(BitmapDataGeometry, ResizePicksNearestPixelsAndStaysInside) {
  THtBitmapData b(4, 2, 32);
  for (Integer y = 0; y < 2; ++y)
    for (Integer x = 0; x < 4; ++x) b.SetPixel(x, y, Cardinal(10 * y + x));
  // Halving the width keeps old columns 0 and 2, without averaging neighbours.
  b.Resize(2, 1);
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
  EXPECT_EQ(b.GetPixel(1, 0), 2u);
  THtBitmapData grow(2, 2, 32);
  grow.SetPixel(1, 1, 7);
  grow.Resize(4, 4);  // rounding reaches index 2 for the last column: the last old one is used
  EXPECT_EQ(grow.GetPixel(3, 3), 7u);
  THtBitmapData eight(3, 3, 8);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 3; ++x) eight.SetPixel(x, y, Cardinal(10 * y + x));
  eight.Resize(2, 2);
  EXPECT_EQ(eight.GetPixel(1, 1), 11u);
  // New column 1 stands for 1 * 3 / 2 = 1.5 and takes old column 1.
  EXPECT_EQ(eight.GetPixel(1, 0), 1u);
  THtBitmapData one(0, 0, 1);
  one.SetData(Bytes({0xAB, 0xCD, 0xEF, 0x12}), 7, 1, 1);
  // Seven pixels use one byte, yet the full stride is repeated, unused bits and padding included.
  one.Resize(7, 2);  // same width: whole rows
  EXPECT_EQ(*one.Data(), (THtBytes{0xAB, 0xCD, 0xEF, 0x12, 0xAB, 0xCD, 0xEF, 0x12}));
  THtBitmapData four(0, 0, 4);
  four.SetData(Bytes({0x12, 0x34, 0, 0}), 4, 1, 4);
  four.Resize(2, 1);
  EXPECT_EQ((*four.Data())[0], 0x13);
  THtBitmapData empty(0, 0, 32);
  // There is no old pixel to pick from, so the new ones are zero.
  empty.Resize(3, 3);
  EXPECT_EQ(empty.GetPixel(2, 2), 0u);
  EXPECT_THROW(empty.Resize(-1, 2), EInvalidGraphic);
  THtBitmapData sixteen(3, 3, 16);
  sixteen.Resize(5, 5);  // no rule for 16 bits
  EXPECT_EQ(sixteen.Width(), 3);
}

TEST(BitmapDataGeometry, CropClipsAndTakesTheLeftEdgeAtEveryDepth) {
  THtBitmapData b(4, 3, 24);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 4; ++x) b.SetPixel(x, y, Cardinal(0x10 * y + x));
  // The rectangle is cut to the picture first: columns 1 to 3 and rows 1 to 2 remain.
  b.Crop(TRect{1, 1, 9, 9});
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Stride(), 12);
  EXPECT_EQ(b.GetPixel(0, 0), 0x11u);
  EXPECT_EQ(b.GetPixel(2, 1), 0x23u);
  // The left edge lies beyond the 3 columns, and an empty crop sets the height to 0 as well as the
  // width.
  b.Crop(TRect{5, 0, 9, 9});
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Data()->empty());

  THtBitmapData one(0, 0, 1);
  one.SetData(Bytes({0b10110011, 0b11000000, 0, 0}), 10, 1, 1);
  // Column 3 is not on a byte boundary, so the bits are shifted left by 3 and the second byte
  // supplies the last two pixels.
  one.Crop(TRect{3, 0, 10, 1});
  EXPECT_EQ(one.Width(), 7);
  EXPECT_EQ((*one.Data())[0], 0b10011110);  // pixels 3..9, the bit after them clear
  THtBitmapData four(0, 0, 4);
  four.SetData(Bytes({0x12, 0x34, 0x56, 0}), 6, 1, 4);
  // An odd left edge splits the bytes: nibbles 2, 3 and 4 are repacked as 0x23 and 0x40.
  four.Crop(TRect{1, 0, 4, 1});
  EXPECT_EQ((*four.Data())[0], 0x23);
  EXPECT_EQ((*four.Data())[1], 0x40);
}

TEST(BitmapDataGeometry, FlipAndCombine) {
  THtBitmapData b(0, 0, 8);
  b.SetData(Bytes({1, 1, 1, 1, 2, 2, 2, 2}), 4, 2, 8);
  b.FlipVertical();
  EXPECT_EQ(*b.Data(), (THtBytes{2, 2, 2, 2, 1, 1, 1, 1}));

  THtBitmapData dst(0, 0, 1), src(0, 0, 1);
  dst.SetData(Bytes({0xFF, 0, 0, 0}), 8, 1, 1);
  src.SetData(Bytes({0x40, 0, 0, 0}), 3, 1, 1);  // 0 1 0
  // The source covers columns 2 to 4 and its bits 0 1 0 are ANDed with ones there; the remaining
  // bits must survive although they share the byte.
  dst.Combine(src, 2, 0, poAnd);
  EXPECT_EQ((*dst.Data())[0], 0b11010111);  // only bits 2 to 4 change
  THtBitmapData copy(0, 0, 1), wide(0, 0, 1);
  copy.SetData(Bytes({0, 0, 0, 0}), 8, 1, 1);
  wide.SetData(Bytes({0b00101100, 0, 0, 0}), 6, 1, 1);
  // A negative position drops the source's first two columns; the rest, 1011, lands at the left
  // edge.
  copy.Combine(wide, -2, 0, poCopy);
  EXPECT_EQ((*copy.Data())[0], 0b10110000);  // source columns 2.. into columns 0..
  // Equal bits give 1: 101100 against 001011 is 011000, and the two columns right of the source
  // stay 0.
  copy.Combine(wide, 0, 0, poNXor);
  EXPECT_EQ((*copy.Data())[0], 0b01100000);

  THtBitmapData d24(0, 0, 24), s24(0, 0, 24);
  d24.SetData(Bytes({0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0, 0}), 2, 1, 24);
  s24.SetData(Bytes({0xFF, 0x00, 0xAA, 0, 0, 0, 0, 0}), 1, 1, 24);
  d24.Combine(s24, 1, 0, poXor);
  EXPECT_EQ(d24.GetPixel(0, 0), 0xF0F0F0u);
  // The bytes 0F 0F 0F XOR FF 00 AA give F0 0F A5, and the pixel to the left is not touched.
  EXPECT_EQ(d24.GetPixel(1, 0), 0xA50FF0u);
  d24.Combine(s24, 5, 7, poOr);  // outside: nothing
  EXPECT_THROW(d24.Combine(dst, 0, 0, poOr), EAssertionFailed);

  THtBitmapData c1(9, 1, 1), c8(2, 1, 8), c32(2, 1, 32);
  c1.Clear(5);
  c8.Clear(0x1234);
  c32.Clear(0xAABBCCDD);
  // Clear fills the padding as well: nine pixels use two of these four bytes. The 8-bit fill takes
  // the low byte of its value, 0x34.
  EXPECT_EQ(*c1.Data(), (THtBytes{255, 255, 255, 255}));
  EXPECT_EQ(*c8.Data(), (THtBytes{0x34, 0x34, 0x34, 0x34}));
  EXPECT_EQ(c32.GetPixel(1, 0), 0xAABBCCDDu);
}

}  // namespace
}  // namespace ht
