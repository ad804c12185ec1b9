/*
 * Loads a picture from bytes and plays animated GIFs frame by frame. LoadFromBytes decodes the
 * first frame as a still picture, and for a GIF LoadFrames adds a table of areas, delays and
 * disposals. AdvanceFrame only moves CurrentFrame by elapsed time; ComposeFrameBitmap later brings
 * the composed picture up to that frame. BitmapFrame tells which frame the composed picture shows,
 * so normally only the frames after it are drawn.
 */
#include "backends/d2d_image.h"

#include <algorithm>

#include "backends/d2d_helper.h"
#include "canvas/pixels/bitmap32.h"
#include "gif/gif_frame.h"
#include "gif/gif_image.h"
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
  // Empty or unrecognised bytes raise nothing here; the image just stays with Loaded false.
  if (Bytes.empty() || !gfx::PeekPicture(Bytes.data(), Bytes.size(), info)) return;
  if (gfx::PictureTooLarge(info)) CheckImageResult(kImageErrorOutOfMemory);
  // Only the first frame is decoded into pixels that stay; the budget pays for that one.
  const bool sized = info.Width > 0 && info.Height > 0;
  // The budget is charged before the decode when the header gives a size, otherwise afterwards
  // from the decoded size.
  if (sized) TakeDecodedPixels(info.Width, info.Height, 1);
  gfx::TGfxPicture picture;
  try {
    picture = GetD2DHelper().ImagingFactory().Decode(Bytes.data(), Bytes.size(), true);
  } catch (const gfx::EGfxPictureError& e) {
    // The error code depends on the exact message text, so a change to that text in the graphics
    // layer must be matched here.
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
  // Comes last, since it may replace Width, Height and Animated. If it gives up, the still picture
  // set above remains in use.
  if (info.Format == gfx::gpfGIF) LoadFrames(Bytes);
}

void THtImageDX::LoadFrames(const THtBytes& Bytes) {
  FGif.reset();
  FCompose.reset();
  Frames.clear();
  FrameCount = 1;
  FirstFrameDelay = 10;
  LoopCount = 0;
  BitmapFrame = -1;
  CurrentFrame = 0;
  Elapsed = 0;
  FEnded = false;
  auto gif = std::make_unique<THtGifImage>();
  try {
    TBytesStream stream(Bytes);
    gif->LoadFromStream(stream);
  } catch (const std::exception&) {
    return;  // the first frame decoded above is shown still
  }
  LoopCount = gif->GetLoopCount();
  const Integer n = gif->Frames().Count();
  // The kept picture is the logical screen: it obeys the picture limit like every decoded picture.
  if (n < 2 || gif->Width() <= 0 || gif->Height() <= 0 ||
      uint64_t(gif->Width()) * uint64_t(gif->Height()) > gfx::PictureMaxPixels())
    return;
  FrameCount = Cardinal(n);
  for (Integer i = 0; i < n; ++i) {
    THtGIFFrame* f = gif->Frames().GetFrame(i);
    THtDXFrameRec r;
    r.Rect = f->BoundsRect();
    const TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
    // GIF delays count hundredths of a second, so 7 becomes 70 milliseconds.
    r.Delay = gce ? Integer(gce->Delay()) * 10 : 0;
    r.Disposal = gce ? Integer(gce->Disposal()) : 0;
    r.Transparent = gce ? gce->Transparent() : true;
    Frames.push_back(r);
  }
  FirstFrameDelay = gif->Frames().GetFrame(0)->GraphicControlExtension() ? Frames[0].Delay : 10;
  Width = gif->Width();
  Height = gif->Height();
  Animated = true;
  // Kept because DrawFrame reads palettes and scan lines from it. It is set only once the frame
  // table is complete.
  FGif = std::move(gif);
}

Boolean THtImageDX::AdvanceFrame(Integer AElapsed) {
  if (FrameCount < 2 || FEnded || CurrentFrame >= Integer(FrameCount)) return false;
  Elapsed += AElapsed;
  if (Elapsed < Frames[size_t(CurrentFrame)].Delay) return false;
  // Time beyond the delay is dropped, and a call moves one frame at most: with a delay of 100, two
  // calls of 60 advance once and lose 20.
  Elapsed = 0;
  if (CurrentFrame + 1 < Integer(FrameCount)) {
    ++CurrentFrame;
    return true;
  }
  // LoopCount is used up as passes end: 2 shows the frames twice, while 0 from the start skips
  // this test and loops without end.
  if (LoopCount > 0 && --LoopCount == 0) {
    // The last pass ended: the picture stays on its last frame for good.
    FEnded = true;
    return false;
  }
  CurrentFrame = 0;
  return true;
}

