/*
 * Keeps the parts of a GIF: the lists that own them, the colour tables and the header. A colour
 * table is a fixed run of entries plus a count of those in use; most edits end in the virtual
 * Changed, through which the global and local tables drop what was derived from the old colours.
 * Optimizing runs in the base class, which sorts by use and asks the subclass to count and remap
 * the pixels that refer to the table. The header owns the global table and must rebuild its packed
 * fields from it before the screen descriptor is written.
 */
#include "gif/gif_parts.h"

#include <algorithm>

#include "gif/gif_image.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtGIFPart)
HT_DEFINE_CLASS(THtGIFPartList)
HT_DEFINE_CLASS(TGIFColorTable)
HT_DEFINE_CLASS(TGIFGlobalColorTable)
HT_DEFINE_CLASS(TGIFLocalColorTable)
HT_DEFINE_CLASS(TGIFHeader)

// ---- THtGIFPart -------------------------------------------------------------------------------------------------

void THtGIFPart::SaveToStream(TStream&) { throw EAbstractError("Abstract error"); }
void THtGIFPart::LoadFromStream(TStream&) { throw EAbstractError("Abstract error"); }

// ---- THtGIFPartList ---------------------------------------------------------------------------------------------

THtGIFPartList::~THtGIFPartList() { Clear(); }

// Only a list tied to an image can answer this; TGIFImageList overrides it.
THtGifImage* THtGIFPartList::GetImage() const { throw EAbstractError("Abstract error"); }

// A part already listed keeps its place and its index is answered. A second entry for the same
// part would make Clear destroy it twice.
Integer THtGIFPartList::Add(THtGIFPart* Item) {
  const Integer i = IndexOf(Item);
  return i >= 0 ? i : FItems.Add(Item);
}

// Destroys the parts as well as unlinking them. The index is capped at the current last item in
// case the list has shrunk by more than the one part.
void THtGIFPartList::Clear() {
  for (Integer i = Count() - 1; i >= 0; --i) Delete(std::min(i, Count() - 1));
}

// The entry leaves the list before the part is destroyed, so a search made from the destructor
// cannot find it.
void THtGIFPartList::Delete(Integer Index) {
  THtGIFPart* item = GetItem(Index);
  FItems.Delete(Index);
  // The part's destructor asks this list to remove it; it is out already, so that costs no search.
  FDeleting = item;
  delete item;
  FDeleting = nullptr;
}

Integer THtGIFPartList::IndexOf(const THtGIFPart* Item) const {
  // Parts leave their lists mostly from the end (a part being read that fails, clearing from the last item).
  for (Integer i = Count() - 1; i >= 0; --i)
    if (FItems.Get(i) == Item) return i;
  return -1;
}

// Only unlinks: the part is not destroyed and is no longer the list's to free. Answers the index
// it had, or -1 when it is not listed or Delete is already destroying it.
Integer THtGIFPartList::Remove(THtGIFPart* Item) {
  if (Item == FDeleting) return -1;
  const Integer i = IndexOf(Item);
  if (i >= 0) FItems.Delete(i);
  return i;
}

// Parts are written in list order with nothing before, between or after them.
void THtGIFPartList::SaveToStream(TStream& Stream) {
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveToStream(Stream);
}

void THtGIFPartList::LoadFromStream(TStream&) { throw EAbstractError("Abstract error"); }

// ---- TGIFColorTable ---------------------------------------------------------------------------------------------

Integer TGIFColorTable::BitsPerPixel() const {
  if (FCount == 0) return 0;
  // The smallest width of at least 1 that holds FCount values: 1 or 2 colours give 1, 5 give 3,
  // 256 give 8.
  Integer b = 1;
  while ((1 << b) < FCount) ++b;
  return b;
}

// Grows the storage only; FCount stays the number of real colours. Storage grows in steps to spare
// resizes when colours are added singly: up to 16 needed gives 16, and 17 gives 48.
void TGIFColorTable::MakeRoom(Integer N) {
  if (static_cast<Integer>(FPalette.size()) >= N) return;
  const Integer size = N <= 16 ? 16 : std::min(N + 31, MaxColors);
  FPalette.resize(static_cast<size_t>(std::max(size, N)));
}

