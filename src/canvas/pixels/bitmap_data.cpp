/*
 * Holds a picture or mask as a shared array of packed pixels, reads it from a DIB, and converts,
 * crops, scales, masks and combines it. Row Y starts Y * FStride bytes into the array, so depth,
 * stride and array have to change together, which Assign does. A picture typically goes from
 * LoadfromDIB through SetData to Convertto32, and then takes its alpha from a second buffer in
 * ApplyMask. Because the array may have other owners, the vertical flip and the 24 to 32-bit
 * conversion work in place only when the use count is 1. Mask operations may resize or unpack the
 * mask they are given.
 */
#include "canvas/pixels/bitmap_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text_routines.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only compiles the vector helpers in; CPUHasSSE2 and CPUHasSSE42 still decide at run time whether
// they are called.
#define HT_BITMAP_DATA_SSE 1
#else
#define HT_BITMAP_DATA_SSE 0
#endif

namespace ht {

namespace {

constexpr const char* kModule = "canvas/bitmap_data";

// Zero filling is relied on: row padding, rows added by growing and the unused bits of packed rows
// start out clear.
THtBytesRef NewBytes(size_t Size) { return std::make_shared<THtBytes>(Size, Byte(0)); }

// The parameters are 64-bit so that the product of two Integer sizes cannot overflow before it is
// compared.
void CheckSize(Int64 Width, Int64 Height) {
  if (Width < 0 || Height < 0 || Width * Height > MaxBitmapPixels) throw EInvalidGraphic("Bitmap size is not valid");
}

// Rounds bits up to bytes and bytes up to a multiple of 4: 5 pixels of 24 bits are 15 bytes, so
// the stride is 16; 3 pixels of 1 bit take 1 byte, so it is 4.
Int64 StrideOf(Int64 Width, Integer Bits) { return ((Width * Bits + 7) / 8 + 3) & ~Int64(3); }

// Pixel X of a row of 1, 2 or 4-bit pixels, the leftmost in the most significant bits.
inline Cardinal GetPacked(const Byte* Row, Int64 X, Integer Bits) {
  const Int64 bit = X * Bits;
  // For X = 5 at 2 bits, bit is 10, so the pixel lies in byte 1 with shift 8 - 2 - 2 = 4. Depths
  // of 1, 2 and 4 divide 8, so a pixel never straddles two bytes.
  const int shift = 8 - Bits - static_cast<int>(bit & 7);
  return Row[bit >> 3] >> shift & ((1u << Bits) - 1);
}

inline void SetPacked(Byte* Row, Int64 X, Integer Bits, Cardinal Value) {
  const Int64 bit = X * Bits;
  const int shift = 8 - Bits - static_cast<int>(bit & 7);
  // The mask confines the write to one pixel: neighbours in the byte survive and excess high bits
  // of Value are dropped.
  const Byte mask = static_cast<Byte>(((1u << Bits) - 1) << shift);
  Byte& b = Row[bit >> 3];
  b = static_cast<Byte>((b & ~mask) | ((Value << shift) & mask));
}

inline Cardinal ReadLE32(const Byte* p) {
  Cardinal v;
  // Copying instead of casting the pointer permits any alignment, which header fields and pixel
  // rows need. The bytes are taken in the machine's own order, little-endian here.
  std::memcpy(&v, p, 4);
  return v;
}
inline void WriteLE32(Byte* p, Cardinal v) { std::memcpy(p, &v, 4); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Colour space

HT_DEFINE_CLASS(THtColorSpace)

Cardinal THtColorSpace::ConvertColor(Cardinal c) { return c; }

// The first component goes to the low byte and the third to bits 16 to 23, so (1, 0, 0) gives
// 0xFF0000FF. Adding 0.5 before truncation rounds: 0.5 becomes 128. The fourth component is
// ignored.
Cardinal THtColorSpace::ConvertFloat(Double a, Double b, Double c, Double) {
  // Components outside 0..1 would carry into the neighbouring channel; they are held to the channel's range.
  const auto channel = [](Double v) { return static_cast<Cardinal>(std::clamp<Int64>(Trunc(v * 255 + 0.5), 0, 255)); };
  return 0xFF000000u | channel(c) << 16 | channel(b) << 8 | channel(a);
}

Integer THtColorSpace::InComponentCount() { return 3; }
Integer THtColorSpace::OutComponentCount() { return 3; }
// Convertto32 treats a space that answers true here as no space at all and does not call its
// ConvertColor.
Boolean THtColorSpace::IsIdentity() { return true; }
// False means nothing was converted; Convertto32 then falls back to its own lookup table.
Boolean THtColorSpace::Convert8to32(const Byte*, Byte*, Integer, Integer, Integer) { return false; }

// ---------------------------------------------------------------------------------------------------------------
// Construction and storage

std::unique_ptr<THtBitmapData> THtBitmapDataMeta::Create(Integer, Integer, Integer) const { RaiseAbstract(); }

HT_DEFINE_CLASS(THtBitmapData)

Integer THtBitmapData::CalcStride(Integer AWidth, Integer ABits) {
  HT_ASSERT(ABits >= 1 && ABits <= 48, kModule);
  return static_cast<Integer>(StrideOf(AWidth, ABits));
}

THtBitmapData::THtBitmapData(Integer AWidth, Integer AHeight, Integer ABits) {
  // Checked before the stride and byte count are computed, so both come from non-negative sizes
  // within the pixel limit.
  CheckSize(AWidth, AHeight);
  FStride = CalcStride(AWidth, ABits);
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FData = NewBytes(static_cast<size_t>(Int64(FStride) * AHeight));
}

// Replaces array, depth and stride as one step and leaves width and height alone; a caller that
// changes the size sets those itself. The array is taken over by reference, not copied.
void THtBitmapData::Assign(THtBytesRef AData, Integer ABits, Integer AStride) {
  FData = std::move(AData);
  FBits = ABits;
  FStride = AStride;
}

// Takes rows of unknown length and derives that length from the array's size. If the array already
// has exactly the padded layout it is shared with the caller; otherwise the rows are copied into a
// new one.
void THtBitmapData::SetData(const THtBytesRef& AData, Integer AWidth, Integer AHeight, Integer ABits) {
  HT_ASSERT(ABits > 0, kModule);
  CheckSize(AWidth, AHeight);
  const Integer stride = CalcStride(AWidth, ABits);
  FWidth = AWidth;
  FHeight = AHeight;
  if (AHeight == 0) {
    // No rows need no bytes (a row length cannot be derived from them).
    Assign(NewBytes(0), ABits, stride);
    return;
  }
  const size_t length = AData ? AData->size() : 0;
  // Two rows in 30 bytes give S = 15; at 5 pixels of 24 bits the stride is 16, so the rows are
  // copied apart. A remainder is dropped: 98 bytes for 3 rows give 32.
  const size_t S = length / static_cast<size_t>(AHeight);
  HT_ASSERT(S >= 1, kModule);
  const size_t total = static_cast<size_t>(stride) * static_cast<size_t>(AHeight);
  if (S == static_cast<size_t>(stride) && length == total) {
    Assign(AData, ABits, stride);
    return;
  }
  THtBytesRef data = NewBytes(total);
  // Short rows keep zeros at their end, and bytes beyond the stride are cut off.
  const size_t n = std::min(S, static_cast<size_t>(stride));
  for (size_t y = 0; y < static_cast<size_t>(AHeight); ++y)
    std::memcpy(data->data() + y * static_cast<size_t>(stride), AData->data() + y * S, n);
  Assign(std::move(data), ABits, stride);
}

void THtBitmapData::ResizeArray(size_t Size) {
  // An unchanged size keeps the array, and with it any sharing.
  if (FData && FData->size() == Size) return;
  // A shared array is never resized under its other owners.
  THtBytesRef data = NewBytes(Size);
  if (FData) std::memcpy(data->data(), FData->data(), std::min(Size, FData->size()));
  FData = std::move(data);
}

void THtBitmapData::SetWidth(Integer Value) {
  CheckSize(Value, FHeight);
  FWidth = Value;
  FStride = CalcStride(Value, FBits);
  ResizeArray(static_cast<size_t>(Int64(FStride) * FHeight));
}

// The stride does not change, so the remaining rows keep their offsets; added rows are zero and
// removed ones are cut from the end.
void THtBitmapData::SetHeight(Integer Value) {
  CheckSize(FWidth, Value);
  FHeight = Value;
  ResizeArray(static_cast<size_t>(Int64(FStride) * FHeight));
}

// An index outside the rows gives null rather than an exception, so callers with an unchecked
// index have to test the result.
Byte* THtBitmapData::GetScanLine(Integer Index) {
  if (Index < 0 || Index >= FHeight) return nullptr;
  return Bytes() + Int64(Index) * FStride;
}

const Byte* THtBitmapData::GetScanLine(Integer Index) const {
  return const_cast<THtBitmapData*>(this)->GetScanLine(Index);
}

// Returns the raw stored value, with the first byte of a 24-bit pixel lowest. Positions outside
// and depths other than 1, 8, 24 and 32 give 0, which can't be told apart from a stored 0.
Cardinal THtBitmapData::GetPixel(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  const Byte* row = GetScanLine(Y);
  switch (FBits) {
    case 1: return GetPacked(row, X, 1);
    case 8: return row[X];
    case 24: {
      const Byte* p = row + Int64(X) * 3;
      return p[0] | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
    }
    case 32: return ReadLE32(row + Int64(X) * 4);
    default: return 0;
  }
}

// Mirrors GetPixel: the same positions and depths are accepted, and anything else is silently left
// unwritten. Excess high bits of Value are dropped to fit the depth.
void THtBitmapData::SetPixel(Integer X, Integer Y, Cardinal Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  Byte* row = GetScanLine(Y);
  switch (FBits) {
    case 1: SetPacked(row, X, 1, Value & 1); break;
    case 8: row[X] = static_cast<Byte>(Value); break;
    case 24: {
      Byte* p = row + Int64(X) * 3;
      p[0] = static_cast<Byte>(Value);
      p[1] = static_cast<Byte>(Value >> 8);
      p[2] = static_cast<Byte>(Value >> 16);
      break;
    }
    case 32: WriteLE32(row + Int64(X) * 4, Value); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Reading a DIB

namespace {

// The default entry is black, which LoadfromDIB uses for pixel indices beyond the end of the
// palette.
struct TDibPaletteEntry {
  Byte R = 0, G = 0, B = 0;
};

[[noreturn]] void BadDib(const char* Message) { throw EInvalidGraphic(Message); }

Cardinal U32(const Byte* p) { return ReadLE32(p); }
Integer I32(const Byte* p) { return static_cast<Integer>(ReadLE32(p)); }
Word U16(const Byte* p) { return static_cast<Word>(p[0] | p[1] << 8); }

// Size bytes from the stream's position; with Reverse, rows of RowBytes in reverse order (Size is whole rows). A
// memory stream's bytes are copied straight from its memory, without zero-filling the array first. The array is
// given room for Capacity bytes, so that a conversion to 32 bits can grow it in place.
THtBytesRef ReadPixelData(TStream& ST, Int64 Size, Int64 RowBytes, bool Reverse, Int64 Capacity) {
  auto data = std::make_shared<THtBytes>();
  data->reserve(static_cast<size_t>(std::max(Size, Capacity)));
  const Int64 rows = Reverse ? Size / RowBytes : 1;
  if (Is<TMemoryStream>(&ST)) {
    auto& memory = static_cast<TMemoryStream&>(ST);
    // Copying from here bypasses the stream's own reading, so the position has to be moved by hand
    // afterwards, as ReadBuffer would have done.
    const Byte* p = memory.Memory() + memory.Position();
    if (!Reverse) data->assign(p, p + Size);
    for (Int64 r = rows - 1; Reverse && r >= 0; --r) data->insert(data->end(), p + r * RowBytes, p + (r + 1) * RowBytes);
    memory.Seek(Size, soCurrent);
    return data;
  }
  data->resize(static_cast<size_t>(Size));
  if (!Reverse) ST.ReadBuffer(data->data(), Size);
  // The stream can only be read forwards, so the reversal happens in the destination: with 3 rows,
  // the first one read lands at row 2, the last at row 0.
  for (Int64 r = rows - 1; Reverse && r >= 0; --r) ST.ReadBuffer(data->data() + r * RowBytes, RowBytes);
  return data;
}

}  // namespace

// Starts at the DIB's info header, then passes over colour masks and palette to the pixels. Depths
// up to 8 bits are resolved through the palette into 8 or 24-bit output; deeper ones keep their
// depth, and ABits has no effect on them. AData supplies the pixels only when the header gives an
// image size of 0. With AFlip the rows end up in reverse order.
void THtBitmapData::LoadfromDIB(TStream& ST, const THtBytesRef& AData, Integer ABits, Boolean AFlip) {
  // Every size is checked against the bytes the stream holds before anything is allocated for it, so a header
  // cannot make the reader ask for memory that its input does not back.
  const Int64 start = ST.Position();
  // A position past the end would give a negative count; it is held to 0 so that the header test
  // below rejects it.
  const Int64 available = std::max<Int64>(ST.Size() - start, 0);
  Byte header[40] = {};
  if (available < 12) BadDib("Bitmap header is not valid");
  ST.ReadBuffer(header, 12);
  const Int64 headerSize = U32(header);
  // The 12-byte header stores width and height as 16-bit values and has palette entries of 3 bytes
  // instead of 4. It has no compression field, so compression stays 0.
  const bool core = headerSize == 12;
  // Sizes from 13 to 39 are refused, and the test against available guarantees that the next 28
  // bytes can be read.
  if (!core && (headerSize < 40 || headerSize > available)) BadDib("Bitmap header is not valid");
  Int64 width, height;
  Integer bits;
  Cardinal compression = 0, imageSize = 0, colorsUsed = 0;
  if (core) {
    width = U16(header + 4);
    height = U16(header + 6);
    bits = U16(header + 10);
  } else {
    ST.ReadBuffer(header + 12, 28);
    width = I32(header + 4);
    height = I32(header + 8);
    bits = U16(header + 14);
    compression = U32(header + 16);
    imageSize = U32(header + 20);
    colorsUsed = U32(header + 32);
  }
  // 0 is plain pixels and 3 is pixels described by colour masks; run-length and embedded formats
  // are refused.
  if (compression != 0 && compression != 3) BadDib("Unsupported bitmap compression");
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    BadDib("Unsupported bitmap depth");
  // Only the magnitude of the height is used; AFlip alone decides the row order. In 64 bits even
  // the smallest 32-bit height can be negated.
  const Int64 rows = height < 0 ? -height : height;
  if (width < 1 || rows < 1 || width * rows > MaxBitmapPixels) BadDib("Bitmap size is not valid");

  Int64 offset = headerSize;  // from start
  if (compression == 3) {
    // Colour masks: after a 40-byte header, inside the larger ones. Only the masks that mean the plain layout
    // of the depth are read.
    Byte masks[12];
    if (headerSize == 40) {
      if (available < 52) BadDib("Bitmap header is not valid");
      ST.ReadBuffer(masks, 12);
      offset += 12;
    } else if (headerSize >= 52) {
      // The stream stands 40 bytes into the header, where the larger headers keep their masks.
      // They are already counted in headerSize, so offset does not move.
      ST.ReadBuffer(masks, 12);
    } else {
      BadDib("Unsupported bitmap compression");
    }
    const Cardinal red = U32(masks), green = U32(masks + 4), blue = U32(masks + 8);
    // For 16 bits this is five bits per channel, the layout Convertto32 unpacks; for 32 bits it is
    // one byte per channel with blue first.
    const bool plain = (bits == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F) ||
                       (bits == 32 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF);
    if (!plain) BadDib("Unsupported bitmap compression");
  }

  std::vector<TDibPaletteEntry> palette;
  if (bits <= 8) {
    // A count of 0 means a full palette: 16 entries for 4 bits, 256 for 8. A smaller count is
    // accepted, so a pixel may later name an entry that isn't there.
    const Int64 count = colorsUsed != 0 ? Int64(colorsUsed) : Int64(1) << bits;
    const Int64 entrySize = core ? 3 : 4;
    // colorsUsed comes straight from the header and may be huge; it has to be compared with the
    // bytes left before raw is allocated.
    if (count * entrySize > available - offset) BadDib("Bitmap palette is truncated");
    std::vector<Byte> raw(static_cast<size_t>(count * entrySize));
    ST.SetPosition(start + offset);
    ST.ReadBuffer(raw.data(), static_cast<Int64>(raw.size()));
    palette.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < palette.size(); ++i) {
      const Byte* e = raw.data() + i * static_cast<size_t>(entrySize);
      // Entries are stored blue, green, red; a fourth byte, if there is one, is skipped.
      palette[i] = {e[2], e[1], e[0]};
    }
    offset += count * entrySize;
  }

  // Three pixels of 8 bits in 2 rows need 4 * 2 = 8 bytes, padding included.
  const Int64 needed = StrideOf(width, bits) * rows;
  const Int64 left = available - offset;
  THtBytesRef data;
  bool flipped = false;
  if (imageSize != 0 || !AData) {
    // A DIB's rows are always padded to 4 bytes; an image size below that is not taken as a row length.
    const Int64 size = imageSize >= needed ? Int64(imageSize) : needed;
    if (size > left) BadDib("Bitmap data is truncated");
    // Needed because the stream may still stand inside a larger header, of which at most 52 bytes
    // have been read.
    ST.SetPosition(start + offset);
    // Rows that need no re-striding are flipped as they are read.
    flipped = AFlip && bits > 8 && size == needed;
    // 24-bit pictures are usually converted to 32 bits next: room for that costs less than a second array.
    data = ReadPixelData(ST, size, needed / rows, flipped, bits == 24 ? width * rows * 4 : 0);
  } else {
    // AData has to hold rows padded to 4 bytes, just like those in the stream.
    if (static_cast<Int64>(AData->size()) < needed) BadDib("Bitmap data is truncated");
    data = AData;
  }
  // The fourth byte of a 32-bit DIB pixel is not taken as alpha; it is overwritten to make the
  // picture opaque. When the pixels came from AData this writes into the caller's array, since
  // data refers to the same one.
  if (bits == 32)
    for (size_t i = 3; i < data->size(); i += 4) (*data)[i] = 255;

  SetData(data, static_cast<Integer>(width), static_cast<Integer>(rows), bits);

  if (bits <= 8) {
    // Any request other than 24 gives 8 bits, where each pixel keeps only the red component of its
    // palette entry, enough for a grey palette.
    const Integer outBits = ABits == 24 ? 24 : 8;
    const Integer outStride = CalcStride(FWidth, outBits);
    THtBytesRef out = NewBytes(static_cast<size_t>(Int64(outStride) * FHeight));
    const size_t paletteSize = palette.size();
    for (Integer y = 0; y < FHeight; ++y) {
      // Palette pictures are copied anyway, so the flip costs nothing more than choosing the
      // source row: with 3 rows, output row 0 reads row 2.
      const Byte* src = Bytes() + Int64(AFlip ? FHeight - 1 - y : y) * FStride;
      Byte* dst = out->data() + Int64(y) * outStride;
      for (Integer x = 0; x < FWidth; ++x) {
        const Cardinal index = bits == 8 ? src[x] : GetPacked(src, x, bits);
        const TDibPaletteEntry e = index < paletteSize ? palette[index] : TDibPaletteEntry();
        if (outBits == 24) {
          // Red goes first here, whereas the rows of a 24-bit DIB start with blue.
          dst[0] = e.R;
          dst[1] = e.G;
          dst[2] = e.B;
          dst += 3;
        } else {
          *dst++ = e.R;
        }
      }
    }
    Assign(std::move(out), outBits, outStride);
  } else if (AFlip && !flipped) {
    // Reached when the rows came from AData or carried extra bytes, so that they could not be
    // reversed while being read.
    FlipVertical();
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Geometry

void THtBitmapData::FlipVertical() {
  if (FHeight <= 0) return;
  const size_t stride = static_cast<size_t>(FStride);
  // Rows are limited to those the array really holds, and a stride of 0 from a zero width must not
  // be divided by.
  const size_t rows = std::min(static_cast<size_t>(FHeight), stride ? FData->size() / stride : 0);
  if (FData.use_count() == 1) {
    // Nobody else holds the array: the rows change places in it.
    if (rows < 2) return;
    std::vector<Byte> row(stride);
    // The indices meet in the middle, so with an odd number of rows the middle one stays where it
    // is.
    for (size_t i = 0, j = rows - 1; i < j; ++i, --j) {
      std::memcpy(row.data(), Bytes() + i * stride, stride);
      std::memcpy(Bytes() + i * stride, Bytes() + j * stride, stride);
      std::memcpy(Bytes() + j * stride, row.data(), stride);
    }
    return;
  }
  // Other owners keep the array in its old order; this buffer gets a new, reversed one.
  THtBytesRef data = NewBytes(FData->size());
  for (size_t i = 0; i < rows; ++i)
    std::memcpy(data->data() + (rows - 1 - i) * stride, Bytes() + i * stride, stride);
  FData = std::move(data);
}

// Cuts the buffer to the part of CropRect that lies inside it, copying whole bytes when the left
// edge falls on a byte boundary and shifting bits otherwise.
void THtBitmapData::Crop(const TRect& CropRect) {
  const Integer left = std::max(CropRect.Left, 0), top = std::max(CropRect.Top, 0);
  const Integer right = std::min(CropRect.Right, FWidth), bottom = std::min(CropRect.Bottom, FHeight);
  // If the rectangle misses the buffer, both sizes become 0, so the result is an empty bitmap and
  // not one with a width but no rows.
  const Integer newWidth = right > left && bottom > top ? right - left : 0;
  const Integer newHeight = newWidth > 0 ? bottom - top : 0;
  const Integer newStride = CalcStride(newWidth, FBits);
  THtBytesRef data = NewBytes(static_cast<size_t>(Int64(newStride) * newHeight));
  // Example at 1 bit with left 3 and width 10: firstBit is 3, shift 3, rowBytes 2 and srcBytes 2.
  // Byte 0 joins src[0] << 3 with src[1] >> 5, byte 1 is src[1] << 3, and the final mask 0xC0
  // keeps its two valid bits.
  const Int64 rowBits = Int64(newWidth) * FBits;
  const Int64 firstBit = Int64(left) * FBits;
  const Int64 rowBytes = (rowBits + 7) / 8;
  for (Integer y = 0; y < newHeight; ++y) {
    const Byte* src = Bytes() + Int64(top + y) * FStride;
    Byte* dst = data->data() + Int64(y) * newStride;
    // Can be non-zero only for depths that are not whole bytes.
    const int shift = static_cast<int>(firstBit & 7);
    src += firstBit >> 3;
    if (shift == 0) {
      std::memcpy(dst, src, static_cast<size_t>(rowBytes));
    } else {
      // The row's bits start inside a byte: each new byte joins two old ones; the second one exists only while
      // bits of the row remain in it.
      const Int64 srcBytes = (firstBit + rowBits + 7) / 8 - (firstBit >> 3);
      for (Int64 k = 0; k < rowBytes; ++k) {
        const Byte next = k + 1 < srcBytes ? src[k + 1] : 0;
        dst[k] = static_cast<Byte>(src[k] << shift | next >> (8 - shift));
      }
    }
    // Bits past the last pixel of a partial byte stay clear, as in a new buffer.
    if (rowBits & 7) dst[rowBytes - 1] &= static_cast<Byte>(0xFF00 >> (rowBits & 7));
  }
  FWidth = newWidth;
  FHeight = newHeight;
  Assign(std::move(data), FBits, newStride);
}

// Scales by picking source pixels without blending, so mask values and packed pixels stay exact.
// The result is a new array; other owners of the old one are unaffected.
void THtBitmapData::Resize(Integer NewWidth, Integer NewHeight) {
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  CheckSize(NewWidth, NewHeight);
  // Other depths, 16 and 24 bits among them, keep their old size without an error, so callers that
  // need equal sizes compare them afterwards.
  if (FBits != 1 && FBits != 2 && FBits != 4 && FBits != 8 && FBits != 32) return;
  const Integer newStride = CalcStride(NewWidth, FBits);
  THtBytesRef data = NewBytes(static_cast<size_t>(Int64(newStride) * NewHeight));
  // An empty buffer has nothing to sample; it still takes the new size, filled with zeros.
  const bool hasSource = FWidth > 0 && FHeight > 0;
  if (hasSource) {
    const Byte* old = Bytes();
    Byte* out = data->data();
    if (FBits == 32) {
      const Single ratio = static_cast<Single>(static_cast<double>(FWidth) / NewWidth);
      for (Integer y = 0; y < NewHeight; ++y) {
        // Rounding can reach the old size when growing about twice or more: the last row or column repeats.
        const Int64 sy = std::min<Int64>(Round(static_cast<double>(FHeight) * y / NewHeight), FHeight - 1);
        const Byte* src = old + sy * FStride;
        Byte* dst = out + Int64(y) * newStride;
        for (Integer x = 0; x < NewWidth; ++x) {
          // Growing from 2 to 4 pixels gives a ratio of 0.5: x = 3 maps to 1.5, rounds to 2 and is
          // held to 1.
          const Int64 sx = std::min<Int64>(Round(static_cast<Single>(x) * ratio), FWidth - 1);
          std::memcpy(dst + Int64(x) * 4, src + sx * 4, 4);
        }
      }
    } else {
      for (Integer y = 0; y < NewHeight; ++y) {
        // Integer division rounds down and y is below NewHeight, so sy stays below FHeight without
        // a clamp: 3 rows shrunk to 2 use rows 0 and 1.
        const Int64 sy = Int64(y) * FHeight / NewHeight;
        const Byte* src = old + sy * FStride;
        Byte* dst = out + Int64(y) * newStride;
        if (FBits == 8) {
          for (Integer x = 0; x < NewWidth; ++x) dst[x] = src[Int64(x) * FWidth / NewWidth];
        } else if (FBits == 1 && NewWidth == FWidth) {
          // With the width unchanged the bits need no repacking, so whole rows are copied. The
          // smaller stride is used because a stride set through Assign need not be padded.
          std::memcpy(dst, src, static_cast<size_t>(std::min(newStride, FStride)));
        } else {
          for (Integer x = 0; x < NewWidth; ++x)
            SetPacked(dst, x, FBits, GetPacked(src, Int64(x) * FWidth / NewWidth, FBits));
        }
      }
    }
  }
  FWidth = NewWidth;
  FHeight = NewHeight;
  Assign(std::move(data), FBits, newStride);
}

// ---------------------------------------------------------------------------------------------------------------
// Conversions

namespace {

#if HT_BITMAP_DATA_SSE
// Four 24-bit pixels (12 bytes of the 16 loaded) to four opaque 32-bit ones. The caller leaves 16 bytes readable.
__attribute__((target("sse4.2"))) Integer Expand24To32Vector(const Byte* src, Byte* dst, Integer width) {
  // An index of -1 makes the shuffle write a zero byte, which leaves the alpha position free for
  // the OR with 0xFF.
  const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  Integer x = 0;
  // 16 bytes from pixel x stay inside the row's own 3 * width bytes while x + 6 <= width.
  for (; x + 6 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + Int64(x) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + Int64(x) * 4), _mm_or_si128(_mm_shuffle_epi8(v, shuffle), alpha));
  }
  // Tells the caller where to go on pixel by pixel. A width of 10 handles x = 0 and x = 4 and
  // returns 8, leaving two pixels.
  return x;
}

// Five pixels (15 bytes of 16) with first and third byte exchanged; the 16th byte is written back unchanged.
__attribute__((target("sse4.2"))) Integer SwapRedBlueVector(Byte* row, Integer width) {
  const __m128i shuffle = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  Integer x = 0;
  // Each step stores 16 bytes for 15 bytes of pixels, so a sixth pixel must exist to keep the
  // store inside the row. A width of 10 stops after one step and returns 5.
  for (; x + 6 <= width; x += 5) {
    __m128i* p = reinterpret_cast<__m128i*>(row + Int64(x) * 3);
    _mm_storeu_si128(p, _mm_shuffle_epi8(_mm_loadu_si128(p), shuffle));
  }
  return x;
}

// Eight pixels take their alphas from one mask byte: 255 for a 0 bit, 0 for a 1 bit, pixel 0 from bit 7.
Integer BitMaskToAlphaVector(Byte* row, const Byte* mask, Integer width) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  // Each lane tests one bit, from bit 7 for pixel 0 down to bit 0 for pixel 7. The mask byte is
  // therefore copied to the top of all lanes before the AND.
  const __m128i bitsLow = _mm_setr_epi32(static_cast<int>(0x80000000u), 0x40 << 24, 0x20 << 24, 0x10 << 24);
  const __m128i bitsHigh = _mm_setr_epi32(0x08 << 24, 0x04 << 24, 0x02 << 24, 0x01 << 24);
  Integer x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i m = _mm_set1_epi32(static_cast<int>(Cardinal(mask[x >> 3]) << 24));
    __m128i* p = reinterpret_cast<__m128i*>(row + Int64(x) * 4);
    // A lane compares equal to zero when its mask bit is 0 and becomes all ones, of which only the
    // alpha byte is kept later. Mask byte 0x90 makes pixels 0 and 3 transparent and the other six
    // opaque.
    const __m128i alphaLow = _mm_cmpeq_epi32(_mm_and_si128(m, bitsLow), _mm_setzero_si128());
    const __m128i alphaHigh = _mm_cmpeq_epi32(_mm_and_si128(m, bitsHigh), _mm_setzero_si128());
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), colour), _mm_andnot_si128(colour, alphaLow)));
    _mm_storeu_si128(p + 1,
                     _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p + 1), colour), _mm_andnot_si128(colour, alphaHigh)));
  }
  return x;
}

