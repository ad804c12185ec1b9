// Interned tag and attribute names. A document repeats a few dozen names over and over; each node and attribute
// holds an eight-byte handle to one shared, immutable record (the name, its hash and the hash of its lower-cased
// form) instead of its own string. Equal interned names share one record, so comparing them stops at the pointer.
//
// The process-wide table is bounded: names longer than THtName::MaxInternedLength, and any name once the table
// holds THtName::MaxInternedNames records, get a private record owned by the handle, so hostile input (a stream of
// made-up tag names) cannot make the table grow without end.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

struct THtNameRec {
  String Value;
  Integer Hash = 0;       // RSHash of Value
  Integer LowerHash = 0;  // RSHash of Value with A-Z lowered to a-z
  bool Interned = false;  // lives in the process-wide table until the process ends
};

class THtName {
 public:
  static constexpr Integer MaxInternedLength = 64;
  static constexpr Integer MaxInternedNames = 1 << 16;

  THtName() noexcept = default;
  explicit THtName(StringView s) : FRec(Lookup(s)) {}
  THtName(const THtName& other) : FRec(Share(other.FRec)) {}
  THtName(THtName&& other) noexcept : FRec(other.FRec) { other.FRec = nullptr; }
  ~THtName() { Release(FRec); }

  THtName& operator=(const THtName& other);
  THtName& operator=(THtName&& other) noexcept;
  THtName& operator=(StringView s);

  const String& Str() const noexcept { return FRec ? FRec->Value : EmptyString(); }
  operator const String&() const noexcept { return Str(); }  // NOLINT: a name reads as its text
  StringView View() const noexcept { return Str(); }
  bool Empty() const noexcept { return FRec == nullptr; }
  Integer Length() const noexcept { return FRec ? static_cast<Integer>(FRec->Value.size()) : 0; }
  Integer Hash() const noexcept { return FRec ? FRec->Hash : 0; }
  Integer LowerHash() const noexcept { return FRec ? FRec->LowerHash : 0; }
  // True when both handles point at the same record (always so for equal interned names).
  bool SameRecord(const THtName& other) const noexcept { return FRec == other.FRec; }

  friend bool operator==(const THtName& a, const THtName& b) noexcept {
    return a.FRec == b.FRec || a.Str() == b.Str();
  }
  friend bool operator==(const THtName& a, StringView b) noexcept { return a.View() == b; }

  static const String& EmptyString() noexcept;
  // Number of records in the process-wide table (for tests and benchmarks).
  static Integer InternedCount();

 private:
  static const THtNameRec* Lookup(StringView s);
  static const THtNameRec* Share(const THtNameRec* rec);
  static void Release(const THtNameRec* rec) noexcept;

  const THtNameRec* FRec = nullptr;
};

// The hash of tag names and interned names (one definition for the whole markup layer).
Integer NameHash(StringView s) noexcept;
// The same over the text with A-Z lowered to a-z, without building the lowered copy.
Integer LowerNameHash(StringView s) noexcept;

}  // namespace ht
