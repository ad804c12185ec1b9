// SVG path data: THtPath::Parse reads it into any path, THtCustomPath::AsString writes a point-list path back, and
// CalcArc turns an arc from end-point form into the centre form that AddArc takes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/string_parser.h"
#include "canvas/path.h"
#include "canvas/svg_writer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * kPi;

// Coordinates are kept within +-1e9, far beyond any drawing, so that every number fits the writer's formats and
// text written back reads as what was written.
// A single number may be up to twice that, so that a relative step between any two coordinates is kept whole.
constexpr double kCoordLimit = 1e9;
constexpr double kNumberLimit = 4e9;
double Coord(double v) { return std::isnan(v) ? 0 : std::clamp(v, -kCoordLimit, kCoordLimit); }

bool IsLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigitChar(Char c) { return c >= u'0' && c <= u'9'; }
bool IsCubic(Char c) { return c == u'C' || c == u'c' || c == u'S' || c == u's'; }
bool IsQuadratic(Char c) { return c == u'Q' || c == u'q' || c == u'T' || c == u't'; }

TPointF Pt(double x, double y) { return TPointF{static_cast<Single>(x), static_cast<Single>(y)}; }

// One call of THtPath::Parse.
class TPathDataReader {
 public:
  TPathDataReader(THtPath& APath, const String& s) : Path(APath), SP(s) {}

  void Run() {
    const PChar End = SP.pend;
    while (SP.p < End) {
      const Char c = *SP.p;
      if (c <= u' ') {
        ++SP.p;
        continue;
      }
      if (IsLetter(c)) {
        StartCommand(c);
        continue;
      }
      if (c != u'-' && c != u'.' && !IsDigitChar(c)) {
        ++SP.p;  // stray punctuation between tokens
        continue;
      }
      // A lone "." reads no number; skipping it keeps the reader moving.
      if (c == u'.' && !(SP.p + 1 < End && IsDigitChar(SP.p[1]))) {
        ++SP.p;
        continue;
      }
      if (Command == 0) Unknown(0);
      if (Command == u'Z' || Command == u'z') {
        // Numbers after a close have no command to belong to: they are dropped up to the next letter.
        while (SP.p < End && !IsLetter(*SP.p)) ++SP.p;
        continue;
      }
      Group();
    }
    Flush();
  }

 private:
  [[noreturn]] static void Unknown(Char c) { throw Exception(String(u"Unknown path command ") + c); }

  double Num() {
    const double v = SP.ReadNumEx();
    return std::isnan(v) ? 0 : std::clamp(v, -kNumberLimit, kNumberLimit);
  }

  void StartCommand(Char c) {
    Flush();
    const Char Before = Command;
    switch (c) {
      case u'M': case u'm': case u'L': case u'l': case u'H': case u'h': case u'V': case u'v': case u'C':
      case u'c': case u'S': case u's': case u'Q': case u'q': case u'T': case u't': case u'A': case u'a':
      case u'Z': case u'z':
        break;
      default:
        Unknown(c);
    }
    Command = c;
    if (c == u'S' || c == u's') {
      if (IsCubic(Before)) AddReflection(LastControl, CurX, CurY); else AddPending(CurX, CurY);
    } else if (c == u'T' || c == u't') {
      if (IsQuadratic(Before)) AddReflection(LastControl, CurX, CurY); else AddPending(CurX, CurY);
    }
    ++SP.p;
    while (SP.p < SP.pend && *SP.p <= u' ') ++SP.p;
    if (c == u'Z' || c == u'z') {
      if (FigureFlag) {
        Path.CloseFigure();
        CurX = FigureStart.X;
        CurY = FigureStart.Y;
        FigureFlag = false;
        Reopen = true;
      }
      return;
    }
    Group();
  }

