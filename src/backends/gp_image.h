// The image class of the GDI+ back-end: decodes the bytes it is given into premultiplied frames through the
// graphics layer, keeps the bytes for GetStream, and runs the frames of an animation by their delays.
#pragma once

#include <memory>
#include <vector>

#include "canvas/images.h"
#include "platform/gfx/pictures.h"

namespace ht {

class TBytesStream;

// Decodes the bytes of a picture that is not SVG or a metafile, paid from the document's pixel budget: BMP files
// through the engine's DIB reader first, everything else (and what that reader refuses) through the graphics
// layer's decoder. Raises Exception "Invalid image. Error " and a status number (2 invalid data, 3 too large, 13
// unknown format). Data is a stream over the same bytes.
gfx::TGfxPicture DecodePictureBytes(const THtBytes& Bytes, TBytesStream& Data);

class THtImageGP : public THtImage {
  HT_DECLARE_CLASS(THtImageGP, THtImage)

 public:
  THtImageGP();
  ~THtImageGP() override;

  TStream* GetStream() override;
  // SVG and XML (kind 6) and metafiles (kind 1, which nothing here draws) keep their bytes and stay unloaded; no
  // bytes load an empty image; every other picture is decoded. Bytes that cannot be decoded raise Exception
  // "Invalid image. Error " and a status number (2 invalid data, 3 too large, 13 unknown format); the image stays
  // unloaded.
  void LoadFromBytes(const THtBytes& Bytes, Boolean Option = false) override;
  // Adds Milliseconds to the time the shown frame has been on; true when that moved to the next frame.
  Boolean AdvanceFrame(Integer Milliseconds) override;
  // Makes the frame to show the active one (right before drawing).
  void SelectFrame() override;

  // Takes decoded frames: size, frame count, and for more than one frame the animated flag and the delays, a delay
  // of 0 becoming 100 div the frame count, with their total. Marks the image loaded.
  void SetFrames(gfx::TGfxPicture Picture);

  // The active frame's pixels; null before anything was decoded.
  const gfx::TGfxSurface* ActiveSurface() const;
  Integer FrameCount() const { return FFrameCount; }
  Integer FrameIndex() const { return FFrameIndex; }
  Integer ActiveFrame() const { return FActiveFrame; }
  const std::vector<Integer>& FrameDelays() const { return FFrameDelays; }

 private:
  std::unique_ptr<gfx::TGfxPicture> FImage;
  Integer FFrameCount = 0;
  Integer FActiveFrame = 0;
  Integer FFrameIndex = 0;
  std::vector<Integer> FFrameDelays;  // hundredths of a second
  std::unique_ptr<TBytesStream> FData;
  Integer FElapsed = 0;
};

}  // namespace ht
