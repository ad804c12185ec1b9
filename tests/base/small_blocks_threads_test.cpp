// The small-block pool: blocks of every size come back for reuse, and a block may be freed on another thread than
// the one that made it, also after that thread has ended (built with ThreadSanitizer too).
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "base/small_blocks.h"

namespace ht {
namespace {

struct TBlock {
  void* Ptr;
  size_t Size;
};

// Fills each block with its own byte pattern, so that two live blocks that overlap show up when checked.
void Fill(const TBlock& b) { std::memset(b.Ptr, static_cast<int>(b.Size & 0xFF), b.Size); }
bool Intact(const TBlock& b) {
  const auto* p = static_cast<const unsigned char*>(b.Ptr);
  for (size_t i = 0; i < b.Size; ++i)
    if (p[i] != static_cast<unsigned char>(b.Size & 0xFF)) return false;
  return true;
}

// The blocks a new thread gets when it asks for Count blocks of Size (it frees them again before it ends).
std::set<void*> BlocksANewThreadGets(size_t Size, size_t Count) {
  std::set<void*> seen;
  std::thread([&seen, Size, Count] {
    std::vector<void*> blocks;
    for (size_t i = 0; i < Count; ++i) {
      blocks.push_back(SmallBlocks::Allocate(Size));
      seen.insert(blocks.back());
    }
    for (void* b : blocks) SmallBlocks::Free(b, Size);
  }).join();
  return seen;
}

TEST(SmallBlocks, BlocksOfEverySizeAreDistinctAlignedAndReused) {
  const int64_t inUse = SmallBlocks::BlocksInUse();
  std::vector<TBlock> blocks;
  for (int round = 0; round < 40; ++round)
    for (size_t size : {size_t(0), size_t(1), size_t(8), size_t(9), size_t(40), size_t(88), size_t(255), size_t(272),
                        size_t(512), size_t(513), size_t(1000)}) {
      TBlock b{SmallBlocks::Allocate(size), size};
      ASSERT_NE(b.Ptr, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Ptr) % 8, 0u) << size;
      Fill(b);
      blocks.push_back(b);
    }
  std::set<void*> distinct;
  for (const TBlock& b : blocks) {
    EXPECT_TRUE(Intact(b)) << b.Size;
    distinct.insert(b.Ptr);
  }
  EXPECT_EQ(distinct.size(), blocks.size());
  EXPECT_EQ(SmallBlocks::BlocksInUse() - inUse, 40 * 9);  // the two sizes over MaxSize are not pooled
  // A freed block is the next one handed out for its size.
  void* freed = blocks[5].Ptr;
  SmallBlocks::Free(blocks[5].Ptr, blocks[5].Size);
  blocks[5].Ptr = SmallBlocks::Allocate(blocks[5].Size);
  EXPECT_EQ(blocks[5].Ptr, freed);
  for (const TBlock& b : blocks) SmallBlocks::Free(b.Ptr, b.Size);
  SmallBlocks::Free(nullptr, 16);
  EXPECT_EQ(SmallBlocks::BlocksInUse(), inUse);
}

// A pool grown past a hundred megabytes (the blocks of a megabyte of markup) takes its chunks from larger regions:
// blocks that two threads cut from them at the same time stay distinct and whole, and freeing them gives every one
// back.
TEST(SmallBlocks, ALargePoolKeepsItsBlocksDistinct) {
  constexpr size_t kSize = 416;  // unused by the other tests
  constexpr size_t kPerThread = (size_t(48) << 20) / kSize;
  const int64_t inUse = SmallBlocks::BlocksInUse();
  const uint64_t chunks = SmallBlocks::ChunkBytes();
  std::vector<TBlock> made[2];
  {
    std::vector<std::thread> threads;
    for (auto& list : made)
      threads.emplace_back([&list] {
        list.reserve(kPerThread);
        for (size_t i = 0; i < kPerThread; ++i) {
          list.push_back({SmallBlocks::Allocate(kSize), kSize});
          Fill(list.back());
        }
      });
    for (auto& t : threads) t.join();
  }
  EXPECT_GE(SmallBlocks::ChunkBytes() - chunks, 2 * kPerThread * kSize);
  std::set<void*> distinct;
  for (const auto& list : made)
    for (const TBlock& b : list) {
      ASSERT_TRUE(Intact(b));
      distinct.insert(b.Ptr);
    }
  EXPECT_EQ(distinct.size(), 2 * kPerThread);
  EXPECT_EQ(SmallBlocks::BlocksInUse() - inUse, int64_t(2 * kPerThread));
  for (const auto& list : made)
    for (const TBlock& b : list) SmallBlocks::Free(b.Ptr, b.Size);
  EXPECT_EQ(SmallBlocks::BlocksInUse(), inUse);
}

// Blocks made on worker threads are freed on the main thread after the workers ended, and the main thread's blocks
// on workers; every block stays whole while it lives, whichever lists it passed through.
TEST(SmallBlocksThreads, BlocksMoveBetweenThreadsAndOutliveTheirMaker) {
  constexpr int kThreads = 4;
  constexpr int kBlocks = 5000;
  std::vector<std::vector<TBlock>> made(kThreads);
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&made, t] {
        for (int i = 0; i < kBlocks; ++i) {
          TBlock b{SmallBlocks::Allocate(8 + (i % 31) * 8), 8 + (i % 31) * size_t(8)};
          Fill(b);
          made[t].push_back(b);
          if (i % 3 == 0) {  // some freed at once, on the thread that made them
            SmallBlocks::Free(b.Ptr, b.Size);
            made[t].pop_back();
          }
        }
      });
    for (auto& w : workers) w.join();
  }
  std::vector<TBlock> mainBlocks;
  for (int i = 0; i < kBlocks; ++i) {
    TBlock b{SmallBlocks::Allocate(16 + (i % 7) * 8), 16 + (i % 7) * size_t(8)};
    Fill(b);
    mainBlocks.push_back(b);
  }
  for (auto& list : made)
    for (const TBlock& b : list) {
      ASSERT_TRUE(Intact(b));
      SmallBlocks::Free(b.Ptr, b.Size);
    }
  // New workers draw on what ended threads left, and free the main thread's blocks.
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&mainBlocks, t] {
      std::vector<TBlock> own;
      for (int i = 0; i < kBlocks; ++i) {
        TBlock b{SmallBlocks::Allocate(24), 24};
        Fill(b);
        own.push_back(b);
      }
      for (size_t i = static_cast<size_t>(t); i < mainBlocks.size(); i += kThreads) {
        ASSERT_TRUE(Intact(mainBlocks[i]));
        SmallBlocks::Free(mainBlocks[i].Ptr, mainBlocks[i].Size);
      }
      for (const TBlock& b : own) {
        ASSERT_TRUE(Intact(b));
        SmallBlocks::Free(b.Ptr, b.Size);
      }
    });
  for (auto& w : workers) w.join();
}

