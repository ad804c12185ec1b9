// The drawing contract. THtCanvas is the device-independent surface everything in the engine paints through; the
// rendering back-ends and the recording canvas derive from it. A canvas class is at the same time the factory of its
// companions: its metaclass (THtCanvasMeta, reached as THtCanvasClass) names the pen, brush, font, image, path,
// page, bitmap and print-canvas classes of the back-end, gives its capability flags, measures and splits text and
// owns the process-wide installed-font list and font collection of the class.
//
// The base keeps what every back-end shares (scene, current and root matrices, a matrix state stack, paging, the
// cached pen and brush, the image colour matrix) and draws most shapes portably, by building a path of its
// PathClass and handing it to DrawPath or FillPath. A back-end implements the abstract operations (the installed
// font list and MeasureString on its metaclass; DrawPath, FillPath and DrawString on the canvas) and normally
// overrides the frequent shapes with native calls.
//
// Coordinates are Single document pixels in the current user space unless a TRect (integer device pixels) is
// named. Character positions are 1-based; a length of -1 (any negative length) means up to the end of the text.
// Platform objects (the scene's target and back buffer, a bitmap's canvas, print dialogs, image lists) are
// TObject handles that only back-ends read.
//
// A class that overrides one overload of DrawRectangle, FillRectangle or IntersectClip writes
// "using THtCanvas::DrawRectangle;" (and so on) to keep the others.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "base/dictionary.h"
#include "base/font_styles.h"
#include "base/graphics_routines.h"
#include "canvas/brush.h"
#include "canvas/canvas_scene.h"
#include "canvas/fonts.h"
#include "canvas/images.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "canvas/text_runs.h"
#include "css/css_canvas_types.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"

namespace ht {

class THtCanvas;
class TStream;
class TStringList;
class TCriticalSection;
class TElementBackground;

// ---- Flags, colour matrix, state ----------------------------------------------------------------------------------

HT_ENUM(THtCanvasFlag, hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts,
        hcfSupportsSimpleLayouts, hcfFullRepaint, hcfSupportsImageRef, hcfHasVSync, hcfIntCoordinates)
using THtCanvasFlags = TSet<THtCanvasFlag, uint16_t>;

// A 5 by 5 colour matrix for images, row-major.
struct THtColorMatrix {
  Single M[5][5] = {};
};
using PHtColorMatrix = THtColorMatrix*;

// One saved state of the canvas's stack.
struct THtCanvasState {
  THtMatrixData M;
};

// ---- Prepared text layouts ----------------------------------------------------------------------------------------

// A prepared text layout, made by CreateTextObject of a canvas that reports hcfSupportsTextLayouts. The creator
// frees it. Its operations raise EAbstractError in the base.
class THtTextObject : public TObject {
  HT_DECLARE_CLASS(THtTextObject, TObject)

 public:
  THtTextObject() = default;

  virtual void SetColor(Cardinal Color, Integer FirstChar, Integer Length);
  virtual void SetStyle(THtFontStyles Style, Integer FirstChar, Integer Length, Cardinal AUnderlineColor,
                        TCSSTextDecorationStyle AUnderlineStyle);
  virtual void SetAlignment(THAlign Align);

  Boolean Ellipsis = false;
  Boolean Shadow = false;
  Single ShadowX = 0, ShadowY = 0;
  Cardinal ShadowColor = 0;
};

// ---- Font service -------------------------------------------------------------------------------------------------

// A converter of web fonts a host may register; the engine installs none. With one, the document gives each custom
// web font a family name from the first operation and passes the bytes of a font given as a data URL through the
// second before adding them to its font collection; without one, fonts given as data URLs are not loaded.
class IHtFontService {
 public:
  virtual ~IHtFontService() = default;
  // The family name under which a custom font of that CSS family is registered.
  virtual String MakeFamilyName(const String& Family) = 0;
  // The font bytes to register for the bytes of a web font of that family.
  virtual THtBytes ConvertFont(const THtBytes& Bytes, const String& FamilyName) = 0;
};
using IHtFontServicePtr = std::shared_ptr<IHtFontService>;

// ---- Shadows ------------------------------------------------------------------------------------------------------

// One box shadow as element painting describes it.
struct THtShadowProps {
  TRectF R;  // the box that casts the shadow, user space
  Single MaxBorderRadius = 0;
  Boolean OneBorderRadius = false;
  Single HOffset = 0, VOffset = 0;
  Single Blur = 0;
  Cardinal Color = 0;
  Cardinal BackgroundColor = 0;
  Byte Opacity = 0;
  Boolean Inset = false;
  Boolean HasBackground = false;
};

// Fills every field of Props but BackgroundColor and HasBackground, which keep their values.
void MakeShadowProps(THtShadowProps& Props, const TRectF& R, Single MaxBorderRadius, Boolean OneBorderRadius,
                     Single HOffset, Single VOffset, Single Blur, Cardinal Color, Byte Opacity, Boolean Inset);
// (Left, Top, Left + Width, Top + Height).
TRectF RectFromSize(Single Left, Single Top, Single Width, Single Height);

// The most pixels a shadow bitmap may have (16 M): blur, radius and offsets come from style sheets of chat messages.
inline constexpr double kMaxShadowPixels = 16.0 * 1024 * 1024;
// The longest wavy line in teeth of 6 pixels.
inline constexpr Integer kMaxWavyTeeth = 1 << 15;

// The last large shadow a canvas rendered: its bitmap (owned) and what it was drawn for.
class THtShadowCache : public TObject {
  HT_DECLARE_CLASS(THtShadowCache, TObject)

