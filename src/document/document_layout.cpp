// The document's layout pass: styles when due, the root flow, the document's rectangle from the client size, then,
// under the layout lock, the box step over the tree. The steps after the box step (preparation, line layout,
// positioned elements, the document's size) follow the box step in CalcSize.
#include <algorithm>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

// Calculating and FInLayout for the duration of a pass, cleared also when a step raises.
class TLayoutPassMark {
 public:
  explicit TLayoutPassMark(THtDocument& D) : FDocument(D) {
    D.Calculating = true;
    D.FInLayout = true;
  }
  ~TLayoutPassMark() {
    FDocument.Calculating = false;
    FDocument.FInLayout = false;
  }
  TLayoutPassMark(const TLayoutPassMark&) = delete;
  TLayoutPassMark& operator=(const TLayoutPassMark&) = delete;

 private:
  THtDocument& FDocument;
};

}  // namespace

void THtDocument::CalcSize(Integer AWidth, Integer AHeight) { CalcSizeSteps(AWidth, AHeight, true); }

void THtDocument::CalcSizeToBoxStep(Integer AWidth, Integer AHeight) { CalcSizeSteps(AWidth, AHeight, false); }

void THtDocument::CalcSizeSteps(Integer AWidth, Integer AHeight, Boolean WholePass) {
  if (Calculating) return;
  TLayoutPassMark mark(*this);
  RunStylePassWhenDue();
  ResetRootFlow();
  ContentWidth = 0;
  ContentHeight = 0;
  // Held from here to the end of the pass.
  TCriticalSectionGuard lock(FLayoutLock);
  SetRectFromClientSize(AWidth, AHeight);
  CalcRects();
  Container = this;
  RunBoxStep();
  if (WholePass) RunLayoutSteps();
}

void THtDocument::RunStylePassWhenDue() {
  if (!Changed && StyleCalculated()) return;
  RecalcStyles();
  Changed = false;
}

void THtDocument::ResetRootFlow() {
  if (FRootFlow)
    FRootFlow->Reset();
  else
    FRootFlow = std::make_unique<TFlow>(this);
}

void THtDocument::SetRectFromClientSize(Integer AWidth, Integer AHeight) {
  // A negative size from a host is an empty client area.
  ClientWidth = std::max(0, AWidth);
  ClientHeight = std::max(0, AHeight);
  ScaledClientWidth = ClientWidth;
  ScaledClientHeight = ClientHeight;
  if (!Paged) {
    PageWidthPixels = static_cast<Single>(ClientWidth);
    PageHeightPixels = static_cast<Single>(ClientHeight);
  }
  FViewPortF = TRectF{0, 0, static_cast<Single>(ClientWidth), static_cast<Single>(ClientHeight)};
  OuterRect = TRectF{0, 0, static_cast<Single>(ClientWidth), static_cast<Single>(ClientHeight)};
}

void THtDocument::RunBoxStep() { CalcBoxes(FRootFlow.get()); }

}  // namespace ht
