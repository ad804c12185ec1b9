#include "script/script_compiled.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_values.h"

namespace ht {

namespace {

// ---- Integer code ------------------------------------------------------------------------------------------------
// An expression of Integer variables, constants, + - * and unary minus, elements of array variables and, in a
// condition, one comparison at the end, as a flat list of operations on a small stack of Integers. Evaluating it
// changes nothing, so it may be tried first and given up.

enum TIntOpCode : uint8_t { icVar, icConst, icAdd, icSub, icMul, icNeg, icElement, icCompare };

// + - * of Integers wrap at 32 bits as the statement tree's do: worked on unsigned values, where overflow is defined.
constexpr Integer Wrapped(TExOperation Op, Integer X, Integer Y) {
  const auto x = static_cast<uint32_t>(X), y = static_cast<uint32_t>(Y);
  return static_cast<Integer>(Op == eoPlus ? x + y : Op == eoMinus ? x - y : x * y);
}

struct TIntOp {
  TIntOpCode Code;
  TExOperation Compare = eoNone;
  Integer Value = 0;
  TExVariable* Var = nullptr;
};

// The most values the code holds at once; deeper expressions stay with the tree.
constexpr size_t kMaxIntDepth = 16;

// The hooks through which the host may watch variables: the code runs only while none of them is set.
class THookWatch {
 public:
  void Add(const TExVariable* V) {
    if (V->fIsTemp) return;
    for (PHtGetSetVarEvent h : {V->fOnGetVar, V->fOnSetVar}) {
      if (!h || std::find(Hooks, Hooks + Count, h) != Hooks + Count) continue;
      // Variables of many engines in one statement: the tree takes it.
      if (Count == kMaxHooks) {
        Overflow = true;
        return;
      }
      Hooks[Count++] = h;
    }
  }
  // No debugger that watches the steps and no hook set: the steps of an evaluation change nothing but the counters.
  bool Quiet(const THtScriptParser* P) const {
    if (Overflow || P->DebuggerWatches()) return false;
    for (size_t i = 0; i < Count; ++i)
      if (*Hooks[i]) return false;
    return true;
  }

 private:
  static constexpr size_t kMaxHooks = 4;
  PHtGetSetVarEvent Hooks[kMaxHooks] = {};
  size_t Count = 0;
  bool Overflow = false;
};

class TIntCode {
 public:
  // Compiles Items[From, To); false for anything else than the forms above.
  bool Build(const std::vector<TExItem>& Items, size_t From, size_t To, bool Condition, THookWatch& Watch) {
    // For each value on the stack, the index of the operation that made it.
    std::vector<size_t> made;
    for (size_t k = From; k < To; ++k) {
      const TExItem& it = Items[k];
      if (Ended) return false;
      switch (it.ItemType) {
        case xtNone:
          break;
        case xtVar:
          Watch.Add(it.Variable);
          made.push_back(Ops.size());
          Ops.push_back({icVar, eoNone, 0, it.Variable});
          break;
        case xtInteger:
          made.push_back(Ops.size());
          Ops.push_back({icConst, eoNone, it.IntValue, nullptr});
          break;
        case xtInt64:
          if (it.Int64Value < 0 || it.Int64Value > 2147483647) return false;
          made.push_back(Ops.size());
          Ops.push_back({icConst, eoNone, static_cast<Integer>(it.Int64Value), nullptr});
          break;
        case xtOperation: {
          const TExOperation op = it.Operation;
          if (op == eoUnarMinus) {
            if (made.empty()) return false;
            made.back() = Ops.size();
            Ops.push_back({icNeg});
            break;
          }
          if (made.size() < 2) return false;
          made.pop_back();
          made.back() = Ops.size();
          if (op == eoPlus || op == eoMinus || op == eoMul) {
            Ops.push_back({op == eoPlus ? icAdd : op == eoMinus ? icSub : icMul});
          } else if (Condition && op >= eoEq && op <= eoLessEq) {
            // The comparison ends the code: its Boolean takes part in no further Integer operation.
            Ops.push_back({icCompare, op});
            Ended = true;
          } else {
            return false;
          }
          break;
        }
        case xtFunction: {
          // An element of an array variable: the variable's operation becomes the element read after the index.
          if (it.FuncType == ftFunction || it.ParamCount != 1 || it.Call->ScriptClass || it.Call->MethodName != u"[")
            return false;
          if (made.size() < 2) return false;
          const size_t arrayOp = made[made.size() - 2];
          if (Ops[arrayOp].Code != icVar) return false;
          TExVariable* array = Ops[arrayOp].Var;
          Ops.erase(Ops.begin() + static_cast<std::ptrdiff_t>(arrayOp));
          made.pop_back();
          made.back() = Ops.size();
          Ops.push_back({icElement, eoNone, 0, array});
          break;
        }
        default:
          return false;
      }
      if (made.size() > kMaxIntDepth) return false;
    }
    return made.size() == 1 && Ended == Condition;
  }

