#include "edit_tools/word_predictor.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/dictionary.h"
#include "edit_tools/memory_storage.h"
#include "platform/rtl/buffered_file_stream.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/unicode_categories.h"

namespace ht {

namespace {

constexpr const char* PredictModule = "htpredict";
constexpr Cardinal StorageBlockSize = 1048576;
constexpr Integer WordTableSize = 65535;
constexpr Integer FileBufferSize = 32768;
constexpr Byte MaxHits = 255;

// The file is read from outside: every count and ID is checked before it is used, with a message that says which.
#define HT_PREDICT_CHECK(cond, what) ((cond) ? (void)0 : ::ht::AssertionFailed(what, PredictModule, __LINE__))

Integer IncSaturated(Integer V) { return V == INT_MAX ? V : V + 1; }

std::string_view WordKey(const void* ARec) { return static_cast<const THtPredictorWord*>(ARec)->Key(); }

bool IsSentenceEnd(Char C) { return C == u'\n' || C == u'\r' || C == u'.'; }
bool IsWordChar(Char C) { return IsUnicodeLetterOrNumber(C); }

// Keys are the word's Unicode simple lower case, whatever the process locale.
String LowerWord(StringView S) { return AnsiLowerCase(S); }

// "Not written all in capitals" is the presence of a lower-case or title-case letter.
bool IsAllCapitals(StringView S) {
  for (const Char C : S) {
    const TUnicodeCategory Cat = GetUnicodeCategory(C);
    if (Cat == ucLowercaseLetter || Cat == ucTitlecaseLetter) return false;
  }
  return true;
}

// Copies the UTF-8 display form into exactly Size bytes: a longer one is cut at the last character boundary that
// fits, and whatever remains is zero bytes.
void FitDisplayForm(std::string_view Display, Byte* Dest, size_t Size) {
  size_t N = std::min(Display.size(), Size);
  if (N < Display.size())
    while (N > 0 && (static_cast<Byte>(Display[N]) & 0xC0) == 0x80) --N;
  std::memcpy(Dest, Display.data(), N);
  std::memset(Dest + N, 0, Size - N);
}

// Word IDs travel through the successor's record pointer while a file is read, until every word is known.
PHtPredictorWord IDAsWord(Integer ID) { return reinterpret_cast<PHtPredictorWord>(static_cast<intptr_t>(ID)); }
Integer WordAsID(PHtPredictorWord P) { return static_cast<Integer>(reinterpret_cast<intptr_t>(P)); }

}  // namespace

// ---- THtPredictorWord ---------------------------------------------------------------------------------------------

std::string_view THtPredictorWord::DisplayBytes() const {
  const char* P = reinterpret_cast<const char*>(Data()) + WordSize;
  const void* Zero = std::memchr(P, 0, WordSize);
  return {P, Zero ? static_cast<size_t>(static_cast<const char*>(Zero) - P) : WordSize};
}

String THtPredictorWord::Word() const { return Utf8ToUtf16(DisplayBytes()); }

bool THtPredictorWord::FindPrevWord(Integer WordID, Integer& Index) const {
  Integer Lo = 0, Hi = PrevWordCount - 1;
  while (Lo <= Hi) {
    const Integer Mid = (Lo + Hi) / 2;
    const Integer ID = PrevWords[Mid].P->WordID;
    if (ID < WordID) {
      Lo = Mid + 1;
    } else if (ID > WordID) {
      Hi = Mid - 1;
    } else {
      Index = Mid;
      return true;
    }
  }
  Index = Lo;
  return false;
}

void THtPredictorWord::MoveWord(Integer OldIndex, Integer NewIndex) {
  HT_ASSERT(NewIndex >= 0 && NewIndex <= OldIndex && OldIndex < PrevWordCount, PredictModule);
  const PHtPredictorPrevWord Moved = PrevWords[OldIndex].P;
  for (Integer I = OldIndex; I > NewIndex; --I) PrevWords[I].P = PrevWords[I - 1].P;
  PrevWords[NewIndex].P = Moved;
}

void THtPredictorWord::AddPrevWord(PHtPredictorWord WPrev, PHtPredictorWord WNext, THtMemoryStorage& Storage) {
  Integer Index = 0;
  if (FindPrevWord(WPrev->ID, Index)) {
    const PHtPredictorPrevWord Entry = PrevWords[Index].P;
    Entry->Priority = IncSaturated(Entry->Priority);
    Entry->AddNextWord(WNext, Storage);
    return;
  }
  // A new context starts at the average priority of those already held, so that it is neither favoured nor
  // evicted at once.
  Int64 Sum = 0;
  Integer Least = 0;
  for (Integer I = 0; I < PrevWordCount; ++I) {
    const Integer P = PrevWords[I].P->Priority;
    Sum += P;
    if (P < PrevWords[Least].P->Priority) Least = I;
  }
  PHtPredictorPrevWord Entry;
  if (PrevWordCount < THtWordPredictor::MaxPrevWords) {
    if (PrevWordCount + 1 > Capacity) {
      const Integer NewCapacity = std::min<Integer>(Capacity + 16, THtWordPredictor::MaxPrevWords);
      auto* Slots = static_cast<PPrevWordsArray>(Storage.GetMem(NewCapacity * sizeof(THtPrevWordSlot)));
      if (PrevWordCount > 0) std::memcpy(Slots, PrevWords, PrevWordCount * sizeof(THtPrevWordSlot));
      PrevWords = Slots;
      Capacity = static_cast<SmallInt>(NewCapacity);
    }
    std::memmove(PrevWords + Index + 1, PrevWords + Index, (PrevWordCount - Index) * sizeof(THtPrevWordSlot));
    ++PrevWordCount;
    Entry = static_cast<PHtPredictorPrevWord>(Storage.GetMem(sizeof(THtPredictorPrevWord)));
  } else {
    // Full: the least counted context gives up its place and its record; its successor array is kept for reuse.
    Entry = PrevWords[Least].P;
    std::memmove(PrevWords + Least, PrevWords + Least + 1, (PrevWordCount - Least - 1) * sizeof(THtPrevWordSlot));
    --PrevWordCount;
    FindPrevWord(WPrev->ID, Index);
    std::memmove(PrevWords + Index + 1, PrevWords + Index, (PrevWordCount - Index) * sizeof(THtPrevWordSlot));
    ++PrevWordCount;
    Entry->NextWordCount = 0;
  }
  PrevWords[Index].P = Entry;
  Entry->WordID = WPrev->ID;
  Entry->Priority = PrevWordCount == 1 ? 1 : static_cast<Integer>(Sum / PrevWordCount);
  Entry->W = WPrev;
  Entry->AddNextWord(WNext, Storage);
}

// ---- THtPredictorPrevWord -----------------------------------------------------------------------------------------

void THtPredictorPrevWord::Grow(THtMemoryStorage& Storage) {
  const Integer NewCapacity = std::min<Integer>(Capacity + 16, THtWordPredictor::MaxNextWords);
  auto* Items = static_cast<PNextWordsArray>(Storage.GetMem(NewCapacity * sizeof(THtPredictorNextWord)));
  if (NextWordCount > 0) std::memcpy(Items, NextWords, NextWordCount * sizeof(THtPredictorNextWord));
  NextWords = Items;
  Capacity = static_cast<SmallInt>(NewCapacity);
}

void THtPredictorPrevWord::AddNextWord(PHtPredictorWord WX, THtMemoryStorage& Storage) {
  for (Integer I = 0; I < NextWordCount; ++I) {
    if (NextWords[I].Word != WX) continue;
    THtPredictorNextWord Found = NextWords[I];
    Found.Priority = IncSaturated(Found.Priority);
    if (Found.Hits < MaxHits) ++Found.Hits;
    // Up to right behind the nearest earlier entry with a strictly greater priority: the list stays in
    // descending order, and among equals the one counted last comes first.
    Integer To = I;
    while (To > 0 && NextWords[To - 1].Priority <= Found.Priority) --To;
    std::memmove(NextWords + To + 1, NextWords + To, (I - To) * sizeof(THtPredictorNextWord));
    NextWords[To] = Found;
    return;
  }
  Integer Place;
  Integer Priority;
  if (NextWordCount < 2) {
    if (NextWordCount == Capacity) Grow(Storage);
    Place = NextWordCount++;
    Priority = 1;
  } else {
    // A newcomer enters in the middle with the priority found there: it has to prove itself before it ranks
    // high, yet is not the first to drop out.
    Place = NextWordCount / 2;
    Priority = NextWords[Place].Priority;
    if (NextWordCount < THtWordPredictor::MaxNextWords) {
      if (NextWordCount == Capacity) Grow(Storage);
      std::memmove(NextWords + Place + 1, NextWords + Place, (NextWordCount - Place) * sizeof(THtPredictorNextWord));
      ++NextWordCount;
    } else {
      std::memmove(NextWords + Place + 1, NextWords + Place,
                   (NextWordCount - 1 - Place) * sizeof(THtPredictorNextWord));
    }
  }
  NextWords[Place].Word = WX;
  NextWords[Place].Priority = Priority;
  NextWords[Place].Hits = 1;
}

// ---- THtWordPredictor ---------------------------------------------------------------------------------------------

THtWordPredictor::THtWordPredictor(TEmpty, Integer AWords, Cardinal AFirstBlock)
    : FWords(std::make_unique<THtUTF8Dictionary>(AWords, &WordKey)),
      FStorage(std::make_unique<THtMemoryStorage>(StorageBlockSize, AFirstBlock)) {}

THtWordPredictor::THtWordPredictor() : THtWordPredictor(TEmpty{}, WordTableSize, 0) { NullWord = FindorAddWord(u"."); }

THtWordPredictor::~THtWordPredictor() = default;

void THtWordPredictor::Swap(THtWordPredictor& Other) noexcept {
  std::swap(FMaxID, Other.FMaxID);
  std::swap(FWords, Other.FWords);
  std::swap(FStorage, Other.FStorage);
  std::swap(NullWord, Other.NullWord);
}

Integer THtWordPredictor::WordCount() const { return FWords->Count(); }

PHtPredictorWord THtWordPredictor::NextWord(Integer& Pos) const {
  return static_cast<PHtPredictorWord>(FWords->GetNext(Pos));
}

PHtPredictorWord THtWordPredictor::FindWord(std::string_view AKey) const {
  void* P = nullptr;
  return FWords->TryGetValue(AKey, P) ? static_cast<PHtPredictorWord>(P) : nullptr;
}

PHtPredictorWord THtWordPredictor::AddWord(std::string_view AKey, std::string_view ADisplay, Integer AID) {
  const size_t Size = AKey.size();
  auto* W = static_cast<PHtPredictorWord>(FStorage->GetMem(static_cast<Cardinal>(sizeof(THtPredictorWord) + 2 * Size)));
  W->ID = AID;
  W->WordSize = static_cast<Byte>(Size);
  std::memcpy(W->Data(), AKey.data(), Size);
  FitDisplayForm(ADisplay, W->Data() + Size, Size);
  FWords->AddItem(W);
  return W;
}

PHtPredictorWord THtWordPredictor::FindorAddWord(StringView AWord) {
  const UTF8String Key = Utf16ToUtf8(LowerWord(AWord));
  if (Key.size() > static_cast<size_t>(MaxKeySize)) return nullptr;
  if (const PHtPredictorWord Found = FindWord(Key)) return Found;
  HT_ASSERT(FMaxID < INT_MAX, PredictModule);
  const PHtPredictorWord W = AddWord(Key, Utf16ToUtf8(AWord), FMaxID + 1);
  ++FMaxID;
  return W;
}

void THtWordPredictor::AddWordSequence(PHtPredictorWord Word, PHtPredictorWord PrevWord, PHtPredictorWord NextWord) {
  Word->AddPrevWord(NullWord, NextWord, *FStorage);
  if (PrevWord) Word->AddPrevWord(PrevWord, NextWord, *FStorage);
}

void THtWordPredictor::Parse(const String& Text) {
  PHtPredictorWord Earlier = nullptr, Middle = nullptr, Last = nullptr;
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    const Char C = Text[I];
    if (IsSentenceEnd(C)) {
      Earlier = Middle = Last = nullptr;
      ++I;
      continue;
    }
    if (!IsWordChar(C)) {  // blanks, commas, dashes and every other character
      ++I;
      continue;
    }
    const size_t Start = I++;
    while (I < N && (IsWordChar(Text[I]) || Text[I] == u'\'')) ++I;
    // Longer words are mostly addresses and pasted codes: they neither count nor break the sequence.
    if (I - Start > static_cast<size_t>(MaxLearnedWordLength)) continue;
    const StringView Found(Text.data() + Start, I - Start);
    // The first two words of a sentence carry their capital from the sentence start, not from the word.
    const String Word = !Middle && !IsAllCapitals(Found) ? LowerWord(Found) : String(Found);
    Earlier = Middle;
    Middle = Last;
    Last = FindorAddWord(Word);
    if (Middle && Last && Earlier != Middle && Middle != Last) AddWordSequence(Middle, Earlier, Last);
  }
}

