// The attribute list of one node: name and value pairs kept sorted by name, so lookups are binary searches and
// every writer emits attributes in name order. Names are interned (THtName); in a case-insensitive list (HTML, the
// default) they are stored with A-Z lowered.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/small_blocks.h"
#include "markup/node_names.h"
#include "markup/attribute_value.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TFastString;
class TFastRawString;

// Two words: the interned name and the value's handle (a short value is shared with every other entry, in any tree,
// that holds the same text).
struct THtAttribute {
  THtName Name;
  THtAttrValue Value;
};
using PHtAttribute = THtAttribute*;

// HTML's boolean attributes (checked, selected, disabled ...): the only ones whose presence is their value, and so
// the only ones the writer shortens to their bare name.
Boolean IsBooleanAttribute(StringView Name);

// Not a TObject: nothing reaches a list through the object model, and the list stays a pointer smaller (a list
// and its two usual attributes are one block of 48 bytes).
class THtAttributes : public TPooled {
 public:
  THtAttributes() = default;
  explicit THtAttributes(bool caseSensitive) : CaseSensitive(caseSensitive) {}
  ~THtAttributes();
  THtAttributes(const THtAttributes&) = delete;
  THtAttributes& operator=(const THtAttributes&) = delete;

  // A list whose first Room entries live in the list's own block (Room above 255 gets none there): a node's list
  // and its usual one or two attributes are one block instead of two. The list still grows past Room as any list
  // does; its address never changes.
  static std::unique_ptr<THtAttributes> NewWithRoom(bool caseSensitive, Integer Room);
  // Frees the list's block with the room it was made with.
  static void operator delete(THtAttributes* List, std::destroying_delete_t) noexcept;

  Integer Count() const noexcept { return FCount; }
  Integer Capacity() const noexcept;

  // Binary search: True and the index of the (first) entry when present, else False and the insertion point.
  // An empty name is never found.
  bool Find(StringView AttrName, Integer& Index) const;
  Integer Indexof(StringView AttrName) const;
  // The value, or the empty string when absent (the returned reference stays valid until the list changes).
  const String& GetAttribute(StringView Name) const;
  // Replaces the value of an existing entry (only when it differs) or inserts a new entry at its sorted place.
  // Returns True when the list changed.
  bool SetAttribute(StringView Name, const String& Value);
  // Inserts at the sorted place without looking for an existing entry: a second entry of the same name goes
  // before the first one, so lookups then see the newer value.
  void Add(StringView AttrName, const String& AttrValue);
  // The same, taking the value over instead of copying it.
  void Add(StringView AttrName, String&& AttrValue);
  // Makes room for at least ACapacity entries, so that a list filled one entry at a time does not grow step by step.
  void Reserve(Integer ACapacity);
  // Filling many entries at once (the readers): AppendUnsorted puts a pair at the end, its name stored as Add
  // stores it, and leaves the order alone; SortAppended then puts the entries from First on in their places with
  // one sort, instead of one shift of the list per pair. The result is the list that storing them one by one, in
  // the order appended, would have made: with SetAttribute for an entry whose Replaces flag is set (all of them
  // when Replaces is null; the flags count from First), and otherwise only when the name is not there yet. Until
  // SortAppended runs, only the index access is meaningful.
  void AppendUnsorted(StringView AttrName, String AttrValue);
  // The same with the name already interned (as a reader keeps the names it meets): stored as it is unless the list
  // would lower it.
  void AppendUnsorted(const THtName& AttrName, String AttrValue);
  void SortAppended(Integer First, const std::vector<bool>* Replaces);
  void ClearAttr(StringView Name);
  // Empties the list; the storage stays for reuse.
  void Clear();
  // Replaces the entries with Source's, in storage of exactly that size; Source is left empty, its storage kept for
  // reuse. The case rule comes along with the entries.
  void TakeEntries(THtAttributes& Source);

  // Direct access; an index outside 0..Count-1 raises EListError.
  const String& GetName(Integer Index) const;
  const THtName& GetNameRec(Integer Index) const;
  const String& GetValue(Integer Index) const;
  void SetValue(Integer Index, const String& Value);
  PHtAttribute GetItem(Integer Index);
  const THtAttribute* GetItem(Integer Index) const;

  // All pairs as name="escaped value", one blank between pairs; never shortened.
  String AsString() const;
  // The pairs as HTML (or, case-sensitive, XML) attribute text, each preceded by a blank. In a case-insensitive
  // list a pair whose value equals its name (checked="checked") is written shortened, as the name alone.
  void FastAsString(TFastString& FS) const;
  // The same as UTF-8, never shortened.
  void FastAsUTF8String(TFastRawString& FS) const;

  // Range access to the pairs in use.
  const THtAttribute* begin() const noexcept { return FList; }
  const THtAttribute* end() const noexcept { return FList + FCount; }

 private:
  Integer Compare(StringView Stored, StringView Searched) const;
  void InsertAt(Integer Index, StringView Name, String Value);
  THtName StoredName(StringView Name) const;
  void GrowForOneMore();
  void AppendStored(THtName Name, String AttrValue);
  // Moves the entries into storage of NewCapacity entries (more than now), from the small-block pool.
  void SetCapacityTo(Integer NewCapacity);
  void CheckIndex(Integer Index) const;
  THtAttribute* RoomEntries() noexcept { return reinterpret_cast<THtAttribute*>(this + 1); }
  // Without room of its own the memory behind the object is another block's, whatever FList points to.
  bool InRoom() const noexcept {
    return FRoom > 0 && FList == reinterpret_cast<const THtAttribute*>(this + 1);
  }

  // Entries FCount..Capacity()-1 are empty and kept for reuse. FList is either the room behind the object (FRoom
  // entries, made with NewWithRoom) or an array of its own, which keeps its capacity in front of its entries: the
  // list is 16 bytes, and a list with its two usual attributes one block of 48.
  THtAttribute* FList = nullptr;
  Integer FCount = 0;
  uint8_t FRoom = 0;

 public:
  // False: names compare without regard to ASCII case and are stored lowered. True: stored and compared exactly.
  // (Declared last, beside FRoom, so that the header keeps to two words.)
  bool CaseSensitive = false;
};
static_assert(sizeof(THtAttributes) == 16, "a node's attribute list header stays two words");
static_assert(sizeof(THtAttributes) % alignof(THtAttribute) == 0, "the room behind a list is aligned for entries");

}  // namespace ht
