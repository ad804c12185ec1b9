// Colour reduction: true-colour bitmaps to 8-bit ones (an octree quantizer or a given palette, a cached
// nearest-colour search, nearest or Floyd-Steinberg dithering), views that prepare a bitmap for reading or writing,
// and the optimiser that merges every colour table of an image into one global table by use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "gif/gif_bitmap.h"
#include "gif/gif_image.h"

namespace ht {

// A bitmap prepared for reading or writing in one pixel format.
class TDIB {
 public:
  TDIB(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat) : FBitmap(&ABitmap), FPixelFormat(APixelFormat) {}
  TGifBitmap& Bitmap() const { return *FBitmap; }
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }

 protected:
  TGifBitmap* FBitmap;
  THtGIFPixelFormat FPixelFormat;
};

// Sets the bitmap's pixel format (a resize without conversion).
class TDIBReader : public TDIB {
 public:
  TDIBReader(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat);
};

// Makes the bitmap AWidth x AHeight of 8 or 24 bits ("Unsupported PixelFormat") with the palette; a side of 0
// raises "Invalid image dimensions".
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
             const TGIFPalette& APalette);
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  const TGIFPalette& Palette() const { return FPalette; }

 private:
  TGIFPalette FPalette;
  Integer FHeight, FWidth;
};

// The nearest palette entry of a colour, remembered per 5-6-5 key (the first entry of a key wins; a key met
// first searches all entries, the first of equally near ones winning).
class TFastColorLookup {
 public:
  explicit TFastColorLookup(const TGIFPalette& Palette);
  ~TFastColorLookup();
  Integer Colors() const { return FColors; }
  // RGB = red << 16 | green << 8 | blue; Res receives the chosen entry as blue, green, red.
  Integer Lookup(Cardinal RGB, Byte* Res) {
    const Integer index = Nearest((RGB >> 16) & 0xFF, (RGB >> 8) & 0xFF, RGB & 0xFF);
    Res[0] = FPaletteEntries[index][2];
    Res[1] = FPaletteEntries[index][1];
    Res[2] = FPaletteEntries[index][0];
    return index;
  }
  // The index for red, green and blue from 0 to 255.
  Integer Nearest(Integer r, Integer g, Integer b) { return View().Slot(r, g, b).Index; }
  // The same as index << 24 | red << 16 | green << 8 | blue.
  Cardinal NearestEntry(Integer r, Integer g, Integer b) {
    const TSlot& s = View().Slot(r, g, b);
    return Cardinal(s.Index) << 24 | Cardinal(s.Red) << 16 | Cardinal(s.Green) << 8 | s.Blue;
  }
  // A key's answer: the chosen entry's colour as the bitmap stores it (blue, green, red) and its index, each a byte
  // of its own, so that the ditherer reads a channel straight into its error sum without unpacking.
  struct TSlot {
    Byte Blue, Green, Red, Index;
  };
  // The lookup's tables as plain pointers, for loops whose byte writes would otherwise make the compiler read them
  // again for every pixel.
  struct TView {
    TFastColorLookup* Owner;
    const TSlot* Slots;
    const uint64_t* Filled;
    // Wide arguments keep the key's arithmetic free of sign extensions in the ditherer's loop.
    const TSlot& Slot(ptrdiff_t r, ptrdiff_t g, ptrdiff_t b) const {
      const ptrdiff_t key = (r >> 3) | (g >> 2) << 5 | (b >> 3) << 11;
      // The first colour of a key pays for the search; later ones of the key take its answer.
      if (!(Filled[key >> 6] & uint64_t(1) << (key & 63))) [[unlikely]]
        return Owner->Fill(static_cast<Integer>(key), static_cast<Integer>(r), static_cast<Integer>(g),
                           static_cast<Integer>(b));
      return Slots[key];
    }
  };
  TView View() { return {this, FSlots.get(), FFilled.get()}; }
  // An entry as red, green, blue.
  const Byte* Entry(Integer Index) const { return FPaletteEntries[Index]; }

