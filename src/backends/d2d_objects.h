// The drawing objects of the Direct2D back-end: the off-screen bitmap THtBitmapDX and the path THtPathDX on a path
// geometry of the graphics layer's render target. Beside its geometry every path keeps the portable recorded path
// (CustomPath), which answers bounds of empty paths, AddPath and the path-data text.
#pragma once

#include <memory>

#include "backends/gp_bitmap.h"
#include "canvas/path.h"
#include "platform/gfx/render_target.h"

namespace ht {

class THtBitmapDX : public THtBitmapGP {
  HT_DECLARE_CLASS(THtBitmapDX, THtBitmapGP)

 public:
  THtBitmapDX(Integer AWidth, Integer AHeight, Boolean DIB) : THtBitmapGP(AWidth, AHeight, DIB) {}

  // Filled and used by the canvas.
  gfx::TGfxBitmapRef D2DBitmap;
};

class THtPathDX : public THtPath {
  HT_DECLARE_CLASS(THtPathDX, THtPath)

 public:
  explicit THtPathDX(Boolean AForClip);

  using THtPath::AddRectangle;
  using THtPath::AddRoundRect;

  Boolean GetFillModeWinding() const override { return FFillModeWindings; }
  void SetFillModeWinding(Boolean Value) override;
  // Ends an open figure open and closes the geometry; its bounds are kept in R.
  void EndPath() override;
  void Clear() override;
  // Shares this path's closed geometry.
  std::unique_ptr<THtPath> Clone() const override;
  void CloseFigure() override;
  void AddLine(Single x1, Single y1, Single x2, Single y2) override;
  // The elliptic arc in the box from the polar StartAngle through SweepAngle (degrees, clockwise): its end points
  // come from EllipseRayPoint; w or h not positive makes it a LineTo(X, Y). A full turn draws nothing (the base
  // AddEllipse sweeps 359.9 degrees).
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  // On an empty path the fill rule becomes winding (the stored flag stays); an open figure is continued.
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  // A closed figure of its own, added to what the path holds.
  void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) override;
  void AddBeziers(const TPointFArray& Points) override;
  // Replays APath's records here.
  void AddPath(const THtPath& APath) override;
  // (0, 0, 0, 0) for a path without records; otherwise the geometry's bounds through M.
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  // Moves the geometry and the recorded path.
  void Transform(const THtMatrixData& M) override;
  void MoveTo(Single CX, Single CY) override;
  void LineTo(Single X, Single Y) override;
  Boolean Empty() const override { return FEmpty; }

  // The geometry to draw (ended first by the readers that need it whole).
  const gfx::TGfxGeometry& Geometry() const { return *FGeometry; }
  gfx::TGfxGeometryRef SharedGeometry() const { return FGeometry; }
  Boolean Closed() const { return FClosed; }
  TRectF R;

 private:
  // The geometry to add to: a closed one shared with clones is copied first.
  gfx::TGfxGeometry& Sink();
  void BeginFigureAt(Single X, Single Y);

  std::shared_ptr<gfx::TGfxGeometry> FGeometry;
  Boolean FEmpty = true;
  Boolean FClosed = false;
  Boolean FEnded = true;
};

// The point where the ray from C at the angle A (degrees) meets the ellipse of radii rx, ry.
TPointF EllipseRayPoint(Single A, const TPointF& C, Single rx, Single ry);
// A when A and B have the same sign (negative, zero, positive), else -A.
Single MatchSign(Single A, Single B);

gfx::TGfxMatrix DXMatrix(const THtMatrixData& M);

}  // namespace ht
