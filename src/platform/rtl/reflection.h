// Reflection: the one registration table per class (and per record type) that tells what an object publishes —
// its fields and properties (name, type, getter, setter) and its methods — so that code can reach them by name:
// object serialisation walks them, markup sets a control's property by name, and the script engine reads and writes
// fields and calls methods of native objects.
//
// A class registers once, at its layer's start-up (nothing runs from static initialisers):
//
//   PublishClass<TBox>()
//       .Field(u"Tag", &TBox::Tag)
//       .Property(u"Width", &TBox::GetWidth, &TBox::SetWidth)
//       .Property(u"Created", &TBox::GetCreated, &TBox::SetCreated, TypeInfoDateTime())
//       .Method(u"Move", &TBox::Move);
//
// and a record type likewise with PublishRecord<TPoint>(u"TPoint"). Members are kept in registration order (fields
// first, then properties, as declared), inherited members are reached through the class chain, and look-ups by name
// ignore ASCII case. Only public and published state is ever registered; members that hold secrets (passwords,
// credentials) are refused by name, so a serialised object or a script can never read them.
//
// Date and time values are doubles in C++, as every other floating-point value: their members pass
// TypeInfoDateTime(), TypeInfoDate() or TypeInfoTime() so that writers can tell them apart.
#pragma once

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"
#include "platform/rtl/types.h"

namespace ht {

HT_DECLARE_EXCEPTION(EReflectionError, Exception)

HT_ENUM(TValueKind, vkUnknown, vkInteger, vkInt64, vkEnumeration, vkBoolean, vkFloat, vkChar, vkString, vkSet, vkObject,
        vkRecord, vkStaticArray, vkDynArray, vkInterface, vkClassRef, vkPointer, vkMethod)
HT_ENUM(TFloatKind, fkSingle, fkDouble, fkDateTime, fkDate, fkTime)
HT_ENUM(TMemberVisibility, mvPublic, mvPublished)
// What a method is: an instance method, a constructor (called on a class, it builds the class it is called on), a
// destructor, a class method (called on a class, given the class) or a static routine (no receiver at all).
HT_ENUM(TMethodKind, mkMethod, mkConstructor, mkDestructor, mkClassMethod, mkStatic)
// How a parameter is passed: by reference (var, out), constant, or as an open array.
HT_ENUM(TParamFlag, pfVar, pfOut, pfConst, pfOpenArray)
using TParamFlags = TSet<TParamFlag>;

struct TReflectTable;

// The description of one type. Instances are constants (one per C++ type), so pointer equality is type identity.
struct TTypeInfo {
  TValueKind Kind = vkUnknown;
  const Char* Name = u"";                           // empty for objects: their class name is used
  TFloatKind FloatKind = fkDouble;                  // vkFloat
  const TEnumInfo* EnumInfo = nullptr;              // vkEnumeration, vkSet
  const TClassMeta* ClassRef = nullptr;             // vkObject, vkClassRef
  const TTypeInfo* (*ElementType)() = nullptr;      // arrays
  Integer StaticLength = 0;                         // vkStaticArray
  const TReflectTable* (*RecordTable)() = nullptr;  // vkRecord: the registered members (nullptr until registered)

  String TypeName() const;
};

// The built-in descriptions that C++ types cannot tell apart.
const TTypeInfo* TypeInfoDateTime() noexcept;
const TTypeInfo* TypeInfoDate() noexcept;
const TTypeInfo* TypeInfoTime() noexcept;

// A value read from or written to a member: its type and its data.
class TValue {
 public:
  TValue() = default;
  TValue(const TTypeInfo* Type, Int64 Ordinal) : FType(Type), FData(Ordinal) {}
  TValue(const TTypeInfo* Type, double Number) : FType(Type), FData(Number) {}
  TValue(const TTypeInfo* Type, String Text) : FType(Type), FData(std::move(Text)) {}
  TValue(const TTypeInfo* Type, TObject* Object) : FType(Type), FData(Object) {}
  // A record: Data points at a value of the record type (a copy the value owns, or an alias of live data).
  TValue(const TTypeInfo* Type, std::shared_ptr<const void> Data) : FType(Type), FData(std::move(Data)) {}
  TValue(const TTypeInfo* Type, std::vector<TValue> Elements)
      : FType(Type), FData(std::make_shared<const std::vector<TValue>>(std::move(Elements))) {}
  // An interface reference (none when Ref is empty).
  static TValue Interface(const TTypeInfo* Type, std::shared_ptr<void> Ref);

