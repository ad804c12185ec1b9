/*
 * Requests are cut from the last block by advancing one offset; when its remainder is too short, a
 * new block goes on the end and the earlier ones wait for the common release. FBlocks and
 * FBlockSizes run in parallel, entry for entry.
 */
#include "edit_tools/memory_storage.h"

#include <cstdlib>

#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(THtMemoryStorage)

THtMemoryStorage::THtMemoryStorage(Cardinal ABlockSize, Cardinal AFirstBlockSize)
    : FBlockSize(ABlockSize > 0 ? ABlockSize : 1) {
  if (AFirstBlockSize > 0 && AFirstBlockSize < FBlockSize) {
    const Cardinal Default = FBlockSize;
    // NewBlock takes its size from FBlockSize, so the smaller first size stands in for this one
    // call: with 4096 and 100, the first block has 100 bytes and later ones at least 4096.
    FBlockSize = AFirstBlockSize;
    NewBlock(0);
    FBlockSize = Default;
  } else {
    NewBlock(0);
  }
}

THtMemoryStorage::~THtMemoryStorage() { FreeBlocks(); }

void THtMemoryStorage::FreeBlocks() {
  for (Byte* Block : FBlocks) std::free(Block);
  FBlocks.clear();
  FBlockSizes.clear();
  FLastBlockUsed = 0;
}

void THtMemoryStorage::NewBlock(Cardinal MinSize) {
  const Cardinal Size = MinSize > FBlockSize ? MinSize : FBlockSize;
  // Both vectors get their room before the allocation, so the push_backs below cannot throw and
  // leak the block.
  FBlocks.reserve(FBlocks.size() + 1);
  FBlockSizes.reserve(FBlockSizes.size() + 1);
  // calloc: large blocks come zeroed from the system without being touched here.
  Byte* Block = static_cast<Byte*>(std::calloc(Size, 1));
  if (!Block) throw EOutOfMemory(std::string_view("Out of memory"));
  FBlocks.push_back(Block);
  FBlockSizes.push_back(Size);
  FLastBlockUsed = 0;
}

void* THtMemoryStorage::CheckSpace(Cardinal MinSize) {
  if (FBlocks.empty() || FBlockSizes.back() - FLastBlockUsed < MinSize) NewBlock(MinSize);
  return FBlocks.back() + FLastBlockUsed;
}

void* THtMemoryStorage::GetMem(Cardinal Size) {
  void* Result = CheckSpace(Size);
  FLastBlockUsed += Size;
  return Result;
}

void THtMemoryStorage::Clear() {
  FreeBlocks();
  NewBlock(0);
}

Int64 THtMemoryStorage::TotalSize() const {
  Int64 Sum = 0;
  for (const Cardinal Size : FBlockSizes) Sum += Size;
  return Sum;
}

}  // namespace ht
