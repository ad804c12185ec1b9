// THtCanvasGP: the canvas of the GDI+ back-end, drawing every operation of the canvas contract through one
// TGfxGraphics of the graphics layer on the scene's target (a TCanvas or a THtBitmapGP back buffer). It is the
// default canvas class once the back-ends are started (BackendsStartup), unless something registered another first.
//
// Between BeginScene and EndScene the graphics object exists; outside a scene the drawing operations draw nothing.
// Edges stay on device pixels: coordinates and widths are snapped (SnapSize, SnapWidth) and axis-parallel lines are
// drawn without anti-aliasing. Text is shaped on each font's 1000-pixel measuring font (PlaceCharacters) and drawn
// as glyph runs from each glyph's own face, so what is drawn is exactly as wide as what MeasureString answers.
#pragma once

#include <memory>
#include <vector>

#include "backends/gp_fonts.h"
#include "canvas/canvas.h"
#include "platform/gfx/graphics.h"

namespace ht {

namespace gfx {
class TGfxDrawTarget;
class TGfxRecording;
}

class THtCanvasGPMeta : public THtCanvasMeta {
 public:
  using THtCanvasMeta::THtCanvasMeta;

  THtStringList& InstalledFontNames() const override { return OwnInstalledFontNames(); }
  THtBrushClass BrushClass() const override;
  THtPenClass PenClass() const override;
  THtFontClass FontClass() const override;
  THtImageClass ImageClass() const override;
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  // THtPageGP: pages kept as recordings.
  THtPageClass PageClass() const override;
  // THtMetaCanvasGP.
  THtCanvasClass PrintCanvasClass() const override;
  // One THtGPFontCollection for the process (shared flag set), made on first use.
  THtFontCollection* SharedFontCollection() const override;
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override;
  // 55: hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts, hcfFullRepaint.
  THtCanvasFlags GetFlags() const override;
  // The installed outline families (none beginning "@"), then the well-known names the font configuration maps to
  // an installed metric-compatible family (Arial, Times New Roman, Courier New ...), so that HasFont finds them.
  void GetFonts(TStringList& List) const override;
  // There is no image list on this platform yet: EInvalidCast for any argument.
  THtBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
  // The placement's advances of the range summed, times the height / 1000; no-break spaces measured as spaces,
  // letter and word spacing not included, Scale not used. Font must be a THtFontGP (EInvalidCast); null gives 0.
  Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale, Integer AFirstChar,
                       Integer ALength) const override;
  // Path must be a THtPathGP; the hit test follows the path as it is now.
  Boolean PointInPath(Single X, Single Y, const THtPath& Path) const override;
};

template <class T>
using THtCanvasGPMetaImpl = THtCanvasMetaImplOf<T, THtCanvasGPMeta>;

class THtCanvasGP : public THtCanvas {
  HT_DECLARE_CLASS_META(THtCanvasGP, THtCanvas, THtCanvasGPMeta, THtCanvasGPMetaImpl)

 public:
  THtCanvasGP();
  ~THtCanvasGP() override;
  // Takes the class's shared font collection when none is set.
  void AfterConstruction() override;

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  using THtCanvas::IntersectClip;

