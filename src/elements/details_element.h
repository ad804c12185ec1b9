// The "details" element: a disclosure box. Closed, it lays out only its shown "summary" children; a click (the
// button's release) opens or closes it. Its open state is the ":checked" pseudo-class of its style, so that
// style sheets can style an open box with ":checked".
#pragma once

#include "layout/element.h"

namespace ht {

class TDetailsElement : public TElement {
  HT_DECLARE_CLASS(TDetailsElement, TElement)

 public:
  TDetailsElement() = default;
  // Whether the box is open (its style carries the ":checked" pseudo-class).
  Boolean Open() const;
  void CalcChildBoxes(TFlow* Flow) override;
  void DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) override;
};

// Puts "details" into the tag registry (the element layer's start-up).
void RegisterDetailsElementClass();

}  // namespace ht
