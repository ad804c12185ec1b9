/*
 * Tests the spell service that answers from plain word lists, and the tag comparison that matches
 * languages. Each test creates its own service, adds lists as text or from a file, and then asks a
 * checker made for the language. Because the service is new each time, its call counts can be
 * compared with fixed numbers.
 */
#include "platform/spell/word_list_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/unicode.h"

namespace ht::spell {
namespace {

// Starts with a stale entry, so a Suggest that did not clear its output would fail every
// comparison made through this helper.
std::vector<String> Suggestions(TSpellLanguageChecker& checker, const String& word) {
  std::vector<String> out{u"stale"};
  EXPECT_TRUE(checker.Suggest(word, out));
  return out;
}

TEST(WordListService, ReadsCorrectWordsWrongWordsAndTheirSuggestionsInOrder) {
  auto service = TWordListSpellService::Create();
  // The text mixes a byte order mark, both kinds of line end, blank lines, outer spaces and a last
  // line without an end. A line with '=' lists a wrong word and its suggestions: spaces are
  // trimmed and empty pieces dropped, so "word, wood ,,rod" gives three. "nothing=" has none, and
  // "=orphan" adds no word.
  service->AddListText(u"xx_A",
                       "\xEF\xBB\xBF# a comment\r\n"
                       "hello\r\n"
                       "\r\n"
                       "  caf\xC3\xA9  \n"
                       "wrod=word, wood ,,rod\n"
                       "nothing=\n"
                       "=orphan\n"
                       "#hash\n"
                       "last");
  auto checker = service->CreateChecker(u"xx-A");
  ASSERT_TRUE(checker);
  struct Case {
    const char* word;
    TSpellAnswer answer;
    std::vector<String> suggestions;
  };
  const Case cases[] = {
      {"hello", saCorrect, {}},
      {"Hello", saWrong, {}},  // exact: case counts
      {"caf\xC3\xA9", saCorrect, {}},
      {"wrod", saWrong, {u"word", u"wood", u"rod"}},
      {"nothing", saWrong, {}},
      {"orphan", saWrong, {}},
      {"#hash", saWrong, {}},
      {"a comment", saWrong, {}},
      {"last", saCorrect, {}},
      {"unlisted", saWrong, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(checker->Check(U(c.word)), c.answer);
    EXPECT_EQ(Suggestions(*checker, U(c.word)), c.suggestions);
  }
}

TEST(WordListService, AWordListedAgainTakesItsLastLineAndListsOfOneLanguageMerge) {
  auto service = TWordListSpellService::Create();
  service->AddListText(u"xx_A", "teh=the\nok\n");
  service->AddListText(u"xx_B", "other\n");
  // Names the language of the first list in another spelling, so it is merged into that one and
  // wins word by word: teh turns correct, and ok turns wrong with a suggestion.
  service->AddListText(u"XX-a", "teh\nok=fine\n");
  // The merged language is listed once, in its first spelling and with a hyphen.
  EXPECT_EQ(service->Languages(), (std::vector<String>{u"xx-A", u"xx-B"}));
  auto checker = service->CreateChecker(u"xx_a");
  ASSERT_TRUE(checker);
  EXPECT_EQ(checker->Check(u"teh"), saCorrect);
  EXPECT_EQ(checker->Check(u"ok"), saWrong);
  EXPECT_EQ(Suggestions(*checker, u"ok"), std::vector<String>{u"fine"});
  EXPECT_FALSE(service->CreateChecker(u"xx"));
  EXPECT_FALSE(service->CreateChecker(u"xx-C"));
}

TEST(WordListService, TextThatIsNotUtf8IsRefusedWithItsLineAndChangesNothing) {
  auto service = TWordListSpellService::Create();
  service->AddListText(u"xx", "kept\n");
  try {
    service->AddListText(u"xx", "fine\nbad\xC3(\nmore\n", u"list.txt");
    FAIL() << "no error";
  } catch (const ESpellListError& e) {
    EXPECT_EQ(e.Message(), u"The word list list.txt is not UTF-8 in line 2");
  }
  auto checker = service->CreateChecker(u"xx");
  EXPECT_EQ(checker->Check(u"kept"), saCorrect);
  EXPECT_EQ(checker->Check(u"fine"), saWrong);
}

TEST(WordListService, ReadsFilesAndNamesAFileItCannotRead) {
  const auto dir = std::filesystem::temp_directory_path() / "ht-word-list-test";
  std::filesystem::create_directories(dir);
  const auto path = dir / "xx.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // service reads it.
  std::ofstream(path) << "colour\ncolor=colour\n";
  auto service = TWordListSpellService::Create();
  service->AddListFile(u"xx", Utf8ToUtf16(path.string()));
  auto checker = service->CreateChecker(u"xx");
  EXPECT_EQ(checker->Check(u"colour"), saCorrect);
  EXPECT_EQ(Suggestions(*checker, u"color"), std::vector<String>{u"colour"});

  const String missing = Utf8ToUtf16((dir / "missing.txt").string());
  try {
    service->AddListFile(u"yy", missing);
    FAIL() << "no error";
  } catch (const ESpellListError& e) {
    // Only the start of the message is compared; the reason after the colon is left open.
    EXPECT_EQ(e.Message().rfind(u"Cannot read the word list " + missing + u": ", 0), 0u) << Utf16ToUtf8(e.Message());
  }
  // The file that could not be read leaves no empty language yy behind.
  EXPECT_EQ(service->Languages(), std::vector<String>{u"xx"});
  std::filesystem::remove_all(dir);
}

TEST(WordListService, WordsNoBackEndTakesAreCorrectWithoutSuggestionsAndAreNotCounted) {
  auto service = TWordListSpellService::Create();
  service->AddListText(u"xx", "word\n");
  auto checker = service->CreateChecker(u"xx");
  // The explicit length keeps U+0000 inside the word. The others hold surrogates without a
  // partner; two high ones in a row do not make a pair either.
  const String refused[] = {String(), String(u"a\0b", 3), String(u"a\xD800"), String(u"\xDC00z"),
                            String(u"\xDBFF\xDBFF")};
  for (const String& word : refused) {
    EXPECT_EQ(checker->Check(word), saCorrect);
    EXPECT_TRUE(Suggestions(*checker, word).empty());
  }
  // These words are answered before anything is counted, so both counts are still zero.
  EXPECT_EQ(service->Calls().Check, 0);
  EXPECT_EQ(service->Calls().Suggest, 0);
  EXPECT_EQ(checker->Check(u"\xD801\xDC28"), saWrong);  // a paired surrogate is a word like any other
  EXPECT_EQ(checker->Check(u"word"), saCorrect);
  std::vector<String> out;
  checker->Suggest(u"wrod", out);
  // Only the two checks since then count; the five refused words do not.
  EXPECT_EQ(service->Calls().Check, 2);
  EXPECT_EQ(service->Calls().Suggest, 1);
}

TEST(WordListService, ACheckerKeepsItsServiceAlive) {
  auto service = TWordListSpellService::Create();
  service->AddListText(u"xx", "word\n");
  auto checker = service->CreateChecker(u"xx");
  // Drops the test's own reference, so the check below works only if the checker holds one too.
  service.reset();
  EXPECT_EQ(checker->Check(u"word"), saCorrect);
}

TEST(SpellTags, LanguageTagsCompareWithoutCaseAndWithEitherSeparator) {
  // Every underscore is replaced, not just the first.
  EXPECT_EQ(SpellTagToLang(u"de_DE_frami"), u"de-DE-frami");
  EXPECT_TRUE(SameSpellLang(u"en_US", u"EN-us"));
  EXPECT_TRUE(SameSpellLang(u"en-US", u"en-US"));
  // A bare language does not match its regional form; the whole tag has to agree.
  EXPECT_FALSE(SameSpellLang(u"en", u"en-US"));
  EXPECT_FALSE(SameSpellLang(u"en-US", u"en-GB"));
  EXPECT_FALSE(SameSpellLang(u"", u"en"));
  EXPECT_TRUE(SameSpellLang(u"", u""));
}

}  // namespace
}  // namespace ht::spell
