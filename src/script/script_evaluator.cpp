// The expression evaluator: runs the postfix items over a stack of variable references.
#include "base/text_routines.h"
#include "platform/rtl/object.h"
#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {

namespace {

bool IsUString(const Variant& v) { return v.VType() == varUString; }
bool IsWideString(const Variant& v) { return v.VType() == varUString || v.VType() == varOleStr; }

// The numbers "+" reads a string as when the other side is one: codes 2 to 7 and 17 to 21.
bool IsAddNumber(Word t) { return (t >= varSmallint && t <= varDate) || (t >= varByte && t <= varUInt64); }

// An Int64 result back in the narrowest of Integer, LongWord, Int64 (4294967295 stays Int64).
void NarrowInt64(Variant& v) {
  if (v.VType() != varInt64) return;
  const Int64 x = v.VInt64();
  if (x >= -2147483648LL && x <= 2147483647LL)
    v.SetInteger(static_cast<Integer>(x));
  else if (x >= 2147483648LL && x <= 4294967294LL)
    v = Variant::FromLongWord(static_cast<Cardinal>(x));
}

// The rule of dates: when either side was a Date, a Double result becomes a Date and any other is converted to one.
void KeepDate(Variant& v) {
  if (v.VType() == varDate) return;
  v = Variant::FromDate(v.VType() == varDouble ? v.VDouble() : v.AsDouble());
}

double StrAsFloat(const Variant& v) { return FastStrToFloat(v.StrView()); }

// The reference an object value, an Integer or an Int64 carries, for "=" and "<>" on objects.
UInt64 PayloadOf(const Variant& v) {
  if (v.VType() == varInteger) return static_cast<UInt64>(static_cast<Int64>(v.VInteger()));
  return v.VBits();
}

}  // namespace

bool VariantInSet(const Variant& V, const Variant& S) {
  if (!S.IsArray()) RaiseVariantCastError(S.VType(), varArray | varVariant);
  const bool oneChar = IsUString(V) && V.StrView().size() == 1;
  for (Integer i = 0; i < S.ArrayCount(); ++i) {
    const Variant& e = S.ArrayGet(i);
    if (e.IsArray()) {
      // A range, [low, high].
      if (e.ArrayCount() < 2) continue;
      if (oneChar) {
        const Int64 c = V.StrView()[0];
        if (e.ArrayGet(0).AsInt64() <= c && c <= e.ArrayGet(1).AsInt64()) return true;
        continue;
      }
      const TVariantRelationship lo = VarCompareValue(V, e.ArrayGet(0));
      const TVariantRelationship hi = VarCompareValue(V, e.ArrayGet(1));
      if ((lo == vrGreaterThan || lo == vrEqual) && (hi == vrLessThan || hi == vrEqual)) return true;
    } else if (VarSameValue(V, e)) {
      return true;
    }
  }
  return false;
}

// ---- Slots -------------------------------------------------------------------------------------------------------

void TScriptExpression::EnsureRunStack(Integer Need) {
  if (static_cast<Integer>(RunStack.size()) >= Need + 64) return;
  size_t size = RunStack.size();
  while (static_cast<Integer>(size) < Need + 64) size += 64;
  RunStack.resize(size, nullptr);
  TempStack.resize(size);
}

TExVariable* TScriptExpression::TempSlot(Integer Index) {
  auto& t = TempStack[static_cast<size_t>(Index)];
  if (!t) {
    t = std::make_unique<TExVariable>();
    t->fIsTemp = true;
  }
  RunStack[static_cast<size_t>(Index)] = t.get();
  return t.get();
}

TExVariable* TScriptExpression::MakeTemp(Integer Index) {
  TExVariable* v = RunStack[static_cast<size_t>(Index)];
  if (v && v->fIsTemp) return v;
  TExVariable* t = TempSlot(Index);
  if (v)
    t->FValue = v->FValue;
  else
    t->FValue.Clear();
  return t;
}

void TScriptExpression::ReadHook(Integer Slot) {
  if (TExVariable* v = RunStack[static_cast<size_t>(Slot)]) v->RunGetHook();
}

// ---- Operations --------------------------------------------------------------------------------------------------

