#include "edit_tools/word_predictor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit_tools/memory_storage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Builds data files field by field, little-endian, as the predictor's file holds them.
class TFileBuilder {
 public:
  TFileBuilder& I32(Integer V) { return Le(static_cast<uint32_t>(V), 4); }
  TFileBuilder& I16(Integer V) { return Le(static_cast<uint32_t>(V), 2); }
  TFileBuilder& U8(Integer V) { return Le(static_cast<uint32_t>(V), 1); }
  TFileBuilder& Raw(std::string_view S) {
    FBytes.insert(FBytes.end(), S.begin(), S.end());
    return *this;
  }
  // A word record: ID, context count, key size, key and display form (the display padded to the key's size).
  TFileBuilder& Word(Integer ID, Integer Contexts, std::string_view Key, std::string Display = {}) {
    if (Display.empty()) Display = std::string(Key);
    Display.resize(Key.size(), '\0');
    return I32(ID).I16(Contexts).U8(static_cast<Integer>(Key.size())).Raw(Key).Raw(Display);
  }
  TFileBuilder& Context(Integer WordID, Integer Priority, Integer Successors) {
    return I32(WordID).I32(Priority).I16(Successors);
  }
  TFileBuilder& Next(Integer ID, Integer Priority, Integer Hits) { return I32(ID).I32(Priority).U8(Hits); }
  const std::vector<Byte>& Bytes() const { return FBytes; }

 private:
  TFileBuilder& Le(uint32_t V, int N) {
    for (int I = 0; I < N; ++I) FBytes.push_back(static_cast<Byte>(V >> (8 * I)));
    return *this;
  }
  std::vector<Byte> FBytes;
};

// Packed record fields are read by value: the test macros would bind references to them.
template <class T>
T Val(T V) {
  return V;
}

std::vector<Byte> Save(THtWordPredictor& P) {
  TBytesStream S;
  P.SavetoStream(S);
  return S.Bytes();
}

void Load(THtWordPredictor& P, const std::vector<Byte>& Bytes) {
  TBytesStream S(Bytes);
  P.LoadfromStream(S);
}

// Everything the predictor knows, independent of table order: per word by ID, its key, display form, contexts
// and successors.
std::string Describe(const THtWordPredictor& P) {
  std::map<Integer, std::string> ByID;
  Integer Pos = 0;
  while (const PHtPredictorWord W = P.NextWord(Pos)) {
    std::string S = std::string(W->Key()) + "|" + std::string(W->DisplayBytes());
    for (Integer I = 0; I < W->PrevWordCount; ++I) {
      const THtPredictorPrevWord& E = *W->PrevWords[I].P;
      S += " ctx " + std::to_string(E.WordID) + ":" + std::to_string(E.Priority) + "[";
      for (Integer J = 0; J < E.NextWordCount; ++J)
        S += std::to_string(E.NextWords[J].Word->ID) + "/" + std::to_string(E.NextWords[J].Priority) + "/" +
             std::to_string(E.NextWords[J].Hits) + " ";
      S += "]";
    }
    ByID[Val(W->ID)] = S;
  }
  std::string R;
  for (const auto& [ID, S] : ByID) R += std::to_string(ID) + " " + S + "\n";
  return R;
}

const char16_t* const CatText = u"the cat sat. the cat ran. the cat sat";

TEST(WordPredictor, PredictsWhatFollowedTheLastWordsOfTheSentence) {
  THtWordPredictor P;
  P.Parse(CatText);
  struct Case {
    const char16_t* prefix;
    const char16_t* starts;
    const char16_t* expected;
  } cases[] = {
      {u"the cat", u"", u"sat"},          // seen twice after "the cat"
      {u"the cat", u"s", u"sat"},
      {u"the cat", u"S", u"sat"},         // the typed beginning is lower-cased
      {u"the cat", u"r", u""},            // "ran" was seen once
      {u"the cat", u"x", u""},
      {u"the", u"", u"cat"},
      {u"The", u"", u"cat"},              // prefix words are lower-cased
      {u"so, the  - cat", u"", u"sat"},   // blanks, commas and dashes only separate
      {u"dog cat", u"", u"sat"},          // an unknown context falls back to any context
      {u"", u"", u""},
      {u"the cat.", u"", u""},            // a full stop, a line feed or a carriage return ends the sentence
      {u"the cat. ", u"", u""},
      {u"the cat\n", u"", u""},
      {u"the cat\r", u"", u""},
      {u"...", u"", u""},
      {u"the. cat", u"", u"sat"},         // only the sentence the prefix ends in counts
      {u"cat sat", u"", u""},             // nothing ever followed "sat"
  };
  for (const auto& c : cases)
    EXPECT_EQ(P.Predict(c.prefix, c.starts), String(c.expected))
        << Utf16ToUtf8(c.prefix) << " / " << Utf16ToUtf8(c.starts);
}

