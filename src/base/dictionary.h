// Open-addressing hash tables keyed by 32-bit numbers: identifiers, or the hash of a string that lives inside each
// stored item (the table never copies key strings). All share one layout: a power-of-two array of slots
// {Key, pointer}; slot i is empty exactly when its Key equals i (the table is never full, so an occupied slot cannot
// have that key). Linear probing keeps every cluster ordered by home slot, so a search stops at the first entry
// that sits closer to its home than the searched key would; deletion shifts the cluster back, without tombstones.
//
// Search results are slot numbers: the slot of the key, or the bitwise complement of the slot where it would go
// (always negative). After a successful search the caller may read or replace the slot's object directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

// ---- Hashes (32-bit wrapping arithmetic) ------------------------------------------------------------------------
// The default hash of the string tables.
inline Integer HashChars(const Char* P, Integer Count) {
  // h := h * A + c + B per code unit, four units per step: the expanded form has one multiplication on the
  // dependency chain instead of four, and wraps to the same 32-bit value.
  constexpr uint32_t A = 1041204193u, B = 1507220783u;
  constexpr uint32_t A2 = A * A, A3 = A2 * A, A4 = A2 * A2;
  uint32_t H = 0;
  Integer I = 0;
  for (; I <= Count - 4; I += 4)
    H = H * A4 + (P[I] + B) * A3 + (P[I + 1] + B) * A2 + (P[I + 2] + B) * A + (P[I + 3] + B);
  switch (Count - I) {
    case 3:
      H = H * A3 + (P[I] + B) * A2 + (P[I + 1] + B) * A + (P[I + 2] + B);
      break;
    case 2:
      H = H * A2 + (P[I] + B) * A + (P[I + 1] + B);
      break;
    case 1:
      H = H * A + (P[I] + B);
      break;
    default:
      break;
  }
  return static_cast<Integer>(H * 2428515463u);
}
inline Integer HashChars(StringView S) { return HashChars(S.data(), static_cast<Integer>(S.size())); }
// The hash of the byte-keyed tables: keyed by a secret drawn at start-up, so its values differ from run to run and
// must never be stored.
Integer HashUTF8Bytes(const void* P, Integer Len);
inline Integer HashUTF8Bytes(std::string_view S) { return HashUTF8Bytes(S.data(), static_cast<Integer>(S.size())); }
// The hash of tag names, interned names, class names and the character-reference and colour tables.
inline Integer RSHash(const Char* P, Integer Count) {
  uint32_t H = 0, A = 63689;
  for (Integer I = 0; I < Count; ++I) {
    H = H * A + P[I];
    A *= 378551u;
  }
  return static_cast<Integer>(H);
}
inline Integer RSHash(StringView S) { return RSHash(S.data(), static_cast<Integer>(S.size())); }

using THtHashFunc = Integer (*)(const Char* P, Integer Count);

// Every bit of the result depends on every bit of Key (the finishing step of a well-known 64-bit hash): for tables
// keyed by addresses, whose low bits repeat and whose high bits barely change.
inline uint64_t MixBits(uint64_t Key) {
  Key ^= Key >> 33;
  Key *= 0xFF51AFD7ED558CCDull;
  Key ^= Key >> 33;
  Key *= 0xC4CEB9FE1A85EC53ull;
  Key ^= Key >> 33;
  return Key;
}
inline uint64_t MixBits(const void* Address) { return MixBits(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Address))); }

// ---- Key extractors ---------------------------------------------------------------------------------------------
// String tables find the key inside each stored item through one of these.
using TDictKeyFunc = StringView (*)(const TObject* AObj);      // object tables
using TPointerKeyFunc = StringView (*)(const void* ARec);      // pointer tables
using TUTF8KeyFunc = std::string_view (*)(const void* ARec);   // byte-keyed tables

