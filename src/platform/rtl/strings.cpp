/*
 * Implements the string helpers on top of the standard string types. Callers pass 1-based
 * positions, which are range-checked first and only then turned into 0-based offsets, so the
 * unsigned arithmetic cannot wrap. The parsers gather digits in 64 bits and give up as soon as the
 * value leaves the 32-bit range. The unit searches share one loop, FindFirst, and differ only in
 * the test they hand to it, once for a single unit and once for a vector of eight.
 */
#include "platform/rtl/strings.h"

#include <algorithm>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {
template <typename S, typename V>
S CopyImpl(V s, Integer index, Integer count) {
  if (index < 1) index = 1;
  const auto len = static_cast<Int64>(s.size());
  if (index > len || count <= 0) return S();
  const Int64 start = index - 1;
  // Limiting count by what remains avoids adding index and count, which could overflow. Copy of
  // abcdef from 5 with count 10 has start 4 and 2 units left, giving ef.
  const Int64 n = std::min<Int64>(count, len - start);
  return S(s.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}
}  // namespace

String Copy(StringView s, Integer index, Integer count) { return CopyImpl<String>(s, index, count); }
std::string Copy(std::string_view s, Integer index, Integer count) { return CopyImpl<std::string>(s, index, count); }

Integer Pos(StringView sub, StringView s) { return PosEx(sub, s, 1); }
Integer Pos(Char c, StringView s) { return PosEx(c, s, 1); }

Integer PosEx(StringView sub, StringView s, Integer offset) {
  // Checked before the subtraction below, so the offset stays valid; an empty s also ends here,
  // since offset 1 is past its end.
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  // The result counts from the start of s, not from offset: b in abcb from offset 3 is found at 4.
  const auto p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == StringView::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer PosEx(Char c, StringView s, Integer offset) {
  if (offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  const auto p = s.find(c, static_cast<size_t>(offset - 1));
  return p == StringView::npos ? 0 : static_cast<Integer>(p + 1);
}

void Delete(String& s, Integer index, Integer count) {
  if (index < 1 || static_cast<size_t>(index) > s.size() || count <= 0) return;
  // erase stops at the end of the string by itself, so a large count needs no clamping.
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(StringView sub, String& s, Integer index) {
  if (index < 1) index = 1;
  // One past the last unit is the furthest position, so any larger index appends.
  if (static_cast<size_t>(index) > s.size() + 1) index = static_cast<Integer>(s.size() + 1);
  s.insert(static_cast<size_t>(index - 1), sub);
}

String LowerCase(StringView s) {
  String r(s);
  for (auto& c : r) c = AsciiLower(c);
  return r;
}

String UpperCase(StringView s) {
  String r(s);
  for (auto& c : r) c = AsciiUpper(c);
  return r;
}

Integer CompareStr(StringView a, StringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<Integer>(a[i]) - static_cast<Integer>(b[i]);
  // When one string is a prefix of the other, the shorter sorts first: ab against abc gives -1.
  return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

Integer CompareText(StringView a, StringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding goes to upper case, which matters for the characters between Z and a: an underscore
    // sorts after every letter here, but before the lower-case ones in CompareStr.
    const Char x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
    if (x != y) return static_cast<Integer>(x) - static_cast<Integer>(y);
  }
  return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

// ASCII folding keeps the length, so different lengths settle the answer without comparing units.
bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool SameStr(StringView a, StringView b) { return a == b; }

String TrimLeft(StringView s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= ' ') ++i;
  return String(s.substr(i));
}

String TrimRight(StringView s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] <= ' ') --n;
  return String(s.substr(0, n));
}

String Trim(StringView s) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] <= ' ') ++i;
  while (n > i && s[n - 1] <= ' ') --n;
  return String(s.substr(i, n - i));
}

String IntToStr(Int64 v) {
  // Large enough for the longest value, 19 digits and a minus sign; to_chars writes no terminator,
  // so the end comes from r.ptr.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return String(buf, r.ptr);
}

String IntToHex(UInt64 v, Integer digits) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  String s;
  // Pads with zeros but does not cut: 255 with 4 digits gives 00FF, with 1 digit FF.
  for (Integer k = static_cast<Integer>(r.ptr - buf); k < digits; ++k) s.push_back(u'0');
  for (char* p = buf; p != r.ptr; ++p) s.push_back(AsciiUpper(static_cast<Char>(*p)));
  return s;
}

