#include "platform/rtl/unicode_categories.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ht {

namespace {

constexpr uint32_t CategoryRuns[] = {
#include "platform/rtl/unicode_categories.inc"
};
constexpr uint32_t CategoryMask = 31;

static_assert(ucUnassigned == 29, "the categories keep the order of the generator's list");

static_assert((CategoryRuns[0] >> 5) == 0, "the first run starts at U+0000");
static_assert(std::size(CategoryRuns) > 1, "the table holds the generated runs");

constexpr TUnicodeCategory RunCategory(uint32_t run) { return static_cast<TUnicodeCategory>(run & CategoryMask); }

// The run holding cp: the last run whose first code point is not above cp.
constexpr TUnicodeCategory SearchRuns(char32_t cp) {
  const uint32_t key = (static_cast<uint32_t>(cp) << 5) | CategoryMask;
  const uint32_t* next = std::upper_bound(std::begin(CategoryRuns), std::end(CategoryRuns), key);
  return RunCategory(*(next - 1));
}

constexpr std::array<TUnicodeCategory, 256> MakeLatin1() {
  std::array<TUnicodeCategory, 256> table{};
  for (char32_t cp = 0; cp < 256; ++cp) table[cp] = SearchRuns(cp);
  return table;
}

}  // namespace

namespace detail {

// Built by the compiler from the runs, so the two can never disagree.
constinit const std::array<TUnicodeCategory, 256> Latin1Categories = MakeLatin1();

TUnicodeCategory LookupUnicodeCategory(char32_t cp) {
  if (cp > 0x10FFFF) return ucUnassigned;
  return SearchRuns(cp);
}

}  // namespace detail

}  // namespace ht
