/*
 * Stores a path as a list of drawing records and derives other geometry from it: bounds, a
 * transformed path, a polyline. The general shape builders of THtPath break shapes down into
 * MoveTo, LineTo, AddArc and AddBeziers, and THtCustomPath turns those calls into records, merging
 * some on the way. Line and curve records hold no start point; they continue from the record
 * before, so record order matters and LastPoint ties the builders together. Arc records hold polar
 * angles in degrees, which the helpers at the top convert to eccentric radians before points or
 * curves are computed.
 */
#include "canvas/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoPi = 2 * kPi;

bool Near(Single a, Single b) { return SameValue(a, b); }
bool Near(Single a, Single b, Single e) { return std::fabs(a - b) <= e; }
bool NearPt(const TPointF& a, const TPointF& b) { return Near(a.X, b.X) && Near(a.Y, b.Y); }
bool NearPt(const TPointF& a, const TPointF& b, Single e) { return Near(a.X, b.X, e) && Near(a.Y, b.Y, e); }

// An arc record holds the box corner in Points[0], the box size in Points[1], and the start and
// sweep in degrees in Points[2].
TPointF ArcEnd(const THtPathRec& R) {
  return ArcRecPoint(R, static_cast<double>(R.Points[2].X) + R.Points[2].Y);
}

// Polar and eccentric angles differ only in the ratio of the radii. At the quadrant angles the tangent is 0 or
// infinite and its sign (which rounding picks) would choose the quadrant, so those map to themselves.
}  // namespace

// Solves tan(R) = tan(A) / Ratio in the quadrant of A, in radians. With Ratio = height / width it
// turns a polar angle into an eccentric one: 45 degrees on a box 200 wide and 100 high has Ratio
// 0.5 and gives atan2(1, 0.5), about 63.4 degrees. The inverse ratio converts back.
double ConvertArcAngle(double A, double Ratio) {
  const double Q0 = std::nearbyint(A / kHalfPi);
  // This test comes before the wrapping so that a full turn stays a full turn and does not become
  // 0.
  if (Q0 >= 0 && Q0 <= 4 && std::fabs(A - Q0 * kHalfPi) <= 1e-6) return Q0 * kHalfPi;
  if (A < 0) A += kTwoPi;
  else if (A > kTwoPi) A -= kTwoPi;
  // One added or subtracted turn was not enough, so the rest is folded by fmod: -500 degrees is
  // -140 by now and ends as 220.
  if (A < 0 || A > kTwoPi) A = std::fmod(A, kTwoPi) + (A < 0 ? kTwoPi : 0);
  // Wrapping can land on a quadrant angle, as 450 degrees does on 90, so the test is repeated.
  const double Q = std::nearbyint(A / kHalfPi);
  if (Q >= 0 && Q <= 4 && std::fabs(A - Q * kHalfPi) <= 1e-6) return Q * kHalfPi;
  // A box of zero width or height has no usable ratio; the angle passes through unconverted.
  if (!std::isfinite(Ratio) || Ratio <= 0) return A;
  // The tangent alone cannot tell opposite quadrants apart. Giving both atan2 arguments the sign
  // of the cosine keeps the result in the quadrant of A: 135 degrees becomes atan2(1, -Ratio),
  // which is in the second.
  const double s = (A < kHalfPi || A > 3 * kHalfPi) ? 1 : -1;
  double R = std::atan2(s * std::tan(A), s * Ratio);
  while (R < 0) R += kTwoPi;
  while (R > kTwoPi) R -= kTwoPi;
  return R;
}

// Gives the point where the ray at this polar angle from the box centre meets the ellipse. For a
// box of 200 by 100 at the origin, 45 degrees yields about (144.7, 94.7), which is 44.7 from the
// centre on both axes.
TPointF ArcRecPoint(const THtPathRec& R, double PolarDegrees) {
  const TPointF* P = R.Points.data();
  const double w = P[1].X, h = P[1].Y;
  const double Ecc = ConvertArcAngle(PolarDegrees * kPi / 180, h / w);
  return TPointF{static_cast<Single>(P[0].X + w / 2 + w / 2 * std::cos(Ecc)),
                 static_cast<Single>(P[0].Y + h / 2 + h / 2 * std::sin(Ecc))};
}