namespace {

// The last two words of the sentence that Prefix ends in, read from its end: a word is a run of letters and
// numbers (an apostrophe ends it), a line break or "." ends the sentence. Count is 0, 1 or 2; Words[0] is the last.
struct TPrefixWords {
  StringView Words[2];
  Integer Count = 0;
};

TPrefixWords LastWords(StringView Prefix) {
  TPrefixWords R;
  size_t I = Prefix.size();
  while (R.Count < 2) {
    while (I > 0 && !IsWordChar(Prefix[I - 1])) {
      if (IsSentenceEnd(Prefix[I - 1])) return R;
      --I;
    }
    if (I == 0) break;
    const size_t End = I;
    while (I > 0 && IsWordChar(Prefix[I - 1])) --I;
    R.Words[R.Count++] = Prefix.substr(I, End - I);
  }
  return R;
}

// Whether a display form begins with the lower-cased typed beginning, code unit by code unit.
class TStartsFilter {
 public:
  explicit TStartsFilter(const String& S) : FText(S) {
    if (auto Bytes = Utf16ToUtf8Strict(S)) {
      FBytes = std::move(*Bytes);
      FWellFormed = true;
    }
  }
  bool Empty() const { return FText.empty(); }
  bool Matches(const THtPredictorWord& W) const {
    // UTF-8 keeps the prefix relation of well-formed UTF-16; a lone surrogate typed at the end can still be the
    // first half of a character in the display form, which only the UTF-16 comparison sees.
    if (FWellFormed) return W.DisplayBytes().substr(0, FBytes.size()) == FBytes;
    return W.Word().compare(0, FText.size(), FText) == 0;
  }

