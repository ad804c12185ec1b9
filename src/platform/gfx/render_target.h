// TGfxRenderTarget: a render target with the semantics of the hardware-accelerated 2-D interface the Direct2D
// back-end was written for, carried out by cairo on a 32-bit premultiplied surface.
//
// - Pixel edges lie on integer coordinates: pixel (i, j) covers [i, i + 1) x [j, j + 1), its centre is
//   (i + 0.5, j + 0.5), so a 1-pixel line at y = 5 covers rows 4 and 5 by half each and one at y = 5.5 is crisp.
// - Drawing is anti-aliased per primitive or aliased (a pixel is covered when its centre is inside).
// - Axis-aligned clips and layers form one stack and must be popped in the reverse order of their pushes. A clip's
//   rectangle goes through the transform of the moment (its device bounds when that rotates) and is either snapped
//   to whole pixels (aliased) or covers edge pixels partly (per primitive). A layer collects what is drawn while it is
//   pushed and composes it at its pop through its content bounds, a geometric mask (with its own anti-aliasing and
//   mask transform), an opacity and an opacity brush whose alpha masks it.
// - Clear replaces every pixel inside the clips (the transform plays no part).
// - Gradient stops are interpolated in the stored (gamma 2.2, sRGB) values; the gradients mirror beyond their ends.
// - Stroke styles measure dashes in stroke widths and the miter limit in half stroke widths.
//
// A target draws on a surface it is bound to (BindSurface), optionally at an offset and inside a rectangle of that
// surface: the software target of the interface that draws on a device context's bitmap. Coordinates and colours
// that cairo would refuse (not finite) draw nothing; the floating-point environment is never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/surface.h"

namespace ht::gfx {

class TGfxFace;

// EndDraw's answers.
enum TGfxDrawResult { gdrOk, gdrRecreateTarget };

enum TGfxAntialiasMode { gaaPerPrimitive, gaaAliased };
enum TGfxExtendMode { gexClamp, gexWrap, gexMirror };
enum TGfxBitmapInterpolation { gbiNearestNeighbor, gbiLinear };

// A bitmap of the target: premultiplied pixels, or pixels whose alpha is ignored (drawn opaque).
struct TGfxBitmap {
  TGfxSurface Pixels;
  bool IgnoreAlpha = false;
  int32_t Width() const { return Pixels.Width(); }
  int32_t Height() const { return Pixels.Height(); }
};
using TGfxBitmapRef = std::shared_ptr<TGfxBitmap>;

struct TGfxGradientStop {
  float Position = 0;
  TGfxColor Color = 0;  // straight ARGB
};

enum TGfxRtBrushKind { grbSolid, grbLinear, grbRadial, grbBitmap };

struct TGfxRtBrush {
  TGfxRtBrushKind Kind = grbSolid;
  TGfxColor Color = 0xFF000000;  // solid: straight ARGB
  float Opacity = 1;
  TGfxMatrix Transform;  // brush space to user space
  // Linear: the gradient line. Radial: centre, origin offset and the radii.
  TGfxPointF Start, End;
  TGfxPointF Center, OriginOffset;
  float RadiusX = 0, RadiusY = 0;
  std::vector<TGfxGradientStop> Stops;
  TGfxExtendMode GradientExtend = gexMirror;
  // Bitmap.
  TGfxBitmapRef Bitmap;
  TGfxExtendMode ExtendX = gexClamp, ExtendY = gexClamp;
  TGfxBitmapInterpolation Interpolation = gbiLinear;

  static TGfxRtBrush Solid(TGfxColor c, float AOpacity = 1) {
    TGfxRtBrush b;
    b.Color = c;
    b.Opacity = AOpacity;
    return b;
  }
};

enum TGfxCapStyle { gcsFlat, gcsSquare, gcsRound, gcsTriangle };
enum TGfxJoinStyle { gjsMiter, gjsBevel, gjsRound, gjsMiterOrBevel };
enum TGfxRtDashStyle { grdSolid, grdDash, grdDot, grdDashDot, grdDashDotDot, grdCustom };

struct TGfxStrokeStyle {
  TGfxCapStyle StartCap = gcsFlat, EndCap = gcsFlat, DashCap = gcsFlat;
  TGfxJoinStyle LineJoin = gjsMiter;
  float MiterLimit = 10;  // in half stroke widths; below 1 counts as 1
  TGfxRtDashStyle DashStyle = grdSolid;
  std::vector<float> Dashes;  // grdCustom, in stroke widths
  float DashOffset = 0;       // in stroke widths
};

enum TGfxGeometryFillMode { ggfAlternate, ggfWinding };

// A path geometry: figures of lines, cubic Béziers and end-point arcs (kept as Béziers), each begun at a point and
// ended open or closed. An open figure is filled as if closed, stroked without its closing side.
class TGfxGeometry {
 public:
  TGfxGeometryFillMode FillMode = ggfAlternate;

