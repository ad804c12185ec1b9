/*
 * Gives pictures, pages and off-screen bitmaps the behaviour that back-ends inherit, and limits
 * how many pixels a document may decode. The metaclass makes an empty image, which then receives
 * its bytes through LoadFromBytes, directly or by way of a string; the base only classifies them
 * by their leading bytes. A scope installs a budget for its thread, and TakeDecodedPixels draws on
 * that budget, so the scope must be alive before decoding starts. The URL cache deletes the images
 * it holds unless they are marked Shared. Operations that need a concrete back-end raise here.
 */
#include "canvas/images.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/code_pages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtImage)
HT_DEFINE_CLASS(THtImages)
HT_DEFINE_CLASS(THtPage)
HT_DEFINE_CLASS(THtBitmap)

// ---- Decoded pixels -----------------------------------------------------------------------------------------------

namespace {
// One pointer per thread: several decoding threads can share a budget while each keeps its own
// scope. Null means that no limit applies.
thread_local THtPixelBudget* tPixelBudget = nullptr;
}

Boolean THtPixelBudget::Take(Int64 Pixels) {
  if (Pixels <= 0) return true;
  Int64 left = FLeft.load(std::memory_order_relaxed);
  // A failed exchange reloads left, so the check runs again on the current value and two threads
  // cannot both take the last pixels. Relaxed order is enough because the counter publishes no
  // other data.
  do {
    if (left < Pixels) return false;
  } while (!FLeft.compare_exchange_weak(left, left - Pixels, std::memory_order_relaxed));
  return true;
}

THtPixelBudgetScope::THtPixelBudgetScope(THtPixelBudget* Budget) {
  // An inner scope finds the pointer taken and leaves FSet false, so its destructor does not end
  // the outer scope's budget early.
  if (Budget && !tPixelBudget) {
    tPixelBudget = Budget;
    FSet = true;
  }
}

THtPixelBudgetScope::~THtPixelBudgetScope() {
  if (FSet) tPixelBudget = nullptr;
}

void TakeDecodedPixels(Int64 Width, Int64 Height, Int64 Frames) {
  if (!tPixelBudget) return;
  // Negative sizes count as 0 and take nothing. Frames below 1 counts as one frame, which also
  // keeps the division below from dividing by zero.
  const Int64 w = std::max<Int64>(Width, 0), h = std::max<Int64>(Height, 0), f = std::max<Int64>(Frames, 1);
  // Each factor fits 31 bits; a product past any budget is refused without overflowing.
  const Int64 area = w * h;
  // Comparing with the quotient detects overflow before multiplying. With the default limit of
  // 67,108,864, four 4000 x 4000 pictures take 64,000,000 and a fifth raises.
  const Int64 pixels = area > std::numeric_limits<Int64>::max() / f ? std::numeric_limits<Int64>::max() : area * f;
  if (!tPixelBudget->Take(pixels)) throw Exception(String(u"Picture exceeds the document's pixel budget"));
}

// ---- Images -------------------------------------------------------------------------------------------------------

std::unique_ptr<THtImage> THtImageMeta::CreateImage() const { RaiseAbstract(); }

std::unique_ptr<THtImage> THtImageMeta::CreateFromBytes(const THtBytes& Bytes) const {
  std::unique_ptr<THtImage> Image = CreateImage();
  if (!Bytes.empty()) Image->LoadFromBytes(Bytes, false);
  return Image;
}

std::unique_ptr<THtImage> THtImageMeta::CreateFromString(const String& s) const {
  std::unique_ptr<THtImage> Image = CreateImage();
  if (!s.empty()) Image->LoadFromString(s);
  return Image;
}

THtImage::~THtImage() {
  if (!MetaRef) delete Meta;
}

void THtImage::LoadFromString(const String& s) {
  const RawByteString Raw = StringToSystemCodePage(s);
  THtBytes Bytes(Raw.begin(), Raw.end());
  // Keeps one byte per character even if the conversion gave another length: extra bytes are cut
  // and missing ones become zero.
  Bytes.resize(s.size());
  LoadFromBytes(Bytes, false);
}

void THtImage::LoadFromBytes(const THtBytes& Bytes, Boolean) { DetectKind(Bytes); }

THtBytes THtImage::GetBytes() {
  TStream* Stream = GetStream();
  if (!Stream) return THtBytes();
  if (auto* BS = dynamic_cast<TBytesStream*>(Stream)) {
    const std::vector<Byte>& Buffer = BS->Bytes();
    const size_t Size = static_cast<size_t>(std::max<Int64>(0, BS->Size()));
    // Copies straight from the buffer without seeking, bounded by the smaller of the two sizes.
    // The general path below has to rewind the stream first.
    return THtBytes(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(std::min(Size, Buffer.size())));
  }
  const Int64 Size = Stream->Size();
  THtBytes Bytes(static_cast<size_t>(std::max<Int64>(0, Size)));
  Stream->SetPosition(0);
  if (!Bytes.empty()) Stream->ReadBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  return Bytes;
}

namespace {
bool Starts(const THtBytes& B, std::initializer_list<Byte> Prefix) {
  // The longest prefix used here has 5 bytes, so this check also keeps the indexing below within
  // the array.
  if (B.size() < 6) return false;
  size_t i = 0;
  for (Byte P : Prefix)
    if (B[i++] != P) return false;
  return true;
}
Byte LowerAscii(Byte c) { return (c >= 'A' && c <= 'Z') ? static_cast<Byte>(c + 32) : c; }
}  // namespace

