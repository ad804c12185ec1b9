/*
 * Parses word lists into one hash map per language and answers checks and suggestions by lookup.
 * AddListFile reads the bytes and passes them to AddListText, which parses everything and then
 * merges it into the list that ListOf finds or makes. A checker shares its list with the service,
 * so words added later also reach checkers already made.
 */
#include "platform/spell/word_list_service.h"

#include <string>
#include <unordered_map>

#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht::spell {

namespace {

// Being transparent, together with std::equal_to<>, lets find take a StringView without building a
// String.
struct TViewHash {
  using is_transparent = void;
  size_t operator()(StringView s) const noexcept { return std::hash<StringView>{}(s); }
};

// A carriage return is dropped at the end only, which makes CR LF files read like LF ones.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

struct TWordListSpellService::TWordList {
  struct TEntry {
    // Stays false for "wrong=a,b" lines; a line with a plain word sets it.
    bool Correct = false;
    std::vector<String> Suggestions;
  };
  String Lang;
  std::unordered_map<String, TEntry, TViewHash, std::equal_to<>> Words;
};

class TWordListSpellService::TChecker : public TSpellLanguageChecker {
 public:
  TChecker(std::shared_ptr<TSpellService> AService, std::shared_ptr<const TWordList> AList)
      : TSpellLanguageChecker(std::move(AService)), FList(std::move(AList)) {}

 protected:
  TSpellAnswer DoCheck(StringView AWord) override {
    const auto it = FList->Words.find(AWord);
    // An unlisted word and one listed as wrong give the same answer; saNoAnswer does not occur
    // here.
    return it != FList->Words.end() && it->second.Correct ? saCorrect : saWrong;
  }
  bool DoSuggest(StringView AWord, std::vector<String>& ASuggestions) override {
    const auto it = FList->Words.find(AWord);
    if (it != FList->Words.end()) ASuggestions = it->second.Suggestions;
    return true;
  }

 private:
  std::shared_ptr<const TWordList> FList;
};

std::shared_ptr<TWordListSpellService> TWordListSpellService::Create() {
  // The constructor is private, so std::make_shared cannot call it. The service must be held by a
  // shared_ptr because CreateChecker uses shared_from_this.
  return std::shared_ptr<TWordListSpellService>(new TWordListSpellService());
}

TWordListSpellService::TWordListSpellService() = default;
TWordListSpellService::~TWordListSpellService() = default;

// The first tag given fixes the listed name: after "en_US", adding to "en-us" extends the same
// list, still shown as "en-US".
TWordListSpellService::TWordList& TWordListSpellService::ListOf(StringView ALang) {
  for (const auto& list : FLists) {
    if (SameSpellLang(list->Lang, ALang)) return *list;
  }
  auto list = std::make_shared<TWordList>();
  list->Lang = SpellTagToLang(ALang);
  FLists.push_back(list);
  return *list;
}

void TWordListSpellService::AddListFile(StringView ALang, const String& AFileName) {
  std::string bytes;
  try {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyNone);
    const Int64 size = file.Size();
    bytes.resize(static_cast<size_t>(size));
    file.ReadBuffer(bytes.data(), size);
  } catch (const Exception& e) {
    throw ESpellListError(u"Cannot read the word list " + AFileName + u": " + e.Message());
  }
  // Outside the try block, so a parse error is not wrapped in a second "Cannot read" message.
  AddListText(ALang, bytes, AFileName);
}

void TWordListSpellService::AddListText(StringView ALang, std::string_view AText, StringView ASourceName) {
  if (AText.substr(0, 3) == "\xEF\xBB\xBF") AText.remove_prefix(3);
  // The whole text is read before the list changes, so a bad line leaves the language as it was.
  std::vector<std::pair<String, TWordList::TEntry>> lines;
  Integer lineNo = 0;
  while (!AText.empty()) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // file.
    ++lineNo;
    const size_t end = AText.find('\n');
    const std::string_view line = TrimBlanks(AText.substr(0, end));
    AText.remove_prefix(end == std::string_view::npos ? AText.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    // Checks the whole line strictly, so the pieces converted below are known to be valid: cutting
    // at "=" or "," cannot split a UTF-8 sequence.
    const auto text = Utf8ToUtf16Strict(line);
    if (!text) {
      throw ESpellListError(u"The word list " + String(ASourceName) + u" is not UTF-8 in line " +
                            Utf8ToUtf16(std::to_string(lineNo)));
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      lines.push_back({*text, {true, {}}});
      continue;
    }
    const std::string_view word = TrimBlanks(line.substr(0, eq));
    if (word.empty()) continue;
    TWordList::TEntry entry;
    std::string_view rest = line.substr(eq + 1);
    // "teh=the, ten,," yields "the" and "ten", empty items being dropped; "teh=" yields a wrong
    // word without suggestions.
    while (true) {
      const size_t comma = rest.find(',');
      const std::string_view item = TrimBlanks(rest.substr(0, comma));
      if (!item.empty()) entry.Suggestions.push_back(Utf8ToUtf16(item));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    lines.push_back({Utf8ToUtf16(word), std::move(entry)});
  }
  // Reached even when no words were found, so an empty text still lists its language.
  TWordList& list = ListOf(ALang);
  for (auto& [word, entry] : lines) list.Words.insert_or_assign(std::move(word), std::move(entry));
}

std::vector<String> TWordListSpellService::Languages() {
  std::vector<String> langs;
  langs.reserve(FLists.size());
  for (const auto& list : FLists) langs.push_back(list->Lang);
  return langs;
}

std::unique_ptr<TSpellLanguageChecker> TWordListSpellService::CreateChecker(StringView ALang) {
  for (const auto& list : FLists) {
    if (SameSpellLang(list->Lang, ALang)) return std::make_unique<TChecker>(shared_from_this(), list);
  }
  return nullptr;
}

}  // namespace ht::spell
