// TGfxDC: a device context with the rules of the plain drawing interface the GDI back-end was written for, carried
// out by cairo with anti-aliasing off. Geometry is integer: a logical point goes through the world transform and is
// rounded (halves away from zero) to a device pixel, and device pixel x is the square from x to x + 1.
//
// - Pixel rules: FillRect and region rectangles leave out their right and bottom edges; a cosmetic line (solid,
//   at most one pixel wide) lights the pixels a Bresenham walk visits and leaves out the last one; shapes (Rectangle,
//   Ellipse, RoundRect, arcs) lie in their box, which GM_COMPATIBLE shrinks by one pixel at the right and bottom
//   and GM_ADVANCED keeps whole; the outline is drawn through pixel centres and the inside filled where pixel
//   centres fall inside the outline, so a shape drawn with the null pen is one pixel narrower and lower than with a
//   pen, and a rectangle path filled in the advanced mode covers exactly its box. Wider pens are stroked by cairo on
//   pixel centres.
// - State: SaveDC answers a level (0 when it failed) and RestoreDC(level) goes back to the clip, the transform, the
//   selected objects and the current position of that moment; a negative level counts back from the last save.
// - Clip: device pixels, a union of rectangles. The first clip is the target's region at construction;
//   SelectClipRgn replaces it (also that first one), IntersectClipRect (logical) and ExtSelectClipRgn /
//   SelectClipPath with RGN_AND narrow it.
// - Paths: between BeginPath and EndPath the drawing calls add figures to the path instead of drawing; points are
//   device pixels with the types PT_MOVETO, PT_LINETO and PT_BEZIERTO (arcs and ellipses become Béziers), and the
//   close flag on the last point of a closed figure.
// - Colours are 0xAARRGGBB with the alpha ignored: what is drawn is opaque, except AlphaBlend.
// - A DC made without a target (a memory DC) keeps state and paths; its drawing calls draw nothing.
// - Geometry cairo would refuse (device coordinates beyond 2^22 or not numbers) adds and draws nothing, the call
//   still succeeding; rectangles are pulled in to that range instead. A transform without inverse is refused (the
//   call fails) and the old one stays.
//
// A trace, when set, receives one line per call: the call's name and its integer arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

class TGfxDrawTarget;
class TGfxSurface;
class TGfxFace;

// Point types of a path, with the interface's values.
inline constexpr uint8_t PT_CLOSEFIGURE = 1;
inline constexpr uint8_t PT_LINETO = 2;
inline constexpr uint8_t PT_BEZIERTO = 4;
inline constexpr uint8_t PT_MOVETO = 6;

inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
inline constexpr int MWT_IDENTITY = 1;
inline constexpr int MWT_LEFTMULTIPLY = 2;
inline constexpr int MWT_RIGHTMULTIPLY = 3;
inline constexpr int AD_COUNTERCLOCKWISE = 1;
inline constexpr int AD_CLOCKWISE = 2;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_COPY = 5;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
// Region results.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// GetDeviceCaps indexes and the blending bits.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SHADEBLENDCAPS = 120;
inline constexpr int SB_CONST_ALPHA = 1;
inline constexpr int SB_PIXEL_ALPHA = 2;
inline constexpr int SB_GRAD_RECT = 0x10;

struct TGdiPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TGdiPoint&) const = default;
};

// A set of device pixels: a union of rectangles.
class TGfxRegion {
 public:
  TGfxRegion();  // empty
  explicit TGfxRegion(const TGfxRect& R);
  explicit TGfxRegion(const std::vector<TGfxRect>& Rects);
  TGfxRegion(const TGfxRegion& Other);
  TGfxRegion& operator=(const TGfxRegion& Other);
  TGfxRegion(TGfxRegion&& Other) noexcept;
  TGfxRegion& operator=(TGfxRegion&& Other) noexcept;
  ~TGfxRegion();