// Converts the two end angles and takes their difference, because the sweep itself does not scale
// evenly: equal polar steps are unequal eccentric ones.
void ArcRecEccentric(const THtPathRec& R, double& Start, double& Sweep) {
  const TPointF* P = R.Points.data();
  const double PStart = P[2].X, PSweep = P[2].Y;
  const double Ratio = static_cast<double>(P[1].Y) / P[1].X;
  Start = ConvertArcAngle(PStart * kPi / 180, Ratio);
  // A sweep that is not finite is handed on as it is, and ArctoBezier then produces no points for
  // it.
  if (!std::isfinite(PSweep) || PSweep == 0) {
    Sweep = std::isfinite(PSweep) ? 0 : PSweep;
    return;
  }
  // After a whole turn both ends coincide and their difference would be 0, so the full sweep is
  // set directly with its sign.
  if (std::fabs(PSweep) >= 360) {
    Sweep = std::copysign(kTwoPi, PSweep);
    return;
  }
  // End comes back wrapped into one turn, so the difference may point the wrong way and is brought
  // back to the sign of the sweep. Start 270 with sweep 180 ends at 90; 90 - 270 = -180, and
  // adding 360 gives 180.
  const double End = ConvertArcAngle((PStart + PSweep) * kPi / 180, Ratio);
  double D = End - Start;
  D = std::fmod(D, kTwoPi);
  if (PSweep > 0 && D < 0) D += kTwoPi;
  if (PSweep < 0 && D > 0) D -= kTwoPi;
  Sweep = D;
}

// ---- THtPath ----

std::unique_ptr<THtPath> THtPathMeta::Create(Boolean) const { RaiseAbstract(); }
Single THtPathMeta::XEllipse(Single Angle, Single Rx, Single Ry) const { return THtPath::XEllipse(Angle, Rx, Ry); }

HT_DEFINE_CLASS(THtPath)

THtPath::~THtPath() {
  // A THtCustomPath is its own FCustomPath, so deleting that pointer would delete the object a
  // second time. A separate recorded path is owned here.
  if (FCustomPath != this) delete FCustomPath;
}

void THtPath::Abstract() const { throw EAbstractError(String(u"Abstract Error")); }

void THtPath::Clear() { Abstract(); }
std::unique_ptr<THtPath> THtPath::Clone() const { Abstract(); }
void THtPath::AddArc(Single, Single, Single, Single, Single, Single, Single) { Abstract(); }
void THtPath::AddPath(const THtPath&) { Abstract(); }
void THtPath::GetBounds(TRectF&, const THtMatrixData*) const { Abstract(); }
void THtPath::Transform(const THtMatrixData&) { Abstract(); }
void THtPath::MoveTo(Single, Single) { Abstract(); }
void THtPath::LineTo(Single, Single) { Abstract(); }

void THtPath::AddLine(Single x1, Single y1, Single x2, Single y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void THtPath::AddRectangle(Single X, Single Y, Single w, Single h) {
  AddLine(X, Y, X + w, Y);
  LineTo(X + w, Y + h);
  LineTo(X, Y + h);
  LineTo(X, Y);
}

// Runs clockwise from the top edge, each corner being a quarter arc in its own small box of aw by
// ah. With X = 0, w = 100 and RadiusX = 10, the top line goes from 10 to 90 and the first arc box
// starts at 80, so its 270 degree point is 90, where the line stopped.
void THtPath::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  const Single aw = std::min(2 * RadiusX, w), ah = std::min(2 * RadiusY, h);
  const Single R = X + w, B = Y + h;
  AddLine(X + RadiusX, Y, R - RadiusX, Y);
  AddArc(R - aw, Y, aw, ah, 270, 90, 1);
  LineTo(R, B - RadiusY);
  AddArc(R - aw, B - ah, aw, ah, 360, 90, 1);
  LineTo(X + RadiusX, B);
  AddArc(X, B - ah, aw, ah, 90, 90, 1);
  LineTo(X, B - RadiusY);
  AddArc(X, Y, aw, ah, 180, 90, 1);
}

