#include "markup/node_list.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/dictionary.h"
#include "markup/node_sets.h"

#include "markup/node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory_pages.h"

namespace ht {

namespace {
std::atomic<UInt64> gChildReorders{0};
}  // namespace

UInt64 ChildReorderCount() noexcept { return gChildReorders.load(std::memory_order_relaxed); }

void NoteChildReorder() noexcept { gChildReorders.fetch_add(1, std::memory_order_relaxed); }

HT_DEFINE_CLASS(THtNodeList)

namespace {

inline THtNode* AsNode(void* p) { return static_cast<THtNode*>(static_cast<TObject*>(p)); }
inline TObject* AsObject(THtNode* n) { return static_cast<TObject*>(n); }

// Below this many items a scan is as quick as the index and needs no memory.
constexpr Integer kIndexedListMin = 16;

// How many children ahead a list that frees its children asks for their memory.
constexpr Integer kFreeAhead = 4;

}  // namespace

// The index of an owning list: a hash table from node to position (it stores only positions: the key of a slot is
// the list's item there), and per position the counts behind ChildIndex and TagIndex. Each part is built when
// first needed; Changed only marks parts out of date, so that the storage is reused.
//
// The counts are kept as a prefix that is up to date and grows on demand. A child appended to a long list, or a tag
// given to the last child, leaves the prefix as it is: the next question extends it by the new positions alone,
// instead of counting every child again. A change inside the list cuts the prefix back to the changed position.
struct THtNodeList::TPositions {
  Integer Last = 0;            // the position found last: walks ask about neighbours, next to it
  std::vector<Integer> Slots;  // -1 for an empty slot; a power of two at least twice the number indexed
  Integer Indexed = 0;         // items entered in Slots
  bool SlotsValid = false;
  std::vector<Integer> Tagged;  // per position: nodes before it with a tag; entries below TaggedUpTo are current
  Integer TaggedUpTo = 0;
  std::vector<Integer> SameTag;  // per position: nodes before it with the same tag; current below SameTagUpTo
  Integer SameTagUpTo = 0;
  // How often each tag occurs among the nodes below SameTagUpTo. The keys are copies: a node whose tag is counted
  // here may change its tag or be freed while its count waits to be taken back.
  struct TTagHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view Tag) const noexcept { return std::hash<std::u16string_view>()(Tag); }
  };
  std::unordered_map<std::u16string, Integer, TTagHash, std::equal_to<>> SameTagSeen;

  // The lengths of the two prefixes, kept across a change of membership (whose notification drops both).
  struct TPrefix {
    Integer Tagged = 0;
    Integer SameTag = 0;
  };

  static size_t Hash(const void* Node, size_t Mask) { return static_cast<size_t>(MixBits(Node)) & Mask; }

  void Enter(void* const* Items, Integer Position) {
    const size_t mask = Slots.size() - 1;
    size_t i = Hash(Items[Position], mask);
    while (Slots[i] >= 0) i = (i + 1) & mask;
    Slots[i] = Position;
    ++Indexed;
  }

  void BuildSlots(void* const* Items, Integer Count) {
    size_t size = 32;
    while (size < static_cast<size_t>(Count) * 2) size *= 2;
    Slots.assign(size, -1);
    Indexed = 0;
    for (Integer i = 0; i < Count; ++i) Enter(Items, i);
    SlotsValid = true;
  }

  // An item appended to a list whose slots were up to date.
  void Append(void* const* Items, Integer Count) {
    if (static_cast<size_t>(Count) * 2 > Slots.size()) {
      BuildSlots(Items, Count);
      return;
    }
    Enter(Items, Count - 1);
    SlotsValid = true;
  }

  Integer Find(void* const* Items, const void* Node) const {
    const size_t mask = Slots.size() - 1;
    for (size_t i = Hash(Node, mask); Slots[i] >= 0; i = (i + 1) & mask)
      if (Items[Slots[i]] == Node) return Slots[i];
    return -1;
  }

  // Makes Tagged current up to and including Position (below the list's Count).
  void CountTagged(void* const* Items, Integer Count, Integer Position) {
    if (Tagged.size() < static_cast<size_t>(Count)) Tagged.resize(static_cast<size_t>(Count));
    if (TaggedUpTo > Count) TaggedUpTo = Count;
    for (Integer i = TaggedUpTo; i <= Position; ++i)
      Tagged[static_cast<size_t>(i)] =
          i == 0 ? 0 : Tagged[static_cast<size_t>(i - 1)] + (AsNode(Items[i - 1])->Tag().empty() ? 0 : 1);
    if (TaggedUpTo <= Position) TaggedUpTo = Position + 1;
  }

  // Makes SameTag current up to and including Position (below the list's Count).
  void CountSameTag(void* const* Items, Integer Count, Integer Position) {
    if (SameTag.size() < static_cast<size_t>(Count)) SameTag.resize(static_cast<size_t>(Count));
    if (SameTagUpTo == 0) SameTagSeen.clear();
    for (Integer i = SameTagUpTo; i <= Position; ++i) {
      const std::u16string_view tag = AsNode(Items[i])->Tag();
      auto seen = SameTagSeen.find(tag);
      if (seen == SameTagSeen.end()) seen = SameTagSeen.emplace(std::u16string(tag), 0).first;
      SameTag[static_cast<size_t>(i)] = seen->second++;
      SameTagUpTo = i + 1;
    }
  }

  // The node at From is about to change (its tag), to leave, or to get a new node in front of it: the counts that
  // depend on it are cut off. Called while the items below SameTagUpTo still hold the tags they were counted with.
  TPrefix Cut(void* const* Items, Integer From) noexcept {
    if (From < 0) From = 0;
    // A count at a position counts the nodes before it: the one at From itself stays right.
    if (TaggedUpTo > From + 1) TaggedUpTo = From + 1;
    if (SameTagUpTo > From) {
      if (From == 0) {
        SameTagSeen.clear();
      } else {
        for (Integer i = From; i < SameTagUpTo; ++i) {
          const auto seen = SameTagSeen.find(std::u16string_view(AsNode(Items[i])->Tag()));
          if (seen != SameTagSeen.end() && --seen->second == 0) SameTagSeen.erase(seen);
        }
      }
      SameTagUpTo = From;
    }
    return {TaggedUpTo, SameTagUpTo};
  }

  void Restore(const TPrefix& Kept) noexcept {
    TaggedUpTo = Kept.Tagged;
    SameTagUpTo = Kept.SameTag;
  }
};

