// THtCanvasGDI: the canvas of the plain-GDI back-end. It draws through one device context (gfx::TGfxDC) on the
// scene's target, in integer device geometry without anti-aliasing, the canvas's current matrix kept as the
// context's world transform. Where plain GDI cannot anti-alias or blend (curved paths, ellipses, rounded rectangles,
// translucent fills, gradients) it hands that one call to GDI+ (a TGfxGraphics on the same target, inside the
// context's clip) while AllowGDIP is set; print replays clear it and get plain GDI throughout.
//
// It is reached through HtGDICanvasClass (set at start-up after the GDI+ canvas, never the default canvas class).
// Text, pictures, blur, form-control glyphs and pages are drawn by the base class's operations until their own
// file joins.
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
  // An opaque 1 x 1 picture of the colour blended at the colour's alpha onto the device box.
  void BlendColor(Cardinal Color, Integer X, Integer Y, Integer W, Integer H, Boolean PerPixel);

  std::unique_ptr<gfx::TGfxDC> FDC;
  TObject* Canvas = nullptr;
  Boolean FMatrixUsable = true;
  std::vector<std::string>* FTrace = nullptr;
  Integer FTargetSave = 0;
};

}  // namespace ht