  // The tree's own short forms (one variable or constant, one operation on two of them) cost less than the code:
  // it pays for element reads and longer expressions.
  bool Worth() const {
    return Ops.size() > 3 || std::any_of(Ops.begin(), Ops.end(), [](const TIntOp& op) { return op.Code == icElement; });
  }

  // The value (a comparison's as 0 or 1); false, with nothing done, when an operand is no Integer or an index lies
  // outside its array.
  bool Eval(Integer& Out) const {
    Integer st[kMaxIntDepth];
    size_t sp = 0;
    for (const TIntOp& op : Ops) {
      switch (op.Code) {
        case icVar: {
          const Variant& v = op.Var->FValue;
          if (v.VType() != varInteger) return false;
          st[sp++] = v.VInteger();
          break;
        }
        case icConst:
          st[sp++] = op.Value;
          break;
        case icAdd:
          --sp;
          st[sp - 1] = Wrapped(eoPlus, st[sp - 1], st[sp]);
          break;
        case icSub:
          --sp;
          st[sp - 1] = Wrapped(eoMinus, st[sp - 1], st[sp]);
          break;
        case icMul:
          --sp;
          st[sp - 1] = Wrapped(eoMul, st[sp - 1], st[sp]);
          break;
        case icNeg:
          st[sp - 1] = Wrapped(eoMinus, 0, st[sp - 1]);
          break;
        case icElement: {
          const Variant& a = op.Var->FValue;
          const Integer i = st[sp - 1];
          if (!a.IsArray() || i < 0 || i >= a.ArrayCount()) return false;
          const Variant& e = a.ArrayData()[i];
          if (e.VType() != varInteger) return false;
          st[sp - 1] = e.VInteger();
          break;
        }
        case icCompare:
          --sp;
          st[sp - 1] = CompareIntegers(op.Compare, st[sp - 1], st[sp]) ? 1 : 0;
          break;
      }
    }
    Out = st[0];
    return true;
  }

 private:
  std::vector<TIntOp> Ops;
  bool Ended = false;
};

// The steps an evaluation of E starts with, in a quiet engine (no debugger to tell): false when the engine is
// halted.
inline bool QuietStart(THtScriptParser* P, TScriptExpression* E) {
  P->CurrentExpression = E;
  if (P->fHalt) return false;
  P->Step();
  P->fDebugLastExecutedPos = E->ScriptPos;
  return true;
}

// A variable that takes an Integer as it is.
bool TakesInteger(const TExVariable* V) {
  return V->fDataType == 0 || V->fDataType == varInteger || V->fDataType == varVariant;
}

// A condition: Integer code when it has that form, else the expression's own Boolean evaluation.
class TCompiledCondition {
 public:
  explicit TCompiledCondition(TScriptExpression* E) : Expr(E) {
    const auto& items = E->Items();
    auto code = std::make_unique<TIntCode>();
    if (code->Build(items, 0, items.size(), true, Watch) && code->Worth()) Code = std::move(code);
  }
  bool Value(THtScriptParser* P) const {
    Integer r;
    if (Code && Watch.Quiet(P) && Code->Eval(r) && QuietStart(P, Expr)) return r != 0;
    return Expr->CalcBoolean();
  }
  bool Compiled() const { return Code != nullptr; }

