// Interned tag and attribute names. A document repeats a few dozen names over and over; each node and attribute
// holds a four-byte handle (a record id) to one shared, immutable record (the name, its hash and the hash of its
// lower-cased form) instead of its own string. Equal interned names share one record, so comparing them stops at
// the id.
//
// The process-wide table is bounded: names longer than THtName::MaxInternedLength, and any name once the table
// holds THtName::MaxInternedNames records, get a private record owned by the handle, so hostile input (a stream of
// made-up tag names) cannot make the table grow without end.
//
// Ids: 0 is the empty name; 1 .. MaxInternedNames index the table's records, which are built in place in one
// fixed static region (its pages are only backed by memory once touched) and never move or die, so reading one is
// a single indexed load with no lock. The empty name's record sits at id 0, made before any other start-up code of
// the program runs, so the empty name needs no path of its own. Ids with the top bit set are private records, kept
// in fixed chunks of THtName::PrivateChunkSize records that are never freed once made, with freed slots reused; at
// most THtName::MaxPrivateNames of them live at once, beyond that making one raises EOutOfMemory. An id is only
// ever read by a thread that got it under the table's lock or from a handle handed over with the usual
// synchronisation, so the record's construction is always visible to the reader.
#pragma once

#include <cstdint>
#include <new>

#include "platform/rtl/types.h"

namespace ht {

struct THtNameRec {
  String Value;
  Integer Hash = 0;       // RSHash of Value
  Integer LowerHash = 0;  // RSHash of Value with A-Z lowered to a-z
};

class THtName;

namespace name_detail {

inline constexpr uint32_t kMaxInterned = 1u << 16;
inline constexpr uint32_t kPrivateBit = 1u << 31;
inline constexpr uint32_t kChunkShift = 10;
inline constexpr uint32_t kChunkSize = 1u << kChunkShift;
inline constexpr uint32_t kMaxChunks = 1u << 14;

// Records of the interned table, indexed by id (slot 0 is the empty name); raw storage so that nothing runs at
// exit, and pages no name reaches are never touched.
extern unsigned char gInterned[];
// The first record of each chunk of private records; an entry is written once, under the registry's lock, before
// any id in its chunk is given out, and never changes after.
extern THtNameRec* gPrivateChunks[];
inline const THtNameRec* PrivateRec(uint32_t id) noexcept {
  return gPrivateChunks[(id & ~kPrivateBit) >> kChunkShift] + (id & (kChunkSize - 1));
}

inline const THtNameRec* InternedRec(uint32_t id) noexcept {
  return std::launder(reinterpret_cast<const THtNameRec*>(gInterned) + id);
}

}  // namespace name_detail

class THtName {
 public:
  static constexpr Integer MaxInternedLength = 64;
  static constexpr Integer MaxInternedNames = static_cast<Integer>(name_detail::kMaxInterned);
  static constexpr Integer PrivateChunkSize = static_cast<Integer>(name_detail::kChunkSize);
  static constexpr Integer MaxPrivateNames = static_cast<Integer>(name_detail::kChunkSize * name_detail::kMaxChunks);

  THtName() noexcept = default;
  explicit THtName(StringView s) : FId(Lookup(s)) {}
  THtName(const THtName& other) : FId(Share(other.FId)) {}
  THtName(THtName&& other) noexcept : FId(other.FId) { other.FId = 0; }
  ~THtName() {
    if (FId & name_detail::kPrivateBit) Release(FId);
  }

  THtName& operator=(const THtName& other);
  THtName& operator=(THtName&& other) noexcept;
  THtName& operator=(StringView s);

  // A table id and the empty name (whose record sits at id 0) read their record straight from the table; only
  // private names take the other path.
  const String& Str() const noexcept {
    if (InTable(FId)) [[likely]]
      return name_detail::InternedRec(FId)->Value;
    return name_detail::PrivateRec(FId)->Value;
  }
  operator const String&() const noexcept { return Str(); }  // NOLINT: a name reads as its text
  StringView View() const noexcept { return Str(); }
  bool Empty() const noexcept { return FId == 0; }
  Integer Length() const noexcept { return static_cast<Integer>(Str().size()); }
  Integer Hash() const noexcept {
    if (InTable(FId)) [[likely]]
      return name_detail::InternedRec(FId)->Hash;
    return name_detail::PrivateRec(FId)->Hash;
  }
  Integer LowerHash() const noexcept {
    if (InTable(FId)) [[likely]]
      return name_detail::InternedRec(FId)->LowerHash;
    return name_detail::PrivateRec(FId)->LowerHash;
  }
  // True when both handles hold the same record (always so for equal interned names).
  bool SameRecord(const THtName& other) const noexcept { return FId == other.FId; }

  friend bool operator==(const THtName& a, const THtName& b) noexcept {
    if (a.FId == b.FId) return true;
    // Two different table ids (or a table id and the empty name) are two different names.
    if (((a.FId | b.FId) & name_detail::kPrivateBit) == 0) return false;
    return a.Str() == b.Str();
  }
  friend bool operator==(const THtName& a, StringView b) noexcept { return a.View() == b; }

  static const String& EmptyString() noexcept { return name_detail::InternedRec(0)->Value; }
  // Number of records in the process-wide table (for tests and benchmarks).
  static Integer InternedCount();
  // Number of private records alive now (for tests).
  static Integer PrivateCount();

 private:
  static bool InTable(uint32_t id) noexcept { return id <= name_detail::kMaxInterned; }
  static uint32_t Lookup(StringView s);
  static uint32_t Share(uint32_t id);
  static void Release(uint32_t id) noexcept;

  uint32_t FId = 0;
};

// The hash of tag names and interned names (one definition for the whole markup layer).
Integer NameHash(StringView s) noexcept;
// The same over the text with A-Z lowered to a-z, without building the lowered copy.
Integer LowerNameHash(StringView s) noexcept;

}  // namespace ht
