/*
 * Screens words before a back-end sees them and counts the calls that get through. Check and
 * Suggest answer an unspellable word themselves; otherwise they raise the counter in the shared
 * service and hand over to the virtual DoCheck or DoSuggest. The tag helpers let "en_US" and
 * "en-us" find the same language.
 */
#include "platform/spell/spell_service.h"

#include "platform/rtl/case_mapping.h"
#include "platform/rtl/unicode.h"

namespace ht::spell {

bool IsSpellableWord(StringView AWord) noexcept {
  if (AWord.empty()) return false;
  const size_t n = AWord.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = AWord[i];
    if (c == 0) return false;
    if (IsHighSurrogate(c)) {
      if (i + 1 == n || !IsLowSurrogate(AWord[i + 1])) return false;
      // Steps over the low half, which the next turn would otherwise take for a lone surrogate.
      ++i;
    } else if (IsLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

String SpellTagToLang(StringView ATag) {
  String lang(ATag);
  for (Char& c : lang) {
    if (c == u'_') c = u'-';
  }
  return lang;
}

namespace {

// The code point at I (a lone surrogate stands for itself), moving I past it.
char32_t NextCodePoint(StringView s, size_t& i) noexcept {
  const Char c = s[i++];
  if (IsHighSurrogate(c) && i < s.size() && IsLowSurrogate(s[i])) {
    // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
  }
  return c;
}

// A tag's code point as the comparison sees it: "_" as "-", case folded as AnsiSameText folds it.
char32_t FoldedTagCodePoint(StringView s, size_t& i) noexcept {
  const char32_t cp = NextCodePoint(s, i);
  return cp == U'_' ? U'-' : UnicodeLower(UnicodeUpper(cp));
}

}  // namespace

bool SameSpellLang(StringView A, StringView B) noexcept {
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    if (FoldedTagCodePoint(A, i) != FoldedTagCodePoint(B, j)) return false;
  }
  // Both tags must be used up: "en" is a prefix of "en-US" but another language.
  return i == A.size() && j == B.size();
}

TSpellLanguageChecker::TSpellLanguageChecker(std::shared_ptr<TSpellService> AService) : FService(std::move(AService)) {}

TSpellLanguageChecker::~TSpellLanguageChecker() = default;

TSpellAnswer TSpellLanguageChecker::Check(StringView AWord) {
  if (!IsSpellableWord(AWord)) return saCorrect;
  ++FService->FCalls.Check;
  return DoCheck(AWord);
}

bool TSpellLanguageChecker::Suggest(StringView AWord, std::vector<String>& ASuggestions) {
  ASuggestions.clear();
  if (!IsSpellableWord(AWord)) return true;
  ++FService->FCalls.Suggest;
  if (DoSuggest(AWord, ASuggestions)) return true;
  // Drops whatever a failing back-end had already added.
  ASuggestions.clear();
  return false;
}

TSpellService::~TSpellService() = default;

}  // namespace ht::spell