TEST(WordPredictor, ParseRules) {
  struct Case {
    const char* name;
    String text;
    const char16_t* prefix;
    const char16_t* starts;
    String expected;
  };
  const String A31(31, u'a'), A32(32, u'a');
  const Case cases[] = {
      // Capitals: the first two words of a sentence are lower-cased unless written all in capitals; later words
      // keep their case, and a display form with capitals never matches a lower-case beginning.
      {"first words lower-cased", u"Hello World. Hello World", u"hello", u"", u"world"},
      {"capitals kept later", u"we saw Bob. we saw Bob", u"we saw", u"", u"Bob"},
      {"capitals never match typed lower case", u"we saw Bob. we saw Bob", u"we saw", u"b", u""},
      {"all capitals kept at the start", u"NASA ROCKS. NASA ROCKS", u"nasa", u"", u"ROCKS"},
      {"all capitals successor", u"go NASA. go NASA", u"go", u"", u"NASA"},
      {"first sight decides the display form", u"we saw Bob. we saw bob. we saw bob", u"we saw", u"", u"Bob"},
      // A repeated word records no sequence whose middle word equals one of its neighbours.
      {"repeated words", u"the the cat. the the cat", u"the", u"", u""},
      {"repeated words, longer prefix", u"the the cat. the the cat", u"the the", u"", u""},
      // Words of 32 units or more are skipped without breaking the sequence; 31 units still count.
      {"32 units skipped", u"the " + A32 + u" cat. the " + A32 + u" cat", u"the", u"", u"cat"},
      {"31 units learned", u"the " + A31 + u" cat. the " + A31 + u" cat", u"the", u"", A31},
      // An apostrophe keeps a contraction together while learning but splits it in a prefix.
      {"contraction learned whole", u"I don't know. I don't know", u"i", u"", u"don't"},
      {"contraction split in the prefix", u"I don't know. I don't know", u"i don't", u"", u""},
      {"apostrophe cannot start a word", u"go 'round. go 'round", u"go", u"", u"round"},
      // Characters other than line breaks and full stops are skipped without ending the sentence.
      {"other punctuation continues", u"the cat! sat. the cat? sat", u"the cat", u"", u"sat"},
      {"no-break space separates", u"the\u00A0cat. the\u00A0cat", u"the", u"", u"cat"},
      {"line break ends", u"the\ncat. the\ncat", u"the", u"", u""},
      // Letters and numbers of every script form words.
      {"cyrillic", u"\u043C\u0430\u043C\u0430 \u043C\u044B\u043B\u0430. "
                   u"\u043C\u0430\u043C\u0430 \u043C\u044B\u043B\u0430",
       u"\u043C\u0430\u043C\u0430", u"", u"\u043C\u044B\u043B\u0430"},
      {"numbers", u"call 911. call 911", u"call", u"9", u"911"},
      {"arabic-indic digits", u"room \u0664\u0662. room \u0664\u0662", u"room", u"", u"\u0664\u0662"},
  };
  for (const auto& c : cases) {
    THtWordPredictor P;
    P.Parse(c.text);
    EXPECT_EQ(P.Predict(c.prefix, c.starts), c.expected) << c.name;
  }
}

TEST(WordPredictor, RepeatedWordsRecordNoContexts) {
  THtWordPredictor P;
  P.Parse(u"the the cat");
  const PHtPredictorWord The = P.FindWord("the");
  ASSERT_NE(The, nullptr);
  EXPECT_EQ(Val(The->PrevWordCount), 0);
}