TScriptExpression::TOperands TScriptExpression::BinaryOperands(bool LeftHookFirst) {
  const Integer r = RunStackCount - 1, l = r - 1;
  ReadHook(LeftHookFirst ? l : r);
  ReadHook(LeftHookFirst ? r : l);
  Variant& L = MakeTemp(l)->FValue;
  --RunStackCount;
  return {L, RunStack[static_cast<size_t>(r)]->FValue};
}

namespace {
// The operand a text is read as a number for: V itself, or Holder set to the number of V's text.
const Variant& TextAsNumber(const Variant& V, Variant& Holder, bool OleToo) {
  if (!(IsUString(V) || (OleToo && V.VType() == varOleStr))) return V;
  Holder.SetDouble(StrAsFloat(V));
  return Holder;
}
}  // namespace

void TScriptExpression::OpAdd(TExOperation) {
  auto [L, R] = BinaryOperands(true);
  const Word lt = L.VType(), rt = R.VType();
  if (lt == varInteger && rt == varInteger) {
    // Wraps at 32 bits, computed on unsigned values.
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(L.VInteger()) + static_cast<uint32_t>(R.VInteger())));
    return;
  }
  if (lt == varDouble && rt == varDouble) {
    L.SetDouble(L.VDouble() + R.VDouble());
    return;
  }
  const bool wasDate = lt == varDate || rt == varDate;
  if (lt == varInteger) {
    VarAddInPlace(L, R);
  } else if (lt == varDouble) {
    Variant sum = R;
    VarAddInPlace(sum, L);
    L.SetDouble(sum.AsDouble());
  } else if (lt == varLongWord) {
    if (rt == varInteger || rt == varWord || rt == varLongWord) {
      const Int64 sum = static_cast<Int64>(static_cast<Cardinal>(L.VBits())) + R.AsInt64();
      if (sum >= 0 && sum <= 4294967295LL)
        L = Variant::FromLongWord(static_cast<Cardinal>(sum));
      else
        L.SetInt64(sum);
    } else {
      VarAddInPlace(L, R);
      if (L.IsOrdinal()) {
        const Int64 sum = L.AsInt64();
        if (sum >= 0 && sum <= 4294967295LL)
          L = Variant::FromLongWord(static_cast<Cardinal>(sum));
        else
          L.SetInt64(sum);
      }
    }
  } else if (lt == varUString && IsAddNumber(rt)) {
    L.SetDouble(StrAsFloat(L));
    VarAddInPlace(L, R);
  } else if (lt == varUString && rt == varUString) {
    L.AppendString(R.StrView());
  } else {
    VarAddInPlace(L, R);
    NarrowInt64(L);
  }
  if (wasDate) KeepDate(L);
}

void TScriptExpression::OpSubtract(TExOperation) {
  auto [L, R0] = BinaryOperands(false);
  const bool wasDate = L.VType() == varDate || R0.VType() == varDate;
  // A string on either side is read as a number first.
  if (IsUString(L)) L.SetDouble(StrAsFloat(L));
  Variant holder;
  const Variant& R = TextAsNumber(R0, holder, false);
  if (L.VType() == varInteger && R.VType() == varInteger) {
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(L.VInteger()) - static_cast<uint32_t>(R.VInteger())));
    return;
  }
  if (L.VType() == varDouble && R.VType() == varDouble) {
    L.SetDouble(L.VDouble() - R.VDouble());
  } else if (L.VType() == varDouble) {
    VarSubInPlace(L, R);
    L.SetDouble(L.AsDouble());
  } else {
    VarSubInPlace(L, R);
  }
  if (wasDate) KeepDate(L);
}

void TScriptExpression::OpMultiply(TExOperation) {
  auto [L, R0] = BinaryOperands(false);
  if (IsWideString(L)) L.SetDouble(StrAsFloat(L));
  Variant holder;
  const Variant& R = TextAsNumber(R0, holder, true);
  if (L.VType() == varInteger && R.VType() == varInteger)
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(L.VInteger()) * static_cast<uint32_t>(R.VInteger())));
  else if (L.VType() == varDouble && R.VType() == varDouble)
    L.SetDouble(L.VDouble() * R.VDouble());
  else
    VarMulInPlace(L, R);
}

