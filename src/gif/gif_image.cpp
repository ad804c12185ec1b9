#include "gif/gif_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gif/gif_reduce.h"
#include "platform/rtl/buffered_file_stream.h"

namespace ht {

HT_DEFINE_CLASS(TGIFImageList)
HT_DEFINE_CLASS(THtGifImage)

static_assert(std::endian::native == std::endian::little, "composed pixels are stored as little-endian words");

// ---- TGIFImageList ----------------------------------------------------------------------------------------------

namespace {

// The next byte that is not 0; -1 at the end of the stream.
Integer NextBlockByte(TStream& Stream) {
  Integer b;
  do b = StreamReadByte(Stream);
  while (b == 0);
  return b;
}

}  // namespace

void TGIFImageList::LoadFromStream(TStream& Stream) {
  Integer b = NextBlockByte(Stream);
  if (b < 0) return;
  while (b != bsTrailer) {
    Stream.Seek(-1, soCurrent);
    if (b != bsExtensionIntroducer && b != bsImageSeparator) return;
    // The frame has joined the list; a failing read frees it, which takes it out again.
    auto frame = std::make_unique<THtGIFFrame>(FImage);
    frame->LoadFromStream(Stream);
    if (frame->Empty() && frame->Extensions().Count() == 0)
      frame.reset();
    else
      frame.release();
    b = NextBlockByte(Stream);
    if (b < 0) return;
  }
  Stream.Seek(-1, soCurrent);  // the image reads the trailer
}

// ---- THtGifImage ------------------------------------------------------------------------------------------------

THtGifImage::THtGifImage()
    : FFrames(std::make_unique<TGIFImageList>(this)), FHeader(std::make_unique<TGIFHeader>(this)) {
  Clear();
  FTransparent = true;
}

THtGifImage::~THtGifImage() {
  Clear();
  FFrames.reset();
  FHeader.reset();
}

void THtGifImage::Clear() {
  FBitmap.reset();
  FFrames->Clear();
  FHeader->ColorTable()->Clear();
  FHeader->SetWidth(0);
  FHeader->SetHeight(0);
  FHeader->Prepare();
  FGlobalPalette.clear();
  FFrameIndex = -1;
  FDecodedBytes = 0;
}

THtGIFVersion THtGifImage::Version() const {
  THtGIFVersion v = gvUnknown;
  for (Integer i = 0; i < FFrames->Count() && v != gv89a; ++i) v = std::max(v, FFrames->GetFrame(i)->Version());
  return v;
}

Integer THtGifImage::ColorResolution() const {
  Integer r = FHeader->BitsPerPixel() - 1;
  for (Integer i = 0; i < FFrames->Count(); ++i) r = std::max(r, FFrames->GetFrame(i)->ColorResolution());
  return r;
}

Integer THtGifImage::BitsPerPixel() const {
  Integer b = FHeader->BitsPerPixel();
  for (Integer i = 0; i < FFrames->Count(); ++i) b = std::max(b, FFrames->GetFrame(i)->BitsPerPixel());
  return b;
}

bool THtGifImage::IsTransparent() const {
  for (Integer i = 0; i < FFrames->Count(); ++i)
    if (FFrames->GetFrame(i)->Transparent()) return true;
  return false;
}

void THtGifImage::SetReductionBits(Integer Value) {
  if (Value < 3 || Value > 8) GIFError(u"Invalid Bits Per Pixel value");
  FReductionBits = Value;
}

// A screen side: 0 for a value outside 0 to 65535, then raised to the frames' far edges on that side.
static Integer FitScreenSide(Integer Value, const TGIFImageList& Frames, bool Horizontal) {
  if (Value < 0 || Value > 65535) Value = 0;
  for (Integer i = 0; i < Frames.Count(); ++i) {
    const THtGIFFrame* f = Frames.GetFrame(i);
    Value = std::max(Value, Horizontal ? f->Left() + f->Width() : f->Top() + f->Height());
  }
  return Value;
}

void THtGifImage::SetWidth(Integer Value) {
  Value = FitScreenSide(Value, *FFrames, true);
  if (Value != FHeader->Width()) {
    FHeader->SetWidth(Value);
    FBitmap.reset();
  }
}

void THtGifImage::SetHeight(Integer Value) {
  Value = FitScreenSide(Value, *FFrames, false);
  if (Value != FHeader->Height()) {
    FHeader->SetHeight(Value);
    FBitmap.reset();
  }
}

void THtGifImage::GrowScreen(Integer ARight, Integer ABottom) {
  if (ARight > FHeader->Width()) {
    FHeader->SetWidth(ARight);
    FBitmap.reset();
  }
  if (ABottom > FHeader->Height()) {
    FHeader->SetHeight(ABottom);
    FBitmap.reset();
  }
}

void THtGifImage::ChargeDecodedBytes(Int64 Count) {
  if (Count > GIFMaxDecodedBytes() - FDecodedBytes) GIFError(u"Image is too large");
  FDecodedBytes += Count;
}

const TGIFPalette& THtGifImage::Palette() {
  // The first frame without a table of its own asks the image again: neither has one.
  if (IsInsideGetPalette) GIFError(u"No global or local color table defined");
  IsInsideGetPalette = true;
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{IsInsideGetPalette};
  if (FBitmap && !FBitmap->Palette().empty()) return FBitmap->Palette();
  if (!FGlobalPalette.empty()) return FGlobalPalette;
  const TGIFColorTable* global = FHeader->ColorTable();
  if (global->Count() > 0) {
    FGlobalPalette.assign(global->Data().begin(), global->Data().begin() + global->Count());
    return FGlobalPalette;
  }
  if (FFrames->Count() > 0) return FFrames->GetFrame(0)->Palette();
  return FGlobalPalette;
}

Integer THtGifImage::LoopCount() const {
  for (Integer i = 0; i < FFrames->Count(); ++i) {
    const TGIFExtensionList& extensions = FFrames->GetFrame(i)->Extensions();
    for (Integer j = 0; j < extensions.Count(); ++j) {
      const TGIFExtension* extension = extensions.GetExtension(j);
      if (!Is<TGIFAppExtNSLoop>(extension)) continue;
      const Word loops = static_cast<const TGIFAppExtNSLoop*>(extension)->Loops();
      return loops == 0 ? 0 : loops + 1;
    }
  }
  return 1;
}

Cardinal THtGifImage::EffectiveBackgroundColor() const {
  if (FDrawBackgroundColor != 0x1FFFFFFF) return FDrawBackgroundColor;
  if (FHeader->ColorTable()->Count() > 0) return FHeader->BackgroundColor();
  return 0xFFFFFFFF;
}

TGifBitmap* THtGifImage::Bitmap() {
  if (FFrames->Count() == 0) return nullptr;
  if (!FBitmap) SetFrameIndex(0);
  return FBitmap.get();
}

void THtGifImage::SetFrameIndex(Integer Value) {
  const Integer last = FFrames->Count() - 1;
  Value = std::min(std::max(Value, 0), last);
  if (Value < FFrameIndex) FFrameIndex = -1;
  if (!FBitmap) {
    // The screen is checked before its pixels are allocated.
    CheckGIFPictureSize(Width(), Height());
    auto bitmap = std::make_unique<TGifBitmap>();
    bitmap->SetPixelFormat(gpf32bit);
    bitmap->SetWidth(Width());
    bitmap->SetHeight(Height());
    FBitmap = std::move(bitmap);
    FFrameIndex = -1;
  }
  if (FFrames->Count() == 1) {
    // A single frame is shown by its own 8-bit view.
    FBitmap->Assign(FFrames->GetFrame(0)->Bitmap());
    return;
  }
  if (FFrameIndex < 0) std::fill(FBitmap->Data().begin(), FBitmap->Data().end(), Byte(0));
  while (FFrameIndex < Value) {
    ++FFrameIndex;
    Compose(*FFrames->GetFrame(FFrameIndex), FFrameIndex);
  }
}

// Disposes of the frame before Frame, then draws Frame's opaque pixels onto the composed bitmap.
//
// A frame is drawn from its cached 8-bit view when it has one; otherwise from its indices through its palette,
// exactly as that view would show them (indices past the palette as its last entry), without making the view:
// a long animation would otherwise hold a second copy of every frame.
void THtGifImage::Compose(THtGIFFrame& Frame, Integer Index) {
  TGifBitmap* cached = Frame.HasBitmap() ? Frame.Bitmap() : nullptr;
  if (!cached && Frame.Empty()) return;  // nothing is disposed or drawn for a frame without pixels
  if (Index > 0) {
    const THtGIFFrame& previous = *FFrames->GetFrame(Index - 1);
    const TGIFGraphicControlExtension* gce = previous.GraphicControlExtension();
    const TFrameDisposalMethod disposal = gce ? gce->Disposal() : fdmUnspecified;
    // The colour goes in as it stands: a colour from a table has alpha 0, so the area turns see-through while it
    // keeps the colour. Disposal to the previous frame clears to transparent instead of restoring.
    if (disposal == fdmBackground)
      FBitmap->FillRect(previous.BoundsRect(), Frame.Transparent() ? 0 : EffectiveBackgroundColor());
    else if (disposal == fdmPreviousFrame)
      FBitmap->FillRect(previous.BoundsRect(), 0);
  }
  const Byte* pixels;
  Integer sourceWidth, sourceHeight;
  TGIFPalette palette;
  Integer transparent = -1;
  bool clamp = false;
  if (cached && cached->PixelFormat() == gpf8bit) {
    pixels = cached->Data().data();
    sourceWidth = cached->Width();
    sourceHeight = cached->Height();
    palette = cached->Palette();
    if (cached->Transparent()) transparent = cached->TransparentIndex();
  } else {
    if (!Frame.Data()) return;
    pixels = Frame.Data();
    sourceWidth = Frame.Width();
    sourceHeight = Frame.Height();
    if (cached) {
      // A view that is not 8-bit: the frame's own indices and active table.
      const TGIFColorTable* table = Frame.ActiveColorTable();
      palette.assign(table->Data().begin(), table->Data().begin() + table->Count());
    } else {
      palette = Frame.Palette();
      clamp = true;
    }
    if (Frame.Transparent()) transparent = Frame.GraphicControlExtension()->TransparentColorIndex();
  }
  const Integer last = static_cast<Integer>(palette.size()) - 1;
  uint32_t colors[256];
  bool drawn[256];
  for (Integer d = 0; d < 256; ++d) {
    const Integer shown = clamp && last >= 0 ? std::min(d, last) : d;
    drawn[d] = shown != transparent && shown <= last;
    const TGIFColor c = drawn[d] ? palette[static_cast<size_t>(shown)] : TGIFColor{};
    colors[d] = uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | 0xFF000000u;
  }
  // The source's rows at the frame's place, clipped to the screen (a frame lies inside it, but a caller may have
  // moved one since).
  const Integer left = Frame.Left(), top = Frame.Top();
  const Integer x0 = std::max(left, 0), x1 = std::min(left + sourceWidth, FBitmap->Width());
  const Integer y0 = std::max(top, 0), y1 = std::min(top + sourceHeight, FBitmap->Height());
  for (Integer y = y0; y < y1; ++y) {
    const Byte* src = pixels + static_cast<size_t>(y - top) * static_cast<size_t>(sourceWidth) + (x0 - left);
    Byte* dst = FBitmap->GetScanLine(y) + static_cast<size_t>(x0) * 4;
    for (Integer x = x0; x < x1; ++x, ++src, dst += 4)
      if (drawn[*src]) std::memcpy(dst, &colors[*src], 4);
  }
}

void THtGifImage::SetBackgroundColorIndex(Byte Value) {
  if (Value == FHeader->BackgroundColorIndex()) return;
  FHeader->SetBackgroundColorIndex(Value);
  Pack();
}

void THtGifImage::SetBackgroundColor(Cardinal Value) {
  if (FHeader->ColorTable()->Count() > 0 && (Value & 0xFFFFFF) == FHeader->BackgroundColor()) return;
  FHeader->SetBackgroundColor(Value);
  Pack();
}

void THtGifImage::SetAspectRatio(Byte Value) {
  if (Value == FHeader->AspectRatio()) return;
  FHeader->SetAspectRatio(Value);
  Pack();
}

THtGIFFrame* THtGifImage::Add(TPersistent* Source) {
  THtGIFFrame* result = nullptr;
  // Each new frame joins the list as it is made; a failing copy frees it again.
  auto addOne = [&](TPersistent* From) {
    auto frame = std::make_unique<THtGIFFrame>(this);
    frame->Assign(From);
    result = frame.release();
  };
  if (Is<THtGifImage>(Source)) {
    THtGifImage& image = *static_cast<THtGifImage*>(Source);
    const Integer count = image.Frames().Count();  // an image added to itself adds its frames once
    for (Integer i = 0; i < count; ++i) addOne(image.Frames().GetFrame(i));
  } else if (Is<TGifBitmap>(Source) || Is<THtGIFFrame>(Source)) {
    addOne(Source);
  } else {
    GIFError(u"Object type not supported for operation");
  }
  FBitmap.reset();
  return result;
}

void THtGifImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (Is<THtGifImage>(Source)) {
    THtGifImage& image = *static_cast<THtGifImage*>(Source);
    Clear();
    FHeader->Assign(image.FHeader.get());
    FDrawBackgroundColor = image.FDrawBackgroundColor;
    FColorReduction = image.FColorReduction;
    FDitherMode = image.FDitherMode;
    FTransparent = image.IsTransparent();
    Add(&image);
    return;
  }
  Clear();
  auto frame = std::make_unique<THtGIFFrame>(this);
  try {
    frame->Assign(Source);
  } catch (const EConvertError&) {
    frame.reset();
    TPersistent::Assign(Source);
    return;
  }
  frame.release();
}

