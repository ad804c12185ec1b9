/*
 * Keeps the pixels of a GIF bitmap in one unpadded byte array and fills that array from
 * device-independent bitmap data. The width, height and pixel format decide where a row lies in
 * the array, so every change of them goes through Resize, which reallocates but converts nothing.
 * ReadDIBBitmap checks the header, masks, palette and row bytes in stream order, then sizes a new
 * bitmap and hands the raw rows to SetBits. SetBits needs the size set beforehand, but picks the
 * pixel format itself for the depths it unpacks.
 */
#include "gif/gif_bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/pictures.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(TGifBitmap)

namespace {
std::atomic<Int64> gMaxDecodedBytes{Int64(1) << 30};
}

// Negative sides are refused before the product is taken, because the casts would turn them into
// huge unsigned numbers. Zero passes, so an empty bitmap is allowed.
void CheckGIFPictureSize(Int64 AWidth, Int64 AHeight) {
  if (AWidth < 0 || AHeight < 0 || static_cast<uint64_t>(AWidth) * static_cast<uint64_t>(AHeight) > gfx::PictureMaxPixels())
    GIFError(u"Image is too large");
}

Int64 GIFMaxDecodedBytes() { return gMaxDecodedBytes.load(std::memory_order_relaxed); }
void SetGIFMaxDecodedBytes(Int64 Value) { gMaxDecodedBytes.store(Value, std::memory_order_relaxed); }

void TGifBitmap::Assign(TPersistent* Source) {
  auto* source = Is<TGifBitmap>(Source) ? static_cast<TGifBitmap*>(Source) : nullptr;
  if (!source) GIFError(u"Incompatible types");
  if (source == this) return;
  // These fields belong together: GetScanLine works out a row's place from the width and format,
  // so pixels copied without them would be read at the wrong offsets.
  FData = source->FData;
  FWidth = source->FWidth;
  FHeight = source->FHeight;
  FPalette = source->FPalette;
  FPixelFormat = source->FPixelFormat;
}

Integer TGifBitmap::PixelSize() const {
  switch (FPixelFormat) {
    case gpf8bit: return 1;
    case gpf16bit: return 2;
    case gpf24bit: return 3;
    default: return 4;
  }
}

Cardinal TGifBitmap::GetPixel(Integer Col, Integer Row) const {
  // Outside the bitmap the answer is 0, which a caller can't tell from index 0 or a black pixel.
  if (Col < 0 || Row < 0 || Col >= FWidth || Row >= FHeight) return 0;
  const Byte* p = GetScanLine(Row) + static_cast<size_t>(Col) * static_cast<size_t>(PixelSize());
  switch (FPixelFormat) {
    case gpf8bit: return p[0];
    case gpf16bit: return Cardinal(p[0]) | Cardinal(p[1]) << 8;
    case gpf24bit: return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
    default: return 0;
  }
}

// Rows are not moved when the width changes. Narrowing an 8-bit bitmap of two rows from 4 to 2
// pixels keeps bytes 0 to 3, so the new row 1 starts at what was pixel 2 of row 0. Callers refill
// the pixels after such a change.
void TGifBitmap::Resize(Integer AWidth, Integer AHeight, THtGIFPixelFormat AFormat) {
  CheckGIFPictureSize(AWidth, AHeight);
  const THtGIFPixelFormat old = FPixelFormat;
  // PixelSize reads the field, so the new format is put in just for the sum. The old one returns
  // before the array is resized, so that a failed allocation leaves the bitmap consistent.
  FPixelFormat = AFormat;
  const size_t bytes = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight) * static_cast<size_t>(PixelSize());
  FPixelFormat = old;
  // The bytes that still fit stay where they are in the array; nothing is converted.
  FData.resize(bytes, 0);
  FWidth = AWidth;
  FHeight = AHeight;
  FPixelFormat = AFormat;
}

void TGifBitmap::SetWidth(Integer Value) { Resize(Value, FHeight, FPixelFormat); }
void TGifBitmap::SetHeight(Integer Value) { Resize(FWidth, Value, FPixelFormat); }

void TGifBitmap::SetPixelFormat(THtGIFPixelFormat Value) {
  if (Value != FPixelFormat) Resize(FWidth, FHeight, Value);
}

Cardinal TGifBitmap::TransparentColor() const {
  if (Transparent() && FTransparentIndex >= 0 && FTransparentIndex < static_cast<Integer>(FPalette.size()))
    return GIFColorToColor(FPalette[static_cast<size_t>(FTransparentIndex)]);
  return FTransparentColor;
}

