// Vector paths. THtPath is the abstract path that painters hand to a canvas; each canvas class names its path class
// (THtPathClass). THtCustomPath is the portable path: a list of records that keeps what was added, the path class of
// the base canvas and the companion (CustomPath) of every back-end path, which answers the current point, bounds,
// the rectangle and curve tests and the path-data text for all of them.
//
// Angles are degrees, clockwise on the y-down surface from the positive x axis; an arc is the box of its whole
// ellipse, a start angle and a sweep, both polar (the direction from the centre to the point). XEllipse and XCircle
// convert eccentric angles (the t of (cx + rx*cos t, cy + ry*sin t)) to polar ones and back, in radians.
#pragma once

#include <memory>
#include <vector>

#include "base/graphics_routines.h"
#include "canvas/matrix.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

using TPointFArray = std::vector<TPointF>;

HT_ENUM(THtPathRecKind, prMoveTo, prLineTo, prCurveTo, prArc, prStartFigure, prCloseFigure, prEllipse, prQCurveto,
        prPolyline)

// One record. Point: move and line records ((0, 0) in the others). Points: cubic segments as (control, control,
// end) triples continuing from the previous record's end (prCurveTo); X, Y, w, h, StartAngle, SweepAngle as three
// points (prArc); X, Y, w, h as two points (prEllipse); quadratic points (prQCurveto); vertices (prPolyline).
struct THtPathRec {
  THtPathRecKind Kind = prMoveTo;
  TPointF Point;
  TPointFArray Points;
};
using PHtPathRec = THtPathRec*;

// Stored arc angles are polar. The point of an arc record at a polar angle (degrees), and the record's start and
// sweep as eccentric angles (radians) for curve building; every reader of arc records goes through these, so that
// elliptical arcs end where the path-data writer says they do.
TPointF ArcRecPoint(const THtPathRec& R, double PolarDegrees);
void ArcRecEccentric(const THtPathRec& R, double& Start, double& Sweep);
// XEllipse with Ratio = Rx / Ry, XCircle with Ry / Rx, in double precision.
double ConvertArcAngle(double Angle, double Ratio);

class THtPath;
class THtCustomPath;
class THtCanvas;
class THtPen;

class THtPathMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtPath> Create(Boolean AForClip) const;
  // The class-level angle conversion (slot 2); THtPath::XEllipse unless a path class knows better.
  virtual Single XEllipse(Single Angle, Single Rx, Single Ry) const;
};

template <class T>
class THtPathMetaImpl : public TClassMetaImpl<T, THtPathMeta> {
 public:
  using TClassMetaImpl<T, THtPathMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtPathMeta>::Create;
  std::unique_ptr<THtPath> Create(Boolean AForClip) const override {
    // The base path is abstract in meaning: it stores nothing that it is asked to add.
    if constexpr (!std::is_same_v<T, THtPath> && !std::is_abstract_v<T> && std::is_constructible_v<T, Boolean>)
      return Construct<T>(AForClip);
    else
      this->RaiseAbstract();
  }
};

using THtPathClass = const THtPathMeta*;

class THtPath : public TObject {
  HT_DECLARE_CLASS_META(THtPath, TObject, THtPathMeta, THtPathMetaImpl)

 public:
  explicit THtPath(Boolean AForClip) : FForClip(AForClip) {}
  ~THtPath() override;