  // The path takes Single points; the reader keeps the last one in double as well, since it becomes the
  // current point.
  void AddPending(double x, double y) {
    if (Pending.empty()) {
      PendingStart = Pt(CurX, CurY);
      PendingAfterClose = Reopen;
    }
    x = Coord(x);
    y = Coord(y);
    Pending.push_back(Pt(x, y));
    LastPendingX = x;
    LastPendingY = y;
  }
  void AddReflection(const TPointF& P, double cx, double cy) {
    AddPending(2 * cx - static_cast<double>(P.X), 2 * cy - static_cast<double>(P.Y));
  }
  // The pair read for a curve command: relative ones from the current point.
  void ReadPair(double x, bool Rel, double& px, double& py) {
    const double y = Num();
    px = Coord(Rel ? CurX + x : x);
    py = Coord(Rel ? CurY + y : y);
  }

  void SetCur(double x, double y) {
    CurX = Coord(x);
    CurY = Coord(y);
  }

  // A line from the current point. Right after a close the reader stands on the figure start, while the path's
  // LineTo would start a new figure at the line's end and lose the segment: the figure is reopened there first.
  void LineFrom(double FromX, double FromY, Single X, Single Y) {
    if (Reopen) Path.MoveTo(static_cast<Single>(FromX), static_cast<Single>(FromY));
    Reopen = false;
    Path.LineTo(X, Y);
  }

  // A pair read while no figure is open starts one.
  void FigureStartIfClosed(const TPointF& P) {
    if (!FigureFlag) FigureStart = P;
  }

  void Group() {
    const double x = Num();
    const bool Rel = Command >= u'a';
    const double FromX = CurX, FromY = CurY;
    switch (Command) {
      case u'M':
      case u'm': {
        const double y = Num();
        if (Rel) SetCur(CurX + x, CurY + y); else SetCur(x, y);
        Path.MoveTo(static_cast<Single>(CurX), static_cast<Single>(CurY));
        FigureStart = Pt(CurX, CurY);
        Command = Rel ? u'l' : u'L';
        break;
      }
      case u'L':
      case u'l': {
        const double y = Num();
        if (Rel) SetCur(CurX + x, CurY + y); else SetCur(x, y);
        LineFrom(FromX, FromY, static_cast<Single>(CurX), static_cast<Single>(CurY));
        break;
      }
      case u'H':
      case u'h':
        SetCur(Rel ? CurX + x : x, CurY);
        LineFrom(FromX, FromY, static_cast<Single>(CurX), static_cast<Single>(CurY));
        break;
      case u'V':
      case u'v':
        SetCur(CurX, Rel ? CurY + x : x);
        LineFrom(FromX, FromY, static_cast<Single>(CurX), static_cast<Single>(CurY));
        break;
      case u'C':
      case u'c': {
        double px, py;
        ReadPair(x, Rel, px, py);
        AddPending(px, py);
        if (Rel && Pending.size() % 3 == 0) SetCur(px, py);
        break;
      }
      case u'S':
      case u's': {
        double px, py;
        ReadPair(x, Rel, px, py);
        if (Pending.size() % 3 == 0 && Pending.size() >= 2) AddReflection(Pending[Pending.size() - 2], CurX, CurY);
        AddPending(px, py);
        if (Pending.size() % 3 == 0) SetCur(px, py);
        FigureStartIfClosed(Pt(px, py));
        break;
      }
      case u'Q':
      case u'q': {
        double px, py;
        ReadPair(x, Rel, px, py);
        AddPending(px, py);
        if (Rel && Pending.size() % 2 == 0) SetCur(px, py);
        break;
      }
      case u'T':
      case u't': {
        double px, py;
        ReadPair(x, Rel, px, py);
        if (TGroups++ > 0 && Pending.size() >= 2)
          AddReflection(Pending[Pending.size() - 2], LastPendingX, LastPendingY);
        AddPending(px, py);
        SetCur(px, py);
        FigureStartIfClosed(Pt(px, py));
        break;
      }
      case u'A':
      case u'a':
        ArcGroup(x, Rel);
        break;
      default:
        break;
    }
    FigureFlag = true;
    Reopen = false;
  }

