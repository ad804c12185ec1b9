#include "platform/rtl/enum_names.h"

namespace ht {

namespace {

using enum_detail::HashStep;
using enum_detail::kHashSeed;
using enum_detail::LowerAscii;

// Compares name with prefix + key-without-hyphens, ignoring ASCII case; len is the key's length.
bool MatchesKey(StringView name, StringView prefix, StringView key, std::size_t len) {
  if (name.size() != len) return false;
  std::size_t i = 0;
  for (Char c : prefix)
    if (LowerAscii(name[i++]) != LowerAscii(c)) return false;
  for (Char c : key) {
    if (c == u'-') continue;
    if (LowerAscii(name[i++]) != LowerAscii(c)) return false;
  }
  return true;
}

}  // namespace

String EnumName(const TEnumInfo* info, Integer ordinal) {
  if (!info) return String();
  return String(info->Name(ordinal));
}

Integer EnumOrdinalByName(const TEnumInfo* info, StringView name, StringView prefix) {
  if (!info) return -1;
  // Hash prefix + name without hyphens in one pass, rejecting keys longer than every name early.
  std::size_t len = prefix.size();
  auto maxLen = static_cast<std::size_t>(info->MaxNameLength);
  if (len > maxLen) return -1;
  uint32_t h = kHashSeed;
  for (Char c : prefix) h = HashStep(h, c);
  for (Char c : name) {
    if (c == u'-') continue;
    if (++len > maxLen) return -1;
    h = HashStep(h, c);
  }
  for (uint32_t slot = h & info->SlotMask;; slot = (slot + 1) & info->SlotMask) {
    uint16_t entry = info->Slots[slot];
    if (entry == 0) return -1;
    Integer ordinal = entry - 1;
    if (info->Hashes[ordinal] == h && MatchesKey(info->Name(ordinal), prefix, name, len)) return ordinal;
  }
}

Integer EnumOrdinalByName(const TEnumInfo* info, StringView name, Integer prefixLength) {
  if (!info) return -1;
  if (prefixLength < 0) prefixLength = 0;
  // When all names share those characters, they are the prefix and the index answers.
  if (prefixLength <= info->CommonPrefix)
    return EnumOrdinalByName(info, name, info->Name(0).substr(0, static_cast<std::size_t>(prefixLength)));
  std::size_t len = 0;
  for (Char c : name)
    if (c != u'-') ++len;
  for (Integer i = 0; i < info->Count; ++i) {
    StringView n = info->Name(i);
    if (n.size() < static_cast<std::size_t>(prefixLength)) continue;
    if (MatchesKey(n.substr(static_cast<std::size_t>(prefixLength)), StringView(), name, len)) return i;
  }
  return -1;
}

bool EnumValueByName(StringView prefix, StringView name, const TEnumInfo* info, Integer& value) {
  value = EnumOrdinalByName(info, name, prefix);
  return value >= 0;
}

}  // namespace ht