  // RGN_AND, RGN_OR or RGN_COPY of Other into this region; answers the region kind (RGN_ERROR for another mode).
  int Combine(const TGfxRegion& Other, int Mode);
  bool Contains(int32_t X, int32_t Y) const;
  bool IsEmpty() const;
  TGfxRect Bounds() const;
  std::vector<TGfxRect> Rects() const;
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int Kind() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

enum TGdiPenStyle { gpsSolid, gpsDash, gpsDot, gpsDashDot, gpsDashDotDot, gpsNull };
enum TGdiEndCap { gecRound, gecSquare, gecFlat };
enum TGdiJoin { gjRound, gjBevel, gjMiter };

// A geometric pen as ExtCreatePen makes one: the width in logical units (it scales with the transform; 0 draws
// one device pixel), the caps, joins and dash style; dashes are in units of the width.
struct TGdiPen {
  TGfxColor Color = 0;
  int32_t Width = 1;
  TGdiPenStyle Style = gpsSolid;
  TGdiEndCap Cap = gecRound;
  TGdiJoin Join = gjRound;
};

// One vertex of a rectangle gradient: position and 16-bit channels (the 8-bit value times 256).
struct TGdiVertex {
  int32_t X = 0, Y = 0;
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};

// The metrics a 1000-pixel em gives, as the interface derives them from a face's tables.
struct TGdiTextMetrics {
  int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  bool FixedPitch = false;
};

// tmAscent = OS/2 winAscent, tmDescent = winDescent (hhea's when the face has no OS/2 table), tmHeight their sum,
// tmExternalLeading = max(0, hhea lineGap - ((winAscent + winDescent) - (ascender - descender))), each scaled from
// font units to Em pixels and rounded; FixedPitch from the post table. False for a face without units.
bool GdiTextMetricsOf(const TGfxFace& Face, int32_t Em, TGdiTextMetrics& Out);
// The width of the text at Em pixels: each character's nominal advance rounded to whole pixels, summed.
int64_t GdiTextExtent(const TGfxFace& Face, int32_t Em, const std::u16string& Text);

class TGfxDC {
 public:
  // Draws on the target's surface (a target without one draws nothing); the first clip is the target's region.
  explicit TGfxDC(TGfxDrawTarget& Target);
  // A memory DC without pixels: paths, state and regions only.
  TGfxDC();
  ~TGfxDC();
  TGfxDC(const TGfxDC&) = delete;
  TGfxDC& operator=(const TGfxDC&) = delete;

  TGfxDrawTarget* Target() const;
  // Lines go to Trace (null: none). The vector must outlive the DC or the next call.
  void SetTrace(std::vector<std::string>* Trace);
  // A line for a call drawn by the caller on the same target (text runs): the name and the arguments.
  void TraceCall(const char* Name, std::initializer_list<int64_t> Args);

  // ---- Modes and transform
  int SetGraphicsMode(int Mode);  // answers the old mode, 0 for an unknown one
  int GetGraphicsMode() const;
  // Only in GM_ADVANCED; false for a transform cairo could not use.
  bool SetWorldTransform(const TGfxMatrix& M);
  // MWT_IDENTITY ignores M; MWT_LEFTMULTIPLY puts M in front (M first, then the old transform).
  bool ModifyWorldTransform(const TGfxMatrix& M, int Mode);
  TGfxMatrix GetWorldTransform() const;
  int SetArcDirection(int Direction);
  int GetArcDirection() const;
  int SetPolyFillMode(int Mode);
  int GetDeviceCaps(int Index) const;

  // ---- State
  int SaveDC();
  bool RestoreDC(int Level);

  // ---- Clip (answers are region kinds; RGN_ERROR on failure)
  int IntersectClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // Null: no clip at all. Device pixels.
  int SelectClipRgn(const TGfxRegion* Rgn);
  int ExtSelectClipRgn(const TGfxRegion* Rgn, int Mode);
  // Ends nothing: takes the path of the last BeginPath/EndPath and drops it. False without an ended path.
  bool SelectClipPath(int Mode);
  // No value when nothing is clipped.
  std::optional<TGfxRegion> GetClipRgn() const;
  bool PtVisible(int32_t X, int32_t Y) const;

