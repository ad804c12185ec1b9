// The spell checker over arbitrary words: UTF-16 with lone surrogates, U+0000 and, when the input asks, a word of a
// megabyte, through CheckWord, Suggest and Autocorrect, over a word list read from the input and over the
// project's test dictionary through enchant. A GLib critical (enchant's answer to a word it refuses) aborts.
//
// Input: a little-endian 16-bit length L, L bytes of word list (UTF-8 as it comes, lines "word" or
// "wrong=a,b"), then UTF-16 code units (little-endian), words separated by U+000A. Words are checked with the
// language "", "xx", "xx_TEST" or "zz" in turn; a word whose first unit is odd is also added (AddWord); when the
// last unit of the input is U+FFFF the last word is repeated up to a megabyte.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "edit_tools/spell_checker.h"
#include "platform/spell/enchant_service.h"
#include "platform/spell/spell_service.h"
#include "platform/spell/spell_startup.h"
#include "platform/spell/word_list_service.h"
#include "spell_test_config.h"

namespace {

constexpr size_t kMegabyteUnits = 1 << 19;
constexpr size_t kMaxWords = 64;
const char16_t* const kLangs[] = {u"", u"xx", u"xx_TEST", u"zz"};

void Exercise(ht::THtWinSpellChecker& checker, const ht::String& word, const char16_t* lang, bool add) {
  const bool correct = checker.CheckWord(word, lang);
  const std::vector<ht::String> suggestions = checker.Suggest(word, lang);
  if (!ht::spell::IsSpellableWord(word) && (!correct || !suggestions.empty())) std::abort();
  ht::String fixed = u"\xFFFE";
  if (checker.Autocorrect(word, fixed, lang)) {
    // A correction is one of the suggestions and at most three edits away.
    if (checker.CheckWord(word, u"")) std::abort();
    if (std::find(suggestions.begin(), suggestions.end(), fixed) == suggestions.end()) std::abort();
    if (word.size() < 4096 && ht::THtWinSpellChecker::LevenshteinDistance(word, fixed) > 3) std::abort();
  } else if (fixed != u"\xFFFE") {
    std::abort();
  }
  if (add) {
    checker.AddWord(word);
    if (!checker.CheckWord(word, lang)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
  spelltest::UseSpellTestConfig(TAMBERLOOK_SPELL_DATA);
  std::atexit(spelltest::RemoveSpellTestConfig);
  ht::spell::SpellStartup();
  // Holds the test dictionary open for the whole run: enchant hands the checkers of every input the same one
  // instead of loading it anew each time the last checker lets it go.
  static auto* keeper = new ht::THtWinSpellChecker(ht::spell::SharedEnchantService(), {u"xx_TEST"});
  keeper->CheckWord(u"hello", u"");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t listSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string_view list(reinterpret_cast<const char*>(data) + 2, listSize);
  auto lists = ht::spell::TWordListSpellService::Create();
  try {
    lists->AddListText(u"xx", list);
  } catch (const ht::spell::ESpellListError&) {
  }
  ht::THtWinSpellChecker overList(lists);
  ht::THtWinSpellChecker overDictionary(ht::spell::SharedEnchantService(), {u"xx_TEST"});
  if (overDictionary.LangCount() != 1) std::abort();

  const uint8_t* units = data + 2 + listSize;
  const size_t unitCount = (size - 2 - listSize) / 2;
  std::vector<ht::String> words(1);
  for (size_t i = 0; i < unitCount && words.size() <= kMaxWords; ++i) {
    const char16_t c = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    if (c == u'\n') {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  if (unitCount > 0 && words.back().size() > 1 && words.back().back() == u'\xFFFF') {
    ht::String& last = words.back();
    const ht::String unit = last.substr(0, last.size() - 1);
    while (last.size() < kMegabyteUnits) last += unit;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const bool add = !words[i].empty() && (words[i][0] & 1);
    const char16_t* lang = kLangs[i % 4];
    Exercise(overList, words[i], lang, add);
    Exercise(overDictionary, words[i], lang, add);
  }
  return 0;
}
