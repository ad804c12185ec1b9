// The tokenizer and the pull parser over arbitrary bytes: the encoding detection, the bytes read one character per
// byte (so that a declared character set re-decodes the rest), as UTF-8 in HTML and in XML mode. Every run must end,
// every item must make progress, and nothing may read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "markup/html_parser.h"
#include "markup/markup_startup.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/unicode.h"

namespace {

void Drain(ht::THtmlParser& HP, size_t size) {
  // Each item consumes at least one character, and an encoding switch at most doubles what is left.
  const size_t limit = 4 * size + 16;
  size_t items = 0;
  while (HP.NextItem())
    if (++items > limit) std::abort();
}

void Parse(const ht::String& text, bool xml, bool fromBytes) {
  try {
    ht::THtmlParser HP(text, xml, fromBytes);
    if (xml) HP.SetCaseSensitive(true);
    Drain(HP, text.size());
  } catch (const ht::EHtmlParserException&) {
    if (!xml) std::abort();  // HTML mode never raises
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  ht::Integer cp = 0;
  const ht::THtmlEncoding enc = ht::THtmlParser::GetBufferEncoding(bytes, cp);
  if (enc != ht::heDefault && cp != 0) std::abort();
  const ht::String decoded = ht::DecodeMarkupBytes(bytes);
  if (ht::IsUTF8Text(bytes) && enc == ht::heDefault && size <= 4096) std::abort();

  Parse(ht::SystemCodePageToString(bytes), false, true);
  Parse(decoded, false, false);
  Parse(ht::Utf8ToUtf16(bytes), true, false);

  // The bare tokenizer with the caller's choice of quote handling.
  ht::THTMLTokenizer T(decoded, false);
  size_t tokens = 0, i = 0;
  while (T.NextToken(size == 0 || (data[i++ % size] & 1) != 0))
    if (++tokens > decoded.size() + 1) std::abort();
  return 0;
}
