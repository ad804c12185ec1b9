/*
 * Checks the spell checker's decisions against word lists held in memory, where each accepted
 * word, wrong word and suggestion is spelled out in the test. The lists go into a service, a
 * checker is built over it, and the test compares the checker's answers and, in some cases, the
 * service's call counters. A wrapper service puts a language that gives no answer in front of the
 * lists to exercise the fallback. The last tests use the process-wide live checker and the Enchant
 * service instead, so they depend on program start-up and on an installed test dictionary.
 */
#include "edit_tools/spell_checker.h"

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "platform/spell/enchant_service.h"
#include "platform/spell/word_list_service.h"

namespace ht {
namespace {

using spell::TWordListSpellService;

// A first language "xx-SILENT" that cannot tell (its dictionary did not load), then the languages of word lists.
class TSilentFirstService : public spell::TSpellService {
 public:
  // The constructor is private so that an instance is owned by a shared_ptr from the start:
  // CreateChecker calls shared_from_this(), which throws when no shared_ptr owns the object.
  // make_shared could not reach that constructor, hence the plain new.
  static std::shared_ptr<TSilentFirstService> Create(std::shared_ptr<TWordListSpellService> ALists) {
    return std::shared_ptr<TSilentFirstService>(new TSilentFirstService(std::move(ALists)));
  }
  std::vector<String> Languages() override {
    std::vector<String> langs{u"xx-SILENT"};
    for (const String& lang : FLists->Languages()) langs.push_back(lang);
    return langs;
  }
  // The tag is compared exactly, so the silent checker is reached only by the spelling Languages()
  // reports; other tags go to the word lists.
  std::unique_ptr<spell::TSpellLanguageChecker> CreateChecker(StringView ALang) override {
    if (ALang == u"xx-SILENT") return std::make_unique<TChecker>(shared_from_this());
    return FLists->CreateChecker(ALang);
  }

 private:
  explicit TSilentFirstService(std::shared_ptr<TWordListSpellService> ALists) : FLists(std::move(ALists)) {}
  class TChecker : public spell::TSpellLanguageChecker {
   public:
    explicit TChecker(std::shared_ptr<spell::TSpellService> AService) : TSpellLanguageChecker(std::move(AService)) {}

