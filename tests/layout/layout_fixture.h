// Documents for the layout tests: HTML styled by the CSS layer's style pass (computed values only; the element
// layer's own style pass is not needed), box deltas and vertical margins copied from the styles, and flows built by
// hand (lines whose first boxes are given, blocks with set sizes).
#pragma once

#include <memory>

#include "css/css_computed_style.h"
#include "css/css_style_pass.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/element_style.h"
#include "layout_test_helpers.h"

namespace ht::testing {

// A document from Html (inside <body>), styled, its elements visible and their margins, paddings and borders in
// pixels as the style gives them.
inline std::unique_ptr<THtDocument> StyledDocument(const String& Html) {
  auto doc = NewDocument(Html);
  TStylePass pass(doc->Styles.get());
  pass.StyleTree(doc.get());
  MarkVisible(doc.get());
  for (TElement* e : InOrder(doc.get())) {
    if (e->IsTextNode() || !e->Style()) continue;
    e->CalcBoxDeltas();
    if (e->Style()->GeneralProps.Contains(cgMargin)) {
      e->MarginTop = e->Style()->MarginTopPx();
      e->MarginBottom = e->Style()->MarginBottomPx();
    }
  }
  return doc;
}

// A block line on Flow whose first box is a new block of E.
inline THtLineBlock* AddBlockLine(TFlow& Flow, TElement* E) {
  THtLineBlock* b = E->LineBlocks->CreateBlock(E);
  THtLineInfo L;
  L.IsBlock = true;
  L.FirstBox = b;
  Flow.Lines.push_back(L);
  return b;
}

// A line of inline content (no block box).
inline void AddInlineLine(TFlow& Flow) { Flow.Lines.push_back(THtLineInfo()); }

// The element's own flow, made without lines when missing.
inline TFlow& FlowOf(TElement* E) {
  if (!E->SelfFlow) {
    E->CreateSelfFlow();
    E->SelfFlow->Lines.clear();
  }
  return *E->SelfFlow;
}

}  // namespace ht::testing