  void BeginFigure(TGfxPointF P, bool Filled = true);
  void AddLine(TGfxPointF P);
  void AddBezier(TGfxPointF C1, TGfxPointF C2, TGfxPointF P);
  // The elliptic arc from the current point to P with radii Size rotated by RotationDegrees, clockwise (on screen)
  // or counter-clockwise, the large or the small one; radii too small for the end points grow to fit. Equal end
  // points draw nothing; a zero radius draws a line.
  void AddArc(TGfxPointF P, TGfxPointF Size, float RotationDegrees, bool Clockwise, bool LargeArc);
  void EndFigure(bool Closed);
  // A figure of its own: the rectangle clockwise from its top-left corner, closed.
  void AddRect(const TGfxRectF& R);
  // A figure of its own: the rectangle with elliptic corners of the radii (each at most half the side), closed.
  void AddRoundedRect(const TGfxRectF& R, float RadiusX, float RadiusY);
  void AddEllipse(TGfxPointF Center, float RadiusX, float RadiusY);
  bool Empty() const { return FFigures.empty(); }
  bool FigureOpen() const { return FOpen; }
  // The tight bounds of the figures through M (identity when null); (0, 0, 0, 0) without figures.
  TGfxRectF Bounds(const TGfxMatrix* M = nullptr) const;
  // Moves every point through M.
  void Transform(const TGfxMatrix& M);
  // Hit tests on the outline flattened to the tolerance (device units of M, identity when null); the stroke test
  // flattens no coarser than a quarter of the width, so that thin strokes can be hit at all.
  bool FillContainsPoint(TGfxPointF P, float Tolerance, const TGfxMatrix* M = nullptr) const;
  bool StrokeContainsPoint(TGfxPointF P, float Width, float Tolerance, const TGfxMatrix* M = nullptr) const;

  struct TSegment {
    bool Curve = false;
    TGfxPointF C1, C2, P;
  };
  struct TFigure {
    TGfxPointF Start;
    std::vector<TSegment> Segments;
    bool Closed = false;
    bool Filled = true;
  };
  const std::vector<TFigure>& Figures() const { return FFigures; }

 private:
  TGfxPointF Current() const;
  std::vector<TFigure> FFigures;
  bool FOpen = false;
};
using TGfxGeometryRef = std::shared_ptr<const TGfxGeometry>;

struct TGfxLayerParameters {
  TGfxRectF ContentBounds{-4e6f, -4e6f, 8e6f, 8e6f};  // user space of the push
  TGfxGeometryRef GeometricMask;                      // none: no mask
  TGfxAntialiasMode MaskAntialiasMode = gaaPerPrimitive;
  TGfxMatrix MaskTransform;  // applied to the mask before the transform of the push
  float Opacity = 1;
  std::optional<TGfxRtBrush> OpacityBrush;  // its alpha (times its opacity) masks the layer
};

class TGfxRenderTarget {
 public:
  TGfxRenderTarget();
  ~TGfxRenderTarget();
  TGfxRenderTarget(const TGfxRenderTarget&) = delete;
  TGfxRenderTarget& operator=(const TGfxRenderTarget&) = delete;

  // Draws on Surface from now on: user (0, 0) lands on Area's top-left and nothing is drawn outside Area nor
  // outside the union of ClipRects (device pixels of the surface; none: no such limit). The surface must outlive
  // the binding. Not during a BeginDraw.
  void BindSurface(TGfxSurface* Surface, const TGfxRect& Area, const std::vector<TGfxRect>* ClipRects = nullptr);
  TGfxSurface* BoundSurface() const { return FSurface; }
  // The target's size in pixels (Area's).
  int32_t Width() const { return FArea.Width(); }
  int32_t Height() const { return FArea.Height(); }