 private:
  const String& FText;
  UTF8String FBytes;
  bool FWellFormed = false;
};

PHtPredictorWord FirstMatch(const THtPredictorPrevWord& Entry, const TStartsFilter& Filter) {
  for (Integer I = 0; I < Entry.NextWordCount; ++I) {
    const THtPredictorNextWord& Next = Entry.NextWords[I];
    // Seen once is chance; proposing it would mostly be noise.
    if (Next.Hits < 2) continue;
    if (Filter.Empty() || Filter.Matches(*Next.Word)) return Next.Word;
  }
  return nullptr;
}

}  // namespace

String THtWordPredictor::Predict(const String& Prefix, const String& Starts) {
  const TPrefixWords Words = LastWords(Prefix);
  if (Words.Count == 0) return String();
  const PHtPredictorWord W = FindorAddWord(LowerWord(Words.Words[0]));
  if (!W) return String();
  PHtPredictorWord P = NullWord;
  if (Words.Count == 2) {
    // A preceding word too long for a record cannot have been learned as a context: any context it is.
    if (const PHtPredictorWord Prev = FindorAddWord(LowerWord(Words.Words[1]))) P = Prev;
  }
  const String S = LowerWord(Starts);
  const TStartsFilter Filter(S);
  for (;;) {
    Integer Index = 0;
    if (!W->FindPrevWord(P->ID, Index)) {
      if (P == NullWord) return String();
      P = NullWord;
      if (!W->FindPrevWord(P->ID, Index)) return String();
    }
    if (const PHtPredictorWord Found = FirstMatch(*W->PrevWords[Index].P, Filter)) return Found->Word();
    if (P == NullWord) return String();
    P = NullWord;
  }
}