 private:
  TScriptExpression* Expr;
  std::unique_ptr<TIntCode> Code;
  THookWatch Watch;
};

// ---- Statements --------------------------------------------------------------------------------------------------

class TCompiledTree : public TCompiledStatement {
 public:
  explicit TCompiledTree(TScriptStatement* S) : Statement(S) {}
  TScriptExitResult Run(THtScriptParser*) override { return Statement->Run(); }
  TScriptStatement* Statement;
};

class TCompiledSequence : public TCompiledStatement {
 public:
  explicit TCompiledSequence(bool ACheckHalt) : CheckHalt(ACheckHalt) {}
  TScriptExitResult Run(THtScriptParser* P) override {
    for (const TCompiledStatementPtr& st : List) {
      const TScriptExitResult r = st->Run(P);
      if (r != erNormal) return r;
      if (CheckHalt && P->fHalt) break;
    }
    return erNormal;
  }
  std::vector<TCompiledStatementPtr> List;
  // A sequence looks at the halt flag after each statement; a routine's body leaves that to its statements.
  bool CheckHalt;
};

// "V := E" with E Integer code and V a variable that takes an Integer as it is.
class TCompiledAssign : public TCompiledStatement {
 public:
  TCompiledAssign(TAssignStatement* S, TExVariable* V, std::unique_ptr<TIntCode> C, THookWatch W)
      : Statement(S), Target(V), Code(std::move(C)), Watch(std::move(W)) {}
  TScriptExitResult Run(THtScriptParser* P) override {
    Integer r;
    if (!Watch.Quiet(P) || !Code->Eval(r)) return Statement->Run();
    if (QuietStart(P, Statement->Right.get())) Target->FValue.SetInteger(r);
    return erNormal;
  }
  TAssignStatement* Statement;
  TExVariable* Target;
  std::unique_ptr<TIntCode> Code;
  THookWatch Watch;
};

// "V := V op X" (op + - or *, X a variable or a constant) on Integers: V changes in place.
template <TExOperation Op>
class TCompiledUpdate : public TCompiledStatement {
 public:
  TCompiledUpdate(TAssignStatement* S, TExVariable* V, TExVariable* X, const Variant* C, THookWatch W)
      : Statement(S), Target(V), Operand(X), Constant(C), Watch(std::move(W)) {}
  TScriptExitResult Run(THtScriptParser* P) override {
    Variant& v = Target->FValue;
    const Variant& r = Operand ? Operand->FValue : *Constant;
    if (v.VType() != varInteger || r.VType() != varInteger || !Watch.Quiet(P)) return Statement->Run();
    if (!QuietStart(P, Statement->Right.get())) return erNormal;
    Apply(v, r);
    return erNormal;
  }
  Int64 RunPasses(THtScriptParser* P, Variant& LoopVar, Int64 Count) override {
    if (!Watch.Quiet(P)) return 0;
    // An attached debugger may start to watch at any pass; without one there is nothing to ask.
    const Int64 k = P->FInstanceDebugger || debugger_detail::AnyGlobalDebugger() ? Passes<true>(P, LoopVar, Count)
                                                                                 : Passes<false>(P, LoopVar, Count);
    P->PassesInOneGo += k;
    return k;
  }
  template <bool Attached>
  Int64 Passes(THtScriptParser* P, Variant& LoopVar, Int64 Count) {
    Variant& v = Target->FValue;
    const Variant& r = Operand ? Operand->FValue : *Constant;
    TScriptExpression* right = Statement->Right.get();
    Int64 k = 0;
    // Each pass takes two steps, the loop's and the evaluation's.
    for (; k < Count; ++k) {
      if (v.VType() != varInteger || r.VType() != varInteger || LoopVar.VType() != varInteger || P->fHalt ||
          (Attached && P->DebuggerWatches()) || !P->TakeSteps(2))
        break;
      P->CurrentExpression = right;
      P->fDebugLastExecutedPos = right->ScriptPos;
      Apply(v, r);
      LoopVar.IntegerRef() = Wrapped(eoPlus, LoopVar.VInteger(), 1);
    }
    return k;
  }
  static void Apply(Variant& v, const Variant& r) {
    v.IntegerRef() = Wrapped(Op, v.VInteger(), r.VInteger());
  }
  TAssignStatement* Statement;
  TExVariable* Target;
  TExVariable* Operand;
  const Variant* Constant;
  THookWatch Watch;
};

// "A[I] := E" with I and E Integer code, A an array variable whose elements take an Integer as it is.
class TCompiledStore : public TCompiledStatement {
 public:
  TCompiledStore(TAssignStatement* S, TExVariable* A, std::unique_ptr<TIntCode> I, std::unique_ptr<TIntCode> C,
                 THookWatch W)
      : Statement(S), Array(A), Index(std::move(I)), Code(std::move(C)), Watch(std::move(W)) {}
  TScriptExitResult Run(THtScriptParser* P) override {
    Integer value, i;
    const Variant& a = Array->FValue;
    if (!Watch.Quiet(P) || !Code->Eval(value) || !Index->Eval(i) || !a.IsArray() || i < 0 || i >= a.ArrayCount())
      return Statement->Run();
    const Word elem = a.ArrayElemType();
    if (elem != varVariant && elem != varEmpty && elem != varInteger) return Statement->Run();
    // The value's evaluation, then the target's, as the tree takes them; the position stays the value's.
    TScriptExpression* right = Statement->Right.get();
    TScriptExpression* left = Statement->Left.get();
    if (!QuietStart(P, right)) return Statement->Run();
    P->CurrentExpression = left;
    if (P->fHalt) return erNormal;
    P->Step();
    try {
      Array->FValue.MutableArrayData()[i].SetInteger(value);
    } catch (...) {
      if (P->ExceptionLine == 0) P->ExceptionLine = left->Line;
      P->DebugException();
      throw;
    }
    return erNormal;
  }
  TAssignStatement* Statement;
  TExVariable* Array;
  std::unique_ptr<TIntCode> Index, Code;
  THookWatch Watch;
};

class TCompiledIf : public TCompiledStatement {
 public:
  TCompiledIf(TIfStatement* S, TCompiledStatementPtr AThen, TCompiledStatementPtr AElse)
      : Condition(S->Condition.get()), StThen(std::move(AThen)), StElse(std::move(AElse)) {}
  TScriptExitResult Run(THtScriptParser* P) override {
    if (P->fHalt) return erNormal;
    TCompiledStatement* branch = Condition.Value(P) ? StThen.get() : StElse.get();
    return branch ? branch->Run(P) : erNormal;
  }
  TCompiledCondition Condition;
  TCompiledStatementPtr StThen, StElse;
};

class TCompiledFor : public TCompiledStatement {
 public:
  TCompiledFor(TForStatement* S, TCompiledStatementPtr ALoop) : Statement(S), Loop(std::move(ALoop)) {}
  TScriptExitResult Run(THtScriptParser*) override { return Statement->RunCounting(Loop.get()); }
  TForStatement* Statement;
  TCompiledStatementPtr Loop;
};

class TCompiledWhile : public TCompiledStatement {
 public:
  TCompiledWhile(TWhileStatement* S, TCompiledStatementPtr ALoop)
      : Condition(S->Condition.get()), Loop(std::move(ALoop)) {}
  TScriptExitResult Run(THtScriptParser* P) override {
    for (;;) {
      P->Step();
      if (!Condition.Value(P) || P->fHalt) return erNormal;
      const TScriptExitResult r = Loop ? Loop->Run(P) : erNormal;
      if (r != erNormal && r != erContinue) return r == erBreak ? erNormal : r;
      if (P->fHalt) return erNormal;
    }
  }
  TCompiledCondition Condition;
  TCompiledStatementPtr Loop;
};

bool IsTree(const TCompiledStatementPtr& C) { return !C || dynamic_cast<TCompiledTree*>(C.get()); }

TCompiledStatementPtr CompileAssign(TAssignStatement* S) {
  if (!S->Right || S->Operation != eoNone) return nullptr;
  const auto& right = S->Right->Items();
  const auto& left = S->Left->Items();
  THookWatch watch;
  auto code = std::make_unique<TIntCode>();
  if (!code->Build(right, 0, right.size(), false, watch)) return nullptr;
  if (TExVariable* v = S->Left->SingleVariable(); v && TakesInteger(v) && !v->fIsTemp) {
    TExVariable* x = nullptr;
    const Variant* constant = nullptr;
    const TExOperation op = S->Right->InPlaceForm(v, x, constant);
    if (op != eoNone) {
      watch.Add(v);
      if (op == eoPlus) return std::make_unique<TCompiledUpdate<eoPlus>>(S, v, x, constant, std::move(watch));
      if (op == eoMinus) return std::make_unique<TCompiledUpdate<eoMinus>>(S, v, x, constant, std::move(watch));
      return std::make_unique<TCompiledUpdate<eoMul>>(S, v, x, constant, std::move(watch));
    }
  }
  if (TExVariable* v = S->Left->SingleVariable()) {
    if (!TakesInteger(v) || !code->Worth()) return nullptr;
    watch.Add(v);
    return std::make_unique<TCompiledAssign>(S, v, std::move(code), std::move(watch));
  }
  // An element of an array variable: the variable, the index, the element item.
  const size_t n = left.size();
  if (n < 3) return nullptr;
  const TExItem& a = left[0];
  const TExItem& m = left[n - 1];
  if (a.ItemType != xtVar || a.Variable->fIsTemp || m.ItemType != xtFunction || m.FuncType == ftFunction ||
      m.ParamCount != 1 || m.Call->ScriptClass || m.Call->MethodName != u"[")
    return nullptr;
  auto index = std::make_unique<TIntCode>();
  if (!index->Build(left, 1, n - 1, false, watch)) return nullptr;
  watch.Add(a.Variable);
  return std::make_unique<TCompiledStore>(S, a.Variable, std::move(index), std::move(code), std::move(watch));
}

TCompiledStatementPtr CompileSequence(const std::vector<TScriptStatementPtr>& List, bool CheckHalt) {
  auto seq = std::make_unique<TCompiledSequence>(CheckHalt);
  for (const TScriptStatementPtr& st : List) seq->List.push_back(CompileStatement(st.get()));
  return seq;
}

}  // namespace

TCompiledStatementPtr CompileStatement(TScriptStatement* S) {
  if (!S) return nullptr;
  TCompiledStatementPtr c;
  if (auto* seq = dynamic_cast<TScriptStatementSequence*>(S)) {
    c = CompileSequence(seq->List, true);
    const auto& list = static_cast<TCompiledSequence*>(c.get())->List;
    if (std::all_of(list.begin(), list.end(), IsTree)) c.reset();
  } else if (auto* assign = dynamic_cast<TAssignStatement*>(S)) {
    c = CompileAssign(assign);
  } else if (auto* branch = dynamic_cast<TIfStatement*>(S)) {
    TCompiledStatementPtr then = CompileStatement(branch->StThen.get());
    TCompiledStatementPtr otherwise = CompileStatement(branch->StElse.get());
    auto compiled = std::make_unique<TCompiledIf>(branch, std::move(then), std::move(otherwise));
    if (compiled->Condition.Compiled() || !IsTree(compiled->StThen) || !IsTree(compiled->StElse))
      c = std::move(compiled);
  } else if (auto* loop = dynamic_cast<TForStatement*>(S)) {
    TCompiledStatementPtr body = CompileStatement(loop->Loop.get());
    if (!loop->IsIn && !IsTree(body)) c = std::make_unique<TCompiledFor>(loop, std::move(body));
  } else if (auto* loop = dynamic_cast<TWhileStatement*>(S)) {
    auto compiled = std::make_unique<TCompiledWhile>(loop, CompileStatement(loop->Loop.get()));
    if (compiled->Condition.Compiled() || !IsTree(compiled->Loop)) c = std::move(compiled);
  }
  if (!c) c = std::make_unique<TCompiledTree>(S);
  return c;
}

TCompiledStatementPtr CompileRoutineBody(TScriptStatementSequence* Body) {
  TCompiledStatementPtr c = CompileSequence(Body->List, false);
  const auto& list = static_cast<TCompiledSequence*>(c.get())->List;
  if (std::all_of(list.begin(), list.end(), IsTree)) c.reset();
  return c;
}

// ---- Integer routines --------------------------------------------------------------------------------------------
// Every value such a body makes is an Integer (its locals are declared so and start at 0, its callees answer
// Integers), so its code never has to give up: it runs to the end on plain Integers in the slots.

namespace {

// The ...Local forms take a local and a constant ("n - 1", "n < 2") in one operation.
enum TSlotOpCode : uint8_t { soLocal, soConst, soAdd, soSub, soMul, soNeg, soCompare, soCall, soAddLocal, soSubLocal,
                             soCompareLocal };

struct TSlotOp {
  TSlotOpCode Code;
  TExOperation Compare = eoNone;
  // The slot of soLocal and the ...Local forms, the constant of soConst, the argument count of soCall.
  Integer Value = 0;
  // The constant of the ...Local forms.
  Integer Constant = 0;
  TScriptFunc* Func = nullptr;
};

// One expression of the body: its tree expression (for the current expression and position) and its code.
struct TSlotExpression {
  TScriptExpression* Expr = nullptr;
  std::vector<TSlotOp> Ops;
  bool Calls = false;
};

enum TSlotStatementKind : uint8_t { ssAssign, ssIf, ssBlock };

struct TSlotStatement {
  TSlotStatementKind Kind = ssAssign;
  // The assigned slot.
  Integer Target = 0;
  TSlotExpression Expr;
  // A block's statements; an if's then branch (zero or one statement).
  std::vector<TSlotStatement> Then;
  // An if's else branch (zero or one statement).
  std::vector<TSlotStatement> Else;
};

// The shape a routine must have to take part: checked on callees too, before their bodies are compiled.
bool HasIntegerShape(const TScriptFunc* F) {
  if (F->MagicFunc || F->IsExternal || !F->fBody || !F->LocalVars || F->ResultType != varInteger || F->IsMethod ||
      F->IsConstructor || F->IsDestructor || F->ClassPtr || F->ObjectPtr || F->Native)
    return false;
  const Integer count = F->LocalVars->Count();
  if (F->ParamCount >= count || count > TCompiledRoutine::kMaxSlots) return false;
  TExVariable* const* vars = F->LocalVars->Items();
  for (Integer i = 0; i < F->ParamCount; ++i)
    if (F->Params[i].VarFlag || F->Params[i].ParamType != varInteger) return false;
  for (Integer i = 0; i < count; ++i) {
    const TExVariable* v = vars[i];
    if (v->fDataType != varInteger || v->fIsTemp || v->fOnGetVar || v->fOnSetVar) return false;
    // A declared initial value other than nothing: the tree's own start.
    if (i >= F->ParamCount && static_cast<size_t>(i) < F->LocalVarsValues.size() &&
        !F->LocalVarsValues[static_cast<size_t>(i)].IsEmptyOrNull())
      return false;
  }
  return true;
}

class TSlotCompiler {
 public:
  explicit TSlotCompiler(TScriptFunc* F) : Func(F) {}

