// Paths compared as the file system names them.
#pragma once

#include <filesystem>

namespace ht {

// Whether Path is Folder or lies below it, compared by whole components ("/a/bc" is not inside "/a/b"); both are
// expected resolved (absolute, without "." or ".." or links), which is what makes the answer hold on disk.
bool PathIsInside(const std::filesystem::path& Path, const std::filesystem::path& Folder);

}  // namespace ht