// Raises each quadratic curve to a cubic by putting the controls two thirds of the way from either
// end to the quadratic control: (0,0), (3,3), (6,0) gets the controls (2,2) and (4,2). Fewer than
// two points add nothing.
void THtPath::AddQBeziers(const TPointFArray& Points) {
  const size_t N = Points.size();
  if (N < 2) return;
  auto Cubic = [](TPointFArray& Out, const TPointF& S, const TPointF& C, const TPointF& E) {
    Out.push_back(TPointF{(2 * C.X + S.X) / 3, (2 * C.Y + S.Y) / 3});
    Out.push_back(TPointF{(2 * C.X + E.X) / 3, (2 * C.Y + E.Y) / 3});
    Out.push_back(E);
  };
  TPointFArray Cubics;
  // Two points are a control and an end, and the curve starts at the current point, or at (0, 0)
  // without a recorded path. With three or more, the first point is the start and the rest go in
  // pairs; a last point without a partner is ignored.
  if (N == 2) {
    const TPointF S = FCustomPath ? FCustomPath->LastPoint() : TPointF{};
    Cubic(Cubics, S, Points[0], Points[1]);
  } else {
    LineTo(Points[0].X, Points[0].Y);
    Cubics.reserve((N - 1) / 2 * 3);
    for (size_t k = 0; 2 * k + 2 < N; ++k) Cubic(Cubics, Points[2 * k], Points[2 * k + 1], Points[2 * k + 2]);
  }
  AddBeziers(Cubics);
}

void THtPath::AddEllipse(Single X, Single Y, Single w, Single h) { AddArc(X, Y, w, h, 0, 359.9f, 1); }

String THtPath::AsString() const { return FCustomPath ? FCustomPath->AsString() : String(); }

// Takes radians and goes from eccentric to polar, the opposite way to XCircle: 45 degrees with
// radii 100 and 50 gives about 26.6 here and 63.4 there.
Single THtPath::XEllipse(Single Angle, Single Rx, Single Ry) {
  return static_cast<Single>(ConvertArcAngle(Angle, static_cast<double>(Rx) / static_cast<double>(Ry)));
}

Single THtPath::XCircle(Single Angle, Single Rx, Single Ry) {
  return static_cast<Single>(ConvertArcAngle(Angle, static_cast<double>(Ry) / static_cast<double>(Rx)));
}

// Uses the angle, in degrees, directly as the eccentric one. With radii 100 and 50, 45 degrees is
// offset by about (70.7, 35.4), unlike ArcRecPoint, which first converts from polar.
TPointF THtPath::GetPositionForAngle(Single Angle, const TPointF& Center, Single RadiusX, Single RadiusY) {
  const double a = static_cast<double>(Angle) * kPi / 180;
  return TPointF{static_cast<Single>(Center.X + RadiusX * std::cos(a)),
                 static_cast<Single>(Center.Y + RadiusY * std::sin(a))};
}

