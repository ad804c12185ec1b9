// THtNodeList: the list type of the node tree, in two roles.
//
// A node's own child list owns its nodes (OwnsObjects) and keeps every node's FNextSibling in list order: each
// operation that changes order or membership repairs the links right after the change. Every other list (query
// results, selections) is a view: it owns nothing and never touches the links, so a node can sit in its parent's
// list and in any number of views at once.
//
// A view may be reference-counted. IHtNodeList references are std::shared_ptr: a list created with
// AIsRefCounted True and handed out through AsInterface lives exactly as long as such references exist, and is freed
// with the last one. A list created with AIsRefCounted False is freed by its owner; references handed out for it
// own nothing and must not outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/object_list.h"
#include "base/small_blocks.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class THtNodeList;

// How many times, in this process, an owning child list was put in another order or had an item replaced or taken
// out behind its nodes' backs (an exchange, a move, a sort, a replacement, a taking-out in one pass, a node moved in
// its parent). Such a change reaches no parent's notes of changed children, so a result kept by child position
// (the lines a parent keeps for an append) is trusted only while this count stands.
UInt64 ChildReorderCount() noexcept;
void NoteChildReorder() noexcept;

// How SortbyAttr compares its keys.
HT_ENUM(THtSortCompareType, scCaseSensitive, scCaseInsensitive, scFloat, scDate)

class THtNodeListEnumerator {
 public:
  explicit THtNodeListEnumerator(THtNodeList* AList) noexcept : FList(AList) {}
  bool MoveNext() noexcept;
  THtNode* GetCurrent() const;
  THtNode* Current() const { return GetCurrent(); }

  Integer FIndex = -1;
  THtNodeList* FList;
};

class IHtNodeList;
using IHtNodeListPtr = std::shared_ptr<IHtNodeList>;

// What a holder of an IHtNodeListPtr may do with the list. THtNodeList is the only list behind it, so the calls go
// straight to the list's own functions: no table of virtual functions, and a child list is a pointer smaller.
class IHtNodeList {
 public:
  THtNode* GetNode(Integer Index) const;
  Integer GetCount() const;
  THtNodeListEnumerator GetEnumerator();
  THtNode* AddNode(THtNode* Node);
  String GetAttr(const String& Name);
  void SetAttr(const String& Name, const String& Value);
  String GetCSS(const String& Name);
  void SetCSS(const String& Name, const String& Value);
  String GetHTML();
  void SetHTML(const String& Value);
  String GetText();
  void SetText(const String& Value);
  // Apply to every node and give the same list back as a new reference.
  IHtNodeListPtr AddClass(const String& ClassName);
  IHtNodeListPtr RemoveClass(const String& ClassName);
  IHtNodeListPtr ToggleClass(const String& ClassName);
  void Remove();

 protected:
  // Lists are freed through their own type, never through the interface.
  ~IHtNodeList() = default;

 private:
  THtNodeList* List() noexcept;
  const THtNodeList* List() const noexcept;
};

class THtNodeList : public THtObjectList, public IHtNodeList, public TPooled {
  HT_DECLARE_CLASS(THtNodeList, THtObjectList)

 public:
  explicit THtNodeList(bool AOwnsObjects = true, bool AIsRefCounted = false);
  // A reference-counted list must not be destroyed while references exist; Free checks that.
  ~THtNodeList() override;

  // A new reference-counted view, handed out at once.
  static IHtNodeListPtr NewRefCounted(bool AOwnsObjects = false);
  // The checked free path: raises EInvalidPointer (message: the class name) when references to a reference-counted
  // list are still alive, and leaves the list alone; otherwise frees it. Null is ignored.
  static void Free(THtNodeList* List);

  bool IsRefCounted() const noexcept;
  // Number of live interface references; 0 for a list that is not reference-counted.
  Integer RefCount() const noexcept;
  // An interface reference to this list (see the header comment for its ownership).
  IHtNodeListPtr AsInterface();

  // --- Membership and order (owning lists keep the sibling links) ---------------------------------------------
  Integer Add(THtNode* Node);
  void Insert(Integer Index, THtNode* Item);
  // Removes the item; an owning list frees it.
  void Delete(Integer Index);
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  // Takes the item out without freeing it; its former index, or -1 when absent. The node's FNextSibling is
  // cleared when an owning list gives it up.
  Integer RemoveItem(THtNode* Item);
  Integer ExtractItem(THtNode* Item) { return RemoveItem(Item); }
  // RemoveItem giving the node back (nullptr when absent).
  THtNode* Extract(THtNode* Item) { return RemoveItem(Item) >= 0 ? Item : nullptr; }
  // Replaces the item at Index (an owning list frees the old one).
  void Put(Integer Index, THtNode* Item);
  // Orders the items by Compare; an owning list relinks its nodes in the new order.
  void Sort(TListSortCompare Compare);
  // Empties the list (freeing the items when owning).
  void Clear() override;
  // Room for NewCapacity items. A capacity the slot can hold brings the items back into it: the position index, whose
  // pointer lives there meanwhile, goes first (the base's own calls come here too).
  void SetCapacity(Integer NewCapacity) override;
  // Takes out, in one pass, every node Take picks, without freeing them (linear, however many go).
  void RemoveWhere(const std::function<bool(THtNode*)>& Take);
  // Rewrites every FNextSibling from the list order (after a sort of an owning list).
  void RelinkSiblings();