 private:
  Integer Search(Integer r, Integer g, Integer b);
  // Searches the colour and fills its key's slot.
  const TSlot& Fill(Integer Key, Integer r, Integer g, Integer b);
  TSlot SlotOf(Integer Index) const {
    const Byte* e = FPaletteEntries[Index];
    return TSlot{e[2], e[1], e[0], static_cast<Byte>(Index)};
  }
  // The entries that can be the nearest of some colour of a cell: their channels side by side (red, green, blue,
  // then the index, Count values each), so that the search runs down plain arrays.
  struct TCandidates {
    bool Made = false;
    size_t Count = 0;
    std::vector<Integer> Values;
  };
  const TCandidates& Candidates(Integer Cell);

  Integer FColors = 0;
  Byte FPaletteEntries[256][3] = {};
  Integer FChannels[3][256] = {};  // the entries' red, green and blue, each channel an array of its own
  // A slot per 5-6-5 key (which slots hold one is in FFilled).
  std::unique_ptr<TSlot[]> FSlots;
  std::unique_ptr<uint64_t[]> FFilled;
  // The colour cube in cells of 32 values a side, each with the entries that may be nearest to a colour in it (made
  // when the cell is first searched): an entry whose nearest point of the cell is farther than some entry's farthest
  // point can never win there, nor tie.
  static constexpr Integer kCellShift = 5, kCellsPerSide = 256 >> kCellShift;
  std::unique_ptr<TCandidates[]> FCells;
  bool FWideLanes;  // the search may use the processor's 4-lane multiplies
};

class TDitherEngine {
 public:
  TDitherEngine(Integer AWidth, TFastColorLookup& Lookup);
  virtual ~TDitherEngine() = default;
  virtual void Reset();
  // The index for the pixel at Column (RGB = red << 16 | green << 8 | blue); the chosen colour goes to Res.
  virtual Integer Dither(Cardinal RGB, Byte* Res);
  // Rows alternate direction.
  virtual void NextLine();
  // Dithers the rest of the row from Column in Direction, as Dither pixel by pixel would: Source points at the
  // pixel at Column (blue, green, red; the chosen colours are written back), Target at its index byte.
  virtual void DitherRow(Byte* Source, Byte* Target);
  Integer Direction() const { return FDirection; }
  Integer Column() const { return FColumn; }
  Integer Width() const { return FWidth; }
  // The limited error for e from -255 to 255.
  Integer LimitError(Integer e) const { return ErrorLimit[std::clamp(e, -255, 255) + 255]; }

 protected:
  Integer FDirection = 1;
  Integer FColumn = 0;
  TFastColorLookup* FLookup;
  Integer FWidth;
  Integer ErrorLimit[511];
};

// Errors in sixteenths: 7 to the next pixel of the row, 3, 5 and 1 to the pixels below, rows in alternating
// directions, each pixel reading what the row above carried from the next entry in the scan direction.
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(Integer AWidth, TFastColorLookup& Lookup);
  void Reset() override;
  Integer Dither(Cardinal RGB, Byte* Res) override;
  void NextLine() override;
  void DitherRow(Byte* Source, Byte* Target) override;

 private:
  // The errors carried to the next row, an entry of four 16-bit lanes each: red, green and blue (the fourth unused),
  // each held as its value plus kErrorZero.
  static constexpr Integer kErrorZero = 0x8000;
  Integer CarriedError(Integer Entry, Integer Channel) const;
  void SetCarriedError(Integer Entry, Integer Channel, Integer Value);
  std::vector<uint16_t> Errors;
  Integer ErrorIndex = 0;  // the cursor, an entry
  // The limited error for every sum of carried errors (in sixteenths) a pixel can receive: the next pixel takes 7,
  // the entry below 9 sixteenths of errors of at most 255 each, so sums stay within +-16 * 255.
  static constexpr Integer kCarriedRange = 4096;
  signed char CarriedLimit[2 * kCarriedRange];
  Integer CurrentError[3] = {}, BelowError[3] = {}, BelowPrevError[3] = {};
};

// A node of the quantizer's tree; the quantizer owns every node (in its pool) and frees them with the tree.
struct TOctreeNode {
  bool IsLeaf = false;
  Integer PixelCount = 0;
  Int64 RedSum = 0, GreenSum = 0, BlueSum = 0;  // wide: a large picture overflows 32 bits
  TOctreeNode* Next = nullptr;
  TOctreeNode* Child[8] = {};
};

