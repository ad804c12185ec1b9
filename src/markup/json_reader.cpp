/*
 * Turns JSON text into name/value pairs in two layers that share one cursor and one reused token.
 * The tokenizer looks up the class of the character under the cursor, lets that class choose the
 * reading routine, and overwrites the same token on every call. The pair reader pulls non-blank
 * tokens from it and stops on the value's first token, so the caller descends into objects and
 * arrays itself. Constructing either one reads no token, so the caller must advance to a name
 * before asking for a pair.
 */
#include "markup/json_reader.h"

#include "base/string_parser.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Characters from 256 up would index past the table, so they get class 0 and end in the default
// branch of NextToken.
inline Byte ClassOf(Char c) { return c < 256 ? JsonCharClass[c] : Byte(0); }

inline Integer HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool IsIdentTail(Char c) {
  return c > 0xFF || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

[[noreturn]] void RaiseJSON(const char16_t* Message) { throw EHtJSONParserException(String(Message)); }

}  // namespace

THtJSONTokenizer::THtJSONTokenizer(const String& S) : Parser(std::make_unique<TStringParser>(S)) {
  SkipLeadingBlanks();
}

THtJSONTokenizer::THtJSONTokenizer(String&& S) : Parser(std::make_unique<TStringParser>(std::move(S))) {
  SkipLeadingBlanks();
}

void THtJSONTokenizer::SkipLeadingBlanks() {
  Parser->RaiseException = true;
  TStringParser& sp = *Parser;
  while (sp.p < sp.pend && *sp.p <= 0x20) ++sp.p;
}

THtJSONTokenizer::~THtJSONTokenizer() = default;

Boolean THtJSONTokenizer::NextToken() {
  TStringParser& sp = *Parser;
  // At the end the token keeps its previous contents; only Eof and the result tell the caller to
  // stop.
  if (sp.p >= sp.pend) {
    Eof = true;
    return false;
  }
  Token.StartPos = sp.Offset();
  const Byte cls = ClassOf(*sp.p);
  switch (cls) {
    case 1:
      ReadIdent();
      break;
    case 3: {
      Token.CType = jtSpace;
      const Char* from = sp.p;
      while (sp.p < sp.pend && *sp.p <= 0x20) ++sp.p;
      // Name is written only for runs of two or more blanks; after a single blank it still holds
      // an earlier token's text.
      if (sp.p - from > 1) Token.Name.assign(from, sp.p);
      Token.EndPos = sp.Offset();
      // Trailing blanks answer False although a token was filled in, and Eof stays False until the
      // next call.
      return sp.p < sp.pend;
    }
    case 4:
      ReadString();
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      // The class numbers 5 to 10 equal the enum values jtComma to jtColon, so the cast needs
      // table and enum to keep the same order.
      Token.CType = static_cast<THtJSONTokenType>(cls);
      ++sp.p;
      break;
    case 11: {
      const Char* from = sp.p;
      Token.Value = sp.ReadNumEx();
      Token.Name.assign(from, sp.p);
      Token.CType = jtNumber;
      break;
    }
    default:
      ReadIdent();
      // Set after ReadIdent, which assigns a type of its own.
      Token.CType = jtUnknown;
      break;
  }
  Token.EndPos = sp.Offset();
  return true;
}

Boolean THtJSONTokenizer::NextNSToken() {
  Boolean result;
  do result = NextToken();
  while (result && Token.CType == jtSpace);
  return result;
}

void THtJSONTokenizer::ReadIdent() {
  TStringParser& sp = *Parser;
  const Char* from = sp.p;
  // The first character is taken whatever it is, so an unknown symbol still moves the cursor and
  // NextToken cannot loop in place.
  if (sp.p < sp.pend) ++sp.p;
  while (sp.p < sp.pend && IsIdentTail(*sp.p)) ++sp.p;
  Token.Name.assign(from, sp.p);
  const String& n = Token.Name;
  Token.CType = (n == u"true" || n == u"false" || n == u"null") ? jtValue : jtIdent;
}

