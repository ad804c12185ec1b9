// The state one element shares while it paints its own flow, layer by layer: the merged text painter works on it
// and moves its current block, and the helpers every painter of the walk uses. Internal to the paint walk
// (element_paint.cpp, merged_runs.cpp, text_paint.cpp, the table painter, the document's pass).
#pragma once

#include <exception>

#include "canvas/canvas.h"
#include "canvas/text_runs.h"
#include "document/document.h"
#include "layout/element.h"

namespace ht {

class THtCanvas;

struct TFlowPaint {
  TElement* E = nullptr;           // the element whose own flow is painted
  TFlow* Flow = nullptr;           // its own flow, with the paint origin in CurX, CurY
  THtDrawInfo DI;                  // the copy with the content offset added; ZIndex is the pass's layer
  THtLineBlock* Block = nullptr;   // the block the pass has reached
  THtCanvas* Surface = nullptr;
  Boolean TextLayouts = false;     // the canvas class makes text objects
  THtTextRunFlags MergeMask;       // {trfText}, or with trfSpace and trfBlank for justified text
};

// Whether the text of an element with style S is overlined: by its own style or an inline ancestor's up to its block
// (a line over text is a decoration, not a font style, so the font never draws it).
bool Overlined(const TBaseElementStyle* S);

// The line over a text block R (its top at the font's ascent), as thick as the underline the canvases draw, in the
// decoration colour.
void DrawOverline(THtCanvas& Surface, const TRectF& R, const THtFont* Font, const THtTextStyle& TextStyle);

// Paints the current text block together with the following blocks of its line that can share one string, and
// leaves the state's block on the last block it painted.
void DrawTextRuns(TFlowPaint& P);

// A surface state saved for the length of a scope.
class TSavedState {
 public:
  explicit TSavedState(THtCanvas* C) : FCanvas(C) {
    if (FCanvas) FCanvas->SaveState();
  }
  ~TSavedState() {
    if (FCanvas) FCanvas->RestoreState();
  }
  TSavedState(const TSavedState&) = delete;
  TSavedState& operator=(const TSavedState&) = delete;

 private:
  THtCanvas* FCanvas;
};

// Runs one box's or one text run's paint. What it raises ends that paint only: the scopes it opened restore the
// surface as they unwind, and the pass goes on with the next box, so that one failing element of a message (a
// picture that cannot be drawn, a font that cannot be made) costs that element and never the frame.
template <class TPaint>
void PaintContained(TPaint&& Paint) {
  try {
    Paint();
  } catch (const std::exception&) {
  }
}

// The least span of layers (greatest less least) a box's subtree must cover before the layer passes that only pass
// through the box draw from a record of what lies below it instead of walking down through it (16 by default: a
// shallow box is walked faster than recorded); a negative span makes no records. Painting the same document at 0
// and at -1 shows that both walks paint alike.
Integer& LayerWalkMinSpan();
// How many such records this thread has made.
Integer LayerWalksMade();

inline THtCanvas* SurfaceOf(const TElement* E) { return E->Document ? E->Document->Surface.get() : nullptr; }

inline Boolean IsPaged(const TElement* E) { return E->Document && E->Document->Paged; }

// An opacity within the default tolerance of 0 paints nothing.
inline Boolean OpacityIsZero(Single O) { return O <= 0.0001f && O >= -0.0001f; }

}  // namespace ht