  // Values of the basic types.
  static TValue FromInteger(Int64 v);
  static TValue FromFloat(double v);
  static TValue FromBoolean(bool v);
  static TValue FromString(String v);
  static TValue FromObject(TObject* v);

  const TTypeInfo* Type() const noexcept { return FType; }
  TValueKind Kind() const noexcept { return FType ? FType->Kind : vkUnknown; }
  bool IsEmpty() const noexcept { return FType == nullptr; }

  // Integer kinds, enumerations (ordinal), Boolean (0/1), characters (code unit), sets (raw bits); floats are
  // truncated. Raises EReflectionError for other kinds.
  Int64 AsOrdinal() const;
  double AsFloat() const;
  bool AsBoolean() const;
  // The text of the value: integers in decimal, floats with up to 15 significant digits and ".", enumerations by
  // name, Booleans "True"/"False", characters and strings as they are, sets as "[a,b]", objects by class name.
  String AsString() const;
  // The text a string value holds, without a copy (valid while the value lives); raises for other data.
  StringView StrView() const;
  TObject* AsObject() const;  // nullptr for none; raises for non-object kinds
  const void* RecordData() const noexcept;
  std::shared_ptr<void> AsInterface() const;
  Integer Length() const noexcept;  // array elements
  const TValue& Element(Integer Index) const;

 private:
  const TTypeInfo* FType = nullptr;
  std::variant<std::monostate, Int64, double, String, TObject*, std::shared_ptr<const void>,
               std::shared_ptr<const std::vector<TValue>>, std::shared_ptr<void>>
      FData;
};

// A field or a property. Instance is the object (as TObject*) or the address of a record.
struct TReflectMember {
  String Name;
  bool IsField = false;
  TMemberVisibility Visibility = mvPublished;
  const TTypeInfo* (*TypeOf)() = nullptr;
  const TTypeInfo* ExplicitType = nullptr;
  std::function<TValue(const void* Instance)> Getter;
  std::function<void(void* Instance, const TValue& Value)> Setter;  // empty for read-only members

  const TTypeInfo* Type() const { return ExplicitType ? ExplicitType : TypeOf(); }
  bool ReadOnly() const noexcept { return !Setter; }
};

struct TReflectMethod {
  String Name;
  TMethodKind Kind = mkMethod;
  TMemberVisibility Visibility = mvPublic;
  std::vector<const TTypeInfo* (*)()> Params;
  std::vector<TParamFlags> ParamFlags;  // one per parameter
  const TTypeInfo* (*ResultType)() = nullptr;  // nullptr for a procedure
  // Methods: Instance is the receiver (as TObject*). Static routines: Instance is nullptr. Class methods: Instance
  // is the class (const TClassMeta*) the call names.
  std::function<TValue(void* Instance, const std::vector<TValue>& Args)> Invoke;
  // Constructors: builds an object of class Named (the class the call names, which may descend from the one that
  // registered the constructor); the caller owns the result.
  std::function<TObject*(const TClassMeta* Named, const std::vector<TValue>& Args)> Construct;
  // Methods of one Integer parameter and an Integer result also have this direct form (no boxed values).
  std::function<Integer(void* Instance, Integer Arg)> IntegerCall;
};

// An indexed property (Items[i], Strings[i]): one index of type IndexType; the default one is what obj[i] reaches.
struct TReflectIndexed {
  String Name;
  bool IsDefault = false;
  const TTypeInfo* (*IndexType)() = nullptr;
  const TTypeInfo* (*TypeOf)() = nullptr;
  std::function<TValue(const void* Instance, const TValue& Index)> Getter;
  std::function<void(void* Instance, const TValue& Index, const TValue& Value)> Setter;  // empty: read-only
};

// An event (a handler slot such as OnChange). TypeName names its handler type ("TNotifyEvent" ...); Setter takes a
// pointer to a handler of that C++ type, or nullptr to clear the event.
struct TReflectEvent {
  String Name;
  String TypeName;
  std::function<void(void* Instance, const void* Handler)> Setter;
  std::function<bool(const void* Instance)> Assigned;
};

// The table of one class (Class set) or one record type (Record set): the members it declares itself.
struct TReflectTable {
  String Name;  // the class name, or the record type's name given at registration
  const TClassMeta* Class = nullptr;
  const TTypeInfo* Record = nullptr;
  std::vector<TReflectMember> Fields;
  std::vector<TReflectMember> Properties;
  std::vector<TReflectMethod> Methods;
  std::vector<TReflectIndexed> IndexedProperties;
  std::vector<TReflectEvent> Events;
  // The unit (module) that declares the class, to tell apart classes of the same name.
  String UnitName;