void THtJSONTokenizer::ReadString() {
  TStringParser& sp = *Parser;
  const Char quote = *sp.p++;
  String& out = Token.Name;
  out.clear();
  // Plain characters are copied in runs: run marks the first one not yet in the output, and each
  // escape flushes the run and restarts it behind itself.
  const Char* run = sp.p;
  for (;;) {
    if (sp.p >= sp.pend) RaiseJSON(u"Unterminated string");
    const Char c = *sp.p;
    if (c < 0x20) RaiseJSON(u"Unescaped control symbol");
    if (c == quote) break;
    if (c != '\\') {
      ++sp.p;
      continue;
    }
    out.append(run, sp.p);
    ++sp.p;
    if (sp.p >= sp.pend) RaiseJSON(u"Unterminated string");
    const Char e = *sp.p++;
    switch (e) {
      case '"':
        out += u'"';
        break;
      case '/':
        out += u'/';
        break;
      case '\\':
        out += u'\\';
        break;
      case 'b':
        out += Char(8);
        break;
      case 'f':
        out += Char(12);
        break;
      case 'n':
        out += Char(10);
        break;
      case 'r':
        out += Char(13);
        break;
      case 't':
        out += Char(9);
        break;
      case 'u': {
        Integer v = 0;
        for (int i = 0; i < 4; ++i) {
          // Text that ends inside the four digits counts as a bad digit and raises the escape
          // error.
          const Integer h = sp.p < sp.pend ? HexValue(*sp.p) : -1;
          if (h < 0) {
            String msg = u"Incorrect unicode escape at line " + IntToStr(sp.Line());
            throw EHtJSONParserException(std::move(msg));
          }
          v = v * 16 + h;
          ++sp.p;
        }
        out += static_cast<Char>(v);
        break;
      }
      case 'x': {
        // Both characters are consumed whatever they are; a pair that is not hexadecimal stands for U+FFFD.
        if (sp.pend - sp.p < 2) RaiseJSON(u"Unterminated string");
        const Integer h1 = HexValue(sp.p[0]);
        const Integer h2 = HexValue(sp.p[1]);
        sp.p += 2;
        out += (h1 < 0 || h2 < 0) ? Char(0xFFFD) : static_cast<Char>(h1 * 16 + h2);
        break;
      }
      default: {
        --sp.p;  // the line is counted up to the escape character
        String msg = u"Incorrect unicode escape at line " + IntToStr(sp.Line());
        throw EHtJSONParserException(std::move(msg));
      }
    }
    run = sp.p;
  }
  out.append(run, sp.p);
  ++sp.p;
  Token.CType = jtString;
}

void THtJSONTokenizer::ReadComment() {
  TStringParser& sp = *Parser;
  // Skips the two-character opening mark, or whatever is left when the text is shorter.
  sp.p += (sp.pend - sp.p) < 2 ? (sp.pend - sp.p) : 2;
  const Char* from = sp.p;
  while (sp.p < sp.pend && *sp.p != 13) ++sp.p;
  Token.Name.assign(from, sp.p);
  Token.CType = jtComment;
  if (sp.p < sp.pend && *sp.p == 13) ++sp.p;
  if (sp.p < sp.pend && *sp.p == 10) ++sp.p;
}

THtJSONParser::THtJSONParser(const String& S) {
  // Empty text leaves Tokenizer null, and NextNameValue dereferences it unchecked, so callers must
  // test it first.
  if (!S.empty()) Tokenizer = std::make_unique<THtJSONTokenizer>(S);
}

THtJSONParser::THtJSONParser(String&& S) {
  if (!S.empty()) Tokenizer = std::make_unique<THtJSONTokenizer>(std::move(S));
}

THtJSONParser::~THtJSONParser() = default;

THtJSONTokenType THtJSONParser::NextNameValue() {
  THtJSONTokenizer& T = *Tokenizer;
  if (T.Token.CType != jtIdent && T.Token.CType != jtString) RaiseJSON(u"Name expected");
  // Copied now because reading the colon and the value reuses the token.
  Name = T.Token.Name;
  if (!T.NextNSToken() || T.Token.CType != jtColon) RaiseJSON(u"Name expected");
  if (!T.NextNSToken()) RaiseJSON(u"Value expected");
  switch (T.Token.CType) {
    case jtIdent:
    case jtValue:
    case jtString:
      return jtIdent;
    case jtObjectStart:
    case jtArrayStart:
    case jtNumber:
      return T.Token.CType;
    default:
      RaiseJSON(u"Value expected");
  }
}

}  // namespace ht
