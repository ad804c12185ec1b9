#include "script/script_function.h"

#include <algorithm>

#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_compiled.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_native.h"
#include "script/script_statements.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {

HT_DEFINE_CLASS(TScriptFunc)

TScriptFunc::TScriptFunc(bool AIsExternal) : IsExternal(AIsExternal) {}

TScriptFunc::~TScriptFunc() {
  // A routine freed by its owner (an anonymous one, say) leaves the engine's list of routines to compile.
  if (Owner) {
    auto& list = Owner->FLocalProcList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TScriptFunc::SetName(const String& Value) {
  fName = Value;
  FunName = ScriptFoldName(Value);
}

void TScriptFunc::Compile() {
  if (!fBody) return;
  fBody->Compile();
  fCompiledBody = CompileRoutineBody(static_cast<TScriptStatementSequence*>(fBody.get()));
  fSlotRoutine = CompileIntegerRoutine(this);
}

bool TScriptFunc::FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex) {
  return !IsExternal && fBody && fBody->FindExpression(ScriptPos, Ex, ItemIndex);
}

// The steps around every call: the depth limit, the script call stack of error messages (this routine and the line
// it was called from), and the line, position and stack text an escaping error takes on.
template <class Fn>
void TScriptFunc::Guarded(THtScriptParser* Sender, Fn&& Body) {
  Sender->EnterRoutine();
  Sender->DebugStack.push_back(this);
  Sender->DebugLineStack.push_back(Sender->CurrentExpression ? Sender->CurrentExpression->Line : -1);
  struct TPop {
    THtScriptParser* S;
    ~TPop() {
      S->DebugStack.pop_back();
      S->DebugLineStack.pop_back();
    }
  } pop{Sender};
  try {
    Body();
  } catch (EHtScriptException& e) {
    if (e.Line == 0) {
      e.Line = Sender->CurrentLine();
      e.SourcePos = Sender->CurrentPos();
      e.Sender = Sender;
      if (THtScriptUnit* unit = Sender->CurrentUnit()) e.ScriptUnit = unit->ScriptUnitName();
    }
    Sender->BuildExceptionStack();
    if (e.LastLineText.empty()) e.LastLineText = Sender->ExceptionLineText;
    if (e.ExceptionStack.empty()) e.ExceptionStack = Sender->ExceptionStack;
    throw;
  } catch (const Exception&) {
    Sender->BuildExceptionStack();
    throw;
  }
}

template <class TArgs>
void TScriptFunc::RunScript(THtScriptParser* Sender, TArgs& Args, Variant& Res) {
  // A header whose body never came (an interface without implementation, a text that ended early).
  if (!fBody || !LocalVars) Sender->RuntimeErrorFmt(u"Function %s not found", {fName});
  TScriptFunc* saved = Sender->LocalFunc;
  Sender->LocalFunc = this;
  struct TRestore {
    THtScriptParser* S;
    TScriptFunc* F;
    ~TRestore() { S->LocalFunc = F; }
  } restore{Sender, saved};
  RunBody(Sender, Args, Res);
}

namespace {
// The arguments of a call from the evaluator's run stack.
struct TStackArgs {
  // The arguments are variables, possibly locals of the routine being called.
  static constexpr bool kOwned = false;
  TScriptStack& Stack;
  Integer First, Count;
  void Read(Integer i, Variant& Out) const { Out = Stack[static_cast<size_t>(First + i)]->Value(); }
  TExVariable* Target(Integer i) const { return Stack[static_cast<size_t>(First + i)]; }
  void WriteBack(Integer i, const Variant& V) const { Target(i)->FValue = V; }
};
}  // namespace

void TScriptFunc::Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                      Integer AParamCount, Variant& Res) {
  Guarded(Sender, [&] {
    if (MagicFunc) {
      MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
    } else if (!IsExternal) {
      TStackArgs args{Stack, StackTop - AParamCount + 1, AParamCount};
      RunScript(Sender, args, Res);
    } else if (!DllName.empty()) {
      // Libraries are never loaded: a script cannot reach native code a host did not register.
      Sender->RuntimeErrorFmt(u"Can't load library '%s'", {DllName});
    } else {
      CallNative(Sender, AObject, Stack, StackTop, AParamCount, Res);
    }
  });
}

