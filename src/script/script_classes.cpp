/*
 * Binds scripts to native objects through reflection: it converts values both ways, finds the
 * member a script names, calls reflected methods and attaches script routines to native events. A
 * lookup by FindNativeMember yields a member kind and pointer; for a method that pointer is a
 * cached THtRTTIMethod, whose DoInvoke reads the arguments off the run stack, converts them, calls
 * the native code and converts the result back. Per-thread state records the calling engine and
 * the objects busy in event handlers, while one mutex guards the shared method cache. Enumerators
 * and event handlers hold objects by weak handle, because scripts may free them at any moment.
 * RegisterScriptLibraryClasses publishes the reflection of the list and node classes before it
 * registers them with the global engine.
 */
#include "script/script_classes.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "markup/node.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "platform/rtl/component.h"
#include "platform/rtl/list.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/ui/ui_types.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_function.h"
#include "script/script_library_classes.h"
#include "script/script_tables.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptEnumerator)
HT_DEFINE_CLASS(THtRecordWrapper)

namespace {

// Counts member lookups made through FindNativeMember and FindClassMethod on all threads. No other
// data is ordered by it, so relaxed atomic access is enough.
constinit std::atomic<Int64> gResolutions{0};
// Set only through TCallingEngineScope, so native code reached from a script, such as NodeAddNode,
// can ask which engine called it without taking it as a parameter.
constinit thread_local THtScriptParser* tCallingEngine = nullptr;
// The innermost busy object of this thread; each links to the one outside it.
constinit thread_local TObjectInUse* tInnermostInUse = nullptr;
// The wrappers of reflected methods are made by whichever thread first calls one (asynchronous routines too).
constinit std::mutex gRttiMethodsLock;

// An engine reports the error in its own way; without one the same text is thrown as
// EHtScriptException. The throw also keeps the noreturn promise should RuntimeErrorFmt ever come
// back.
[[noreturn]] void Raise(THtScriptParser* P, StringView Fmt, std::initializer_list<StringView> Args) {
  if (P) P->RuntimeErrorFmt(Fmt, Args);
  throw EHtScriptException(ScriptFormat(Fmt, Args));
}

}  // namespace

// Gives the script-side spelling of a type for declarations and error texts. A float kind that is
// neither single nor double reads as TDateTime, in step with RttiTypeToVarType, which maps it to
// varDate.
String RttiTypeText(const TTypeInfo* T) {
  if (!T) return u"";
  switch (T->Kind) {
    case vkInteger:
      return u"integer";
    case vkInt64:
      return u"int64";
    case vkBoolean:
      return u"boolean";
    case vkFloat:
      return T->FloatKind == fkSingle ? u"single" : (T->FloatKind == fkDouble ? u"double" : u"TDateTime");
    case vkChar:
      return u"char";
    case vkString:
      return u"string";
    case vkObject:
      return T->ClassRef ? T->ClassRef->ClassName() : String(u"TObject");
    default:
      return T->TypeName();
  }
}

namespace {

// The object a script value stands for: Empty and Null are nil, an object value or a 64-bit integer is a handle
// (nil once its object died), anything else is no object at all.
TObject* ObjectArgument(THtScriptParser* P, const Variant& V) {
  const Word t = V.VType();
  if (t == varEmpty || t == varNull) return nullptr;
  if (t == varObject || t == varInteger || t == varInt64) return ObjectOfPayload(V);
  Raise(P, u"Object instance expected", {});
}

}  // namespace

THtScriptParser* CallingScriptEngine() noexcept { return tCallingEngine; }
// Scopes nest: each one remembers the engine it replaces and puts it back when it ends, also when
// an exception unwinds it. When a native method called by engine A makes engine B call another, A
// is current again once B's call ends.
TCallingEngineScope::TCallingEngineScope(THtScriptParser* Engine) noexcept : FSaved(tCallingEngine) {
  tCallingEngine = Engine;
}
TCallingEngineScope::~TCallingEngineScope() { tCallingEngine = FSaved; }

// Pushes itself on an intrusive list that runs through the C++ stack, so marking an object
// allocates nothing. Instances must end in the reverse order of their creation and on the thread
// that made them, or the list would keep a dead entry.
TObjectInUse::TObjectInUse(const TObject* Obj) noexcept : FObj(Obj), FOuter(tInnermostInUse) {
  tInnermostInUse = this;
}
TObjectInUse::~TObjectInUse() { tInnermostInUse = FOuter; }

// Compares addresses only and never touches the object. It sees just the current thread's entries,
// so an object busy on another thread answers false here.
bool IsObjectInUse(const TObject* Obj) noexcept {
  for (const TObjectInUse* u = tInnermostInUse; u; u = u->FOuter)
    if (u->FObj == Obj) return true;
  return false;
}

Int64 ScriptMemberResolutions() noexcept { return gResolutions.load(std::memory_order_relaxed); }

// ---- Types and declarations --------------------------------------------------------------------------------------

Word RttiTypeToVarType(const TTypeInfo* Type) {
  // No type information means an untyped slot, which is reported as varAny.
  if (!Type) return varAny;
  switch (Type->Kind) {
    case vkInteger:
    case vkEnumeration:
    case vkSet:
      return varInteger;
    case vkInt64:
      return varInt64;
    case vkBoolean:
      return varBoolean;
    // The kind left over after single and double is the date type, which scripts see as varDate
    // rather than as a plain number.
    case vkFloat:
      if (Type->FloatKind == fkSingle) return varSingle;
      return Type->FloatKind == fkDouble ? varDouble : varDate;
    case vkChar:
      return varWord;
    case vkString:
      return varUString;
    case vkObject:
      return varObject;
    case vkRecord:
      return varRecord;
    // Only string and integer elements are named in the result, as varArray combined with the
    // element type. An array of anything else, or one without element information, is reported as
    // plain varArray.
    case vkDynArray: {
      const TTypeInfo* e = Type->ElementType ? Type->ElementType() : nullptr;
      if (e && e->Kind == vkString) return varArray | varUString;
      if (e && e->Kind == vkInteger) return varArray | varInteger;
      return varArray;
    }
    case vkStaticArray:
      return varArray;
    default:
      return varInt64;
  }
}

