/*
 * Lets code read, write and call the members of an object by name, and converts values to and from
 * text. Tables describing classes and records enter one process-wide registry under a mutex; a
 * look-up starts at the object's own class and climbs the parent chain until a table holds the
 * name. Get, set and call requests resolve the name this way, then run the accessor or invoker
 * stored in the table. TValue pairs a type descriptor with a variant payload, and several of its
 * As methods parse strings through ValueFromText.
 */
#include "platform/rtl/reflection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/strings.h"

namespace ht {

namespace reflect_detail {

// The descriptors are constant-initialised, so code that runs during static initialisation can
// already point to them.
constinit const TTypeInfo kBoolean{vkBoolean, u"Boolean"};
constinit const TTypeInfo kChar{vkChar, u"Char"};
constinit const TTypeInfo kShortInt{vkInteger, u"ShortInt"};
constinit const TTypeInfo kSmallInt{vkInteger, u"SmallInt"};
constinit const TTypeInfo kInteger{vkInteger, u"Integer"};
constinit const TTypeInfo kByte{vkInteger, u"Byte"};
constinit const TTypeInfo kWord{vkInteger, u"Word"};
constinit const TTypeInfo kCardinal{vkInteger, u"Cardinal"};
constinit const TTypeInfo kInt64{vkInt64, u"Int64"};
constinit const TTypeInfo kUInt64{vkInt64, u"UInt64"};
constinit const TTypeInfo kSingle{vkFloat, u"Single", fkSingle};
constinit const TTypeInfo kDouble{vkFloat, u"Double", fkDouble};
constinit const TTypeInfo kString{vkString, u"String"};
constinit const TTypeInfo kPointer{vkPointer, u"Pointer"};
constinit const TTypeInfo kInterface{vkInterface, u"IInterface"};

// A value without a type is reported as "empty value"; a null Wanted leaves the target name blank.
void RaiseTypeMismatch(const TValue& Value, const TTypeInfo* Wanted) {
  throw EReflectionError(u"Cannot convert " + (Value.Type() ? Value.Type()->TypeName() : String(u"empty value")) +
                         u" to " + (Wanted ? Wanted->TypeName() : String()));
}

void RaiseArgumentCount(StringView Name, std::size_t Expected, std::size_t Given) {
  throw EReflectionError(u"Method " + String(Name) + u" takes " + IntToStr(static_cast<Int64>(Expected)) +
                         u" arguments, " + IntToStr(static_cast<Int64>(Given)) + u" given");
}

}  // namespace reflect_detail

namespace {

// Dates and times share the vkFloat kind, so they convert like other floats and only the
// descriptor tells them apart.
constinit const TTypeInfo kDateTime{vkFloat, u"TDateTime", fkDateTime};
constinit const TTypeInfo kDate{vkFloat, u"TDate", fkDate};
constinit const TTypeInfo kTime{vkFloat, u"TTime", fkTime};

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The special values
// are spelt so that ValueFromText can read them back.
String FloatText(double v) {
  if (std::isnan(v)) return u"NAN";
  if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  if (ec != std::errc()) return u"0";
  return AsciiToString(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// The registry: tables by class or record type. Tables are never freed before the process ends, so a pointer to
// one stays valid even after a later registration replaces it.
struct TRegistry {
  // Guards both containers below.
  std::mutex Lock;
  // Borrowed pointers into Storage; a later registration for the same key redirects the entry.
  std::unordered_map<const void*, const TReflectTable*> ByKey;
  std::vector<std::unique_ptr<TReflectTable>> Storage;
};

// Made on first use (never from a static initialiser) and never destroyed, so that a thread still reading it at
// program exit finds it intact.
TRegistry& Registry() {
  static auto* registry = new TRegistry();
  return *registry;
}

// Classes and records share one map, keyed by descriptor address; Class wins when it is set.
const void* KeyOf(const TReflectTable& t) {
  return t.Class ? static_cast<const void*>(t.Class) : static_cast<const void*>(t.Record);
}

// Compares every stretch of s as long as sub: "userpassword" matches "password" at i = 4.
bool ContainsText(StringView s, StringView sub) {
  if (sub.size() > s.size()) return false;
  for (std::size_t i = 0; i + sub.size() <= s.size(); ++i)
    if (SameText(s.substr(i, sub.size()), sub)) return true;
  return false;
}

[[noreturn]] void RaiseKind(const TValue& v, const char16_t* wanted) {
  throw EReflectionError(u"Value of kind " + EnumName(v.Kind()) + u" is not " + wanted);
}

}  // namespace

const TTypeInfo* TypeInfoDateTime() noexcept { return &kDateTime; }
const TTypeInfo* TypeInfoDate() noexcept { return &kDate; }
const TTypeInfo* TypeInfoTime() noexcept { return &kTime; }

String TTypeInfo::TypeName() const {
  // EnumInfo is tested before Kind, so a set that carries one is named after its enumeration.
  if (EnumInfo) return String(EnumInfo->TypeName);
  if (ClassRef) return ClassRef->ClassName();
  if (Kind == vkRecord && RecordTable) {
    const TReflectTable* t = RecordTable();
    return t ? t->Name : String(u"record");
  }
  // Recurses through the element type, so an array of arrays of Integer is
  // "ArrayOfArrayOfInteger".
  if (Kind == vkDynArray || Kind == vkStaticArray)
    return u"ArrayOf" + (ElementType ? ElementType()->TypeName() : String());
  return String(Name);
}

// ---- TValue -----------------------------------------------------------------------------------------------------

TValue TValue::Interface(const TTypeInfo* Type, std::shared_ptr<void> Ref) {
  TValue v;
  v.FType = Type;
  // The value becomes a co-owner of the interface through the shared pointer.
  v.FData = std::move(Ref);
  return v;
}

// Picks the narrower type that fits: 2147483647 becomes an Integer, 2147483648 an Int64. The
// payload is an Int64 in both cases.
TValue TValue::FromInteger(Int64 v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return TValue(&reflect_detail::kInteger, v);
  return TValue(&reflect_detail::kInt64, v);
}
TValue TValue::FromFloat(double v) { return TValue(&reflect_detail::kDouble, v); }
TValue TValue::FromBoolean(bool v) { return TValue(&reflect_detail::kBoolean, static_cast<Int64>(v)); }
TValue TValue::FromString(String v) { return TValue(&reflect_detail::kString, std::move(v)); }
// The value is typed as TObject whatever the object's real class, and holds a plain pointer that
// does not keep the object alive.
TValue TValue::FromObject(TObject* v) { return TValue(&reflect_detail::kObjectType<TObject>, v); }

// Floats are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, while the text "2.9" raises
// because strings are parsed as whole numbers.
Int64 TValue::AsOrdinal() const {
  if (const Int64* i = std::get_if<Int64>(&FData)) return *i;
  if (const double* d = std::get_if<double>(&FData)) {
    // Converting a double outside the Int64 range is undefined, so the limits sit just inside
    // 2^63. NaN needs its own test because comparing it with either limit is false.
    if (std::isnan(*d) || *d >= 9.2e18 || *d <= -9.2e18) RaiseKind(*this, u"an ordinal");
    return static_cast<Int64>(*d);
  }
  if (Kind() == vkString) return ValueFromText(&reflect_detail::kInt64, std::get<String>(FData)).AsOrdinal();
  RaiseKind(*this, u"an ordinal");
}

double TValue::AsFloat() const {
  if (const double* d = std::get_if<double>(&FData)) return *d;
  // Integers beyond 2^53 may lose their lowest digits here: 9007199254740993 becomes
  // 9007199254740992.
  if (const Int64* i = std::get_if<Int64>(&FData)) return static_cast<double>(*i);
  if (Kind() == vkString) return ValueFromText(&reflect_detail::kDouble, std::get<String>(FData)).AsFloat();
  RaiseKind(*this, u"a number");
}

bool TValue::AsBoolean() const {
  // Strings must be handled before AsOrdinal, which would parse "true" as a number and raise.
  if (Kind() == vkString) return ValueFromText(&reflect_detail::kBoolean, std::get<String>(FData)).AsOrdinal() != 0;
  if (const TObject* const* o = std::get_if<TObject*>(&FData)) return *o != nullptr;
  return AsOrdinal() != 0;
}

// The view points into this value's own string, so it must not outlive the value or a change to
// it.
StringView TValue::StrView() const {
  if (const String* text = std::get_if<String>(&FData)) return *text;
  throw EReflectionError(u"String value expected");
}

String TValue::AsString() const {
  switch (Kind()) {
    case vkUnknown:
      return String();
    case vkString:
      return std::get<String>(FData);
    case vkChar:
      return String(1, static_cast<Char>(std::get<Int64>(FData)));
    case vkBoolean:
      return std::get<Int64>(FData) ? u"True" : u"False";
    case vkEnumeration:
      return EnumName(FType->EnumInfo, static_cast<Integer>(std::get<Int64>(FData)));
    case vkSet: {
      String s = u"[";
      // Bit i stands for ordinal i: bits = 5 lists the names of ordinals 0 and 2. Without EnumInfo
      // the result is "[]".
      const UInt64 bits = static_cast<UInt64>(std::get<Int64>(FData));
      bool first = true;
      for (Integer i = 0; i < 64 && FType->EnumInfo && i < FType->EnumInfo->Count; ++i)
        if (bits >> i & 1) {
          if (!first) s += u',';
          s += EnumName(FType->EnumInfo, i);
          first = false;
        }
      return s + u"]";
    }
    case vkFloat:
      return FloatText(std::get<double>(FData));
    case vkObject: {
      TObject* o = std::get<TObject*>(FData);
      return o ? o->ClassName() : String();
    }
    // The integer kinds arrive here, so the payload decides the text; a payload that is neither
    // integer nor float, such as a record or an array, gives an empty string.
    default:
      if (const Int64* i = std::get_if<Int64>(&FData)) return IntToStr(*i);
      if (const double* d = std::get_if<double>(&FData)) return FloatText(*d);
      return String();
  }
}

TObject* TValue::AsObject() const {
  if (IsEmpty()) return nullptr;
  if (const TObject* const* o = std::get_if<TObject*>(&FData)) return const_cast<TObject*>(*o);
  RaiseKind(*this, u"an object");
}

// Records use the pointer-to-const alternative and interfaces the non-const one, so an interface
// value gives nullptr here. The returned pointer is borrowed from the shared record.
const void* TValue::RecordData() const noexcept {
  if (const auto* p = std::get_if<std::shared_ptr<const void>>(&FData)) return p->get();
  return nullptr;
}

std::shared_ptr<void> TValue::AsInterface() const {
  if (IsEmpty()) return nullptr;
  // Returns a copy of the shared pointer, so the interface stays alive even if this value goes
  // away.
  if (const auto* p = std::get_if<std::shared_ptr<void>>(&FData)) return *p;
  RaiseKind(*this, u"an interface");
}

// A value that is not an array and an array with a null pointer both count as length 0; Element
// depends on this.
Integer TValue::Length() const noexcept {
  if (const auto* p = std::get_if<std::shared_ptr<const std::vector<TValue>>>(&FData))
    return *p ? static_cast<Integer>((*p)->size()) : 0;
  return 0;
}

const TValue& TValue::Element(Integer Index) const {
  // This test also rejects non-arrays and null arrays, whose Length is 0, so the std::get and the
  // dereference below cannot fail. The returned reference lives only as long as the shared vector.
  if (Index < 0 || Index >= Length()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return (*std::get<std::shared_ptr<const std::vector<TValue>>>(FData))[static_cast<std::size_t>(Index)];
}

// ---- Tables -----------------------------------------------------------------------------------------------------

const TReflectMember* TReflectTable::FindOwnMember(StringView Name) const {
  // Fields are searched first, so a field hides a property of the same name in this table.
  for (const TReflectMember& m : Fields)
    if (SameText(m.Name, Name)) return &m;
  for (const TReflectMember& m : Properties)
    if (SameText(m.Name, Name)) return &m;
  return nullptr;
}

// The first match wins, so a second method of the same name in this table cannot be reached by
// name.
const TReflectMethod* TReflectTable::FindOwnMethod(StringView Name) const {
  for (const TReflectMethod& m : Methods)
    if (SameText(m.Name, Name)) return &m;
  return nullptr;
}

void CheckPublishableName(StringView Name) {
  // A password, credential or key must never be reachable by name: a serialised settings file or a script could
  // read it back. The masking character of a password edit is not a secret.
  static constexpr StringView kSecretWords[] = {u"password", u"passwd",      u"secret",    u"credential",
                                                u"apikey",   u"accesstoken", u"privatekey"};
  // "PasswordChar" leaves here, before the word search. The length test also keeps size() - 4 from
  // wrapping below zero.
  if (Name.size() > 4 && SameText(Name.substr(Name.size() - 4), u"Char")) return;
  for (StringView word : kSecretWords)
    if (ContainsText(Name, word))
      throw EReflectionError(u"Member " + String(Name) + u" holds a secret and cannot be published");
}

// Takes ownership of the table and returns a pointer that stays usable. A null table is ignored,
// and registering a key again makes later look-ups find the new table.
const TReflectTable* RegisterReflectTable(std::unique_ptr<TReflectTable> Table) {
  if (!Table) return nullptr;
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // Everything that can fail comes first: the table is found by its key only once the registry keeps it.
  if (r.Storage.size() == r.Storage.capacity()) r.Storage.reserve(std::max<std::size_t>(16, 2 * r.Storage.capacity()));
  // This may insert a null entry and may throw. If it throws, nothing has been published; the
  // capacity reserved above then keeps push_back from reallocating.
  const TReflectTable*& slot = r.ByKey[KeyOf(*Table)];
  // Taken before the move, which leaves Table empty.
  const TReflectTable* table = Table.get();
  r.Storage.push_back(std::move(Table));
  slot = table;
  return table;
}

// The lock covers only the look-up; the table is read after it is released, so a registered table
// must not be changed. The mutex is not recursive, so this must not be called while holding it.
const TReflectTable* ClassReflection(const TClassMeta* Cls) {
  if (!Cls) return nullptr;
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.ByKey.find(Cls);
  return it == r.ByKey.end() ? nullptr : it->second;
}

// The nearest class wins, so a derived class's member hides an inherited one. Classes without a
// table are passed over.
const TReflectMember* FindMember(const TClassMeta* Cls, StringView Name) {
  for (const TClassMeta* c = Cls; c; c = c->ClassParent())
    if (const TReflectTable* t = ClassReflection(c))
      if (const TReflectMember* m = t->FindOwnMember(Name)) return m;
  return nullptr;
}

const TReflectIndexed* FindIndexedProperty(const TClassMeta* Cls, StringView Name) {
  // The name "[" asks for the default indexed property, whatever it is called; a class without one
  // uses its nearest ancestor's.
  const bool wantDefault = Name == u"[";
  for (const TClassMeta* c = Cls; c; c = c->ClassParent())
    if (const TReflectTable* t = ClassReflection(c))
      for (const TReflectIndexed& p : t->IndexedProperties)
        if (wantDefault ? p.IsDefault : SameText(p.Name, Name)) return &p;
  return nullptr;
}

const TReflectEvent* FindEvent(const TClassMeta* Cls, StringView Name) {
  for (const TClassMeta* c = Cls; c; c = c->ClassParent())
    if (const TReflectTable* t = ClassReflection(c))
      for (const TReflectEvent& e : t->Events)
        if (SameText(e.Name, Name)) return &e;
  return nullptr;
}

const TReflectMethod* FindMethod(const TClassMeta* Cls, StringView Name) {
  for (const TClassMeta* c = Cls; c; c = c->ClassParent())
    if (const TReflectTable* t = ClassReflection(c))
      if (const TReflectMethod* m = t->FindOwnMethod(Name)) return m;
  return nullptr;
}

namespace {

// Looks the name up from the object's actual class, so members that a derived class registered are
// found through a TObject pointer. The reference stays valid because tables are kept.
const TReflectMember& MemberOf(TObject* Obj, StringView Name) {
  if (!Obj) throw EReflectionError(u"No object for member " + String(Name));
  const TReflectMember* m = FindMember(Obj->ClassType(), Name);
  if (!m) throw EReflectionError(u"Unknown member " + String(Name));
  return *m;
}

}  // namespace

TValue GetMemberValue(TObject* Obj, StringView Name) { return ReadMember(MemberOf(Obj, Name), Obj); }

void SetMemberValue(TObject* Obj, StringView Name, const TValue& Value) {
  const TReflectMember& m = MemberOf(Obj, Name);
  if (m.ReadOnly()) throw EReflectionError(u"Member " + m.Name + u" is read-only");
  // The void pointer holds the address of the TObject part, which is what a setter has to start
  // from when it casts back.
  m.Setter(static_cast<void*>(Obj), Value);
}

void SetMemberText(TObject* Obj, StringView Name, StringView Text) {
  const TReflectMember& m = MemberOf(Obj, Name);
  if (m.ReadOnly()) throw EReflectionError(u"Member " + m.Name + u" is read-only");
  // The text is parsed for the member's type before the setter runs, so malformed text raises and
  // leaves the member untouched.
  m.Setter(static_cast<void*>(Obj), ValueFromText(m.Type(), Text));
}

// Args go to the invoker as given; a null object and an unknown name raise before anything is
// called.
TValue CallMethod(TObject* Obj, StringView Name, const std::vector<TValue>& Args) {
  if (!Obj) throw EReflectionError(u"No object for method " + String(Name));
  const TReflectMethod* m = FindMethod(Obj->ClassType(), Name);
  if (!m) throw EReflectionError(u"Unknown method " + String(Name));
  return m->Invoke(static_cast<void*>(Obj), Args);
}

namespace {

[[noreturn]] void RaiseText(StringView Text, const TTypeInfo* Type) {
  throw EConvertError(u"'" + String(Text) + u"' is not a valid " + Type->TypeName() + u" value");
}

// The ordinal of an enumeration name, written in full ("alLeft") or without the value names' lower-case prefix
// ("left", "Left"); -1 when unknown.
Integer EnumOrdinal(const TEnumInfo* info, StringView name) {
  // The full name is tried first, so an exact match takes precedence over a shortened one.
  Integer v = EnumOrdinalByName(info, name, StringView());
  if (v >= 0) return v;
  // The prefix length comes from the first value alone: "alNone" has two leading lower-case
  // letters, so prefix = 2. The other values are expected to share it.
  const StringView first = info->Name(0);
  Integer prefix = 0;
  while (prefix < static_cast<Integer>(first.size()) && first[static_cast<std::size_t>(prefix)] >= u'a' &&
         first[static_cast<std::size_t>(prefix)] <= u'z')
    ++prefix;
  // With no prefix a second search would only repeat the first.
  return prefix > 0 ? EnumOrdinalByName(info, name, prefix) : -1;
}

}  // namespace

// The result carries Type itself, so it keeps the exact type asked for. Text is trimmed for the
// numeric, boolean, enumeration and set kinds, but taken as it stands for characters and strings.
TValue ValueFromText(const TTypeInfo* Type, StringView Text) {
  if (!Type) throw EReflectionError(u"No type to read a value of");
  const String trimmed = Trim(Text);
  switch (Type->Kind) {
    case vkInteger:
    case vkInt64: {
      std::string ascii;
      for (Char c : trimmed) {
        // Checked before narrowing, which would drop the high byte and turn U+0131 into the digit
        // "1".
        if (c > 0x7F) RaiseText(Text, Type);
        ascii += static_cast<char>(c);
      }
      Int64 v = 0;
      const char* b = ascii.data();
      const char* e = b + ascii.size();
      // std::from_chars does not accept a leading plus, so it is skipped here.
      if (b != e && *b == '+') ++b;
      auto [end, ec] = std::from_chars(b, e, v);
      // Refuses overflow, trailing characters as in "12x", and text with no digits, such as a lone
      // "+".
      if (ec != std::errc() || end != e || b == e) RaiseText(Text, Type);
      // One range serves signed and unsigned 32-bit types: -2147483648 to 4294967295 passes.
      // Limits of narrower types are not tested here.
      if (Type->Kind == vkInteger && (v < INT32_MIN || v > UINT32_MAX)) RaiseText(Text, Type);
      return TValue(Type, v);
    }
    case vkFloat: {
      std::string ascii;
      for (Char c : trimmed) {
        if (c > 0x7F) RaiseText(Text, Type);
        ascii += static_cast<char>(c);
      }
      double v = 0;
      const char* b = ascii.data();
      const char* e = b + ascii.size();
      if (b != e && *b == '+') ++b;
      // Reads a point as the decimal separator whatever the locale, and exponents too: "1e3" gives
      // 1000.
      auto [end, ec] = std::from_chars(b, e, v);
      if (ec != std::errc() || end != e || b == e) RaiseText(Text, Type);
      return TValue(Type, v);
    }
    case vkBoolean:
      // Only these two spellings of each value are accepted; "2" raises.
      if (SameText(trimmed, u"true") || trimmed == u"1") return TValue(Type, Int64{1});
      if (SameText(trimmed, u"false") || trimmed == u"0") return TValue(Type, Int64{0});
      RaiseText(Text, Type);
    case vkEnumeration: {
      const Integer v = EnumOrdinal(Type->EnumInfo, trimmed);
      if (v < 0) RaiseText(Text, Type);
      return TValue(Type, Int64{v});
    }
    case vkSet: {
      // "[a, b]" or "a,b"; members beyond the 64 bits of a value are refused.
      StringView s = trimmed;
      // Each bracket is optional and removed on its own.
      if (!s.empty() && s.front() == u'[') s.remove_prefix(1);
      if (!s.empty() && s.back() == u']') s.remove_suffix(1);
      UInt64 bits = 0;
      while (!s.empty()) {
        // Without a comma, substr takes the whole rest and s becomes empty, which ends the loop.
        const std::size_t comma = s.find(u',');
        const String name = Trim(s.substr(0, comma));
        s = comma == StringView::npos ? StringView() : s.substr(comma + 1);
        // Empty names are skipped, so "[]" gives the empty set and a doubled or trailing comma
        // does no harm.
        if (name.empty()) continue;
        const Integer v = EnumOrdinal(Type->EnumInfo, name);
        // Shifting a 64-bit number by 64 or more is undefined, so the ordinal is checked before
        // the shift.
        if (v < 0 || v >= 64) RaiseText(Text, Type);
        // Ordinals 0 and 2 give bits = 1 | 4 = 5; a repeated name sets the same bit again.
        bits |= UInt64{1} << v;
      }
      return TValue(Type, static_cast<Int64>(bits));
    }
    case vkChar:
      // Uses the untrimmed text, so a single space is a valid character.
      if (Text.size() != 1) RaiseText(Text, Type);
      return TValue(Type, static_cast<Int64>(Text[0]));
    case vkString:
      return TValue(Type, String(Text));
    // Objects, records, arrays, interfaces and pointers end here, since they have no text form to
    // parse.
    default:
      throw EConvertError(u"A " + Type->TypeName() + u" value cannot be read from text");
  }
}

}  // namespace ht
