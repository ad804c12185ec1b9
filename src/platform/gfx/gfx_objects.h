// Pens, brushes and the colour matrix of the graphics layer: plain values that describe how TGfxGraphics strokes
// and fills, with the semantics of the drawing interface the GDI+ back-end was written for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

class TGfxSurface;

enum TGfxDashStyle { gdsSolid, gdsDash, gdsDot, gdsDashDot, gdsDashDotDot, gdsCustom };
enum TGfxLineJoin { gljMiter, gljBevel, gljRound, gljMiterClipped };
// The numbers of the interface: flat, square, round, triangle; the anchor caps are centred on the end point.
enum TGfxLineCap {
  glcFlat = 0,
  glcSquare = 1,
  glcRound = 2,
  glcTriangle = 3,
  glcNoAnchor = 0x10,
  glcSquareAnchor = 0x11,
  glcRoundAnchor = 0x12,
  glcDiamondAnchor = 0x13,
  glcArrowAnchor = 0x14,
};
enum TGfxPenAlignment { gpaCenter, gpaInset };

struct TGfxPen {
  TGfxColor Color = 0xFF000000;
  // In user units (it scales with the transform); 0 draws lines one device pixel wide.
  float Width = 1;
  TGfxDashStyle DashStyle = gdsSolid;
  // Dash lengths of gdsCustom, and the dash offset, in units of the pen width. A custom style without lengths
  // draws nothing.
  std::vector<float> DashPattern;
  float DashOffset = 0;
  TGfxLineJoin LineJoin = gljMiter;
  TGfxLineCap StartCap = glcFlat;
  TGfxLineCap EndCap = glcFlat;
  TGfxLineCap DashCap = glcFlat;
  float MiterLimit = 10;
  // gpaInset keeps the stroke inside closed figures.
  TGfxPenAlignment Alignment = gpaCenter;
};

enum TGfxBrushKind { gbkSolid, gbkLinearGradient, gbkPathGradient, gbkTexture };

// One colour stop: Position from 0 to 1.
struct TGfxColorStop {
  float Position = 0;
  TGfxColor Color = 0;
};

struct TGfxBrush {
  TGfxBrushKind Kind = gbkSolid;
  TGfxColor Color = 0xFF000000;  // solid

  // Linear gradient over Rect at Angle (degrees clockwise from the x axis): the lines of equal colour are
  // perpendicular to that direction and the end colours sit on the two corners of Rect furthest apart along it.
  // Beyond the ends the end colours continue.
  TGfxRectF Rect;
  float Angle = 0;
  // Path gradient on the ellipse in Rect, mapped through Transform: positions count from the rim (0) to the centre
  // point (1), which lies at Center (mapped through Transform as well). Outside the ellipse nothing is painted.
  TGfxMatrix Transform;
  TGfxPointF Center;
  // Linear: from the start (0) to the end (1). Path gradient: as told above. Ascending positions.
  std::vector<TGfxColorStop> Stops;

  // Linear gradient along a line instead (HasLine): from LineStart (0) to LineEnd (1) in the brush's own space,
  // mapped through Transform; the lines of equal colour are perpendicular to it there.
  bool HasLine = false;
  TGfxPointF LineStart, LineEnd;

  // Texture: the picture at its own pixel size, repeated in both directions (only once without Repeat), its origin
  // moved by Transform, each pixel taken at Opacity. The surface must outlive every fill with the brush.
  const TGfxSurface* Texture = nullptr;
  float Opacity = 1;
  bool Repeat = true;

  static TGfxBrush Solid(TGfxColor c) {
    TGfxBrush b;
    b.Color = c;
    return b;
  }
  static TGfxBrush LinearGradient(const TGfxRectF& R, float AAngle, std::vector<TGfxColorStop> AStops);
  static TGfxBrush PathGradientEllipse(const TGfxRectF& R, const TGfxMatrix& ATransform, TGfxPointF ACenter,
                                       std::vector<TGfxColorStop> AStops);
  static TGfxBrush TextureBrush(const TGfxSurface* ATexture, const TGfxMatrix& ATransform, float AOpacity);
};

// 5 x 5, row-major, row vectors: [r g b a 1] * M gives the new colour (channels from 0 to 1, not premultiplied).
using TGfxColorMatrix = std::array<float, 25>;
TGfxColorMatrix IdentityColorMatrix();

}  // namespace ht::gfx