// A coarse filter that ChooseMethod uses to tell overloads apart; it looks at the variant type and
// never at the value. For an integer parameter varUString is turned down while varBoolean and
// varNull pass, so an accepted argument still has to survive ScriptValueToNative.
bool RttiParamAccepts(const TTypeInfo* Type, Word ArgType) {
  if (!Type) return true;
  switch (Type->Kind) {
    case vkInteger:
    case vkInt64:
      return ArgType != varSingle && ArgType != varDouble && ArgType != varOleStr && ArgType != varObject &&
             ArgType != varString && ArgType != varUString;
    // Of the numbers, only bytes and words count as characters here. A varInteger argument is
    // refused, so an overload with an integer parameter can win for it, although
    // ScriptValueToNative itself would convert such a number to a character.
    case vkChar:
      return ArgType == varOleStr || ArgType == varByte || ArgType == varWord || ArgType == varString ||
             ArgType == varUString;
    // Integers and booleans are accepted, as the conversion turns them into text. Floats, dates
    // and objects are refused.
    case vkString:
      return ArgType != varSingle && ArgType != varDouble && ArgType != varDate && ArgType != varObject;
    case vkObject:
      return ArgType == varObject || ArgType == varNull || ArgType == varEmpty;
    default:
      return true;
  }
}

// Parameters are named by position: index 0 with pfConst and a string type gives "const A1:
// string". ParamFlags may be shorter than Params, in which case the parameter has no modifiers,
// but Index itself must be valid for Params.
String RttiParamDeclaration(const TReflectMethod& M, Integer Index) {
  const TParamFlags flags = static_cast<size_t>(Index) < M.ParamFlags.size() ? M.ParamFlags[static_cast<size_t>(Index)]
                                                                             : TParamFlags();
  String out;
  if (flags.Contains(pfVar)) out += u"var ";
  if (flags.Contains(pfOut)) out += u"out ";
  if (flags.Contains(pfConst)) out += u"const ";
  out += u"A" + IntToStr(Index + 1) + u": ";
  if (flags.Contains(pfOpenArray)) out += u"array of ";
  out += RttiTypeText(M.Params[static_cast<size_t>(Index)]());
  return out;
}

// Builds the text shown in call errors. A static method Make with one integer parameter and a
// string result reads "class function Make(A1: integer): string"; without a result the word is
// "procedure" and the colon part is left out.
String RttiMethodDeclaration(const TReflectMethod& M) {
  String out;
  switch (M.Kind) {
    case mkConstructor:
      out = u"constructor ";
      break;
    case mkDestructor:
      out = u"destructor ";
      break;
    case mkClassMethod:
    case mkStatic:
      out = M.ResultType ? u"class function " : u"class procedure ";
      break;
    default:
      out = M.ResultType ? u"function " : u"procedure ";
      break;
  }
  out += M.Name;
  if (!M.Params.empty()) {
    out += u"(";
    for (size_t i = 0; i < M.Params.size(); ++i) {
      if (i) out += u"; ";
      out += RttiParamDeclaration(M, static_cast<Integer>(i));
    }
    out += u")";
  }
  // A constructor may carry a result type, but its declaration does not show one.
  if (M.ResultType && M.Kind != mkConstructor) out += u": " + RttiTypeText(M.ResultType());
  return out;
}

// ---- Value conversion --------------------------------------------------------------------------------------------

TValue ScriptValueToNative(const Variant& V, const TTypeInfo* Type, StringView Context, bool Storing) {
  // Stays null, so Raise takes its throwing path here. ReadArguments relies on this: it lets an
  // EHtScriptException through as it is and adds the method and parameter to other exceptions.
  THtScriptParser* P = nullptr;
  switch (Type->Kind) {
    case vkInteger:
    case vkInt64:
      return TValue(Type, V.IsEmptyOrNull() ? Int64{0} : V.AsInt64());
    // Text is looked up as the name of an enumeration value; anything else is taken as its
    // ordinal.
    case vkEnumeration:
      if (V.IsString()) return ValueFromText(Type, V.AsString());
      return TValue(Type, V.AsInt64());
    case vkBoolean:
      return TValue(Type, Int64{V.AsBoolean() ? 1 : 0});
    case vkFloat:
      return TValue(Type, V.IsEmptyOrNull() ? 0.0 : V.AsDouble());
    // A string supplies its first UTF-16 unit, or 0 when it is empty. A number keeps its low 16
    // bits: 65601 (0x10041) becomes 65, the letter A.
    case vkChar: {
      if (V.IsString()) {
        const StringView s = V.StrView();
        return TValue(Type, Int64{s.empty() ? 0 : s[0]});
      }
      return TValue(Type, Int64{V.AsInteger() & 0xFFFF});
    }
    case vkString:
      return TValue(Type, V.IsEmptyOrNull() ? String() : V.AsString());
    // An array lists the members of the set and is folded into a bit mask; a plain number is taken
    // as the finished mask.
    case vkSet:
      return TValue(Type, V.IsArray() ? Int64{VariantToSetBits(V)} : V.AsInt64());
    // Nil fits every class, and a type without a ClassRef takes any object. Otherwise the object
    // must be of that class or a descendant. Storing changes only the wording of the error.
    case vkObject: {
      TObject* obj = ObjectArgument(P, V);
      if (obj && Type->ClassRef && !obj->InheritsFrom(Type->ClassRef)) {
        if (Storing)
          Raise(P, u"Cannot cast %s to %s when setting %s",
                {obj->ClassName(), Type->ClassRef->ClassName(), Context});
        Raise(P, u"Cannot cast %s to %s when calling %s", {obj->ClassName(), Type->ClassRef->ClassName(), Context});
      }
      return TValue(Type, obj);
    }
    // Each element is converted by the same rules, so nested arrays work. The first element that
    // cannot be converted aborts the whole array by its exception.
    case vkDynArray: {
      if (!V.IsArray()) Raise(P, u"Array type %s not supported", {IntToStr(V.VType())});
      const TTypeInfo* element = Type->ElementType();
      std::vector<TValue> items;
      items.reserve(static_cast<size_t>(V.ArrayCount()));
      for (Integer i = 0; i < V.ArrayCount(); ++i)
        items.push_back(ScriptValueToNative(V.ArrayGet(i), element, Context, Storing));
      return TValue(Type, std::move(items));
    }
    // Kinds without a case above, records and static arrays among them, can be read by scripts but
    // not passed back as native values.
    default:
      Raise(P, u"Parameter type is not supported", {});
  }
}

