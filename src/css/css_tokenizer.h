// The CSS tokenizer: cuts style sheets, style attributes and single values into tokens, one at a time.
#pragma once

#include <bit>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStringParser;

// Ordinals are stored and compared by other parts of the engine: keep the order.
enum TCSSTokenType : Byte {
  ctUnknown,     // 0: a record that was never filled
  ctIdent,       // 1: identifiers, and numbers followed by an unknown unit
  ctAtKeyword,   // 2
  ctString,      // 3
  ctBlockStart,  // 4 "{"
  ctBlockEnd,    // 5 "}"
  ctHash,        // 6
  ctNumber,      // 7
  ctPercentage,  // 8
  ctDimension,   // 9
  ctURI,         // 10
  ctCDO,         // 11: never produced
  ctCDC,         // 12: never produced
  ctComment,     // 13
  ctFunction,    // 14: an identifier directly followed by "(" (other than url)
  ctColon,       // 15
  ctSemicolon,   // 16
  ctComma,       // 17
  ctOpenPar,     // 18
  ctClosePar,    // 19
  ctDelimiter,   // 20: any other single character below 256
  ctOpenBr,      // 21 "["
  ctCloseBr,     // 22 "]"
  ctSlash,       // 23
  ctSpace        // 24: white space, or an identifier that came out empty
};

enum TMeasureUnit : Byte {
  muPX, muPercent, muIN, muMM, muPt, muCM, muEM, muEX, muPC, muMS, muS, muREM, muVW, muVH, muDeg, muCH, muNone
};

// A number followed by letters that name no unit ("10foo", "3vmin"): the declaration holding it is dropped.
constexpr Integer TokenFlagUnknownUnit = 2;

struct TCSSToken {
  TCSSTokenType CType = ctUnknown;
  String Name;
  Integer StartPos = 0;
  Integer EndPos = 0;
  Integer Flags = 0;
  // One 32-bit cell: the tokenizer keeps the number there as a float; later stages keep a resolved colour or a
  // keyword ordinal in the same bits. Read the float through AsFloat().
  Cardinal Color = 0;
  TMeasureUnit MUnit = muPX;

  Single AsFloat() const { return std::bit_cast<Single>(Color); }
  void SetAsFloat(Single v) { Color = std::bit_cast<Cardinal>(v); }
};

using TCSSTokens = std::vector<TCSSToken>;
using PCSSToken = TCSSToken*;
using PCSSTokens = TCSSTokens*;

class TCSSTokenizer : public TObject {
 public:
  TCSSTokenizer(const String& AText, Boolean AReadNumbers);
  // Takes the text over instead of copying it (a large sheet is then held once).
  TCSSTokenizer(String&& AText, Boolean AReadNumbers);
  ~TCSSTokenizer() override;

  // Reads the next token into Token. False at the end of the text (Eof is then set), and also for a white-space
  // token that runs to the end (Eof stays False).
  Boolean Next();

  std::unique_ptr<TStringParser> Parser;
  Boolean ReadNumbers;
  TCSSToken Token;
  Boolean Eof = false;

 private:
  void ReadIdent();
  void ReadString();
  void ReadQuotedURL();
  void ReadNumber();
  void ReadComment();
  char32_t ReadEscape();
  void ReadAtKeyword();
  // Appends the escaped character after a backslash (the cursor is on the backslash). False when the backslash ends
  // the text or a quoted run.
  Boolean ReadEscapeInto(String& s);
  void ReadURLArgument();
  const Char* FStart = nullptr;  // first character of the scanned text
};

// Writes a code point as UTF-16. Surrogates, U+0000 and anything above U+10FFFF give U+FFFD.
void EncodeCodePoint(char32_t Code, Char& First, Char& Second);

}  // namespace ht