void TScriptExpression::OpDivide(TExOperation) {
  auto [L, R0] = BinaryOperands(false);
  if (IsWideString(L)) L.SetDouble(StrAsFloat(L));
  Variant holder;
  const Variant& R = TextAsNumber(R0, holder, true);
  if (L.VType() == varDouble && R.VType() == varDouble) {
    if (R.VDouble() == 0) throw EZeroDivide("Floating point division by zero");
    L.SetDouble(L.VDouble() / R.VDouble());
  } else {
    VarDivInPlace(L, R);
  }
}

void TScriptExpression::DoOperation(TExOperation Op) {
  THtScriptParser* P = fParser;
  if (Op >= eoNot) {
    const Integer s = RunStackCount - 1;
    ReadHook(s);
    Variant& V = MakeTemp(s)->FValue;
    switch (Op) {
      case eoNot:
        VarNotInPlace(V);
        break;
      case eoUnarMinus:
        if (IsUString(V))
          V.SetDouble(-StrAsFloat(V));
        else if (V.VType() == varInteger)
          V.SetInteger(static_cast<Integer>(0u - static_cast<uint32_t>(V.VInteger())));
        else
          VarNegInPlace(V);
        break;
      default:
        // "^" and "@" pass the value on.
        break;
    }
    return;
  }
  auto [L, R] = BinaryOperands(false);
  // Integers compare directly.
  if (L.VType() == varInteger && R.VType() == varInteger && Op >= eoEq && Op <= eoLessEq) {
    const Integer a = L.VInteger(), b = R.VInteger();
    bool res = false;
    switch (Op) {
      case eoEq: res = a == b; break;
      case eoNotEQ: res = a != b; break;
      case eoAbove: res = a > b; break;
      case eoAboveEq: res = a >= b; break;
      case eoLess: res = a < b; break;
      default: res = a <= b; break;
    }
    L.SetBoolean(res);
    return;
  }
  switch (Op) {
    case eoDivInt:
      VarIntDivInPlace(L, R);
      break;
    case eoMod:
      VarModInPlace(L, R);
      break;
    case eoAnd:
      VarAndInPlace(L, R);
      break;
    case eoXor:
      VarXorInPlace(L, R);
      break;
    case eoShl:
      VarShlInPlace(L, R);
      break;
    case eoShr:
      VarShrInPlace(L, R);
      break;
    case eoOr:
      // Both sides were evaluated already: there is no short circuit.
      if (L.VType() == varBoolean)
        L.SetBoolean(L.VBoolean() || R.AsBoolean());
      else
        VarOrInPlace(L, R);
      break;
    case eoEq:
    case eoNotEQ: {
      bool same;
      if (L.VType() == varObject || R.VType() == varObject)
        same = PayloadOf(L) == PayloadOf(R);
      else if (L.IsNull() != R.IsNull())
        same = false;
      else
        same = VarSameValue(L, R);
      L.SetBoolean(Op == eoEq ? same : !same);
      break;
    }
    case eoAbove:
    case eoAboveEq:
    case eoLess:
    case eoLessEq: {
      const TVariantRelationship rel = VarCompareValue(L, R);
      bool res;
      switch (Op) {
        case eoAbove: res = rel == vrGreaterThan; break;
        case eoAboveEq: res = rel == vrGreaterThan || rel == vrEqual; break;
        case eoLess: res = rel == vrLessThan; break;
        default: res = rel == vrLessThan || rel == vrEqual; break;
      }
      L.SetBoolean(res);
      break;
    }
    case eoIs:
      if (R.VType() == varObject) {
        if (L.VType() == varObject) {
          TObject* obj = VariantToObject(L);
          TObject* ro = VariantToObject(R);
          const TScriptClass* cls = Is<TScriptClass>(ro) ? static_cast<TScriptClass*>(ro) : nullptr;
          L.SetBoolean(cls && cls->ClassPtr && obj->InheritsFrom(cls->ClassPtr));
        } else {
          L.SetBoolean(false);
        }
      } else if (R.VType() == varInteger) {
        L.SetBoolean(L.VType() == R.VInteger());
      }
      break;
    case eoIn:
      if (R.VType() == varObject) {
        TObject* obj = VariantToObject(R);
        P->RuntimeErrorFmt(u"No enumerator found for class %s", {obj->ClassName()});
      }
      L.SetBoolean(VariantInSet(L, R));
      break;
    case eoNotIn:
      L.SetBoolean(!VariantInSet(L, R));
      break;
    case eoRange: {
      // The low bound in the high 32 bits, the high bound in the low 32 (each bound kept to its own half).
      if (IsUString(L) && IsUString(R) && L.StrView().size() == 1 && R.StrView().size() == 1) {
        L = Variant::FromRange(L.StrView()[0], R.StrView()[0]);
      } else {
        const auto low = static_cast<Integer>(static_cast<uint32_t>(static_cast<uint64_t>(L.AsInt64())));
        L = Variant::FromRange(low, R.AsInteger());
      }
      break;
    }
    default:
      break;
  }
}