void THtGifImage::Pack() {
  FBitmap.reset();
  FGlobalPalette.clear();
  for (Integer i = 0; i < FFrames->Count(); ++i) {
    THtGIFFrame* f = FFrames->GetFrame(i);
    f->SetBitmap(nullptr);
    f->SetPalette(TGIFPalette());
  }
  if (FHeader->ColorTable()->Count() == 0 && FFrames->Count() == 1) {
    THtGIFFrame* f = FFrames->GetFrame(0);
    FHeader->ColorTable()->Assign(f->ColorTable());
    f->ColorTable()->Clear();
  }
}

void THtGifImage::OptimizeColorTable() {
  TColorTableOptimizer optimizer(*this);
  optimizer.Optimize();
}

namespace {

TFrameDisposalMethod DisposalOf(const THtGIFFrame& f) {
  return f.GraphicControlExtension() ? f.GraphicControlExtension()->Disposal() : fdmUnspecified;
}

bool DisposesToSomething(const THtGIFFrame& f) {
  return DisposalOf(f) == fdmBackground || DisposalOf(f) == fdmPreviousFrame;
}

bool Contains(const TRect& Outer, const TRect& Inner) {
  return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right && Outer.Bottom >= Inner.Bottom;
}

}  // namespace

// Runs a pass that usually makes the file smaller, and takes it back when the file it writes came out larger
// (a table sorted by use can need wider codes than one whose first colours serve the first frames; transparent
// pixels can break runs the encoder had packed well).
template <class Pass>
static void KeepWhenSmaller(THtGifImage& Image, Pass&& Run) {
  TBytesStream before;
  bool comparable = true;
  try {
    Image.SaveToStream(before);
  } catch (const Exception&) {
    comparable = false;  // an image the writer refuses: nothing to compare with
  }
  Run();
  if (!comparable || Image.Frames().Count() == 0) return;
  TBytesStream after;
  try {
    Image.SaveToStream(after);
  } catch (const Exception&) {
    return;
  }
  if (after.Size() <= before.Size()) return;
  before.SetPosition(0);
  Image.LoadFromStream(before);
}

