#include "backends/d2d_image.h"

#include <algorithm>

#include "backends/d2d_helper.h"
#include "canvas/pixels/bitmap32.h"
#include "platform/gfx/gfx_errors.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtImageDX)

void CheckImageResult(Integer HR) {
  if (HR < 0) throw EInvalidGraphic(String(u"Invalid image. Error ") + IntToStr(HR));
}

THtImageDX::THtImageDX() = default;
THtImageDX::~THtImageDX() = default;

TStream* THtImageDX::GetStream() { return FData.get(); }

void THtImageDX::LoadFromBytes(const THtBytes& Bytes, Boolean Option) {
  THtImage::LoadFromBytes(Bytes, Option);
  FData = std::make_unique<TBytesStream>(Bytes);
  FPicture.reset();
  D2DBitmap.reset();
  Loaded = false;
  if (Kind == 6) return;  // SVG pictures are made elsewhere, from the bytes
  gfx::TGfxPictureInfo info;
  if (Bytes.empty() || !gfx::PeekPicture(Bytes.data(), Bytes.size(), info)) return;
  if (gfx::PictureTooLarge(info)) CheckImageResult(kImageErrorOutOfMemory);
  // Only the first frame is decoded into pixels that stay; the budget pays for that one.
  const bool sized = info.Width > 0 && info.Height > 0;
  if (sized) TakeDecodedPixels(info.Width, info.Height, 1);
  gfx::TGfxPicture picture;
  try {
    picture = GetD2DHelper().ImagingFactory().Decode(Bytes.data(), Bytes.size(), true);
  } catch (const gfx::EGfxPictureError& e) {
    CheckImageResult(e.Message() == u"Picture too large" ? kImageErrorOutOfMemory : kImageErrorBadImage);
  }
  if (picture.Frames.empty() || picture.Frames[0].Pixels.Empty()) CheckImageResult(kImageErrorBadImage);
  if (!sized) TakeDecodedPixels(picture.Width, picture.Height, 1);
  auto bitmap = std::make_unique<gfx::TGfxBitmap>();
  bitmap->Pixels = std::move(picture.Frames[0].Pixels);
  if (info.Format == gfx::gpfBMP) {
    // A bitmap file's fourth byte is not alpha: every pixel shows opaque with its colour as stored.
    gfx::TGfxSurface& s = bitmap->Pixels;
    for (int32_t y = 0; y < s.Height(); ++y) {
      uint32_t* row = s.Row(y);
      for (int32_t x = 0; x < s.Width(); ++x) row[x] = gfx::UnpremultiplyPixel(row[x]) | 0xFF000000u;
    }
  }
  Width = bitmap->Width();
  Height = bitmap->Height();
  Animated = false;
  FPicture = std::move(bitmap);
  Loaded = true;
}

}  // namespace ht
