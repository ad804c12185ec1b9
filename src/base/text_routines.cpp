/*
 * Offers text searches, a checksum, replacing and splitting, conversion between numbers and text,
 * and a fast fill. TextRoutinesStartup picks the search routine behind FindChar and builds the
 * tables that CalcStrCrc32 reads, so it has to run before the first checksum. Positions from
 * FindChar are 1-based with 0 for not found, and callers here convert them to offsets.
 * FormatFloatDot works in stages: SplitSections cuts the format, MeasurePattern counts the
 * placeholders of the chosen section, PlaceDigits rounds the value to them, and ApplyPattern
 * writes digits and literal text together.
 */
#include "base/text_routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_X86 1
#else
#define HT_X86 0
#endif

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

using FindCharFn = Integer (*)(Char, const Char*, Integer);

Cardinal gCrcTable[256];
// gCrcSlices[k][i]: the table entry of byte i followed by k zero bytes, for eight bytes per step.
Cardinal gCrcSlices[8][256];
// Starts at the plain version, so FindChar already works before TextRoutinesStartup has run.
FindCharFn gFindChar = &FindCharScalar;

void BuildCrcTable() {
  for (Cardinal i = 0; i < 256; ++i) {
    Cardinal c = i;
    // One input bit per round: 0xEDB88320 is the bit-reversed CRC-32 polynomial, which is why the
    // register shifts right and the low bit is tested.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    gCrcTable[i] = c;
  }
  // A second pass, because the slices look up arbitrary entries of gCrcTable and need it complete.
  // Each slice is the one before it moved on by one more zero byte.
  for (Cardinal i = 0; i < 256; ++i) {
    gCrcSlices[0][i] = gCrcTable[i];
    for (int k = 1; k < 8; ++k)
      gCrcSlices[k][i] = (gCrcSlices[k - 1][i] >> 8) ^ gCrcTable[gCrcSlices[k - 1][i] & 0xFF];
  }
}

}  // namespace

bool CPUHasSSE2() { return CpuHasSSE2(); }
bool CPUHasSSE42() { return CpuHasSSE42(); }
bool CPUHasAVX2() { return CpuHasAVX2(); }

// Writes shared globals without a lock, so it must finish before other threads search or compute
// checksums.
void TextRoutinesStartup() {
#if HT_X86
  gFindChar = CPUHasSSE42() ? &FindCharVector : &FindCharScalar;
#else
  gFindChar = &FindCharScalar;
#endif
  BuildCrcTable();
}

bool FindCharUsesVector() { return gFindChar == &FindCharVector; }

// ---------------------------------------------------------------------------------------------------------------
// Tests and searches

bool StartsWith(StringView s, StringView start) {
  // An empty start matches nothing, whereas EndsWith accepts an empty tail. The length test also
  // keeps memcmp from reading past s.
  if (start.empty() || start.size() > s.size()) return false;
  return std::memcmp(s.data(), start.data(), start.size() * sizeof(Char)) == 0;
}

bool StartsWith(std::string_view s, std::string_view start) {
  if (start.empty() || start.size() > s.size()) return false;
  return std::memcmp(s.data(), start.data(), start.size()) == 0;
}

bool EndsWith(StringView s, StringView tail) {
  if (tail.size() > s.size()) return false;
  return tail.empty() ||
         std::memcmp(s.data() + (s.size() - tail.size()), tail.data(), tail.size() * sizeof(Char)) == 0;
}

// The search routines behind gFindChar share this contract: a 0-based index, or -1 when the
// character is missing. FindChar turns it into a 1-based position.
Integer FindCharScalar(Char c, const Char* s, Integer count) {
  for (Integer i = 0; i < count; ++i)
    if (s[i] == c) return i;
  return -1;
}

