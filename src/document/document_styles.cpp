// The document's style pass and its style sheet: the pass over the whole tree runs under the layout lock with the
// in-pass mark set (generated content is built only then); the sheet takes the text of style elements and linked
// sheets.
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
  return TElement::CalcStyle(AStyles);
}

void THtDocument::ParseStyles(const String& Text) {
  if (!Styles) Styles = std::make_unique<TCSSStyleSheet>();
  Styles->Parse(Text, -1, false);
  Changed = true;
}

}  // namespace ht
