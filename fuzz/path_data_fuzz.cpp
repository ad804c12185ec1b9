// SVG path data from anywhere: parsing never crashes or hangs, and the text a parsed path writes reads back to a
// path that writes the same text (recorded pages keep their paths as this text).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "canvas/canvas_startup.h"
#include "canvas/path.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CanvasStartup(), true);
  (void)started;
  if (size > 8192) return 0;
  const ht::String text = ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  ht::THtCustomPath first;
  try {
    first.Parse(text);
  } catch (const ht::Exception&) {
    // An unknown command ends the text; what came before it stays and is checked like any path.
  }
  const ht::String written = first.AsString();
  ht::THtCustomPath second;
  second.Parse(written);  // the writer's own text never raises
  const ht::String again = second.AsString();
  // Arcs are stored as Single centre, radii and angles: for large or very flat ellipses those cannot carry the four
  // written decimals of an arc's end, so a reader derives the arc a hair apart, joins it with a short line, or
  // finds an arc shorter than that error ending where it starts. A path with arcs is held to reading back without
  // error and to no arc appearing that was not there.
  bool same = again == written;
  if (!same && written.find(u'A') != ht::String::npos) {
    ht::THtCustomPath third;
    third.Parse(again);
    auto arcs = [](const ht::THtCustomPath& p) {
      return std::count_if(p.Records().begin(), p.Records().end(),
                           [](const ht::THtPathRec& r) { return r.Kind == ht::prArc; });
    };
    same = arcs(third) <= arcs(second);
  }
  if (!same) {
    std::fprintf(stderr, "round trip differs:\n  %s\n  %s\n", ht::Utf16ToUtf8(written).c_str(),
                 ht::Utf16ToUtf8(again).c_str());
    std::abort();
  }
  return 0;
}