  const TReflectMember* FindOwnMember(StringView Name) const;
  const TReflectMethod* FindOwnMethod(StringView Name) const;
};

// --- Look-ups -------------------------------------------------------------------------------------------------
// The table a class declared itself (nullptr when it registered nothing).
const TReflectTable* ClassReflection(const TClassMeta* Cls);
// Fields first, then properties, then the parent's, up the class chain; ASCII case ignored.
const TReflectMember* FindMember(const TClassMeta* Cls, StringView Name);
const TReflectMethod* FindMethod(const TClassMeta* Cls, StringView Name);
// Indexed properties by name up the class chain; the name "[" gives the nearest default one.
const TReflectIndexed* FindIndexedProperty(const TClassMeta* Cls, StringView Name);
const TReflectEvent* FindEvent(const TClassMeta* Cls, StringView Name);

// By name on an object; an unknown member raises EReflectionError "Unknown member <name>", a read-only one
// "Member <name> is read-only".
TValue GetMemberValue(TObject* Obj, StringView Name);
void SetMemberValue(TObject* Obj, StringView Name, const TValue& Value);
// Converts Text to the member's type first (numbers in the C locale, enumeration and set names with or without
// their prefix, Booleans true/false/1/0); text that does not fit raises EConvertError.
void SetMemberText(TObject* Obj, StringView Name, StringView Text);
TValue CallMethod(TObject* Obj, StringView Name, const std::vector<TValue>& Args);

// The value of Text read as a value of Type (see SetMemberText).
TValue ValueFromText(const TTypeInfo* Type, StringView Text);

// Reads a member from an object or a record address.
inline TValue ReadMember(const TReflectMember& M, const TObject* Obj) {
  return M.Getter(static_cast<const void*>(Obj));
}
inline TValue ReadRecordMember(const TReflectMember& M, const void* Record) { return M.Getter(Record); }

// Adds a table (an earlier one for the same class or record type stops being found, but stays valid) and gives it
// back; it stays valid until the process ends. Used by the registration builders.
const TReflectTable* RegisterReflectTable(std::unique_ptr<TReflectTable> Table);
// Raises EReflectionError when Name names a secret (a password, credential or key), which must never be published.
void CheckPublishableName(StringView Name);

// --- Type descriptions of C++ types ---------------------------------------------------------------------------
namespace reflect_detail {

template <class T>
struct IsStdVector : std::false_type {};
template <class E, class A>
struct IsStdVector<std::vector<E, A>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsStdArray : std::false_type {};
template <class E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {
  using Element = E;
  static constexpr std::size_t Size = N;
};
template <class T>
struct IsTSet : std::false_type {};
template <class E, class B>
struct IsTSet<TSet<E, B>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsUniquePtr : std::false_type {};
template <class T, class D>
struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {
  using Pointee = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using Pointee = T;
};

template <class E>
concept HtEnum = std::is_enum_v<E> && requires {
  HtEnumTypeInfo(E{});
};
template <class P>
concept ObjectPointer = std::is_pointer_v<P> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<P>>>;
template <class R>
concept RecordType = std::is_class_v<R> && !std::is_base_of_v<TObject, R> && !std::is_same_v<R, String> &&
                     !IsStdVector<R>::value && !IsStdArray<R>::value && !IsTSet<R>::value && !IsUniquePtr<R>::value &&
                     !IsSharedPtr<R>::value && std::is_copy_constructible_v<R>;

extern const TTypeInfo kBoolean, kChar, kShortInt, kSmallInt, kInteger, kByte, kWord, kCardinal, kInt64, kUInt64,
    kSingle, kDouble, kString, kPointer, kInterface;

template <class R>
struct RecordSlot {
  static inline std::atomic<const TReflectTable*> Table{nullptr};  // set by PublishRecord<R>
};
template <class R>
const TReflectTable* RecordTableOf() {
  return RecordSlot<R>::Table.load(std::memory_order_acquire);
}

template <class T>
const TTypeInfo* TypeOf();

template <class E>
inline constexpr TTypeInfo kEnumType{vkEnumeration, u"", fkDouble, EnumTypeInfo<E>()};
template <class S>
inline constexpr TTypeInfo kSetType{vkSet, u"", fkDouble, EnumTypeInfo<typename IsTSet<S>::Element>()};
template <class T>
inline constexpr TTypeInfo kObjectType{vkObject, u"", fkDouble, nullptr, T::ClassRef()};
template <class V>
inline constexpr TTypeInfo kDynArrayType{vkDynArray, u"",     fkDouble,
                                         nullptr,    nullptr, &TypeOf<typename IsStdVector<V>::Element>};
template <class A>
inline constexpr TTypeInfo kStaticArrayType{vkStaticArray,
                                            u"",
                                            fkDouble,
                                            nullptr,
                                            nullptr,
                                            &TypeOf<typename IsStdArray<A>::Element>,
                                            static_cast<Integer>(IsStdArray<A>::Size)};
template <class R>
inline constexpr TTypeInfo kRecordType{vkRecord, u"", fkDouble, nullptr, nullptr, nullptr, 0, &RecordTableOf<R>};
template <class T>
struct AlwaysFalse : std::false_type {};

template <class T>
const TTypeInfo* TypeOf() {
  using V = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<V, bool>)
    return &kBoolean;
  else if constexpr (std::is_same_v<V, Char>)
    return &kChar;
  else if constexpr (std::is_same_v<V, int8_t>)
    return &kShortInt;
  else if constexpr (std::is_same_v<V, int16_t>)
    return &kSmallInt;
  else if constexpr (std::is_same_v<V, int32_t>)
    return &kInteger;
  else if constexpr (std::is_same_v<V, uint8_t>)
    return &kByte;
  else if constexpr (std::is_same_v<V, uint16_t>)
    return &kWord;
  else if constexpr (std::is_same_v<V, uint32_t>)
    return &kCardinal;
  else if constexpr (std::is_same_v<V, int64_t>)
    return &kInt64;
  else if constexpr (std::is_same_v<V, uint64_t>)
    return &kUInt64;
  else if constexpr (std::is_same_v<V, float>)
    return &kSingle;
  else if constexpr (std::is_same_v<V, double>)
    return &kDouble;
  else if constexpr (std::is_same_v<V, String> || std::is_same_v<V, StringView>)
    return &kString;
  else if constexpr (HtEnum<V>)
    return &kEnumType<V>;
  else if constexpr (IsTSet<V>::value)
    return &kSetType<V>;
  else if constexpr (ObjectPointer<V>)
    return &kObjectType<std::remove_cv_t<std::remove_pointer_t<V>>>;
  else if constexpr (IsUniquePtr<V>::value)
    return &kObjectType<typename IsUniquePtr<V>::Pointee>;
  else if constexpr (IsSharedPtr<V>::value)
    return &kInterface;
  else if constexpr (IsStdVector<V>::value)
    return &kDynArrayType<V>;
  else if constexpr (IsStdArray<V>::value)
    return &kStaticArrayType<V>;
  else if constexpr (RecordType<V>)
    return &kRecordType<V>;
  else
    static_assert(AlwaysFalse<V>::value, "this type cannot be published");
}

// C++ value -> TValue.
template <class T>
TValue ToValue(const T& v) {
  using V = std::remove_cv_t<T>;
  const TTypeInfo* type = TypeOf<V>();
  if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V>)
    return TValue(type, static_cast<Int64>(v));
  else if constexpr (std::is_floating_point_v<V>)
    return TValue(type, static_cast<double>(v));
  else if constexpr (std::is_same_v<V, String>)
    return TValue(type, v);
  else if constexpr (std::is_same_v<V, StringView>)
    return TValue(type, String(v));
  else if constexpr (HtEnum<V>)
    return TValue(type, static_cast<Int64>(v));
  else if constexpr (IsTSet<V>::value)
    return TValue(type, static_cast<Int64>(v.Raw()));
  else if constexpr (ObjectPointer<V>)
    return TValue(type, static_cast<TObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(v)));
  else if constexpr (IsUniquePtr<V>::value)
    return TValue(type, static_cast<TObject*>(v.get()));
  else if constexpr (IsSharedPtr<V>::value)
    return TValue::Interface(type, std::static_pointer_cast<void>(
                                       std::const_pointer_cast<std::remove_cv_t<typename IsSharedPtr<V>::Pointee>>(v)));
  else if constexpr (IsStdVector<V>::value || IsStdArray<V>::value) {
    std::vector<TValue> elements;
    elements.reserve(v.size());
    for (const auto& e : v) elements.push_back(ToValue(e));
    return TValue(type, std::move(elements));
  } else {
    return TValue(type, std::shared_ptr<const void>(std::make_shared<const V>(v)));
  }
}

