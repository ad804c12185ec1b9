/*
 * Keeps 2D affine transforms as six numbers plus a flag that names their kind, and writes them as
 * transform text. A point is a row vector: x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22
 * + dy. Multiplying, mapping rectangles and writing text choose shortcuts by the flag, so it must
 * be refreshed after the elements are written directly. THtCustomMatrix wraps this data as an
 * object, and the stack saves and restores such objects around a current one.
 */
#include "canvas/matrix.h"

#include <cmath>
#include <numbers>

#include "base/fast_string.h"
#include "base/text_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// Equal within the default tolerance: |a - b| <= max(min(|a|, |b|) * 0.0001, 0.0001).
bool Near(Single a, Single b) { return SameValue(a, b); }

void SinCos(Single AngleDegrees, Single& s, Single& c) {
  // Computed in double and narrowed only at the end, so that multiples of 90 degrees leave
  // residues far below the tolerances of UpdateFlags.
  const double a = static_cast<double>(AngleDegrees) * std::numbers::pi / 180;
  s = static_cast<Single>(std::sin(a));
  c = static_cast<Single>(std::cos(a));
}

bool IsScale(THtMatrixFlag f) { return f == mfScale || f == mfNegativeScale; }

String Num(Single v) { return FloatToStrDigits(v, 4); }

}  // namespace

void THtMatrixData::Init(Single a11, Single a12, Single a21, Single a22, Single a31, Single a32) {
  Data[0] = a11;
  Data[1] = a12;
  Data[2] = a21;
  Data[3] = a22;
  Data[4] = a31;
  Data[5] = a32;
  UpdateFlags();
}

void THtMatrixData::Reset() {
  Data[0] = 1;
  Data[1] = 0;
  Data[2] = 0;
  Data[3] = 1;
  Data[4] = 0;
  Data[5] = 0;
  Flags = mfIdentity;
}

void THtMatrixData::CreateRotation(Single AAngle) {
  Single s, c;
  SinCos(AAngle, s, c);
  // With this layout, 90 degrees takes the point (1, 0) to (0, 1).
  Init(c, s, -s, c, 0, 0);
}

// The tests run from the most general kind to the simplest. Any off-diagonal element above the
// tolerance counts as rotation, so skews do too. A turn by 180 degrees has almost no off-diagonal
// part and ends as a negative scale of -1, -1.
void THtMatrixData::UpdateFlags() {
  if (std::fabs(static_cast<double>(m12())) > 0.000001 || std::fabs(static_cast<double>(m21())) > 0.000001)
    Flags = mfRotation;
  else if (m11() < -0.0000001f || m22() < -0.0000001f)
    Flags = mfNegativeScale;
  else if (Near(m11(), 1) && Near(m22(), 1))
    Flags = (Near(dx(), 0) && Near(dy(), 0)) ? mfIdentity : mfTranslation;
  else
    Flags = mfScale;
}

void THtMatrixData::Translate(Single ADx, Single ADy) {
  dx() += ADx;
  dy() += ADy;
  // An offset changes the kind only of an identity; the other flags describe the remaining four
  // elements and stay true.
  if (Flags == mfIdentity && !(Near(ADx, 0) && Near(ADy, 0))) Flags = mfTranslation;
}

// Scales the result of the existing transform, so the offset grows too: dx = 10 scaled by 2
// becomes 20.
void THtMatrixData::Scale(Single ScaleX, Single ScaleY) {
  m11() *= ScaleX;
  m21() *= ScaleX;
  dx() *= ScaleX;
  m12() *= ScaleY;
  m22() *= ScaleY;
  dy() *= ScaleY;
  UpdateFlags();
}

void THtMatrixData::Rotate(Single Angle) {
  THtMatrixData R;
  R.CreateRotation(Angle);
  // Multiply applies its argument first, so points pass through the old matrix and then turn about
  // the origin. The old offset turns with them.
  R.Multiply(*this);
  *this = R;
}

// The result applies M first and then the old value of this matrix. M must be another object,
// because its elements are still read after this one's have been written.
void THtMatrixData::Multiply(const THtMatrixData& M) {
  if (M.Flags == mfIdentity) return;
  const THtMatrixFlag Was = Flags;
  // The offset comes first because it needs the four elements before they are overwritten below.
  dx() = dx() + M.dx() * m11() + M.dy() * m21();
  dy() = dy() + M.dx() * m12() + M.dy() * m22();
  // A pure translation leaves the other four elements as they are, so the products can be skipped.
  if (M.Flags == mfTranslation) {
    if (Was == mfIdentity) Flags = mfTranslation;
    return;
  }
  const Single a11 = m11(), a12 = m12(), a21 = m21(), a22 = m22();
  m11() = a11 * M.m11() + a21 * M.m12();
  m12() = a12 * M.m11() + a22 * M.m12();
  m21() = a21 * M.m22() + a11 * M.m21();
  m22() = a22 * M.m22() + a12 * M.m21();
  if (IsScale(M.Flags) && (Was == mfIdentity || Was == mfTranslation))
    Flags = (m11() < -0.00000001f || m22() < -0.00000001f) ? mfNegativeScale : mfScale;
  else
    UpdateFlags();
}

