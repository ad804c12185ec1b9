// Hyphenation points of a language: the Russian rule, listed words loaded from text, the registry of languages,
// and lists whose points could cut an empty piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/hyphenation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<TBytesStream> StreamOf(std::string_view Bytes) {
  return std::make_unique<TBytesStream>(std::vector<Byte>(Bytes.begin(), Bytes.end()));
}

void Load(THtLanguage& Language, std::string_view Bytes) {
  auto Stream = StreamOf(Bytes);
  Language.LoadHyphenationfromStream(*Stream);
}

TCardinalArray Points(const THtLanguage& Language, const char* Utf8Word) {
  return Language.GetHyphenationPositions(U(Utf8Word));
}

// A stream that hands out some bytes, then fails.
class TFailingStream : public TStream {
 public:
  Int64 Read(void* Buffer, Int64 Count) override {
    if (FDone) throw EReadError(String(u"Stream read error"));
    FDone = true;
    const std::string_view Text = "hyphenation hy-phen-a-tion\n";
    const Int64 N = std::min<Int64>(Count, static_cast<Int64>(Text.size()));
    std::copy_n(Text.data(), N, static_cast<char*>(Buffer));
    return N;
  }
  Int64 Write(const void*, Int64) override { return 0; }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }

 private:
  bool FDone = false;
};

