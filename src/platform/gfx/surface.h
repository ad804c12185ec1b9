// Premultiplied 32-bit pixel surfaces: the memory that every drawing target, back buffer and decoded picture
// frame of the graphics layer lives in.
//
// A pixel is a native-endian uint32_t 0xAARRGGBB with premultiplied colour (bytes B, G, R, A in memory), the
// layout of a cairo ARGB32 image surface, so cairo draws on a surface without copying. Rows are addressed from the
// top (Row(0) is the top row); the stride is signed, so a surface can wrap bottom-up memory (first row in memory =
// bottom row) with a negative stride. A surface either owns its memory or wraps the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

class TGfxSurface {
 public:
  // Surfaces of more pixels than this are refused (EGfxError), whatever memory the machine has.
  static constexpr int64_t MaxPixels = int64_t(1) << 28;

  TGfxSurface() = default;  // 0 x 0, no memory
  // Owned, zero-filled (transparent), top-down, stride Width * 4. A side of 0 gives a surface without memory;
  // a negative side or more than MaxPixels raises EGfxError.
  TGfxSurface(int32_t AWidth, int32_t AHeight);
  // Wraps memory the caller keeps alive: TopRow is the first pixel of the top row; Stride the signed distance in
  // bytes from one row to the next one down (at least Width * 4 in magnitude, a multiple of 4).
  static TGfxSurface Wrap(uint8_t* TopRow, int32_t AWidth, int32_t AHeight, ptrdiff_t AStride);

  TGfxSurface(TGfxSurface&& Other) noexcept;
  TGfxSurface& operator=(TGfxSurface&& Other) noexcept;
  TGfxSurface(const TGfxSurface&) = delete;
  TGfxSurface& operator=(const TGfxSurface&) = delete;
  ~TGfxSurface();

  // An owned, top-down copy of the pixels.
  TGfxSurface Clone() const;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  ptrdiff_t Stride() const { return FStride; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  TGfxRect Bounds() const { return {0, 0, FWidth, FHeight}; }
  uint8_t* TopRow() const { return FTop; }
  uint32_t* Row(int32_t y) const { return reinterpret_cast<uint32_t*>(FTop + FStride * y); }
  uint32_t Pixel(int32_t x, int32_t y) const { return Row(y)[x]; }
  void SetPixel(int32_t x, int32_t y, uint32_t Premultiplied) { Row(y)[x] = Premultiplied; }

  // Fills R (clipped to the surface) with the colour, premultiplied; every pixel is replaced.
  void Fill(const TGfxRect& R, TGfxColor Color);
  void Clear() { Fill(Bounds(), 0); }
  // Copies SrcRect of Src so that its top-left lands on (DestX, DestY), clipped to both surfaces; pixels are
  // replaced. Src may be this surface (an overlap-safe move, as a scroll needs) or one over the same memory.
  void CopyFrom(const TGfxSurface& Src, const TGfxRect& SrcRect, int32_t DestX, int32_t DestY);
  // Moves the whole picture by (dx, dy); what is uncovered keeps its old pixels.
  void Scroll(int32_t dx, int32_t dy) { CopyFrom(*this, Bounds(), dx, dy); }
  // Source-over composition of SrcRect of Src into DestRect, scaled bilinearly when the sizes differ. Each source
  // pixel is taken at ConstantAlpha / 255; without PerPixelAlpha the source counts as opaque. Src must not be
  // this surface.
  void AlphaBlend(const TGfxSurface& Src, const TGfxRect& SrcRect, const TGfxRect& DestRect, uint8_t ConstantAlpha,
                  bool PerPixelAlpha);
  // Replaces DestRect (clipped to this surface) with SrcRect of Src scaled bilinearly (edges repeat the border
  // pixels). Src must not be this surface.
  void StretchFrom(const TGfxSurface& Src, const TGfxRect& SrcRect, const TGfxRect& DestRect);
  // Mirrors the rows (top becomes bottom) in place.
  void FlipVertical();

  // The picture as PNG bytes (straight alpha, 8 bits per channel). Raises EGfxError when encoding fails.
  std::string EncodePNG() const;
  // Writes EncodePNG to a file; raises EGfxError with the reason when the file cannot be written.
  void SavePNG(const std::string& FileName) const;

 private:
  std::unique_ptr<uint32_t[]> FOwned;
  uint8_t* FTop = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  ptrdiff_t FStride = 0;
};

}  // namespace ht::gfx
