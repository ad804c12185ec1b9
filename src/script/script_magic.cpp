// The built-ins that work on the evaluator's run stack directly.
#include "platform/rtl/object.h"
#include "script/script_library.h"

namespace ht {

void MagicMakeArray(THtScriptParser*, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res) {
  Variant a = Variant::CreateArray(ParamCount, varVariant);
  Variant* items = a.MutableArrayData();
  const Integer first = StackTop - ParamCount + 1;
  for (Integer i = 0; i < ParamCount; ++i) {
    Variant v = Params[static_cast<size_t>(first + i)]->Value();
    if (v.VType() == varObject) {
      // An object goes in as its address, which object slots accept.
      items[i] = Variant(static_cast<Int64>(reinterpret_cast<intptr_t>(v.VObject())));
    } else if (v.VType() == varRange) {
      // A range becomes the pair [low, high].
      Variant pair = Variant::CreateArray(2, varVariant);
      Variant* bounds = pair.MutableArrayData();
      bounds[0] = Variant(static_cast<Int64>(v.RangeLow()));
      bounds[1] = Variant(static_cast<Int64>(v.RangeHigh()));
      items[i] = std::move(pair);
    } else {
      items[i] = std::move(v);
    }
  }
  Res = std::move(a);
}

}  // namespace ht
