#include "base/small_blocks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/rtl/memory_pages.h"

namespace ht::SmallBlocks {

namespace {

constexpr size_t kStep = 8;
constexpr size_t kClasses = MaxSize / kStep;
constexpr size_t kChunkSize = 64 * 1024;
// Once the pool holds this much, chunks are cut from regions of kRegionSize on huge-page boundaries that the system
// is asked to back with huge pages. A document of a megabyte of markup builds hundreds of megabytes of blocks: in
// 4 KiB pages, every 4 KiB of fresh blocks was a page fault, which cost as much as building the blocks written
// there. A small document never reaches the threshold and keeps the 64 KiB chunks.
constexpr size_t kRegionThreshold = size_t(64) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kRegionSize = 2 * kHugePage;
static_assert(kRegionSize % kChunkSize == 0, "a region is cut into whole chunks");

struct TFreeBlock {
  TFreeBlock* Next;
};

size_t ClassOf(size_t Size) noexcept { return Size == 0 ? 0 : (Size - 1) / kStep; }

// What ended threads left, and the chunks (kept reachable for leak checkers: they are never freed).
struct TDepot {
  std::mutex Lock;
  TFreeBlock* Free[kClasses] = {};
  std::vector<void*> Chunks;
  // The uncut rest of the current region.
  char* RegionNext = nullptr;
  char* RegionEnd = nullptr;
};

TDepot& Depot() {
  static TDepot* depot = new TDepot;  // outlives every thread and every static that frees nodes at exit
  return *depot;
}

// Bit c is set while the depot's list of size class c holds blocks. A thread whose own list of a class is empty
// looks into the depot, and takes its lock, only when the bit says there is something there: building a tree cuts
// most of its blocks from fresh chunk space, and asked the depot for every one of them. The bit is a hint read
// without the lock; the lists themselves change under the lock only.
std::atomic<uint64_t> gDepotClasses{0};
static_assert(kClasses <= 64, "one bit per size class");

uint64_t ClassBit(size_t cls) noexcept { return uint64_t(1) << cls; }

std::atomic<int64_t> gInUse{0};
std::atomic<int64_t> gBytesInUse{0};
std::atomic<uint64_t> gHandedOut{0};
std::atomic<uint64_t> gChunkBytes{0};

// A chunk of the current region, a new region taken when it is used up; the depot's lock is held.
void* RegionChunk(TDepot& depot) {
  if (depot.RegionNext == depot.RegionEnd) {
    // Pages of its own, not the allocator's: an allocator asked for a block this large on a huge-page boundary
    // may keep more than the block. The mapping is a huge page longer than the region, for the boundary; the
    // untouched pages around the region take no memory. It is never unmapped, so it needs no record.
    constexpr size_t mapped = kRegionSize + kHugePage;
    const auto at = reinterpret_cast<uintptr_t>(MapPages(mapped));
    char* region = reinterpret_cast<char*>((at + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
#ifdef MADV_HUGEPAGE
    ::madvise(region, kRegionSize, MADV_HUGEPAGE);  // a request only: without huge pages the region works the same
#endif
    depot.RegionNext = region;
    depot.RegionEnd = region + kRegionSize;
    gChunkBytes.fetch_add(kRegionSize, std::memory_order_relaxed);
  }
  void* chunk = depot.RegionNext;
  depot.RegionNext += kChunkSize;
  return chunk;
}

void* NewChunk() {
  TDepot& depot = Depot();
  if (gChunkBytes.load(std::memory_order_relaxed) >= kRegionThreshold) {
    std::lock_guard<std::mutex> lock(depot.Lock);
    return RegionChunk(depot);
  }
  void* chunk = ::operator new(kChunkSize);
  std::lock_guard<std::mutex> lock(depot.Lock);
  try {
    depot.Chunks.push_back(chunk);
  } catch (...) {
    ::operator delete(chunk);  // unrecorded, it would be lost for good
    throw;
  }
  gChunkBytes.fetch_add(kChunkSize, std::memory_order_relaxed);
  return chunk;
}

// One thread's blocks. Counters are kept here and summed into the globals in batches, so the common path touches no
// shared memory. The state has no constructor or destructor of its own, so that reaching it is one access to the
// thread's storage without a first-use check; the thread's first block registers the hand-over at its end (TCacheOwner).
struct TCache {
  TFreeBlock* Free[kClasses];
  char* Next;  // the uncut rest of the current chunk
  char* End;
  int64_t InUse;
  int64_t BytesInUse;
  uint64_t HandedOut;
  // Set once the thread-end hand-over is registered; cleared again when it has run (Gone).
  bool Live;
  bool Gone;

  void Flush() noexcept {
    gInUse.fetch_add(InUse, std::memory_order_relaxed);
    gBytesInUse.fetch_add(BytesInUse, std::memory_order_relaxed);
    gHandedOut.fetch_add(HandedOut, std::memory_order_relaxed);
    InUse = 0;
    BytesInUse = 0;
    HandedOut = 0;
  }

  [[gnu::noinline]] void* Refill(size_t cls) {
    if ((HandedOut & 1023) == 0) Flush();
    if (gDepotClasses.load(std::memory_order_relaxed) & ClassBit(cls)) {
      TDepot& depot = Depot();
      std::lock_guard<std::mutex> lock(depot.Lock);
      if (TFreeBlock* list = depot.Free[cls]) {
        depot.Free[cls] = nullptr;
        gDepotClasses.fetch_and(~ClassBit(cls), std::memory_order_relaxed);
        Free[cls] = list->Next;
        return list;
      }
    }
    const size_t size = (cls + 1) * kStep;
    if (void* block = Cut(size)) return block;
    // The tail of the old chunk is too small for this size: it serves the smaller sizes it fits.
    while (static_cast<size_t>(End - Next) >= kStep) {
      const size_t rest = static_cast<size_t>(End - Next);
      const size_t c = ClassOf(rest < MaxSize ? rest : MaxSize);
      auto* b = reinterpret_cast<TFreeBlock*>(Next);
      b->Next = Free[c];
      Free[c] = b;
      Next += (c + 1) * kStep;
    }
    char* chunk;
    try {
      chunk = static_cast<char*>(NewChunk());
    } catch (...) {
      // Allocate counted the block before it came here: no block, no count.
      --InUse;
      BytesInUse -= static_cast<int64_t>(size);
      --HandedOut;
      throw;
    }
    Next = chunk;
    End = Next + kChunkSize;
    return Cut(size);
  }

  // A block of Size cut from the rest of the current chunk; nullptr when the rest is smaller.
  void* Cut(size_t Size) noexcept {
    if (static_cast<size_t>(End - Next) < Size) return nullptr;
    void* block = Next;
    Next += Size;
    return block;
  }
};

// One list made of two. The two are walked side by side, so the cost is the length of the shorter one: a thread
// that ends after freeing a large document hands a list of millions of blocks to an empty depot at once (walking it
// block by block took longer than freeing the document).
TFreeBlock* Splice(TFreeBlock* a, TFreeBlock* b) noexcept {
  if (!a) return b;
  if (!b) return a;
  TFreeBlock* x = a;
  TFreeBlock* y = b;
  while (x->Next && y->Next) {
    x = x->Next;
    y = y->Next;
  }
  if (!x->Next) {
    x->Next = b;
    return a;
  }
  y->Next = a;
  return b;
}

constinit thread_local TCache tCache{};

// Hands the thread's lists to the depot when the thread ends.
struct TCacheOwner {
  ~TCacheOwner() {
    TCache& cache = tCache;
    cache.Live = false;
    cache.Gone = true;
    cache.Flush();
    TDepot& depot = Depot();
    std::lock_guard<std::mutex> lock(depot.Lock);
    for (size_t c = 0; c < kClasses; ++c) {
      depot.Free[c] = Splice(cache.Free[c], depot.Free[c]);
      cache.Free[c] = nullptr;
      if (depot.Free[c]) gDepotClasses.fetch_or(ClassBit(c), std::memory_order_relaxed);
    }
    // The rest of the current chunk is not cut up: it is at most one chunk per ended thread.
  }
};
thread_local TCacheOwner tCacheOwner;

// The thread's cache, its hand-over registered; nullptr once the thread's statics are being destroyed.
TCache* LiveCache() noexcept {
  TCache& cache = tCache;
  if (cache.Live) return &cache;
  if (cache.Gone) return nullptr;
  (void)&tCacheOwner;  // the first use registers its destructor
  cache.Live = true;
  return &cache;
}

// A block for a thread whose statics are being destroyed: from the system allocator, counted as a pool block.
void* AllocateAfterThreadEnd(size_t cls) {
  void* block = ::operator new((cls + 1) * kStep);  // counted once it is there
  gInUse.fetch_add(1, std::memory_order_relaxed);
  gBytesInUse.fetch_add(static_cast<int64_t>((cls + 1) * kStep), std::memory_order_relaxed);
  gHandedOut.fetch_add(1, std::memory_order_relaxed);
  return block;
}

// A pool block freed after this thread's lists went to the depot goes there too. (A block that the system
// allocator made after that point joins the depot as well: it is never given back, like the chunks.)
void FreeAfterThreadEnd(TFreeBlock* b, size_t cls) noexcept {
  gInUse.fetch_sub(1, std::memory_order_relaxed);
  gBytesInUse.fetch_sub(static_cast<int64_t>((cls + 1) * kStep), std::memory_order_relaxed);
  TDepot& depot = Depot();
  std::lock_guard<std::mutex> lock(depot.Lock);
  b->Next = depot.Free[cls];
  depot.Free[cls] = b;
  gDepotClasses.fetch_or(ClassBit(cls), std::memory_order_relaxed);
}

// What the common paths below leave: sizes outside the pool, and a thread whose cache is not registered yet (it is
// registered here, and the common path then serves the call) or has been handed over already.
[[gnu::noinline]] void* AllocateSlow(size_t Size) {
  if (Size == 0) Size = 1;  // counts as 1, and so finds the common path below
  if (Size > MaxSize) return ::operator new(Size);
  if (!LiveCache()) return AllocateAfterThreadEnd(ClassOf(Size));
  return Allocate(Size);
}

[[gnu::noinline]] void FreeSlow(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (Size == 0) Size = 1;
  if (Size > MaxSize) {
    ::operator delete(Block);
    return;
  }
  if (!LiveCache()) return FreeAfterThreadEnd(static_cast<TFreeBlock*>(Block), ClassOf(Size));
  Free(Block, Size);
}

}  // namespace

// The common paths touch only the thread's own state: a size of the pool, a registered thread, a list that has a
// block (allocating) or a block at all (freeing). Everything else is the slow path's.
void* Allocate(size_t Size) {
  TCache& cache = tCache;
  if (Size - 1 < MaxSize && cache.Live) {
    const size_t cls = (Size - 1) / kStep;
    const size_t size = (cls + 1) * kStep;
    ++cache.InUse;
    cache.BytesInUse += static_cast<int64_t>(size);
    ++cache.HandedOut;
    if (TFreeBlock* b = cache.Free[cls]) {
      // Freed blocks lie wherever their objects were: the next one of the list is asked for now, so that the next
      // request of this size does not wait for memory to read its link.
      TFreeBlock* next = b->Next;
      cache.Free[cls] = next;
      if (next) __builtin_prefetch(next, 1);
      return b;
    }
    // A tree built in a fresh process cuts nearly every block from the current chunk: that stays here too, unless
    // the counters are due to be summed or another thread left blocks of this size in the depot.
    if ((cache.HandedOut & 1023) != 0 && !(gDepotClasses.load(std::memory_order_relaxed) & ClassBit(cls)))
      if (void* block = cache.Cut(size)) return block;
    return cache.Refill(cls);
  }
  return AllocateSlow(Size);
}

void Free(void* Block, size_t Size) noexcept {
  TCache& cache = tCache;
  if (Block && Size - 1 < MaxSize && cache.Live) {
    const size_t cls = (Size - 1) / kStep;
    auto* b = static_cast<TFreeBlock*>(Block);
    --cache.InUse;
    cache.BytesInUse -= static_cast<int64_t>((cls + 1) * kStep);
    b->Next = cache.Free[cls];
    cache.Free[cls] = b;
    return;
  }
  FreeSlow(Block, Size);
}

int64_t BlocksInUse() noexcept {
  if (!tCache.Gone) tCache.Flush();
  return gInUse.load(std::memory_order_relaxed);
}

int64_t BytesInUse() noexcept {
  if (!tCache.Gone) tCache.Flush();
  return gBytesInUse.load(std::memory_order_relaxed);
}

uint64_t BlocksHandedOut() noexcept {
  if (!tCache.Gone) tCache.Flush();
  return gHandedOut.load(std::memory_order_relaxed);
}

uint64_t ChunkBytes() noexcept { return gChunkBytes.load(std::memory_order_relaxed); }

}  // namespace ht::SmallBlocks
