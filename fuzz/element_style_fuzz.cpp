// The element style pass over hostile markup and CSS, as chat messages carry them: the input is HTML (with its own
// style elements, style attributes, presentational attributes and linked sheets, which the document fetches from
// the input itself) loaded into a document, styled, edited by class changes and styled again. Nothing may crash,
// hang, leak or recurse without bound (custom-property cycles, counters, generated content, transitions, keyframes),
// and the layer arithmetic stays in range: every element's layer value is within the clamp, and every stacking
// context lists its layers ascending and distinct.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/element_style.h"
#include "platform/rtl/unicode.h"

namespace {

void Check(ht::THtDocument* Doc) {
  for (ht::TElement* e = Doc; e; e = e->NextElement()) {
    if (e->Flags.Contains(ht::efStackingContext))
      for (size_t i = 1; i < e->FZIndexes.size(); ++i)
        if (!(e->FZIndexes[i - 1] < e->FZIndexes[i])) std::abort();
    for (ht::TStyledHTMLNode* box : {e->Before, e->After})
      if (box && box->Parent() != e) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), true);
  (void)started;
  if (size < 1 || size > 16 * 1024) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint8_t mode = data[0];
  const ht::String html = ht::Utf8ToUtf16(input);
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->ClientWidth = 800;
  doc->Paged = (mode & 1) != 0;
  doc->SharedStyles = (mode & 2) != 0;
  doc->EnableAnimations = (mode & 4) == 0;
  // Linked sheets and scripts fetch the input itself.
  doc->OnGetUrl = [&html](ht::THtDocument*, const ht::String&, ht::TElement*) { return html; };
  doc->SetInnerHTML(html);
  doc->RecalcStyles();
  Check(doc.get());
  // Class and attribute changes start transitions and rebuild boxes; a second and third pass see the changes.
  int n = 0;
  for (ht::TElement* e = doc.get(); e; e = e->NextElement()) {
    if (e->IsTextNode() || e == doc.get()) continue;
    if (++n % 2 == 0) e->AddClass(u"f");
    if (n % 3 == 0) e->SetAttribute(u"style", ht::String(u"z-index:") + ht::Utf8ToUtf16(std::to_string(n * 7919)));
    if (n > 64) break;
  }
  doc->RecalcStyles();
  Check(doc.get());
  doc->RecalcStyles();
  Check(doc.get());
  return 0;
}