[[noreturn]] void RaiseTypeMismatch(const TValue& Value, const TTypeInfo* Wanted);

// TValue -> C++ value.
template <class T>
T FromValue(const TValue& v) {
  using V = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<V, bool>)
    return v.AsBoolean();
  else if constexpr (std::is_integral_v<V>)
    return static_cast<V>(v.AsOrdinal());
  else if constexpr (std::is_floating_point_v<V>)
    return static_cast<V>(v.AsFloat());
  else if constexpr (std::is_same_v<V, String>)
    return v.AsString();
  else if constexpr (std::is_same_v<V, StringView>)
    return v.StrView();
  else if constexpr (HtEnum<V>) {
    if (v.Kind() == vkString) {
      TValue e = ValueFromText(TypeOf<V>(), v.AsString());
      return static_cast<V>(e.AsOrdinal());
    }
    const Int64 ordinal = v.AsOrdinal();
    if (ordinal < 0 || ordinal >= EnumCount<V>()) RaiseTypeMismatch(v, TypeOf<V>());
    return static_cast<V>(ordinal);
  } else if constexpr (IsTSet<V>::value) {
    return V::FromRaw(static_cast<typename V::RawType>(v.AsOrdinal()));
  } else if constexpr (ObjectPointer<V>) {
    using O = std::remove_cv_t<std::remove_pointer_t<V>>;
    return As<O>(v.AsObject());
  } else if constexpr (IsSharedPtr<V>::value) {
    return std::static_pointer_cast<typename IsSharedPtr<V>::Pointee>(v.AsInterface());
  } else if constexpr (IsStdVector<V>::value) {
    V out;
    out.reserve(static_cast<std::size_t>(v.Length()));
    for (Integer i = 0; i < v.Length(); ++i) out.push_back(FromValue<typename IsStdVector<V>::Element>(v.Element(i)));
    return out;
  } else if constexpr (IsStdArray<V>::value) {
    V out{};
    for (Integer i = 0; i < v.Length() && i < static_cast<Integer>(out.size()); ++i)
      out[static_cast<std::size_t>(i)] = FromValue<typename IsStdArray<V>::Element>(v.Element(i));
    return out;
  } else if constexpr (RecordType<V>) {
    if (v.Type() != TypeOf<V>() || !v.RecordData()) RaiseTypeMismatch(v, TypeOf<V>());
    return *static_cast<const V*>(v.RecordData());
  } else {
    static_assert(AlwaysFalse<V>::value, "this type cannot be read from a value");
  }
}

