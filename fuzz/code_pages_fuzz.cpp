// Arbitrary bytes through the code page conversions: the first byte picks the code page, the rest is the text.
// Decoding never fails on bad bytes; encoding the result back never fails either.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rtl/code_pages.h"
#include "platform/rtl/rtl_startup.h"

namespace {
constexpr ht::Cardinal kPages[] = {1252, 65001, 1200, 1201, 932, 936, 949, 950, 1251, 20127,
                                   50220, 54936, 65000, 37, 28591, 12000};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (ht::RtlStartup(), true);
  (void)started;
  if (size == 0) return 0;
  ht::Cardinal cp = kPages[data[0] % (sizeof kPages / sizeof kPages[0])];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ht::String text = ht::CodePageToString(bytes, cp);
  ht::RawByteString back = ht::StringToCodePage(text, cp);
  if (cp == 1252 && back != bytes) __builtin_trap();  // the system code page is lossless
  return 0;
}
