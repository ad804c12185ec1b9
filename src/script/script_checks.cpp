// The static checks: each expression of a tolerant compile walked once over a stack of inferred types. A likely
// error becomes a diagnostic of the expression's module and the walk goes on with the next item; nothing here
// raises, whatever the text, because an editor shows these while its author is still typing.
#include "script/script_checks.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {

// Infers the type each expression would yield and reports what cannot fit. CheckTypes starts a
// fresh TTypeChecker, whose Item pushes a type for an operand or lets Operation and Call replace
// operands with a result. Call takes the arguments off first, then sends the receiver to
// MemberCall, ClassCall or HelperCall by what it is. Reporting does not end the walk; a stack that
// is too full or too short for a call does. CheckAssignment works on two finished types and stores
// the value's MetaObject on the target variable, where a later walk picks it up, so the order of
// checking matters.
bool IsNumericType(Integer VarType) {
  // Code 7 is in none of these ranges, so adding such a value to a string is not reported as
  // mixing number and string.
  return (VarType >= 2 && VarType <= 6) || VarType == 10 || (VarType >= 16 && VarType <= 21);
}

bool IsStringType(Integer VarType) {
  return VarType == 8 || VarType == 72 || VarType == 74 || VarType == 256 || VarType == 258;
}

String VarTypeName(Integer VarType) {
  if (VarType & varArray) {
    // The flag is stripped before the look-up: 0x2005 is looked up as 5 and gives "array of
    // Double". An element without a name gives an empty text, not a bare "array of ".
    const String inner = VarTypeText(VarType & ~varArray);
    return inner.empty() ? String() : u"array of " + inner;
  }
  return VarTypeText(VarType);
}

namespace {

bool IsIntegerType(Integer T) { return T == 2 || T == 3 || (T >= 16 && T <= 21); }
bool IsFloatType(Integer T) { return T == 4 || T == 5 || T == 6 || T == 10; }
// Types that say nothing about the value: no declared type, a variant, or not known.
bool IsOpenType(Integer T) { return T == 0 || T == varVariant || T == varUnknown; }

// Both pointers must be non-null; they are dereferenced once the walk up the script parents finds
// nothing.
bool ClassDescends(const TScriptClass* Given, const TScriptClass* Expected) {
  for (const TScriptClass* c = Given; c; c = c->Parent)
    if (c == Expected) return true;
  // Script parents need not mirror the native hierarchy, so two classes unrelated there can still
  // fit through their native classes. Ordinal helpers are left out, since they stand for simple
  // values.
  return Given->ClassPtr && Expected->ClassPtr && !Given->IsOrdinalHelper && !Expected->IsOrdinalHelper &&
         Given->ClassPtr->InheritsFrom(Expected->ClassPtr);
}

}  // namespace

// The expected code picks the branch and the first match decides. The classes matter only for
// expected codes 22 and 73.
bool TypesCompatible(Integer Expected, Integer Given, TScriptClass* ExpectedClass, TScriptClass* GivenClass) {
  // An untyped parameter takes anything, and a value whose type is not known may be anything.
  if (Expected == 0 || Given == 0) return true;
  if (IsIntegerType(Expected)) return IsIntegerType(Given) || Given == 12 || Given == 13;
  if (IsFloatType(Expected)) return IsFloatType(Given) || Given == 12 || Given == 13;
  if (Expected == 7) return Given == 7 || Given == 12 || Given == 13;
  if (Expected == 12) return true;
  if (IsStringType(Expected)) return IsStringType(Given) || Given == 12 || Given == 13;
  if (Expected == 11) return Given == 11 || Given == 12 || Given == 13;
  if (Expected == 22 || Expected == 73) {
    if (Given != 0 && Given != 3 && Given != 22) return false;
    // Classes are compared only when both are known; a missing one on either side lets the value
    // through.
    return !ExpectedClass || !GivenClass || ClassDescends(GivenClass, ExpectedClass);
  }
  if (Expected == 36) return Given == 22;
  // Arrays are matched by the flag alone, not by element: 0x2003 given for 0x2008 passes. An
  // expected code that no branch above handles accepts nothing but a value of code 0.
  return (Expected & varArray) && (Given & varArray);
}