TEST(WordPredictor, ASuccessorSeenOnceIsNeverProposedHoweverHighItsPriority) {
  THtWordPredictor P;
  P.Parse(u"go x. go x. go x. go y. go y. go z");
  const PHtPredictorWord Go = P.FindWord("go");
  const THtPredictorPrevWord& Any = *Go->PrevWords[0].P;
  ASSERT_EQ(Val(Any.NextWordCount), 3);
  EXPECT_EQ(Val(Any.NextWords[1].Word), P.FindWord("z"));  // entered in the middle with the priority found there
  EXPECT_EQ(Val(Any.NextWords[1].Priority), 2);
  EXPECT_EQ(Val(Any.NextWords[1].Hits), 1);
  EXPECT_EQ(P.Predict(u"go", u"z"), u"");
  EXPECT_EQ(P.Predict(u"go", u"y"), u"y");
  EXPECT_EQ(P.Predict(u"go", u""), u"x");
}

TEST(WordPredictor, WordsGetIDsInCreationOrderAndKeysAreLowerCased) {
  THtWordPredictor P;
  EXPECT_EQ(P.WordCount(), 1);
  EXPECT_EQ(Val(P.NullWord->ID), 1);
  EXPECT_EQ(P.NullWord->Key(), ".");
  const PHtPredictorWord A = P.FindorAddWord(u"Apple");
  EXPECT_EQ(Val(A->ID), 2);
  EXPECT_EQ(A->Key(), "apple");
  EXPECT_EQ(A->Word(), u"Apple");
  EXPECT_EQ(P.FindorAddWord(u"APPLE"), A);  // found by key; the display form stays as first added
  EXPECT_EQ(A->Word(), u"Apple");
  EXPECT_EQ(Val(P.FindorAddWord(u"pear")->ID), 3);
  EXPECT_EQ(P.MaxID(), 3);
  // Letters beyond ASCII fold too, so "Über" and "ÜBER" share one key.
  const PHtPredictorWord U = P.FindorAddWord(u"\u00DCber");
  EXPECT_EQ(U->Key(), "\xC3\xBC" "ber");
  EXPECT_EQ(P.FindorAddWord(u"\u00DCBER"), U);
}

TEST(WordPredictor, AWordWhoseKeyExceeds255BytesAnswersEmptyAndAddsNothing) {
  THtWordPredictor P;
  P.Parse(CatText);
  const Integer Words = P.WordCount();
  String Long;
  for (int I = 0; I < 128; ++I) Long += u'\u00E9';  // 256 bytes of UTF-8
  EXPECT_EQ(P.FindorAddWord(Long), nullptr);
  EXPECT_EQ(P.Predict(u"the " + Long, u""), u"");
  EXPECT_EQ(P.WordCount(), Words);
  // A preceding word that long cannot be a learned context: any context answers.
  EXPECT_EQ(P.Predict(Long + u" the", u""), u"cat");
  EXPECT_EQ(P.WordCount(), Words);
  Long.pop_back();  // 254 bytes: a word like any other
  EXPECT_NE(P.FindorAddWord(Long), nullptr);
  EXPECT_EQ(P.WordCount(), Words + 1);
}

TEST(WordPredictor, SuccessorsMoveUpByPriorityAndNewcomersEnterInTheMiddle) {
  THtWordPredictor P;
  THtMemoryStorage& S = P.Storage();
  auto* E = static_cast<PHtPredictorPrevWord>(S.GetMem(sizeof(THtPredictorPrevWord)));
  const PHtPredictorWord X = P.FindorAddWord(u"x"), Y = P.FindorAddWord(u"y"), Z = P.FindorAddWord(u"z");
  const PHtPredictorWord N = P.FindorAddWord(u"n");
  E->AddNextWord(X, S);
  E->AddNextWord(Y, S);  // the first two are appended with priority 1
  ASSERT_EQ(Val(E->NextWordCount), 2);
  EXPECT_EQ(Val(E->NextWords[1].Word), Y);
  E->AddNextWord(X, S);
  E->AddNextWord(X, S);  // x: 3
  E->AddNextWord(Y, S);  // y: 2
  E->AddNextWord(Z, S);  // enters at 2 div 2 = 1 with y's priority
  ASSERT_EQ(Val(E->NextWordCount), 3);
  EXPECT_EQ(Val(E->NextWords[1].Word), Z);
  EXPECT_EQ(Val(E->NextWords[1].Priority), 2);
  EXPECT_EQ(Val(E->NextWords[2].Word), Y);
  E->AddNextWord(Y, S);  // y: 3 passes z (2) and x (3): among equals the one counted last comes first
  EXPECT_EQ(Val(E->NextWords[0].Word), Y);
  EXPECT_EQ(Val(E->NextWords[1].Word), X);
  EXPECT_EQ(Val(E->NextWords[2].Word), Z);
  E->AddNextWord(N, S);  // 3 div 2 = 1
  EXPECT_EQ(Val(E->NextWords[1].Word), N);
  EXPECT_EQ(Val(E->NextWords[1].Priority), 3);
  EXPECT_EQ(Val(E->NextWords[1].Hits), 1);
  EXPECT_EQ(Val(E->Capacity), 16);
}

