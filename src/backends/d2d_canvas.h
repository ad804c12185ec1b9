// THtCanvasDX: the canvas of the Direct2D back-end, drawing every operation through one render target of the
// graphics layer (TGfxRenderTarget, pixel edges on integers).
//
// Two modes. Window mode (the scene names a Window): the target draws into the back buffer of a presenter made for
// the window (a swap chain of the interface this back-end was written for), and EndScene presents it whole, or, when
// the scene scrolled, as the previous picture moved by the scroll plus the update rectangles. DC mode (no Window):
// the target is bound to the scene's canvas or bitmap over the viewport, with the clip rectangle's origin as a bind
// translation applied after the current matrix.
//
// Edges stay sharp: axis-parallel lines and rectangle outlines are put on device pixel centres (SnapCoord), widths
// are whole device pixels (SnapWidth), pictures drawn near their own size land on whole pixels (SnapSize). Text is
// laid out by the graphics layer's text layouts (text_layout.h) on the font's format (THtFontDX, d2d_fonts.h) and
// drawn glyph run by glyph run (d2d_canvas_text.cpp).
#pragma once

#include <memory>
#include <vector>

#include "backends/d2d_fonts.h"
#include "backends/d2d_image.h"
#include "backends/d2d_objects.h"
#include "canvas/canvas.h"
#include "canvas/text_runs.h"
#include "platform/gfx/presenter.h"
#include "platform/gfx/render_target.h"

namespace ht {

class TDXBlurCache;
class THtCanvasDX;

// An underlined range of a text object.
struct THtUnderlineRec {
  Integer ustart = 1;  // first character, counted from 1
  Integer ulength = 0;
  Cardinal ucolor = 0;
  TCSSTextDecorationStyle ustyle = tsSolid;
};

// A prepared line of text: its layout (none when there was nothing to lay out) and its underlined ranges.
class THtTextObjectDX : public THtTextObject {
  HT_DECLARE_CLASS(THtTextObjectDX, THtTextObject)

 public:
  THtTextObjectDX() = default;

  void SetColor(Cardinal AColor, Integer AFirstChar, Integer ALength) override;
  // Weight, style and strikethrough over the range; an underline joins the last record when it ends where the
  // range starts in the same colour.
  void SetStyle(THtFontStyles Style, Integer FirstChar, Integer ALength, Cardinal AUnderlineColor,
                TCSSTextDecorationStyle AUnderlineStyle) override;
  // Only thJustify is taken.
  void SetAlignment(THAlign Align) override;

  std::unique_ptr<gfx::TGfxTextLayout> Layout;
  Cardinal TextLength = 0;
  std::vector<THtUnderlineRec> Underlines;
  THtCanvasDX* Owner = nullptr;
  THtTextStyle TextStyle;
};

// The renderer of glyph runs that adds letter spacing and per-character spacing to the advances.
class TDXCustomTextRenderer {
 public:
  explicit TDXCustomTextRenderer(THtCanvasDX& Canvas) : FCanvas(Canvas) {}
  void DrawGlyphRun(gfx::TGfxTextGlyphRun& Run);
  void DrawStrikethrough(const gfx::TGfxTextGlyphRun& Run);

  const THtTextStyle* TextStyle = nullptr;  // the style of the drawing call in progress
  std::vector<Single> Spacing;              // per-character extra advances of the call (entry 0 unused)

 private:
  THtCanvasDX& FCanvas;
};

// One entry of the canvas's state stack: what a SaveState has seen pushed since.
struct THtDXState {
  Integer ClipCount = 0;
  Integer TransformCount = 0;
  Integer PushedLayerCount = 0;
};

class THtCanvasDXMeta : public THtCanvasMeta {
 public:
  using THtCanvasMeta::THtCanvasMeta;

  THtStringList& InstalledFontNames() const override { return OwnInstalledFontNames(); }
  THtImageClass ImageClass() const override;
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  // 62: hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts, hcfSupportsSimpleLayouts, hcfFullRepaint.
  THtCanvasFlags GetFlags() const override;
  THtFontClass FontClass() const override;
  THtFontCollection* SharedFontCollection() const override;
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override;
  // The installed families of the font configuration, each once, in its order.
  void GetFonts(TStringList& List) const override;
  // The layout's width with trailing white space plus the letter spacing per character; 0 without the graphics
  // core or characters. Safe on any thread.
  Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale, Integer AFirstChar,
                       Integer ALength) const override;
  // There is no image list on this platform yet: EInvalidCast for any object.
  THtBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
  // The geometry's fill test at a flattening tolerance of 2; Path must be a THtPathDX (else false).
  Boolean PointInPath(Single X, Single Y, const THtPath& Path) const override;
  // The geometry's stroke test with width w at a flattening tolerance of 2.
  Boolean PointOnPath(Single X, Single Y, const THtPath& Path, Single w) const override;
};

