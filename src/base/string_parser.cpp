/*
 * Scans one string with a cursor, p, that runs from the start of the text towards pend; readers
 * consume what they recognise and leave the cursor where the next one goes on. Both pointers aim
 * into the buffer of s, so code that changes s has to set them again. For a large text,
 * ReleasePages gives memory behind the cursor back and keeps the number of line feeds lost with
 * it, which Line adds to its own count. Some number readers consult RaiseException and throw on
 * malformed input; the others just stop at the first character they cannot use.
 */
#include "base/string_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory_pages.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The line feeds in [From, To), counted in 16-bit lanes that the compiler keeps in vector registers (a count
// with a wide result widens every unit first), summed before a lane can overflow.
Integer CountLineFeeds(const Char* From, const Char* To) {
  constexpr size_t kLanes = 16;
  // A lane gains at most one per round, so 0xFFFF rounds is the most a uint16_t lane can count; a
  // longer block could wrap it to zero and lose 65536 line feeds.
  constexpr size_t kBlock = kLanes * 0xFFFF;
  size_t total = 0;
  while (static_cast<size_t>(To - From) >= kLanes) {
    // Rounded down to whole groups of 16 so the inner loop stays inside the range: with 100
    // characters left, 96 are counted here and 4 by the loop at the end.
    const size_t n = std::min(static_cast<size_t>(To - From), kBlock) / kLanes * kLanes;
    uint16_t lanes[kLanes] = {};
    for (size_t i = 0; i < n; i += kLanes)
      for (size_t k = 0; k < kLanes; ++k) lanes[k] = static_cast<uint16_t>(lanes[k] + (From[i + k] == 0x0A));
    for (uint16_t v : lanes) total += v;
    From += n;
  }
  for (; From < To; ++From) total += *From == 0x0A;
  return static_cast<Integer>(total);
}
inline bool IsDigit(Char c) { return c >= '0' && c <= '9'; }
// Every control character counts as blank, U+0000 included, which is wider than the set of
// characters that ends a word in ReadWord.
inline bool IsBlank(Char c) { return c <= 0x20; }
inline int HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
inline bool IsCJK(Char c) {
  // Only the high byte is tested, so 0x30 takes in all of U+3000 to U+30FF, punctuation and kana
  // included; HasCJKChars covers ideographs alone.
  const unsigned hi = c >> 8;
  return hi == 0x30 || (hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA;
}
// Closing punctuation that may not start a line: it stays with the CJK character before it.
constexpr std::u16string_view kClosingPunctuation =
    u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D\u3015\u3009\u300B\u300D"
    u"\u300F\u3017\u3011";

// Fraction digits after a ".": every digit is consumed, the first seven count.
double ReadFraction(PChar& p, PChar pend) {
  // Digits gather in an integer and are divided once, which avoids adding up rounding errors:
  // "125" gives 125 / 1000. Once div reaches 10000000, further digits are stepped over without
  // effect.
  Int64 frac = 0, div = 1;
  while (p < pend && IsDigit(*p)) {
    if (div < 10000000) {
      frac = frac * 10 + (*p - '0');
      div *= 10;
    }
    ++p;
  }
  return static_cast<double>(frac) / static_cast<double>(div);
}
}  // namespace

TStringParser::TStringParser(const String& A) { Init(A); }
TStringParser::TStringParser(String&& A) { Init(std::move(A)); }
// The marks on released memory must be lifted while s still owns the buffer, because the allocator
// may hand the same memory out again.
TStringParser::~TStringParser() { ResetReleased(); }

void TStringParser::Init(const String& A) {
  // Must come before s changes, since it works on the old buffer through Start().
  ResetReleased();
  s = A;
  p = Start();
  pend = p + s.size();
  fReleased = Start();
}

void TStringParser::Init(String&& A) {
  ResetReleased();
  s = std::move(A);
  // Taken after the move, not before: a short string lives inside the string object itself, so its
  // characters change address when moved.
  p = Start();
  pend = p + s.size();
  fReleased = Start();
}

