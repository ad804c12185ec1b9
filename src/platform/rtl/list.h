// TList: a growable array of untyped pointers that reports every insertion and removal to an overridable
// notification, so that owning descendants can free what leaves them.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Negative when Item1 sorts before Item2, 0 when equal, positive after.
using TListSortCompare = Integer (*)(void* Item1, void* Item2);

// How much an item array grows when it is full: a quarter above 64 items, 16 above 8, else 4. Every list of the
// foundation grows by this step.
inline Integer ListGrowthDelta(Integer Capacity) { return Capacity > 64 ? Capacity / 4 : (Capacity > 8 ? 16 : 4); }

class TList : public TObject {
  HT_DECLARE_CLASS(TList, TObject)

 public:
  TList() = default;
  ~TList() override;

  Integer Add(void* Item);
  void Insert(Integer Index, void* Item);
  void Delete(Integer Index);
  // Removes the first occurrence of Item; its former index, or -1 when absent.
  Integer Remove(void* Item);
  Integer RemoveItem(void* Item) { return Remove(Item); }
  // Takes Item out without the "deleted" notification (owning lists do not free it); nullptr when absent.
  void* Extract(void* Item);
  Integer IndexOf(void* Item) const;
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  // Removes the nullptr items.
  void Pack();
  // Takes out, in one pass, every item Take picks, with the "extracted" notification (owning lists do not free
  // them); the others keep their order. Take must not change the list.
  template <class F>
  void ExtractWhere(F&& Take) {
    Integer J = 0;
    for (Integer I = 0; I < FCount; ++I) {
      void* Item = FList[I];
      if (Item && Take(Item)) {
        Notify(Item, lnExtracted);
      } else {
        FList[J++] = Item;
      }
    }
    FCount = J;
  }
  // Orders the items by Compare (stable; a comparison that is not a strict order cannot break the list).
  void Sort(TListSortCompare Compare);
  virtual void Clear();

  Integer Count() const { return FCount; }
  // Growing fills with nullptr; shrinking deletes the items past the new count (with notifications).
  void SetCount(Integer NewCount);
  Integer Capacity() const { return FCapacity; }
  // Virtual: a descendant that keeps something of its own in the inline slots clears them before items come back.
  virtual void SetCapacity(Integer NewCapacity);

  void* Get(Integer Index) const;
  void Put(Integer Index, void* Item);
  void* Items(Integer Index) const { return Get(Index); }
  void* operator[](Integer Index) const { return Get(Index); }
  void* First() const;
  void* Last() const;
  // The item array (Count entries in use); valid until the next change of the list.
  void* const* List() const { return FList; }

  // Raises EListError with Msg formatted around Data ("%d" stands for Data).
  [[noreturn]] virtual void Error(const char* Msg, Int64 Data) const;

 protected:
  virtual void Grow();
  virtual void Notify(void* Ptr, TListNotification Action);
  // For descendants that keep their first few items inside the object, where most of their lists stay (a node's
  // children): the list holds its items in Buffer (Slots entries, living as long as the list) whenever its
  // capacity fits there, and on the heap otherwise. Called once, on the empty list, from the constructor.
  void UseInlineStorage(void** Buffer, Byte Slots) noexcept;
  // Where the item array lives: the heap here. A descendant that keeps its arrays elsewhere must have given its
  // array back by the end of its own destructor (Clear does), since the base's destructor no longer reaches the
  // override. Items is what NewItemArray made for Capacity entries.
  virtual void** NewItemArray(Integer Capacity);
  virtual void FreeItemArray(void** Items, Integer Capacity) noexcept;
  // Forgets every item at once, without notifications, and gives the item array back: for a descendant that has
  // already emptied every slot itself (an owning list that freed its items), where Clear would only walk them again.
  void ReleaseEmptied() noexcept;

 private:
  // The slots inside the object, kept as their distance from the object's start (two bytes instead of a pointer:
  // a node's child list is made by the hundred thousand).
  void** InlineBuffer() const noexcept {
    return FInlineOffset ? reinterpret_cast<void**>(reinterpret_cast<char*>(const_cast<TList*>(this)) + FInlineOffset)
                         : nullptr;
  }
  bool ItemsInline() const noexcept { return FInlineOffset && FList == InlineBuffer(); }
  // Gives back the array of its own the list holds, if any (FList is left as it was).
  void FreeOwnArray() noexcept;

  void** FList = nullptr;
  Integer FCount = 0;
  Integer FCapacity = 0;
  uint16_t FInlineOffset = 0;
  Byte FInlineSlots = 0;
};

}  // namespace ht
