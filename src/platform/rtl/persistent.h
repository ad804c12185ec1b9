// The assignable object: Assign copies another object into this one, AssignTo lets a source that knows the
// destination's class do it instead. A pair that neither side knows raises EConvertError
// "Cannot assign a <source class> to a <destination class>" ("nil" for a missing source).
#pragma once

#include "platform/rtl/object.h"

namespace ht {

class TPersistent : public TObject {
  HT_DECLARE_CLASS(TPersistent, TObject)
 public:
  // The default asks Source to assign itself to this object (Source->AssignTo(this)); a null Source raises.
  virtual void Assign(TPersistent* Source);
  // The default raises the assignment error.
  virtual void AssignTo(TPersistent* Dest);

 protected:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

}  // namespace ht
