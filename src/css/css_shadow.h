// A box or text shadow as CSS declares it: offsets, blur, colour and whether it is inset.
#pragma once

#include "css/css_measure.h"

namespace ht {

struct TElementShadow {
  TMeasure X;
  TMeasure Y;
  TMeasure Blur;
  Cardinal Color = 0;
  Single Opacity = 0;  // 1 once a shadow was read whole; a partly read one stays 0 and draws nothing
  Boolean Inset = false;

  // Reads a box-shadow value at the cursor ("none", "inset", x, y, blur, an optional spread that is passed over,
  // the colour).
  void ParseBoxShadow(TCSSTokenSequence& Seq);
  // Reads a text-shadow value at the cursor (the colour first or last).
  void ParseTextShadow(TCSSTokenSequence& Seq);
  // Nothing to draw: an offset or the blur missing, or not read whole.
  Boolean IsEmpty() const { return X.GetAuto() || Y.GetAuto() || Blur.GetAuto() || Opacity == 0; }
};

}  // namespace ht
