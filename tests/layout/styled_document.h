// A document on the test canvas whose elements carry computed styles and box deltas, for tests of the box step and
// of element geometry: the document's style pass runs over the tree with its sheet.
#pragma once

#include <memory>

#include "layout/element_style.h"
#include "layout_test_helpers.h"

namespace ht::testing {

inline void RestyleDocument(THtDocument* Doc) {
  Doc->RecalcStyles();
  MarkVisible(Doc);
}

inline std::unique_ptr<THtDocument> StyledDocument(const String& Html, const String& Css = String()) {
  std::unique_ptr<THtDocument> doc = NewDocument(Html);
  if (!Css.empty()) doc->ParseStyles(Css);
  RestyleDocument(doc.get());
  return doc;
}

}  // namespace ht::testing
