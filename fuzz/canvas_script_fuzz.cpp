// Scripts of canvas calls from anywhere: reading never crashes or hangs, a line that cannot be read is refused with
// a message, and the log of what ran, read back as a script, logs itself again (tests and tools compare logs).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "canvas/canvas_startup.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace {

// Runs a script on a fresh test canvas with a private font collection (fonts would pile up in the shared one);
// the log of the lines that ran.
std::vector<ht::String> Replay(const ht::String& Script, bool& Refused) {
  auto Canvas = ht::THtTestCanvas::ClassRef()->CreateCanvas();
  static_cast<ht::THtTestCanvas&>(*Canvas).Log().Clear();  // the log is the process's: only this run's lines
  auto Fonts = Canvas->ClassType()->CreateFontCollection();
  Canvas->SetFontCollection(Fonts.get());
  ht::THtCanvasScript Run(*Canvas);
  Refused = false;
  try {
    Run.Run(Script);
  } catch (const ht::EConvertError&) {
    Refused = true;
  }
  return static_cast<ht::THtTestCanvas&>(*Canvas).Log().Lines();
}

// Path data with arcs may move in its last digit when read back (Single centres and angles): such lines are
// allowed to differ.
bool MayDiffer(const ht::String& Line) {
  const size_t At = Line.find(u"path(\"");
  return At != ht::String::npos && Line.find(u'A', At) != ht::String::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CanvasStartup(), true);
  (void)started;
  if (size > 16384) return 0;
  const ht::String text = ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  bool refused = false;
  const std::vector<ht::String> first = Replay(text, refused);
  ht::String log;
  for (const ht::String& line : first) log += line + u"\n";
  const std::vector<ht::String> second = Replay(log, refused);
  bool same = !refused && first.size() == second.size();
  for (size_t i = 0; same && i < first.size(); ++i) same = first[i] == second[i] || MayDiffer(first[i]);
  if (!same) {
    std::fprintf(stderr, "the log does not read back to itself (%s):\n%s\n", refused ? "refused" : "differs",
                 ht::Utf16ToUtf8(log).c_str());
    for (const ht::String& line : second) std::fprintf(stderr, "  %s\n", ht::Utf16ToUtf8(line).c_str());
    std::abort();
  }
  return 0;
}