// Threads that end with free lists of very different lengths leave every block they freed to the threads after
// them: a new thread gets all of them back, each once, without cutting a new chunk.
TEST(SmallBlocksThreads, EndedThreadsLeaveEveryFreedBlock) {
  constexpr size_t kSize = 456;  // a size no other test uses, so the depot's list of it is only what is made here
  const size_t counts[] = {3, 2000, 1, 700, 0, 50};
  const size_t total = 2754;
  // All threads hold their blocks until every thread has made its own, so no block is made twice.
  std::latch made(std::size(counts));
  std::vector<std::thread> threads;
  for (const size_t n : counts)
    threads.emplace_back([n, &made] {
      std::vector<void*> blocks;
      for (size_t i = 0; i < n; ++i) blocks.push_back(SmallBlocks::Allocate(kSize));
      made.arrive_and_wait();
      for (void* b : blocks) SmallBlocks::Free(b, kSize);
    });
  for (auto& t : threads) t.join();
  const uint64_t chunks = SmallBlocks::ChunkBytes();
  EXPECT_EQ(BlocksANewThreadGets(kSize, total).size(), total);
  EXPECT_EQ(SmallBlocks::ChunkBytes(), chunks);
}

// A thread that frees blocks without ever making one (a document built on another thread and freed here) leaves
// them to the threads after it as well.
TEST(SmallBlocksThreads, AThreadThatOnlyFreesLeavesItsBlocks) {
  constexpr size_t kSize = 440;  // unused by the other tests
  constexpr size_t kCount = 300;
  std::vector<void*> blocks;
  std::thread([&blocks] {
    for (size_t i = 0; i < kCount; ++i) blocks.push_back(SmallBlocks::Allocate(kSize));
  }).join();
  std::thread([&blocks] {
    for (void* b : blocks) SmallBlocks::Free(b, kSize);
  }).join();
  const uint64_t chunks = SmallBlocks::ChunkBytes();
  EXPECT_EQ(BlocksANewThreadGets(kSize, kCount), std::set<void*>(blocks.begin(), blocks.end()));
  EXPECT_EQ(SmallBlocks::ChunkBytes(), chunks);
}

// A thread's thread_local object made before the thread's first block is destroyed after the pool handed the
// thread's lists on. What its destructor frees then goes to the depot, and what it makes and frees there is counted:
// the counts come out even, and a new thread gets every one of those blocks back without cutting a new chunk.
constexpr size_t kLateSize = 424;  // unused by the other tests
constexpr size_t kLateCount = 300;
constexpr size_t kMadeLate = 40;
struct TLateHolder {
  std::vector<void*> Blocks;
  ~TLateHolder() {
    for (void* b : Blocks) SmallBlocks::Free(b, kLateSize);
    std::vector<void*> late;
    for (size_t i = 0; i < kMadeLate; ++i) late.push_back(SmallBlocks::Allocate(kLateSize));
    for (void* b : late) SmallBlocks::Free(b, kLateSize);
  }
};
thread_local TLateHolder tLateHolder;

TEST(SmallBlocksThreads, BlocksFreedAfterTheThreadsHandOverReachTheDepot) {
  const int64_t blocks = SmallBlocks::BlocksInUse();
  const int64_t bytes = SmallBlocks::BytesInUse();
  std::vector<void*> made;
  std::thread([&made] {
    TLateHolder& holder = tLateHolder;  // before the thread's first block
    for (size_t i = 0; i < kLateCount; ++i) holder.Blocks.push_back(SmallBlocks::Allocate(kLateSize));
    made = holder.Blocks;
  }).join();
  EXPECT_EQ(SmallBlocks::BlocksInUse(), blocks);
  EXPECT_EQ(SmallBlocks::BytesInUse(), bytes);
  const uint64_t chunks = SmallBlocks::ChunkBytes();
  const std::set<void*> seen = BlocksANewThreadGets(kLateSize, kLateCount + kMadeLate);
  EXPECT_EQ(seen.size(), kLateCount + kMadeLate);
  for (void* b : made) EXPECT_EQ(seen.count(b), 1u);
  EXPECT_EQ(SmallBlocks::ChunkBytes(), chunks);
  EXPECT_EQ(SmallBlocks::BlocksInUse(), blocks);
}

}  // namespace
}  // namespace ht