struct TRGBQuad {
  Byte Blue = 0, Green = 0, Red = 0, Reserved = 0;
};

class TColorQuantizer {
 public:
  TColorQuantizer(Integer MaxColors, Integer ColorBits);
  virtual ~TColorQuantizer();
  Integer ColorCount() const { return FLeafCount; }
  // Leaves depth first, children in index order; each the average of its pixels (integer division).
  std::vector<TRGBQuad> GetColorTable() const;

 protected:
  // Adds one pixel of Color to the leaf its bits lead to from Node at Level and answers that leaf; LeafLevel (when
  // given) receives the leaf's level, the number of leading bits of each channel that chose it.
  TOctreeNode* AddColor(TOctreeNode* Node, Cardinal Color, Integer Level, Integer* LeafLevel = nullptr);
  // Folds the most recently made reducible node of the deepest level that has one.
  void ReduceTree();
  TOctreeNode* NewNode(Integer Level);
  void FreeNode(TOctreeNode* Node);
  void DeleteTree();

  // Nodes live in blocks that stay put; freed nodes are reused first.
  std::vector<std::unique_ptr<TOctreeNode[]>> FBlocks;
  Integer FBlockUsed = 0;
  TOctreeNode* FFreeNodes = nullptr;
  TOctreeNode* FTree = nullptr;
  Integer FLeafCount = 0;
  TOctreeNode* FReducibleNodes[9] = {};
  Integer FMaxColors, FColorBits;
};

class TDIBQuantizer : public TColorQuantizer {
 public:
  using TColorQuantizer::TColorQuantizer;
  // Adds every pixel of the 24-bit bitmap, folding the tree after each one while it has too many leaves.
  bool ProcessImage(const TDIBReader& DIB);
};

// At most MaxColors colours for the 24-bit bitmap behind Reader.
TGIFPalette Quantize(const TDIBReader& Reader, Integer MaxColors, Integer ColorBits);
// A new 8-bit bitmap (24-bit for rmNone, and empty when the palette comes out empty). The source's pixels take the
// colours chosen for them.
std::unique_ptr<TGifBitmap> ReduceColors(TGifBitmap& Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                         Integer ReductionBits, const TGIFPalette& Palette);

// ---- The optimiser of an image's colour tables -------------------------------------------------------------------

struct TOptimizeEntry {
  Integer Count = 0;  // -1 once pruned
  Integer ColorIndex = 0;
  Integer NewColorIndex = 256;
  Cardinal Color = 0;
  TOptimizeEntry* Mapping = nullptr;  // the equal colour this one was folded into
};

class THistogram {
 public:
  explicit THistogram(TGIFColorTable& AColorTable);
  Integer Count() const { return FCount; }
  TGIFColorTable& ColorTable() const { return *FColorTable; }
  std::vector<TOptimizeEntry*>& List() { return FList; }
  // Counts the frame's pixels; true when its transparent index is used.
  bool ProcessFrame(THtGIFFrame& Image);
  // Sorts by use and drops the unused entries; answers how many are left.
  Integer Prune();
  void MapImages(bool UseTransparency, Byte NewTransparentColorIndex);

 private:
  std::vector<TOptimizeEntry> PHistogram;
  Integer FCount;
  TGIFColorTable* FColorTable;
  std::vector<TOptimizeEntry*> FList;
  std::vector<THtGIFFrame*> FImages;
};

class TColorTableOptimizer {
 public:
  explicit TColorTableOptimizer(THtGifImage& AImage) : FImage(&AImage) {}
  void Optimize();

 private:
  void ProcessImages();
  void MergeColors();
  void MapColors();
  void ReplaceColorMaps();

  THtGifImage* FImage;
  std::vector<std::unique_ptr<THistogram>> FHistogramList;
  std::vector<TOptimizeEntry*> FHistogram;
  TGIFPalette FColorTable;
  Integer FFinalCount = 0;
  bool FUseTransparency = false;
  Byte FNewTransparentColorIndex = 0;
};

}  // namespace ht
