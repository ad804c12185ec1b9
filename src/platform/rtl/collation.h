// Text order by a locale's collation: the user's (from LC_ALL, LC_COLLATE or LANG as the process found them at first
// use) or a named one. The order is held apart from the process-wide C locale, which GTK changes and through which
// numbers never go. A locale that cannot be loaded orders by code point.
#pragma once

#include <string>

#include "platform/rtl/types.h"

namespace ht {

class TCollator {
 public:
  // An empty name: the user's locale from the environment.
  explicit TCollator(const char* LocaleName = "");
  ~TCollator();
  TCollator(const TCollator&) = delete;
  TCollator& operator=(const TCollator&) = delete;

  // <0, 0 or >0 by the locale's collation, case-sensitive (upper and lower case never compare equal unless the
  // locale says so). Both texts are read as code points: a lone surrogate counts as U+FFFD and U+0000 is skipped.
  Integer Compare(StringView A, StringView B) const;
  // A key whose plain order (std::wstring's compare) is Compare's order; made once per text when a text takes part in
  // many comparisons, as in a sort.
  std::wstring Key(StringView S) const;

 private:
  void* FLocale = nullptr;  // a locale_t of the C library
};

// The collator of the user's locale, made on first use and kept for the process.
const TCollator& UserCollator();
// UserCollator().Compare(A, B).
Integer CompareStrLocale(StringView A, StringView B);

}  // namespace ht
