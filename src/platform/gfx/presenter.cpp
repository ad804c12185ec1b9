/*
 * Keeps two surfaces of one size, a back buffer to draw into and the picture shown, and copies
 * between them with every rectangle clipped first. Both kinds of present count themselves and then
 * call OnPresent, so the callback already sees the finished picture and the new count.
 */
#include "platform/gfx/presenter.h"

#include <algorithm>

namespace ht::gfx {

TGfxPresenter::TGfxPresenter(uintptr_t AWindow, int32_t AWidth, int32_t AHeight, bool ALegacy)
    : FWindow(AWindow),
      FLegacy(ALegacy),
      FBack(std::max(0, AWidth), std::max(0, AHeight)),
      FWindowPicture(std::max(0, AWidth), std::max(0, AHeight)) {}

void TGfxPresenter::ResizeBuffers(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth == FBack.Width() && AHeight == FBack.Height()) return;
  // The old picture is copied before it is replaced; the back buffer's content is dropped, and an
  // unchanged size returns above with both kept.
  TGfxSurface picture(AWidth, AHeight);
  picture.CopyFrom(FWindowPicture, FWindowPicture.Bounds(), 0, 0);
  FWindowPicture = std::move(picture);
  FBack = TGfxSurface(AWidth, AHeight);
}

void TGfxPresenter::Present() {
  FWindowPicture.CopyFrom(FBack, FBack.Bounds(), 0, 0);
  ++FPresentCount;
  if (OnPresent) OnPresent(nullptr);
}

void TGfxPresenter::Present1(const TGfxPresentParameters& P) {
  if (FLegacy || (P.DirtyRects.empty() && !P.ScrollRect)) {
    FWindowPicture.CopyFrom(FBack, FBack.Bounds(), 0, 0);
  } else {
    const TGfxRect bounds = FWindowPicture.Bounds();
    if (P.ScrollRect) {
      // The scroll rectangle is the destination: its content is what lay at the rectangle less the offset.
      const TGfxRect dest = IntersectRect(*P.ScrollRect, bounds);
      // In a window 100 high, scrolling rows 0 to 100 by -20 gives source rows 20 to 120, clipped
      // to 20 to 100 and copied to row 0. The bottom 20 rows stay stale unless a dirty rectangle
      // covers them.
      const TGfxRect src{dest.Left - P.ScrollX, dest.Top - P.ScrollY, dest.Right - P.ScrollX, dest.Bottom - P.ScrollY};
      const TGfxRect from = IntersectRect(src, bounds);
      if (!from.IsEmpty()) FWindowPicture.CopyFrom(FWindowPicture, from, from.Left + P.ScrollX, from.Top + P.ScrollY);
    }
    for (const TGfxRect& r : P.DirtyRects) {
      const TGfxRect d = IntersectRect(r, bounds);
      if (!d.IsEmpty()) FWindowPicture.CopyFrom(FBack, d, d.Left, d.Top);
    }
    // The next frame starts from the picture shown.
    FBack.CopyFrom(FWindowPicture, bounds, 0, 0);
  }
  ++FPresentCount;
  if (OnPresent) OnPresent(P.DirtyRects.empty() && !P.ScrollRect ? nullptr : &P);
}

}  // namespace ht::gfx
