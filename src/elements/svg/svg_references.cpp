#include "elements/svg/svg_references.h"

#include "elements/svg/svg_style.h"

namespace ht {

HT_DEFINE_CLASS(TSVGDefsElement)
HT_DEFINE_CLASS(TSVGClipPathElement)

Boolean TSVGDefsElement::CalcStyle(TCSSStyleSheet* Styles) {
  Boolean result = false;
  if (Flags.Contains(efSelfStyleProcessed) && Flags.Contains(efStyleCalculated))
    Flags.Include(efStyleCalculated);
  else
    result = inherited::CalcStyle(Styles);
  if (TElementStyle* s = Style(); s && OwnsStyle()) s->SetDisplay(dsNone);
  return result;
}

}  // namespace ht