Boolean THtImage::IsJPEG(const THtBytes& Bytes) { return Starts(Bytes, {0xFF, 0xD8}); }
Boolean THtImage::IsPNG(const THtBytes& Bytes) { return Starts(Bytes, {0x89, 'P', 'N', 'G', 0x0D}); }
Boolean THtImage::IsGIF(const THtBytes& Bytes) { return Starts(Bytes, {'G', 'I', 'F'}); }
Boolean THtImage::IsBMP(const THtBytes& Bytes) { return Starts(Bytes, {'B', 'M'}); }
Boolean THtImage::IsSVG(const THtBytes& Bytes) {
  // The text must start at the very first byte; leading white space or a byte order mark makes the
  // test fail. The svg tag matches in either letter case, the xml declaration only in lower case.
  if (Bytes.size() < 6 || Bytes[0] != '<') return false;
  if (LowerAscii(Bytes[1]) == 's' && LowerAscii(Bytes[2]) == 'v' && LowerAscii(Bytes[3]) == 'g') return true;
  return Starts(Bytes, {'<', '?', 'x', 'm', 'l'});
}

// The prefixes tested differ in their first byte, so at most one can match and the order of the
// tests does not affect the result.
void THtImage::DetectKind(const THtBytes& Bytes) {
  if (IsJPEG(Bytes))
    Kind = 3;
  else if (IsPNG(Bytes))
    Kind = 4;
  else if (IsGIF(Bytes))
    Kind = 5;
  else if (IsBMP(Bytes))
    Kind = 2;
  else if (IsSVG(Bytes))
    Kind = 6;
  else if (Starts(Bytes, {0x00, 0x00, 0x01, 0x00}))
    Kind = 7;
  else if (Starts(Bytes, {'I', 'I'}) || Starts(Bytes, {'M', 'M'}))
    Kind = 8;
}

// ---- Image cache ----------------------------------------------------------------------------------------------------

THtImages::THtImages() {
  // Both are set while the list is still empty. FindImage relies on this exact, sorted order.
  SetCaseSensitive(true);
  SetSorted(true);
}

THtImages::~THtImages() {
  for (Integer i = 0; i < Count(); ++i) {
    // Each entry deletes its own object, so an image that is not Shared must be stored under one
    // URL only.
    auto* Image = static_cast<THtImage*>(Objects(i));
    if (Image && !Image->Shared) delete Image;
  }
}

THtImage* THtImages::FindImage(StringView Url) const {
  Integer Index;
  if (!Find(Url, Index)) return nullptr;
  return static_cast<THtImage*>(Objects(Index));
}

// ---- Pages ----------------------------------------------------------------------------------------------------------

std::unique_ptr<THtPage> THtPageClassMeta::Create(Single, Single, Integer, Integer) const { RaiseAbstract(); }

Integer PixelsForMM(Single MM, Integer DPI) {
  const double Px = static_cast<double>(DPI) * static_cast<double>(MM) / 25.4;
  // The negated comparison is also true for NaN, which then gives 0. Both limits are tested before
  // the cast because converting an out-of-range double is undefined. For example, 210 mm at 96 DPI
  // is 793.7 and gives 794.
  if (!(Px > std::numeric_limits<Integer>::min())) return Px != Px ? 0 : std::numeric_limits<Integer>::min();
  if (!(Px < std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(Round(Px));
}

// A square page counts as portrait, since only a strictly greater width gives landscape.
THtPage::THtPage(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI)
    : Number(ANumber),
      WidthMM(AWidthMM),
      HeightMM(AHeightMM),
      WidthPx(PixelsForMM(AWidthMM, ADPI)),
      HeightPx(PixelsForMM(AHeightMM, ADPI)),
      DPI(ADPI),
      Orientation(AWidthMM > AHeightMM ? coLandscape : coPortrait) {}

std::unique_ptr<THtImage> THtPage::AsImage(Integer, Integer) { return nullptr; }

THtBytes THtPage::AsMetaFileBytes() { throw Exception(u"Metafile is not implemented for class " + ClassName()); }

TObject* THtPage::AsMetaFile() { throw Exception(u"Metafile is not implemented for class " + ClassName()); }

// ---- Off-screen bitmaps -------------------------------------------------------------------------------------------

std::unique_ptr<THtBitmap> THtBitmapMeta::Create(Integer, Integer, Boolean) const { RaiseAbstract(); }

THtBitmap::THtBitmap(Integer, Integer, Boolean) {}

namespace {
// Being noreturn, it lets the getters below end without a return value. Width, Height and Canvas
// reach it too unless a back-end overrides the getters.
[[noreturn]] void BitmapAbstract() { throw EAbstractError(String(u"Abstract Error")); }
}  // namespace

Integer THtBitmap::GetHeight() const { BitmapAbstract(); }
Integer THtBitmap::GetWidth() const { BitmapAbstract(); }
TObject* THtBitmap::GetCanvas() const { BitmapAbstract(); }
void THtBitmap::FillRect(const TRect&, Cardinal) { BitmapAbstract(); }
void THtBitmap::DrawOnCanvas(TObject*, const TRectF&, Byte, Boolean) { BitmapAbstract(); }
void THtBitmap::SetSize(Integer, Integer) { BitmapAbstract(); }

}  // namespace ht
