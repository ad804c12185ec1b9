// Spelling from word lists: one UTF-8 text per language, for tests and tools that must not depend on the
// machine's dictionaries. A line "word" lists a correct word; a line "wrong=a,b,c" lists a wrong word with its
// suggestions in that order; lines starting with "#" and blank lines are ignored. Blanks around words are dropped;
// a word that is not listed is wrong and has no suggestions; words are compared exactly (case counts). A word
// listed again takes its last line.
#pragma once

#include <memory>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/spell/spell_service.h"

namespace ht::spell {

// A list that cannot be read or is not UTF-8; the message names the file (and the line).
HT_DECLARE_EXCEPTION(ESpellListError, Exception)

class TWordListSpellService : public TSpellService {
 public:
  static std::shared_ptr<TWordListSpellService> Create();
  ~TWordListSpellService() override;

  // Adds the words of a UTF-8 file (a byte-order mark is skipped) to the language ALang, which comes after the
  // languages already listed when it is new.
  void AddListFile(StringView ALang, const String& AFileName);
  // The same for text in memory; ASourceName names it in errors.
  void AddListText(StringView ALang, std::string_view AText, StringView ASourceName = u"word list");

  std::vector<String> Languages() override;
  std::unique_ptr<TSpellLanguageChecker> CreateChecker(StringView ALang) override;

 private:
  struct TWordList;
  class TChecker;
  TWordListSpellService();
  TWordList& ListOf(StringView ALang);

  std::vector<std::shared_ptr<TWordList>> FLists;
};

}  // namespace ht::spell
