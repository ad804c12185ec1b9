// The expression evaluator: runs the postfix items over a stack of variable references.
#include "base/text_routines.h"
#include "platform/rtl/object.h"
#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_library.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {

namespace {

// Evaluates script expressions stored as postfix items. Compile resolves the called routines and
// picks the way an expression runs: a shape for a lone operand or one operation on plain operands,
// a node tree for larger expressions that allow it, and otherwise the stack machine in
// CalcGeneral. The ways share the Apply functions, which overwrite the left value with the result,
// so a rule changed there changes for all of them. The stack machine pushes references to
// variables and copies a value into a temporary when an operation needs to change it. Nested
// evaluations share RunStack and RunStackCount, so each starts above the slots in use and puts the
// count back when it ends or throws. StartCalc must come before the evaluation proper, and an
// assignment takes its value from AssignVar and its target from the last item.
bool IsUString(const Variant& v) { return v.VType() == varUString; }

// A variable read through a hook: a global of an engine (locals and temporaries never get one).
inline bool MayHook(const TExVariable* v) { return v && !v->fIsTemp && v->fOnGetVar; }
// Multiplication, division and the "[" read accept both kinds of text, while subtraction and unary
// minus turn only varUString into a number and leave varOleStr to the variant helpers.
bool IsWideString(const Variant& v) { return v.VType() == varUString || v.VType() == varOleStr; }

// The numbers "+" reads a string as when the other side is one: codes 2 to 7 and 17 to 21.
bool IsAddNumber(Word t) { return (t >= varSmallint && t <= varDate) || (t >= varByte && t <= varUInt64); }

// An Int64 result back in the narrowest of Integer, LongWord, Int64 (4294967295 stays Int64).
void NarrowInt64(Variant& v) {
  if (v.VType() != varInt64) return;
  const Int64 x = v.VInt64();
  // For example 5 becomes an Integer, 3000000000 a LongWord, and -3000000000 fits neither range
  // and stays Int64.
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
  // The Integer is widened with its sign, so -1 becomes 64 set bits, and an Integer 0 equals an
  // object value whose payload bits are all 0.
  if (v.VType() == varInteger) return static_cast<UInt64>(static_cast<Int64>(v.VInteger()));
  return v.VBits();
}

}  // namespace

// Tries the elements in order and stops at the first match, so an empty array answers false. An
// element that is itself an array is taken as a range, any other is compared for equality; an S
// that is no array is a cast error.
bool VariantInSet(const Variant& V, const Variant& S) {
  if (!S.IsArray()) RaiseVariantCastError(S.VType(), varArray | varVariant);
  // A text of exactly one character is tested against ranges by its character code: "b" is 98 and
  // lies inside [97, 122]. Longer texts and other types are compared as values instead.
  const bool oneChar = IsUString(V) && V.StrView().size() == 1;
  for (Integer i = 0; i < S.ArrayCount(); ++i) {
    const Variant& e = S.ArrayGet(i);
    // A nested array with fewer than two entries matches nothing, and entries after the second are
    // not looked at.
    if (e.IsArray()) {
      // A range, [low, high].
      if (e.ArrayCount() < 2) continue;
      if (oneChar) {
        const Int64 c = V.StrView()[0];
        if (e.ArrayGet(0).AsInt64() <= c && c <= e.ArrayGet(1).AsInt64()) return true;
        continue;
      }
      // Both bounds belong to the range. A comparison that answers neither less, equal nor greater
      // leaves the value outside it.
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
  // Keeps at least 64 slots free above Need, so a few pushes beyond the estimate stay inside the
  // vector. Starting from 0 slots, a Need of 10 asks for 74 and grows in steps of 64 to 128.
  if (static_cast<Integer>(RunStack.size()) >= Need + 64) [[likely]]
    return;
  size_t size = RunStack.size();
  while (static_cast<Integer>(size) < Need + 64) size += 64;
  // Both vectors get the same length because TempSlot uses one index for the two. The temporaries
  // are separate heap objects, so pointers to them in RunStack survive the move of TempStack's
  // storage.
  RunStack.resize(size, nullptr);
  TempStack.resize(size);
}

// Each stack position has one temporary of its own, made at first use and reused afterwards. It
// still holds the value of its last use, so the caller has to set or clear it. The index must lie
// within what EnsureRunStack has provided.
TExVariable* TScriptExpression::TempSlot(Integer Index) {
  auto& t = TempStack[static_cast<size_t>(Index)];
  if (!t) {
    t = std::make_unique<TExVariable>();
    t->fIsTemp = true;
  }
  RunStack[static_cast<size_t>(Index)] = t.get();
  return t.get();
}

// Makes the value in a slot writable. A temporary is returned as it is; a script variable is
// replaced in the slot by a temporary with a copy of its value, so that an operation does not
// change the variable itself. No read hook runs here, so ReadHook has to come first if the copy is
// to hold what the hook supplies.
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

// A slot may hold no variable at all, in which case there is no hook to run.
void TScriptExpression::ReadHook(Integer Slot) {
  if (TExVariable* v = RunStack[static_cast<size_t>(Slot)]) v->RunGetHook();
}

// ---- Operations --------------------------------------------------------------------------------------------------

TScriptExpression::TOperands TScriptExpression::BinaryOperands(bool LeftHookFirst) {
  // The right operand is on top of the stack with the left one directly below. The caller chooses
  // which hook runs first, because hooks can have effects of their own and their order can be
  // noticed.
  const Integer r = RunStackCount - 1, l = r - 1;
  ReadHook(LeftHookFirst ? l : r);
  ReadHook(LeftHookFirst ? r : l);
  // The left operand becomes a private copy while the right one stays a reference. In x - x the
  // result can therefore replace L while R still reads the unchanged variable.
  Variant& L = MakeTemp(l)->FValue;
  // Popping lowers the count and leaves the right slot's entry in place, so the returned R stays
  // usable as long as nothing is pushed over it before the operation has finished.
  --RunStackCount;
  return {L, RunStack[static_cast<size_t>(r)]->FValue};
}

namespace {
// The operand a text is read as a number for: V itself, or Holder set to the number of V's text.
const Variant& TextAsNumber(const Variant& V, Variant& Holder, bool OleToo) {
  // The result refers either to V or to Holder, so the caller keeps Holder alive as long as it
  // uses the operand. R itself is left unchanged, which matters because it may be a script
  // variable.
  if (!(IsUString(V) || (OleToo && V.VType() == varOleStr))) return V;
  Holder.SetDouble(StrAsFloat(V));
  return Holder;
}
}  // namespace

// The operations on a left value L (a copy the result replaces) and a right value R. The stack machine and the
// direct evaluation of simple expressions share them, so both give the same results.

void ApplyAdd(Variant& L, const Variant& R) {
  // The types are noted before L is overwritten. After the two fast cases the left type mostly
  // decides the path, which makes the sum depend on the order of the operands.
  const Word lt = L.VType(), rt = R.VType();
  // Two Integers stay Integer even on overflow: 2147483647 + 1 gives -2147483648.
  if (lt == varInteger && rt == varInteger) {
    // Wraps at 32 bits, computed on unsigned values.
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(L.VInteger()) + static_cast<uint32_t>(R.VInteger())));
    return;
  }
  if (lt == varDouble && rt == varDouble) {
    L.SetDouble(L.VDouble() + R.VDouble());
    return;
  }
  // Has to be known before the branches below, since they can replace L's Date type with another
  // one.
  const bool wasDate = lt == varDate || rt == varDate;
  if (lt == varInteger) {
    VarAddInPlace(L, R);
  } else if (lt == varDouble) {
    // The sum is formed the other way round, starting from a copy of R, and then stored as a
    // Double whatever type came out. When R is a Date, the last step of the function turns that
    // Double back into a Date.
    Variant sum = R;
    VarAddInPlace(sum, L);
    L.SetDouble(sum.AsDouble());
  } else if (lt == varLongWord) {
    if (rt == varInteger || rt == varWord || rt == varLongWord) {
      // The bits of L are read as unsigned and added in 64 bits. LongWord 5 plus Integer -7 gives
      // -2, which becomes an Int64, and 4294967295 plus 1 gives 4294967296, an Int64 too; sums
      // from 0 to 4294967295 stay LongWord.
      const Int64 sum = static_cast<Int64>(static_cast<Cardinal>(L.VBits())) + R.AsInt64();
      if (sum >= 0 && sum <= 4294967295LL)
        L = Variant::FromLongWord(static_cast<Cardinal>(sum));
      else
        L.SetInt64(sum);
    } else {
      // For the remaining right types the helper adds first. A whole-number result is then sorted
      // into LongWord or Int64 by the same limits, and a result that is not ordinal, such as a
      // floating point one, is kept.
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
    // A text on the left of a number is read as a number, so "2" + 3 adds 2.0 and 3 and does not
    // join the texts.
    L.SetDouble(StrAsFloat(L));
    VarAddInPlace(L, R);
  } else if (lt == varUString && rt == varUString) {
    // L is already a copy, so the text can be appended to it directly without building a third
    // string.
    L.AppendString(R.StrView());
  } else {
    VarAddInPlace(L, R);
    NarrowInt64(L);
  }
  if (wasDate) KeepDate(L);
}

// Texts are turned into Doubles before the types are compared: "7" - "2" becomes 7.0 - 2.0 and
// gives the Double 5.0. A varOleStr on either side is not converted here and reaches VarSubInPlace
// as it is.
void ApplySubtract(Variant& L, const Variant& R0) {
  if (L.VType() == varInteger && R0.VType() == varInteger) {
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(L.VInteger()) - static_cast<uint32_t>(R0.VInteger())));
    return;
  }
  // Taken before L can change its type, as the Date rule at the end depends on the types the
  // operands came with.
  const bool wasDate = L.VType() == varDate || R0.VType() == varDate;
  // A string on either side is read as a number first.
  if (IsUString(L)) L.SetDouble(StrAsFloat(L));
  Variant holder;
  const Variant& R = TextAsNumber(R0, holder, false);
  if (L.VType() == varInteger && R.VType() == varInteger) {
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(L.VInteger()) - static_cast<uint32_t>(R.VInteger())));
  } else if (L.VType() == varDouble && R.VType() == varDouble) {
    L.SetDouble(L.VDouble() - R.VDouble());
  } else if (L.VType() == varDouble) {
    // A Double on the left keeps the result a Double, whatever type the helper answered.
    VarSubInPlace(L, R);
    L.SetDouble(L.AsDouble());
  } else {
    VarSubInPlace(L, R);
  }
  // One Date operand is enough, so the difference of two Dates ends as a Date as well.
  if (wasDate) KeepDate(L);
}