void TScriptFunc::RunDirect(THtScriptParser* Sender, Variant* Args, Integer AParamCount, Variant& Res) {
  Guarded(Sender, [&] {
    if (!fBody || !LocalVars) Sender->RuntimeErrorFmt(u"Function %s not found", {fName});
    TScriptFunc* saved = Sender->LocalFunc;
    Sender->LocalFunc = this;
    struct TRestore {
      THtScriptParser* S;
      TScriptFunc* F;
      ~TRestore() { S->LocalFunc = F; }
    } restore{Sender, saved};
    RunBodyDirect(Sender, Args, AParamCount, Res);
  });
}

bool TScriptFunc::CanRunDirect() const {
  if (MagicFunc || IsExternal || !fBody || !LocalVars) return false;
  for (Integer i = 0; i < ParamCount; ++i)
    if (Params[i].VarFlag) return false;
  return true;
}

namespace {
// The value a parameter of a declared type starts from when the argument is Empty or Null.
void ZeroOfParam(Variant& v, Word type) {
  switch (type) {
    case varInteger:
      v.SetInteger(0);
      break;
    case varSingle:
      v = Variant::FromSingle(0);
      break;
    case varDouble:
      v.SetDouble(0);
      break;
    case varDate:
      v = Variant::FromDate(0);
      break;
    case varOleStr:
      v = Variant::FromOleStr(u"");
      break;
    case varString:
      v = Variant::FromAnsiBytes("");
      break;
    case varUString:
      v.SetString(u"");
      break;
    default:
      break;
  }
}

// A parameter's value when the argument is of another kind than the declared one: Empty and Null read as the
// declared type's zero, other kinds converted to the declared type.
void BindParam(Variant& v, Word type) {
  if (v.IsEmptyOrNull()) {
    ZeroOfParam(v, type);
    return;
  }
  switch (type) {
    case varInteger:
    case varSingle:
    case varDouble:
    case varDate:
    case varOleStr:
    case varString:
    case varUString:
      v = v.AsType(type);
      break;
    default:
      break;
  }
}

// A local variable's value at the start of a call: its declared initial value, else the zero of its type.
void InitialLocalOfType(Variant& v, const Variant* declared, Integer type) {
  if (declared && !declared->IsEmptyOrNull()) {
    v = *declared;
    return;
  }
  switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      v.SetInteger(0);
      break;
    case varSingle:
      v = Variant::FromSingle(0);
      break;
    case varDouble:
    case varError:
      v.SetDouble(0);
      break;
    case varOleStr:
    case varString:
    case varUString:
      v.SetString(u"");
      break;
    default:
      v.SetNull();
      break;
  }
}
inline void InitialLocal(Variant& v, const Variant* declared, Integer type) {
  if (type == varInteger && (!declared || declared->IsEmptyOrNull()))
    v.SetInteger(0);
  else
    InitialLocalOfType(v, declared, type);
}
}  // namespace

void TScriptFunc::RunStatements(THtScriptParser* Sender) {
  if (fSlotRoutine && RunSlots(Sender)) return;
  if (fCompiledBody) {
    fCompiledBody->Run(Sender);
    return;
  }
  for (const auto& st : static_cast<TScriptStatementSequence*>(fBody.get())->List)
    if (st->Run() != erNormal) break;
}