  bool Statements(const std::vector<TScriptStatementPtr>& List, std::vector<TSlotStatement>& Out) {
    for (const TScriptStatementPtr& st : List) {
      Out.emplace_back();
      if (!Statement(st.get(), Out.back())) return false;
    }
    return true;
  }

 private:
  bool Statement(TScriptStatement* S, TSlotStatement& Out) {
    if (auto* seq = dynamic_cast<TScriptStatementSequence*>(S)) {
      Out.Kind = ssBlock;
      return Statements(seq->List, Out.Then);
    }
    if (auto* assign = dynamic_cast<TAssignStatement*>(S)) {
      if (!assign->Right || assign->Operation != eoNone) return false;
      TExVariable* target = assign->Left->SingleVariable();
      Out.Kind = ssAssign;
      Out.Target = Slot(target);
      return Out.Target >= 0 && Expression(assign->Right.get(), false, Out.Expr);
    }
    if (auto* branch = dynamic_cast<TIfStatement*>(S)) {
      Out.Kind = ssIf;
      if (!Expression(branch->Condition.get(), true, Out.Expr)) return false;
      for (auto [from, to] : {std::pair{branch->StThen.get(), &Out.Then}, std::pair{branch->StElse.get(), &Out.Else}})
        if (from) {
          to->emplace_back();
          if (!Statement(from, to->back())) return false;
        }
      return true;
    }
    return false;
  }

