// Pictures that a form keeps for its documents: an image list (pictures of one size, addressed by index) and an
// image component (one picture). A document shown in a panel reaches them by number ("3" is entry 3 of the panel's
// list) or through the panel's owner ("/form/Logo", "/form/Icons/3"), and takes them as PNG bytes.
//
// Threads: documents ask for pictures on the image loader thread while the form may change them on the main thread,
// so each list and image component guards its pictures with a lock of its own and hands out copies.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/rtl/bytes.h"
#include "platform/rtl/component.h"

namespace ht {

// A picture of straight-alpha 32-bit pixels 0xAARRGGBB, top row first.
class TPicture {
 public:
  // Pictures of more pixels than this are refused: a size comes from a caller that may have read it from a file.
  static constexpr int64_t MaxPixels = int64_t(1) << 26;

  TPicture() = default;
  // Raises EArgumentException when a side is negative, the area is above MaxPixels or Pixels does not hold
  // Width * Height values.
  TPicture(Integer AWidth, Integer AHeight, std::vector<uint32_t> APixels);
  // A picture of one colour.
  static TPicture Filled(Integer AWidth, Integer AHeight, uint32_t Color);

  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  Boolean Empty() const noexcept { return FWidth <= 0 || FHeight <= 0; }
  const std::vector<uint32_t>& Pixels() const noexcept { return FPixels; }
  uint32_t Pixel(Integer X, Integer Y) const { return FPixels[static_cast<size_t>(Y) * FWidth + X]; }

  // The picture as a PNG file (8-bit RGBA, not interlaced); empty for an empty picture.
  THtBytes SaveToPng() const;

 private:
  Integer FWidth = 0;
  Integer FHeight = 0;
  std::vector<uint32_t> FPixels;
};

// An image list: pictures of one width and height.
class TCustomImageList : public TComponent {
  HT_DECLARE_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner = nullptr);
  TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight);

  Integer Width() const;
  Integer Height() const;
  // A new size empties the list (its pictures no longer fit). Raises EArgumentException for a side below 1 or an
  // area above TPicture::MaxPixels.
  void SetSize(Integer AWidth, Integer AHeight);

  Integer Count() const;
  // Appends Picture and answers its index. Raises EArgumentException for a picture of another size.
  Integer Add(const TPicture& Picture);
  // Raises EListError for an index out of range, EArgumentException for a picture of another size.
  void Replace(Integer Index, const TPicture& Picture);
  void Delete(Integer Index);
  void Clear();

  // A copy of entry Index; an empty picture for an index out of range.
  TPicture GetPicture(Integer Index) const;
  // Entry Index as PNG bytes; empty for an index out of range.
  THtBytes GetPng(Integer Index) const;

 private:
  void CheckPicture(const TPicture& Picture) const;  // under FLock

  mutable std::mutex FLock;
  Integer FWidth = 16;
  Integer FHeight = 16;
  std::vector<TPicture> FPictures;
};

// An image list as a form places it.
class TImageList : public TCustomImageList {
  HT_DECLARE_CLASS(TImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
};

// An image component: one picture, which may be empty.
class TImage : public TComponent {
  HT_DECLARE_CLASS(TImage, TComponent)
 public:
  explicit TImage(TComponent* AOwner = nullptr);

  TPicture Picture() const;
  void SetPicture(TPicture Value);
  Boolean HasPicture() const;
  // The picture as PNG bytes; empty without one.
  THtBytes SavePictureToBytes() const;

 private:
  mutable std::mutex FLock;
  TPicture FPicture;
};

}  // namespace ht
