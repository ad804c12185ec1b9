#include "markup/node_names.h"
#include "markup/node_names_probes.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace ht {

namespace {

using namespace name_detail;

constexpr Cardinal kHashSeed = 63689;
constexpr Cardinal kHashStep = 378551;

template <bool Lower>
Integer HashOf(StringView s) noexcept {
  Cardinal h = 0;
  Cardinal a = kHashSeed;
  for (Char c : s) {
    if (Lower && c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    h = h * a + c;
    a *= kHashStep;
  }
  return static_cast<Integer>(h);
}

// The table's index: open addressing over one flat array, each slot a record's hash (high word) and id (low word,
// 0 for a free slot), at most half full. A lookup compares the stored hashes and reads a record only when its hash
// matches, so a miss in a table of many names touches one run of slots rather than a chain of nodes, each with a key
// elsewhere. It lives until the process ends (reachable through this pointer), like the records, so a name handed to
// a tree can never dangle, whatever order the layers shut down in.
struct TNameTable {
  std::mutex Lock;
  std::vector<uint64_t> Slots;  // a power of two in size, or empty
  uint32_t Count = 0;
  uint64_t Probes = 0;  // slots examined by lookups and insertions

  static uint32_t Home(Integer Hash, size_t Mask) noexcept {
    // The hash's bits mixed, so that names differing only at their end spread over the whole table.
    return static_cast<uint32_t>((static_cast<uint64_t>(static_cast<Cardinal>(Hash)) * 0x9E3779B97F4A7C15ull) >> 32) &
           static_cast<uint32_t>(Mask);
  }

  // The id of the name, or 0.
  uint32_t Find(StringView s, Integer Hash) noexcept {
    if (Slots.empty()) return 0;
    const size_t mask = Slots.size() - 1;
    const uint32_t h = static_cast<Cardinal>(Hash);
    for (size_t i = Home(Hash, mask);; i = (i + 1) & mask) {
      ++Probes;
      const uint64_t slot = Slots[i];
      const uint32_t id = static_cast<uint32_t>(slot);
      if (id == 0) return 0;
      if (static_cast<uint32_t>(slot >> 32) == h && InternedRec(id)->Value == s) return id;
    }
  }

  // Room for one more entry; the table is rebuilt twice as large from the stored hashes alone.
  void Reserve() {
    if ((static_cast<size_t>(Count) + 1) * 2 <= Slots.size()) return;
    std::vector<uint64_t> grown(Slots.empty() ? 1024 : Slots.size() * 2, 0);
    const size_t mask = grown.size() - 1;
    for (const uint64_t slot : Slots)
      if (static_cast<uint32_t>(slot) != 0) {
        size_t i = Home(static_cast<Integer>(slot >> 32), mask);
        while (grown[i] != 0) i = (i + 1) & mask;
        grown[i] = slot;
      }
    Slots.swap(grown);
  }

  // After Reserve: never fails.
  void Insert(uint32_t Id, Integer Hash) noexcept {
    const size_t mask = Slots.size() - 1;
    size_t i = Home(Hash, mask);
    for (++Probes; Slots[i] != 0; ++Probes) i = (i + 1) & mask;
    Slots[i] = (static_cast<uint64_t>(static_cast<Cardinal>(Hash)) << 32) | Id;
    ++Count;
  }
};

TNameTable& Table() {
  static TNameTable* table = new TNameTable;
  return *table;
}

// A small per-thread cache of table ids in front of the locked table: parsing asks for the same few names again
// and again. Each id in it was got under the lock by this thread, so its record is visible here.
constexpr Cardinal kCacheSize = 512;
thread_local uint32_t tCache[kCacheSize];

// Private records: fixed chunks, made as needed and kept until the process ends, so a chunk's address can be read
// without the lock; a free slot holds the index of the next free one.
constexpr uint32_t kNoSlot = ~0u;

struct TPrivateChunk {
  alignas(THtNameRec) unsigned char Recs[kChunkSize * sizeof(THtNameRec)];
  uint32_t NextFree[kChunkSize];
};

// The chunks themselves, for their free lists (gPrivateChunks has their first records, for readers).
TPrivateChunk* gChunks[kMaxChunks];

struct TPrivateRegistry {
  std::mutex Lock;
  uint32_t Made = 0;  // slots handed out at least once: all of chunks 0 .. Made / kChunkSize exist
  uint32_t FreeHead = kNoSlot;
  uint32_t Live = 0;
};

TPrivateRegistry& Registry() {
  static TPrivateRegistry* registry = new TPrivateRegistry;
  return *registry;
}

THtNameRec* PrivateSlot(uint32_t index) noexcept {
  return const_cast<THtNameRec*>(PrivateRec(kPrivateBit | index));
}

uint32_t NewPrivate(String value, Integer hash, Integer lowerHash) {
  TPrivateRegistry& registry = Registry();
  uint32_t index;
  {
    std::lock_guard<std::mutex> guard(registry.Lock);
    if (registry.FreeHead != kNoSlot) {
      index = registry.FreeHead;
      registry.FreeHead = gChunks[index >> kChunkShift]->NextFree[index & (kChunkSize - 1)];
    } else {
      if (registry.Made == kChunkSize * kMaxChunks)
        throw EOutOfMemory("Too many long or unshared names in use at once");
      if ((registry.Made & (kChunkSize - 1)) == 0) {
        TPrivateChunk* chunk = std::make_unique<TPrivateChunk>().release();
        gChunks[registry.Made >> kChunkShift] = chunk;
        gPrivateChunks[registry.Made >> kChunkShift] = std::launder(reinterpret_cast<THtNameRec*>(chunk->Recs));
      }
      index = registry.Made++;
    }
    ++registry.Live;
  }
  // The slot is ours alone now; whoever reads it gets the id through this handle.
  new (PrivateSlot(index)) THtNameRec{std::move(value), hash, lowerHash};
  return kPrivateBit | index;
}

uint32_t NewPrivate(StringView s) { return NewPrivate(String(s), HashOf<false>(s), HashOf<true>(s)); }

}  // namespace

namespace name_detail {

alignas(THtNameRec) unsigned char gInterned[(kMaxInterned + 1) * sizeof(THtNameRec)];
THtNameRec* gPrivateChunks[kMaxChunks];

namespace {

// Makes the empty name's record ahead of the program's ordinary start-up code, which may already read names.
struct TEmptyNameRecord {
  TEmptyNameRecord() noexcept { new (const_cast<THtNameRec*>(InternedRec(0))) THtNameRec(); }
};
__attribute__((init_priority(101))) TEmptyNameRecord gEmptyNameRecord;

}  // namespace

}  // namespace name_detail

Integer NameHash(StringView s) noexcept { return HashOf<false>(s); }
Integer LowerNameHash(StringView s) noexcept { return HashOf<true>(s); }

uint32_t THtName::Lookup(StringView s) {
  if (s.empty()) return 0;
  if (s.size() > static_cast<size_t>(MaxInternedLength)) return NewPrivate(s);
  Integer hash = HashOf<false>(s);
  uint32_t& slot = tCache[static_cast<Cardinal>(hash) & (kCacheSize - 1)];
  if (slot) {
    const THtNameRec* rec = InternedRec(slot);
    if (rec->Hash == hash && rec->Value == s) return slot;
  }
  TNameTable& table = Table();
  {
    std::lock_guard<std::mutex> guard(table.Lock);
    if (const uint32_t found = table.Find(s, hash)) {
      slot = found;
      return found;
    }
    const uint32_t count = table.Count;
    if (count < kMaxInterned) {
      // Room first, then the record: a failure in either leaves the table as it was, its next id still free.
      table.Reserve();
      const uint32_t id = count + 1;
      (void)new (const_cast<THtNameRec*>(InternedRec(id))) THtNameRec{String(s), hash, HashOf<true>(s)};
      table.Insert(id, hash);
      slot = id;
      return id;
    }
  }
  return NewPrivate(String(s), hash, HashOf<true>(s));
}

uint32_t THtName::Share(uint32_t id) {
  if (!(id & kPrivateBit)) return id;
  const THtNameRec* rec = PrivateRec(id);
  return NewPrivate(rec->Value, rec->Hash, rec->LowerHash);
}

void THtName::Release(uint32_t id) noexcept {
  const uint32_t index = id & ~kPrivateBit;
  PrivateSlot(index)->~THtNameRec();
  TPrivateRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  gChunks[index >> kChunkShift]->NextFree[index & (kChunkSize - 1)] = registry.FreeHead;
  registry.FreeHead = index;
  --registry.Live;
}

THtName& THtName::operator=(const THtName& other) {
  if (this != &other && FId != other.FId) {
    const uint32_t id = Share(other.FId);
    if (FId & kPrivateBit) Release(FId);
    FId = id;
  }
  return *this;
}

THtName& THtName::operator=(THtName&& other) noexcept {
  if (this != &other) {
    if (FId & kPrivateBit) Release(FId);
    FId = other.FId;
    other.FId = 0;
  }
  return *this;
}

THtName& THtName::operator=(StringView s) {
  if (FId && Str() == s) return *this;
  const uint32_t id = Lookup(s);
  if (FId & kPrivateBit) Release(FId);
  FId = id;
  return *this;
}

Integer THtName::InternedCount() {
  TNameTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  return static_cast<Integer>(table.Count);
}

int64_t NameTableProbes() {
  TNameTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  return static_cast<int64_t>(table.Probes);
}

Integer THtName::PrivateCount() {
  TPrivateRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  return static_cast<Integer>(registry.Live);
}

}  // namespace ht
