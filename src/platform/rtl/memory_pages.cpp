#include "platform/rtl/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/rtl/sanitizers.h"

#ifdef HT_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace ht {

size_t MemoryPageSize() {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void DiscardMemoryPages(void* From, size_t Bytes) {
  // Lazily: the system takes the pages when it needs memory, and until then a write to them (the allocator handing
  // the block out again) costs nothing. Dropping them at once would make every page of a reused buffer fault back
  // in. A kernel without lazy freeing refuses it, and then the pages are dropped at once.
  static std::atomic<bool> lazy{true};
  if (lazy.load(std::memory_order_relaxed) && ::madvise(From, Bytes, MADV_FREE) == 0) return;
  lazy.store(false, std::memory_order_relaxed);
  ::madvise(From, Bytes, MADV_DONTNEED);
}

void* MapPages(size_t Bytes) {
  void* block = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef HT_ADDRESS_SANITIZER
  // The leak checker scans heap blocks for pointers, not mappings of our own: what only a mapped block points to
  // (the children of a long child list) would be reported as lost while still in use.
  __lsan_register_root_region(block, Bytes);
#endif
  return block;
}

void UnmapPages(void* Block, size_t Bytes) noexcept {
  if (!Block) return;
#ifdef HT_ADDRESS_SANITIZER
  __lsan_unregister_root_region(Block, Bytes);
#endif
  ::munmap(Block, Bytes);
}

}  // namespace ht
