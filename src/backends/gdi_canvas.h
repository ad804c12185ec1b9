// THtCanvasGDI: the canvas of the plain-GDI back-end. It draws through one device context (gfx::TGfxDC) on the
// scene's target, in integer device geometry without anti-aliasing, the canvas's current matrix kept as the
// context's world transform. Where plain GDI cannot anti-alias or blend (curved paths, ellipses, rounded rectangles,
// translucent fills, gradients) it hands that one call to GDI+ (a TGfxGraphics on the same target, inside the
// context's clip) while AllowGDIP is set; print replays clear it and get plain GDI throughout.
//
// It is reached through HtGDICanvasClass (set at start-up after the GDI+ canvas, never the default canvas class).
// Text (gdi_canvas_text.cpp), pictures, blur and form-control glyphs (gdi_canvas_pictures.cpp) and pages and
// printing (gdi_pages.cpp) have files of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/gp_fonts.h"
#include "canvas/canvas.h"

namespace ht {

namespace gfx {
class TGfxDC;
class TGfxDrawTarget;
class TGfxGraphics;
}  // namespace gfx

class THtPathGDI;

class THtCanvasGDIMeta : public THtCanvasMeta {
 public:
  using THtCanvasMeta::THtCanvasMeta;

  THtStringList& InstalledFontNames() const override { return OwnInstalledFontNames(); }
  THtPenClass PenClass() const override;
  THtFontClass FontClass() const override;
  THtImageClass ImageClass() const override;
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  // One THtFontCollectionGDI for the process (shared flag set), made on first use.
  THtFontCollection* SharedFontCollection() const override;
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override;
  // 311: hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts, hcfFullRepaint,
  // hcfIntCoordinates.
  THtCanvasFlags GetFlags() const override;
  // The installed outline families, none beginning "@".
  void GetFonts(TStringList& List) const override;
  // "Font Awesome 5 Free" (any case) is its solid face; other names as the base maps them.
  void DecodeFontFamily(String& Family) const override;
  // The path's region at the rounded point.
  Boolean PointInPath(Single X, Single Y, const THtPath& Path) const override;
  // THtMetaCanvasGDI.
  THtCanvasClass PrintCanvasClass() const override;
  // The whole width of the run as DrawString places it (ligatures, kerning, marks), at the font's height: the
  // placement's advances summed at the 1000-pixel em, times the height / 1000. No-break spaces measure as spaces;
  // TextStyle's direction shapes the run, its other fields and Scale do not change the width. 0 for no text.
  Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale, Integer AFirstChar,
                       Integer ALength) const override;
  // Image lists are not drawn by this canvas: EInvalidCast for anything but an image list, whose entry is given as
  // PNG bytes (empty past the last image).
  THtBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
};

template <class T>
using THtCanvasGDIMetaImpl = THtCanvasMetaImplOf<T, THtCanvasGDIMeta>;

class THtCanvasGDI : public THtCanvas {
  HT_DECLARE_CLASS_META(THtCanvasGDI, THtCanvas, THtCanvasGDIMeta, THtCanvasGDIMetaImpl)

 public:
  THtCanvasGDI();
  ~THtCanvasGDI() override;
  void AfterConstruction() override;

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  using THtCanvas::IntersectClip;

