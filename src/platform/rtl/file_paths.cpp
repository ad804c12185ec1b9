#include "platform/rtl/file_paths.h"

namespace ht {

bool PathIsInside(const std::filesystem::path& Path, const std::filesystem::path& Folder) {
  auto p = Path.begin();
  for (auto f = Folder.begin(); f != Folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the empty last component of a folder written with a trailing "/"
    if (p == Path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace ht
