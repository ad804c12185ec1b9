// The drawing objects of the GDI+ back-end: brush, pen and path. Each keeps the properties of its base class in
// step with one native object of the graphics layer (TGfxBrush, TGfxPen, TGfxPath), which the back-end's canvas
// hands straight to TGfxGraphics.
#pragma once

#include <optional>
#include <vector>

#include "canvas/brush.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "platform/gfx/gfx_objects.h"
#include "platform/gfx/gfx_path.h"

namespace ht {

class THtBrushGP : public THtBrush {
  HT_DECLARE_CLASS(THtBrushGP, THtBrush)

 public:
  // Solid: a native solid brush of the colour.
  explicit THtBrushGP(Cardinal AColor);
  // Linear gradient: a native gradient from StartColor to EndColor on AFillRect (each side at least 1) at the
  // brush's angle less 90 degrees (CSS angles point up at 0, native angles right).
  THtBrushGP(const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle, const TRectF& AFillRect);
  // Radial gradient: no native brush until the canvas fills with it (it makes one for every fill).
  THtBrushGP(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY, Single ARadius,
             const THtMatrixData& AMatrix);

  void SetColor(Cardinal Value) override;
  void SetGradientColors(const std::vector<Single>& Positions, const TCardinalArray& Colors) override;
  // Brings the native brush up to the fields set after construction, before a fill: a gradient line's matrix, a
  // radial gradient's ellipse (through its matrix), an image brush's picture (once, at the fill rectangle's top
  // left; nothing for a picture without pixels).
  void Prepare();

  std::optional<gfx::TGfxBrush> Brush;
};

class THtPenGP : public THtPen {
  HT_DECLARE_CLASS(THtPenGP, THtPen)

 public:
  THtPenGP(Cardinal AColor, Single AWidth);

  Boolean GetAlignInset() const override;
  void SetColor(Cardinal Value) override;
  void SetWidth(Single Value) override;
  void SetAlignInset(Boolean Value) override;
  void SetStyle(THtPenStyle Value) override;
  void SetLineJoin(THtLineJoin Value) override;
  void SetDashOffset(Single Value) override;
  void SetLineCap(THtLineCap Value) override;
  // The pattern, in pen widths as the base stores it, also drives the graphics pen (an empty one gives the style's
  // dashes back).
  void SetDashes(const TSingleArray& ADashes) override;
  // Brings the graphics pen's dashes in line with the base object's pattern (which may have been set directly).
  void SyncDashes();

  // The drawing mode stays in the base object.
  gfx::TGfxPen Pen;
};

class THtPathGP : public THtPath {
  HT_DECLARE_CLASS(THtPathGP, THtPath)

 public:
  explicit THtPathGP(Boolean AForClip);

  using THtPath::AddRectangle;
  using THtPath::AddRoundRect;

  Boolean GetFillModeWinding() const override;
  void SetFillModeWinding(Boolean Value) override;
  void Clear() override;
  std::unique_ptr<THtPath> Clone() const override;
  void StartFigure() override;
  void CloseFigure() override;
  // A line of zero length is a move to its end.
  void AddLine(Single x1, Single y1, Single x2, Single y2) override;
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  // The native rectangle lies half a pixel up and left (pixel centres sit on integers there); the portable one at
  // (X, Y).
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) override;
  void AddBeziers(const TPointFArray& Points) override;
  // APath must be a THtPathGP (EInvalidCast otherwise).
  void AddPath(const THtPath& APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  // Remembers the point; the native path gets no point until something is drawn from it.
  void MoveTo(Single CX, Single CY) override;
  // From the point of the last MoveTo when nothing was added since, else from the native path's last point.
  void LineTo(Single X, Single Y) override;

  // Whether the point lies in the filled area; always the path as it is now.
  Boolean IsVisible(Single X, Single Y) const { return Path.IsVisible(X, Y); }

  gfx::TGfxPath Path;
  TPointF LastMoveTo;
  Boolean LastIsMoveTo = false;
  Boolean InFigure = false;

 private:
  void Added() {
    LastIsMoveTo = false;
    InFigure = true;
  }
};

gfx::TGfxMatrix ToGfxMatrix(const THtMatrixData& M);

// The stops of a radial brush for a path gradient, whose positions run from the rim (0) to the centre (1): CSS puts
// position 0 at the centre, so each position p becomes 1 - p and the order is reversed to stay ascending.
std::vector<gfx::TGfxColorStop> RadialGradientStops(const THtBrush& B);

}  // namespace ht