template <class TArgs>
void TScriptFunc::RunBody(THtScriptParser* Sender, TArgs& Args, Variant& Res) {
  TExVariables& locals = *LocalVars;
  const Integer localCount = locals.Count();
  TExVariable* const* vars = locals.Items();
  const Integer given = std::min(Args.Count, ParamCount);
  // A nested activation keeps the caller's values of every local in a frame of the engine and gives them back
  // when it ends. Its arguments are read into the frame first: one of them may be a local of this very routine.
  const bool nested = RecursionDepth > 0;
  std::vector<Variant>& frames = Sender->fSavedLocals;
  const size_t base = Sender->fFrameTop;
  if (nested) {
    // The frames only grow; a frame's values are moved out when it ends, so it holds nothing afterwards.
    const size_t need = base + static_cast<size_t>(ParamCount + localCount);
    if (frames.size() < need) frames.resize(std::max(need, frames.size() * 2));
    Sender->fFrameTop = need;
    Variant* frame = frames.data() + base;
    // Values of their own are read straight into the parameters below.
    if constexpr (!TArgs::kOwned)
      for (Integer i = 0; i < given; ++i) Args.Read(i, frame[i]);
    for (Integer i = 0; i < localCount; ++i) frame[ParamCount + i] = std::move(vars[i]->FValue);
  }
  ++RecursionDepth;
  struct TLeave {
    THtScriptParser* S;
    TScriptFunc* F;
    TExVariable* const* Vars;
    Integer Count;
    size_t Base;
    bool Nested;
    ~TLeave() {
      --F->RecursionDepth;
      if (!Nested) return;
      Variant* saved = S->fSavedLocals.data() + Base + F->ParamCount;
      for (Integer i = 0; i < Count; ++i) Vars[i]->FValue = std::move(saved[i]);
      // Arguments that were never bound (an exception came first) are let go too.
      for (Integer i = 0; i < F->ParamCount; ++i) S->fSavedLocals[Base + static_cast<size_t>(i)].Clear();
      S->fFrameTop = Base;
    }
  } leave{Sender, this, vars, localCount, base, nested};

  // Parameters: the argument or the default, Empty and Null read as the declared type's zero, other kinds
  // converted to the declared type.
  for (Integer i = 0; i < ParamCount; ++i) {
    Variant& v = vars[i]->FValue;
    if (i >= given)
      v = Params[i].DefaultValue;
    else if (nested && !TArgs::kOwned)
      v = std::move(frames[base + static_cast<size_t>(i)]);
    else
      Args.Read(i, v);
    const Word type = Params[i].ParamType;
    if (v.VType() != type) BindParam(v, type);
  }
  // The other locals, result included.
  const Integer declaredCount = static_cast<Integer>(LocalVarsValues.size());
  for (Integer i = ParamCount; i < localCount; ++i)
    InitialLocal(vars[i]->FValue, i < declaredCount ? &LocalVarsValues[static_cast<size_t>(i)] : nullptr,
                 vars[i]->fDataType);
  RunStatements(Sender);
  if (ResultType != 0 && ParamCount < localCount) {
    // A nested activation's locals take the caller's values back when it ends: the result can be moved out.
    if (nested)
      Res = std::move(vars[ParamCount]->FValue);
    else
      Res = vars[ParamCount]->FValue;
  }
  // Values of their own have nowhere to go back to (and routines called with them take no var parameters).
  if constexpr (TArgs::kOwned) return;
  // By-reference parameters hand their final values back to the arguments. In a nested activation an argument
  // may be a local of the calling activation of this same routine: its value is then restored from the frame when
  // this one ends, so the final value goes into the frame.
  for (Integer i = 0; i < given; ++i) {
    if (!Params[i].VarFlag) continue;
    Integer local = -1;
    if (nested)
      for (Integer j = 0; j < localCount && local < 0; ++j)
        if (vars[j] == Args.Target(i)) local = j;
    if (local >= 0)
      frames[base + static_cast<size_t>(ParamCount + local)] = vars[i]->FValue;
    else
      Args.WriteBack(i, vars[i]->FValue);
  }
}

