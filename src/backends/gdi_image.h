// The picture class of the GDI back-end: the bytes decoded once into one premultiplied bitmap that the GDI canvas
// copies or blends directly. Only the first frame is kept (GDI pictures are never animated); SVG, metafiles and
// TIFF keep their bytes undecoded, as do files of 9 bytes or fewer.
#pragma once

#include <memory>

#include "canvas/images.h"
#include "platform/gfx/surface.h"

namespace ht {

class TBytesStream;
class THtBitmapData;

class THtImageGDI : public THtImage {
  HT_DECLARE_CLASS(THtImageGDI, THtImage)

 public:
  THtImageGDI();
  ~THtImageGDI() override;

  TStream* GetStream() override;
  // Sets the kind, then decodes: BMP through the engine's DIB reader, ICO through the graphics layer, JPEG, PNG and
  // GIF through the registered image converter or, without one, the graphics layer's decoder (first frame, under
  // the document's pixel budget). Nothing raises: a picture that cannot be decoded stays not loaded.
  void LoadFromBytes(const THtBytes& Bytes, Boolean Option = false) override;
  // The pending frame becomes the shown one; nothing changes the pending frame, so this is always False.
  Boolean AdvanceFrame(Integer Milliseconds) override;

  // The decoded picture (premultiplied pixels), or null.
  const gfx::TGfxSurface* Bitmap() const { return FBitmap.get(); }
  // Whether the picture's alpha is to be blended (a picture with transparent pixels); False for opaque pictures,
  // which a plain copy draws.
  Boolean Premultiplied() const { return FPremultiplied; }

  // A converter's bitmap as this class keeps it: 32-bit pixels of a PNG premultiplied (each colour byte times
  // alpha / 255, halves to even), other depths opaque. Null for depths it cannot read.
  static std::unique_ptr<gfx::TGfxSurface> SurfaceFromBitmapData(const THtBitmapData& Data, Boolean Png,
                                                                  Boolean& Premultiplied);

  Integer ShownFrame = 0;
  Integer PendingFrame = 0;

 private:
  std::unique_ptr<TBytesStream> FData;
  std::unique_ptr<gfx::TGfxSurface> FBitmap;
  Boolean FPremultiplied = false;
};

}  // namespace ht
