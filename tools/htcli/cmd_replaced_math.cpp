// "htcli replaced": what the math element adds. Per "math" element the row "formula=W,H font=PX w=W h=H" (the
// formula's unrounded width and height and its root font size in pixels; the size of the element's content box), or
// "formula=- w=W h=H" for a math element without a formula of its own (one inside another).
#include <string>

#include "cmd_replaced.h"
#include "elements/html_math_element.h"
#include "mathml/math_document.h"

namespace htcli {
namespace {

bool MathRow(ht::THtDocument*, ht::TElement* E, bool, std::string& Row) {
  if (!ht::Is<ht::THtMathElement>(E)) return false;
  const ht::TMathDocument* doc = static_cast<ht::THtMathElement*>(E)->MathDoc.get();
  Row = doc ? "formula=" + LayoutNumber(doc->OuterWidth()) + "," + LayoutNumber(doc->InnerHeight) +
                  " font=" + std::to_string(doc->InitialFontSize)
            : std::string("formula=-");
  Row += " w=" + LayoutNumber(E->InnerWidth) + " h=" + LayoutNumber(E->InnerHeight);
  return true;
}

}  // namespace

HTCLI_REPLACED_ROW(MathRow);

}  // namespace htcli
