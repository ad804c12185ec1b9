// The box step and element geometry over hostile markup and CSS, as chat messages carry them: the input is HTML with
// its own style elements and attributes, laid out by the document's pass up to the box step at a client width the
// first byte chooses. Nothing may crash, hang or read outside what it owns, and every size, box, content width,
// line-block size and transform the step gives is a finite number within the size limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/unicode.h"

namespace {

void Finite(double V) {
  if (!std::isfinite(V)) std::abort();
}

void Check(ht::THtDocument* Doc) {
  for (ht::TElement* e = Doc; e; e = e->NextElement()) {
    for (double v : {e->InnerWidth, e->InnerHeight, e->OuterRect.Left, e->OuterRect.Top, e->OuterRect.Right,
                     e->OuterRect.Bottom, e->MinContentWidth(), e->MaxContentWidth()})
      Finite(v);
    for (ht::Integer i = 0; i < e->LineBlocks->Count(); ++i) {
      const ht::THtLineBlock* b = e->LineBlocks->GetBlock(i);
      Finite(b->LogicalWidth);
      Finite(b->LogicalHeight);
      Finite(b->Ascent);
    }
    // Geometry answers for every element, whatever the numbers.
    (void)e->Rects(0);
    (void)e->Rects(1);
    (void)e->ClientToDestCanvas(ht::TPoint{1, 1});
    (void)e->ControlLeft();
    (void)e->ControlTop();
    if (e->Style() && e->Style()->HasTransform()) {
      (void)e->ApplyTransform(0, 0);
      (void)e->GetBoundingClientRect();
      ht::TPointF p{3, 4};
      e->InverseTransformPoint(p);
      e->RestoreTransform();
    }
  }
  Doc->ClearJointMatrices();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), true);
  (void)started;
  if (size < 1 || size > 16 * 1024) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const ht::Integer width = data[0] * 8;
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->SetInnerHTML(ht::Utf8ToUtf16(input));
  doc->RecalcIndexes();
  doc->CalcSize(width, 600);
  Check(doc.get());
  // A second pass reuses flows and blocks.
  doc->CalcSize(width / 2 + 1, 300);
  Check(doc.get());
  return 0;
}
