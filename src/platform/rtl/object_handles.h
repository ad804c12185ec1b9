// Handles of objects: numbers that stand for live objects where an address must not be handed out (script values,
// links in generated text). A handle is entered the first time an object needs one and leaves the table in the
// object's destructor, so a copy kept after the object died reads as nothing rather than as freed memory. Handles
// are never below 2^32, so no 32-bit integer is ever one, and a slot reused for a later object gets a new
// generation, so an old copy never reaches the new object.
//
// Reading a handle takes no lock (one bounds check and two atomic loads); entering and leaving take a mutex.
#pragma once

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

// The handle of Obj, entered when it has none; 0 for nullptr.
Int64 ObjectToHandle(TObject* Obj);
// The object of a live handle; nullptr for 0, for a handle whose object was destroyed and for any other number.
TObject* HandleToObject(Int64 Handle) noexcept;
// The handle Obj holds now, 0 when it has none (nothing is entered).
Int64 ExistingObjectHandle(const TObject* Obj) noexcept;
// Takes Obj out of the table before its destructor does (an object whose end has begun): its handles read as
// nothing from now on.
void RevokeObjectHandle(TObject* Obj) noexcept;
// The number of live handles (for tests).
Integer LiveObjectHandleCount() noexcept;

// A reference that reads as nullptr once its object is destroyed.
class TWeakObjectRef {
 public:
  TWeakObjectRef() = default;
  explicit TWeakObjectRef(TObject* Obj) : FHandle(ObjectToHandle(Obj)) {}
  TObject* Get() const noexcept { return HandleToObject(FHandle); }
  Int64 Handle() const noexcept { return FHandle; }

 private:
  Int64 FHandle = 0;
};

}  // namespace ht
