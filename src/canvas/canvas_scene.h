// The scene of one paint: the target, the viewport, the update rectangles and the scale a canvas draws a pass
// with. Apart from canvas.h, so that a document can hold the last scene without the whole drawing contract.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/geometry.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

// ---- The scene of one paint -------------------------------------------------------------------------------------

using TRectArray = std::vector<TRect>;

// One drawing pass. A default record is what Init gives for an empty viewport and no target.
//
// The update rectangles are shared between copies of a scene (the canvas's copy from BeginScene and the caller's
// record see the same rectangles, so the canvas widening them for a scroll is seen through both); adding a
// rectangle to a scene whose array is shared gives that scene its own array first.
struct THtCanvasScene {
  TObject* Canvas = nullptr;  // the target: a platform drawing object or an off-screen bitmap
  uintptr_t Window = 0;       // window handle of the target, 0 for none
  TRect ViewPort;             // visible area in device pixels
  TRect ClipRect;             // area to repaint: the union of the update rectangles when there are any
  std::shared_ptr<TRectArray> UpdateRects;  // null or empty: the whole ClipRect needs repainting
  Single OffsetX = 0, OffsetY = 0;          // document offset added before scaling
  Single Scale = 1;                         // device pixels per document pixel
  Single ScrollX = 0, ScrollY = 0;          // distance scrolled since the previous scene, device pixels
  TObject* Bitmap = nullptr;                // a back buffer the back-end may reuse between scenes
  Boolean EditorMode = false;

  void Init(const TRect& AViewPort, TObject* ACanvas);
  // How far a back buffer's pixels move for the scroll, device pixels (the negated, rounded scroll), held to
  // +-INT32_MAX so that a scroll beyond any window (even infinite) never overflows what is added to it.
  Int64 ScrollDeltaX() const;
  Int64 ScrollDeltaY() const;
  // Adds R (unclipped) unless it is empty, meets the viewport in no positive area (edges that only touch do not
  // meet) or lies inside a listed rectangle; widens ClipRect to include it.
  void AddUpdateRect(const TRect& R);
  // Moves every update rectangle's sides out by the amounts given, no further than the viewport.
  void ExpandUpdateRects(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
  // Prepares scrolling a 32-bit back buffer of Width by Height pixels by dx, dy (Stride: signed bytes per row,
  // negative for bottom-up memory): moves the source or destination pixel pointer to the first pixel of the move
  // (a null pointer stays null), widens the update rectangles on the side of the move and adds the uncovered strips.
  // dx and dy are held to the buffer's size first, so the pointers never leave it.
  void AddScrollUpdateRects(Integer dx, Integer dy, Integer Width, Integer Height, Integer Stride, Byte*& psrc,
                            Byte*& pdest);

  // The update rectangles (empty when there are none).
  const TRectArray& Rects() const;
  Integer UpdateRectCount() const { return UpdateRects ? static_cast<Integer>(UpdateRects->size()) : 0; }
};

}  // namespace ht
