/*
 * Defines the parentless root metaclass, where a climb through ClassParent ends, and the
 * out-of-line functions that throw for abstract creation and bad casts.
 */
#include "platform/rtl/object.h"

#include "platform/rtl/exceptions.h"

namespace ht {

constinit const TClassMetaImpl<TObject> TObject::sHtClassMeta{u"TObject", nullptr};

std::unique_ptr<TObject> TClassMeta::Create() const { RaiseAbstract(); }

void TClassMeta::RaiseAbstract() const { throw EAbstractError(String(u"Abstract Error")); }

void RaiseInvalidCast() { throw EInvalidCast(String(u"Invalid class typecast")); }

}  // namespace ht
