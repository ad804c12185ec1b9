// Bit sets, collections, components and the object lists, stacks and queues of the runtime library.
#include <algorithm>

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_library_classes.h"
#include "script/script_tables.h"

namespace ht {

HT_DEFINE_CLASS(TBits)
HT_DEFINE_CLASS(TCollectionItem)
HT_DEFINE_CLASS(TCollection)
HT_DEFINE_CLASS(TObjectList)
HT_DEFINE_CLASS(TObjectStack)
HT_DEFINE_CLASS(TObjectQueue)

namespace {

[[noreturn]] void BitsIndexError() { throw EListError(u"Bits index out of range"); }
[[noreturn]] void CapacityError() { throw EListError(u"List capacity exceeded"); }
[[noreturn]] void IndexError(Integer Index) {
  throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

}  // namespace

// ---- TBits -------------------------------------------------------------------------------------------------------

void TBits::SetSize(Integer Value) {
  // A size may equal kMaxItems, while the highest index is one less. Growing adds clear bits;
  // shrinking drops the bits past the end, so they come back clear if the set grows again.
  if (Value < 0 || Value > kMaxItems) BitsIndexError();
  FBits.resize(static_cast<size_t>(Value));
}

bool TBits::Bits(Integer Index) const {
  if (Index < 0 || Index >= Size()) BitsIndexError();
  return FBits[static_cast<size_t>(Index)];
}

void TBits::SetBits(Integer Index, bool Value) {
  // Writing past the end grows the set whichever value is written: SetBits(9, false) on an empty
  // set gives Size 10 with all bits clear. The limit is tested before the resize, so a bad index
  // leaves the set as it was.
  if (Index < 0 || Index >= kMaxItems) BitsIndexError();
  if (Index >= Size()) FBits.resize(static_cast<size_t>(Index) + 1);
  FBits[static_cast<size_t>(Index)] = Value;
}

// When no bit is clear, find stops at end and the distance is Size: 1,1,0 gives 2 and 1,1 gives 2
// as well. That second result is not readable through Bits, but SetBits accepts it and grows the
// set while there is room.
Integer TBits::OpenBit() const {
  const auto it = std::find(FBits.begin(), FBits.end(), false);
  return static_cast<Integer>(it - FBits.begin());
}

// ---- TCollection -------------------------------------------------------------------------------------------------

Integer TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

// An item outside a collection ignores the call. Otherwise Move checks the new place and raises if
// it is not an existing index.
void TCollectionItem::SetIndex(Integer Value) {
  if (FCollection) FCollection->Move(Index(), Value);
}

// A null class or one that is not a collection item falls back to TCollectionItem. Insert relies
// on this when it casts what FItemClass creates.
TCollection::TCollection(TClass AItemClass)
    : FItemClass(AItemClass && AItemClass->InheritsFrom(TCollectionItem::ClassRef()) ? AItemClass
                                                                                     : TCollectionItem::ClassRef()) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Add() { return Insert(Count()); }

// Index may equal Count, which appends; Add uses just that. IDs come from a counter that only
// rises, so they are not reused: after two Adds (0 and 1) and a Delete of the second, the next Add
// gets 2.
TCollectionItem* TCollection::Insert(Integer Index) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (Count() >= kMaxItems) CapacityError();
  // The smart pointer owns the new item until the vector holds it, so an insert that throws frees
  // the item instead of leaking it.
  std::unique_ptr<TObject> made = FItemClass->Create();
  auto* item = static_cast<TCollectionItem*>(made.get());
  item->FCollection = this;
  item->FID = FNextID++;
  FItems.insert(FItems.begin() + Index, item);
  made.release();
  return item;
}

void TCollection::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

// The pointer leaves the list before the object is freed, so code run by the item's destructor no
// longer finds it through IndexOf or Items.
void TCollection::Delete(Integer Index) {
  CheckIndex(Index);
  TCollectionItem* item = FItems[static_cast<size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
  delete item;
}

// The items move to a local vector first, so the collection already counts 0 while their
// destructors run. FNextID is kept, so IDs go on from where they were.
void TCollection::Clear() {
  std::vector<TCollectionItem*> items;
  items.swap(FItems);
  for (TCollectionItem* item : items) delete item;
}

TCollectionItem* TCollection::Items(Integer Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

// A linear search by ID, which stays the same when Move or Exchange changes an item's index;
// nullptr when no item has it.
TCollectionItem* TCollection::FindItemID(Integer ID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == ID) return item;
  return nullptr;
}

// Both indexes are checked before anything changes. The items trade places and keep their IDs.
void TCollection::Exchange(Integer A, Integer B) {
  CheckIndex(A);
  CheckIndex(B);
  std::swap(FItems[static_cast<size_t>(A)], FItems[static_cast<size_t>(B)]);
}

// To is the place the item has afterwards, counted with the item already taken out: in a,b,c,d
// Move(0, 2) first leaves b,c,d and then gives b,c,a,d. Checking both indexes first means a bad To
// cannot lose the item between erase and insert.
void TCollection::Move(Integer From, Integer To) {
  CheckIndex(From);
  CheckIndex(To);
  TCollectionItem* item = FItems[static_cast<size_t>(From)];
  FItems.erase(FItems.begin() + From);
  FItems.insert(FItems.begin() + To, item);
}

Integer TCollection::IndexOf(const TCollectionItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

// ---- Registration ------------------------------------------------------------------------------------------------

namespace {

// An item the list holds reads as that object only while the object lives (its handle still resolves).
TObject* LiveItem(void* Item) {
  const Int64 h = ExistingObjectHandle(static_cast<const TObject*>(Item));
  return h ? HandleToObject(h) : nullptr;
}
// Tests room for one more entry, so it has to run before the Add in Push and Enqueue.
void CheckRoom(const TList* L) {
  if (L->Count() >= kMaxItems) CapacityError();
}
// The empty test comes first because StackPop passes Count - 1, which is -1 for an empty stack.
// The slot is removed even when its object has been freed elsewhere; the caller then gets nil and
// the count still drops by one.
TObject* TakeAt(TList* L, Integer Index) {
  if (L->Count() == 0) throw EListError(u"List is empty");
  TObject* item = LiveItem(L->Get(Index));
  L->Delete(Index);
  return item;
}
// Like TakeAt, but the entry stays in the list.
TObject* PeekAt(TList* L, Integer Index) {
  if (L->Count() == 0) throw EListError(u"List is empty");
  return LiveItem(L->Get(Index));
}

TObject* ListExtract(TObjectList* L, TObject* Item) { return LiveItem(L->Extract(Item)); }
TObject* ListFirst(TObjectList* L) { return PeekAt(L, 0); }
TObject* ListLast(TObjectList* L) { return PeekAt(L, L->Count() - 1); }

TObject* StackPush(TObjectStack* S, TObject* Item) {
  CheckRoom(S);
  S->Add(Item);
  return Item;
}
// A stack works at the end of the list, where Add puts new items; a queue adds at the same end but
// takes from index 0. After adding a and then b, Pop gives b and Dequeue gives a.
TObject* StackPop(TObjectStack* S) { return TakeAt(S, S->Count() - 1); }
TObject* StackPeek(TObjectStack* S) { return PeekAt(S, S->Count() - 1); }

TObject* QueueEnqueue(TObjectQueue* Q, TObject* Item) {
  CheckRoom(Q);
  Q->Add(Item);
  return Item;
}
TObject* QueueDequeue(TObjectQueue* Q) { return TakeAt(Q, 0); }
TObject* QueuePeek(TObjectQueue* Q) { return PeekAt(Q, 0); }

// The item class comes as a class value (TMyItem), or nil for plain items.
TObject* NewCollection(const TClassMeta*, TObject* ItemClass) {
  // A script class is itself an object, so its native class is read from ClassPtr; for another
  // object the class of that object is used. With nil, cls stays null and the TCollection
  // constructor chooses plain items.
  TClass cls = nullptr;
  if (const auto* sc = Is<TScriptClass>(ItemClass) ? static_cast<const TScriptClass*>(ItemClass) : nullptr)
    cls = sc->ClassPtr;
  else if (ItemClass)
    cls = ItemClass->ClassType();
  // Raised here because the constructor would quietly replace an unsuitable class with
  // TCollectionItem.
  if (cls && !cls->InheritsFrom(TCollectionItem::ClassRef()))
    throw EInvalidCast(cls->ClassName() + u" is not a collection item class");
  return new TCollection(cls);
}

// A component's owner frees it: the owner must be a component, and the engine leaves owned components to it.
TObject* NewComponent(const TClassMeta* Named, TObject* AOwner) {
  // The owner is checked before the component is made, so a wrong owner leaves nothing behind.
  TComponent* owner = nullptr;
  if (AOwner) {
    if (!Is<TComponent>(AOwner)) throw EInvalidCast(AOwner->ClassName() + u" is not a component");
    owner = static_cast<TComponent*>(AOwner);
  }
  // Named is the class the constructor was called on, so a descendant of TComponent creates its
  // own kind; anything else creates a plain TComponent.
  const TClassMeta* cls = Named && Named->InheritsFrom(TComponent::ClassRef()) ? Named : TComponent::ClassRef();
  std::unique_ptr<TObject> made = cls->Create();
  auto* c = static_cast<TComponent*>(made.get());
  // The smart pointer still holds the component here, so it is freed if the owner refuses it by
  // raising.
  if (owner) owner->InsertComponent(c);
  return made.release();
}

}  // namespace

// Each class is first described with PublishClass and only then handed to the engine by the loop
// at the end, so a new class needs an entry in both places. Extract on stacks and queues is a
// second name for Pop and Dequeue.
void RegisterContainerClasses(THtScriptParser* Global) {
  PublishClass<TBits>()
      .Unit(u"Classes")
      .Method(u"OpenBit", &TBits::OpenBit)
      .Property(u"Size", &TBits::Size, &TBits::SetSize)
      .IndexedProperty(u"Bits", &TBits::Bits, &TBits::SetBits, true);
  PublishClass<TCollectionItem>()
      .Unit(u"Classes")
      .ReadOnlyProperty(u"Collection", &TCollectionItem::Collection)
      .Property(u"Index", &TCollectionItem::Index, &TCollectionItem::SetIndex)
      .ReadOnlyProperty(u"ID", &TCollectionItem::ID)
      .Field(u"DisplayName", &TCollectionItem::DisplayName);
  PublishClass<TCollection>()
      .Unit(u"Classes")
      .Constructor(u"Create", &NewCollection)
      .Method(u"Add", &TCollection::Add)
      .Method(u"Insert", &TCollection::Insert)
      .Method(u"Delete", &TCollection::Delete)
      .Method(u"Clear", &TCollection::Clear)
      .Method(u"FindItemID", &TCollection::FindItemID)
      .Method(u"Exchange", &TCollection::Exchange)
      .Method(u"Move", &TCollection::Move)
      .ReadOnlyProperty(u"Count", &TCollection::Count)
      .IndexedProperty(u"Items", &TCollection::Items, nullptr, true);
  PublishClass<TComponent>()
      .Unit(u"Classes")
      .Constructor(u"Create", &NewComponent)
      .Property(u"Name", &TComponent::Name, &TComponent::SetName)
      .ReadOnlyProperty(u"Owner", &TComponent::Owner)
      .ReadOnlyProperty(u"ComponentCount", &TComponent::ComponentCount)
      .Method(u"FindComponent", &TComponent::FindComponent)
      .IndexedProperty(u"Components", &TComponent::Components, nullptr);
  PublishClass<TObjectList>()
      .Unit(u"Generics.Collections")
      .DefaultConstructor(u"Create")
      .MethodFn(u"Extract", &ListExtract)
      .MethodFn(u"First", &ListFirst)
      .MethodFn(u"Last", &ListLast);
  PublishClass<TObjectStack>()
      .Unit(u"Generics.Collections")
      .DefaultConstructor(u"Create")
      .MethodFn(u"Push", &StackPush)
      .MethodFn(u"Pop", &StackPop)
      .MethodFn(u"Peek", &StackPeek)
      .MethodFn(u"Extract", &StackPop);
  PublishClass<TObjectQueue>()
      .Unit(u"Generics.Collections")
      .DefaultConstructor(u"Create")
      .MethodFn(u"Enqueue", &QueueEnqueue)
      .MethodFn(u"Dequeue", &QueueDequeue)
      .MethodFn(u"Peek", &QueuePeek)
      .MethodFn(u"Extract", &QueueDequeue);
  for (TClass cls : {TBits::ClassRef(), TCollectionItem::ClassRef(), TCollection::ClassRef(), TComponent::ClassRef(),
                     TObjectList::ClassRef(), TObjectStack::ClassRef(), TObjectQueue::ClassRef()})
    Global->RegisterClass(cls);
}

}  // namespace ht
