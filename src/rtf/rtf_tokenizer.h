// The RTF tokenizer: cuts RTF text (already a UTF-16 string, one character per source byte) into group braces,
// control words and symbols, semicolons and text runs. Inside a run it resolves the escapes that stand for text
// (\\ \{ \} \~ and the other escaped symbols) and decodes joined \'hh byte escapes with the code page the converter
// has set or the selected font's (the Symbol character set through its own table); it hides everything between
// \htmlrtf and \htmlrtf0 and, on request, skips the fallback text after a \uN escape. It knows nothing of groups or
// formatting: the converter drives it token by token and reads Token.
#pragma once

#include <memory>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStringParser;

// rtCRLF is never produced; it keeps the ordinals of the kinds after it.
enum TRTFTokenType { rtGroupStart, rtGroupEnd, rtString, rtUString, rtControlword, rtControlSymbol, rtCRLF, rtSemicolon };

struct TRTFToken {
  TRTFTokenType CType = rtGroupStart;
  // "{", "}", ";"; a control word's letters (case kept); the character after a control symbol's backslash; a run's
  // resolved text.
  String Name;
  // A control word's parameter, -1 when it has none and for a control symbol; other kinds leave it as it was.
  Integer Param = -1;
};

// An entry of the converter's font table.
class TRTFFont : public TObject {
 public:
  TRTFFont() = default;
  TRTFFont(const String& AName, Integer ACodepage) : FontName(AName), Codepage(ACodepage) {}
  String FontName;
  Integer Codepage = 0;  // 0: none given; 2: the Symbol character set
};

// The Unicode character of a byte of the Symbol font's encoding; bytes it does not remap come back unchanged.
Char SymbolCharToUnicode(Byte B);

class TRTFTokenizer {
 public:
  explicit TRTFTokenizer(const String& S);
  explicit TRTFTokenizer(String&& S);
  ~TRTFTokenizer();
  TRTFTokenizer(const TRTFTokenizer&) = delete;
  TRTFTokenizer& operator=(const TRTFTokenizer&) = delete;

  // The next token into Token; False (and Empty set) once the text is exhausted or a NUL is met.
  Boolean NextToken();
  // Steps over UnicodeSymbolTail fallback characters after a \uN word (a \'hh escape counts as one).
  void SkipUnicodeFallback();
  // Up to N characters at the cursor, taken raw (the picture reader's \bin data); the cursor moves past them.
  String TakeChars(Int64 N);

  std::unique_ptr<TStringParser> SP;
  Integer CodePage = 0;      // the current group's code page; 0: none
  TRTFFont* Font = nullptr;  // the selected font, not owned; cleared at every group end
  Integer UnicodeSymbolTail = 1;
  Boolean Empty = false;
  TRTFToken Token;

 private:
  void Init();
  void ReadControl();
  void ReadText();
  // Decodes the joined byte escapes at the cursor (just after a \') and appends their text to Out.
  void ReadByteEscapes(String& Out);
  String DecodeBytes(const std::string& Bytes);

  // The last code page checked for decoding and whether the run-time layer can decode it.
  Integer FCheckedCodePage = -1;
  Boolean FCheckedValid = false;
};

}  // namespace ht
