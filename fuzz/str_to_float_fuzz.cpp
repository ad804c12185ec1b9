// iStrToFloat over arbitrary text; it never fails, and blanks in front change nothing. The same text also serves
// as a FormatFloatDot pattern, and the value goes through FloatToStrDigits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/base_startup.h"
#include "base/text_routines.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::BaseStartup(), true);
  (void)started;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const double v = ht::iStrToFloat(text);
  const double w = ht::iStrToFloat(u"  " + text);
  if (!(v == w || (std::isnan(v) && std::isnan(w)))) std::abort();
  ht::FloatToStrDigits(v, static_cast<ht::Integer>(size % 19));
  ht::FormatFloatDot(text, size > 0 ? v * data[0] - 100.0 / (data[0] | 1) : -0.0);
  return 0;
}