TEST(WordPredictor, HitsStopAt255WhilePriorityKeepsGrowing) {
  THtWordPredictor P;
  auto* E = static_cast<PHtPredictorPrevWord>(P.Storage().GetMem(sizeof(THtPredictorPrevWord)));
  const PHtPredictorWord A = P.FindorAddWord(u"a");
  for (int I = 0; I < 300; ++I) E->AddNextWord(A, P.Storage());
  EXPECT_EQ(Val(E->NextWords[0].Hits), 255);
  EXPECT_EQ(Val(E->NextWords[0].Priority), 300);
  E->NextWords[0].Priority = INT32_MAX;  // a priority read from a file may already be at the top
  E->AddNextWord(A, P.Storage());
  EXPECT_EQ(Val(E->NextWords[0].Priority), INT32_MAX);
}

TEST(WordPredictor, The129thSuccessorEntersAtPlace64AndTheLastDropsOut) {
  THtWordPredictor P;
  THtMemoryStorage& S = P.Storage();
  auto* E = static_cast<PHtPredictorPrevWord>(S.GetMem(sizeof(THtPredictorPrevWord)));
  std::vector<PHtPredictorWord> Words;
  for (int I = 0; I < 128; ++I) {
    Words.push_back(P.FindorAddWord(u"w" + AsciiToString(std::to_string(I))));
    E->AddNextWord(Words.back(), S);
  }
  ASSERT_EQ(Val(E->NextWordCount), 128);
  EXPECT_EQ(Val(E->Capacity), 128);
  std::vector<PHtPredictorWord> Before;
  for (int I = 0; I < 128; ++I) {
    E->NextWords[I].Priority = 1000 - I;
    Before.push_back(Val(E->NextWords[I].Word));
  }
  const PHtPredictorWord New = P.FindorAddWord(u"newcomer");
  E->AddNextWord(New, S);
  ASSERT_EQ(Val(E->NextWordCount), 128);
  EXPECT_EQ(Val(E->NextWords[64].Word), New);
  EXPECT_EQ(Val(E->NextWords[64].Priority), 1000 - 64);
  EXPECT_EQ(Val(E->NextWords[64].Hits), 1);
  for (int I = 0; I < 64; ++I) EXPECT_EQ(Val(E->NextWords[I].Word), Before[I]);
  for (int I = 65; I < 128; ++I) EXPECT_EQ(Val(E->NextWords[I].Word), Before[I - 1]);
}

std::vector<Integer> ContextIDs(const THtPredictorWord& W) {
  std::vector<Integer> IDs;
  for (Integer I = 0; I < W.PrevWordCount; ++I) IDs.push_back(Val(W.PrevWords[I].P->WordID));
  return IDs;
}

