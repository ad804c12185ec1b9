// TGfxRecording: a page's drawing kept as drawing commands (a cairo recording surface) instead of pixels, so that
// it can be replayed at any resolution: on screen as a picture, into a print job or into a PDF. A draw target made
// on it (Handle) is what scenes draw the page through.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/draw_target.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/object.h"

namespace ht::gfx {

class TGfxRecording : public TObject {
  HT_DECLARE_CLASS(TGfxRecording, TObject)

 public:
  // Records what falls inside AWidth x AHeight units (a negative side counts as 0). Raises EGfxError when cairo
  // cannot make the surface.
  TGfxRecording(int32_t AWidth, int32_t AHeight);
  ~TGfxRecording() override;
  TGfxRecording(const TGfxRecording&) = delete;
  TGfxRecording& operator=(const TGfxRecording&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TGfxDrawTarget& Handle() { return FTarget; }

  // The commands played onto a new transparent surface of Round(Width * Scale) x Round(Height * Scale) pixels.
  TGfxSurface Replay(double Scale = 1) const;
  // The commands played into a cairo context of whoever prints or exports the page (a cairo_t*), through the
  // context's present transform scaled by Scale.
  void ReplayInto(void* CairoContext, double Scale = 1) const;

  struct TImpl;
  const TImpl& Impl() const { return *FImpl; }

 private:
  std::unique_ptr<TImpl> FImpl;
  int32_t FWidth = 0, FHeight = 0;
  TGfxDrawTarget FTarget;
};

}  // namespace ht::gfx
