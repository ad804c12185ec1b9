// The canvas companions that carry pictures: THtImage (the encoded bytes of a picture, or a recorded vector
// picture; decoding belongs to the image class of a back-end), THtImages (a document's image cache by URL), THtPage
// (one page of paged output) and THtBitmap (the off-screen bitmap of a canvas class).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "base/graphics_routines.h"
#include "css/css_canvas_types.h"
#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"

namespace ht {

class TStream;
class THtImage;
class THtPage;
class THtBitmap;

// ---- Images -------------------------------------------------------------------------------------------------------

class THtImageMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  // An empty image of the class.
  virtual std::unique_ptr<THtImage> CreateImage() const;
  // An empty image when Bytes is empty, else one loaded with LoadFromBytes(Bytes, false).
  std::unique_ptr<THtImage> CreateFromBytes(const THtBytes& Bytes) const;
  // An empty image when s is empty, else one loaded with LoadFromString(s).
  std::unique_ptr<THtImage> CreateFromString(const String& s) const;
};

template <class T>
class THtImageMetaImpl : public TClassMetaImpl<T, THtImageMeta> {
 public:
  using TClassMetaImpl<T, THtImageMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtImageMeta>::Create;
  std::unique_ptr<THtImage> CreateImage() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
};

using THtImageClass = const THtImageMeta*;

// Kind: 0 not recognised, 1 metafile, 2 BMP, 3 JPEG, 4 PNG, 5 GIF, 6 SVG or XML, 7 ICO, 8 TIFF.
// LoadState: 0 not requested, 1 queued or loading, 2 loaded, 3 failed (kept by the document's image loader). The
// loader thread fills an image in state 1 and then stores 2 with release order: whoever reads 2 (acquire) sees the
// whole picture. An image in state 1 belongs to the loader; nobody else reads or changes its picture meanwhile.
class THtImage : public TBaseHtImage {
  HT_DECLARE_CLASS_META(THtImage, TBaseHtImage, THtImageMeta, THtImageMetaImpl)

 public:
  THtImage() = default;
  // Frees Meta unless MetaRef.
  ~THtImage() override;

  // The stream that holds the file bytes; null in the base.
  virtual TStream* GetStream() { return nullptr; }
  virtual Boolean IsLoaded() const { return Loaded; }
  // s carries one byte per character (system code page); the bytes go to LoadFromBytes.
  virtual void LoadFromString(const String& s);
  // Sets Kind from the first bytes; back-ends call this first and then decode. Option is theirs.
  virtual void LoadFromBytes(const THtBytes& Bytes, Boolean Option = false);
  // False; an animated back-end image advances by Elapsed milliseconds and tells whether the frame changed.
  virtual Boolean AdvanceFrame(Integer Elapsed) { return (void)Elapsed, false; }
  virtual void SelectFrame() {}
  // Whether the image holds loaded data: a decoded picture or a recorded one.
  virtual Boolean HasData() const { return Loaded || HasMeta; }

  // The file bytes: empty without a stream; the whole stream read from its start otherwise.
  THtBytes GetBytes();
  // Sets Kind when the first bytes name a format; leaves it as it was otherwise (fewer than 6 bytes included).
  void DetectKind(const THtBytes& Bytes);
  static Boolean IsJPEG(const THtBytes& Bytes);
  static Boolean IsPNG(const THtBytes& Bytes);
  static Boolean IsGIF(const THtBytes& Bytes);
  static Boolean IsBMP(const THtBytes& Bytes);
  static Boolean IsSVG(const THtBytes& Bytes);

  Boolean Loaded = false;
  Boolean Shared = false;   // belongs elsewhere: an image cache does not free it
  Boolean HasMeta = false;  // carries a recorded picture in Meta instead of file bytes
  Boolean MetaRef = false;  // Meta belongs to someone else (a page of a recording canvas)
  // The recorded picture, a record list (THtMetaList); owned unless MetaRef.
  TObject* Meta = nullptr;
  Boolean Animated = false;
  Integer TotalDelay = 0;  // hundredths of a second, all frames
  std::atomic<Byte> LoadState{0};
  Byte Kind = 0;
  String URL;
};

// The image cache of a document: URLs with their images, sorted and compared exactly (two data URLs that differ
// only in letter case are two pictures).
class THtImages : public TStringList {
  HT_DECLARE_CLASS(THtImages, TStringList)

 public:
  THtImages();
  // Frees every stored image that is not Shared.
  ~THtImages() override;

  // The image stored under exactly Url, or null.
  THtImage* FindImage(StringView Url) const;
};

// ---- Decoded pixels ---------------------------------------------------------------------------------------------

// The decoded pixels the pictures of one document may hold together, so that many pictures, each under the
// per-picture limit, cannot hold gigabytes between them. Shared by the threads that decode for the document.
class THtPixelBudget {
 public:
  // 64 megapixels: the largest single picture, or four 4000 x 4000 photographs.
  static constexpr Int64 kDefaultLimit = Int64(64) << 20;
  explicit THtPixelBudget(Int64 Limit = kDefaultLimit) : FLeft(Limit) {}
  // Takes Pixels; False, taking nothing, when fewer are left.
  Boolean Take(Int64 Pixels);
  Int64 Left() const { return FLeft.load(std::memory_order_relaxed); }
  // The whole of Limit again (the pictures that held the pixels are gone).
  void Reset(Int64 Limit) { FLeft.store(Limit, std::memory_order_relaxed); }