  // Images drawn straight keep their own pixel size as the tile; recorded pictures tile the portable way.
  void FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R, const TPointF& Origin,
                      Boolean RepeatX, Boolean RepeatY, Single Opacity, Single Radius = 0) override;
  // Scrolls the back buffer (when the scene scrolls by half a pixel or more and has one), clips the target to the
  // update rectangles, makes the graphics object (anti-aliased) and maps document pixels to device pixels:
  // ViewPort.TopLeft + (p + Offset) * Scale. A target that is neither a TCanvas nor a THtBitmapGP raises
  // Exception "No canvas handle provided" (after the scroll, before anything is made).
  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  // Raises Exception "Restore from empty GDI+ state stack" when there is no saved state; the matrix stays.
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  // A rectangle path clips as a rectangle; a path whose bounds miss the visible area clips to those bounds.
  void IntersectClip(THtPath* ClipPath) override;
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(Boolean Smooth) override;
  void SetCompositingMode(Boolean ModeOver) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  // A radial brush fills outside its circle with its last colour and inside with its stops in CSS order
  // (position 0 at the focus); a radial brush without colours draws nothing.
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  // Flat caps, the pen's width snapped (the pen keeps it), a square start cap; a horizontal or vertical line is
  // drawn without anti-aliasing and the smoothing mode from before comes back.
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  // Nothing when w <= 0 or h <= 0.
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  // Inset; a dashed outline wider or higher than 1000 pixels is drawn solid at snapped coordinates. A solid one
  // leaves anti-aliasing on.
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  // The classic look (no visual styles here): drawn into a bitmap and composed.
  void DrawCheck(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override;
  void DrawRadio(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override;
  void DrawButton(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                  Boolean Disabled) override;
  // Glyphs on the baseline R.Top + Ascent, each advanced by its placement width plus the letter spacing, in the
  // text colour at the style's opacity; underline and strike-out when the font has them.
  void DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                  Integer ALength) override;
  // A stroke of another colour than the fill (or without a fill) draws the outline only; otherwise the glyphs are
  // filled with AFill, or with the text colour when there is no fill. ASpacing[k] moves the glyph of character k
  // (0-based, counted from the start of s) and every glyph after it.
  void DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke, Integer AFirstChar,
                    Integer ALength) override;
  void MatrixTransform(const THtMatrixData& M, Boolean Add) override;
  // Blurs what is drawn under R (through the current matrix) by Round(BlurRadius) device pixels: in place in the
  // back buffer, or through a bitmap copy that, with a border path, keeps only the inside of that path (the
  // caller's path is not changed).
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  // B must be a THtBitmapGP (EInvalidCast). Under a mirroring or a rotation the bitmap goes through the current
  // transform; otherwise DestR is transformed, rounded and SrcR blended there at Opacity. Inside the clip.
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) override;
  void SetImageColorMatrix(const THtColorMatrix& CM) override;
  // With a back buffer: each update rectangle (or the clip rectangle) of the buffer; else the whole clip.
  void Clear(Cardinal AColor) override;
  // Rescales the back buffer's content into NewRect with the graphics layer's bilinear scaler.
  Boolean FastScale(const THtCanvasScene& AScene, const TRectF& NewRect) override;

  // Paging (gp_pages.cpp). A scene draws a page through the page's recording (AsMetaFile). Until EndPaging a text
  // run drawn on a page that contains "$$|$#" is held back; EndPaging draws it on its page, over what the page
  // holds, with the first "$$|$#" replaced by the page count padded with blanks to five characters (a longer
  // count whole), through the matrix and inside the clip of the moment it was drawn. The run's font must live
  // until then, as the fonts of the document being paged do.
  void BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI) override;
  void EndPaging() override;
  // Prints the pages in one run of the print dialog (a TPrintDialog; null prints every page with the platform's
  // defaults): the span the dialog answers, each page at its own size and orientation. False when the dialog was
  // cancelled or there was nothing to print.
  Boolean Print(TObject* PrintDialog, const String& Title) override;

  // x on the device pixel grid when the matrix scales x without rotation (m11 > 0, m12 = 0).
  Single SnapSize(Single x) const;
  // A line width in whole device pixels (at least 1; 0 stays 0) under the same condition.
  Single SnapWidth(Single w) const;

  // The graphics object of the running scene (null outside a scene); tests read its modes.
  gfx::TGfxGraphics* Graphics() const { return G.get(); }
  // The glyph positions of the last text run drawn.
  const std::vector<gfx::TGfxPointF>& GlyphPositions() const { return FGPos; }
  // The number of glyphs the last text run drew (0 when it drew none).
  Integer GlyphCount() const { return FGlyphCount; }

 private:
  // The outline of the glyphs: filled with Fill, stroked with Stroke (either may be null); with ASpacing the
  // per-character spacing replaces the letter spacing, else there is none.
  void DrawStringOutline(StringView s, const TRectF& R, THtFontGP& Font, const THtTextStyle& TextStyle, THtBrush* Fill,
                         THtPen* Stroke, Integer AFirstChar, Integer ALength,
                         const std::vector<Single>* ASpacing = nullptr);
  void DrawTextDecorations(const TRectF& R, THtFontGP& Font, const THtTextStyle& TextStyle);
  // Shapes the range into FCharPlacement and lays its glyphs out in FGPos on the baseline from R.Left; answers the
  // glyph count, -1 when there is no range or the placement failed. With ASpacing the per-character spacing
  // replaces the letter spacing.
  Integer PlaceRun(StringView s, const TRectF& R, THtFontGP& Font, const THtTextStyle& TextStyle,
                   const std::vector<Single>* ASpacing, Integer AFirstChar, Integer ALength, Single Baseline);
  void DrawRun(THtFontGP& Font, Integer Count, const gfx::TGfxBrush& Brush);
  // Draws Pixels (Width x Height) at (X, Y) in user space with the interpolation mode given.
  void DrawControlBitmap(const gfx::TGfxSurface& Pixels, Single X, Single Y, gfx::TGfxInterpolationMode Mode,
                         Boolean KeepMode);

  // A text run waiting for the page count.
  struct THeldRun {
    gfx::TGfxRecording* Target = nullptr;
    String Text;
    TRectF R;
    THtFont* Font = nullptr;
    THtTextStyle TextStyle;
    THtMatrixData Matrix;
    gfx::TGfxRect Clip;  // device pixels
  };
  // Holds the drawn part of a run for EndPaging when it must wait; true when it was held.
  Boolean HoldRun(StringView Part, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle);

  std::unique_ptr<gfx::TGfxGraphics> G;
  std::vector<THeldRun> FHeldRuns;
  Boolean FHoldPageCounts = false;
  TObject* Canvas = nullptr;
  gfx::TGfxDrawTarget* FCanvasHandle = nullptr;
  Integer FDCSave = 0;
  std::vector<uint32_t> StateStack;
  THtColorMatrix FImageMatrix;
  std::vector<gfx::TGfxPointF> FGPos;
  THtCharPlacement FCharPlacement;
  Integer FGlyphCount = 0;
};

}  // namespace ht