// The way back from ScriptValueToNative. Owner is used only for records, including those inside
// arrays, because their wrapper needs an engine to take it in.
Variant NativeValueToScript(const TValue& V, THtScriptParser* Owner) {
  switch (V.Kind()) {
    case vkUnknown:
      return Variant();
    // Ordinals that fit 32 bits become varInteger, the type the quick call in DoSimpleCaller looks
    // for. A value such as 3000000000 is above 2147483647 and stays a 64-bit integer instead of
    // wrapping to a negative one.
    case vkInteger: {
      const Int64 n = V.AsOrdinal();
      if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<Integer>(n));
      return Variant(n);
    }
    case vkInt64:
      return Variant(V.AsOrdinal());
    case vkEnumeration:
    case vkSet:
      return Variant(static_cast<Integer>(V.AsOrdinal()));
    case vkBoolean:
      return Variant(V.AsBoolean());
    case vkFloat:
      if (V.Type()->FloatKind == fkSingle) return Variant::FromSingle(static_cast<Single>(V.AsFloat()));
      if (V.Type()->FloatKind == fkDouble) return Variant(V.AsFloat());
      return Variant::FromDate(V.AsFloat());
    // Scripts receive a character as a string of length one, which ScriptValueToNative turns back
    // into the same character.
    case vkChar: {
      const Char c = static_cast<Char>(V.AsOrdinal());
      return Variant(StringView(&c, 1));
    }
    case vkString:
      return Variant(V.StrView());
    case vkObject:
      return ObjectToVariant(V.AsObject());
    case vkDynArray:
    case vkStaticArray: {
      // Every typed array becomes an array of its elements, whatever their type.
      Variant a = Variant::CreateArray(V.Length(), varVariant);
      Variant* items = a.MutableArrayData();
      for (Integer i = 0; i < V.Length(); ++i) items[i] = NativeValueToScript(V.Element(i), Owner);
      return a;
    }
    // A record has no script value of its own, so it travels inside a THtRecordWrapper object.
    // Releasing the pointer hands the wrapper to the engine's CreateObject; with no engine to take
    // it, or no data to wrap, the script gets Null.
    case vkRecord: {
      if (!Owner || !V.RecordData()) return Variant::Null();
      auto wrapper = std::make_unique<THtRecordWrapper>();
      wrapper->Wrap(V);
      TObject* obj = Owner->CreateObject(wrapper.release());
      return ObjectToVariant(obj);
    }
    // Null marks a value that exists but has no script form, unlike the Empty returned above for
    // no value at all.
    default:
      return Variant::Null();
  }
}

// The name in the record's reflection table comes first; the type's own name is used only when
// there is no table.
String THtRecordWrapper::TypeName() const {
  const TTypeInfo* t = FValue.Type();
  if (!t) return String();
  if (t->RecordTable)
    if (const TReflectTable* table = t->RecordTable()) return table->Name;
  return t->TypeName();
}

// Returns false and leaves Value untouched when the record has no reflection table, no such field
// or no data, so the caller can tell a missing field from an empty one. Passing Parser on lets a
// field that is itself a record get its own wrapper.
bool GetRecordField(THtScriptParser* Parser, const THtRecordWrapper& Wrapper, StringView Name, Variant& Value) {
  const TTypeInfo* t = Wrapper.TypeInfo();
  const TReflectTable* table = t && t->RecordTable ? t->RecordTable() : nullptr;
  const TReflectMember* m = table ? table->FindOwnMember(Name) : nullptr;
  if (!m || !Wrapper.Data()) return false;
  Value = NativeValueToScript(ReadRecordMember(*m, Wrapper.Data()), Parser);
  return true;
}

// ---- Reflected methods -------------------------------------------------------------------------------------------

THtRTTIMethod::THtRTTIMethod(const TReflectMethod* AMethod)
    : Method(AMethod),
      ParamCount(static_cast<Integer>(AMethod->Params.size())),
      IsConstructor(AMethod->Kind == mkConstructor),
      IsStatic(AMethod->Kind == mkStatic),
      Declaration(RttiMethodDeclaration(*AMethod)) {}

// Takes the N arguments from the top of the run stack in the order they were written. With
// StackTop 9 and N 3 they lie in slots 7, 8 and 9, so argument i is at StackTop - N + 1 + i.
void THtRTTIMethod::ReadArguments(THtScriptParser* Sender, TScriptStack& RunStack, Integer StackTop, Integer N,
                                  std::vector<TValue>& args) const {
  if (N != ParamCount)
    Sender->RuntimeErrorFmt(u"Parameter count mismatch for function %s\r\n" + Declaration, {Method->Name});
  args.reserve(static_cast<size_t>(N));
  for (Integer i = 0; i < N; ++i) {
    TExVariable* a = RunStack[static_cast<size_t>(StackTop - N + 1 + i)];
    // The hook has to run before FValue is read, as it does in DoSimpleCaller.
    a->RunGetHook();
    try {
      args.push_back(ScriptValueToNative(a->FValue, Method->Params[static_cast<size_t>(i)](), Method->Name));
    } catch (const EHtScriptException&) {
      // Script errors, such as a failed class cast, already carry their full message and must not
      // be wrapped a second time.
      throw;
    } catch (const Exception& e) {
      // Plain conversion errors say nothing about the call, so the declaration and the parameter's
      // position, counted from 1, are added.
      Sender->RuntimeErrorFmt(u"%s. Method: %s, parameter: %d", {e.Message(), Declaration, IntToStr(i + 1)});
    }
  }
}

// Tries the quick integer call first, then converts all arguments before any native code runs, so
// a bad argument leaves the object as it was.
void THtRTTIMethod::DoInvoke(THtScriptParser* Sender, TObject* Obj, TScriptStack& RunStack, Integer StackTop,
                             Integer N, Variant& Res) const {
  // When the quick call answers false it has not written Res or called the method, so the general
  // path can start from the beginning.
  if (N == 1 && Method->IntegerCall && DoSimpleCaller(Obj, RunStack, StackTop, Res)) return;
  std::vector<TValue> args;
  ReadArguments(Sender, RunStack, StackTop, N, args);
  if (IsConstructor) {
    // Reached through a class-qualified call only: the constructor builds the class it is called on.
    Res = ObjectToVariant(Method->Construct(Obj ? Obj->ClassType() : nullptr, args));
    return;
  }
  // The scope must be open around the call: NodeAddNode asks CallingScriptEngine for the owner of
  // the child and refuses it when no engine is set.
  TCallingEngineScope scope(Sender);
  TValue r = Method->Invoke(IsStatic ? nullptr : static_cast<void*>(Obj), args);
  // A procedure leaves Res as the caller set it.
  if (Method->ResultType) Res = NativeValueToScript(r, Sender);
}

