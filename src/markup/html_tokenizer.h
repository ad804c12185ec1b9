// The HTML/XML tokenizer and the process-wide tables of the markup reader: character classes, named character
// references in both directions, the escapers with their length tables, and two small Unicode routines for text
// layout.
//
// The tokenizer is table-driven: one 256-entry class row for characters inside a tag and one for text outside
// decide what a character starts. Its only user is the pull parser (html_parser.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "base/dictionary.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStringParser;

HT_DECLARE_EXCEPTION(EHtmlParserException, Exception)

enum THTMLTokenType {
  htUnknown,
  htIdent,
  htSpace,
  htString,
  htTagStart,
  htTagEnd,
  htTagClose,
  htEq,
  htScript,
  htStyle,
  htComment,
  htDirective,
  htCData,
  htCustom
};

// An interned tag or attribute name with its hash.
class THtStringRec : public TObject {
 public:
  explicit THtStringRec(const String& AValue);
  String Value;
  Integer Hash;  // RSHash of Value
};

// The records of a name dictionary met last, found again by their text without hashing it (a document repeats a
// few dozen names): a record found here is the one the dictionary holds for that text. Valid while its records
// stay in the dictionary unchanged, as the parser's do for its whole life; Find answers nullptr for a dictionary
// other than the one it was filled from.
class THtNameRecMemo {
 public:
  const THtStringRec* Find(const THtObjectDictionary* Dictionary, const Char* P, size_t N) const noexcept {
    if (Dictionary != FDictionary || N == 0) return nullptr;
    const THtStringRec* rec = FSlots[Slot(P, N)];
    if (!rec || rec->Value.size() != N) return nullptr;
    const Char* q = rec->Value.data();
    for (size_t i = 0; i < N; ++i)
      if (q[i] != P[i]) return nullptr;
    return rec;
  }
  void Remember(const THtObjectDictionary* Dictionary, const THtStringRec* Rec) noexcept {
    if (Dictionary != FDictionary) {
      std::fill(std::begin(FSlots), std::end(FSlots), nullptr);
      FDictionary = Dictionary;
    }
    if (!Rec->Value.empty()) FSlots[Slot(Rec->Value.data(), Rec->Value.size())] = Rec;
  }

 private:
  static constexpr size_t kSlots = 64;
  static size_t Slot(const Char* P, size_t N) noexcept {
    const uint32_t key = static_cast<uint32_t>(N) * 0x9E3779B9u + P[0] * 0x85EBCA6Bu + P[N - 1] * 0xC2B2AE35u +
                         (N > 2 ? P[1] * 0x27D4EB2Fu : 0u);
    return key >> 26;
  }
  static_assert(kSlots == 64, "the slot keeps six bits of the key");
  const THtObjectDictionary* FDictionary = nullptr;
  const THtStringRec* FSlots[kSlots] = {};
};

struct THTMLToken {
  THTMLTokenType CType = htUnknown;
  String Name;  // kept by the one-character tokens "<", ">", "/" and "="
  Integer StartPos = 0;
  Integer EndPos = 0;
  // The interned record behind Name after a tag name (nullptr otherwise).
  const THtStringRec* Rec = nullptr;
};

class THTMLTokenizer : public TObject {
 public:
  THTMLTokenizer(String S, Boolean ACaseSensitive);
  ~THTMLTokenizer() override;

  Boolean NextToken(Boolean AllowString);
  // At "=" directly followed by a quote, the common form of an attribute's value: reads both as NextToken(False)
  // and NextToken(True) would, leaving Token as the quoted value (htString). False, and nothing read, otherwise.
  Boolean ReadQuotedValue();
  // Inside a tag, steps over the blanks that NextToken would return as a token of their own (which the readers
  // pass over); False when they run to the end of the text, where that token would have ended the reading.
  Boolean SkipTagBlanks();
  // Inside a tag, at a character that starts a name: reads the name (the tag's own after "<", an attribute's or an
  // end tag's otherwise) exactly as NextToken(False) would, without going through the choice among all the kinds
  // of token. False, and nothing read, at any other character (NextToken then reads what stands there).
  Boolean ReadName();

  std::unique_ptr<TStringParser> Parser;
  String LastTag;
  Boolean InTag = false;
  Boolean CaseSensitive;
  THTMLToken Token;
  Boolean Eof = false;
  Boolean XMLMode = false;
  THtObjectDictionary* TagList = nullptr;  // not owned
  // Tag names met last, for ReadTagName.
  THtNameRecMemo TagMemo;