TEST(WordPredictor, The257thContextReplacesTheLeastCountedAndTheTableStaysSorted) {
  for (const bool Ties : {false, true}) {
    THtWordPredictor P;
    THtMemoryStorage& S = P.Storage();
    const PHtPredictorWord W = P.FindorAddWord(u"w"), Next = P.FindorAddWord(u"n");
    std::vector<PHtPredictorWord> Prev;
    PHtPredictorWord Late = nullptr;
    for (int I = 0; I < 256; ++I) {
      if (I == 128) Late = P.FindorAddWord(u"late");  // its ID falls between those of the 128th and 129th
      Prev.push_back(P.FindorAddWord(u"p" + AsciiToString(std::to_string(I))));
    }
    // Added in descending ID order, so every insertion goes to the front.
    for (int I = 255; I >= 0; --I) W->AddPrevWord(Prev[I], Next, S);
    ASSERT_EQ(Val(W->PrevWordCount), 256);
    EXPECT_EQ(Val(W->Capacity), 256);
    // Each newcomer got the sum of the others divided by the count with it: 1 for the first, then 0.
    EXPECT_EQ(Val(W->PrevWords[255].P->Priority), 1);
    EXPECT_EQ(Val(W->PrevWords[0].P->Priority), 0);
    // Without ties, context 10 alone stays at 0; with ties the first of those at 0 goes.
    if (!Ties)
      for (int I = 0; I < 256; ++I)
        for (int K = 0; K < 3 && I != 10; ++K) W->AddPrevWord(Prev[I], Next, S);
    Int64 Sum = 0;
    for (int I = 0; I < 256; ++I) Sum += W->PrevWords[I].P->Priority;
    const Integer Evicted = Ties ? 0 : 10;
    W->AddPrevWord(Late, Next, S);
    ASSERT_EQ(Val(W->PrevWordCount), 256);
    const std::vector<Integer> IDs = ContextIDs(*W);
    EXPECT_TRUE(std::is_sorted(IDs.begin(), IDs.end()));
    EXPECT_EQ(std::count(IDs.begin(), IDs.end(), Val(Prev[Evicted]->ID)), 0);
    Integer Index = -1;
    ASSERT_TRUE(W->FindPrevWord(Late->ID, Index));
    EXPECT_EQ(Index, 127);
    const THtPredictorPrevWord& E = *W->PrevWords[Index].P;
    EXPECT_EQ(Val(E.Priority), Sum / 256);  // the sum counts the evicted one, truncated
    EXPECT_EQ(Val(E.W), Late);
    ASSERT_EQ(Val(E.NextWordCount), 1);  // the reused record starts without successors
    EXPECT_EQ(Val(E.NextWords[0].Word), Next);
    EXPECT_EQ(Val(E.NextWords[0].Hits), 1);
  }
}

TEST(WordPredictor, ANewContextStartsAtTheAveragePriority) {
  THtWordPredictor P;
  THtMemoryStorage& S = P.Storage();
  const PHtPredictorWord W = P.FindorAddWord(u"w"), N = P.FindorAddWord(u"n");
  const PHtPredictorWord A = P.FindorAddWord(u"a"), B = P.FindorAddWord(u"b"), C = P.FindorAddWord(u"c");
  W->AddPrevWord(B, N, S);  // the only entry: 1
  for (int I = 0; I < 5; ++I) W->AddPrevWord(B, N, S);  // 6
  W->AddPrevWord(A, N, S);  // (6) / 2 = 3, in front of b
  W->AddPrevWord(C, N, S);  // (6 + 3) / 3 = 3, behind b
  EXPECT_EQ(ContextIDs(*W), (std::vector<Integer>{A->ID, B->ID, C->ID}));
  EXPECT_EQ(Val(W->PrevWords[0].P->Priority), 3);
  EXPECT_EQ(Val(W->PrevWords[1].P->Priority), 6);
  EXPECT_EQ(Val(W->PrevWords[2].P->Priority), 3);
  Integer Index = -1;
  EXPECT_FALSE(W->FindPrevWord(P.NullWord->ID, Index));
  EXPECT_EQ(Index, 0);
  W->MoveWord(2, 0);
  EXPECT_EQ(ContextIDs(*W), (std::vector<Integer>{C->ID, A->ID, B->ID}));
  EXPECT_THROW(W->MoveWord(0, 1), EAssertionFailed);
}

// ---- The data file ----------------------------------------------------------------------------------------------

TEST(WordPredictorFile, FieldsAreWrittenOneByOneLittleEndian) {
  THtWordPredictor Empty;
  EXPECT_EQ(Save(Empty), TFileBuilder().I32(1).Word(1, 0, ".").Bytes());

  THtWordPredictor P;
  P.Parse(u"a b. a b");
  // Words by ID, whatever the table's order; "a" holds the one context "any" with successor "b", counted twice.
  TFileBuilder Expected;
  Expected.I32(3).Word(1, 0, ".").Word(2, 1, "a").Context(1, 2, 1).Next(3, 2, 2).Word(3, 0, "b");
  EXPECT_EQ(Save(P), Expected.Bytes());
}