#if HT_X86
// Eight units per block; the loads are unaligned and never pass the last unit, the tail goes one by one.
Integer FindCharVector(Char c, const Char* s, Integer count) {
  const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
  Integer i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), needle);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8)), needle);
    // The byte mask holds two bits per 16-bit unit, the first eight units in the low half and the
    // next eight in the high half. A match at unit 9 sets bits 18 and 19, and 18 / 2 gives 9
    // again.
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                          (static_cast<unsigned>(_mm_movemask_epi8(b)) << 16);
    // The test for zero is required, since __builtin_ctz is undefined for 0.
    if (mask) return i + static_cast<Integer>(__builtin_ctz(mask) / 2);
  }
  // Runs at most once, as fewer than 16 units are left.
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), needle);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a));
    if (mask) return i + static_cast<Integer>(__builtin_ctz(mask) / 2);
  }
  for (; i < count; ++i)
    if (s[i] == c) return i;
  return -1;
}
#else
Integer FindCharVector(Char c, const Char* s, Integer count) { return FindCharScalar(c, s, count); }
#endif

Integer FindChar(Char c, StringView s, Integer Start) {
  if (Start < 1) Start = 1;
  const Integer len = static_cast<Integer>(s.size());
  if (Start > len) return 0;
  // Searching "abcb" for "b" from 3 passes the last two characters; the hit at index 1 plus Start
  // gives position 4.
  const Integer r = gFindChar(c, s.data() + (Start - 1), len - Start + 1);
  return r < 0 ? 0 : r + Start;
}

bool StrInArray(StringView S, std::initializer_list<StringView> items) {
  for (StringView item : items)
    if (item == S) return true;
  return false;
}

bool StrInArray(StringView S, const std::vector<String>& items) {
  for (const String& item : items)
    if (item == S) return true;
  return false;
}

// Every character up to U+0020 counts as blank, and so does an empty text. IsBlankPChar accepts
// just tab, LF, CR and space, plus the no-break space U+00A0.
bool BlankString(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

// Needs a text ending in U+0000, which is its only stop; a null pointer counts as blank.
bool IsBlankPChar(const Char* p) {
  if (!p) return true;
  for (; *p; ++p)
    if (*p != 0x09 && *p != 0x0A && *p != 0x0D && *p != 0x20 && *p != 0xA0) return false;
  return true;
}

Cardinal CalcStrCrc32(StringView s) {
  // The text ends at the first U+0000; finding it first leaves the loop below free of tests.
  const Integer zero = FindChar(0, s);
  const size_t n = zero ? static_cast<size_t>(zero - 1) : s.size();
  const Char* p = s.data();
  // The register starts with all bits set, but unlike the common CRC-32 the result is not inverted
  // at the end. Only the low byte of each character enters, so U+0041 and U+0141 give the same
  // checksum.
  Cardinal crc = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Cardinal lo = crc ^ (static_cast<Cardinal>(p[i] & 0xFF) | static_cast<Cardinal>(p[i + 1] & 0xFF) << 8 |
                               static_cast<Cardinal>(p[i + 2] & 0xFF) << 16 |
                               static_cast<Cardinal>(p[i + 3] & 0xFF) << 24);
    // Each byte uses the slice for the number of bytes that follow it in the block: the first has
    // seven after it and takes slice 7, the last takes slice 0. The old checksum is folded into
    // the first four bytes, and the result equals eight rounds of the single-byte loop below.
    crc = gCrcSlices[7][lo & 0xFF] ^ gCrcSlices[6][lo >> 8 & 0xFF] ^ gCrcSlices[5][lo >> 16 & 0xFF] ^
          gCrcSlices[4][lo >> 24] ^ gCrcSlices[3][p[i + 4] & 0xFF] ^ gCrcSlices[2][p[i + 5] & 0xFF] ^
          gCrcSlices[1][p[i + 6] & 0xFF] ^ gCrcSlices[0][p[i + 7] & 0xFF];
  }
  for (; i < n; ++i) crc = (crc >> 8) ^ gCrcTable[(crc ^ static_cast<Byte>(p[i])) & 0xFF];
  return crc;
}

// ---------------------------------------------------------------------------------------------------------------
// Changing texts

void ReplaceChar(String& S, Char oldChar, Char newChar) {
  // Find the first occurrence on a const view so that a shared buffer is only written when something changes.
  const Integer first = FindChar(oldChar, StringView(S));
  if (first == 0) return;
  for (size_t i = static_cast<size_t>(first - 1); i < S.size(); ++i)
    if (S[i] == oldChar) S[i] = newChar;
}

