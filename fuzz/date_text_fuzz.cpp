// StrToDateFmt over arbitrary text, once with the layout chosen from the text and once with a mask taken from the
// input: only its own conversion errors may escape.
#include <cstddef>
#include <cstdint>

#include "base/base_startup.h"
#include "base/date_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::BaseStartup(), true);
  (void)started;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // "text\nmask": without a newline the text is read with the empty mask, the default mask and "cisco".
  const size_t nl = input.find('\n');
  const ht::String text = ht::Utf8ToUtf16(input.substr(0, nl));
  auto read = [&](ht::StringView mask) {
    try {
      ht::StrToDateFmt(text, mask);
    } catch (const ht::EConvertError&) {
    }
  };
  if (nl == std::string_view::npos) {
    read(u"");
    read(u"dd.mm.yyyy hh:nn:ss");
    read(u"cisco");
  } else {
    read(ht::Utf8ToUtf16(input.substr(nl + 1)));
  }
  return 0;
}