// ---- The data file ------------------------------------------------------------------------------------------------

void THtWordPredictor::CheckSavable() const {
  Integer Pos = 0;
  while (const PHtPredictorWord W = NextWord(Pos))
    HT_PREDICT_CHECK(W->ID >= 0 && W->ID <= MaxFileWordID, "word ID in 0..100000");
}

void THtWordPredictor::SavetoStream(TStream& AStream) {
  // Every successor is a word of the table, so checking the words checks every ID the file will name.
  CheckSavable();
  AStream.WriteInt32(FWords->Count());
  // In ID order, not table order: the table's order follows the byte hash, which is keyed anew in every run, and the
  // same statistics should give the same file.
  std::vector<PHtPredictorWord> Words;
  Words.reserve(static_cast<size_t>(FWords->Count()));
  Integer Pos = 0;
  while (const PHtPredictorWord W = NextWord(Pos)) Words.push_back(W);
  std::sort(Words.begin(), Words.end(), [](PHtPredictorWord A, PHtPredictorWord B) { return A->ID < B->ID; });
  for (const PHtPredictorWord W : Words) {
    AStream.WriteInt32(W->ID);
    AStream.WriteSmallInt(W->PrevWordCount);
    AStream.WriteByte(W->WordSize);
    AStream.WriteBuffer(W->Data(), 2 * static_cast<Int64>(W->WordSize));
    for (Integer I = 0; I < W->PrevWordCount; ++I) {
      const THtPredictorPrevWord& Entry = *W->PrevWords[I].P;
      AStream.WriteInt32(Entry.WordID);
      AStream.WriteInt32(Entry.Priority);
      AStream.WriteSmallInt(Entry.NextWordCount);
      for (Integer J = 0; J < Entry.NextWordCount; ++J) {
        const THtPredictorNextWord& Next = Entry.NextWords[J];
        AStream.WriteInt32(Next.Word->ID);
        AStream.WriteInt32(Next.Priority);
        AStream.WriteByte(Next.Hits);
      }
    }
  }
}

