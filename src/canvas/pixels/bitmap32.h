// TBitmap32: the engine's stand-in for the platform's bitmap class, the memory the raster routines, the box blur
// and the back-ends' off-screen bitmaps work on. Rows run top-down as in a cairo image surface: ScanLine(0) is the
// top row and ScanLine(y + 1) lies Stride bytes after ScanLine(y); a bottom-up block of memory is a negative
// stride. A 32-bit pixel is a native-endian 0xAARRGGBB with premultiplied alpha (bytes blue, green, red, alpha on
// this little-endian machine), which is cairo's ARGB32, so a back-end wraps its surfaces without copying.
#pragma once

#include <memory>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace ht {

// Bad picture data or a bitmap that cannot have the asked size or format.
HT_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
// An operation on a bitmap that its state does not allow (a row outside it, resizing memory it does not own).
HT_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

HT_ENUM(TPixelFormat, pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit)

// Bits per pixel of a format.
Integer PixelFormatBits(TPixelFormat Format);

// Owned memory is limited to this many pixels (1 GiB at 32 bits) so that a size read from outside cannot ask for
// more; larger sizes raise EInvalidGraphic "Bitmap size is not valid".
inline constexpr Int64 MaxBitmapPixels = Int64(1) << 28;

class TBitmap32 : public TObject {
  HT_DECLARE_CLASS(TBitmap32, TObject)

 public:
  // Empty, 32 bits per pixel, device-independent.
  TBitmap32() = default;
  // Zeroed pixels of the given size (see SetSize).
  TBitmap32(Integer AWidth, Integer AHeight, TPixelFormat AFormat = pf32bit);

  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  // New owned memory, zeroed: the content is lost. Negative sizes and sizes over MaxBitmapPixels raise
  // EInvalidGraphic; a bitmap over foreign memory raises EInvalidGraphicOperation.
  void SetWidth(Integer Value) { SetSize(Value, FHeight); }
  void SetHeight(Integer Value) { SetSize(FWidth, Value); }
  void SetSize(Integer AWidth, Integer AHeight);

  TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
  // A different format reallocates like SetSize.
  void SetPixelFormat(TPixelFormat Value);
  Integer BitsPerPixel() const noexcept { return PixelFormatBits(FPixelFormat); }

  // Device-independent (a DIB section on the platform this models); only the shadow blur asks.
  Boolean DIB() const noexcept { return FDIB; }
  void SetDIB(Boolean Value) noexcept { FDIB = Value; }

  // Bytes from the start of one row to the start of the row below; negative for bottom-up memory. Owned memory is
  // top-down with rows padded to 4 bytes (exactly Width * 4 at 32 bits).
  Integer Stride() const noexcept { return FStride; }
  // The first byte of row Y (0 is the top); EInvalidGraphicOperation "Scan line index out of range" outside.
  Byte* ScanLine(Integer Y);
  const Byte* ScanLine(Integer Y) const;
  // Row Y of a 32-bit bitmap as pixels, unchecked (callers clip).
  Cardinal* Row32(Integer Y) noexcept { return reinterpret_cast<Cardinal*>(FFirstRow + Int64(Y) * FStride); }
  const Cardinal* Row32(Integer Y) const noexcept {
    return reinterpret_cast<const Cardinal*>(FFirstRow + Int64(Y) * FStride);
  }

  // Works on pixels owned elsewhere (a cairo image surface): AFirstRow is the top row and AStride the signed
  // distance to the next row down, |AStride| at least the bytes of a row. The memory must outlive the wrapping;
  // the bitmap never frees it and cannot be resized while it wraps it. A null AFirstRow or a size of 0 gives an
  // empty bitmap that owns nothing (so Wrap(nullptr, 0, 0, 0) lets foreign memory go).
  void Wrap(void* AFirstRow, Integer AWidth, Integer AHeight, Integer AStride, TPixelFormat AFormat = pf32bit);
  Boolean Wrapped() const noexcept { return FFirstRow && !FOwned; }

  Boolean Empty() const noexcept { return FWidth == 0 || FHeight == 0; }

 private:
  void Allocate(Integer AWidth, Integer AHeight, TPixelFormat AFormat);

  std::unique_ptr<Byte[]> FOwned;
  Byte* FFirstRow = nullptr;
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FStride = 0;
  TPixelFormat FPixelFormat = pf32bit;
  Boolean FDIB = true;
};

}  // namespace ht