// Four pixels take their alphas from four mask bytes.
Integer ByteMaskToAlphaVector(Byte* row, const Byte* mask, Integer width) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  Integer x = 0;
  for (; x + 4 <= width; x += 4) {
    Cardinal four;
    std::memcpy(&four, mask + x, 4);
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(four));
    // Two interleavings with zero widen each mask byte to a 32-bit lane; the shift by 24 then
    // moves it into the alpha byte.
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_setzero_si128());
    __m128i* p = reinterpret_cast<__m128i*>(row + Int64(x) * 4);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), colour), _mm_slli_epi32(lanes, 24)));
  }
  return x;
}
#endif

// 5-bit channel to 8 bits.
inline Cardinal Expand5(Cardinal v) { return (v * 527 + 23) >> 6; }

}  // namespace

// Turns 1, 4, 8, 16 or 24-bit pixels into 32-bit ones, through the colour space if one applies.
// Other depths are left as they are without an error, which is why ApplyMask and
// ApplyColorRangeMask test FBits again afterwards.
void THtBitmapData::Convertto32(THtColorSpace* AColorSpace) {
  const bool space = AColorSpace && !AColorSpace->IsIdentity();
  if (FBits == 32) {
    if (!space) return;
    // Remembers the last conversion so that a run of equal pixels calls the colour space once. The
    // pair starts with a real conversion of 0, so a first pixel of 0 is right too.
    Cardinal lastIn = 0, lastOut = AColorSpace->ConvertColor(0);
    for (Integer y = 0; y < FHeight; ++y) {
      Byte* row = Bytes() + Int64(y) * FStride;
      for (Integer x = 0; x < FWidth; ++x) {
        const Cardinal v = ReadLE32(row + Int64(x) * 4);
        if (v != lastIn) {
          lastIn = v;
          lastOut = AColorSpace->ConvertColor(v);
        }
        WriteLE32(row + Int64(x) * 4, lastOut);
      }
    }
    return;
  }
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 16 && FBits != 24) return;
  const Integer newStride = FWidth * 4;
  const size_t newSize = static_cast<size_t>(Int64(newStride) * FHeight);
  // LoadfromDIB reserves width * rows * 4 bytes for 24-bit pictures it reads from the stream,
  // which makes this path possible. The stride test guarantees that no row moves towards the
  // start, as working backwards requires.
  if (FBits == 24 && !space && FData.use_count() == 1 && FData->capacity() >= newSize && FStride <= newStride) {
    // The array is nobody else's and has room: it grows and the pixels spread out from the last one backwards,
    // each read before anything is written over it (a row never starts earlier than it did).
    FData->resize(newSize);
    Byte* base = Bytes();
    for (Integer y = FHeight - 1; y >= 0; --y) {
      const Byte* src = base + Int64(y) * FStride;
      Byte* dst = base + Int64(y) * newStride;
      for (Integer x = FWidth - 1; x >= 0; --x) {
        // The three bytes are read into locals because source and target overlap within a pixel:
        // in row 0, pixel 1 is read from bytes 3 to 5 and written to bytes 4 to 7.
        const Byte b = src[Int64(x) * 3], g = src[Int64(x) * 3 + 1], r = src[Int64(x) * 3 + 2];
        Byte* d = dst + Int64(x) * 4;
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 255;
      }
    }
    FBits = 32;
    FStride = newStride;
    return;
  }
  THtBytesRef out = NewBytes(static_cast<size_t>(Int64(newStride) * FHeight));
  const auto row = [this](Integer y) { return Bytes() + Int64(y) * FStride; };
  const auto outRow = [&](Integer y) { return out->data() + Int64(y) * newStride; };
  switch (FBits) {
    case 1: {
      // Both possible pixel values are converted once, before the loops. Without a colour space 0
      // is opaque black and 1 opaque white.
      const Cardinal c0 = space ? AColorSpace->ConvertColor(0) : 0xFF000000u;
      const Cardinal c1 = space ? AColorSpace->ConvertColor(1) : 0xFFFFFFFFu;
      for (Integer y = 0; y < FHeight; ++y) {
        const Byte* src = row(y);
        Byte* dst = outRow(y);
        Integer x = 0;
        for (; x + 8 <= FWidth; x += 8) {
          const Byte b = src[x >> 3];
          // Shifting left by k brings pixel k to bit 7, the leftmost first. For a width of 10 this
          // handles 8 pixels and the loop below the last 2.
          for (int k = 0; k < 8; ++k) WriteLE32(dst + Int64(x + k) * 4, (b << k & 0x80) ? c1 : c0);
        }
        for (; x < FWidth; ++x) WriteLE32(dst + Int64(x) * 4, GetPacked(src, x, 1) ? c1 : c0);
      }
      break;
    }
    case 4:
    case 8: {
      const Integer count = FBits == 4 ? 16 : 256;
      // One entry per possible value, so a colour space is asked at most 256 times however large
      // the picture is.
      Cardinal table[256];
      // A space that returns true has filled the whole output itself; the break leaves the switch
      // and goes straight to the final Assign.
      if (FBits == 8 && space &&
          AColorSpace->Convert8to32(Bytes(), out->data(), FWidth, FHeight, FStride))
        break;
      for (Integer i = 0; i < count; ++i) {
        const Cardinal grey = 0xFF000000u | Cardinal(i) * 0x010101u;
        // A space converts the value itself for 4 bits and the value repeated in all four bytes for 8 bits.
        table[i] = !space ? grey : AColorSpace->ConvertColor(FBits == 4 ? Cardinal(i) : Cardinal(i) * 0x01010101u);
      }
      for (Integer y = 0; y < FHeight; ++y) {
        const Byte* src = row(y);
        Byte* dst = outRow(y);
        for (Integer x = 0; x < FWidth; ++x)
          WriteLE32(dst + Int64(x) * 4, table[FBits == 8 ? src[x] : GetPacked(src, x, 4)]);
      }
      break;
    }
    case 16: {
      for (Integer y = 0; y < FHeight; ++y) {
        const Byte* src = row(y);
        Byte* dst = outRow(y);
        for (Integer x = 0; x < FWidth; ++x) {
          const Cardinal v = src[Int64(x) * 2] | Cardinal(src[Int64(x) * 2 + 1]) << 8;
          // Each 5-bit channel is widened with rounding: 31 gives (31 * 527 + 23) >> 6 = 255 and
          // 16 gives 132. A colour space then receives the widened colour, not the 16-bit value.
          Cardinal c = 0xFF000000u | Expand5(v >> 10 & 31) << 16 | Expand5(v >> 5 & 31) << 8 | Expand5(v & 31);
          if (space) c = AColorSpace->ConvertColor(c);
          WriteLE32(dst + Int64(x) * 4, c);
        }
      }
      break;
    }
    case 24: {
#if HT_BITMAP_DATA_SSE
      // A colour space has to see each pixel, so its presence rules out the vector path.
      const bool vector = !space && CPUHasSSE42() && FWidth >= 4;
#else
      const bool vector = false;
#endif
      for (Integer y = 0; y < FHeight; ++y) {
        const Byte* src = row(y);
        Byte* dst = outRow(y);
        Integer x = 0;
#if HT_BITMAP_DATA_SSE
        if (vector) x = Expand24To32Vector(src, dst, FWidth);
#endif
        for (; x < FWidth; ++x) {
          const Byte* p = src + Int64(x) * 3;
          const Cardinal v = p[0] | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
          WriteLE32(dst + Int64(x) * 4, space ? AColorSpace->ConvertColor(v) : 0xFF000000u | v);
        }
      }
      (void)vector;
      break;
    }
    default: break;
  }
  // Must come last: row() reads through the old array and stride until every row has been
  // converted.
  Assign(std::move(out), 32, newStride);
}