Integer TGIFColorTable::IndexOf(Cardinal Color) const {
  const TGIFColor c = ColorToGIFColor(Color);
  // Stops at FCount because the spare entries behind it hold blank colours that must not match.
  // With duplicates the lowest index wins.
  for (Integer i = 0; i < FCount; ++i)
    if (FPalette[static_cast<size_t>(i)] == c) return i;
  return -1;
}

Integer TGIFColorTable::Add(Cardinal Color) {
  if (FCount >= MaxColors) GIFError(u"Too many colors");
  MakeRoom(FCount + 1);
  FPalette[static_cast<size_t>(FCount)] = ColorToGIFColor(Color);
  ++FCount;
  // A colour put at the end breaks the order by use, so the table no longer counts as sorted.
  FOptimized = false;
  Changed();
  return FCount - 1;
}

Integer TGIFColorTable::AddUnique(Cardinal Color) {
  const Integer i = IndexOf(Color);
  return i >= 0 ? i : Add(Color);
}

// Later colours move down by one, while pixel values that refer to them stay as they are.
void TGIFColorTable::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) GIFError(u"Bad color index");
  FPalette.erase(FPalette.begin() + Index);
  // A blank entry at the end makes up for the erased one, so the storage keeps its size.
  FPalette.push_back(TGIFColor{});
  --FCount;
  FOptimized = false;
  Changed();
}

Cardinal TGIFColorTable::GetColor(Integer Index) const {
  if (FCount == 0) GIFError(u"Color table is empty");
  // Reading is lenient where SetColor raises: an index outside the table gives the first colour,
  // and only an empty table is an error.
  if (Index < 0 || Index >= FCount) Index = 0;
  return GIFColorToColor(FPalette[static_cast<size_t>(Index)]);
}

// FOptimized stays as it is, since the order by use belongs to the positions, which do not move.
void TGIFColorTable::SetColor(Integer Index, Cardinal Value) {
  if (Index < 0 || Index >= FCount) GIFError(u"Bad color index");
  FPalette[static_cast<size_t>(Index)] = ColorToGIFColor(Value);
  Changed();
}

void TGIFColorTable::Clear() {
  FPalette.clear();
  FCount = 0;
  FOptimized = false;
}

// Colours beyond MaxColors are dropped, and duplicates are kept so that every index retains its
// meaning.
void TGIFColorTable::ImportPalette(const TGIFPalette& Palette) {
  Clear();
  const Integer n = std::min(static_cast<Integer>(Palette.size()), MaxColors);
  MakeRoom(n);
  std::copy_n(Palette.begin(), n, FPalette.begin());
  FCount = n;
  Changed();
}

