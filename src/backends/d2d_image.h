// The image class of the Direct2D back-end. It decodes still pictures into the picture slot (Picture) through the
// helper's decoder; the canvas turns that into the bitmap it draws (D2DBitmap), remade for every new binding of
// its render target (BitmapVersion). Animation (frame records, loop count, composition) joins later; an animated
// picture shows its first frame until then.
#pragma once

#include <cstdint>
#include <memory>

#include "canvas/images.h"
#include "platform/gfx/render_target.h"

namespace ht {

class TBytesStream;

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

  // The decoded first frame; null before a picture was decoded.
  const gfx::TGfxBitmap* Picture() const { return FPicture.get(); }

  // The bitmap the canvas draws and the binding it was made for.
  gfx::TGfxBitmapRef D2DBitmap;
  Int64 BitmapVersion = 0;

 private:
  std::unique_ptr<gfx::TGfxBitmap> FPicture;
  std::unique_ptr<TBytesStream> FData;
};

// The codes of decoding failures: "Invalid image. Error " and one of these in decimal.
inline constexpr Integer kImageErrorBadImage = Integer(0x88982F60u);
inline constexpr Integer kImageErrorOutOfMemory = Integer(0x8007000Eu);

// Raises EInvalidGraphic "Invalid image. Error " + HR in decimal when HR is negative.
void CheckImageResult(Integer HR);

}  // namespace ht
