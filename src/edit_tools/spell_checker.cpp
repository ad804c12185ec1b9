#include "edit_tools/spell_checker.h"

#include <algorithm>

#include "platform/rtl/case_mapping.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/spell/enchant_service.h"
#include "platform/spell/spell_service.h"

namespace ht {

namespace {

// Autocorrect looks no further than three edits.
constexpr Integer kMaxCorrectionEdits = 3;

// The code point at I (a lone surrogate stands for itself), moving I past it.
char32_t NextCodePoint(StringView s, size_t& i) {
  const Char c = s[i++];
  if (IsHighSurrogate(c) && i < s.size() && IsLowSurrogate(s[i])) {
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
  }
  return c;
}

// Whether the text from code unit From on maps to itself under Map: the whole-string mapping maps code point by
// code point, so this is AnsiUpperCase/AnsiLowerCase compared with the text, without building the copy.
bool MapsToItself(StringView s, size_t From, char32_t (*Map)(char32_t) noexcept) {
  for (size_t i = From; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    if (Map(cp) != cp) return false;
  }
  return true;
}

// LevenshteinDistance when it is at most Limit, else Limit + 1: only the cells within Limit of the diagonal can
// hold such a distance, so the cost grows with the length times the limit, never with the product of the lengths.
Integer DistanceWithin(StringView A, StringView B, Integer Limit) {
  const size_t n = A.size(), m = B.size();
  const size_t k = static_cast<size_t>(Limit);
  const Integer over = Limit + 1;
  if ((n > m ? n - m : m - n) > k) return over;
  std::vector<Integer> prev(m + 1, over), cur(m + 1, over);
  for (size_t j = 0; j <= std::min(m, k); ++j) prev[j] = static_cast<Integer>(j);
  for (size_t i = 1; i <= n; ++i) {
    const size_t lo = i > k ? i - k : 1;
    const size_t hi = std::min(m, i + k);
    cur[0] = i <= k ? static_cast<Integer>(i) : over;
    if (lo > 1) cur[lo - 1] = over;
    Integer rowMin = cur[0];
    for (size_t j = lo; j <= hi; ++j) {
      const Integer diagonal = prev[j - 1] + (A[i - 1] == B[j - 1] ? 0 : 1);
      const Integer v = std::min({diagonal, prev[j] + 1, cur[j - 1] + 1, over});
      cur[j] = v;
      rowMin = std::min(rowMin, v);
    }
    if (hi < m) cur[hi + 1] = over;
    if (rowMin >= over) return over;
    std::swap(prev, cur);
  }
  return std::min(prev[m], over);
}

}  // namespace

THtSpellLang::THtSpellLang(String ALang, std::unique_ptr<spell::TSpellLanguageChecker> ASpell)
    : Lang(std::move(ALang)), Spell(std::move(ASpell)) {}

THtSpellLang::~THtSpellLang() = default;

THtWinSpellChecker::THtWinSpellChecker() : THtWinSpellChecker(spell::SharedEnchantService()) {}

THtWinSpellChecker::THtWinSpellChecker(std::shared_ptr<spell::TSpellService> AService)
    : FService(std::move(AService)), FExceptionWords(std::make_unique<TStringList>()) {
  FExceptionWords->SetCaseSensitive(true);
  FExceptionWords->SetSorted(true);
  FExceptionWords->SetDuplicates(dupIgnore);
  if (FService) AddLangs(FService->Languages());
}

THtWinSpellChecker::THtWinSpellChecker(std::shared_ptr<spell::TSpellService> AService,
                                       const std::vector<String>& AOnly)
    : FService(std::move(AService)), FExceptionWords(std::make_unique<TStringList>()) {
  FExceptionWords->SetCaseSensitive(true);
  FExceptionWords->SetSorted(true);
  FExceptionWords->SetDuplicates(dupIgnore);
  if (!FService) return;
  const std::vector<String> offered = FService->Languages();
  std::vector<String> chosen;
  for (const String& name : AOnly) {
    const auto it = std::find_if(offered.begin(), offered.end(),
                                 [&](const String& lang) { return spell::SameSpellLang(lang, name); });
    if (it != offered.end() && std::find(chosen.begin(), chosen.end(), *it) == chosen.end()) chosen.push_back(*it);
  }
  AddLangs(chosen);
}

THtWinSpellChecker::~THtWinSpellChecker() = default;

void THtWinSpellChecker::AddLangs(const std::vector<String>& ATags) {
  FLangs.reserve(ATags.size());
  for (const String& tag : ATags) {
    // A language that went away since the service listed it is left out.
    if (auto checker = FService->CreateChecker(tag)) {
      FLangs.push_back(std::make_unique<THtSpellLang>(tag, std::move(checker)));
    }
  }
}

std::vector<String> THtWinSpellChecker::Langs() {
  const auto service = spell::SharedEnchantService();
  return service ? service->Languages() : std::vector<String>();
}

THtSpellLang* THtWinSpellChecker::FindByLang(StringView ALang) const {
  for (const auto& lang : FLangs) {
    if (spell::SameSpellLang(lang->Lang, ALang)) return lang.get();
  }
  return nullptr;
}

bool THtWinSpellChecker::HasInnerCapitals(StringView AWord) {
  if (AWord.empty()) return false;
  size_t second = 0;
  NextCodePoint(AWord, second);
  return !MapsToItself(AWord, second, UnicodeLower);
}

bool THtWinSpellChecker::CheckWord(const String& AWord, const String& ALang) {
  // 1. An empty word is correct.
  if (AWord.empty()) return true;
  // 2. So is a word the user added.
  if (FExceptionWords->Count() > 0) {
    Integer index;
    if (FExceptionWords->Find(AnsiLowerCase(AWord), index)) return true;
  }
  // 3. So is a word in capitals only, or without cased letters.
  if (MapsToItself(AWord, 0, UnicodeUpper)) return true;
  // 4. So is a word with a capital after its first character.
  if (HasInnerCapitals(AWord)) return true;
  // 5. A named language decides alone when it answers.
  if (!ALang.empty()) {
    if (THtSpellLang* lang = FindByLang(ALang)) {
      const spell::TSpellAnswer answer = lang->Spell->Check(AWord);
      if (answer != spell::saNoAnswer) return answer == spell::saCorrect;
    }
  }
  // 6. Otherwise the first language that accepts the word makes it correct.
  bool rejected = false;
  for (const auto& lang : FLangs) {
    const spell::TSpellAnswer answer = lang->Spell->Check(AWord);
    if (answer == spell::saCorrect) return true;
    rejected = rejected || answer == spell::saWrong;
  }
  return !rejected;
}

std::vector<String> THtWinSpellChecker::Suggest(const String& AWord, const String& ALang) {
  std::vector<String> result;
  if (!ALang.empty()) {
    if (THtSpellLang* lang = FindByLang(ALang)) {
      lang->Spell->Suggest(AWord, result);
      return result;
    }
  }
  std::vector<String> more;
  for (const auto& lang : FLangs) {
    if (lang->Spell->Suggest(AWord, more)) {
      result.insert(result.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    if (!result.empty()) break;
  }
  return result;
}

bool THtWinSpellChecker::Autocorrect(const String& AWord, String& ANewWord, const String& ALang) {
  if (CheckWord(AWord, String())) return false;
  const std::vector<String> suggestions = Suggest(AWord, ALang);
  if (suggestions.empty()) return false;
  // Each suggestion's distance once, counted no further than the last limit.
  std::vector<Integer> distances;
  distances.reserve(suggestions.size());
  for (const String& s : suggestions) distances.push_back(DistanceWithin(AWord, s, kMaxCorrectionEdits));
  for (Integer limit = 1; limit <= kMaxCorrectionEdits; ++limit) {
    for (size_t i = 0; i < suggestions.size(); ++i) {
      if (distances[i] <= limit) {
        ANewWord = suggestions[i];
        return true;
      }
    }
  }
  return false;
}

void THtWinSpellChecker::AddWord(const String& AWord) { FExceptionWords->Add(AnsiLowerCase(AWord)); }

Integer THtWinSpellChecker::LevenshteinDistance(StringView A, StringView B) {
  if (A.size() < B.size()) std::swap(A, B);
  // B is the shorter text: the rows run over it.
  if (B.empty()) return static_cast<Integer>(A.size());
  std::vector<Integer> prev(B.size() + 1), cur(B.size() + 1);
  for (size_t j = 0; j <= B.size(); ++j) prev[j] = static_cast<Integer>(j);
  for (size_t i = 1; i <= A.size(); ++i) {
    cur[0] = static_cast<Integer>(i);
    for (size_t j = 1; j <= B.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (A[i - 1] == B[j - 1] ? 0 : 1)});
    }
    std::swap(prev, cur);
  }
  return prev[B.size()];
}

void InstallLiveSpellChecker(const std::shared_ptr<THtWinSpellChecker>& AChecker) {
  if (AChecker && AChecker->LangCount() > 0) LiveSpellChecker = AChecker;
}

}  // namespace ht