  // ---- Objects
  void SelectDCPen();     // the stock DC pen: cosmetic, solid, one pixel, the DC pen colour
  void SelectNullPen();
  void SelectPen(const TGdiPen& Pen);  // ExtCreatePen's pen
  void SelectDCBrush();
  void SelectNullBrush();
  // A pattern brush of the picture, repeated from the device origin moved by (OrgX, OrgY). The surface must outlive
  // its selection.
  void SelectPatternBrush(const TGfxSurface* Pattern, int32_t OrgX = 0, int32_t OrgY = 0);
  TGfxColor SetDCPenColor(TGfxColor Color);
  TGfxColor SetDCBrushColor(TGfxColor Color);

  // ---- Lines and shapes (in a path bracket they add to the path)
  bool MoveToEx(int32_t X, int32_t Y, TGdiPoint* Old = nullptr);
  bool LineTo(int32_t X, int32_t Y);
  TGdiPoint GetCurrentPosition() const;
  bool Polyline(const std::vector<TGdiPoint>& Points);
  bool PolyBezierTo(const std::vector<TGdiPoint>& Points);  // three points per segment
  // Types as GetPath answers them; false (nothing drawn) for a list that is not well formed.
  bool PolyDraw(const std::vector<TGdiPoint>& Points, const std::vector<uint8_t>& Types);
  bool Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  bool Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  bool RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width, int32_t Height);
  // The arc of the ellipse in the box from the radial through (XStart, YStart) to the one through (XEnd, YEnd), in
  // the arc direction. ArcTo draws a line from the current position to the arc's start and moves to its end.
  bool Arc(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t XStart, int32_t YStart, int32_t XEnd,
           int32_t YEnd);
  bool ArcTo(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t XStart, int32_t YStart, int32_t XEnd,
             int32_t YEnd);
  // A line from the current position to the arc's start, then the arc of the circle; angles in degrees,
  // counter-clockwise on screen for positive values whatever the arc direction.
  bool AngleArc(int32_t X, int32_t Y, uint32_t Radius, float StartAngle, float SweepAngle);
  bool CloseFigure();

  // ---- Fills and pictures (device pixels after the transform; never in a path)
  // With the selected pattern brush when one is selected, else the DC brush colour.
  bool FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // A rectangle gradient between two vertices, horizontal or vertical.
  bool GradientFillRect(const TGdiVertex& V0, const TGdiVertex& V1, bool Vertical);
  // Source-over of SrcRect of Src into the destination box, scaled; each pixel at ConstantAlpha / 255, the source
  // counted opaque without PerPixelAlpha. False for empty boxes or a source rectangle outside Src.
  bool AlphaBlend(int32_t X, int32_t Y, int32_t W, int32_t H, const TGfxSurface& Src, const TGfxRect& SrcRect,
                  uint8_t ConstantAlpha, bool PerPixelAlpha);
  // Copies pixels (SRCCOPY); Src may be the DC's own surface.
  bool BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TGfxSurface& Src, int32_t SrcX, int32_t SrcY);
  // Scales SrcRect of Src into the box, averaging (HALFTONE), pixels replaced.
  bool StretchBlt(int32_t X, int32_t Y, int32_t W, int32_t H, const TGfxSurface& Src, const TGfxRect& SrcRect);

  // ---- Paths
  bool BeginPath();  // drops a path open or ended before
  bool EndPath();
  bool AbortPath();
  bool InPath() const;
  // The ended path's points and types; false without an ended path.
  bool GetPath(std::vector<TGdiPoint>& Points, std::vector<uint8_t>& Types) const;
  // Fill, stroke or both with the selected objects; the path is dropped.
  bool FillPath();
  bool StrokePath();
  bool StrokeAndFillPath();
  // The region the ended path fills (poly-fill mode of the DC); the path is dropped. No value without one.
  std::optional<TGfxRegion> PathToRegion();
  // The same, only the pixels within Limit (a hit test asks for one pixel and pays for that row alone).
  std::optional<TGfxRegion> PathToRegion(const TGfxRect& Limit);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// The region a list of points fills (device pixels whose centres lie inside), by the even-odd or winding rule.
TGfxRegion PolygonRegion(const std::vector<TGdiPoint>& Points, const std::vector<uint8_t>& Types, bool Winding);

}  // namespace ht::gfx
