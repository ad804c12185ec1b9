/*
 * Maps case by code point: ASCII is computed directly, and everything else is looked up in sorted
 * runs from the included table. The string functions decode UTF-16, map each code point and encode
 * it again, while the comparison folds both texts as it walks them and builds no strings.
 */
#include "platform/rtl/case_mapping.h"

#include <algorithm>

#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// Code points from First to Last, Stride apart, that all map by adding Delta.
struct TCaseRun {
  char32_t First, Last;
  int Stride;
  int Delta;
};

#include "platform/rtl/case_mapping.inc"

// The binary search needs runs sorted by First. In a run with First 0x100 and Stride 2, 0x102 is
// mapped but 0x101 is returned unchanged.
template <size_t N>
char32_t MapByRuns(const TCaseRun (&runs)[N], char32_t cp) noexcept {
  // The last run whose first code point is not above cp.
  const TCaseRun* r = std::upper_bound(std::begin(runs), std::end(runs), cp,
                                       [](char32_t c, const TCaseRun& run) { return c < run.First; });
  // No run starts at or below cp, so there is none to step back to.
  if (r == std::begin(runs)) return cp;
  --r;
  if (cp > r->Last || (cp - r->First) % static_cast<char32_t>(r->Stride) != 0) return cp;
  return static_cast<char32_t>(static_cast<int32_t>(cp) + r->Delta);
}

// Reads the code point at s[i] and advances i; a lone surrogate is returned as itself.
char32_t NextCodePoint(StringView s, size_t& i) noexcept {
  const Char c = s[i++];
  if (IsHighSurrogate(c) && i < s.size() && IsLowSurrogate(s[i]))
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
  return c;
}

void Append(String& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<Char>(cp));
  } else {
    // For 0x1F600 the remainder is 0xF600, which gives the pair 0xD83D, 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
  }
}

template <char32_t (*Map)(char32_t) noexcept>
void AppendMapped(String& out, StringView s) {
  out.reserve(out.size() + s.size());
  for (size_t i = 0; i < s.size();) {
    const Char c = s[i];
    if (c < 0x80) {  // the common case needs no table
      ++i;
      // ASCII maps to ASCII, so one code unit is enough.
      out.push_back(Map(c));
      continue;
    }
    Append(out, Map(NextCodePoint(s, i)));
  }
}

template <char32_t (*Map)(char32_t) noexcept>
String MapString(StringView s) {
  String out;
  AppendMapped<Map>(out, s);
  return out;
}

// Lower-casing alone would keep "ς" apart from "σ"; going through their shared capital joins them.
char32_t Fold(char32_t cp) noexcept { return UnicodeLower(UnicodeUpper(cp)); }

}  // namespace

char32_t UnicodeLower(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  return MapByRuns(kLowerRuns, cp);
}

char32_t UnicodeUpper(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  return MapByRuns(kUpperRuns, cp);
}

String AnsiLowerCase(StringView s) { return MapString<UnicodeLower>(s); }
void AppendAnsiLowerCase(String& Dest, StringView s) { AppendMapped<UnicodeLower>(Dest, s); }
String AnsiUpperCase(StringView s) { return MapString<UnicodeUpper>(s); }

Integer AnsiCompareText(StringView a, StringView b) {
  // Each text has its own index, since a pair advances it by two and a single unit by one.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Fold(NextCodePoint(a, i));
    const char32_t cb = Fold(NextCodePoint(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" against "ABC" gives -1.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool AnsiSameText(StringView a, StringView b) { return AnsiCompareText(a, b) == 0; }

}  // namespace ht
