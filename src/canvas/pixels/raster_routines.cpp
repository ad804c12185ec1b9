/*
 * Turns colours into premultiplied 32-bit pixels and fills, stamps, copies, mirrors and blurs them
 * in bitmap rows. The fills end in one routine that works on any signed stride, so top-down and
 * bottom-up memory share the same clipping. The box shadow combines the other helpers: it blurs or
 * mirrors the corners first, then lays the straight edges from a one-dimensional blurred profile.
 * That order matters, because the right and bottom edges take their colours from a row of the
 * finished top-right corner. The style colour hook is the one value kept between calls.
 */
#include "canvas/pixels/raster_routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/text_routines.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// Null until a hook is set; ColorToARGB then goes straight to the system colour lookup.
TStyleColorProc gStyleColorProc = nullptr;

void Require32Bit(const TBitmap32& Bitmap) {
  if (Bitmap.PixelFormat() != pf32bit)
    throw EInvalidGraphicOperation("Only 32-bit bitmaps are supported by this operation");
}

// Fills Count pixels, split where the count would not fit the fill routine's Integer.
void FillPixels(Cardinal* P, Cardinal Value, Int64 Count) {
  // Pieces of at most 2^30 pixels keep n within Integer; a Count of 3 * 2^30 takes three rounds.
  // Zero or a negative Count writes nothing.
  while (Count > 0) {
    const Integer n = static_cast<Integer>(std::min<Int64>(Count, 1 << 30));
    FillDWords(Value, P, n);
    P += n;
    Count -= n;
  }
}

// The limit of 2^30 leaves room for the margins BlurBitmapRect adds or subtracts, which are at
// most 131073 pixels, before a value is cast back to Integer.
Int64 ClampCoordinate(Integer V) { return std::clamp<Int64>(V, -(Int64(1) << 30), Int64(1) << 30); }

// Integer rectangles for the helpers; every value stays well inside the Integer range (see BlurBitmapRect).
TRect MakeRect(Int64 L, Int64 T, Int64 R, Int64 B) {
  // The casts would cut larger values silently, so callers pass clamped coordinates.
  return {static_cast<Integer>(L), static_cast<Integer>(T), static_cast<Integer>(R), static_cast<Integer>(B)};
}

}  // namespace

Cardinal MakeARGB(Cardinal A, Cardinal R, Cardinal G, Cardinal B) {
  // A needs no mask, since the shift by 24 drops its higher bits.
  return A << 24 | (R & 255) << 16 | (G & 255) << 8 | (B & 255);
}

Cardinal RGBToARGB(Integer Color) {
  const Cardinal c = static_cast<Cardinal>(Color);
  // Red is the lowest byte of a platform colour and moves up to bits 16..23: 0x00112233 becomes
  // 0xFF332211.
  return MakeARGB(255, c & 255, c >> 8 & 255, c >> 16 & 255);
}

void SetStyleColorProc(TStyleColorProc Proc) { gStyleColorProc = Proc; }

Cardinal ColorToARGB(const TObject*, Integer Color) {
  if (gStyleColorProc) {
    // The hook sees Color as passed in, before any system colour lookup. The lookup below runs
    // only when there is no hook or the hook answers that it has no colour.
    const Integer styled = gStyleColorProc(Color);
    if (static_cast<Cardinal>(styled) != 0x1FFFFFFFu) return RGBToARGB(styled);
  }
  return RGBToARGB(ResolveSysColor(Color));
}

Cardinal PremultiplyARGB(Cardinal Color) {
  const Integer a = static_cast<Integer>(Color >> 24);
  // Example: 0x80FF6400 has alpha 128, so red 255 gives 128, green 100 gives 12800 / 255 = 50, and
  // the result is 0x80803200.
  const auto channel = [a](Cardinal c) { return static_cast<Cardinal>(MulDiv(static_cast<Integer>(c & 255), a, 255)); };
  return MakeARGB(static_cast<Cardinal>(a), channel(Color >> 16), channel(Color >> 8), channel(Color));
}

