// Value types of the graphics layer: colours, points, rectangles and the 2-D transform. The graphics layer is the
// seam between the engine and cairo, pango, harfbuzz, fontconfig, FreeType and gdk-pixbuf; its headers use only
// these types and the standard library, so no library type reaches the engine.
//
// Coordinates follow the drawing interface the back-ends were written for: y grows downwards, angles are degrees
// clockwise from the positive x axis, rectangles of the drawing calls are (X, Y, Width, Height) in floats, pixel
// rectangles are (Left, Top, Right, Bottom) in integers with Right and Bottom outside.
#pragma once

#include <cstdint>

namespace ht::gfx {

// A glyph index that stands for "nothing to draw" (a character that shapes to no visible glyph).
inline constexpr uint16_t GfxNoGlyph = 0xFFFF;

// 0xAARRGGBB, not premultiplied (the colours callers give). Pixels in surfaces are premultiplied.
using TGfxColor = uint32_t;

constexpr uint8_t ColorAlpha(TGfxColor c) { return static_cast<uint8_t>(c >> 24); }
constexpr uint8_t ColorRed(TGfxColor c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t ColorGreen(TGfxColor c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t ColorBlue(TGfxColor c) { return static_cast<uint8_t>(c); }
// Each colour channel times alpha / 255, rounded to nearest (the rounding of the raster routines).
uint32_t PremultiplyColor(TGfxColor c);
// The inverse, rounded to nearest; a pixel of alpha 0 gives 0.
TGfxColor UnpremultiplyPixel(uint32_t p);

struct TGfxPointF {
  float X = 0, Y = 0;
};

struct TGfxRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
  float Right() const { return X + Width; }
  float Bottom() const { return Y + Height; }
};

struct TGfxRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

TGfxRect IntersectRect(const TGfxRect& A, const TGfxRect& B);  // empty (0, 0, 0, 0) when they do not meet

// x' = x * M11 + y * M21 + Dx, y' = x * M12 + y * M22 + Dy (the order of the six values of a GDI+ matrix).
struct TGfxMatrix {
  float M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

  static TGfxMatrix Translation(float dx, float dy) { return {1, 0, 0, 1, dx, dy}; }
  static TGfxMatrix Scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  bool IsIdentity() const { return M11 == 1 && M12 == 0 && M21 == 0 && M22 == 1 && Dx == 0 && Dy == 0; }
  // Every value finite and the determinant not 0 (cairo refuses others).
  bool IsInvertible() const;
  TGfxPointF Apply(TGfxPointF p) const;
  // This transform applied first, then Then.
  TGfxMatrix Append(const TGfxMatrix& Then) const;
  // The inverse; the identity for a matrix that has none.
  TGfxMatrix Inverted() const;
};

}  // namespace ht::gfx