  void BeginDraw();
  // Pops whatever clips and layers are still pushed and ends drawing. Answers gdrRecreateTarget when the test
  // hook asks for it (see SetRecreateTargetHook).
  TGfxDrawResult EndDraw();
  bool Drawing() const;

  void SetTransform(const TGfxMatrix& M);
  const TGfxMatrix& Transform() const;
  void SetAntialiasMode(TGfxAntialiasMode Mode);
  TGfxAntialiasMode AntialiasMode() const;

  void PushAxisAlignedClip(const TGfxRectF& R, TGfxAntialiasMode Mode);
  void PopAxisAlignedClip();
  void PushLayer(const TGfxLayerParameters& P);
  void PopLayer();
  // Pops the clip or layer pushed last.
  void Pop();
  // Clips and layers pushed and not popped.
  size_t PushedCount() const;

  // Replaces every pixel inside the clips (and the layer being drawn) with the colour.
  void Clear(TGfxColor Color);

  void FillRectangle(const TGfxRectF& R, const TGfxRtBrush& Brush);
  void DrawRectangle(const TGfxRectF& R, const TGfxRtBrush& Brush, float Width, const TGfxStrokeStyle* Style);
  void FillRoundedRectangle(const TGfxRectF& R, float RadiusX, float RadiusY, const TGfxRtBrush& Brush);
  void DrawRoundedRectangle(const TGfxRectF& R, float RadiusX, float RadiusY, const TGfxRtBrush& Brush, float Width,
                            const TGfxStrokeStyle* Style);
  void FillEllipse(TGfxPointF Center, float RadiusX, float RadiusY, const TGfxRtBrush& Brush);
  void DrawEllipse(TGfxPointF Center, float RadiusX, float RadiusY, const TGfxRtBrush& Brush, float Width,
                   const TGfxStrokeStyle* Style);
  void DrawLine(TGfxPointF P0, TGfxPointF P1, const TGfxRtBrush& Brush, float Width, const TGfxStrokeStyle* Style);
  void FillGeometry(const TGfxGeometry& G, const TGfxRtBrush& Brush);
  void DrawGeometry(const TGfxGeometry& G, const TGfxRtBrush& Brush, float Width, const TGfxStrokeStyle* Style);
  // SrcRect of the bitmap (all of it when null) into Dest (user space) at Opacity.
  void DrawBitmap(const TGfxBitmap& B, const TGfxRectF& Dest, float Opacity, TGfxBitmapInterpolation Mode,
                  const TGfxRectF* SrcRect = nullptr);

  // Glyphs of one face at baseline positions (user space), EmSize pixels per em, filled with the brush; glyph
  // 0xFFFF and positions that are not finite draw nothing.
  void DrawGlyphs(const uint16_t* Glyphs, const TGfxPointF* Positions, size_t Count, const TGfxFace& Face,
                  float EmSize, const TGfxRtBrush& Brush);

  // The pixels of the target's rectangle R (target pixels, clipped to the target) as an owned surface of R's size;
  // what lies outside the target stays transparent.
  TGfxSurface CopyPixels(const TGfxRect& R) const;

  // Test hook, process-wide: the K-th EndDraw from now (K >= 1) of the targets that take part answers
  // gdrRecreateTarget; 0 switches it off. Targets take part once SetTakesPartInRecreateHook(true) was called (the
  // targets scenes draw on, not the scratch targets of their pictures).
  static void SetRecreateTargetHook(int K);
  void SetTakesPartInRecreateHook(bool Value) { FHooked = Value; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  TGfxSurface* FSurface = nullptr;
  TGfxRect FArea;
  bool FHooked = false;
};

// A Gaussian blur of the premultiplied pixels in place, standard deviation Sigma pixels (the kernel reaches 3 Sigma).
// Hard border: the result keeps the surface's size and the edge pixels stand for what lies beyond, so the edges
// do not fade. Nothing for Sigma not above 0.
void GaussianBlur(TGfxSurface& S, float Sigma);

}  // namespace ht::gfx
