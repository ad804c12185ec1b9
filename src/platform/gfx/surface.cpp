/*
 * Allocates or wraps blocks of 32-bit premultiplied pixels and fills, copies, blends, scales,
 * flips and PNG-encodes them, beside some colour, rectangle and matrix arithmetic. Plain pixel
 * work goes through Row, which steps from FTop by the signed FStride, so the same loops serve
 * top-down and bottom-up memory. Blending and scaling share Compose, which lays cairo surfaces
 * over the very same pixels instead of copying them across. Sizes are checked before memory is
 * allocated or adopted, and failures found there or in PNG output are raised as EGfxError.
 */
#include "platform/gfx/surface.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "platform/gfx/cairo_bridge.h"
#include "platform/gfx/gfx_errors.h"

namespace ht::gfx {

namespace {

// x * a / 255 rounded to nearest, halves away from zero (the rounding of a 32-bit multiply-divide).
inline uint32_t MulDiv255(uint32_t x, uint32_t a) { return (x * a * 2 + 255) / 510; }

// Takes 64-bit sides so that the product of two int32_t values cannot overflow. The limit itself
// is allowed: 16384 x 16384 is exactly 2^28 and passes, 16385 x 16384 is refused.
void CheckSize(int64_t w, int64_t h) {
  if (w < 0 || h < 0) throw EGfxError("Invalid surface size");
  if (w * h > TGfxSurface::MaxPixels) throw EGfxError("Surface too large");
}

}  // namespace

// Half-transparent red 0x80FF0000 has a = 128; its red becomes (255 * 128 * 2 + 255) / 510 = 128,
// giving 0x80800000. With alpha 0 every channel rounds to 0.
uint32_t PremultiplyColor(TGfxColor c) {
  const uint32_t a = ColorAlpha(c);
  if (a == 255) return c;
  return (a << 24) | (MulDiv255(ColorRed(c), a) << 16) | (MulDiv255(ColorGreen(c), a) << 8) |
         MulDiv255(ColorBlue(c), a);
}

// Undoes PremultiplyColor as far as 8 bits allow: 0x80800000 gives (128 * 255 + 64) / 128 = 255
// for red, so 0x80FF0000 again. At low alpha little is left to recover; with a = 1 a channel can
// only come back as 0 or 255.
TGfxColor UnpremultiplyPixel(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  // Must come before the division by a.
  if (a == 0) return 0;
  // A channel above its alpha is not valid premultiplied data; without the cap its result would
  // spill into the neighbouring channel.
  auto ch = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
  return (a << 24) | (ch((p >> 16) & 0xFF) << 16) | (ch((p >> 8) & 0xFF) << 8) | ch(p & 0xFF);
}

TGfxRect IntersectRect(const TGfxRect& A, const TGfxRect& B) {
  TGfxRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
             std::min(A.Bottom, B.Bottom)};
  // Disjoint inputs leave edges in reverse order here; returning a default rectangle keeps such
  // edges away from callers.
  if (R.IsEmpty()) return {};
  return R;
}

bool TGfxMatrix::IsInvertible() const {
  for (float v : {M11, M12, M21, M22, Dx, Dy})
    if (!std::isfinite(v)) return false;
  // A product of two floats is exact in double, so neither product overflows or vanishes. Only a
  // determinant of exactly 0 is refused; a nearly singular matrix still passes.
  const double det = double(M11) * M22 - double(M12) * M21;
  return det != 0 && std::isfinite(det);
}

// Treats the point as a row vector multiplied from the left, so M21 carries Y into X and M12
// carries X into Y.
TGfxPointF TGfxMatrix::Apply(TGfxPointF p) const {
  return {static_cast<float>(double(p.X) * M11 + double(p.Y) * M21 + Dx),
          static_cast<float>(double(p.X) * M12 + double(p.Y) * M22 + Dy)};
}

// The result applies this matrix first and T second. Scaling by 2 and appending a move by 10 takes
// x = 3 to 16; the move with the scaling appended takes it to 26.
TGfxMatrix TGfxMatrix::Append(const TGfxMatrix& T) const {
  return {static_cast<float>(double(M11) * T.M11 + double(M12) * T.M21),
          static_cast<float>(double(M11) * T.M12 + double(M12) * T.M22),
          static_cast<float>(double(M21) * T.M11 + double(M22) * T.M21),
          static_cast<float>(double(M21) * T.M12 + double(M22) * T.M22),
          static_cast<float>(double(Dx) * T.M11 + double(Dy) * T.M21 + T.Dx),
          static_cast<float>(double(Dx) * T.M12 + double(Dy) * T.M22 + T.Dy)};
}