template <class T>
struct MemberFnTraits;
template <class C, class R, class... A>
struct MemberFnTraits<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  static constexpr std::size_t Arity = sizeof...(A);
};
template <class C, class R, class... A>
struct MemberFnTraits<R (C::*)(A...) const> {
  using Class = C;
  using Result = R;
  static constexpr std::size_t Arity = sizeof...(A);
};
// Getters declared noexcept (the controls' accessors) are published like any other.
template <class C, class R, class... A>
struct MemberFnTraits<R (C::*)(A...) noexcept> : MemberFnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberFnTraits<R (C::*)(A...) const noexcept> : MemberFnTraits<R (C::*)(A...) const> {};

[[noreturn]] void RaiseArgumentCount(StringView Name, std::size_t Expected, std::size_t Given);

template <class Self, class C, class R, class... A, std::size_t... I>
TValue InvokeWith(Self* self, R (C::*fn)(A...), const std::vector<TValue>& args, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    (self->*fn)(FromValue<std::decay_t<A>>(args[I])...);
    return TValue();
  } else {
    return ToValue<std::decay_t<R>>((self->*fn)(FromValue<std::decay_t<A>>(args[I])...));
  }
}
template <class Self, class C, class R, class... A, std::size_t... I>
TValue InvokeWith(Self* self, R (C::*fn)(A...) const, const std::vector<TValue>& args, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    (self->*fn)(FromValue<std::decay_t<A>>(args[I])...);
    return TValue();
  } else {
    return ToValue<std::decay_t<R>>((self->*fn)(FromValue<std::decay_t<A>>(args[I])...));
  }
}
// Instance pointer conversions: classes pass TObject*, records their own address.
template <class T>
const T* InstanceAs(const void* p) {
  if constexpr (std::is_base_of_v<TObject, T>)
    return static_cast<const T*>(static_cast<const TObject*>(p));
  else
    return static_cast<const T*>(p);
}
template <class T>
T* InstanceAs(void* p) {
  if constexpr (std::is_base_of_v<TObject, T>)
    return static_cast<T*>(static_cast<TObject*>(p));
  else
    return static_cast<T*>(p);
}