  THtNode* GetNode(Integer Index) const;
  THtNode* operator[](Integer Index) const { return GetNode(Index); }
  // The first and last node (nullptr when empty). First() and Last() are the reshaping operations below.
  THtNode* FirstNode() const;
  THtNode* LastNode() const;
  Integer IndexOf(const THtNode* Node) const;
  Integer GetCount() const { return Count(); }

  // --- Positions, for the nodes' sibling and index questions --------------------------------------------------
  // An owning list answers these from an index it builds on first use, so that asking them for every child of a long
  // list costs linear time in all. A change of order drops the index; a child appended or taken out, or a child's
  // tag changed, keeps the counts of the positions before it, so that a long list growing at its end pays for the
  // new children alone. Views
  // and short lists count as IndexOf does; nodes never pay a byte for it. Building the index writes to the list:
  // like every other use of a tree, these questions are asked on one thread at a time.
  //
  // The position of Node, as IndexOf gives it (-1 when absent).
  Integer PositionOf(const THtNode* Node) const;
  // The number of nodes before Position whose tag is not empty.
  Integer TaggedBefore(Integer Position) const;
  // The position of the last node whose tag is not empty; -1 when there is none.
  Integer LastTaggedPosition() const;
  // The number of nodes before Position whose tag equals that of the node at Position.
  Integer SameTagBefore(Integer Position) const;
  // Node, a child, is about to get another tag (THtNode::SetTag reports it while the old one is still there): the
  // counts from its position on are worked out again when next asked for.
  void TagChanging(const THtNode* Node) noexcept;
  THtNodeListEnumerator GetEnumerator() { return THtNodeListEnumerator(this); }

  // Range-for over the nodes (the list must not change during the loop).
  class iterator {
   public:
    iterator(const THtNodeList* l, Integer i) : FList(l), FIndex(i) {}
    THtNode* operator*() const;
    iterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const iterator& o) const { return FIndex != o.FIndex; }

