// Clipboard bytes from another program, offered as "text/html" and as "image/bmp" through the in-memory
// clipboard: a paste never fails, the CF_HTML it builds has offsets that name the fragment and its end marker,
// and a bitmap comes back whole or not at all.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "viewer/clipboard.h"

namespace {

uint64_t Number(const std::string& cf, const char* name) {
  const size_t at = cf.find(name);
  if (at == std::string::npos) std::abort();
  const size_t from = at + std::char_traits<char>::length(name), to = cf.find("\r\n", from);
  uint64_t value = 0;
  if (to == std::string::npos || std::from_chars(cf.data() + from, cf.data() + to, value).ptr != cf.data() + to)
    std::abort();
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto clipboard = [] {
    auto memory = std::make_shared<ht::THtMemoryClipboard>();
    ht::HtSetClipboardService(memory);
    return memory;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  clipboard->SetFormats({{"text/html", bytes}, {"image/bmp", bytes}});
  clipboard->ReleaseOwnership();

  const std::string cf = ht::Utf16ToUtf8(ht::THtClipboard::GetHTML());
  const std::string fragment = ht::Utf16ToUtf8(ht::DecodeClipboardHTML(bytes));
  const uint64_t start = Number(cf, "StartFragment:"), end = Number(cf, "EndFragment:");
  if (start < 22 || end > cf.size() || end != start + fragment.size() + 2) std::abort();
  if (cf.compare(start - 22, 22, "<!--StartFragment-->\r\n") != 0) std::abort();
  if (cf.compare(start, fragment.size(), fragment) != 0) std::abort();
  if (cf.compare(end, std::string::npos, "<!--EndFragment-->") != 0) std::abort();

  const ht::THtBytes bitmap = ht::THtClipboard::GetBitmap();
  if (!bitmap.empty() && std::string(bitmap.begin(), bitmap.end()) != bytes) std::abort();
  if (bitmap.empty() == ht::IsWholeBMPFile(bytes)) std::abort();
  return 0;
}
