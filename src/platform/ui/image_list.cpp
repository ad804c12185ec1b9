/*
 * Holds pictures as 32-bit pixels with alpha in the top byte and encodes them as PNG, building the
 * chunks and their checksums here. The list keeps pictures of one common size, while the image
 * component keeps a single one. Both guard their state with FLock and hand out pictures by value,
 * so encoding works on a copy after the lock is released.
 */
#include "platform/ui/image_list.h"

#include <array>

#include "base/compression.h"

namespace ht {

HT_DEFINE_CLASS(TCustomImageList)
HT_DEFINE_CLASS(TImageList)
HT_DEFINE_CLASS(TImage)

namespace {

// Entry n is the CRC-32 remainder of the single byte n, worked out low bit first in eight steps.
// For n = 128, seven shifts bring the set bit down to 1 and the eighth step gives 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// PNG stores its integers with the highest byte first: 258 becomes 0, 0, 1, 2.
void PutBig32(THtBytes& Out, uint32_t V) {
  Out.push_back(static_cast<Byte>(V >> 24));
  Out.push_back(static_cast<Byte>(V >> 16));
  Out.push_back(static_cast<Byte>(V >> 8));
  Out.push_back(static_cast<Byte>(V));
}

// One chunk: length, type, data, and the CRC over type and data.
void PutChunk(THtBytes& Out, const char (&Type)[5], const THtBytes& Data) {
  PutBig32(Out, static_cast<uint32_t>(Data.size()));
  // Marks the place after the length field, which the CRC must not cover.
  const size_t start = Out.size();
  // Type + 4 leaves out the literal's closing zero.
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = start; i < Out.size(); ++i) crc = kCrcTable[(crc ^ Out[i]) & 0xFF] ^ (crc >> 8);
  PutBig32(Out, crc ^ 0xFFFFFFFFu);
}

// Zero sides pass. The product is taken in 64 bits, since 65536 x 65536 would overflow a 32-bit
// integer and could slip under the limit.
void CheckSize(Integer Width, Integer Height) {
  if (Width < 0 || Height < 0 || static_cast<int64_t>(Width) * Height > TPicture::MaxPixels)
    throw EArgumentException(String(u"Invalid picture size"));
}

}  // namespace

// ---- TPicture ---------------------------------------------------------------------------------------------------

TPicture::TPicture(Integer AWidth, Integer AHeight, std::vector<uint32_t> APixels) {
  CheckSize(AWidth, AHeight);
  if (APixels.size() != static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight))
    throw EArgumentException(String(u"Picture pixels do not match its size"));
  FWidth = AWidth;
  FHeight = AHeight;
  FPixels = std::move(APixels);
}

TPicture TPicture::Filled(Integer AWidth, Integer AHeight, uint32_t Color) {
  // Checked here as well because the vector is allocated before the constructor's own check runs.
  CheckSize(AWidth, AHeight);
  return TPicture(AWidth, AHeight, std::vector<uint32_t>(static_cast<size_t>(AWidth) * AHeight, Color));
}

THtBytes TPicture::SaveToPng() const {
  if (Empty()) return THtBytes();
  THtBytes header;
  PutBig32(header, static_cast<uint32_t>(FWidth));
  PutBig32(header, static_cast<uint32_t>(FHeight));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, adaptive filters, no interlace
  // Each row: filter type 0 (none), then R G B A per pixel.
  const size_t rowBytes = static_cast<size_t>(FWidth) * 4 + 1;
  // A 2 x 2 picture takes 9 bytes a row, 18 in all.
  TBytes raw(rowBytes * static_cast<size_t>(FHeight));
  size_t o = 0;
  for (Integer y = 0; y < FHeight; ++y) {
    raw[o++] = 0;
    const uint32_t* row = FPixels.data() + static_cast<size_t>(y) * FWidth;
    for (Integer x = 0; x < FWidth; ++x) {
      const uint32_t p = row[x];
      // Reorders the channels: 0x80FF0000 is written as FF 00 00 80.
      raw[o++] = static_cast<Byte>(p >> 16);
      raw[o++] = static_cast<Byte>(p >> 8);
      raw[o++] = static_cast<Byte>(p);
      raw[o++] = static_cast<Byte>(p >> 24);
    }
  }
  TBytes compressed;
  THtZIP::ZCompress(raw, compressed, true);
  THtBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", THtBytes());
  return png;
}

