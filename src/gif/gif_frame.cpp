#include "gif/gif_frame.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtGIFFrame)

THtGIFFrame::THtGIFFrame(THtGifImage* GIFImage)
    : THtGIFPart(GIFImage),
      FColorTable(std::make_unique<TGIFLocalColorTable>(this)),
      FExtensions(std::make_unique<TGIFExtensionList>(this)) {
  FImageDescriptor.Separator = bsImageSeparator;
  if (FImage) FImage->Frames().AddNew(this);
}

THtGIFFrame::~THtGIFFrame() {
  if (FImage && FImage->FFrames) FImage->FFrames->Remove(this);
  Clear();
  FExtensions.reset();
  FColorTable.reset();
}

void THtGIFFrame::SetInterlaced(bool Value) {
  if (Value)
    FImageDescriptor.PackedFields |= 0x40;
  else
    FImageDescriptor.PackedFields &= static_cast<Byte>(~0x40);
}

TGIFColorTable* THtGIFFrame::ActiveColorTable() const {
  if (FColorTable->Count() > 0) return FColorTable.get();
  if (FImage && FImage->GlobalColorTable()->Count() > 0) return FImage->GlobalColorTable();
  return FColorTable.get();
}

THtGIFVersion THtGIFFrame::GetVersion() const {
  return FColorTable->Optimized() || FExtensions->Count() > 0 ? gv89a : gv87a;
}

bool THtGIFFrame::Transparent() const { return FGCE && FGCE->Transparent(); }

Integer THtGIFFrame::Delay() const { return FGCE && FGCE->Delay() != 0 ? FGCE->Delay() : 10; }

void THtGIFFrame::SetDelay(Integer Value) {
  if (!FGCE) new TGIFGraphicControlExtension(this);  // it joins the extensions and becomes FGCE
  FGCE->SetDelay(static_cast<Word>(Value));
}

const TGIFPalette& THtGIFFrame::Palette() {
  if (FBitmap && !FBitmap->Palette().empty()) return FBitmap->Palette();
  if (!FLocalPalette.empty()) return FLocalPalette;
  if (FColorTable->Count() > 0) {
    FLocalPalette.assign(FColorTable->Data().begin(), FColorTable->Data().begin() + FColorTable->Count());
    return FLocalPalette;
  }
  if (FImage) return FImage->Palette();
  return FLocalPalette;
}

void THtGIFFrame::SetPalette(const TGIFPalette& Value) {
  if (Value == FLocalPalette) return;
  if (FBitmap && FBitmap->Palette() != Value) FBitmap.reset();
  FLocalPalette = Value;
}

void THtGIFFrame::DropCaches() {
  FBitmap.reset();
  FLocalPalette.clear();
}

TGifBitmap* THtGIFFrame::Bitmap() {
  if (!FBitmap && !Empty()) MakeBitmap();
  return FBitmap.get();
}

void THtGIFFrame::MakeBitmap() {
  const TGIFPalette palette = Palette();
  auto bitmap = std::make_unique<TGifBitmap>();
  bitmap->SetPixelFormat(gpf8bit);
  bitmap->SetWidth(Width());
  bitmap->SetHeight(Height());
  bitmap->SetPalette(palette);
  bitmap->SetTransparent(Transparent());
  if (Transparent()) bitmap->SetTransparentIndex(FGCE->TransparentColorIndex());
  // Indices past the palette show its last entry.
  const Byte last = static_cast<Byte>(palette.size() - 1);
  const size_t w = static_cast<size_t>(Width());
  for (Integer y = 0; y < Height(); ++y) {
    const Byte* src = FData.get() + static_cast<size_t>(y) * w;
    Byte* dst = bitmap->GetScanLine(y);
    for (size_t x = 0; x < w; ++x) dst[x] = std::min(src[x], last);
  }
  FBitmap = std::move(bitmap);
}

