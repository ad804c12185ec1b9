// An allocator of byte runs that are only ever freed all together: records that live as long as their owner are
// carved from large zero-filled blocks, back to back and without alignment padding, so that packed records take
// exactly their size and millions of them cost no per-allocation overhead.
#pragma once

#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class THtMemoryStorage : public TObject {
  HT_DECLARE_CLASS(THtMemoryStorage, TObject)
 public:
  // Makes the first block, of AFirstBlockSize bytes when given (an owner that knows how much it needs, as a reader
  // of a small file does, saves the rest), else of ABlockSize. ABlockSize 0 is taken as 1.
  explicit THtMemoryStorage(Cardinal ABlockSize, Cardinal AFirstBlockSize = 0);
  ~THtMemoryStorage() override;

  // The next Size bytes, zero-filled (a block never hands out a byte twice). A block that has fewer bytes left
  // is abandoned for a new one of at least Size bytes. Raises EOutOfMemory when the system has no block to give.
  void* GetMem(Cardinal Size);
  // Makes sure MinSize bytes are free in the last block and returns where they begin, without taking them.
  void* CheckSpace(Cardinal MinSize);
  // Frees every block and starts again with one block of the default size.
  void Clear();
  // Sum of the sizes of all blocks.
  Int64 TotalSize() const;
  Cardinal BlockSize() const { return FBlockSize; }
  Integer BlockCount() const { return static_cast<Integer>(FBlocks.size()); }

 private:
  // Appends a zero-filled block of max(MinSize, FBlockSize) bytes and starts filling it from its beginning.
  void NewBlock(Cardinal MinSize);
  void FreeBlocks();

  std::vector<Byte*> FBlocks;
  std::vector<Cardinal> FBlockSizes;
  Cardinal FBlockSize;
  Cardinal FLastBlockUsed = 0;
};

}  // namespace ht
