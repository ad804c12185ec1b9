// A document on the test canvas whose elements carry computed styles and box deltas, for tests of the box step and
// of element geometry: the document's style pass runs over the tree with its sheet.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "layout/element_style.h"
#include "layout_test_helpers.h"

namespace ht::testing {

inline void RestyleDocument(THtDocument* Doc) {
  Doc->RecalcStyles();
  MarkVisible(Doc);
}

// The document after its style pass alone (no visibility marks): for tests of the style pass itself.
inline std::unique_ptr<THtDocument> Styled(const String& Html) {
  auto doc = NewDocument(Html);
  doc->RecalcStyles();
  return doc;
}

// The style object of the element with the id (a failure when there is none).
inline TElementStyle& StyleOfId(THtDocument* Doc, const String& Id) {
  TElement* e = ById(Doc, Id);
  EXPECT_NE(e, nullptr) << Utf16ToUtf8(Id);
  return *e->Style();
}

inline std::unique_ptr<THtDocument> StyledDocument(const String& Html, const String& Css = String()) {
  std::unique_ptr<THtDocument> doc = NewDocument(Html);
  if (!Css.empty()) doc->ParseStyles(Css);
  RestyleDocument(doc.get());
  return doc;
}

}  // namespace ht::testing
