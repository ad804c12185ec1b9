// A GIF file in memory: the header, the frames in file order and the composed picture of the animation at a
// chosen frame. It reads and writes GIF streams and files and reports how often the animation loops.
#pragma once

#include <memory>

#include "gif/gif_frame.h"
#include "platform/rtl/set.h"

namespace ht {

HT_ENUM(TColorReduction, rmNone, rmQuantize, rmPalette)
HT_ENUM(TDitherMode, dmNearest, dmFloydSteinberg)
HT_ENUM(TGIFOptimizeOption, ooCrop, ooMerge, ooCleanup, ooColorTable)
using TGIFOptimizeOptions = TSet<TGIFOptimizeOption>;

// The frame list with the block loop of the stream.
class TGIFImageList : public THtGIFPartList {
  HT_DECLARE_CLASS(TGIFImageList, THtGIFPartList)
 public:
  explicit TGIFImageList(THtGifImage* AImage) : FImage(AImage) {}
  THtGifImage* GetImage() const override { return FImage; }
  THtGIFFrame* GetFrame(Integer Index) const { return static_cast<THtGIFFrame*>(GetItem(Index)); }
  void SetFrame(Integer Index, THtGIFFrame* AFrame) { SetItem(Index, AFrame); }
  void LoadFromStream(TStream& Stream) override;

 private:
  THtGifImage* FImage;
};

class THtGifImage : public TPersistent {
  HT_DECLARE_CLASS(THtGifImage, TPersistent)
 public:
  THtGifImage();
  ~THtGifImage() override;

  TGIFColorTable* GlobalColorTable() const { return FHeader->ColorTable(); }
  TGIFHeader& Header() const { return *FHeader; }
  // The highest version of the frames; gvUnknown without frames.
  THtGIFVersion Version() const;
  TGIFImageList& Frames() const { return *FFrames; }
  Integer ColorResolution() const;
  Integer BitsPerPixel() const;
  Byte BackgroundColorIndex() const { return FHeader->BackgroundColorIndex(); }
  // The three setters store a changed value in the header, then Pack.
  void SetBackgroundColorIndex(Byte Value);
  Cardinal BackgroundColor() const { return FHeader->BackgroundColor(); }
  void SetBackgroundColor(Cardinal Value);
  Byte AspectRatio() const { return FHeader->AspectRatio(); }
  void SetAspectRatio(Byte Value);
  bool IsTransparent() const;
  Cardinal DrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(Cardinal Value) { FDrawBackgroundColor = Value; }
  TColorReduction ColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction Value) { FColorReduction = Value; }
  Integer ReductionBits() const { return FReductionBits; }
  // 3 to 8, else "Invalid Bits Per Pixel value".
  void SetReductionBits(Integer Value);
  TDitherMode DitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode Value) { FDitherMode = Value; }
  Integer Width() const { return FHeader->Width(); }
  Integer Height() const { return FHeader->Height(); }
  // Below 0 or above 65535 becomes 0; then raised to the frames' right (bottom) edges.
  void SetWidth(Integer Value);
  void SetHeight(Integer Value);
  bool Transparent() const { return IsTransparent(); }
  void SetTransparent(bool Value) { FTransparent = Value; }
  bool Empty() const { return FFrames->Count() == 0; }
  const TGIFPalette& Palette();
  void SetPalette(const TGIFPalette& Value) { FGlobalPalette = Value; }
  Integer FrameIndex() const { return FFrameIndex; }
  // Composes the frames up to Value (clamped) into the composed bitmap.
  void SetFrameIndex(Integer Value);
  // 1 without a looping extension, 0 for endless, else the first play plus the repeats.
  Integer LoopCount() const;
  Integer GetLoopCount() const { return LoopCount(); }
  // The composed picture: nullptr without frames; made at frame 0 when missing.
  TGifBitmap* Bitmap();
  bool HasComposedBitmap() const { return FBitmap != nullptr; }
  // DrawBackgroundColor when set, else the header's background colour when there is a global table, else white.
  Cardinal EffectiveBackgroundColor() const;

  void Clear();
  // Adds the frames of an image, or one frame from a TGifBitmap or a frame; answers the last frame made (null for
  // an image without frames). Other objects raise "Object type not supported for operation".
  THtGIFFrame* Add(TPersistent* Source);
  void Assign(TPersistent* Source) override;
  // Drops the cached views and palettes; a one-frame image without a global table moves the frame's table there.
  void Pack();
  // Crop, merge, clean-up and colour-table passes, in a fixed order; never changes a composed frame.
  void Optimize(TGIFOptimizeOptions Options);
  // One global table for all frames, the most used colours first.
  void OptimizeColorTable();
  // A packed device-independent bitmap from ST (see ReadDIBBitmap) as the bytes of a one-frame GIF file, reduced
  // with the settings given; with Transparent the colour of the top-left pixel is transparent.
  static void ConvertDIB(TStream& ST, std::vector<Byte>& Data, bool Flip, bool Transparent,
                         TColorReduction AColorReduction = rmQuantize, TDitherMode ADitherMode = dmFloydSteinberg,
                         Integer AReductionBits = 8);
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadfromFile(const String& FileName);
  virtual void SaveToFile(const String& Filename);

  // Frees the composed bitmap (the frames and the screen changed).
  void FreeComposedBitmap() { FBitmap.reset(); }
  // Grows the screen to contain a frame's edges, without the scan over all frames SetWidth makes.
  void GrowScreen(Integer ARight, Integer ABottom);
  // Counts the indices a load decodes; beyond GIFMaxDecodedBytes raises "Image is too large".
  void ChargeDecodedBytes(Int64 Count);

 private:
  friend class THtGIFFrame;
  void Compose(THtGIFFrame& Frame, Integer Index);

  bool IsInsideGetPalette = false;
  std::unique_ptr<TGIFImageList> FFrames;
  std::unique_ptr<TGIFHeader> FHeader;
  TGIFPalette FGlobalPalette;
  TColorReduction FColorReduction = rmQuantize;
  Integer FReductionBits = 8;
  std::unique_ptr<TGifBitmap> FBitmap;
  Cardinal FDrawBackgroundColor = 0x1FFFFFFF;
  TDitherMode FDitherMode = dmFloydSteinberg;
  bool FTransparent = true;
  Integer FFrameIndex = -1;
  Int64 FDecodedBytes = 0;
};

}  // namespace ht