TScriptClass* FindHelperClass(THtScriptParser* Parser, Integer VarType) {
  const char16_t* name = IsIntegerType(VarType) ? u"integer"
                         : VarType == 4         ? u"single"
                         : VarType == 5         ? u"double"
                         : (VarType == 8 || VarType == 256 || VarType == 258) ? u"string"
                                                                              : nullptr;
  if (!name || !Parser) return nullptr;
  TScriptClass* c = Parser->FindScriptClass(name);
  // A class that merely has the right name but is not marked as an ordinal helper is not used.
  return c && c->IsOrdinalHelper ? c : nullptr;
}

// The default for checkers that do not override it: the result is reset to an empty item and the
// member is accepted. MemberCall therefore reports no missing method for such an object and turns
// the empty type into varUnknown.
bool TScriptMetaClass::CheckMethod(TScriptExpression*, TScriptFunc*, const std::vector<THtTypeStackItem>&, Integer,
                                   const TExItem*, THtTypeStackItem& ResType) {
  ResType = THtTypeStackItem();
  return true;
}

namespace {

// Gives null for no class or a class without a factory, so callers must test the result. Each call
// makes a new object, owned by the returned pointer, so two values of one class do not share
// checking state.
std::shared_ptr<IScriptMetaClass> NewMetaObject(const TScriptClass* C) {
  if (!C) return nullptr;
  const CScriptMetaClass make = C->GetMetaClass();
  if (!make) return nullptr;
  return std::shared_ptr<IScriptMetaClass>(make());
}

THtTypeStackItem TypeItem(Integer VarType, TScriptClass* Class = nullptr) {
  THtTypeStackItem t;
  t.VarType = VarType;
  t.ClassType = Class;
  return t;
}

// The walk over one expression.
class TTypeChecker {
 public:
  TTypeChecker(TScriptExpression& AEx) : Ex(AEx), P(AEx.Parser()) {}

  void Run(PHtTypeStackItem ResultType) {
    const std::vector<TExItem>& items = Ex.Items();
    for (Index = 0; Index < static_cast<Integer>(items.size()); ++Index) {
      if (!Item(items[static_cast<size_t>(Index)])) return;
    }
    // Reached only when every item was walked; after an early stop the caller's item keeps what it
    // held before.
    if (ResultType && !Stack.empty()) *ResultType = Stack.back();
  }

 private:
  TScriptExpression& Ex;
  THtScriptParser* P;
  std::vector<THtTypeStackItem> Stack;
  Integer Index = 0;
  // Set by Item before anything else, because Report reads the source position through it.
  const TExItem* Current = nullptr;

  // An expression without a unit has nowhere to put diagnostics, so the message is dropped and
  // checking continues.
  void Report(const String& Message, THtWarningType Kind) {
    if (!Ex.ScriptUnit) return;
    Ex.ScriptUnit->AddWarning(Message, Ex.Line, Current->ScriptPos.X, Current->ScriptPos.Y, Kind);
  }
  void Report(const char16_t* Format, std::initializer_list<String> Args, THtWarningType Kind) {
    String m = Format;
    for (const String& a : Args) {
      // Each argument takes the first placeholder still in the text. Surplus arguments are
      // ignored.
      const size_t at = m.find(u"%s");
      if (at == String::npos) break;
      m.replace(at, 2, a);
    }
    Report(m, Kind);
  }

  // False when the stack would pass its size: the expression is reported and the walk stops.
  bool Push(THtTypeStackItem T) {
    // Tested before the push: 65 items fit, and the attempt to add a 66th is reported.
    if (static_cast<Integer>(Stack.size()) >= MaxTypeStack) {
      Report(u"Expression too complex", swtError);
      return false;
    }
    Stack.push_back(std::move(T));
    return true;
  }
  // Pops N items and hands them back in source order; false (reported) when fewer are there.
  bool PopArgs(Integer N, std::vector<THtTypeStackItem>& Args) {
    // On failure Args is left empty and the stack untouched.
    Args.clear();
    if (N < 0 || N > static_cast<Integer>(Stack.size())) {
      Report(u"Expression expected", swtError);
      return false;
    }
    // With the stack holding obj, a, b and N = 2, Args becomes a, b and obj is left on top, which
    // is where Call looks for the receiver.
    Args.assign(std::make_move_iterator(Stack.end() - N), std::make_move_iterator(Stack.end()));
    // The moved-from items are still on the stack and have to be cut off.
    Stack.resize(Stack.size() - static_cast<size_t>(N));
    return true;
  }
  // The value travels with the type so that a later addition can fold it.
  bool PushConstant(Integer VarType, Variant Value) {
    THtTypeStackItem t = TypeItem(VarType);
    t.ConstValue = std::move(Value);
    return Push(std::move(t));
  }
  // The handler gets a pointer into the stack itself, so its changes steer the rest of the walk.
  // The pointer must not be kept, as a later push may move the items.
  void Offer() {
    if (P->FOnExpressionCompile && !Stack.empty()) P->FOnExpressionCompile(P, &Ex, Index, &Stack.back());
  }

