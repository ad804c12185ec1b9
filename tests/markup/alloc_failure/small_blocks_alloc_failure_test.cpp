// The small-block pool when the system cannot give it a new chunk: the request fails, the pool's counts stay true,
// nothing leaks, and the pool serves again once memory is there.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "base/small_blocks.h"
#include "failing_new.h"

namespace ht {
namespace {

// Blocks of the largest size are taken until the thread's chunk is used up and a new one must come from the
// system; that request, or the bookkeeping of the new chunk, fails. LeakSanitizer reports a chunk lost on the way.
TEST(SmallBlocksAllocationFailure, AFailedChunkLeavesTheCountsTrue) {
  SmallBlocks::Free(SmallBlocks::Allocate(8), 8);  // the thread's pool is registered before failures start
  for (long failAt : {0L, 1L}) {
    SCOPED_TRACE(failAt == 0 ? "the chunk fails" : "recording the chunk fails");
    std::vector<void*> blocks;
    blocks.reserve(1 << 16);
    const int64_t inUse = SmallBlocks::BlocksInUse(), bytes = SmallBlocks::BytesInUse();
    const uint64_t handedOut = SmallBlocks::BlocksHandedOut();
    bool threw = false;
    // Recording a chunk allocates only when the pool's list of chunks is full: go on until it is.
    for (int i = 0; i < (1 << 16) && !threw; ++i) {
      tAllocationsBeforeFailure = failAt;
      try {
        blocks.push_back(SmallBlocks::Allocate(SmallBlocks::MaxSize));
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      tAllocationsBeforeFailure = -1;
    }
    ASSERT_TRUE(threw);
    EXPECT_EQ(SmallBlocks::BlocksInUse(), inUse + int64_t(blocks.size()));
    EXPECT_EQ(SmallBlocks::BytesInUse(), bytes + int64_t(blocks.size() * SmallBlocks::MaxSize));
    EXPECT_EQ(SmallBlocks::BlocksHandedOut(), handedOut + blocks.size());
    blocks.push_back(SmallBlocks::Allocate(SmallBlocks::MaxSize));  // memory is back: the pool serves again
    for (void* b : blocks) SmallBlocks::Free(b, SmallBlocks::MaxSize);
    EXPECT_EQ(SmallBlocks::BlocksInUse(), inUse);
    EXPECT_EQ(SmallBlocks::BytesInUse(), bytes);
  }
}

}  // namespace
}  // namespace ht
