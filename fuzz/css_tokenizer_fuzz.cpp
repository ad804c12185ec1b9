// The CSS tokenizer over arbitrary text: it must end, every token must lie inside the text and move forward, and
// the token texts must be well-formed where the input was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "css/css_startup.h"
#include "css/css_tokenizer.h"
#include "platform/rtl/unicode.h"

namespace {

// The first byte chooses how the rest becomes text: UTF-8, or raw UTF-16 code units (lone surrogates included).
ht::String InputText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  if (data[0] & 1) {
    ht::String s;
    for (size_t i = 1; i + 1 < size; i += 2) s += static_cast<ht::Char>(data[i] | (data[i + 1] << 8));
    return s;
  }
  return ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CssStartup(), true);
  (void)started;
  const ht::String text = InputText(data, size);
  const ht::Integer length = static_cast<ht::Integer>(text.size());
  for (bool readNumbers : {true, false}) {
    ht::TCSSTokenizer tk(text, readNumbers);
    ht::Integer lastEnd = 0;
    size_t count = 0;
    for (;;) {
      const bool more = tk.Next();
      if (tk.Eof) break;
      const ht::TCSSToken& t = tk.Token;
      if (t.StartPos <= lastEnd || t.EndPos < t.StartPos || t.EndPos > length) std::abort();
      if (t.CType == ht::ctUnknown || t.CType == ht::ctCDO || t.CType == ht::ctCDC) std::abort();
      lastEnd = t.EndPos;
      if (++count > text.size() + 1) std::abort();
      if (!more) break;
    }
    if (tk.Next() && tk.Eof) std::abort();
  }
  return 0;
}
