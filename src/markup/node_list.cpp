#include "markup/node_list.h"

#include "markup/node_sets.h"

#include "markup/node.h"
#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(THtNodeList)

namespace {

inline THtNode* AsNode(void* p) { return static_cast<THtNode*>(static_cast<TObject*>(p)); }
inline TObject* AsObject(THtNode* n) { return static_cast<TObject*>(n); }

}  // namespace

// ---- Enumerator -------------------------------------------------------------------------------------------------

bool THtNodeListEnumerator::MoveNext() noexcept {
  if (!FList || FIndex >= FList->Count() - 1) return false;
  ++FIndex;
  return true;
}

THtNode* THtNodeListEnumerator::GetCurrent() const { return FList->GetNode(FIndex); }

THtNode* THtNodeList::iterator::operator*() const { return AsNode(FList->TList::List()[FIndex]); }

// ---- Construction, reference counting ---------------------------------------------------------------------------

THtNodeList::THtNodeList(bool AOwnsObjects, bool AIsRefCounted)
    : THtObjectList(AOwnsObjects), FIsRefCounted(AIsRefCounted) {}

THtNodeList::~THtNodeList() {
#ifndef NDEBUG
  // Destroying a counted list behind the back of its references leaves them dangling.
  if (FIsRefCounted && FSelf && !FSelf->expired()) NodeTreeMisuse("a reference-counted node list was freed while referenced");
#endif
  // Our own Clear, while this is still a THtNodeList: it resets the nodes' listed marks before they are freed.
  Clear();
}

IHtNodeListPtr THtNodeList::NewRefCounted(bool AOwnsObjects) {
  return (new THtNodeList(AOwnsObjects, true))->AsInterface();
}

void THtNodeList::Free(THtNodeList* List) {
  if (!List) return;
  if (List->FIsRefCounted && List->FSelf && !List->FSelf->expired()) throw EInvalidPointer(List->ClassName());
  delete List;
}

Integer THtNodeList::RefCount() const noexcept {
  return FIsRefCounted && FSelf ? static_cast<Integer>(FSelf->use_count()) : 0;
}

IHtNodeListPtr THtNodeList::AsInterface() {
  IHtNodeList* self = this;
  if (!FIsRefCounted) return IHtNodeListPtr(std::shared_ptr<void>(), self);  // owns nothing
  if (!FSelf) FSelf = std::make_unique<std::weak_ptr<THtNodeList>>();
  if (auto existing = FSelf->lock()) return existing;
  std::shared_ptr<THtNodeList> owner(this, [](THtNodeList* list) { delete list; });
  *FSelf = owner;
  return owner;
}

// ---- Sibling links ----------------------------------------------------------------------------------------------

void THtNodeList::Notify(void* Ptr, TListNotification Action) {
  if (OwnsObjects()) AsNode(Ptr)->FListed = (Action == lnAdded);
  THtObjectList::Notify(Ptr, Action);
}

void THtNodeList::Grow() {
  const Integer capacity = Capacity();
  if (capacity < 8)
    SetCapacity(capacity < 2 ? 2 : capacity * 2);
  else
    THtObjectList::Grow();
}

// Repairs the links around position Index: the item before it links to it, it links to the item after it.
void THtNodeList::LinkAt(Integer Index) {
  void* const* items = TList::List();
  const Integer n = Count();
  if (Index > 0 && Index - 1 < n) AsNode(items[Index - 1])->FNextSibling = Index < n ? AsNode(items[Index]) : nullptr;
  if (Index >= 0 && Index < n) AsNode(items[Index])->FNextSibling = Index + 1 < n ? AsNode(items[Index + 1]) : nullptr;
}

void THtNodeList::RelinkSiblings() {
  void* const* items = TList::List();
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) AsNode(items[i])->FNextSibling = i + 1 < n ? AsNode(items[i + 1]) : nullptr;
}