  Integer Slot(const TExVariable* V) const {
    if (!V) return -1;
    TExVariable* const* vars = Func->LocalVars->Items();
    for (Integer i = 0; i < Func->LocalVars->Count(); ++i)
      if (vars[i] == V) return i;
    return -1;
  }

  // The code of E; a condition ends with its comparison, any other expression makes an Integer.
  bool Expression(TScriptExpression* E, bool Condition, TSlotExpression& Out) {
    Out.Expr = E;
    if (E->Malformed()) return false;
    size_t depth = 0;
    bool ended = false;
    for (const TExItem& it : E->Items()) {
      if (ended) return false;
      switch (it.ItemType) {
        case xtNone:
          continue;
        case xtVar: {
          const Integer slot = Slot(it.Variable);
          if (slot < 0) return false;
          Out.Ops.push_back({soLocal, eoNone, slot});
          ++depth;
          break;
        }
        case xtInteger:
          Out.Ops.push_back({soConst, eoNone, it.IntValue});
          ++depth;
          break;
        case xtInt64:
          if (it.Int64Value < 0 || it.Int64Value > 2147483647) return false;
          Out.Ops.push_back({soConst, eoNone, static_cast<Integer>(it.Int64Value)});
          ++depth;
          break;
        case xtOperation: {
          const TExOperation op = it.Operation;
          if (op == eoUnarMinus) {
            if (depth < 1) return false;
            Out.Ops.push_back({soNeg});
            break;
          }
          if (depth < 2) return false;
          --depth;
          if (op == eoPlus || op == eoMinus || op == eoMul) {
            Out.Ops.push_back({op == eoPlus ? soAdd : op == eoMinus ? soSub : soMul});
          } else if (Condition && op >= eoEq && op <= eoLessEq) {
            Out.Ops.push_back({soCompare, op});
            ended = true;
          } else {
            return false;
          }
          FoldLocal(Out.Ops);
          break;
        }
        case xtFunction: {
          TScriptFunc* f = it.Call ? it.Call->Func : nullptr;
          if (it.FuncType != ftFunction || !f || it.Call->ScriptClass || it.ParamCount != f->ParamCount ||
              static_cast<size_t>(it.ParamCount) > depth)
            return false;
          // The callee runs its own compiled form: it is this routine, or one compiled before it.
          if (f != Func && !f->fSlotRoutine) return false;
          if (!HasIntegerShape(f)) return false;
          depth -= static_cast<size_t>(it.ParamCount);
          Out.Ops.push_back({soCall, eoNone, it.ParamCount, 0, f});
          Out.Calls = true;
          ++depth;
          break;
        }
        default:
          return false;
      }
      if (depth > kMaxIntDepth) return false;
    }
    return depth == 1 && ended == Condition;
  }

