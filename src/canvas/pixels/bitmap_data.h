// THtBitmapData: a plain device-independent pixel buffer (width, height, bits per pixel, row stride, bytes), the
// decoded-image type exchanged with image converters. It reads DIBs (safely: nothing is allocated that the input
// does not hold), converts 1 to 24-bit pixels to 32-bit ARGB with straight alpha (optionally through a
// THtColorSpace), and crops, flips, resizes, masks and combines.
//
// Pixel layouts by depth: 1, 2 and 4 bits hold the leftmost pixel in the most significant bits of a byte, as DIBs
// do; 8 bits one value; 16 bits a little-endian 1-5-5-5 value (blue in bits 0-4, green 5-9, red 10-14, bit 15
// ignored); 24 bits three bytes as delivered (blue, green, red from a DIB); 32 bits blue, green, red, alpha, i.e. a
// little-endian ARGB value with alpha not premultiplied. Rows lie in the order delivered, row 0 first.
#pragma once

#include <memory>

#include "base/base64.h"
#include "base/graphics_routines.h"
#include "canvas/pixels/bitmap32.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

class TStream;

// A byte array shared on assignment: SetData keeps the caller's array when its rows need no re-striding, and the
// operations that work in place change those shared bytes.
using THtBytesRef = std::shared_ptr<THtBytes>;

HT_ENUM(THtPixelOperation, poOr, poAnd, poXor, poNXor, poCopy)

// Converts colour values of a decoder's colour space into ARGB. The base class converts nothing; a null space or
// one whose IsIdentity answers True means no conversion to every buffer operation.
class THtColorSpace : public TObject {
  HT_DECLARE_CLASS(THtColorSpace, TObject)

 public:
  virtual Cardinal ConvertColor(Cardinal c);
  // Components in 0..1 (a, b, c the first three; d unused): 0xFF000000 | c8 << 16 | b8 << 8 | a8 with each v8 =
  // trunc(v * 255 + 0.5), held to 0..255.
  virtual Cardinal ConvertFloat(Double a, Double b, Double c, Double d);
  virtual Integer InComponentCount();
  virtual Integer OutComponentCount();
  virtual Boolean IsIdentity();
  // Converts a whole 8-bit buffer at once into DestData (rows of SourceWidth * 4 bytes); False when it cannot.
  virtual Boolean Convert8to32(const Byte* SourceData, Byte* DestData, Integer SourceWidth, Integer SourceHeight,
                               Integer SourceStride);
};

class THtBitmapData;

class THtBitmapDataMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtBitmapData> Create(Integer AWidth, Integer AHeight, Integer ABits) const;
};

template <class T>
class THtBitmapDataMetaImpl : public TClassMetaImpl<T, THtBitmapDataMeta> {
 public:
  using TClassMetaImpl<T, THtBitmapDataMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtBitmapDataMeta>::Create;
  std::unique_ptr<THtBitmapData> Create(Integer AWidth, Integer AHeight, Integer ABits) const override {
    return Construct<T>(AWidth, AHeight, ABits);
  }
};

using THtBitmapDataClass = const THtBitmapDataMeta*;

class THtBitmapData : public TObject {
  HT_DECLARE_CLASS_META(THtBitmapData, TObject, THtBitmapDataMeta, THtBitmapDataMetaImpl)

 public:
  // Zeroed pixels. Sizes must be 0 or more with at most MaxBitmapPixels pixels (EInvalidGraphic "Bitmap size is
  // not valid"); ABits must lie in 1..48 (assertion).
  THtBitmapData(Integer AWidth, Integer AHeight, Integer ABits);

  // Bytes per row: ceil(AWidth * ABits / 8) rounded up to a multiple of 4. ABits outside 1..48 fail an assertion.
  static Integer CalcStride(Integer AWidth, Integer ABits);

  // Takes pixel bytes whose rows are AData's length div AHeight bytes long. When that equals the stride and the
  // length is exactly the image, the array is kept (shared); otherwise its rows are copied into a new zeroed array
  // (at most a stride of each). ABits must be positive and a row at least one byte (assertions); a height of 0
  // gives an empty buffer.
  void SetData(const THtBytesRef& AData, Integer AWidth, Integer AHeight, Integer ABits);

