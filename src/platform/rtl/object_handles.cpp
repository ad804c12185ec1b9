#include "platform/rtl/object_handles.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace ht {

namespace object_detail {
constinit std::atomic<Integer> gHandleCount{0};
}  // namespace object_detail

namespace {

// Slots live in chunks that are made on demand and kept until the process ends, so that a reader racing with a
// growing table never sees freed memory.
constexpr UInt64 kChunkBits = 12;
constexpr UInt64 kChunkSize = UInt64(1) << kChunkBits;
constexpr UInt64 kMaxChunks = 16384;  // 67 million live handles at most
constexpr UInt64 kMaxGeneration = 0x7FFFFFFF;

struct TSlot {
  std::atomic<TObject*> Obj{nullptr};
  std::atomic<UInt64> Generation{1};
};

constinit std::atomic<TSlot*> gChunks[kMaxChunks] = {};

struct TTable {
  std::mutex Lock;
  std::unordered_map<const TObject*, UInt64> SlotOf;  // object -> slot index
  std::vector<UInt64> FreeSlots;
  UInt64 SlotCount = 0;
};

TTable& Table() {
  // Made on first use and never destroyed: destructors of objects that outlive static destruction still look here.
  static TTable* table = new TTable;
  return *table;
}

TSlot& SlotAt(UInt64 Index) noexcept {
  return gChunks[Index >> kChunkBits].load(std::memory_order_acquire)[Index & (kChunkSize - 1)];
}

Int64 MakeHandle(UInt64 Generation, UInt64 Index) noexcept { return static_cast<Int64>((Generation << 32) | Index); }

}  // namespace

Int64 ObjectToHandle(TObject* Obj) {
  if (!Obj) return 0;
  TTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.SlotOf.find(Obj);
  if (it != t.SlotOf.end()) return MakeHandle(SlotAt(it->second).Generation.load(std::memory_order_relaxed), it->second);
  UInt64 index;
  if (!t.FreeSlots.empty()) {
    index = t.FreeSlots.back();
    t.FreeSlots.pop_back();
  } else {
    index = t.SlotCount;
    if ((index >> kChunkBits) >= kMaxChunks) throw std::bad_alloc();
    if ((index & (kChunkSize - 1)) == 0) gChunks[index >> kChunkBits].store(new TSlot[kChunkSize], std::memory_order_release);
    ++t.SlotCount;
  }
  t.SlotOf.emplace(Obj, index);
  TSlot& s = SlotAt(index);
  s.Obj.store(Obj, std::memory_order_release);
  object_detail::gHandleCount.fetch_add(1, std::memory_order_acq_rel);
  return MakeHandle(s.Generation.load(std::memory_order_relaxed), index);
}

TObject* HandleToObject(Int64 Handle) noexcept {
  const UInt64 h = static_cast<UInt64>(Handle);
  const UInt64 generation = h >> 32;
  const UInt64 index = h & 0xFFFFFFFFu;
  if (generation == 0 || generation > kMaxGeneration || (index >> kChunkBits) >= kMaxChunks) return nullptr;
  TSlot* chunk = gChunks[index >> kChunkBits].load(std::memory_order_acquire);
  if (!chunk) return nullptr;
  TSlot& s = chunk[index & (kChunkSize - 1)];
  if (s.Generation.load(std::memory_order_acquire) != generation) return nullptr;
  return s.Obj.load(std::memory_order_acquire);
}

Int64 ExistingObjectHandle(const TObject* Obj) noexcept {
  if (!Obj || object_detail::gHandleCount.load(std::memory_order_acquire) == 0) return 0;
  TTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.SlotOf.find(Obj);
  if (it == t.SlotOf.end()) return 0;
  return MakeHandle(SlotAt(it->second).Generation.load(std::memory_order_relaxed), it->second);
}

void RevokeObjectHandle(TObject* Obj) noexcept {
  if (Obj && object_detail::gHandleCount.load(std::memory_order_acquire) != 0) object_detail::ReleaseObjectHandle(Obj);
}

Integer LiveObjectHandleCount() noexcept { return object_detail::gHandleCount.load(std::memory_order_acquire); }

namespace object_detail {

void ReleaseObjectHandle(TObject* Obj) noexcept {
  TTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.SlotOf.find(Obj);
  if (it == t.SlotOf.end()) return;
  const UInt64 index = it->second;
  t.SlotOf.erase(it);
  TSlot& s = SlotAt(index);
  s.Obj.store(nullptr, std::memory_order_release);
  UInt64 next = s.Generation.load(std::memory_order_relaxed) + 1;
  if (next > kMaxGeneration) next = 1;
  s.Generation.store(next, std::memory_order_release);
  // A slot whose generations wrapped around would let a very old copy reach a new object: it is retired instead.
  if (next != 1) {
    try {
      t.FreeSlots.push_back(index);
    } catch (...) {
      // Out of memory: the slot is simply not reused.
    }
  }
  gHandleCount.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace object_detail

}  // namespace ht
