// The state one element shares while it paints its own flow, layer by layer: the merged text painter works on it
// and moves its current block. Internal to the paint walk (element_paint.cpp, merged_runs.cpp, text_paint.cpp).
#pragma once

#include "canvas/text_runs.h"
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

// Paints the current text block together with the following blocks of its line that can share one string, and
// leaves the state's block on the last block it painted.
void DrawTextRuns(TFlowPaint& P);

// An opacity within the default tolerance of 0 paints nothing.
inline Boolean OpacityIsZero(Single O) { return O <= 0.0001f && O >= -0.0001f; }

}  // namespace ht