  // A local and a constant just before the operation that takes them become one operation.
  static void FoldLocal(std::vector<TSlotOp>& Ops) {
    const size_t n = Ops.size();
    if (n < 3 || Ops[n - 3].Code != soLocal || Ops[n - 2].Code != soConst) return;
    const TSlotOpCode code = Ops[n - 1].Code;
    const TSlotOpCode folded = code == soAdd ? soAddLocal : code == soSub ? soSubLocal : code == soCompare ? soCompareLocal : code;
    if (folded == code) return;
    const TSlotOp op{folded, Ops[n - 1].Compare, Ops[n - 3].Value, Ops[n - 2].Value};
    Ops.resize(n - 3);
    Ops.push_back(op);
  }

  TScriptFunc* Func;
};

class TSlotRoutine : public TCompiledRoutine {
 public:
  TSlotRoutine(TScriptFunc* F, std::vector<TSlotStatement> B) : Func(F), Body(std::move(B)) {}

  void Run(THtScriptParser* P, Integer* Slots) const override {
    // The body's own statements go on after a halt (each does nothing then), as the tree's do.
    for (const TSlotStatement& st : Body) Exec(P, Slots, st);
  }

 private:
  void Exec(THtScriptParser* P, Integer* Slots, const TSlotStatement& S) const {
    switch (S.Kind) {
      case ssAssign: {
        if (!Start(P, Slots, S.Expr.Expr)) return;
        const Integer v = Value(P, Slots, S.Expr);
        // A halt during a call leaves the target as it was.
        if (S.Expr.Calls && P->fHalt) return;
        Slots[S.Target] = v;
        return;
      }
      case ssIf: {
        if (P->fHalt) return;
        const bool c = Start(P, Slots, S.Expr.Expr) && Value(P, Slots, S.Expr) != 0;
        const std::vector<TSlotStatement>& branch = c ? S.Then : S.Else;
        if (!branch.empty()) Exec(P, Slots, branch.front());
        return;
      }
      case ssBlock:
        for (const TSlotStatement& st : S.Then) {
          Exec(P, Slots, st);
          if (P->fHalt) break;
        }
        return;
    }
  }

