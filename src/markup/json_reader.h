// A small pull reader for JSON text. THtJSONTokenizer cuts the text into tokens by a character-class table;
// THtJSONParser reads one name/value pair at a time and says what kind of value follows, leaving the recursion
// over objects and arrays (and the nesting limit) to its caller, the XML node reader.
//
// The reader is lenient on purpose: strings may be single-quoted, member names may be bare lower-case words, and
// "\x41" escapes are read. It is strict where sloppiness would lose data: raw control characters inside strings,
// unknown escapes and malformed numbers raise.
#pragma once

#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStringParser;

HT_DECLARE_EXCEPTION(EHtJSONParserException, Exception)

enum THtJSONTokenType {
  jtUnknown,
  jtIdent,
  jtValue,
  jtSpace,
  jtString,
  jtComma,
  jtObjectStart,
  jtObjectEnd,
  jtArrayStart,
  jtArrayEnd,
  jtColon,
  jtNumber,
  jtComment
};

struct THtJSONToken {
  THtJSONTokenType CType = jtUnknown;
  String Name;       // the token's text; for strings the unescaped content
  Double Value = 0;  // the number of a jtNumber token
  Integer StartPos = 0;
  Integer EndPos = 0;
};

class THtJSONTokenizer : public TObject {
 public:
  explicit THtJSONTokenizer(const String& S);
  // Takes the text over without copying it.
  explicit THtJSONTokenizer(String&& S);
  ~THtJSONTokenizer() override;
  THtJSONTokenizer(const THtJSONTokenizer&) = delete;
  THtJSONTokenizer& operator=(const THtJSONTokenizer&) = delete;

  // Reads one token; False at the end (Eof is then set) and when a blank run reaches the end.
  Boolean NextToken();
  // NextToken repeated while the token is a blank run.
  Boolean NextNSToken();
  void ReadIdent();
  void ReadString();
  void ReadComment();

  std::unique_ptr<TStringParser> Parser;
  THtJSONToken Token;
  Boolean Eof = false;

 private:
  void SkipLeadingBlanks();
};

class THtJSONParser : public TObject {
 public:
  explicit THtJSONParser(const String& S);
  explicit THtJSONParser(String&& S);
  ~THtJSONParser() override;
  THtJSONParser(const THtJSONParser&) = delete;
  THtJSONParser& operator=(const THtJSONParser&) = delete;

  // Reads name, colon and value; the current token must be the name. Answers jtIdent (identifier, keyword or
  // string: text in Tokenizer->Token.Name), jtObjectStart, jtArrayStart or jtNumber.
  THtJSONTokenType NextNameValue();

  String Name;
  std::unique_ptr<THtJSONTokenizer> Tokenizer;  // nullptr over an empty text
  Integer Depth = 0;
};

}  // namespace ht