TEST(RussianHyphenation, SplitsAfterVowelRunsAndTheirFirstConsonant) {
  const struct {
    const char* Word;
    TCardinalArray Expected;
  } Cases[] = {
      {"МОЛОКО", {3, 5}},  {"молоко", {3, 5}},  {"СТРАНА", {5}}, {"ОКНО", {3}},  {"ЗАЙКА", {4}},
      {"война", {4}},      {"ШТРАФ", {}},       {"АИСТ", {}},    {"Ёлка", {3}},  {"ПЕРЕСТРОЙКА", {3, 5, 10}},
      {"WORD", {}},        {"МОЛОКОwx", {3, 5}},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(THtLanguage::RussianHyphenationPositions(U(Case.Word)), Case.Expected) << Case.Word;
}

TEST(RussianHyphenation, NoPointAfterTheLastVowelOrAtTheLastCharacter) {
  const char* const Words[] = {"ИНТЕРНАЦИОНАЛИЗАЦИЯ", "ОАОАОА", "БАБАБ", "АБВГДЕЖЗИЙК", "ЙОЙОЙ", "ЭЮЯЫЬЪ",
                               "СТРАСТЬ",             "ОО",     "ОБО",   "МЙА",         "ЗДРАВСТВУЙТЕ"};
  for (const char* Word : Words) {
    const String U8 = U(Word);
    const Integer L = static_cast<Integer>(U8.size());
    Integer LastVowel = 0;
    for (Integer I = 1; I <= L; ++I)
      if (String(u"ЁАЕИЙОУЫЭЮЯ").find(U8[static_cast<size_t>(I - 1)]) != String::npos) LastVowel = I;
    Cardinal Previous = 1;
    for (const Cardinal P : THtLanguage::RussianHyphenationPositions(U8)) {
      EXPECT_GT(P, Previous) << Word;
      EXPECT_LE(static_cast<Integer>(P), LastVowel) << Word;
      EXPECT_LT(static_cast<Integer>(P), L) << Word;
      Previous = P;
    }
  }
}

TEST(Hyphenation, TheRuleAppliesToExactlyRu) {
  EXPECT_EQ(Points(THtLanguage(u"ru"), "ОКНО"), TCardinalArray{3});
  EXPECT_EQ(Points(THtLanguage(u"ru"), "окно"), TCardinalArray{3});
  EXPECT_TRUE(Points(THtLanguage(u"RU"), "ОКНО").empty());
  EXPECT_TRUE(Points(THtLanguage(u"ru-RU"), "ОКНО").empty());
  EXPECT_TRUE(Points(THtLanguage(u"en"), "ОКНО").empty());
}

TEST(Hyphenation, RegistryKeepsOneLanguagePerExactCode) {
  THtLanguage* Ru = THtLanguage::GetLanguage(u"ru");
  ASSERT_NE(Ru, nullptr);
  EXPECT_EQ(Ru->Name, u"ru");
  EXPECT_EQ(THtLanguage::GetLanguage(u"ru"), Ru);
  THtLanguage* Upper = THtLanguage::GetLanguage(u"RU");
  EXPECT_NE(Upper, Ru);
  EXPECT_EQ(Upper->Name, u"RU");
  EXPECT_EQ(Points(*Ru, "ОКНО"), TCardinalArray{3});
  EXPECT_TRUE(Points(*Upper, "ОКНО").empty());
}

TEST(Hyphenation, ListedWordsAreFoundInAnyCase) {
  THtLanguage En(u"en");
  Load(En, "hyphenation hy-phen-a-tion\n");
  EXPECT_EQ(En.HyphenCount(), 1);
  for (const char* Word : {"hyphenation", "Hyphenation", "HYPHENATION", "hYpHeNaTiOn"})
    EXPECT_EQ(Points(En, Word), (TCardinalArray{3, 7, 8})) << Word;
  EXPECT_TRUE(Points(En, "hyphenations").empty());
}

TEST(Hyphenation, AListedWordBeatsTheRule) {
  THtLanguage Ru(u"ru");
  Ru.AddHyphenation(U("окно"), {2});
  EXPECT_EQ(Points(Ru, "ОКНО"), TCardinalArray{2});
  // Listed with no points, the word is not split at all.
  Ru.AddHyphenation(U("МОЛОКО"), {});
  EXPECT_TRUE(Points(Ru, "молоко").empty());
  EXPECT_EQ(Points(Ru, "СТРАНА"), TCardinalArray{5});
}

TEST(Hyphenation, WordsOfThreeCharactersHaveNoPoints) {
  THtLanguage En(u"en");
  Load(En, "cat c-at\nabc a-b-c\n");
  EXPECT_TRUE(Points(En, "cat").empty());
  EXPECT_TRUE(Points(En, "ABC").empty());
  EXPECT_TRUE(Points(THtLanguage(u"ru"), "ОКО").empty());
}

TEST(Hyphenation, ListLinesEndAtCrLfOrCrOrLf) {
  THtLanguage En(u"en");
  Load(En, "table ta-ble\r\nlanguage lan-guage\rcomputer com-put-er\n\nnoblank\nwindow win-dow");
  EXPECT_EQ(En.HyphenCount(), 4);
  EXPECT_EQ(Points(En, "table"), TCardinalArray{3});
  EXPECT_EQ(Points(En, "language"), TCardinalArray{4});
  EXPECT_EQ(Points(En, "computer"), (TCardinalArray{4, 7}));
  EXPECT_EQ(Points(En, "window"), TCardinalArray{4});
  EXPECT_TRUE(Points(En, "noblank").empty());
}

TEST(Hyphenation, OnlyHyphensAfterTheFirstBlankCount) {
  THtLanguage En(u"en");
  // The word ends at the first blank; the letters of the hyphenated form are never compared with it, and a second
  // blank counts as a character.
  Load(En, "well-known wellknown-x\nbeforehand xx-yy z-w\nlisted lis-ted\nlisted li-sted\n");
  EXPECT_EQ(Points(En, "WELL-KNOWN"), TCardinalArray{10});
  EXPECT_EQ(Points(En, "beforehand"), (TCardinalArray{3, 7}));
  EXPECT_EQ(Points(En, "listed"), TCardinalArray{3});  // listed again: the later line wins
  EXPECT_EQ(En.HyphenCount(), 3);
}

TEST(Hyphenation, ListTextIsDecodedByItsByteOrderMark) {
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF\xD0\xBE\xD0\xba\xD0\xbd\xD0\xbe \xD0\xbe-\xD0\xba\xD0\xbd\xD0\xbe\n"},
      {"UTF-16LE mark", std::string("\xFF\xFE\x3E\x04\x3A\x04\x3D\x04\x3E\x04\x20\x00\x3E\x04\x2D\x00"
                                    "\x3A\x04\x3D\x04\x3E\x04",
                                    22)},
      {"UTF-16BE mark", std::string("\xFE\xFF\x04\x3E\x04\x3A\x04\x3D\x04\x3E\x00\x20\x04\x3E\x00\x2D"
                                    "\x04\x3A\x04\x3D\x04\x3E",
                                    22)},
  };
  for (const auto& Case : Cases) {
    THtLanguage Ru(u"ru");
    Load(Ru, Case.Bytes);
    EXPECT_EQ(Points(Ru, "ОКНО"), TCardinalArray{2}) << Case.Name;
  }
  // Without a mark the bytes are the system code page: "é" is one character.
  THtLanguage Fr(u"fr");
  Load(Fr, "\xE9t\xE9s \xE9-t\xE9s\n");
  EXPECT_EQ(Fr.GetHyphenationPositions(u"\u00C9T\u00C9S"), TCardinalArray{2});
}