struct THtNodeList::TSide {
  TPositions Positions;
  bool RefCounted = false;
  std::weak_ptr<THtNodeList> Self;
};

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
    : THtObjectList(AOwnsObjects) {
  // Every element has a child list: its header and one child fit four words (the base three, the slot one).
  static_assert(sizeof(THtNodeList) == 32, "a child list is four words");
  static_assert(alignof(TSide) > kSideMark && alignof(THtNode) > kSideMark,
                "the side block's mark is a bit that no item's address and no block's has");
  if (AIsRefCounted) {
    // Its side block is made now and stays: the slot holds its pointer, never an item (no inline storage).
    auto* side = new TSide();
    side->RefCounted = true;
    SetSide(side);
  } else {
    UseInlineStorage(FSlots, 1);
  }
}

THtNodeList::~THtNodeList() {
#ifndef NDEBUG
  // Destroying a counted list behind the back of its references leaves them dangling.
  if (IsRefCounted() && !SideOrNull()->Self.expired())
    NodeTreeMisuse("a reference-counted node list was freed while referenced");
#endif
  // Our own Clear, while this is still a THtNodeList: it resets the nodes' listed marks before they are freed, and
  // gives the item array back to the pool it came from (the base's destructor would take it for a heap block).
  Clear();
  delete SideOrNull();
  SetSide(nullptr);
}

void THtNodeList::DropSide() noexcept {
  // A counted list keeps its block (and its items out of the slot).
  TSide* side = SideOrNull();
  if (!side || side->RefCounted) return;
  delete side;
  SetSide(nullptr);
}

IHtNodeListPtr THtNodeList::NewRefCounted(bool AOwnsObjects) {
  return (new THtNodeList(AOwnsObjects, true))->AsInterface();
}

void THtNodeList::Free(THtNodeList* List) {
  if (!List) return;
  if (List->IsRefCounted() && !List->SideOrNull()->Self.expired()) throw EInvalidPointer(List->ClassName());
  delete List;
}

bool THtNodeList::IsRefCounted() const noexcept {
  const TSide* side = SideOrNull();
  return side && side->RefCounted;
}

Integer THtNodeList::RefCount() const noexcept {
  return IsRefCounted() ? static_cast<Integer>(SideOrNull()->Self.use_count()) : 0;
}

IHtNodeListPtr THtNodeList::AsInterface() {
  IHtNodeList* self = this;
  if (!IsRefCounted()) return IHtNodeListPtr(std::shared_ptr<void>(), self);  // owns nothing
  if (auto existing = SideOrNull()->Self.lock()) return existing;
  std::shared_ptr<THtNodeList> owner(this, [](THtNodeList* list) { delete list; });
  SideOrNull()->Self = owner;
  return owner;
}

