// The document's style pass: the pass over the whole tree runs under the layout lock with the in-pass mark set
// (generated content is built only then).
#include <cmath>

#include "css/css_builtin_sheets.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "layout/element_style.h"

namespace ht {

void THtDocument::RecalcStyles() {
  if (FIndexesStale) RecalcIndexes();
  SetStyleCalculated(false);
  if (Styles) (void)CalcStyle(Styles.get());
}

Boolean THtDocument::CalcStyle(TCSSStyleSheet* AStyles) {
  // 1. Elements built while a parse or a paint runs are styled by the pass that follows.
  if (Painting) return false;
  // 2.
  if (FStyle) FStyle->SetDisplay(dsBlock);
  if (!StyleCalculated()) {
    FRunningElements.clear();
    FFootNotes.clear();
  }
  SetCounter(u"footnote", 0);
  // 3.
  Boolean result = false;
  {
    TCriticalSectionGuard guard(FLayoutLock);
    struct TInPass {
      Boolean& Mark;
      Boolean Old;
      ~TInPass() { Mark = Old; }
    } inPass{FInLayout, FInLayout};
    FInLayout = true;
    // This pass brings every style up to date: a change noted before it is taken care of now.
    Changed = false;
    const Integer width = static_cast<Integer>(std::nearbyint(static_cast<double>(ClientWidth)));
    if (AStyles && AStyles->HasMediaQueries) AStyles->TestMediaSets(Media, width, DeviceWidth);
    if (TCSSStyleSheet* ua = DefaultStyleSheet(); ua && ua->HasMediaQueries) ua->TestMediaSets(Media, width, DeviceWidth);
    result = TElement::CalcStyle(AStyles);
  }
  // 4.
  Changed = false;
  return result;
}

}  // namespace ht
