// The brush a painter fills with: a solid colour, a linear or radial gradient, or an image. Every canvas class names
// its brush class (a back-end builds its native brush in the constructor of each kind); brushes are made through
// the class reference, THtBrushClass, with one of three creation forms.
#pragma once

#include <memory>
#include <vector>

#include "base/graphics_routines.h"
#include "canvas/matrix.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

HT_ENUM(THtBrushKind, hbSolid, hbGradient, hbRadial, hbImage)

class THtBrush;
class THtImage;

using TCardinalArray = std::vector<Cardinal>;

class THtBrushMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtBrush> Create(Cardinal AColor) const;
  virtual std::unique_ptr<THtBrush> CreateGradient(const TRectF& R, Cardinal StartColor, Cardinal EndColor,
                                                   Single AAngle, const TRectF& AFillRect) const;
  virtual std::unique_ptr<THtBrush> CreateRadialGradient(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy,
                                                         Single AFX, Single AFY, Single ARadius,
                                                         const THtMatrixData& AMatrix) const;
};

// A brush class provides the three constructors of THtBrush (a back-end brush inherits them with
// "using THtBrush::THtBrush;" or writes its own with the same arguments).
template <class T>
class THtBrushMetaImpl : public TClassMetaImpl<T, THtBrushMeta> {
 public:
  using TClassMetaImpl<T, THtBrushMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtBrushMeta>::Create;
  std::unique_ptr<THtBrush> Create(Cardinal AColor) const override { return Construct<T>(AColor); }
  std::unique_ptr<THtBrush> CreateGradient(const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle,
                                           const TRectF& AFillRect) const override {
    return Construct<T>(R, StartColor, EndColor, AAngle, AFillRect);
  }
  std::unique_ptr<THtBrush> CreateRadialGradient(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy,
                                                 Single AFX, Single AFY, Single ARadius,
                                                 const THtMatrixData& AMatrix) const override {
    return Construct<T>(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix);
  }
};

using THtBrushClass = const THtBrushMeta*;

class THtBrush : public TObject {
  HT_DECLARE_CLASS_META(THtBrush, TObject, THtBrushMeta, THtBrushMetaImpl)

 public:
  // Solid, identity matrix.
  explicit THtBrush(Cardinal AColor);
  // Linear gradient on R filling AFillRect; a negative angle gets 360 added until it is not (360 and more stay).
  // The base keeps neither colour: stops come afterwards through SetGradientColors.
  THtBrush(const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle, const TRectF& AFillRect);
  // Radial gradient.
  THtBrush(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY, Single ARadius,
           const THtMatrixData& AMatrix);

  virtual Cardinal GetColor() const { return FColor; }
  virtual void SetColor(Cardinal Value) { FColor = Value; }
  // Stores the stops; when the last position is not exactly 1, one more stop repeats the last colour at 1.
  virtual void SetGradientColors(const std::vector<Single>& Positions, const TCardinalArray& Colors);
  // A brush of the same class made by the constructor of its kind, with the same values and stops.
  virtual std::unique_ptr<THtBrush> Clone() const;

  Cardinal Color() const { return GetColor(); }
  // The colour of a linear gradient at a point of FillRect: the position along the gradient line (its length
  // |W sin a| + |H cos a| for the CSS angle a), interpolated between the stops.
  Cardinal CalcGradientColor(Single X, Single Y) const;

  THtBrushKind Kind = hbSolid;
  Single OffsetX = 0, OffsetY = 0;  // radial: offset of the gradient space
  Single CX = 0, CY = 0;            // radial: centre
  Single FX = 0, FY = 0;            // radial: focal point
  Single Radius = 0;
  THtMatrixData Matrix;  // radial: transform of the gradient space; identity otherwise
  Single Angle = 0;      // linear: degrees, 0 up, 90 right; never negative
  TRectF GradientRect;   // linear: the rectangle the gradient line is measured on
  TRectF FillRect;       // linear: the rectangle being painted
  TCardinalArray GradientColors;
  std::vector<Single> GradientPositions;  // 0 to 1, one per colour, ascending
  THtImage* Image = nullptr;              // image brush: not owned

 protected:
  Cardinal FColor = 0;
};

}  // namespace ht