void FillPixelsRect32(Cardinal* Pixels, Integer Width, Integer Height, const TRect& R, Cardinal Color) {
  // The limit on Width keeps the stride below in range: 2^29 * 4 is 2^31, whose negative is the
  // lowest Integer.
  if (!Pixels || Width <= 0 || Height <= 0 || Width > (1 << 29)) return;
  // The top row is the last one in memory, so the general form starts there and walks back with a
  // negative stride.
  Cardinal* firstRow = Pixels + Int64(Height - 1) * Width;
  FillPixelsRect32(firstRow, Width, Height, -Width * 4, R, Color);
}

void FillPixelsRect32(void* FirstRow, Integer Width, Integer Height, Integer Stride, const TRect& R, Cardinal Color) {
  const Integer top = std::max(R.Top, 0), left = std::max(R.Left, 0);
  const Integer right = std::min(R.Right, Width), bottom = std::min(R.Bottom, Height);
  if (!FirstRow || bottom < top || top >= Height || right <= left) return;
  const Cardinal value = PremultiplyARGB(Color);
  auto row = [&](Integer y) {
    // The product is taken in Int64 because a row offset in a large buffer can pass the Integer
    // range; a negative Stride simply leads to lower addresses.
    return reinterpret_cast<Cardinal*>(static_cast<Byte*>(FirstRow) + Int64(y) * Stride);
  };
  const Int64 rowBytes = Int64(Width) * 4;
  // Rows can be joined only when the fill spans the full width and the stride has no padding. With
  // a negative stride the lowest address belongs to row bottom - 1, not to top.
  if (right - left == Width && (Stride == rowBytes || -Int64(Stride) == rowBytes)) {
    // Whole rows lie back to back: one run from the lowest address.
    if (bottom > top) FillPixels(row(Stride > 0 ? top : bottom - 1), value, Int64(bottom - top) * Width);
    return;
  }
  for (Integer y = top; y < bottom; ++y) FillDWords(value, row(y) + left, right - left);
}

void FillBitmapRect32(TBitmap32& Bitmap, const TRect& R, Cardinal Color) {
  Require32Bit(Bitmap);
  if (Bitmap.Empty()) return;
  FillPixelsRect32(Bitmap.ScanLine(0), Bitmap.Width(), Bitmap.Height(), Bitmap.Stride(), R, Color);
}

std::unique_ptr<TBitmap32> Create32BitBitmap(Integer Width, Integer Height, Cardinal Color) {
  auto B = std::make_unique<TBitmap32>();
  B->SetPixelFormat(pf32bit);
  if (Width > 0) B->SetWidth(Width);
  if (Height > 0) B->SetHeight(Height);
  // The fill premultiplies, so Color is passed as plain ARGB: 0x80FFFFFF is stored as 0x80808080.
  // A size of zero or less gives an empty rectangle, which writes nothing.
  if (Color != 0) FillBitmapRect32(*B, TRect{0, 0, Width, Height}, Color);
  return B;
}

void SetBitmapAlpha(TBitmap32& Bitmap, Byte Alpha) {
  Require32Bit(Bitmap);
  const Cardinal a = Cardinal(Alpha) << 24;
  for (Integer y = 0; y < Bitmap.Height(); ++y) {
    Cardinal* p = Bitmap.Row32(y);
    for (Integer x = 0; x < Bitmap.Width(); ++x) p[x] = (p[x] & 0x00FFFFFFu) | a;
  }
}

// Key is compared with the pixel's low 24 bits, so a Key with anything in its top byte matches no
// pixel and the whole bitmap is stamped.
void SetBitmapAlphaExcept(TBitmap32& Bitmap, Byte Alpha, Cardinal Key) {
  Require32Bit(Bitmap);
  const Cardinal a = Cardinal(Alpha) << 24;
  for (Integer y = 0; y < Bitmap.Height(); ++y) {
    Cardinal* p = Bitmap.Row32(y);
    for (Integer x = 0; x < Bitmap.Width(); ++x)
      if ((p[x] & 0x00FFFFFFu) != Key) p[x] = (p[x] & 0x00FFFFFFu) | a;
  }
}

