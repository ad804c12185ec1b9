#include "base/object_list.h"

#include "platform/rtl/exceptions.h"

namespace ht {

std::unique_ptr<THtObjectList> THtObjectListMeta::Create(bool) const { RaiseAbstract(); }

HT_DEFINE_CLASS(THtObjectList)
HT_DEFINE_CLASS(THtPooledObjectList)

THtPooledObjectList::~THtPooledObjectList() {
  // As Clear, but the list is going: once its items are freed (index order, each slot emptied before its object
  // goes) the array is given back at once, without the base walking the emptied slots again and resizing.
  if (OwnsObjects())
    for (Integer i = 0; i < Count(); ++i)
      if (TObject* item = Get(i)) {
        const_cast<void**>(List())[i] = nullptr;
        delete item;
      }
  ReleaseEmptied();
}

void** THtPooledObjectList::NewItemArray(Integer Capacity) {
  return TPoolAllocator<void*>().allocate(ItemArrayWords(Capacity));
}

void THtPooledObjectList::FreeItemArray(void** Block, Integer Capacity) noexcept {
  TPoolAllocator<void*>().deallocate(Block, ItemArrayWords(Capacity));
}

THtObjectList::THtObjectList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

THtObjectList::~THtObjectList() {
  // An empty list has nothing to free but its array, which the base gives back.
  if (Count() != 0) Clear();
}

void THtObjectList::Notify(void* Ptr, TListNotification Action) {
  if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

void THtObjectList::Clear() {
  if (FOwnsObjects) {
    // Each slot is emptied before its object goes, so a destructor that looks at the list sees no freed object.
    for (Integer I = 0; I < Count(); ++I) {
      TObject* Obj = Get(I);
      if (!Obj) continue;
      const_cast<void**>(List())[I] = nullptr;
      delete Obj;
    }
  }
  TList::Clear();
}

}  // namespace ht
