// The native path of the graphics layer, with the figure model the GDI+ back-end was written for: a list of
// points, each with a type (figure start, line end, Bézier point) and a close flag on the last point of a closed
// figure. Arcs and ellipses become cubic Béziers when they are added; a figure stays open until it is closed or a
// new one is started, and lines and curves added to an open figure connect to its last point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

enum TGfxFillMode { gfmAlternate, gfmWinding };

enum : uint8_t {
  gptStart = 0,
  gptLine = 1,
  gptBezier = 3,
  gptTypeMask = 0x07,
  gptCloseSubpath = 0x80,
};

class TGfxPath {
 public:
  explicit TGfxPath(TGfxFillMode AFillMode = gfmAlternate);
  TGfxPath(const TGfxPath& Other);
  TGfxPath& operator=(const TGfxPath& Other);
  TGfxPath(TGfxPath&&) noexcept;
  TGfxPath& operator=(TGfxPath&&) noexcept;
  ~TGfxPath();

  TGfxFillMode FillMode() const { return FFillMode; }
  void SetFillMode(TGfxFillMode Value);

  void Reset();
  // The next point added begins a new figure; the current one stays open.
  void StartFigure();
  // Closes the current figure (its last point gets the close flag); the next point begins a new figure.
  void CloseFigure();
  void CloseAllFigures();

  // A line; its first point connects to an open figure (and is dropped when it is that figure's last point).
  void AddLine(float x1, float y1, float x2, float y2);
  // A start point followed by (control, control, end) triples; the start connects like a line's first point.
  // A count that is not 1 + 3k ignores the points beyond the last whole triple.
  void AddBeziers(const TGfxPointF* Points, size_t Count);
  // The arc of the ellipse in the box (x, y, w, h) from StartAngle through SweepAngle, both polar (the direction
  // from the centre to the point, degrees clockwise); sweeps beyond a full turn draw one full turn.
  void AddArc(float x, float y, float w, float h, float StartAngle, float SweepAngle);
  // A closed figure of its own, clockwise from the top-left corner.
  void AddRectangle(const TGfxRectF& R);
  // A closed figure of its own: four Bézier quarters clockwise from the right end of the horizontal axis.
  void AddEllipse(float x, float y, float w, float h);
  // Appends the figures of Path; with Connect, its first figure continues an open figure of this path.
  void AddPath(const TGfxPath& Path, bool Connect);
  // Glyph outlines and other finished figures arrive this way: the points and types as they are.
  void AddRaw(const TGfxPointF* Points, const uint8_t* Types, size_t Count);

  void Transform(const TGfxMatrix& M);
  // The box of every point (control points included), through M when given; empty (0, 0, 0, 0) for no point.
  TGfxRectF GetBounds(const TGfxMatrix* M = nullptr) const;
  bool GetLastPoint(TGfxPointF& P) const;
  size_t PointCount() const { return FPoints.size(); }
  const std::vector<TGfxPointF>& Points() const { return FPoints; }
  const std::vector<uint8_t>& Types() const { return FTypes; }
  bool HasOpenFigure() const { return !FNewFigure && !FPoints.empty(); }

  // Whether (x, y) lies inside the filled area, by the fill mode. The flattened outline behind the test is made on
  // the first call after a change and kept until the next change, so the answer always follows the path.
  bool IsVisible(float x, float y) const;

 private:
  struct TFlat;
  void AddPoint(TGfxPointF P, uint8_t Type);
  void ConnectTo(TGfxPointF P);  // the first point of something added: a figure start or a connecting line
  void Changed();
  const TFlat& Flattened() const;

  std::vector<TGfxPointF> FPoints;
  std::vector<uint8_t> FTypes;
  TGfxFillMode FFillMode;
  bool FNewFigure = true;
  mutable std::unique_ptr<TFlat> FFlat;
};

// The start point and (control, control, end) triples of an elliptic arc, angles polar in degrees; segments of at
// most 90 degrees. Nothing for sizes or angles that are not finite.
void ArcToBeziers(float x, float y, float w, float h, float StartAngle, float SweepAngle,
                  std::vector<TGfxPointF>& Out);

}  // namespace ht::gfx
