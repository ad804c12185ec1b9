/*
 * Keeps a stack of clip regions for a drawing surface. Saving pushes a copy of the current region,
 * intersecting narrows it, and restoring takes an earlier copy back and cuts the stack there, so
 * the same level cannot be restored twice.
 */
#include "platform/gfx/draw_target.h"

namespace ht::gfx {

HT_DEFINE_CLASS(TCanvas)

int TGfxDrawTarget::SaveDC() {
  FSaved.push_back(FClip);
  return static_cast<int>(FSaved.size());
}

bool TGfxDrawTarget::RestoreDC(int Level) {
  const int count = static_cast<int>(FSaved.size());
  // After three saves -1 becomes 3 + 1 - 1 = 3, the last one, and -4 becomes 0, which is refused.
  if (Level < 0) Level = count + 1 + Level;
  if (Level < 1 || Level > count) return false;
  FClip = std::move(FSaved[size_t(Level - 1)]);
  FSaved.resize(size_t(Level - 1));
  return true;
}

void TGfxDrawTarget::IntersectClipRects(const std::vector<TGfxRect>& Rects) {
  std::vector<TGfxRect> result;
  if (!FClip) {
    for (const TGfxRect& r : Rects)
      if (!r.IsEmpty()) result.push_back(r);
  } else {
    // The intersection of two unions is the union of the pairwise intersections.
    for (const TGfxRect& a : *FClip)
      for (const TGfxRect& b : Rects) {
        const TGfxRect r = IntersectRect(a, b);
        if (!r.IsEmpty()) result.push_back(r);
      }
  }
  FClip = std::move(result);
}

TCanvas::TCanvas(int32_t AWidth, int32_t AHeight) : FOwned(AWidth, AHeight), FTarget(&FOwned) {}

TCanvas::TCanvas(TGfxSurface* AExternal) : FTarget(AExternal) {}

}  // namespace ht::gfx