String FastReplace(StringView source, StringView pattern, StringView replacement) {
  // An empty pattern has no place to match, so the source comes back unchanged. The size test also
  // keeps the capacity computed below from going under zero.
  if (pattern.empty() || pattern.size() > source.size()) return String(source);
  const size_t first = pattern.size() == 1 ? [&] {
    const Integer p = FindChar(pattern[0], source);
    return p == 0 ? StringView::npos : static_cast<size_t>(p - 1);
  }() : source.find(pattern);
  if (first == StringView::npos) return String(source);
  // With equal lengths of one the text keeps its size and can be changed in place, without
  // building it piece by piece.
  if (pattern.size() == 1 && replacement.size() == 1) {
    String out(source);
    ReplaceChar(out, pattern[0], replacement[0]);
    return out;
  }
  String out;
  // Exactly enough for one replacement: a source of 10 with a pattern of 1 and a replacement of 3
  // reserves 12.
  size_t capacity = source.size() + replacement.size() - pattern.size();
  out.reserve(capacity);
  size_t from = 0, match = first;
  while (match != StringView::npos) {
    const size_t needed = out.size() + (match - from) + replacement.size();
    if (needed > capacity) {
      // Grow by half, capped, but never by less than what this replacement needs.
      size_t grow = std::min<size_t>(capacity / 2, 65535);
      capacity = std::max(capacity + grow, needed);
      out.reserve(capacity);
    }
    out.append(source.substr(from, match - from));
    out.append(replacement);
    // The search goes on behind the match and in the source, so matches do not overlap and
    // replaced text is not searched again: "aaa" with "aa" turned into "b" gives "ba".
    from = match + pattern.size();
    if (pattern.size() == 1) {
      // from is an offset and FindChar counts from 1, hence the added one. After a match on the
      // last character the start lies past the end and FindChar returns 0.
      const Integer p = FindChar(pattern[0], source, static_cast<Integer>(from) + 1);
      match = p == 0 ? StringView::npos : static_cast<size_t>(p - 1);
    } else {
      match = source.find(pattern, from);
    }
  }
  out.append(source.substr(from));
  out.shrink_to_fit();
  return out;
}

String CutToken(String& S, StringView separators, bool skip) {
  // With no separators S is left as it was, so a caller that loops until S is empty must not pass
  // an empty set.
  if (S.empty() || separators.empty()) return String();
  const auto isSep = [&](Char c) { return separators.find(c) != StringView::npos; };
  size_t i = 0;
  while (i < S.size() && isSep(S[i])) ++i;
  if (i == S.size()) {
    String result = skip ? String() : S;
    S.clear();
    return result;
  }
  size_t j = i;
  while (j < S.size() && !isSep(S[j])) ++j;
  if (skip) {
    String result = S.substr(i, j - i);
    // Removes the token and one separator after it. "a,,b" gives "a" and leaves ",b"; the next
    // call passes over the leftover comma.
    S.erase(0, std::min(j + 1, S.size()));
    return result;
  }
  // Without skip nothing is lost: leading separators stay with the token and the one after it
  // stays in S, so ",a,b" gives ",a" and leaves ",b".
  String result = S.substr(0, j);
  S.erase(0, j);
  return result;
}

// The separator depends on S alone: an empty text added to a filled S still brings its separator,
// while one added to an empty S leaves no trace.
void AppendWithSeparator(String& S, StringView text, StringView separator) {
  if (S.empty()) {
    S.assign(text);
    return;
  }
  S.append(separator);
  S.append(text);
}

// ---------------------------------------------------------------------------------------------------------------
// Numbers

double iStrToFloat(StringView s) {
  const size_t n = s.size();
  if (n == 0) return 0;
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return 0;
  bool negative = false;
  const Char first = s[i];
  if (first == '-') {
    negative = true;
    ++i;
  } else if (first == '+') {
    ++i;
  } else if (!((first >= '0' && first <= '9') || first == '.' || first == ',')) {
    return 0;
  }
  double value = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
  if (i < n && (s[i] == '.' || s[i] == ',')) {
    ++i;
    Int64 numerator = 0, denominator = 1;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Seven fraction digits count; later ones are still consumed, or the final length test would
      // reject the number.
      if (denominator < 10000000) {
        numerator = numerator * 10 + (s[i] - '0');
        denominator *= 10;
      }
    }
    value += static_cast<double>(numerator) / static_cast<double>(denominator);
  }
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool negExp = false;
    if (i < n && s[i] == '-') {
      negExp = true;
      ++i;
    }
    Integer exponent = 0, digits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
      if (digits++ < 7) exponent = exponent * 10 + (s[i] - '0');
    if (exponent >= 17) {
      value = 0;
    } else {
      const float power = std::pow(10.0f, static_cast<float>(negExp ? -exponent : exponent));
      value *= power;
    }
  }
  if (i != n) return 0;
  return negative ? -value : value;
}