void TStringParser::ReleasePages(PChar At) {
  const uintptr_t page = MemoryPageSize();
  if (At > pend) At = pend;
  // One page before At stays, for the character a scanner steps back over; only whole pages inside the text's own
  // block are given back, never a neighbour's or the allocator's.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(fReleased) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(At) & ~(page - 1)) - page;
  if (to <= from || to - from < page) return;
  const auto* end = reinterpret_cast<PChar>(to);
  // Counted before the discard, while the characters can still be read, and from fReleased rather
  // than from, so that the line feeds in the partial first page are not missed.
  fReleasedLines += CountLineFeeds(fReleased, end);
  DiscardMemoryPages(reinterpret_cast<void*>(from), to - from);
  // The sanitizer builds report any read of it.
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
  fReleased = end;
}

void TStringParser::ResetReleased() {
  if (fReleased > Start()) ASAN_UNPOISON_MEMORY_REGION(Start(), static_cast<size_t>(fReleased - Start()) * sizeof(Char));
  fReleased = Start();
  fReleasedLines = 0;
}

void TStringParser::RaiseIncorrect() { throw EConvertError("Incorrect number"); }

Integer TStringParser::Pos() { return static_cast<Integer>(p - Start()) + 1; }

// Gives the number of line feeds before the cursor, so the first line is 0. Each call scans again
// from fReleased, which costs time on a long text that has not been released.
Integer TStringParser::Line() {
  Integer n = fReleasedLines;
  for (PChar q = std::max(fReleased, Start()); q < p && q < pend; ++q)
    if (*q == 0x0A) ++n;
  return n;
}

Char TStringParser::Next() {
  if (p < pend) ++p;
  return Current();
}

void TStringParser::Skip(Integer n) {
  if (s.empty()) return;
  // Stepping back stops at the start, stepping forward at the end: the cursor never leaves the text.
  const Int64 off = static_cast<Int64>(p - Start()) + n;
  if (off < 0)
    p = Start();
  else if (off > static_cast<Int64>(s.size()))
    p = pend;
  else
    p = Start() + off;
}

void TStringParser::Skipto(Char c) {
  while (p < pend && *p != c) ++p;
}

void TStringParser::SkipBlanks() {
  while (p < pend && IsBlank(*p)) ++p;
}

void TStringParser::SkipEndBlanks() {
  if (p >= pend) return;
  // At least one character stays, even when the whole text is blank. The cursor is carried over as
  // an offset because the pointers are set anew after the resize.
  size_t len = s.size();
  while (len > 1 && (s[len - 1] == 0x0A || s[len - 1] == 0x0D || s[len - 1] == 0x20)) --len;
  if (len == s.size()) return;
  const auto off = static_cast<size_t>(p - Start());
  s.resize(len);
  pend = Start() + len;
  // A cursor that stood in the removed blanks now stands at the end, which reads as empty.
  p = Start() + (off < len ? off : len);
}

// The result is 1-based and relative to the cursor, which does not move: at the start of "ab,c" a
// comma gives 3. Zero means not found.
Integer TStringParser::CharPos(Char c) {
  for (PChar q = p; q < pend; ++q)
    if (*q == c) return static_cast<Integer>(q - p) + 1;
  return 0;
}

// Only the text's side goes through AsciiLower, so str has to be passed in lower case.
Boolean TStringParser::StartsWith(StringView str) const {
  if (p >= pend || str.empty()) return false;
  if (static_cast<size_t>(pend - p) < str.size()) return false;
  for (size_t i = 0; i < str.size(); ++i)
    if (AsciiLower(p[i]) != str[i]) return false;
  return true;
}

String TStringParser::Tail() {
  // At the start the whole text is returned, with any U+0000 in it; from a later position the
  // result ends at the first U+0000.
  if (p == Start()) return s;
  PChar q = p;
  while (q < pend && *q != 0) ++q;
  return String(p, q);
}