// Converts packed 4-byte CMYK values in place by blending the 16 corner colours. FBits is not
// tested, so the caller has to make sure the data is laid out that way. Cyan is the low byte and K
// the high byte; the result is opaque with red in bits 16 to 23. Pure cyan, 0x000000FF, selects
// corner 8 alone and gives 0xFF00ACEF.
void THtBitmapData::CMYKtoRGBA() {
  // Corner colours of the CMYK cube, corners in the order C, M, Y, K as binary digits.
  static constexpr double kCorners[16][3] = {
      {1, 1, 1},           {0.1373, 0.1216, 0.1255}, {1, 0.949, 0},           {0.1098, 0.102, 0},
      {0.9255, 0, 0.549},  {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
      {0, 0.6784, 0.9373}, {0, 0.0588, 0.1412},      {0, 0.651, 0.3137},       {0, 0.0745, 0},
      {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},      {0.2118, 0.2119, 0.2235}, {0, 0, 0}};
  const auto convert = [](Cardinal v) {
    const double cmyk[4] = {(v & 255) / 255.0, (v >> 8 & 255) / 255.0, (v >> 16 & 255) / 255.0, (v >> 24) / 255.0};
    double sum[3] = {0, 0, 0};
    for (int corner = 0; corner < 16; ++corner) {
      double w = 1;
      // Each ink contributes its amount if the corner has it and the remainder to 1 if not. The 16
      // weights add up to 1, so the result is a weighted average of the corners.
      for (int k = 0; k < 4; ++k) w = w * ((corner >> (3 - k) & 1) ? cmyk[k] : 1 - cmyk[k]);
      for (int ch = 0; ch < 3; ++ch) sum[ch] += w * kCorners[corner][ch];
    }
    Cardinal out = 0xFF000000u;
    // Floating-point error can lift the sum slightly above 1; without the limit the product could
    // exceed 255 and spill into the next channel.
    for (int ch = 0; ch < 3; ++ch) out |= static_cast<Cardinal>(std::min(sum[ch], 1.0) * 255) << (16 - 8 * ch);
    return out;
  };
  // width x height values from the start of the data, never more than the data holds.
  const size_t count = std::min(static_cast<size_t>(Int64(FWidth) * FHeight), FData->size() / 4);
  // Same one-value memory as in Convertto32; here it spares the 16-corner blend for runs of equal
  // pixels.
  Cardinal lastIn = 0, lastOut = convert(0);
  Byte* p = Bytes();
  for (size_t i = 0; i < count; ++i, p += 4) {
    const Cardinal v = ReadLE32(p);
    if (v != lastIn) {
      lastIn = v;
      lastOut = convert(v);
    }
    WriteLE32(p, lastOut);
  }
}

// Exchanges the first and third byte of each 24-bit pixel in place, so a second call restores the
// original order. Other depths are left alone.
void THtBitmapData::BGRtoRGB() {
  if (FBits != 24) return;
#if HT_BITMAP_DATA_SSE
  const bool vector = CPUHasSSE42() && FWidth >= 5;
#endif
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* row = Bytes() + Int64(y) * FStride;
    Integer x = 0;
#if HT_BITMAP_DATA_SSE
    if (vector) x = SwapRedBlueVector(row, FWidth);
#endif
    for (; x < FWidth; ++x) std::swap(row[Int64(x) * 3], row[Int64(x) * 3 + 2]);
  }
}