   protected:
    spell::TSpellAnswer DoCheck(StringView) override { return spell::saNoAnswer; }
    // Fills the list and still returns false, so a caller that read the list without looking at
    // the result would show "ignored". The silent-language test expects an empty list instead.
    bool DoSuggest(StringView, std::vector<String>& out) override {
      out.push_back(u"ignored");
      return false;
    }
  };
  std::shared_ptr<TWordListSpellService> FLists;
};

// Word lists in the given order, each "TAG" followed by its text.
std::shared_ptr<TWordListSpellService> Lists(std::initializer_list<std::pair<const char16_t*, const char*>> lists) {
  auto service = TWordListSpellService::Create();
  // The order of adding is the order of the languages, which the tests on precedence rely on.
  for (const auto& [tag, text] : lists) service->AddListText(tag, text);
  return service;
}

// A bare line is a correct word; "wrong=a,b" is a wrong word with its suggestions in order. The
// order matters for "wrod", where "wood" and "rod" are equally near. The suggestions for "frob"
// share no letter with it and are 7 and 8 long, so they stay beyond three edits.
constexpr const char* kList =
    "Hello\nword\nwood\nrod\nParis\n"
    "wrod=word,wood,rod\n"
    "paris=Paris\n"
    "teh=the\n"
    "frob=xxxxxxx,yyyyyyyy\n";

TEST(SpellChecker, AnswersByItsRulesAndAsksTheServiceOnlyWhenTheyDoNotDecide) {
  auto service = Lists({{u"xx", kList}});
  THtWinSpellChecker checker(service);
  struct Case {
    const char* word;
    const char16_t* lang;
    bool correct;
    Int64 calls;  // back-end checks the word costs
  };
  // The rows costing 0 calls are settled by the checker's own rules: empty, all capitals, digits
  // only, or a capital after the first character. "hello" is wrong although "Hello" is listed,
  // because a capital in the list is required in the word.
  const Case cases[] = {
      {"", u"", true, 0},
      {"NASA", u"", true, 0},
      {"123", u"", true, 0},
      {"iPhone", u"", true, 0},
      {"\xC3\x89T\xC3\x89", u"", true, 0},  // ÉTÉ: capitals beyond ASCII
      {"\xC3\xA9t\xC3\x89", u"", true, 0},  // étÉ: an inner capital beyond ASCII
      {"Hello", u"", true, 1},
      {"hello", u"", false, 1},
      {"wrod", u"", false, 1},
      {"paris", u"nowhere", false, 1},  // an unknown tag as an empty one
      {"Paris", u"XX", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The counter runs on across the cases, so each one is measured as a difference.
    const Int64 before = service->Calls().Check;
    EXPECT_EQ(checker.CheckWord(U(c.word), c.lang), c.correct);
    EXPECT_EQ(service->Calls().Check - before, c.calls);
  }
}

// Added words belong to the checker, not to the service: a second checker over the same service
// still rejects "teh". Autocorrect refuses an added word even though the list offers "the" for it,
// and leaves the output string as it was.
TEST(SpellChecker, AddedWordsAreCorrectInAnyCaseAndOnlyInThisChecker) {
  auto service = Lists({{u"xx", kList}});
  THtWinSpellChecker checker(service);
  EXPECT_FALSE(checker.CheckWord(u"teh", u""));
  checker.AddWord(u"Teh");
  checker.AddWord(u"TEH");
  for (const char16_t* w : {u"teh", u"Teh", u"TEH"}) EXPECT_TRUE(checker.CheckWord(w, u"")) << Utf16ToUtf8(w);
  String fixed = u"unchanged";
  EXPECT_FALSE(checker.Autocorrect(u"teh", fixed, u""));
  EXPECT_EQ(fixed, u"unchanged");
  EXPECT_FALSE(THtWinSpellChecker(service).CheckWord(u"teh", u""));
}

// Nearness comes before list order, and list order breaks ties. For "wrod", "word" needs 2 edits
// while "wood" and "rod" need 1, so the earlier of those two wins. A failed call must not touch
// the output, which is why one string is carried through the three failures.
TEST(SpellChecker, AutocorrectTakesTheFirstSuggestionWithinOneTwoOrThreeEdits) {
  auto service = Lists({{u"xx", kList}});
  THtWinSpellChecker checker(service);
  String fixed = u"unchanged";
  EXPECT_FALSE(checker.Autocorrect(u"Hello", fixed, u""));  // correct
  EXPECT_FALSE(checker.Autocorrect(u"frob", fixed, u""));   // every suggestion more than 3 edits away
  EXPECT_FALSE(checker.Autocorrect(u"zzz", fixed, u""));    // no suggestion
  EXPECT_EQ(fixed, u"unchanged");
  EXPECT_TRUE(checker.Autocorrect(u"wrod", fixed, u""));  // word is a swap away (2), wood the first at 1
  EXPECT_EQ(fixed, u"wood");
  EXPECT_TRUE(checker.Autocorrect(u"paris", fixed, u"xx"));
  EXPECT_EQ(fixed, u"Paris");
  EXPECT_TRUE(checker.Autocorrect(u"teh", fixed, u""));  // the: two edits
  EXPECT_EQ(fixed, u"the");
}

TEST(SpellChecker, LanguagesAreAskedInOrderUnlessOneIsNamed) {
  // "empty=" makes a wrong word without suggestions in the first language, which separates moving
  // on to the next language (no tag) from stopping at the named one. The tag "xx-C" matches
  // neither language and acts like no tag.
  auto service = Lists({{u"xx_A", "alpha\nshared=fromA\nempty=\n"}, {u"xx_B", "beta\nshared=fromB\nempty=fromB\n"}});
  THtWinSpellChecker checker(service);
  ASSERT_EQ(checker.LangCount(), 2);
  EXPECT_EQ(checker.LangAt(0).Lang, u"xx-A");
  EXPECT_TRUE(checker.CheckWord(u"beta", u""));       // the second language accepts it
  EXPECT_FALSE(checker.CheckWord(u"beta", u"xx_a"));  // the named language decides alone
  EXPECT_TRUE(checker.CheckWord(u"beta", u"XX-B"));
  EXPECT_FALSE(checker.CheckWord(u"gamma", u""));
  // Suggestions of the first language that has any; a named language's, even none.
  EXPECT_EQ(checker.Suggest(u"shared", u""), std::vector<String>{u"fromA"});
  EXPECT_EQ(checker.Suggest(u"empty", u""), std::vector<String>{u"fromB"});
  EXPECT_TRUE(checker.Suggest(u"empty", u"xx-A").empty());
  EXPECT_EQ(checker.Suggest(u"shared", u"xx-B"), std::vector<String>{u"fromB"});
  EXPECT_EQ(checker.Suggest(u"shared", u"xx-C"), std::vector<String>{u"fromA"});
}

TEST(SpellChecker, OnlyTheNamedLanguagesTakePartInTheirOrder) {
  auto service = Lists({{u"xx_A", "alpha\n"}, {u"xx_B", "beta\n"}});
  // "yy" has no dictionary and the second "xx-B" repeats "XX_b", so both drop out. The two left
  // follow this list, not the service's order; case and "_" against "-" make no difference.
  THtWinSpellChecker checker(service, {u"XX_b", u"yy", u"xx-a", u"xx-B"});
  ASSERT_EQ(checker.LangCount(), 2);
  EXPECT_EQ(checker.LangAt(0).Lang, u"xx-B");
  EXPECT_EQ(checker.LangAt(1).Lang, u"xx-A");
  EXPECT_EQ(checker.FindByLang(u"XX_A"), &checker.LangAt(1));
  // A tag must match as a whole; a bare prefix finds nothing.
  EXPECT_EQ(checker.FindByLang(u"xx"), nullptr);
}

TEST(SpellChecker, ALanguageThatGivesNoAnswerIsPassedOver) {
  THtWinSpellChecker silent(TSilentFirstService::Create(TWordListSpellService::Create()));
  ASSERT_EQ(silent.LangCount(), 1);
  // No language could judge the word: nothing to mark, nothing to correct.
  EXPECT_TRUE(silent.CheckWord(u"anything", u""));
  EXPECT_TRUE(silent.Suggest(u"anything", u"").empty());
  EXPECT_TRUE(silent.Suggest(u"anything", u"xx-SILENT").empty());
  String fixed;
  EXPECT_FALSE(silent.Autocorrect(u"anything", fixed, u""));

  // A silent language, named or not, leaves the word to the languages after it.
  THtWinSpellChecker checker(TSilentFirstService::Create(Lists({{u"xx", "known\nrihgt=right\n"}})));
  ASSERT_EQ(checker.LangCount(), 2);
  // Naming the silent language gives the same result as naming none, since it falls through to the
  // word list.
  for (const char16_t* lang : {u"", u"xx-SILENT"}) {
    EXPECT_FALSE(checker.CheckWord(u"rihgt", lang));
    EXPECT_TRUE(checker.CheckWord(u"known", lang));
  }
  EXPECT_EQ(checker.Suggest(u"rihgt", u""), std::vector<String>{u"right"});
  EXPECT_TRUE(checker.Autocorrect(u"rihgt", fixed, u""));
  EXPECT_EQ(fixed, u"right");
}

TEST(SpellChecker, WordsNoBackEndTakesAreCorrectWithoutSuggestionsOrCalls) {
  auto service = Lists({{u"xx", "wrong=right\n"}});
  THtWinSpellChecker checker(service);
  // The explicit length 6 keeps the embedded null and the letters after it; without it the string
  // would end at "wr". The other two words hold an unpaired surrogate, one high at the end and one
  // low at the start.
  for (const String& word : {String(u"wr\0ong", 6), String(u"wrong\xD800"), String(u"\xDC00wrong")}) {
    EXPECT_TRUE(checker.CheckWord(word, u""));
    EXPECT_TRUE(checker.CheckWord(word, u"xx"));
    EXPECT_TRUE(checker.Suggest(word, u"").empty());
    EXPECT_TRUE(checker.Suggest(word, u"xx").empty());
    String fixed = u"unchanged";
    EXPECT_FALSE(checker.Autocorrect(word, fixed, u""));
    EXPECT_EQ(fixed, u"unchanged");
  }
  // Zero calls of either kind show that such words are turned away before they reach the service.
  EXPECT_EQ(service->Calls().Check, 0);
  EXPECT_EQ(service->Calls().Suggest, 0);
}

TEST(SpellChecker, AutocorrectOfAVeryLongWordLooksOnlyNearTheDiagonal) {
  // A word of 256 K characters and a suggestion one edit away: the whole table would be 7 * 10^10 cells.
  const std::string word(1 << 18, 'a');
  // "near" differs in one character in the middle, "far" in its first four, one more than the
  // limit of 3. "far" is listed first, so it has to be ruled out cheaply too.
  std::string near = word;
  near[near.size() / 2] = 'b';
  std::string far = word;
  far.replace(0, 4, "bbbb");
  auto service = Lists({{u"xx", (word + "=" + far + "," + near + "\n").c_str()}});
  THtWinSpellChecker checker(service);
  String fixed;
  ASSERT_TRUE(checker.Autocorrect(U(word), fixed, u""));
  EXPECT_EQ(fixed, U(near));
}

TEST(SpellChecker, LevenshteinDistanceCountsUtf16UnitsAndCase) {
  struct Case {
    const char16_t *a, *b;
    Integer distance;
  };
  // Lengths count UTF-16 units, so a character outside the BMP costs 2 to insert or delete.
  // U+10428 and U+10429 share their high surrogate and differ only in the low one, which makes 1.
  const Case cases[] = {
      {u"kitten", u"sitting", 3}, {u"flaw", u"lawn", 2},     {u"wrod", u"word", 2},      {u"Paris", u"paris", 1},
      {u"", u"", 0},              {u"", u"abc", 3},          {u"abc", u"", 3},           {u"same", u"same", 0},
      {u"\U00010428", u"", 2},    {u"a\U00010428", u"a", 2}, {u"\U00010428", u"\U00010429", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(THtWinSpellChecker::LevenshteinDistance(c.a, c.b), c.distance) << Utf16ToUtf8(c.a) << "/" << Utf16ToUtf8(c.b);
    // The distance must be the same in both directions.
    EXPECT_EQ(THtWinSpellChecker::LevenshteinDistance(c.b, c.a), c.distance);
  }
}

// Autocorrect's limited count agrees with the whole distance on every pair of short words over a small alphabet.
TEST(SpellChecker, AutocorrectAgreesWithTheWholeDistance) {
  // Grows breadth first while being walked: every string over a, b and c up to length 5, 1 + 3 + 9
  // + 27 + 81 + 243 = 364 words, so the 1500 cap is not reached. The loop uses indices because
  // push_back may move the elements.
  std::vector<String> words{u""};
  for (size_t i = 0; i < words.size() && words.size() < 1500; ++i) {
    if (words[i].size() < 5) {
      for (const Char c : {u'a', u'b', u'c'}) words.push_back(words[i] + c);
    }
  }
  // The strides 7 and 37 and the shifting start i % 5 take a varied sample instead of all pairs.
  // Starting at 1 skips the empty word.
  for (size_t i = 1; i < words.size(); i += 7) {
    const String& word = words[i];
    std::string text = Utf16ToUtf8(word) + "=";
    std::vector<String> suggestions;
    for (size_t j = i % 5; j < words.size(); j += 37) {
      if (words[j].empty() || words[j] == word) continue;
      suggestions.push_back(words[j]);
      text += Utf16ToUtf8(words[j]) + ",";
    }
    THtWinSpellChecker checker(Lists({{u"xx", text.c_str()}}));
    String expected;
    // The plain model of Autocorrect: for limits 1, 2 and 3 in turn, the first suggestion within
    // the limit. An empty "expected" means none was found, which works because empty suggestions
    // were skipped above.
    for (Integer limit = 1; limit <= 3 && expected.empty(); ++limit) {
      for (const String& s : suggestions) {
        if (THtWinSpellChecker::LevenshteinDistance(word, s) <= limit) {
          expected = s;
          break;
        }
      }
    }
    String fixed;
    EXPECT_EQ(checker.Autocorrect(word, fixed, u""), !expected.empty());
    EXPECT_EQ(fixed, expected) << Utf16ToUtf8(word);
  }
}

TEST(SpellChecker, HasInnerCapitalsLooksPastTheFirstCharacter) {
  EXPECT_TRUE(THtWinSpellChecker::HasInnerCapitals(u"iPhone"));
  EXPECT_TRUE(THtWinSpellChecker::HasInnerCapitals(u"McDonald"));
  EXPECT_FALSE(THtWinSpellChecker::HasInnerCapitals(u"Hello"));
  // Each of these characters is a surrogate pair, so the first character has to be skipped as two
  // units and the rest read as whole code points.
  EXPECT_FALSE(THtWinSpellChecker::HasInnerCapitals(u"\U00010400\U00010428"));  // Deseret: capital, then small
  EXPECT_TRUE(THtWinSpellChecker::HasInnerCapitals(u"\U00010428\U00010400"));
  EXPECT_FALSE(THtWinSpellChecker::HasInnerCapitals(u""));
}

TEST(SpellChecker, NoLanguageInstallsNoLiveChecker) {
  // The global is put back at the end because the start-up test below reads it. Only EXPECT checks
  // stand in between, so a failure does not return before that.
  const auto saved = std::move(LiveSpellChecker);
  LiveSpellChecker.reset();
  // Four checkers that must not be installed: none at all, one without a service, one whose
  // service has no languages, and one whose requested language the service lacks.
  InstallLiveSpellChecker(nullptr);
  InstallLiveSpellChecker(std::make_shared<THtWinSpellChecker>(nullptr));
  InstallLiveSpellChecker(std::make_shared<THtWinSpellChecker>(TWordListSpellService::Create()));
  InstallLiveSpellChecker(std::make_shared<THtWinSpellChecker>(Lists({{u"xx", "a\n"}}), std::vector<String>{u"yy"}));
  EXPECT_FALSE(LiveSpellChecker);
  const auto checker = std::make_shared<THtWinSpellChecker>(Lists({{u"xx", "a\n"}}));
  InstallLiveSpellChecker(checker);
  EXPECT_EQ(LiveSpellChecker, checker);
  LiveSpellChecker = saved;
}

TEST(SpellChecker, TheLayerStartUpInstallsTheCheckerOverEnchant) {
  ASSERT_TRUE(LiveSpellChecker);
  const auto* checker = dynamic_cast<THtWinSpellChecker*>(LiveSpellChecker.get());
  ASSERT_TRUE(checker);
  // Equal counts mean that the installed checker was not narrowed to some of the languages.
  EXPECT_EQ(checker->LangCount(), static_cast<Integer>(THtWinSpellChecker::Langs().size()));
  EXPECT_TRUE(checker->FindByLang(u"xx_TEST"));
}

TEST(SpellChecker, ChecksSuggestsAndCorrectsWithTheTestDictionary) {
  // Naming the one language keeps other dictionaries on the machine from changing the answers.
  THtWinSpellChecker checker(spell::SharedEnchantService(), {u"xx-TEST"});
  ASSERT_EQ(checker.LangCount(), 1);
  EXPECT_TRUE(checker.CheckWord(u"Hello", u""));
  EXPECT_FALSE(checker.CheckWord(u"paris", u""));
  EXPECT_EQ(checker.Suggest(u"paris", u""), std::vector<String>{u"Paris"});
  String fixed;
  EXPECT_TRUE(checker.Autocorrect(u"paris", fixed, u""));
  EXPECT_EQ(fixed, u"Paris");
  // "cafe" to "café" is one edit, since the accented letter is a single UTF-16 unit here.
  EXPECT_TRUE(checker.Autocorrect(u"cafe", fixed, u"xx-TEST"));
  EXPECT_EQ(fixed, u"caf\u00E9");
}

}  // namespace
}  // namespace ht