  void ArcGroup(double rxIn, bool Rel) {
    const double ryIn = Num();
    const double Angle = Num();
    const bool Large = SP.ReadInt1() == 1;
    const bool Sweep = SP.ReadInt1() == 1;
    double x = Num(), y = Num();
    if (Rel) {
      x += CurX;
      y += CurY;
    }
    x = Coord(x);
    y = Coord(y);
    const Single X0 = static_cast<Single>(CurX), Y0 = static_cast<Single>(CurY);
    const Single X1 = static_cast<Single>(x), Y1 = static_cast<Single>(y);
    Single rx = static_cast<Single>(rxIn), ry = static_cast<Single>(ryIn);
    if (X0 == X1 && Y0 == Y1) {
      // An arc that ends where it starts draws nothing.
    } else if (rx == 0 || ry == 0) {
      LineFrom(CurX, CurY, X1, Y1);  // a zero radius flattens the arc to the straight line between its ends
    } else {
      Single CX, CY, AStart, ASweep;
      THtPath::CalcArc(X0, Y0, X1, Y1, rx, ry, static_cast<Single>(Angle), Large, Sweep, CX, CY, AStart, ASweep);
      if (std::fabs(rx) > kNumberLimit || std::fabs(ry) > kNumberLimit) {
        // Scaled up to reach its far end, the ellipse left every coordinate range: the line between the ends.
        LineFrom(CurX, CurY, X1, Y1);
      } else if (!std::isnan(CX)) {
        if (!ArcJoinsEnds(X0, Y0, X1, Y1, CX, CY, rx, ry, AStart, ASweep, static_cast<Single>(Angle))) {
          // Radii so large that the sweep vanishes in a Single, or too small to be scaled up to reach the far
          // end: the stored arc would stop short of where the reader goes on, so it is the line between the ends.
          LineFrom(CurX, CurY, X1, Y1);
        } else if (Angle == 0) {
          Path.AddArc(CX - rx, CY - ry, 2 * rx, 2 * ry, AStart, ASweep, 1);
        } else {
          AddRotatedArc(CX, CY, rx, ry, AStart, ASweep, static_cast<Single>(Angle));
        }
      }
    }
    SetCur(x, y);
    FigureStartIfClosed(Pt(x, y));
  }

  static THtMatrixData RotationAbout(Single CX, Single CY, Single Angle) {
    THtMatrixData M;
    M.Reset();
    M.Translate(-CX, -CY);
    M.Rotate(Angle);
    M.Translate(CX, CY);
    return M;
  }

  // Whether the arc that AddArc would store, turned by Angle about its centre, runs from (X0, Y0) to (X1, Y1). Its
  // points come from Single centre, radii and angles, whose error grows with the ellipse: a gap within that error
  // is no gap.
  static bool ArcJoinsEnds(Single X0, Single Y0, Single X1, Single Y1, Single CX, Single CY, Single rx, Single ry,
                           Single AStart, Single ASweep, Single Angle) {
    if (ASweep == 0 || !std::isfinite(ASweep) || !std::isfinite(AStart)) return false;
    THtPathRec R;
    R.Kind = prArc;
    R.Points = {TPointF{CX - rx, CY - ry}, TPointF{2 * rx, 2 * ry}, TPointF{AStart, ASweep}};
    TPointF S = ArcRecPoint(R, AStart), E = ArcRecPoint(R, static_cast<double>(AStart) + ASweep);
    if (Angle != 0) {
      const THtMatrixData M = RotationAbout(CX, CY, Angle);
      S = M.TransformPoint(S);
      E = M.TransformPoint(E);
    }
    const double Slack = 1e-3 + 1e-5 * (std::fabs(CX) + std::fabs(CY) + std::fabs(rx) + std::fabs(ry));
    const auto Near = [Slack](const TPointF& P, Single X, Single Y) {
      return std::fabs(static_cast<double>(P.X) - X) <= Slack && std::fabs(static_cast<double>(P.Y) - Y) <= Slack;
    };
    return Near(S, X0, Y0) && Near(E, X1, Y1);
  }