TEST(Hyphenation, LoadingReadsFromTheStreamPosition) {
  THtLanguage En(u"en");
  auto Stream = StreamOf("skipped skip-ped\nmorning morn-ing\n");
  Stream->SetPosition(17);
  En.LoadHyphenationfromStream(*Stream);
  EXPECT_EQ(En.HyphenCount(), 1);
  EXPECT_EQ(Points(En, "morning"), TCardinalArray{5});
}

TEST(Hyphenation, AReadErrorAddsNothing) {
  THtLanguage En(u"en");
  TFailingStream Stream;
  EXPECT_THROW(En.LoadHyphenationfromStream(Stream), EReadError);
  EXPECT_EQ(En.HyphenCount(), 0);
  EXPECT_TRUE(Points(En, "hyphenation").empty());
}

// A point must keep at least one character on each side of the break, in ascending order; whatever a list says,
// the line breaker never gets one that would cut an empty or backward piece.
TEST(Hyphenation, ListedPointsOutsideTheWordAreDropped) {
  THtLanguage En(u"en");
  En.AddHyphenation(u"abcdef", {0, 1, 2, 7, 3, 3, 6, 4});
  EXPECT_EQ(Points(En, "ABCDEF"), (TCardinalArray{2, 3, 6}));
  // A leading hyphen gives point 1, a trailing one point length + 1, doubled hyphens the same point twice.
  Load(En, "abcd -ab--cd-\nwxyz -wxyz-\n");
  EXPECT_EQ(Points(En, "abcd"), TCardinalArray{3});
  EXPECT_TRUE(Points(En, "wxyz").empty());
  En.AddHyphenation(u"large", {0xFFFFFFFFu, 0x80000000u});
  EXPECT_TRUE(Points(En, "large").empty());
}

// The line breaker cuts the word's text at a point: a point between the halves of a surrogate pair or before a
// combining mark would leave half a character or an accent on its own, so it moves to the end of that character.
TEST(Hyphenation, APointNeverSplitsACharacter) {
  THtLanguage En(u"en");
  // Four letters outside the basic plane, eight code units; the hyphens count the code units of other text.
  Load(En, "\xEF\xBB\xBF\xF0\x9D\x94\xB8\xF0\x9D\x94\xB9\xF0\x9D\x94\xBA\xF0\x9D\x94\xBB a-bc-def-g\n");
  EXPECT_EQ(Points(En, "\xF0\x9D\x94\xB8\xF0\x9D\x94\xB9\xF0\x9D\x94\xBA\xF0\x9D\x94\xBB"),
            (TCardinalArray{3, 5, 7}));
  // "cafe" with combining accents: a point before an accent moves past all of them.
  Load(En, "\xEF\xBB\xBF" "cafe\xCC\x81s ca-fe-\xCC\x81s\ncafe\xCC\x81\xCC\x83st cafe-\xCC\x81\xCC\x83-st\n");
  EXPECT_EQ(Points(En, "cafe\xCC\x81s"), (TCardinalArray{3, 6}));
  EXPECT_EQ(Points(En, "cafe\xCC\x81\xCC\x83st"), TCardinalArray{7});
  // The rule over a word whose stressed vowel carries its accent as a mark: "ВЕ́СНА" breaks after the accent.
  EXPECT_EQ(THtLanguage::RussianHyphenationPositions(U("\xD0\x92\xD0\x95\xCC\x81\xD0\xA1\xD0\x9D\xD0\x90")),
            TCardinalArray{4});
  // A lone surrogate is a character of its own.
  const String Lone = u"ab\xDC00" u"cd";
  En.AddHyphenation(Lone, {3});
  EXPECT_EQ(En.GetHyphenationPositions(Lone), TCardinalArray{3});
}

}  // namespace
}  // namespace ht