void BlurBitmapArea(TBitmap32& Bitmap, const TGaussianKernel& Kernel, const TRect& R, const TRect& Exclude) {
  Require32Bit(Bitmap);
  const Integer W = Bitmap.Width(), H = Bitmap.Height();
  const Integer left = std::max(R.Left, 0), top = std::max(R.Top, 0);
  const Integer right = std::min(R.Right, W - 1), bottom = std::min(R.Bottom, H - 1);
  // Both bounds are inclusive here, so an area only one pixel wide or high is left as it is.
  if (right - left < 1 || bottom - top < 1) return;
  // Indexed by bitmap row, not from top, so that the column pass can use the same coordinates for
  // its range and for Exclude. Entries outside top..bottom are not loaded from the bitmap.
  std::vector<Cardinal> line(static_cast<size_t>(H));
  std::vector<TRGBA> scratch(static_cast<size_t>(std::max(W, H)));
  for (Integer y = top; y <= bottom; ++y) {
    Cardinal* row = Bitmap.Row32(y);
    if (DWordsDiffer(row, row[0], W))
      GaussianBlurRow(reinterpret_cast<TRGBA*>(row), W - 1, Kernel, scratch.data(), left, right, Exclude.Left,
                      Exclude.Right);
  }
  const Integer count = bottom - top + 1;
  for (Integer x = left; x <= right; ++x) {
    // Since x starts at 0 or above, the -1..-1 of NoBlurExclusion never matches.
    if (x >= Exclude.Left && x <= Exclude.Right) continue;
    // GaussianBlurRow needs adjacent pixels, so the column is gathered, blurred and written back.
    // It already holds the result of the row pass.
    for (Integer y = top; y <= bottom; ++y) line[y] = Bitmap.Row32(y)[x];
    if (!DWordsDiffer(line.data() + top, line[top], count)) continue;
    GaussianBlurRow(reinterpret_cast<TRGBA*>(line.data()), H - 1, Kernel, scratch.data(), top, bottom, Exclude.Top,
                    Exclude.Bottom);
    for (Integer y = top; y <= bottom; ++y) Bitmap.Row32(y)[x] = line[y];
  }
}

void CopyStripToRows(TBitmap32& Bitmap, Integer Top, Integer Bottom, std::span<const Cardinal> Data, Integer Left,
                     Integer Right, Integer Offset) {
  Require32Bit(Bitmap);
  const Int64 y0 = std::max(Top, 0), y1 = std::min(Bottom, Bitmap.Height() - 1);
  Int64 c0 = std::max(Left, 0), c1 = std::min(Right, Bitmap.Width() - 1);
  // Index of the entry that falls on column c0. With Left = -3 and Offset = 0, column 0 takes
  // Data[3]; a negative index instead moves c0 right to the first column that has an entry.
  Int64 i0 = Int64(Offset) + c0 - Left;
  if (i0 < 0) {
    c0 -= i0;
    i0 = 0;
  }
  // Ends the strip where Data ends: 10 entries with i0 = 3 and c0 = 0 reach column 6. If i0 lies
  // past the end, c1 falls below c0 and nothing is copied.
  c1 = std::min<Int64>(c1, c0 + (static_cast<Int64>(Data.size()) - i0) - 1);
  if (c1 < c0 || y1 < y0) return;
  const size_t bytes = static_cast<size_t>(c1 - c0 + 1) * 4;
  for (Int64 y = y0; y <= y1; ++y)
    std::memcpy(Bitmap.Row32(static_cast<Integer>(y)) + c0, Data.data() + i0, bytes);
}

void FillRowsFromProfile(TBitmap32& Bitmap, Integer Left, Integer Right, Integer Top, Integer Bottom, Integer Offset,
                         std::span<const Cardinal> Data) {
  Require32Bit(Bitmap);
  const Integer c0 = std::max(Left, 0), c1 = std::min(Right, Bitmap.Width() - 1);
  const Integer y0 = std::max(Top, 0), y1 = std::min(Bottom, Bitmap.Height() - 1);
  if (c1 < c0) return;
  for (Integer y = y0; y <= y1; ++y) {
    const Int64 i = Int64(Offset) + y - Top;
    if (i < 0 || i >= static_cast<Int64>(Data.size())) continue;
    FillDWords(Data[static_cast<size_t>(i)], Bitmap.Row32(y) + c0, c1 - c0 + 1);
  }
}

