// The image element as the element layer sees it: a replaced element. Loading, intrinsic size and painting come
// with the image element's own work.
#pragma once

#include "layout/element.h"

namespace ht {

class TImageElement : public TElement {
  HT_DECLARE_CLASS(TImageElement, TElement)

 public:
  TImageElement() = default;
  Boolean IsReplacedElement() override { return true; }
};

// Puts "img" into the tag registry (the element layer's start-up).
void RegisterImageElementClasses();

}  // namespace ht
