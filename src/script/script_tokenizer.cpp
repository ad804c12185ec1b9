/*
 * Cuts Pascal-style script text into tokens, one per NextToken call, and tracks the construct each
 * token lies in. The first character picks a reader, which advances the shared scan pointer and
 * fills Token. Identifiers are looked up in a process-wide table of reserved words, so
 * BuildReservedHash has to run first; without it "begin" comes out as a plain variable. Reserved
 * words, brackets and semicolons push and pop a scope stack, and that scope, with the kind of the
 * previous token, decides how ambiguous text such as "<", "-" or a dotted name is read. Errors go
 * to a handler first and are thrown if it declines.
 */
#include "script/script_tokenizer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_unit.h"

namespace ht {

// Names must be lower case, at least two characters long and begin with two characters in
// "0".."z", because BuildReservedHash computes the bucket from them without a check. Words that
// need no parser keyword of their own carry rtNone and are told apart by token type and name;
// "operator" shares rtFunc and so is scoped like a function.
const TReservedRec ReservedWords[ReservedWordCount] = {
    {u"array", rtNone, ttVarType},
    {u"break", rtBreak, ttReserved},
    {u"class", rtClass, ttReserved},
    {u"else", rtElse, ttReserved},
    {u"function", rtFunc, ttReserved},
    {u"object", rtObject, ttReserved},
    {u"if", rtIf, ttReserved},
    {u"then", rtThen, ttReserved},
    {u"do", rtDo, ttReserved},
    {u"for", rtFor, ttReserved},
    {u"to", rtTo, ttReserved},
    {u"downto", rtDownto, ttReserved},
    {u"case", rtCase, ttReserved},
    {u"of", rtOf, ttReserved},
    {u"begin", rtBegin, ttReserved},
    {u"end", rtEnd, ttReserved},
    {u"var", rtVar, ttReserved},
    {u"external", rtExternal, ttReserved},
    {u"procedure", rtProc, ttReserved},
    {u"continue", rtContinue, ttReserved},
    {u"exit", rtExit, ttReserved},
    {u"try", rtTry, ttReserved},
    {u"except", rtExcept, ttReserved},
    {u"on", rtOn, ttReserved},
    {u"constructor", rtConstructor, ttReserved},
    {u"destructor", rtDestructor, ttReserved},
    {u"finally", rtFinally, ttReserved},
    {u"uses", rtUses, ttReserved},
    {u"const", rtConst, ttReserved},
    {u"unit", rtUnit, ttReserved},
    {u"program", rtProgram, ttReserved},
    {u"interface", rtInterface, ttReserved},
    {u"implementation", rtImplementation, ttReserved},
    {u"initialization", rtInitialization, ttReserved},
    {u"raise", rtRaise, ttReserved},
    {u"abstract", rtAbstract, ttReserved},
    {u"overload", rtOverload, ttReserved},
    {u"override", rtOverride, ttReserved},
    {u"private", rtPrivate, ttReserved},
    {u"protected", rtProtected, ttReserved},
    {u"public", rtPublic, ttReserved},
    {u"published", rtPublished, ttReserved},
    {u"packed", rtPacked, ttReserved},
    {u"static", rtStatic, ttReserved},
    {u"record", rtRecord, ttReserved},
    {u"type", rtType, ttReserved},
    {u"property", rtProperty, ttReserved},
    {u"parallel", rtParallel, ttReserved},
    {u"repeat", rtRepeat, ttReserved},
    {u"until", rtUntil, ttReserved},
    {u"virtual", rtVirtual, ttReserved},
    {u"while", rtWhile, ttReserved},
    {u"integer", rtNone, ttVarType},
    {u"int64", rtNone, ttVarType},
    {u"cardinal", rtNone, ttVarType},
    {u"string", rtNone, ttVarType},
    {u"widestring", rtNone, ttVarType},
    {u"ansistring", rtNone, ttVarType},
    {u"rawbytestring", rtNone, ttVarType},
    {u"tbytes", rtNone, ttVarType},
    {u"word", rtNone, ttVarType},
    {u"char", rtNone, ttVarType},
    {u"pchar", rtNone, ttVarType},
    {u"boolean", rtNone, ttVarType},
    {u"byte", rtNone, ttVarType},
    {u"tdatetime", rtNone, ttVarType},
    {u"double", rtNone, ttVarType},
    {u"extended", rtNone, ttVarType},
    {u"set", rtNone, ttVarType},
    {u"true", rtNone, ttBoolValue},
    {u"false", rtNone, ttBoolValue},
    {u"and", rtNone, ttBoolOp},
    {u"or", rtNone, ttBoolOp},
    {u"not", rtNone, ttBoolOp},
    {u"div", rtNone, ttOperation},
    {u"mod", rtNone, ttOperation},
    {u"shl", rtNone, ttOperation},
    {u"shr", rtNone, ttOperation},
    {u"xor", rtNone, ttOperation},
    {u"is", rtNone, ttOperation},
    {u"in", rtNone, ttOperation},
    {u"longint", rtNone, ttVarType},
    {u"operator", rtFunc, ttReserved},
    {u"inline", rtNone, ttReserved},
};

namespace {

// 75 x 75 buckets indexed by the first two characters of the lower-case word, each from "0" to "z".
constexpr Integer kHashSide = 75;
// Null until BuildReservedHash and again after FreeReservedHash. The buckets point into
// ReservedWords and own nothing.
constinit std::vector<TReservedArray>* gReservedHash = nullptr;

// "0" is 48 and "z" is 122, which gives the 75 values of kHashSide. Both characters must pass this
// test before BucketOf, or the index leaves the table.
bool InHashRange(Char c) { return c >= u'0' && c <= u'z'; }
// For "if": (105 - 48) * 75 + (102 - 48) = 4329. The largest index, for "zz", is 5624, the last of
// the 5625 buckets.
Integer BucketOf(Char a, Char b) { return (a - u'0') * kHashSide + (b - u'0'); }

// Everything from U+0080 up counts as a letter, so names in any alphabet pass, surrogate halves
// included.
bool IsIdentChar(Char c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || c >= 0x80;
}
bool IsIdentStart(Char c) { return (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || c >= 0x80; }
bool IsDigitChar(Char c) { return c >= u'0' && c <= u'9'; }
bool IsDeclarationScope(TReservedType s) { return s == rtConst || s == rtVar || s == rtType; }

// A decimal digit run as a saturating count (enough to tell a code above 65535).
Int64 ReadDecimal(TScriptScan& SP) {
  Int64 v = 0;
  while (SP.p < SP.pend && IsDigitChar(*SP.p)) {
    // Past 2^40 further digits are consumed but no longer added, so the value cannot overflow and
    // still compares as too large.
    if (v < (Int64{1} << 40)) v = v * 10 + (*SP.p - u'0');
    ++SP.p;
  }
  return v;
}

// Stops at the first character that is not a hexadecimal digit; no digits give 0. Only the low 64
// bits are kept, so sixteen F digits give -1.
Int64 ReadHexDigits(TScriptScan& SP) {
  uint64_t v = 0;
  for (; SP.p < SP.pend; ++SP.p) {
    const Char c = *SP.p;
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    v = v * 16 + d;
  }
  return static_cast<Int64>(v);
}

// An ASCII number text to a double, correctly rounded; an exponent too large gives infinity, too small zero.
double DecimalToDouble(const std::string& text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // from_chars leaves v unchanged when the value is out of range, so the direction is taken from
  // the exponent's sign: "1e-999" gives 0, "1e999" infinity.
  if (r.ec == std::errc::result_out_of_range) {
    const size_t e = text.find_first_of("eE");
    const bool small = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
    return small ? 0.0 : HUGE_VAL;
  }
  return v;
}

}  // namespace

// A second call does nothing. The global is set only after every word is in its bucket.
void BuildReservedHash() {
  if (gReservedHash) return;
  auto* table = new std::vector<TReservedArray>(static_cast<size_t>(kHashSide * kHashSide));
  for (const TReservedRec& r : ReservedWords) (*table)[static_cast<size_t>(BucketOf(r.Name[0], r.Name[1]))].push_back(&r);
  gReservedHash = table;
}

// Clearing the pointer makes later lookups find nothing and lets BuildReservedHash build the table
// again.
void FreeReservedHash() {
  delete gReservedHash;
  gReservedHash = nullptr;
}

// The comparison is exact, so w must already be lower case. One-character words and words starting
// outside the hashed range return null without a search.
const TReservedRec* FindReservedWord(StringView w) {
  if (w.size() < 2 || !InHashRange(w[0]) || !InHashRange(w[1]) || !gReservedHash) return nullptr;
  for (const TReservedRec* r : (*gReservedHash)[static_cast<size_t>(BucketOf(w[0], w[1]))])
    if (w == r->Name) return r;
  return nullptr;
}

// ---- TScriptTokenizer --------------------------------------------------------------------------------------------

TScriptTokenizer::TScriptTokenizer(const String& s) : fOwnedText(s) { SetText(fOwnedText); }

// The text is not copied: the scan pointers refer straight into it, so it must outlive the
// tokenizer.
TScriptTokenizer::TScriptTokenizer(StringView s, TBorrowed) { SetText(s); }

// Sets only the scan pointers; line count, scope stack and remembered tokens stay as they are.
void TScriptTokenizer::SetText(StringView s) {
  // A U+0000 ends the text; a leading byte-order mark is passed over.
  const size_t nul = s.find(u'\0');
  SP.start = s.data();
  SP.p = s.data();
  SP.pend = s.data() + (nul == StringView::npos ? s.size() : nul);
  if (SP.p < SP.pend && *SP.p == 0xFEFF) ++SP.p;
}

// LevelsUp is 0 for the innermost scope and negative for enclosing ones; a positive value would
// index past the stack. With rtType and rtClass pushed, -1 gives rtType and -2 falls below the
// bottom and gives rtUnit.
TReservedType TScriptTokenizer::GetScope(Integer LevelsUp) const {
  const Integer i = static_cast<Integer>(ScopeStack.size()) - 1 + LevelsUp;
  return i < 0 ? rtUnit : ScopeStack[static_cast<size_t>(i)];
}

// Scope mirrors the top of the stack, so changes go through PushScope and PopScope to keep the two
// equal.
void TScriptTokenizer::PushScope(TReservedType rt) {
  ScopeStack.push_back(rt);
  Scope = rt;
}

// Popping an empty stack is allowed and leaves rtUnit, so an unmatched "end" does no harm here.
void TScriptTokenizer::PopScope() {
  if (!ScopeStack.empty()) ScopeStack.pop_back();
  Scope = ScopeStack.empty() ? rtUnit : ScopeStack.back();
}

// Also drops scopes left open inside the bracket: in "class(TList<T)" the ")" removes rtGeneric
// and then rtBracket. With no bracket open the whole stack is emptied.
void TScriptTokenizer::CloseBracketScope() {
  while (!ScopeStack.empty() && Scope != rtBracket) PopScope();
  PopScope();
}

// CR LF counts as one line end, and so does a lone CR or LF. Readers that cross line ends go
// through here to keep Line right.
bool TScriptTokenizer::SkipLineEnd() {
  const Char c = Cur();
  if (c == u'\r') {
    ++SP.p;
    if (Cur() == u'\n') ++SP.p;
    ++Line;
    return true;
  }
  if (c == u'\n') {
    ++SP.p;
    ++Line;
    return true;
  }
  return false;
}

// With Named false the name stays empty, as NextToken cleared it. At least one character must be
// left.
void TScriptTokenizer::OneChar(TScriptTokenType Kind, bool Named) {
  Token.TokenType = Kind;
  if (Named) Token.Name.assign(1, *SP.p);
  ++SP.p;
}

// At the end of the text it returns false and Token still holds whatever was read last, possibly a
// space or comment.
bool TScriptTokenizer::NextNonSpace() {
  bool r;
  do r = NextToken();
  while (r && (Token.TokenType == ttSpace || Token.TokenType == ttComment));
  return r;
}

// Returns false only at the end of the text, before Token is touched. AsInt64, AsNumber and
// OriginalName are not cleared between tokens, so they mean something only for the kinds that set
// them.
bool TScriptTokenizer::NextToken() {
  if (SP.p >= SP.pend) {
    Empty = true;
    return false;
  }
  // A comment does become LastToken, whereas LastTokenType further down passes over both spaces
  // and comments.
  if (Token.TokenType != ttSpace) LastToken = Token;
  Token.StartPos = ScanPos();
  Token.Line = Line;
  Token.ReservedType = rtNone;
  Token.Name.clear();
  const Char c = Cur();
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    // The no-break space has to be caught here, since the default branch would take it for the
    // start of an identifier.
    case 0x00A0:
      ReadSpace();
      break;
    case u'#':
      ReadCharCodes();
      break;
    case u'$':
      // Only the "$" is consumed; the "(" comes with the next call and opens its bracket scope as
      // usual.
      if (At(1) == u'(') {
        ++SP.p;
        Token.TokenType = ttFunc;
        Token.Name = u"jquery";
        Token.OriginalName = u"jquery";
      } else {
        ++SP.p;
        Token.TokenType = ttInt;
        Token.AsInt64 = ReadHexDigits(SP);
      }
      break;
    case u'%': {
      ++SP.p;
      // "%101" gives 5. Bits beyond 64 are shifted out at the top.
      uint64_t v = 0;
      while (Cur() == u'0' || Cur() == u'1') v = v * 2 + static_cast<unsigned>(*SP.p++ - u'0');
      Token.TokenType = ttInt;
      Token.AsInt64 = static_cast<Int64>(v);
      break;
    }
    case u'&':
      // The "&" lets a reserved word serve as a name: "&begin" becomes a variable called "begin".
      if (IsIdentChar(At(1)))
        ReadIdentifier();
      else
        OneChar(ttOperation);
      break;
    case u'\'':
      ReadQuoted();
      break;
    case u'(':
      if (At(1) == u'*') {
        ReadComment(u'(');
      } else {
        OneChar(ttBracket);
        PushScope(rtBracket);
      }
      break;
    case u')':
      OneChar(ttCloseBr);
      CloseBracketScope();
      break;
    case u'*':
    case u'+':
    case u'-':
      if (At(1) == u'=') {
        SP.p += 2;
        Token.TokenType = ttAssign;
        // The name tells the compound assignments apart; a plain ":=" leaves it empty.
        Token.Name = String(1, c);
      } else if (c != u'*' && (At(1) == u'.' || IsDigitChar(At(1))) &&
                 (LastTokenType == ttParamdiv || LastTokenType == ttAssign || LastTokenType == ttOperation ||
                  LastTokenType == ttBool || LastTokenType == ttBoolOp || LastTokenType == ttBracket ||
                  LastTokenType == ttSquare)) {
        // The sign joins the number only after a token that cannot end an operand. "a := -5"
        // yields the single integer -5, while "a-5" yields a, an operation and 5.
        ReadNumber();
      } else {
        OneChar(ttOperation);
      }
      break;
    case u',':
      OneChar(ttParamdiv, false);
      break;
    case u'.':
      if (IsDigitChar(At(1))) {
        ReadNumber();
      } else if (At(1) == u'.') {
        SP.p += 2;
        Token.TokenType = ttRange;
      } else {
        // ReadIdentifier sees ttMethod as the previous kind and skips the reserved lookup, so a
        // member may be called "End".
        OneChar(ttMethod, false);
      }
      break;
    case u'/':
      if (At(1) == u'/') {
        ReadComment(u'/');
      } else {
        OneChar(ttOperation);
      }
      break;
    case u':':
      if (At(1) == u'=') {
        SP.p += 2;
        Token.TokenType = ttAssign;
      } else {
        OneChar(ttTypePref, false);
      }
      break;
    case u';':
      OneChar(ttDelimiter, false);
      // Must run before LastTokenType is updated below, because the rule looks at the token in
      // front of the semicolon.
      ApplySemicolonRule();
      break;
    case u'<':
    case u'=':
    case u'>': {
      // A generic marker takes no character, and is given at most once at one place so that the next call moves on.
      const Integer here = SavePos();
      if (here != fLastMarkerPos) {
        // "<" opens a type argument list only in a type section or in the ancestor list of a
        // class; elsewhere it is a comparison. "type L = TList<T>" gives after TList:
        // ttGenericLeft, ttBool "<", T, ttGenericRight, ttBool ">".
        if (c == u'<' && (Scope == rtType || (Scope == rtBracket && GetScope(-1) == rtClass))) {
          fLastMarkerPos = here;
          Token.TokenType = ttGenericLeft;
          PushScope(rtGeneric);
          break;
        }
        if (c == u'>' && Scope == rtGeneric) {
          fLastMarkerPos = here;
          Token.TokenType = ttGenericRight;
          PopScope();
          break;
        }
      }
      ++SP.p;
      Token.TokenType = ttBool;
      Token.Name = String(1, c);
      if (Cur() == u'=' || Cur() == u'>') Token.Name += *SP.p++;
      break;
    }
    case u'@':
      OneChar(ttAddress, false);
      break;
    case u'[':
      OneChar(ttSquare);
      Token.OriginalName = u"[";
      // Square and round brackets share rtBracket, so either closing character ends the innermost
      // bracket of either kind.
      PushScope(rtBracket);
      break;
    case u']':
      OneChar(ttCloseSquare);
      CloseBracketScope();
      break;
    case u'^':
      OneChar(ttRef);
      break;
    case u'{':
      ReadComment(u'{');
      break;
    default:
      if (IsDigitChar(c)) {
        ReadNumber();
      } else if (IsIdentStart(c)) {
        ReadIdentifier();
      } else {
        // Any other character below U+0080 starts no token: it is skipped and reported.
        ++SP.p;
        // Set before reporting, because ErrorFmt may throw and the common code below would not be
        // reached.
        Token.EndPos = ScanPos() - 1;
        ErrorFmt(u"Unexpected symbol %s", {StringView(&c, 1)});
      }
      break;
  }
  // EndPos is inclusive. A generic marker takes no character, so its EndPos is one less than its
  // StartPos.
  Token.EndPos = ScanPos() - 1;
  if (Token.TokenType != ttComment && Token.TokenType != ttSpace) {
    LastTokenType = Token.TokenType;
    LastReservedType = Token.ReservedType;
  }
  return true;
}

// Other control characters below the space are absorbed inside a run, but cannot begin one.
void TScriptTokenizer::ReadSpace() {
  const Char* start = SP.p;
  while (SP.p < SP.pend) {
    const Char c = *SP.p;
    if (c == u'\r' || c == u'\n')
      SkipLineEnd();
    else if (c < 33 || c == 0x00A0)
      ++SP.p;
    else
      break;
  }
  Token.TokenType = ttSpace;
  Token.Name.assign(start, SP.p);
}

// Adjacent codes form one string: "#72#$69" gives "Hi". A quoted part directly beside them is a
// separate ttStr token.
void TScriptTokenizer::ReadCharCodes() {
  Token.TokenType = ttStr;
  while (Cur() == u'#') {
    ++SP.p;
    Int64 code;
    if (Cur() == u'$') {
      ++SP.p;
      const Char* digits = SP.p;
      // ReadHexDigits wraps after sixteen digits, so a long code could come back as a small,
      // plausible one; counting the digits rules that out. Leading zeros count too.
      code = ReadHexDigits(SP);
      // More than eight hexadecimal digits cannot name a character.
      if (SP.p - digits > 8) code = Int64{1} << 40;
    } else {
      code = ReadDecimal(SP);
    }
    if (code > 65535 || code < 0) {
      ErrorFmt(u"Char index (%d) out of range (#0..#65535)", {IntToStr(code)});
      // Reached when the error handler accepted the error: the bad code is left out and the next
      // "#" is read.
      continue;
    }
    Token.Name += static_cast<Char>(code);
  }
}

// A doubled quote stands for one, so 'it''s' gives it's. Strings may span lines, and their line
// breaks are kept exactly as written.
void TScriptTokenizer::ReadQuoted() {
  Token.TokenType = ttStr;
  const Integer startLine = Line;
  ++SP.p;
  for (;;) {
    if (SP.p >= SP.pend) {
      // Line goes back to the opening quote so that the message names the line where the string
      // began.
      Line = startLine;
      Token.EndPos = ScanPos() - 1;
      Error(u"Unterminated string");
      return;
    }
    const Char c = *SP.p;
    if (c == u'\'') {
      if (At(1) == u'\'') {
        Token.Name += u'\'';
        SP.p += 2;
        continue;
      }
      ++SP.p;
      return;
    }
    if (c == u'\r' || c == u'\n') {
      const Char* from = SP.p;
      SkipLineEnd();
      Token.Name.append(from, SP.p);
      continue;
    }
    // A run of ordinary characters at once.
    const Char* from = SP.p;
    while (SP.p < SP.pend && *SP.p != u'\'' && *SP.p != u'\r' && *SP.p != u'\n') ++SP.p;
    Token.Name.append(from, SP.p);
  }
}

// The name keeps the delimiters. A "//" comment stops before the line end, which the following
// space token then counts. Comments do not nest.
void TScriptTokenizer::ReadComment(Char Kind) {
  Token.TokenType = ttComment;
  const Char* start = SP.p;
  if (Kind == u'/') {
    while (SP.p < SP.pend && *SP.p != u'\r' && *SP.p != u'\n') ++SP.p;
  } else {
    // "(*" ends at "*)", the search starting at its own "*" (so "(*)" is a whole comment); "{" ends at "}". An
    // unclosed comment runs to the end of the text.
    ++SP.p;
    for (;;) {
      if (SP.p >= SP.pend) break;
      const Char c = *SP.p;
      if (Kind == u'(' && c == u'*' && At(1) == u')') {
        SP.p += 2;
        break;
      }
      if (Kind == u'{' && c == u'}') {
        ++SP.p;
        break;
      }
      if (!SkipLineEnd()) ++SP.p;
    }
  }
  Token.Name.assign(start, SP.p);
}

void TScriptTokenizer::ReadNumber() {
  // Digits, an optional fraction and an optional exponent, as the classic reader takes them: a "." not followed by
  // another "." belongs to the number (so 5. is a float and 1..10 stops before the range); an exponent needs a sign
  // or a digit after the "e". The text is then converted exactly.
  std::string text;
  bool isInt = true;
  if (Cur() == u'+' || Cur() == u'-') text += static_cast<char>(*SP.p++);
  bool intOverflow = false;
  uint64_t mag = 0;
  while (IsDigitChar(Cur())) {
    const unsigned d = *SP.p - u'0';
    // Tests before multiplying whether mag * 10 + d would pass INT64_MAX. 9223372036854775807
    // still fits; with a last digit of 8 the number becomes a float, whatever its sign.
    if (mag > (static_cast<uint64_t>(INT64_MAX) - d) / 10) intOverflow = true;
    if (!intOverflow) mag = mag * 10 + d;
    text += static_cast<char>(*SP.p++);
  }
  if (Cur() == u'.' && At(1) != u'.') {
    isInt = false;
    text += '.';
    ++SP.p;
    while (IsDigitChar(Cur())) text += static_cast<char>(*SP.p++);
  }
  if ((Cur() == u'e' || Cur() == u'E') && (At(1) == u'+' || At(1) == u'-' || IsDigitChar(At(1)))) {
    isInt = false;
    ++SP.p;
    std::string exp = "e";
    if (Cur() == u'+' || Cur() == u'-') exp += static_cast<char>(*SP.p++);
    // Counts digits after the leading zeros, which are dropped so that they do not use up the six
    // kept ones: "1e0000005" still reads as 1e5.
    size_t digits = 0;
    while (Cur() == u'0') ++SP.p;
    while (IsDigitChar(Cur())) {
      // A huge exponent keeps its size class without a thousand digits.
      if (digits < 6) exp += static_cast<char>(*SP.p);
      ++digits;
      ++SP.p;
    }
    // An exponent of zeros only, or a sign without digits, counts as e0.
    if (digits == 0) exp += '0';
    text += exp;
  }
  if (isInt && !intOverflow) {
    Token.TokenType = ttInt;
    const bool neg = !text.empty() && text[0] == '-';
    // Negation in unsigned arithmetic wraps, and the cast turns the result into the signed value.
    Token.AsInt64 = static_cast<Int64>(neg ? 0 - mag : mag);
    return;
  }
  Token.TokenType = ttNum;
  // from_chars does not accept a leading "+".
  std::string conv = text[0] == '+' ? text.substr(1) : text;
  // A fraction without digits before or after its point still reads.
  const size_t dot = conv.find('.');
  if (dot != std::string::npos) {
    // The zero after the point goes in first, so that dot is still the right index for the one
    // before it. "5." becomes "5.0" and "-.5" becomes "-0.5".
    if (dot + 1 == conv.size() || !std::isdigit(static_cast<unsigned char>(conv[dot + 1]))) conv.insert(dot + 1, "0");
    if (dot == 0 || !std::isdigit(static_cast<unsigned char>(conv[dot - 1]))) conv.insert(dot, "0");
  }
  Token.AsNumber = DecimalToDouble(conv);
}

// A leading "&" stays in Out, so that the reserved lookup can still see it.
void TScriptTokenizer::ReadIdentifierText(String& Out) {
  const Char* start = SP.p;
  if (Cur() == u'&') ++SP.p;
  while (SP.p < SP.pend && IsIdentChar(*SP.p)) ++SP.p;
  Out.assign(start, SP.p);
}

void TScriptTokenizer::LookupReserved(bool AllowReserved) {
  // Name is the original text with A-Z lower-cased; the table is searched only when both of the first two
  // characters lie in "0".."z", so a name starting with "&" is never reserved.
  Token.TokenType = ttVar;
  if (!AllowReserved) return;
  const String& n = Token.Name;
  StringView last = n;
  const size_t dot = n.rfind(u'.');
  if (dot != String::npos) last = StringView(n).substr(dot + 1);
  // For a dotted name only the part after the last point is looked up. Name must be lower-cased by
  // then.
  if (const TReservedRec* r = FindReservedWord(last)) {
    Token.ReservedType = r->RT;
    Token.TokenType = r->TT;
  }
}

void TScriptTokenizer::ReadIdentifier() {
  ReadIdentifierText(Token.OriginalName);
  // In a uses list, or right after a routine keyword, a dotted name is one token: "procedure
  // TForm.Click" gives "tform.click". Elsewhere each point is a token of its own.
  const bool joinable = (Scope == rtUses || LastReservedType == rtFunc || LastReservedType == rtProc ||
                         LastReservedType == rtConstructor || LastReservedType == rtDestructor);
  if (joinable) {
    String part;
    while (Cur() == u'.') {
      ++SP.p;
      ReadIdentifierText(part);
      Token.OriginalName += u'.';
      Token.OriginalName += part;
    }
  }
  Token.Name = Token.OriginalName;
  // Only A to Z are folded; other letters keep their case in Name. OriginalName keeps the spelling
  // of the source.
  for (Char& ch : Token.Name)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<Char>(ch + 32);
  // The last part of a joined name decides the kind; a name after "." is never reserved.
  const bool joined = Token.Name.find(u'.') != String::npos;
  const StringView lastPart = joined ? StringView(Token.Name).substr(Token.Name.rfind(u'.') + 1) : StringView(Token.Name);
  Token.TokenType = ttVar;
  if (LastTokenType != ttMethod && lastPart.size() >= 2 && InHashRange(lastPart[0]) && InHashRange(lastPart[1]))
    LookupReserved(true);
  // The "(" must follow directly: "Foo (" stays ttVar. Reserved words and type names keep their
  // kind, as in "if(" or "integer(".
  if (Token.TokenType == ttVar && Cur() == u'(') Token.TokenType = ttFunc;
  if (!Token.Name.empty() && Token.Name[0] == u'&') {
    // Removed only now, because the "&" in front is what kept the word from matching the reserved
    // table.
    Token.Name.erase(0, 1);
    Token.OriginalName.erase(0, 1);
  }
  if (Token.TokenType == ttReserved) ApplyReservedScope();
}

void TScriptTokenizer::ApplyReservedScope() {
  const bool afterBool = LastTokenType == ttBool;
  const bool inDecl = IsDeclarationScope(Scope);
  switch (Token.ReservedType) {
    case rtClass:
    case rtObject:
    case rtRecord:
      // A type body opens after "=" or "packed", as in "TFoo = class"; the "class" of "class
      // function" opens nothing.
      if ((afterBool || (LastTokenType == ttReserved && LastReservedType == rtPacked)) && Scope != Token.ReservedType)
        PushScope(Token.ReservedType);
      break;
    case rtBegin:
    case rtExcept:
    case rtFinally:
      PushScope(Token.ReservedType);
      break;
    case rtCase:
      // The variant part of a record shares the record's "end", so a scope of its own would never
      // be closed.
      if (Scope != rtRecord) PushScope(rtCase);
      break;
    case rtConst:
    case rtVar:
      // Inside brackets var and const are parameter modifiers. Outside, a new section replaces the
      // open declaration section instead of nesting in it.
      if (Scope == rtBracket) break;
      if (inDecl) PopScope();
      PushScope(Token.ReservedType);
      break;
    case rtEnd:
      // Closes the innermost scope whatever it is. "try" opens none; its "except" or "finally"
      // does, and is closed here.
      PopScope();
      break;
    case rtFunc:
    case rtProc:
    case rtConstructor:
    case rtDestructor:
      // A routine heading ends an open const, var or type section, unless it is itself a type, as
      // in "T = procedure" or "reference to function".
      if (inDecl && !afterBool && !(LastTokenType == ttReserved && LastReservedType == rtTo)) PopScope();
      PushScope(rtProc);
      break;
    case rtOf:
      // "class of TFoo" has no body and no "end", so the scope just opened by "class" is taken
      // back.
      if (LastTokenType == ttReserved && LastReservedType == rtClass) PopScope();
      break;
    case rtUses:
      PushScope(rtUses);
      break;
    case rtInterface:
      // At the outermost level the word starts the unit's interface part; after "=" it opens an
      // interface type.
      if (ScopeStack.empty() && ParseBlock == tpbMain)
        ParseBlock = tpbInterface;
      else if (afterBool && Scope != rtInterface)
        PushScope(rtInterface);
      break;
    case rtImplementation:
      ParseBlock = tpbImplementation;
      break;
    case rtType:
      if (inDecl) PopScope();
      PushScope(rtType);
      break;
    default:
      break;
  }
}

void TScriptTokenizer::ApplySemicolonRule() {
  const auto inSet = [](TReservedType t) {
    return t == rtClass || t == rtObject || t == rtFunc || t == rtProc || t == rtInterface || t == rtConstructor ||
           t == rtDestructor;
  };
  // In the interface part a heading has no body, so the semicolon completes it. Semicolons between
  // parameters do not get here, since the scope is then rtBracket.
  if (ParseBlock == tpbInterface && (Scope == rtFunc || Scope == rtProc)) {
    PopScope();
  } else if (inSet(Scope)) {
    // Closes declarations without a body, such as "TFoo = class;" and "TFoo = class(TBar);", and
    // headings that end in a parameter list.
    if (LastTokenType == ttCloseBr || (LastTokenType == ttReserved && inSet(LastReservedType))) {
      PopScope();
    } else if ((Scope == rtFunc || Scope == rtProc || Scope == rtConstructor || Scope == rtDestructor)) {
      // A heading without parameters inside a type body: for "procedure Run;" the stack type,
      // class, proc goes back to type, class.
      const TReservedType below = GetScope(-1);
      if (below == rtClass || below == rtObject || below == rtInterface || below == rtRecord) PopScope();
    }
  } else if (Scope == rtUses) {
    PopScope();
  }
}

// Returns normally when OnError accepts the message, so callers must leave the scan in a state
// that can go on. Otherwise it throws.
void TScriptTokenizer::ErrorFmt(StringView Msg, std::initializer_list<StringView> Args, Integer APos) {
  String message = ScriptFormat(Msg, Args);
  // Line counts from zero; the message shows it from one, while the exception carries the
  // zero-based value.
  message += u" at line " + IntToStr(Line + 1);
  if (ScriptUnit && ScriptUnit->ScriptUnitName() != u"Program") message += u" unit " + ScriptUnit->ScriptUnitName();
  if (OnError && OnError(this, message)) return;
  EHtScriptException e(message);
  e.Sender = fParser;
  // A negative APos stands for the current scan position.
  e.SourcePos = APos < 0 ? ScanPos() : APos;
  e.Line = Line;
  if (ScriptUnit) {
    e.ScriptUnit = ScriptUnit->ScriptUnitName();
    e.LastLineText = ScriptUnit->GetLine(Line);
  }
  throw e;
}

void TScriptTokenizer::Error(StringView Msg) { ErrorFmt(Msg, {}, -1); }
void TScriptTokenizer::ErrorToken(StringView Msg) { ErrorFmt(Msg, {Token.OriginalName}, -1); }

// ---- Message formatting ------------------------------------------------------------------------------------------

String ScriptFormat(StringView Fmt, std::initializer_list<StringView> Args) {
  String out;
  out.reserve(Fmt.size() + 16);
  auto arg = Args.begin();
  for (size_t i = 0; i < Fmt.size(); ++i) {
    const Char c = Fmt[i];
    if (c == u'%' && i + 1 < Fmt.size()) {
      const Char k = Fmt[i + 1];
      if (k == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      // %s and %d both insert the next argument text unchanged, and "%" signs inside it are not
      // expanded again. When the arguments run out the placeholder stays as written; surplus
      // arguments are ignored.
      if ((k == u's' || k == u'd') && arg != Args.end()) {
        out.append(*arg++);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace ht
