/*
 * Checks images, the image cache, pages and bitmaps with small inputs built in memory. Raw bytes
 * enter an image through LoadFromBytes or a create call on its class reference, and the checks
 * then look at the kind, size and loaded flag derived from them and at the bytes handed back. The
 * later tests turn to ownership in the cache, millimetres turned into pixels, and what the base
 * classes do where a derived class has to supply the work.
 */
#include "canvas/images.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/testing/test_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

THtBytes Bytes(std::string_view s) { return THtBytes(s.begin(), s.end()); }

// The signatures differ in strictness: the svg tag matches in mixed case, the xml declaration does
// not match in capitals, and PNG needs its carriage return. Data with zero bytes is built with an
// explicit length, since a plain literal would end at the first zero.
TEST(Images, KindFromTheFirstBytes) {
  struct {
    std::string Data;
    Byte Kind;
  } cases[] = {
      {std::string("\xFF\xD8\xFF\xE0\x00", 5), 9},  // too short: unchanged
      {std::string("\xFF\xD8\xFF\xE0\x00\x10", 6), 3},
      {"\x89PNG\r\n\x1A\n", 4},
      {"\x89PNG\n\n", 9},
      {"GIF89a", 5},
      {"BM....", 2},
      {"<svg xmlns", 6},
      {"<SvG  ", 6},
      {"<?xml version", 6},
      {"<?XML version", 9},
      {std::string("\x00\x00\x01\x00\x01\x00", 6), 7},
      {std::string("II*\x00..", 6), 8},
      {std::string("MM\x00*..", 6), 8},
      {"<html>", 9},
  };
  for (const auto& c : cases) {
    THtImage image;
    image.Kind = 9;  // a value the tests never give, to see "unchanged"
    image.LoadFromBytes(Bytes(c.Data));
    EXPECT_EQ(image.Kind, c.Kind) << c.Data;
  }
  EXPECT_TRUE(THtImage::IsPNG(Bytes("\x89PNG\r\n")));
  EXPECT_FALSE(THtImage::IsSVG(Bytes("<sv")));
}

TEST(Images, CreatedFromBytesAndFromStrings) {
  const THtImageClass cls = THtTestImage::ClassRef();
  auto empty = cls->CreateFromBytes({});
  EXPECT_EQ(empty->Kind, 0);
  EXPECT_EQ(empty->GetStream(), nullptr);
  EXPECT_TRUE(empty->GetBytes().empty());
  // The length is passed because the text holds zero characters. Each character becomes one byte,
  // and bytes 6 to 9 are the size, low byte first: 0x10 0x00 is 16 and 0x20 0x00 is 32.
  auto gif = cls->CreateFromString(String(u"GIF89a\u0010\u0000\u0020\u0000\u0081\u20AC", 12));
  EXPECT_EQ(gif->Kind, 5);
  EXPECT_EQ(gif->Width, 16);
  EXPECT_EQ(gif->Height, 32);
  EXPECT_TRUE(gif->IsLoaded());
  EXPECT_TRUE(gif->HasData());
  const THtBytes b = gif->GetBytes();
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(b[10], 0x81);
  EXPECT_EQ(b[11], 0x80);  // U+20AC is byte 0x80 of the system code page
}

TEST(Images, BytesFromAStreamOfAnyKind) {
  class TStreamImage : public THtImage {
   public:
    // The inherited GetBytes reaches the data through this virtual call, so a stream that is a
    // plain member serves as well.
    TStream* GetStream() override { return &Stream; }
    TMemoryStream Stream;
  } image;
  image.Stream.WriteRaw("abcdef");
  const THtBytes b = image.GetBytes();  // read whole from the start
  EXPECT_EQ(std::string(b.begin(), b.end()), "abcdef");
}