void THtNodeList::CheckInsertable(const THtNode* Node) const {
#ifndef NDEBUG
  // A node may sit in one owning list only: adding one that another child list still holds would make two owners.
  if (OwnsObjects() && Node && Node->FListed) NodeTreeMisuse("a node was added while another list still holds it");
#else
  (void)Node;
#endif
}

Integer THtNodeList::Add(THtNode* Node) {
  CheckInsertable(Node);
  const Integer index = THtObjectList::Add(AsObject(Node));
  if (OwnsObjects()) {
    Node->FNextSibling = nullptr;
    if (index > 0) AsNode(TList::List()[index - 1])->FNextSibling = Node;
  }
  return index;
}

void THtNodeList::Insert(Integer Index, THtNode* Item) {
  CheckInsertable(Item);
  THtObjectList::Insert(Index, AsObject(Item));
  if (OwnsObjects()) LinkAt(Index);
}

void THtNodeList::Delete(Integer Index) {
  TList::Delete(Index);
  if (OwnsObjects() && Index > 0) LinkAt(Index - 1);
}

void THtNodeList::Exchange(Integer Index1, Integer Index2) {
  TList::Exchange(Index1, Index2);
  if (!OwnsObjects()) return;
  LinkAt(Index1);
  LinkAt(Index2);
}

void THtNodeList::Move(Integer CurIndex, Integer NewIndex) {
  TList::Move(CurIndex, NewIndex);
  if (!OwnsObjects()) return;
  const Integer from = CurIndex < NewIndex ? CurIndex : NewIndex;
  const Integer to = CurIndex < NewIndex ? NewIndex : CurIndex;
  for (Integer i = from > 0 ? from - 1 : 0; i <= to && i < Count(); ++i) LinkAt(i);
}

Integer THtNodeList::RemoveItem(THtNode* Item) {
  const Integer index = IndexOf(Item);
  if (index < 0) return -1;
  THtObjectList::Extract(AsObject(Item));
  if (OwnsObjects()) {
    // A detached node keeps no link into the list it left.
    Item->FNextSibling = nullptr;
    if (index > 0) LinkAt(index - 1);
  }
  return index;
}

void THtNodeList::Put(Integer Index, THtNode* Item) {
  if (Item == GetNode(Index)) return;  // putting an item onto itself must not free it
  CheckInsertable(Item);
  TList::Put(Index, Item ? AsObject(Item) : nullptr);
  if (OwnsObjects()) LinkAt(Index);
}

void THtNodeList::Sort(TListSortCompare Compare) {
  TList::Sort(Compare);
  if (OwnsObjects()) RelinkSiblings();
}

void THtNodeList::Clear() {
  if (OwnsObjects()) {
    void* const* items = TList::List();
    for (Integer i = 0; i < Count(); ++i) AsNode(items[i])->FListed = false;
  }
  THtObjectList::Clear();
}

THtNode* THtNodeList::GetNode(Integer Index) const { return AsNode(TList::Get(Index)); }
THtNode* THtNodeList::FirstNode() const { return AsNode(TList::First()); }
THtNode* THtNodeList::LastNode() const { return AsNode(TList::Last()); }

Integer THtNodeList::IndexOf(const THtNode* Node) const {
  return TList::IndexOf(const_cast<TObject*>(static_cast<const TObject*>(Node)));
}

// ---- Operations on every node -----------------------------------------------------------------------------------

THtNode* THtNodeList::AddNode(THtNode* Node) {
  Add(Node);
  return Node;
}

String THtNodeList::GetAttr(const String& Name) {
  String result;
  for (THtNode* node : *this) {
    const String& value = node ? node->GetAttribute(Name) : THtName::EmptyString();
    if (result.empty()) {
      result = value;
    } else {
      result += u',';
      result += value;
    }
  }
  return result;
}

void THtNodeList::SetAttr(const String& Name, const String& Value) {
  for (THtNode* node : *this)
    if (node) node->SetAttribute(Name, Value);
}