// ---- Sibling links ----------------------------------------------------------------------------------------------

void THtNodeList::Notify(void* Ptr, TListNotification Action) {
  if (OwnsObjects()) AsNode(Ptr)->FListed = (Action == lnAdded);
  Changed();
  THtObjectList::Notify(Ptr, Action);
}

void THtNodeList::Changed() noexcept {
  TSide* side = SideOrNull();
  if (!side) return;
  side->Positions.SlotsValid = false;
  side->Positions.TaggedUpTo = 0;
  side->Positions.SameTagUpTo = 0;
}

void THtNodeList::TagChanging(const THtNode* Node) noexcept {
  TSide* side = SideOrNull();
  if (!side) return;
  TPositions& p = side->Positions;
  void* const* items = TList::List();
  const Integer n = Count();
  // The tree builder names each child right after adding it: the last one, found without a search. Elsewhere the
  // slots give the position when they are current; otherwise every count goes.
  Integer at = n > 0 && items[n - 1] == Node ? n - 1 : -1;
  if (at < 0 && p.SlotsValid && p.Indexed == n) at = p.Find(items, Node);
  p.Cut(items, at < 0 ? 0 : at);
}

template <class TChange>
void THtNodeList::ChangeAt(Integer From, TChange&& Change) {
  TSide* side = SideOrNull();
  if (!side) {
    Change();
    return;
  }
  const TPositions::TPrefix kept = side->Positions.Cut(TList::List(), From);
  Change();
  if (SideOrNull() == side) side->Positions.Restore(kept);
}

THtNodeList::TSide& THtNodeList::Side() const {
  if (TSide* side = SideOrNull()) return *side;
  // Only a list whose items have left the slot asks (the index serves long lists alone): the slot is free.
  if (ItemsInSlots()) Error("List index out of bounds (%d)", Count());
  auto* side = new TSide();
  SetSide(side);
  return *side;
}

THtNodeList::TPositions& THtNodeList::Positions() const { return Side().Positions; }

Integer THtNodeList::PositionOf(const THtNode* Node) const {
  const Integer n = Count();
  if (!OwnsObjects() || n < kIndexedListMin) return IndexOf(Node);
  TPositions& p = Positions();
  void* const* items = TList::List();
  // Walks go through the children in order (or back): the node is most often the one asked about last or next to
  // it, found without the table (which is then never built).
  for (Integer at : {p.Last + 1, p.Last, p.Last - 1})
    if (at >= 0 && at < n && items[at] == Node) return p.Last = at;
  if (!p.SlotsValid || p.Indexed != n) p.BuildSlots(items, n);
  const Integer at = p.Find(items, Node);
  if (at >= 0) p.Last = at;
  return at;
}

Integer THtNodeList::TaggedBefore(Integer Position) const {
  const Integer n = Count();
  if (Position < 0 || Position > n) Error("List index out of bounds (%d)", Position);
  void* const* items = TList::List();
  if (!OwnsObjects() || n < kIndexedListMin) {
    Integer count = 0;
    for (Integer i = 0; i < Position; ++i)
      if (!AsNode(items[i])->Tag().empty()) ++count;
    return count;
  }
  TPositions& p = Positions();
  if (Position < n) {
    p.CountTagged(items, n, Position);
    return p.Tagged[static_cast<size_t>(Position)];
  }
  p.CountTagged(items, n, n - 1);
  return p.Tagged[static_cast<size_t>(n - 1)] + (AsNode(items[n - 1])->Tag().empty() ? 0 : 1);
}

Integer THtNodeList::LastTaggedPosition() const {
  const Integer n = Count();
  void* const* items = TList::List();
  // The last node usually has a tag; otherwise the counts find the last that has one.
  if (n == 0 || !AsNode(items[n - 1])->Tag().empty()) return n - 1;
  if (!OwnsObjects() || n < kIndexedListMin) {
    for (Integer i = n - 1; i >= 0; --i)
      if (!AsNode(items[i])->Tag().empty()) return i;
    return -1;
  }
  TPositions& p = Positions();
  p.CountTagged(items, n, n - 1);
  // The last node has no tag, so the count at it is the number of tagged nodes; the last of them is the one just
  // before the first position that count reaches (the counts never fall).
  const std::vector<Integer>& tagged = p.Tagged;
  const Integer total = tagged[static_cast<size_t>(n - 1)];
  if (total == 0) return -1;
  return static_cast<Integer>(std::lower_bound(tagged.begin(), tagged.begin() + n, total) - tagged.begin()) - 1;
}

