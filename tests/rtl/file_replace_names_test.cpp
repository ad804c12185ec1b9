// Replacing a file whose name is as long as a folder entry may be: the new bytes are built beside it under a name of
// their own, which must fit too, or a file that exists could never be saved again.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/file_replace.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(FileReplaceNames, NamesUpToTheLongestAFolderHoldsAreReplaced) {
  std::string pattern = (fs::temp_directory_path() / "ht_replace_names_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  struct TRemove {
    fs::path Dir;
    ~TRemove() { fs::remove_all(Dir); }
  } remove{dir};
  std::string threeBytes;  // "€" 85 times: 255 bytes
  for (int i = 0; i < 85; ++i) threeBytes += "\xE2\x82\xAC";
  const std::string names[] = {std::string(NAME_MAX, 'a'), std::string(NAME_MAX - 5, 'b') + ".html",
                               std::string(200, 'c'), threeBytes};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const fs::path p = dir / name;
    for (const bool exists : {false, true}) {
      if (exists) std::ofstream(p, std::ios::binary) << "old";
      EXPECT_NO_THROW(ReplaceFileContents(Utf8ToUtf16(p.string()), exists ? "second" : "first"));
      EXPECT_EQ(ReadAll(p), exists ? "second" : "first");
    }
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove(p);
  }
}

}  // namespace
}  // namespace ht