void TStringParser::ReadWord(String& str, Boolean DoSkipBlanks) {
  if (DoSkipBlanks) SkipBlanks();
  if (p >= pend) {
    str.clear();
    return;
  }
  // The first character is taken untested, so a call always moves on even when it stands on a
  // delimiter: "(a b" gives "(a".
  PChar start = p++;
  while (p < pend) {
    const Char c = *p;
    if (c == 9 || c == 10 || c == 13 || c == ' ' || c == '(' || c == ')' || c == ',') break;
    ++p;
  }
  str.assign(start, p);
}

Boolean TStringParser::ReadParam(String& str) {
  str.clear();
  SkipBlanks();
  if (p >= pend) return false;
  // The separator before a value is consumed here, not the one after it. "(a,b)" gives "a", then
  // "b", then false with the cursor past the ")". Blanks after the separator stay in the value.
  if (*p == ',' || *p == '(') {
    ++p;
  } else if (*p == ')') {
    ++p;
    return false;
  }
  PChar start = p;
  while (p < pend && *p != '(' && *p != ')' && *p != ',') ++p;
  str.assign(start, p);
  return true;
}

void TStringParser::ReadtoChar(Char c, String& str, Boolean DoSkipBlanks) {
  if (DoSkipBlanks) SkipBlanks();
  str.clear();
  if (p >= pend) return;
  PChar start = p;
  while (p < pend && *p == c) ++p;  // a leading run of the delimiter belongs to the result
  while (p < pend && *p != c) ++p;
  PChar stop = p;
  // With DoSkipBlanks the delimiter is consumed, so "a ; b" read up to ";" gives "a" and then "b".
  // Without it the cursor stays on the delimiter and "a;b" gives "a" and then ";b".
  if (DoSkipBlanks) {
    while (stop > start && IsBlank(stop[-1])) --stop;
    if (p < pend) ++p;
  }
  str.assign(start, stop);
}

// The delimiter stays under the cursor. The caller has to step over it, or the next call returns
// an empty string without moving, unless the delimiter is a blank.
void TStringParser::ReadtoChars(const TSysCharSet& sc, String& s1) {
  SkipBlanks();
  s1.clear();
  if (p >= pend) return;
  PChar start = p;
  while (p < pend && !sc.Contains(*p)) ++p;
  s1.assign(start, p);
}

void TStringParser::ReadLn(String& str) {
  PChar start = p;
  while (p < pend && *p != 13 && *p != 10) ++p;
  str.assign(start, p);
  if (p < pend) {
    const Char c = *p++;
    // A CR followed by LF ends one line, not two.
    if (c == 13 && p < pend && *p == 10) ++p;
  }
}

void TStringParser::ReadtoWordBreak(String& str) {
  str.clear();
  if (p >= pend) return;
  auto isWordChar = [this](PChar q) { return q < pend && *q != ' ' && *q != '-' && *q != '/' && !IsCJK(*q); };
  PChar start = p;
  // A break character opens the next piece instead of closing the last, so "well-known fact"
  // splits into "well", "-known" and " fact", and the pieces joined give the text back.
  if (*p == '-' || *p == '/' || IsCJK(*p)) ++p;
  while (p < pend && *p == ' ') ++p;
  while (isWordChar(p)) ++p;
  if (p < pend && IsCJK(*p) && p + 1 < pend && kClosingPunctuation.find(p[1]) != std::u16string_view::npos) {
    ++p;
    while (isWordChar(p)) ++p;
  }
  str.assign(start, p);
}