TEST(Images, TestImagesReadTheirSizeFromHeaders) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // Signature, chunk length and chunk name take 16 bytes, so the width fills bytes 16 to 19 and
  // the height 20 to 23. The 23-byte prefix below therefore lacks the height's last byte.
  const std::string png = "\x89PNG\r\n\x1A\n" + be32(13) + "IHDR" + be32(640) + be32(480) + "\x08\x06";
  const std::string bmp = "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(3) + le32(static_cast<uint32_t>(-7));
  // A header length of 12 marks the layout whose width and height take two bytes each instead of
  // four.
  const std::string core = "BM" + le32(0) + le32(0) + le32(26) + le32(12) + std::string("\x05\x00\x06\x00", 4);
  struct {
    std::string Data;
    Integer W, H;
    bool Loaded;
  } cases[] = {
      {png, 640, 480, true},
      {png.substr(0, 23), 0, 0, false},  // cut inside the size
      {"\x89PNG\r\n\x1A\n" + be32(13) + "IHDR" + be32(0x80000000u) + be32(1), 0, 0, false},
      {std::string("GIF87a\x01\x00\x02\x00", 10), 1, 2, true},
      {std::string("GIF87a\x00\x00\x02\x00", 10), 0, 0, false},
      {bmp, 3, 7, true},  // top-down: the height's sign is the row order
      {core, 5, 6, true},
      {"BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(3) + le32(0x80000000u), 0, 0, false},
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF", 0, 0, false},  // not read by the test image
  };
  for (const auto& c : cases) {
    THtTestImage image;
    // A stale width shows that a failed load sets the size to 0 instead of leaving it.
    image.Width = 99;
    image.LoadFromBytes(Bytes(c.Data));
    EXPECT_EQ(image.Width, c.W);
    EXPECT_EQ(image.Height, c.H);
    EXPECT_EQ(image.Loaded, c.Loaded);
    EXPECT_EQ(image.GetBytes().size(), c.Data.size());
  }
}

TEST(ImageCache, UrlsAreComparedExactly) {
  auto images = std::make_unique<THtImages>();
  auto* a = new THtTestImage;
  auto* b = new THtTestImage;
  // The cache must not delete this stack object, and Shared tells it so. Being declared after the
  // cache, it would also be destroyed first, so the reset at the end lets the cache go while the
  // object still exists.
  THtTestImage shared;
  shared.Shared = true;
  images->AddObject(u"data:image/png;base64,AAAA", a);
  images->AddObject(u"data:image/png;base64,aaaa", b);
  images->AddObject(u"http://x/shared.png", &shared);
  EXPECT_EQ(images->FindImage(u"data:image/png;base64,AAAA"), a);
  EXPECT_EQ(images->FindImage(u"data:image/png;base64,aaaa"), b);
  EXPECT_EQ(images->FindImage(u"data:image/png;base64,AAAa"), nullptr);
  EXPECT_EQ(images->FindImage(u"http://x/shared.png"), &shared);
  images.reset();  // frees a and b, not the shared image (LeakSanitizer and the stack object tell)
}

TEST(Pages, SizesAndOrientation) {
  struct {
    Single W, H;
    Integer Dpi, WPx, HPx;
    TCSSOrientation O;
  } cases[] = {
      {210, 297, 96, 794, 1123, coPortrait},
      {297, 210, 96, 1123, 794, coLandscape},
      {100, 100, 96, 378, 378, coPortrait},
      {25.4f, 12.7f, 300, 300, 150, coLandscape},
      {0.264583f * 3, 1, 96, 3, 4, coPortrait},
  };
  for (const auto& c : cases) {
    auto p = THtPage::ClassRef()->Create(c.W, c.H, 7, c.Dpi);
    EXPECT_EQ(p->WidthPx, c.WPx) << c.W;
    EXPECT_EQ(p->HeightPx, c.HPx) << c.H;
    EXPECT_EQ(p->Orientation, c.O);
    EXPECT_EQ(p->Number, 7);
    EXPECT_FALSE(p->Disabled);
  }
  auto p = THtPage::ClassRef()->Create(210, 297, 1, 96);
  EXPECT_EQ(p->AsImage(100, 96), nullptr);
  try {
    p->AsMetaFileBytes();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Metafile is not implemented for class THtPage");
  }
  EXPECT_THROW(p->AsMetaFile(), Exception);
}

TEST(Bitmaps, TheBaseIsAbstractAndRowsCountFromTheTop) {
  // Creating the base class succeeds; it is the single operations that raise.
  auto b = THtBitmap::ClassRef()->Create(10, 10, true);
  EXPECT_EQ(b->VerticalInverted, 1);
  EXPECT_THROW(b->Width(), EAbstractError);
  EXPECT_THROW(b->Canvas(), EAbstractError);
  EXPECT_THROW(b->FillRect(TRect{}, 0), EAbstractError);
  EXPECT_THROW(b->SetSize(1, 1), EAbstractError);
  b->CopyFromCanvas(nullptr, TRect{});  // nothing in the base
  auto t = THtTestCanvas::ClassRef()->BitmapClass()->Create(12, -3, false);
  EXPECT_EQ(t->Width(), 12);
  EXPECT_EQ(t->Height(), 0);
  EXPECT_EQ(t->VerticalInverted, 1);
  t->SetSize(4, 5);
  EXPECT_EQ(t->Height(), 5);
}

}  // namespace
}  // namespace ht