 private:
  std::atomic<Int64> FLeft;
};

// While a scope lives, pictures decoded on its thread draw from Budget. Scopes nest: the outermost budget stays in
// force, so a picture inside an SVG picture draws from the document that shows the SVG picture.
class THtPixelBudgetScope {
 public:
  explicit THtPixelBudgetScope(THtPixelBudget* Budget);
  ~THtPixelBudgetScope();
  THtPixelBudgetScope(const THtPixelBudgetScope&) = delete;
  THtPixelBudgetScope& operator=(const THtPixelBudgetScope&) = delete;

 private:
  Boolean FSet = false;
};

// What an image class calls once it knows a picture's size and before it decodes the pixels: takes Width x Height
// x Frames from the thread's budget, or raises Exception "Picture exceeds the document's pixel budget" when they
// are not left. Nothing without a budget in force.
void TakeDecodedPixels(Int64 Width, Int64 Height, Int64 Frames = 1);

// ---- Pages --------------------------------------------------------------------------------------------------------

// The metaclass of pages (named apart from THtPageMeta, the recorded page of a recording canvas).
class THtPageClassMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtPage> Create(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI) const;
};

template <class T>
class THtPageClassMetaImpl : public TClassMetaImpl<T, THtPageClassMeta> {
 public:
  using TClassMetaImpl<T, THtPageClassMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtPageClassMeta>::Create;
  std::unique_ptr<THtPage> Create(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, Single, Single, Integer, Integer>)
      return Construct<T>(AWidthMM, AHeightMM, ANumber, ADPI);
    else
      this->RaiseAbstract();
  }
};

using THtPageClass = const THtPageClassMeta*;

// Pixels of a length in millimetres at a resolution: round(DPI * mm / 25.4), halves to even, held to the Integer
// range (a page size from a style sheet can be anything).
Integer PixelsForMM(Single MM, Integer DPI);

class THtPage : public TObject {
  HT_DECLARE_CLASS_META(THtPage, TObject, THtPageClassMeta, THtPageClassMetaImpl)

 public:
  // Landscape when wider than high; pixel sizes from PixelsForMM.
  THtPage(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI);

  // Null in the base; a page of a recording canvas gives an image that replays its records.
  virtual std::unique_ptr<THtImage> AsImage(Integer AWidth, Integer DPI);
  // Both raise "Metafile is not implemented for class " and the class name in the base.
  virtual THtBytes AsMetaFileBytes();
  virtual TObject* AsMetaFile();

  Integer Number;  // from 1
  Single WidthMM, HeightMM;
  Integer WidthPx, HeightPx;
  Integer DPI;
  TCSSOrientation Orientation;
  Boolean Disabled = false;
};

// ---- Off-screen bitmaps -------------------------------------------------------------------------------------------

class THtBitmapMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtBitmap> Create(Integer AWidth, Integer AHeight, Boolean DIB) const;
};

template <class T>
class THtBitmapMetaImpl : public TClassMetaImpl<T, THtBitmapMeta> {
 public:
  using TClassMetaImpl<T, THtBitmapMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtBitmapMeta>::Create;
  std::unique_ptr<THtBitmap> Create(Integer AWidth, Integer AHeight, Boolean DIB) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, Integer, Integer, Boolean>)
      return Construct<T>(AWidth, AHeight, DIB);
    else
      this->RaiseAbstract();
  }
};

using THtBitmapClass = const THtBitmapMeta*;

// The base allocates nothing; its size, canvas, fill, draw and resize raise EAbstractError.
class THtBitmap : public TObject {
  HT_DECLARE_CLASS_META(THtBitmap, TObject, THtBitmapMeta, THtBitmapMetaImpl)

 public:
  THtBitmap(Integer AWidth, Integer AHeight, Boolean DIB);

  virtual Integer GetHeight() const;
  virtual Integer GetWidth() const;
  // The platform drawing object of the bitmap.
  virtual TObject* GetCanvas() const;
  virtual void FillRect(const TRect& R, Cardinal Color);
  virtual void CopyFromCanvas(TObject* Canvas, const TRect& R) { (void)Canvas, (void)R; }
  virtual void DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, Boolean AlphaBlend);
  // Resizes, losing the content.
  virtual void SetSize(Integer NewWidth, Integer NewHeight);

  Integer Width() const { return GetWidth(); }
  Integer Height() const { return GetHeight(); }
  TObject* Canvas() const { return GetCanvas(); }

  // The sign of the row direction of the pixel buffer. +1 for every bitmap here, whatever the row order in memory:
  // painters multiply offsets by it to reach the same pixels that drawing through the canvas reaches, and those
  // are counted from the top on every back-end of this system.
  Integer VerticalInverted = 1;
};

}  // namespace ht