  // Slots in order; the abstract ones raise EAbstractError here.
  virtual Boolean GetFillModeWinding() const { return FFillModeWindings; }
  virtual void SetFillModeWinding(Boolean Value) { FFillModeWindings = Value; }
  virtual void BeginPath() {}
  virtual void EndPath() {}
  virtual void Clear();
  virtual std::unique_ptr<THtPath> Clone() const;
  virtual void StartFigure() {}
  virtual void CloseFigure() {}
  virtual void AddLine(Single x1, Single y1, Single x2, Single y2);
  virtual void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width);
  virtual void AddRectangle(Single X, Single Y, Single w, Single h);
  virtual void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY);
  virtual void AddBeziers(const TPointFArray& Points) { (void)Points; }
  // Two points (control, end) from the current point, or a start point followed by (control, end) pairs; each
  // quadratic segment goes to AddBeziers as its cubic.
  virtual void AddQBeziers(const TPointFArray& Points);
  virtual void AddPath(const THtPath& APath);
  // The bounds of every record's points (arcs and ellipses by their whole box), then transformed by M when given.
  virtual void GetBounds(TRectF& R, const THtMatrixData* M) const;
  virtual void Transform(const THtMatrixData& M);
  virtual void MoveTo(Single CX, Single CY);
  virtual void LineTo(Single X, Single Y);
  // A sweep of 359.9 degrees, not 360, as back-ends close a full one on their own.
  virtual void AddEllipse(Single X, Single Y, Single w, Single h);
  // Appends the geometry of SVG path data; never clears the path first. Raises Exception "Unknown path command "
  // followed by the letter (U+0000 when the text starts with a number); what was added before stays.
  virtual void Parse(const String& s);
  virtual Boolean Empty() const { return false; }
  virtual String AsString() const;

  void AddRectangle(const TRectF& R) { AddRectangle(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  void AddRoundRect(const TRectF& R, Single RadiusX, Single RadiusY) {
    AddRoundRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, RadiusX, RadiusY);
  }
  Boolean FillModeWinding() const { return GetFillModeWinding(); }
  THtCustomPath* CustomPath() const { return FCustomPath; }

  // Arc geometry. Angles of XEllipse, XCircle and ArctoBezier are radians; the quadrant angles 0, pi/2, pi,
  // 3pi/2 and 2pi map to themselves.
  static Single XEllipse(Single Angle, Single Rx, Single Ry);
  static Single XCircle(Single Angle, Single Rx, Single Ry);
  // The start point, then (control, control, end) per segment of at most 90 degrees; a zero (or not finite) sweep
  // leaves Pts as it was. Sweeps beyond a full turn are drawn as one full turn.
  static void ArctoBezier(Single CX, Single CY, Single RX, Single RY, Single StartAngle, Single SweepAngle,
                          TPointFArray& Pts);
  static TPointF GetPositionForAngle(Single Angle, const TPointF& Center, Single RadiusX, Single RadiusY);
  // SVG arc from end-point form to centre, start and sweep in degrees; Rx and Ry come back as the radii used
  // (absolute, scaled up when the end points are too far apart). CX is NaN when no centre exists.
  static void CalcArc(Single X0, Single Y0, Single X, Single Y, Single& Rx, Single& Ry, Single Phi,
                      Boolean LargeFlag, Boolean SweepFlag, Single& CX, Single& CY, Single& AStart, Single& ASweep);

  // Public: the recorded-picture reader stores them directly.
  Boolean FForClip;
  Boolean FFillModeWindings = false;

 protected:
  [[noreturn]] void Abstract() const;

  THtCustomPath* FCustomPath = nullptr;  // owned unless it is the path itself
};

class THtCustomPath : public THtPath {
  HT_DECLARE_CLASS(THtCustomPath, THtPath)

 public:
  explicit THtCustomPath(Boolean AForClip = false);

  using THtPath::AddRectangle;
  using THtPath::AddRoundRect;

  void Clear() override;
  std::unique_ptr<THtPath> Clone() const override;
  void StartFigure() override;
  void CloseFigure() override;
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  void AddBeziers(const TPointFArray& Points) override;
  void AddPath(const THtPath& APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(Single CX, Single CY) override;
  void LineTo(Single X, Single Y) override;
  void AddEllipse(Single X, Single Y, Single w, Single h) override;
  Boolean Empty() const override { return FRecs.empty(); }
  // SVG path data that Parse reads back to a path with the same text.
  String AsString() const override;

  PHtPathRec Add();
  // Raises EListError for an index outside 0 .. Count - 1.
  PHtPathRec GetRec(Integer Index);
  const THtPathRec& GetRec(Integer Index) const;
  Integer Count() const { return static_cast<Integer>(FRecs.size()); }
  const std::vector<THtPathRec>& Records() const { return FRecs; }
  // The end point of the path: (0, 0) when it has no drawing record; an ellipse ends at its box's right middle.
  TPointF LastPoint() const;
  Boolean IsRect() const;
  Boolean HasCurves() const;
  void Translate(Single dx, Single dy);
  void Assign(const THtCustomPath& ASource);
  // Res gets this path with cubic curves replaced by 3 to 10 line segments each; arcs, ellipses, quadratic curves,
  // polylines and figure starts are left out.
  void Flatten(Single ATolerance, THtCustomPath& Res) const;
  // Replays the path on a canvas with its line, arc and ellipse operations, keeping a current point (from (0, 0)):
  // moves set it, lines are drawn from it; every drawing record moves it to its end as LastPoint sees it. Curves,
  // quadratic curves and polylines are not drawn, but a line after them starts where the path does.
  void DrawPath(THtCanvas& Canvas, THtPen* Pen) const;

  Single Tolerance = 0.000001f;  // epsilon of the point tests in LineTo and AddBeziers

 private:
  // Records are stored inline; the vector grows geometrically, so long paths append in linear time.
  std::vector<THtPathRec> FRecs;
};

}  // namespace ht
