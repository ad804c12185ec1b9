// The next-word predictor behind the editor's word completion. It learns from text which word followed a word, in
// any context and right after a given preceding word, and proposes the most likely completion for the text before
// the caret. Its statistics are packed records carved from a THtMemoryStorage and are never freed one by one; the
// data file ("predict.dat") holds them field by field, little-endian, without signature or version.
//
// Limits that keep every prediction cheap: at most 256 contexts per word (binary search by WordID), at most 128
// successors per context (kept in ranking order, so a prediction never sorts), keys of at most 255 bytes.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "markup/editor_services.h"
#include "platform/rtl/types.h"

namespace ht {

class THtMemoryStorage;
class THtUTF8Dictionary;

struct THtPredictorWord;
struct THtPredictorPrevWord;
using PHtPredictorWord = THtPredictorWord*;
using PHtPredictorPrevWord = THtPredictorPrevWord*;

// The storage hands out runs without alignment, so every record, and every array element, is packed: each field
// follows the previous one without a gap and the compiler emits unaligned accesses for them.
#pragma pack(push, 1)

// One successor of a context.
struct THtPredictorNextWord {
  PHtPredictorWord Word;  // the successor's record (its ID while a file is being read)
  Integer Priority;       // ranking value
  Byte Hits;              // times this successor was seen here, stopping at 255
};
using TNextWordsArray = THtPredictorNextWord[128];
using PNextWordsArray = THtPredictorNextWord*;

// One slot of a word's context array: a pointer that may sit at any address.
struct THtPrevWordSlot {
  PHtPredictorPrevWord P;
};
using TPrevWordsArray = THtPrevWordSlot[256];
using PPrevWordsArray = THtPrevWordSlot*;

// One context of a word: the word that came before it.
struct THtPredictorPrevWord {
  Integer WordID;             // ID of the preceding word; the "." word's ID stands for any preceding word
  Integer Priority;           // how often this context was counted, on top of its starting value
  SmallInt NextWordCount;     // successors in use
  SmallInt Capacity;          // successor slots allocated
  PHtPredictorWord W;         // the preceding word's record; not kept in the file (nullptr when the file names none)
  PNextWordsArray NextWords;  // highest Priority first

  // Counts WX as a successor here: known successors move up by priority, new ones enter in the middle.
  void AddNextWord(PHtPredictorWord WX, THtMemoryStorage& Storage);
  // Room for 16 more successors (at most 128), in a new array from the storage.
  void Grow(THtMemoryStorage& Storage);
};

// One distinct word. The record is followed directly by its key (the word lower-cased, UTF-8, WordSize bytes) and
// its display form (the word as first seen, UTF-8, also WordSize bytes: cut at a character boundary and filled
// with zero bytes when its length differs from the key's).
struct THtPredictorWord {
  Integer ID;                 // unique, given in creation order from 1
  SmallInt PrevWordCount;     // contexts in use
  SmallInt Capacity;          // context slots allocated
  PPrevWordsArray PrevWords;  // sorted by WordID ascending
  Byte WordSize;              // byte length of the key

  Byte* Data() { return reinterpret_cast<Byte*>(this + 1); }
  const Byte* Data() const { return reinterpret_cast<const Byte*>(this + 1); }
  std::string_view Key() const { return {reinterpret_cast<const char*>(Data()), WordSize}; }
  // The display form's bytes up to its first zero byte.
  std::string_view DisplayBytes() const;
  // The display form as text.
  String Word() const;