void TStringParser::ReadOperand(String& str, Boolean& IsString, Boolean& IsAttribute) {
  PChar start = p;
  int depth = 0;
  bool inQuotes = false;
  while (p < pend) {
    const Char c = *p;
    if (c == '"' || c == '\'') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      // Brackets hide operators and spaces, so "a[b=1]=2" reads as "a[b=1]" and leaves the cursor
      // on the second "=".
      if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (depth == 0 && (c == ' ' || c == '!' || c == '<' || c == '=' || c == '>')) {
        break;
      }
    }
    ++p;
  }
  str = Trim(StringView(start, static_cast<size_t>(p - start)));
  if (!str.empty() && (str[0] == '"' || str[0] == '\'')) {
    IsString = true;
    str = str.size() >= 2 ? str.substr(1, str.size() - 2) : String();
  } else {
    IsString = false;
    if (!str.empty() && str[0] == u'@') {
      str.erase(0, 1);
      // IsAttribute is set here but never cleared, so the caller must reset it before each
      // operand; IsString is written on every call.
      IsAttribute = true;
    }
  }
}

void TStringParser::NumberPrefix() {
  SkipBlanks();
  if (p < pend && *p == ',') {
    ++p;
    SkipBlanks();
  }
}

// The order matters: "+-5" counts as negative, while in "-+5" the plus is left unread.
bool TStringParser::PlusMinusSign() {
  if (p < pend && *p == '+') ++p;
  if (p < pend && *p == '-') {
    ++p;
    return true;
  }
  return false;
}

Integer TStringParser::ReadInt() {
  NumberPrefix();
  bool neg = false;
  if (p < pend && (*p == '+' || *p == '-')) neg = *p++ == '-';
  if (p >= pend) return 0;
  if (RaiseException && !IsDigit(*p)) RaiseIncorrect();
  Integer v = 0;
  while (p < pend && IsDigit(*p) && v < 214748364) v = v * 10 + (*p++ - '0');
  return neg ? -v : v;
}

// Reads a single digit, so "110" gives 1, 1 and 0 over three calls. With RaiseException off the
// character is not checked, and the caller must know that a digit is there.
Integer TStringParser::ReadInt1() {
  NumberPrefix();
  bool neg = false;
  if (p < pend && (*p == '+' || *p == '-')) neg = *p++ == '-';
  if (p >= pend) return 0;
  if (RaiseException && !IsDigit(*p)) RaiseIncorrect();
  const Integer v = static_cast<Integer>(*p++) - 48;
  return neg ? -v : v;
}

Int64 TStringParser::ReadHex() {
  NumberPrefix();
  const bool neg = PlusMinusSign();
  uint64_t v = 0;
  int d;
  while (p < pend && (d = HexValue(*p)) >= 0) {
    v = v * 16 + static_cast<unsigned>(d);
    ++p;
  }
  // Unsigned arithmetic wraps without undefined behaviour: sixteen F digits give -1, and of a
  // longer run the last sixteen digits count.
  return static_cast<Int64>(neg ? uint64_t{0} - v : v);
}

Int64 TStringParser::ReadBin() {
  SkipBlanks();
  const bool neg = PlusMinusSign();
  uint64_t v = 0;
  while (p < pend && (*p == '0' || *p == '1')) v = v * 2 + static_cast<unsigned>(*p++ - '0');
  return static_cast<Int64>(neg ? uint64_t{0} - v : v);
}

Double TStringParser::ReadNum() {
  NumberPrefix();
  const bool neg = PlusMinusSign();
  if (p >= pend) return 0;
  Int64 v = 0;
  while (p < pend && IsDigit(*p)) {
    v = v * 10 + (*p++ - '0');
    if (v > 214748364) break;
  }
  double result = static_cast<double>(v);
  // The point is taken only with a digit after it, so "5." leaves the point for the next reader.
  // ".5" gives 0.5, the integer part being zero.
  if (p + 1 < pend && *p == '.' && IsDigit(p[1])) {
    ++p;
    result += ReadFraction(p, pend);
  }
  return neg ? -result : result;
}

