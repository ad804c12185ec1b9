/*
 * Keeps ID and object pairs in one block that realloc grows and memmove shifts, so an item must
 * stay plain data that can be copied byte by byte. Add finds the place in a sorted list, Insert
 * takes it from the caller for an unsorted one, and both end in InsertItem. The sorted flag
 * decides which calls are allowed, because the binary searches rely on the order. Objects are held
 * as bare pointers that only FreeObjects deletes.
 */
#include "base/id_list.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/list.h"

namespace ht {

std::unique_ptr<TIDList> TIDListMeta::Create(Integer) const { RaiseAbstract(); }

HT_DEFINE_CLASS(TIDList)

namespace {
const char* const SListIndexError = "SListIndexError";
const char* const SSortedListError = "SSortedListError";
const char* const SDuplicateString = "SDuplicateString";
const char* const SListCapacityError = "SListCapacityError";
// Keeps the block's size in bytes within a signed 32-bit number: with items of 24 bytes the limit
// is 89478485.
constexpr Integer MaxIDListSize = 0x7FFFFFFF / static_cast<Integer>(sizeof(TIDItem));
}  // namespace

TIDList::TIDList(Integer ACapacity) {
  if (ACapacity != 0) SetCapacity(ACapacity);
}

TIDList::~TIDList() {
  FCount = 0;
  std::free(FList);
}

void TIDList::Error(const char* Msg) const { throw EStringListError(std::string_view(Msg)); }

void TIDList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > MaxIDListSize) Error(SListCapacityError);
  if (NewCapacity == FCapacity) return;
  // Zero is handled apart because realloc with a size of 0 may return null, which would look like
  // a failed allocation.
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    // The result goes to P first: when realloc fails the old block is still valid and FList must
    // keep pointing to it.
    void* P = std::realloc(FList, static_cast<size_t>(NewCapacity) * sizeof(TIDItem));
    if (!P) throw std::bad_alloc();
    FList = static_cast<TIDItem*>(P);
  }
  FCapacity = NewCapacity;
}

void TIDList::Grow() {
  SetCapacity(FCapacity + ListGrowthDelta(FCapacity));
}

void TIDList::InsertItem(Integer Index, Integer ID) {
  if (FCount == FCapacity) Grow();
  // With 5 items and Index 2, items 2 to 4 move to 3 to 5; the ranges overlap, so memcpy would not
  // do.
  if (Index < FCount)
    std::memmove(static_cast<void*>(FList + Index + 1), FList + Index,
                 static_cast<size_t>(FCount - Index) * sizeof(TIDItem));
  FList[Index] = TIDItem{ID, nullptr, 0};
  ++FCount;
}

namespace {
// The first position whose ID, compared as Key, is not below ID; True when the ID there equals it. Signed and
// unsigned comparisons give different orders once an ID has its top bit set, and the list keeps both on purpose.
template <typename Key>
bool FindFirstNotBelow(const TIDItem* List, Integer Count, Key ID, Integer& Index) {
  bool Result = false;
  // Searching 3, 5, 9 for 6: Mid 1 holds 5, so Lo becomes 2; Mid 2 holds 9, so Hi becomes 1 and
  // the loop ends with Index 2 and False, the place to insert 6. An empty list gives Index 0.
  Integer Lo = 0, Hi = Count - 1;
  while (Lo <= Hi) {
    const Integer Mid = Lo + (Hi - Lo) / 2;
    const Key Cur = static_cast<Key>(List[Mid].FID);
    if (Cur < ID) {
      Lo = Mid + 1;
    } else {
      Hi = Mid - 1;
      if (Cur == ID) {
        Result = true;
        Lo = Mid;
      }
    }
  }
  Index = Lo;
  return Result;
}
}  // namespace

bool TIDList::Find(Integer ID, Integer& Index) const { return FindFirstNotBelow<Integer>(FList, FCount, ID, Index); }

bool TIDList::FindCardinal(Cardinal ID, Integer& Index) const {
  return FindFirstNotBelow<Cardinal>(FList, FCount, ID, Index);
}

