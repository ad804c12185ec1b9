// Counts the program's calls to the heap allocator, for benchmarks that report allocations per node or per
// declaration. Including this header (in one file of a benchmark program only) puts counting malloc, calloc and
// realloc in front of glibc's: operator new and the lists' arrays alike pass through them. A realloc counts as one
// call, as it may move the block. In a sanitizer build the sanitizer owns malloc: nothing is replaced there and the
// count stays 0.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HTBENCH_SANITIZED_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HTBENCH_SANITIZED_MALLOC 1
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#ifndef HTBENCH_SANITIZED_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;
void __libc_free(void* p) noexcept;
}
#endif

namespace htbench {

inline std::atomic<uint64_t> gAllocations{0};

// The number of allocator calls made so far; the difference of two readings counts what ran in between.
inline uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

}  // namespace htbench

#ifndef HTBENCH_SANITIZED_MALLOC
extern "C" {
void* malloc(std::size_t size) noexcept {
  htbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  htbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  htbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void free(void* p) noexcept { __libc_free(p); }
}
#endif
