// Elements that are not drawn where they stand: definitions (and the gradients kept in them) and clip paths, whose
// children give the geometry that TSVGBaseElement::ApplyClip clips to.
#pragma once

#include <unordered_set>
#include <vector>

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
  // The shapes that resolved this clip path forget it: they may outlive it when markup is removed.
  ~TSVGClipPathElement() override;
  void SetParent(THtNode* Value) override;
  void CalcBoxes(TFlow*) override {}
  void DrawInline(TFlow*, const THtDrawInfo&) override {}
  // Geometry, not something to point at.
  Boolean ContainsPoint(Single, Single, Single, Single, Boolean, Boolean) override { return false; }

  // The elements whose ClipNode is this one (kept by TSVGBaseElement::SetClipNode).
  std::unordered_set<TSVGBaseElement*> Referrers;
  // The svg elements whose index of clip paths names this one (TSVGElement::FindClipPath keeps it; an svg element
  // inside another makes two).
  std::vector<TSVGElement*> IndexedBy;

 private:
  // The svg elements that indexed this one forget their index.
  void LeaveIndexes();
};

}  // namespace ht