Integer TIDList::Add(Integer ID) {
  Integer Result;
  if (FCount == 0 || !FSorted) {
    Result = FCount;
  } else if (ID < FList[0].FID) {
    Result = 0;
  } else if (ID > FList[FCount - 1].FID) {
    Result = FCount;
  } else {
    // Find sets Result on a miss too, so it serves as the insert position. Only dupError refuses
    // an equal ID: otherwise adding 5 to 3, 5, 9 finds 1, steps to 2 and inserts there.
    if (Find(ID, Result) && FDuplicates == dupError) Error(SDuplicateString);
    // A new ID goes after its equals.
    while (Result < FCount && FList[Result].FID == ID) ++Result;
  }
  InsertItem(Result, ID);
  return Result;
}

Integer TIDList::AddObject(Integer ID, TObject* APointer) {
  const Integer Result = Add(ID);
  PutObject(Result, APointer);
  return Result;
}

void TIDList::Insert(Integer Index, Integer ID) {
  // A place chosen by the caller could break the order that Find needs.
  if (FSorted) Error(SSortedListError);
  if (Index < 0 || Index > FCount) Error(SListIndexError);
  InsertItem(Index, ID);
}

void TIDList::InsertObject(Integer Index, Integer ID, TObject* AObject) {
  Insert(Index, ID);
  PutObject(Index, AObject);
}

void TIDList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) Error(SListIndexError);
  // Counted down first, so FCount - Index is the number of items behind the gap: deleting index 1
  // of 5 items moves 3.
  --FCount;
  if (Index < FCount)
    std::memmove(static_cast<void*>(FList + Index), FList + Index + 1,
                 static_cast<size_t>(FCount - Index) * sizeof(TIDItem));
}

Integer TIDList::Get(Integer Index) const {
  if (Index < 0 || Index >= FCount) Error(SListIndexError);
  return FList[Index].FID;
}

TObject* TIDList::GetObject(Integer Index) const {
  if (Index < 0 || Index >= FCount) Error(SListIndexError);
  return FList[Index].FObject;
}

void TIDList::Put(Integer Index, Integer ID) {
  if (FSorted) Error(SSortedListError);
  if (Index < 0 || Index >= FCount) Error(SListIndexError);
  FList[Index].FID = ID;
}

void TIDList::PutObject(Integer Index, TObject* APointer) {
  if (Index < 0 || Index >= FCount) Error(SListIndexError);
  FList[Index].FObject = APointer;
}

void TIDList::Exchange(Integer Index1, Integer Index2) {
  // Checked first so that a failure leaves the list unchanged.
  if (FSorted) Error(SSortedListError);
  const Integer ID1 = Get(Index1);
  TObject* Obj1 = GetObject(Index1);
  const Integer ID2 = Get(Index2);
  TObject* Obj2 = GetObject(Index2);
  Put(Index1, ID2);
  PutObject(Index1, Obj2);
  Put(Index2, ID1);
  PutObject(Index2, Obj1);
}

Integer TIDList::IndexOf(Integer ID) const {
  Integer Result;
  return Find(ID, Result) ? Result : -1;
}

Integer TIDList::IndexOfObject(const TObject* AObject) const {
  // Objects have no order, so this is a linear scan; a null AObject finds the first item without
  // an object.
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I].FObject == AObject) return I;
  return -1;
}

void TIDList::QuickSort(Integer L, Integer R) {
  // Recursing into the smaller part keeps the depth logarithmic whatever the input.
  while (L < R) {
    Integer I = L, J = R;
    const Cardinal Pivot = static_cast<Cardinal>(FList[L + (R - L) / 2].FID);
    do {
      while (static_cast<Cardinal>(FList[I].FID) < Pivot) ++I;
      while (static_cast<Cardinal>(FList[J].FID) > Pivot) --J;
      if (I <= J) {
        // The whole item moves, its tag included, so that a descendant's data stays with its ID.
        if (I != J) std::swap(FList[I], FList[J]);
        // Both indexes step on even when the IDs equal the pivot; without that, a run of equal IDs
        // would loop forever.
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J);
      L = I;
    } else {
      if (I < R) QuickSort(I, R);
      R = J;
    }
  }
}

void TIDList::Sort() {
  if (FSorted || FCount < 2) return;
  QuickSort(0, FCount - 1);
}

void TIDList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sort does nothing once FSorted is set, so it has to run before the flag changes.
  if (Value) Sort();
  FSorted = Value;
}

void TIDList::Clear() { FCount = 0; }

void TIDList::FreeObjects() {
  for (Integer I = 0; I < FCount; ++I) delete FList[I].FObject;
}

}  // namespace ht
