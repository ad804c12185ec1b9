// The readers of dropped data over arbitrary bytes, as another program's drag hands them over: HTML text in both
// dropped formats and a file list. Nothing may crash or read past the data; every file name read is an absolute path
// without a zero character, and its file URL reads back as the same path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "editor/core/drop_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ht::RawByteString bytes(reinterpret_cast<const char*>(data), size);
  for (const ht::Char* format : {ht::kDropFormatHTML, ht::kDropFormatHTMLFormat}) {
    const ht::String text = ht::DroppedHTMLText(bytes, format);
    if (text.find(u'\0') != ht::String::npos || text.size() > size) std::abort();
  }
  for (const ht::String& path : ht::DroppedFileNames(bytes)) {
    if (path.empty() || path[0] != u'/' || path.find(u'\0') != ht::String::npos) std::abort();
    const std::vector<ht::String> again = ht::DroppedFileNames("x\r\n# c\r\n" + [&] {
      std::string url;
      for (ht::Char c : ht::FileURLOfPath(path)) url.push_back(static_cast<char>(c));
      return url;
    }());
    if (again.size() != 1 || again[0] != path) std::abort();
  }
  ht::TBytes raw(data, data + size);
  (void)ht::PictureFormatOfBytes(raw);
  return 0;
}