// Angles are eccentric radians. Pts receives the start point and then two controls and an end for
// each segment, 3n + 1 points in all; a half turn takes two segments and so 7 points. A zero or
// non-finite sweep returns before Pts is cleared, so the caller should pass it in empty.
void THtPath::ArctoBezier(Single CX, Single CY, Single RX, Single RY, Single StartAngle, Single SweepAngle,
                          TPointFArray& Pts) {
  if (SweepAngle == 0 || !std::isfinite(SweepAngle) || !std::isfinite(StartAngle)) return;
  const double Sweep = std::clamp<double>(SweepAngle, -kTwoPi, kTwoPi);
  // The margin keeps a quarter turn given as a Single (a hair above the double) from needing a second segment.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(Sweep) / kHalfPi - 1e-6)));
  // Each segment is built on the unit circle symmetrically about angle 0, from (c, -sn) to (c,
  // sn), and then turned to its middle angle. x1 makes the curve pass through (1, 0) at its
  // middle, and y1 puts the controls on the end tangents. For a quarter turn c is about 0.707, x1
  // 1.098 and y1 0.317.
  const double s = Sweep / n, h = s / 2;
  const double c = std::cos(h), sn = std::sin(h);
  const double x1 = c + (1 - c) * 4 / 3;
  // The guard keeps its sign with the sweep, so a reversed arc mirrors the forward one and never divides by 0.
  const double y1 = sn - ((1 - c) * 4 / 3) * c / (sn + std::copysign(0.0001, sn));
  Pts.clear();
  Pts.reserve(3 * static_cast<size_t>(n) + 1);
  // Turns the unit circle point by Theta first and applies the radii afterwards; the other order
  // would tilt the ellipse.
  auto Put = [&](double x, double y, double Theta) {
    const double ct = std::cos(Theta), st = std::sin(Theta);
    Pts.push_back(TPointF{static_cast<Single>(CX + RX * (x * ct - y * st)),
                          static_cast<Single>(CY + RY * (x * st + y * ct))});
  };
  Put(1, 0, StartAngle);
  for (int i = 0; i < n; ++i) {
    const double Mid = StartAngle + s * i + h;
    Put(x1, -y1, Mid);
    Put(x1, y1, Mid);
    Put(c, sn, Mid);
  }
}

// ---- THtCustomPath ----

HT_DEFINE_CLASS(THtCustomPath)

THtCustomPath::THtCustomPath(Boolean AForClip) : THtPath(AForClip) { FCustomPath = this; }

// Swapping with an empty vector also gives the memory back, which clear() would not do.
void THtCustomPath::Clear() { std::vector<THtPathRec>().swap(FRecs); }

// A copy fills and clips like the original: the fill rule and the clip flag go with the records.
std::unique_ptr<THtPath> THtCustomPath::Clone() const {
  // Creating through ClassType() gives the copy the class of this object, which the cast below
  // relies on.
  auto P = ClassType()->Create(FForClip);
  static_cast<THtCustomPath&>(*P).FRecs = FRecs;
  P->FFillModeWindings = FFillModeWindings;
  return P;
}

// The pointer is good until the next record is added, since growth may move the whole list.
PHtPathRec THtCustomPath::Add() { return &FRecs.emplace_back(); }

PHtPathRec THtCustomPath::GetRec(Integer Index) {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return &FRecs[static_cast<size_t>(Index)];
}

const THtPathRec& THtCustomPath::GetRec(Integer Index) const { return *const_cast<THtCustomPath*>(this)->GetRec(Index); }

void THtCustomPath::StartFigure() { Add()->Kind = prStartFigure; }
void THtCustomPath::CloseFigure() { Add()->Kind = prCloseFigure; }

// Stores the arc as given, without a joining line from the current point; the last parameter is
// not used.
void THtCustomPath::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single) {
  PHtPathRec R = Add();
  R->Kind = prArc;
  R->Points = {TPointF{X, Y}, TPointF{w, h}, TPointF{StartAngle, SweepAngle}};
}

void THtCustomPath::AddEllipse(Single X, Single Y, Single w, Single h) {
  PHtPathRec R = Add();
  R->Kind = prEllipse;
  R->Points = {TPointF{X, Y}, TPointF{w, h}};
}

