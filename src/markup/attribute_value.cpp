#include "markup/attribute_value.h"

#include <cstring>
#include <new>

namespace ht {

// The short values a thread made most recently, by hash, in sets of four slots (the most recently used first): a
// value met again while its set still holds it is shared. Each slot holds one reference, so a value in the table
// stays until four newer values of its set push it out or the thread ends; the table is bounded (kSlots values, at
// most about 850 KB a thread with the values) and made on the thread's first short value. Four ways rather than two:
// a document that repeats a few thousand distinct short values (ids, class names) fills a quarter of the table, and
// with sets of two about one value in eleven then meets two others in its set and is pushed out before it comes again;
// with four, about one in fifty. The state is trivially destructible, so the
// common path needs no first-use check; the first use registers TOwner, whose destructor lets the values go at
// thread end.
struct TShareCache {
  using TShared = THtAttrValue::TShared;
  static constexpr size_t kSlots = 16384;
  static constexpr size_t kWays = 4;
  static constexpr size_t kSets = kSlots / kWays;

  // The hashes of a set's values sit beside their blocks: a value met for the first time (most ids and numbers)
  // is told apart from the four by one read of the set, without a visit to four blocks scattered over the heap.
  struct TSet {
    uint32_t Hash[kWays];
    TShared* Block[kWays];
  };

  struct TState {
    TSet* Sets;
    bool Gone;  // the thread's statics are being destroyed: values made now are not kept
  };
  static constinit thread_local TState State;

  struct TOwner {
    ~TOwner() {
      TState& state = State;
      TSet* sets = std::exchange(state.Sets, nullptr);
      state.Gone = true;
      if (!sets) return;
      for (size_t i = 0; i < kSets; ++i)
        for (TShared* block : sets[i].Block)
          if (block) Let(block);
      delete[] sets;
    }
  };
  static thread_local TOwner Owner;

  // Value has 1..kSharedUpTo units: from four units on, two overlapping loads of four cover them all, and the length
  // tells apart the texts whose loads agree (runs of one unit: "0000" to "0000000"); below, the first, middle and
  // last unit do.
  static uint32_t Hash(StringView Value) noexcept {
    const size_t n = Value.size();
    const Char* p = Value.data();
    uint64_t a = 0, b = n;
    if (n >= 4) {
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + n - 4, 8);
      b ^= n;
    } else {
      a = uint64_t(p[0]) | uint64_t(p[n / 2]) << 16 | uint64_t(p[n - 1]) << 32 | uint64_t(n) << 48;
    }
    // A multiply carries a difference only upwards, and the last unit sits in the top bits: fold before and after.
    uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ull);
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }

  static void Let(TShared* Block) noexcept {
    if (Block->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete Block;
  }

  static TShared* NewShared(StringView Value, uint32_t Hash, uint32_t Refs) {
    auto* block = new TShared;
    block->Value.assign(Value.data(), Value.size());
    block->Hash = Hash;
    block->Refs.store(Refs, std::memory_order_relaxed);
    return block;
  }

  // Puts a value first in its set, the ways before Way moving one down over it (Way's own entry is overwritten).
  static void PutFirst(TSet& Set, size_t Way, uint32_t Hash, TShared* Block) noexcept {
    for (; Way > 0; --Way) {
      Set.Hash[Way] = Set.Hash[Way - 1];
      Set.Block[Way] = Set.Block[Way - 1];
    }
    Set.Hash[0] = Hash;
    Set.Block[0] = Block;
  }

  // A shared block holding Value (1..kSharedUpTo units), with one reference for the caller.
  static TShared* Share(StringView Value) {
    TState& state = State;
    const uint32_t hash = Hash(Value);
    if (!state.Sets) {
      if (state.Gone) return NewShared(Value, hash, 1);
      (void)&Owner;  // the first use registers its destructor
      state.Sets = new TSet[kSets]();
    }
    TSet& set = state.Sets[hash & (kSets - 1)];
    for (size_t way = 0; way < kWays; ++way)
      if (TShared* held = set.Block[way]; set.Hash[way] == hash && held && StringView(held->Value) == Value) {
        held->Refs.fetch_add(1, std::memory_order_relaxed);
        PutFirst(set, way, hash, held);
        return held;
      }
    TShared* block = NewShared(Value, hash, 2);  // the slot's reference and the caller's
    if (set.Block[kWays - 1]) Let(set.Block[kWays - 1]);
    PutFirst(set, kWays - 1, hash, block);
    return block;
  }
};

constinit thread_local TShareCache::TState TShareCache::State{nullptr, false};
thread_local TShareCache::TOwner TShareCache::Owner;

uintptr_t THtAttrValue::Make(StringView Value) {
  if (Value.empty()) return 0;
  if (Value.size() <= kSharedUpTo) return reinterpret_cast<uintptr_t>(TShareCache::Share(Value)) | kSharedBit;
  auto* block = new TBlock;
  try {
    block->Value.assign(Value.data(), Value.size());
  } catch (...) {
    delete block;
    throw;
  }
  return reinterpret_cast<uintptr_t>(block);
}

uintptr_t THtAttrValue::Make(String&& Value) {
  if (Value.size() <= kSharedUpTo) return Make(StringView(Value));
  // A long text keeps its buffer: the block takes the string over.
  auto* block = new TBlock;
  block->Value = std::move(Value);
  return reinterpret_cast<uintptr_t>(block);
}

uintptr_t THtAttrValue::Copy() const {
  if (FBits & kSharedBit) {
    reinterpret_cast<TShared*>(FBits & ~kSharedBit)->Refs.fetch_add(1, std::memory_order_relaxed);
    return FBits;
  }
  return FBits ? Make(StringView(Block()->Value)) : 0;
}

void THtAttrValue::Let(uintptr_t Bits) noexcept {
  if (Bits & kSharedBit)
    TShareCache::Let(reinterpret_cast<TShared*>(Bits & ~kSharedBit));
  else
    delete reinterpret_cast<TBlock*>(Bits);
}

}  // namespace ht