// Skips the TValue vector and both conversions for methods that offer an IntegerCall. The caller
// has made sure that there is exactly one argument, which is therefore the slot at StackTop
// itself.
bool THtRTTIMethod::DoSimpleCaller(TObject* Obj, TScriptStack& RunStack, Integer StackTop, Variant& Res) const {
  if (!Method->IntegerCall) return false;
  TExVariable* a = RunStack[static_cast<size_t>(StackTop)];
  a->RunGetHook();
  // Only an exact varInteger qualifies. A 64-bit integer, a string or a boolean goes through
  // ScriptValueToNative instead.
  if (a->FValue.VType() != varInteger) return false;
  Res = Variant(Method->IntegerCall(static_cast<void*>(Obj), a->FValue.VInteger()));
  return true;
}

// Returns the one wrapper of a reflected method, made on first use. The cache belongs to the
// global engine and is keyed by the address of M, so M has to stay in place as long as the cache
// does. The lock covers both the search and the insertion; otherwise two threads could each make a
// wrapper and one would return a pointer that was then destroyed.
THtRTTIMethod* RttiMethodFor(const TReflectMethod* M) {
  THtScriptParser* global = GetHtScriptGlobal();
  std::lock_guard<std::mutex> guard(gRttiMethodsLock);
  auto& cache = global->fRttiMethods;
  auto it = cache.find(M);
  if (it != cache.end()) return it->second.get();
  auto made = std::make_unique<THtRTTIMethod>(M);
  THtRTTIMethod* result = made.get();
  // The map owns the wrapper through a unique_ptr, so the raw pointer returned stays valid while
  // the map grows.
  cache.emplace(M, std::move(made));
  return result;
}

// ---- Member look-up ----------------------------------------------------------------------------------------------

namespace {
// The method of that name: the nearest class that declares the name answers alone (its overloads hide the
// ancestors'); among its overloads the first whose parameters accept the arguments, else the last (whose call then
// reports the mismatch). ClassLevel keeps constructors, static and class methods only.
const TReflectMethod* ChooseMethod(TClass Cls, StringView Name, const Word* ArgTypes, Integer N, bool ClassLevel) {
  for (TClass c = Cls; c; c = c->ClassParent()) {
    const TReflectTable* t = ClassReflection(c);
    if (!t) continue;
    const TReflectMethod* chosen = nullptr;
    const TReflectMethod* last = nullptr;
    for (const TReflectMethod& m : t->Methods) {
      if (!SameText(m.Name, Name)) continue;
      // Skipping before last is set matters: a class that has only instance methods of this name
      // does not hide class-level ones further up.
      if (ClassLevel && m.Kind != mkConstructor && m.Kind != mkStatic && m.Kind != mkClassMethod) continue;
      last = &m;
      // The last overload keeps being noted, but once one has been chosen the rest are no longer
      // tested, so declaration order decides between several that fit.
      if (chosen || static_cast<Integer>(m.Params.size()) != N) continue;
      // An argument whose type is varEmpty fits any parameter, so it never rules out an overload.
      bool accepts = true;
      for (Integer i = 0; i < N && accepts; ++i)
        accepts = ArgTypes[i] == varEmpty || RttiParamAccepts(m.Params[static_cast<size_t>(i)](), ArgTypes[i]);
      if (accepts) chosen = &m;
    }
    // With Create(integer) and Create(string), one varUString argument picks the second. Two
    // arguments fit neither, so the last one is returned and ReadArguments then reports the count
    // mismatch against its declaration.
    if (last) return chosen ? chosen : last;
  }
  return nullptr;
}
}  // namespace

// The result tells what Member points to, and the caller must cast by it: a TScriptFunc for
// nmScriptFunc, a TReflectMember for nmProperty, a TReflectIndexed for nmIndexed, a TReflectEvent
// for nmEvent and a THtRTTIMethod for nmMethod. For nmFree, nmConstructor and nmNone it is null.
TNativeMemberKind FindNativeMember(THtScriptParser* Parser, TClass Cls, StringView Name, const Word* ArgTypes,
                                   Integer N, const void*& Member, bool ForStore) {
  gResolutions.fetch_add(1, std::memory_order_relaxed);
  Member = nullptr;
  // With arguments, an object-typed property or field stands for its object's default indexed property.
  auto objectMember = [&]() -> const TReflectMember* {
    const TReflectMember* m = FindMember(Cls, Name);
    return m && m->Type()->Kind == vkObject ? m : nullptr;
  };
  // An assignment considers only events, properties and indexed properties; routines and methods
  // cannot be stored to. Events are tried before properties here, the reverse of the order used
  // for reading.
  if (ForStore) {
    if (N > 0) {
      if ((Member = FindIndexedProperty(Cls, Name))) return nmIndexed;
      Member = objectMember();
      return Member ? nmProperty : nmNone;
    }
    if ((Member = FindEvent(Cls, Name))) return nmEvent;
    if ((Member = FindMember(Cls, Name))) return nmProperty;
    return nmNone;
  }
  // 1. Routines registered on the script classes of the class and its ancestors.
  for (TClass c = Cls; c && c != TObject::ClassRef(); c = c->ClassParent())
    if (TScriptClass* sc = Parser->FindClassByNativeClass(c))
      if (TScriptFunc* f = sc->Methods->FindProc(Name, false, true)) {
        // Such a routine wins over every reflected member of that name, even when it is registered
        // on an ancestor and the member is declared nearer, because the whole chain is searched
        // first. The walk stops before TObject.
        Member = f;
        return nmScriptFunc;
      }
  // Tested after the registered routines, so a script class can supply its own routine of this
  // name, but before the properties and methods.
  if (SameText(Name, u"free")) return nmFree;
  // 2. Properties, fields and events without arguments; indexed properties with them.
  if (N == 0) {
    if (const TReflectMember* m = FindMember(Cls, Name)) {
      Member = m;
      return nmProperty;
    }
    if (const TReflectEvent* e = FindEvent(Cls, Name)) {
      Member = e;
      return nmEvent;
    }
  } else if (const TReflectIndexed* p = FindIndexedProperty(Cls, Name)) {
    Member = p;
    return nmIndexed;
  } else if (const TReflectMember* m = objectMember()) {
    Member = m;
    return nmProperty;
  }
  // 3. Methods.
  const TReflectMethod* chosen = ChooseMethod(Cls, Name, ArgTypes, N, false);
  if (!chosen) return nmNone;
  // Calling a destructor by its published name, such as Destroy, is treated the same as Free, so
  // scripts have a single way to end an object.
  if (chosen->Kind == mkDestructor) return nmFree;
  if (chosen->Kind == mkConstructor) return nmConstructor;
  Member = RttiMethodFor(chosen);
  return nmMethod;
}

