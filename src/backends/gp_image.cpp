#include "backends/gp_image.h"

#include <algorithm>
#include <cstring>

#include "canvas/pixels/bitmap_data.h"
#include "platform/gfx/gfx_errors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtImageGP)

namespace {

// An enhanced metafile: record type 1 first, " EMF" at byte 40.
bool IsEnhancedMetafile(const THtBytes& b) {
  return b.size() >= 44 && b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0 && std::memcmp(b.data() + 40, " EMF", 4) == 0;
}

// The status numbers of the imaging interface that failures report.
constexpr int kInvalidParameter = 2, kOutOfMemory = 3, kUnknownImageFormat = 13;

const String kInvalidImage = u"Invalid image. Error ";

// Where the DIB reader takes a file's pixels from: right after the header, the colour masks a 40-byte header is
// followed by, and the palette. 0 when the header is too short to tell.
Int64 DibPixelOffset(const THtBytes& Bytes) {
  auto u16 = [&](size_t at) { return Cardinal(Bytes[at] | Bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (Bytes.size() < 14 + 12) return 0;
  const Cardinal header = u32(14);
  if (header == 12) {
    const Cardinal bits = u16(14 + 10);
    return 14 + 12 + (bits <= 8 ? (Int64(1) << bits) * 3 : 0);
  }
  if (header < 40 || Bytes.size() < 14 + 40) return 0;
  const Cardinal bits = u16(14 + 14), compression = u32(14 + 16), used = u32(14 + 32);
  Int64 offset = 14 + Int64(header) + (compression == 3 && header == 40 ? 12 : 0);
  if (bits <= 8) offset += (used != 0 ? Int64(used) : Int64(1) << bits) * 4;
  return offset;
}

// A BMP file through the engine's own DIB reader, as the platform bitmap decodes it: every pixel opaque (a 32-bit
// bitmap's fourth byte is not taken for alpha). Stream holds the file's bytes. The reader takes the pixels right
// after the header and palette; a file whose pixel offset leaves a gap there is read with the gap closed (the
// general decoder misreads such palette pictures), one whose offset points into the palette or beyond the file is
// refused. Raises on anything the reader refuses.
gfx::TGfxPicture DecodeBitmapFile(const THtBytes& Bytes, TBytesStream& Stream) {
  if (Bytes.size() < 14 + 16) throw Exception("Bitmap too short");
  const Int64 pixelOffset = Bytes[10] | Bytes[11] << 8 | Bytes[12] << 16 | Int64(Bytes[13]) << 24;
  const Int64 expected = DibPixelOffset(Bytes);
  std::unique_ptr<TBytesStream> gapless;
  TBytesStream* source = &Stream;
  Int64 start = 14;
  if (pixelOffset != 0 && pixelOffset != expected) {
    if (expected == 0 || pixelOffset < expected || pixelOffset > Int64(Bytes.size()))
      throw Exception("Bitmap pixels elsewhere");
    THtBytes joined(Bytes.begin() + 14, Bytes.begin() + long(expected));
    joined.insert(joined.end(), Bytes.begin() + long(pixelOffset), Bytes.end());
    gapless = std::make_unique<TBytesStream>(std::move(joined));
    source = gapless.get();
    start = 0;
  }
  const Byte* dib = Bytes.data() + 14;
  Cardinal header = 0;
  std::memcpy(&header, dib, 4);
  Integer height = 0, bits = 0;
  if (header == 12) {
    height = 1;
    bits = dib[10] | dib[11] << 8;
  } else {
    std::memcpy(&height, dib + 8, 4);
    bits = dib[14] | dib[15] << 8;
  }
  source->SetPosition(start);
  THtBitmapData bitmap(0, 0, 24);
  // Rows of a positive height run bottom-up: the reader turns them upright.
  bitmap.LoadfromDIB(*source, nullptr, 24, height > 0);
  if (bits <= 8) bitmap.BGRtoRGB();  // palette colours arrive as red, green, blue
  bitmap.Convertto32(nullptr);
  gfx::TGfxPicture picture;
  picture.Format = gfx::gpfBMP;
  picture.Width = bitmap.Width();
  picture.Height = bitmap.Height();
  gfx::TGfxPictureFrame frame{gfx::TGfxSurface(bitmap.Width(), bitmap.Height()), 0};
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    const Byte* p = bitmap.GetScanLine(y);
    uint32_t* out = frame.Pixels.Row(y);
    for (Integer x = 0; x < bitmap.Width(); ++x, p += 4) out[x] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
  }
  picture.Frames.push_back(std::move(frame));
  return picture;
}

}  // namespace

THtImageGP::THtImageGP() = default;
THtImageGP::~THtImageGP() = default;

TStream* THtImageGP::GetStream() { return FData.get(); }

void THtImageGP::LoadFromBytes(const THtBytes& Bytes, Boolean Option) {
  THtImage::LoadFromBytes(Bytes, Option);
  if (IsEnhancedMetafile(Bytes)) Kind = 1;
  if (Kind == 6 || Kind == 1) {
    // SVG pictures are made elsewhere; metafiles have no renderer here.
    FData = std::make_unique<TBytesStream>(Bytes);
    return;
  }
  if (Bytes.empty()) {
    Loaded = true;
    return;
  }
  FData = std::make_unique<TBytesStream>(Bytes);
  SetFrames(DecodePictureBytes(Bytes, *FData));
}

gfx::TGfxPicture DecodePictureBytes(const THtBytes& Bytes, TBytesStream& Data) {
  gfx::TGfxPictureInfo info;
  const bool known = gfx::PeekPicture(Bytes.data(), Bytes.size(), info);
  // The document's pixel budget is asked before any pixel is decoded; a size the headers do not tell is taken
  // from the decoded picture, and the picture is dropped when the budget does not hold it.
  const bool sized = known && info.Width > 0 && info.Height > 0;
  if (sized) TakeDecodedPixels(info.Width, info.Height, info.FrameCount);
  if (known && info.Format == gfx::gpfBMP) {
    // A bitmap file goes to the engine's DIB reader first; what it refuses, the general decoder tries.
    if (gfx::PictureTooLarge(info)) throw Exception(kInvalidImage + IntToStr(kOutOfMemory));
    try {
      gfx::TGfxPicture bitmap = DecodeBitmapFile(Bytes, Data);
      Data.SetPosition(0);
      return bitmap;
    } catch (const Exception&) {
      Data.SetPosition(0);
    }
  }
  gfx::TGfxPicture picture;
  try {
    picture = gfx::DecodePicture(Bytes.data(), Bytes.size());
  } catch (const gfx::EGfxPictureError& e) {
    const String& reason = e.Message();
    const int status = reason == u"Unknown picture format" ? kUnknownImageFormat
                       : reason == u"Picture too large"    ? kOutOfMemory
                                                           : kInvalidParameter;
    throw Exception(kInvalidImage + IntToStr(status));
  }
  // The decoder may find another size than the headers told (a JPEG frame header it reaches past bytes the walk
  // took for a segment): the budget pays for what it made.
  const Int64 made = Int64(picture.Width) * picture.Height * std::max<Int64>(Int64(picture.Frames.size()), 1);
  const Int64 paid = sized ? Int64(info.Width) * info.Height * std::max<Int64>(info.FrameCount, 1) : 0;
  if (made > paid) TakeDecodedPixels(made - paid, 1, 1);
  return picture;
}

void THtImageGP::SetFrames(gfx::TGfxPicture Picture) {
  FImage = std::make_unique<gfx::TGfxPicture>(std::move(Picture));
  Width = FImage->Width;
  Height = FImage->Height;
  FFrameCount = Integer(FImage->Frames.size());
  FFrameIndex = FActiveFrame = 0;
  FElapsed = 0;
  FFrameDelays.clear();
  TotalDelay = 0;
  Animated = FFrameCount > 1;
  if (Animated) {
    for (const auto& f : FImage->Frames) {
      // A delay of 0 shares a second among the frames.
      const Integer delay = f.DelayCs == 0 ? 100 / FFrameCount : f.DelayCs;
      FFrameDelays.push_back(delay);
      TotalDelay += delay;
    }
  }
  Loaded = true;
}

Boolean THtImageGP::AdvanceFrame(Integer Milliseconds) {
  if (FFrameCount <= 1 || FFrameDelays.empty()) return false;
  FElapsed += Milliseconds;
  if (FElapsed < FFrameDelays[size_t(FFrameIndex)] * 10) return false;
  FElapsed = 0;
  if (++FFrameIndex >= FFrameCount) FFrameIndex = 0;
  return true;
}

void THtImageGP::SelectFrame() {
  if (FFrameIndex != FActiveFrame && FImage && FFrameIndex < Integer(FImage->Frames.size())) FActiveFrame = FFrameIndex;
}

const gfx::TGfxSurface* THtImageGP::ActiveSurface() const {
  if (!FImage || FImage->Frames.empty()) return nullptr;
  return &FImage->Frames[size_t(std::min<Integer>(FActiveFrame, Integer(FImage->Frames.size()) - 1))].Pixels;
}

}  // namespace ht
