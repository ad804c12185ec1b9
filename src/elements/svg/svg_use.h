// The use element: draws another shape or container of the same drawing at an offset. Reuse is bounded, since
// markup from a message could otherwise multiply it without end: use inside use stops at TSVGReuse::MaxDepth
// levels, one paint of a drawing draws (and builds clip geometry for) at most TSVGReuse::MaxElements elements
// through use, and a use whose target holds a use being drawn (a cycle) draws nothing.
#pragma once

#include "elements/svg/svg_base_element.h"

namespace ht {

struct TSVGReuse;

class TSVGUseElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGUseElement, TSVGBaseElement)

 public:
  TSVGUseElement() = default;

  // The referenced element, not owned; nil until resolved. Valid while the drawing's index of ids is the one it
  // was found in (ReferencedEpoch).
  TSVGBaseElement* Referenced = nullptr;

  // The element named by the first attribute ending in ":href" (a plain href is not read), when it is an SVG shape
  // or container and not an ancestor of this element.
  void ResolveReference();
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void AddToPath(THtPath* Path) override;

 protected:
  Boolean IsGeometryContainer() const override { return false; }

 private:
  const TSVGElement* FResolvedIn = nullptr;
  Integer FResolvedEpoch = -1;
  // The reuse record of this paint, or nil when Referenced may not be drawn or walked from here now (depth, cycle,
  // the element budget, or the element whose clip geometry is being built). Charges the budget.
  TSVGReuse* Enter();
};

}  // namespace ht
