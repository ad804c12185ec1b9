// The spell checker of the program: the editor's live spell checking (LiveSpellChecker) over a spelling service of
// the desktop, one checker per language. It decides whether a word is correct, lists suggestions, picks an
// automatic correction and keeps the words the user added while the program runs (in memory only: they last until
// the process ends).
//
// CheckWord answers in this order; the first rule that applies decides:
//   1. An empty word is correct.
//   2. A word whose lower-cased form was added (AddWord) is correct.
//   3. A word equal to its upper-cased form is correct: capitals only, or no cased letter at all (digits).
//   4. A word with a capital after its first character is correct (HasInnerCapitals).
//   5. A named language (ALang, found by FindByLang) decides alone when it answers.
//   6. Otherwise the languages are asked in order; the first that accepts the word makes it correct. A word that
//      no language could judge (none answered) is correct as well, so a machine whose dictionaries all fail to
//      load marks nothing; a word some language rejected and none accepted is wrong.
// Rules 1 to 4 never reach the service. Case mapping is the run-time layer's Unicode simple mapping.
//
// Threads: main thread only, like the services below it.
#pragma once

#include <memory>
#include <vector>

#include "markup/editor_services.h"
#include "platform/rtl/types.h"

namespace ht {

class TStringList;

namespace spell {
class TSpellLanguageChecker;
class TSpellService;
}  // namespace spell

// One language of the service.
class THtSpellLang {
 public:
  THtSpellLang(String ALang, std::unique_ptr<spell::TSpellLanguageChecker> ASpell);
  ~THtSpellLang();

  String Lang;                                          // BCP 47 tag: "en-US"
  std::unique_ptr<spell::TSpellLanguageChecker> Spell;  // the service's checker for that language
};

class THtWinSpellChecker : public IHtLiveSpellChecker {
 public:
  // Every language of the program's enchant service (none when enchant cannot start).
  THtWinSpellChecker();
  // Every language of AService (none for nullptr).
  explicit THtWinSpellChecker(std::shared_ptr<spell::TSpellService> AService);
  // Only the languages of AService that AOnly names, in AOnly's order (tags compared as FindByLang compares them;
  // a tag the service lacks is left out).
  THtWinSpellChecker(std::shared_ptr<spell::TSpellService> AService, const std::vector<String>& AOnly);
  ~THtWinSpellChecker() override;
  THtWinSpellChecker(const THtWinSpellChecker&) = delete;
  THtWinSpellChecker& operator=(const THtWinSpellChecker&) = delete;

  // The language tags of the program's enchant service, in its order.
  static std::vector<String> Langs();
  // The first language whose tag equals ALang, ignoring case and taking "_" for "-"; nullptr when none does.
  THtSpellLang* FindByLang(StringView ALang) const;
  Integer LangCount() const { return static_cast<Integer>(FLangs.size()); }
  THtSpellLang& LangAt(Integer Index) const { return *FLangs.at(static_cast<size_t>(Index)); }

  bool CheckWord(const String& AWord, const String& ALang) override;
  // The named language's suggestions when FindByLang finds it (possibly none); otherwise those of the first
  // language, in order, that has any.
  std::vector<String> Suggest(const String& AWord, const String& ALang) override;
  // For a word CheckWord rejects with every language: the first suggestion within one edit, else within two, else
  // within three; ANewWord is left alone when there is none.
  bool Autocorrect(const String& AWord, String& ANewWord, const String& ALang) override;
  void AddWord(const String& AWord) override;

  // Edits (insertions, deletions, replacements of one UTF-16 code unit; case counts) that turn A into B. Keeps two
  // rows of the table, so memory grows with the shorter text only.
  static Integer LevenshteinDistance(StringView A, StringView B);
  // Whether a capital letter follows the first character: lower-casing the rest changes it.
  static bool HasInnerCapitals(StringView AWord);

 private:
  void AddLangs(const std::vector<String>& ATags);

  std::shared_ptr<spell::TSpellService> FService;
  std::vector<std::unique_ptr<THtSpellLang>> FLangs;
  std::unique_ptr<TStringList> FExceptionWords;  // added words, lower-cased, sorted
};

// The start-up of the editing tools installs the program's checker as LiveSpellChecker when it has a language;
// without one LiveSpellChecker stays empty, so the editor marks and corrects nothing.
void InstallLiveSpellChecker(const std::shared_ptr<THtWinSpellChecker>& AChecker);

}  // namespace ht