  // Reads a DIB from ST, positioned at its BITMAPINFOHEADER (or a larger header of that family, or the 12-byte
  // core header). Palette images (1, 2, 4, 8 bits) become ABits 24 (red, green, blue bytes) or 8 (the red byte)
  // per pixel; others keep the DIB's bytes. AFlip reverses the row order. AData, when given and the header has no
  // image size, holds the pixel data instead of the stream. Checks everything before it allocates and raises
  // EInvalidGraphic on a header, size, palette or data that does not hold, and "Unsupported bitmap compression"
  // for compressed DIBs and colour masks other than 5-5-5 (16 bits) or 8-8-8 (32 bits). A palette index beyond
  // the palette reads black.
  void LoadfromDIB(TStream& ST, const THtBytesRef& AData, Integer ABits, Boolean AFlip);

  // Row Index, or null outside the buffer.
  Byte* GetScanLine(Integer Index);
  const Byte* GetScanLine(Integer Index) const;
  // 1, 8, 24 and 32 bits; 0 outside the buffer and for other depths.
  Cardinal GetPixel(Integer X, Integer Y) const;
  // 1 bit takes Value and 1; 8 bits the low byte, 24 bits the three low bytes, 32 bits all; nothing outside.
  void SetPixel(Integer X, Integer Y, Cardinal Value);

  // Nearest-neighbour resize of 1, 2, 4, 8 and 32-bit buffers; other depths stay as they are. An empty buffer
  // grows zeroed. Negative or too large sizes raise EInvalidGraphic.
  void Resize(Integer NewWidth, Integer NewHeight);
  // Keeps the part of CropRect inside the buffer (0 x 0 when none), at every depth from its left edge.
  void Crop(const TRect& CropRect);
  void FlipVertical();

  void Convertto32(THtColorSpace* AColorSpace);
  // A 24-bit buffer takes its alpha from a 1-bit or 8-bit mask (other depths raise "Mask bits " and the depth);
  // any other buffer gets ApplyMask. AMask is resized to the buffer first.
  void Convertto32Mask(THtBitmapData& AMask);
  // Resizes AMask to the buffer, converts the buffer to 32 bits and sets each alpha from the mask: 1 bit 255 for a
  // 0 bit and 0 for a 1 bit; 8 bits the byte; 2 and 4 bits the small unscaled value (the mask is unpacked to 8
  // bits in place); 32 bits the mask's blue byte.
  void ApplyMask(THtBitmapData& AMask);
  // The colour wherever this buffer, as a mask, lets colour through; the buffer becomes 32-bit.
  void ApplyColorMask(Cardinal AColor);
  // Pixels whose red, green and blue lie in the ranges (inclusive) become transparent.
  void ApplyColorRangeMask(Byte R1, Byte R2, Byte G1, Byte G2, Byte B1, Byte B2);
  // A 32-bit buffer (assertion) becomes 8-bit alphas, stride = width.
  void ConverttoMask();
  // Each 32-bit value read as bytes C, M, Y, K becomes opaque ARGB.
  void CMYKtoRGBA();
  // 24 bits: first and third byte of each pixel exchanged.
  void BGRtoRGB();
  // Every byte complemented, padding and alpha included.
  void InvertComponents();
  // 1 bit: all set when AColor is not 0; 8 bits: the low byte; 32 bits: AColor; other depths: nothing.
  void Clear(Cardinal AColor);
  // 1 and 24-bit buffers of the same depth (assertion): ASource placed at (X, Y) combined into the pixels both
  // cover, bit by bit or byte by byte.
  void Combine(const THtBitmapData& ASource, Integer X, Integer Y, THtPixelOperation AOperation);

  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  // A new width (and stride) or height; the array is resized (a new array when shared), bytes staying where they
  // are.
  void SetWidth(Integer Value);
  void SetHeight(Integer Value);
  const THtBytesRef& Data() const noexcept { return FData; }
  Integer PixelBits() const noexcept { return FBits; }
  Integer Stride() const noexcept { return FStride; }
  Integer PixelBytes() const noexcept { return FBits / 8; }

  // For the users of the buffer; no operation reads or sets it.
  Boolean IsClear = false;

 private:
  Byte* Bytes() noexcept { return FData->data(); }
  const Byte* Bytes() const noexcept { return FData->data(); }
  void Assign(THtBytesRef AData, Integer ABits, Integer AStride);
  void ResizeArray(size_t Size);
  void ApplyMaskRows(const THtBitmapData& AMask);

  Integer FWidth = 0;
  Integer FHeight = 0;
  THtBytesRef FData;
  Integer FBits = 0;
  Integer FStride = 0;
};

}  // namespace ht
