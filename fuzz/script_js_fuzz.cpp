// Any text through the tolerant parse, the compile with its static checks and the JavaScript writer. The compile
// never raises in tolerant mode, and the writer raises only for what JavaScript cannot say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_startup.h"

namespace {

bool IsRefusal(const ht::String& Message) {
  return Message == u"Inline case statement cannot be translated into JavaScript" ||
         Message == u"Pointer reference is not supported in JS" || Message == u"Object is not supported in JS" ||
         Message == u"Infix stack is empty";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  if (size > 8192) return 0;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  ht::THtScriptParser engine(text);
  engine.TolerantMode = true;
  try {
    engine.Parse();
  } catch (const ht::Exception&) {
    // What the parse built so far is still compiled and written.
  }
  try {
    engine.Compile();
  } catch (const ht::Exception&) {
    std::abort();
  }
  try {
    (void)engine.AsJScript();
  } catch (const ht::Exception& e) {
    if (!IsRefusal(e.Message())) std::abort();
  }
  return 0;
}