template <class T>
using THtCanvasDXMetaImpl = THtCanvasMetaImplOf<T, THtCanvasDXMeta>;

class THtCanvasDX : public THtCanvas {
  HT_DECLARE_CLASS_META(THtCanvasDX, THtCanvas, THtCanvasDXMeta, THtCanvasDXMetaImpl)

 public:
  THtCanvasDX();
  ~THtCanvasDX() override;

  // True once the graphics core came up (the first call brings it up); every scene asks first.
  static Boolean IsDirectXSupported();
  // Colour fonts are drawn in colour on this platform.
  static Boolean ColorFontsSupported() { return true; }

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  using THtCanvas::IntersectClip;

  void AfterConstruction() override;

  // Carriage returns are drawn as spaces and, in an italic Times font, straight double quotes as U+201C, as
  // MeasureString measures them.
  void DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                  Integer ALength) override;
  // ASpacing[k] is added after character k (entry 0 unused); AFill and AStroke are not used.
  void DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke, Integer AFirstChar,
                    Integer ALength) override;
  std::unique_ptr<THtTextObject> CreateTextObject(StringView s, THtFont* Font, const THtTextStyle& TextStyle,
                                                  const TRectF& R, Integer AFirstChar, Integer ALength) override;
  void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) override;
  // The layout of the last DrawString or DrawStringEx.
  gfx::TGfxTextLayout* LastTextLayout() const { return FTextLayout.get(); }

  void FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R, const TPointF& Origin,
                      Boolean RepeatX, Boolean RepeatY, Single Opacity, Single Radius = 0) override;
  void BeginScene(const THtCanvasScene& AScene) override;
  // Another drawing pass on the bound target (nothing is bound here).
  void BeginScene2(const TRect& AViewPort, const TRect& AClipRect, Single OffsetX, Single OffsetY, Single AScale);
  void BeforeEndScene() override;
  void EndScene() override;
  void SaveState() override;
  // Pops what the matching SaveState saw pushed; an unbalanced call restores nothing and raises nothing.
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  // Clips drawing by the image's alpha, tiled from the origin of the current user space.
  void IntersectClip(THtImage* ClipImage);
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(Boolean Smooth) override;
  void SetCompositingMode(Boolean ModeOver) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  // The classic look, drawn by our own code into a small bitmap and put on the target.
  void DrawCheck(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override;
  void DrawRadio(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override;
  void MatrixTransform(const THtMatrixData& M, Boolean Add) override;
  // Outset shadows whose corners share one radius; boxes under 10000 square pixels as one blurred bitmap, larger
  // ones from a cached corner and edge strips (nine pieces).
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  // A Gaussian blur (standard deviation BlurRadius) of what lies under R in device pixels; BorderPath unused.
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  // Neither draws off-screen bitmaps nor replays cached scenes.
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) override;
  void CachedDraw(TObject* Canvas, const TRect& R, Single DocOffsetX, Single DocOffsetY, Cardinal BackgroundColor,
                  Single ADocScale) override;
  // Raises Exception "Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents".
  Boolean Print(TObject* PrintDialog, const String& Title) override;
  Single CurrentScale() const override;
  THtMatrixData* CurrentMatrix() override { return &FCurrentMatrix; }
  // Replaces the pixels inside the clips; a colour without alpha is made opaque first.
  void Clear(Cardinal AColor) override;

  // Snapping (public for tests).
  Single SnapSize(Single X) const;
  Single SnapCoord(Single X, Integer LineWidth) const;
  Single SnapWidth(Single W) const;

  // What tests and the developer driver look at.
  gfx::TGfxRenderTarget* Context() const { return FContext; }
  gfx::TGfxPresenter* Presenter() const { return FSwapChain1 ? FSwapChain1.get() : FSwapChain.get(); }
  Int64 ContextVersion() const { return FContextVersion; }
  Boolean SwapChainRecreated() const { return FSwapChainRecreated; }
  Boolean Smoothing() const { return FSmoothing; }
  const std::vector<THtDXState>& States() const { return StateStack; }
  TDXBlurCache* BlurCache() const { return FBlurCache.get(); }
  // How many times the blur cache's pieces were built.
  Integer BlurCacheBuilds() const { return FBlurCacheBuilds; }
  // The present parameters of the last EndScene (null: a full present).
  const gfx::TGfxPresentParameters* LastPresent() const { return FHasLastPresent ? &FLastPresent : nullptr; }

  // Module routine: an engine colour as the target's straight colour.
  static gfx::TGfxColor ColorToD2D(Cardinal C) { return C; }

 protected:
  void SetSolidColor(Cardinal C);
  void PrepareImageBitmap(THtImageDX& Image, Integer W, Integer H);
  // The brush a fill uses; a solid one is the canvas's recoloured solid brush.
  gfx::TGfxRtBrush BrushFor(THtBrush* Brush);
  gfx::TGfxRtBrush LinearGradientBrush(THtBrush& Brush);
  gfx::TGfxRtBrush RadialGradientBrush(THtBrush& Brush);
  gfx::TGfxRtBrush ImageBrush(THtBrush& Brush);
  // Null for the plain pen (solid, miter join, flat caps, no dashes): the default style FPenStyle serves.
  gfx::TGfxStrokeStyle GetStrokeStyle(THtPen* Pen) const;
  gfx::TGfxRtBrush SolidBrush() const { return gfx::TGfxRtBrush::Solid(FLastSolidColor, FSolidOpacity); }
  friend class TDXCustomTextRenderer;
  // The matrix the target draws with: the current one, then the bind translation.
  gfx::TGfxMatrix TargetMatrix(const THtMatrixData& M) const;
  THtDXState* TopState() { return StateStack.empty() ? nullptr : &StateStack.back(); }

 private:
  void BindWindow();
  void BindDC();
  void AfterBind();
  void PushLayerCounted(const gfx::TGfxLayerParameters& P);
  void DrawBoxShadow(const TRectF& S, THtPath* Path, const THtShadowProps& Props);
  void DrawSmallShadow(THtPath* Path, const THtShadowProps& Props);
  gfx::TGfxLayerParameters MakeShadowLayer(const TRectF& S, Integer E, const THtShadowProps& Props);
  void DrawControlBitmap(gfx::TGfxSurface Pixels, const TRectF& Dest);
  void DrawStringWith(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                      const std::vector<Single>* ASpacing, Integer AFirstChar, Integer ALength);
  // Draws the layout's runs at Origin: through the renderer when Style is given, else as laid out.
  void DrawLayout(gfx::TGfxTextLayout& Layout, gfx::TGfxPointF Origin, const THtTextStyle* Style);
  void DrawDecorationLine(Single x1, Single y, Single x2, const THtTextStyle& TextStyle, const THtFontDX& Font);

  std::unique_ptr<gfx::TGfxTextLayout> FTextLayout;
  TDXCustomTextRenderer FCustomRender{*this};

  TObject* FCanvas = nullptr;
  gfx::TGfxRenderTarget* FContext = nullptr;
  std::vector<THtDXState> StateStack;
  TRect FLastClipRect;
  uintptr_t FWindowDC = 0;
  Int64 FContextVersion = 0;
  THtMatrixData FBindMatrix;
  Boolean FHasBindMatrix = false;
  std::unique_ptr<gfx::TGfxRenderTarget> FDeviceContext;
  Cardinal FLastSolidColor = 0xFFFFFFFF;
  Single FSolidOpacity = 1;
  std::unique_ptr<gfx::TGfxRenderTarget> FDCTarget;
  std::unique_ptr<gfx::TGfxBitmap> FBuffer;
  Boolean FNeedRestoreState = false;
  gfx::TGfxStrokeStyle FPenStyle;
  std::unique_ptr<TDXBlurCache> FBlurCache;
  Boolean FSmoothing = true;
  std::unique_ptr<gfx::TGfxPresenter> FSwapChain;
  std::unique_ptr<gfx::TGfxPresenter> FSwapChain1;
  Boolean FSwapChainRecreated = false;
  Integer FBlurCacheBuilds = 0;
  gfx::TGfxPresentParameters FLastPresent;
  Boolean FHasLastPresent = false;
};

