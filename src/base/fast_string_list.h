// TFastStringList: a string list with ordinal comparisons only (ASCII case folding when not case-sensitive), an
// owning mode, and a lookup of a character range that need not be a string of its own.
#pragma once

#include "platform/rtl/string_list.h"

namespace ht {

class TFastStringList : public TStringList {
  HT_DECLARE_CLASS(TFastStringList, TStringList)

 public:
  TFastStringList() = default;
  // Frees the objects first when owning.
  ~TFastStringList() override;

  // Expects a sorted list: the first index whose string is not below s; True when it equals s.
  bool Find(StringView s, Integer& Index) const override;
  // Case-sensitive lookup of Len code units at p. On a hit Index is set and the result is True; on a miss Index is
  // left unchanged. Orders by first code unit, then by the common prefix, then shorter first.
  bool FindPChar(const Char* p, Integer Len, Integer& Index) const;
  // Frees every item's object, then clears the list.
  void FreeListObjects();

  TStringItem* List() { return FList.data(); }
  const TStringItem* List() const { return FList.data(); }

  bool OwnsObjects = false;

 protected:
  Integer CompareStrings(StringView S1, StringView S2) const override;
};

}  // namespace ht