// ---- Calls -------------------------------------------------------------------------------------------------------

void TScriptExpression::CallFunction(TScriptFunc* F, Integer N) {
  HT_ASSERT(F != nullptr, "script/script_evaluator");
  const Integer top = RunStackCount - 1;
  const Integer resultSlot = N > 0 ? RunStackCount - N : RunStackCount;
  Variant res;
  F->Run(fParser, nullptr, RunStack, top, N, res);
  RunStackCount = resultSlot + 1;
  if (!res.IsEmpty() || F->ResultType != 0)
    TempSlot(resultSlot)->FValue = std::move(res);
  else if (N == 0)
    TempSlot(resultSlot)->FValue.Clear();
}

void TScriptExpression::CallThroughVariable(TExItem& Item) {
  const String& name = Item.Call->MethodName;
  const Variant v = GetVar(name);
  if (v.VType() == varObject) {
    CallFunction(As<TScriptFunc>(VariantToObject(v)), Item.ParamCount);
    return;
  }
  if (!fParser->FindScriptClass(name)) fParser->RuntimeErrorFmt(u"Function %s not found", {name});
  // A class name used as a call is a cast: the result is the object of the last argument.
  const Integer N = Item.ParamCount;
  const Integer top = RunStackCount - 1;
  const Integer resultSlot = N > 0 ? RunStackCount - N : RunStackCount;
  TObject* obj = N > 0 ? RunStack[static_cast<size_t>(top)]->GetAsObject() : nullptr;
  RunStackCount = resultSlot + 1;
  TempSlot(resultSlot)->FValue = ObjectToVariant(obj);
}

void TScriptExpression::GetMember(TExItem& Item) {
  const String& name = Item.Call->MethodName;
  const Integer N = Item.ParamCount;
  const Integer T = RunStackCount - 1;
  if (Item.Call->ScriptClass)
    fParser->RuntimeErrorFmt(u"Method %s not found in class %s", {name, Item.Call->ScriptClass->Declaration});
  HT_ASSERT(T >= N, "script/script_evaluator");
  const Integer objSlot = T - N;
  TExVariable* operand = RunStack[static_cast<size_t>(objSlot)];
  operand->RunGetHook();
  const Variant& value = operand->FValue;
  if (value.IsArray()) {
    // Whatever the name, the member of an array reads an element.
    const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
    Variant element = value.ArrayGet(index);
    if (element.VType() == varOleStr) element = Variant(element.AsString());
    RunStackCount = objSlot + 1;
    MakeTemp(objSlot)->FValue = std::move(element);
    return;
  }
  if (IsWideString(value) && name == u"[") {
    const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
    const StringView s = value.StrView();
    if (index < 1 || static_cast<size_t>(index) > s.size()) fParser->RuntimeError(u"Range check error");
    const Char c = s[static_cast<size_t>(index - 1)];
    RunStackCount = objSlot + 1;
    MakeTemp(objSlot)->FValue.SetString(StringView(&c, 1));
    return;
  }
  if ((value.IsNull() || (value.VType() == varInteger && value.VInteger() == 0)) && SameText(name, u"free")) {
    RunStackCount = objSlot + 1;
    return;
  }
  if (value.VType() != varObject) fParser->RuntimeErrorFmt(u"Object instance expected. Method: %s", {name});
  TObject* obj = VariantToObject(value);
  TExCall& call = *Item.Call;
  if (call.LastClass && call.LastClass != obj->ClassType()) {
    call.GenericHandlerClass = nullptr;
    call.Func = nullptr;
  }
  call.LastClass = obj->ClassType();
  // The arguments stay in their slots for the handler; the result takes the object's slot.
  RunStackCount = objSlot + 1;
  if (!call.GenericHandlerClass) call.GenericHandlerClass = fParser->FindGenericHandlerClass(obj->ClassType());
  if (call.GenericHandlerClass && call.GenericHandlerClass->fGenericHandler) {
    Variant res;
    if (call.GenericHandlerClass->fGenericHandler(fParser, obj, name, RunStack, T, N, false, res)) {
      MakeTemp(objSlot)->FValue = std::move(res);
      return;
    }
  }
  fParser->RuntimeErrorFmt(u"Method %s not found in class %s", {name, obj->ClassName()});
}

