/*
 * Manages one block of 32-bit pixels and keeps the surface, the drawing target and the raw buffer
 * pointer over it in step. SetSize is where the block is allocated: it builds the new block and
 * surface completely and only then replaces the old ones, so a refused size or failed allocation
 * leaves the bitmap as it was. Copying and drawing go through the surface and reach other canvases
 * by way of DrawTargetOf.
 */
#include "backends/gp_bitmap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/gfx/graphics.h"
#include "platform/gfx/recording.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(THtBitmapGP)

gfx::TGfxDrawTarget* DrawTargetOf(TObject* Canvas) {
  if (auto* c = Is<gfx::TCanvas>(Canvas) ? static_cast<gfx::TCanvas*>(Canvas) : nullptr) return &c->Handle();
  if (auto* r = Is<gfx::TGfxRecording>(Canvas) ? static_cast<gfx::TGfxRecording*>(Canvas) : nullptr)
    return &r->Handle();
  // A bitmap without pixels yields null here, although its Handle exists; a caller that wants to
  // accept such a bitmap has to take Handle itself.
  if (auto* b = Is<THtBitmapGP>(Canvas) ? static_cast<THtBitmapGP*>(Canvas) : nullptr)
    return b->Surface().Empty() ? nullptr : &b->Handle;
  return nullptr;
}

THtBitmapGP::THtBitmapGP(Integer AWidth, Integer AHeight, Boolean DIB) : THtBitmap(AWidth, AHeight, DIB) {
  VerticalInverted = 1;
  SetSize(AWidth, AHeight);
}

TObject* THtBitmapGP::GetCanvas() const { return const_cast<THtBitmapGP*>(this); }

void THtBitmapGP::SetSize(Integer NewWidth, Integer NewHeight) {
  if (NewWidth == FWidth && NewHeight == FHeight && FBitmap) return;
  std::unique_ptr<uint32_t[]> bitmap;
  gfx::TGfxSurface surface;
  // The product is taken in 64 bits, as 70000 * 70000 would overflow 32. The signs are tested
  // separately below because two negative sides give a positive product.
  if (Int64(NewWidth) * NewHeight != 0) {
    if (NewWidth < 0 || NewHeight < 0 || Int64(NewWidth) * NewHeight > gfx::TGfxSurface::MaxPixels)
      throw EOSError("Invalid bitmap size");
    const size_t n = size_t(NewWidth) * size_t(NewHeight);
    bitmap.reset(new (std::nothrow) uint32_t[n]);
    if (!bitmap) throw EOSError("Not enough memory for a bitmap");
    // Zeroed pixels are fully transparent, so whatever a larger size adds starts out invisible.
    std::memset(bitmap.get(), 0, n * 4);
    // Bottom-up: the last row in memory is the top of the picture.
    surface = gfx::TGfxSurface::Wrap(reinterpret_cast<uint8_t*>(bitmap.get() + size_t(NewHeight - 1) * NewWidth),
                                     NewWidth, NewHeight, -ptrdiff_t(NewWidth) * 4);
    // This has to happen before the moves below, because FSurface still addresses the old block,
    // which is freed there.
    if (FBitmap) {
      const Integer w = std::min(FWidth, NewWidth);
      if (VerticalInverted >= 0) {
        // Going from 100 by 50 to 80 by 60 copies the 80 by 50 pixels both sizes share.
        surface.CopyFrom(FSurface, {0, 0, w, std::min(FHeight, NewHeight)}, 0, 0);
      } else {
        const Integer y = std::min(NewHeight - FHeight, 0);
        surface.CopyFrom(FSurface, {0, 0, w, std::max(FHeight, NewHeight)}, 0, y);
      }
    }
  }
  FBitmap = std::move(bitmap);
  FSurface = std::move(surface);
  // Buffer is the start of the block, the bottom row, while the surface starts at the last row: in
  // a 4 by 3 bitmap that is pixel 8, with a stride of -16 bytes.
  Buffer = reinterpret_cast<uint8_t*>(FBitmap.get());
  // The target refers to the member FSurface, not to the pixels themselves. Assigning a new one
  // also discards the clip and saved states of the old.
  Handle = gfx::TGfxDrawTarget(FBitmap ? &FSurface : nullptr);
  FWidth = NewWidth;
  FHeight = NewHeight;
}

void THtBitmapGP::FillRect(const TRect& R, Cardinal Color) {
  FSurface.Fill({R.Left, R.Top, R.Right, R.Bottom}, Color);
}

void THtBitmapGP::CopyFromCanvas(TObject* Canvas, const TRect& R) {
  gfx::TGfxDrawTarget* source = DrawTargetOf(Canvas);
  // Unlike DrawOnCanvas, an object without a drawing target is no error here: the bitmap just
  // keeps its pixels.
  if (!source || !source->Surface() || FSurface.Empty()) return;
  FSurface.CopyFrom(*source->Surface(), {R.Left, R.Top, R.Right, R.Bottom}, 0, 0);
}

void THtBitmapGP::DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, Boolean DoAlphaBlend) {
  gfx::TGfxDrawTarget* target = DrawTargetOf(Canvas);
  if (!target) throw EInvalidCast("Invalid class typecast");
  if (FSurface.Empty() || !target->Surface() || target->Surface() == &FSurface) return;
  gfx::TGfxGraphics g(*target);
  const gfx::TGfxRectF src{0, 0, float(FWidth), float(FHeight)};
  // The size is rounded from the difference of the edges, not from the rounded edges: 0.4 to 10.6
  // gives left 0 and width 10, not 11.
  const float left = float(Round(R.Left)), top = float(Round(R.Top));
  if (DoAlphaBlend) {
    if (Alpha == 0) return;
    g.SetInterpolationMode(gfx::gimBilinear);
    g.DrawImage(FSurface, {left, top, float(Round(R.Right - R.Left)), float(Round(R.Bottom - R.Top))}, src,
                Alpha / 255.0f);
  } else {
    // The pixels as they are, replacing what lies under them.
    g.SetCompositingMode(gfx::gcmSourceCopy);
    // The destination has the bitmap's own size, so each pixel maps to exactly one and no
    // interpolation is wanted.
    g.SetInterpolationMode(gfx::gimNearestNeighbor);
    g.DrawImage(FSurface, {left, top, float(FWidth), float(FHeight)}, src);
  }
}

}  // namespace ht
