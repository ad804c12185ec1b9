#include "canvas/brush.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(THtBrush)

std::unique_ptr<THtBrush> THtBrushMeta::Create(Cardinal) const { RaiseAbstract(); }
std::unique_ptr<THtBrush> THtBrushMeta::CreateGradient(const TRectF&, Cardinal, Cardinal, Single,
                                                       const TRectF&) const {
  RaiseAbstract();
}
std::unique_ptr<THtBrush> THtBrushMeta::CreateRadialGradient(Single, Single, Single, Single, Single, Single, Single,
                                                             const THtMatrixData&) const {
  RaiseAbstract();
}

THtBrush::THtBrush(Cardinal AColor) : FColor(AColor) {}

THtBrush::THtBrush(const TRectF& R, Cardinal, Cardinal, Single AAngle, const TRectF& AFillRect)
    : Kind(hbGradient), Angle(AAngle), GradientRect(R), FillRect(AFillRect) {
  // 360 added while the angle is negative, in one step: a large negative angle (a Single that 360 no longer moves)
  // would never get there one turn at a time. A not-finite angle is taken as 0.
  if (!std::isfinite(Angle)) Angle = 0;
  if (Angle < 0) {
    Angle = std::fmod(Angle, 360.0f);
    if (Angle < 0) Angle += 360;
  }
}

THtBrush::THtBrush(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY, Single ARadius,
                   const THtMatrixData& AMatrix)
    : Kind(hbRadial),
      OffsetX(AOffsetX),
      OffsetY(AOffsetY),
      CX(ACx),
      CY(ACy),
      FX(AFX),
      FY(AFY),
      Radius(ARadius),
      Matrix(AMatrix) {}

void THtBrush::SetGradientColors(const std::vector<Single>& Positions, const TCardinalArray& Colors) {
  GradientPositions = Positions;
  GradientColors = Colors;
  if (!Positions.empty() && Positions.back() != 1.0f) {
    GradientPositions.push_back(1.0f);
    GradientColors.push_back(Colors.empty() ? 0 : Colors.back());
  }
}

std::unique_ptr<THtBrush> THtBrush::Clone() const {
  std::unique_ptr<THtBrush> B;
  switch (Kind) {
    case hbGradient:
      B = ClassType()->CreateGradient(GradientRect, 0, 0, Angle, FillRect);
      break;
    case hbRadial:
      B = ClassType()->CreateRadialGradient(OffsetX, OffsetY, CX, CY, FX, FY, Radius, Matrix);
      break;
    default:
      B = ClassType()->Create(GetColor());
      break;
  }
  B->Kind = Kind;
  B->OffsetX = OffsetX;
  B->OffsetY = OffsetY;
  B->CX = CX;
  B->CY = CY;
  B->FX = FX;
  B->FY = FY;
  B->Radius = Radius;
  B->Matrix = Matrix;
  B->Angle = Angle;
  B->GradientRect = GradientRect;
  // A copy keeps everything the original draws with: the colour of every kind and the picture of an image brush.
  if (Kind != hbSolid) B->SetColor(GetColor());
  B->Image = Image;
  if (!GradientPositions.empty() || !GradientColors.empty()) B->SetGradientColors(GradientPositions, GradientColors);
  return B;
}

Cardinal THtBrush::CalcGradientColor(Single X, Single Y) const {
  const size_t Count = std::min(GradientColors.size(), GradientPositions.size());
  if (GradientColors.empty()) return GetColor();
  if (Count < 2) return GradientColors.front();
  // Distance along the gradient line, whose ends are the corners that CSS puts them at: t is 0 on the line through
  // the start corner and 1 on the line through the opposite one, for every angle.
  const double W = static_cast<double>(FillRect.Right) - FillRect.Left;
  const double H = static_cast<double>(FillRect.Bottom) - FillRect.Top;
  const double A = static_cast<double>(Angle) * M_PI / 180.0;
  const double S = std::sin(A), C = std::cos(A);
  const double Length = std::fabs(W * S) + std::fabs(H * C);
  double T = 0;
  if (Length > 0) {
    const double CenterX = FillRect.Left + W / 2, CenterY = FillRect.Top + H / 2;
    T = ((X - CenterX) * S - (Y - CenterY) * C) / Length + 0.5;
    if (!(T > 0)) T = 0;
  }
  const Single t = static_cast<Single>(T);
  const std::vector<Single>& P = GradientPositions;
  const TCardinalArray& Col = GradientColors;
  if (t <= P[0]) return Col[0];
  size_t i = 0;
  while (i + 1 < Count && t >= P[i + 1]) ++i;
  if (i + 1 >= Count) return Col[Count - 1];
  if (P[i] == P[i + 1]) return Col[i];
  const Single f = (t - P[i]) / (P[i + 1] - P[i]);
  Cardinal Result = 0;
  for (int Shift = 24; Shift >= 0; Shift -= 8) {
    const Integer c1 = static_cast<Integer>((Col[i] >> Shift) & 0xFF);
    const Integer c2 = static_cast<Integer>((Col[i + 1] >> Shift) & 0xFF);
    const Int64 v = std::clamp<Int64>(Round(static_cast<double>(f * static_cast<Single>(c2 - c1))) + c1, 0, 255);
    Result |= static_cast<Cardinal>(v) << Shift;
  }
  return Result;
}

}  // namespace ht
