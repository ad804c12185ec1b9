// Blocks of a few hundred bytes at most, for the objects that a document is made of by the hundred thousand (nodes,
// their child and attribute lists). Each thread hands out blocks of its own, in sizes of 8-byte steps, cut from
// 64 KiB chunks, and takes freed blocks back on lists per size: making or freeing a node is a few instructions, a
// block costs exactly its size, and blocks of one document lie together.
//
// A block may be freed on any thread (a subtree moved to a tree of another thread): it then joins that thread's
// lists. The lists of a thread that ends go to a depot that other threads draw from, and chunks are never given
// back to the system, so no block outlives its memory: the pool is as large as the most blocks alive at one time.
//
// Builds with AddressSanitizer or ThreadSanitizer do not pool the objects of other layers (see Pooled): every object
// then has a heap block of its own, which the sanitizers watch. The pool itself is the same in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace ht {

namespace SmallBlocks {

// The largest size served from the pool; larger requests go to the global operator new.
constexpr size_t MaxSize = 512;

// A block of at least Size bytes, aligned to 8 (Size 0 counts as 1).
void* Allocate(size_t Size);
// Gives back a block from Allocate of the same Size; null is ignored.
void Free(void* Block, size_t Size) noexcept;

// For tests and benchmarks: blocks handed out and not yet given back, their bytes, and blocks handed out so far. A
// thread adds its counts to these totals in batches; the calling thread's counts are always in.
int64_t BlocksInUse() noexcept;
int64_t BytesInUse() noexcept;
uint64_t BlocksHandedOut() noexcept;
// Bytes of chunks taken from the system so far.
uint64_t ChunkBytes() noexcept;

}  // namespace SmallBlocks

// The whole-pool switch of the classes that use it: False in sanitizer builds, so that their objects get blocks of
// their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool PoolSmallObjects = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool PoolSmallObjects = false;
#else
constexpr bool PoolSmallObjects = true;
#endif
#else
constexpr bool PoolSmallObjects = true;
#endif

// Class-level operator new and delete through the pool, inherited by every subclass (the size given to delete is
// that of the object's own class, through the virtual destructor). Over-aligned subclasses get the global forms.
struct TPooled {
  static void* operator new(size_t Size) {
    if constexpr (PoolSmallObjects) return SmallBlocks::Allocate(Size);
    return ::operator new(Size);
  }
  static void operator delete(void* Block, size_t Size) noexcept {
    if constexpr (PoolSmallObjects)
      SmallBlocks::Free(Block, Size);
    else
      ::operator delete(Block);
  }
  static void* operator new(size_t Size, std::align_val_t Align) { return ::operator new(Size, Align); }
  static void operator delete(void* Block, size_t, std::align_val_t Align) noexcept {
    ::operator delete(Block, Align);
  }
  static void* operator new(size_t, void* Place) noexcept { return Place; }
  static void operator delete(void*, void*) noexcept {}
};

// The same for the arrays of a pooled object (a std::vector of a few entries): pool blocks outside the sanitizer
// builds, heap blocks in them.
template <class T>
struct TPoolAllocator {
  using value_type = T;
  TPoolAllocator() noexcept = default;
  template <class U>
  TPoolAllocator(const TPoolAllocator<U>&) noexcept {}  // NOLINT: allocators convert implicitly
  T* allocate(size_t Count) {
    static_assert(alignof(T) <= 8, "pool blocks are aligned to 8");
    if constexpr (PoolSmallObjects) return static_cast<T*>(SmallBlocks::Allocate(Count * sizeof(T)));
    return static_cast<T*>(::operator new(Count * sizeof(T)));
  }
  void deallocate(T* Block, size_t Count) noexcept {
    if constexpr (PoolSmallObjects)
      SmallBlocks::Free(Block, Count * sizeof(T));
    else
      ::operator delete(Block);
  }
  friend bool operator==(const TPoolAllocator&, const TPoolAllocator&) noexcept { return true; }
};

}  // namespace ht