 public:
  THtShadowCache() = default;
  ~THtShadowCache() override;

  std::unique_ptr<THtBitmap> B;
  THtShadowProps Props;
};

// ---- The canvas class ---------------------------------------------------------------------------------------------

class THtCanvasMeta;
using THtCanvasClass = const THtCanvasMeta*;
using TRenderPDFPageEvent = std::function<void(TObject* Sender, Integer Page)>;

// The class-level operations of a canvas class. A back-end that overrides some declares its own metaclass type
// derived from this one (HT_DECLARE_CLASS_META with THtCanvasMetaImplOf<T, ItsMeta>); per-class state lives here.
class THtCanvasMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;

  // The virtual constructor.
  virtual std::unique_ptr<THtCanvas> CreateCanvas() const;

  // The back-end's process-wide list of lower-cased installed family names, empty until HasFont fills it.
  // Abstract here; a back-end returns OwnInstalledFontNames().
  virtual THtStringList& InstalledFontNames() const;
  virtual THtBrushClass BrushClass() const;  // THtBrush
  virtual THtPenClass PenClass() const;      // THtPen
  virtual THtFontClass FontClass() const;    // THtFont
  virtual THtImageClass ImageClass() const;  // THtImage
  virtual THtPathClass PathClass() const;    // THtCustomPath
  virtual THtPageClass PageClass() const;    // THtPage
  // The recording canvas class that makes printable pages; the class itself here.
  virtual THtCanvasClass PrintCanvasClass() const;
  virtual THtBitmapClass BitmapClass() const;  // THtBitmap
  // The class's process-wide collection, made on first call; null here.
  virtual THtFontCollection* SharedFontCollection() const;
  // A new private collection of the class (documents laid out on another thread).
  virtual std::unique_ptr<THtFontCollection> CreateFontCollection() const;
  // hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing here.
  virtual THtCanvasFlags GetFlags() const;
  // Adds the family name of every installed font to List; nothing here.
  virtual void GetFonts(TStringList& List) const;
  // Whether a family is installed: the lower-cased name, or the name without the suffixes " narrow", " black",
  // " bold", " extrabold", " medium", " light", " extralight", " regular" (each cut in turn when the name ends with
  // it), is in InstalledFontNames, which is filled from GetFonts on first use. Runs entirely under the font-list
  // lock, so documents on several threads may ask at once.
  virtual Boolean HasFont(StringView FontName) const;
  // The encoded bytes of an image-list entry; empty here.
  virtual THtBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const;
  // Width in document pixels of ALength characters of s from AFirstChar drawn in Font with TextStyle. Abstract.
  virtual Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                               Integer AFirstChar, Integer ALength) const;
  // Appends the runs of s (SplitStringToRuns).
  virtual void SplitString(StringView s, THtTextRuns& Runs, THtTextRunClass RunClass) const;
  // Replaces a CSS generic family by an installed one (ASCII case ignored): monospace Courier New, serif and times
  // Times New Roman, sans-serif Arial, system-ui Segoe UI, cursive Lucida Calligraphy, fantasy Harrington.
  virtual void DecodeFontFamily(String& Family) const;
  virtual Boolean PointInPath(Single X, Single Y, const THtPath& Path) const;            // false here
  virtual Boolean PointOnPath(Single X, Single Y, const THtPath& Path, Single w) const;  // false here

 protected:
  // Per-class storage that back-ends' overrides hand out: made on first use, kept for the life of the process.
  THtStringList& OwnInstalledFontNames() const;
  // The class's shared collection made with Cls on first use (Create(this class, true)).
  THtFontCollection* OwnSharedFontCollection(THtFontCollectionClass Cls) const;

 private:
  mutable std::atomic<THtStringList*> FInstalledFontNames{nullptr};
  mutable std::atomic<THtFontCollection*> FSharedFontCollection{nullptr};
};