// The body with argument values of their own (a call from a compiled expression): the arguments go straight into
// the parameters, and a nested activation keeps only the caller's values of the locals in its frame.
void TScriptFunc::RunBodyDirect(THtScriptParser* Sender, Variant* Args, Integer Count, Variant& Res) {
  TExVariables& locals = *LocalVars;
  const Integer localCount = locals.Count();
  TExVariable* const* vars = locals.Items();
  const Integer given = std::min(Count, ParamCount);
  const bool nested = RecursionDepth > 0;
  const size_t base = Sender->fFrameTop;
  if (nested) {
    std::vector<Variant>& frames = Sender->fSavedLocals;
    const size_t need = base + static_cast<size_t>(localCount);
    if (frames.size() < need) frames.resize(std::max(need, frames.size() * 2));
    Sender->fFrameTop = need;
    // A frame's entries are empty between uses: the values are moved in without anything to let go of first.
    Variant* frame = frames.data() + base;
    // Routines have few locals: the loops stay plain.
#pragma clang loop unroll(disable) vectorize(disable)
    for (Integer i = 0; i < localCount; ++i) new (&frame[i]) Variant(std::move(vars[i]->FValue));
  }
  ++RecursionDepth;
  // The caller's values come back when the activation ends, also by an exception. The frames may have moved while
  // the body ran: they are found again.
  const auto leave = [&] {
    --RecursionDepth;
    if (!nested) return;
    Variant* saved = Sender->fSavedLocals.data() + base;
#pragma clang loop unroll(disable) vectorize(disable)
    for (Integer i = 0; i < localCount; ++i) vars[i]->FValue = std::move(saved[i]);
    Sender->fFrameTop = base;
  };
  try {
    for (Integer i = 0; i < ParamCount; ++i) {
      Variant& v = vars[i]->FValue;
      if (i >= given)
        v = Params[i].DefaultValue;
      else
        v = std::move(Args[i]);
      const Word type = Params[i].ParamType;
      if (v.VType() != type) [[unlikely]]
        BindParam(v, type);
    }
    const Integer declaredCount = static_cast<Integer>(LocalVarsValues.size());
    for (Integer i = ParamCount; i < localCount; ++i)
      InitialLocal(vars[i]->FValue, i < declaredCount ? &LocalVarsValues[static_cast<size_t>(i)] : nullptr,
                   vars[i]->fDataType);
    RunStatements(Sender);
  } catch (...) {
    leave();
    throw;
  }
  if (ResultType != 0 && ParamCount < localCount) {
    if (nested)
      Res = std::move(vars[ParamCount]->FValue);
    else
      Res = vars[ParamCount]->FValue;
  }
  leave();
}

bool TScriptFunc::RunSlots(THtScriptParser* Sender) {
  TExVariable* const* vars = LocalVars->Items();
  const Integer count = LocalVars->Count();
  Integer slots[TCompiledRoutine::kMaxSlots];
  for (Integer i = 0; i < count; ++i) {
    const Variant& v = vars[i]->FValue;
    if (v.VType() != varInteger) return false;
    slots[i] = v.VInteger();
  }
  // The locals' variables end with the values the body left in them, as when the tree runs it.
  struct TStore {
    TExVariable* const* Vars;
    const Integer* Slots;
    Integer Count;
    ~TStore() {
      for (Integer i = 0; i < Count; ++i) Vars[i]->FValue.SetInteger(Slots[i]);
    }
  } store{vars, slots, count};
  fSlotRoutine->Run(Sender, slots);
  return true;
}

Integer TScriptFunc::CallSlots(THtScriptParser* Sender, const Integer* Args) {
  if (!fSlotRoutine) [[unlikely]] {
    // Compiled again without the form since the caller was: the general way.
    Variant args[TCompiledRoutine::kMaxSlots];
    for (Integer i = 0; i < ParamCount; ++i) args[i].SetInteger(Args[i]);
    Variant res;
    RunDirect(Sender, args, ParamCount, res);
    return res.AsInteger();
  }
  // The locals after the parameters start at 0.
  Integer slots[TCompiledRoutine::kMaxSlots] = {};
  Guarded(Sender, [&] {
    TScriptFunc* saved = Sender->LocalFunc;
    Sender->LocalFunc = this;
    ++RecursionDepth;
    struct TLeave {
      THtScriptParser* S;
      TScriptFunc* F;
      TScriptFunc* Saved;
      ~TLeave() {
        --F->RecursionDepth;
        S->LocalFunc = Saved;
      }
    } leave{Sender, this, saved};
    // Routines take few parameters: a copy without a library call.
    switch (ParamCount) {
      case 2:
        slots[1] = Args[1];
        [[fallthrough]];
      case 1:
        slots[0] = Args[0];
        [[fallthrough]];
      case 0:
        break;
      default:
        std::copy_n(Args, ParamCount, slots);
        break;
    }
    fSlotRoutine->Run(Sender, slots);
  });
  return slots[ParamCount];
}

// ---- Native routines ---------------------------------------------------------------------------------------------

