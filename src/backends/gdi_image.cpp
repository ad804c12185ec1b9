#include "backends/gdi_image.h"

#include <algorithm>
#include <cmath>

#include "backends/gp_image.h"
#include "canvas/document_converters.h"
#include "canvas/pixels/bitmap_data.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtImageGDI)

namespace {

constexpr Byte kBMP = 2, kJPEG = 3, kPNG = 4, kGIF = 5, kICO = 7;

// Whether any pixel is not fully opaque.
bool HasTransparency(const gfx::TGfxSurface& S) {
  for (int32_t y = 0; y < S.Height(); ++y) {
    const uint32_t* row = S.Row(y);
    for (int32_t x = 0; x < S.Width(); ++x)
      if ((row[x] >> 24) != 0xFF) return true;
  }
  return false;
}

}  // namespace

THtImageGDI::THtImageGDI() = default;
THtImageGDI::~THtImageGDI() = default;

TStream* THtImageGDI::GetStream() { return FData.get(); }

Boolean THtImageGDI::AdvanceFrame(Integer) {
  const Boolean changed = PendingFrame != ShownFrame;
  ShownFrame = PendingFrame;
  return changed;
}

std::unique_ptr<gfx::TGfxSurface> THtImageGDI::SurfaceFromBitmapData(const THtBitmapData& Data, Boolean Png,
                                                                     Boolean& Premultiplied) {
  Premultiplied = false;
  const Integer bits = Data.PixelBits();
  if ((bits != 24 && bits != 32) || Data.Width() <= 0 || Data.Height() <= 0) return nullptr;
  if (Int64(Data.Width()) * Data.Height() > gfx::TGfxSurface::MaxPixels) return nullptr;
  const Int64 needed = Int64(Data.Stride()) * Data.Height();
  if (!Data.Data() || Int64(Data.Data()->size()) < needed) return nullptr;
  auto surface = std::make_unique<gfx::TGfxSurface>(Data.Width(), Data.Height());
  Premultiplied = Png && bits == 32;
  for (Integer y = 0; y < Data.Height(); ++y) {
    const Byte* p = Data.Data()->data() + size_t(y) * size_t(Data.Stride());
    uint32_t* out = surface->Row(y);
    for (Integer x = 0; x < Data.Width(); ++x, p += bits / 8) {
      uint32_t b = p[0], g = p[1], r = p[2], a = 255;
      if (Premultiplied) {
        // Each colour byte times alpha / 255, rounded to nearest with halves to even.
        a = p[3];
        auto mul = [a](uint32_t c) { return uint32_t(std::nearbyint(double(c) * a / 255.0)); };
        b = mul(b);
        g = mul(g);
        r = mul(r);
      }
      out[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return surface;
}

void THtImageGDI::LoadFromBytes(const THtBytes& Bytes, Boolean Option) {
  THtImage::LoadFromBytes(Bytes, Option);
  // Nine bytes or fewer hold no picture worth decoding.
  if (Bytes.size() <= 9) return;
  FData = std::make_unique<TBytesStream>(Bytes);
  try {
    std::unique_ptr<gfx::TGfxSurface> bitmap;
    Boolean premultiplied = false;
    std::shared_ptr<IHtImageConverter> converter =
        (Kind == kJPEG || Kind == kPNG || Kind == kGIF) ? THtDocumentConverter::ImageConverter() : nullptr;
    if (converter) {
      std::unique_ptr<THtBitmapData> data = Kind == kJPEG  ? converter->DecodeJPEG(Bytes)
                                            : Kind == kPNG ? converter->DecodePNG(Bytes)
                                                           : converter->DecodeGIF(Bytes);
      if (data) bitmap = SurfaceFromBitmapData(*data, Kind == kPNG, premultiplied);
    } else if (Kind == kBMP || Kind == kICO || Kind == kJPEG || Kind == kPNG || Kind == kGIF) {
      // Without a converter the graphics layer decodes (BMP through the engine's DIB reader), under the
      // document's pixel budget; only the first frame is kept.
      gfx::TGfxPicture picture = DecodePictureBytes(Bytes, *FData);
      FData->SetPosition(0);
      if (!picture.Frames.empty() && !picture.Frames.front().Pixels.Empty()) {
        bitmap = std::make_unique<gfx::TGfxSurface>(std::move(picture.Frames.front().Pixels));
        premultiplied = HasTransparency(*bitmap);
      }
    }
    // Metafiles (there is no reader for them here), SVG, TIFF and anything else stay undecoded.
    if (bitmap && !bitmap->Empty()) {
      FBitmap = std::move(bitmap);
      FPremultiplied = premultiplied;
      Loaded = true;
      Width = FBitmap->Width();
      Height = FBitmap->Height();
    }
  } catch (const Exception&) {
    // A picture that cannot be decoded leaves the image not loaded.
  }
}

}  // namespace ht
