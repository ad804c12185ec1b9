#include "rtf/rtf_tokenizer.h"

#include <algorithm>
#include <string>

#include "base/string_parser.h"
#include "platform/rtl/code_pages.h"

namespace ht {

namespace {

// The Symbol font's bytes that stand for other characters, sorted by byte.
struct TSymbolRow {
  Byte B;
  Char C;
};
constexpr TSymbolRow kSymbolRows[] = {
    {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220D}, {0x2A, 0x2217}, {0x2D, 0x2212}, {0x40, 0x2245}, {0x41, 0x0391},
    {0x42, 0x0392}, {0x43, 0x03A7}, {0x44, 0x0394}, {0x45, 0x0395}, {0x46, 0x03A6}, {0x47, 0x0393}, {0x48, 0x0397},
    {0x49, 0x0399}, {0x4A, 0x03D1}, {0x4B, 0x039A}, {0x4C, 0x039B}, {0x4D, 0x039C}, {0x4E, 0x039D}, {0x4F, 0x039F},
    {0x50, 0x03A0}, {0x51, 0x0398}, {0x52, 0x03A1}, {0x53, 0x03A3}, {0x54, 0x03A4}, {0x55, 0x03A5}, {0x56, 0x03C2},
    {0x57, 0x03A9}, {0x58, 0x039E}, {0x59, 0x03A8}, {0x5A, 0x0396}, {0x5C, 0x2234}, {0x5E, 0x22A5}, {0x61, 0x03B1},
    {0x62, 0x03B2}, {0x63, 0x03C7}, {0x64, 0x03B4}, {0x65, 0x03B5}, {0x66, 0x03C6}, {0x67, 0x03B3}, {0x68, 0x03B7},
    {0x69, 0x03B9}, {0x6A, 0x03D5}, {0x6B, 0x03BA}, {0x6C, 0x03BB}, {0x6D, 0x03BC}, {0x6E, 0x03BD}, {0x6F, 0x03BF},
    {0x70, 0x03C0}, {0x71, 0x03B8}, {0x72, 0x03C1}, {0x73, 0x03C3}, {0x74, 0x03C4}, {0x75, 0x03C5}, {0x76, 0x03D6},
    {0x77, 0x03C9}, {0x78, 0x03BE}, {0x79, 0x03C8}, {0x7A, 0x03B6}, {0x7E, 0x223C}, {0xA1, 0x03D2}, {0xA2, 0x2032},
    {0xA3, 0x2264}, {0xA4, 0x2044}, {0xA5, 0x221E}, {0xA6, 0x00CA}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665},
    {0xAA, 0x2660}, {0xAB, 0x2194}, {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193}, {0xB2, 0x2033},
    {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB5, 0x221D}, {0xB6, 0x2202}, {0xB7, 0x2022}, {0xB8, 0x00F7}, {0xB9, 0x2260},
    {0xBA, 0x2261}, {0xBB, 0x2248}, {0xBC, 0x2026}, {0xBD, 0x23D0}, {0xBE, 0x23AF}, {0xBF, 0x21B5}, {0xC0, 0x2135},
    {0xC1, 0x2111}, {0xC2, 0x211C}, {0xC3, 0x2118}, {0xC4, 0x2297}, {0xC5, 0x2295}, {0xC6, 0x2205}, {0xC7, 0x2229},
    {0xC8, 0x222A}, {0xC9, 0x2283}, {0xCA, 0x2287}, {0xCB, 0x2284}, {0xCC, 0x2282}, {0xCD, 0x2286}, {0xCE, 0x2208},
    {0xCF, 0x2209}, {0xD0, 0x2220}, {0xD1, 0x2207}, {0xD2, 0x00AE}, {0xD3, 0x00A9}, {0xD4, 0x2122}, {0xD5, 0x220F},
    {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD8, 0x27A2}, {0xD9, 0x2227}, {0xDA, 0x2228}, {0xDB, 0x21D4}, {0xDC, 0x21D0},
    {0xDD, 0x21D1}, {0xDE, 0x21D2}, {0xDF, 0x21D3}, {0xE0, 0x25CA}, {0xE1, 0x2329}, {0xE2, 0x00AE}, {0xE3, 0x00A9},
    {0xE4, 0x2122}, {0xE5, 0x2211}, {0xE6, 0x239B}, {0xE7, 0x239C}, {0xE8, 0x239D}, {0xE9, 0x23A1}, {0xEA, 0x23A2},
    {0xEB, 0x23A3}, {0xEC, 0x23A7}, {0xED, 0x23A8}, {0xEE, 0x23A9}, {0xEF, 0x23AA}, {0xF0, 0x20AC}, {0xF1, 0x232A},
    {0xF2, 0x222B}, {0xF4, 0x23AE}, {0xF5, 0x2321}, {0xF6, 0x239E}, {0xF7, 0x239F}, {0xF8, 0x23A0}, {0xF9, 0x23A4},
    {0xFA, 0x23A5}, {0xFB, 0x23A6}, {0xFC, 0x23AB}, {0xFD, 0x23AC}, {0xFE, 0x23AD},
};
static_assert(std::is_sorted(std::begin(kSymbolRows), std::end(kSymbolRows),
                             [](const TSymbolRow& a, const TSymbolRow& b) { return a.B < b.B; }));

inline bool IsLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// The escapes resolved inside a text run.
inline bool IsRunEscape(Char c) {
  switch (c) {
    case u'\'': case u'*': case u'-': case u':': case u'\\': case u'_': case u'{': case u'|': case u'}': case u'~':
      return true;
    default:
      return false;
  }
}

// A hexadecimal digit's value as the escape reader takes it: letters lower-cased, then any character by the same
// formula (so a character that is no digit still gives some value).
inline Integer NibbleOf(Char c) {
  Integer code = c;
  if (c >= u'A' && c <= u'Z') code += 32;
  return code <= 96 ? code + 39 - 87 : code - 87;
}

}  // namespace

