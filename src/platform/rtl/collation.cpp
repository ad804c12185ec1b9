/*
 * Compares texts by handing them to the C library's locale-aware functions. Each text is first
 * turned from UTF-16 into wide code points. Compare then collates two of them directly, while Key
 * builds a transformed string that can be stored and compared plainly. Both use the locale handle
 * taken in the constructor.
 */
#include "platform/rtl/collation.h"

#include <locale.h>
#include <wchar.h>

#include "platform/rtl/unicode.h"

namespace ht {

namespace {

static_assert(sizeof(wchar_t) == 4, "the collation functions take code points as wchar_t");

// UTF-16 to the C library's wide characters.
std::wstring CodePoints(StringView S) {
  std::wstring out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == 0) continue;  // would end the text for the C library
    if (IsHighSurrogate(c) && i + 1 < S.size() && IsLowSurrogate(S[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00)));
      ++i;
    } else if (IsSurrogate(c)) {
      out.push_back(static_cast<wchar_t>(0xFFFD));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

locale_t AsLocale(void* L) { return static_cast<locale_t>(L); }

}  // namespace

TCollator::TCollator(const char* LocaleName) {
  locale_t l = newlocale(LC_COLLATE_MASK, LocaleName ? LocaleName : "", static_cast<locale_t>(0));
  if (!l) l = newlocale(LC_COLLATE_MASK, "C", static_cast<locale_t>(0));
  FLocale = l;
}

TCollator::~TCollator() {
  if (FLocale) freelocale(AsLocale(FLocale));
}

Integer TCollator::Compare(StringView A, StringView B) const {
  const std::wstring a = CodePoints(A), b = CodePoints(B);
  const int r = FLocale ? wcscoll_l(a.c_str(), b.c_str(), AsLocale(FLocale)) : a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::wstring TCollator::Key(StringView S) const {
  const std::wstring s = CodePoints(S);
  if (!FLocale) return s;
  // With a size of 0 this call only measures, and the result leaves out the terminator. Hence n +
  // 1 characters for the second call and the cut back to n, without which the terminator would
  // take part in comparisons.
  const size_t n = wcsxfrm_l(nullptr, s.c_str(), 0, AsLocale(FLocale));
  std::wstring key(n + 1, L'\0');
  wcsxfrm_l(key.data(), s.c_str(), n + 1, AsLocale(FLocale));
  key.resize(n);
  return key;
}

const TCollator& UserCollator() {
  static const TCollator* collator = new TCollator("");  // kept to the end of the process
  return *collator;
}

Integer CompareStrLocale(StringView A, StringView B) { return UserCollator().Compare(A, B); }

}  // namespace ht
