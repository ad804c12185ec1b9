// Drawing targets: a surface with a clip region and saved states, in place of a device context, and TCanvas, the
// platform canvas object that scenes draw on (an image surface today, a window's surface later).
//
// A graphics object made on a target starts from the target's clip region and can only narrow it: replacing the
// clip of the graphics object replaces what lies inside that region, never the region itself.
#pragma once

#include <optional>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/rtl/object.h"

namespace ht::gfx {

class TGfxRecording;

class TGfxDrawTarget {
 public:
  explicit TGfxDrawTarget(TGfxSurface* ASurface = nullptr) : FSurface(ASurface) {}

  TGfxSurface* Surface() const { return FSurface; }
  void SetSurface(TGfxSurface* ASurface) { FSurface = ASurface; }
  // A target over a recording records what is drawn instead of setting pixels (it has no surface).
  TGfxRecording* Recording() const { return FRecording; }
  void SetRecording(TGfxRecording* ARecording) { FRecording = ARecording; }

  // Saves the clip region; answers the level to restore to (1 for the first save).
  int SaveDC();
  // Restores the clip region saved at Level (and drops the later ones); a level that was never saved (or 0)
  // changes nothing and answers false. A negative level counts back from the last save (-1 is the last).
  bool RestoreDC(int Level);
  // Narrows the clip region to its intersection with the union of Rects (device pixels).
  void IntersectClipRects(const std::vector<TGfxRect>& Rects);
  void ResetClip() { FClip.reset(); }
  // No value: nothing clipped. Otherwise the union of these rectangles (possibly none: everything clipped).
  const std::optional<std::vector<TGfxRect>>& ClipRegion() const { return FClip; }

 private:
  TGfxSurface* FSurface;
  TGfxRecording* FRecording = nullptr;
  std::optional<std::vector<TGfxRect>> FClip;
  std::vector<std::optional<std::vector<TGfxRect>>> FSaved;
};

// The platform canvas of a drawing pass: a scene's target when it is not an off-screen bitmap.
class TCanvas : public TObject {
  HT_DECLARE_CLASS(TCanvas, TObject)

 public:
  // Owns a transparent surface of that size.
  TCanvas(int32_t AWidth, int32_t AHeight);
  // Draws on the caller's surface, which must outlive the canvas.
  explicit TCanvas(TGfxSurface* AExternal);

  TGfxDrawTarget& Handle() { return FTarget; }
  TGfxSurface& Surface() { return *FTarget.Surface(); }
  int32_t Width() const { return FTarget.Surface()->Width(); }
  int32_t Height() const { return FTarget.Surface()->Height(); }

 private:
  TGfxSurface FOwned;
  TGfxDrawTarget FTarget;
};

}  // namespace ht::gfx
