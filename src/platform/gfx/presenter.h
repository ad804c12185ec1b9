// TGfxPresenter: a window's pictures in place of a swap chain. The back buffer is what a frame is drawn into; the
// window picture is what the window shows, kept between frames. A full present shows the back buffer; a partial
// present moves the scroll rectangle's previous content by the scroll offset and then takes only the dirty
// rectangles from the back buffer, as a flip-model swap chain presents. Either way the back buffer then holds
// the picture shown, so the next frame draws over the last one.
//
// The presenter itself is headless: a window (or a test) reads WindowPicture after each present, OnPresent tells
// it when.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/surface.h"

namespace ht::gfx {

struct TGfxPresentParameters {
  std::vector<TGfxRect> DirtyRects;
  std::optional<TGfxRect> ScrollRect;
  int32_t ScrollX = 0, ScrollY = 0;
};

class TGfxPresenter {
 public:
  // Legacy: the swap chain of the older kind, which presents whole frames only.
  TGfxPresenter(uintptr_t AWindow, int32_t AWidth, int32_t AHeight, bool ALegacy);

  uintptr_t Window() const { return FWindow; }
  bool Legacy() const { return FLegacy; }
  int32_t Width() const { return FBack.Width(); }
  int32_t Height() const { return FBack.Height(); }
  TGfxSurface& BackBuffer() { return FBack; }
  const TGfxSurface& WindowPicture() const { return FWindowPicture; }

  // New buffers of the size; the window picture keeps what fits of its content at the top left.
  void ResizeBuffers(int32_t AWidth, int32_t AHeight);
  // The whole back buffer becomes the window's picture.
  void Present();
  // With no dirty rectangle and no scroll a full present; otherwise a partial one. Rectangles are clipped to the
  // window; a legacy presenter presents whole frames whatever it is given.
  void Present1(const TGfxPresentParameters& P);

  // Called after every present with what was presented (null parameters: a full present).
  std::function<void(const TGfxPresentParameters*)> OnPresent;
  int32_t PresentCount() const { return FPresentCount; }

 private:
  uintptr_t FWindow;
  bool FLegacy;
  TGfxSurface FBack;
  TGfxSurface FWindowPicture;
  int32_t FPresentCount = 0;
};

}  // namespace ht::gfx
