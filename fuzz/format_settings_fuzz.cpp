// Dates and times read with format settings and written with patterns, all taken from the input: "text\npattern"
// (the pattern also becomes the short date pattern). Nothing may escape but the conversion errors, and a date read
// with the invariant settings reads back the same from the text they write for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const ht::String text = ht::Utf8ToUtf16(input.substr(0, nl));
  const ht::String pattern = nl == std::string_view::npos ? ht::String() : ht::Utf8ToUtf16(input.substr(nl + 1));
  ht::TFormatSettings custom = ht::TFormatSettings::Invariant();
  if (!pattern.empty()) {
    custom.ShortDateFormat = pattern;
    custom.LongTimeFormat = pattern;
    custom.DateSeparator = pattern[0];
  }
  const ht::TFormatSettings invariant = ht::TFormatSettings::Invariant();
  const ht::TFormatSettings* const both[] = {&invariant, &custom};
  for (const ht::TFormatSettings* s : both) {
    ht::TDateTime v = 0;
    (void)ht::TryStrToDate(text, v, *s);
    (void)ht::TryStrToTime(text, v, *s);
    if (ht::TryStrToDateTime(text, v, *s)) (void)ht::FormatDateTime(pattern, v, *s);
    try {
      (void)ht::StrToDate(text, *s);
    } catch (const ht::EConvertError&) {
    }
  }
  ht::TDateTime d = 0;
  if (ht::TryStrToDate(text, d, invariant)) {
    ht::TDateTime again = 0;
    if (!ht::TryStrToDate(ht::DateToStr(d, invariant), again, invariant) || again != d) std::abort();
  }
  return 0;
}