// The lookup for calls on a class rather than an instance. It returns the bare reflected method,
// without a THtRTTIMethod and without looking at registered script routines.
const TReflectMethod* FindClassMethod(TClass Cls, StringView Name, const Word* ArgTypes, Integer N) {
  gResolutions.fetch_add(1, std::memory_order_relaxed);
  return ChooseMethod(Cls, Name, ArgTypes, N, true);
}

namespace {
// Runs the script routine behind a native event with the event's arguments: a routine that declares fewer
// parameters gets the first ones. Held by handle, engine and routine make the call a no-op once either is gone. The
// arguments come back as the routine left them (its var parameters), or as they went in when it did not run.
class TScriptEventCall {
 public:
  TScriptEventCall(THtScriptParser* Engine, TScriptFunc* Func) : fEngine(Engine), fFunc(Func) {}
  void Run(TObject* Sender, std::vector<Variant>& Args) const {
    auto* e = static_cast<THtScriptParser*>(fEngine.Get());
    auto* f = static_cast<TScriptFunc*>(fFunc.Get());
    if (!e || !f) return;
    // A mouse event carries five arguments; a routine declaring two gets only the sender and the
    // button. A negative ParamCount counts as none.
    const size_t used = std::min(Args.size(), static_cast<size_t>(std::max<Integer>(f->ParamCount, 0)));
    std::vector<Variant> passed(Args.begin(), Args.begin() + static_cast<std::ptrdiff_t>(used));
    // The sender's member that fired the event goes on once the handler returns.
    TObjectInUse busy(Sender);
    e->RunVarFunction(f, passed);
    // Only the arguments that were passed come back; the rest keep their values. If the routine
    // raises, this line is not reached and Args stays as it was.
    std::move(passed.begin(), passed.end(), Args.begin());
  }

 private:
  TWeakObjectRef fEngine;
  TWeakObjectRef fFunc;
};

Variant ShiftValue(TShiftState Shift) { return Variant(static_cast<Integer>(Shift.Raw())); }
// A routine that stored something that is no truth value leaves the answer as it was.
bool BooleanOf(const Variant& V, bool Unchanged) {
  try {
    return V.AsBoolean();
  } catch (const Exception&) {
    return Unchanged;
  }
}
}  // namespace

// Picks the native handler type by the event's type name, since the setter takes an untyped
// pointer and a handler of another signature would be misread. The lambda copies the call object
// with its weak handles, so a handler left on a native object keeps neither engine nor routine
// alive. An unlisted type returns false with nothing set.
bool SetScriptEvent(const TReflectEvent& Event, TObject* Obj, THtScriptParser* Engine, TScriptFunc* Func) {
  const TScriptEventCall call(Engine, Func);
  void* target = static_cast<void*>(Obj);
  if (Event.TypeName == u"TNotifyEvent") {
    TNotifyEvent handler = [call](TObject* Sender) {
      std::vector<Variant> args{ObjectToVariant(Sender)};
      call.Run(Sender, args);
    };
    // The pointer is to a local variable, so the setter must take the handler over before it
    // returns. The same holds for the other event types below.
    Event.Setter(target, &handler);
  } else if (Event.TypeName == u"TCloseQueryEvent") {
    TCloseQueryEvent handler = [call](TObject* Sender, bool& CanClose) {
      std::vector<Variant> args{ObjectToVariant(Sender), Variant(CanClose)};
      call.Run(Sender, args);
      // Slot 1 holds what the routine left in its second parameter. A routine that declares only
      // the sender leaves CanClose as it came in.
      CanClose = BooleanOf(args[1], CanClose);
    };
    Event.Setter(target, &handler);
  } else if (Event.TypeName == u"TMouseEvent") {
    TMouseEvent handler = [call](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
      std::vector<Variant> args{ObjectToVariant(Sender), Variant(static_cast<Integer>(Button)), ShiftValue(Shift),
                                Variant(X), Variant(Y)};
      call.Run(Sender, args);
    };
    Event.Setter(target, &handler);
  } else if (Event.TypeName == u"TMouseMoveEvent") {
    TMouseMoveEvent handler = [call](TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
      std::vector<Variant> args{ObjectToVariant(Sender), ShiftValue(Shift), Variant(X), Variant(Y)};
      call.Run(Sender, args);
    };
    Event.Setter(target, &handler);
  } else if (Event.TypeName == u"TMouseWheelEvent") {
    TMouseWheelEvent handler = [call](TObject* Sender, TShiftState Shift, Integer WheelDelta, const TPoint& MousePos,
                                      bool& Handled) {
      std::vector<Variant> args{ObjectToVariant(Sender), ShiftValue(Shift), Variant(WheelDelta),
                                Variant(MousePos.X), Variant(MousePos.Y), Variant(Handled)};
      call.Run(Sender, args);
      // The mouse position is passed as two separate numbers, which makes Handled the sixth script
      // argument, index 5, though it is the fifth native one.
      Handled = BooleanOf(args[5], Handled);
    };
    Event.Setter(target, &handler);
  } else {
    return false;
  }
  return true;
}