Integer HexStrToInt(StringView s) {
  if (s.empty()) return 0;
  if (s.size() >= 2 && s[0] == '0' && s[1] == 'x') s.remove_prefix(2);
  if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) s.remove_suffix(1);
  Cardinal sum = 0, weight = 1;
  // Works from the last digit to the first. The 32-bit weight becomes 0 after eight shifts and
  // ends the loop, so of a longer text the last eight digits count. "0x1Fh" gives 15 + 16 = 31.
  for (size_t k = s.size(); k-- > 0 && weight != 0;) {
    const Char c = LowerAsciiChar(s[k]);
    Integer digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    else digit = -1;
    sum += static_cast<Cardinal>(digit) * weight;
    weight <<= 4;
  }
  return static_cast<Integer>(sum);
}

namespace {

void AppendAscii(String& out, const char* b, const char* e) {
  for (; b != e; ++b) out.push_back(static_cast<Char>(*b));
}

void AppendInt64(String& out, Int64 v) {
  // Enough for any Int64, the longest being 20 characters with its sign. to_chars writes no
  // terminator, so the end comes from r.ptr.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  AppendAscii(out, buf, r.ptr);
}

}  // namespace

void AppendFloatToStrDigits(String& out, double value, Integer Digits) {
  // A scale of 10 to the 19th does not fit an Int64, so 18 digits are the limit.
  if (Digits >= 19) throw EIntOverflow(u"Integer overflow");
  Int64 scale = 1;
  for (Integer k = 0; k < Digits; ++k) scale *= 10;
  char digits[24];
  const Int64 b = Round(value);
  // A value that rounds to an integer at this precision is written as one: 2.996 with two digits
  // is 0.004 away from 3, 0.4 after scaling, and gives "3".
  if (std::fabs(value - static_cast<double>(b)) * static_cast<double>(scale) < 0.5) {
    const auto r = std::to_chars(digits, digits + sizeof digits, b);
    AppendAscii(out, digits, r.ptr);
    return;
  }
  // The rest is placed from one scaled integer: 3.14159 with two digits becomes 314, split into
  // "3" and "14".
  const auto r = std::to_chars(digits, digits + sizeof digits, Round(value * static_cast<double>(scale)));
  if (Digits <= 0) {
    AppendAscii(out, digits, r.ptr);
    return;
  }
  std::string_view t(digits, static_cast<size_t>(r.ptr - digits));
  const bool negative = t.front() == '-';
  if (negative) t.remove_prefix(1);
  const size_t places = static_cast<size_t>(Digits);
  // sign, integer digits (none below one), point, the fraction padded with leading zeros to Digits places
  char text[48];
  size_t n = 0;
  if (negative) text[n++] = '-';
  const size_t intLen = t.size() > places ? t.size() - places : 0;
  for (size_t i = 0; i < intLen; ++i) text[n++] = t[i];
  const size_t pointAt = n;
  text[n++] = '.';
  // Fills the places between the point and a short number: 0.05 with two digits is the integer 5,
  // gets one zero and reads ".05", with no zero before the point.
  for (size_t i = t.size() - intLen; i < places; ++i) text[n++] = '0';
  for (size_t i = intLen; i < t.size(); ++i) text[n++] = t[i];
  while (n > pointAt && text[n - 1] == '0') --n;
  // A value exactly half a unit away from an integer may round back onto it: never leave a bare point or sign.
  if (text[n - 1] == '.') --n;
  if (n == 0 || (n == 1 && text[0] == '-')) {
    text[0] = '0';
    n = 1;
  }
  AppendAscii(out, text, text + n);
}