void TScriptFunc::SelectFastCaller() {
  Caller = ncGeneral;
  if (!Native || ClassPtr || IsConstructor || IsDestructor || IsMethod || ObjectPtr) return;
  for (Integer i = 0; i < ParamCount; ++i)
    if (Params[i].VarFlag) return;
  const auto params = [this](std::initializer_list<Word> types) {
    if (ParamCount != static_cast<Integer>(types.size())) return false;
    Integer i = 0;
    for (Word t : types)
      if (Params[i++].ParamType != t) return false;
    return true;
  };
  if (ResultType == varInteger && params({varDouble}) && Native->Shape == nsDoubleToInteger)
    Caller = ncDoubleToInteger;
  else if (ResultType == varError && params({varError}) && Native->Shape == nsExtendedToExtended)
    Caller = ncExtendedToExtended;
  else if (ResultType == varUString && params({varUString}) && Native->Shape == nsStringToString)
    Caller = ncStringToString;
  else if (ResultType == varInteger && params({varUString, varUString}) && Native->Shape == nsStringsToInteger)
    Caller = ncStringsToInteger;
  else if (ResultType == varUString && params({varInteger}) && Native->Shape == nsIntegerToString)
    Caller = ncIntegerToString;
  else if (ResultType == varUString && params({varInt64}) && Native->Shape == nsInt64ToString)
    Caller = ncInt64ToString;
  else if (ResultType == varInteger && params({varUString}) && Native->Shape == nsStringToInteger)
    Caller = ncStringToInteger;
}

bool TScriptFunc::CallFast(TScriptStack& Stack, Integer StackTop, Variant& Res) {
  const auto arg = [&](Integer FromEnd) -> TExVariable* {
    TExVariable* v = Stack[static_cast<size_t>(StackTop - FromEnd)];
    v->RunGetHook();
    return v;
  };
  const void* raw = Native->Raw;
  switch (Caller) {
    case ncDoubleToInteger: {
      const Variant& a = arg(0)->FValue;
      const double x = a.VType() == varDouble ? a.VDouble() : a.AsDouble();
      Res = Variant(reinterpret_cast<Integer (*)(Double)>(const_cast<void*>(raw))(x));
      return true;
    }
    case ncExtendedToExtended:
      Res = Variant(reinterpret_cast<Double (*)(Double)>(const_cast<void*>(raw))(arg(0)->FValue.AsDouble()));
      return true;
    case ncStringToString:
      Res = Variant(reinterpret_cast<String (*)(const String&)>(const_cast<void*>(raw))(arg(0)->FValue.AsString()));
      return true;
    case ncIntegerToString:
      Res = Variant(reinterpret_cast<String (*)(Integer)>(const_cast<void*>(raw))(arg(0)->FValue.AsInteger()));
      return true;
    case ncInt64ToString: {
      const Variant& a = arg(0)->FValue;
      const Int64 n = a.VType() == varInteger ? a.VInteger() : a.AsInt64();
      Res = Variant(reinterpret_cast<String (*)(Int64)>(const_cast<void*>(raw))(n));
      return true;
    }
    case ncStringToInteger: {
      // As the general path boxes it: Empty and Null pass as the empty string.
      const Variant& a = arg(0)->FValue;
      const String s = a.IsEmptyOrNull() ? String() : a.VType() == varUString ? String(a.StrView()) : a.AsString();
      Res = Variant(reinterpret_cast<Integer (*)(const String&)>(const_cast<void*>(raw))(s));
      return true;
    }
    case ncStringsToInteger: {
      TExVariable* a = arg(1);
      TExVariable* b = arg(0);
      // A variable holding Null reads, and then holds, the empty string.
      for (TExVariable* v : {a, b})
        if (v->FValue.IsNull()) v->FValue.SetString(u"");
      const String sa = a->FValue.AsString(), sb = b->FValue.AsString();
      Res = Variant(reinterpret_cast<Integer (*)(const String&, const String&)>(const_cast<void*>(raw))(sa, sb));
      return true;
    }
    default:
      return false;
  }
}

namespace {
// An argument boxed as the declared type code asks.
Variant BoxArgument(const Variant& v, Word type) {
  // A set (an array where no array is declared) is passed as its bit mask.
  if (v.IsArray() && !(type & varArray)) return Variant(static_cast<Integer>(VariantToSetBits(v)));
  switch (type) {
    case varSmallint:
    case varInteger:
    case varDouble:
    case varDate:
    case varBoolean:
    case varInt64:
      return v.AsType(type);
    case varCurrency:
    case varError:
      return Variant(v.AsDouble());
    case varByte:
    case varWord: {
      if (v.IsString()) {
        const String s = v.AsString();
        return Variant(s.empty() ? String(1, Char(0)) : s.substr(0, 1));
      }
      const Integer i = v.AsInteger();
      return Variant(type == varByte ? (i & 0xFF) : (i & 0xFFFF));
    }
    case varObject:
      return ObjectToVariant(VariantToObjectOrNil(v));
    case varString:
    case varUString:
      return Variant(v.IsEmptyOrNull() ? String() : v.AsString());
    default:
      return v;
  }
}

// A by-reference argument converted in place to the declared type.
void ConvertInPlace(Variant& v, Word type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varDouble:
    case varDate:
    case varBoolean:
    case varInt64:
      if (v.VType() != type) v = v.AsType(type);
      break;
    case varCurrency:
      if (v.VType() != varCurrency) v = v.AsType(varCurrency);
      break;
    case varWord:
      if (!v.IsString() && v.VType() != varWord) v = v.AsType(varWord);
      break;
    case varString:
    case varUString:
      if (v.VType() != varUString) v.SetString(v.IsEmptyOrNull() ? String() : v.AsString());
      break;
    default:
      break;
  }
}
}  // namespace