Double TStringParser::ReadNumEx() {
  NumberPrefix();
  const bool neg = PlusMinusSign();
  if (p >= pend) {
    if (RaiseException) RaiseIncorrect();
    return 0;
  }
  // The strict form refuses a leading zero before another digit: "012" throws, "0.5" passes.
  if (RaiseException && (!IsDigit(*p) || (*p == '0' && p + 1 < pend && IsDigit(p[1])))) RaiseIncorrect();
  // Int64, since the tenth digit after 214748364 may pass the 32-bit range.
  Int64 iv = 0;
  while (p < pend && IsDigit(*p) && iv <= 214748364) iv = iv * 10 + (*p++ - '0');
  double result = static_cast<double>(iv);
  while (p < pend && IsDigit(*p)) result = result * 10 + (*p++ - '0');
  if (p < pend && *p == '.') {
    if (p + 1 < pend && IsDigit(p[1])) {
      ++p;
      result += ReadFraction(p, pend);
    } else if (RaiseException) {
      RaiseIncorrect();
    }
  }
  // An "e" counts as an exponent only before a sign or digit, so "2em" gives 2 and leaves "em".
  // The same test means ReadInt finds no blank or comma to skip.
  if (p + 1 < pend && (*p == 'e' || *p == 'E') && (p[1] == '+' || p[1] == '-' || IsDigit(p[1]))) {
    ++p;
    const Integer e = ReadInt();
    if (e < 38 || RaiseException) result *= std::pow(10.0, e);
  }
  return neg ? -result : result;
}

// True means the result is in IntValue, false that it is in ExtValue; for an integer ExtValue is
// left as it was.
Boolean TStringParser::ReadIntOrFloat(Int64& IntValue, Double& ExtValue) {
  IntValue = 0;
  SkipBlanks();
  if (p >= pend) {
    if (RaiseException) RaiseIncorrect();
    return true;
  }
  const bool neg = PlusMinusSign();
  if (RaiseException && (p >= pend || !IsDigit(*p) || (*p == '0' && p + 1 < pend && IsDigit(p[1]))))
    RaiseIncorrect();
  bool isInt = true;
  bool inDouble = false;
  while (p < pend && IsDigit(*p)) {
    const int d = *p - '0';
    // Tested before multiplying, as signed overflow is undefined. After 922337203685477580 a 7
    // still fits, but for an 8 the limit is 922337203685477579 and the number goes on as a double.
    if (!inDouble && IntValue > (INT64_MAX - d) / 10) {
      inDouble = true;
      ExtValue = static_cast<double>(IntValue);
    }
    if (inDouble)
      ExtValue = ExtValue * 10 + d;
    else
      IntValue = IntValue * 10 + d;
    ++p;
  }
  if (inDouble) isInt = false;
  // Two points in a row are not a decimal point, so "1..5" gives the integer 1 and leaves "..5".
  if (p < pend && *p == '.' && !(p + 1 < pend && p[1] == '.')) {
    if (isInt) ExtValue = static_cast<double>(IntValue);
    isInt = false;
    if (p + 1 < pend && IsDigit(p[1])) {
      ++p;
      ExtValue += ReadFraction(p, pend);
    } else {
      if (RaiseException) RaiseIncorrect();
      ++p;
    }
  }
  if (p + 1 < pend && (*p == 'e' || *p == 'E') && (p[1] == '+' || p[1] == '-' || IsDigit(p[1]))) {
    if (isInt) ExtValue = static_cast<double>(IntValue);
    isInt = false;
    ++p;
    const Integer e = ReadInt();
    if (e < 300) ExtValue *= std::pow(10.0, e);
  }
  if (neg) {
    if (isInt)
      IntValue = static_cast<Int64>(uint64_t{0} - static_cast<uint64_t>(IntValue));
    else
      ExtValue = -ExtValue;
  }
  return isInt;
}

Boolean HasCJKChars(StringView s) {
  for (Char c : s)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  return false;
}

}  // namespace ht