// Gives the inverse multiplied by the determinant. The flag is left alone, so the caller has to
// bring it up to date.
void THtMatrixData::Adjoint() {
  const Single a11 = m11(), a12 = m12(), a21 = m21(), a22 = m22(), a31 = dx(), a32 = dy();
  m11() = a22;
  m12() = -a12;
  m21() = -a21;
  m22() = a11;
  dx() = a21 * a32 - a22 * a31;
  dy() = a12 * a31 - a11 * a32;
}

Boolean THtMatrixData::Inverse() {
  const Single det = m11() * m22() - m12() * m21();
  if (std::fabs(det) < 0.0001f) {
    Reset();
  } else {
    // For scale 2, 4 with dx = 10 the determinant is 8. The adjoint has m11 = 4, m22 = 2 and dx =
    // -40, and multiplying by 1/8 gives 0.5, 0.25 and -5, which takes 10 back to 0.
    Adjoint();
    THtMatrixData S;
    S.m11() = 1 / det;
    S.m22() = 1 / det;
    S.Multiply(*this);  // dispatches on the flags of the matrix before the adjoint
    *this = S;
  }
  UpdateFlags();
  return true;
}

TPointF THtMatrixData::TransformPoint(const TPointF& P) const {
  return TPointF{P.X * m11() + P.Y * m21() + dx(), P.X * m12() + P.Y * m22() + dy()};
}

TPoint THtMatrixData::TransformPoint(const TPoint& P) const {
  // The coordinates pass through Single, so integers beyond 16,777,216 in magnitude can lose their
  // last digits.
  const TPointF R = TransformPoint(TPointF{static_cast<Single>(P.X), static_cast<Single>(P.Y)});
  return TPoint{static_cast<Integer>(Round(R.X)), static_cast<Integer>(Round(R.Y))};
}

TRectF THtMatrixData::TransformRect(const TRectF& R) const {
  // The shortcuts keep left before right and top before bottom. A negative scale swaps edges, so
  // it takes the general path, where min and max restore the order.
  switch (Flags) {
    case mfIdentity:
      return R;
    case mfTranslation:
      return TRectF{R.Left + dx(), R.Top + dy(), R.Right + dx(), R.Bottom + dy()};
    case mfScale:
      return TRectF{R.Left * m11() + dx(), R.Top * m22() + dy(), R.Right * m11() + dx(), R.Bottom * m22() + dy()};
    default:
      break;
  }
  const TPointF A = TransformPoint(TPointF{R.Left, R.Top});
  const TPointF B = TransformPoint(TPointF{R.Right, R.Bottom});
  TRectF Res{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
  // Without rotation, two opposite corners fix the box. A 10 x 10 square at the origin turned by
  // 45 degrees needs all four: the first two both land on x = 0, and the others widen it to about
  // -7.07 to 7.07.
  if (Near(m12(), 0) && Near(m21(), 0)) return Res;
  for (const TPointF& C : {TransformPoint(TPointF{R.Left, R.Bottom}), TransformPoint(TPointF{R.Right, R.Top})}) {
    Res.Left = std::min(Res.Left, C.X);
    Res.Top = std::min(Res.Top, C.Y);
    Res.Right = std::max(Res.Right, C.X);
    Res.Bottom = std::max(Res.Bottom, C.Y);
  }
  return Res;
}

// A sum of absolute values, not a length: a turn by 45 degrees gives about 1.414 here, while
// ScaleFactor gives 1.
Single THtMatrixData::XScale() const { return std::fabs(m11()) + std::fabs(m12()); }
Single THtMatrixData::YScale() const { return std::fabs(m21()) + std::fabs(m22()); }
Single THtMatrixData::ScaleFactor() const { return std::sqrt(m11() * m11() + m12() * m12()); }

Boolean THtMatrixData::SameScaleRotate(const THtMatrixData& M) const {
  // Covers the first four elements only; matrices that differ just in their offset compare as
  // equal.
  for (int i = 0; i < 4; ++i)
    if (!SameValue(static_cast<double>(Data[i]), static_cast<double>(M.Data[i]), 0.000001)) return false;
  return true;
}

String THtMatrixData::AsString(Boolean UsePX) const {
  TFastString S;
  const bool Offsets = dx() != 0 || dy() != 0;
  // A scale with an offset is written as one matrix, so at most one of the two parts below is ever
  // added. An identity gives an empty string. UsePX affects translate alone.
  if (Flags == mfRotation || (IsScale(Flags) && Offsets)) {
    S.Add(u"matrix(");
    for (int i = 0; i < 6; ++i) {
      if (i > 0) S.AddChar(u',');
      S.Add(static_cast<double>(Data[i]), 4);
    }
    S.AddChar(u')');
    return S.ToString();
  }
  if (!(Near(dx(), 0) && Near(dy(), 0))) {
    S.Add(u"translate(").Add(static_cast<double>(dx()), 4);
    S.Add(UsePX ? u"px," : u",").Add(static_cast<double>(dy()), 4);
    S.Add(UsePX ? u"px)" : u")");
  }
  if (IsScale(Flags)) {
    S.Add(u" scale(").Add(static_cast<double>(m11()), 4).AddChar(u',');
    S.Add(static_cast<double>(m22()), 4).AddChar(u')');
  }
  return S.ToString();
}

String THtMatrixData::AsStringScaleRotate() const {
  // The offset is left out in both forms, and the matrix form writes zeros in its place.
  if (Flags == mfRotation)
    return u"matrix(" + Num(m11()) + u"," + Num(m12()) + u"," + Num(m21()) + u"," + Num(m22()) + u",0,0)";
  if (!(Near(m11(), 1) && Near(m22(), 1))) return u" scale(" + Num(m11()) + u"," + Num(m22()) + u")";
  return String();
}

HT_DEFINE_CLASS(THtCustomMatrix)

THtCustomMatrix::THtCustomMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  Matrix.Init(m11, m12, m21, m22, dx, dy);
}