  // Counts WNext after this word in the context WPrev: a known context goes up by one, a new one enters in WordID
  // order with the average priority (the least counted one makes room when all 256 are taken).
  void AddPrevWord(PHtPredictorWord WPrev, PHtPredictorWord WNext, THtMemoryStorage& Storage);
  // Binary search by WordID: True with the entry's place, or False with the place where it belongs.
  bool FindPrevWord(Integer WordID, Integer& Index) const;
  // Moves the context at OldIndex to the earlier place NewIndex; the entries between move one place on.
  void MoveWord(Integer OldIndex, Integer NewIndex);
};

#pragma pack(pop)

static_assert(sizeof(THtPredictorNextWord) == 13 && alignof(THtPredictorNextWord) == 1);
static_assert(sizeof(THtPredictorPrevWord) == 28 && alignof(THtPredictorPrevWord) == 1);
static_assert(sizeof(THtPredictorWord) == 17 && alignof(THtPredictorWord) == 1);

class THtWordPredictor : public IHtWordPredictor {
 public:
  static constexpr Integer MaxPrevWords = 256;
  static constexpr Integer MaxNextWords = 128;
  static constexpr Integer MaxKeySize = 255;
  // Words that Parse learns are 1 to 31 UTF-16 code units long.
  static constexpr Integer MaxLearnedWordLength = 31;
  // The largest word ID a data file may carry.
  static constexpr Integer MaxFileWordID = 100000;

  // Holds only ".", the context that stands for any preceding word (ID 1).
  THtWordPredictor();
  ~THtWordPredictor() override;

  // The record of a word (keyed by its lower-cased form), created when missing. A word whose key would exceed
  // 255 bytes of UTF-8 has no record: nullptr.
  PHtPredictorWord FindorAddWord(StringView AWord);
  // Records that NextWord followed Word, in any context and, when PrevWord is given, right after PrevWord.
  void AddWordSequence(PHtPredictorWord Word, PHtPredictorWord PrevWord, PHtPredictorWord NextWord);

  // The proposed word for the text before the caret (Prefix) and the beginning of the word already typed
  // (Starts), or empty. Only successors seen at least twice are proposed.
  String Predict(const String& Prefix, const String& Starts) override;
  // Learns the word sequences of a text, sentence by sentence.
  void Parse(const String& Text) override;
  // Raise EAssertionFailed ("htpredict") before writing anything when a word ID lies outside 0..100000, which the
  // reader would refuse.
  void SavetoStream(TStream& AStream) override;
  void SavetoFile(const String& AFileName) override;
  // Reads a data file into a new set of statistics that replaces the current one only once the whole file was
  // read and checked; a damaged file raises (EReadError when it ends early, EAssertionFailed "htpredict" for
  // counts and IDs out of range, repeated or unknown) and leaves the predictor as it was.
  void LoadfromStream(TStream& AStream) override;
  // The same, also giving the word records in the order in which the file holds them (for tools that show it).
  void LoadfromStream(TStream& AStream, std::vector<PHtPredictorWord>& AFileOrder);
  void LoadfromFile(const String& AFileName) override;

  // The word of a key (the lower-cased UTF-8 form), or nullptr.
  PHtPredictorWord FindWord(std::string_view AKey) const;
  // Enumeration in table order (it follows the byte hash, so it changes from run to run; SavetoStream writes the
  // words by ID): start with Pos = 0; nullptr at the end.
  PHtPredictorWord NextWord(Integer& Pos) const;
  Integer WordCount() const;
  Integer MaxID() const { return FMaxID; }
  THtMemoryStorage& Storage() { return *FStorage; }
  const THtMemoryStorage& Storage() const { return *FStorage; }

  PHtPredictorWord NullWord = nullptr;

 private:
  struct TEmpty {};
  // Statistics without "." for the reader to fill, with a word table sized for AWords words and a first storage
  // block of AFirstBlock bytes.
  THtWordPredictor(TEmpty, Integer AWords, Cardinal AFirstBlock);
  void Swap(THtWordPredictor& Other) noexcept;
  PHtPredictorWord AddWord(std::string_view AKey, std::string_view ADisplay, Integer AID);
  // Reads ACount word records (the count itself is read and checked by LoadfromStream) with an ID table sized for
  // ATableSize words.
  void ReadFrom(TStream& AStream, Integer ACount, Integer ATableSize, std::vector<PHtPredictorWord>& AFileOrder);
  void CheckSavable() const;

  Integer FMaxID = 0;
  std::unique_ptr<THtUTF8Dictionary> FWords;
  std::unique_ptr<THtMemoryStorage> FStorage;
};

}  // namespace ht
