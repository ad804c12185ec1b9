#include "base/hyphenation.h"

#include <algorithm>

#include "base/dictionary.h"
#include "base/files.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/unicode_categories.h"

namespace ht {

HT_DEFINE_CLASS(THtHyphenItem)
HT_DEFINE_CLASS(THtLanguage)

namespace {

constexpr Integer kRegistryCapacity = 16;
// A loaded list is given room for as many words as it has lines, up to this many at once (a whole language's
// list); beyond, and for words added one by one, the table grows as it fills. An empty or short list costs no
// table of a whole language's size.
constexpr Integer kHyphenCapacity = 32001;

// The registry: languages keyed by Name, owned.
THtObjectDictionary*& Languages() {
  static THtObjectDictionary* List = nullptr;
  return List;
}

TCriticalSection& LanguagesLock() {
  static TCriticalSection* Lock = new TCriticalSection;
  return *Lock;
}

// The eleven upper-case letters the rule counts as vowels; the short "Й" is one of them.
bool IsRussianVowel(Char C) {
  switch (C) {
    case u'\u0401':  // Ё
    case u'\u0410':  // А
    case u'\u0415':  // Е
    case u'\u0418':  // И
    case u'\u0419':  // Й
    case u'\u041E':  // О
    case u'\u0423':  // У
    case u'\u042B':  // Ы
    case u'\u042D':  // Э
    case u'\u042E':  // Ю
    case u'\u042F':  // Я
      return true;
    default:
      return false;
  }
}

// The word of a list line and its points: everything before the first blank, and one more than the number of
// other characters before each hyphen after it. False when the line has no word.
bool ParseListLine(StringView Line, StringView& Word, TCardinalArray& Points) {
  const size_t Blank = Line.find(u' ');
  if (Blank == StringView::npos || Blank == 0) return false;
  Word = Line.substr(0, Blank);
  Points.clear();
  Cardinal Letters = 0;
  for (size_t I = Blank + 1; I < Line.size(); ++I) {
    if (Line[I] == u'-')
      Points.push_back(Letters + 1);
    else
      ++Letters;
  }
  return true;
}

// True when the code unit at Index continues the character before it: the second half of a surrogate pair, or a
// combining mark (an accent typed as its own code point stays on its letter's side of the break).
bool ContinuesCharacter(StringView Word, size_t Index) {
  const Char C = Word[Index];
  if (IsLowSurrogate(C)) return Index > 0 && IsHighSurrogate(Word[Index - 1]);
  char32_t Cp = C;
  if (IsHighSurrogate(C) && Index + 1 < Word.size() && IsLowSurrogate(Word[Index + 1]))
    Cp = 0x10000 + ((static_cast<char32_t>(C) - 0xD800) << 10) + (static_cast<char32_t>(Word[Index + 1]) - 0xDC00);
  const TUnicodeCategory Category = GetUnicodeCategory(Cp);
  return Category == ucNonSpacingMark || Category == ucSpacingMark || Category == ucEnclosingMark;
}

// Keeps the points that leave at least one character on each side, in ascending order; a point that would split a
// character (between the halves of a surrogate pair, or before a combining mark) moves to the end of it.
void AddPoint(StringView Word, Cardinal P, TCardinalArray& Result) {
  if (P < 2 || P > Word.size()) return;
  while (P <= Word.size() && ContinuesCharacter(Word, P - 1)) ++P;
  if (P <= Word.size() && (Result.empty() || P > Result.back())) Result.push_back(P);
}

}  // namespace

THtLanguage::THtLanguage(StringView AName) : Name(AName) {}

THtLanguage::~THtLanguage() = default;

THtLanguage* THtLanguage::GetLanguage(StringView LangCode) {
  TCriticalSectionGuard Guard(LanguagesLock());
  THtObjectDictionary*& List = Languages();
  if (!List) List = new THtObjectDictionary(kRegistryCapacity, true, FieldOffset<&THtLanguage::Name>);
  if (auto* Found = static_cast<THtLanguage*>(List->Find(LangCode))) return Found;
  auto Language = std::make_unique<THtLanguage>(LangCode);
  List->AddItem(Language.get());
  return Language.release();
}

void THtLanguage::LoadHyphenationfromStream(TStream& ST) {
  // Read to the end rather than trusting Size, which a stream may not know; nothing is added before the whole
  // text is in.
  RawByteString Bytes;
  char Block[16384];
  for (;;) {
    const Int64 N = ST.Read(Block, sizeof Block);
    if (N <= 0) break;
    Bytes.append(Block, static_cast<size_t>(N));
  }
  TStringList Lines;
  Lines.SetText(TextFromBytes(Bytes));
  Bytes = RawByteString();
  if (Lines.Count() > 0) {
    TCriticalSectionGuard Guard(HyphenLock);
    const Integer Room = std::min(Lines.Count(), kHyphenCapacity) + (Hyphen ? Hyphen->Count() : 0);
    if (!Hyphen)
      Hyphen = std::make_unique<THtObjectDictionary>(Room, true, FieldOffset<&THtHyphenItem::Word>);
    else
      Hyphen->Resize(Room);
  }
  StringView Word;
  TCardinalArray Points;
  for (Integer I = 0; I < Lines.Count(); ++I)
    if (ParseListLine(Lines[I], Word, Points)) AddHyphenation(Word, Points);
}

void THtLanguage::AddHyphenation(StringView Word, const TCardinalArray& APositions) {
  auto Item = std::make_unique<THtHyphenItem>();
  Item->Word = AnsiUpperCase(Word);
  Item->Positions = APositions;
  TCriticalSectionGuard Guard(HyphenLock);
  if (!Hyphen)
    Hyphen = std::make_unique<THtObjectDictionary>(0, true, FieldOffset<&THtHyphenItem::Word>);
  Hyphen->AddItem(Item.get());
  Item.release();
}

TCardinalArray THtLanguage::GetHyphenationPositions(StringView Word) const {
  TCardinalArray Result;
  if (Word.size() <= 3) return Result;
  const String U = AnsiUpperCase(Word);
  {
    TCriticalSectionGuard Guard(HyphenLock);
    if (Hyphen) {
      if (const auto* Item = static_cast<const THtHyphenItem*>(Hyphen->Find(U))) {
        // A point must leave at least one character on each side, and each must lie past the one before it;
        // anything else in a list would make the line breaker cut an empty piece. A point inside a character
        // moves past it.
        Result.reserve(Item->Positions.size());
        for (const Cardinal P : Item->Positions) AddPoint(Word, P, Result);
        return Result;
      }
    }
  }
  if (Name == u"ru") Result = RussianHyphenationPositions(Word);
  return Result;
}

TCardinalArray THtLanguage::RussianHyphenationPositions(StringView Word) {
  TCardinalArray Result;
  const String U = AnsiUpperCase(Word);
  const Integer L = static_cast<Integer>(U.size());
  // 1-based, as the points are.
  auto Vowel = [&U](Integer I) { return IsRussianVowel(U[static_cast<size_t>(I - 1)]); };

  Integer Vowels = 0;
  for (Integer I = 1; I <= L && Vowels < 2; ++I)
    if (Vowel(I)) ++Vowels;
  if (Vowels < 2) return Result;

  // No point lies after the last vowel or at the last character.
  Integer K = L;
  while (K > 2 && !Vowel(K)) --K;
  if (K > L - 1) K = L - 1;

  Integer I = 1;
  while (I < K) {
    // Over the run of characters of one kind, then one past the start of the next run.
    const bool RunOfVowels = Vowel(I);
    while (I <= K && Vowel(I) == RunOfVowels) ++I;
    ++I;
    if (RunOfVowels)
      while (I <= K && Vowel(I)) ++I;
    // "Й" stays with the vowel before it.
    if (I <= K && U[static_cast<size_t>(I - 1)] == u'\u0419' && Vowel(I - 1)) ++I;
    if (I <= K) AddPoint(U, static_cast<Cardinal>(I), Result);
  }
  return Result;
}

Integer THtLanguage::HyphenCount() const {
  TCriticalSectionGuard Guard(HyphenLock);
  return Hyphen ? Hyphen->Count() : 0;
}

void FreeLanguages() {
  TCriticalSectionGuard Guard(LanguagesLock());
  THtObjectDictionary*& List = Languages();
  delete List;
  List = nullptr;
}

}  // namespace ht
