// THtObjectList: a list of objects that can own its items. An owning list frees an item when it is deleted,
// replaced or cleared; Extract hands an item back without freeing it.
#pragma once

#include <memory>
#include <type_traits>

#include "base/small_blocks.h"
#include "platform/rtl/list.h"

namespace ht {

class THtObjectList;

// Class references of object lists carry the owning-flag constructor, so that a reference can create any descendant.
class THtObjectListMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  // Raises EAbstractError for a class without the (bool) constructor.
  virtual std::unique_ptr<THtObjectList> Create(bool AOwnsObjects) const;
};

template <class T>
class THtObjectListMetaImpl : public TClassMetaImpl<T, THtObjectListMeta> {
 public:
  using TClassMetaImpl<T, THtObjectListMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtObjectListMeta>::Create;
  std::unique_ptr<THtObjectList> Create(bool AOwnsObjects) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, bool>)
      return Construct<T>(AOwnsObjects);
    else
      this->RaiseAbstract();
  }
};

class THtObjectList : public TList {
  HT_DECLARE_CLASS_META(THtObjectList, TList, THtObjectListMeta, THtObjectListMetaImpl)

 public:
  explicit THtObjectList(bool AOwnsObjects);
  // Frees the items when owning.
  ~THtObjectList() override;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  // Owning: frees the items in index order from 0, then empties the list.
  void Clear() override;

  Integer Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(Integer Index, TObject* AObject) { TList::Insert(Index, AObject); }
  Integer Remove(TObject* AObject) { return TList::Remove(AObject); }
  Integer RemoveItem(TObject* AObject) { return TList::Remove(AObject); }
  TObject* Extract(TObject* AObject) { return static_cast<TObject*>(TList::Extract(AObject)); }
  Integer IndexOf(const TObject* AObject) const { return TList::IndexOf(const_cast<TObject*>(AObject)); }

  TObject* Get(Integer Index) const { return static_cast<TObject*>(TList::Get(Index)); }
  void Put(Integer Index, TObject* AObject) { TList::Put(Index, AObject); }
  TObject* Items(Integer Index) const { return Get(Index); }
  TObject* operator[](Integer Index) const { return Get(Index); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

// An object list with room for one item inside it and its longer item arrays from the small-block pool: the lists a
// layout makes per text element (its runs, its line blocks) hold one or a few items each, by the hundred thousand.
class THtPooledObjectList : public THtObjectList, public TPooled {
  HT_DECLARE_CLASS(THtPooledObjectList, THtObjectList)

 public:
  explicit THtPooledObjectList(bool AOwnsObjects) : THtObjectList(AOwnsObjects) { UseInlineStorage(FSlot, 1); }
  // Empties the list while its own array routines are still reached (the base's destructor would give a pool array
  // to the heap).
  ~THtPooledObjectList() override;

 protected:
  void** NewItemArray(Integer Capacity) override;
  void FreeItemArray(void** Block, Integer Capacity) noexcept override;

 private:
  void* FSlot[1] = {};
};

}  // namespace ht
