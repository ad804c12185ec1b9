// Whole pages of the process's memory, for code that gives back the part of a large buffer it has finished with.
#pragma once

#include <cstddef>

namespace ht {

// The size of a memory page in bytes.
size_t MemoryPageSize();
// Hands the pages from From (page-aligned) for Bytes (whole pages) back to the system. They stay mapped and
// writable; their contents read back as zeros.
void DiscardMemoryPages(void* From, size_t Bytes);

}  // namespace ht