template <class T, class MetaBase>
class THtCanvasMetaImplOf : public TClassMetaImpl<T, MetaBase> {
 public:
  using TClassMetaImpl<T, MetaBase>::TClassMetaImpl;
  using TClassMetaImpl<T, MetaBase>::Create;
  std::unique_ptr<THtCanvas> CreateCanvas() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
};
template <class T>
using THtCanvasMetaImpl = THtCanvasMetaImplOf<T, THtCanvasMeta>;

// The process-wide canvas classes. Set during start-up, before any document exists; read without a lock.
extern THtCanvasClass HtDefaultCanvasClass;  // the class documents use when they are given none
extern THtCanvasClass HtMetaRefCanvasClass;  // the reference class of plain recording canvases, when set
extern THtCanvasClass HtGDICanvasClass;

// The lock of the installed-font lists (HasFont holds it for its whole run). Made on first use and never freed, so
// a thread still measuring at exit finds it.
TCriticalSection& FontListLock();

class THtCanvas : public TObject {
  HT_DECLARE_CLASS_META(THtCanvas, TObject, THtCanvasMeta, THtCanvasMetaImpl)

 public:
  // One page across and down, default orientation, scene scale 1, 96 DPI, screen scale 1; everything else zero,
  // null or empty. Back-ends call it first.
  THtCanvas();
  // Frees the pages, the cached pen and brush, the font dictionary, the colour matrix and the shadow cache.
  ~THtCanvas() override;

  // -- Virtual operations, in slot order (the class-level slots are on THtCanvasMeta) --

