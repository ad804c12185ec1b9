// One frame of a GIF image: its place on the logical screen, its pixels as one colour index per byte, its local
// colour table, the extensions before it (among them the graphic control extension), and a cached 8-bit view.
#pragma once

#include <memory>

#include "base/graphics_routines.h"
#include "gif/gif_bitmap.h"
#include "gif/gif_extensions.h"

namespace ht {

class THtGIFFrame : public THtGIFPart {
  HT_DECLARE_CLASS(THtGIFFrame, THtGIFPart)
 public:
  // Joins GIFImage's frame list.
  explicit THtGIFFrame(THtGifImage* GIFImage);
  // Leaves the frame list.
  ~THtGIFFrame() override;

  Integer Left() const { return FImageDescriptor.Left; }
  Integer Top() const { return FImageDescriptor.Top; }
  Integer Width() const { return FImageDescriptor.Width; }
  Integer Height() const { return FImageDescriptor.Height; }
  void SetLeft(Integer Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(Integer Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(Integer Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(Integer Value) { SetBounds(Left(), Top(), Width(), Value); }
  TRect BoundsRect() const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }
  bool Interlaced() const { return (FImageDescriptor.PackedFields & 0x40) != 0; }
  void SetInterlaced(bool Value);
  TGIFColorTable* ColorTable() const { return FColorTable.get(); }
  // The local table when it has entries, else the global table when it has entries, else the empty local table.
  TGIFColorTable* ActiveColorTable() const;
  Byte* Data() const { return FData.get(); }
  Integer DataSize() const { return FDataSize; }
  TGIFExtensionList& Extensions() const { return *FExtensions; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
  THtGIFVersion GetVersion() const override;
  Integer ColorResolution() const { return FColorTable->BitsPerPixel() - 1; }
  Integer BitsPerPixel() const { return FColorTable->BitsPerPixel(); }
  bool Empty() const { return !FData || FDataSize == 0 || Width() == 0 || Height() == 0; }
  bool Transparent() const;
  // Hundredths of a second; 10 without a graphic control extension or for a stored 0.
  Integer Delay() const;
  // Makes the graphic control extension when missing.
  void SetDelay(Integer Value);
  const TGIFImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }

  const TGIFPalette& Palette();
  void SetPalette(const TGIFPalette& Value);
  // The cached 8-bit view, made on demand; nullptr for an empty frame.
  TGifBitmap* Bitmap();
  // Frees the cached bitmap; a non-null value is then copied into a new one.
  void SetBitmap(TGifBitmap* Value);
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool Value);

  // Frees the extensions, the local table's entries, the pixels and the caches; 0 x 0 at (0, 0).
  void Clear();
  // From a frame: a copy (the local table takes the source's active table). From a TGifBitmap: its pixels (true
  // colour reduced with the image's settings, or kept with rmNone) and transparency. Null clears; other objects
  // are ignored.
  void Assign(TPersistent* Source) override;
  // A TGifBitmap takes the frame's Bitmap.
  void AssignTo(TPersistent* Dest) override;
  // Cuts away the transparent border of a transparent frame.
  void Crop();
  // Pixels that would paint what Previous already shows become transparent.
  void Merge(THtGIFFrame* Previous);
  // A new graphic control extension with transparency on and that index.
  void MakeTransparent(Integer ColorIndex);

  Byte* GetScanline(Integer y);
  Byte GetPixel(Integer x, Integer y);
  void SetPixel(Integer x, Integer y, Integer Value);

  // ALeft + AWidth and ATop + AHeight within 0 to 65535 ("Invalid image size"); a new size reallocates and
  // clears the pixels; the image's screen grows to contain the frame.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  // Rebuilds the packed fields of the image descriptor before writing.
  void Prepare();
  // The LZW data of the pixels (interlaced frames row by row in interlaced order).
  void Compress(TStream& Stream);

  void FreeData();
  void AllocateData();
  void ClearData();
  void NeedData();
  void NewBitmap();

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

 private:
  friend class TGIFExtension;
  friend class TGIFGraphicControlExtension;
  friend class TGIFLocalColorTable;
  void MakeBitmap();
  void DropCaches();
  void AssignBitmap(TGifBitmap& Source);
  void ReplaceData(std::unique_ptr<Byte[]> AData, Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);

  std::unique_ptr<TGifBitmap> FBitmap;
  TGIFPalette FLocalPalette;
  std::unique_ptr<Byte[]> FData;
  Integer FDataSize = 0;
  std::unique_ptr<TGIFColorTable> FColorTable;
  TGIFImageDescriptor FImageDescriptor;
  std::unique_ptr<TGIFExtensionList> FExtensions;
  TGIFGraphicControlExtension* FGCE = nullptr;
};

}  // namespace ht