TGfxMatrix TGfxMatrix::Inverted() const {
  // The default matrix returned here does not tell the caller about the failure; IsInvertible
  // does.
  if (!IsInvertible()) return {};
  const double det = double(M11) * M22 - double(M12) * M21;
  const double a = M22 / det, b = -M12 / det, c = -M21 / det, d = M11 / det;
  // The translation is the old one sent through the inverted linear part and negated. For scale 2
  // and Dx 10, a is 0.5 and the new Dx is -5, so 16 maps back to 3.
  return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d),
          static_cast<float>(-(Dx * a + Dy * c)), static_cast<float>(-(Dx * b + Dy * d))};
}

TGfxSurface::TGfxSurface(int32_t AWidth, int32_t AHeight) {
  CheckSize(AWidth, AHeight);
  FWidth = AWidth;
  FHeight = AHeight;
  // With a side of 0 the other side is still remembered, while FTop stays null and FStride 0, so
  // Row has nothing to address.
  if (Empty()) {
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    return;
  }
  const size_t n = size_t(AWidth) * size_t(AHeight);
  // The nothrow form turns a failed allocation into EGfxError instead of std::bad_alloc.
  FOwned.reset(new (std::nothrow) uint32_t[n]);
  if (!FOwned) throw EGfxError("Out of memory for a surface");
  std::memset(FOwned.get(), 0, n * 4);
  FTop = reinterpret_cast<uint8_t*>(FOwned.get());
  FStride = ptrdiff_t(AWidth) * 4;
}

TGfxSurface TGfxSurface::Wrap(uint8_t* TopRow, int32_t AWidth, int32_t AHeight, ptrdiff_t AStride) {
  CheckSize(AWidth, AHeight);
  TGfxSurface s;
  s.FWidth = AWidth;
  s.FHeight = AHeight;
  // Returns before the memory checks, so an empty surface may be wrapped with a null TopRow and
  // any stride.
  if (s.Empty()) return s;
  // A width of 10 needs a stride of at least 40 or at most -40; 42 fails as it would misalign the
  // pixels. FOwned stays empty, so the destructor frees nothing.
  if (!TopRow || AStride % 4 != 0 || (AStride < 0 ? -AStride : AStride) < ptrdiff_t(AWidth) * 4)
    throw EGfxError("Invalid surface memory");
  s.FTop = TopRow;
  s.FStride = AStride;
  return s;
}

TGfxSurface::TGfxSurface(TGfxSurface&& O) noexcept
    : FOwned(std::move(O.FOwned)), FTop(O.FTop), FWidth(O.FWidth), FHeight(O.FHeight), FStride(O.FStride) {
  // The source becomes 0 x 0, or it would go on pointing at pixels that now belong to this
  // surface.
  O.FTop = nullptr;
  O.FWidth = O.FHeight = 0;
  O.FStride = 0;
}

TGfxSurface& TGfxSurface::operator=(TGfxSurface&& O) noexcept {
  // Without this test a self-move would wipe the surface's own fields.
  if (this != &O) {
    // Frees the pixels this surface owned before, so anything wrapped around them must be gone by
    // now.
    FOwned = std::move(O.FOwned);
    FTop = O.FTop;
    FWidth = O.FWidth;
    FHeight = O.FHeight;
    FStride = O.FStride;
    O.FTop = nullptr;
    O.FWidth = O.FHeight = 0;
    O.FStride = 0;
  }
  return *this;
}

TGfxSurface::~TGfxSurface() = default;

TGfxSurface TGfxSurface::Clone() const {
  TGfxSurface c(FWidth, FHeight);
  // Goes row by row because the source's stride may be negative or wider than Width * 4; padding
  // is left behind.
  for (int32_t y = 0; y < FHeight; ++y) std::memcpy(c.Row(y), Row(y), size_t(FWidth) * 4);
  return c;
}

void TGfxSurface::Fill(const TGfxRect& R, TGfxColor Color) {
  // Clipping first keeps the row pointers below inside the surface.
  const TGfxRect r = IntersectRect(R, Bounds());
  if (r.IsEmpty()) return;
  const uint32_t v = PremultiplyColor(Color);
  for (int32_t y = r.Top; y < r.Bottom; ++y) std::fill(Row(y) + r.Left, Row(y) + r.Right, v);
}

