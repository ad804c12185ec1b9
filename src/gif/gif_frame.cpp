#include "gif/gif_frame.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"
#include "gif/gif_reduce.h"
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
  TDIBWriter writer(*bitmap, gpf8bit, Width(), Height(), palette);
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
    return;
  }
  if (Is<TGifBitmap>(Source)) AssignBitmap(*static_cast<TGifBitmap*>(Source));
}

void THtGIFFrame::AssignBitmap(TGifBitmap& Source) {
  Clear();
  SetBounds(0, 0, std::abs(Source.Width()), Source.Height());
  THtGIFPixelFormat format = Source.PixelFormat();
  // The view being read stays apart from the frame until the end: adding colours to the table drops the cache.
  std::unique_ptr<TGifBitmap> view;
  if (format == gpf1bit || format == gpf4bit || format == gpf8bit) {
    view = std::make_unique<TGifBitmap>();
    view->Assign(&Source);
  } else {
    const TColorReduction reduction = FImage ? FImage->ColorReduction() : rmNone;
    view = ReduceColors(Source, reduction, FImage ? FImage->DitherMode() : dmNearest,
                        FImage ? FImage->ReductionBits() : 8, reduction == rmPalette ? Source.Palette() : TGIFPalette());
    format = view->PixelFormat();
  }
  AllocateData();
  if (format != gpf1bit && format != gpf4bit && format != gpf8bit && format != gpf24bit) format = gpf24bit;
  TDIBReader reader(*view, format);
  const Integer w = Width(), h = Height();
  if (view->Width() < w || view->Height() < h) {
    // A reduction that found no colours leaves an empty view: the pixels stay 0.
    FBitmap = std::move(view);
    return;
  }
  if (format == gpf1bit || format == gpf4bit) {
    // Packed from the start of each row, the leftmost pixel in the most significant bits.
    FColorTable->ImportPalette(view->Palette());
    const Integer bits = format == gpf1bit ? 1 : 4;
    for (Integer y = 0; y < h; ++y) {
      const Byte* src = view->GetScanLine(y);
      Byte* dst = FData.get() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (Integer x = 0; x < w; ++x) {
        const Integer bit = x * bits;
        dst[x] = static_cast<Byte>((src[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1));
      }
    }
  } else if (format == gpf8bit) {
    FColorTable->ImportPalette(view->Palette());
    const Integer count = FColorTable->Count();
    for (Integer y = 0; y < h; ++y) {
      const Byte* src = view->GetScanLine(y);
      Byte* dst = FData.get() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (Integer x = 0; x < w; ++x) dst[x] = count < 256 && src[x] >= count ? 0 : src[x];
    }
  } else {
    // True colour: the table is built from the pixels; the last eight colours added spare the table search.
    // Entries are collected as the pixels' blue, green, red and turned round at the end.
    Cardinal recent[8];
    Byte recentIndex[8];
    Integer recentCount = 0, recentNext = 0;
    for (Integer y = 0; y < h; ++y) {
      const Byte* src = view->GetScanLine(y);
      Byte* dst = FData.get() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (Integer x = 0; x < w; ++x, src += 3) {
        const Cardinal color = Cardinal(src[0]) | Cardinal(src[1]) << 8 | Cardinal(src[2]) << 16;
        Integer index = -1;
        for (Integer k = 0; k < recentCount && index < 0; ++k)
          if (recent[k] == color) index = recentIndex[k];
        if (index < 0) {
          index = FColorTable->AddUnique(color);
          recent[recentNext] = color;
          recentIndex[recentNext] = static_cast<Byte>(index);
          recentNext = (recentNext + 1) % 8;
          recentCount = std::min(recentCount + 1, 8);
        }
        dst[x] = static_cast<Byte>(index);
      }
    }
    TGIFPalette swapped(FColorTable->Data().begin(), FColorTable->Data().begin() + FColorTable->Count());
    for (TGIFColor& c : swapped) std::swap(c.Red, c.Blue);
    FColorTable->ImportPalette(swapped);
  }
  // A transparent source makes its transparent colour's index transparent, when the table holds that colour.
  if (Source.Transparent()) {
    const Integer d = FColorTable->IndexOf(Source.TransparentColor());
    if (d >= 0) MakeTransparent(d);
  }
  FBitmap = std::move(view);
}

void THtGIFFrame::AssignTo(TPersistent* Dest) {
  if (Is<TGifBitmap>(Dest)) {
    Dest->Assign(Bitmap());
    return;
  }
  THtGIFPart::AssignTo(Dest);
}

void THtGIFFrame::MakeTransparent(Integer ColorIndex) {
  auto* gce = new TGIFGraphicControlExtension(this);  // joins the extensions; FGCE only when there was none
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(ColorIndex);
}

void THtGIFFrame::ReplaceData(std::unique_ptr<Byte[]> AData, Integer ALeft, Integer ATop, Integer AWidth,
                              Integer AHeight) {
  FData = std::move(AData);
  FDataSize = AWidth * AHeight;
  FImageDescriptor.Left = static_cast<Word>(ALeft);
  FImageDescriptor.Top = static_cast<Word>(ATop);
  FImageDescriptor.Width = static_cast<Word>(AWidth);
  FImageDescriptor.Height = static_cast<Word>(AHeight);
  FBitmap.reset();
}

void THtGIFFrame::Crop() {
  if (Empty() || !Transparent()) return;
  const Byte t = FGCE->TransparentColorIndex();
  const Integer w = Width(), h = Height();
  const Byte* p = FData.get();
  auto columnClear = [&](Integer x, Integer top, Integer bottom) {
    for (Integer y = top; y < bottom; ++y)
      if (p[static_cast<size_t>(y) * w + x] != t) return false;
    return true;
  };
  auto rowClear = [&](Integer y, Integer left, Integer right) {
    for (Integer x = left; x < right; ++x)
      if (p[static_cast<size_t>(y) * w + x] != t) return false;
    return true;
  };
  Integer left = 0, right = w, top = 0, bottom = h;
  while (left < right && columnClear(left, 0, h)) ++left;
  while (right > left && columnClear(right - 1, 0, h)) --right;
  if (left < right) {
    while (top < bottom && rowClear(top, left, right)) ++top;
    while (bottom > top && rowClear(bottom - 1, left, right)) --bottom;
  }
  if (left >= right || top >= bottom) {
    // Nothing but the transparent index. A frame that still takes time in an animation, or the only frame,
    // stays as one transparent pixel; any other goes.
    const Integer frames = FImage ? FImage->Frames().Count() : 1;
    if ((frames > 1 && FGCE->Delay() != 0) || frames == 1) {
      std::unique_ptr<Byte[]> one(new Byte[1]{t});
      ReplaceData(std::move(one), 0, 0, 1, 1);
    } else {
      Clear();
    }
    return;
  }
  if (left == 0 && top == 0 && right == w && bottom == h) return;
  const Integer cw = right - left, ch = bottom - top;
  std::unique_ptr<Byte[]> cut(new Byte[static_cast<size_t>(cw) * static_cast<size_t>(ch)]);
  for (Integer y = 0; y < ch; ++y)
    std::memcpy(cut.get() + static_cast<size_t>(y) * cw, p + static_cast<size_t>(top + y) * w + left, static_cast<size_t>(cw));
  ReplaceData(std::move(cut), Left() + left, Top() + top, cw, ch);
}

void THtGIFFrame::Merge(THtGIFFrame* Previous) {
  if (Empty() || !Previous || Previous->Empty()) return;
  if (const TGIFGraphicControlExtension* g = Previous->FGCE)
    if (g->Disposal() == fdmBackground || g->Disposal() == fdmPreviousFrame) return;
  const TRect a = BoundsRect(), b = Previous->BoundsRect();
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  const bool wasTransparent = Transparent();
  Integer t = wasTransparent ? FGCE->TransparentColorIndex() : -1;
  if (!wasTransparent) {
    // A new transparent index needs room in the table it would go into.
    const Integer local = FColorTable->Count();
    const Integer global = FImage ? FImage->GlobalColorTable()->Count() : 0;
    const bool room = local > 0 ? local < 256 : global > 0 && global < 256;
    if (!room) return;
  }
  const Integer pt = Previous->Transparent() ? Previous->FGCE->TransparentColorIndex() : -1;
  TGIFColorTable* mine = ActiveColorTable();
  TGIFColorTable* theirs = Previous->ActiveColorTable();
  const bool sameTable = mine == theirs;
  // The colours of both tables as they stand before a transparent entry may be added.
  const TGIFPalette myColors(mine->Data().begin(), mine->Data().begin() + mine->Count());
  const TGIFPalette theirColors(theirs->Data().begin(), theirs->Data().begin() + theirs->Count());
  auto sameColor = [&](Byte x, Byte y) {
    if (sameTable && x == y) return true;
    return x < myColors.size() && y < theirColors.size() && myColors[x] == theirColors[y];
  };
  const Byte* data = FData.get();
  const size_t size = static_cast<size_t>(FDataSize);
  auto findIndex = [&]() -> Integer {
    if (FColorTable->Count() == 0) {
      // The first other frame that is transparent on the global table lends its index, unless this frame shows
      // that index: it would turn see-through.
      for (Integer i = 0; FImage && i < FImage->Frames().Count(); ++i) {
        THtGIFFrame* f = FImage->Frames().GetFrame(i);
        if (f == this || !f->Transparent() || f->ColorTable()->Count() != 0) continue;
        const Byte lent = f->FGCE->TransparentColorIndex();
        if (std::find(data, data + size, lent) == data + size) return lent;
        break;
      }
      return FImage->GlobalColorTable()->Add(0);
    }
    return FColorTable->Add(0);
  };
  const Integer w = Width(), pw = Previous->Width();
  for (Integer y = r.Top; y < r.Bottom; ++y) {
    Byte* row = FData.get() + static_cast<size_t>(y - Top()) * w;
    const Byte* prow = Previous->FData.get() + static_cast<size_t>(y - Previous->Top()) * pw;
    for (Integer x = r.Left; x < r.Right; ++x) {
      Byte& mine = row[x - Left()];
      const Byte other = prow[x - Previous->Left()];
      if (t >= 0 && mine == t) continue;
      if (pt >= 0 && other == pt) continue;
      if (!sameColor(mine, other)) continue;
      if (t < 0) t = findIndex();
      mine = static_cast<Byte>(t);
    }
  }
  if (!wasTransparent && t >= 0) {
    if (!FGCE) new TGIFGraphicControlExtension(this);
    FGCE->SetTransparent(true);
    FGCE->SetTransparentColorIndex(t);
  }
  FBitmap.reset();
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
  // The codes start as narrow as the largest index needs: a frame that uses only the first colours of a large
  // table costs fewer bits per code. Every index still has to lie in the table.
  Byte largest = 0;
  for (Integer i = 0; i < FDataSize; ++i) largest = std::max(largest, FData[static_cast<size_t>(i)]);
  Integer needed = 1;
  while ((1 << needed) <= largest) ++needed;
  bits = std::min(bits, std::max(needed, 2));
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
  // Zeroed: a reader that fills fewer pixels than the frame has (a reduction that found no colours) must not hand
  // on what the memory held before.
  FData.reset(new Byte[static_cast<size_t>(size)]());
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
