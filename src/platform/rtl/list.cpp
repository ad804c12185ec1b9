/*
 * Keeps untyped pointers in an array that lives in one of three places: nowhere, in slots inside
 * the object, or in a block of its own. Items come in through Add and Insert, which call Grow when
 * the list is full; Grow picks the next size and SetCapacity alone moves the items between places.
 * Delete, Insert, Add and Put finish their change before they call Notify, so an override sees the
 * list in its new state.
 */
#include "platform/rtl/list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(TList)

namespace {
// 134217727 entries; adding a quarter to a capacity within this limit still fits an Integer, so
// Grow cannot overflow before SetCapacity refuses the result.
constexpr Integer MaxListSize = 0x7FFFFFFF / 16;
const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SListCapacityError = "List capacity out of bounds (%d)";
const char* const SListCountError = "List count out of bounds (%d)";
}  // namespace

TList::~TList() {
  // Descendants clear themselves in their own destructors; here only the array goes (to the heap: a descendant's
  // override is no longer reached here).
  FreeOwnArray();
}

// For capacity 20 the block has 21 words: 20 goes in the first, and the returned pointer is to the
// second.
void** TList::NewOwnArray(Integer Capacity) {
  void** Block = NewItemArray(Capacity);
  if (!Block) throw std::bad_alloc();
  reinterpret_cast<intptr_t*>(Block)[0] = Capacity;
  return Block + 1;
}

// The capacity is read from the block before it is freed. FList dangles afterwards, so a caller
// that goes on using the list must set it anew.
void TList::FreeOwnArray() noexcept {
  if (FList && !ItemsInline()) FreeItemArray(FList - 1, ArrayCapacity(FList));
}

void TList::ReleaseEmptied() noexcept {
  FreeOwnArray();
  FList = InlineBuffer();
  FCount = 0;
  FShortCapacity = 0;
}

void TList::Error(const char* Msg, Int64 Data) const {
  std::string Text(Msg);
  const size_t At = Text.find("%d");
  if (At != std::string::npos) Text.replace(At, 2, std::to_string(Data));
  throw EListError(std::string_view(Text));
}

// From empty the capacities run 4, 8, 12, 28, 44, 60, 76, 95.
void TList::Grow() {
  const Integer Current = Capacity();
  SetCapacity(Current + ListGrowthDelta(Current));
}

void TList::Notify(void*, TListNotification) {}

void** TList::NewItemArray(Integer Capacity) {
  void* P = std::malloc(ItemArrayWords(Capacity) * sizeof(void*));
  if (!P) throw std::bad_alloc();
  return static_cast<void**>(P);
}

void TList::FreeItemArray(void** Block, Integer) noexcept { std::free(Block); }

void TList::SetCapacity(Integer NewCapacity) {
  // FCount is never negative, so the first test also refuses negative capacities.
  if (NewCapacity < FCount || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == Capacity()) return;
  // With four inline slots, the first Add raises the capacity from 0 to 4 without allocating; the
  // fifth asks for 8 and moves the items to an array.
  if (FInlineOffset && NewCapacity <= FInlineSlots) {
    // Small enough for the object's own slots: no array of its own.
    if (!ItemsInline()) {
      if (FCount) std::memcpy(InlineBuffer(), FList, static_cast<size_t>(FCount) * sizeof(void*));
      FreeOwnArray();
      FList = InlineBuffer();
    }
  } else if (NewCapacity == 0) {
    FreeOwnArray();
    FList = nullptr;
  } else {
    // The one step that can fail comes first: a list whose array cannot be had stays exactly as it was.
    void** P = NewOwnArray(NewCapacity);
    if (FCount) std::memcpy(P, FList, static_cast<size_t>(FCount) * sizeof(void*));
    if (ItemsInline()) {
      for (Integer I = 0; I < FInlineSlots; ++I) FList[I] = nullptr;  // the slots hold no stale items
    } else {
      FreeOwnArray();
    }
    FList = P;
  }
  // A capacity of 300 is stored as 255, which sends Capacity to the word in front of the entries.
  SetShortCapacity(NewCapacity);
}

