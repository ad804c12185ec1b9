// An attribute value in one word. Most values are short and repeat across a document and across documents: class
// names, "true", "read", "left". A value of up to kSharedUpTo units is held once for the values a thread made
// recently, in a reference-counted block that every handle to the same text shares; a longer value lives in a block
// of its own. Either way the handle is a pointer, so an attribute entry is two words (name and value) instead of five,
// and a reference to a value stays valid until that entry is written or freed, whatever happens to the list around it.
//
// (A node's own text is not held so: a reference to it is promised to keep its address while the text is rewritten,
// which a shared block cannot do.)
//
// A handle never changes the text it points to: assigning one makes it point elsewhere. Shared blocks count their
// users atomically, because trees (and so handles) move between threads; the text itself is written only before the
// block is shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/small_blocks.h"
#include "markup/node_names.h"
#include "platform/rtl/types.h"

namespace ht {

class THtAttrValue {
 public:
  // Texts of at most this many units (those a String keeps in its own buffer) are shared.
  static constexpr size_t kSharedUpTo = 7;

  THtAttrValue() noexcept = default;
  explicit THtAttrValue(StringView Value) : FBits(Make(Value)) {}
  explicit THtAttrValue(String&& Value) : FBits(Make(std::move(Value))) {}
  THtAttrValue(const THtAttrValue& Other) : FBits(Other.Copy()) {}
  THtAttrValue(THtAttrValue&& Other) noexcept : FBits(std::exchange(Other.FBits, 0)) {}
  THtAttrValue& operator=(const THtAttrValue& Other) {
    if (this != &Other) Reset(Other.Copy());
    return *this;
  }
  THtAttrValue& operator=(THtAttrValue&& Other) noexcept {
    if (this != &Other) Reset(std::exchange(Other.FBits, 0));
    return *this;
  }
  // The new text is made before the old one is let go: Value may be this very text.
  THtAttrValue& operator=(StringView Value) {
    Reset(Make(Value));
    return *this;
  }
  THtAttrValue& operator=(const String& Value) { return *this = StringView(Value); }
  THtAttrValue& operator=(String&& Value) {
    Reset(Make(std::move(Value)));
    return *this;
  }
  THtAttrValue& operator=(const Char* Value) { return *this = StringView(Value); }
  ~THtAttrValue() { Reset(0); }

  const String& Str() const noexcept { return FBits ? Block()->Value : THtName::EmptyString(); }
  operator const String&() const noexcept { return Str(); }  // NOLINT: reads as the String it holds
  operator StringView() const noexcept { return Str(); }     // NOLINT
  StringView View() const noexcept { return Str(); }
  bool empty() const noexcept { return FBits == 0; }
  size_t size() const noexcept { return Str().size(); }
  // True when the text is held in a block that other handles may share.
  bool IsShared() const noexcept { return (FBits & kSharedBit) != 0; }

  friend bool operator==(const THtAttrValue& A, const THtAttrValue& B) noexcept {
    return A.FBits == B.FBits || A.Str() == B.Str();
  }
  friend bool operator==(const THtAttrValue& A, StringView B) noexcept { return A.View() == B; }

 private:
  struct TBlock : TPooled {
    String Value;
  };
  struct TShared : TBlock {
    std::atomic<uint32_t> Refs{1};
    uint32_t Hash = 0;
  };
  friend struct TShareCache;

  // Blocks are at least 8-aligned: the lowest bit marks a shared one.
  static constexpr uintptr_t kSharedBit = 1;

  const TBlock* Block() const noexcept { return reinterpret_cast<const TBlock*>(FBits & ~kSharedBit); }
  static uintptr_t Make(StringView Value);
  static uintptr_t Make(String&& Value);
  uintptr_t Copy() const;
  void Reset(uintptr_t Bits) noexcept {
    const uintptr_t old = std::exchange(FBits, Bits);
    if (old) Let(old);
  }
  static void Let(uintptr_t Bits) noexcept;

  uintptr_t FBits = 0;
};
static_assert(sizeof(THtAttrValue) == sizeof(void*), "an attribute value is one word");

}  // namespace ht
