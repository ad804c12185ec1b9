// Enumerations with name tables.
//
//   HT_ENUM(TDisplayStyle, dsNone, dsInline, dsBlock, dsInlineBlock)
//
// at namespace scope defines the unscoped enumeration (values in the order given, from 0; no explicit values) and
// its name table, built at compile time together with a hash index for lookups by name (no start-up work).
//
//   EnumName(dsInlineBlock)                                  -> u"dsInlineBlock"
//   EnumValueByName<TDisplayStyle>(u"inline-block", u"ds")   -> dsInlineBlock as Integer (-1 when unknown)
//   EnumValueByName<TDisplayStyle>(u"inline-block", 2)       -> the same, the prefix being the names' first 2 chars
//   EnumValueByName(u"ds", u"inline-block", EnumTypeInfo<TDisplayStyle>(), value)   -> True, value 3
//
// A lookup removes every "-" from the name, puts the prefix in front and compares with the value names without
// regard to ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/types.h"

namespace ht {

// Run-time type information of one enumeration (what a table of properties stores to look keywords up).
struct TEnumInfo {
  const Char* TypeName;
  const Char* Text;            // the value names, each at NameStart with NameLength characters
  const uint16_t* NameStart;
  const uint8_t* NameLength;
  const uint32_t* Hashes;      // FNV-1a of each name in ASCII lower case
  const uint16_t* Slots;       // open-addressing index: ordinal + 1, 0 for an empty slot
  uint32_t SlotMask;
  Integer Count;
  Integer CommonPrefix;        // number of leading characters all names share (ignoring case)
  Integer MaxNameLength;

