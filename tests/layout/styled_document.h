// A document on the test canvas whose elements carry computed styles and box deltas, for tests of the box step and
// of element geometry: the CSS layer's style pass runs over the tree with the document's sheet, then every element
// copies its margins, borders and paddings from its style.
#pragma once

#include <memory>

#include "css/css_computed_style.h"
#include "css/css_style_pass.h"
#include "layout/element_style.h"
#include "layout_test_helpers.h"

namespace ht::testing {

inline void RestyleDocument(THtDocument* Doc) {
  TStylePass pass(Doc->Styles.get());
  pass.StyleTree(Doc);
  // The document's own pass keeps its root displayed as a block.
  Doc->Style()->SetDisplay(dsBlock);
  for (TElement* e : InOrder(Doc)) e->CalcBoxDeltas();
  MarkVisible(Doc);
}

inline std::unique_ptr<THtDocument> StyledDocument(const String& Html, const String& Css = String()) {
  std::unique_ptr<THtDocument> doc = NewDocument(Html);
  if (!Css.empty()) doc->ParseStyles(Css);
  RestyleDocument(doc.get());
  return doc;
}

}  // namespace ht::testing