std::unique_ptr<THtCustomMatrix> THtCustomMatrix::CreateScaled(Single ScaleX, Single ScaleY) {
  return Construct<THtCustomMatrix>(ScaleX, 0.0f, 0.0f, ScaleY, 0.0f, 0.0f);
}

std::unique_ptr<THtCustomMatrix> THtCustomMatrix::CreateRotation(Single AAngle) {
  Single s, c;
  SinCos(AAngle, s, c);
  return Construct<THtCustomMatrix>(c, s, -s, c, 0.0f, 0.0f);
}

Single THtCustomMatrix::Determinant() const { return Matrix.m11() * Matrix.m22() - Matrix.m12() * Matrix.m21(); }

std::unique_ptr<THtCustomMatrix> THtCustomMatrix::Clone() const {
  auto M = Construct<THtCustomMatrix>();
  // Copies the flag along with the six elements, so nothing has to be recomputed.
  M->Matrix = Matrix;
  return M;
}

String THtCustomMatrix::AsString(Boolean UsePX) const {
  const THtMatrixData& M = Matrix;
  if (M.Flags == mfRotation)
    return u"matrix(" + Num(M.m11()) + u"," + Num(M.m12()) + u"," + Num(M.m21()) + u"," + Num(M.m22()) + u"," +
           Num(M.dx()) + u"," + Num(M.dy()) + u")";
  String S;
  // Unlike THtMatrixData::AsString, this can write both parts. The translation has to stand first:
  // in a transform list the rightmost function acts on the point first, and the stored offset is
  // not scaled.
  if (!(Near(M.dx(), 0) && Near(M.dy(), 0)))
    S += UsePX ? u" translate(" + Num(M.dx()) + u"px," + Num(M.dy()) + u"px)"
               : u" translate(" + Num(M.dx()) + u"," + Num(M.dy()) + u")";
  if (!(Near(M.m11(), 1) && Near(M.m22(), 1))) S += u" scale(" + Num(M.m11()) + u"," + Num(M.m22()) + u")";
  return S;
}

HT_DEFINE_CLASS(THtCustomMatrixStack)

THtCustomMatrixStack::THtCustomMatrixStack(bool AOwnsObjects)
    : THtObjectList(AOwnsObjects), CurrentMatrix(new THtCustomMatrix()) {}

// The current matrix is never in the list, so it needs its own delete.
THtCustomMatrixStack::~THtCustomMatrixStack() { delete CurrentMatrix; }

void THtCustomMatrixStack::SaveState() {
  // Cloning comes before any change, so a failure there leaves the stack as it was. The original
  // object goes into the list and the copy becomes current, so RestoreState later brings back the
  // very same object.
  auto Copy = CurrentMatrix->Clone();
  Add(CurrentMatrix);
  CurrentMatrix = Copy.release();
}

void THtCustomMatrixStack::RestoreState() {
  HT_ASSERT(Count() > 0, "htcanvas");
  delete CurrentMatrix;
  // Extract takes the matrix out of the list without freeing it, even when the list owns its
  // objects. Each call needs an earlier SaveState that has not been restored yet.
  CurrentMatrix = static_cast<THtCustomMatrix*>(Extract(Last()));
}

}  // namespace ht
