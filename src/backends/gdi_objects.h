// The drawing objects of the GDI back-end: the path, which keeps every figure three times (a device-context path of
// integer points, a GDI+ path for the calls the canvas hands to GDI+, and the portable recorded path), and the pen,
// which makes a geometric pen only when the stock one-pixel pen cannot draw it. Brushes are the base THtBrush.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "canvas/path.h"
#include "canvas/pen.h"
#include "platform/gfx/gdi_dc.h"

namespace ht {

class THtPathGP;

// Failed device-context calls: the name of the call in the message.
[[noreturn]] void RaiseGDIError(const char* Call);

class THtPathGDI : public THtPath {
  HT_DECLARE_CLASS(THtPathGDI, THtPath)

 public:
  explicit THtPathGDI(Boolean AForClip);
  ~THtPathGDI() override;

  using THtPath::AddRectangle;
  using THtPath::AddRoundRect;

  Boolean GetFillModeWinding() const override { return FModeWinding; }
  void SetFillModeWinding(Boolean Value) override;
  // Raises Exception "Duplicate call to BeginPath" while the device-context path is open.
  void BeginPath() override;
  // Reads the points back once; nothing when already ended.
  void EndPath() override;
  void Clear() override;
  // Replays the ended points into the copy's device-context path; the copy's GDI+ path stays empty and its flags
  // clear, so it is drawn with plain GDI.
  std::unique_ptr<THtPath> Clone() const override;
  void CloseFigure() override;
  // A horizontal or vertical line goes on pixel centres (SnapPathCoord); a diagonal one sets fHasCurves.
  void AddLine(Single x1, Single y1, Single x2, Single y2) override;
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) override;
  void AddBeziers(const TPointFArray& Points) override;
  // APath must be a THtPathGDI (EInvalidCast); its points join only when it has been ended.
  void AddPath(const THtPath& APath) override;
  // The bounds of the device-context points (the path ended first); (0, 0, 0, 0) without points. M is not used.
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  // An open path transforms what is added afterwards; an ended one moves its points. A matrix without inverse
  // changes nothing on the device-context side.
  void Transform(const THtMatrixData& M) override;
  void MoveTo(Single CX, Single CY) override;
  void LineTo(Single X, Single Y) override;
  Boolean Empty() const override;

  // Replays the ended path on DC (inside BeginPath/EndPath with Bracket): one Rectangle or RoundRect for a single
  // shape, else the points. Raises on a failed call.
  void ApplyToDC(gfx::TGfxDC& DC, Boolean Bracket);
  // The region the path fills (alternate rule), made once.
  const gfx::TGfxRegion& GetRegion();
  // Whether the region holds device pixel (X, Y), built for that pixel only: a hit test on a huge path with many
  // points costs one row, not the whole region.
  Boolean RegionContains(Integer X, Integer Y);
  // The GDI+ copy.
  THtPathGP& GPath() const { return *FGPath; }

  // RoundHalfAway(v - 0.5): an edge on a pixel centre.
  static Integer SnapPathCoord(Single v);

  std::vector<gfx::TGdiPoint> Points;
  std::vector<Byte> PointTypes;
  Integer PointCount = 0;
  Boolean Ended = false;
  std::unique_ptr<gfx::TGfxDC> TempDC;
  std::optional<gfx::TGfxRegion> fRegion;
  Boolean FModeWinding = false;
  Boolean first = true;
  Integer fCD = 0;
  TRect fRect;
  Integer fRadiusX = 0, fRadiusY = 0;
  Boolean fIsRoundRect = false, fIsRect = false;
  Boolean fHasCurves = false;

 private:
  void OpenDC();
  void ClearShape() { fIsRect = fIsRoundRect = false; }
  std::unique_ptr<THtPathGP> FGPath;
};

class THtPenGDI : public THtPen {
  HT_DECLARE_CLASS(THtPenGDI, THtPen)

 public:
  THtPenGDI(Cardinal AColor, Single AWidth);

  void SetColor(Cardinal Value) override;
  void SetWidth(Single Value) override;
  void SetStyle(THtPenStyle Value) override;
  void SetLineJoin(THtLineJoin Value) override;
  void SetLineCap(THtLineCap Value) override;

  // No pen object for a solid, mitred, flat-capped pen at most 1 wide: the stock pen draws it.
  void UpdatePen();

  std::optional<gfx::TGdiPen> FPen;
};

}  // namespace ht
