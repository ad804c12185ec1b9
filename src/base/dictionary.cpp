/*
 * Implements hash tables that map an integer key, either an ID or the hash of a text, to one
 * pointer, in a flat array whose size is a power of two. A few shared templates search, insert,
 * delete and resize for the table classes, working on the slots, mask, count and threshold that
 * each table holds. An add first grows the table if needed, then searches, and passes the negative
 * search result to the insert as the place to use. Object tables can own and delete what they
 * store, while pointer tables just drop their pointers. One slot stays empty, because searches
 * rely on it to end.
 */
#include "base/dictionary.h"

#include <cstdint>
#include <cstring>
#include <random>

#include "platform/rtl/exceptions.h"

namespace ht {

namespace {

constexpr Integer MaxCapacity = 1 << 30;
constexpr Integer LargeTable = 100000;

// ---- The probing discipline shared by every table ---------------------------------------------------------------
// Probe count of slot S: 1 at the entry's home ((Key + 1) and Mask), one more per step, 0 for an empty slot.
inline uint32_t ProbeCount(uint32_t S, uint32_t Key, uint32_t Mask) { return (S - Key) & Mask; }

// The slot of K whose entry satisfies Match, or the complement of the slot where K belongs.
template <typename TItem, typename TMatch>
inline Integer Probe(const TItem* Items, Integer Mask, Integer K, TMatch&& Match) {
  // With Mask 7, keys 5 and 13 both have home 6, so 13 sits in slot 7 with probe count 2. A search
  // for 21, home 6 again, passes both and reaches the empty slot 0 at step 3, where 0 < 3 gives ~0
  // = -1. Without an empty slot the search for an absent key might not end.
  const uint32_t M = static_cast<uint32_t>(Mask);
  const uint32_t Wanted = static_cast<uint32_t>(K);
  uint32_t S = Wanted;
  uint32_t I = 0;
  for (;;) {
    S = (S + 1) & M;
    ++I;
    const uint32_t Key = static_cast<uint32_t>(Items[S].Key);
    // An empty slot, or an entry closer to its home than K would be: K is absent and belongs here.
    if (ProbeCount(S, Key, M) < I) return ~static_cast<Integer>(S);
    if (Key == Wanted && Match(Items[S])) return static_cast<Integer>(S);
  }
}

template <typename TItem>
void MarkAllEmpty(std::vector<TItem>& Items) {
  const size_t N = Items.size();
  // An empty slot holds its own index as its key. No key value is lost to this: an entry could
  // reach the slot matching its own key only after probing the whole table, which the one empty
  // slot rules out.
  for (size_t I = 0; I < N; ++I) Items[I] = TItem{static_cast<Integer>(I), nullptr};
}

template <typename TItem>
void SetThreshold(Integer NewCap, Integer Count, Integer& Threshold) {
  if (NewCap == MaxCapacity)
    Threshold = NewCap - 1;
  else if (Count > LargeTable)
    Threshold = NewCap - NewCap / 8;
  else
    Threshold = NewCap - NewCap / 4;
}

template <typename TItem>
void ResizeTable(std::vector<TItem>& Items, Integer& Mask, Integer& Threshold, Integer Count, Integer ASize) {
  const Integer NewCap = CapacityFor(ASize, Count);
  const Integer OldCap = static_cast<Integer>(Items.size());
  // A table with entries never shrinks; only an empty one may get smaller.
  if (NewCap == OldCap || (NewCap < OldCap && Count > 0)) return;
  // The new array is filled before the swap, so a failed allocation leaves the old table as it
  // was.
  std::vector<TItem> NewItems(static_cast<size_t>(NewCap));
  MarkAllEmpty(NewItems);
  const uint32_t NewMask = static_cast<uint32_t>(NewCap - 1);
  if (Count > 0) {
    // Starting at an empty slot takes every old cluster from its beginning, which keeps the clusters ordered by
    // home slot in the new table.
    Integer Start = 0;
    // If no slot above 0 is empty, slot 0 must be, so the default Start holds.
    for (Integer I = OldCap - 1; I > 0; --I)
      if (Items[static_cast<size_t>(I)].Key == I) {
        Start = I;
        break;
      }
    for (Integer K = 0; K < OldCap; ++K) {
      const Integer J = (Start + K) & (OldCap - 1);
      const TItem& Entry = Items[static_cast<size_t>(J)];
      if (Entry.Key == J) continue;
      // The home is computed anew because a wider mask lets more key bits in: key 5 has home 2
      // among 4 slots and home 6 among 8.
      uint32_t S = (static_cast<uint32_t>(Entry.Key) + 1) & NewMask;
      while (NewItems[S].Key != static_cast<Integer>(S)) S = (S + 1) & NewMask;
      NewItems[S] = Entry;
    }
  }
  Items.swap(NewItems);
  Mask = NewCap - 1;
  SetThreshold<TItem>(NewCap, Count, Threshold);
}

template <typename TItem, typename TPayload>
Integer InsertEntry(std::vector<TItem>& Items, Integer Mask, Integer& Count, Integer Pos, Integer Key, TPayload P) {
  // Raised before anything changes; it keeps the last slot empty for Probe and for the search loop
  // below.
  if (Count >= Mask) throw EOutOfMemory(std::string_view("Hash table full"));
  const uint32_t M = static_cast<uint32_t>(Mask);
  // Pos must come from a search of the table as it stands now; ~ turns -8 back into slot 7.
  const uint32_t Slot = static_cast<uint32_t>(~Pos);
  TItem* Data = Items.data();
  // With Mask 7, key 5 in slot 6 and key 6 in slot 7, key 13 (home 6) belongs in slot 7, and key 6
  // moves on to slot 0 across the end of the array.
  if (Data[Slot].Key != static_cast<Integer>(Slot)) {
    uint32_t Empty = (Slot + 1) & M;
    while (Data[Empty].Key != static_cast<Integer>(Empty)) Empty = (Empty + 1) & M;
    // Shift the rest of the cluster one place to the right, from its end backwards.
    for (uint32_t T = Empty; T != Slot;) {
      const uint32_t Prev = (T - 1) & M;
      Data[T] = Data[Prev];
      T = Prev;
    }
  }
  Data[Slot] = TItem{Key, P};
  ++Count;
  return static_cast<Integer>(Slot);
}

// Closes the gap by pulling followers back one slot, so no marker for deleted entries is needed.
// With Mask 7 and keys 5, 13 and 6 in slots 6, 7 and 0, deleting 5 moves 13 to slot 6 and 6 to
// slot 7, and slot 0 becomes empty. Slot numbers obtained earlier may be wrong afterwards.
template <typename TItem>
void DeleteEntry(std::vector<TItem>& Items, Integer Mask, Integer& Count, Integer At) {
  const uint32_t M = static_cast<uint32_t>(Mask);
  TItem* Data = Items.data();
  uint32_t S = static_cast<uint32_t>(At);
  for (;;) {
    const uint32_t T = (S + 1) & M;
    // Stop at an empty slot or at an entry that sits at its home.
    if (ProbeCount(T, static_cast<uint32_t>(Data[T].Key), M) < 2) break;
    Data[S] = Data[T];
    S = T;
  }
  Data[S] = TItem{static_cast<Integer>(S), nullptr};
  --Count;
}

}  // namespace

namespace {

// The key of the byte hash, drawn once per process: the byte tables are filled from files and other outside text,
// and keys that all land in one slot would make every search walk one long cluster. No table of bytes is written
// anywhere with its hashes, so nothing depends on them staying the same from one run to the next.
struct TByteHashKey {
  uint64_t K0, K1;
};

TByteHashKey NewByteHashKey() {
  std::random_device Source;
  auto Draw = [&Source] { return (static_cast<uint64_t>(Source()) << 32) ^ Source(); };
  const uint64_t K0 = Draw();
  return TByteHashKey{K0, Draw()};
}

inline uint64_t RotateLeft(uint64_t X, int B) { return (X << B) | (X >> (64 - B)); }

inline void SipRound(uint64_t& V0, uint64_t& V1, uint64_t& V2, uint64_t& V3) {
  V0 += V1;
  V1 = RotateLeft(V1, 13);
  V1 ^= V0;
  V0 = RotateLeft(V0, 32);
  V2 += V3;
  V3 = RotateLeft(V3, 16);
  V3 ^= V2;
  V0 += V3;
  V3 = RotateLeft(V3, 21);
  V3 ^= V0;
  V2 += V1;
  V1 = RotateLeft(V1, 17);
  V1 ^= V2;
  V2 = RotateLeft(V2, 32);
}

}  // namespace

// SipHash-1-3 under the process key (a keyed hash: colliding keys cannot be made without knowing the key).
Integer HashUTF8Bytes(const void* P, Integer Len) {
  // A static local is initialised once even when several threads arrive together, so all hashes of
  // the process share one key.
  static const TByteHashKey Key = NewByteHashKey();
  const unsigned char* B = static_cast<const unsigned char*>(P);
  const size_t N = Len > 0 ? static_cast<size_t>(Len) : 0;
  uint64_t V0 = Key.K0 ^ 0x736F6D6570736575ull, V1 = Key.K1 ^ 0x646F72616E646F6Dull;
  uint64_t V2 = Key.K0 ^ 0x6C7967656E657261ull, V3 = Key.K1 ^ 0x7465646279746573ull;
  auto Absorb = [&](uint64_t M) {
    V3 ^= M;
    SipRound(V0, V1, V2, V3);
    V0 ^= M;
  };
  size_t I = 0;
  for (; I + 8 <= N; I += 8) {
    uint64_t M = 0;
    for (int K = 7; K >= 0; --K) M = (M << 8) | B[I + static_cast<size_t>(K)];
    Absorb(M);
  }
  // The last word carries the low 8 bits of the length above up to 7 leftover bytes: 11 bytes give
  // one full word, then 3 bytes with 11 in the top byte. Without the length, trailing zero bytes
  // would not change this word.
  uint64_t Last = static_cast<uint64_t>(N) << 56;
  for (size_t K = 0; I + K < N; ++K) Last |= static_cast<uint64_t>(B[I + K]) << (8 * K);
  Absorb(Last);
  V2 ^= 0xFF;
  for (int R = 0; R < 3; ++R) SipRound(V0, V1, V2, V3);
  const uint64_t H = V0 ^ V1 ^ V2 ^ V3;
  // Both halves count in the 32-bit result, which may be negative; the tables take it as a key
  // unchanged.
  return static_cast<Integer>(static_cast<uint32_t>(H ^ (H >> 32)));
}

Integer CapacityFor(Integer ASize, Integer ACount) {
  if (ASize > MaxCapacity) throw EOutOfMemory(std::string_view("Out of memory"));
  const Integer N = ASize > ACount ? ASize : ACount;
  const bool Large = ACount > LargeTable;
  // Doubles until the load limit is above N: for N = 6, a size of 8 fails because 8 - 2 is not
  // above 6, and 16 is taken. MaxCapacity ends the search in any case.
  Integer Cap = 4;
  while (Cap < MaxCapacity && !((Large ? Cap - Cap / 8 : Cap - Cap / 4) > N)) Cap *= 2;
  return Cap;
}

// ---- THtIdObjectDictionary --------------------------------------------------------------------------------------

THtIdObjectDictionary::THtIdObjectDictionary(Integer ACapacity, bool AOwnsObjects) : OwnsObjects(AOwnsObjects) {
  Resize(ACapacity);
}

THtIdObjectDictionary::~THtIdObjectDictionary() { FreeOwned(); }

void THtIdObjectDictionary::Resize(Integer ASize) { ResizeTable(FItems, FMask, FThreshold, FCount, ASize); }

void THtIdObjectDictionary::FreeOwned() {
  const bool Owning = OwnsObjects;
  for (Integer S = static_cast<Integer>(FItems.size()) - 1; S >= 0; --S) {
    TShaObjectDictionaryItem& Item = FItems[static_cast<size_t>(S)];
    if (Item.Key == S) continue;
    TObject* Obj = Item.Obj;
    // The slot is emptied before the delete, so a destructor that looks into the table does not
    // meet the dying object.
    Item = TShaObjectDictionaryItem{S, nullptr};
    if (Owning) delete Obj;
  }
}

void THtIdObjectDictionary::Clear(Integer ACapacity) {
  // The count must be 0 before Resize, which makes only an empty table smaller.
  FCount = 0;
  FreeOwned();
  if (CapacityFor(ACapacity, 0) != static_cast<Integer>(FItems.size())) {
    FItems.clear();
    Resize(ACapacity);
  } else {
    MarkAllEmpty(FItems);
  }
}

void THtIdObjectDictionary::GrowIfNeeded() {
  if (FCount >= FThreshold) Resize(0);
}

Integer THtIdObjectDictionary::InsertAt(Integer Pos, Integer Key, TObject* Obj) {
  return InsertEntry(FItems, FMask, FCount, Pos, Key, Obj);
}

void THtIdObjectDictionary::DeleteAt(Integer Slot) { DeleteEntry(FItems, FMask, FCount, Slot); }

Integer THtIdObjectDictionary::Add(Integer ID, TObject* Obj) {
  // Growing comes first because it moves entries, and the slot found next must still hold for
  // InsertAt.
  GrowIfNeeded();
  const Integer S = IndexOfID(ID);
  // A known ID keeps its object: the negative result says that Obj was not stored and remains the
  // caller's.
  if (S >= 0) return ~S;
  return InsertAt(S, ID, Obj);
}

// The object leaves the table undeleted, so the caller has charge of it even when the table owns
// its objects.
TObject* THtIdObjectDictionary::Extract(Integer ID) {
  const Integer S = detail::ProbeID(FItems.data(), FMask, ID);
  if (S < 0) return nullptr;
  TObject* Obj = FItems[static_cast<size_t>(S)].Obj;
  DeleteAt(S);
  return Obj;
}

void THtIdObjectDictionary::Remove(Integer ID) {
  TObject* Obj = Extract(ID);
  if (OwnsObjects) delete Obj;
}

// Start with Pos at 0 and pass it back unchanged; the end gives nullptr. Deleting the entry just
// returned can pull the next one into its slot, behind Pos, where the loop would miss it.
TObject* THtIdObjectDictionary::GetNext(Integer& Pos) const {
  const Integer Cap = static_cast<Integer>(FItems.size());
  for (Integer S = Pos < 0 ? 0 : Pos; S < Cap; ++S) {
    if (FItems[static_cast<size_t>(S)].Key == S) continue;
    Pos = S + 1;
    return FItems[static_cast<size_t>(S)].Obj;
  }
  Pos = Cap;
  return nullptr;
}

// ---- THtObjectDictionary ----------------------------------------------------------------------------------------

THtObjectDictionary::THtObjectDictionary(Integer ACapacity, bool AOwnsObjects, TDictKeyFunc AKeyOffset,
                                         THtHashFunc AHash)
    : THtIdObjectDictionary(ACapacity, AOwnsObjects), FKeyOffset(AKeyOffset), FHash(AHash ? AHash : static_cast<THtHashFunc>(&HashChars)) {}

Integer THtObjectDictionary::AddHashed(Integer AHash, StringView Key, TObject* Obj) {
  GrowIfNeeded();
  const Integer S = IndexOfKey(AHash, Key);
  if (S < 0) return InsertAt(S, AHash, Obj);
  TShaObjectDictionaryItem& Item = FItems[static_cast<size_t>(S)];
  TObject* Old = Item.Obj;
  Item.Obj = Obj;
  // Adding the same object again must not delete it, hence the comparison. A replaced object is
  // deleted only after its slot holds the new pointer.
  if (OwnsObjects && Old && Old != Obj) delete Old;
  return S;
}

TObject* THtObjectDictionary::AddItem(TObject* Obj) {
  if (!Obj) return nullptr;
  const StringView Key = FKeyOffset(Obj);
  AddHashed(HashOf(Key), Key, Obj);
  return Obj;
}

TObject* THtObjectDictionary::ExtractHashed(Integer AHash, StringView Key) {
  const Integer S = IndexOfKey(AHash, Key);
  if (S < 0) return nullptr;
  TObject* Obj = FItems[static_cast<size_t>(S)].Obj;
  DeleteAt(S);
  return Obj;
}

void THtObjectDictionary::Remove(StringView Key) {
  TObject* Obj = Extract(Key);
  if (OwnsObjects) delete Obj;
}

// ---- THtIdPointerDictionary -------------------------------------------------------------------------------------

THtIdPointerDictionary::THtIdPointerDictionary(Integer ACapacity) { Resize(ACapacity); }

void THtIdPointerDictionary::Resize(Integer ASize) { ResizeTable(FItems, FMask, FThreshold, FCount, ASize); }

void THtIdPointerDictionary::Clear(Integer ACapacity) {
  FCount = 0;
  if (CapacityFor(ACapacity, 0) != static_cast<Integer>(FItems.size())) {
    FItems.clear();
    Resize(ACapacity);
  } else {
    MarkAllEmpty(FItems);
  }
}

void THtIdPointerDictionary::GrowIfNeeded() {
  if (FCount >= FThreshold) Resize(0);
}

Integer THtIdPointerDictionary::InsertAt(Integer Pos, Integer Key, void* P) {
  return InsertEntry(FItems, FMask, FCount, Pos, Key, P);
}

void THtIdPointerDictionary::DeleteAt(Integer Slot) { DeleteEntry(FItems, FMask, FCount, Slot); }

// Unlike THtIdObjectDictionary::Add, a known ID gets the new pointer, and the old one is dropped
// without being freed.
Integer THtIdPointerDictionary::SetValue(Integer ID, void* P) {
  GrowIfNeeded();
  const Integer S = IndexOfID(ID);
  if (S < 0) return InsertAt(S, ID, P);
  FItems[static_cast<size_t>(S)].Value = P;
  return S;
}

void* THtIdPointerDictionary::Extract(Integer ID) {
  const Integer S = IndexOfID(ID);
  if (S < 0) return nullptr;
  void* P = FItems[static_cast<size_t>(S)].Value;
  DeleteAt(S);
  return P;
}

void* THtIdPointerDictionary::GetNext(Integer& Pos) const {
  const Integer Cap = static_cast<Integer>(FItems.size());
  for (Integer S = Pos < 0 ? 0 : Pos; S < Cap; ++S) {
    if (FItems[static_cast<size_t>(S)].Key == S) continue;
    Pos = S + 1;
    return FItems[static_cast<size_t>(S)].Value;
  }
  Pos = Cap;
  return nullptr;
}

// ---- THtPointerDictionary ---------------------------------------------------------------------------------------

THtPointerDictionary::THtPointerDictionary(Integer ACapacity, TPointerKeyFunc AKeyOffset, THtHashFunc AHash)
    : THtIdPointerDictionary(ACapacity), FKeyOffset(AKeyOffset), FHash(AHash ? AHash : static_cast<THtHashFunc>(&HashChars)) {}

bool THtPointerDictionary::TryGetBuffer(const Char* P, Integer Len, void*& Value) const {
  return TryGetValue(StringView(P, Len > 0 ? static_cast<size_t>(Len) : 0), Value);
}

Integer THtPointerDictionary::AddHashed(Integer AHash, StringView Key, void* P) {
  GrowIfNeeded();
  const Integer S = IndexOfKey(AHash, Key);
  if (S < 0) return InsertAt(S, AHash, P);
  FItems[static_cast<size_t>(S)].Value = P;
  return S;
}

Integer THtPointerDictionary::AddItem(void* P) {
  if (!P) return -1;
  const StringView Key = FKeyOffset(P);
  return AddHashed(HashOf(Key), Key, P);
}

void* THtPointerDictionary::Extract(StringView Key) {
  const Integer S = IndexOfKey(HashOf(Key), Key);
  if (S < 0) return nullptr;
  void* P = FItems[static_cast<size_t>(S)].Value;
  DeleteAt(S);
  return P;
}

// ---- THtUTF8Dictionary ------------------------------------------------------------------------------------------

THtUTF8Dictionary::THtUTF8Dictionary(Integer ACapacity, TUTF8KeyFunc AKeyOffset)
    : THtIdPointerDictionary(ACapacity), FKeyOffset(AKeyOffset) {}

// The stored key is read from the record itself, so a record must stay alive with unchanged key
// bytes while it is in the table. Sizes are compared first, which keeps memcmp within both keys;
// an entry with a null Value matches no key.
Integer THtUTF8Dictionary::IndexOfKey(Integer AHash, const void* Bytes, Integer Len) const {
  const TUTF8KeyFunc KeyOf = FKeyOffset;
  const std::string_view Key(static_cast<const char*>(Bytes), Len > 0 ? static_cast<size_t>(Len) : 0);
  return Probe(FItems.data(), FMask, AHash, [KeyOf, Key](const THtPointerDictionaryItem& Item) {
    if (!Item.Value) return false;
    const std::string_view Stored = KeyOf(Item.Value);
    return Stored.size() == Key.size() && std::memcmp(Stored.data(), Key.data(), Key.size()) == 0;
  });
}

bool THtUTF8Dictionary::TryGetValue(std::string_view Key, void*& P) const {
  const Integer S = IndexOfKey(Key);
  P = S >= 0 ? FItems[static_cast<size_t>(S)].Value : nullptr;
  return S >= 0;
}

Integer THtUTF8Dictionary::AddHashed(Integer AHash, const void* Bytes, Integer Len, void* Rec) {
  GrowIfNeeded();
  const Integer S = IndexOfKey(AHash, Bytes, Len);
  if (S < 0) return InsertAt(S, AHash, Rec);
  FItems[static_cast<size_t>(S)].Value = Rec;
  return S;
}

Integer THtUTF8Dictionary::AddItem(void* Rec) {
  if (!Rec) return -1;
  const std::string_view Key = FKeyOffset(Rec);
  return AddHashed(HashUTF8Bytes(Key), Key.data(), static_cast<Integer>(Key.size()), Rec);
}

// ---- THtStringList ----------------------------------------------------------------------------------------------

THtStringList::THtStringList(Integer ACapacity)
    : THtObjectDictionary(ACapacity, true, FieldOffset<&THtNameObjectPair::Name>, &HashChars) {}

void THtStringList::AddObject(StringView Name, TObject* Obj) {
  auto* Pair = new THtNameObjectPair(Name, Obj);
  try {
    Add(Pair->Name, Pair);
  } catch (...) {
    // When the table is full or cannot grow, the pair was not stored, so nothing else would delete
    // it.
    delete Pair;
    throw;
  }
}

bool THtStringList::Contains(StringView Name) const { return IndexOfKey(HashOf(Name), Name) >= 0; }

TObject* THtStringList::ObjectOf(StringView Name) const {
  // A missing name and a name stored with a null object both give nullptr; Contains tells them
  // apart.
  auto* Pair = static_cast<THtNameObjectPair*>(Find(Name));
  return Pair ? Pair->Obj : nullptr;
}

}  // namespace ht