  // The steps an evaluation starts with; false when the engine is halted. A debugger that watches the steps sees
  // the locals' variables hold this activation's values, and what it changes in them comes back.
  bool Start(THtScriptParser* P, Integer* Slots, TScriptExpression* E) const {
    P->CurrentExpression = E;
    if (P->DebuggerWatches()) [[unlikely]]
      DebugStep(P, Slots);
    if (P->fHalt) return false;
    P->Step();
    P->fDebugLastExecutedPos = E->ScriptPos;
    return true;
  }

  void DebugStep(THtScriptParser* P, Integer* Slots) const {
    TExVariable* const* vars = Func->LocalVars->Items();
    const Integer count = Func->LocalVars->Count();
    for (Integer i = 0; i < count; ++i) vars[i]->FValue.SetInteger(Slots[i]);
    ++P->SlotHandovers;
    P->DebugStep();
    for (Integer i = 0; i < count; ++i) {
      const Variant& v = vars[i]->FValue;
      Slots[i] = v.VType() == varInteger ? v.VInteger() : v.AsInteger();
    }
  }

  Integer Value(THtScriptParser* P, Integer* Slots, const TSlotExpression& E) const {
    if (!E.Calls) return Eval(P, Slots, E);
    try {
      return Eval(P, Slots, E);
    } catch (...) {
      // As an evaluation of the tree records where an error from a routine it called came through.
      if (P->ExceptionLine == 0) P->ExceptionLine = E.Expr->Line;
      P->DebugException();
      throw;
    }
  }