Char SymbolCharToUnicode(Byte B) {
  auto it = std::lower_bound(std::begin(kSymbolRows), std::end(kSymbolRows), B,
                             [](const TSymbolRow& r, Byte b) { return r.B < b; });
  return (it != std::end(kSymbolRows) && it->B == B) ? it->C : Char(B);
}

TRTFTokenizer::TRTFTokenizer(const String& S) : SP(std::make_unique<TStringParser>(S)) { Init(); }

TRTFTokenizer::TRTFTokenizer(String&& S) : SP(std::make_unique<TStringParser>(std::move(S))) { Init(); }

TRTFTokenizer::~TRTFTokenizer() = default;

void TRTFTokenizer::Init() {
  while (SP->p < SP->pend && *SP->p < 33) ++SP->p;
  UnicodeSymbolTail = 1;
}

Boolean TRTFTokenizer::NextToken() {
  bool skip = false;
  TStringParser& sp = *SP;
  for (;;) {
    // 1. At the end of the text there is no token.
    if (sp.p >= sp.pend) break;
    // 2. Line breaks between tokens mean nothing; a NUL ends the text.
    while (sp.p < sp.pend && (*sp.p == 13 || *sp.p == 10)) ++sp.p;
    if (sp.p >= sp.pend || *sp.p == 0) break;
    // 3. The kind of token follows from its first character.
    const Char c = *sp.p;
    if (c == u';') {
      Token.CType = rtSemicolon;
      Token.Name = u";";
      ++sp.p;
    } else if (c == u'\\') {
      const Char n = sp.p + 1 < sp.pend ? sp.p[1] : Char(0);
      if (n == u'\'' || n == u'\\' || n == u'{' || n == u'}')
        ReadText();
      else
        ReadControl();
    } else if (c == u'{') {
      Token.CType = rtGroupStart;
      Token.Name = u"{";
      ++sp.p;
    } else if (c == u'}') {
      Token.CType = rtGroupEnd;
      Token.Name = u"}";
      ++sp.p;
    } else {
      ReadText();
    }
    // 4. \htmlrtf and \htmlrtf1 hide what follows up to \htmlrtf0, which is returned itself.
    if (Token.CType == rtControlword && Token.Name == u"htmlrtf") skip = Token.Param != 0;
    // 5. and 6. A hidden token is dropped and the next one read.
    if (!skip) return true;
  }
  // 7. The text is exhausted.
  Empty = true;
  return false;
}

