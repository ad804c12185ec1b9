// TList: a growable array of untyped pointers that reports every insertion and removal to an overridable
// notification, so that owning descendants can free what leaves them.
#pragma once

#include <cstddef>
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
  Integer Capacity() const noexcept {
    return FShortCapacity != kLongCapacity ? FShortCapacity : ArrayCapacity(FList);
  }
  // Virtual: a descendant that keeps something of its own in the inline slots clears them before items come back.
  virtual void SetCapacity(Integer NewCapacity);

  // Inline: the layout passes read lists by index in their innermost loops, where a call per item showed up.
  void* Get(Integer Index) const {
    if (static_cast<Cardinal>(Index) >= static_cast<Cardinal>(FCount)) [[unlikely]]
      IndexError(Index);
    return FList[Index];
  }
  void Put(Integer Index, void* Item);
  void* Items(Integer Index) const { return Get(Index); }
  void* operator[](Integer Index) const { return Get(Index); }
  void* First() const;
  void* Last() const;
  // The item array (Count entries in use); valid until the next change of the list.
  void* const* List() const { return FList; }

  // Raises EListError with Msg formatted around Data ("%d" stands for Data).
  [[noreturn]] virtual void Error(const char* Msg, Int64 Data) const;
  // Error with the message of an index out of bounds (kept out of line, off the path of Get).
  [[noreturn]] void IndexError(Integer Index) const;

 protected:
  virtual void Grow();
  virtual void Notify(void* Ptr, TListNotification Action);
  // For descendants that keep their first few items inside the object, where most of their lists stay (a node's
  // children): the list holds its items in Buffer (Slots entries, living as long as the list) whenever its
  // capacity fits there, and in an array of its own otherwise. Called once, on the empty list, from the constructor;
  // Buffer must lie within the object's first 255 words (farther slots are not used). While the items are in an
  // array, the slots hold nullptr (a descendant may keep something of its own there meanwhile).
  // (Inline: a constructor's call then folds to three stores.)
  void UseInlineStorage(void** Buffer, Byte Slots) noexcept {
    const ptrdiff_t Offset = reinterpret_cast<char*>(Buffer) - reinterpret_cast<char*>(this);
    // Only slots inside the object itself can be found again from it, and their distance must fit the byte.
    if (Offset <= 0 || Offset % sizeof(void*) != 0 || Offset / sizeof(void*) > 0xFF) return;
    FInlineOffset = static_cast<Byte>(Offset / sizeof(void*));
    // A capacity of kLongCapacity would send Capacity to an array header the slots do not have.
    FInlineSlots = Slots < kLongCapacity ? Slots : kLongCapacity - 1;
    if (!FList) FList = Buffer;
  }
  // An item array of its own is one block of ItemArrayWords(Capacity) words: the capacity in the first, the
  // entries after it (the list object keeps no capacity field of its own).
  static constexpr size_t ItemArrayWords(Integer Capacity) noexcept { return static_cast<size_t>(Capacity) + 1; }
  // Where the item arrays live: the heap here. NewItemArray gives a block of ItemArrayWords(Capacity) words or
  // raises; FreeItemArray takes back such a Block with the same Capacity. A descendant that keeps its arrays
  // elsewhere must have given its array back by the end of its own destructor (Clear does), since the base's
  // destructor no longer reaches the override.
  virtual void** NewItemArray(Integer Capacity);
  virtual void FreeItemArray(void** Block, Integer Capacity) noexcept;
  // Forgets every item at once, without notifications, and gives the item array back: for a descendant that has
  // already emptied every slot itself (an owning list that freed its items), where Clear would only walk them again.
  void ReleaseEmptied() noexcept;

 private:
  // The slots inside the object, found from FInlineOffset.
  void** InlineBuffer() const noexcept {
    return FInlineOffset ? reinterpret_cast<void**>(const_cast<TList*>(this)) + FInlineOffset : nullptr;
  }
  bool ItemsInline() const noexcept { return FInlineOffset && FList == InlineBuffer(); }
  // The capacity an array of its own keeps in the word in front of its entries.
  static Integer ArrayCapacity(void* const* Items) noexcept {
    return static_cast<Integer>(reinterpret_cast<const intptr_t*>(Items)[-1]);
  }
  // A new array of its own for Capacity entries, its capacity written in front; the list is not touched.
  void** NewOwnArray(Integer Capacity);
  // Gives back the array of its own the list holds, if any (FList is left as it was).
  void FreeOwnArray() noexcept;
  // Below the short capacity (nearly every call of Add) one compare decides; at or above it the list is full unless
  // the capacity is a long one, read from the array.
  bool Full() const noexcept {
    const Byte Short = FShortCapacity;
    return FCount >= Short && (Short != kLongCapacity || FCount == ArrayCapacity(FList));
  }
  void SetShortCapacity(Integer Capacity) noexcept {
    FShortCapacity = Capacity < kLongCapacity ? static_cast<Byte>(Capacity) : kLongCapacity;
  }

  // FShortCapacity at this value: the capacity is that of the array, in the word in front of its entries.
  static constexpr Byte kLongCapacity = 255;

  void** FList = nullptr;  // nullptr, the inline slots, or the entries of an array of its own
  Integer FCount = 0;
  // The inline slots' distance from the object's start, in words (a byte instead of a pointer: a node's child list
  // is made by the hundred thousand); 0 for none.
  Byte FInlineOffset = 0;
  Byte FInlineSlots = 0;
  // The capacity while it is below kLongCapacity (most lists, and always the inline slots, whose capacity is 0 until
  // one is asked for): Add compares the count with a byte of the object. The three small fields fill the word after
  // FCount but its last byte, where a descendant's flag fits: TList is three words.
  Byte FShortCapacity = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(TList) == 24, "a list's own fields fill three words, but a byte");

}  // namespace ht