// Answers whether something other than the script will free the object. The first matching class
// decides alone: a node goes by its parent, a component by its owner and a collection item by its
// collection. Any other class answers false.
bool IsOwnedElsewhere(TObject* Obj) {
  if (const THtNode* node = Is<THtNode>(Obj) ? static_cast<THtNode*>(Obj) : nullptr) return node->Parent() != nullptr;
  // A component with an owner and an item of a collection go with their owner.
  if (const TComponent* c = Is<TComponent>(Obj) ? static_cast<TComponent*>(Obj) : nullptr) return c->Owner() != nullptr;
  if (const TCollectionItem* i = Is<TCollectionItem>(Obj) ? static_cast<TCollectionItem*>(Obj) : nullptr)
    return i->Collection() != nullptr;
  return false;
}

// ---- Enumerators -------------------------------------------------------------------------------------------------

namespace {

// Holds its collection by handle: a body that frees the collection ends the walk instead of reading freed memory.
// Next advances first and then reads the count, so elements added during the walk are visited.
template <class C>
class TCollectionEnumerator : public THtScriptEnumerator {
 public:
  explicit TCollectionEnumerator(C* Collection) : fRef(Collection) {}
  bool Next() override {
    C* c = Collection();
    // The index starts at -1, so the first call moves it to 0. With two elements the calls give
    // true for 0, true for 1 and false for 2. A dead collection ends the walk before the index is
    // touched.
    return c && ++fIndex < c->Count();
  }

 protected:
  C* Collection() const { return static_cast<C*>(fRef.Get()); }
  TWeakObjectRef fRef;
  Integer fIndex = -1;
};

class TStringListEnumerator final : public TCollectionEnumerator<TStringList> {
 public:
  using TCollectionEnumerator::TCollectionEnumerator;
  // Valid only directly after Next returned true, as neither the handle nor the index is tested
  // again here. This goes for the GetCurrent methods of the other enumerators too.
  void GetCurrent(Variant& Value) override { Value = Variant(Collection()->Strings(fIndex)); }
};

// A list holds untyped items: only an item that is a known object (one with a handle) reads as that object; any
// other item reads as nil, so a list of something else never passes for objects.
TObject* KnownObject(void* Item) {
  // The lookup goes by address, so items must have been stored as TObject pointers, as ListAdd
  // does. A handle of zero means that the address is not registered.
  const Int64 h = ExistingObjectHandle(static_cast<const TObject*>(Item));
  return h ? HandleToObject(h) : nullptr;
}

class TListEnumerator final : public TCollectionEnumerator<TList> {
 public:
  using TCollectionEnumerator::TCollectionEnumerator;
  void GetCurrent(Variant& Value) override { Value = ObjectToVariant(KnownObject(Collection()->Get(fIndex))); }
};

class TNodesEnumerator final : public TCollectionEnumerator<THtNode> {
 public:
  using TCollectionEnumerator::TCollectionEnumerator;
  void GetCurrent(Variant& Value) override { Value = ObjectToVariant(Collection()->GetNode(fIndex)); }
};

// Stands apart from the template because the count and the items must go through
// ScriptNodeListCount and ScriptNodeListItem, which also handle lists that keep their nodes by
// handle.
class TNodeListEnumerator final : public THtScriptEnumerator {
 public:
  explicit TNodeListEnumerator(THtNodeList* List) : fRef(List) {}
  bool Next() override {
    const auto* list = static_cast<const THtNodeList*>(fRef.Get());
    return list && ++fIndex < ScriptNodeListCount(list);
  }
  void GetCurrent(Variant& Value) override {
    Value = ObjectToVariant(ScriptNodeListItem(static_cast<const THtNodeList*>(fRef.Get()), fIndex));
  }

 private:
  TWeakObjectRef fRef;
  Integer fIndex = -1;
};

}  // namespace

// The factories share one signature so that they can be stored as a class's EnumeratorClass. The
// As cast checks that the instance really is of the class the enumerator expects.
std::unique_ptr<THtScriptEnumerator> NewStringListEnumerator(TObject* Instance) {
  return std::make_unique<TStringListEnumerator>(As<TStringList>(Instance));
}
std::unique_ptr<THtScriptEnumerator> NewListEnumerator(TObject* Instance) {
  return std::make_unique<TListEnumerator>(As<TList>(Instance));
}
std::unique_ptr<THtScriptEnumerator> NewNodesEnumerator(TObject* Instance) {
  return std::make_unique<TNodesEnumerator>(As<THtNode>(Instance));
}
// Takes a snapshot as handles: later changes to List do not show here, and a node freed afterwards
// leaves its place in the list, so the other indexes do not shift.
void THtScriptNodeList::AddNodes(const THtNodeList& List) {
  FHandles.reserve(FHandles.size() + static_cast<size_t>(List.GetCount()));
  for (Integer i = 0; i < List.GetCount(); ++i) AddLive(List.GetNode(i));
}

void THtScriptNodeList::AddLive(THtNode* Node) { FHandles.push_back(ObjectToHandle(Node)); }

// Returns nil for a node that has died since it was added, so callers have to expect nil even for
// a valid index. NodeCount still counts such nodes.
THtNode* THtScriptNodeList::LiveNode(Integer Index) const {
  if (Index < 0 || Index >= NodeCount()) Error("List index out of bounds (%d)", Index);
  return static_cast<THtNode*>(HandleToObject(FHandles[static_cast<size_t>(Index)]));
}

// Together with ScriptNodeListItem, the one place that tells the two kinds of list apart. Reading
// a THtScriptNodeList through the plain accessors would bypass the handles that AddLive stored.
Integer ScriptNodeListCount(const THtNodeList* List) {
  if (const auto* held = dynamic_cast<const THtScriptNodeList*>(List)) return held->NodeCount();
  return List->GetCount();
}

THtNode* ScriptNodeListItem(const THtNodeList* List, Integer Index) {
  if (const auto* held = dynamic_cast<const THtScriptNodeList*>(List)) return held->LiveNode(Index);
  return List->GetNode(Index);
}

std::unique_ptr<THtScriptEnumerator> NewNodeListEnumerator(TObject* Instance) {
  return std::make_unique<TNodeListEnumerator>(As<THtNodeList>(Instance));
}

// ---- The library classes -----------------------------------------------------------------------------------------