// A file as another writer may lay it out: "." is not ID 1, successors name words that come later.
std::vector<Byte> SampleFile() {
  return TFileBuilder()
      .I32(4)
      .Word(7, 0, ".")
      .Word(3, 2, "hello", "Hello")
      .Context(7, 5, 2)
      .Next(9, 4, 3)
      .Next(12, 2, 2)
      .Context(9, 1, 1)
      .Next(12, 1, 2)
      .Word(9, 0, "world")
      .Word(12, 1, "there")
      .Context(7, 1, 1)
      .Next(3, 1, 1)
      .Bytes();
}

TEST(WordPredictorFile, LoadsRecordsAndPointsTheAnyContextAtTheLoadedFullStop) {
  THtWordPredictor P;
  P.Parse(CatText);
  Load(P, SampleFile());
  EXPECT_EQ(P.WordCount(), 4);
  EXPECT_EQ(P.FindWord("the"), nullptr);  // the learned statistics are replaced, not merged
  EXPECT_EQ(P.NullWord, P.FindWord("."));
  EXPECT_EQ(Val(P.NullWord->ID), 7);
  const PHtPredictorWord Hello = P.FindWord("hello");
  ASSERT_NE(Hello, nullptr);
  EXPECT_EQ(Hello->Word(), u"Hello");
  EXPECT_EQ(Val(Hello->PrevWordCount), 2);
  EXPECT_EQ(Val(Hello->Capacity), 2);
  EXPECT_EQ(Val(Hello->PrevWords[0].P->W), P.NullWord);
  EXPECT_EQ(Val(Hello->PrevWords[1].P->W), P.FindWord("world"));
  EXPECT_EQ(Val(Hello->PrevWords[0].P->NextWords[1].Word), P.FindWord("there"));
  EXPECT_EQ(P.Predict(u"hello", u""), u"world");
  EXPECT_EQ(P.Predict(u"hello", u"t"), u"there");
  EXPECT_EQ(P.Predict(u"world hello", u""), u"there");
  EXPECT_EQ(P.Predict(u"there", u""), u"");  // seen once
  // A later word never takes an ID a loaded word carries.
  EXPECT_EQ(P.MaxID(), 12);
  EXPECT_EQ(Val(P.FindorAddWord(u"new")->ID), 13);
  // Learning goes on over loaded records, whose arrays are exactly as large as the file's counts.
  P.Parse(u"hello you. hello you. hello you. hello you. hello you. hello you");
  EXPECT_EQ(P.Predict(u"hello", u""), u"you");
  EXPECT_EQ(P.Predict(u"hello", u"w"), u"world");
}

TEST(WordPredictorFile, AFileWithoutAFullStopWordGetsOneWithAFreshID) {
  THtWordPredictor P;
  Load(P, TFileBuilder().I32(2).Word(1, 1, "a").Context(1, 1, 1).Next(2, 1, 2).Word(2, 0, "b").Bytes());
  ASSERT_NE(P.NullWord, nullptr);
  EXPECT_EQ(P.NullWord->Key(), ".");
  EXPECT_EQ(Val(P.NullWord->ID), 3);  // not 1: that is "a", whose own context must not read as any context
  EXPECT_EQ(P.Predict(u"a", u""), u"");
  EXPECT_EQ(P.Predict(u"a a", u""), u"b");
}

TEST(WordPredictorFile, DisplayFormsStopAtTheFirstZeroByte) {
  THtWordPredictor P;
  Load(P, TFileBuilder().I32(2).Word(1, 0, ".").Word(2, 0, "abcd", std::string("Ab\0d", 4)).Bytes());
  const PHtPredictorWord W = P.FindWord("abcd");
  EXPECT_EQ(W->Word(), u"Ab");
  EXPECT_EQ(W->DisplayBytes(), "Ab");
}