void TGfxSurface::CopyFrom(const TGfxSurface& Src, const TGfxRect& SrcRect, int32_t DestX, int32_t DestY) {
  // Clip the source to its surface, then the destination to this one, moving the other side along.
  TGfxRect s = IntersectRect(SrcRect, Src.Bounds());
  if (s.IsEmpty()) return;
  // Whatever the clip cut off the left or top moves the destination too: SrcRect.Left = -5 with
  // DestX = 10 starts reading at 0 and writing at 15.
  int64_t dx = int64_t(DestX) + (s.Left - SrcRect.Left), dy = int64_t(DestY) + (s.Top - SrcRect.Top);
  // A destination of -3 skips 3 source columns and starts at 0.
  if (dx < 0) { s.Left -= static_cast<int32_t>(dx); dx = 0; }
  if (dy < 0) { s.Top -= static_cast<int32_t>(dy); dy = 0; }
  // With FWidth = 100 and dx = 90, a 30-pixel piece is cut to 10. A start at or past the right
  // edge leaves s empty, which the test below catches.
  if (dx + s.Width() > FWidth) s.Right = static_cast<int32_t>(s.Left + (FWidth - dx));
  if (dy + s.Height() > FHeight) s.Bottom = static_cast<int32_t>(s.Top + (FHeight - dy));
  if (s.IsEmpty()) return;
  const size_t bytes = size_t(s.Width()) * 4;
  const int32_t rows = s.Height();
  // Rows may overlap when both surfaces share memory: copy in the direction that reads each row before it is
  // overwritten, and move within a row with memmove.
  const uint8_t* firstSrc = reinterpret_cast<const uint8_t*>(Src.Row(s.Top) + s.Left);
  uint8_t* firstDst = reinterpret_cast<uint8_t*>(Row(static_cast<int32_t>(dy)) + dx);
  // With a positive stride, a destination at a higher address lies lower in the picture, so the
  // last row must go first; a negative stride reverses that. Scrolling down by one row from the
  // top would otherwise smear row 0 over everything.
  const bool backwards = (firstDst > firstSrc) == (FStride > 0);
  if (backwards) {
    for (int32_t i = rows - 1; i >= 0; --i)
      std::memmove(Row(static_cast<int32_t>(dy) + i) + dx, Src.Row(s.Top + i) + s.Left, bytes);
  } else {
    for (int32_t i = 0; i < rows; ++i)
      std::memmove(Row(static_cast<int32_t>(dy) + i) + dx, Src.Row(s.Top + i) + s.Left, bytes);
  }
}

