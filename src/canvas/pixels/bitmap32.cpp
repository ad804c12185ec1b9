/*
 * Manages the pixel memory of a bitmap, either owned and zeroed or borrowed through Wrap. Size and
 * format changes go through Allocate, which refuses to run while foreign memory is wrapped. Rows
 * are found from FFirstRow and the signed FStride.
 */
#include "canvas/pixels/bitmap32.h"

#include <cstdlib>

namespace ht {

HT_DEFINE_CLASS(TBitmap32)

Integer PixelFormatBits(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
  }
  return 32;
}

namespace {

// Bytes of one row padded to 4, in 64 bits so that no width overflows it.
Int64 PaddedRowBytes(Integer Width, TPixelFormat Format) {
  // Three pixels of 24 bits are 72 bits, which round up to 3 words, so 12 bytes.
  return (Int64(Width) * PixelFormatBits(Format) + 31) / 32 * 4;
}

}  // namespace

TBitmap32::TBitmap32(Integer AWidth, Integer AHeight, TPixelFormat AFormat) { Allocate(AWidth, AHeight, AFormat); }

void TBitmap32::Allocate(Integer AWidth, Integer AHeight, TPixelFormat AFormat) {
  if (Wrapped()) throw EInvalidGraphicOperation("Cannot resize a bitmap over foreign memory");
  if (AWidth < 0 || AHeight < 0 || Int64(AWidth) * AHeight > MaxBitmapPixels)
    throw EInvalidGraphic("Bitmap size is not valid");
  const Int64 stride = PaddedRowBytes(AWidth, AFormat);
  const Int64 bytes = stride * AHeight;
  // With no bytes to hold, both pointers end up null, so Wrapped() stays false and the bitmap can
  // be resized again.
  FOwned.reset(bytes > 0 ? new Byte[static_cast<size_t>(bytes)]() : nullptr);
  FFirstRow = FOwned.get();
  FWidth = AWidth;
  FHeight = AHeight;
  FStride = static_cast<Integer>(stride);
  FPixelFormat = AFormat;
}

void TBitmap32::SetSize(Integer AWidth, Integer AHeight) { Allocate(AWidth, AHeight, FPixelFormat); }

void TBitmap32::SetPixelFormat(TPixelFormat Value) {
  if (Value != FPixelFormat) Allocate(FWidth, FHeight, Value);
}

Byte* TBitmap32::ScanLine(Integer Y) {
  // The null test matters for a bitmap of width 0 with a height: its rows have no memory.
  if (Y < 0 || Y >= FHeight || !FFirstRow) throw EInvalidGraphicOperation("Scan line index out of range");
  return FFirstRow + Int64(Y) * FStride;
}

const Byte* TBitmap32::ScanLine(Integer Y) const { return const_cast<TBitmap32*>(this)->ScanLine(Y); }

void TBitmap32::Wrap(void* AFirstRow, Integer AWidth, Integer AHeight, Integer AStride, TPixelFormat AFormat) {
  if (AWidth < 0 || AHeight < 0) throw EInvalidGraphic("Bitmap size is not valid");
  // Compared in bits and by magnitude, so negative strides pass: 10 pixels of 1 bit need a stride
  // of at least 2 bytes.
  if (AFirstRow && AWidth > 0 && AHeight > 0 && std::llabs(Int64(AStride)) * 8 < Int64(AWidth) * PixelFormatBits(AFormat))
    throw EInvalidGraphic("Bitmap stride is not valid");
  FOwned.reset();
  // Any missing dimension clears all of them, which leaves the bitmap unwrapped and free to
  // allocate.
  const bool empty = !AFirstRow || AWidth == 0 || AHeight == 0;
  FFirstRow = empty ? nullptr : static_cast<Byte*>(AFirstRow);
  FWidth = empty ? 0 : AWidth;
  FHeight = empty ? 0 : AHeight;
  FStride = empty ? 0 : AStride;
  FPixelFormat = AFormat;
}

}  // namespace ht
