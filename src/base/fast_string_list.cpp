/*
 * Searches a string list by bisection, which needs the items already sorted by the comparison in
 * use. CompareStrings and Find choose the case rule alike, so order and search agree, while
 * FindPChar needs case-sensitive order. The destructor deletes the attached objects through
 * FreeListObjects when OwnsObjects is set.
 */
#include "base/fast_string_list.h"

#include <algorithm>

#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TFastStringList)

TFastStringList::~TFastStringList() {
  if (OwnsObjects) FreeListObjects();
}

Integer TFastStringList::CompareStrings(StringView S1, StringView S2) const {
  return CaseSensitive() ? CompareStr(S1, S2) : CompareText(S1, S2);
}

bool TFastStringList::Find(StringView s, Integer& Index) const {
  const bool Exact = CaseSensitive();
  Integer Lo = 0, Hi = Count() - 1;
  bool Result = false;
  while (Lo <= Hi) {
    const Integer Mid = Lo + (Hi - Lo) / 2;
    const StringView Item = FList[static_cast<size_t>(Mid)].FString;
    const Integer C = Exact ? CompareStr(Item, s) : CompareText(Item, s);
    if (C < 0) {
      Lo = Mid + 1;
    } else {
      Hi = Mid - 1;
      if (C == 0) {
        Result = true;
        // Hi is already Mid - 1, so this ends the loop with Index at the hit.
        Lo = Mid;
      }
    }
  }
  Index = Lo;
  return Result;
}

bool TFastStringList::FindPChar(const Char* p, Integer Len, Integer& Index) const {
  if (Len < 0) Len = 0;
  const StringView Key(p, static_cast<size_t>(Len));
  Integer Lo = 0, Hi = Count() - 1;
  while (Lo <= Hi) {
    const Integer Mid = Lo + (Hi - Lo) / 2;
    const StringView Item = FList[static_cast<size_t>(Mid)].FString;
    // Code-unit order with the shorter text first on a common prefix: the same as comparing the views.
    const int C = Item.compare(Key);
    if (C == 0) {
      Index = Mid;
      return true;
    }
    if (C < 0)
      Lo = Mid + 1;
    else
      Hi = Mid - 1;
  }
  return false;
}

void TFastStringList::FreeListObjects() {
  for (TStringItem& Item : FList) {
    TObject* Obj = Item.FObject;
    // Cleared before the delete, so code run by the object's destructor finds no dangling pointer
    // in the list.
    Item.FObject = nullptr;
    delete Obj;
  }
  Clear();
}

}  // namespace ht