void THtWordPredictor::SavetoFile(const String& AFileName) {
  CheckSavable();
  TBufferedFileStream File(AFileName, fmCreate, FileBufferSize);
  SavetoStream(File);
  File.FlushBuffer();
}

void THtWordPredictor::ReadFrom(TStream& AStream, Integer ACount, Integer ATableSize,
                                std::vector<PHtPredictorWord>& AFileOrder) {
  THtIdPointerDictionary ByID(ATableSize);
  THtMemoryStorage& Store = *FStorage;
  for (Integer N = 0; N < ACount; ++N) {
    const Integer ID = AStream.ReadInt32();
    const SmallInt PrevCount = AStream.ReadSmallInt();
    const Byte Size = AStream.ReadByte();
    HT_PREDICT_CHECK(ID >= 0 && ID <= MaxFileWordID, "word ID in 0..100000");
    HT_PREDICT_CHECK(ByID.IndexOfID(ID) < 0, "word ID not repeated");
    HT_PREDICT_CHECK(PrevCount >= 0 && PrevCount <= MaxPrevWords, "context count in 0..256");
    auto* W = static_cast<PHtPredictorWord>(Store.GetMem(static_cast<Cardinal>(sizeof(THtPredictorWord) + 2 * Size)));
    W->ID = ID;
    W->WordSize = Size;
    AStream.ReadBuffer(W->Data(), 2 * static_cast<Int64>(Size));
    HT_PREDICT_CHECK(FWords->IndexOfKey(W->Key()) < 0, "word key not repeated");
    if (PrevCount > 0) W->PrevWords = static_cast<PPrevWordsArray>(Store.GetMem(PrevCount * sizeof(THtPrevWordSlot)));
    W->Capacity = PrevCount;
    ByID.SetValue(ID, W);
    FWords->AddItem(W);
    AFileOrder.push_back(W);
    FMaxID = std::max(FMaxID, ID);
    for (Integer I = 0; I < PrevCount; ++I) {
      const Integer WordID = AStream.ReadInt32();
      const Integer Priority = AStream.ReadInt32();
      const SmallInt NextCount = AStream.ReadSmallInt();
      // The binary search over contexts needs them strictly ascending.
      HT_PREDICT_CHECK(I == 0 || WordID > W->PrevWords[I - 1].P->WordID, "contexts in ascending WordID order");
      HT_PREDICT_CHECK(NextCount >= 0 && NextCount <= MaxNextWords, "successor count in 0..128");
      auto* Entry = static_cast<PHtPredictorPrevWord>(Store.GetMem(sizeof(THtPredictorPrevWord)));
      Entry->WordID = WordID;
      Entry->Priority = Priority;
      Entry->Capacity = NextCount;
      if (NextCount > 0)
        Entry->NextWords = static_cast<PNextWordsArray>(Store.GetMem(NextCount * sizeof(THtPredictorNextWord)));
      W->PrevWords[I].P = Entry;
      W->PrevWordCount = static_cast<SmallInt>(I + 1);
      for (Integer J = 0; J < NextCount; ++J) {
        const Integer NextID = AStream.ReadInt32();
        HT_PREDICT_CHECK(NextID >= 0 && NextID <= MaxFileWordID, "successor ID in 0..100000");
        THtPredictorNextWord& Next = Entry->NextWords[J];
        Next.Word = IDAsWord(NextID);
        Next.Priority = AStream.ReadInt32();
        Next.Hits = AStream.ReadByte();
        Entry->NextWordCount = static_cast<SmallInt>(J + 1);
      }
    }
  }
  // Successors may name words that come later in the file: their records are known only now.
  for (const PHtPredictorWord W : AFileOrder) {
    for (Integer I = 0; I < W->PrevWordCount; ++I) {
      const PHtPredictorPrevWord Entry = W->PrevWords[I].P;
      Entry->W = static_cast<PHtPredictorWord>(ByID.ValueOf(Entry->WordID));
      for (Integer J = 0; J < Entry->NextWordCount; ++J) {
        THtPredictorNextWord& Next = Entry->NextWords[J];
        const auto Known = static_cast<PHtPredictorWord>(ByID.ValueOf(WordAsID(Next.Word)));
        HT_PREDICT_CHECK(Known != nullptr, "successor ID of a word in the file");
        Next.Word = Known;
      }
    }
  }
  // New words take IDs above every loaded one, and "." keeps standing for any context.
  NullWord = FindWord(".");
  if (!NullWord) NullWord = FindorAddWord(u".");
}

