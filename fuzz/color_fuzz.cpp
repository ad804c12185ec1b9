// The colour readers over arbitrary text: they never fail, and every ARGB value survives being written as HTML and
// read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/color_values.h"
#include "markup/markup_startup.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const ht::Cardinal argb = ht::HtmlColorToARGB(text);
  ht::Boolean sys = false;
  ht::HtmlColorToARGBEx(text, sys);
  ht::RGBAToARGB(text);
  ht::ColorNameToARGB(text);
  ht::SysColorNameToARGB(text);
  if (ht::HtmlColorToARGB(ht::ARGBToHtmlColor(argb)) != argb) std::abort();
  if (ht::ColorToHex6(argb).size() != 6) std::abort();
  return 0;
}