  // False means the stack can no longer be trusted to match the expression and ends the walk; a
  // reported type error still returns true.
  bool Item(const TExItem& It) {
    Current = &It;
    switch (It.ItemType) {
      case xtOperation: return Operation(It.Operation);
      case xtString: return PushConstant(varString, It.StringValue ? Variant(*It.StringValue) : Variant(String()));
      case xtInteger: return PushConstant(varInteger, Variant(It.IntValue));
      case xtInt64: return PushConstant(varInt64, Variant(It.Int64Value));
      case xtFloat: return PushConstant(varDouble, Variant(It.FloatValue));
      case xtBoolean: return PushConstant(varBoolean, Variant(It.BoolValue));
      case xtVar: {
        const TExVariable* v = It.Variable;
        THtTypeStackItem t = TypeItem(v ? v->fDataType : 0);
        // The MetaObject stored by CheckAssignment comes back here, which carries what was learned
        // about an object from one expression to the next. Other types ignore it, as the variable
        // may hold one without being an object.
        if (v && v->fDataType == varObject) {
          t.ClassType = v->fDataClass;
          t.MetaObject = v->MetaObject;
        }
        if (!Push(std::move(t))) return false;
        Offer();
        return true;
      }
      case xtClass: return Push(TypeItem(varClassRef, It.ScriptClass));
      case xtProcRef: return Push(TypeItem(varObject));
      // Pushes a type even though nothing is known, to keep the stack depth right for the items
      // that follow.
      case xtStatement: return Push(TypeItem(varUnknown));
      case xtFunction: return Call(It);
      default: return true;
    }
  }

  bool Operation(TExOperation Op) {
    if (Op == eoNot || Op == eoRef || Op == eoAddress || Op == eoUnarMinus) return true;
    if (Stack.size() < 2) {
      // The parser never leaves a binary operation without both operands; a damaged expression is reported.
      Report(u"Expression expected", swtError);
      if (!Stack.empty()) Stack.pop_back();
      return true;
    }
    // The result is built in the left operand's slot and the right one is popped at the end: 1 + 2
    // starts as two items and leaves one whose constant is 3. Nothing may be pushed while these
    // references are in use.
    THtTypeStackItem& L = Stack[Stack.size() - 2];
    const THtTypeStackItem& R = Stack.back();
    if (Op == eoPlus) {
      if ((IsNumericType(L.VarType) && IsStringType(R.VarType)) ||
          (IsStringType(L.VarType) && IsNumericType(R.VarType)))
        Report(u"Addition is not applicable to string and integer", swtError);
      else if (L.VarType == varObject || R.VarType == varObject)
        Report(u"Addition is not applicable to objects", swtError);
      // The sum is known only when both sides are; one unknown side makes the whole result
      // unknown.
      if (L.ConstValue.IsNull() || R.ConstValue.IsNull() || L.ConstValue.IsEmpty() || R.ConstValue.IsEmpty()) {
        L.ConstValue = Variant::Null();
      } else {
        try {
          // Adds into the left constant. It also runs after a reported mismatch, and operands that
          // cannot be added raise here, which must not leave the checker.
          ApplyAdd(L.ConstValue, R.ConstValue);
        } catch (const Exception&) {
          L.ConstValue = Variant::Null();
        }
      }
    } else if ((Op >= eoEq && Op <= eoLessEq) || Op == eoIs || Op == eoIn || Op == eoNotIn) {
      // A comparison gives a Boolean, whatever it compared.
      L = TypeItem(varBoolean);
    } else {
      // Other operators are not computed. Without this, 5 * 2 would go on carrying the left
      // operand's 5 as its value.
      L.ConstValue = Variant::Null();
    }
    Stack.pop_back();
    return true;
  }