void THtWordPredictor::LoadfromStream(TStream& AStream, std::vector<PHtPredictorWord>& AFileOrder) {
  const Integer Count = AStream.ReadInt32();
  // IDs are unique and at most 100000, which bounds the number of words a file can hold.
  HT_PREDICT_CHECK(Count >= 0 && Count <= MaxFileWordID + 1, "word count in 0..100001");
  // The file's statistics are built apart and take over only once all of it was read and checked. The tables are
  // sized for the words the rest of the stream can hold at 7 bytes or more each, not for what a count claims, and
  // a small file gets a first storage block to match: no record takes more than 4 times its bytes in the file.
  const Int64 Rest = std::max<Int64>(AStream.Size() - AStream.Position(), 0);
  const Integer Words = static_cast<Integer>(std::min<Int64>({Count, Rest / 7, WordTableSize}));
  const Cardinal FirstBlock = static_cast<Cardinal>(std::min<Int64>(4 * Rest + 64, StorageBlockSize));
  THtWordPredictor Fresh(TEmpty{}, Words + 1, FirstBlock);
  std::vector<PHtPredictorWord> Order;
  Fresh.ReadFrom(AStream, Count, Words + 1, Order);
  Swap(Fresh);
  AFileOrder = std::move(Order);
}

void THtWordPredictor::LoadfromStream(TStream& AStream) {
  std::vector<PHtPredictorWord> Order;
  LoadfromStream(AStream, Order);
}

void THtWordPredictor::LoadfromFile(const String& AFileName) {
  TBufferedFileStream File(AFileName, fmOpenRead | fmShareDenyNone, FileBufferSize);
  LoadfromStream(File);
}

}  // namespace ht
