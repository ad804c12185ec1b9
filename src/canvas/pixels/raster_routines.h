// Raster routines on 32-bit bitmaps: platform colours to ARGB, solid fills with premultiplied alpha, alpha stamping,
// a two-pass Gaussian blur of a bitmap area, and the box-shadow blur that blurs only the corners of a rectangle and
// builds its straight edges from one blurred profile. Rows are TBitmap32 rows, 0 at the top; every routine clips to
// the bitmap, and the ones that write pixels refuse bitmaps of another depth with EInvalidGraphicOperation.
#pragma once

#include <memory>
#include <span>

#include "base/graphics_routines.h"
#include "canvas/pixels/bitmap32.h"

namespace ht {

// A in bits 24..31, the low byte of R in 16..23, of G in 8..15, of B in 0..7.
Cardinal MakeARGB(Cardinal A, Cardinal R, Cardinal G, Cardinal B);
// A platform colour 0x00BBGGRR as opaque ARGB (no system colour lookup).
Cardinal RGBToARGB(Integer Color);

// The themed colour conversion of the user-interface library: the style's colour (0x00BBGGRR) for a platform
// colour, or 0x1FFFFFFF when the style has none. Unset (no theme layer, or the system style active) means visual
// styles are not enabled. Set during start-up, read without a lock.
using TStyleColorProc = Integer (*)(Integer Color);
void SetStyleColorProc(TStyleColorProc Proc);
// A control colour as opaque ARGB: system colours (negative) resolved through the run-time layer's table, then the
// style's own colour when visual styles are enabled and it has one. Control is not used.
Cardinal ColorToARGB(const TObject* Control, Integer Color);

// Each colour channel times alpha / 255 (MulDiv, halves away from zero); alpha kept.
Cardinal PremultiplyARGB(Cardinal Color);

// Fills R (right and bottom exclusive, clipped) with the premultiplied Color. This form takes the platform's
// bottom-up memory: Pixels is its start, which holds the bottom row, and rows are Width pixels apart.
void FillPixelsRect32(Cardinal* Pixels, Integer Width, Integer Height, const TRect& R, Cardinal Color);
// The same over any rows: FirstRow is row 0 (the top) and Stride the signed byte distance to the next row down.
void FillPixelsRect32(void* FirstRow, Integer Width, Integer Height, Integer Stride, const TRect& R, Cardinal Color);
void FillBitmapRect32(TBitmap32& Bitmap, const TRect& R, Cardinal Color);
// A new device-independent 32-bit bitmap; the size is set only where positive; a Color other than 0 fills it.
std::unique_ptr<TBitmap32> Create32BitBitmap(Integer Width, Integer Height, Cardinal Color);

// Every pixel's alpha byte := Alpha, colour bytes unchanged.
void SetBitmapAlpha(TBitmap32& Bitmap, Byte Alpha);
// The same, except for pixels whose low 24 bits equal Key, which keep their alpha.
void SetBitmapAlphaExcept(TBitmap32& Bitmap, Byte Alpha, Cardinal Key);

// Two-pass Gaussian blur of R (right and bottom inclusive), rows then columns, each with GaussianBlurRow over the
// whole line. Rows skip the columns Exclude.Left..Exclude.Right (as GaussianBlurRow skips), and only columns left
// or right of that range are blurred, skipping the rows Exclude.Top..Exclude.Bottom. Exclude (-1, -1, -1, -1)
// excludes nothing. Lines whose pixels are all equal are left alone.
void BlurBitmapArea(TBitmap32& Bitmap, const TGaussianKernel& Kernel, const TRect& R, const TRect& Exclude);
inline constexpr TRect NoBlurExclusion{-1, -1, -1, -1};

// The box shadow of R (right and bottom exclusive), whose shape is already filled in the bitmap with Color, blurred
// by Blur: the corners blurred (one of them mirrored three times when OneBorderRadius), the edges filled from one
// blurred profile, the interior untouched. Blur below 0.1 does nothing; it is held below 1000 (the kernel's
// limit), BorderRadius to 0..32768. Raises Exception "Blur only works for 32-bit bitmaps" for any bitmap other
// than a device-independent 32-bit one, before touching a pixel.
void BlurBitmapRect(TBitmap32& Bitmap, const TRect& R, Single Blur, Cardinal Color, Integer BorderRadius,
                    Boolean OneBorderRadius);

// Helpers of BlurBitmapRect, each clipped to the bitmap and to Data.
// Data[Offset ..] into columns Left..Right (inclusive) of rows Top..Bottom (inclusive); column c takes
// Data[Offset + c - Left].
void CopyStripToRows(TBitmap32& Bitmap, Integer Top, Integer Bottom, std::span<const Cardinal> Data, Integer Left,
                     Integer Right, Integer Offset);
// Columns Left..Right (inclusive) of row y in Top..Bottom (inclusive) := Data[Offset + y - Top].
void FillRowsFromProfile(TBitmap32& Bitmap, Integer Left, Integer Right, Integer Top, Integer Bottom, Integer Offset,
                         std::span<const Cardinal> Data);
// Row TargetRow + j := row R.Bottom - 1 - j over columns R.Left .. min(R.Right, Width - 1) - 1, for j from 0 while
// TargetRow + j <= min(TargetRow + R height - 1, Height - 1).
void MirrorRectVertical(TBitmap32& Bitmap, const TRect& R, Integer TargetRow);
// In rows R.Top .. R.Bottom - 1, column TargetCol + k := column R.Right - 1 - k, for k from 0 to
// min(TargetCol + R width - 1, Width - 1) - TargetCol.
void MirrorRectHorizontal(TBitmap32& Bitmap, const TRect& R, Integer TargetCol);

}  // namespace ht