namespace detail {
template <typename M>
struct TMemberOf;
template <typename F, typename C>
struct TMemberOf<F C::*> {
  using Class = C;
};
template <auto Member, typename C>
decltype(auto) ReadMember(const C* Obj) {
  if constexpr (std::is_member_function_pointer_v<decltype(Member)>) {
    static_assert(std::is_lvalue_reference_v<decltype((Obj->*Member)())>,
                  "a key getter must return a reference to a field, not a temporary");
    return (Obj->*Member)();
  } else {
    return (Obj->*Member);
  }
}
}  // namespace detail

// FieldOffset<&TItem::Name> names the key field (or a getter returning a reference to it) of the stored items and
// converts to the extractor that the table's constructor takes.
template <auto Member>
struct TFieldKey {
  using Class = typename detail::TMemberOf<decltype(Member)>::Class;
  static StringView ObjectKey(const TObject* AObj) {
    return StringView(detail::ReadMember<Member>(static_cast<const Class*>(AObj)));
  }
  static StringView RecordKey(const void* ARec) {
    return StringView(detail::ReadMember<Member>(static_cast<const Class*>(ARec)));
  }
  static std::string_view BytesKey(const void* ARec) {
    return std::string_view(detail::ReadMember<Member>(static_cast<const Class*>(ARec)));
  }
  constexpr operator TDictKeyFunc() const { return &ObjectKey; }
  constexpr operator TPointerKeyFunc() const { return &RecordKey; }
  constexpr operator TUTF8KeyFunc() const { return &BytesKey; }
};
template <auto Member>
inline constexpr TFieldKey<Member> FieldOffset{};

// ---- Slots ------------------------------------------------------------------------------------------------------
// Naturally aligned (16 bytes on 64-bit): a packed 12-byte slot would make every reference to its pointer field
// misaligned, a trap for callers that read or replace a found slot's object directly.
struct TShaObjectDictionaryItem {
  Integer Key;
  TObject* Obj;
};
struct THtPointerDictionaryItem {
  Integer Key;
  void* Value;
};
using TShaObjectDictionaryItems = std::vector<TShaObjectDictionaryItem>;
using THtPointerDictionaryItems = std::vector<THtPointerDictionaryItem>;

namespace detail {
// The search of an integer key: the slot holding ID, or the complement of the slot where it belongs. Probing stops
// at an empty slot or at an entry closer to its home than ID would be at that step. A slot whose Key equals ID is
// always occupied (an empty slot S holds S, and the search never wraps far enough for S to equal ID), so the key
// test may come first.
template <typename TItem>
inline Integer ProbeID(const TItem* Items, Integer Mask, Integer ID) {
  const uint32_t M = static_cast<uint32_t>(Mask);
  const uint32_t Wanted = static_cast<uint32_t>(ID);
  uint32_t S = (Wanted + 1) & M;
  for (uint32_t I = 1;; ++I) {
    const uint32_t Key = static_cast<uint32_t>(Items[S].Key);
    // An empty slot holds its own number as key: a match there (S == Wanted) is the empty mark, not the ID.
    if (Key == Wanted && Key != S) return static_cast<Integer>(S);
    if (((S - Key) & M) < I) return ~static_cast<Integer>(S);
    S = (S + 1) & M;
  }
}

// The search of a hashed string key: like ProbeID, with Match deciding between entries of equal hash.
template <typename TItem, typename TMatch>
inline Integer ProbeHashed(const TItem* Items, Integer Mask, Integer Hash, TMatch&& Match) {
  const uint32_t M = static_cast<uint32_t>(Mask);
  const uint32_t Wanted = static_cast<uint32_t>(Hash);
  uint32_t S = (Wanted + 1) & M;
  for (uint32_t I = 1;; ++I) {
    const uint32_t Key = static_cast<uint32_t>(Items[S].Key);
    if (Key == Wanted && Key != S) {
      if (Match(Items[S])) return static_cast<Integer>(S);
    } else if (((S - Key) & M) < I) {
      return ~static_cast<Integer>(S);
    }
    S = (S + 1) & M;
  }
}

inline bool SameKey(StringView Stored, StringView Key) {
  // Empty keys never reach memcmp: their data pointer may be null.
  return Stored.size() == Key.size() &&
         (Key.empty() || Stored.data() == Key.data() ||
          std::memcmp(Stored.data(), Key.data(), Key.size() * sizeof(Char)) == 0);
}
}  // namespace detail