void THtGifImage::Optimize(TGIFOptimizeOptions Options) {
  TGIFImageList& frames = *FFrames;
  if (frames.Count() == 0) return;
  // 1. Colour tables sorted by use, unused colours dropped.
  if (Options.Contains(ooColorTable))
    KeepWhenSmaller(*this, [&] {
      if (FHeader->ColorTable()->Count() > 0) FHeader->ColorTable()->Optimize();
      for (Integer i = 0; i < frames.Count(); ++i)
        if (frames.GetFrame(i)->ColorTable()->Count() > 0) frames.GetFrame(i)->ColorTable()->Optimize();
    });
  // 2. Clean-up, first pass: transparency nothing uses, and disposals that change nothing visible.
  if (Options.Contains(ooCleanup)) {
    for (Integer i = 0; i < frames.Count(); ++i) {
      THtGIFFrame& f = *frames.GetFrame(i);
      // The previous frame's background disposal reads whether this frame is transparent: keep it then.
      if (!f.Transparent() || (i > 0 && DisposalOf(*frames.GetFrame(i - 1)) == fdmBackground)) continue;
      const Byte t = f.GraphicControlExtension()->TransparentColorIndex();
      if (!f.Data() || std::find(f.Data(), f.Data() + f.DataSize(), t) == f.Data() + f.DataSize())
        f.GraphicControlExtension()->SetTransparent(false);
    }
    for (Integer i = 0; i + 1 < frames.Count(); ++i) {
      THtGIFFrame& f = *frames.GetFrame(i);
      const THtGIFFrame& next = *frames.GetFrame(i + 1);
      // Only an opaque next frame that covers the whole disposed rectangle hides the disposal.
      if (DisposesToSomething(f) && !next.Transparent() && !next.Empty() && Contains(next.BoundsRect(), f.BoundsRect()))
        f.GraphicControlExtension()->SetDisposal(fdmUnspecified);
    }
  }
  // 3. Merge: pixels that repeat the directly preceding frame become transparent (Merge refuses a previous frame
  // that disposes of itself, whose pixels the composition clears).
  if (Options.Contains(ooMerge))
    KeepWhenSmaller(*this, [&] {
      for (Integer b = frames.Count() - 1; b >= 1; --b) frames.GetFrame(b)->Merge(frames.GetFrame(b - 1));
    });
  // 4. Clean-up, second pass: comments, plain text, unknown application data and repeated looping extensions.
  if (Options.Contains(ooCleanup)) {
    for (Integer i = frames.Count() - 1; i >= 0; --i) {
      THtGIFFrame& f = *frames.GetFrame(i);
      TGIFExtensionList& ext = f.Extensions();
      for (Integer j = ext.Count() - 1; j >= 0; --j) {
        const TGIFExtension* e = ext.GetExtension(j);
        const bool loop = Is<TGIFAppExtNSLoop>(e);
        if (Is<TGIFCommentExtension>(e) || Is<TGIFTextExtension>(e) || Is<TGIFUnknownAppExtension>(e) ||
            (loop && (i > 0 || frames.Count() == 1)))
          ext.Delete(j);
      }
      if (f.Empty() && ext.Count() == 0) frames.Delete(i);
    }
  }
  // 5. Crop: transparent borders cut away. A frame that disposes of itself keeps its rectangle, which the
  // disposal fills.
  if (Options.Contains(ooCrop))
    KeepWhenSmaller(*this, [&] {
      for (Integer i = frames.Count() - 1; i >= 0; --i) {
        THtGIFFrame& f = *frames.GetFrame(i);
        if (f.Empty() || !f.Transparent() || DisposesToSomething(f)) continue;
        const Word delay = f.GraphicControlExtension()->Delay();
        f.Crop();
        if (!f.Empty()) continue;
        if (i > 0) {
          THtGIFFrame& previous = *frames.GetFrame(i - 1);
          if (previous.Transparent())
            previous.GraphicControlExtension()->SetDelay(
                static_cast<Word>(previous.GraphicControlExtension()->Delay() + delay));
        }
        frames.Delete(i);
      }
    });
  // 6. Clean-up, third pass: graphic control extensions that say nothing.
  if (Options.Contains(ooCleanup)) {
    const bool single = frames.Count() == 1;
    for (Integer i = frames.Count() - 1; i >= 0; --i) {
      THtGIFFrame& f = *frames.GetFrame(i);
      TGIFGraphicControlExtension* g = f.GraphicControlExtension();
      if (g && (g->Delay() == 0 || single) && !g->Transparent() && !g->UserInput() &&
          (g->Disposal() == fdmUnspecified || g->Disposal() == fdmNoDisposal || single))
        f.Extensions().Delete(f.Extensions().IndexOf(g));
      if (f.Empty() && f.Extensions().Count() == 0) frames.Delete(i);
    }
  }
  FBitmap.reset();
}

