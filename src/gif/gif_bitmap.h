// The raster type of the GIF module: a pixel format, a size, an unpadded pixel array, an optional palette and
// transparency. Frames show their pixels through it and the image composes its animation into one.
#pragma once

#include <memory>
#include <vector>

#include "base/graphics_routines.h"
#include "gif/gif_format.h"
#include "platform/rtl/persistent.h"

namespace ht {

class TStream;

HT_ENUM(THtGIFPixelFormat, gpfDevice, gpf1bit, gpf4bit, gpf8bit, gpf15bit, gpf16bit, gpf24bit, gpf32bit, gpfCustom)

class TGifBitmap : public TPersistent {
  HT_DECLARE_CLASS(TGifBitmap, TPersistent)
 public:
  TGifBitmap() = default;

  // Copies pixels, size, palette and pixel format (not transparency); any other source raises
  // "Incompatible types".
  void Assign(TPersistent* Source) override;
  virtual bool Empty() const { return false; }

  // Bytes per pixel: 1 for 8-bit, 2 for 16-bit, 3 for 24-bit, 4 for every other format.
  Integer PixelSize() const;
  Byte* GetScanLine(Integer Row) { return FData.data() + static_cast<size_t>(Row) * RowSize(); }
  const Byte* GetScanLine(Integer Row) const { return FData.data() + static_cast<size_t>(Row) * RowSize(); }
  size_t RowSize() const { return static_cast<size_t>(FWidth) * static_cast<size_t>(PixelSize()); }
  // 8-bit: the index; 16-bit: the value; 24-bit: byte0 | byte1 << 8 | byte2 << 16; other formats 0.
  Cardinal GetPixel(Integer Col, Integer Row) const;

  Integer Width() const { return GetWidth(); }
  Integer Height() const { return GetHeight(); }
  virtual Integer GetWidth() const { return FWidth; }
  virtual Integer GetHeight() const { return FHeight; }
  // Resizing keeps the bytes that still fit and zero-fills new ones. More pixels than the graphics layer's
  // picture limit raise "Image is too large", leaving the bitmap as it was.
  virtual void SetWidth(Integer Value);
  virtual void SetHeight(Integer Value);
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }
  virtual void SetPixelFormat(THtGIFPixelFormat Value);
  const TGIFPalette& Palette() const { return FPalette; }
  virtual void SetPalette(const TGIFPalette& Value) { FPalette = Value; }
  bool Transparent() const { return GetTransparent(); }
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value) { FTransparent = Value; }
  Integer TransparentIndex() const { return FTransparentIndex; }
  void SetTransparentIndex(Integer Value) { FTransparentIndex = Value; }
  // The palette colour at the transparent index when transparent and inside the palette, else the stored colour.
  Cardinal TransparentColor() const;
  void SetTransparentColor(Cardinal Value) { FTransparentColor = Value; }

  // 24-bit: every pixel gets the three low bytes of AColor; 32-bit: AColor; other formats are left alone.
  void Fill(Cardinal AColor);
  // The same within Rect (clipped to the bitmap).
  void FillRect(const TRect& Rect, Cardinal Color);

  // Fills the bitmap from device-independent bitmap rows (each padded to 4 bytes), row i going to row i, or to
  // Height - 1 - i with Flip: 16 bits (5-5-5) and 32 bits become 24-bit, 1 and 4 bits 8-bit indices, other
  // depths of 8 bits and more are copied as the pixel format stands. Fewer bytes than the rows need raise
  // "Bitmap data is truncated".
  void SetBits(const std::vector<Byte>& AData, Integer ABitsPerPixel, bool Flip);

  std::vector<Byte>& Data() { return FData; }
  const std::vector<Byte>& Data() const { return FData; }

 private:
  void Resize(Integer AWidth, Integer AHeight, THtGIFPixelFormat AFormat);

  TGIFPalette FPalette;
  std::vector<Byte> FData;
  Integer FWidth = 0, FHeight = 0;
  THtGIFPixelFormat FPixelFormat = gpf24bit;
  bool FTransparent = false;
  Integer FTransparentIndex = 0;
  Cardinal FTransparentColor = 0;
};

// Reads a device-independent bitmap (a 12-byte core header or a 40-byte one or larger of that family; 1, 4, 8,
// 16, 24 or 32 bits; plain or with the 5-5-5 and 8-8-8 colour masks; bottom-up or top-down) from the stream's
// position into a new bitmap: indexed pixels as 8-bit indices with the palette, the others as 24-bit pixels.
// Every size is checked against the bytes the stream holds and the picture limit before anything is allocated.
// Flip turns the rows over, so that a bottom-up bitmap comes out upright (a top-down one is turned the other way
// round). Raises EHtGIFException "Bitmap header is not valid", "Unsupported bitmap compression", "Unsupported
// bitmap depth", "Bitmap size is not valid", "Bitmap palette is truncated" or "Bitmap data is truncated".
std::unique_ptr<TGifBitmap> ReadDIBBitmap(TStream& ST, bool Flip);

// The pixel limits of the module: one frame, bitmap or composed screen may hold at most the graphics layer's
// picture limit of pixels; the decoded indices of all frames of one load at most GIFMaxDecodedBytes.
// Larger sizes raise "Image is too large" before anything is allocated.
void CheckGIFPictureSize(Int64 AWidth, Int64 AHeight);
Int64 GIFMaxDecodedBytes();
// For tests and fuzzing; 1 GiB unless set. Process-wide.
void SetGIFMaxDecodedBytes(Int64 Value);

}  // namespace ht
