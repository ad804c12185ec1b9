#include "elements/details_element.h"

#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/html_global.h"
#include "layout/element_style.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TDetailsElement)

void RegisterDetailsElementClass() { RegisterElementClass(u"details", TDetailsElement::ClassRef()); }

Boolean TDetailsElement::Open() const {
  const TElementStyle* s = Style();
  return s && s->CurrentPC.Contains(pcChecked);
}

void TDetailsElement::CalcChildBoxes(TFlow* Flow) {
  if (Open()) {
    inherited::CalcChildBoxes(Flow);
    return;
  }
  if (!FNodes) return;
  for (THtNode* child : *FNodes) {
    TElement* e = AsElement(child);
    if (!e) continue;
    TBaseElementStyle* s = e->BaseStyle();
    const Boolean shown = s && s->Display() != dsNone;
    if (shown && SameText(e->Tag(), u"summary")) {
      e->CalcBoxes(Flow);
      continue;
    }
    e->HideControls();
    // Hidden until the box opens; the style pass that follows the opening gives the display back. A text child
    // shares this element's style: it is left out of the flow by not being boxed.
    if (!e->IsTextNode() && e->OwnsStyle() && s) s->SetDisplay(dsNone);
  }
}

void TDetailsElement::DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) {
  inherited::DoMouseDown(X, Y, Down, Ignore, Shift);
  // A release that ends a drag is a drop, not a click.
  if (Down || Ignore || !Document) return;
  // The release reaches the target and each of its ancestors: a box nested in this one, nearer the target, is the
  // one the click is for.
  if (THtMouseEvent* ev = Document->Event.get())
    for (TElement* p = ev->Target; p && p != this; p = p->Parent())
      if (Is<TDetailsElement>(p)) return;
  if (TElementStyle* s = Style(); s && OwnsStyle()) {
    s->ApplyPseudoClass(pcChecked, !s->CurrentPC.Contains(pcChecked));
    // The children's display was put aside while the box was closed: their styles are computed again.
    SetStyleCalculated(false);
    if (FNodes)
      for (THtNode* child : *FNodes)
        if (TElement* e = AsElement(child); e && !e->IsTextNode()) e->SetStyleCalculated(false);
    Document->Changed = true;
  }
  Document->NeedRecalc = true;
  Document->NeedRepaint = true;
}

}  // namespace ht