String FloatToStrDigits(double value, Integer Digits) {
  String out;
  AppendFloatToStrDigits(out, value, Digits);
  return out;
}

namespace {

// One section of a float pattern, measured before any digit is placed.
struct FloatPattern {
  // A view into the format given by the caller, usable only while that text lives.
  StringView text;
  Integer intPlaces = 0;    // '0' and '#' before the decimal point
  Integer intMin = 0;       // digits always written before the point (from the first '0')
  Integer fracPlaces = 0;   // placeholders after the point
  Integer fracMin = 0;      // fraction digits always written (up to the last '0')
  bool thousands = false;
  bool scientific = false;
};

// Takes one section and skips quoted text, so a "0" in quotes is no placeholder. "#,##0.00" gives
// four integer places with one digit required, two required fraction digits and thousands
// grouping.
FloatPattern MeasurePattern(StringView text) {
  FloatPattern p;
  p.text = text;
  bool afterPoint = false, seenZero = false;
  Char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == 'E' || c == 'e') && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
      if (!p.scientific) p.scientific = true;
      // The sign and the zeros of the exponent are passed over here; otherwise they would count as
      // digit places, and "0.00E+00" would seem to have four fraction digits.
      ++i;
      while (i + 1 < text.size() && text[i + 1] == '0') ++i;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.fracPlaces;
        if (c == '0') p.fracMin = p.fracPlaces;
      } else {
        ++p.intPlaces;
        if (c == '0') seenZero = true;
        // From the first "0" on every integer placeholder is required, a "#" included: "0##"
        // writes at least three digits.
        if (seenZero) ++p.intMin;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      p.thousands = true;
    }
  }
  return p;
}