void TGifBitmap::Fill(Cardinal AColor) { FillRect(TRect{0, 0, FWidth, FHeight}, AColor); }

void TGifBitmap::FillRect(const TRect& Rect, Cardinal Color) {
  if (FPixelFormat != gpf24bit && FPixelFormat != gpf32bit) return;
  // Right and bottom are exclusive: a rectangle from -2 to 3 fills columns 0, 1 and 2.
  const Integer left = std::max(Rect.Left, 0), right = std::min(Rect.Right, FWidth);
  const Integer top = std::max(Rect.Top, 0), bottom = std::min(Rect.Bottom, FHeight);
  if (left >= right || top >= bottom) return;
  // Lowest byte first, the order GetPixel reads: 0x112233 is stored as 33 22 11 in hexadecimal.
  const Byte bytes[4] = {static_cast<Byte>(Color), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color >> 16),
                         static_cast<Byte>(Color >> 24)};
  const Integer size = PixelSize();
  for (Integer y = top; y < bottom; ++y) {
    Byte* p = GetScanLine(y) + static_cast<size_t>(left) * static_cast<size_t>(size);
    for (Integer x = left; x < right; ++x, p += size) std::memcpy(p, bytes, static_cast<size_t>(size));
  }
}

void TGifBitmap::SetBits(const std::vector<Byte>& AData, Integer ABitsPerPixel, bool Flip) {
  // Rounds a source row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) /
  // 32 = 8 units, 32 bytes.
  const size_t stride = (static_cast<size_t>(FWidth) * static_cast<size_t>(std::max(ABitsPerPixel, 0)) + 31) / 32 * 4;
  if (ABitsPerPixel < 8 && ABitsPerPixel != 1 && ABitsPerPixel != 4) return;
  // Checked before the format changes, so short data raises with the bitmap untouched.
  if (AData.size() < stride * static_cast<size_t>(FHeight)) GIFError(u"Bitmap data is truncated");
  if (ABitsPerPixel == 16 || ABitsPerPixel == 32) SetPixelFormat(gpf24bit);
  if (ABitsPerPixel == 1 || ABitsPerPixel == 4) SetPixelFormat(gpf8bit);
  // Five bits widened to eight, the top bits repeated below.
  auto widen = [](Integer x) { return static_cast<Byte>(x << 3 | x >> 2); };
  for (Integer i = 0; i < FHeight; ++i) {
    const Byte* src = AData.data() + static_cast<size_t>(i) * stride;
    Byte* dst = GetScanLine(Flip ? FHeight - 1 - i : i);
    switch (ABitsPerPixel) {
      case 16:
        for (Integer x = 0; x < FWidth; ++x, src += 2, dst += 3) {
          const Integer v = src[0] | src[1] << 8;
          // The lowest five bits go to byte 0 and the highest to byte 2: 0x7C00 becomes 0, 0, 255.
          dst[0] = widen(v & 31), dst[1] = widen((v >> 5) & 31), dst[2] = widen((v >> 10) & 31);
        }
        break;
      case 32:
        for (Integer x = 0; x < FWidth; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
        break;
      case 1:
        // The leftmost pixel is the highest bit: pixel 9 is in byte 1, shifted down by 6.
        for (Integer x = 0; x < FWidth; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        // Even pixels take the high half of a byte, odd ones the low half.
        for (Integer x = 0; x < FWidth; ++x) dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        break;
      default:
        // The smaller length leaves out the row padding (5 of 8 bytes for five 8-bit pixels) and
        // never reads past the source row when the format is wider than the data.
        std::memcpy(dst, src, std::min(RowSize(), stride));
    }
  }
}

namespace {

[[noreturn]] void BadDib(const char16_t* Message) { GIFError(Message); }

// Built byte by byte, so neither the machine's byte order nor alignment matters.
Cardinal U32(const Byte* p) { return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24; }
Word U16(const Byte* p) { return static_cast<Word>(p[0] | p[1] << 8); }

}  // namespace

std::unique_ptr<TGifBitmap> ReadDIBBitmap(TStream& ST, bool Flip) {
  // Every size is checked against the bytes the stream holds before anything is allocated for it.
  const Int64 start = ST.Position();
  const Int64 available = std::max<Int64>(ST.Size() - start, 0);
  Byte header[40] = {};
  if (available < 12) BadDib(u"Bitmap header is not valid");
  ST.ReadBuffer(header, 12);
  const Int64 headerSize = U32(header);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 40 || headerSize > available)) BadDib(u"Bitmap header is not valid");
  Int64 width, height;
  Integer bits;
  Cardinal compression = 0, colorsUsed = 0;
  if (core) {
    width = U16(header + 4);
    height = U16(header + 6);
    bits = U16(header + 10);
  } else {
    ST.ReadBuffer(header + 12, 28);
    // Read as signed, since a negative height marks rows stored from the top down. The core
    // header's 16-bit sizes can't be negative.
    width = static_cast<Integer>(U32(header + 4));
    height = static_cast<Integer>(U32(header + 8));
    bits = U16(header + 14);
    compression = U32(header + 16);
    colorsUsed = U32(header + 32);
  }
  if (compression != 0 && compression != 3) BadDib(u"Unsupported bitmap compression");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    BadDib(u"Unsupported bitmap depth");
  const bool topDown = height < 0;
  const Int64 rows = topDown ? -height : height;
  if (width < 1 || rows < 1 || width > 65535 || rows > 65535) BadDib(u"Bitmap size is not valid");
  CheckGIFPictureSize(width, rows);

  Int64 offset = headerSize;
  if (compression == 3) {
    // Colour masks, after a 40-byte header or inside a larger one; only those of the plain layout of the depth.
    Byte masks[12];
    if (headerSize == 40) {
      if (available < 52) BadDib(u"Bitmap header is not valid");
      ST.ReadBuffer(masks, 12);
      offset += 12;
    } else if (headerSize >= 52) {
      // The stream stands at byte 40, where a larger header holds its masks. They are already
      // counted in headerSize, so the offset stays.
      ST.ReadBuffer(masks, 12);
    } else {
      BadDib(u"Unsupported bitmap compression");
    }
    const Cardinal red = U32(masks), green = U32(masks + 4), blue = U32(masks + 8);
    const bool plain = (bits == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F) ||
                       (bits == 32 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF);
    if (!plain) BadDib(u"Unsupported bitmap compression");
  }

  TGIFPalette palette;
  if (bits <= 8) {
    const Int64 count = colorsUsed != 0 ? Int64(colorsUsed) : Int64(1) << bits;
    const Int64 entrySize = core ? 3 : 4;
    if (count * entrySize > available - offset) BadDib(u"Bitmap palette is truncated");
    std::vector<Byte> raw(static_cast<size_t>(count * entrySize));
    ST.SetPosition(start + offset);
    ST.ReadBuffer(raw.data(), static_cast<Int64>(raw.size()));
    // An 8-bit index reaches 256 entries at most. Extra ones are dropped here, but the offset
    // still skips them.
    palette.resize(static_cast<size_t>(std::min<Int64>(count, 256)));
    for (size_t i = 0; i < palette.size(); ++i) {
      const Byte* e = raw.data() + i * static_cast<size_t>(entrySize);
      palette[i] = TGIFColor{e[2], e[1], e[0]};
    }
    offset += count * entrySize;
  }

  // Rows are padded to 4 bytes; a missing image size is worked out from the sizes.
  const Int64 needed = (width * bits + 31) / 32 * 4 * rows;
  if (needed > available - offset) BadDib(u"Bitmap data is truncated");
  std::vector<Byte> data(static_cast<size_t>(needed));
  ST.SetPosition(start + offset);
  ST.ReadBuffer(data.data(), needed);

  auto bitmap = std::make_unique<TGifBitmap>();
  bitmap->SetPixelFormat(bits <= 8 ? gpf8bit : bits == 16 ? gpf16bit : bits == 24 ? gpf24bit : gpf32bit);
  // Done while the bitmap is empty, so changing the format costs no allocation; only SetHeight
  // allocates the pixels.
  if (bits == 16 || bits == 32) bitmap->SetPixelFormat(gpf24bit);
  bitmap->SetWidth(static_cast<Integer>(width));
  bitmap->SetHeight(static_cast<Integer>(rows));
  bitmap->SetPalette(palette);
  // With Flip both row orders come out with the top row first: bottom-up rows are turned over,
  // top-down rows stay. Without it row 0 is the bottom row for both.
  bitmap->SetBits(data, bits, Flip != topDown);
  return bitmap;
}

}  // namespace ht
