#include "markup/node_names.h"

#include <memory>
#include <mutex>
#include <unordered_map>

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

// The table's index; its keys are views of the records' own text, which never moves. It lives until the process
// ends (reachable through this pointer), like the records, so a name handed to a tree can never dangle, whatever
// order the layers shut down in.
struct TNameTable {
  std::mutex Lock;
  std::unordered_map<StringView, uint32_t> Map;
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
    auto it = table.Map.find(s);
    if (it != table.Map.end()) {
      slot = it->second;
      return it->second;
    }
    const size_t count = table.Map.size();
    if (count < kMaxInterned) {
      const uint32_t id = static_cast<uint32_t>(count) + 1;
      THtNameRec* rec = new (const_cast<THtNameRec*>(InternedRec(id))) THtNameRec{String(s), hash, HashOf<true>(s)};
      try {
        table.Map.emplace(StringView(rec->Value), id);
      } catch (...) {
        // The slot stays free for the next name.
        rec->~THtNameRec();
        throw;
      }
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
  return static_cast<Integer>(table.Map.size());
}

Integer THtName::PrivateCount() {
  TPrivateRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  return static_cast<Integer>(registry.Live);
}

}  // namespace ht