// Writes the records directly, past the merging in MoveTo and LineTo, so even an empty rectangle
// yields the same five: a move, three lines and a close. IsRect recognises that form.
void THtCustomPath::AddRectangle(Single X, Single Y, Single w, Single h) {
  const TPointF Pts[4] = {{X, Y}, {X + w, Y}, {X + w, Y + h}, {X, Y + h}};
  for (int i = 0; i < 4; ++i) {
    PHtPathRec R = Add();
    R->Kind = i == 0 ? prMoveTo : prLineTo;
    R->Point = Pts[i];
  }
  CloseFigure();
}

// Takes the points in threes, two controls and an end, with the start taken from the current point
// or the previous end. One or two points left over are ignored.
void THtCustomPath::AddBeziers(const TPointFArray& Points) {
  TPointF Start = LastPoint();
  for (size_t i = 0; i + 3 <= Points.size(); i += 3) {
    const TPointF& End = Points[i + 2];
    if (NearPt(End, Start, Tolerance)) {
      LineTo(End.X, End.Y);  // a curve back to its own start draws nothing
    } else {
      PHtPathRec R = Add();
      R->Kind = prCurveTo;
      R->Points.assign(Points.begin() + static_cast<std::ptrdiff_t>(i),
                       Points.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    Start = End;
  }
}

void THtCustomPath::AddPath(const THtPath& APath) {
  const THtCustomPath& Src = *As<THtCustomPath>(&APath);
  const size_t N = Src.FRecs.size();  // the path may be appended to itself
  // Reserving first also means that no push_back moves the list while it copies one of the list's
  // own records.
  FRecs.reserve(FRecs.size() + N);
  for (size_t i = 0; i < N; ++i) FRecs.push_back(Src.FRecs[i]);
}

// Bounds the defining points, not the drawn outline, so the box can be larger than the shape.
// Curve controls count, and an arc counts with its full ellipse: a quarter arc in a box of 200 by
// 100 reports all of it.
void THtCustomPath::GetBounds(TRectF& R, const THtMatrixData* M) const {
  if (FRecs.empty()) {
    R = TRectF{};
    return;
  }
  constexpr Single kStart = 2147483648.0f;
  // The box starts inside out so that the first point sets all four sides.
  R = TRectF{kStart, kStart, -kStart, -kStart};
  auto Grow = [&R](const TPointF& P) {
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
  };
  for (const THtPathRec& Rec : FRecs) {
    switch (Rec.Kind) {
      case prMoveTo:
      case prLineTo:
        Grow(Rec.Point);
        break;
      case prArc:
      case prEllipse:
        if (Rec.Points.size() >= 2) {
          Grow(Rec.Points[0]);
          Grow(TPointF{Rec.Points[0].X + Rec.Points[1].X, Rec.Points[0].Y + Rec.Points[1].Y});
        }
        break;
      case prStartFigure:
      case prCloseFigure:
        break;
      default:
        for (const TPointF& P : Rec.Points) Grow(P);
    }
  }
  // A path of nothing but figure marks never grows the box, and its untouched sides become 0.
  if (R.Left == kStart) R.Left = 0;
  if (R.Top == kStart) R.Top = 0;
  if (R.Right == -kStart) R.Right = 0;
  if (R.Bottom == -kStart) R.Bottom = 0;
  // The finished box is transformed, not the separate points.
  if (M) R = M->TransformRect(R);
}

// Builds a new list because an arc may become two records, a join and a curve. No arc record is
// left afterwards, since a box with two angles cannot express a rotated or skewed arc. Cubics can:
// an affine map of their points maps the curve exactly.
void THtCustomPath::Transform(const THtMatrixData& M) {
  std::vector<THtPathRec> Out;
  Out.reserve(FRecs.size());
  for (THtPathRec& Rec : FRecs) {
    switch (Rec.Kind) {
      case prMoveTo:
      case prLineTo:
        Rec.Point = M.TransformPoint(Rec.Point);
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        for (TPointF& P : Rec.Points) P = M.TransformPoint(P);
        break;
      case prEllipse:
        Rec.Points[0] = M.TransformPoint(Rec.Points[0]);
        break;
      case prArc: {
        // A curve record continues from the previous record's end, so the arc's start is reached by its own
        // record first: a line, or a move when the arc opens a figure.
        const TPointF* P = Rec.Points.data();
        TPointFArray Bez;
        const TPointF C{P[0].X + P[1].X / 2, P[0].Y + P[1].Y / 2};
        const TPointF Start = ArcRecPoint(Rec, P[2].X);
        double EStart, ESweep;
        ArcRecEccentric(Rec, EStart, ESweep);
        ArctoBezier(C.X, C.Y, P[1].X / 2, P[1].Y / 2, static_cast<Single>(EStart), static_cast<Single>(ESweep), Bez);
        const bool Opens = Out.empty() || Out.back().Kind == prCloseFigure || Out.back().Kind == prStartFigure;
        const TPointF S = M.TransformPoint(Start);
        bool NeedJoin = true;
        if (!Opens) {
          // The previous end, already transformed.
          THtCustomPath Tmp;
          // A temporary path holding just the last record lets LastPoint work out its end,
          // whatever its kind.
          Tmp.FRecs.push_back(Out.back());
          NeedJoin = !NearPt(Tmp.LastPoint(), S, Tolerance);
        }
        if (NeedJoin) {
          THtPathRec J;
          J.Kind = Opens ? prMoveTo : prLineTo;
          J.Point = S;
          Out.push_back(std::move(J));
        }
        // Bez[0] is the arc's start, already reached by the join or the previous record, so
        // copying begins at 1. For a zero sweep Bez is empty and at most the join is written.
        if (Bez.size() >= 4) {
          THtPathRec Cu;
          Cu.Kind = prCurveTo;
          Cu.Points.reserve(Bez.size() - 1);
          for (size_t i = 1; i < Bez.size(); ++i) Cu.Points.push_back(M.TransformPoint(Bez[i]));
          Out.push_back(std::move(Cu));
        }
        continue;
      }
      default:
        break;
    }
    Out.push_back(std::move(Rec));
  }
  FRecs = std::move(Out);
}

// Moves in a row collapse into the last one. A move to where the path already stands is dropped,
// which lets AddLine from the current point extend the figure instead of opening a new one. After
// a close the move is kept, because the next figure needs its own start.
void THtCustomPath::MoveTo(Single CX, Single CY) {
  if (!FRecs.empty() && FRecs.back().Kind == prMoveTo) {
    FRecs.back().Point = TPointF{CX, CY};
    return;
  }
  if (!FRecs.empty() && FRecs.back().Kind != prCloseFigure) {
    const TPointF Cur = FRecs.back().Kind == prLineTo ? FRecs.back().Point : LastPoint();
    if (NearPt(TPointF{CX, CY}, Cur)) return;
  }
  PHtPathRec R = Add();
  R->Kind = prMoveTo;
  R->Point = TPointF{CX, CY};
}

// Leaves out points that add nothing and extends a horizontal or vertical line in place. After a
// move to (0,0) and a line to (10,0), a line to (25,0) changes the last record to (25,0); going
// back to (5,0) adds a record. Slanted runs are not folded.
void THtCustomPath::LineTo(Single X, Single Y) {
  const size_t N = FRecs.size();
  // Both records must be moves or lines, since Point holds the end position for those kinds.
  if (N >= 2 && FRecs[N - 1].Kind == prLineTo &&
      (FRecs[N - 2].Kind == prMoveTo || FRecs[N - 2].Kind == prLineTo)) {
    TPointF& P = FRecs[N - 1].Point;
    const TPointF Q = FRecs[N - 2].Point;
    const Single e = Tolerance;
    if (Near(X, P.X, e) && Near(Y, P.Y, e)) return;
    // A run folds only while it goes on in its own direction; a way back is a segment of its own.
    if (Near(X, P.X, e) && Near(Q.X, X, e) && (P.Y - Q.Y > 0) == (Y - P.Y > 0) && P.Y != Q.Y) {
      P.Y = Y;
      return;
    }
    if (Near(Y, P.Y, e) && Near(Q.Y, Y, e) && (P.X - Q.X > 0) == (X - P.X > 0) && P.X != Q.X) {
      P.X = X;
      return;
    }
  }
  if (NearPt(TPointF{X, Y}, LastPoint(), Tolerance)) return;
  const bool AfterClose = N > 0 && FRecs.back().Kind == prCloseFigure;
  PHtPathRec R = Add();
  // A line after a closed figure starts the next figure at its end point.
  R->Kind = AfterClose ? prMoveTo : prLineTo;
  R->Point = TPointF{X, Y};
}

// Figure marks have no position and are skipped, so after a close this is the last point drawn,
// not the figure's start: a rectangle at (0,0) of 10 by 5 gives (0,5). An empty path gives (0, 0).
TPointF THtCustomPath::LastPoint() const {
  size_t i = FRecs.size();
  while (i > 0 && (FRecs[i - 1].Kind == prStartFigure || FRecs[i - 1].Kind == prCloseFigure)) --i;
  if (i == 0) return TPointF{};
  const THtPathRec& R = FRecs[i - 1];
  switch (R.Kind) {
    case prMoveTo:
    case prLineTo:
      return R.Point;
    case prArc:
      return R.Points.size() >= 3 ? ArcEnd(R) : R.Point;
    case prEllipse:
      // An ellipse is drawn from angle 0 round to angle 0: it ends at its box's right middle.
      return R.Points.size() >= 2 ? TPointF{R.Points[0].X + R.Points[1].X, R.Points[0].Y + R.Points[1].Y / 2}
                                  : R.Point;
    default:
      return R.Points.empty() ? R.Point : R.Points.back();
  }
}

// Accepts three lines, where the close supplies the fourth side, or four, where the outline
// returns to its start. Every line has to be horizontal or vertical.
Boolean THtCustomPath::IsRect() const {
  if (FRecs.size() > 7) return false;
  int Lines = 0;
  for (size_t i = 1; i < FRecs.size(); ++i) {
    const THtPathRec& R = FRecs[i];
    switch (R.Kind) {
      case prLineTo: {
        const TPointF Prev = FRecs[i - 1].Point;
        if (!Near(R.Point.X, Prev.X) && !Near(R.Point.Y, Prev.Y)) return false;
        ++Lines;
        break;
      }
      case prStartFigure:
      case prCloseFigure:
      case prPolyline:
        break;
      default:
        return false;
    }
  }
  return Lines == 3 || Lines == 4;
}

Boolean THtCustomPath::HasCurves() const {
  for (const THtPathRec& R : FRecs)
    if (R.Kind == prCurveTo || R.Kind == prArc || R.Kind == prEllipse || R.Kind == prQCurveto) return true;
  return false;
}

// Unlike Transform, this keeps arcs as arcs: the size and angles do not depend on position, so
// moving the box corner is enough.
void THtCustomPath::Translate(Single dx, Single dy) {
  for (THtPathRec& R : FRecs) {
    switch (R.Kind) {
      case prMoveTo:
      case prLineTo:
        R.Point.X += dx;
        R.Point.Y += dy;
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        for (TPointF& P : R.Points) {
          P.X += dx;
          P.Y += dy;
        }
        break;
      case prArc:
      case prEllipse:
        R.Points[0].X += dx;
        R.Points[0].Y += dy;
        break;
      default:
        break;
    }
  }
}

// Copies the records alone; the fill rule and clip flag of this path stay, in contrast to Clone.
void THtCustomPath::Assign(const THtCustomPath& ASource) {
  if (&ASource != this) FRecs = ASource.FRecs;
}

// Reduces moves, lines, cubics and closes to straight segments. Arc records are not carried over,
// so Transform has to turn them into cubics beforehand. Res must be a different path, since it is
// cleared before this one is read.
void THtCustomPath::Flatten(Single ATolerance, THtCustomPath& Res) const {
  Res.Clear();
  // Room for the most segments a curve can take, reserved once: the result never moves while it grows.
  size_t Triples = 0;
  for (const THtPathRec& Rec : FRecs)
    if (Rec.Kind == prCurveTo) Triples += Rec.Points.size() / 3;
  Res.FRecs.reserve(FRecs.size() + 10 * Triples);
  // Step is the number of segments per unit of chord, with a floor on the tolerance against
  // division by zero. Merge2 is the square of a quarter of the tolerance, to be compared with
  // squared lengths without a root.
  const Single Step = 0.2f / std::max(ATolerance, 0.001f);
  const Single Merge2 = ATolerance * ATolerance / 16;
  auto AddLine = [&Res](const TPointF& P) {
    if (!Res.FRecs.empty() && NearPt(P, Res.FRecs.back().Point)) return;
    THtPathRec& R = Res.FRecs.emplace_back();
    R.Kind = prLineTo;
    R.Point = P;
  };
  for (size_t i = 0; i < FRecs.size(); ++i) {
    const THtPathRec& Rec = FRecs[i];
    switch (Rec.Kind) {
      case prMoveTo:
      case prCloseFigure:
        Res.FRecs.push_back(Rec);
        break;
      case prLineTo: {
        if (i > 0 && !Res.FRecs.empty() &&
            (Res.FRecs.back().Kind == prLineTo || Res.FRecs.back().Kind == prMoveTo)) {
          const TPointF L = Res.FRecs.back().Point;
          const Single dx = Rec.Point.X - L.X, dy = Rec.Point.Y - L.Y;
          // A very short line moves the previous end point instead of adding a record, so the path
          // still ends exactly where the source does.
          if (dx * dx + dy * dy < Merge2) {
            Res.FRecs.back().Point = Rec.Point;
            break;
          }
        }
        Res.FRecs.push_back(Rec);
        break;
      }
      case prCurveTo: {
        // A leading curve starts where an empty path stands, at (0, 0).
        TPointF P0{};
        // The start comes from the source records, not from Res, where merging may have left out
        // or shifted points.
        if (i > 0) {
          const THtPathRec& Prev = FRecs[i - 1];
          P0 = (Prev.Kind == prCurveTo && !Prev.Points.empty()) ? Prev.Points.back() : Prev.Point;
        }
        for (size_t k = 0; k + 3 <= Rec.Points.size(); k += 3) {
          const TPointF P1 = Rec.Points[k], P2 = Rec.Points[k + 1], P3 = Rec.Points[k + 2];
          const Single Chord = std::hypot(P3.X - P0.X, P3.Y - P0.Y);
          // At a tolerance of 0.25 Step is 0.8: a chord of 10 gives 8 segments, a chord of 2 is
          // raised to 3 and a chord of 100 is held at 10, the count the reservation above allows
          // for.
          const int n = static_cast<int>(std::clamp<double>(static_cast<double>(Round(Chord * Step)), 3, 10));
          // These are the coefficients of the cubic as a polynomial in t, so that each point needs
          // only a few multiplications. At t = 1 they add up to P3 - P0, which brings the last
          // segment to the curve's end.
          const Single cx = 3 * (P1.X - P0.X), cy = 3 * (P1.Y - P0.Y);
          const Single bx = 3 * (P2.X - P1.X) - cx, by = 3 * (P2.Y - P1.Y) - cy;
          const Single ax = P3.X - P0.X - cx - bx, ay = P3.Y - P0.Y - cy - by;
          for (int j = 1; j <= n; ++j) {
            const Single t = static_cast<Single>(j) / static_cast<Single>(n);
            AddLine(TPointF{((ax * t + bx) * t + cx) * t + P0.X, ((ay * t + by) * t + cy) * t + P0.Y});
          }
          // The next curve starts from the given end point, so rounding in the computed points
          // does not build up.
          P0 = P3;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace ht
