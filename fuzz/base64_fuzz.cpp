// The Base64 decoder on arbitrary text: it must never fail, and whatever it returns must survive an encode and
// decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ht::TBytes bytes = ht::Base64DecodeRaw(text);
  if (bytes.size() > size) std::abort();
  // The UTF-16 form of the same bytes decodes the same way.
  if (ht::Base64DecodetoBytes(ht::String(text.begin(), text.end())) != bytes) std::abort();
  if (ht::Base64DecodetoBytes(ht::BytesToBase64(bytes)) != bytes) std::abort();
  if (ht::Base64DecodetoBytes(ht::FastBase64Encode(bytes)) != bytes) std::abort();
  return 0;
}