  // Scrolls the back buffer, binds the device context to the target (a TCanvas or a THtBitmapGP; anything else
  // raises Exception "No canvas handle provided"), saves its state, clips to the update rectangles and maps
  // document pixels to device pixels.
  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  // Raises Exception "Restore from empty GDI state stack" when nothing is saved; nothing changes then.
  void RestoreState() override;
  // Clip operations outside any SaveState clip inside the scene's own saved state.
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  // R in device pixels, replacing the clip (the update rectangles too).
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(Boolean Smooth) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) override;
  // A brush that is not solid fills through FillPath.
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void MatrixTransform(const THtMatrixData& M, Boolean Add) override;
  // Printing goes through the print canvas: False, nothing printed.
  Boolean Print(TObject* PrintDialog, const String& Title) override;

  // Text: the run shaped on the font's 1000-pixel face, drawn opaque in the text colour (nothing for a colour of
  // alpha 0 or opacity 0) with the glyphs' advances, the face scaled to the font's height by the world transform.
  // A run with a glyph of no advance is drawn as a plain line of characters instead (one line, right to left when
  // the style says so). Underline and strike-out follow the font's style.
  void DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                  Integer ALength) override;
  // The same with ASpacing (pixels, by character of s) added after each character; fill and outline are not used.
  void DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke, Integer AFirstChar,
                    Integer ALength) override;
  // A one-pixel line in the decoration colour one pixel above the bottom of the font's cell.
  void DrawUnderline(const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle);

  // Pictures: a plain copy (BitBlt at the image's own width, else a halftone StretchBlt) of an opaque picture at
  // opacity 1 or of any picture in PrintMode on a device without blending; otherwise AlphaBlend at the opacity.
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) override;
  // One pattern-brush fill of R (held to one tile where a direction does not repeat); the tile size and the
  // opacity are not used.
  void FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R, const TPointF& Origin,
                      Boolean RepeatX, Boolean RepeatY, Single Opacity, Single Radius = 0) override;
  // Blurs what is drawn under R; with BorderPath only inside that shape (the caller's path is not changed).
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;
  // The classic controls, drawn over a copy of the canvas under them and copied back.
  void DrawCheck(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override;
  void DrawRadio(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override;
  void DrawButton(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                  Boolean Disabled) override;
  // The classic state bits of a control: Checked adds checked and hot, Active pushed, HOver hot, Disabled
  // inactive.
  static Cardinal ControlState(Boolean Checked, Boolean Active, Boolean HOver, Boolean Disabled);

  // Edges on device pixels when the matrix scales x without rotation (m11 > 0, m12 = 0), else rounded.
  Integer SnapLow(Single x) const;
  Integer SnapHigh(Single x) const;

  // The device context of the running scene (null outside one).
  gfx::TGfxDC* DC() const { return FDC.get(); }
  // Every call on the device context goes to Trace from the next scene on (null: none).
  void SetTrace(std::vector<std::string>* Trace) { FTrace = Trace; }

  Boolean AllowGDIP() const { return FAllowGDIP; }
  void SetAllowGDIP(Boolean Value) { FAllowGDIP = Value; }

  // Plain-GDI fills of a path: the alpha test, the translucent colours blended under the path's clip.
  void FillPathGDI(THtBrush* Brush, THtPath* Path);
  // Opaque fills: gradients as bands of rectangle gradients along the CSS axis, other brushes as one path fill.
  void FillPathOpaqueGDI(THtBrush* Brush, THtPath* Path);

  THtCharPlacement FCP;
  std::vector<Integer> StateStack;
  Boolean FSmoothing = true;
  std::unique_ptr<gfx::TGfxGraphics> G;
  Boolean FAllowGDIP = true;
  Integer FSavedState = 0;
  gfx::TGfxDrawTarget* FCanvasHandle = nullptr;
  Boolean PrintMode = false;
  THtMatrixData InitialMatrix;

 private:
  // False outside a scene or while the matrix is one no drawing can use.
  Boolean Ready() const { return FDC && FMatrixUsable; }
  void SyncTransform();
  void EnsureTopSaved();
  void SelectPen(THtPen* Pen);
  void SelectBrush(THtBrush* Brush);
  // The GDI+ protocol: a graphics object on the target inside the context's clip, through the current matrix.
  void BeginGDIP();
  void EndGDIP();
  void StrokePathGDI(THtPen* Pen, THtPathGDI& Path);
  // DrawString and DrawStringEx (ASpacing null for the first).
  void TextOutRun(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  const std::vector<Single>* ASpacing, Integer AFirstChar, Integer ALength);
  // Copies the device box of the canvas into a bitmap, has Draw paint on it, and copies it back.
  template <class F>
  void DrawOverCopy(const TRect& IR, F Draw);
  // An opaque 1 x 1 picture of the colour blended at the colour's alpha onto the device box.
  void BlendColor(Cardinal Color, Integer X, Integer Y, Integer W, Integer H, Boolean PerPixel);

  // The graphics object of the last GDI+ call, taken again by the next one made for the same pixels and clip.
  struct TKeptGraphics;
  std::unique_ptr<TKeptGraphics> FKept;
  std::unique_ptr<gfx::TGfxDC> FDC;
  TObject* Canvas = nullptr;
  Boolean FMatrixUsable = true;
  std::vector<std::string>* FTrace = nullptr;
  Integer FTargetSave = 0;
  String FText;                 // the run being drawn, no-break spaces made plain
  std::vector<Integer> FDx;     // its advances with the spacing added
  std::vector<gfx::TGfxPointF> FGlyphPos;
};

}  // namespace ht