  bool Call(const TExItem& It) {
    TExCall& c = *It.Call;
    std::vector<THtTypeStackItem> args;
    if (It.FuncType == ftFunction) {
      if (!c.Func) {
        // The arguments stay on the stack: the call's result type is not known anyway.
        Report(u"Function %s not found", {c.MethodName}, swtWarning);
        return true;
      }
      if (!PopArgs(It.ParamCount, args)) return false;
      // A procedure leaves nothing on the stack, unlike the member and class calls below, which
      // always leave one item.
      if (c.Func->ResultType == 0) return true;
      THtTypeStackItem t = TypeItem(c.Func->ResultType, c.Func->ResultClass);
      // The arguments are the array's elements, so their inferred types are kept with the result.
      if (c.Func->FunName == u"_createarray") t.ArrayTypes = std::move(args);
      return Push(std::move(t));
    }
    if (!PopArgs(It.ParamCount, args)) return false;
    // The class comes from the call itself here, so no receiver is expected on the stack and the
    // result is pushed instead of replacing one.
    if (c.ScriptClass) return ClassCall(It, c.ScriptClass, args);
    if (Stack.empty()) {
      Report(u"Expression expected", swtError);
      return false;
    }
    THtTypeStackItem& top = Stack.back();
    if (top.VarType == varObject) {
      // Without a class there is nothing to look members up in; the item stays as it is and is
      // still offered to the handler.
      if (top.ClassType) {
        if (!MemberCall(It, top.ClassType, args)) return false;
      }
      Offer();
      return true;
    }
    if (top.VarType & varArray) {
      // Indexing strips the flag, so 0x2005 becomes 5. The element's class is not known, and any
      // other member of an array gives an unknown type.
      top = c.MethodName == u"[" ? TypeItem(top.VarType & ~varArray) : TypeItem(varUnknown);
      return true;
    }
    // A value of no known type (an undeclared variable, a variant) may hold anything: nothing to check.
    if (IsOpenType(top.VarType)) {
      top = TypeItem(varUnknown);
      return true;
    }
    if (TScriptClass* helper = FindHelperClass(P, top.VarType)) return HelperCall(It, helper, top.VarType, args);
    Report(u"No ordinal helper for type %s", {VarTypeName(top.VarType)}, swtWarning);
    // An unknown type keeps one mistake from causing more: further members in the same chain are
    // not reported.
    top = TypeItem(varUnknown);
    return true;
  }

  // Count and index types of a property reached with arguments.
  void CheckProperty(const TExItem& It, const THtClassProperty* Prop, const std::vector<THtTypeStackItem>& Args) {
    if (static_cast<Integer>(Prop->IndexTypes.size()) != It.ParamCount)
      Report(u"Parameter count mismatch for function %s", {It.Call->MethodName}, swtWarning);
    // After a count mismatch the two lists differ in length, so only the pairs present in both are
    // compared.
    const size_t n = std::min(Prop->IndexTypes.size(), Args.size());
    for (size_t i = 0; i < n; ++i)
      if (!TypesCompatible(Prop->IndexTypes[i], Args[i].VarType, nullptr, Args[i].ClassType))
        Report(u"Incompatible property %s index type, expected %s got %s",
               {Prop->Name, VarTypeName(Prop->IndexTypes[i]), VarTypeName(Args[i].VarType)}, swtWarning);
  }

  void CheckParams(const TScriptFunc* M, const std::vector<THtTypeStackItem>& Args) {
    const Integer n = static_cast<Integer>(Args.size());
    if (M->ParamCount < 0) return;  // takes any number of arguments
    // With a minimum of 1 and a count of 3, one to three arguments pass. Outside that range the
    // types are not compared, so the call gets a single message.
    if (n < M->MinParamCount || n > M->ParamCount) {
      Report(u"Parameter count mismatch for function %s", {M->Name() + u" " + M->Declaration}, swtWarning);
      return;
    }
    // The second bound keeps the index inside the routine's parameter table, whatever ParamCount
    // says.
    for (Integer i = 0; i < n && i < MaxScriptParams; ++i) {
      const TFuncParam& p = M->Params[i];
      const THtTypeStackItem& a = Args[static_cast<size_t>(i)];
      if (TypesCompatible(p.ParamType, a.VarType, p.ParamClass, a.ClassType)) continue;
      // The constant 0 stands for nil.
      if ((p.ParamType == varObject || p.ParamType == 73) && a.VarType == varInteger && !a.ConstValue.IsNull() &&
          a.ConstValue.VType() == varInteger && a.ConstValue.AsInteger() == 0)
        continue;
      Report(u"Incompatible method %s parameter type, expected %s got %s",
             {M->Name(), VarTypeName(p.ParamType), VarTypeName(a.VarType)}, swtWarning);
    }
  }