// Undoes frame K just before the next one is drawn. Disposal 2 clears its area to transparent, 3
// puts back the pixels DrawFrame saved, and other values leave the picture alone. Both methods
// clip the area alike, so the saved rows line up.
void THtImageDX::DisposeFrame(Integer K) {
  const THtDXFrameRec& f = Frames[size_t(K)];
  gfx::TGfxSurface& s = FCompose->Pixels;
  const gfx::TGfxRect r = gfx::IntersectRect({f.Rect.Left, f.Rect.Top, f.Rect.Right, f.Rect.Bottom}, s.Bounds());
  if (f.Disposal == 2) {
    s.Fill(r, 0);
  } else if (f.Disposal == 3 && !FRestore.Empty()) {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      std::copy_n(FRestore.Row(y - r.Top), r.Width(), s.Row(y) + r.Left);
  }
}

void THtImageDX::DrawFrame(Integer K) {
  THtGIFFrame* frame = FGif->Frames().GetFrame(K);
  const THtDXFrameRec& f = Frames[size_t(K)];
  gfx::TGfxSurface& s = FCompose->Pixels;
  const gfx::TGfxRect r = gfx::IntersectRect({f.Rect.Left, f.Rect.Top, f.Rect.Right, f.Rect.Bottom}, s.Bounds());
  if (f.Disposal == 3) {
    // Kept so that the picture before this frame comes back once it was shown.
    FRestore = gfx::TGfxSurface(std::max(r.Width(), 1), std::max(r.Height(), 1));
    for (int32_t y = r.Top; y < r.Bottom; ++y) std::copy_n(s.Row(y) + r.Left, r.Width(), FRestore.Row(y - r.Top));
  }
  if (frame->Empty() || r.Width() <= 0 || r.Height() <= 0) return;
  const TGIFPalette& palette = frame->Palette();
  const TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
  // Palette indices are bytes, so -1 matches none and every index within the palette is drawn.
  const Integer transparent = gce && gce->Transparent() ? Integer(gce->TransparentColorIndex()) : -1;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // Offsets count from the frame's own corner, not the clipped one, so a frame that starts
    // outside the picture still reads the right pixels.
    const Byte* indices = frame->GetScanline(y - f.Rect.Top);
    uint32_t* row = s.Row(y);
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const Integer i = indices[x - f.Rect.Left];
      // A skipped pixel keeps what the earlier frames left there.
      if (i == transparent || size_t(i) >= palette.size()) continue;
      const TGIFColor& c = palette[size_t(i)];
      row[x] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
  }
}

void THtImageDX::ComposeFrameBitmap() {
  if (!FGif || Frames.empty()) return;
  CurrentFrame = std::min(CurrentFrame, Integer(FrameCount) - 1);
  if (CurrentFrame == BitmapFrame && FCompose) return;
  Integer from = BitmapFrame + 1;
  // Frames build on one another, so going back means starting again from frame 0. The new bitmap
  // leaves the old one unchanged for any other holder.
  if (!FCompose || CurrentFrame < BitmapFrame) {
    // A new pass starts on a clear picture.
    FCompose = std::make_shared<gfx::TGfxBitmap>();
    FCompose->Pixels = gfx::TGfxSurface(Width, Height);
    FRestore = gfx::TGfxSurface();
    from = 0;
  }
  // From frame 2 to 4 this disposes 2, draws 3, disposes 3 and draws 4. Frames skipped in time
  // must still be drawn, as later ones may show through to them.
  for (Integer k = from; k <= CurrentFrame; ++k) {
    if (k > 0) DisposeFrame(k - 1);
    DrawFrame(k);
  }
  BitmapFrame = CurrentFrame;
  // Both pointers share one bitmap, so later frames of the same pass change it in place.
  D2DBitmap = FCompose;
}

}  // namespace ht