void ApplyMultiply(Variant& L, const Variant& R0) {
  // Both kinds of text count as numbers here. "3" * "4" is done as a product of two Doubles, while
  // "3" * 4 pairs a Double with an Integer and goes to VarMulInPlace.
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

// Two Integers get no fast case of their own: the pair goes to VarDivInPlace like other mixed
// types. Texts are read as numbers first, so "6" / "4" takes the Double path and gives 1.5.
void ApplyDivide(Variant& L, const Variant& R0) {
  if (IsWideString(L)) L.SetDouble(StrAsFloat(L));
  Variant holder;
  const Variant& R = TextAsNumber(R0, holder, true);
  if (L.VType() == varDouble && R.VType() == varDouble) {
    // Floating point division would otherwise answer infinity or NaN without an error. The test
    // also catches negative zero; a zero in operands that are not both Double is left to
    // VarDivInPlace.
    if (R.VDouble() == 0) throw EZeroDivide("Floating point division by zero");
    L.SetDouble(L.VDouble() / R.VDouble());
  } else {
    VarDivInPlace(L, R);
  }
}

// V is both operand and result, so callers hand in a copy and not a variable's own value.
void ApplyUnary(TExOperation Op, Variant& V) {
  switch (Op) {
    case eoNot:
      VarNotInPlace(V);
      break;
    case eoUnarMinus:
      // A text gives a negative Double. An Integer is negated on unsigned values, so -2147483648,
      // which has no positive counterpart in 32 bits, stays as it is without signed overflow.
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
}

// L enters as the left operand and leaves as the result. R must be a different Variant, because
// some branches overwrite L before they read R. The parser is needed just for "in" on an object.
void ApplyBinary(THtScriptParser* P, TExOperation Op, Variant& L, const Variant& R) {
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
    case eoPlus:
      ApplyAdd(L, R);
      break;
    case eoMinus:
      ApplySubtract(L, R);
      break;
    case eoMul:
      ApplyMultiply(L, R);
      break;
    case eoDiv:
      ApplyDivide(L, R);
      break;
    case eoDivInt:
      // Integer division, modulo, shifts, "and" and "xor" have no text step of their own; the
      // variant helpers decide which operand types they take.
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
    // A Boolean on the left makes the result Boolean, and R is converted only when L is False, so
    // a True on the left also hides a right value that could not be converted. Any other left type
    // goes to VarOrInPlace.
    case eoOr:
      // Both sides were evaluated already: there is no short circuit.
      if (L.VType() == varBoolean)
        L.SetBoolean(L.VBoolean() || R.AsBoolean());
      else
        VarOrInPlace(L, R);
      break;
    case eoEq:
    case eoNotEQ: {
      // An object on either side is compared by its reference, which lets it be tested against a
      // number as well. Without objects, a Null against a value that is not Null is different at
      // once, and what remains is left to VarSameValue.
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
      // Values that stand in no order to each other give False for all four operators, so "a >= b"
      // cannot be replaced by the negation of "a < b".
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
      // The right side chooses the test. An object is expected to be a script class, and L must be
      // an object descending from its ClassPtr; an Integer is taken as a variant type code and
      // compared with the type code of L.
      if (R.VType() == varObject) {
        if (L.VType() == varObject) {
          TObject* obj = VariantToObject(L);
          TObject* ro = VariantToObject(R);
          // The type is tested before the static cast. An object on the right that is no script
          // class, or a script class without a ClassPtr, answers False.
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
      // An object on the right is searched through the parser, which walks it as an enumerable;
      // other right values go to VariantInSet and have to be arrays there.
      if (R.VType() == varObject) {
        L.SetBoolean(P->EnumerableContains(VariantToObject(R), L));
        break;
      }
      L.SetBoolean(VariantInSet(L, R));
      break;
    case eoNotIn:
      L.SetBoolean(!VariantInSet(L, R));
      break;
    case eoRange: {
      // The low bound in the high 32 bits, the high bound in the low 32 (each bound kept to its own half).
      if (IsUString(L) && IsUString(R) && L.StrView().size() == 1 && R.StrView().size() == 1) {
        // Two one-character texts form a range of their character codes: "a" and "z" put 97 in the
        // high half and 122 in the low half.
        L = Variant::FromRange(L.StrView()[0], R.StrView()[0]);
      } else {
        // The low bound is cut to its lowest 32 bits, so 4294967297 becomes 1.
        const auto low = static_cast<Integer>(static_cast<uint32_t>(static_cast<uint64_t>(L.AsInt64())));
        L = Variant::FromRange(low, R.AsInteger());
      }
      break;
    }
    default:
      break;
  }
}

// "+" is the one operation that runs the left operand's read hook first. L is the temporary in the
// slot that becomes the new top, so writing the result into L is all it takes to push it.
void TScriptExpression::OpAdd(TExOperation) {
  auto [L, R] = BinaryOperands(true);
  ApplyAdd(L, R);
}

// Runs the right operand's read hook before the left one, as the remaining binary operations do.
// The direct ways repeat this order, so a change here has to be made in ReadHooks and CalcShape
// too.
void TScriptExpression::OpSubtract(TExOperation) {
  auto [L, R] = BinaryOperands(false);
  ApplySubtract(L, R);
}

void TScriptExpression::OpMultiply(TExOperation) {
  auto [L, R] = BinaryOperands(false);
  ApplyMultiply(L, R);
}

void TScriptExpression::OpDivide(TExOperation) {
  auto [L, R] = BinaryOperands(false);
  ApplyDivide(L, R);
}

void TScriptExpression::DoOperation(TExOperation Op) {
  // Operations from eoNot upwards take one operand and the ones before it take two; ComputeShape,
  // BuildNodes and ComputeAssignChain rely on the same split of the enumeration.
  if (Op >= eoNot) {
    const Integer s = RunStackCount - 1;
    // The hook runs before MakeTemp copies the value, so that the copy holds what the hook
    // supplied.
    ReadHook(s);
    ApplyUnary(Op, MakeTemp(s)->FValue);
    return;
  }
  auto [L, R] = BinaryOperands(false);
  ApplyBinary(fParser, Op, L, R);
}

// ---- Calls -------------------------------------------------------------------------------------------------------

void TScriptExpression::CallFunction(TScriptFunc* F, Integer N) {
  HT_ASSERT(F != nullptr, "script/script_evaluator");
  const Integer top = RunStackCount - 1;
  // The result takes the slot of the first argument, or a new slot when there are none. With 5
  // slots in use and 2 arguments it goes to slot 3, and the count becomes 4.
  const Integer resultSlot = N > 0 ? RunStackCount - N : RunStackCount;
  Variant res;
  // The count is lowered after the call, so expressions that the routine evaluates start above the
  // arguments and do not overwrite them.
  F->Run(fParser, nullptr, RunStack, top, N, res);
  RunStackCount = resultSlot + 1;
  // A routine without a result type that returns nothing leaves its first argument as the value of
  // the call. With no arguments the slot was not pushed by this expression and may hold an old
  // entry, so it is cleared.
  if (!res.IsEmpty() || F->ResultType != 0)
    TempSlot(resultSlot)->FValue = std::move(res);
  else if (N == 0)
    TempSlot(resultSlot)->FValue.Clear();
}

// Handles a call whose name Compile could not resolve to a routine. A variable holding a routine
// object is tried first and therefore wins over a class of the same name; a name that is neither
// raises an error.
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
  // With several arguments only the topmost is cast and the others are dropped; with none the
  // result is nil.
  const Integer top = RunStackCount - 1;
  const Integer resultSlot = N > 0 ? RunStackCount - N : RunStackCount;
  TScriptClass* cls = fParser->FindScriptClass(name);
  // A number that is no live handle, or a handle whose object died, casts to nil.
  TObject* obj = N > 0 ? VariantToObjectOrNil(RunStack[static_cast<size_t>(top)]->Value()) : nullptr;
  // A cast is checked: an object of another class never passes for this one.
  if (obj && cls->ClassPtr && !obj->InheritsFrom(cls->ClassPtr))
    fParser->RuntimeErrorFmt(u"Cannot cast %s to %s", {obj->ClassName(), cls->Declaration});
  RunStackCount = resultSlot + 1;
  TempSlot(resultSlot)->FValue = ObjectToVariant(obj);
}

// Reads a member or calls a method. The object lies below its N arguments and the result replaces
// it, so the stack shrinks by N. The kind of value is tested in order: array, text element, nil
// with "free", helpers of plain values, and last the members of an object.
void TScriptExpression::GetMember(TExItem& Item) {
  const String& name = Item.Call->MethodName;
  const Integer N = Item.ParamCount;
  const Integer T = RunStackCount - 1;
  if (Item.Call->ScriptClass) {
    CallClassMember(Item);
    return;
  }
  // Guarantees that there is a slot for the object below the arguments, so objSlot cannot be
  // negative.
  HT_ASSERT(T >= N, "script/script_evaluator");
  const Integer objSlot = T - N;
  TExVariable* operand = RunStack[static_cast<size_t>(objSlot)];
  operand->RunGetHook();
  const Variant& value = operand->FValue;
  if (value.IsArray()) {
    // Whatever the name, the member of an array reads an element.
    const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
    // Array indexes start at 0, so an array of 3 elements accepts 0 to 2.
    if (index < 0 || index >= value.ArrayCount()) fParser->RuntimeError(u"Array index out of range");
    // The element is copied out before the result slot is written. The array may live in the very
    // temporary that takes the result, and assigning from inside it would destroy the source.
    Variant element = value.ArrayGet(index);
    if (element.VType() == varOleStr) element = Variant(element.AsString());
    RunStackCount = objSlot + 1;
    TExVariable* temp = MakeTemp(objSlot);
    temp->FValue = std::move(element);
    // Set while an assignment to a nested element runs; the index and the temporary are noted so
    // that Assign can later reach the original element and not this copy.
    if (fAssignPath) NoteAssignPath(Item, operand, index, temp);
    return;
  }
  if (IsWideString(value) && name == u"[") {
    // Text positions start at 1: in "abc" index 2 reads s[1], which is "b". The character is kept
    // in a local before the slot is reused, since s may look into the text being replaced.
    const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
    const StringView s = value.StrView();
    if (index < 1 || static_cast<size_t>(index) > s.size()) fParser->RuntimeError(u"String index out of range");
    const Char c = s[static_cast<size_t>(index - 1)];
    RunStackCount = objSlot + 1;
    MakeTemp(objSlot)->FValue.SetString(StringView(&c, 1));
    return;
  }
  // Freeing nil does nothing, also through a copy of an object that was freed already.
  if ((value.IsNull() || (value.VType() == varInteger && value.VInteger() == 0) ||
       (value.VType() == varObject && !value.VObject())) &&
      SameText(name, u"free")) {
    // The arguments are dropped and the nil itself stays on the stack as the value of the call.
    RunStackCount = objSlot + 1;
    return;
  }
  if (value.VType() != varObject) {
    // Strings and numbers have helper methods and properties.
    Variant res;
    // Empty and Null have no helpers. They end in the error below, like a name that
    // CallValueHelper does not know.
    if (!value.IsEmptyOrNull() && CallValueHelper(fParser, operand, value, name, RunStack, T, N, res)) {
      RunStackCount = objSlot + 1;
      MakeTemp(objSlot)->FValue = std::move(res);
      return;
    }
    fParser->RuntimeErrorFmt(u"Object instance expected. Method: %s", {name});
  }
  TObject* obj = VariantToObject(value);
  TExCall& call = *Item.Call;
  // The item remembers what it looked up for the class it met last. An object of another class
  // must drop those entries, or a loop over mixed objects would use the handler or member of the
  // previous class.
  if (call.LastClass && call.LastClass != obj->ClassType()) {
    call.GenericHandlerClass = nullptr;
    call.Func = nullptr;
    call.NativeKind = 0;
    call.NativeMember = nullptr;
  }
  call.LastClass = obj->ClassType();
  // The arguments stay in their slots for the handler; the result takes the object's slot.
  RunStackCount = objSlot + 1;
  // A class that was found is kept in the item; when none was found the search is repeated at the
  // next evaluation.
  if (!call.GenericHandlerClass) call.GenericHandlerClass = fParser->FindGenericHandlerClass(obj->ClassType());
  if (call.GenericHandlerClass && call.GenericHandlerClass->fGenericHandler) {
    Variant res;
    // The false marks a read; Assign passes true for a write. A handler that answers false has not
    // dealt with the name, and the native members are tried next.
    if (call.GenericHandlerClass->fGenericHandler(fParser, obj, name, RunStack, T, N, false, res)) {
      MakeTemp(objSlot)->FValue = std::move(res);
      return;
    }
  }
  GetNativeMember(Item, obj, operand);
}

void TScriptExpression::CalcStatement(TExItem& Item) {
  // The slot is taken first: the statement may run a routine that evaluates this expression again above it.
  const Integer slot = RunStackCount++;
  TExVariable* t = TempSlot(slot);
  // The temporary may still hold the value of an earlier use, so a statement that stores nothing
  // must find it Empty.
  t->FValue.Clear();
  Item.Statement->Calc(*t);
  RunStack[static_cast<size_t>(slot)] = t;
}

// ---- Assignment --------------------------------------------------------------------------------------------------

void CombineAssign(Variant& Current, const Variant& V, TExOperation Op) {
  // Works out the new value of a compound assignment in Current; for a plain assignment or another
  // operator V simply replaces it. The variant helpers are called directly, so the text, Date and
  // Integer wrapping rules of the Apply functions are not applied here.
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

// Stores AssignVar in the target named by the last item. CalcGeneral does not evaluate that item
// but has already pushed its object and indexes, so for a[i] the array is in targetSlot and the
// index on top. An assignment leaves no value, so a member store lowers the count to targetSlot.
void TScriptExpression::Assign() {
  TExItem& target = FItems.back();
  if (target.ItemType == xtVar) {
    TExVariable* v = target.Variable;
    if (fAssignOperation == eoNone) {
      v->SetValue(AssignVar);
    } else {
      // The old value is changed in a copy, so that SetValue receives the finished result in one
      // step.
      Variant current = v->Value();
      CombineAssign(current, AssignVar, fAssignOperation);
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
    // In a[i][j] the slot holds a temporary with a copy of a[i], and writing there would not reach
    // a. AssignPathElement finds the original element if it can; with nullptr the store goes to
    // the value in the slot, which for a[i] is the variable itself.
    Variant* inPlace = AssignPathElement(tv);
    Variant& value = inPlace ? *inPlace : tv->FValue;
    if (value.IsArray()) {
      if (N == 0) fParser->RuntimeError(u"Array index expected");
      // The target takes one index at a time; further dimensions are written as further brackets,
      // which arrive as element reads before it.
      if (N > 1) fParser->RuntimeError(u"Multidimension arrays are not supported");
      const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
      if (index < 0 || index >= value.ArrayCount()) fParser->RuntimeError(u"Array index out of range");
      if (fAssignOperation == eoNone) {
        value.ArrayPut(index, AssignVar);
      } else {
        Variant current = value.ArrayGet(index);
        CombineAssign(current, AssignVar, fAssignOperation);
        value.ArrayPut(index, current);
      }
      RunStackCount = targetSlot;
      return;
    }
    if (value.VType() == varUString) {
      if (N == 0) fParser->RuntimeError(u"String index expected");
      const Integer index = RunStack[static_cast<size_t>(T)]->FValue.AsInteger();
      if (index < 1 || static_cast<size_t>(index) > value.StrView().size())
        fParser->RuntimeError(u"String index out of range");
      Variant v = AssignVar;
      if (fAssignOperation != eoNone) {
        // The old character becomes a text of length 1 so that CombineAssign can work on it like
        // on any other value.
        Variant current(StringView(&value.StrView()[static_cast<size_t>(index - 1)], 1));
        CombineAssign(current, AssignVar, fAssignOperation);
        v = current;
      }
      Char c;
      // A Word is taken as a character code, so 65 stores "A". Any other value is turned into text
      // and gives its first character, or character 0 when the text is empty; the string keeps its
      // length in each case.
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
    // The item keeps its lookups between runs as in GetMember, so they have to go when the
    // object's class differs from the last one.
    if (call.LastClass && call.LastClass != obj->ClassType()) {
      call.GenericHandlerClass = nullptr;
      call.NativeKind = 0;
      call.NativeMember = nullptr;
    }
    call.LastClass = obj->ClassType();
    if (!call.GenericHandlerClass) call.GenericHandlerClass = fParser->FindGenericHandlerClass(obj->ClassType());
    if (call.GenericHandlerClass && call.GenericHandlerClass->fGenericHandler) {
      // The handler gets a copy, so whatever it does to the value leaves AssignVar intact for
      // SetNativeMember when the handler answers false.
      Variant v = AssignVar;
      if (call.GenericHandlerClass->fGenericHandler(fParser, obj, name, RunStack, T, N, true, v)) {
        RunStackCount = targetSlot;
        return;
      }
    }
    SetNativeMember(target, obj);
    RunStackCount = targetSlot;
    return;
  }
  fParser->RuntimeError(u"Variable or property expected");
}

// Finds out whether the target is an element of an element, and if so which items read the arrays
// on the way and from which variable. For a[i][j][k] the items are a, i, [, j, [, k, [ at 0 to 6;
// the chain becomes 2, 4 with a as root. In all other cases the chain stays empty and Assign works
// without a path.
void TScriptExpression::ComputeAssignChain() {
  fAssignChainKnown = true;
  fAssignChain.clear();
  fAssignRoot = nullptr;
  const auto isMember = [](const TExItem& it) {
    return it.ItemType == xtFunction && it.FuncType != ftFunction && !it.Call->ScriptClass;
  };
  // The name is not tested, because a member with one argument reads an element whenever its
  // object turns out to be an array.
  const auto isElementRead = [&](const TExItem& it) { return isMember(it) && it.ParamCount == 1; };
  if (FItems.empty() || !isElementRead(FItems.back())) return;
  // The evaluation's stack followed item by item, each entry the item that made the value; for each member item
  // the item that made its object.
  std::vector<Integer> made;
  std::vector<Integer> objectOf(FItems.size(), -1);
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TExItem& it = FItems[i];
    Integer takes = 0;
    if (it.ItemType == xtNone) continue;
    if (it.ItemType == xtOperation) takes = it.Operation >= eoNot ? 1 : 2;
    if (it.ItemType == xtFunction) takes = it.ParamCount + (isMember(it) ? 1 : 0);
    // Too few values for an item means the list cannot be followed, and the chain is left empty.
    if (static_cast<Integer>(made.size()) < takes) return;
    // The object lies below the arguments, so it is the deepest of the entries the item takes.
    if (isMember(it)) objectOf[i] = made[made.size() - static_cast<size_t>(takes)];
    made.resize(made.size() - static_cast<size_t>(takes));
    made.push_back(static_cast<Integer>(i));
  }
  std::vector<Integer> chain;
  Integer p = objectOf.back();
  // Walks back from the target's object through element reads until something else made the value.
  while (p >= 0 && isElementRead(FItems[static_cast<size_t>(p)])) {
    chain.push_back(p);
    p = objectOf[static_cast<size_t>(p)];
  }
  // An empty chain is the plain a[i], where the variable itself is on the stack and no path is
  // needed. A root that is not a variable, such as the result of a call, has no place to write
  // back to.
  if (chain.empty() || p < 0 || FItems[static_cast<size_t>(p)].ItemType != xtVar) return;
  // The walk went from the target towards the variable, so the order is turned round to match the
  // order in which the reads run.
  fAssignChain.assign(chain.rbegin(), chain.rend());
  fAssignRoot = FItems[static_cast<size_t>(p)].Variable;
}

void TScriptExpression::NoteAssignPath(const TExItem& Item, TExVariable* Operand, Integer Index, TExVariable* Temp) {
  TAssignPath& path = *fAssignPath;
  const size_t k = path.Indexes.size();
  // Only the next expected item of the chain is recorded. In a[b[i]][j] the read of b[i] comes by
  // here too and is passed over.
  if (k >= fAssignChain.size() || &Item != &FItems[static_cast<size_t>(fAssignChain[k])]) return;
  // Each read takes its array from the one before; the first from the variable itself.
  if (Operand != (k == 0 ? fAssignRoot : path.Last)) return;
  path.Indexes.push_back(Index);
  path.Last = Temp;
}

Variant* TScriptExpression::AssignPathElement(TExVariable* Target) {
  // The path counts only if every read of the chain was recorded and the target is the temporary
  // the last one produced; otherwise the caller uses the slot's own value.
  if (!fAssignPath || fAssignChain.empty() || fAssignPath->Indexes.size() != fAssignChain.size() ||
      Target != fAssignPath->Last)
    return nullptr;
  // The index expressions ran after the reads and may have changed the variable: the way is looked at first.
  const Variant* look = &fAssignRoot->FValue;
  for (Integer index : fAssignPath->Indexes) {
    if (!look->IsArray() || index < 0 || index >= look->ArrayCount()) return nullptr;
    look = &look->ArrayData()[index];
  }
  // Arrays and texts are the values Assign changes in place. Anything else, an object for
  // instance, is reached just as well through the copy in the slot.
  if (!look->IsArray() && look->VType() != varUString) return nullptr;
  // The copy lets go of the element first, so that changing it in place copies nothing.
  Target->FValue.Clear();
  // The writable walk begins once the whole way is known to hold, so a path that was refused above
  // has changed nothing.
  Variant* element = &fAssignRoot->FValue;
  for (Integer index : fAssignPath->Indexes) element = &element->MutableArrayData()[index];
  return element;
}

// ---- Compile and Calc --------------------------------------------------------------------------------------------

void TScriptExpression::Compile(THtTypeStackItem* ResultType) {
  // The order matters: routines are resolved first because BuildNodes needs Call->Func, and the
  // shape is known before fIntCompare and the tree are decided from it.
  THtScriptParser* P = Parser();
  for (TExItem& it : FItems) {
    if (it.ItemType != xtFunction) continue;
    // A name that is not found stays unresolved without an error and is looked up again by
    // CallThroughVariable when the call runs.
    if (it.FuncType == ftFunction && !it.Call->Func) it.Call->Func = P->LookupFunction(it.Call->MethodName);
  }
  if (P->TolerantMode && !FItems.empty()) CheckTypes(ResultType);
  ComputeShape();
  // Marks comparisons whose operands cannot have a read hook, so that CalcBoolean need not test
  // for hooks on each run. The operand types can still change and are checked every time.
  fIntCompare = fShape == shBinary && fShapeOp >= eoEq && fShapeOp <= eoLessEq && !MayHook(fOperand[0]) &&
                !MayHook(fOperand[1]);
  if (fShape == shGeneral) BuildTree();
  // These forms are worked out at first use and refer to the items, so a new compilation has to
  // discard them.
  fAssignChainKnown = false;
  fStoreFormKnown = false;
  fCompiled = true;
}

namespace {
// The value a constant item pushes.
bool ConstantOf(const TExItem& it, Variant& v) {
  // These cases must give the same values as the pushes in CalcGeneral, or a constant would differ
  // with the way an expression is run. A missing string is Null, and v stays untouched when the
  // item is no constant.
  switch (it.ItemType) {
    case xtString:
      if (it.StringValue)
        v = Variant(*it.StringValue);
      else
        v = Variant::Null();
      return true;
    case xtInteger:
      v = Variant(it.IntValue);
      return true;
    case xtInt64:
      // Picks the narrowest type for values that are not negative: 7 becomes an Integer and
      // 4294967295 a LongWord. A negative value stays Int64 however small it is.
      if (it.Int64Value >= 0 && it.Int64Value <= 2147483647)
        v = Variant(static_cast<Integer>(it.Int64Value));
      else if (it.Int64Value >= 2147483648LL && it.Int64Value <= 4294967295LL)
        v = Variant::FromLongWord(static_cast<Cardinal>(it.Int64Value));
      else
        v = Variant(it.Int64Value);
      return true;
    case xtFloat:
      v = Variant(it.FloatValue);
      return true;
    case xtBoolean:
      v = Variant(it.BoolValue);
      return true;
    default:
      return false;
  }
}
}  // namespace

void TScriptExpression::ComputeShape() {
  fShape = shGeneral;
  if (fMalformed) return;
  // An operand: a variable, or a constant.
  const auto operand = [this](const TExItem& it, Integer k) {
    // A null fOperand[k] tells the evaluation to take fConst[k] instead, so it is reset before
    // each test.
    fOperand[k] = nullptr;
    if (it.ItemType == xtVar) {
      fOperand[k] = it.Variable;
      return true;
    }
    return ConstantOf(it, fConst[k]);
  };
  // Postfix order makes the shapes easy to see: "i + 1" is the three items i, 1 and +, which gives
  // fOperand[0] = i, fConst[1] = 1 and the binary shape. An operand that is itself an operation or
  // a call makes the list longer and leaves it general.
  const size_t n = FItems.size();
  if (n == 1) {
    if (FItems[0].ItemType == xtVar) {
      fOperand[0] = FItems[0].Variable;
      fShape = shVar;
    } else if (ConstantOf(FItems[0], fConst[0])) {
      fShape = shConst;
    }
  } else if (n == 2 && FItems[1].ItemType == xtOperation && FItems[1].Operation >= eoNot && operand(FItems[0], 0)) {
    fShapeOp = FItems[1].Operation;
    fShape = shUnary;
  } else if (n == 3 && FItems[2].ItemType == xtOperation && FItems[2].Operation < eoNot && operand(FItems[0], 0) &&
             operand(FItems[1], 1)) {
    fShapeOp = FItems[2].Operation;
    fShape = shBinary;
  }
}

// ---- Direct evaluation -------------------------------------------------------------------------------------------
// The same steps as the stack machine, without its stack: an operand that is a variable is read when its operation
// runs (its read hook then, in the order the operation reads them), a call's result is its routine's result, or its
// first argument when a routine without a result type returns nothing.

struct TFastNode {
  // Nodes are deleted through this base type, so the destructor has to be virtual for a derived
  // node to release its children.
  virtual ~TFastNode() = default;
  virtual void Eval(TScriptExpression& E, THtScriptParser* P, Variant& Out) = 0;
  // A variable operand (read late, by the operation), else nullptr.
  TExVariable* Var = nullptr;
  // The levels of nodes from this one down; deeper expressions stay on the stack machine, which does not recurse.
  Integer Depth = 1;
};

// Deletes the node here, where the type is complete.
void TFastNodeDeleter::operator()(TFastNode* Node) const { delete Node; }

namespace {

using TNodePtr = std::unique_ptr<TFastNode>;

struct TVarNode : TFastNode {
  explicit TVarNode(TExVariable* V) { Var = V; }
  // Used where the variable's value itself is wanted, as for the argument of a call: the hook runs
  // and the value is copied at that moment. Operations look at Var instead and read it themselves.
  void Eval(TScriptExpression&, THtScriptParser*, Variant& Out) override {
    Var->RunGetHook();
    Out = Var->FValue;
  }
};

struct TConstNode : TFastNode {
  explicit TConstNode(Variant V) : Value(std::move(V)) {}
  void Eval(TScriptExpression&, THtScriptParser*, Variant& Out) override { Out = Value; }
  Variant Value;
};

struct TUnaryNode : TFastNode {
  TUnaryNode(TExOperation AOp, TNodePtr AChild) : Op(AOp), Child(std::move(AChild)) { Depth = Child->Depth + 1; }
  void Eval(TScriptExpression& E, THtScriptParser* P, Variant& Out) override {
    if (Child->Var) {
      Child->Var->RunGetHook();
      Out = Child->Var->FValue;
    } else {
      Child->Eval(E, P, Out);
    }
    // Out already holds a copy of the operand, so changing it in place leaves the variable or
    // constant alone.
    ApplyUnary(Op, Out);
  }
  TExOperation Op;
  TNodePtr Child;
};

// The Integer operations a binary node answers without the generic path; false for any other operation. Op is
// known when the node is made (kAnyOp: read from the node at run time), so the usual ones compile to one step.
constexpr int kAnyOp = -1;
template <int OpT>
inline bool IntegerBinary(TExOperation RunOp, const Variant& a, const Variant& b, Variant& Out) {
  const TExOperation Op = OpT == kAnyOp ? RunOp : static_cast<TExOperation>(OpT);
  // Both operands must be Integers already. Their values are taken before Out is written, and the
  // arithmetic is unsigned so that it wraps like the Apply functions.
  const auto x = static_cast<uint32_t>(a.VInteger()), y = static_cast<uint32_t>(b.VInteger());
  const Integer i = a.VInteger(), j = b.VInteger();
  switch (Op) {
    case eoPlus: Out.SetInteger(static_cast<Integer>(x + y)); return true;
    case eoMinus: Out.SetInteger(static_cast<Integer>(x - y)); return true;
    case eoMul: Out.SetInteger(static_cast<Integer>(x * y)); return true;
    case eoEq: Out.SetBoolean(i == j); return true;
    case eoNotEQ: Out.SetBoolean(i != j); return true;
    case eoAbove: Out.SetBoolean(i > j); return true;
    case eoAboveEq: Out.SetBoolean(i >= j); return true;
    case eoLess: Out.SetBoolean(i < j); return true;
    case eoLessEq: Out.SetBoolean(i <= j); return true;
    default: return false;
  }
}

// A binary operation. Two variables or constants ("n - 1", "i < k") take a short path without values of their own
// (TLeafBinaryNode); other operands are evaluated first (TBinaryNode itself). The kind is chosen when the tree is
// built, so that a call below an operation costs one native frame less.
struct TBinaryBase : TFastNode {
  TBinaryBase(TExOperation AOp, TNodePtr ALeft, TNodePtr ARight)
      : Op(AOp), Left(std::move(ALeft)), Right(std::move(ARight)) {
    // Plain pointers into Left and Right, which own the nodes; they spare the evaluation a type
    // test and a copy of the constant.
    LeftConst = dynamic_cast<TConstNode*>(Left.get());
    RightConst = dynamic_cast<TConstNode*>(Right.get());
    Depth = std::max(Left->Depth, Right->Depth) + 1;
    Hooked = MayHook(Left->Var) || MayHook(Right->Var);
  }
  bool Leaves() const { return (Left->Var || LeftConst) && (Right->Var || RightConst); }
  // The read hooks of variable operands: "+" reads its left operand first, the other operations their right one.
  void ReadHooks() {
    if (!Hooked) return;
    if (Op == eoPlus) {
      if (Left->Var) Left->Var->RunGetHook();
      if (Right->Var) Right->Var->RunGetHook();
    } else {
      if (Right->Var) Right->Var->RunGetHook();
      if (Left->Var) Left->Var->RunGetHook();
    }
  }
  TExOperation Op;
  TNodePtr Left, Right;
  TConstNode* LeftConst = nullptr;
  TConstNode* RightConst = nullptr;
  // Some operand is a variable that may have a read hook.
  bool Hooked = false;
};

template <int OpT>
struct TBinaryNode : TBinaryBase {
  using TBinaryBase::TBinaryBase;
  // Nested operands are computed first, then the hooks run, and variables are read last. In "x +
  // f()" a routine f that changes x therefore affects the sum, just as on the stack machine, where
  // x is pushed as a reference.
  void Eval(TScriptExpression& E, THtScriptParser* P, Variant& Out) override {
    Variant lh, rh;
    if (!Left->Var && !LeftConst) Left->Eval(E, P, lh);
    if (!Right->Var && !RightConst) Right->Eval(E, P, rh);
    ReadHooks();
    const Variant& a = Left->Var ? Left->Var->FValue : LeftConst ? LeftConst->Value : lh;
    const Variant& b = Right->Var ? Right->Var->FValue : RightConst ? RightConst->Value : rh;
    if (a.VType() == varInteger && b.VType() == varInteger && IntegerBinary<OpT>(Op, a, b, Out)) return;
    // A computed left value can be moved, while a variable or constant has to be copied because it
    // is still needed after the operation.
    if (&a == &lh)
      Out = std::move(lh);
    else
      Out = a;
    ApplyBinary(P, Op, Out, b);
  }
};

template <int OpT>
struct TLeafBinaryNode : TBinaryBase {
  using TBinaryBase::TBinaryBase;
  void Eval(TScriptExpression&, THtScriptParser* P, Variant& Out) override {
    ReadHooks();
    const Variant& a = Left->Var ? Left->Var->FValue : LeftConst->Value;
    const Variant& b = Right->Var ? Right->Var->FValue : RightConst->Value;
    if (a.VType() == varInteger && b.VType() == varInteger && IntegerBinary<OpT>(Op, a, b, Out)) return;
    Out = a;
    ApplyBinary(P, Op, Out, b);
  }
};

template <int OpT>
TNodePtr MakeBinaryOf(TExOperation Op, TNodePtr Left, TNodePtr Right) {
  const bool leaves = (Left->Var || dynamic_cast<TConstNode*>(Left.get())) &&
                      (Right->Var || dynamic_cast<TConstNode*>(Right.get()));
  if (leaves) return std::make_unique<TLeafBinaryNode<OpT>>(Op, std::move(Left), std::move(Right));
  return std::make_unique<TBinaryNode<OpT>>(Op, std::move(Left), std::move(Right));
}

TNodePtr MakeBinary(TExOperation Op, TNodePtr Left, TNodePtr Right) {
  switch (Op) {
    case eoPlus: return MakeBinaryOf<eoPlus>(Op, std::move(Left), std::move(Right));
    case eoMinus: return MakeBinaryOf<eoMinus>(Op, std::move(Left), std::move(Right));
    case eoMul: return MakeBinaryOf<eoMul>(Op, std::move(Left), std::move(Right));
    case eoEq: return MakeBinaryOf<eoEq>(Op, std::move(Left), std::move(Right));
    case eoNotEQ: return MakeBinaryOf<eoNotEQ>(Op, std::move(Left), std::move(Right));
    case eoAbove: return MakeBinaryOf<eoAbove>(Op, std::move(Left), std::move(Right));
    case eoAboveEq: return MakeBinaryOf<eoAboveEq>(Op, std::move(Left), std::move(Right));
    case eoLess: return MakeBinaryOf<eoLess>(Op, std::move(Left), std::move(Right));
    case eoLessEq: return MakeBinaryOf<eoLessEq>(Op, std::move(Left), std::move(Right));
    // An operation without its own line still works: it gets the operator at run time and, when
    // IntegerBinary does not know it, goes on to ApplyBinary.
    default: return MakeBinaryOf<kAnyOp>(Op, std::move(Left), std::move(Right));
  }
}

struct TCallNode : TFastNode {
  // The arguments belong to the node, whereas the routine is only referred to and has to outlive
  // the tree.
  TCallNode(TScriptFunc* AFunc, std::vector<TNodePtr> AArgs) : Func(AFunc), Args(std::move(AArgs)) {
    for (const TNodePtr& a : Args) Depth = std::max(Depth, a->Depth + 1);
  }
  void Eval(TScriptExpression& E, THtScriptParser* P, Variant& Out) override {
    const auto n = static_cast<Integer>(Args.size());
    if (n == 1 && Func->ResultType != 0) {
      // The usual call of one argument, without the array.
      Variant value;
      Args[0]->Eval(E, P, value);
      // Out may hold an older value, and a routine that sets no result has to answer Empty.
      Out.Clear();
      // Evaluating the argument and running the routine can both make another expression current,
      // so it is set before the call and once more after it.
      P->CurrentExpression = &E;
      Func->RunDirect(P, &value, 1, Out);
      P->CurrentExpression = &E;
      return;
    }
    Variant local[4];
    std::unique_ptr<Variant[]> many;
    Variant* values = local;
    // Up to four arguments fit in the local array; a longer list is allocated and released by the
    // unique pointer, also when an argument throws.
    if (n > 4) {
      many.reset(new Variant[static_cast<size_t>(n)]);
      values = many.get();
    }
    for (Integer i = 0; i < n; ++i) Args[static_cast<size_t>(i)]->Eval(E, P, values[i]);
    if (Func->ResultType != 0) {
      // A routine with a result type answers its result, Empty when it has none: straight into Out.
      Out.Clear();
      P->CurrentExpression = &E;
      Func->RunDirect(P, values, n, Out);
      P->CurrentExpression = &E;
      return;
    }
    // With no result, a call leaves its first argument where its result would be.
    Variant first = n > 0 ? values[0] : Variant();
    P->CurrentExpression = &E;
    Variant res;
    Func->RunDirect(P, values, n, res);
    P->CurrentExpression = &E;
    // The first argument was copied before the call, because the routine receives the values as a
    // writable array and may have changed them.
    if (!res.IsEmpty())
      Out = std::move(res);
    else
      Out = std::move(first);
  }
  TScriptFunc* Func;
  std::vector<TNodePtr> Args;
};

// An element of an array variable ("a[i]"), the index any node. An array answers here; any other value (a string,
// an object's default member) goes the stack machine's way through the member item.
struct TElementNode : TFastNode {
  TElementNode(TExVariable* AArray, TNodePtr AIndex, Integer AItem)
      : Array(AArray), Index(std::move(AIndex)), Item(AItem) {
    Depth = Index->Depth + 1;
    IndexConst = dynamic_cast<TConstNode*>(Index.get());
  }
  // An index that needs computing is evaluated first, then the array's hook runs and the array is
  // looked at, so a routine called in the index may still change the array.
  void Eval(TScriptExpression& E, THtScriptParser* P, Variant& Out) override {
    // The stack machine reads an index variable without its read hook, and the array's hook after the index.
    Variant computed;
    if (!Index->Var && !IndexConst) Index->Eval(E, P, computed);
    const Variant& index = Index->Var ? Index->Var->FValue : IndexConst ? IndexConst->Value : computed;
    Array->RunGetHook();
    const Variant& value = Array->FValue;
    if (!value.IsArray()) [[unlikely]] {
      // Hands over the index variable itself, if there is one, so that the member item sees the
      // same operands as on the stack machine.
      E.ReadElementMember(Item, Array, Index->Var, index, Out);
      return;
    }
    const Integer i = index.VType() == varInteger ? index.VInteger() : index.AsInteger();
    if (i < 0 || i >= value.ArrayCount()) {
      // A routine called by the index may have left its own expression current, so this one is put
      // back before the error is raised.
      P->CurrentExpression = &E;
      P->RuntimeError(u"Array index out of range");
    }
    // An old-style string element becomes a varUString, as in GetMember; other elements are copied
    // unchanged.
    const Variant& element = value.ArrayData()[i];
    if (element.VType() == varOleStr)
      Out = Variant(element.AsString());
    else
      Out = element;
  }
  TExVariable* Array;
  TNodePtr Index;
  TConstNode* IndexConst = nullptr;
  Integer Item;
};

}  // namespace

// Lays out the stack as GetMember and Assign expect it for one index: the object at base, the
// index above it. The direct ways have reserved no slots of their own, so the room is made sure of
// here.
void TScriptExpression::PushMemberOperands(TExVariable* Object, TExVariable* IndexVar, const Variant& Index) {
  EnsureRunStack(RunStackCount + 2);
  const Integer base = RunStackCount;
  RunStack[static_cast<size_t>(base)] = Object;
  if (IndexVar) {
    RunStack[static_cast<size_t>(base + 1)] = IndexVar;
  } else {
    // The copy is made before the slot is touched, in case Index refers to the temporary that is
    // about to be overwritten.
    Variant index = Index;
    TempSlot(base + 1)->FValue = std::move(index);
  }
  RunStackCount = base + 2;
  fParser->CurrentExpression = this;
}

void TScriptExpression::ReadElementMember(Integer ItemIndex, TExVariable* Object, TExVariable* IndexVar,
                                   const Variant& Index, Variant& Out) {
  // The member's result ends up in the slot where the object was. It is copied to Out before the
  // count goes back to base, which also happens when the read throws.
  const Integer base = RunStackCount;
  try {
    PushMemberOperands(Object, IndexVar, Index);
    GetMember(FItems[static_cast<size_t>(ItemIndex)]);
    TExVariable* v = RunStack[static_cast<size_t>(base)];
    v->RunGetHook();
    Out = v->FValue;
  } catch (...) {
    RunStackCount = base;
    throw;
  }
  RunStackCount = base;
}

namespace {
// The nodes of Items[From, To) when they make one value, else nullptr. Pure: only variables without read hooks,
// constants, operations and element reads, which change nothing while they run.
TNodePtr BuildNodes(const std::vector<TExItem>& Items, size_t From, size_t To, bool Pure) {
  // Evaluating and deleting a tree recurse on the native stack, so its height is limited. A deeper
  // expression gives nullptr and runs on the stack machine.
  constexpr Integer kMaxTreeDepth = 64;
  std::vector<TNodePtr> stack;
  for (size_t k = From; k < To; ++k) {
    const TExItem& it = Items[k];
    if (!stack.empty() && stack.back()->Depth > kMaxTreeDepth) return nullptr;
    Variant c;
    switch (it.ItemType) {
      case xtVar:
        if (Pure && MayHook(it.Variable)) return nullptr;
        stack.push_back(std::make_unique<TVarNode>(it.Variable));
        break;
      case xtOperation: {
        if (it.Operation >= eoNot) {
          if (stack.empty()) return nullptr;
          TNodePtr child = std::move(stack.back());
          stack.back() = std::make_unique<TUnaryNode>(it.Operation, std::move(child));
          break;
        }
        if (stack.size() < 2) return nullptr;
        // The right operand was pushed last and is taken off first; for the items a, b, - that
        // makes a the left and b the right side.
        TNodePtr right = std::move(stack.back());
        stack.pop_back();
        TNodePtr left = std::move(stack.back());
        stack.back() = MakeBinary(it.Operation, std::move(left), std::move(right));
        break;
      }
      case xtFunction: {
        // Only "[" with one index on a plain variable becomes a node. In a[i][j] the object of the
        // second read is an element node and not a variable, so the whole expression is left to
        // the stack machine.
        if (it.FuncType != ftFunction && it.ParamCount == 1 && !it.Call->ScriptClass && it.Call->MethodName == u"[") {
          // An element of a variable.
          if (stack.size() < 2 || !stack[stack.size() - 2]->Var ||
              dynamic_cast<TVarNode*>(stack[stack.size() - 2].get()) == nullptr)
            return nullptr;
          TExVariable* array = stack[stack.size() - 2]->Var;
          TNodePtr index = std::move(stack.back());
          stack.pop_back();
          // The element node replaces the array's variable node and keeps the item's position k,
          // by which the fallback finds the member item again.
          stack.back() = std::make_unique<TElementNode>(array, std::move(index),
                                                        static_cast<Integer>(k));
          break;
        }
        TScriptFunc* f = it.Call->Func;
        // An unresolved name, a member call or a routine that cannot run directly rules out the
        // tree for the entire expression.
        if (Pure || it.FuncType != ftFunction || !f || !f->CanRunDirect()) return nullptr;
        const auto n = static_cast<size_t>(it.ParamCount);
        if (stack.size() < n) return nullptr;
        std::vector<TNodePtr> args;
        // The arguments are taken from the deepest to the topmost, which keeps them in the order
        // they were written.
        for (size_t i = stack.size() - n; i < stack.size(); ++i) args.push_back(std::move(stack[i]));
        stack.resize(stack.size() - n);
        stack.push_back(std::make_unique<TCallNode>(f, std::move(args)));
        break;
      }
      case xtNone:
        break;
      default:
        // Items that are neither constants nor handled above, such as classes and statements, have
        // no node.
        if (!ConstantOf(it, c)) return nullptr;
        stack.push_back(std::make_unique<TConstNode>(std::move(c)));
        break;
    }
  }
  // A well-formed list leaves exactly one node, the root.
  if (stack.size() == 1 && stack.back()->Depth <= kMaxTreeDepth) return std::move(stack.back());
  return nullptr;
}
}  // namespace


void TScriptExpression::BuildTree() {
  fTree.reset();
  if (fMalformed) return;
  // Ownership passes to the pointer with its own deleter. A null result is no error: CalcGeneral
  // then falls through to the stack machine.
  fTree.reset(BuildNodes(FItems, 0, FItems.size(), false).release());
}

// Makes this the current expression, lets the debugger step and counts the step. The halt flag is
// tested after DebugStep, so a stop requested there takes effect before anything is evaluated.
// False means the caller should end without evaluating.
inline bool TScriptExpression::StartCalc() {
  THtScriptParser* P = fParser;
  P->CurrentExpression = this;
  P->DebugStep();
  if (P->fHalt) return false;
  P->Step();
  P->fDebugLastExecutedPos = ScriptPos;
  return true;
}

bool TScriptExpression::BeginCalc() { return StartCalc(); }

// Stores into an element such as a[i + 1] without the general assignment. False means that nothing
// has run and the caller must take the general way; true means the store is done or the script is
// halted.
bool TScriptExpression::TryStoreElement(const Variant& Value) {
  if (!fCompiled) Compile();
  if (!fStoreFormKnown) {
    fStoreFormKnown = true;
    fStoreIndex.reset();
    const size_t n = FItems.size();
    if (!fMalformed && n >= 3) {
      const TExItem& a = FItems[0];
      const TExItem& m = FItems[n - 1];
      // The first item has to be the array variable and the last the "[" member; the items between
      // them form the index. For a[i + 1] the items are a, i, 1, +, [ and the index is built from
      // positions 1 to 3.
      if (a.ItemType == xtVar && !a.Variable->fIsTemp && m.ItemType == xtFunction && m.FuncType != ftFunction &&
          m.ParamCount == 1 && !m.Call->ScriptClass && m.Call->MethodName == u"[")
        fStoreIndex.reset(BuildNodes(FItems, 1, n - 1, false).release());
    }
  }
  if (!fStoreIndex) return false;
  TExVariable* array = FItems[0].Variable;
  // A read hook runs where the general way runs it: that way takes the variable.
  if (array->fOnGetVar && *array->fOnGetVar) return false;
  // The refusals all lie above this line. From here on the step has been counted, so answering
  // false would make the caller count it a second time.
  if (!StartCalc()) return true;
  THtScriptParser* P = fParser;
  TFastNode& indexNode = *fStoreIndex;
  try {
    // The general way reads an index variable without its read hook.
    Variant computed;
    if (!indexNode.Var) indexNode.Eval(*this, P, computed);
    const Variant& index = indexNode.Var ? indexNode.Var->FValue : computed;
    // Looked at after the index has been evaluated, since a routine called there may have given
    // the variable another value.
    Variant& value = array->FValue;
    if (!value.IsArray()) [[unlikely]] {
      // A string, an object's default property: the general store, on the variable and the index.
      StoreMember(array, indexNode.Var, index, Value);
      return true;
    }
    const Integer i = index.VType() == varInteger ? index.VInteger() : index.AsInteger();
    if (i < 0 || i >= value.ArrayCount()) P->RuntimeError(u"Array index out of range");
    // The value can be put straight into arrays of variants or of its own type; for other element
    // types ArrayPut does the store.
    const Word elem = value.ArrayElemType();
    if (elem == varVariant || elem == varEmpty || elem == Value.VType())
      value.MutableArrayData()[i] = Value;
    else
      value.ArrayPut(i, Value);
  } catch (...) {
    // The first expression an exception passes through notes its line. Expressions further out
    // find the line set and leave it, so the error is reported where it arose.
    if (P->ExceptionLine == 0) P->ExceptionLine = Line;
    P->DebugException();
    throw;
  }
  return true;
}

void TScriptExpression::StoreMember(TExVariable* Object, TExVariable* IndexVar, const Variant& Index,
                                    const Variant& Value) {
  const Integer base = RunStackCount;
  // The outer path belongs to another evaluation and is put aside, so that Assign works on Object
  // itself; both exits restore it.
  TAssignPath* const outerPath = fAssignPath;
  fAssignPath = nullptr;
  try {
    PushMemberOperands(Object, IndexVar, Index);
    AssignVar = Value;
    Assign();
  } catch (...) {
    AssignVar.Clear();
    RunStackCount = base;
    fAssignPath = outerPath;
    throw;
  }
  // Emptied after use so that the expression does not hold on to the stored text, array or object.
  AssignVar.Clear();
  RunStackCount = base;
  fAssignPath = outerPath;
}


// Evaluates a shape without RunStack. CalcGeneral has called StartCalc by then and does not come
// here for shGeneral, so the default branch is the binary shape.
Variant TScriptExpression::CalcShape() {
  THtScriptParser* P = fParser;
  try {
    switch (fShape) {
      case shConst:
        return fConst[0];
      case shVar: {
        TExVariable* v = fOperand[0];
        v->RunGetHook();
        // The test covers a variable that is the whole expression; operands of the unary and
        // binary shapes may be Empty, and the operation deals with them.
        if (!v->fIsTemp && v->FValue.IsEmpty()) P->RuntimeErrorFmt(u"Variable %s is not initialized", {v->Name});
        return v->FValue;
      }
      case shUnary: {
        if (fOperand[0]) fOperand[0]->RunGetHook();
        Variant v = fOperand[0] ? fOperand[0]->FValue : fConst[0];
        ApplyUnary(fShapeOp, v);
        return v;
      }
      default: {
        TExVariable* lv = fOperand[0];
        TExVariable* rv = fOperand[1];
        // "+" reads its left operand first, the other operations their right one.
        if (fShapeOp == eoPlus) {
          if (lv) lv->RunGetHook();
          if (rv) rv->RunGetHook();
        } else {
          if (rv) rv->RunGetHook();
          if (lv) lv->RunGetHook();
        }
        const Variant& a = lv ? lv->FValue : fConst[0];
        const Variant& b = rv ? rv->FValue : fConst[1];
        // The same Integer rules as in IntegerBinary, which have to stay alike: with i =
        // 1073741824, "i * 2" wraps to -2147483648. Other operations leave the switch and go to
        // ApplyBinary.
        if (a.VType() == varInteger && b.VType() == varInteger) {
          const auto x = static_cast<uint32_t>(a.VInteger()), y = static_cast<uint32_t>(b.VInteger());
          const Integer i = a.VInteger(), j = b.VInteger();
          switch (fShapeOp) {
            case eoPlus: return Variant(static_cast<Integer>(x + y));
            case eoMinus: return Variant(static_cast<Integer>(x - y));
            case eoMul: return Variant(static_cast<Integer>(x * y));
            case eoEq: return Variant(i == j);
            case eoNotEQ: return Variant(i != j);
            case eoAbove: return Variant(i > j);
            case eoAboveEq: return Variant(i >= j);
            case eoLess: return Variant(i < j);
            case eoLessEq: return Variant(i <= j);
            default: break;
          }
        }
        // ApplyBinary overwrites its left side, so it gets a copy and the variable or constant
        // stays as it was.
        Variant l = a;
        ApplyBinary(P, fShapeOp, l, b);
        return l;
      }
    }
  } catch (...) {
    if (P->ExceptionLine == 0) P->ExceptionLine = Line;
    P->DebugException();
    throw;
  }
}

// Recognises the right side of "T := T op X" for plus, minus and times. X is the second operand
// when it is a variable and null when it is the constant that Constant points to. For any other
// form the answer is eoNone and both stay unset.
TExOperation TScriptExpression::InPlaceForm(TExVariable* T, TExVariable*& X, const Variant*& Constant) {
  if (!fCompiled) Compile();
  if (fShape != shBinary || fOperand[0] != T || T->fIsTemp) return eoNone;
  if (fShapeOp != eoPlus && fShapeOp != eoMinus && fShapeOp != eoMul) return eoNone;
  X = fOperand[1];
  Constant = &fConst[1];
  return fShapeOp;
}

// Runs "T := T op X" directly on T's value, which saves copying a long text for each append. False
// means nothing was done and the caller assigns as usual; true means it is done or the script is
// halted.
bool TScriptExpression::TryUpdateInPlace(TExVariable* T) {
  if (!fCompiled) Compile();
  if (fShape != shBinary || fOperand[0] != T || T->fIsTemp) return false;
  if (fShapeOp != eoPlus && fShapeOp != eoMinus && fShapeOp != eoMul) return false;
  // A hook would see the value change without its assignment.
  const auto hooked = [](const TExVariable* v) {
    return v && ((v->fOnGetVar && *v->fOnGetVar) || (v->fOnSetVar && *v->fOnSetVar));
  };
  if (hooked(T) || hooked(fOperand[1])) return false;
  Variant& v = T->FValue;
  const Variant& r = fOperand[1] ? fOperand[1]->FValue : fConst[1];
  // The result has the type T's value already has, so the shortcut is allowed where the declared
  // type accepts that type as it is. Other declarations take the ordinary assignment.
  const Integer declared = T->fDataType;
  const bool integers = v.VType() == varInteger && r.VType() == varInteger &&
                        (declared == 0 || declared == varInteger || declared == varVariant);
  const bool strings = fShapeOp == eoPlus && v.VType() == varUString && r.VType() == varUString &&
                       (declared == 0 || declared == varUString || declared == varOleStr || declared == varVariant);
  if (!integers && !strings) return false;
  if (!StartCalc()) return true;
  if (integers) {
    // Both numbers are read before the result is written, so "i := i + i" works although v and r
    // are then the same value.
    const auto x = static_cast<uint32_t>(v.VInteger()), y = static_cast<uint32_t>(r.VInteger());
    v.IntegerRef() = static_cast<Integer>(fShapeOp == eoPlus ? x + y : fShapeOp == eoMinus ? x - y : x * y);
    return true;
  }
  try {
    v.AppendString(r.StrView());
  } catch (...) {
    if (fParser->ExceptionLine == 0) fParser->ExceptionLine = Line;
    fParser->DebugException();
    throw;
  }
  return true;
}


bool TScriptExpression::CalcBoolean() {
  // The same, for operands that never have read hooks (locals and constants).
  if (fIntCompare && !fIsAssign) {
    const Variant& a = fOperand[0] ? fOperand[0]->FValue : fConst[0];
    const Variant& b = fOperand[1] ? fOperand[1]->FValue : fConst[1];
    if (a.VType() == varInteger && b.VType() == varInteger) {
      // After a halt the answer is that of an Empty value, the same as when Calc returns without a
      // result.
      if (!StartCalc()) return Variant().AsBoolean();
      return CompareIntegers(fShapeOp, a.VInteger(), b.VInteger());
    }
  }
  // A comparison of two Integers, neither read through a hook, is answered without making a value.
  if (fCompiled && !fMalformed && fShape == shBinary && !fIsAssign && fShapeOp >= eoEq && fShapeOp <= eoLessEq) {
    const TExVariable* lv = fOperand[0];
    const TExVariable* rv = fOperand[1];
    // Hooks are tested at each run here, so a variable that could have a read hook but has none
    // set still takes the short way. The check on fCompiled is needed because nothing has compiled
    // the expression yet at this point.
    const auto plain = [](const TExVariable* v) { return !v || v->fIsTemp || !v->fOnGetVar || !*v->fOnGetVar; };
    const Variant& a = lv ? lv->FValue : fConst[0];
    const Variant& b = rv ? rv->FValue : fConst[1];
    if (a.VType() == varInteger && b.VType() == varInteger && plain(lv) && plain(rv)) {
      if (!StartCalc()) return Variant().AsBoolean();
      return CompareIntegers(fShapeOp, a.VInteger(), b.VInteger());
    }
  }
  return Calc().AsBoolean();
}

// Expects StartCalc to have run. The tree writes into a local value, so an evaluation that throws
// leaves nothing half done behind.
Variant TScriptExpression::EvalTree() {
  THtScriptParser* P = fParser;
  Variant result;
  try {
    fTree->Eval(*this, P, result);
  } catch (...) {
    if (P->ExceptionLine == 0) P->ExceptionLine = Line;
    P->DebugException();
    throw;
  }
  return result;
}

Variant TScriptExpression::CalcGeneral() {
  if (!fCompiled) Compile();
  THtScriptParser* P = fParser;
  // The error is raised before StartCalc has run, so the current expression is set by hand for the
  // message to refer to this one.
  if (fMalformed) {
    P->CurrentExpression = this;
    P->RuntimeError(u"Error in expression");
  }
  if (!StartCalc()) return Variant();
  // Assignments skip the shape and the tree, because their last item is a target to store into and
  // not a value to compute.
  if (fShape != shGeneral && !fIsAssign) return CalcShape();
  if (fTree && !fIsAssign) return EvalTree();
  // The room is counted from the current top, as an outer evaluation may still be using the slots
  // below it.
  EnsureRunStack(RunStackCount + fMaxDepth);
  const Integer Base = RunStackCount;
  Variant result;
  if (fIsAssign && !fAssignChainKnown) ComputeAssignChain();
  // A routine called by an index may run this expression again: each evaluation has its own path.
  TAssignPath path;
  TAssignPath* const outerPath = fAssignPath;
  fAssignPath = fIsAssign && !fAssignChain.empty() ? &path : nullptr;
  // Puts the outer path back when the function is left, by a return or by an exception alike.
  struct TRestorePath {
    TAssignPath*& Field;
    TAssignPath* Saved;
    ~TRestorePath() { Field = Saved; }
  } restorePath{fAssignPath, outerPath};
  try {
    // The target of an assignment is left for Assign; the items before it push its object and
    // indexes.
    const size_t n = fIsAssign && !FItems.empty() ? FItems.size() - 1 : FItems.size();
    for (size_t i = 0; i < n; ++i) {
      TExItem& it = FItems[i];
      // Set again for every item, because a routine called by the previous one ran expressions of
      // its own.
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
          // Pushes the variable and not its value. The value is read when an operation or the end
          // of the expression uses it, so a call in between can still change it.
          RunStack[static_cast<size_t>(RunStackCount++)] = it.Variable;
          break;
        case xtClass:
          TempSlot(RunStackCount++)->FValue = ObjectToVariant(it.ScriptClass);
          break;
        case xtFunction:
          // Members take their object from the stack. A routine resolved by Compile is called
          // directly, and an unresolved name is looked up at run time.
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
      // A correct expression leaves exactly one value above Base; more or fewer means the items do
      // not fit together.
      if (RunStackCount != Base + 1) P->RuntimeError(u"Error in expression");
      if (TExVariable* v = RunStack[static_cast<size_t>(Base)]) {
        v->RunGetHook();
        if (!v->fIsTemp && v->FValue.IsEmpty()) P->RuntimeErrorFmt(u"Variable %s is not initialized", {v->Name});
        // Copied before the count goes back to Base, since the slot's temporary is reused by the
        // next evaluation.
        result = v->FValue;
      }
    }
  } catch (...) {
    // Drops whatever this evaluation had pushed, so that an outer expression that handles the
    // error finds its own slots on top again.
    RunStackCount = Base;
    if (P->ExceptionLine == 0) P->ExceptionLine = Line;
    P->DebugException();
    throw;
  }
  RunStackCount = Base;
  return result;
}

}  // namespace ht
