// The image class of the Direct2D back-end. It decodes still pictures into the picture slot (Picture) through the
// helper's decoder; the canvas turns that into the bitmap it draws (D2DBitmap), remade for every new binding of
// its render target (BitmapVersion). An animated GIF keeps its frame records (from the program's own GIF reader),
// steps through them by elapsed time and composes the current frame onto a kept 32-bit picture, as GIF89a says:
// a frame's disposal applies to its own rectangle after it was shown, and frames stepped over are composed in
// order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/images.h"
#include "platform/gfx/render_target.h"

namespace ht {

class TBytesStream;
class THtGifImage;

// One frame's layout and timing.
struct THtDXFrameRec {
  TRect Rect;             // image pixels
  Integer Delay = 0;      // milliseconds
  Integer Disposal = 0;   // the GIF disposal method
  Boolean Transparent = true;
};

class THtImageDX : public THtImage {
  HT_DECLARE_CLASS(THtImageDX, THtImage)

 public:
  THtImageDX();
  ~THtImageDX() override;

  TStream* GetStream() override;
  // SVG and XML keep their bytes undecoded. A BMP is decoded with its alpha ignored; every other kind gives its
  // first frame, under the decoder's pixel limit and the document's budget. Bytes that name no known format leave
  // the image not loaded; bytes that cannot be decoded raise EInvalidGraphic "Invalid image. Error N" (N the
  // failure's code in decimal) and leave it not loaded.
  void LoadFromBytes(const THtBytes& Bytes, Boolean Option = false) override;

  // Whether the frame to show changed. Past the last pass the animation stays on its last frame.
  Boolean AdvanceFrame(Integer Elapsed) override;
  // Composes frames up to the current one (clamped to the last) onto the kept picture; D2DBitmap shows it.
  void ComposeFrameBitmap();
  Integer FrameDelay(Integer I) const { return I >= 0 && size_t(I) < Frames.size() ? Frames[size_t(I)].Delay : 0; }

  // The decoded first frame; null before a picture was decoded.
  const gfx::TGfxBitmap* Picture() const { return FPicture.get(); }
  // The composed picture of an animation (null before the first composition).
  const gfx::TGfxBitmap* ComposedPicture() const { return FCompose.get(); }

  Integer FirstFrameDelay = 10;
  Cardinal FrameCount = 0;
  Integer LoopCount = 0;  // passes still to play; 0 endless
  Integer BitmapFrame = -1;
  Integer CurrentFrame = 0;
  Integer Elapsed = 0;
  std::vector<THtDXFrameRec> Frames;

  // The bitmap the canvas draws and the binding it was made for.
  gfx::TGfxBitmapRef D2DBitmap;
  Int64 BitmapVersion = 0;

 private:
  void LoadFrames(const THtBytes& Bytes);
  void DisposeFrame(Integer K);
  void DrawFrame(Integer K);

  std::unique_ptr<gfx::TGfxBitmap> FPicture;
  std::unique_ptr<TBytesStream> FData;
  std::unique_ptr<THtGifImage> FGif;
  std::shared_ptr<gfx::TGfxBitmap> FCompose;
  gfx::TGfxSurface FRestore;  // what lay under a frame that restores the picture before it
  Boolean FEnded = false;     // every pass was played
};

// The codes of decoding failures: "Invalid image. Error " and one of these in decimal.
inline constexpr Integer kImageErrorBadImage = Integer(0x88982F60u);
inline constexpr Integer kImageErrorOutOfMemory = Integer(0x8007000Eu);

// Raises EInvalidGraphic "Invalid image. Error " + HR in decimal when HR is negative.
void CheckImageResult(Integer HR);

}  // namespace ht