namespace {

// List items are objects for scripts; the list neither owns nor frees them.
Integer ListAdd(TList* L, TObject* Item) { return L->Add(Item); }
void ListInsert(TList* L, Integer Index, TObject* Item) { L->Insert(Index, Item); }
Integer ListIndexOf(TList* L, TObject* Item) { return L->IndexOf(Item); }
Integer ListRemove(TList* L, TObject* Item) { return L->Remove(Item); }
// Reads items through KnownObject just as the enumerator does, so indexing a list and walking it
// give the same objects.
TObject* ListItem(TList* L, Integer Index) { return KnownObject(L->Get(Index)); }

// A node takes a child only when the calling script owns the child (a host's node would be freed by the script's
// tree) and the child is not one of the node's own ancestors (a cycle would be freed twice).
THtNode* NodeAddNode(THtNode* Parent, THtNode* Child) {
  // Has to come first, because the messages below read the child's class name and tag.
  if (!Child) throw EHtScriptException(u"Object is nul");
  THtScriptParser* engine = CallingScriptEngine();
  // The engine comes from the scope that DoInvoke opens. A call made outside any script has no
  // engine and is refused as well.
  if (!engine || !engine->OwnsObject(Child))
    throw EHtScriptException(u"Object " + Child->ClassName() + u" is not owned by the script");
  if (Child->Parent()) throw EHtScriptException(u"Node " + Child->Tag() + u" already has a parent");
  // Both tests are needed: HasAsParent covers the nodes above Parent, and the comparison covers a
  // node being added to itself.
  if (Child == Parent || Parent->HasAsParent(Child))
    throw EHtScriptException(u"Node " + Child->Tag() + u" cannot hold its own ancestor");
  return Parent->AddNode(Child);
}
String NodeGetAttribute(THtNode* N, String Name) { return N->GetAttribute(Name); }
THtNode* NodeByName(THtNode* N, String Name) { return N->NodebyName(Name); }
THtNode* NodeFindByAttr(THtNode* N, String Name, String Attr, String Value) {
  return N->FindNodebyAttr(Name, Attr, Value);
}
// Nil is no one's ancestor and answers false before the node is asked.
bool NodeHasAsParent(THtNode* N, THtNode* Other) { return Other && N->HasAsParent(Other); }

// Named is the class the constructor was called on. THtXMLNode or a descendant builds its own kind
// through its meta-class; null or an unrelated class falls back to THtXMLNode. The static cast
// depends on that test. The caller takes over the released node.
TObject* NewXMLNode(const TClassMeta* Named, String XML) {
  const auto* meta = static_cast<const THtXMLNodeMeta*>(Named && Named->InheritsFrom(THtXMLNode::ClassRef())
                                                             ? Named
                                                             : THtXMLNode::ClassRef());
  return meta->CreateXML(std::move(XML)).release();
}

}  // namespace