// Works on the whole array without regard to pixels: at 32 bits the alpha is inverted too, and row
// padding changes along with the rest.
void THtBitmapData::InvertComponents() {
  for (Byte& b : *FData) b = static_cast<Byte>(~b);
}

// Fills the array, padding included. At 1 bit any non-zero colour sets all bits, at 8 bits only
// the low byte counts, and depths other than 1, 8 and 32 are not touched.
void THtBitmapData::Clear(Cardinal AColor) {
  switch (FBits) {
    case 1: std::fill(FData->begin(), FData->end(), AColor != 0 ? Byte(255) : Byte(0)); break;
    case 8: std::fill(FData->begin(), FData->end(), static_cast<Byte>(AColor)); break;
    case 32: {
      const size_t count = FData->size() / 4;
      for (size_t done = 0; done < count;) {
        // FillDWords takes its count as an Integer, so larger fills are split into runs of 2^30
        // pixels.
        const Integer n = static_cast<Integer>(std::min<size_t>(count - done, 1 << 30));
        FillDWords(AColor, Bytes() + done * 4, n);
        done += static_cast<size_t>(n);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Masks

void THtBitmapData::ApplyMaskRows(const THtBitmapData& AMask) {
  // Only a mask of the buffer's own size is applied (every depth that Resize handles is one).
  if (AMask.FWidth != FWidth || AMask.FHeight != FHeight) return;
#if HT_BITMAP_DATA_SSE
  const bool sse2 = CPUHasSSE2();
#endif
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* row = Bytes() + Int64(y) * FStride;
    const Byte* mask = AMask.Bytes() + Int64(y) * AMask.FStride;
    Integer x = 0;
    switch (AMask.FBits) {
      case 1:
#if HT_BITMAP_DATA_SSE
        if (sse2 && FWidth >= 8) x = BitMaskToAlphaVector(row, mask, FWidth);
#endif
        // At 1 bit a set mask bit means transparent, the opposite sense of the 8-bit case, where a
        // larger value is more opaque.
        for (; x < FWidth; ++x) row[Int64(x) * 4 + 3] = GetPacked(mask, x, 1) ? 0 : 255;
        break;
      case 8:
#if HT_BITMAP_DATA_SSE
        if (sse2 && FWidth >= 4) x = ByteMaskToAlphaVector(row, mask, FWidth);
#endif
        for (; x < FWidth; ++x) row[Int64(x) * 4 + 3] = mask[x];
        break;
      case 32:
        // Only the lowest byte of a 32-bit mask pixel is used as alpha.
        for (; x < FWidth; ++x) row[Int64(x) * 4 + 3] = mask[Int64(x) * 4];
        break;
      default: return;
    }
  }
}

// Scales the mask to this buffer, brings this buffer to 32 bits and then writes the alphas. Both
// steps have to precede ApplyMaskRows, which requires equal sizes and addresses 4 bytes per pixel.
// The mask object itself is changed, so the caller gets it back resized and possibly unpacked.
void THtBitmapData::ApplyMask(THtBitmapData& AMask) {
  AMask.Resize(FWidth, FHeight);
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  if (AMask.FBits == 2 || AMask.FBits == 4) {
    // Unpacked in place to one byte per pixel (stride = width), the values kept as they are.
    THtBytesRef unpacked = NewBytes(static_cast<size_t>(Int64(AMask.FWidth) * AMask.FHeight));
    for (Integer y = 0; y < AMask.FHeight; ++y) {
      const Byte* src = AMask.Bytes() + Int64(y) * AMask.FStride;
      Byte* dst = unpacked->data() + Int64(y) * AMask.FWidth;
      for (Integer x = 0; x < AMask.FWidth; ++x) dst[x] = static_cast<Byte>(GetPacked(src, x, AMask.FBits));
    }
    AMask.Assign(std::move(unpacked), 8, AMask.FWidth);
  }
  ApplyMaskRows(AMask);
}

// For 24-bit pictures colour and alpha are joined in one pass instead of converting first and
// masking afterwards. Other depths take the route through ApplyMask.
void THtBitmapData::Convertto32Mask(THtBitmapData& AMask) {
  AMask.Resize(FWidth, FHeight);
  if (FBits != 24) {
    ApplyMask(AMask);
    return;
  }
  if (AMask.FBits != 1 && AMask.FBits != 8) throw Exception(u"Mask bits " + IntToStr(AMask.FBits));
  const bool sameSize = AMask.FWidth == FWidth && AMask.FHeight == FHeight;
  const Integer newStride = FWidth * 4;
  THtBytesRef out = NewBytes(static_cast<size_t>(Int64(newStride) * FHeight));
  for (Integer y = 0; y < FHeight; ++y) {
    const Byte* src = Bytes() + Int64(y) * FStride;
    const Byte* mask = sameSize ? AMask.Bytes() + Int64(y) * AMask.FStride : nullptr;
    Byte* dst = out->data() + Int64(y) * newStride;
    for (Integer x = 0; x < FWidth; ++x) {
      std::memcpy(dst + Int64(x) * 4, src + Int64(x) * 3, 3);
      Byte alpha = 255;
      // Same meaning as in ApplyMaskRows: a set bit gives alpha 0, while an 8-bit value is the
      // alpha itself.
      if (mask) alpha = AMask.FBits == 1 ? (GetPacked(mask, x, 1) ? 0 : 255) : mask[x];
      dst[Int64(x) * 4 + 3] = alpha;
    }
  }
  Assign(std::move(out), 32, newStride);
}

// Uses this buffer as the mask over a solid colour and then becomes the result. With a 1-bit
// buffer and colour 0x00FF0000, pixels of 0 turn into 0xFFFF0000 and pixels of 1 into 0x00FF0000.
void THtBitmapData::ApplyColorMask(Cardinal AColor) {
  THtBitmapData colour(FWidth, FHeight, 32);
  colour.Clear(AColor);
  colour.ApplyMask(*this);
  Assign(colour.FData, 32, colour.FStride);
}

// Makes pixels transparent whose three channels all lie within their ranges, both ends included.
// Only the alpha is cleared; the colour bytes stay. Ranges of 250 to 255 throughout would remove
// near-white.
void THtBitmapData::ApplyColorRangeMask(Byte R1, Byte R2, Byte G1, Byte G2, Byte B1, Byte B2) {
  if (FData->empty()) return;
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* p = Bytes() + Int64(y) * FStride;
    for (Integer x = 0; x < FWidth; ++x, p += 4)
      if (p[0] >= B1 && p[0] <= B2 && p[1] >= G1 && p[1] <= G2 && p[2] >= R1 && p[2] <= R2) p[3] = 0;
  }
}

// Keeps only the alpha of a 32-bit picture as an 8-bit mask. The rows are not padded: a width of 5
// has a stride of 5, not 8, so rows must be located with FStride and not with CalcStride.
void THtBitmapData::ConverttoMask() {
  HT_ASSERT(FBits == 32, kModule);
  THtBytesRef out = NewBytes(static_cast<size_t>(Int64(FWidth) * FHeight));
  for (Integer y = 0; y < FHeight; ++y) {
    const Byte* src = Bytes() + Int64(y) * FStride;
    Byte* dst = out->data() + Int64(y) * FWidth;
    for (Integer x = 0; x < FWidth; ++x) dst[x] = src[Int64(x) * 4 + 3];
  }
  Assign(std::move(out), 8, FWidth);
}

// ---------------------------------------------------------------------------------------------------------------
// Combining

namespace {

inline Cardinal CombineBits(Cardinal d, Cardinal s, THtPixelOperation op) {
  switch (op) {
    case poOr: return d | s;
    case poAnd: return d & s;
    case poXor: return d ^ s;
    // The complement also sets the bits above the operands; the callers cut the result back to one
    // bit or one byte.
    case poNXor: return ~(d ^ s);
    case poCopy: return s;
  }
  return d;
}

}  // namespace

// Merges ASource into this buffer with its top left corner at X, Y, which may be negative. Both
// have to be of the same depth, and only 1 and 24 bits are combined.
void THtBitmapData::Combine(const THtBitmapData& ASource, Integer X, Integer Y, THtPixelOperation AOperation) {
  HT_ASSERT(ASource.FBits == FBits, kModule);
  if (FBits != 1 && FBits != 24) return;
  // The overlap in this buffer's coordinates, inclusive: X = -2 with a source 5 wide gives 0 to 2
  // and reads source columns 2 to 4. Without overlap the end lies before the start and the loops
  // do not run. 64 bits keep X plus the width from overflowing.
  const Int64 x0 = std::max<Int64>(0, X), x1 = std::min<Int64>(FWidth - 1, Int64(X) + ASource.FWidth - 1);
  const Int64 y0 = std::max<Int64>(0, Y), y1 = std::min<Int64>(FHeight - 1, Int64(Y) + ASource.FHeight - 1);
  for (Int64 y = y0; y <= y1; ++y) {
    Byte* dst = Bytes() + y * FStride;
    const Byte* src = ASource.Bytes() + (y - Y) * ASource.FStride;
    for (Int64 x = x0; x <= x1; ++x) {
      if (FBits == 1) {
        SetPacked(dst, x, 1, CombineBits(GetPacked(dst, x, 1), GetPacked(src, x - X, 1), AOperation) & 1);
      } else {
        // The operations are bitwise, so the three bytes of a pixel can be combined separately.
        for (int k = 0; k < 3; ++k) {
          Byte& d = dst[x * 3 + k];
          d = static_cast<Byte>(CombineBits(d, src[(x - X) * 3 + k], AOperation));
        }
      }
    }
  }
}

}  // namespace ht