  // The arc of the unrotated ellipse, turned about its centre into curves that continue the open figure.
  void AddRotatedArc(Single CX, Single CY, Single rx, Single ry, Single AStart, Single ASweep, Single Angle) {
    const THtMatrixData M = RotationAbout(CX, CY, Angle);
    THtCustomPath Tmp;
    Tmp.AddArc(CX - rx, CY - ry, 2 * rx, 2 * ry, AStart, ASweep, 1);
    Tmp.Transform(M);
    // Control points of a huge ellipse can lie beyond the coordinate range; they are kept inside it like every
    // other point read.
    auto Clamp = [](const TPointF& P) { return Pt(Coord(P.X), Coord(P.Y)); };
    for (const THtPathRec& R : Tmp.Records()) {
      if (R.Kind == prMoveTo) {
        const TPointF P = Clamp(R.Point);
        Path.LineTo(P.X, P.Y);
      } else if (R.Kind == prCurveTo) {
        TPointFArray Pts(R.Points.size());
        std::transform(R.Points.begin(), R.Points.end(), Pts.begin(), Clamp);
        Path.AddBeziers(Pts);
      }
    }
  }

  // Hands the points collected by a curve command to the path.
  void Flush() {
    if (Pending.empty()) return;
    if (IsCubic(Command)) {
      Path.AddBeziers(Pending);
    } else if (IsQuadratic(Command) && Pending.size() >= 2) {
      // The two-point form starts at the path's last point, which a close does not move back to the figure start.
      if (Pending.size() == 2 && !PendingAfterClose) {
        Path.AddQBeziers(Pending);
      } else {
        TPointFArray All;
        All.reserve(Pending.size() + 1);
        All.push_back(PendingStart);
        All.insert(All.end(), Pending.begin(), Pending.end());
        Path.AddQBeziers(All);
      }
    }
    if (Pending.size() >= 2) {
      LastControl = Pending[Pending.size() - 2];
      CurX = LastPendingX;
      CurY = LastPendingY;
    }
    Pending.clear();
    PendingAfterClose = false;
    TGroups = 0;
  }

  THtPath& Path;
  TStringParser SP;
  double CurX = 0, CurY = 0;
  TPointF FigureStart;
  TPointF LastControl;
  TPointF PendingStart;
  TPointFArray Pending;
  double LastPendingX = 0, LastPendingY = 0;
  Char Command = 0;
  bool FigureFlag = false;
  bool Reopen = false;  // a Z closed the figure and nothing was drawn since
  bool PendingAfterClose = false;  // the pending points were started right after a close
  int TGroups = 0;  // groups of the running T or t command
};

}  // namespace

void THtPath::Parse(const String& s) { TPathDataReader(*this, s).Run(); }