   private:
    const THtNodeList* FList;
    Integer FIndex;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, Count()); }

  // --- Operations on every node of the set --------------------------------------------------------------------
  THtNode* AddNode(THtNode* Node);
  // The values of all nodes joined by "," (an empty value at the start is dropped, later ones are kept).
  String GetAttr(const String& Name);
  void SetAttr(const String& Name, const String& Value);
  String GetCSS(const String& Name);
  void SetCSS(const String& Name, const String& Value);
  // The inner HTML of the first node.
  String GetHTML();
  void SetHTML(const String& Value);
  // The inner text of every node, concatenated.
  String GetText();
  // Appends a text child holding Value to every node; the list then holds the new text nodes.
  void SetText(const String& Value);
  IHtNodeListPtr AddClass(const String& ClassName);
  IHtNodeListPtr RemoveClass(const String& ClassName);
  IHtNodeListPtr ToggleClass(const String& ClassName);
  // Empties the list from the end, deleting each node from its parent (which frees it). A node inside another
  // entry, and a repeated entry, is freed once, with its ancestor.
  void Remove();

  // --- Actions returning the list, reshaping and sorting (views; see node_sets.h) --------------------------------
  THtNodeList& Attribute(const String& Name, const String& Value);
  // Sets the attribute "on" + EventName (click gives onclick).
  THtNodeList& on(const String& EventName, const String& Func);
  THtNodeList& Style(const String& StyleName, const String& StyleValue);
  THtNodeList& Each(TObject* Func);
  // Keep at most the first (First) or the last (Last) entry.
  THtNodeList& First();
  THtNodeList& Last();
  // Every entry replaced by its node's parent (nil for none; repeats stay).
  THtNodeList& Parent();
  // The children of every node, in order.
  THtNodeList& Children();
  // A new last child Tag in every node; the list then holds the new children.
  THtNodeList& Append(const String& Tag);
  // AttrName: key attribute names separated by ","; a name starting with "^" sorts opposite to Asc.
  void SortbyAttr(const String& AttrName, THtSortCompareType Compare, bool Asc);
  // Orders by the first node's CompareWith(Compare, other); nodes of one parent change places in that parent too.
  void SortElements(TObject* Compare, bool Asc);

 protected:
  void Notify(void* Ptr, TListNotification Action) override;
  // Most elements hold one child, kept in the list object; a second one starts an array of four.
  void Grow() override;
  // Arrays of up to 63 items (with the word in front that keeps their capacity) come from the small-block pool, as
  // the list itself does (Clear gives them back).
  void** NewItemArray(Integer Capacity) override;
  void FreeItemArray(void** Block, Integer Capacity) noexcept override;

 private:
  void LinkAt(Integer Index);
  // Asks for the memory of the blocks Node owns (its child list, its attributes, its text), about to be freed.
  static void PrefetchOwnedBlocks(const THtNode* Node) noexcept;
  // The same one step further: the arrays of its child list and attribute list, and the heap block of a long text.
  static void PrefetchOwnedArrays(const THtNode* Node) noexcept;
  void CheckInsertable(const THtNode* Node) const;
  // Order or membership changed: the position index is out of date.
  void Changed() noexcept;
  // Runs Change, a change of membership at position From (an item added, inserted or taken out there), keeping the
  // counts of the positions before From, which the notification of the change would drop with the rest.
  template <class TChange>
  void ChangeAt(Integer From, TChange&& Change);
  struct TPositions;
  TPositions& Positions() const;
  // What most lists never need, in one block made on first use: the position index of an owning list (see
  // PositionOf) and, for a reference-counted list (made with it), the counted flag and the control block of its
  // live references. Its pointer has no field of its own: it lives in the inline slot, which is free
  // whenever the block exists. An owning list makes the block only once it holds more items than the slot (the
  // items are then in an array of their own) and drops it before its items can come back into the slot; a
  // reference-counted list keeps its items out of the slot for its whole life. Whether the block exists needs no
  // flag either: its pointer is stored with the lowest bit set, which no item has (objects are aligned to 8), so a
  // glance at the slot tells an item or nothing from the block.
  struct TSide;
  TSide& Side() const;
  TSide* SideOrNull() const noexcept {
    const auto marked = reinterpret_cast<uintptr_t>(FSlots[0]);
    return marked & kSideMark ? reinterpret_cast<TSide*>(marked - kSideMark) : nullptr;
  }
  void SetSide(TSide* Side) const noexcept {
    FSlots[0] = Side ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(Side) + kSideMark) : nullptr;
  }
  bool ItemsInSlots() const noexcept { return TList::List() == FSlots; }
  void DropSide() noexcept;
  static constexpr uintptr_t kSideMark = 1;

  // Most elements hold one child (a text, an element): it lives here, without an array of its own. Two slots would
  // make every list a word longer for the elements with exactly two children, which are fewer (the peak of a
  // parsed book stays the same either way).
  mutable void* FSlots[1] = {};
};

inline THtNodeList* IHtNodeList::List() noexcept { return static_cast<THtNodeList*>(this); }
inline const THtNodeList* IHtNodeList::List() const noexcept { return static_cast<const THtNodeList*>(this); }
inline THtNode* IHtNodeList::GetNode(Integer Index) const { return List()->GetNode(Index); }
inline Integer IHtNodeList::GetCount() const { return List()->GetCount(); }
inline THtNodeListEnumerator IHtNodeList::GetEnumerator() { return List()->GetEnumerator(); }
inline THtNode* IHtNodeList::AddNode(THtNode* Node) { return List()->AddNode(Node); }
inline String IHtNodeList::GetAttr(const String& Name) { return List()->GetAttr(Name); }
inline void IHtNodeList::SetAttr(const String& Name, const String& Value) { List()->SetAttr(Name, Value); }
inline String IHtNodeList::GetCSS(const String& Name) { return List()->GetCSS(Name); }
inline void IHtNodeList::SetCSS(const String& Name, const String& Value) { List()->SetCSS(Name, Value); }
inline String IHtNodeList::GetHTML() { return List()->GetHTML(); }
inline void IHtNodeList::SetHTML(const String& Value) { List()->SetHTML(Value); }
inline String IHtNodeList::GetText() { return List()->GetText(); }
inline void IHtNodeList::SetText(const String& Value) { List()->SetText(Value); }
inline IHtNodeListPtr IHtNodeList::AddClass(const String& ClassName) { return List()->AddClass(ClassName); }
inline IHtNodeListPtr IHtNodeList::RemoveClass(const String& ClassName) { return List()->RemoveClass(ClassName); }
inline IHtNodeListPtr IHtNodeList::ToggleClass(const String& ClassName) { return List()->ToggleClass(ClassName); }
inline void IHtNodeList::Remove() { List()->Remove(); }

}  // namespace ht