void THtGIFFrame::SetBitmap(TGifBitmap* Value) {
  FBitmap.reset();
  if (Value) {
    NewBitmap();
    FBitmap->Assign(Value);
  }
}

void THtGIFFrame::SetHasBitmap(bool Value) {
  if (Value)
    Bitmap();
  else
    FBitmap.reset();
}

void THtGIFFrame::Clear() {
  FExtensions->Clear();
  FColorTable->Clear();
  FreeData();
  FImageDescriptor.Left = FImageDescriptor.Top = FImageDescriptor.Width = FImageDescriptor.Height = 0;
  FGCE = nullptr;
  FBitmap.reset();
  FLocalPalette.clear();
}

void THtGIFFrame::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (auto* source = Is<THtGIFFrame>(Source) ? static_cast<THtGIFFrame*>(Source) : nullptr) {
    Clear();
    if (source->Empty()) return;
    CheckGIFPictureSize(source->Width(), source->Height());
    FImageDescriptor = source->FImageDescriptor;
    AllocateData();
    std::memcpy(FData.get(), source->FData.get(), static_cast<size_t>(FDataSize));
    FColorTable->Assign(source->ActiveColorTable());
    // A graphic control extension among the copies becomes this frame's own.
    FExtensions->Assign(*source->FExtensions);
    if (source->FBitmap) {
      NewBitmap();
      FBitmap->Assign(source->FBitmap.get());
    }
    // The copy lies inside this image's screen too.
    if (FImage) FImage->GrowScreen(Left() + Width(), Top() + Height());
  }
}

Byte* THtGIFFrame::GetScanline(Integer y) {
  if (y < 0 || y >= Height()) GIFError(u"Invalid pixel coordinates");
  NeedData();
  return FData.get() + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

Byte THtGIFFrame::GetPixel(Integer x, Integer y) {
  if (x < 0 || x >= Width()) GIFError(u"Invalid pixel coordinates");
  return GetScanline(y)[x];
}

void THtGIFFrame::SetPixel(Integer x, Integer y, Integer Value) {
  if (x < 0 || x >= Width()) GIFError(u"Invalid pixel coordinates");
  Byte* row = GetScanline(y);
  if (row[x] == Value) return;
  if (Value < 0 || Value >= ActiveColorTable()->Count()) GIFError(u"Color not in color table");
  FBitmap.reset();
  row[x] = static_cast<Byte>(Value);
}

void THtGIFFrame::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (ALeft < 0 || ATop < 0 || AWidth < 0 || AHeight < 0 || ALeft + AWidth > 65535 || ATop + AHeight > 65535)
    GIFError(u"Invalid image size");
  CheckGIFPictureSize(AWidth, AHeight);
  const bool resized = AWidth != Width() || AHeight != Height();
  FImageDescriptor.Left = static_cast<Word>(ALeft);
  FImageDescriptor.Top = static_cast<Word>(ATop);
  FImageDescriptor.Width = static_cast<Word>(AWidth);
  FImageDescriptor.Height = static_cast<Word>(AHeight);
  if (resized) {
    FBitmap.reset();
    AllocateData();
    ClearData();
  }
  if (FImage) FImage->GrowScreen(ALeft + AWidth, ATop + AHeight);
}

void THtGIFFrame::Prepare() {
  Byte packed = FImageDescriptor.PackedFields & 0x50;
  if (FColorTable->Count() > 0) {
    packed |= 0x80;
    if (FColorTable->Optimized()) packed |= 0x20;
    packed |= static_cast<Byte>(ColorResolution() & 7);
  }
  FImageDescriptor.PackedFields = packed;
}