// The order matters: a class's constructors are imported from its reflection, so the tables are
// published and adjusted first and the classes registered at the end. A new library class needs
// both steps.
void RegisterScriptLibraryClasses(THtScriptParser* Global) {
  PublishClass<TObject>().DefaultConstructor(u"Create").Destructor(u"Destroy").Method(u"ClassName",
                                                                                       &TObject::ClassName);
  // The root class was registered before its reflection was published: its constructor is imported now.
  if (TScriptClass* root = Global->FindClassByNativeClass(TObject::ClassRef())) root->GetClassMethods();
  PublishClass<TStringList>()
      .Unit(u"Classes")
      .Method(u"Add", &TStringList::Add)
      .Method(u"AddObject", &TStringList::AddObject)
      .Method(u"Insert", &TStringList::Insert)
      .Method(u"Delete", &TStringList::Delete)
      .Method(u"Clear", &TStringList::Clear)
      .Method(u"IndexOf", &TStringList::IndexOf)
      .Method(u"IndexOfName", &TStringList::IndexOfName)
      .Method(u"Exchange", &TStringList::Exchange)
      .Method(u"Move", &TStringList::Move)
      .Method(u"Sort", &TStringList::Sort)
      .Method(u"BeginUpdate", &TStringList::BeginUpdate)
      .Method(u"EndUpdate", &TStringList::EndUpdate)
      .ReadOnlyProperty(u"Count", &TStringList::Count)
      .Property(u"Text", &TStringList::Text, &TStringList::SetText)
      .Property(u"CommaText", &TStringList::CommaText, &TStringList::SetCommaText)
      .Property(u"Sorted", &TStringList::Sorted, &TStringList::SetSorted)
      .Property(u"CaseSensitive", &TStringList::CaseSensitive, &TStringList::SetCaseSensitive)
      .Field(u"LineBreak", &TStringList::LineBreak)
      .IndexedProperty(u"Strings", &TStringList::Strings, &TStringList::Put, true)
      .IndexedProperty(u"Objects", &TStringList::Objects, &TStringList::PutObject)
      .IndexedProperty(u"Names", &TStringList::Names, nullptr)
      .IndexedProperty(u"ValueFromIndex", &TStringList::ValueFromIndex, nullptr)
      .Event(u"OnChange", &TStringList::OnChange, u"TNotifyEvent");
  {
    // The list's objects are not its own: like a list's items, only a known object reads as that object, so one
    // freed since reads as nil, never as freed memory.
    auto table = std::make_unique<TReflectTable>(*ClassReflection(TStringList::ClassRef()));
    // The published table is copied, changed and registered again. Entries are found by name, so
    // renaming Objects above without changing it here would silently leave the original getter in
    // use.
    for (TReflectIndexed& p : table->IndexedProperties)
      if (p.Name == u"Objects")
        p.Getter = [read = p.Getter](const void* inst, const TValue& index) {
          return TValue::FromObject(KnownObject(read(inst, index).AsObject()));
        };
    RegisterReflectTable(std::move(table));
  }
  PublishClass<TList>()
      .Unit(u"Classes")
      .MethodFn(u"Add", &ListAdd)
      .MethodFn(u"Insert", &ListInsert)
      .MethodFn(u"IndexOf", &ListIndexOf)
      .MethodFn(u"Remove", &ListRemove)
      .Method(u"Delete", &TList::Delete)
      .Method(u"Exchange", &TList::Exchange)
      .Method(u"Move", &TList::Move)
      .Method(u"Pack", &TList::Pack)
      .Method(u"Clear", &TList::Clear)
      .ReadOnlyProperty(u"Count", &TList::Count);
  {
    // The list's items by index, as objects.
    auto table = std::make_unique<TReflectTable>(*ClassReflection(TList::ClassRef()));
    // Built by hand because the list's own items are untyped pointers, which have no script type.
    // TypeOf presents them as objects, and no setter is given, so scripts cannot assign to an
    // item.
    TReflectIndexed items;
    items.Name = u"Items";
    items.IsDefault = true;
    items.IndexType = &TypeInfoOf<Integer>;
    items.TypeOf = &TypeInfoOf<TObject*>;
    // The instance arrives as an untyped pointer to its TObject part, so it is cast to TObject
    // first and only then down to TList. The const_cast is needed because ListItem takes a
    // non-const list.
    items.Getter = [](const void* inst, const TValue& index) {
      return TValue::FromObject(
          ListItem(const_cast<TList*>(static_cast<const TList*>(static_cast<const TObject*>(inst))),
                   static_cast<Integer>(index.AsOrdinal())));
    };
    table->IndexedProperties.push_back(std::move(items));
    RegisterReflectTable(std::move(table));
  }
  // The static casts pick one overload where a name such as Tag, Parent or Nodes has several.
  // Methods bound with MethodFn go through the wrappers above, which for AddNode adds the
  // ownership and cycle checks.
  PublishClass<THtNode>()
      .Unit(u"htmlnode")
      .Property(u"Tag", &THtNode::Tag, static_cast<void (THtNode::*)(StringView)>(&THtNode::SetTag))
      .Property(u"Content", &THtNode::Content, &THtNode::SetContent)
      .ReadOnlyProperty(u"Parent", static_cast<THtNode* (THtNode::*)() const noexcept>(&THtNode::Parent))
      .ReadOnlyProperty(u"Count", &THtNode::Count)
      .ReadOnlyProperty(u"Nodes", static_cast<THtNodeList* (THtNode::*)()>(&THtNode::Nodes))
      .ReadOnlyProperty(u"Path", &THtNode::Path)
      .ReadOnlyProperty(u"ChildIndex", &THtNode::ChildIndex)
      .ReadOnlyProperty(u"NextSibling", &THtNode::NextSibling)
      .ReadOnlyProperty(u"PreviousSibling", &THtNode::PreviousSibling)
      .MethodFn(u"AddNode", &NodeAddNode)
      .MethodFn(u"GetAttribute", &NodeGetAttribute)
      .Method(u"SetAttr", &THtNode::SetAttr)
      .Method(u"SetAttribute", &THtNode::SetAttribute)
      .Method(u"TextContent", &THtNode::TextContent)
      .Method(u"Root", &THtNode::Root)
      .MethodFn(u"HasAsParent", &NodeHasAsParent)
      .MethodFn(u"NodebyName", &NodeByName)
      .MethodFn(u"FindNodebyAttr", &NodeFindByAttr)
      .IndexedProperty(u"Items", &THtNode::GetNode, nullptr, true);
  PublishClass<THtmlNode>()
      .Unit(u"htmlnode")
      .Property(u"InnerHTML", &THtmlNode::GetInnerHTML, &THtmlNode::SetInnerHTML)
      .ReadOnlyProperty(u"OuterHTML", &THtmlNode::GetOuterHTML)
      .ReadOnlyProperty(u"InnerText", &THtmlNode::InnerText)
      .Property(u"Id", &THtmlNode::Id, &THtmlNode::SetId);
  // Both constructors are called Create; ChooseMethod tells them apart by the number of arguments.
  PublishClass<THtXMLNode>().Unit(u"htmlnode").DefaultConstructor(u"Create").Constructor(u"Create", &NewXMLNode);
  PublishClass<THtNodeList>()
      .Unit(u"htmlnode")
      .ReadOnlyProperty(u"Count", &THtNodeList::GetCount)
      .IndexedProperty(u"Items", &THtNodeList::GetNode, nullptr, true);
  {
    // A query's result holds its nodes by handle (THtScriptNodeList): the count and the items go through the
    // accessors that know both kinds of list.
    auto table = std::make_unique<TReflectTable>(*ClassReflection(THtNodeList::ClassRef()));
    // As with the string list, the entries are matched by name and must keep the names published
    // just above.
    for (TReflectMember& p : table->Properties)
      if (p.Name == u"Count")
        p.Getter = [](const void* inst) {
          return reflect_detail::ToValue<Integer>(ScriptNodeListCount(static_cast<const THtNodeList*>(static_cast<const TObject*>(inst))));
        };
    for (TReflectIndexed& p : table->IndexedProperties)
      if (p.Name == u"Items")
        p.Getter = [](const void* inst, const TValue& index) {
          return TValue::FromObject(ScriptNodeListItem(static_cast<const THtNodeList*>(static_cast<const TObject*>(inst)),
                                                       static_cast<Integer>(index.AsOrdinal())));
        };
    RegisterReflectTable(std::move(table));
  }

  // A null enumerator leaves the class's EnumeratorClass as RegisterClass set it up, instead of
  // clearing it.
  auto reg = [Global](TClass Cls, CHtScriptEnumerator Enumerator) {
    TScriptClass* c = Global->RegisterClass(Cls);
    if (Enumerator) c->EnumeratorClass = Enumerator;
  };
  reg(TStringList::ClassRef(), &NewStringListEnumerator);
  {
    // TStrings names the string lists' type in declarations, casts, is tests and parameters; the string list is
    // the library's one kind of it, so the name stands for that class (objects still report their own class).
    auto strings = std::make_unique<TScriptClass>(u"TStrings", Global);
    // Pointing at the string list's native class makes member lookups on the name find the
    // reflection published for TStringList.
    strings->ClassPtr = TStringList::ClassRef();
    strings->Parent = Global->FindClassByNativeClass(TObject::ClassRef());
    strings->EnumeratorClass = &NewStringListEnumerator;
    TScriptClass* alias = strings.get();
    Global->Classes().AddAlias(strings.release());
    // The class list has taken the object over by now, so the raw pointer kept beforehand is used.
    // The import needs ClassPtr, which is set above.
    alias->GetClassMethods();
  }
  reg(TList::ClassRef(), &NewListEnumerator);
  reg(THtNode::ClassRef(), &NewNodesEnumerator);
  reg(THtmlNode::ClassRef(), nullptr);
  reg(THtXMLNode::ClassRef(), nullptr);
  reg(THtNodeList::ClassRef(), &NewNodeListEnumerator);
}

}  // namespace ht
