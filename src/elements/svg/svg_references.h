// Elements that are not drawn where they stand: definitions (and the gradients kept in them) and clip paths, whose
// children give the geometry that TSVGBaseElement::ApplyClip clips to.
#pragma once

#include "elements/svg/svg_base_element.h"

namespace ht {

class TSVGDefsElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGDefsElement, TSVGBaseElement)

 public:
  TSVGDefsElement() = default;
  // Styled once (its content too), then never again; its display is none, so nothing in it is boxed or painted.
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  void DrawInline(TFlow*, const THtDrawInfo&) override {}
};

class TSVGClipPathElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGClipPathElement, TSVGBaseElement)

 public:
  TSVGClipPathElement() = default;
  void CalcBoxes(TFlow*) override {}
  void DrawInline(TFlow*, const THtDrawInfo&) override {}
  // Geometry, not something to point at.
  Boolean ContainsPoint(Single, Single, Single, Single, Boolean, Boolean) override { return false; }
};

}  // namespace ht
