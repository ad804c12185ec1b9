/*
 * Tests the enchant spell service: the order of dictionary tags, the user's locale read from the
 * environment, checking, suggesting, and the moment a dictionary is loaded. The dictionary tests
 * list the languages first and then ask the service for a checker. SharedEnchantService hands out
 * one instance for the process, so tests that need an unloaded dictionary or another configuration
 * folder create a service of their own, after changing the environment.
 */
#include "platform/spell/enchant_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/rtl/unicode.h"
#include "spell_test_config.h"

namespace ht::spell {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is recorded only on the first call for a name,
  // so however often a test sets it, the destructor restores what was there before the test.
  void Set(const char* name, const char* value) {
    if (std::none_of(saved_.begin(), saved_.end(), [&](const auto& s) { return s.first == name; })) {
      const char* old = getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv. nullopt
      // means the variable was not set, which differs from being set to an empty string.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Each name is stored once, so the order of restoring does not matter.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Languages come back with a hyphen, while CreateChecker accepts either separator. A failed count
// does not stop the test, so the returned checker may still be null.
std::unique_ptr<TSpellLanguageChecker> TestDictionary(const std::shared_ptr<TSpellService>& service) {
  const auto langs = service->Languages();
  EXPECT_EQ(std::count(langs.begin(), langs.end(), u"xx-TEST"), 1);
  return service->CreateChecker(u"xx_TEST");
}

TEST(EnchantService, OrdersTheUserLanguageFirstThenTheRestByTag) {
  // The list holds en_US twice, which must come out once, and deu, which begins with de but is
  // another language.
  const std::vector<std::string> tags{"fr_FR", "de_DE", "en_US", "de_AT", "de", "en_US", "aa", "deu"};
  // The exact tag leads, then the other tags of its language, then the rest sorted: de_DE, then de
  // and de_AT, then aa.
  EXPECT_EQ(OrderSpellTags(tags, "de_DE"),
            (std::vector<std::string>{"de_DE", "de", "de_AT", "aa", "deu", "en_US", "fr_FR"}));
  EXPECT_EQ(OrderSpellTags(tags, "de"), (std::vector<std::string>{"de", "de_AT", "de_DE", "aa", "deu", "en_US", "fr_FR"}));
  // A user language with no dictionary leaves plain sorted order, the same as an empty tag.
  EXPECT_EQ(OrderSpellTags(tags, "pt_BR"), (std::vector<std::string>{"aa", "de", "de_AT", "de_DE", "deu", "en_US", "fr_FR"}));
  EXPECT_EQ(OrderSpellTags(tags, ""), OrderSpellTags(tags, "pt_BR"));
}

TEST(EnchantService, TakesTheUserLocaleFromLcAllLcMessagesAndLang) {
  ScopedEnv env;
  struct Case {
    // An empty LC_ALL is passed over like an unset one, but POSIX in it decides the result and
    // gives an empty tag even though LANG names a language. Encoding and modifier are dropped:
    // fr_CA.UTF-8@euro becomes fr_CA.
    const char *all, *messages, *lang, *tag;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de_DE"},
      {"", "fr_CA.UTF-8@euro", "en_US.UTF-8", "fr_CA"},
      {nullptr, nullptr, "pt_BR", "pt_BR"},
      {nullptr, nullptr, "C.UTF-8", ""},
      {"POSIX", nullptr, "en_US.UTF-8", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // All three are set or unset for each row, so neither the previous row nor the machine's own
    // locale shows through.
    env.Set("LC_ALL", c.all);
    env.Set("LC_MESSAGES", c.messages);
    env.Set("LANG", c.lang);
    EXPECT_EQ(UserLocaleTag(), c.tag) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(EnchantService, ChecksAndSuggestsWithTheTestDictionary) {
  const auto service = SharedEnchantService();
  ASSERT_TRUE(service);
  EXPECT_EQ(service, SharedEnchantService());
  auto checker = TestDictionary(service);
  ASSERT_TRUE(checker);
  struct Case {
    const char* word;
    TSpellAnswer answer;
  };
  // A capitalized form of a lower-case entry is accepted, but a name in lower case is not. The
  // last word is one character outside the 16-bit range and is simply unknown. The literal with
  // the sharp s is split because the hex escape would otherwise swallow the following e.
  const Case cases[] = {{"hello", saCorrect},       {"Hello", saCorrect},   {"paris", saWrong},
                        {"words", saCorrect},       {"caf\xC3\xA9", saCorrect}, {"cafe", saWrong},
                        {"Stra\xC3\x9F" "e", saCorrect}, {"\xF0\x90\x90\xA8", saWrong}};
  for (const Case& c : cases) EXPECT_EQ(checker->Check(U(c.word)), c.answer) << c.word;
  std::vector<String> suggestions;
  EXPECT_TRUE(checker->Suggest(u"paris", suggestions));
  EXPECT_EQ(suggestions, std::vector<String>{u"Paris"});
  EXPECT_TRUE(checker->Suggest(u"naive", suggestions));
  EXPECT_EQ(suggestions, std::vector<String>{u"na\u00EFve"});
  // True means the dictionary answered, even with nothing to offer; false is what a dictionary
  // that cannot load gives.
  EXPECT_TRUE(checker->Suggest(u"xyzzy", suggestions));
  EXPECT_TRUE(suggestions.empty());
}

// Enchant answers an empty word, U+0000 or bytes that are not UTF-8 with -1 and a GLib critical, which the tests
// make fatal: the words never reach it.
TEST(EnchantService, WordsEnchantRefusesNeverReachIt) {
  const auto service = SharedEnchantService();
  auto checker = TestDictionary(service);
  // The shared service has already counted calls of other tests, so the counts are compared with
  // this snapshot and not with zero.
  const TSpellCallCounts before = service->Calls();
  // The length 6 keeps the text after U+0000 in the string. The last two words have a high
  // surrogate with nothing after it and a low one with nothing before it, which have no UTF-8
  // form.
  for (const String& word : {String(), String(u"he\0llo", 6), String(u"hello\xD800"), String(u"\xDC00hello")}) {
    EXPECT_EQ(checker->Check(word), saCorrect);
    std::vector<String> suggestions{u"stale"};
    EXPECT_TRUE(checker->Suggest(word, suggestions));
    EXPECT_TRUE(suggestions.empty());
  }
  EXPECT_EQ(service->Calls().Check, before.Check);
  EXPECT_EQ(service->Calls().Suggest, before.Suggest);
}

TEST(EnchantService, LoadsADictionaryOnItsFirstWordOnly) {
  // A new service is needed here, as the shared one may have loaded the dictionary for an earlier
  // test.
  const auto service = CreateEnchantService();
  auto checker = TestDictionary(service);
  // Enchant starts the language's personal word list in its configuration folder when it loads the dictionary.
  const fs::path personal = fs::path(spelltest::SpellTestConfigDir()) / "xx_TEST.dic";
  // An earlier load may have left the file behind; once it is removed, its return marks the load.
  // Making a checker must not bring it back, the first Check must.
  fs::remove(personal);
  auto second = service->CreateChecker(u"xx-TEST");
  EXPECT_FALSE(fs::exists(personal));
  EXPECT_EQ(second->Check(u"hello"), saCorrect);
  EXPECT_TRUE(fs::exists(personal));
}

TEST(EnchantService, ALanguageWhoseDictionaryCannotLoadGivesNoAnswerAndTheOthersWork) {
  // A folder of its own with a second dictionary that goes away between the listing and the first word; enchant
  // would then answer with another dictionary of the language "xx", which is not the one asked for.
  const fs::path dir = fs::path(spelltest::SpellTestConfigDir()) / "gone";
  fs::create_directories(dir / "hunspell");
  for (const char* ext : {".aff", ".dic"}) {
    fs::copy_file(fs::path(spelltest::SpellTestConfigDir()) / "hunspell" / (std::string("xx_TEST") + ext),
                  dir / "hunspell" / (std::string("xx_TEST") + ext));
    // The second dictionary is the same pair of files under another name, so it is listed and
    // could load until it is deleted.
    fs::copy_file(dir / "hunspell" / (std::string("xx_TEST") + ext), dir / "hunspell" / (std::string("xx_GONE") + ext));
  }
  // Declared before the service and the checkers, so it is destroyed after them and the folder
  // setting holds for their whole life.
  ScopedEnv env;
  env.Set("ENCHANT_CONFIG_DIR", dir.c_str());
  const auto service = CreateEnchantService();
  const auto langs = service->Languages();
  ASSERT_NE(std::find(langs.begin(), langs.end(), u"xx-GONE"), langs.end());
  auto gone = service->CreateChecker(u"xx-GONE");
  auto kept = service->CreateChecker(u"xx-TEST");
  // Deleted after the checkers exist but before any word is checked, since the first word is what
  // loads the dictionary.
  fs::remove(dir / "hunspell" / "xx_GONE.aff");
  fs::remove(dir / "hunspell" / "xx_GONE.dic");
  EXPECT_EQ(gone->Check(u"hello"), saNoAnswer);
  // The second word shows that the failure lasts and that no other dictionary steps in.
  EXPECT_EQ(gone->Check(u"wrod"), saNoAnswer);
  std::vector<String> suggestions{u"stale"};
  // Even without an answer the stale entry is cleared from the list.
  EXPECT_FALSE(gone->Suggest(u"wrod", suggestions));
  EXPECT_TRUE(suggestions.empty());
  EXPECT_EQ(kept->Check(u"hello"), saCorrect);
  EXPECT_EQ(kept->Check(u"wrod"), saWrong);
}

// Enchant looks through the personal word list for every character of the word to suggest for, which took seconds
// for a pasted word of a few hundred kilobytes; the dictionary itself has nothing for a word of 300 bytes or more.
TEST(EnchantService, AWordTooLongForTheDictionaryGetsNoSuggestionsFromThePersonalList) {
  const fs::path dir = fs::path(spelltest::SpellTestConfigDir()) / "personal";
  fs::create_directories(dir);
  fs::copy(fs::path(spelltest::SpellTestConfigDir()) / "hunspell", dir / "hunspell");
  const std::string longWord(300, 'a');
  {
    // The block closes the stream, so the list is fully written before enchant reads it.
    std::ofstream personal(dir / "xx_TEST.dic");
    personal << std::string(299, 'a') << "\n" << longWord << "\nwordy\n";
  }
  ScopedEnv env;
  env.Set("ENCHANT_CONFIG_DIR", dir.c_str());
  const auto service = CreateEnchantService();
  auto checker = TestDictionary(service);
  ASSERT_TRUE(checker);
  std::vector<String> suggestions{u"stale"};
  // 299 letters and the b make 300 bytes, the first length that is refused, although close matches
  // are in the personal list. With 298 letters the word has 299 bytes and still finds one.
  EXPECT_TRUE(checker->Suggest(U(std::string(299, 'a') + "b"), suggestions));
  EXPECT_TRUE(suggestions.empty());
  // Shorter words still get the personal list's words.
  EXPECT_TRUE(checker->Suggest(U(std::string(298, 'a') + "b"), suggestions));
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), U(std::string(299, 'a'))), suggestions.end());
  EXPECT_TRUE(checker->Suggest(u"wordz", suggestions));
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), u"wordy"), suggestions.end());
}

TEST(EnchantService, HasNoCheckerForATagItDoesNotList) {
  const auto service = CreateEnchantService();
  service->Languages();
  // A tag must match as a whole: the prefixes xx and xx-TES find nothing, while case and separator
  // may differ.
  EXPECT_FALSE(service->CreateChecker(u"xx"));
  EXPECT_FALSE(service->CreateChecker(u"xx-TES"));
  EXPECT_TRUE(service->CreateChecker(u"XX_test"));
}

}  // namespace
}  // namespace ht::spell