  // The page at Index (0 to PageCount - 1); another index raises EListError.
  virtual THtPage* GetPage(Integer Index) const;
  // Tiles an image over R by DrawImage calls (tile sizes must be positive). More than 65536 tiles are limited to
  // those in view, and more than 4 M in view draw nothing, so a tiny tile cannot make a paint endless.
  virtual void FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                              const TPointF& Origin, Boolean RepeatX, Boolean RepeatY, Single Opacity,
                              Single Radius = 0);
  // Copies the scene (sharing its update rectangles), empties the state stack, resets the current, initial and
  // root matrices, builds RootMatrix from the viewport, offsets and scale, and widens the update rectangles toward
  // the strip a scroll uncovered (right or bottom edge no further than the viewport, left or top no lower than 0).
  // Back-ends call it first.
  virtual void BeginScene(const THtCanvasScene& AScene);
  virtual void BeforeEndScene() {}
  virtual void EndScene() {}
  virtual void CachedDraw(TObject* Canvas, const TRect& R, Single DocOffsetX, Single DocOffsetY,
                          Cardinal BackgroundColor, Single ADocScale);
  // Push and pop the current matrix; a restore on an empty stack changes nothing. Back-ends call these too.
  virtual void SaveState();
  virtual void RestoreState();
  virtual void IntersectClip(const TRectF& R) { (void)R; }
  virtual void IntersectClip(THtPath* ClipPath) { (void)ClipPath; }
  virtual void SetClip(const TRectF& R) { (void)R; }
  virtual void SetSmoothingMode(Boolean Smooth) { (void)Smooth; }
  virtual void SetCompositingMode(Boolean ModeOver) { (void)ModeOver; }
  // Abstract.
  virtual void DrawPath(THtPen* Pen, THtPath* Path);
  virtual void FillPath(THtBrush* Brush, THtPath* Path);
  // Portable shapes: a path of the class's PathClass handed to DrawPath or FillPath.
  virtual void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2);
  virtual void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle);
  // A sweep of 360.4 degrees, closed.
  virtual void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h);
  virtual void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h);
  virtual void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h);
  virtual void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h);
  // Rounded outline from four arcs and four lines (an ellipse when the radii cover the box).
  virtual void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY);
  // Both radii 0: FillRectangle; else a rounded-rectangle path filled.
  virtual void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY);
  // Form controls drawn the portable way (DPI unused).
  virtual void DrawCheck(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                         Boolean Disabled);
  virtual void DrawRadio(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                         Boolean Disabled);
  virtual void DrawButton(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                          Boolean Disabled);
  // A zigzag from x1 to x2 around y1 (y2 unused), at most kMaxWavyTeeth teeth long.
  virtual void DrawWavyLine(Single x1, Single y1, Single x2, Single y2, THtPen* Pen);
  // Abstract: ALength characters of s from AFirstChar into R with the style's colour, opacity, spacing, overflow,
  // direction and decoration.
  virtual void DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                          Integer AFirstChar, Integer ALength);
  // With per-character spacing, a fill brush and an outline pen (either may be null); the base ignores the three
  // and calls DrawString.
  virtual void DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                            const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke,
                            Integer AFirstChar, Integer ALength);
  // Null here (only a class with hcfSupportsTextLayouts makes them).
  virtual std::unique_ptr<THtTextObject> CreateTextObject(StringView s, THtFont* Font, const THtTextStyle& TextStyle,
                                                          const TRectF& R, Integer AFirstChar, Integer ALength);
  virtual void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font);
  virtual void DrawLink(const TRectF& R, const String& Href, Boolean IsAnchor);
  virtual void BeginLink(const String& Href, const String& Title);
  virtual void EndLink() {}
  // Unless both are exactly 1 (0 for a translation): MatrixTransform with Add.
  virtual void ScaleTransform(Single XScale, Single YScale);
  virtual void TranslateTransform(Single XOffset, Single YOffset);
  virtual void RotateTransform(Single Angle);
  // Add: the current matrix becomes M applied first, then itself; otherwise M. Back-ends call it first.
  virtual void MatrixTransform(const THtMatrixData& M, Boolean Add);
  // The blurred shadow of Path (of the rounded rectangle Props.R when null), through a bitmap of BitmapClass drawn
  // by a second canvas of the class; boxes of 40000 square pixels and more use the canvas's one-entry cache. The
  // bitmap never exceeds kMaxShadowPixels (the blur is reduced to fit).
  virtual void DrawShadow(THtPath* Path, const THtShadowProps& Props);
  // The text in the shadow colour shifted by the offsets, then the text (Blur unused here).
  virtual void DrawTextShadow(StringView s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                              Single HOffset, Single VOffset, Single Blur, Cardinal ShadowColor);
  virtual void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius);
  // Draws an image that carries a recorded picture (replays its list clipped to R, scaled to R's width); back-ends
  // decode and draw the others.
  virtual void DrawImage(THtImage* Image, const TRectF& R, Single Opacity);
  // The CSS background image of an element box (size, position and repeat of Background); no clip of its own.
  virtual void FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                         const TElementBackground* Background, Single Opacity, Single Radius);
  virtual void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity);
  // The canvas's one pen, set to the colour and width, solid, miter joins, flat caps, no dashes (its dash offset
  // and mode stay). Shared by every caller: use it before the next GetPen and never free it.
  virtual THtPen* GetPen(Cardinal AColor, Single AWidth);
  // The canvas's one solid brush, set to the colour; shared like the pen.
  virtual THtBrush* GetBrush(Cardinal AColor);
  virtual void SetImageColorMatrix(const THtColorMatrix& CM);
  // Sets the page size and DPI, frees the pages, starts paging and makes page 1 (NewPage(coDefault)).
  virtual void BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI);
  virtual void EndPaging() {}
  // Appends page N (the new count) of PageClass; a portrait page on a landscape size, or the reverse, swaps the
  // sizes of the page and of the canvas. coDefault keeps the orientation.
  virtual void NewPage(TCSSOrientation Orientation);
  // Prints the pages; false here.
  virtual Boolean Print(TObject* PrintDialog, const String& Title);
  // Creates (replaces) the file and hands it to SavetoPDFStream.
  virtual void SavetoPDF(const String& FileName);
  virtual void SavetoPDFStream(TStream& Stream) { (void)Stream; }
  // abs(m11) + abs(m12) of the current matrix.
  virtual Single CurrentScale() const;
  virtual THtMatrixData* CurrentMatrix() { return &FCurrentMatrix; }
  // Fills the area to repaint (each update rectangle, or ClipRect) with a colour, through the inverse of the
  // current matrix.
  virtual void Clear(Cardinal AColor);
  // A quick scaled preview while zooming; false here.
  virtual Boolean FastScale(const THtCanvasScene& AScene, const TRectF& NewRect);

  // -- Non-virtual operations --

  // round(X * Scene.Scale).
  Integer Scale(Single X) const;
  THtCanvas* G() { return this; }
  // Whether a device rectangle needs painting: it overlaps ClipRect and, when there are update rectangles, one of
  // them (edges that only touch do not overlap).
  Boolean CanvasRectInView(const TRect& R) const;
  // The same for a user-space rectangle, transformed by the current matrix and widened to whole pixels.
  Boolean DocumentRectInView(const TRectF& R) const;
  void DrawRectangle(THtPen* Pen, const TRectF& R) { DrawRectangle(Pen, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  void FillRectangle(THtBrush* Brush, const TRectF& R) {
    FillRectangle(Brush, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  }
  static void RegisterFontService(IHtFontServicePtr AFontService);
  static IHtFontServicePtr FontService();
  Boolean HasImageColorMatrix() const { return FImageColorMatrix != nullptr; }
  const THtColorMatrix* ImageColorMatrix() const { return FImageColorMatrix.get(); }
  Integer PageCount() const { return static_cast<Integer>(fPages.size()); }
  Integer GetPageCount() const { return PageCount(); }
  THtPage* Pages(Integer Index) const { return GetPage(Index); }

  // -- Properties --

  TCSSOrientation MultipageOrientation() const { return FMultipageOrientation; }
  void SetMultipageOrientation(TCSSOrientation Value) { FMultipageOrientation = Value; }
  Integer VPages() const { return FVPages; }
  void SetVPages(Integer Value) { FVPages = Value; }
  Integer HPages() const { return FHPages; }
  void SetHPages(Integer Value) { FHPages = Value; }
  THtFontCollection* FontCollection() const { return FFontCollection; }
  void SetFontCollection(THtFontCollection* Value) { FFontCollection = Value; }
  Single ScreenScale() const { return FScreenScale; }
  void SetScreenScale(Single Value) { FScreenScale = Value; }
  Integer PageHeightPixels() const { return FPageHeightPixels; }
  void SetPageHeightPixels(Integer Value) { FPageHeightPixels = Value; }
  Integer PageWidthPixels() const { return FPageWidthPixels; }
  Single PageWidthMM() const { return FPageWidthMM; }
  // Also sets the page's pixel width: round(x * DPI / 25.4).
  void SetPageWidthMM(Single Value);
  Single PageHeightMM() const { return FPageHeightMM; }
  void SetPageHeightMM(Single Value);
  Integer DPI() const { return FDPI; }
  void SetDPI(Integer Value) { FDPI = Value; }
  Boolean Paged() const { return FPaged; }
  Boolean Cached() const { return FCached; }
  Boolean NeedCacheUpdate() const { return FNeedCacheUpdate; }
  void SetNeedCacheUpdate(Boolean Value) { FNeedCacheUpdate = Value; }
  const TRenderPDFPageEvent& OnRenderPDFPage() const { return FOnRenderPDFPage; }
  void SetOnRenderPDFPage(TRenderPDFPageEvent Value) { FOnRenderPDFPage = std::move(Value); }
  Single ScaleFactor() const { return Scene.Scale; }
  const TRect& ClipRect() const { return Scene.ClipRect; }
  // The top of the state stack, -1 when empty.
  Integer StateStackIndex() const { return FStateStackIndex; }

  // The device's own transform when the scene began (identity after the base BeginScene).
  THtMatrixData InitialMatrix;
  // The scene's mapping from document to device pixels.
  THtMatrixData RootMatrix;
  THtCanvasScene Scene;

 protected:
  TCSSOrientation FMultipageOrientation = coDefault;
  Integer FVPages = 1;
  Integer FHPages = 1;
  THtFontCollection* FFontCollection = nullptr;  // not owned
  Single FScreenScale = 1;
  Integer FPageHeightPixels = 0;
  Integer FPageWidthPixels = 0;
  Single FPageWidthMM = 0;
  Single FPageHeightMM = 0;
  Integer FDPI = 96;
  Boolean FPaged = false;
  std::vector<std::unique_ptr<THtPage>> fPages;
  Boolean FCached = false;
  Boolean FNeedCacheUpdate = false;
  std::unique_ptr<THtColorMatrix> FImageColorMatrix;
  TRenderPDFPageEvent FOnRenderPDFPage;
  THtMatrixData FCurrentMatrix;
  std::vector<THtCanvasState> FStateStack;
  Integer FStateStackIndex = -1;
  // The cached pen and brush; a back-end may free them (reset) to have them made again.
  std::unique_ptr<THtPen> FPen;
  std::unique_ptr<THtBrush> FSolidBrush;
  std::unique_ptr<THtStringList> FFontDictionary;  // owned; the base never fills it
  std::unique_ptr<THtShadowCache> FShadowCache;

 private:
  [[noreturn]] void Abstract() const;
};

}  // namespace ht