void TScriptFunc::CallNative(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                             Integer AParamCount, Variant& Res) {
  if (AParamCount > ParamCount)
    Sender->RuntimeErrorFmt(u"Parameter count mismatch for function %s\r\n" + Declaration, {FunName});
  // Library routines that read the engine's settings (allowed folders, its current folder) find it here.
  TCallingEngineScope scope(Sender);
  if (RttiMethod) {
    CallImportedMethod(Sender, this, AObject ? AObject : ObjectPtr, Stack, StackTop, AParamCount, Res);
    return;
  }
  if (!Native) Sender->RuntimeErrorFmt(u"Function %s not found", {fName});
  if (IsDestructor && AParamCount > 0) Sender->ReleaseObject(VariantToObjectOrNil(Stack[static_cast<size_t>(StackTop)]->FValue));
  if (Caller != ncGeneral && AParamCount == ParamCount && CallFast(Stack, StackTop, Res)) return;
  // The receiver first, then each declared parameter: the argument, or its default when it was not passed.
  TObject* self = AObject ? AObject : ObjectPtr;
  std::vector<Variant> boxes;
  std::vector<Variant*> slots;
  boxes.reserve(static_cast<size_t>(ParamCount) + 1);
  if (self) boxes.push_back(ObjectToVariant(self));
  for (Integer i = 0; i < ParamCount; ++i) {
    const Word type = Params[i].ParamType;
    if (i < AParamCount) {
      TExVariable* a = Stack[static_cast<size_t>(StackTop - AParamCount + 1 + i)];
      a->RunGetHook();
      if (Params[i].VarFlag) {
        ConvertInPlace(a->FValue, type);
        boxes.emplace_back();  // the slot is the variable's own value
        continue;
      }
      boxes.push_back(BoxArgument(a->FValue, type));
      // An object crosses only into a parameter of its class or an ancestor.
      if (type == varObject && Params[i].ParamClass && Params[i].ParamClass->ClassPtr)
        if (TObject* o = boxes.back().VObject(); o && !o->InheritsFrom(Params[i].ParamClass->ClassPtr))
          Sender->RuntimeErrorFmt(u"Cannot cast %s to %s when calling %s",
                                  {o->ClassName(), Params[i].ParamClass->Declaration, fName});
    } else {
      boxes.push_back(BoxArgument(Params[i].DefaultValue, type));
    }
  }
  slots.reserve(boxes.size());
  const size_t first = self ? 1 : 0;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const Integer i = static_cast<Integer>(k) - static_cast<Integer>(first);
    if (i >= 0 && i < AParamCount && Params[i].VarFlag)
      slots.push_back(&Stack[static_cast<size_t>(StackTop - AParamCount + 1 + i)]->FValue);
    else
      slots.push_back(&boxes[k]);
  }
  TNativeCall call;
  call.Args = slots.data();
  call.Count = static_cast<Integer>(slots.size());
  Native->Invoke(Native->Raw, call);
  switch (ResultType) {
    case 0:
      Res.SetInteger(0);
      break;
    case varSmallint:
    case varInteger:
    case varDouble:
    case varDate:
    case varBoolean:
    case varByte:
    case varWord:
    case varInt64:
    case varUString:
    case varString:
    case varCurrency:
      Res = call.Result.AsType(ResultType);
      break;
    case varError:
      Res = Variant(call.Result.AsDouble());
      break;
    default:
      Res = std::move(call.Result);
      break;
  }
}

}  // namespace ht