String THtNodeList::GetCSS(const String&) { return String(); }

void THtNodeList::SetCSS(const String& Name, const String& Value) {
  // Only HTML nodes carry style; other nodes in the set are passed over.
  for (THtNode* node : *this)
    if (Is<THtmlNode>(node)) static_cast<THtmlNode*>(node)->CSS(Name + u": " + Value);
}

String THtNodeList::GetHTML() {
  if (Count() == 0 || !Is<THtmlNode>(GetNode(0))) return String();
  return static_cast<THtmlNode*>(GetNode(0))->GetInnerHTML();
}

void THtNodeList::SetHTML(const String& Value) { NodeSetSetHTML(*this, Value); }

String THtNodeList::GetText() {
  String result;
  for (THtNode* node : *this)
    if (Is<THtmlNode>(node)) result += static_cast<THtmlNode*>(node)->GetInnerText();
  return result;
}

void THtNodeList::SetText(const String& Value) {
  // A view then holds the new text nodes; a child list keeps its nodes (replacing them would free them).
  const bool reshape = !OwnsObjects();
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    THtNode* node = GetNode(i);
    THtNode* text = nullptr;
    if (node) {
      THtNodeClass cls = node->GetElementClass(String());
      if (cls) {
        text = node->AddChild(cls);
        text->SetContent(Value);
      }
    }
    if (reshape) TList::Put(i, text ? AsObject(text) : nullptr);
  }
  if (reshape) TList::Pack();
}

IHtNodeListPtr THtNodeList::AddClass(const String& ClassName) {
  for (THtNode* node : *this)
    if (Is<THtmlNode>(node)) static_cast<THtmlNode*>(node)->AddClass(ClassName);
  return AsInterface();
}

IHtNodeListPtr THtNodeList::RemoveClass(const String& ClassName) {
  for (THtNode* node : *this)
    if (Is<THtmlNode>(node)) static_cast<THtmlNode*>(node)->RemoveClass(ClassName);
  return AsInterface();
}

IHtNodeListPtr THtNodeList::ToggleClass(const String& ClassName) {
  for (THtNode* node : *this)
    if (Is<THtmlNode>(node)) static_cast<THtmlNode*>(node)->ToggleClass(ClassName);
  return AsInterface();
}

void THtNodeList::Remove() {
  // A child list frees its own nodes; asking the parent to delete a node this list already gave up would fail.
  if (OwnsObjects()) {
    while (Count() > 0) Delete(Count() - 1);
    return;
  }
  NodeSetRemove(*this);
}

THtNodeList& THtNodeList::Attribute(const String& Name, const String& Value) {
  return NodeSetAttribute(*this, Name, Value);
}
THtNodeList& THtNodeList::on(const String& EventName, const String& Func) { return NodeSetOn(*this, EventName, Func); }
THtNodeList& THtNodeList::Style(const String& StyleName, const String& StyleValue) {
  return NodeSetStyle(*this, StyleName, StyleValue);
}
THtNodeList& THtNodeList::Each(TObject* Func) { return NodeSetEach(*this, Func); }
THtNodeList& THtNodeList::First() { return NodeSetFirst(*this); }
THtNodeList& THtNodeList::Last() { return NodeSetLast(*this); }
THtNodeList& THtNodeList::Parent() { return NodeSetParent(*this); }
THtNodeList& THtNodeList::Children() { return NodeSetChildren(*this); }
THtNodeList& THtNodeList::Append(const String& Tag) { return NodeSetAppend(*this, Tag); }
void THtNodeList::SortbyAttr(const String& AttrName, THtSortCompareType Compare, bool Asc) {
  NodeSetSortbyAttr(*this, AttrName, Compare, Asc);
}
void THtNodeList::SortElements(TObject* Compare, bool Asc) { NodeSetSortElements(*this, Compare, Asc); }

}  // namespace ht
