// CombineURL, URLDecode and HtEncodeUrl over arbitrary text; an encoded text must decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/base_startup.h"
#include "base/url_routines.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::BaseStartup(), true);
  (void)started;
  // Units straight from the bytes, so lone surrogates and U+0000 come through.
  ht::String text(size / 2, u'\0');
  for (size_t i = 0; i < size / 2; ++i) text[i] = static_cast<ht::Char>(data[2 * i] | data[2 * i + 1] << 8);
  const size_t split = text.size() / 2;
  const ht::String base = text.substr(0, split), ref = text.substr(split);
  ht::CombineURL(base, ref);
  ht::URLDecode(text);
  const ht::String encoded = ht::HtEncodeUrl(text);
  // Without lone surrogates or U+0000 the round trip is exact.
  if (ht::Utf16ToUtf8Strict(text) && text.find(u'\0') == ht::String::npos && ht::URLDecode(encoded) != text)
    std::abort();
  return 0;
}