void MirrorRectVertical(TBitmap32& Bitmap, const TRect& R, Integer TargetRow) {
  Require32Bit(Bitmap);
  const Integer H = Bitmap.Height();
  // Example: R rows 2..5 (Bottom 6) with TargetRow 10 fill rows 10, 11, 12, 13 from rows 5, 4, 3,
  // 2.
  const Int64 last = std::min<Int64>(Int64(TargetRow) + (Int64(R.Bottom) - R.Top) - 1, H - 1);
  const Int64 c0 = std::max(R.Left, 0), c1 = Int64(std::min(R.Right, Bitmap.Width() - 1)) - 1;
  if (c1 < c0) return;
  const size_t bytes = static_cast<size_t>(c1 - c0 + 1) * 4;
  // A negative TargetRow starts j at the first visible target row, keeping the pairing of the
  // rows.
  for (Int64 j = std::max<Int64>(0, -Int64(TargetRow)); TargetRow + j <= last; ++j) {
    const Int64 src = Int64(R.Bottom) - 1 - j;
    if (src < 0 || src >= H) continue;
    // Source and target can be the same row when the ranges overlap, which memmove permits and
    // memcpy does not.
    std::memmove(Bitmap.Row32(static_cast<Integer>(TargetRow + j)) + c0, Bitmap.Row32(static_cast<Integer>(src)) + c0,
                 bytes);
  }
}

void MirrorRectHorizontal(TBitmap32& Bitmap, const TRect& R, Integer TargetCol) {
  Require32Bit(Bitmap);
  const Integer W = Bitmap.Width();
  // Last offset from TargetCol: with R columns 0..3, TargetCol 10 and W = 12 it is min(13, 11) -
  // 10 = 1, so columns 10 and 11 take columns 3 and 2.
  const Int64 kmax = std::min<Int64>(Int64(TargetCol) + (Int64(R.Right) - R.Left) - 1, W - 1) - TargetCol;
  const Integer y0 = std::max(R.Top, 0), y1 = std::min(R.Bottom - 1, Bitmap.Height() - 1);
  for (Integer y = y0; y <= y1; ++y) {
    Cardinal* row = Bitmap.Row32(y);
    // In column order, as the mirror is defined, also where source and target columns overlap.
    for (Int64 k = std::max<Int64>(0, -Int64(TargetCol)); k <= kmax; ++k) {
      const Int64 src = Int64(R.Right) - 1 - k;
      if (src >= 0 && src < W) row[TargetCol + k] = row[src];
    }
  }
}

