// Enchant for tests: its configuration folder (ENCHANT_CONFIG_DIR) is a private copy of tests/data/spell, with the
// project's own hunspell dictionary "xx_TEST" and an enchant.ordering. A copy, because enchant writes a personal
// word list for every language it loads into that folder, and the source tree stays clean. Tests name the
// languages they use, so the machine's dictionaries never change a result.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace spelltest {

inline std::string& SpellTestConfigDir() {
  static std::string dir;
  return dir;
}

// Makes the copy and points enchant at it; call before the first enchant broker starts.
inline void UseSpellTestConfig(const char* ASource) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "ht-spell-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the enchant configuration");
  fs::copy(ASource, pattern, fs::copy_options::recursive);
  setenv("ENCHANT_CONFIG_DIR", pattern.c_str(), 1);
  SpellTestConfigDir() = pattern;
}

inline void RemoveSpellTestConfig() {
  std::error_code ignored;
  if (!SpellTestConfigDir().empty()) std::filesystem::remove_all(SpellTestConfigDir(), ignored);
  SpellTestConfigDir().clear();
}

}  // namespace spelltest