void TGIFColorTable::Assign(TPersistent* Source) {
  if (auto* source = Is<TGIFColorTable>(Source) ? static_cast<TGIFColorTable*>(Source) : nullptr) {
    // Assigning a vector from its own range is not allowed, so a self-assignment has to stop here.
    if (source == this) return;
    // Only the colours in use are copied, so the storage ends up exactly FCount long.
    FPalette.assign(source->FPalette.begin(), source->FPalette.begin() + source->FCount);
    FCount = source->FCount;
    FOptimized = source->FOptimized;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TGIFColorTable::LoadFromStream(TStream& Stream, Integer ACount) {
  Clear();
  ACount = std::clamp(ACount, 0, MaxColors);
  MakeRoom(ACount);
  Byte rgb[3 * MaxColors];
  ReadStrict(Stream, rgb, 3 * ACount);
  for (Integer i = 0; i < ACount; ++i) FPalette[static_cast<size_t>(i)] = TGIFColor{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  // The count is set last: if the read raises, the table stays empty instead of showing blank
  // colours.
  FCount = ACount;
}

void TGIFColorTable::SaveToStream(TStream& Stream) const {
  // The format stores table sizes as powers of two, so the rest is padded with zero bytes: 5
  // colours are written as 8 entries, 24 bytes.
  const Integer total = FCount == 0 ? 0 : 1 << BitsPerPixel();
  std::vector<Byte> rgb(static_cast<size_t>(3 * total), 0);
  for (Integer i = 0; i < FCount; ++i) {
    const TGIFColor& c = FPalette[static_cast<size_t>(i)];
    rgb[static_cast<size_t>(3 * i)] = c.Red;
    rgb[static_cast<size_t>(3 * i + 1)] = c.Green;
    rgb[static_cast<size_t>(3 * i + 2)] = c.Blue;
  }
  if (total > 0) Stream.WriteBuffer(rgb.data(), static_cast<Int64>(rgb.size()));
}

bool TGIFColorTable::Optimize() { return DoOptimize(); }

void TGIFColorTable::Changed() {}

void TGIFColorTable::CountUsage(std::array<Cardinal, 256>&) const {}

void TGIFColorTable::RemapPixels(const std::array<Byte, 256>&) {}

namespace {

struct TUsage {
  Cardinal Count;
  Integer Index;
};

// Largest count first. This quicksort decides the order of equal counts, which the written table keeps.
void SortUsage(TUsage* Pairs, Integer L, Integer R) {
  Integer I;
  do {
    I = L;
    Integer J = R;
    // The pivot count is copied because the swaps may move its entry. Both scans stop at equal
    // counts, so ties are swapped too: three colours with the same count come out in the order 2,
    // 1, 0.
    const Cardinal P = Pairs[(L + R) >> 1].Count;
    do {
      while (Pairs[I].Count > P) ++I;
      while (Pairs[J].Count < P) --J;
      if (I <= J) {
        std::swap(Pairs[I], Pairs[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    // Recurses into the left part and loops on for the right one.
    if (L < J) SortUsage(Pairs, L, J);
    L = I;
  } while (I < R);
}

}  // namespace

// Answers false only when there are fewer than two colours to order; true does not mean that
// anything moved.
bool TGIFColorTable::DoOptimize() {
  if (FCount <= 1) return false;
  // Set before the early return below, so a table already in order is marked as sorted too.
  FOptimized = true;
  std::array<Cardinal, 256> counts{};
  CountUsage(counts);
  TUsage pairs[256];
  for (Integer i = 0; i < FCount; ++i) pairs[i] = TUsage{counts[static_cast<size_t>(i)], i};
  SortUsage(pairs, 0, FCount - 1);
  bool inPlace = true;
  for (Integer j = 0; j < FCount; ++j) inPlace = inPlace && pairs[j].Index == j;
  if (inPlace) return true;
  // Maps old index to new. Counts 1, 5, 0 sort to the old indices 1, 0, 2, so pixel value 1
  // becomes 0, value 0 becomes 1, and 2 stays.
  std::array<Byte, 256> map{};
  for (Integer j = 0; j < FCount; ++j) map[static_cast<size_t>(pairs[j].Index)] = static_cast<Byte>(j);
  // Must come before the count is cut below: the overrides use FCount as the number of valid old
  // values.
  RemapPixels(map);
  // The colours move within the same storage, so a copy is needed to read those already
  // overwritten.
  TGIFPalette old = FPalette;
  for (Integer j = 0; j < FCount; ++j) FPalette[map[static_cast<size_t>(j)]] = old[static_cast<size_t>(j)];
  for (Integer j = 0; j < FCount; ++j)
    if (pairs[j].Count == 0) {
      // Counts are descending, so the first zero ends the used colours. In the example above the
      // table keeps two entries.
      FCount = j;
      std::fill(FPalette.begin() + j, FPalette.end(), TGIFColor{});
      break;
    }
  Changed();
  return true;
}

// Remaps the pixel values of one frame: values at or above Count become 0.
static void RemapFramePixels(THtGIFFrame& Frame, const std::array<Byte, 256>& Map, Integer Count) {
  if (Frame.Data()) {
    std::array<Byte, 256> full{};
    // Slots from Count up stay 0, so stray pixel values land on the first colour of the new order.
    for (Integer v = 0; v < Count; ++v) full[static_cast<size_t>(v)] = Map[static_cast<size_t>(v)];
    Byte* p = Frame.Data();
    for (Integer i = 0; i < Frame.DataSize(); ++i) p[i] = full[p[i]];
    Frame.SetHasBitmap(false);
  }
  if (Frame.Transparent()) {
    TGIFGraphicControlExtension* gce = Frame.GraphicControlExtension();
    // The transparent index has to follow its colour, or another colour would turn transparent.
    // This holds for a frame without pixel data as well.
    const Byte old = gce->TransparentColorIndex();
    gce->SetTransparentColorIndex(old < Count ? Map[old] : 0);
  }
}

static void CountFramePixels(const THtGIFFrame& Frame, std::array<Cardinal, 256>& Counts) {
  const Byte* p = Frame.Data();
  if (!p) return;
  // There is a slot for every byte value; DoOptimize reads only those below its colour count.
  for (Integer i = 0; i < Frame.DataSize(); ++i) ++Counts[p[i]];
}

// ---- TGIFGlobalColorTable ---------------------------------------------------------------------------------------

TGIFGlobalColorTable::~TGIFGlobalColorTable() {
  Clear();
  // During destruction a virtual call goes no further than the class being destroyed, so this has
  // to run here; from the base destructor it would reach the empty Changed.
  Changed();
}

bool TGIFGlobalColorTable::Optimize() {
  THtGifImage* image = FHeader ? FHeader->Image() : nullptr;
  // Without frames every count would be zero, and the trim in DoOptimize could drop the whole
  // table.
  if (!image || image->Frames().Count() == 0) return false;
  return DoOptimize();
}

void TGIFGlobalColorTable::Changed() {
  if (FHeader && FHeader->Image()) FHeader->Image()->SetPalette(TGIFPalette());
}

// Whether some frame disposes of itself by painting the background colour, which then must stay in the table.
static bool BackgroundPainted(const THtGifImage& Image) {
  for (Integer i = 0; i < Image.Frames().Count(); ++i) {
    const TGIFGraphicControlExtension* g = Image.Frames().GetFrame(i)->GraphicControlExtension();
    if (g && g->Disposal() == fdmBackground) return true;
  }
  return false;
}

void TGIFGlobalColorTable::CountUsage(std::array<Cardinal, 256>& Counts) const {
  THtGifImage* image = FHeader ? FHeader->Image() : nullptr;
  if (!image) return;
  // The background colour counts as used while a frame paints it.
  if (FHeader->BackgroundColorIndex() < FCount && BackgroundPainted(*image)) ++Counts[FHeader->BackgroundColorIndex()];
  for (Integer i = 0; i < image->Frames().Count(); ++i) {
    THtGIFFrame* frame = image->Frames().GetFrame(i);
    // Frames that draw with a local table are left out, as their pixel values refer to other
    // colours. RemapPixels must choose the same frames.
    if (frame->ActiveColorTable() == this) CountFramePixels(*frame, Counts);
  }
}

void TGIFGlobalColorTable::RemapPixels(const std::array<Byte, 256>& Map) {
  THtGifImage* image = FHeader ? FHeader->Image() : nullptr;
  if (!image) return;
  // The table still has its old count here, so the range check in the setter lets the mapped index
  // through.
  if (FHeader->BackgroundColorIndex() < FCount) FHeader->SetBackgroundColorIndex(Map[FHeader->BackgroundColorIndex()]);
  for (Integer i = 0; i < image->Frames().Count(); ++i) {
    THtGIFFrame* frame = image->Frames().GetFrame(i);
    if (frame->ActiveColorTable() == this) RemapFramePixels(*frame, Map, FCount);
  }
}

// ---- TGIFLocalColorTable ----------------------------------------------------------------------------------------

TGIFLocalColorTable::~TGIFLocalColorTable() {
  Clear();
  Changed();
}

void TGIFLocalColorTable::Changed() {
  if (FFrame) FFrame->DropCaches();
}

void TGIFLocalColorTable::CountUsage(std::array<Cardinal, 256>& Counts) const {
  if (FFrame) CountFramePixels(*FFrame, Counts);
}

void TGIFLocalColorTable::RemapPixels(const std::array<Byte, 256>& Map) {
  if (FFrame) RemapFramePixels(*FFrame, Map, FCount);
}

// ---- TGIFHeader -------------------------------------------------------------------------------------------------

TGIFHeader::TGIFHeader(THtGifImage* GIFImage)
    : THtGIFPart(GIFImage), FColorTable(std::make_unique<TGIFGlobalColorTable>(this)) {
  Clear();
}

TGIFHeader::~TGIFHeader() = default;

void TGIFHeader::Clear() {
  FColorTable->Clear();
  FScreenDescriptor = TGIFScreenDescriptor{};
}

void TGIFHeader::SetBackgroundColorIndex(Byte Value) {
  // Without a global table there is no range to check against, and any index is kept.
  if (FColorTable->Count() > 0 && Value >= FColorTable->Count()) Value = 0;
  FScreenDescriptor.BackgroundColorIndex = Value;
}

Cardinal TGIFHeader::BackgroundColor() const { return FColorTable->GetColor(FScreenDescriptor.BackgroundColorIndex); }

void TGIFHeader::SetBackgroundColor(Cardinal Value) {
  // May append to the table, and raises when the colour is new and the table is full.
  FScreenDescriptor.BackgroundColorIndex = static_cast<Byte>(FColorTable->AddUnique(Value));
}

void TGIFHeader::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* header = Is<TGIFHeader>(Source) ? static_cast<TGIFHeader*>(Source) : nullptr) {
    FColorTable->Assign(header->FColorTable.get());
    FScreenDescriptor = header->FScreenDescriptor;
    return;
  }
  if (Is<TGIFColorTable>(Source)) {
    // Taking over only a colour table also resets the screen descriptor to its defaults.
    Clear();
    FColorTable->Assign(Source);
    return;
  }
  THtGIFPart::Assign(Source);
}

void TGIFHeader::Prepare() {
  Byte packed = 0;
  if (FColorTable->Count() > 0) {
    packed |= 0x80;
    if (FColorTable->Optimized()) packed |= 0x08;
  }
  const Integer b = FColorTable->BitsPerPixel();
  // Both three-bit fields hold the width less one. Five colours need 3 bits, so an unsorted table
  // gives 0x80 + 0x20 + 0x02 = 0xA2.
  packed |= static_cast<Byte>(((b - 1) << 4) & 0x70);
  packed |= static_cast<Byte>((b - 1) & 7);
  FScreenDescriptor.PackedFields = packed;
}

THtGIFVersion TGIFHeader::GetVersion() const {
  // The sort flag and the aspect ratio came with 89a, so using either one rules out 87a.
  return FColorTable->Optimized() || FScreenDescriptor.AspectRatio != 0 ? gv89a : gv87a;
}

void TGIFHeader::LoadFromStream(TStream& Stream) {
  const Int64 start = Stream.Position();
  Byte signature[6];
  ReadStrict(Stream, signature, 6);
  if (!SignatureMatches(signature, "GIF")) {
    // Four bytes of anything may come before the signature.
    Stream.SetPosition(start + 4);
    ReadStrict(Stream, signature, 6);
    if (!SignatureMatches(signature, "GIF")) GIFError(u"Bad GIF signature");
  }
  FScreenDescriptor.Read(Stream);
  // The low three bits n stand for 2 << n entries, from 2 for n = 0 to 256 for n = 7, which is the
  // size SaveToStream pads to.
  if (FScreenDescriptor.PackedFields & 0x80)
    FColorTable->LoadFromStream(Stream, 2 << (FScreenDescriptor.PackedFields & 7));
  else
    FColorTable->Clear();
}

void TGIFHeader::SaveToStream(TStream& Stream) {
  const THtGIFVersion v = FImage ? FImage->Version() : gvUnknown;
  // Raised before the first byte is written, so a refused save adds nothing to the stream.
  if (v == gvUnknown) GIFError(u"Cannot save empty GIF");
  Stream.WriteRaw(v == gv89a ? "GIF89a" : "GIF87a");
  // Has to precede the write: the descriptor carries these bits, and the test for the table below
  // reads them.
  Prepare();
  FScreenDescriptor.Write(Stream);
  if (FScreenDescriptor.PackedFields & 0x80) FColorTable->SaveToStream(Stream);
}

}  // namespace ht