  static Integer Eval(THtScriptParser* P, const Integer* Slots, const TSlotExpression& E) {
    Integer st[kMaxIntDepth];
    size_t sp = 0;
    for (const TSlotOp& op : E.Ops) {
      switch (op.Code) {
        case soLocal:
          st[sp++] = Slots[op.Value];
          break;
        case soConst:
          st[sp++] = op.Value;
          break;
        case soAdd:
          --sp;
          st[sp - 1] = Wrapped(eoPlus, st[sp - 1], st[sp]);
          break;
        case soSub:
          --sp;
          st[sp - 1] = Wrapped(eoMinus, st[sp - 1], st[sp]);
          break;
        case soMul:
          --sp;
          st[sp - 1] = Wrapped(eoMul, st[sp - 1], st[sp]);
          break;
        case soNeg:
          st[sp - 1] = Wrapped(eoMinus, 0, st[sp - 1]);
          break;
        case soCompare:
          --sp;
          st[sp - 1] = CompareIntegers(op.Compare, st[sp - 1], st[sp]) ? 1 : 0;
          break;
        case soAddLocal:
          st[sp++] = Wrapped(eoPlus, Slots[op.Value], op.Constant);
          break;
        case soSubLocal:
          st[sp++] = Wrapped(eoMinus, Slots[op.Value], op.Constant);
          break;
        case soCompareLocal:
          st[sp++] = CompareIntegers(op.Compare, Slots[op.Value], op.Constant) ? 1 : 0;
          break;
        case soCall: {
          sp -= static_cast<size_t>(op.Value);
          P->CurrentExpression = E.Expr;
          const Integer r = op.Func->CallSlots(P, st + sp);
          P->CurrentExpression = E.Expr;
          st[sp++] = r;
          break;
        }
      }
    }
    return st[0];
  }

  TScriptFunc* Func;
  std::vector<TSlotStatement> Body;
};

}  // namespace

std::unique_ptr<TCompiledRoutine> CompileIntegerRoutine(TScriptFunc* F) {
  if (!HasIntegerShape(F)) return nullptr;
  std::vector<TSlotStatement> body;
  TSlotCompiler compiler(F);
  if (!compiler.Statements(static_cast<TScriptStatementSequence*>(F->fBody.get())->List, body)) return nullptr;
  return std::make_unique<TSlotRoutine>(F, std::move(body));
}

}  // namespace ht