namespace {

// Paints SrcRect of Src into DestRect of Dst through cairo, with the given operator.
void Compose(const TGfxSurface& Dst, const TGfxSurface& Src, const TGfxRect& SrcRect, const TGfxRect& DestRect,
             double Alpha, bool IgnoreSourceAlpha, cairo_operator_t Op) {
  if (Dst.Empty() || Src.Empty() || SrcRect.IsEmpty() || DestRect.IsEmpty()) return;
  detail::TCairoSurfacePtr target = detail::WrapSurface(Dst);
  // RGB24 has the same pixel layout but makes cairo ignore the top byte, so pixels with a stale or
  // zero alpha still count as opaque.
  detail::TCairoSurfacePtr source =
      IgnoreSourceAlpha
          ? detail::TCairoSurfacePtr(cairo_image_surface_create_for_data(Src.TopRow(), CAIRO_FORMAT_RGB24,
                                                                         Src.Width(), Src.Height(),
                                                                         static_cast<int>(Src.Stride())))
          : detail::WrapSurface(Src);
  detail::TCairoPtr cr(cairo_create(target.get()));
  cairo_set_operator(cr.get(), Op);
  cairo_rectangle(cr.get(), DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height());
  // cairo_paint covers the whole clip region, so this clip is what confines the drawing to
  // DestRect.
  cairo_clip(cr.get());
  detail::TCairoPatternPtr pattern(cairo_pattern_create_for_surface(source.get()));
  // Pattern space is source pixels; user space is destination pixels.
  const double sx = double(SrcRect.Width()) / DestRect.Width(), sy = double(SrcRect.Height()) / DestRect.Height();
  cairo_matrix_t m;
  cairo_matrix_init(&m, sx, 0, 0, sy, SrcRect.Left - DestRect.Left * sx, SrcRect.Top - DestRect.Top * sy);
  cairo_pattern_set_matrix(pattern.get(), &m);
  const bool scaled = SrcRect.Width() != DestRect.Width() || SrcRect.Height() != DestRect.Height();
  // At equal sizes NEAREST carries the pixels over unchanged.
  cairo_pattern_set_filter(pattern.get(), scaled ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  // Without padding, bilinear samples at the border would mix in transparent black.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  // Pixels beyond SrcRect must not bleed in: clip the source to SrcRect through a sub-surface when it is smaller.
  detail::TCairoSurfacePtr sub;
  if (SrcRect.Left != 0 || SrcRect.Top != 0 || SrcRect.Right != Src.Width() || SrcRect.Bottom != Src.Height()) {
    const TGfxRect inside = IntersectRect(SrcRect, Src.Bounds());
    if (inside.IsEmpty()) return;
    sub.reset(cairo_surface_create_for_rectangle(source.get(), inside.Left, inside.Top, inside.Width(),
                                                 inside.Height()));
    pattern.reset(cairo_pattern_create_for_surface(sub.get()));
    // The sub-surface counts from inside's corner, so that corner is subtracted. The matrix,
    // filter and extend belong to a pattern, hence setting them again on the new one.
    cairo_matrix_init(&m, sx, 0, 0, sy, SrcRect.Left - inside.Left - DestRect.Left * sx,
                      SrcRect.Top - inside.Top - DestRect.Top * sy);
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_filter(pattern.get(), scaled ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  }
  cairo_set_source(cr.get(), pattern.get());
  if (Alpha >= 1.0)
    cairo_paint(cr.get());
  else
    cairo_paint_with_alpha(cr.get(), Alpha);
  // Finishes cairo's pending drawing before the pixels are read directly through Row.
  cairo_surface_flush(target.get());
}

}  // namespace

void TGfxSurface::AlphaBlend(const TGfxSurface& Src, const TGfxRect& SrcRect, const TGfxRect& DestRect,
                             uint8_t ConstantAlpha, bool PerPixelAlpha) {
  if (ConstantAlpha == 0) return;
  Compose(*this, Src, SrcRect, DestRect, ConstantAlpha / 255.0, !PerPixelAlpha, CAIRO_OPERATOR_OVER);
}

void TGfxSurface::StretchFrom(const TGfxSurface& Src, const TGfxRect& SrcRect, const TGfxRect& DestRect) {
  // The SOURCE operator replaces alpha as well, so transparent source pixels erase what was there.
  Compose(*this, Src, SrcRect, DestRect, 1.0, false, CAIRO_OPERATOR_SOURCE);
}

void TGfxSurface::FlipVertical() {
  std::vector<uint32_t> tmp(size_t(std::max(FWidth, 0)));
  // The two indices meet in the middle: a height of 5 swaps 0 with 4 and 1 with 3, and row 2
  // stays.
  for (int32_t top = 0, bottom = FHeight - 1; top < bottom; ++top, --bottom) {
    std::memcpy(tmp.data(), Row(top), tmp.size() * 4);
    std::memcpy(Row(top), Row(bottom), tmp.size() * 4);
    std::memcpy(Row(bottom), tmp.data(), tmp.size() * 4);
  }
}

namespace {
// Called from cairo's C code, which an exception must not cross; the error status makes the write
// fail, and EncodePNG then raises.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}
}  // namespace

std::string TGfxSurface::EncodePNG() const {
  if (Empty()) throw EGfxError("Cannot write an empty picture as PNG");
  detail::TCairoSurfacePtr s = detail::WrapSurface(*this);
  std::string out;
  if (cairo_surface_write_to_png_stream(s.get(), AppendToString, &out) != CAIRO_STATUS_SUCCESS)
    throw EGfxError("PNG encoding failed");
  return out;
}

void TGfxSurface::SavePNG(const std::string& FileName) const {
  // Encoding comes before the file is opened, so a failed encoding does not truncate an existing
  // file.
  const std::string bytes = EncodePNG();
  std::ofstream f(FileName, std::ios::binary | std::ios::trunc);
  // Flushing inside the test brings out errors that buffered writing would otherwise hide until
  // the file closes.
  if (!f || !f.write(bytes.data(), std::streamsize(bytes.size())) || !f.flush())
    throw EGfxError("Cannot write " + FileName);
}

namespace detail {
// The cairo surface only borrows the pixels, so S's memory must outlive it.
TCairoSurfacePtr WrapSurface(const TGfxSurface& S) {
  if (S.Empty()) return nullptr;
  return TCairoSurfacePtr(cairo_image_surface_create_for_data(S.TopRow(), CAIRO_FORMAT_ARGB32, S.Width(),
                                                              S.Height(), static_cast<int>(S.Stride())));
}
}  // namespace detail

}  // namespace ht::gfx
