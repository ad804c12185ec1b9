// Whole pages of the process's memory, for code that gives back the part of a large buffer it has finished with.
#pragma once

#include <cstddef>

namespace ht {

// The size of a memory page in bytes.
size_t MemoryPageSize();
// Hands the pages from From (page-aligned) for Bytes (whole pages) back to the system, which takes them when it
// needs memory. They stay mapped and writable; until they are written again their contents are undefined (the old
// bytes or zeros).
void DiscardMemoryPages(void* From, size_t Bytes);

// A block of Bytes (rounded up to whole pages) mapped for it alone, readable and writable; raises std::bad_alloc
// when the system has none. Its pages go back to the system with UnmapPages(Block, Bytes), the same Bytes.
void* MapPages(size_t Bytes);
void UnmapPages(void* Block, size_t Bytes) noexcept;

}  // namespace ht
