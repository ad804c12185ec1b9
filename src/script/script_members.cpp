// Member access on native objects: calls, reads and stores of the members a class publishes, and class-qualified
// calls (constructors and static routines). The first run of an item looks the member up; later runs on objects of
// the same class reuse it.
#include <optional>
#include <vector>

#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tables.h"

namespace ht {

// Runs one member access of a script expression against native objects: class-qualified calls,
// reads and calls on an instance, and stores. Operands come from RunStack, where T is the index of
// the last argument and N the number of arguments, and a read or call leaves its result in the
// lowest slot it used. Lookups are kept in the TExCall of the item, so ResolveMember runs while
// NativeKind is still nmNone and later runs go straight to the switch on that kind. Stores take
// their value from AssignVar and, for a compound assignment, read the member first and combine the
// two.
void CombineAssign(Variant& Current, const Variant& V, TExOperation Op);

namespace {
// The default indexed property of the object an object-typed member holds (List[2] on a property List).
const TReflectIndexed* DefaultOf(THtScriptParser* P, const TValue& Holder, TObject*& Sub) {
  Sub = Holder.AsObject();
  // The lines below use Sub without another check, so they count on RuntimeError not returning.
  // The same holds for d, which both callers dereference at once.
  if (!Sub) P->RuntimeError(u"Object is nul");
  const TReflectIndexed* d = FindIndexedProperty(Sub->ClassType(), u"[");
  if (!d) P->RuntimeErrorFmt(u"Class %s has no default property", {Sub->ClassName()});
  return d;
}

void ArgumentTypes(const TScriptStack& RunStack, Integer T, Integer N, std::vector<Word>& Types) {
  Types.resize(static_cast<size_t>(N));
  // Arguments sit in call order and end at T: with T = 4 and N = 2, slots 3 and 4 give Types[0]
  // and Types[1].
  for (Integer i = 0; i < N; ++i) Types[static_cast<size_t>(i)] = RunStack[static_cast<size_t>(T - N + 1 + i)]->FValue.VType();
}
}  // namespace

// Looks the member up by name, argument types and the direction of the access, then records kind
// and pointer together. The pointer is a const void*, so NativeKind decides which type the callers
// may cast it back to; the two must be changed as a pair.
void TScriptExpression::ResolveMember(TExCall& Call, TObject* Obj, Integer T, Integer N, bool ForStore) {
  std::vector<Word> types;
  ArgumentTypes(RunStack, T, N, types);
  const void* member = nullptr;
  Call.NativeKind = FindNativeMember(fParser, Obj->ClassType(), Call.MethodName, types.data(), N, member, ForStore);
  Call.NativeMember = member;
}

void TScriptExpression::CallClassMember(TExItem& Item) {
  TExCall& call = *Item.Call;
  TScriptClass* cls = call.ScriptClass;
  const String& name = call.MethodName;
  const Integer N = Item.ParamCount;
  const Integer T = RunStackCount - 1;
  // The result takes the place of the first argument: with five slots in use and N = 2, the
  // arguments are slots 3 and 4, the result goes to slot 3 and RunStackCount becomes 4. Without
  // arguments a new slot is added on top.
  const Integer resultSlot = N > 0 ? RunStackCount - N : RunStackCount;
  // 1. The class's generic handler.
  if (cls->fInheritedGenericHandler) {
    Variant res;
    // A false return means the handler does not know the name, and the search goes on with the
    // registered routines. The null object marks a call made on the class itself.
    if (cls->fInheritedGenericHandler(fParser, nullptr, name, RunStack, T, N, false, res)) {
      RunStackCount = resultSlot + 1;
      TempSlot(resultSlot)->FValue = std::move(res);
      return;
    }
  }
  // 2. Routines registered on the class or its ancestors; a constructor builds the class named.
  for (TScriptClass* c = cls; c; c = c->Parent)
    if (TScriptFunc* f = c->Methods->FindProc(name, true, true)) {
      // The routine may come from an ancestor's list and is shared by its descendants, so the
      // class to build is set again before each call.
      if (f->IsConstructor) f->ClassPtr = cls->ClassPtr;
      CallFunction(f, N);
      return;
    }
  // 3. Constructors and static routines the native class publishes.
  if (!call.NativeMember) {
    std::vector<Word> types;
    ArgumentTypes(RunStack, T, N, types);
    // A class without a native ClassPtr has nothing to search and ends in the error below. Just a
    // successful lookup is kept, so a failed one is tried again on the next run.
    if (const TReflectMethod* m = cls->ClassPtr ? FindClassMethod(cls->ClassPtr, name, types.data(), N) : nullptr)
      call.NativeMember = RttiMethodFor(m);
  }
  if (!call.NativeMember) fParser->RuntimeErrorFmt(u"Method %s not found in class %s", {name, cls->Declaration});
  const auto* method = static_cast<const THtRTTIMethod*>(call.NativeMember);
  std::vector<TValue> args;
  method->ReadArguments(fParser, RunStack, T, N, args);
  Variant res;
  TCallingEngineScope scope(fParser);
  if (method->IsConstructor) {
    TObject* obj = method->Method->Construct(cls->ClassPtr, args);
    fParser->CreateObject(obj);
    res = ObjectToVariant(obj);
  } else {
    TValue r = method->Method->Invoke(nullptr, args);
    // A procedure leaves res empty, but the slot is still filled, so the caller finds one value on
    // the stack either way.
    if (method->Method->ResultType) res = NativeValueToScript(r, fParser);
  }
  RunStackCount = resultSlot + 1;
  TempSlot(resultSlot)->FValue = std::move(res);
}

void TScriptExpression::GetNativeMember(TExItem& Item, TObject* Obj, TExVariable* Operand) {
  TExCall& call = *Item.Call;
  const String& name = call.MethodName;
  const Integer N = Item.ParamCount;
  const Integer objSlot = RunStackCount - 1;
  // Here the arguments lie above RunStackCount, unlike in the other methods: with RunStackCount =
  // 4 and N = 2 the object is slot 3, the arguments are slots 4 and 5, and T is 5.
  const Integer T = objSlot + N;
  // A wrapped record's fields, by name (records of several types may pass one item: nothing is cached, so a
  // wrapper always comes here).
  if (call.NativeKind == nmNone && N == 0 && Obj->ClassType() == THtRecordWrapper::ClassRef() &&
      !SameText(name, u"free")) {
    Variant field;
    const auto* wrapper = static_cast<const THtRecordWrapper*>(Obj);
    if (!GetRecordField(fParser, *wrapper, name, field))
      fParser->RuntimeErrorFmt(u"Method %s not found in class %s", {name, wrapper->TypeName()});
    MakeTemp(objSlot)->FValue = std::move(field);
    return;
  }
  if (call.NativeKind == nmNone) ResolveMember(call, Obj, T, N, false);
  Variant res;
  bool hasResult = true;
  // Freeing the object is refused while one of its members runs (and its events run script code).
  std::optional<TObjectInUse> busy;
  // The guard has to wait until the kind is known, because Free would otherwise be refused by its
  // own guard. It lasts until the method returns or throws.
  if (call.NativeKind != nmFree) busy.emplace(Obj);
  switch (static_cast<TNativeMemberKind>(call.NativeKind)) {
    case nmScriptFunc: {
      auto* f = static_cast<TScriptFunc*>(const_cast<void*>(call.NativeMember));
      f->Run(fParser, Obj, RunStack, T, N, res);
      hasResult = f->ResultType != 0;
      break;
    }
    case nmMethod: {
      const auto* m = static_cast<const THtRTTIMethod*>(call.NativeMember);
      m->DoInvoke(fParser, Obj, RunStack, T, N, res);
      hasResult = m->Method->ResultType != nullptr;
      break;
    }
    case nmProperty: {
      const auto* m = static_cast<const TReflectMember*>(call.NativeMember);
      // Without an argument the property itself is read. With one, the property must hold an
      // object, and the argument indexes that object's default property.
      if (N == 0) {
        res = NativeValueToScript(ReadMember(*m, Obj), fParser);
        break;
      }
      if (N != 1) fParser->RuntimeError(u"Multidimension arrays are not supported");
      TObject* sub = nullptr;
      const TReflectIndexed* d = DefaultOf(fParser, ReadMember(*m, Obj), sub);
      res = NativeValueToScript(
          d->Getter(sub, ScriptValueToNative(RunStack[static_cast<size_t>(T)]->FValue, d->IndexType(), name)), fParser);
      break;
    }
    case nmIndexed: {
      const auto* p = static_cast<const TReflectIndexed*>(call.NativeMember);
      if (N != 1) fParser->RuntimeError(u"Multidimension arrays are not supported");
      const TValue index = ScriptValueToNative(RunStack[static_cast<size_t>(T)]->FValue, p->IndexType(), name);
      res = NativeValueToScript(p->Getter(Obj, index), fParser);
      break;
    }
    case nmEvent:
      // Reading an event gives a Boolean telling whether a handler is assigned, not the handler.
      res = Variant(static_cast<const TReflectEvent*>(call.NativeMember)->Assigned(Obj));
      break;
    case nmFree:
      fParser->FreeScriptObject(Obj);
      // The variable that held the object reads as nil from now on.
      if (!Operand->IsTemp()) Operand->SetNull();
      hasResult = false;
      break;
    case nmConstructor:
      fParser->RuntimeError(u"Constructor cannot be called on an object");
    default:
      fParser->RuntimeErrorFmt(u"Method %s not found in class %s", {name, Obj->ClassName()});
  }
  // The object's slot is reused after the member has run. Clearing it for a member without a
  // result keeps the object from being taken for the returned value.
  TExVariable* t = MakeTemp(objSlot);
  if (hasResult)
    t->FValue = std::move(res);
  else
    t->FValue.Clear();
}

bool TScriptExpression::StoreIndexed(const TReflectIndexed& P, TObject* Obj, Integer T, Integer N) {
  if (N != 1) fParser->RuntimeError(u"Multidimension arrays are not supported");
  // False tells SetNativeMember to raise its read-only error, which names the member as the script
  // wrote it.
  if (!P.Setter) return false;
  const TValue index = ScriptValueToNative(RunStack[static_cast<size_t>(T)]->FValue, P.IndexType(), P.Name);
  // Works on a copy, so AssignVar keeps the right-hand side. If the element holds 10 and the
  // script adds 5, v becomes 10, then 15, and 15 is stored.
  Variant v = AssignVar;
  if (fAssignOperation != eoNone) {
    v = NativeValueToScript(P.Getter(Obj, index));
    CombineAssign(v, AssignVar, fAssignOperation);
  }
  P.Setter(static_cast<void*>(Obj), index, ScriptValueToNative(v, P.TypeOf(), P.Name, true));
  return true;
}

void TScriptExpression::SetNativeMember(TExItem& Item, TObject* Obj) {
  TExCall& call = *Item.Call;
  const String& name = call.MethodName;
  const Integer N = Item.ParamCount;
  const Integer T = RunStackCount - 1;
  if (call.NativeKind == nmNone) ResolveMember(call, Obj, T, N, true);
  TObjectInUse busy(Obj);
  switch (static_cast<TNativeMemberKind>(call.NativeKind)) {
    case nmProperty: {
      const auto* m = static_cast<const TReflectMember*>(call.NativeMember);
      // An indexed store on a plain property changes an element of the object it holds; the
      // property's own setter is not called.
      if (N > 0) {
        TObject* sub = nullptr;
        const TReflectIndexed* d = DefaultOf(fParser, ReadMember(*m, Obj), sub);
        if (StoreIndexed(*d, sub, T, N)) return;
        break;
      }
      if (m->ReadOnly()) break;
      Variant v = AssignVar;
      if (fAssignOperation != eoNone) {
        v = NativeValueToScript(ReadMember(*m, Obj));
        CombineAssign(v, AssignVar, fAssignOperation);
      }
      m->Setter(static_cast<void*>(Obj), ScriptValueToNative(v, m->Type(), m->Name, true));
      return;
    }
    case nmIndexed: {
      if (StoreIndexed(*static_cast<const TReflectIndexed*>(call.NativeMember), Obj, T, N)) return;
      break;
    }
    case nmEvent: {
      const auto* e = static_cast<const TReflectEvent*>(call.NativeMember);
      const Variant& v = AssignVar;
      TObject* handler = v.VType() == varObject ? v.VObject() : nullptr;
      if (!handler) {
        // nil, Null, 0 or a routine that is gone clears the event.
        e->Setter(static_cast<void*>(Obj), nullptr);
        return;
      }
      // An object that is not a script routine is ignored without an error, and the event keeps
      // the handler it had.
      if (!Is<TScriptFunc>(handler)) return;
      if (!SetScriptEvent(*e, Obj, fParser, static_cast<TScriptFunc*>(handler)))
        fParser->RuntimeErrorFmt(u"Event type %s is not supported", {e->TypeName});
      return;
    }
    default:
      break;
  }
  // Reached by the cases that leave the switch with break: a missing setter, a read-only property,
  // or a kind that cannot be stored to, such as a method.
  fParser->RuntimeErrorFmt(u"Property '%s' not found or is read-only", {name});
}

}  // namespace ht