  std::vector<Word> ArgTypes(const std::vector<THtTypeStackItem>& Args) {
    std::vector<Word> codes;
    codes.reserve(Args.size());
    for (const THtTypeStackItem& a : Args) codes.push_back(static_cast<Word>(a.VarType));
    return codes;
  }

  // A member of the object on top of the stack, whose class C is known.
  bool MemberCall(const TExItem& It, TScriptClass* C, const std::vector<THtTypeStackItem>& Args) {
    TExCall& c = *It.Call;
    // The receiver's type and class are left on the call item itself, so they outlast this walk.
    c.ContextType = varObject;
    c.ContextClass = C;
    // Refers to the stack's top slot; the receiver must stay readable until its checking object
    // has run, and only then is it overwritten.
    THtTypeStackItem& obj = Stack.back();
    const bool index = c.MethodName == u"[";
    // An index picks the default property by the type of its first argument, so a class can have
    // one for integers and another for strings. Without arguments the code is 0, which no integer,
    // float or string index matches.
    const THtClassProperty* prop =
        index ? C->FindDefaultProperty(Args.empty() ? Word(0) : static_cast<Word>(Args[0].VarType))
              : C->FindProperty(c.MethodName);
    THtTypeStackItem result = TypeItem(varUnknown);
    if (prop) {
      CheckProperty(It, prop, Args);
      result = TypeItem(prop->ResultType, prop->ResultClass);
    } else if (TScriptFunc* m = C->FindMethod(c.MethodName, false, true)) {
      CheckParams(m, Args);
      // Runs before the declared result is applied, so the checker can supply a checking object
      // for the value returned.
      if (obj.MetaObject) obj.MetaObject->CheckMethod(&Ex, m, Args, Ex.Line, &It, result);
      if (m->ResultType != 0) {
        // The declared type replaces what the checker answered, but its checking object is saved
        // first and preferred over a new one from the result class. For a routine without a result
        // type the checker's answer stands whole.
        std::shared_ptr<IScriptMetaClass> meta = result.MetaObject;
        result = TypeItem(m->ResultType, m->ResultClass);
        result.MetaObject = meta ? meta : NewMetaObject(m->ResultClass);
      }
    } else {
      bool accepted = false;
      // A null method tells the checker that the class declares no such member; the name is still
      // available through the item.
      if (obj.MetaObject) accepted = obj.MetaObject->CheckMethod(&Ex, nullptr, Args, Ex.Line, &It, result);
      // A class that handles members itself, and members the native class publishes (events, say), are known at
      // run time only.
      if (!accepted && !C->fInheritedGenericHandler && !NativeMemberKnown(C, c.MethodName, Args))
        Report(u"Method %s not found in class %s", {c.MethodName, C->Name}, swtWarning);
    }
    // Code 0 can come from a checker's empty answer or a property without a known type.
    if (result.VarType == 0) result.VarType = varUnknown;
    obj = std::move(result);
    return true;
  }

  bool NativeMemberKnown(const TScriptClass* C, const String& Name, const std::vector<THtTypeStackItem>& Args) {
    if (!C->ClassPtr || C->IsOrdinalHelper) return false;
    // The look-up result itself is not used, only whether either of the two attempts finds
    // something.
    const std::vector<Word> codes = ArgTypes(Args);
    const void* member = nullptr;
    try {
      return FindNativeMember(P, C->ClassPtr, Name, codes.data(), static_cast<Integer>(codes.size()), member) !=
                 nmNone ||
             FindNativeMember(P, C->ClassPtr, Name, codes.data(), static_cast<Integer>(codes.size()), member,
                              true) != nmNone;
    } catch (const Exception&) {
      // A look-up that raises counts as not found, so the caller reports the member and the walk
      // continues.
      return false;
    }
  }

