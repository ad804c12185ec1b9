// The document's layout steps after the box step: the preparation of the tree, the document's first run at the
// origin, the layout of the tree (lines and flexible boxes), the positioned elements, and the document's size from
// its rectangle and flow. A relayout without style or content changes (RecalcLayout) runs the same steps again
// without the box step.
#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/line_blocks.h"

namespace ht {

void THtDocument::RunLayoutSteps() {
  BeforeCalcLayout();
  if (THtLineBlock* b = FirstRun()) {
    b->Left = 0;
    b->Top = 0;
  }
  CalcLayout();
  Passes().FixedRects.clear();
  PositionOutOfFlow();
  UpdateDocumentSize();
  CalcRects();
}

void THtDocument::UpdateDocumentSize() {
  DocumentWidth = RoundPx(CalcWidth());
  DocumentHeight = RoundPx(CalcHeight());
  if (SelfFlow) {
    DocumentWidth = std::max(DocumentWidth, CeilPx(static_cast<Single>(SelfFlow->ContentWidth) + InnerDeltaX() +
                                                   OuterDeltaX()));
    DocumentHeight = std::max(DocumentHeight, CeilPx(SelfFlow->ContentHeight + InnerDeltaY() + OuterDeltaY()));
  }
  DocumentWidth = std::max(DocumentWidth, RoundPx(ContentWidth));
}

void THtDocument::RecalcLayout() {
  if (Calculating) return;
  Calculating = true;
  FInLayout = true;
  struct TClear {
    THtDocument* D;
    ~TClear() {
      D->Calculating = false;
      D->FInLayout = false;
    }
  } Clear{this};
  ClientWidth = RoundPx(FViewPortF.Right - FViewPortF.Left);
  ScaledClientWidth = ClientWidth;
  OuterRect = TRectF{0, 0, static_cast<Single>(ClientWidth), static_cast<Single>(ClientHeight)};
  CalcRects();
  RunLayoutSteps();
  ApplyBodySize();
}



}  // namespace ht
