// The parts a GIF image is made of: the common part and part-list classes, colour tables (global and local) and
// the header with the logical screen descriptor.
//
// A part list frees the parts it holds; a part takes itself out of its list when it is freed. A new frame joins
// its image's frame list and a new extension its frame's extension list as they are made.
#pragma once

#include <array>

#include "base/object_list.h"
#include "gif/gif_format.h"
#include "platform/rtl/persistent.h"

namespace ht {

class TStream;
class THtGifImage;
class THtGIFFrame;
class TGIFHeader;

class THtGIFPart : public TPersistent {
  HT_DECLARE_CLASS(THtGIFPart, TPersistent)
 public:
  explicit THtGIFPart(THtGifImage* AImage) : FImage(AImage) {}

  THtGifImage* Image() const { return FImage; }
  THtGIFVersion Version() const { return GetVersion(); }
  virtual THtGIFVersion GetVersion() const { return gv87a; }
  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream);

 protected:
  THtGifImage* FImage;
};

class THtGIFPartList : public TObject {
  HT_DECLARE_CLASS(THtGIFPartList, TObject)
 public:
  THtGIFPartList() : FItems(false) {}
  ~THtGIFPartList() override;

  Integer Count() const { return FItems.Count(); }
  THtGifImage* Image() const { return GetImage(); }
  virtual THtGifImage* GetImage() const;

  THtGIFPart* GetItem(Integer Index) const { return static_cast<THtGIFPart*>(FItems.Get(Index)); }
  // Replaces the item without freeing the old one.
  void SetItem(Integer Index, THtGIFPart* Item) { FItems.Put(Index, Item); }
  // The index the item already has, or the index where it was appended.
  Integer Add(THtGIFPart* Item);
  // Appends a part that cannot be in the list yet (one being made).
  void AddNew(THtGIFPart* Item) { FItems.Add(Item); }
  // Frees every item, from the last to the first.
  void Clear();
  // Takes the item out and frees it.
  void Delete(Integer Index);
  Integer IndexOf(const THtGIFPart* Item) const;
  void Insert(Integer Index, THtGIFPart* Item) { FItems.Insert(Index, Item); }
  // Takes the item out without freeing it; -1 when it is not in the list.
  Integer Remove(THtGIFPart* Item);

  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream);

 private:
  THtObjectList FItems;
  const THtGIFPart* FDeleting = nullptr;  // the item Delete is freeing: already out of the list
};

// ---- Colour tables ----------------------------------------------------------------------------------------------

class TGIFColorTable : public TPersistent {
  HT_DECLARE_CLASS(TGIFColorTable, TPersistent)
 public:
  static constexpr Integer MaxColors = 256;
  TGIFColorTable() = default;

  const TGIFPalette& Data() const { return FPalette; }
  Integer Count() const { return FCount; }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool Value) { FOptimized = Value; }
  // 0 without entries; else the smallest b >= 1 with 2^b >= Count.
  Integer BitsPerPixel() const;

  // The first entry with the colour's red, green and blue; -1 when none.
  Integer IndexOf(Cardinal Color) const;
  // Appends ("Too many colors" at 256); answers the new index.
  Integer Add(Cardinal Color);
  Integer AddUnique(Cardinal Color);
  void Delete(Integer Index);
  // An index outside the table gives entry 0 ("Color table is empty" without entries).
  Cardinal GetColor(Integer Index) const;
  void SetColor(Integer Index, Cardinal Value);
  void Clear();
  void ImportPalette(const TGIFPalette& Palette);
  void Assign(TPersistent* Source) override;
  void LoadFromStream(TStream& Stream, Integer ACount);
  // Count entries, then black entries up to 2^BitsPerPixel.
  void SaveToStream(TStream& Stream) const;

  // Sorts the entries by use, most used first, and drops unused ones; answers whether it ran.
  virtual bool Optimize();
  virtual void Changed();

  // Adds every pixel value of the pixels this table colours to Counts (indexed by value).
  virtual void CountUsage(std::array<Cardinal, 256>& Counts) const;
  // Every pixel value v of those pixels becomes Map[v]; values at or above Count become 0.
  virtual void RemapPixels(const std::array<Byte, 256>& Map);

 protected:
  void MakeRoom(Integer N);
  bool DoOptimize();

  TGIFPalette FPalette;
  Integer FCount = 0;
  bool FOptimized = false;
};

class TGIFGlobalColorTable : public TGIFColorTable {
  HT_DECLARE_CLASS(TGIFGlobalColorTable, TGIFColorTable)
 public:
  explicit TGIFGlobalColorTable(TGIFHeader* AHeader) : FHeader(AHeader) {}
  ~TGIFGlobalColorTable() override;
  bool Optimize() override;
  void Changed() override;
  void CountUsage(std::array<Cardinal, 256>& Counts) const override;
  void RemapPixels(const std::array<Byte, 256>& Map) override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorTable : public TGIFColorTable {
  HT_DECLARE_CLASS(TGIFLocalColorTable, TGIFColorTable)
 public:
  explicit TGIFLocalColorTable(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  ~TGIFLocalColorTable() override;
  THtGIFFrame* Frame() const { return FFrame; }
  void Changed() override;
  void CountUsage(std::array<Cardinal, 256>& Counts) const override;
  void RemapPixels(const std::array<Byte, 256>& Map) override;

 private:
  THtGIFFrame* FFrame;
};

// ---- Header -----------------------------------------------------------------------------------------------------

class TGIFHeader : public THtGIFPart {
  HT_DECLARE_CLASS(TGIFHeader, THtGIFPart)
 public:
  explicit TGIFHeader(THtGifImage* GIFImage);
  ~TGIFHeader() override;

  Integer Width() const { return FScreenDescriptor.ScreenWidth; }
  Integer Height() const { return FScreenDescriptor.ScreenHeight; }
  void SetWidth(Integer Value) { FScreenDescriptor.ScreenWidth = static_cast<Word>(Value); }
  void SetHeight(Integer Value) { FScreenDescriptor.ScreenHeight = static_cast<Word>(Value); }
  Byte BackgroundColorIndex() const { return FScreenDescriptor.BackgroundColorIndex; }
  // A value not below Count, while the table has entries, stores 0.
  void SetBackgroundColorIndex(Byte Value);
  Cardinal BackgroundColor() const;
  // Stores the colour table's AddUnique of the colour as the index.
  void SetBackgroundColor(Cardinal Value);
  Byte AspectRatio() const { return FScreenDescriptor.AspectRatio; }
  void SetAspectRatio(Byte Value) { FScreenDescriptor.AspectRatio = Value; }
  Byte PackedFields() const { return FScreenDescriptor.PackedFields; }
  TGIFColorTable* ColorTable() const { return FColorTable.get(); }
  Integer BitsPerPixel() const { return FColorTable->BitsPerPixel(); }
  const TGIFScreenDescriptor& ScreenDescriptor() const { return FScreenDescriptor; }

  // Empties the colour table and zeroes the whole screen descriptor.
  void Clear();
  void Assign(TPersistent* Source) override;
  // Rebuilds PackedFields from the global table.
  void Prepare();
  THtGIFVersion GetVersion() const override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;

 private:
  TGIFScreenDescriptor FScreenDescriptor;
  std::unique_ptr<TGIFColorTable> FColorTable;
};

}  // namespace ht