void TScriptExpression::CalcStatement(TExItem& Item) {
  // The slot is taken first: the statement may run a routine that evaluates this expression again above it.
  const Integer slot = RunStackCount++;
  TExVariable* t = TempSlot(slot);
  t->FValue.Clear();
  Item.Statement->Calc(*t);
  RunStack[static_cast<size_t>(slot)] = t;
}

// ---- Assignment --------------------------------------------------------------------------------------------------

namespace {
void Combine(Variant& Current, const Variant& V, TExOperation Op) {
  switch (Op) {
    case eoPlus:
      VarAddInPlace(Current, V);
      break;
    case eoMinus:
      VarSubInPlace(Current, V);
      break;
    case eoMul:
      VarMulInPlace(Current, V);
      break;
    case eoDiv:
      VarDivInPlace(Current, V);
      break;
    default:
      Current = V;
      break;
  }
}
}  // namespace

void TScriptExpression::Assign() {
  TExItem& target = FItems.back();
  if (target.ItemType == xtVar) {
    TExVariable* v = target.Variable;
    if (fAssignOperation == eoNone) {
      v->SetValue(AssignVar);
    } else {
      Variant current = v->Value();
      Combine(current, AssignVar, fAssignOperation);
      v->SetValue(current);
    }
    return;
  }
  if (target.ItemType == xtFunction && target.FuncType != ftFunction) {
    const String& name = target.Call->MethodName;
    const Integer N = target.ParamCount;
    const Integer T = RunStackCount - 1;
    const Integer targetSlot = T - N;
    if (targetSlot < 0) fParser->RuntimeError(u"Variable or property expected");
    TExVariable* tv = RunStack[static_cast<size_t>(targetSlot)];
    tv->RunGetHook();
    Variant& value = tv->FValue;
    if (value.IsArray()) {
      if (N == 0) fParser->RuntimeError(u"Array index expected");
      const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
      if (fAssignOperation == eoNone) {
        value.ArrayPut(index, AssignVar);
      } else {
        Variant current = value.ArrayGet(index);
        Combine(current, AssignVar, fAssignOperation);
        value.ArrayPut(index, current);
      }
      RunStackCount = targetSlot;
      return;
    }
    if (value.VType() == varUString) {
      if (N == 0) fParser->RuntimeError(u"String index expected");
      const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
      if (index < 1 || static_cast<size_t>(index) > value.StrView().size()) fParser->RuntimeError(u"Range check error");
      Variant v = AssignVar;
      if (fAssignOperation != eoNone) {
        Variant current(StringView(&value.StrView()[static_cast<size_t>(index - 1)], 1));
        Combine(current, AssignVar, fAssignOperation);
        v = current;
      }
      Char c;
      if (v.VType() == varWord) {
        c = static_cast<Char>(v.VBits());
      } else {
        const String s = v.AsString();
        c = s.empty() ? Char(0) : s[0];
      }
      value.MutableStr()[static_cast<size_t>(index - 1)] = c;
      RunStackCount = targetSlot;
      return;
    }
    TObject* obj = tv->GetAsObject();
    TExCall& call = *target.Call;
    if (call.LastClass && call.LastClass != obj->ClassType()) call.GenericHandlerClass = nullptr;
    call.LastClass = obj->ClassType();
    if (!call.GenericHandlerClass) call.GenericHandlerClass = fParser->FindGenericHandlerClass(obj->ClassType());
    if (call.GenericHandlerClass && call.GenericHandlerClass->fGenericHandler) {
      Variant v = AssignVar;
      if (call.GenericHandlerClass->fGenericHandler(fParser, obj, name, RunStack, T, N, true, v)) {
        RunStackCount = targetSlot;
        return;
      }
    }
    fParser->RuntimeErrorFmt(u"Property '%s' not found or is read-only", {name});
  }
  fParser->RuntimeError(u"Variable or property expected");
}