Integer THtNodeList::SameTagBefore(Integer Position) const {
  const Integer n = Count();
  if (Position < 0 || Position >= n) Error("List index out of bounds (%d)", Position);
  void* const* items = TList::List();
  if (!OwnsObjects() || n < kIndexedListMin) {
    const String& tag = AsNode(items[Position])->Tag();
    Integer count = 0;
    for (Integer i = 0; i < Position; ++i)
      if (AsNode(items[i])->Tag() == tag) ++count;
    return count;
  }
  TPositions& p = Positions();
  p.CountSameTag(items, n, Position);
  return p.SameTag[static_cast<size_t>(Position)];
}

void THtNodeList::Grow() {
  const Integer capacity = Capacity();
  if (capacity < 8)
    SetCapacity(capacity < 1 ? 1 : capacity < 4 ? 4 : capacity * 2);
  else
    THtObjectList::Grow();
}

void THtNodeList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity <= 1 && NewCapacity >= Count()) DropSide();
  TList::SetCapacity(NewCapacity);
}

namespace {

// A child list this long (8,191 children and more) has pages of its own for its array. The heap, given back a block
// this large, first sweeps and merges every small block freed before it: freeing a tree whose body lists thousands
// of children did that sweep over all the texts freed so far, and it took a fifth of the whole free.
constexpr size_t kMappedArrayBytes = size_t{64} << 10;

}  // namespace

void** THtNodeList::NewItemArray(Integer Capacity) {
  const size_t words = ItemArrayWords(Capacity);
  if (words * sizeof(void*) >= kMappedArrayBytes) return static_cast<void**>(MapPages(words * sizeof(void*)));
  return TPoolAllocator<void*>().allocate(words);
}

void THtNodeList::FreeItemArray(void** Block, Integer Capacity) noexcept {
  // The size given back must be the size taken: the pool files blocks by size, and a mapped array is told apart by it.
  const size_t words = ItemArrayWords(Capacity);
  if (words * sizeof(void*) >= kMappedArrayBytes)
    UnmapPages(Block, words * sizeof(void*));
  else
    TPoolAllocator<void*>().deallocate(Block, words);
}

// Repairs the links around position Index: the item before it links to it, it links to the item after it.
void THtNodeList::LinkAt(Integer Index) {
  void* const* items = TList::List();
  const Integer n = Count();
  if (Index > 0 && Index - 1 < n) AsNode(items[Index - 1])->FNextSibling = Index < n ? AsNode(items[Index]) : nullptr;
  if (Index >= 0 && Index < n) AsNode(items[Index])->FNextSibling = Index + 1 < n ? AsNode(items[Index + 1]) : nullptr;
}

void THtNodeList::RelinkSiblings() {
  Changed();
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
  // Appending keeps the positions of the others: an index that was up to date only takes the new one in.
  const TSide* side = SideOrNull();
  const bool keepSlots = side && side->Positions.SlotsValid && side->Positions.Indexed == Count();
  Integer index = -1;
  ChangeAt(Count(), [&] { index = THtObjectList::Add(AsObject(Node)); });
  if (OwnsObjects()) {
    Node->FNextSibling = nullptr;
    if (index > 0) AsNode(TList::List()[index - 1])->FNextSibling = Node;
  }
  if (keepSlots && Node) {
    // The node is in the list now: a caller that sees an exception would free it. The index is only a cache, left
    // out of date (the add marked it so) and built again when next asked for.
    try {
      SideOrNull()->Positions.Append(TList::List(), Count());
    } catch (const std::bad_alloc&) {
    }
  }
  return index;
}

void THtNodeList::Insert(Integer Index, THtNode* Item) {
  CheckInsertable(Item);
  ChangeAt(Index, [&] { THtObjectList::Insert(Index, AsObject(Item)); });
  if (OwnsObjects()) LinkAt(Index);
}

void THtNodeList::Delete(Integer Index) {
  ChangeAt(Index, [&] { TList::Delete(Index); });
  if (OwnsObjects() && Index > 0) LinkAt(Index - 1);
}

void THtNodeList::Exchange(Integer Index1, Integer Index2) {
  TList::Exchange(Index1, Index2);
  Changed();
  if (OwnsObjects()) NoteChildReorder();
  if (!OwnsObjects()) return;
  LinkAt(Index1);
  LinkAt(Index2);
}

