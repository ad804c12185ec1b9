// Cursor scanner over one string: words, parameters, lines, numbers in several notations, text up to a delimiter.
//
// The text is held in a std::u16string, whose terminating U+0000 sits at pend; scanning loops test one character
// against that stop. Every loop also checks the cursor against pend, so a U+0000 inside the text is an ordinary
// character and no read ever leaves the text, whatever the cursor does.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/rtl/types.h"

namespace ht {

// A set of 8-bit characters, as the delimiter argument of ReadtoChars.
class TSysCharSet {
 public:
  constexpr TSysCharSet() = default;
  constexpr TSysCharSet(std::string_view chars) {  // NOLINT: built from a literal list of characters
    for (unsigned char c : chars) Include(c);
  }
  constexpr void Include(unsigned c) {
    if (c < 256) bits[c >> 6] |= uint64_t{1} << (c & 63);
  }
  constexpr bool Contains(Char c) const { return c < 256 && (bits[c >> 6] >> (c & 63)) & 1; }

 private:
  uint64_t bits[4] = {0, 0, 0, 0};
};

// The scanner's interface, so readers may hold a scanner either as an object or through a shared reference.
class IStringParser {
 public:
  virtual ~IStringParser() = default;
  virtual Char GetCurrent() = 0;
  virtual void Init(const String& A) = 0;
  virtual void ReadWord(String& s, Boolean DoSkipBlanks = true) = 0;
  virtual Boolean ReadParam(String& s) = 0;
  virtual void ReadtoChar(Char c, String& s, Boolean DoSkipBlanks = true) = 0;
  virtual void ReadtoWordBreak(String& s) = 0;
  virtual void ReadtoChars(const TSysCharSet& sc, String& s1) = 0;
  virtual Boolean Empty() = 0;
  virtual void Skip(Integer n) = 0;
  virtual void Skipto(Char c) = 0;
  virtual void ReadLn(String& s) = 0;
  virtual Integer ReadInt() = 0;
  virtual Integer ReadInt1() = 0;
  virtual Int64 ReadHex() = 0;
  virtual Double ReadNum() = 0;
  virtual Double ReadNumEx() = 0;
  virtual Integer Pos() = 0;
  virtual void SkipBlanks() = 0;
  virtual void SkipEndBlanks() = 0;
  virtual String Tail() = 0;
  virtual PChar PTail() = 0;
  virtual Integer CharPos(Char c) = 0;
  virtual Char Next() = 0;
};

class TStringParser : public IStringParser {
 public:
  explicit TStringParser(const String& A = String());
  // Takes the text over without copying it.
  explicit TStringParser(String&& A);
  TStringParser(const TStringParser&) = delete;
  TStringParser& operator=(const TStringParser&) = delete;

  // A scanner held through its interface, freed with the last reference.
  static std::shared_ptr<IStringParser> CreateIntf(const String& A) { return std::make_shared<TStringParser>(A); }

  Char Current() const { return p < pend ? *p : Char(0); }
  Char GetCurrent() override { return Current(); }
  void Init(const String& A) override;
  void Init(String&& A);
  void ReadWord(String& s, Boolean DoSkipBlanks = true) override;
  Boolean ReadParam(String& s) override;
  void ReadtoChar(Char c, String& s, Boolean DoSkipBlanks = true) override;
  void ReadtoWordBreak(String& s) override;
  void ReadtoChars(const TSysCharSet& sc, String& s1) override;
  Boolean Empty() override { return p >= pend; }
  void Skip(Integer n) override;
  void Skipto(Char c) override;
  void ReadLn(String& s) override;
  Integer ReadInt() override;
  Integer ReadInt1() override;
  Int64 ReadHex() override;
  Double ReadNum() override;
  Double ReadNumEx() override;
  Integer Pos() override;
  void SkipBlanks() override;
  void SkipEndBlanks() override;
  String Tail() override;
  PChar PTail() override { return p; }
  Integer CharPos(Char c) override;
  Char Next() override;

  Int64 ReadBin();
  Boolean ReadIntOrFloat(Int64& IntValue, Double& ExtValue);
  Integer Line();
  Boolean First() const { return p == Start(); }
  Boolean StartsWith(StringView str) const;
  void ReadOperand(String& s, Boolean& IsString, Boolean& IsAttribute);

  // The text being scanned (the scanner's own copy).
  const String& Text() const { return s; }
  // 0-based offset of the cursor in the text.
  Integer Offset() const { return static_cast<Integer>(p - Start()); }

  // For a scanner that never looks back more than a character before At (a tokenizer between tokens): the memory
  // of a large text before At goes back to the system a megabyte at a time, so a document read whole is not held
  // twice, as text and as the tree made of it. Offsets stay as they were and Line still counts the lines given back;
  // Text no longer holds the characters given back.
  void ReleaseBefore(PChar At) {
    if (At - fReleased >= ReleaseStep) ReleasePages(At);
  }
  // The characters released so far (tests).
  Integer ReleasedChars() const { return static_cast<Integer>(fReleased - Start()); }
  ~TStringParser() override;

 private:
  static constexpr ptrdiff_t ReleaseStep = (1 << 20) / sizeof(Char);
  void ReleasePages(PChar At);
  // Before the text's memory is used again: undoes what ReleasePages did to it.
  void ResetReleased();

  String s;
  Char fNull = 0;
  // The text before fReleased went back to the system; fReleasedLines line feeds were in it.
  PChar fReleased = &fNull;
  Integer fReleasedLines = 0;

 public:
  PChar p = nullptr;
  PChar pend = nullptr;
  Boolean RaiseException = false;

 private:
  PChar Start() const { return s.empty() ? &fNull : s.data(); }
  // Skips blanks, one ",", blanks again: the common prefix of the number readers.
  void NumberPrefix();
  // Steps over an optional "+" and then an optional "-"; true when negative.
  bool PlusMinusSign();
  [[noreturn]] static void RaiseIncorrect();
};

// True when s holds a character of the CJK unified ideographs or the compatibility ideographs.
Boolean HasCJKChars(StringView s);

}  // namespace ht