void THtGifImage::ConvertDIB(TStream& ST, std::vector<Byte>& Data, bool Flip, bool Transparent,
                             TColorReduction AColorReduction, TDitherMode ADitherMode, Integer AReductionBits) {
  std::unique_ptr<TGifBitmap> bitmap = ReadDIBBitmap(ST, Flip);
  THtGifImage image;
  image.SetColorReduction(AColorReduction);
  image.SetDitherMode(ADitherMode);
  image.SetReductionBits(AReductionBits);
  image.SetWidth(bitmap->Width());
  image.SetHeight(bitmap->Height());
  THtGIFFrame* frame = image.Add(bitmap.get());
  // The top-left pixel's index is transparent: one graphic control extension says so.
  if (Transparent && frame && !frame->Empty()) frame->MakeTransparent(frame->GetPixel(0, 0));
  TBytesStream out;
  image.SaveToStream(out);
  Data = out.TakeBytes();
}

void THtGifImage::LoadFromStream(TStream& Stream) {
  Clear();
  FHeader->LoadFromStream(Stream);
  FFrames->LoadFromStream(Stream);
  StreamReadByte(Stream);  // the trailer, whatever it holds
}

void THtGifImage::SaveToStream(TStream& Stream) {
  FHeader->SaveToStream(Stream);
  FFrames->SaveToStream(Stream);
  StreamWriteByte(Stream, bsTrailer);
}

void THtGifImage::LoadfromFile(const String& FileName) {
  TBufferedFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void THtGifImage::SaveToFile(const String& Filename) {
  TBufferedFileStream stream(Filename, fmCreate);
  SaveToStream(stream);
  stream.FlushBuffer();
}

}  // namespace ht
