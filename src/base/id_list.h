// TIDList: (32-bit ID, object) items, normally kept sorted by ID so that lookups are binary searches. Add and Find
// compare IDs as signed numbers, Sort and FindCardinal as unsigned ones; the two agree while no ID has its top bit
// set, and callers depend on both.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace ht {

struct TIDItem {
  Integer FID = 0;
  TObject* FObject = nullptr;
  Cardinal FTag = 0;  // never touched by the list itself; descendants keep their own data here
};
using PIDItemList = TIDItem*;

class TIDList;

// Class references of ID lists carry the capacity constructor, so that a reference can create any descendant.
class TIDListMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  // Raises EAbstractError for a class without the (Integer) constructor.
  virtual std::unique_ptr<TIDList> Create(Integer ACapacity) const;
};

template <class T>
class TIDListMetaImpl : public TClassMetaImpl<T, TIDListMeta> {
 public:
  using TClassMetaImpl<T, TIDListMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, TIDListMeta>::Create;
  std::unique_ptr<TIDList> Create(Integer ACapacity) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, Integer>)
      return Construct<T>(ACapacity);
    else
      this->RaiseAbstract();
  }
};

class TIDList : public TObject {
  HT_DECLARE_CLASS_META(TIDList, TObject, TIDListMeta, TIDListMetaImpl)

 public:
  explicit TIDList(Integer ACapacity = 0);
  // Frees the item array; the objects are not freed.
  ~TIDList() override;

  virtual Integer Add(Integer ID);
  Integer AddObject(Integer ID, TObject* APointer);
  // Only on an unsorted list; Index from 0 to Count.
  virtual void Insert(Integer Index, Integer ID);
  void InsertObject(Integer Index, Integer ID, TObject* AObject);
  // Removes the item; its object is not freed.
  virtual void Delete(Integer Index);
  Integer Get(Integer Index) const;
  virtual TObject* GetObject(Integer Index) const;
  // Only on an unsorted list.
  virtual void Put(Integer Index, Integer ID);
  virtual void PutObject(Integer Index, TObject* APointer);
  // Through Get/Put, so it fails on a sorted list.
  virtual void Exchange(Integer Index1, Integer Index2);
  // Index: the first position whose ID is not below ID (signed comparison).
  virtual bool Find(Integer ID, Integer& Index) const;
  // The same search comparing IDs as unsigned numbers.
  virtual bool FindCardinal(Cardinal ID, Integer& Index) const;
  virtual Integer IndexOf(Integer ID) const;
  Integer IndexOfObject(const TObject* AObject) const;
  // Orders an unsorted list by ID as unsigned numbers.
  virtual void Sort();
  // Count becomes 0; capacity and objects stay.
  virtual void Clear();
  // Frees every item's object; the items and their (now dangling) references stay.
  void FreeObjects();

  PIDItemList List() const { return FList; }
  Integer Count() const { return FCount; }
  Integer Capacity() const { return FCapacity; }
  virtual void SetCapacity(Integer NewCapacity);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  Integer Tag = 0;

 protected:
  [[noreturn]] void Error(const char* Msg) const;
  void InsertItem(Integer Index, Integer ID);

 private:
  void Grow();
  void QuickSort(Integer L, Integer R);

  TIDItem* FList = nullptr;
  Integer FCount = 0;
  Integer FCapacity = 0;
  bool FSorted = true;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace ht
