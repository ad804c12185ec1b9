#include "layout/list_numbers.h"

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "layout/element.h"
#include "layout/incremental_passes.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

Integer Clamped(Int64 V) { return static_cast<Integer>(std::clamp<Int64>(V, INT32_MIN, INT32_MAX)); }

// An attribute read as a whole number (blanks around it allowed); False when it is none or out of range.
Boolean AttributeNumber(const THtNode* Node, StringView Name, Integer& Value) {
  const String& text = Node->GetAttribute(Name);
  return !text.empty() && TryStrToInt(Trim(text), Value);
}

Integer ListStart(const THtNode* List, Integer Items, Boolean Reversed) {
  Integer start = 0;
  if (AttributeNumber(List, u"start", start)) return start;
  return Reversed ? Items : 1;
}

// The values of the "li" children of List in order: one walk over its children.
std::vector<Integer> ItemValues(const TElement* List) {
  std::vector<const THtNode*> items;
  for (Integer i = 0; i < List->Count(); ++i)
    if (const THtNode* n = List->GetNode(i); n && n->Tag() == u"li") items.push_back(n);
  const Boolean reversed = List->HasAttribute(u"reversed");
  const Int64 step = reversed ? -1 : 1;
  Int64 value = Int64{ListStart(List, static_cast<Integer>(items.size()), reversed)} - step;
  std::vector<Integer> values;
  values.reserve(items.size());
  for (const THtNode* item : items) {
    Integer own = 0;
    value = AttributeNumber(item, u"value", own) ? own : value + step;
    values.push_back(Clamped(value));
  }
  return values;
}

}  // namespace

Integer ListItemNumber(TElement* Item) {
  if (!Item) return 1;
  TElement* list = Item->Parent();
  if (!list) return 1;
  const Integer index = Item->TagIndex();
  if (Item->Tag() != u"li") {
    Integer start = 1;
    if (!AttributeNumber(list, u"start", start)) start = 1;
    return Clamped(Int64{index} + start);
  }
  THtDocument* doc = Item->Document;
  if (!doc) {
    const std::vector<Integer> values = ItemValues(list);
    return static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)] : 1;
  }
  // The numbers of every list are made again once the tree or any attribute has changed since they were made.
  TIncrementalPasses& p = doc->Passes();
  if (p.ListNumbersPositions != p.PositionsVersion || p.ListNumbersAttributes != p.AttributesVersion) {
    p.ListNumbers.clear();
    p.ListNumbersPositions = p.PositionsVersion;
    p.ListNumbersAttributes = p.AttributesVersion;
  }
  auto [it, made] = p.ListNumbers.try_emplace(list);
  if (made) it->second = ItemValues(list);
  const std::vector<Integer>& values = it->second;
  return static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)] : 1;
}

}  // namespace ht