void BlurBitmapRect(TBitmap32& Bitmap, const TRect& R, Single Blur, Cardinal Color, Integer BorderRadius,
                    Boolean OneBorderRadius) {
  if (!(Blur >= 0.1f)) return;  // also for NaN
  // A blur too small to act has returned by now, so it raises nothing even for an unsuitable
  // bitmap.
  if (!Bitmap.DIB() || Bitmap.PixelFormat() != pf32bit) throw Exception("Blur only works for 32-bit bitmaps");
  // The kernel asserts sigma < 1000; a radius beyond any bitmap would only grow the profile. Coordinates far
  // outside every bitmap are pulled in so that the arithmetic below stays inside the Integer range.
  Blur = std::min(Blur, std::nextafter(1000.0f, 0.0f));
  const Int64 radius = std::clamp(BorderRadius, 0, 32768);
  const Int64 L = ClampCoordinate(R.Left), T = ClampCoordinate(R.Top);
  const Int64 Rt = ClampCoordinate(R.Right), B = ClampCoordinate(R.Bottom);
  const Integer W = Bitmap.Width(), H = Bitmap.Height();

  const Cardinal pc = PremultiplyARGB(Color);
  TGaussianKernel kernel;
  BuildGaussianKernel(kernel, Blur, 255, 1);
  // Half the side of a corner square, centred on the rectangle's corner. For Blur 4 and radius 3
  // it is max(6, 8) = 8.
  const Int64 e = std::max<Int64>(2 * radius, Ceil(2 * static_cast<double>(Blur)));
  const TRect inner = MakeRect(L + e, T + e, Rt - e, B - e);
  // The corner squares leave no usable edge between them here. With e = 8 a box 17 pixels wide
  // leaves 1, so the whole shadow is blurred as one area; at 18 the corners are handled apart.
  if (Int64(inner.Right) - inner.Left <= 1 || Int64(inner.Bottom) - inner.Top <= 1) {
    BlurBitmapArea(Bitmap, kernel, MakeRect(L - e, T - e, Rt + e, B + e), NoBlurExclusion);
    return;
  }

  // The cross-section of a blurred edge: 2s transparent pixels, 4s of the colour, 2s transparent, blurred; index 2s
  // is the first pixel inside the shape's edge.
  const Int64 s = std::max<Int64>(Ceil(static_cast<double>(Blur)), 2 * radius);
  const Int64 N = 8 * s;
  // One entry more than N, because GaussianBlurRow is given the last index and not the count.
  std::vector<Cardinal> profile(static_cast<size_t>(N + 1), 0);
  std::fill(profile.begin() + 2 * s, profile.begin() + 6 * s, pc);
  {
    std::vector<TRGBA> scratch(static_cast<size_t>(N + 1));
    GaussianBlurRow(reinterpret_cast<TRGBA*>(profile.data()), static_cast<Integer>(N), kernel, scratch.data(), 0,
                    static_cast<Integer>(N - 1), -1, -1);
  }

  const TRect TL = MakeRect(L - e, T - e, L + e, T + e);
  BlurBitmapArea(Bitmap, kernel, TL, inner);
  // Mirroring copies finished pixels, so the source corner must lie wholly in the bitmap; a
  // clipped one would lack pixels that the other corners show.
  const bool tlInside = TL.Left >= 0 && TL.Top >= 0 && TL.Right <= W - 1 && TL.Bottom <= H - 1;
  if (OneBorderRadius && tlInside) {
    MirrorRectVertical(Bitmap, TL, static_cast<Integer>(B - e - 1));
    MirrorRectHorizontal(Bitmap, TL, static_cast<Integer>(Rt - e - 1));
    // Makes the bottom-right corner out of the top-right one, so it must follow the horizontal
    // mirror that creates that corner.
    MirrorRectVertical(Bitmap, MakeRect(Rt - e, T - e, Rt + e, T + e), static_cast<Integer>(B - e - 1));
  } else {
    BlurBitmapArea(Bitmap, kernel, MakeRect(L - e, B - e, L + e, B + e), inner);
    BlurBitmapArea(Bitmap, kernel, MakeRect(Rt - e, T - e, Rt + e, T + e), inner);
    BlurBitmapArea(Bitmap, kernel, MakeRect(Rt - e, B - e, Rt + e, B + e), inner);
  }

  const std::span<const Cardinal> data(profile);
  auto I = [](Int64 v) { return static_cast<Integer>(v); };
  // Entries 0..4s - 1 form the left edge, with index 2s on column L. This copy must precede the
  // overwrite below, which starts at entry 4s - 1.
  CopyStripToRows(Bitmap, I(T + e + 1), I(B - e - 1), data, I(L - 2 * s), I(L + 2 * s - 1), 0);
  // The right and bottom edges take the cross-section of the blurred top-right corner.
  const Int64 row = T + e - 1, from = Rt - 2 * s - 1;
  if (row >= 0 && row < H && from > 0) {
    // Stops at the bitmap's right side. When the row or the start column is not visible, the
    // computed profile stays in use.
    const Int64 count = std::min<Int64>(4 * s, W - (Rt - 2 * s));
    if (count > 0)
      std::memcpy(profile.data() + 4 * s - 1, Bitmap.Row32(I(row)) + from, static_cast<size_t>(count) * 4);
  }
  CopyStripToRows(Bitmap, I(T + e), I(B - e - 1), data, I(Rt - 2 * s - 1), I(Rt + 2 * s - 1), I(4 * s - 1));
  FillRowsFromProfile(Bitmap, I(L + e), I(Rt - e), I(T - 2 * s), I(T + 2 * s), 0, data);
  // With s = 6, entries 23..47 go to rows B - 13..B + 11, so row B - 1 takes entry 35 = 6s - 1,
  // the last one that was filled with the colour.
  FillRowsFromProfile(Bitmap, I(L + e), I(Rt - e), I(B - 2 * s - 1), I(B + 2 * s - 1), I(4 * s - 1), data);
}

}  // namespace ht