 private:
  void ReadIdent();
  void ReadTagName();
  void ReadString();
  void ReadText();
  void ReadComment();
  void ReadCData();
  void ReadDirective();
  void ReadInstruction();
  void ReadScript();
  void ReadStyle();
  // Token.Name: the text from the cursor up to the first Stop (exclusive) or the end, with character references
  // decoded; the cursor stops on that Stop.
  void ReadDecodedUpTo(Char Stop);
  // Appends the text from the cursor up to stop (exclusive) with character references decoded.
  void AppendDecoded(String& out, const Char* stop);
  void ReadEntity(String& out);
  void SetText(THTMLTokenType kind, const Char* from, const Char* to);
};

// Character classes: row 0 inside a tag, row 1 outside (only "<" is special there). U+0100 and above are class 0.
extern Byte HtmlCharClass[2][256];
// Classes of the JSON reader's characters.
extern Byte JsonCharClass[256];

// Extra characters that the escaped form adds, by character (below U+0100).
extern Byte EscapeExtraLength[256];
extern Byte EntityEscapeExtraLength[256];

struct THtmlEntity {
  String Name;  // without "&" and ";"
  Cardinal Value = 0;
};
using PHtmlEntity = const THtmlEntity*;

// The 2,125 named character references (filled at start-up), ordered by name without regard to case, upper case
// first on a tie.
const std::vector<THtmlEntity>& HtmlEntities();

// Name to code point (exact, case-sensitive match).
class THtEntityDictionary : public THtPointerDictionary {
 public:
  explicit THtEntityDictionary(Integer ACapacity);
  // The code point of the reference named by those characters, 0 when unknown.
  Cardinal FindEntity(const Char* p, Integer CharCount) const;
};
// Code point to entry, for the characters that are written as named references.
class THtEntityReverseDictionary : public THtIdPointerDictionary {
 public:
  explicit THtEntityReverseDictionary(Integer ACapacity) : THtIdPointerDictionary(ACapacity) {}
  PHtmlEntity FindEntity(Char c) const;
};
// The process-wide instances (from start-up to shut-down).
extern THtEntityDictionary* EntityDictionary;
extern THtEntityReverseDictionary* EntityReverseDictionary;

// The bidirectional class of a character and of a text run (ordinals are stored: the order is fixed).
HT_ENUM(THtTextRunBidi, bdLTR, bdNeutral, bdWeakLRT, bdRTL)

String EscapeHTML(const String& S, Integer ExtraLength = -1);

// How the reader takes a tag name after "<" or "</", for the writers: its first character must open a tag (an
// ASCII name character, or any character from U+0080 on; "/" would make an end tag of it), and the others must go
// on with it (from an ASCII start: letters, digits, "#%-.:@_" and everything from "A" on; from another start
// anything but a NUL, a blank, a quote, "<", ">" or "="; a "/" in both, unless a ">" follows).
Boolean OpensHtmlTagName(Char C);
Boolean GoesOnHtmlTagName(Char C, Boolean AsciiStart);

// Raw text of a script or style element made safe to stand between its tags: every "</" + Tag (any letter case)
// followed by a blank, "/" or ">", which would end the element early for any HTML reader, gets a backslash after
// its "<" ("<\/style", which a script and a style sheet read as they read "</style" inside a string). The readers
// apply the same rule to the bodies they deliver, so a body read back is the body written. False when nothing
// changed.
Boolean BreakRawEndTags(String& Text, StringView Tag);
// What the reader makes of the text between a script's or a style's tags: a script trimmed and without an old-style
// comment around it all, a style without its comment marks, both with BreakRawEndTags. The pull parser shapes a
// body it gathers from ordinary tokens the same way, so that every body reads back as it was written.
void ShapeRawBody(String& Body, StringView Tag);
String EscapeXML(const String& S, Integer ExtraLength = -1);

THtTextRunBidi BidiCharClass(Char c);
Boolean IsArabicMark(Char c);

// The default theme-colour callback: the platform's system colour with red and blue exchanged, alpha 255.
Cardinal DefaultThemeColor(Integer SysColor);

// Built by the markup layer's start-up and freed by its shut-down.
void HtmlTablesStartup();
void HtmlTablesShutdown();

}  // namespace ht
