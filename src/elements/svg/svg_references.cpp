#include "elements/svg/svg_references.h"

#include "elements/svg/svg_style.h"

namespace ht {

HT_DEFINE_CLASS(TSVGDefsElement)
HT_DEFINE_CLASS(TSVGClipPathElement)

TSVGClipPathElement::~TSVGClipPathElement() {
  // Each referrer's ClipNode is cleared (it resolves its reference again at its next paint). The set is taken first:
  // clearing through SetClipNode would erase from it while it is walked.
  const std::unordered_set<TSVGBaseElement*> referrers = std::move(Referrers);
  Referrers.clear();
  for (TSVGBaseElement* e : referrers) e->ClipNode = nullptr;
}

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
