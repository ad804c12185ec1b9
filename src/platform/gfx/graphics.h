// TGfxGraphics: a drawing context over a TGfxDrawTarget with the semantics of the interface the GDI+ back-end was
// written for, carried out by cairo.
//
// - State: a world transform (SetTransform replaces it), a clip, smoothing, compositing, interpolation and pixel
//   offset modes; Save answers a token and Restore(token) goes back to that state, dropping later ones.
// - Clip: always inside the target's clip region at the time the graphics object was made; SetClip replaces the
//   graphics clip within that region, IntersectClip narrows it. Clips are taken through the transform of the
//   moment they are set.
// - Pixel offset: gpoNone (the default of that interface) puts pixel centres on integer coordinates, so vector
//   geometry (lines, shapes, paths, clips) lands half a pixel up and left of where cairo would put it: a 1-pixel
//   line at y = 5 covers exactly row 5, and a rectangle from -0.5 to 9.5 covers columns 0 to 9. gpoHalf puts
//   pixel edges on integers. Pictures and glyphs are placed the same in both modes.
// - Pens: dash styles and offsets in units of the width, inset alignment for closed figures, separate start and
//   end caps on open figures, width 0 for one device pixel. Brushes: see gfx_objects.h.
//
// Calls that cairo would refuse (a transform without inverse, coordinates that are not finite) draw nothing and
// leave the context usable for the calls after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/gfx_objects.h"
#include "platform/gfx/gfx_path.h"
#include "platform/gfx/gfx_types.h"

namespace ht::gfx {

class TGfxDrawTarget;
class TGfxSurface;
class TGfxFace;
using TGfxFaceRef = std::shared_ptr<const TGfxFace>;

enum TGfxSmoothingMode { gsmNone, gsmAntiAlias };
enum TGfxCompositingMode { gcmSourceOver, gcmSourceCopy };
// The numbers of the interface: default, low quality, high quality, bilinear, bicubic, nearest neighbour, high
// quality bilinear, high quality bicubic.
enum TGfxInterpolationMode {
  gimDefault = 0,
  gimLowQuality = 1,
  gimHighQuality = 2,
  gimBilinear = 3,
  gimBicubic = 4,
  gimNearestNeighbor = 5,
  gimHighQualityBilinear = 6,
  gimHighQualityBicubic = 7,
};
enum TGfxPixelOffsetMode { gpoNone, gpoHalf };

// Glyphs at explicit baseline positions (user space). FaceIndex picks each glyph's face from Faces (all Faces[0]
// when null); glyph 0xFFFF is a placeholder that draws nothing.
struct TGfxGlyphRun {
  const uint16_t* Glyphs = nullptr;
  const TGfxPointF* Positions = nullptr;
  size_t Count = 0;
  const uint16_t* FaceIndex = nullptr;
  const TGfxFaceRef* Faces = nullptr;
  size_t FaceCount = 0;
  float EmSize = 0;  // pixels per em in user space
};

class TGfxGraphics {
 public:
  // Draws on the target's surface inside its present clip region. The target and its surface must outlive this
  // object; later changes of the target's clip are not seen.
  explicit TGfxGraphics(TGfxDrawTarget& Target);
  ~TGfxGraphics();
  TGfxGraphics(const TGfxGraphics&) = delete;
  TGfxGraphics& operator=(const TGfxGraphics&) = delete;

  // State.
  void SetTransform(const TGfxMatrix& M);
  const TGfxMatrix& Transform() const;
  uint32_t Save();
  // Goes back to the state Save answered that token for; an unknown token changes nothing.
  void Restore(uint32_t Token);
  void SetSmoothingMode(TGfxSmoothingMode Mode);
  TGfxSmoothingMode SmoothingMode() const;
  void SetCompositingMode(TGfxCompositingMode Mode);
  TGfxCompositingMode CompositingMode() const;
  void SetInterpolationMode(TGfxInterpolationMode Mode);
  TGfxInterpolationMode InterpolationMode() const;
  void SetPixelOffsetMode(TGfxPixelOffsetMode Mode);
  TGfxPixelOffsetMode PixelOffsetMode() const;

  // Clip.
  void SetClip(const TGfxRectF& R);  // replaces the graphics clip
  void SetClip(const TGfxPath& Path);
  void IntersectClip(const TGfxRectF& R);
  void IntersectClip(const TGfxPath& Path);
  void ResetClip();  // back to the target's region
  // The clip's bounds in device pixels (the target's region included); empty when nothing can be drawn.
  TGfxRect DeviceClipBounds() const;

  // Drawing.
  // Fills the whole clip with the colour, replacing the pixels, whatever the transform.
  void Clear(TGfxColor Color);
  void DrawLine(const TGfxPen& Pen, float x1, float y1, float x2, float y2);
  void DrawRectangle(const TGfxPen& Pen, float x, float y, float w, float h);
  void FillRectangle(const TGfxBrush& Brush, float x, float y, float w, float h);
  void DrawEllipse(const TGfxPen& Pen, float x, float y, float w, float h);
  void FillEllipse(const TGfxBrush& Brush, float x, float y, float w, float h);
  // Angles polar, degrees clockwise, as TGfxPath::AddArc.
  void DrawArc(const TGfxPen& Pen, float x, float y, float w, float h, float StartAngle, float SweepAngle);
  void DrawPath(const TGfxPen& Pen, const TGfxPath& Path);
  void FillPath(const TGfxBrush& Brush, const TGfxPath& Path);
  // SrcRect (pixels of Image) into DestRect (user space), scaled with the interpolation mode. With a colour matrix
  // each pixel's straight colour goes through it; Opacity then scales alpha.
  void DrawImage(const TGfxSurface& Image, const TGfxRectF& DestRect, const TGfxRectF& SrcRect, float Opacity = 1,
                 const TGfxColorMatrix* ColorMatrix = nullptr);
  void DrawGlyphs(const TGfxGlyphRun& Run, const TGfxBrush& Brush);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Appends the outlines of the glyphs, as DrawGlyphs would fill them, to Path: one closed figure per contour.
void AddGlyphOutlines(TGfxPath& Path, const TGfxGlyphRun& Run);

// The pixels of Image with every straight colour put through M (channels clamped to 0..1), premultiplied again.
TGfxSurface ApplyColorMatrix(const TGfxSurface& Image, const TGfxColorMatrix& M);

}  // namespace ht::gfx