TEST(WordPredictorFile, ASaveAndLoadRoundTripGivesTheSamePredictions) {
  THtWordPredictor P;
  P.Parse(CatText);
  P.Parse(u"I think we should meet tomorrow. I think we can do it. we should meet at noon. "
          u"Can we meet tomorrow? I think so. see you tomorrow. see you soon. see you at noon");
  const std::vector<Byte> Bytes = Save(P);
  THtWordPredictor Q;
  Load(Q, Bytes);
  EXPECT_EQ(Describe(Q), Describe(P));
  EXPECT_EQ(Q.MaxID(), P.MaxID());
  const char16_t* Prefixes[] = {u"the cat", u"the", u"I think", u"think", u"we should", u"see you", u"see",
                                u"can we", u"meet", u"we"};
  const char16_t* Starts[] = {u"", u"s", u"t", u"m"};
  for (const auto* Prefix : Prefixes)
    for (const auto* S : Starts)
      EXPECT_EQ(Q.Predict(Prefix, S), P.Predict(Prefix, S)) << Utf16ToUtf8(Prefix) << " / " << Utf16ToUtf8(S);
  // Saving keeps the ID counter: a new word after a save still gets a fresh ID.
  const Integer Max = P.MaxID();
  EXPECT_EQ(Val(P.FindorAddWord(u"brandnew")->ID), Max + 1);
  // The file a loaded predictor writes reads back to the same statistics.
  THtWordPredictor R;
  Load(R, Save(Q));
  EXPECT_EQ(Describe(R), Describe(Q));
}

// A file written in table order (as builds before the keyed hash wrote them) reads as the same statistics as the
// same records by ID, and both are written back by ID, byte for byte the same each time.
TEST(WordPredictorFile, AFileInAnyWordOrderLoadsTheSameAndSavesByID) {
  TFileBuilder Shuffled, ByID;
  Shuffled.I32(3).Word(5, 1, "b").Context(2, 1, 1).Next(9, 1, 2).Word(9, 0, "c").Word(2, 0, ".");
  ByID.I32(3).Word(2, 0, ".").Word(5, 1, "b").Context(2, 1, 1).Next(9, 1, 2).Word(9, 0, "c");
  THtWordPredictor P, Q;
  Load(P, Shuffled.Bytes());
  Load(Q, ByID.Bytes());
  EXPECT_EQ(Describe(P), Describe(Q));
  EXPECT_EQ(Save(P), ByID.Bytes());
  EXPECT_EQ(Save(P), Save(P));
  EXPECT_EQ(Save(Q), ByID.Bytes());
}

class WordPredictorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() /
           ("ht_predict_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  String PathOf(const char* Name) { return Utf8ToUtf16((FDir / Name).string()); }
  std::filesystem::path FDir;
};

TEST_F(WordPredictorFileTest, SavesAndLoadsFilesAndKeepsItsStateWhenAFileCannotBeOpened) {
  THtWordPredictor P;
  P.Parse(CatText);
  P.SavetoFile(PathOf("predict.dat"));
  THtWordPredictor Q;
  Q.LoadfromFile(PathOf("predict.dat"));
  EXPECT_EQ(Describe(Q), Describe(P));
  EXPECT_THROW(Q.LoadfromFile(PathOf("missing.dat")), EFOpenError);
  EXPECT_EQ(Q.Predict(u"the cat", u""), u"sat");
  EXPECT_THROW(P.SavetoFile(PathOf("no/such/dir/predict.dat")), EFCreateError);
}

std::string LoadError(THtWordPredictor& P, const std::vector<Byte>& Bytes) {
  try {
    Load(P, Bytes);
  } catch (const Exception& E) {
    return E.what();
  }
  return "loaded";
}

