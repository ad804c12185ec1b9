#include "gif/gif_bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/pictures.h"

namespace ht {

HT_DEFINE_CLASS(TGifBitmap)

namespace {
std::atomic<Int64> gMaxDecodedBytes{Int64(1) << 30};
}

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
  if (Col < 0 || Row < 0 || Col >= FWidth || Row >= FHeight) return 0;
  const Byte* p = GetScanLine(Row) + static_cast<size_t>(Col) * static_cast<size_t>(PixelSize());
  switch (FPixelFormat) {
    case gpf8bit: return p[0];
    case gpf16bit: return Cardinal(p[0]) | Cardinal(p[1]) << 8;
    case gpf24bit: return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
    default: return 0;
  }
}

void TGifBitmap::Resize(Integer AWidth, Integer AHeight, THtGIFPixelFormat AFormat) {
  CheckGIFPictureSize(AWidth, AHeight);
  const THtGIFPixelFormat old = FPixelFormat;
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
  const Integer left = std::max(Rect.Left, 0), right = std::min(Rect.Right, FWidth);
  const Integer top = std::max(Rect.Top, 0), bottom = std::min(Rect.Bottom, FHeight);
  if (left >= right || top >= bottom) return;
  const Byte bytes[4] = {static_cast<Byte>(Color), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color >> 16),
                         static_cast<Byte>(Color >> 24)};
  const Integer size = PixelSize();
  for (Integer y = top; y < bottom; ++y) {
    Byte* p = GetScanLine(y) + static_cast<size_t>(left) * static_cast<size_t>(size);
    for (Integer x = left; x < right; ++x, p += size) std::memcpy(p, bytes, static_cast<size_t>(size));
  }
}

}  // namespace ht
