/*
 * Cuts CSS text into tokens, refilling the one Token record as Next is called. Next looks at the
 * character under the cursor, and where needed at one or two after it, then either takes that
 * character alone or passes control to a reader for names, strings, numbers, comments or
 * at-keywords. The readers share the parser's cursor and leave it behind what they consumed, and
 * Next derives the end position from there. Names, strings and quoted addresses go through the
 * same escape decoding. A caller must copy what it wants to keep from Token before calling Next
 * again.
 */
#include "css/css_tokenizer.h"

#include <algorithm>
#include <cmath>

#include "base/string_parser.h"

namespace ht {

namespace {

// The backslash counts because it starts an escape inside a name. Characters 128 to 255 are left
// out, and the default branch of Next makes delimiters of them, so the two tests must agree.
inline bool IsIdentChar(Char c) {
  return c > 255 || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '\\' || c == '_' ||
         (c >= 'a' && c <= 'z');
}
inline bool IsLetter(Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(Char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(Char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Needs a character that passed IsHexDigit. Setting bit 0x20 folds upper case onto lower case: 'F'
// is 0x46, becomes 0x66 and gives 15.
inline int HexValue(Char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
inline Char Lower(Char c) { return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c; }

// The unit of a dimension from its first letters (first two ignoring case, the third exactly); muNone when unknown.
TMeasureUnit UnitFromLetters(const Char* p, const Char* pend) {
  Char c1 = Lower(p[0]);
  Char c2 = p + 1 < pend ? Lower(p[1]) : 0;
  Char c3 = p + 2 < pend ? p[2] : 0;
  // True when neither a letter nor a digit follows the first two characters, so "5cm" is a length
  // and "5cmx" is not. Cases without this test, such as px, accept further letters, which
  // ReadNumber then skips.
  bool thirdFree = !(IsLetter(c3) || IsDigit(c3));
  switch (c1) {
    case 'c':
      if (c2 == 'm' && thirdFree) return muCM;
      if (c2 == 'h' && thirdFree) return muCH;
      break;
    case 'd':
      if (c2 == 'e' && c3 == 'g') return muDeg;
      break;
    case 'e':
      if (c2 == 'm' && thirdFree) return muEM;
      if (c2 == 'x') return muEX;
      break;
    case 'i':
      if (c2 == 'n' && thirdFree) return muIN;
      break;
    case 'm':
      if (c2 == 'm') return muMM;
      if (c2 == 's') return muMS;
      break;
    case 'p':
      if (c2 == 'c') return muPC;
      if (c2 == 't') return muPt;
      if (c2 == 'x') return muPX;
      break;
    case 'r':
      if (c2 == 'e' && c3 == 'm') return muREM;
      break;
    case 's':
      // "5s" and "5s;" give muS, while "5sec" gives muNone.
      return c2 == 0 || !IsLetter(c2) ? muS : muNone;
    case 'v':
      if ((c2 == 'w' || c2 == 'h') && thirdFree) return c2 == 'w' ? muVW : muVH;
      break;
    default:
      break;
  }
  return muNone;
}

}  // namespace

void EncodeCodePoint(char32_t Code, Char& First, Char& Second) {
  // A zero, a surrogate or a value beyond Unicode would put an unpaired or invalid unit into the text.
  if (Code == 0 || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) Code = 0xFFFD;
  if (Code < 0x10000) {
    First = static_cast<Char>(Code);
    Second = 0;
  } else {
    // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits are 0x3D and give 0xD83D,
    // the lower ten are 0x200 and give 0xDE00. Second stays 0 for a code point that fits one unit,
    // which is how callers tell the two cases apart.
    First = static_cast<Char>(((Code - 0x10000) >> 10) + 0xD800);
    Second = static_cast<Char>(((Code - 0x10000) & 0x3FF) + 0xDC00);
  }
}

namespace {
// CSS reads U+0000 as U+FFFD wherever it stands (the writers write it so, too).
String WithoutNul(String Text) {
  // One unit replaces one unit, so token positions still fit the caller's text. With no zero left
  // in the text, a lookahead of 0 can stand for its end.
  std::replace(Text.begin(), Text.end(), Char(0), Char(0xFFFD));
  return Text;
}
}  // namespace

TCSSTokenizer::TCSSTokenizer(const String& AText, Boolean AReadNumbers) : TCSSTokenizer(String(AText), AReadNumbers) {}

TCSSTokenizer::TCSSTokenizer(String&& AText, Boolean AReadNumbers)
    : Parser(std::make_unique<TStringParser>(WithoutNul(std::move(AText)))), ReadNumbers(AReadNumbers) {
  // Taken before the leading blanks are skipped, so that positions count from the true start of
  // the text: in "  a" the name starts at 3.
  FStart = Parser->p;
  while (Parser->p < Parser->pend && *Parser->p <= 32) ++Parser->p;
}

// Defined here because the header only forward-declares TStringParser, and unique_ptr needs the
// complete type to delete it.
TCSSTokenizer::~TCSSTokenizer() = default;

Boolean TCSSTokenizer::Next() {
  TStringParser& P = *Parser;
  if (P.p >= P.pend) {
    Eof = true;
    return false;
  }
  Boolean result = true;
  // Color and MUnit are not reset here: they carry over from the previous token unless a reader
  // writes them, so CType has to be checked before they are used.
  Token.Flags = 0;
  // StartPos counts from 1 and EndPos is the position of the last character in the same count: in
  // "ab{" the name has 1 and 2, the brace 3 and 3.
  Token.StartPos = static_cast<Integer>(P.p - FStart) + 1;
  const Char c = *P.p;
  const Char next = P.p + 1 < P.pend ? P.p[1] : 0;
  auto single = [&](TCSSTokenType kind) {
    Token.CType = kind;
    Token.Name.assign(1, c);
    ++P.p;
  };
  switch (c) {
    case 9:
    case 10:
    case 12:
    case 13:
    case 32: {
      // CSS's white space: tab, line feed, form feed, carriage return and the blank. Other control characters are
      // delimiters wherever they stand, so that a blank before one never swallows it.
      const Char* start = P.p;
      while (P.p < P.pend && (*P.p == 32 || *P.p == 9 || *P.p == 10 || *P.p == 12 || *P.p == 13)) ++P.p;
      Token.CType = ctSpace;
      Token.Name.assign(start, P.p);
      // The token is filled all the same. A loop that runs while Next returns true therefore drops
      // trailing white space.
      if (P.p >= P.pend) result = false;
      break;
    }
    case '"':
    case '\'':
      ReadString();
      break;
    case '#':
      ++P.p;
      ReadIdent();
      // Set after ReadIdent, which stores a type of its own. The name is kept without the "#".
      Token.CType = ctHash;
      break;
    case '(':
      single(ctOpenPar);
      break;
    case ')':
      single(ctClosePar);
      break;
    case ',':
      single(ctComma);
      break;
    case '-':
      // A number only when digits follow ("-5", "-.5"); "-." before anything else is a name and a delimiter.
      if (IsDigit(next) || (next == '.' && P.p + 2 < P.pend && IsDigit(P.p[2])))
        ReadNumber();
      else
        ReadIdent();
      break;
    case '.':
      if (IsDigit(next))
        ReadNumber();
      else
        single(ctDelimiter);
      break;
    case '/':
      if (next == '*')
        ReadComment();
      else
        single(ctSlash);
      break;
    case ':':
      single(ctColon);
      break;
    case ';':
      single(ctSemicolon);
      break;
    case '@':
      ReadAtKeyword();
      break;
    case '[':
      single(ctOpenBr);
      break;
    case ']':
      single(ctCloseBr);
      break;
    case '{':
      single(ctBlockStart);
      break;
    case '}':
      single(ctBlockEnd);
      break;
    default:
      if (IsDigit(c))
        ReadNumber();
      else if (IsLetter(c) || c == '\\' || c == '_' || c > 255)
        ReadIdent();
      else
        single(ctDelimiter);
      break;
  }
  Token.EndPos = static_cast<Integer>(P.p - FStart);
  return result;
}

// Takes up to six hexadecimal digits and one blank that ends them, so "\41 B" yields 0x41 and goes
// on at "B". Without a digit the character stands for itself. The cursor must be before the end of
// the text, since that character is read unchecked.
char32_t TCSSTokenizer::ReadEscape() {
  TStringParser& P = *Parser;
  const Char* start = P.p;
  char32_t code = 0;
  while (P.p < P.pend && P.p - start < 6 && IsHexDigit(*P.p)) code = code * 16 + HexValue(*P.p++);
  if (P.p == start) return *P.p++;
  if (P.p < P.pend && *P.p == 32) ++P.p;
  return code;
}

Boolean TCSSTokenizer::ReadEscapeInto(String& s) {
  TStringParser& P = *Parser;
  ++P.p;  // the backslash
  if (P.p >= P.pend) return false;
  Char c = *P.p;
  // An escaped line break, CR with or without LF, continues the line and adds nothing to the text.
  if (c == 13) {
    ++P.p;
    if (P.p < P.pend && *P.p == 10) ++P.p;
  } else if (c == ' ' || c == '"' || c == '\\') {
    s += c;
    ++P.p;
  } else {
    Char first, second;
    EncodeCodePoint(ReadEscape(), first, second);
    s += first;
    if (second) s += second;
  }
  return true;
}

// Copies plain characters in runs and stops at each backslash to decode the escape. An escaped
// character goes straight into the name, so "\(" does not start a function.
void TCSSTokenizer::ReadIdent() {
  TStringParser& P = *Parser;
  Token.Name.clear();
  Token.SetAsFloat(0);
  for (;;) {
    const Char* run = P.p;
    while (P.p < P.pend && IsIdentChar(*P.p) && *P.p != '\\') ++P.p;
    Token.Name.append(run, P.p);
    if (P.p >= P.pend || *P.p != '\\') break;
    if (!ReadEscapeInto(Token.Name)) break;
  }
  // The name is empty when, for example, a lone backslash ends the text.
  Token.CType = Token.Name.empty() ? ctSpace : ctIdent;
  if (P.p < P.pend && *P.p == '(') {
    // For url the argument is read here as part of the token. For other functions the "(" stays
    // unread and comes as the next token.
    if (Token.Name.size() == 3 && Lower(Token.Name[0]) == 'u' && Lower(Token.Name[1]) == 'r' &&
        Lower(Token.Name[2]) == 'l') {
      ReadURLArgument();
      Token.CType = ctURI;
    } else {
      Token.CType = ctFunction;
    }
  }
}

void TCSSTokenizer::ReadURLArgument() {
  TStringParser& P = *Parser;
  ++P.p;  // "("
  while (P.p < P.pend && *P.p <= 32) ++P.p;
  if (P.p >= P.pend) return;
  Char c = *P.p;
  // After a quoted address, whatever stands before the ")" is skipped and the ")" is consumed too.
  if (c == '"' || c == '\'') {
    ReadQuotedURL();
    while (P.p < P.pend && *P.p != ')') ++P.p;
    if (P.p < P.pend) ++P.p;
  } else if (c != ')') {
    P.ReadtoChar(')', Token.Name, true);
  }
}

void TCSSTokenizer::ReadQuotedURL() {
  // Escapes count as in any string ("url('a\\')b')" is one address), so that no reader ends the address
  // elsewhere than this one does.
  TStringParser& P = *Parser;
  Char q = *P.p++;
  Token.Name.clear();
  for (;;) {
    const Char* run = P.p;
    while (P.p < P.pend && *P.p != q && *P.p != '\\') ++P.p;
    Token.Name.append(run, P.p);
    if (P.p >= P.pend) return;
    if (*P.p == '\\') {
      if (!ReadEscapeInto(Token.Name)) return;
      continue;
    }
    ++P.p;  // the closing quote
    return;
  }
}

// An unescaped carriage return ends the string just as the quote does, so a forgotten quote does
// not swallow the rest of the sheet. At the end of the text the part read so far is kept.
void TCSSTokenizer::ReadString() {
  TStringParser& P = *Parser;
  Char q = *P.p++;
  Token.Name.clear();
  Token.CType = ctString;
  for (;;) {
    const Char* run = P.p;
    while (P.p < P.pend && *P.p != q && *P.p != 13 && *P.p != '\\') ++P.p;
    Token.Name.append(run, P.p);
    if (P.p >= P.pend) return;
    if (*P.p == '\\') {
      if (!ReadEscapeInto(Token.Name)) return;
      continue;
    }
    ++P.p;  // the closing quote or the carriage return
    return;
  }
}

void TCSSTokenizer::ReadNumber() {
  TStringParser& P = *Parser;
  const Char* start = P.p;
  Token.CType = ctNumber;
  if (ReadNumbers) {
    double v = P.ReadNumEx();
    // Values of 1e38 and above, and NaN, for which the comparison is false, become 0 before the
    // narrowing to Single.
    Token.SetAsFloat(std::fabs(v) < 1e38 ? static_cast<Single>(v) : 0.0f);
  } else {
    while (P.p < P.pend && (IsDigit(*P.p) || *P.p == '+' || *P.p == '-' || *P.p == '.')) ++P.p;
  }
  Char c = P.p < P.pend ? *P.p : 0;
  Char c2 = P.p + 1 < P.pend ? P.p[1] : 0;
  // One character may stand before the percent sign, as in "50 %"; both are then consumed.
  if (c == '%' || c2 == '%') {
    Token.CType = ctPercentage;
    Token.MUnit = muPercent;
    P.p += (c == '%') ? 1 : 2;
  } else if (IsLetter(c)) {
    TMeasureUnit unit = UnitFromLetters(P.p, P.pend);
    if (unit != muNone) {
      Token.CType = ctDimension;
      Token.MUnit = unit;
      while (P.p < P.pend && IsLetter(*P.p)) ++P.p;
    } else {
      // Letters that are no hexadecimal digits name a unit this engine does not know (a run of hexadecimal digits
      // may be a colour written without its hash).
      for (const Char* q = P.p; q < P.pend && IsLetter(*q); ++q)
        if (!IsHexDigit(*q)) {
          Token.Flags |= TokenFlagUnknownUnit;
          break;
        }
      // "00ff00" becomes one identifier with the whole text as its name. "3vmin" gives the
      // identifier "3", and "vmin" follows as a token of its own.
      Token.SetAsFloat(0);
      while (P.p < P.pend && IsHexDigit(*P.p)) ++P.p;
      Token.CType = ctIdent;
    }
  }
  Token.Name.assign(start, P.p);
}

void TCSSTokenizer::ReadComment() {
  TStringParser& P = *Parser;
  P.p += 2;
  const Char* start = P.p;
  while (P.p < P.pend && !(*P.p == '*' && P.p + 1 < P.pend && P.p[1] == '/')) ++P.p;
  Token.Name.assign(start, P.p);
  Token.CType = ctComment;
  P.p += (P.p < P.pend) ? 2 : 0;
}

// ReadIdent clears the name, so the "@" can be put in front only afterwards.
void TCSSTokenizer::ReadAtKeyword() {
  ++Parser->p;
  ReadIdent();
  Token.CType = ctAtKeyword;
  Token.Name.insert(Token.Name.begin(), u'@');
}

}  // namespace ht