// The cache of box-shadow pieces: one entry, small (the whole shadow, keyed with its size and offsets) or large
// (corner tile and edge strips, keyed without size).
class TDXBlurCache : public TObject {
  HT_DECLARE_CLASS(TDXBlurCache, TObject)

 public:
  TDXBlurCache() = default;
  // True when the key matches (radius and size within 0.5); otherwise stores the key and answers false.
  Boolean Same(Integer AMaxBorderRadius, Single ARadius, Cardinal AColor, Boolean ASmall, Single AW, Single AH,
               Single AHOffset = 0, Single AVOffset = 0);

  gfx::TGfxBitmapRef BR;  // large: the strip of the left and right edges (2E x 1)
  gfx::TGfxBitmapRef BT;  // large: the strip of the top and bottom edges (1 x 2E)
  gfx::TGfxBitmapRef BA;  // large: the corner tile; small: the whole shadow
  Integer MaxBorderRadius = -1;
  Single Radius = 0;
  Cardinal Color = 0;
  Boolean Small = false;
  Single W = 0, H = 0;
  Single HOffset = 0, VOffset = 0;
};

// The stroke of a decoration line: flat caps, square dash caps, dots for tsDotted, dashes for tsDashed, solid
// otherwise.
gfx::TGfxStrokeStyle DecorationStrokeStyle(TCSSTextDecorationStyle DecorationStyle);

// Zeroes the pixels of the 32-bit surface inside the rounded rectangle (corner radius Radius).
void ClearRoundRectInterior(gfx::TGfxSurface& S, const TRectF& Rect, Single Radius);

}  // namespace ht