void TList::SetCount(Integer NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) Error(SListCountError, NewCount);
  if (NewCount > Capacity()) SetCapacity(NewCount);
  if (NewCount > FCount) {
    // Slots past the count may still hold pointers left by Delete or Pack.
    std::memset(FList + FCount, 0, static_cast<size_t>(NewCount - FCount) * sizeof(void*));
    FCount = NewCount;
  } else {
    // Empty slots at the end go without a Delete each: there is nothing to move and nothing to announce (an owning
    // list empties every slot before it frees the item, so clearing it is this loop).
    while (FCount > NewCount && !FList[FCount - 1]) --FCount;
    // Going from the end, no Delete has items to move.
    for (Integer I = FCount - 1; I >= NewCount; --I) Delete(I);
  }
}

Integer TList::Add(void* Item) {
  const Integer Result = FCount;
  if (Full()) Grow();
  FList[Result] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
  return Result;
}

void TList::Insert(Integer Index, void* Item) {
  if (Index < 0 || Index > FCount) Error(SListIndexError, Index);
  if (Full()) Grow();
  if (Index < FCount)
    std::memmove(FList + Index + 1, FList + Index, static_cast<size_t>(FCount - Index) * sizeof(void*));
  FList[Index] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
  void* Temp = FList[Index];
  // With the count lowered first, FCount - Index is the number of items behind the gap: deleting
  // index 1 of 5 moves 3.
  --FCount;
  if (Index < FCount)
    std::memmove(FList + Index, FList + Index + 1, static_cast<size_t>(FCount - Index) * sizeof(void*));
  if (Temp) Notify(Temp, lnDeleted);
}

Integer TList::Remove(void* Item) {
  const Integer Result = IndexOf(Item);
  if (Result >= 0) Delete(Result);
  return Result;
}

void* TList::Extract(void* Item) {
  const Integer I = IndexOf(Item);
  if (I < 0) return nullptr;
  void* Result = FList[I];
  FList[I] = nullptr;  // so that Delete reports nothing
  Delete(I);
  Notify(Result, lnExtracted);
  return Result;
}

// Compares pointers only, from the front; nullptr finds the first empty slot.
Integer TList::IndexOf(void* Item) const {
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I] == Item) return I;
  return -1;
}

void TList::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= FCount) Error(SListIndexError, Index1);
  if (Index2 < 0 || Index2 >= FCount) Error(SListIndexError, Index2);
  std::swap(FList[Index1], FList[Index2]);
}

// NewIndex is the item's final position: Move(0, 2) turns A B C D into B C A D.
void TList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= FCount) Error(SListIndexError, NewIndex);
  if (CurIndex < 0 || CurIndex >= FCount) Error(SListIndexError, CurIndex);
  void* Item = FList[CurIndex];
  if (CurIndex < NewIndex)
    std::memmove(FList + CurIndex, FList + CurIndex + 1, static_cast<size_t>(NewIndex - CurIndex) * sizeof(void*));
  else
    std::memmove(FList + NewIndex + 1, FList + NewIndex, static_cast<size_t>(CurIndex - NewIndex) * sizeof(void*));
  FList[NewIndex] = Item;
}

// J never passes I, so packing in place overwrites no unread item. The capacity stays.
void TList::Pack() {
  Integer J = 0;
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I]) FList[J++] = FList[I];
  FCount = J;
}

void TList::Sort(TListSortCompare Compare) {
  if (FCount < 2 || !Compare) return;
  std::stable_sort(FList, FList + FCount, [Compare](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Clear() {
  // The count must fall first, since SetCapacity refuses a capacity below it.
  SetCount(0);
  SetCapacity(0);
}

void TList::IndexError(Integer Index) const { Error(SListIndexError, Index); }

void TList::Put(Integer Index, void* Item) {
  if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
  void* Temp = FList[Index];
  // Putting the same pointer back must not announce a deletion, or an owning list would free an
  // item it still holds.
  if (Item == Temp) return;
  FList[Index] = Item;
  if (Temp) Notify(Temp, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

void* TList::First() const { return Get(0); }
// On an empty list the index is -1, which Get's unsigned comparison turns into an index error.
void* TList::Last() const { return Get(FCount - 1); }

}  // namespace ht