// The capacity for a requested size and a count: the smallest power of two from 4 up whose three quarters (seven
// eighths when ACount is above 100000) exceed max(ASize, ACount), at most 2^30. A request above 2^30 raises
// EOutOfMemory.
Integer CapacityFor(Integer ASize, Integer ACount);

// ---- Integer-keyed object table ---------------------------------------------------------------------------------
class THtIdObjectDictionary : public TObject {
 public:
  explicit THtIdObjectDictionary(Integer ACapacity = 0, bool AOwnsObjects = false);
  // Frees owned objects.
  ~THtIdObjectDictionary() override;

  // Grows to CapacityFor(ASize, Count); never shrinks while holding entries.
  void Resize(Integer ASize);
  // Empties the table (freeing owned objects) sized for ACapacity.
  void Clear(Integer ACapacity = 0);
  // The slot of ID, or the complement of its insertion slot. Records ID in LastKey.
  Integer IndexOfID(Integer ID) {
    FLastKey = ID;
    return detail::ProbeID(FItems.data(), FMask, ID);
  }
  // Inserts when absent and returns the slot; when present changes nothing and returns the complement of its slot.
  Integer Add(Integer ID, TObject* Obj);
  // Removes the entry and returns its object without freeing it; nullptr when absent.
  TObject* Extract(Integer ID);
  // Extract, then free when owning.
  void Remove(Integer ID);
  // The object stored under ID, or nullptr.
  TObject* ObjectOf(Integer ID) const {
    const Integer S = detail::ProbeID(FItems.data(), FMask, ID);
    return S >= 0 ? FItems[static_cast<size_t>(S)].Obj : nullptr;
  }
  // Enumeration in slot order: start with Pos = 0; nullptr at the end.
  TObject* GetNext(Integer& Pos) const;

  Integer Count() const { return FCount; }
  Integer Capacity() const { return FMask + 1; }
  Integer Threshold() const { return FThreshold; }
  Integer Mask() const { return FMask; }
  Integer LastKey() const { return FLastKey; }
  // Direct slot access for a found slot (0 .. Mask).
  TShaObjectDictionaryItem& Items(Integer Slot) { return FItems[static_cast<size_t>(Slot)]; }
  const TShaObjectDictionaryItem& Items(Integer Slot) const { return FItems[static_cast<size_t>(Slot)]; }
  bool SlotUsed(Integer Slot) const { return FItems[static_cast<size_t>(Slot)].Key != Slot; }

  bool OwnsObjects;

 protected:
  // Growth check of every insertion call; throws EOutOfMemory when a table of 2^30 slots is full.
  void GrowIfNeeded();
  // Stores (Key, Obj) at the complement position Pos of a failed search; returns the slot.
  Integer InsertAt(Integer Pos, Integer Key, TObject* Obj);
  // Removes the entry at Slot by shifting its cluster back.
  void DeleteAt(Integer Slot);
  void FreeOwned();

  TShaObjectDictionaryItems FItems;
  Integer FCount = 0;
  Integer FThreshold = 0;
  Integer FMask = -1;
  Integer FLastKey = 0;
};

// ---- String-keyed object table: the key is a string inside each stored object ----------------------------------
class THtObjectDictionary : public THtIdObjectDictionary {
 public:
  // AHash nullptr selects HashChars (exact, case-sensitive keys).
  THtObjectDictionary(Integer ACapacity, bool AOwnsObjects, TDictKeyFunc AKeyOffset, THtHashFunc AHash = nullptr);