TEST(WordPredictorFile, DamagedFilesAreRefusedAndLeaveThePredictorAnsweringAsBefore) {
  using F = TFileBuilder;
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    const char* message;
  } cases[] = {
      {"negative word count", F().I32(-1).Bytes(), "word count in 0..100001"},
      {"word count beyond the IDs", F().I32(100002).Bytes(), "word count in 0..100001"},
      {"negative word ID", F().I32(1).Word(-1, 0, ".").Bytes(), "word ID in 0..100000"},
      {"word ID too large", F().I32(1).Word(100001, 0, ".").Bytes(), "word ID in 0..100000"},
      {"repeated word ID", F().I32(2).Word(1, 0, ".").Word(1, 0, "a").Bytes(), "word ID not repeated"},
      {"repeated key", F().I32(2).Word(1, 0, "a").Word(2, 0, "a").Bytes(), "word key not repeated"},
      {"negative context count", F().I32(1).Word(1, -1, "a").Bytes(), "context count in 0..256"},
      {"257 contexts", F().I32(1).Word(1, 257, "a").Bytes(), "context count in 0..256"},
      {"negative successor count", F().I32(1).Word(1, 1, "a").Context(1, 1, -1).Bytes(),
       "successor count in 0..128"},
      {"129 successors", F().I32(1).Word(1, 1, "a").Context(1, 1, 129).Bytes(), "successor count in 0..128"},
      {"contexts out of order",
       F().I32(1).Word(1, 2, "a").Context(5, 1, 0).Context(4, 1, 0).Bytes(), "contexts in ascending WordID order"},
      {"repeated context", F().I32(1).Word(1, 2, "a").Context(5, 1, 0).Context(5, 1, 0).Bytes(),
       "contexts in ascending WordID order"},
      {"negative successor ID", F().I32(1).Word(1, 1, "a").Context(1, 1, 1).Next(-1, 1, 2).Bytes(),
       "successor ID in 0..100000"},
      {"successor ID too large", F().I32(1).Word(1, 1, "a").Context(1, 1, 1).Next(100001, 1, 2).Bytes(),
       "successor ID in 0..100000"},
      {"unknown successor ID", F().I32(1).Word(1, 1, "a").Context(1, 1, 1).Next(2, 1, 2).Bytes(),
       "successor ID of a word in the file"},
  };
  THtWordPredictor P;
  P.Parse(CatText);
  const std::string Before = Describe(P);
  for (const auto& c : cases) {
    const std::string Error = LoadError(P, c.bytes);
    EXPECT_NE(Error.find(c.message), std::string::npos) << c.name << ": " << Error;
    EXPECT_NE(Error.find("htpredict"), std::string::npos) << c.name << ": " << Error;
    EXPECT_EQ(Describe(P), Before) << c.name;
    EXPECT_EQ(P.Predict(u"the cat", u""), u"sat") << c.name;
  }
  // Cut anywhere, a file ends early.
  const std::vector<Byte> Whole = SampleFile();
  for (size_t N = 0; N < Whole.size(); ++N) {
    const std::vector<Byte> Cut(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(N));
    EXPECT_EQ(LoadError(P, Cut), "Stream read error") << N;
    EXPECT_EQ(Describe(P), Before) << N;
  }
  EXPECT_EQ(P.Predict(u"the cat", u""), u"sat");
  EXPECT_EQ(Val(P.FindorAddWord(u"later")->ID), 6);  // the ID counter is untouched too
}

TEST(WordPredictorFile, APredictorWithWordIDsTheReaderRefusesIsNotSaved) {
  THtWordPredictor P;
  String Text;
  for (int I = 0; I < 100000; ++I) Text += u"w" + AsciiToString(std::to_string(I)) + u".";
  P.Parse(Text);
  EXPECT_EQ(P.MaxID(), 100001);
  TBytesStream S;
  try {
    P.SavetoStream(S);
    FAIL() << "saved";
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(std::string(E.what()).find("word ID in 0..100000 (htpredict"), std::string::npos) << E.what();
  }
  EXPECT_EQ(S.Size(), 0);  // nothing written
}

// The data file the build learns from the project's chat sentences lies beside the executables.
TEST(WordPredictorFile, TheProgramsDataFileLoadsAndPredicts) {
  const std::filesystem::path Dat = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "predict.dat";
  // As the chat window sets it up: the one predictor of the program, reached by the editor through WordPredictor.
  auto P = std::make_shared<THtWordPredictor>();
  WordPredictor = P;
  WordPredictor->LoadfromFile(Utf8ToUtf16(Dat.string()));
  EXPECT_GT(P->WordCount(), 500);
  EXPECT_EQ(P->NullWord->Word(), u".");
  EXPECT_EQ(WordPredictor->Predict(u"Hi, how are", u""), u"you");
  EXPECT_EQ(WordPredictor->Predict(u"Thanks. See you", u"s"), u"soon");
  EXPECT_EQ(WordPredictor->Predict(u"let me", u"k"), u"know");
  WordPredictor.reset();
}

}  // namespace
}  // namespace ht