void TRTFTokenizer::ReadControl() {
  TStringParser& sp = *SP;
  ++sp.p;  // the backslash
  const PChar start = sp.p;
  while (sp.p < sp.pend && IsLetter(*sp.p)) ++sp.p;
  Token.Param = -1;
  if (sp.p == start) {
    // A control symbol: any one character, line breaks included, and a space after it.
    Token.CType = rtControlSymbol;
    if (sp.p < sp.pend) {
      Token.Name.assign(1, *sp.p);
      ++sp.p;
    } else {
      Token.Name.clear();
    }
    if (sp.p < sp.pend && *sp.p == u' ') ++sp.p;
    return;
  }
  Token.CType = rtControlword;
  Token.Name.assign(start, sp.p);
  if (sp.p < sp.pend && (*sp.p == u'-' || IsDigit(*sp.p))) Token.Param = sp.ReadInt();
  // The one space that delimits the word (or its parameter) belongs to it.
  if (sp.p < sp.pend && *sp.p == u' ') ++sp.p;
}

void TRTFTokenizer::ReadText() {
  TStringParser& sp = *SP;
  Token.CType = rtString;
  Token.Name.clear();
  PChar stretch = sp.p;
  auto appendStretch = [&]() {
    if (sp.p > stretch) Token.Name.append(stretch, sp.p);
  };
  while (sp.p < sp.pend) {
    const Char c = *sp.p;
    if (c == 0 || c == u'{' || c == u'}') break;
    if (c == 13 || c == 10) {
      appendStretch();
      ++sp.p;
      if (sp.p < sp.pend && *sp.p == 10) ++sp.p;
      stretch = sp.p;
      continue;
    }
    if (c != u'\\') {
      ++sp.p;
      continue;
    }
    const Char n = sp.p + 1 < sp.pend ? sp.p[1] : Char(0);
    if (!IsRunEscape(n)) break;  // the backslash begins the next token
    appendStretch();
    sp.p += 2;
    if (n == u'\'') {
      ReadByteEscapes(Token.Name);
      Token.CType = rtUString;
    } else if (n == u'~') {
      Token.Name += Char(0xA0);
    } else {
      Token.Name += n;
    }
    stretch = sp.p;
  }
  appendStretch();
}

void TRTFTokenizer::ReadByteEscapes(String& Out) {
  TStringParser& sp = *SP;
  std::string bytes;
  for (;;) {
    // An escape cut off by the end of the text gives nothing.
    if (sp.pend - sp.p < 2) {
      sp.p = sp.pend;
      break;
    }
    bytes.push_back(static_cast<char>((NibbleOf(sp.p[0]) * 16 + NibbleOf(sp.p[1])) & 0xFF));
    sp.p += 2;
    // Escapes written one after the other are decoded together, so a lead and a trail byte make one character.
    if (sp.pend - sp.p >= 2 && sp.p[0] == u'\\' && sp.p[1] == u'\'')
      sp.p += 2;
    else
      break;
  }
  if (!bytes.empty()) Out += DecodeBytes(bytes);
}

String TRTFTokenizer::DecodeBytes(const std::string& Bytes) {
  // The selected font's character set wins over the document and language code pages.
  const Integer cp = (Font && Font->Codepage != 0) ? Font->Codepage : CodePage;
  if (cp == 0) return SystemCodePageToString(Bytes);
  if (cp == 2) {
    String out(Bytes.size(), u'\0');
    for (size_t i = 0; i < Bytes.size(); ++i) out[i] = SymbolCharToUnicode(static_cast<Byte>(Bytes[i]));
    return out;
  }
  // A code page the system cannot decode (a language row that names none, a stray \ansicpg) reads as the system
  // code page rather than losing the paste.
  if (cp != FCheckedCodePage) {
    FCheckedCodePage = cp;
    FCheckedValid = cp > 0 && IsValidCodePage(static_cast<Cardinal>(cp));
  }
  if (!FCheckedValid) return SystemCodePageToString(Bytes);
  return CodePageToString(Bytes, static_cast<Cardinal>(cp));
}

void TRTFTokenizer::SkipUnicodeFallback() {
  TStringParser& sp = *SP;
  for (Integer n = UnicodeSymbolTail; n > 0 && sp.p < sp.pend; --n) {
    if (sp.p[0] == u'\\' && sp.pend - sp.p >= 2 && sp.p[1] == u'\'')
      sp.p += std::min<ptrdiff_t>(4, sp.pend - sp.p);
    else
      ++sp.p;
  }
}

String TRTFTokenizer::TakeChars(Int64 N) {
  TStringParser& sp = *SP;
  const Int64 n = std::clamp<Int64>(N, 0, sp.pend - sp.p);
  String out(sp.p, sp.p + n);
  sp.p += n;
  return out;
}

}  // namespace ht