  THtHashFunc Hash() const { return FHash; }
  TDictKeyFunc KeyOffset() const { return FKeyOffset; }
  Integer HashOf(StringView Key) const { return HashOf(Key.data(), static_cast<Integer>(Key.size())); }
  Integer HashOf(const Char* P, Integer Len) const {
    return FHash == static_cast<THtHashFunc>(&HashChars) ? HashChars(P, Len) : FHash(P, Len);
  }

  // Slot of Key (hash AHash), or the complement of its insertion slot. Keys match by text, case-sensitively.
  Integer IndexOfKey(Integer AHash, StringView Key) const {
    const TDictKeyFunc KeyOf = FKeyOffset;
    return detail::ProbeHashed(FItems.data(), FMask, AHash, [KeyOf, Key](const TShaObjectDictionaryItem& Item) {
      return Item.Obj && detail::SameKey(KeyOf(Item.Obj), Key);
    });
  }
  Integer IndexOfBuffer(Integer AHash, const Char* P, Integer Len) const {
    return IndexOfKey(AHash, StringView(P, Len > 0 ? static_cast<size_t>(Len) : 0));
  }
  bool TryGetValue(StringView Key, TObject*& Obj) const {
    const Integer S = IndexOfKey(HashOf(Key), Key);
    Obj = S >= 0 ? FItems[static_cast<size_t>(S)].Obj : nullptr;
    return S >= 0;
  }
  // The object stored under Key, or nullptr.
  TObject* Find(StringView Key) const {
    const Integer S = IndexOfKey(HashOf(Key), Key);
    return S >= 0 ? FItems[static_cast<size_t>(S)].Obj : nullptr;
  }
  // Stores Obj under Key: an existing entry takes Obj (an owned old object other than Obj is freed). Returns the slot.
  Integer AddHashed(Integer AHash, StringView Key, TObject* Obj);
  Integer Add(StringView Key, TObject* Obj) { return AddHashed(HashOf(Key), Key, Obj); }
  // Adds Obj under the key string inside it; returns Obj.
  TObject* AddItem(TObject* Obj);
  TObject* ExtractHashed(Integer AHash, StringView Key);
  TObject* Extract(StringView Key) { return ExtractHashed(HashOf(Key), Key); }
  void Remove(StringView Key);

 private:
  TDictKeyFunc FKeyOffset;
  THtHashFunc FHash;
};

// ---- Integer-keyed pointer table (never frees anything) ---------------------------------------------------------
class THtIdPointerDictionary : public TObject {
 public:
  explicit THtIdPointerDictionary(Integer ACapacity = 0);
  ~THtIdPointerDictionary() override = default;

  void Resize(Integer ASize);
  void Clear(Integer ACapacity = 0);
  Integer IndexOfID(Integer ID) const { return detail::ProbeID(FItems.data(), FMask, ID); }
  // Inserts or replaces; returns the slot.
  Integer SetValue(Integer ID, void* P);
  // The pointer stored under ID, or nullptr.
  void* ValueOf(Integer ID) const {
    const Integer S = detail::ProbeID(FItems.data(), FMask, ID);
    return S >= 0 ? FItems[static_cast<size_t>(S)].Value : nullptr;
  }
  // Removes the entry and returns its pointer; nullptr when absent.
  void* Extract(Integer ID);
  void* GetNext(Integer& Pos) const;

  Integer Count() const { return FCount; }
  Integer Capacity() const { return FMask + 1; }
  Integer Threshold() const { return FThreshold; }
  Integer Mask() const { return FMask; }
  THtPointerDictionaryItem& Items(Integer Slot) { return FItems[static_cast<size_t>(Slot)]; }
  const THtPointerDictionaryItem& Items(Integer Slot) const { return FItems[static_cast<size_t>(Slot)]; }
  bool SlotUsed(Integer Slot) const { return FItems[static_cast<size_t>(Slot)].Key != Slot; }

 protected:
  void GrowIfNeeded();
  Integer InsertAt(Integer Pos, Integer Key, void* P);
  void DeleteAt(Integer Slot);