void THtPath::CalcArc(Single X0, Single Y0, Single X, Single Y, Single& Rx, Single& Ry, Single Phi,
                      Boolean LargeFlag, Boolean SweepFlag, Single& CX, Single& CY, Single& AStart,
                      Single& ASweep) {
  if ((X0 == X && Y0 == Y) || Rx == 0 || Ry == 0) {
    CX = X0;
    CY = Y0;
    AStart = 0;
    ASweep = 0;
    return;
  }
  double rx = std::fabs(static_cast<double>(Rx)), ry = std::fabs(static_cast<double>(Ry));
  const double a = static_cast<double>(Phi) * kPi / 180;
  const double s = std::sin(a), c = std::cos(a);
  const double hx = (static_cast<double>(X0) - X) / 2, hy = (static_cast<double>(Y0) - Y) / 2;
  const double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
  double rx2 = rx * rx, ry2 = ry * ry;
  const double Lambda = (SameValue(rx2, 0.0, 0.0001) || SameValue(ry2, 0.0, 0.0001))
                            ? 0
                            : x1 * x1 / rx2 + y1 * y1 / ry2;
  if (Lambda > 1) {
    rx *= std::sqrt(Lambda);
    ry *= std::sqrt(Lambda);
    rx2 = rx * rx;
    ry2 = ry * ry;
  }
  const double r = (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / (rx2 * y1 * y1 + ry2 * x1 * x1);
  double k = r <= 0 ? 0 : std::sqrt(r);
  if (LargeFlag == SweepFlag) k = -k;
  const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
  const double cx = (static_cast<double>(X0) + X) / 2 + c * cx1 - s * cy1;
  const double cy = (static_cast<double>(Y0) + Y) / 2 + s * cx1 + c * cy1;
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  const double ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
  double Start = std::acos(std::clamp(ux / ul, -1.0, 1.0));
  if (uy < 0) Start = -Start;
  if (Start < 0) Start += kTwoPi;
  double Delta = std::acos(std::clamp((ux * vx + uy * vy) / (ul * vl), -1.0, 1.0));
  if (ux * vy - uy * vx < 0) Delta = -Delta;
  const double End = Start + Delta;
  const double PStart = ConvertArcAngle(Start, rx / ry);
  double PSweep = ConvertArcAngle(End, rx / ry) - PStart;
  if (!SweepFlag && PSweep > 0) PSweep -= kTwoPi;
  if (SweepFlag && PSweep < 0) PSweep += kTwoPi;
  CX = static_cast<Single>(cx);
  CY = static_cast<Single>(cy);
  AStart = static_cast<Single>(PStart * 180 / kPi);
  ASweep = static_cast<Single>(PSweep * 180 / kPi);
  Rx = static_cast<Single>(rx);
  Ry = static_cast<Single>(ry);
}

// ---- writing ----

namespace {

// The value a reader gets back from the text that TFastString::Add(Value, Digits) writes, computed as the
// reader computes it (integer part plus fraction digits over their power of ten).
double Written(double v, int Digits) {
  static constexpr Int64 Pow10[] = {1, 10, 100, 1000, 10000};
  const Int64 P = Pow10[Digits];
  const Int64 Whole = Round(v);
  if (std::fabs(v - static_cast<double>(Whole)) * static_cast<double>(P) < 0.5) return static_cast<double>(Whole);
  const Int64 Scaled = Round(v * static_cast<double>(P));
  const uint64_t Mag = Scaled < 0 ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
  const double R = static_cast<double>(Mag / static_cast<uint64_t>(P)) +
                   static_cast<double>(Mag % static_cast<uint64_t>(P)) / static_cast<double>(P);
  return Scaled < 0 ? -R : R;
}

bool NearPt(const TPointF& a, const TPointF& b) { return SameValue(a.X, b.X) && SameValue(a.Y, b.Y); }

// Writes the records of a path. Relative numbers are measured from the point a reader of the text stands on (the
// written values added up as the reader adds them), not from the stored points, so rounding never accumulates
// along a figure and the text reads back to the points it was written from.
class TPathDataWriter {
 public:
  TPathDataWriter(const std::vector<THtPathRec>& ARecs, THtSVGWriter& AW) : Recs(ARecs), W(AW) {}

  void Run() {
    for (size_t i = 0; i < Recs.size(); ++i) {
      const THtPathRec& R = Recs[i];
      const THtPathRecKind Prev = i > 0 ? Recs[i - 1].Kind : prStartFigure;
      const bool Joined = i > 0 && (Prev == prMoveTo || Prev == prLineTo || Prev == prCurveTo);
      switch (R.Kind) {
        case prMoveTo:
          Move(R.Point);
          break;
        case prLineTo:
          // A last line back to the start is the close; "back" as a reader of the text sees it, so that the
          // decision comes out the same when the text is written again from what was read.
          if (i + 1 == Recs.size() && NearPt(Landing(R.Point, Joined), ReaderStart)) {
            Close();
          } else if (Joined) {
            LineRel(R.Point);
          } else {
            LineAbs(R.Point);
          }
          End = R.Point;
          break;
        case prCurveTo:
          Curve(R, Joined);
          break;
        case prArc:
          ArcRec(R, i > 0 && Prev != prCloseFigure && Prev != prStartFigure, Prev);
          break;
        case prCloseFigure:
          Close();
          break;
        case prQCurveto:
          W.Com(u'Q');
          for (const TPointF& P : R.Points) {
            W.FS(P.X).FS(P.Y);
          }
          if (!R.Points.empty()) SetReader(Written(R.Points.back().X, 4), Written(R.Points.back().Y, 4));
          End = R.Points.empty() ? End : R.Points.back();
          break;
        case prPolyline:
          for (size_t k = 0; k < R.Points.size(); ++k) {
            if (k == 0) LineAbs(R.Points[0]);
            else LineRel(R.Points[k]);
          }
          if (!R.Points.empty()) End = R.Points.back();
          break;
        case prEllipse:
          EllipseRec(R);
          break;
        default:
          break;
      }
    }
  }

 private:
  void SetReader(double x, double y) {
    RX = x;
    RY = y;
  }

  void Move(const TPointF& P) {
    W.Move(P.X, P.Y);
    SetReader(Written(P.X, 2), Written(P.Y, 2));
    ReaderStart = Pt(RX, RY);
    FigStart = P;
    End = P;
  }

  // Where a reader stands after the line to P that LineRel or LineAbs would write.
  TPointF Landing(const TPointF& P, bool Relative) const {
    if (!Relative) return Pt(Written(P.X, 2), Written(P.Y, 2));
    return Pt(Coord(RX + Written(P.X - RX, 4)), Coord(RY + Written(P.Y - RY, 4)));
  }

  void LineAbs(const TPointF& P) {
    W.LineTo(P.X, P.Y);
    SetReader(Written(P.X, 2), Written(P.Y, 2));
  }

  void LineRel(const TPointF& P) {
    const double dx = Written(P.X - RX, 4), dy = Written(P.Y - RY, 4);
    // As THtSVGWriter::LineRel, with the exact double that the reader's position follows.
    if (dy == 0) {
      W.Com(u'h').Add(dx, 4).AddChar(u' ');
    } else if (dx != 0) {
      W.Com(u'l').Add(dx, 4).AddChar(u' ').Add(dy, 4).AddChar(u' ');
    } else {
      W.Com(u'v').Add(dy, 4).AddChar(u' ');
    }
    // The reader's h and v keep the other coordinate as it stands.
    if (dy == 0) {
      RX = Coord(RX + dx);
    } else if (dx != 0) {
      RX = Coord(RX + dx);
      RY = Coord(RY + dy);
    } else {
      RY = Coord(RY + dy);
    }
  }

  void Close() {
    W.Z();
    SetReader(ReaderStart.X, ReaderStart.Y);
    End = FigStart;
  }

  void Curve(const THtPathRec& R, bool Joined) {
    const size_t N = R.Points.size() / 3 * 3;
    if (N == 0) return;
    if (Joined) {
      W.Com(u'c');
      for (size_t k = 0; k < N; ++k) {
        const TPointF& P = R.Points[k];
        const double dx = Written(P.X - RX, 3), dy = Written(P.Y - RY, 3);
        W.Add(dx, 3).AddChar(u' ').Add(dy, 3).AddChar(u',');
        if (k % 3 == 2) SetReader(Coord(RX + dx), Coord(RY + dy));
      }
      W.DeletefromEnd(1);
    } else {
      W.Com(u'C');
      for (size_t k = 0; k < N; ++k) {
        W.F(R.Points[k].X).AddChar(u' ');
        W.F(R.Points[k].Y).AddChar(k + 1 < N ? u',' : u' ');
      }
      SetReader(Written(R.Points[N - 1].X, 3), Written(R.Points[N - 1].Y, 3));
    }
    End = R.Points[N - 1];
  }

  static TPointF ArcPoint(const THtPathRec& R, double PolarDegrees) { return ArcRecPoint(R, PolarDegrees); }

  // An arc's start comes from Single centre, radii and angles: its error grows with the arc's size, and a gap
  // below that error is no gap.
  static bool NearArcStart(const THtPathRec& R, const TPointF& A, const TPointF& S) {
    const TPointF* P = R.Points.data();
    const double Slack = 1e-5 * (std::fabs(P[0].X) + std::fabs(P[0].Y) + std::fabs(P[1].X) + std::fabs(P[1].Y));
    return NearPt(A, S) || (std::fabs(A.X - S.X) <= Slack && std::fabs(A.Y - S.Y) <= Slack);
  }

  void ArcTo(const THtPathRec& R, double SweepDegrees, const TPointF& To) {
    // A half turn is read back the same whichever arc it names; deciding it with a margin keeps a sweep that
    // rounding puts a hair past 180 degrees from flipping the flag on every trip.
    W.Arc(R.Points[1].X / 2, R.Points[1].Y / 2, 0, std::fabs(SweepDegrees) > 180.001 ? 1 : 0,
          SweepDegrees >= 0 ? 1 : 0, To.X, To.Y);
    SetReader(Written(To.X, 4), Written(To.Y, 4));
    End = To;
  }

  void ArcRec(const THtPathRec& R, bool HasPrevious, THtPathRecKind Prev) {
    if (R.Points.size() < 3) return;
    const double Start = R.Points[2].X, Sweep = R.Points[2].Y;
    if (Sweep == 0 || !std::isfinite(Sweep) || !std::isfinite(Start)) return;
    const TPointF S = ArcPoint(R, Start);
    if (!HasPrevious || Prev == prEllipse) {
      Move(S);  // a reader stands nowhere in particular: the arc's figure starts at the arc
    } else if (!NearArcStart(R, End, S)) {
      if (Prev == prArc) LineAbs(S); else LineRel(S);
    }
    // An arc within a degree of a full turn is written as two halves: its end points would lie too close together
    // for a reader to find the centre again (and would coincide for a full turn).
    if (std::fabs(Sweep) >= 359) {
      const double Half = std::copysign(180.0, Sweep);
      ArcTo(R, Half, ArcPoint(R, Start + Half));
      ArcTo(R, Half, S);
    } else {
      ArcTo(R, Sweep, ArcPoint(R, Start + Sweep));
    }
  }

  void EllipseRec(const THtPathRec& R) {
    if (R.Points.size() < 2) return;
    const TPointF* P = R.Points.data();
    const Single w = P[1].X, h = P[1].Y;
    if (w == 0 || h == 0) return;
    const TPointF Right{P[0].X + w, P[0].Y + h / 2}, Left{P[0].X, P[0].Y + h / 2};
    Move(Right);
    W.Arc(w / 2, h / 2, 0, 0, 1, Left.X, Left.Y);
    W.Arc(w / 2, h / 2, 0, 0, 1, Right.X, Right.Y);
    SetReader(Written(Right.X, 4), Written(Right.Y, 4));
    End = Right;
  }

  const std::vector<THtPathRec>& Recs;
  THtSVGWriter& W;
  double RX = 0, RY = 0;  // where a reader of the text stands
  TPointF ReaderStart;    // where a reader's close returns to
  TPointF FigStart;       // the point of the last move record
  TPointF End;            // the end of the previous record
};

}  // namespace

String THtCustomPath::AsString() const {
  if (FRecs.empty()) return String();
  // Rounding to the written decimals can make a reader fold two lines into one, drop a line or a curve that came
  // out with no length, or derive an arc a little apart. The text that a reader's own path writes again is the one
  // that reads back to itself, so the text goes through a reader until it comes back unchanged (each trip only
  // merges or drops records, so this settles after a trip or two, a few more for chains of tiny steps).
  THtSVGWriter W(4096);
  TPathDataWriter(FRecs, W).Run();
  String Text = W.ToString();
  for (int Trip = 0; Trip < 16; ++Trip) {
    THtCustomPath Back;
    Back.Parse(Text);
    THtSVGWriter W2(4096);
    TPathDataWriter(Back.FRecs, W2).Run();
    String Again = W2.ToString();
    if (Again == Text) break;
    Text = std::move(Again);
  }
  return Text;
}

}  // namespace ht
