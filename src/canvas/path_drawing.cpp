// Drawing a point-list path onto a canvas: the canvas's own line, arc and ellipse operations, record by record.
#include "canvas/canvas.h"
#include "canvas/path.h"

namespace ht {

// Walks the records in order and carries the current point from one to the next, since a line
// record stores only its end; arcs and ellipses leave the point where their outline ends.
void THtCustomPath::DrawPath(THtCanvas& Canvas, THtPen* Pen) const {
  TPointF Current;
  for (const THtPathRec& R : FRecs) {
    switch (R.Kind) {
      case prMoveTo:
        Current = R.Point;
        break;
      case prLineTo:
        Canvas.DrawLine(Pen, Current.X, Current.Y, R.Point.X, R.Point.Y);
        Current = R.Point;
        break;
      case prArc:
        if (R.Points.size() >= 3) {
          const TPointF *P = R.Points.data();
          Canvas.DrawArc(Pen, P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y);
          // The end lies at start angle plus sweep: 30 and 90 give 120.
          Current = ArcRecPoint(R, static_cast<double>(P[2].X) + P[2].Y);
        }
        break;
      case prEllipse:
        if (R.Points.size() >= 2) {
          const TPointF *P = R.Points.data();
          Canvas.DrawEllipse(Pen, P[0].X, P[0].Y, P[1].X, P[1].Y);
          // Box corner (10, 20) with size (40, 30) leaves the point at (50, 35), the middle of the
          // right edge.
          Current = TPointF{P[0].X + P[1].X, P[0].Y + P[1].Y / 2};
        }
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        if (!R.Points.empty()) Current = R.Points.back();
        break;
      default:
        break;
    }
  }
}

}  // namespace ht
