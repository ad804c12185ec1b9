// The script tokenizer: turns the UTF-16 text of one module into tokens (white space and comments included),
// classifies identifiers against the 84 reserved words, reads numbers, strings and character codes, counts lines,
// keeps the small stack of syntactic scopes the declaration parser relies on, and raises every syntax error of the
// engine in one format.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/types.h"

namespace ht {

class THtScriptParser;
class THtScriptUnit;
class TScriptTokenizer;

// Token kinds; the numeric values are bit positions in token-kind sets.
HT_ENUM(TScriptTokenType, ttReserved, ttDelimiter, ttParamdiv, ttAssign, ttOperation, ttRange, ttBool, ttBoolOp,
        ttVar, ttStr, ttNum, ttInt, ttBracket, ttCloseBr, ttSquare, ttCloseSquare, ttFunc, ttRef, ttAddress,
        ttBoolValue, ttVarType, ttTypePref, ttMethod, ttComment, ttSpace, ttGenericLeft, ttGenericRight)

// Reserved words; the last two name no word and mark bracket and generic scopes on the scope stack.
HT_ENUM(TReservedType, rtNone, rtAbstract, rtArray, rtClass, rtObject, rtBegin, rtBreak, rtCase, rtConst,
        rtContinue, rtEnd, rtExcept, rtVar, rtExit, rtElse, rtFor, rtFinally, rtFunc, rtIf, rtThen, rtTry, rtRaise,
        rtProc, rtWhile, rtTo, rtDownto, rtDo, rtRepeat, rtUntil, rtOf, rtOn, rtProgram, rtUnit, rtUses,
        rtInterface, rtImplementation, rtInitialization, rtExternal, rtConstructor, rtDestructor, rtOverload,
        rtOverride, rtPrivate, rtProtected, rtPublic, rtPublished, rtVirtual, rtStatic, rtRecord, rtType,
        rtProperty, rtParallel, rtPacked, rtBracket, rtGeneric)

HT_ENUM(THtTokenizerParseBlock, tpbMain, tpbInterface, tpbImplementation, tpbInitialization, tpbFinalization)

// A set of token kinds (bit i = kind i).
using TScriptTokenTypes = uint32_t;
constexpr TScriptTokenTypes TokenSet(std::initializer_list<TScriptTokenType> kinds) {
  TScriptTokenTypes s = 0;
  for (TScriptTokenType k : kinds) s |= TScriptTokenTypes{1} << k;
  return s;
}
constexpr bool InTokenSet(TScriptTokenTypes s, TScriptTokenType k) { return (s >> k) & 1; }

struct TScriptToken {
  TScriptTokenType TokenType = ttSpace;
  // Identifiers and reserved words lower-cased (A-Z only); the value of a string; the text of a comment or space
  // run; the operator or bracket text; empty for ",", ";", ":", ":=", "..", ".", "@", numbers and generic markers.
  String Name;
  // An identifier as written (a leading "&" removed), a joined dotted name, or "[".
  String OriginalName;
  Integer StartPos = 0;  // 1-based positions of the first and last character
  Integer EndPos = 0;
  Integer Line = 0;  // zero-based
  TReservedType ReservedType = rtNone;
  double AsNumber = 0;
  Int64 AsInt64 = 0;
};

struct TReservedRec {
  const Char* Name;
  TReservedType RT;
  TScriptTokenType TT;
};
using TReservedArray = std::vector<const TReservedRec*>;

// The 84 reserved words in their table order.
constexpr Integer ReservedWordCount = 84;
extern const TReservedRec ReservedWords[ReservedWordCount];
// Builds and frees the 75 x 75 buckets of the word table (ScriptStartup / ScriptShutdown).
void BuildReservedHash();
void FreeReservedHash();
// The entry of a lower-case word, or nullptr.
const TReservedRec* FindReservedWord(StringView LowerWord);

// function(Sender, Message): Boolean. True means the error was handled and parsing goes on.
using THtScriptErrorEvent = std::function<bool(TScriptTokenizer* Sender, const String& AMessage)>;

// The scanning range over the text: the cursor p and the end (the first U+0000, or the end of the text).
struct TScriptScan {
  const Char* start = nullptr;
  const Char* p = nullptr;
  const Char* pend = nullptr;
};

class TScriptTokenizer {
 public:
  // Over its own copy of s.
  explicit TScriptTokenizer(const String& s);
  // Over text that the caller keeps alive and unchanged for the tokenizer's life (a module's text).
  struct TBorrowed {};
  TScriptTokenizer(StringView s, TBorrowed);
  TScriptTokenizer(const TScriptTokenizer&) = delete;
  TScriptTokenizer& operator=(const TScriptTokenizer&) = delete;

  // Reads the next token (white space and comments included); False and Empty at the end of the text (a U+0000
  // ends it too).
  bool NextToken();
  // NextToken until the token is neither white space nor a comment; the last result.
  bool NextNonSpace();

  using TPos = Integer;
  TPos SavePos() const { return static_cast<TPos>(SP.p - SP.start); }
  void RestorePos(TPos p) { SP.p = SP.start + p; }
  // The 1-based scanning position.
  Integer ScanPos() const { return static_cast<Integer>(SP.p - SP.start) + 1; }

  TReservedType GetScope(Integer LevelsUp) const;
  void PushScope(TReservedType rt);
  void PopScope();
  Integer ScopeDepth() const { return static_cast<Integer>(ScopeStack.size()); }

  // Syntax errors: return when OnError handles them, raise EHtScriptException otherwise.
  void Error(StringView Msg);
  void ErrorFmt(StringView Msg, std::initializer_list<StringView> Args, Integer APos = -1);
  void ErrorToken(StringView Msg);

  // The text being read (after a U+0000, nothing more is read).
  StringView SourceText() const { return StringView(SP.start, static_cast<size_t>(SP.pend - SP.start)); }

  TScriptScan SP;
  THtScriptParser* fParser = nullptr;
  THtScriptErrorEvent OnError;
  TScriptToken Token;
  TScriptToken LastToken;
  bool Empty = false;
  Integer Line = 0;
  THtTokenizerParseBlock ParseBlock = tpbMain;
  bool IsTemp = false;
  TScriptTokenType LastTokenType = ttSpace;
  TReservedType LastReservedType = rtNone;
  THtScriptUnit* ScriptUnit = nullptr;
  std::vector<TReservedType> ScopeStack;
  TReservedType Scope = rtUnit;

 private:
  void SetText(StringView s);
  Char Cur() const { return SP.p < SP.pend ? *SP.p : Char(0); }
  Char At(Integer Ahead) const { return SP.p + Ahead < SP.pend ? SP.p[Ahead] : Char(0); }
  // A token of the one character at the cursor, named by it unless Named is false.
  void OneChar(TScriptTokenType Kind, bool Named = true);
  void ReadSpace();
  void ReadCharCodes();
  void ReadQuoted();
  void ReadComment(Char Kind);
  void ReadNumber();
  void ReadFraction();
  void ReadIdentifier();
  void ReadIdentifierText(String& Out);
  void LookupReserved(bool AllowReserved);
  void ApplyReservedScope();
  void ApplySemicolonRule();
  void CloseBracketScope();
  // Counts a line end at the cursor (CR LF as one) and steps over it; false when the cursor is at none.
  bool SkipLineEnd();

  // The position of the last generic marker, so that a marker is given at most once per character.
  Integer fLastMarkerPos = -1;
  String fOwnedText;
};

}  // namespace ht