void THtNodeList::Move(Integer CurIndex, Integer NewIndex) {
  TList::Move(CurIndex, NewIndex);
  Changed();
  if (OwnsObjects()) NoteChildReorder();
  if (!OwnsObjects()) return;
  const Integer from = CurIndex < NewIndex ? CurIndex : NewIndex;
  const Integer to = CurIndex < NewIndex ? NewIndex : CurIndex;
  for (Integer i = from > 0 ? from - 1 : 0; i <= to && i < Count(); ++i) LinkAt(i);
}

void THtNodeList::RemoveWhere(const std::function<bool(THtNode*)>& Take) {
  TList::ExtractWhere([this, &Take](void* Item) {
    THtNode* node = AsNode(Item);
    if (!Take(node)) return false;
    if (OwnsObjects()) node->FNextSibling = nullptr;
    return true;
  });
  Changed();
  if (OwnsObjects()) {
    NoteChildReorder();
    RelinkSiblings();
  }
}

Integer THtNodeList::RemoveItem(THtNode* Item) {
  const Integer index = IndexOf(Item);
  if (index < 0) return -1;
  ChangeAt(index, [&] { THtObjectList::Extract(AsObject(Item)); });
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
  if (OwnsObjects()) {
    NoteChildReorder();
    LinkAt(Index);
  }
}

void THtNodeList::Sort(TListSortCompare Compare) {
  TList::Sort(Compare);
  Changed();
  if (OwnsObjects()) NoteChildReorder();
  if (OwnsObjects()) RelinkSiblings();
}

// Both are inlined into the walk: a call to a function whose only effect is a prefetch counts as free of effects to
// the compiler, which drops it.
[[gnu::always_inline]] inline void THtNodeList::PrefetchOwnedBlocks(const THtNode* Node) noexcept {
  if (!Node) return;
  if (const THtNodeList* list = Node->FNodes.get()) __builtin_prefetch(list, 1);
  // The attribute list or the text (or the block that holds both).
  if (const void* data = Node->FData.Block()) __builtin_prefetch(data, 1);
}

[[gnu::always_inline]] inline void THtNodeList::PrefetchOwnedArrays(const THtNode* Node) noexcept {
  if (!Node) return;
  if (const THtNodeList* list = Node->FNodes.get())
    if (!list->ItemsInSlots()) __builtin_prefetch(list->TList::List(), 0);
  if (const THtAttributes* attributes = Node->FData.Attributes()) __builtin_prefetch(attributes->begin(), 1);
  // A long text's characters are a heap block whose free reads the word before them; a short text's characters sit
  // in the text block itself, already asked for.
  if (const String* text = Node->FData.Text())
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(text->data()) - sizeof(void*)), 1);
}

void THtNodeList::Clear() {
  Changed();
  if (OwnsObjects()) {
    // One walk over the children (freeing a tree is this loop, level by level): each slot is emptied and its node
    // unmarked just before the node goes, so a destructor that looks at the list sees no freed node.
    //
    // A tree too large for the caches costs a memory round trip per block it frees, one after the other. The walk
    // asks ahead for the nodes a few places on and, two places on, for the blocks a node owns and, one place on, for
    // the arrays those blocks hold, so that the round trips overlap with the work on the current node.
    for (Integer i = 0; i < Count(); ++i) {
      void* const* items = TList::List();
      const Integer n = Count();
      if (i + kFreeAhead < n) __builtin_prefetch(items[i + kFreeAhead], 1);
      if (i + 2 < n) PrefetchOwnedBlocks(AsNode(items[i + 2]));
      if (i + 1 < n) PrefetchOwnedArrays(AsNode(items[i + 1]));
      void*& slot = const_cast<void**>(items)[i];
      void* const item = slot;
      if (!item) continue;
      slot = nullptr;
      AsNode(item)->FListed = false;
      delete static_cast<TObject*>(item);
    }
    // Every slot is empty now: the array goes without the base walking the slots again. The side block must be
    // gone before the list comes back to its slot.
    DropSide();
    ReleaseEmptied();
    return;
  }
  // The base empties the array and brings the list back to its slot: the side block must be gone by then.
  DropSide();
  THtObjectList::Clear();
}

THtNode* THtNodeList::FirstNode() const { return AsNode(TList::First()); }
THtNode* THtNodeList::LastNode() const { return AsNode(TList::Last()); }

Integer THtNodeList::IndexOf(const THtNode* Node) const {
  // A child list holds a node once, and the one asked about is most often the last (a holder of appended markup,
  // a child just added): found without a walk over a long list.
  if (const Integer n = Count(); OwnsObjects() && n > 0 && TList::List()[n - 1] == Node) return n - 1;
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