// ---- TCustomImageList -------------------------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight) : TComponent(AOwner) {
  SetSize(AWidth, AHeight);
}

Integer TCustomImageList::Width() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FWidth;
}

Integer TCustomImageList::Height() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FHeight;
}

// A new size drops all pictures, since each stored one must match the list's size; setting the
// same size again keeps them.
void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth < 1 || AHeight < 1) throw EArgumentException(String(u"Invalid image list size"));
  CheckSize(AWidth, AHeight);
  std::lock_guard<std::mutex> guard(FLock);
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  FPictures.clear();
}

Integer TCustomImageList::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return static_cast<Integer>(FPictures.size());
}

// Call with FLock held. It reads the fields directly because Width() and Height() would lock the
// same non-recursive mutex again.
void TCustomImageList::CheckPicture(const TPicture& Picture) const {
  if (Picture.Width() != FWidth || Picture.Height() != FHeight)
    throw EArgumentException(String(u"The picture's size differs from the image list's"));
}

// Returns the new picture's index, 0 for the first. Check and insertion share one lock, so the
// size cannot change between them.
Integer TCustomImageList::Add(const TPicture& Picture) {
  std::lock_guard<std::mutex> guard(FLock);
  CheckPicture(Picture);
  FPictures.push_back(Picture);
  return static_cast<Integer>(FPictures.size()) - 1;
}

void TCustomImageList::Replace(Integer Index, const TPicture& Picture) {
  std::lock_guard<std::mutex> guard(FLock);
  if (Index < 0 || Index >= static_cast<Integer>(FPictures.size()))
    throw EListError(String(u"Image list index out of range"));
  CheckPicture(Picture);
  FPictures[static_cast<size_t>(Index)] = Picture;
}

// Later pictures move down by one: after Delete(1), the former index 2 is 1.
void TCustomImageList::Delete(Integer Index) {
  std::lock_guard<std::mutex> guard(FLock);
  if (Index < 0 || Index >= static_cast<Integer>(FPictures.size()))
    throw EListError(String(u"Image list index out of range"));
  FPictures.erase(FPictures.begin() + Index);
}

void TCustomImageList::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FPictures.clear();
}

// Unlike Replace and Delete, a bad index gives an empty picture instead of throwing, and GetPng
// then returns no bytes.
TPicture TCustomImageList::GetPicture(Integer Index) const {
  std::lock_guard<std::mutex> guard(FLock);
  if (Index < 0 || Index >= static_cast<Integer>(FPictures.size())) return TPicture();
  return FPictures[static_cast<size_t>(Index)];
}

THtBytes TCustomImageList::GetPng(Integer Index) const {
  // Encoded outside the lock: a copy is cheap next to the compression.
  return GetPicture(Index).SaveToPng();
}

// ---- TImage -----------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TComponent(AOwner) {}

TPicture TImage::Picture() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPicture;
}

// Value is moved in, so any copy for the caller is made before the lock is taken.
void TImage::SetPicture(TPicture Value) {
  std::lock_guard<std::mutex> guard(FLock);
  FPicture = std::move(Value);
}

Boolean TImage::HasPicture() const {
  std::lock_guard<std::mutex> guard(FLock);
  return !FPicture.Empty();
}

// Takes no lock itself: Picture() holds it just for the copy.
THtBytes TImage::SavePictureToBytes() const { return Picture().SaveToPng(); }

}  // namespace ht