// Returns at least one section, even for an empty format, so the first element may be read without
// a test. A semicolon inside quotes does not split.
std::vector<StringView> SplitSections(StringView format) {
  std::vector<StringView> sections;
  Char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const Char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

// Digits of |value| for the pattern: integer digits without leading zeros, fraction digits, and for the
// scientific form the exponent of the first integer placeholder.
struct PlacedDigits {
  std::string intDigits, fracDigits;
  Integer exponent = 0;
  bool allZero = true;
};

PlacedDigits PlaceDigits(double magnitude, const FloatPattern& p) {
  PlacedDigits d;
  std::string buf(400 + static_cast<size_t>(p.fracPlaces) + static_cast<size_t>(p.intPlaces), '\0');
  if (p.scientific) {
    const Integer intPlaces = std::max<Integer>(p.intPlaces, 1);
    // In scientific form to_chars puts one digit before the point, so the places wanted come to
    // one less after it.
    const Integer precision = intPlaces + p.fracPlaces - 1;
    // The significant digits are cut after the last placeholder with halves going up, as in the fixed form below;
    // 770 digits hold the exact expansion of every double.
    const size_t keep = static_cast<size_t>(precision) + 1;
    std::string mantissa;
    Integer exp10 = 0;
    for (Integer extra : {24, 770}) {
      buf.assign(keep + static_cast<size_t>(extra) + 16, '\0');
      const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific,
                                   precision + extra);
      if (r.ec != std::errc()) return d;
      std::string_view text(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
      const size_t e = text.find('e');
      mantissa.clear();
      for (char c : text.substr(0, e))
        if (c != '.') mantissa.push_back(c);
      // from_chars accepts a minus but no plus, so a plus is stepped over first.
      std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
      // Settled unless the dropped digits read exactly 5 and then zeros; only that case needs the
      // longer expansion.
      if (mantissa[keep] != '5' || mantissa.find_first_not_of('0', keep + 1) != std::string::npos) break;
    }
    const bool up = mantissa[keep] >= '5';
    mantissa.resize(keep);
    if (up) {
      size_t i = keep;
      while (i > 0 && mantissa[i - 1] == '9') mantissa[--i] = '0';
      if (i > 0) {
        ++mantissa[i - 1];
      } else {
        // All digits were nines. 9.996 in "0.00E+0" keeps 999, which turns to 000, then to 100
        // with the exponent raised to 1, written as "1.00E+1".
        mantissa.insert(0, 1, '1');
        mantissa.pop_back();
        ++exp10;
      }
    }
    // Further integer places lower the exponent: 12345 in "00.0E+0" has the digits 123 and
    // exponent 4, which becomes 3 for "12.3E+3". Zero is given exponent 0.
    d.exponent = magnitude == 0 ? 0 : exp10 - (intPlaces - 1);
    d.intDigits = mantissa.substr(0, static_cast<size_t>(intPlaces));
    d.fracDigits = mantissa.substr(static_cast<size_t>(intPlaces));
  } else {
    // Rounded at the last placeholder with halves going up, the way the pattern formatting always rounded (0.125
    // with two decimals gives 0.13, 2.5 with none gives 3). The test needs the exact decimal expansion: 1074
    // fraction digits hold that of every double, so a value stored just below a half (1.365) still goes down.
    // A few more digits settle it unless they read exactly "5000...", which a value just below the half can show
    // after rounding; only then is the full expansion written.
    constexpr Integer kQuickDigits = 24, kExactDigits = 1080;
    // The largest double has 309 integer digits, so 320 leaves room for them and the point.
    std::string exact(static_cast<size_t>(320 + kExactDigits + p.fracPlaces), '\0');
    std::string_view text;
    for (Integer extra : {kQuickDigits, kExactDigits}) {
      const auto r = std::to_chars(exact.data(), exact.data() + exact.size(), magnitude, std::chars_format::fixed,
                                   p.fracPlaces + extra);
      if (r.ec != std::errc()) return d;
      text = std::string_view(exact.data(), static_cast<size_t>(r.ptr - exact.data()));
      const std::string_view tail = text.substr(text.size() - static_cast<size_t>(extra));
      if (tail[0] != '5' || tail.find_first_not_of('0', 1) != std::string_view::npos) break;
    }
    const size_t dot = text.find('.');
    std::string digits(text.substr(0, dot));
    // Integer and fraction digits are joined so that a carry can cross the point: 9.99 with one
    // place keeps 99, rounds to 100 and splits into "10" and "0".
    digits.append(text.substr(dot + 1, static_cast<size_t>(p.fracPlaces)));
    if (text[dot + 1 + static_cast<size_t>(p.fracPlaces)] >= '5') {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0)
        ++digits[i - 1];
      else
        digits.insert(0, 1, '1');
    }
    // Counted from the right, because a carry may have added a digit at the front.
    const size_t intLen = digits.size() - static_cast<size_t>(p.fracPlaces);
    d.intDigits = digits.substr(0, intLen);
    d.fracDigits = digits.substr(intLen);
  }
  size_t lead = 0;
  while (lead < d.intDigits.size() && d.intDigits[lead] == '0') ++lead;
  // Leading zeros go first and are put back up to intMin below, so 0.5 reads ".5" for "#.0" and
  // "0.5" for "0.0".
  d.intDigits.erase(0, lead);
  while (d.fracDigits.size() > static_cast<size_t>(p.fracMin) && d.fracDigits.back() == '0') d.fracDigits.pop_back();
  // Judged on the rounded digits, which lets ApplyPattern drop the minus from a value such as
  // -0.001 in "0.00".
  for (char c : d.intDigits + d.fracDigits)
    if (c != '0') d.allZero = false;
  if (d.intDigits.size() < static_cast<size_t>(p.intMin))
    d.intDigits.insert(0, static_cast<size_t>(p.intMin) - d.intDigits.size(), '0');
  return d;
}

