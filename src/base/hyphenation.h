// Hyphenation: where a word of one language may be split at the end of a line. A language answers first from its
// list of words that a host loaded, otherwise, for "ru", from a built-in rule over Cyrillic vowels. Languages live
// in a process-wide registry keyed by their code, made on first request and freed at the base layer's shut-down.
//
// A hyphenation point p means the word may break between its characters p - 1 and p (1-based): p - 1 characters
// stay on the line and a hyphen is drawn after them.
//
// The image loader thread lays out SVG text while the main thread breaks lines, so the registry and each
// language's word list are guarded by locks of their own.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/types.h"

namespace ht {

class TStream;
class THtObjectDictionary;

using TCardinalArray = std::vector<Cardinal>;  // the same alias as the brush's colour lists

// One listed word.
class THtHyphenItem : public TObject {
  HT_DECLARE_CLASS(THtHyphenItem, TObject)

 public:
  THtHyphenItem() = default;

  String Word;               // upper-cased; the key in the word list
  TCardinalArray Positions;  // the hyphenation points in the order they were listed
};

class THtLanguage : public TObject {
  HT_DECLARE_CLASS(THtLanguage, TObject)

 public:
  explicit THtLanguage(StringView AName);
  ~THtLanguage() override;

  // The registry's language for LangCode (compared exactly, case-sensitively), made and registered on first
  // request. It lives until the base layer shuts down.
  static THtLanguage* GetLanguage(StringView LangCode);

  // Adds every line of ST, read from its position to its end, as a listed word. A line is a word, one blank and
  // the same word with "-" at every break point ("hyphenation hy-phen-a-tion"); only the hyphens after the blank
  // count, each giving one more than the number of other characters before it. A line without a word adds nothing.
  // A byte-order mark selects UTF-8 or UTF-16, anything else is read in the system code page. The stream is read
  // whole first: a read error raises and adds nothing.
  void LoadHyphenationfromStream(TStream& ST);
  // Lists Word (upper-cased) with APositions, replacing an earlier entry of the same word.
  void AddHyphenation(StringView Word, const TCardinalArray& APositions);
  // The points of Word in ascending order: its listed points (any case of the word), otherwise the Russian rule
  // when Name is exactly "ru"; empty for a word of three characters or fewer. A listed point outside 2 .. the
  // word's length, or not above the one before it, is dropped, so that a bad list can never produce an empty
  // piece; a point inside a character (a surrogate pair, a letter and its combining marks) moves past it.
  TCardinalArray GetHyphenationPositions(StringView Word) const;
  // The points of the built-in rule: after each run of vowels and the first consonant following it, never after
  // the last vowel or at the last character, keeping "Й" with the vowel before it and a combining mark with its
  // letter.
  static TCardinalArray RussianHyphenationPositions(StringView Word);

  // Number of listed words.
  Integer HyphenCount() const;

  const String Name;  // the code the language was requested with

 private:
  mutable TCriticalSection HyphenLock;
  std::unique_ptr<THtObjectDictionary> Hyphen;  // listed words, owning; made by the first load or word (guarded)
};

// Frees the registry and its languages (the base layer's shut-down).
void FreeLanguages();

}  // namespace ht
