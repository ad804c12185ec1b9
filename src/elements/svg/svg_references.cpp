#include "elements/svg/svg_references.h"

#include "elements/svg/svg_root_element.h"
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
  LeaveIndexes();
}

void TSVGClipPathElement::SetParent(THtNode* Value) {
  // Moved elsewhere (or taken out to be freed): the drawing it leaves must not name it any more.
  LeaveIndexes();
  inherited::SetParent(Value);
}

void TSVGClipPathElement::LeaveIndexes() {
  // Each svg element whose index names this one drops its index (which clears IndexedBy as it goes).
  const std::vector<TSVGElement*> indexes = IndexedBy;
  for (TSVGElement* svg : indexes) svg->ForgetClipPaths();
  IndexedBy.clear();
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