// ---- Compile and Calc --------------------------------------------------------------------------------------------

void TScriptExpression::Compile() {
  THtScriptParser* P = Parser();
  for (TExItem& it : FItems) {
    if (it.ItemType != xtFunction) continue;
    if (it.FuncType == ftFunction && !it.Call->Func) it.Call->Func = P->LookupFunction(it.Call->MethodName);
  }
  fCompiled = true;
}

Variant TScriptExpression::Calc() {
  if (!fCompiled) Compile();
  THtScriptParser* P = Parser();
  if (fMalformed) {
    P->CurrentExpression = this;
    P->RuntimeError(u"Error in expression");
  }
  EnsureRunStack(RunStackCount + fMaxDepth);
  P->CurrentExpression = this;
  P->DebugStep();
  if (P->fHalt) return Variant();
  P->Step();
  const Integer Base = RunStackCount;
  P->fDebugLastExecutedPos = ScriptPos;
  Variant result;
  const auto clearSlots = [this, Base] {
    const Integer end = std::min<Integer>(static_cast<Integer>(RunStack.size()), Base + fMaxDepth + 1);
    for (Integer i = Base; i < end; ++i) RunStack[static_cast<size_t>(i)] = nullptr;
    RunStackCount = Base;
  };
  try {
    const size_t n = fIsAssign && !FItems.empty() ? FItems.size() - 1 : FItems.size();
    for (size_t i = 0; i < n; ++i) {
      TExItem& it = FItems[i];
      P->CurrentExpression = this;
      switch (it.ItemType) {
        case xtOperation:
          switch (it.Operation) {
            case eoPlus:
              OpAdd(eoPlus);
              break;
            case eoMinus:
              OpSubtract(eoMinus);
              break;
            case eoMul:
              OpMultiply(eoMul);
              break;
            case eoDiv:
              OpDivide(eoDiv);
              break;
            default:
              DoOperation(it.Operation);
              break;
          }
          break;
        case xtString:
          if (it.StringValue)
            TempSlot(RunStackCount++)->FValue.SetString(*it.StringValue);
          else
            TempSlot(RunStackCount++)->FValue.SetNull();
          break;
        case xtInteger:
          TempSlot(RunStackCount++)->FValue.SetInteger(it.IntValue);
          break;
        case xtInt64: {
          const Int64 v = it.Int64Value;
          Variant& slot = TempSlot(RunStackCount++)->FValue;
          if (v >= 0 && v <= 2147483647)
            slot.SetInteger(static_cast<Integer>(v));
          else if (v >= 2147483648LL && v <= 4294967295LL)
            slot = Variant::FromLongWord(static_cast<Cardinal>(v));
          else
            slot.SetInt64(v);
          break;
        }
        case xtFloat:
          TempSlot(RunStackCount++)->FValue.SetDouble(it.FloatValue);
          break;
        case xtBoolean:
          TempSlot(RunStackCount++)->FValue.SetBoolean(it.BoolValue);
          break;
        case xtVar:
          RunStack[static_cast<size_t>(RunStackCount++)] = it.Variable;
          break;
        case xtClass:
          TempSlot(RunStackCount++)->FValue = ObjectToVariant(it.ScriptClass);
          break;
        case xtFunction:
          if (it.FuncType != ftFunction)
            GetMember(it);
          else if (it.Call->Func)
            CallFunction(it.Call->Func, it.ParamCount);
          else
            CallThroughVariable(it);
          break;
        case xtProcRef:
          TempSlot(RunStackCount++)->SetAsObject(it.SF);
          break;
        case xtStatement:
          CalcStatement(it);
          break;
        default:
          break;
      }
    }
    if (fIsAssign) {
      Assign();
    } else {
      if (RunStackCount != Base + 1) P->RuntimeError(u"Error in expression");
      if (TExVariable* v = RunStack[static_cast<size_t>(Base)]) {
        v->RunGetHook();
        if (!v->fIsTemp && v->FValue.IsEmpty()) P->RuntimeErrorFmt(u"Variable %s is not initialized", {v->Name});
        result = v->FValue;
      }
    }
  } catch (...) {
    clearSlots();
    if (P->ExceptionLine == 0) P->ExceptionLine = Line;
    throw;
  }
  clearSlots();
  return result;
}

}  // namespace ht
