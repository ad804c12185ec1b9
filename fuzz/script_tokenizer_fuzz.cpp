// The script tokenizer over any text, raising and tolerant: every call moves on (a generic marker comes at most
// once at a place), positions stay inside the text, lines never go back, and every text ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "script/script_startup.h"
#include "script/script_tokenizer.h"

namespace {

void Tokenize(const ht::String& text, bool tolerant) {
  ht::TScriptTokenizer tk(text);
  if (tolerant) tk.OnError = [](ht::TScriptTokenizer*, const ht::String&) { return true; };
  const auto length = static_cast<ht::Integer>(text.size());
  size_t calls = 0;
  ht::Integer line = 0;
  try {
    while (tk.NextToken()) {
      if (++calls > 2 * text.size() + 2) std::abort();
      const ht::TScriptToken& t = tk.Token;
      if (t.StartPos < 1 || t.StartPos > length + 1 || t.EndPos > length) std::abort();
      if (t.Line < line || tk.Line < t.Line) std::abort();
      line = t.Line;
    }
  } catch (const ht::Exception&) {
    if (tolerant) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  Tokenize(text, false);
  Tokenize(text, true);
  return 0;
}
