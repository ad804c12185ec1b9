// Text split into runs, from anywhere: the runs follow each other and cover the text, none is empty, a surrogate
// pair never straddles two of them, and the test canvas measures every run to a finite width.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas/canvas_startup.h"
#include "canvas/testing/test_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CanvasStartup(), true);
  (void)started;
  if (size > 65536) return 0;
  // Two bytes per code unit, so that surrogates, controls and every plane reach the splitter.
  ht::String text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<ht::Char>(data[2 * i] | (data[2 * i + 1] << 8));
  const ht::THtCanvasClass cls = ht::THtTestCanvas::ClassRef();
  ht::THtTextRuns runs;
  cls->SplitString(text, runs, ht::THtTextRun::ClassRef());
  ht::Integer next = 1;
  for (ht::Integer i = 0; i < runs.Count(); ++i) {
    const ht::THtTextRun* r = runs.GetRun(i);
    if (r->Start != next || r->Count < 1) std::abort();
    next = r->Start + r->Count;
    const ht::Char last = text[static_cast<size_t>(next) - 2];
    if (last >= 0xD800 && last <= 0xDBFF && static_cast<size_t>(next) <= text.size()) {
      const ht::Char after = text[static_cast<size_t>(next) - 1];
      if (after >= 0xDC00 && after <= 0xDFFF) std::abort();  // a pair cut in two
    }
    if (!std::isfinite(cls->MeasureString(text, nullptr, ht::DefaultTextStyle(), 1, r->Start, r->Count)))
      std::abort();
  }
  if (next != static_cast<ht::Integer>(text.size()) + 1) std::abort();
  return 0;
}
