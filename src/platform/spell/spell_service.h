// The seam between the spell checker of the editing tools and the spelling back-ends of the desktop: a service
// lists its languages and makes a checker per language; a checker tells whether a word is spelled correctly and
// lists suggestions, best first. Two services stand behind it: enchant (the machine's dictionaries) and word lists
// (one file per language, for tests and tools). No back-end type appears here.
//
// Words cross the seam as UTF-16 and reach the back-ends as UTF-8. A word a back-end cannot take (empty, with
// U+0000 or with a lone surrogate) never reaches it: such a word is correct and has no suggestions.
//
// Threads: a service and its checkers belong to the main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/types.h"

namespace ht::spell {

// What a language says of a word. saNoAnswer: the language cannot tell (its dictionary did not load, the back-end
// failed), so the caller asks another.
enum TSpellAnswer { saCorrect, saWrong, saNoAnswer };

// Calls that reached the back-ends of a service's checkers.
struct TSpellCallCounts {
  Int64 Check = 0;
  Int64 Suggest = 0;
};

// False for the words no back-end is given: empty, holding U+0000 or a lone surrogate.
bool IsSpellableWord(StringView AWord) noexcept;

// A language tag as a BCP 47 tag writes it: "en_US" becomes "en-US".
String SpellTagToLang(StringView ATag);
// Whether two language tags name the same language: case ignored, "_" and "-" alike.
bool SameSpellLang(StringView A, StringView B) noexcept;

class TSpellService;

// One language's checker. It keeps its service alive.
class TSpellLanguageChecker {
 public:
  virtual ~TSpellLanguageChecker();
  TSpellLanguageChecker(const TSpellLanguageChecker&) = delete;
  TSpellLanguageChecker& operator=(const TSpellLanguageChecker&) = delete;

  TSpellAnswer Check(StringView AWord);
  // Fills ASuggestions (emptied first) best first; False when the language gave no answer.
  bool Suggest(StringView AWord, std::vector<String>& ASuggestions);

 protected:
  explicit TSpellLanguageChecker(std::shared_ptr<TSpellService> AService);
  // Only words that IsSpellableWord accepts arrive here.
  virtual TSpellAnswer DoCheck(StringView AWord) = 0;
  virtual bool DoSuggest(StringView AWord, std::vector<String>& ASuggestions) = 0;

 private:
  std::shared_ptr<TSpellService> FService;
};

class TSpellService : public std::enable_shared_from_this<TSpellService> {
 public:
  virtual ~TSpellService();
  TSpellService(const TSpellService&) = delete;
  TSpellService& operator=(const TSpellService&) = delete;

  // The languages as BCP 47 tags ("en-US"), each once, in the service's order.
  virtual std::vector<String> Languages() = 0;
  // A checker for one of Languages(); nullptr for a tag the service does not have.
  virtual std::unique_ptr<TSpellLanguageChecker> CreateChecker(StringView ALang) = 0;

  const TSpellCallCounts& Calls() const noexcept { return FCalls; }

 protected:
  TSpellService() = default;

 private:
  friend class TSpellLanguageChecker;
  TSpellCallCounts FCalls;
};

}  // namespace ht::spell
