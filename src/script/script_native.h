// The native side of routines a host registers: any C++ function whose parameter and result types are among those
// below becomes a TNativeCode, which the engine calls either directly (the five shapes with a fast caller) or
// through a thunk that reads every argument from a boxed value (a Variant already converted to the declared type).
//
//   double MyRound(double x);  ...  engine.RegisterFunc(u"MyRound(X: double): double", NativeCode(&MyRound));
//
// Parameter types: Integer, Int64, Double, Single, bool, String (by value or const reference), const Variant&,
// TObject* (or a pointer to a class derived from it, checked), and for `var` parameters Integer&, Int64&, Double&,
// bool&, String& and Variant&, which refer to the script variable's own value. A routine with a receiver (a method
// registered with an object) takes it as its first parameter.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_exception.h"
#include "script/script_values.h"

namespace ht {

// The C++ shape of a native routine that has a fast caller.
enum TNativeShape { nsNone, nsDoubleToInteger, nsExtendedToExtended, nsStringToString, nsStringsToInteger,
                    nsIntegerToString, nsInt64ToString, nsStringToInteger };

// One call: the boxed arguments (a by-reference one is the variable's own value) and the result.
struct TNativeCall {
  Variant** Args = nullptr;
  Integer Count = 0;
  Variant Result;
};
using TNativeInvoke = void (*)(const void* Raw, TNativeCall& Call);

struct TNativeCode {
  const void* Raw = nullptr;
  TNativeInvoke Invoke = nullptr;
  TNativeShape Shape = nsNone;
  Integer Arity = 0;
};

namespace native_detail {

[[noreturn]] inline void WrongReference() { throw EHtScriptException(u"Parameter type is not supported"); }

template <class T>
struct TArg;
template <>
struct TArg<Integer> {
  static Integer Get(Variant& v) { return v.AsInteger(); }
};
template <>
struct TArg<Int64> {
  static Int64 Get(Variant& v) { return v.AsInt64(); }
};
template <>
struct TArg<Double> {
  static Double Get(Variant& v) { return v.AsDouble(); }
};
template <>
struct TArg<Single> {
  static Single Get(Variant& v) { return v.AsSingle(); }
};
template <>
struct TArg<bool> {
  static bool Get(Variant& v) { return v.AsBoolean(); }
};
template <>
struct TArg<String> {
  static String Get(Variant& v) { return v.IsEmptyOrNull() ? String() : v.AsString(); }
};
template <>
struct TArg<const String&> : TArg<String> {};
template <>
struct TArg<const Variant&> {
  static const Variant& Get(Variant& v) { return v; }
};
template <>
struct TArg<Variant> {
  static Variant Get(Variant& v) { return v; }
};
template <>
struct TArg<Variant&> {
  static Variant& Get(Variant& v) { return v; }
};
template <>
struct TArg<Integer&> {
  static Integer& Get(Variant& v) {
    if (v.VType() != varInteger) WrongReference();
    return v.IntegerRef();
  }
};
template <>
struct TArg<Int64&> {
  static Int64& Get(Variant& v) {
    if (v.VType() != varInt64) WrongReference();
    return v.Int64Ref();
  }
};
template <>
struct TArg<Double&> {
  static Double& Get(Variant& v) {
    if (v.VType() != varDouble) WrongReference();
    return v.DoubleRef();
  }
};
template <>
struct TArg<bool&> {
  static bool& Get(Variant& v) {
    if (v.VType() != varBoolean) WrongReference();
    return v.BooleanRef();
  }
};
template <>
struct TArg<String&> {
  static String& Get(Variant& v) {
    if (v.VType() != varUString) WrongReference();
    return v.MutableStr();
  }
};
template <class C>
struct TArg<C*> {
  static C* Get(Variant& v) {
    TObject* o = VariantToObjectOrNil(v);
    if constexpr (std::is_same_v<C, TObject>)
      return o;
    else
      return As<C>(o);
  }
};

template <class R>
Variant Box(R&& r) {
  using T = std::decay_t<R>;
  if constexpr (std::is_pointer_v<T>)
    return ObjectToVariant(r);
  else if constexpr (std::is_same_v<T, Single>)
    return Variant::FromSingle(r);
  else
    return Variant(std::forward<R>(r));
}

template <class R, class... A, size_t... I>
void Call(R (*fn)(A...), TNativeCall& c, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>)
    fn(TArg<A>::Get(*c.Args[I])...);
  else
    c.Result = Box(fn(TArg<A>::Get(*c.Args[I])...));
}

template <class R, class... A>
void Thunk(const void* Raw, TNativeCall& c) {
  auto fn = reinterpret_cast<R (*)(A...)>(const_cast<void*>(Raw));
  if (c.Count != static_cast<Integer>(sizeof...(A))) throw EHtScriptException(u"Parameter count mismatch");
  Call(fn, c, std::index_sequence_for<A...>{});
}

template <class R, class... A>
constexpr TNativeShape ShapeOf() {
  using Args = std::tuple<std::decay_t<A>...>;
  if constexpr (std::is_same_v<R, Integer> && std::is_same_v<Args, std::tuple<Double>>) return nsDoubleToInteger;
  if constexpr (std::is_same_v<R, Double> && std::is_same_v<Args, std::tuple<Double>>) return nsExtendedToExtended;
  if constexpr (std::is_same_v<R, String> && std::is_same_v<Args, std::tuple<String>>) return nsStringToString;
  if constexpr (std::is_same_v<R, Integer> && std::is_same_v<Args, std::tuple<String, String>>) return nsStringsToInteger;
  if constexpr (std::is_same_v<R, String> && std::is_same_v<Args, std::tuple<Integer>>) return nsIntegerToString;
  if constexpr (std::is_same_v<R, String> && std::is_same_v<Args, std::tuple<Int64>>) return nsInt64ToString;
  if constexpr (std::is_same_v<R, Integer> && std::is_same_v<Args, std::tuple<String>>) return nsStringToInteger;
  return nsNone;
}

}  // namespace native_detail

template <class R, class... A>
TNativeCode NativeCode(R (*fn)(A...)) {
  TNativeCode c;
  c.Raw = reinterpret_cast<const void*>(fn);
  c.Invoke = &native_detail::Thunk<R, A...>;
  // The fast callers pass strings by constant reference.
  constexpr TNativeShape shape = native_detail::ShapeOf<R, A...>();
  if constexpr (shape == nsStringToString || shape == nsStringsToInteger || shape == nsStringToInteger) {
    constexpr bool byRef = (std::is_same_v<A, const String&> && ...);
    c.Shape = byRef ? shape : nsNone;
  } else {
    c.Shape = shape;
  }
  c.Arity = static_cast<Integer>(sizeof...(A));
  return c;
}

}  // namespace ht