  StringView Name(Integer ordinal) const noexcept {
    return (ordinal >= 0 && ordinal < Count) ? StringView(Text + NameStart[ordinal], NameLength[ordinal])
                                             : StringView();
  }
};
using PEnumInfo = const TEnumInfo*;

namespace enum_detail {

constexpr uint32_t kHashSeed = 2166136261u;
constexpr Char LowerAscii(Char c) noexcept { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }
constexpr uint32_t HashStep(uint32_t h, Char c) noexcept { return (h ^ LowerAscii(c)) * 16777619u; }
constexpr bool IsNameChar(Char c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Reached only in constant evaluation for a malformed value list, which makes the compilation fail there.
inline void EnumListError(const char*) {}

template <std::size_t L>
constexpr int CountNames(const char16_t (&s)[L]) {
  int n = 0;
  bool inName = false;
  for (std::size_t i = 0; i + 1 < L; ++i) {
    if (IsNameChar(s[i])) {
      if (!inName) ++n;
      inName = true;
    } else {
      inName = false;
    }
  }
  return n;
}

constexpr std::size_t SlotCountFor(int n) {
  std::size_t s = 4;
  while (s < static_cast<std::size_t>(n) * 2) s <<= 1;
  return s;
}

template <int N, std::size_t S, std::size_t LT, std::size_t LV>
struct TEnumData {
  Char TypeName[LT] = {};
  Char Text[LV] = {};
  uint16_t NameStart[N] = {};
  uint8_t NameLength[N] = {};
  uint32_t Hashes[N] = {};
  uint16_t Slots[S] = {};
  Integer CommonPrefix = 0;
  Integer MaxNameLength = 0;

  constexpr TEnumInfo Info() const noexcept {
    return TEnumInfo{TypeName, Text, NameStart, NameLength, Hashes, Slots, static_cast<uint32_t>(S - 1),
                     N, CommonPrefix, MaxNameLength};
  }
};

template <int N, std::size_t LT, std::size_t LV>
constexpr auto MakeEnumData(const char16_t (&typeName)[LT], const char16_t (&values)[LV]) {
  static_assert(N > 0 && N < 65535, "an enumeration has 1 to 65534 values");
  constexpr std::size_t S = SlotCountFor(N);
  TEnumData<N, S, LT, LV> d;
  for (std::size_t i = 0; i < LT; ++i) d.TypeName[i] = typeName[i];
  for (std::size_t i = 0; i < LV; ++i) d.Text[i] = values[i];
  // Split "a, b, c" into names; anything but names, blanks and commas (say "= 5") is refused.
  int n = 0;
  std::size_t i = 0;
  while (i + 1 < LV) {
    Char c = values[i];
    if (c == u' ' || c == u',') {
      ++i;
      continue;
    }
    if (!IsNameChar(c)) EnumListError("HT_ENUM takes plain value names");
    std::size_t start = i;
    uint32_t h = kHashSeed;
    while (i + 1 < LV && IsNameChar(values[i])) h = HashStep(h, values[i++]);
    std::size_t len = i - start;
    if (len > 255 || start > 65535) EnumListError("HT_ENUM value name too long");
    d.NameStart[n] = static_cast<uint16_t>(start);
    d.NameLength[n] = static_cast<uint8_t>(len);
    d.Hashes[n] = h;
    if (static_cast<Integer>(len) > d.MaxNameLength) d.MaxNameLength = static_cast<Integer>(len);
    std::size_t slot = h & (S - 1);
    while (d.Slots[slot] != 0) slot = (slot + 1) & (S - 1);
    d.Slots[slot] = static_cast<uint16_t>(n + 1);
    ++n;
  }
  if (n != N) EnumListError("HT_ENUM value count");
  // The prefix shared by all names lets a lookup by prefix length use the index.
  Integer common = d.NameLength[0];
  for (int k = 1; k < N; ++k) {
    Integer j = 0;
    while (j < common && j < d.NameLength[k] &&
           LowerAscii(d.Text[d.NameStart[k] + j]) == LowerAscii(d.Text[d.NameStart[0] + j]))
      ++j;
    common = j;
  }
  d.CommonPrefix = common;
  return d;
}

}  // namespace enum_detail

// Defines enumeration Name with the values given and its name table, at namespace scope.
#define HT_ENUM(Name, ...)                                                                                    \
  enum Name { __VA_ARGS__ };                                                                                  \
  inline constexpr auto HtEnumData_##Name =                                                                   \
      ::ht::enum_detail::MakeEnumData<::ht::enum_detail::CountNames(u"" #__VA_ARGS__)>(u"" #Name,           \
                                                                                       u"" #__VA_ARGS__);    \
  inline constexpr ::ht::TEnumInfo HtEnumInfo_##Name = HtEnumData_##Name.Info();                              \
  constexpr const ::ht::TEnumInfo* HtEnumTypeInfo(Name) noexcept { return &HtEnumInfo_##Name; }

template <class T>
constexpr const TEnumInfo* EnumTypeInfo() noexcept {
  return HtEnumTypeInfo(T{});
}
template <class T>
constexpr Integer EnumCount() noexcept {
  return EnumTypeInfo<T>()->Count;
}

// The value's name; empty for an ordinal out of range.
String EnumName(const TEnumInfo* info, Integer ordinal);
template <class T>
String EnumName(T value) {
  return EnumName(HtEnumTypeInfo(value), static_cast<Integer>(value));
}
template <class T>
StringView EnumNameView(T value) noexcept {
  return HtEnumTypeInfo(value)->Name(static_cast<Integer>(value));
}

// The ordinal whose name equals prefix + name without hyphens (ASCII case ignored), or -1.
Integer EnumOrdinalByName(const TEnumInfo* info, StringView name, StringView prefix);
// Likewise with the prefix being the first prefixLength characters of the value names.
Integer EnumOrdinalByName(const TEnumInfo* info, StringView name, Integer prefixLength);

// The classic form: the ordinal goes to value (-1 when unknown, or for a null info); True when found.
bool EnumValueByName(StringView prefix, StringView name, const TEnumInfo* info, Integer& value);

template <class T>
Integer EnumValueByName(StringView name, StringView prefix) {
  return EnumOrdinalByName(EnumTypeInfo<T>(), name, prefix);
}
template <class T>
Integer EnumValueByName(StringView name, Integer prefixLength) {
  return EnumOrdinalByName(EnumTypeInfo<T>(), name, prefixLength);
}
// Typed form: True and value set when found; value unchanged otherwise.
template <class T>
bool EnumValueByName(StringView prefix, StringView name, T& value) {
  Integer v = EnumOrdinalByName(EnumTypeInfo<T>(), name, prefix);
  if (v < 0) return false;
  value = static_cast<T>(v);
  return true;
}

}  // namespace ht