bool TryStrToIntStrict(StringView s, Integer& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i == s.size()) return false;
  Int64 v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i] - u'0');
    // Stopping here keeps the next multiplication by ten far inside 64 bits, however long the
    // input. The limit is 2147483648 because that magnitude is valid with a minus sign; the range
    // check below rejects it without one.
    if (v > (Int64(1) << 31)) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt(StringView s, Integer& value) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing left after the sign or prefix, as in an empty string, a lone minus or a bare 0x, is a
  // failure.
  if (i >= n) return false;
  Int64 v = 0;
  for (; i < n; ++i) {
    const Char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Hexadecimal may use all 32 bits, decimal only the magnitude of the lowest Integer.
    if (v > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
  }
  if (neg) v = -v;
  if (base == 10 && v > INT32_MAX) return false;
  // Going through uint32_t keeps the bit pattern, so $FFFFFFFF becomes -1. On failure value is
  // left as it was.
  value = static_cast<Integer>(static_cast<uint32_t>(v));
  return true;
}

Integer StrToIntDef(StringView s, Integer def) {
  Integer v;
  // v has no value until parsing succeeds, so it is read only in that case.
  return TryStrToInt(s, v) ? v : def;
}

Integer StrToInt(StringView s) {
  Integer v;
  if (!TryStrToInt(s, v)) throw EConvertError(u"'" + String(s) + u"' is not a valid integer value");
  return v;
}

// Widens byte by byte without decoding, so it suits ASCII input only.
String AsciiToString(std::string_view s) { return String(s.begin(), s.end()); }

namespace {

// The first unit in [p, end) that Match accepts; Vector answers the same for eight units at once (a bit mask of
// the units' bytes, as _mm_movemask_epi8 gives it).
template <class TMatch, class TVector>
const Char* FindFirst(const Char* p, const Char* end, TMatch Match, [[maybe_unused]] TVector Vector) noexcept {
#if defined(__SSE2__)
  // Only whole groups of eight are loaded, so nothing at or past end is read; the loop below
  // handles the rest. The load needs no alignment of p.
  for (; end - p >= 8; p += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Each unit owns two mask bits, so the lowest set bit is halved. A match at unit 3 sets bits 6
    // and 7, and 6 / 2 is 3. The mask is tested first because __builtin_ctz is undefined for zero.
    if (const int mask = Vector(v)) return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
  }
#endif
  for (; p < end; ++p)
    if (Match(*p)) return p;
  return end;
}

}  // namespace

const Char* FindUnit(const Char* p, const Char* end, Char c) noexcept {
#if defined(__SSE2__)
  const __m128i cv = _mm_set1_epi16(static_cast<short>(c));
  // A matching unit becomes all ones in both bytes, the form FindFirst expects. This test and the
  // scalar one must accept the same units, or the result would depend on where in the range a unit
  // lies.
  auto vector = [cv](__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, cv)); };
#else
  // Just fills the parameter: without SSE2 the vector loop is not compiled and FindFirst does not
  // use it.
  auto vector = nullptr;
#endif
  return FindFirst(p, end, [c](Char u) { return u == c; }, vector);
}

const Char* FindEitherUnit(const Char* p, const Char* end, Char a, Char b) noexcept {
#if defined(__SSE2__)
  const __m128i av = _mm_set1_epi16(static_cast<short>(a)), bv = _mm_set1_epi16(static_cast<short>(b));
  auto vector = [av, bv](__m128i v) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, av), _mm_cmpeq_epi16(v, bv)));
  };
#else
  auto vector = nullptr;
#endif
  return FindFirst(p, end, [a, b](Char u) { return u == a || u == b; }, vector);
}

const Char* FindAnyUnit(const Char* p, const Char* end, Char a, Char b, Char c) noexcept {
#if defined(__SSE2__)
  const __m128i av = _mm_set1_epi16(static_cast<short>(a)), bv = _mm_set1_epi16(static_cast<short>(b)),
                cv = _mm_set1_epi16(static_cast<short>(c));
  auto vector = [av, bv, cv](__m128i v) {
    return _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, av), _mm_cmpeq_epi16(v, bv)), _mm_cmpeq_epi16(v, cv)));
  };
#else
  auto vector = nullptr;
#endif
  return FindFirst(p, end, [a, b, c](Char u) { return u == a || u == b || u == c; }, vector);
}

}  // namespace ht