// The shared builder of class and record tables; the table is registered when the builder goes out of scope.
template <class T>
class TRegistrationBuilder {
 public:
  explicit TRegistrationBuilder(std::unique_ptr<TReflectTable> Table) : FTable(std::move(Table)) {}
  TRegistrationBuilder(const TRegistrationBuilder&) = delete;
  TRegistrationBuilder& operator=(const TRegistrationBuilder&) = delete;
  // A registration that failed half-way (a refused member) registers nothing. A commit that fails (out of memory)
  // raises to the start-up that registers, rather than ending the program from a destructor.
  ~TRegistrationBuilder() noexcept(false) {
    if (FTable && std::uncaught_exceptions() == FExceptions) Commit();
  }

  // A data member. Type overrides the C++ type's description (dates and times).
  template <class V>
  TRegistrationBuilder& Field(const Char* Name, V T::*Member, const TTypeInfo* Type = nullptr,
                              TMemberVisibility Visibility = mvPublic) {
    TReflectMember m = NewMember<V>(Name, true, Type, Visibility);
    m.Getter = [Member](const void* p) { return ToValue<V>(InstanceAs<T>(p)->*Member); };
    if constexpr (std::is_copy_assignable_v<V> && !IsUniquePtr<V>::value)
      m.Setter = [Member](void* p, const TValue& v) { InstanceAs<T>(p)->*Member = FromValue<V>(v); };
    FTable->Fields.push_back(std::move(m));
    return *this;
  }
  // A property over a getter and a setter (member functions); nullptr as the setter makes it read-only.
  template <class G, class S>
  TRegistrationBuilder& Property(const Char* Name, G Getter, S Setter, const TTypeInfo* Type = nullptr,
                                 TMemberVisibility Visibility = mvPublished) {
    using V = std::decay_t<typename MemberFnTraits<G>::Result>;
    TReflectMember m = NewMember<V>(Name, false, Type, Visibility);
    // A getter that is not const (one that builds its value on demand) is called on the object itself.
    m.Getter = [Getter](const void* p) { return ToValue<V>((InstanceAs<T>(const_cast<void*>(p))->*Getter)()); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      m.Setter = [Setter](void* p, const TValue& v) { (InstanceAs<T>(p)->*Setter)(FromValue<V>(v)); };
    FTable->Properties.push_back(std::move(m));
    return *this;
  }
  template <class G>
  TRegistrationBuilder& ReadOnlyProperty(const Char* Name, G Getter, const TTypeInfo* Type = nullptr) {
    return Property(Name, Getter, nullptr, Type);
  }
  template <class F>
  TRegistrationBuilder& Method(const Char* Name, F Fn) {
    using Traits = MemberFnTraits<F>;
    using R = std::decay_t<typename Traits::Result>;
    CheckPublishableName(Name);
    TReflectMethod m;
    m.Name = Name;
    m.Params = ParamsOf(Fn);
    m.ParamFlags.assign(m.Params.size(), TParamFlags());
    if constexpr (!std::is_void_v<R>) m.ResultType = &TypeOf<R>;
    String name = m.Name;
    m.Invoke = [Fn, name](void* p, const std::vector<TValue>& args) {
      if (args.size() != Traits::Arity) RaiseArgumentCount(name, Traits::Arity, args.size());
      return InvokeWith(InstanceAs<T>(p), Fn, args, std::make_index_sequence<Traits::Arity>{});
    };
    if constexpr (IsIntegerToInteger<F>::value)
      m.IntegerCall = [Fn](void* p, Integer a) -> Integer { return (InstanceAs<T>(p)->*Fn)(a); };
    FTable->Methods.push_back(std::move(m));
    return *this;
  }

  // A constructor: Fn receives the class the call names (T or a descendant) and the arguments, and returns the new
  // object (owned by the caller).
  template <class... A>
  TRegistrationBuilder& Constructor(const Char* Name, TObject* (*Fn)(const TClassMeta* Named, A...)) {
    CheckPublishableName(Name);
    TReflectMethod m;
    m.Name = Name;
    m.Kind = mkConstructor;
    m.Params = {&TypeOf<std::decay_t<A>>...};
    m.ParamFlags.assign(sizeof...(A), TParamFlags());
    m.ResultType = &TypeOf<T*>;
    String name = m.Name;
    m.Construct = [Fn, name](const TClassMeta* Named, const std::vector<TValue>& args) -> TObject* {
      if (args.size() != sizeof...(A)) RaiseArgumentCount(name, sizeof...(A), args.size());
      return CallConstructor(Fn, Named, args, std::index_sequence_for<A...>{});
    };
    FTable->Methods.push_back(std::move(m));
    return *this;
  }
  // The constructor without arguments that builds the named class through its class reference.
  TRegistrationBuilder& DefaultConstructor(const Char* Name = u"Create") {
    return Constructor(Name, +[](const TClassMeta* Named) -> TObject* { return Named->Create().release(); });
  }
  // The destructor scripts call (Free, Destroy): freeing is the caller's business, the entry only names it.
  TRegistrationBuilder& Destructor(const Char* Name) {
    TReflectMethod m;
    m.Name = Name;
    m.Kind = mkDestructor;
    FTable->Methods.push_back(std::move(m));
    return *this;
  }
  // A method written as a routine whose first parameter is the receiver (for a checked or narrowed form of a
  // native operation).
  template <class R, class... A>
  TRegistrationBuilder& MethodFn(const Char* Name, R (*Fn)(T*, A...)) {
    CheckPublishableName(Name);
    TReflectMethod m;
    m.Name = Name;
    m.Params = {&TypeOf<std::decay_t<A>>...};
    m.ParamFlags.assign(sizeof...(A), TParamFlags());
    if constexpr (!std::is_void_v<R>) m.ResultType = &TypeOf<std::decay_t<R>>;
    String name = m.Name;
    m.Invoke = [Fn, name](void* p, const std::vector<TValue>& args) -> TValue {
      if (args.size() != sizeof...(A)) RaiseArgumentCount(name, sizeof...(A), args.size());
      return CallWithSelf(Fn, InstanceAs<T>(p), args, std::index_sequence_for<A...>{});
    };
    FTable->Methods.push_back(std::move(m));
    return *this;
  }
  // A static routine of the class (no receiver).
  template <class R, class... A>
  TRegistrationBuilder& StaticMethod(const Char* Name, R (*Fn)(A...)) {
    CheckPublishableName(Name);
    TReflectMethod m;
    m.Name = Name;
    m.Kind = mkStatic;
    m.Params = {&TypeOf<std::decay_t<A>>...};
    m.ParamFlags.assign(sizeof...(A), TParamFlags());
    if constexpr (!std::is_void_v<R>) m.ResultType = &TypeOf<std::decay_t<R>>;
    String name = m.Name;
    m.Invoke = [Fn, name](void*, const std::vector<TValue>& args) -> TValue {
      if (args.size() != sizeof...(A)) RaiseArgumentCount(name, sizeof...(A), args.size());
      return CallStatic(Fn, args, std::index_sequence_for<A...>{});
    };
    FTable->Methods.push_back(std::move(m));
    return *this;
  }
  // An indexed property over Getter(index) and Setter(index, value) (nullptr: read-only).
  template <class G, class S>
  TRegistrationBuilder& IndexedProperty(const Char* Name, G Getter, S Setter, bool IsDefault = false) {
    using Traits = IndexedTraits<G>;
    using I = typename Traits::Index;
    using V = typename Traits::Value;
    CheckPublishableName(Name);
    TReflectIndexed p;
    p.Name = Name;
    p.IsDefault = IsDefault;
    p.IndexType = &TypeOf<I>;
    p.TypeOf = &TypeOf<V>;
    p.Getter = [Getter](const void* inst, const TValue& index) {
      return ToValue<V>((InstanceAs<T>(const_cast<void*>(inst))->*Getter)(FromValue<I>(index)));
    };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.Setter = [Setter](void* inst, const TValue& index, const TValue& v) {
        (InstanceAs<T>(inst)->*Setter)(FromValue<I>(index), FromValue<V>(v));
      };
    FTable->IndexedProperties.push_back(std::move(p));
    return *this;
  }
  // An event: a data member holding a handler of type E (a std::function), known to scripts as TypeName.
  template <class E>
  TRegistrationBuilder& Event(const Char* Name, E T::*Member, const Char* TypeName) {
    CheckPublishableName(Name);
    TReflectEvent e;
    e.Name = Name;
    e.TypeName = TypeName;
    e.Setter = [Member](void* inst, const void* handler) {
      InstanceAs<T>(inst)->*Member = handler ? *static_cast<const E*>(handler) : E();
    };
    e.Assigned = [Member](const void* inst) { return static_cast<bool>(InstanceAs<T>(inst)->*Member); };
    FTable->Events.push_back(std::move(e));
    return *this;
  }
  TRegistrationBuilder& Unit(const Char* Name) {
    FTable->UnitName = Name;
    return *this;
  }

  // Registers the table now (the destructor does it otherwise).
  void Commit() {
    // The record slot is published only once the registry keeps the table.
    const TReflectTable* table = RegisterReflectTable(std::move(FTable));
    if constexpr (RecordType<T>) RecordSlot<T>::Table.store(table, std::memory_order_release);
  }

 private:
  template <class F>
  struct IsIntegerToInteger : std::false_type {};
  template <class C>
  struct IsIntegerToInteger<Integer (C::*)(Integer)> : std::true_type {};
  template <class C>
  struct IsIntegerToInteger<Integer (C::*)(Integer) const> : std::true_type {};
  template <class G>
  struct IndexedTraits;
  template <class C, class R, class A>
  struct IndexedTraits<R (C::*)(A) const> {
    using Index = std::decay_t<A>;
    using Value = std::decay_t<R>;
  };
  template <class C, class R, class A>
  struct IndexedTraits<R (C::*)(A)> {
    using Index = std::decay_t<A>;
    using Value = std::decay_t<R>;
  };
  template <class... A, std::size_t... I>
  static TObject* CallConstructor(TObject* (*Fn)(const TClassMeta*, A...), const TClassMeta* Named,
                                  const std::vector<TValue>& args, std::index_sequence<I...>) {
    return Fn(Named, FromValue<std::decay_t<A>>(args[I])...);
  }
  template <class R, class... A, std::size_t... I>
  static TValue CallWithSelf(R (*Fn)(T*, A...), T* self, const std::vector<TValue>& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      Fn(self, FromValue<std::decay_t<A>>(args[I])...);
      return TValue();
    } else {
      return ToValue<std::decay_t<R>>(Fn(self, FromValue<std::decay_t<A>>(args[I])...));
    }
  }
  template <class R, class... A, std::size_t... I>
  static TValue CallStatic(R (*Fn)(A...), const std::vector<TValue>& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      Fn(FromValue<std::decay_t<A>>(args[I])...);
      return TValue();
    } else {
      return ToValue<std::decay_t<R>>(Fn(FromValue<std::decay_t<A>>(args[I])...));
    }
  }

  template <class V>
  TReflectMember NewMember(const Char* Name, bool IsField, const TTypeInfo* Type, TMemberVisibility Visibility) {
    CheckPublishableName(Name);
    TReflectMember m;
    m.Name = Name;
    m.IsField = IsField;
    m.Visibility = Visibility;
    m.TypeOf = &TypeOf<V>;
    m.ExplicitType = Type;
    return m;
  }
  template <class C, class R, class... A>
  static std::vector<const TTypeInfo* (*)()> ParamsOf(R (C::*)(A...)) {
    return {&TypeOf<std::decay_t<A>>...};
  }
  template <class C, class R, class... A>
  static std::vector<const TTypeInfo* (*)()> ParamsOf(R (C::*)(A...) const) {
    return {&TypeOf<std::decay_t<A>>...};
  }

  std::unique_ptr<TReflectTable> FTable;
  int FExceptions = std::uncaught_exceptions();
};

}  // namespace reflect_detail