void THtGIFFrame::Compress(TStream& Stream) {
  Integer bits, colors;
  if (FColorTable->Count() > 0) {
    bits = FColorTable->BitsPerPixel();
    colors = FColorTable->Count();
  } else {
    bits = FImage ? FImage->BitsPerPixel() : 0;
    colors = 1 << bits;
  }
  const Byte* data = FData.get();
  std::unique_ptr<Byte[]> reordered;
  if (Interlaced()) {
    // The rows go out in the order a reader of an interlaced frame puts them: every eighth row from 0, every
    // eighth from 4, every fourth from 2, every second from 1.
    const size_t w = static_cast<size_t>(Width());
    reordered.reset(new Byte[static_cast<size_t>(FDataSize)]);
    Byte* out = reordered.get();
    static constexpr Integer kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (Integer pass = 0; pass < 4; ++pass)
      for (Integer y = kStart[pass]; y < Height(); y += kStep[pass], out += w)
        std::memcpy(out, data + static_cast<size_t>(y) * w, w);
    data = reordered.get();
  }
  TLZWEncoder encoder;
  encoder.Compress(Stream, bits, Width(), Height(), data, colors);
}

void THtGIFFrame::FreeData() {
  FData.reset();
  FDataSize = 0;
}

void THtGIFFrame::AllocateData() {
  FreeData();
  const Int64 size = Int64(Width()) * Height();
  if (size == 0) return;
  CheckGIFPictureSize(Width(), Height());
  FData.reset(new Byte[static_cast<size_t>(size)]);
  FDataSize = static_cast<Integer>(size);
}

void THtGIFFrame::ClearData() {
  if (FData) std::memset(FData.get(), Transparent() ? FGCE->TransparentColorIndex() : 0, static_cast<size_t>(FDataSize));
}

void THtGIFFrame::NeedData() {
  if (!FData) {
    AllocateData();
    ClearData();
  }
  if (FDataSize == 0) GIFError(u"Image is empty");
}

void THtGIFFrame::NewBitmap() { FBitmap = std::make_unique<TGifBitmap>(); }

void THtGIFFrame::SaveToStream(TStream& Stream) {
  FExtensions->SaveToStream(Stream);
  if (Empty()) return;
  Prepare();
  FImageDescriptor.Write(Stream);
  if (FImageDescriptor.PackedFields & 0x80) FColorTable->SaveToStream(Stream);
  Compress(Stream);
}

void THtGIFFrame::LoadFromStream(TStream& Stream) {
  Clear();
  FExtensions->LoadFromStream(Stream);
  const Integer next = StreamReadByte(Stream);
  if (next < 0) return;  // a frame of extensions only
  Stream.Seek(-1, soCurrent);
  if (next == bsTrailer || next == 0) return;
  FImageDescriptor.Read(Stream);
  if (FImageDescriptor.Separator != bsImageSeparator) GIFError(u"Invalid GIF data");
  TGIFImageDescriptor& d = FImageDescriptor;
  // A rectangle past the 16-bit edge keeps the wrapped sum as its size.
  if (d.Left + d.Width > 65535) d.Width = static_cast<Word>(d.Left + d.Width - 65536);
  if (d.Top + d.Height > 65535) d.Height = static_cast<Word>(d.Top + d.Height - 65536);
  if (d.Height == 0 || d.Width == 0) {
    d.Height = static_cast<Word>(FImage ? FImage->Height() : 0);
    d.Width = static_cast<Word>(FImage ? FImage->Width() : 0);
  }
  if (d.PackedFields & 0x80) FColorTable->LoadFromStream(Stream, 2 << (d.PackedFields & 7));
  // Sizes are checked before the pixels are allocated: the frame must fit the 16-bit screen, hold no more than
  // the picture limit, and keep the load's decoded indices under their limit.
  if (d.Left + d.Width > 65535 || d.Top + d.Height > 65535) GIFError(u"Invalid image size");
  CheckGIFPictureSize(d.Width, d.Height);
  if (FImage) FImage->ChargeDecodedBytes(Int64(d.Width) * d.Height);
  DecodeFrameData(*this, Stream);
  if (!Empty()) SetBounds(Left(), Top(), Width(), Height());
}

}  // namespace ht
