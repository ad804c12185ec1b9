/*
 * Replaces the global operator new and delete with malloc and free, so a per-thread countdown can
 * make one chosen allocation fail.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>

thread_local long tAllocationsBeforeFailure = -1;

namespace {

void* Allocate(size_t Size) {
  // Set to 2, two allocations pass and the third throws, leaving -1, so later ones go through.
  if (tAllocationsBeforeFailure >= 0 && tAllocationsBeforeFailure-- == 0) throw std::bad_alloc();
  // malloc(0) may return null, which would read as a failure.
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(size_t Size) noexcept {
  // Nothrow requests count down too, but report failure as null.
  try {
    return Allocate(Size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(size_t Size) { return Allocate(Size); }
void* operator new[](size_t Size) { return Allocate(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return AllocateOrNull(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return AllocateOrNull(Size); }
// Each form of delete must pair with the malloc above.
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, size_t) noexcept { std::free(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { std::free(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { std::free(Block); }
