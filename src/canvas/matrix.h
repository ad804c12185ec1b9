// Affine matrices. THtMatrixData is the one 2-D transform of the engine: six Singles (m11, m12, m21, m22, dx, dy)
// and a flag that classifies them, so that the identity, a translation and an axis-aligned scale take fast paths.
// A point (x, y) goes to (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
#pragma once

#include "base/graphics_routines.h"
#include "base/object_list.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"

namespace ht {

HT_ENUM(THtMatrixFlag, mfIdentity, mfTranslation, mfScale, mfNegativeScale, mfRotation)

struct THtMatrixData {
  Single Data[6] = {1, 0, 0, 1, 0, 0};  // m11, m12, m21, m22, dx, dy
  THtMatrixFlag Flags = mfIdentity;

  Single& m11() { return Data[0]; }
  Single& m12() { return Data[1]; }
  Single& m21() { return Data[2]; }
  Single& m22() { return Data[3]; }
  Single& dx() { return Data[4]; }
  Single& dy() { return Data[5]; }
  Single m11() const { return Data[0]; }
  Single m12() const { return Data[1]; }
  Single m21() const { return Data[2]; }
  Single m22() const { return Data[3]; }
  Single dx() const { return Data[4]; }
  Single dy() const { return Data[5]; }

  void Init(Single a11, Single a12, Single a21, Single a22, Single a31, Single a32);
  void Reset();
  void CreateRotation(Single AAngle);  // degrees
  // Translate, Scale and Rotate apply after the existing transform.
  void Translate(Single ADx, Single ADy);
  void Scale(Single ScaleX, Single ScaleY);
  void Rotate(Single Angle);
  // self := M applied first, then self.
  void Multiply(const THtMatrixData& M);
  // Replaces Data by its adjoint; Flags is left as it was.
  void Adjoint();
  // A matrix whose determinant is below 0.0001 in magnitude becomes the identity; always True.
  Boolean Inverse();
  TPointF TransformPoint(const TPointF& P) const;
  TPoint TransformPoint(const TPoint& P) const;  // halves to even
  TRectF TransformRect(const TRectF& R) const;
  Single XScale() const;
  Single YScale() const;
  Single ScaleFactor() const;
  Boolean HasRotation() const { return Flags == mfRotation; }
  Boolean SameScaleRotate(const THtMatrixData& M) const;
  void UpdateFlags();
  // CSS transform text: matrix(...) or translate(...) with scale(...); empty for the identity.
  String AsString(Boolean UsePX) const;
  String AsStringScaleRotate() const;
};

// A matrix as a heap object, for owners that need one (an element's joint matrix, SVG elements, the stack below).
class THtCustomMatrix : public TObject {
  HT_DECLARE_CLASS(THtCustomMatrix, TObject)

 public:
  THtCustomMatrix() = default;  // the identity
  THtCustomMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy);
  static std::unique_ptr<THtCustomMatrix> CreateScaled(Single ScaleX, Single ScaleY);
  static std::unique_ptr<THtCustomMatrix> CreateRotation(Single AAngle);

  void Reset() { Matrix.Reset(); }
  void Translate(Single dx, Single dy) { Matrix.Translate(dx, dy); }
  void Scale(Single ScaleX, Single ScaleY) { Matrix.Scale(ScaleX, ScaleY); }
  void Rotate(Single Angle) { Matrix.Rotate(Angle); }
  Single Determinant() const;
  Boolean Inverse() { return Matrix.Inverse(); }
  Boolean IsIdentity() const { return Matrix.Flags == mfIdentity; }
  Boolean HasRotation() const { return Matrix.Flags == mfRotation; }
  std::unique_ptr<THtCustomMatrix> Clone() const;
  void Assign(const THtCustomMatrix& M) { Matrix = M.Matrix; }
  void GetMatrixData(THtMatrixData& Data) const { Data = Matrix; }
  void Multiply(const THtCustomMatrix& M) { Matrix.Multiply(M.Matrix); }
  void MultiplyData(const THtMatrixData& Data) { Matrix.Multiply(Data); }
  TPointF TransformPoint(const TPointF& P) const { return Matrix.TransformPoint(P); }
  TRectF TransformRect(const TRectF& R) const { return Matrix.TransformRect(R); }
  // The object form: each piece with a leading blank, " translate(10,20) scale(2,2)", unlike the record form.
  String AsString(Boolean UsePX) const;
  String AsStringScaleRotate() const { return Matrix.AsStringScaleRotate(); }

  THtMatrixData Matrix;
};

// Save and restore of matrices. The list holds the saved matrices in push order; CurrentMatrix is always present
// and owned by the stack.
class THtCustomMatrixStack : public THtObjectList {
  HT_DECLARE_CLASS(THtCustomMatrixStack, THtObjectList)

 public:
  explicit THtCustomMatrixStack(bool AOwnsObjects);
  ~THtCustomMatrixStack() override;

  void SaveState();
  // The stack must not be empty (an assertion naming htcanvas).
  void RestoreState();
  // Multiplies CurrentMatrix by M (M applied first).
  void Multiply(const THtMatrixData& M) { CurrentMatrix->Matrix.Multiply(M); }

  THtCustomMatrix* CurrentMatrix;
};

}  // namespace ht