  THtPointerDictionaryItems FItems;
  Integer FCount = 0;
  Integer FThreshold = 0;
  Integer FMask = -1;
};

// ---- String-keyed pointer table: records whose key string the extractor reads -----------------------------------
class THtPointerDictionary : public THtIdPointerDictionary {
 public:
  THtPointerDictionary(Integer ACapacity, TPointerKeyFunc AKeyOffset, THtHashFunc AHash = nullptr);

  THtHashFunc Hash() const { return FHash; }
  TPointerKeyFunc KeyOffset() const { return FKeyOffset; }
  Integer HashOf(StringView Key) const { return HashOf(Key.data(), static_cast<Integer>(Key.size())); }
  Integer HashOf(const Char* P, Integer Len) const {
    return FHash == static_cast<THtHashFunc>(&HashChars) ? HashChars(P, Len) : FHash(P, Len);
  }

  Integer IndexOfKey(Integer AHash, StringView Key) const {
    const TPointerKeyFunc KeyOf = FKeyOffset;
    return detail::ProbeHashed(FItems.data(), FMask, AHash, [KeyOf, Key](const THtPointerDictionaryItem& Item) {
      return Item.Value && detail::SameKey(KeyOf(Item.Value), Key);
    });
  }
  Integer IndexOfBuffer(Integer AHash, const Char* P, Integer Len) const {
    return IndexOfKey(AHash, StringView(P, Len > 0 ? static_cast<size_t>(Len) : 0));
  }
  bool TryGetValue(StringView Key, void*& P) const {
    const Integer S = IndexOfKey(HashOf(Key), Key);
    P = S >= 0 ? FItems[static_cast<size_t>(S)].Value : nullptr;
    return S >= 0;
  }
  bool TryGetBuffer(const Char* P, Integer Len, void*& Value) const;
  // Inserts or replaces; returns the slot.
  Integer AddHashed(Integer AHash, StringView Key, void* P);
  Integer Add(StringView Key, void* P) { return AddHashed(HashOf(Key), Key, P); }
  // Adds the record under the key string inside it.
  Integer AddItem(void* P);
  void* Extract(StringView Key);

 private:
  TPointerKeyFunc FKeyOffset;
  THtHashFunc FHash;
};

// ---- Byte-keyed pointer table ------------------------------------------------------------------------------------
class THtUTF8Dictionary : public THtIdPointerDictionary {
 public:
  THtUTF8Dictionary(Integer ACapacity, TUTF8KeyFunc AKeyOffset);

  TUTF8KeyFunc KeyOffset() const { return FKeyOffset; }
  Integer IndexOfKey(Integer AHash, const void* Bytes, Integer Len) const;
  Integer IndexOfKey(std::string_view Key) const {
    return IndexOfKey(HashUTF8Bytes(Key), Key.data(), static_cast<Integer>(Key.size()));
  }
  bool TryGetValue(std::string_view Key, void*& P) const;
  // Inserts or replaces; returns the slot.
  Integer AddHashed(Integer AHash, const void* Bytes, Integer Len, void* Rec);
  Integer AddItem(void* Rec);

 private:
  TUTF8KeyFunc FKeyOffset;
};

// ---- Name/object pairs in an owning table -----------------------------------------------------------------------
class THtNameObjectPair : public TObject {
 public:
  THtNameObjectPair(StringView AName, TObject* AObj) : Name(AName), Obj(AObj) {}
  String Name;
  TObject* Obj;  // not owned by the pair
};

class THtStringList : public THtObjectDictionary {
 public:
  explicit THtStringList(Integer ACapacity = 0);
  // A new pair (Name, Obj); an existing pair under Name is freed and replaced.
  void AddObject(StringView Name, TObject* Obj);
  bool Contains(StringView Name) const;
  // The pair's object under Name, or nullptr.
  TObject* ObjectOf(StringView Name) const;
};

}  // namespace ht
