// Image lists and image components: pictures of one size by index, found by name on their owner, written as PNG.
#include "platform/ui/image_list.h"

#include <gtest/gtest.h>

#include "base/compression.h"

namespace ht {
namespace {

// Reads a PNG integer, most significant byte first: 0, 0, 1, 2 gives 258. The casts come before
// the shifts because a byte would otherwise be shifted as a signed int. The caller makes sure that
// four bytes are there.
uint32_t Big32(const THtBytes& B, size_t At) {
  return uint32_t(B[At]) << 24 | uint32_t(B[At + 1]) << 16 | uint32_t(B[At + 2]) << 8 | uint32_t(B[At + 3]);
}

// The CRC-32 that PNG uses, worked out bit by bit with the reflected polynomial, so that the check
// does not lean on the code under test.
uint32_t Crc(const Byte* P, size_t N) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < N; ++i) {
    c ^= P[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

struct TChunk {
  std::string Type;
  THtBytes Data;
};

// The chunks of PNG bytes, each CRC checked; fails the test on a malformed file.
std::vector<TChunk> Chunks(const THtBytes& Png) {
  static const Byte kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<TChunk> chunks;
  EXPECT_GE(Png.size(), 8u);
  // EXPECT_GE does not stop the function, so short input has to leave here before anything is
  // indexed. A wrong signature gives an empty list, which the caller's count of chunks catches.
  if (Png.size() < 8 || !std::equal(kSignature, kSignature + 8, Png.begin())) return chunks;
  size_t at = 8;
  // A chunk takes 12 bytes besides its data: length, type and CRC, four each.
  while (at + 12 <= Png.size()) {
    const uint32_t length = Big32(Png, at);
    EXPECT_LE(at + 12 + length, Png.size());
    if (at + 12 + length > Png.size()) break;
    // The CRC stands behind the data and covers type and data but not the length field, hence
    // length + 4 bytes from at + 4.
    EXPECT_EQ(Big32(Png, at + 8 + length), Crc(Png.data() + at + 4, length + 4));
    chunks.push_back({std::string(Png.begin() + at + 4, Png.begin() + at + 8),
                      THtBytes(Png.begin() + at + 8, Png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  EXPECT_EQ(at, Png.size());
  return chunks;
}

TEST(PictureAsPng, RowsAreStraightRgbaBytesBehindAValidHeader) {
  // Two rows of three pixels, one of them translucent: alpha is not multiplied in.
  const TPicture picture(3, 2, {0xFF102030, 0x80FF0000, 0x00000000, 0xFFFFFFFF, 0xFF000000, 0x7F0000FF});
  const std::vector<TChunk> chunks = Chunks(picture.SaveToPng());
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  // Width 3 and height 2 in four bytes each, then 8 bits per channel, colour type 6 (RGBA), and
  // zeros for compression, filter and interlace.
  EXPECT_EQ(chunks[0].Data, (THtBytes{0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].Type, "IDAT");
  EXPECT_EQ(chunks[2].Type, "IEND");
  EXPECT_TRUE(chunks[2].Data.empty());
  TBytes rows;
  THtZIP::ZDecompress(chunks[1].Data, rows);
  // Each row is a filter byte 0 and three pixels of four bytes, 26 bytes in all. The pixel
  // 0x80FF0000 comes out as FF 00 00 80; with alpha multiplied in, its red would be about half.
  EXPECT_EQ(rows, (TBytes{0, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0, 0, 0x80, 0, 0, 0, 0,
                          0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0x7F}));
}

TEST(PictureAsPng, EmptyPicturesHaveNoBytesAndBadSizesAreRefused) {
  EXPECT_TRUE(TPicture().SaveToPng().empty());
  EXPECT_TRUE(TPicture::Filled(0, 5, 0xFF000000).SaveToPng().empty());
  EXPECT_THROW(TPicture(2, 2, std::vector<uint32_t>(3)), EArgumentException);
  EXPECT_THROW(TPicture(-1, 2, {}), EArgumentException);
  EXPECT_THROW(TPicture::Filled(1 << 14, 1 << 14, 0), EArgumentException);  // above MaxPixels
}

TEST(ImageList, HoldsPicturesOfItsOwnSize) {
  TImageList list(nullptr, 2, 2);
  EXPECT_EQ(list.Add(TPicture::Filled(2, 2, 0xFF0000FF)), 0);
  EXPECT_EQ(list.Add(TPicture::Filled(2, 2, 0xFF00FF00)), 1);
  EXPECT_THROW(list.Add(TPicture::Filled(3, 2, 0)), EArgumentException);
  EXPECT_THROW(list.Replace(0, TPicture()), EArgumentException);
  // Index 2 equals the count: Replace does not append.
  EXPECT_THROW(list.Replace(2, TPicture::Filled(2, 2, 0)), EListError);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPicture(1).Pixel(1, 1), 0xFF00FF00u);

  const struct {
    Integer Index;
    bool Bytes;
  } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {INT32_MAX, false}, {INT32_MIN, false}};
  // GetPng answers a bad index with no bytes, where Replace throws.
  for (const auto& c : cases) EXPECT_EQ(!list.GetPng(c.Index).empty(), c.Bytes) << c.Index;
  EXPECT_EQ(list.GetPng(0), list.GetPicture(0).SaveToPng());

  list.Replace(0, TPicture::Filled(2, 2, 0xFFFFFFFF));
  list.Delete(1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPicture(0).Pixel(0, 0), 0xFFFFFFFFu);
  list.SetSize(4, 4);  // another size: the old pictures no longer fit
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(list.SetSize(0, 4), EArgumentException);
}

TEST(ImageComponents, AreFoundByNameOnTheirOwner) {
  TComponent form;
  auto* image = new TImage(&form);
  image->SetName(u"Logo");
  auto* list = new TImageList(&form, 1, 1);
  list->SetName(u"Icons");
  // The lookup ignores case: "icons" finds the list named "Icons".
  EXPECT_TRUE(Is<TCustomImageList>(form.FindComponent(u"icons")));
  EXPECT_TRUE(Is<TImage>(form.FindComponent(u"Logo")));
  // A name alone is not enough; the type check keeps an image from passing as a list.
  EXPECT_FALSE(Is<TCustomImageList>(form.FindComponent(u"Logo")));

  EXPECT_FALSE(image->HasPicture());
  EXPECT_TRUE(image->SavePictureToBytes().empty());
  image->SetPicture(TPicture::Filled(2, 1, 0xFF123456));
  EXPECT_TRUE(image->HasPicture());
  EXPECT_EQ(image->SavePictureToBytes(), TPicture::Filled(2, 1, 0xFF123456).SaveToPng());
}

}  // namespace
}  // namespace ht
