#include "platform/rtl/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace ht {

size_t MemoryPageSize() {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void DiscardMemoryPages(void* From, size_t Bytes) { ::madvise(From, Bytes, MADV_DONTNEED); }

}  // namespace ht
