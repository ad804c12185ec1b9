/*
 * Assign hands control to the source's AssignTo, whose default calls back the destination's
 * AssignError; a class supports a pair by overriding either side before that throw.
 */
#include "platform/rtl/persistent.h"

#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(TPersistent)

void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  const String sourceName = Source ? Source->ClassName() : String(u"nil");
  throw EConvertError(u"Cannot assign a " + sourceName + u" to a " + ClassName());
}

}  // namespace ht