String ApplyPattern(const FloatPattern& p, const PlacedDigits& d, bool negative) {
  String out;
  if (negative && !d.allZero) out.push_back('-');
  const Integer intLen = static_cast<Integer>(d.intDigits.size());
  const auto emitIntDigit = [&](Integer index) {  // index from the left of intDigits
    out.push_back(static_cast<Char>(d.intDigits[static_cast<size_t>(index)]));
    const Integer fromRight = intLen - 1 - index;
    // Groups are parted by a space although the pattern marks them with a comma: 1234567 in
    // "#,##0" gives "1 234 567".
    if (p.thousands && !p.scientific && fromRight > 0 && fromRight % 3 == 0) out.push_back(' ');
  };
  Integer intPlace = 0, fracPlace = 0;
  bool afterPoint = false;
  Char quote = 0;
  const StringView t = p.text;
  for (size_t i = 0; i < t.size(); ++i) {
    const Char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out.push_back(c);
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == 'E' || c == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) {
      // "E+" writes a sign in both directions, "E-" just for negative exponents. The zeros after
      // it set the least width, so exponent 3 in "E+00" gives "E+03".
      const bool alwaysSign = t[i + 1] == '+';
      ++i;
      Integer width = 0;
      while (i + 1 < t.size() && t[i + 1] == '0') {
        ++i;
        ++width;
      }
      out.push_back(c);
      if (d.exponent < 0) out.push_back('-');
      else if (alwaysSign) out.push_back('+');
      String digits;
      AppendInt64(digits, d.exponent < 0 ? -static_cast<Int64>(d.exponent) : d.exponent);
      if (static_cast<Integer>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), u'0');
      out += digits;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (fracPlace < static_cast<Integer>(d.fracDigits.size()))
          out.push_back(static_cast<Char>(d.fracDigits[static_cast<size_t>(fracPlace)]));
        ++fracPlace;
      } else {
        // Placeholders line up from the right; the first one also takes every digit that has no place.
        const Integer fromRight = p.intPlaces - 1 - intPlace;
        // With "000" and the digits 12345 the first placeholder has index 2 and writes 1 and 2
        // before its own 3. With "#,##0" and the digit 7 the first three indexes are negative and
        // write nothing.
        const Integer index = intLen - 1 - fromRight;
        if (intPlace == 0)
          for (Integer k = 0; k < index; ++k) emitIntDigit(k);
        if (index >= 0) emitIntDigit(index);
        ++intPlace;
      }
    } else if (c == '.') {
      // Without fraction digits left the point is dropped too, so 3 in "0.##" gives "3".
      if (!afterPoint && !d.fracDigits.empty()) out.push_back('.');
      afterPoint = true;
    } else if (c != ',') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

String FormatFloatDot(StringView format, double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  // No format means up to 15 significant digits, which hides the binary rounding: 0.1 gives "0.1".
  if (format.empty()) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    String out;
    AppendAscii(out, buf, r.ptr);
    return out;
  }
  const std::vector<StringView> sections = SplitSections(format);
  StringView section = sections[0];
  bool writeMinus = value < 0;
  if (value < 0 && sections.size() > 1 && !sections[1].empty()) {
    section = sections[1];
    // The negative section brings its own marks, so "0;(0)" turns -5 into "(5)". If that section
    // is empty, the first one is used with a minus.
    writeMinus = false;
  } else if (value == 0 && sections.size() > 2 && !sections[2].empty()) {
    section = sections[2];
  }
  const FloatPattern p = MeasurePattern(section);
  // A section of literal text alone is written with no digits and no minus.
  if (p.intPlaces == 0 && p.fracPlaces == 0 && !p.scientific) return ApplyPattern(p, PlacedDigits{}, false);
  return ApplyPattern(p, PlaceDigits(std::fabs(value), p), writeMinus);
}

#if HT_X86
namespace {
// The attribute allows AVX2 instructions in this function alone, so it may be called only after
// CpuHasAVX2 has returned true. The result is the number of elements filled, a multiple of eight;
// the caller fills the rest.
__attribute__((target("avx2"))) Integer FillDWords256(Cardinal value, Cardinal* p, Integer count) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
  Integer k = 0;
  for (; k + 8 <= count; k += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), v);
  return k;
}

Integer FillDWords128(Cardinal value, Cardinal* p, Integer count) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  Integer k = 0;
  for (; k + 4 <= count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), v);
  return k;
}
}  // namespace
#endif

// count is in 32-bit elements, not bytes.
void FillDWords(Cardinal value, void* dest, Integer count) {
  if (count <= 0 || !dest) return;
  auto* p = static_cast<Cardinal*>(dest);
  Integer i = 0;
#if HT_X86
  if (count >= 8) i = CpuHasAVX2() ? FillDWords256(value, p, count) : FillDWords128(value, p, count);
#endif
  // Finishes what the vector loops leave, or does all the work for short runs: of 13 elements the
  // AVX2 fill covers 8 and leaves 5, the SSE2 fill covers 12 and leaves 1.
  for (; i < count; ++i) p[i] = value;
}

}  // namespace ht