  // A class-level call (TFoo.Create(...)): the result is pushed.
  bool ClassCall(const TExItem& It, TScriptClass* K, const std::vector<THtTypeStackItem>& Args) {
    const String& name = It.Call->MethodName;
    const std::vector<Word> codes = ArgTypes(Args);
    // An overload that fits the arguments is preferred. Failing that, any class-level routine of
    // the name will do, so wrong arguments are reported as such and not as a missing method.
    TScriptFunc* m = K->FindMethod(name, codes, true);
    if (!m) m = K->FindMethod(name, false, true);
    if (!m) {
      if (!K->fInheritedGenericHandler && !(K->ClassPtr && !K->IsOrdinalHelper &&
                                            FindClassMethod(K->ClassPtr, name, codes.data(),
                                                            static_cast<Integer>(codes.size()))))
        Report(u"Method %s not found in class %s", {name, K->Name}, swtWarning);
      // The call still leaves one item, or the operators and calls after it would take the wrong
      // operands.
      return Push(TypeItem(varUnknown));
    }
    CheckParams(m, Args);
    if (m->ResultType == 0) return Push(TypeItem(varUnknown));
    if (m->IsConstructor) {
      // The class named in the call is used, not the one declaring the constructor: an inherited
      // constructor called on a descendant yields the descendant.
      THtTypeStackItem t = TypeItem(m->ResultType, K);
      t.MetaObject = NewMetaObject(K);
      if (t.MetaObject) {
        THtTypeStackItem res;
        // Lets the new checking object see the constructor's arguments. Its answer is discarded,
        // because the result type is already settled.
        t.MetaObject->CheckMethod(&Ex, m, Args, Ex.Line, &It, res);
      }
      return Push(std::move(t));
    }
    return Push(TypeItem(m->ResultType, m->ResultClass));
  }

  // A member of a simple value through its type's helper class H.
  bool HelperCall(const TExItem& It, TScriptClass* H, Integer T, const std::vector<THtTypeStackItem>& Args) {
    TExCall& c = *It.Call;
    // The simple type's own code is recorded, since the helper class alone does not tell it:
    // several integer codes share one helper.
    c.ContextType = static_cast<Word>(T);
    c.ContextClass = H;
    THtTypeStackItem result = TypeItem(varUnknown);
    if (const THtClassProperty* prop = H->FindProperty(c.MethodName)) {
      CheckProperty(It, prop, Args);
      result = TypeItem(prop->ResultType, prop->ResultClass);
    } else if (TScriptFunc* m = H->FindMethod(c.MethodName, ArgTypes(Args), false)) {
      CheckParams(m, Args);
      if (m->ResultType != 0) result = TypeItem(m->ResultType, m->ResultClass);
    } else {
      Report(u"Method %s not found in class %s", {c.MethodName, H->Name}, swtWarning);
    }
    // Only now is the receiver replaced, with varUnknown if the member was not found.
    Stack.back() = std::move(result);
    return true;
  }
};

}  // namespace

void CheckAssignment(TScriptExpression& Left, const THtTypeStackItem& LeftType, const THtTypeStackItem& RightType) {
  TScriptClass* l = LeftType.ClassType;
  TScriptClass* r = RightType.ClassType;
  const std::vector<TExItem>& items = Left.Items();
  // The value's class must be the target's or descend from it. Nothing is reported while either
  // class is unknown.
  if (l && r && !ClassDescends(r, l) && Left.ScriptUnit && !items.empty()) {
    // The target's source range: from its first item to the end of the last one written.
    Integer start = 0, end = 0;
    for (const TExItem& it : items) {
      // Items may be stored out of source order, so the smallest start and largest end are taken:
      // ranges 14 to 17 and 10 to 13 give 10 to 17. A start of 0 counts as no position.
      if (it.ScriptPos.X > 0 && (start == 0 || it.ScriptPos.X < start)) start = it.ScriptPos.X;
      end = std::max(end, it.ScriptPos.Y);
    }
    Left.ScriptUnit->AddWarning(u"Incompatible types: " + r->Declaration + u" and " + l->Declaration, Left.Line,
                                start, end, swtWarning);
  }
  // Only a target that ends in a plain variable can remember the checking object. It is replaced
  // even by null, so a variable does not keep the checker of its previous value.
  if (!items.empty() && items.back().ItemType == xtVar && items.back().Variable)
    items.back().Variable->MetaObject = RightType.MetaObject;
}

// An empty expression leaves ResultType untouched, so the caller should set it beforehand.
void TScriptExpression::CheckTypes(PHtTypeStackItem ResultType) {
  if (FItems.empty()) return;
  TTypeChecker(*this).Run(ResultType);
}

void TScriptExpression::ClearRunStack(Integer From) {
  // A negative From clears everything; cast directly, it would become a huge index and clear
  // nothing. Slots are emptied but the stack keeps its size.
  for (size_t i = static_cast<size_t>(std::max(From, 0)); i < RunStack.size(); ++i) RunStack[i] = nullptr;
}

}  // namespace ht