// The description of C++ type T (a compile error for a type that cannot be published).
template <class T>
const TTypeInfo* TypeInfoOf() {
  return reflect_detail::TypeOf<T>();
}

// Starts the table of class T (derived from TObject, with HT_DECLARE_CLASS).
template <class T>
reflect_detail::TRegistrationBuilder<T> PublishClass() {
  static_assert(std::is_base_of_v<TObject, T>, "PublishClass takes a class with a class reference");
  auto table = std::make_unique<TReflectTable>();
  table->Class = T::ClassRef();
  table->Name = T::ClassRef()->ClassName();
  return reflect_detail::TRegistrationBuilder<T>(std::move(table));
}

// Starts the table of record type R, named TypeName (what writers call its values).
template <class R>
reflect_detail::TRegistrationBuilder<R> PublishRecord(const Char* TypeName) {
  static_assert(reflect_detail::RecordType<R>, "PublishRecord takes a plain record type");
  auto table = std::make_unique<TReflectTable>();
  table->Name = TypeName;
  table->Record = TypeInfoOf<R>();
  return reflect_detail::TRegistrationBuilder<R>(std::move(table));
}

// The registered members of record type R (nullptr when R registered nothing).
template <class R>
const TReflectTable* RecordReflection() {
  return reflect_detail::RecordSlot<R>::Table;
}

}  // namespace ht
