// One expression of a script in postfix form: the parser that builds its items from the tokens, and the
// evaluator that runs them over a stack of variable references.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_tokenizer.h"
#include "script/script_values.h"

namespace ht {

class THtScriptParser;
class THtScriptUnit;
class TScriptClass;
class TScriptFunc;
struct TReflectIndexed;
class TScriptStatement;
class TScriptExpression;
struct THtTypeStackItem;

HT_ENUM(TExItemType, xtNone, xtOperation, xtString, xtInteger, xtInt64, xtFloat, xtBoolean, xtVar, xtClass,
        xtFunction, xtBracket, xtProcRef, xtStatement)

// Values from eoNot on are unary.
HT_ENUM(TExOperation, eoNone, eoPlus, eoMinus, eoMul, eoDiv, eoDivInt, eoMod, eoAnd, eoOr, eoXor, eoShl, eoShr, eoEq,
        eoNotEQ, eoAbove, eoAboveEq, eoLess, eoLessEq, eoIndex, eoIs, eoIn, eoNotIn, eoRange, eoNot, eoRef,
        eoAddress, eoUnarMinus)

HT_ENUM(TFuncType, ftFunction, ftPropertyInfo, ftMethodInfo, ftMethod, ftRttiProperty, ftRTTIField, ftRTTIMethod,
        ftHtMethod)

// The most brackets, calls and prefix operators an expression holds open at once; beyond, "Nesting too deep".
constexpr Integer MaxExpressionNesting = 1024;

// Binding strength of each operation (higher binds tighter).
extern const Integer OperationPriority[27];

// The routine that carries out an operation: the four arithmetic operators have their own, every other operation
// the generic one.
using TOpProc = void (TScriptExpression::*)(TExOperation Op);
TOpProc OperationProc(TExOperation Op);

struct TScriptPoint {
  Integer X = 0;
  Integer Y = 0;
};

// The own part of a call or member item.
struct TExCall {
  TScriptFunc* Func = nullptr;
  // The name as written; the evaluator resolves it when no routine was found while parsing.
  String MethodName;
  // A member item whose object is a class (TFoo.Create).
  TScriptClass* ScriptClass = nullptr;
  // Caches of member access on native objects.
  TScriptClass* GenericHandlerClass = nullptr;
  TClass LastClass = nullptr;
  // The native member found on the first run (TNativeMemberKind and the member), kept while the class stays.
  const void* NativeMember = nullptr;
  Byte NativeKind = 0;
  // The type and class on which the static checks looked the member up, for code insight.
  Word ContextType = 0;
  TScriptClass* ContextClass = nullptr;
};

// One postfix item, 24 bytes: an expression of a megabyte holds hundreds of thousands of them, and evaluation walks
// them. Each kind keeps its one reference or value in the shared field; owned ones (an xtString's text, an
// xtFunction's call part, an xtStatement's statement, an anonymous routine) are freed by the expression.
struct TExItem {
  TExItemType ItemType : 8 = xtNone;
  TExOperation Operation : 8 = eoNone;
  TFuncType FuncType : 8 = ftFunction;
  TScriptTokenType TokenType : 7 = ttSpace;
  bool IsAnonymous : 1 = false;
  Integer ParamCount = 0;
  TScriptPoint ScriptPos;
  union {
    TExVariable* Variable = nullptr;  // xtVar
    TScriptFunc* SF;                  // xtProcRef
    TScriptStatement* Statement;      // xtStatement
    TScriptClass* ScriptClass;        // xtClass
    String* StringValue;              // xtString; nullptr means the Null constant
    TExCall* Call;                    // xtFunction
    Int64 Int64Value;                 // xtInt64
    Integer IntValue;                 // xtInteger
    double FloatValue;                // xtFloat
    bool BoolValue;                   // xtBoolean
  };
};
static_assert(sizeof(TExItem) == 24, "items stay small");
using PExItem = TExItem*;

// A node of an expression compiled for direct evaluation (script_evaluator.cpp).
struct TFastNode;
struct TFastNodeDeleter {
  void operator()(TFastNode* Node) const;
};

class TScriptExpression {
 public:
  TScriptExpression();
  ~TScriptExpression();
  TScriptExpression(const TScriptExpression&) = delete;
  TScriptExpression& operator=(const TScriptExpression&) = delete;

  // A stand-alone expression over its own engine.
  static std::unique_ptr<TScriptExpression> CreateAndParse(const String& Text);
  void Parse(const String& Text);
  // Parses from the engine's current token; leaves the tokenizer on the first token after the expression.
  void ParseTokens(THtScriptParser* AParser);
  // CreateAndParse, Calc, free; the value.
  static Variant Evaluate(const String& AExpression);

  // Resolves routine names and marks the expression compiled (Calc compiles on its first run); in a tolerant engine
  // the static checks run too, and ResultType, when given, receives the inferred type of the value.
  void Compile(THtTypeStackItem* ResultType = nullptr);
  // The static checks alone (script_checks.cpp).
  void CheckTypes(THtTypeStackItem* ResultType);
  // Empties the run stack's entries from From on, without freeing what they refer to.
  void ClearRunStack(Integer From);
  // The expression as JavaScript (script_jscript.cpp): AssignExp, when given, is passed as the extra last argument
  // of the final call (a property setter). Raises for what JavaScript cannot say.
  String AsJScript(const String& Offset, const String& AssignExp) const;
  // The postfix items as one flat line of text.
  String AsString() const;
  bool Empty() const { return FItems.empty() && !fEverAdded; }
  bool IsConstant() const;
  PExItem GetItem(Integer AIndex);
  Integer ItemsCount() const { return static_cast<Integer>(FItems.size()); }
  const std::vector<TExItem>& Items() const { return FItems; }
  // The items do not make an expression (tolerant parsing of broken text): it fails when it runs.
  bool Malformed() const { return fMalformed; }
  Variant GetVar(StringView VarName);
  void SetVar(StringView VarName, const Variant& Value);
  String GetStringAt(Integer& AScriptPos);
  TScriptPoint StringPostoScriptPos(TScriptPoint P, Integer FirstItemIndex);
  THtScriptParser* Parser() const;

  // Evaluation. An expression compiled to a tree of nodes goes straight to it; the rest through CalcGeneral.
  Variant Calc() {
    if (fTree && fShape == shGeneral && !fIsAssign && fCompiled && !fMalformed)
      return BeginCalc() ? EvalTree() : Variant();
    return CalcGeneral();
  }
  // Calc().AsBoolean(), without making the value where the expression compares two Integers.
  bool CalcBoolean();
  // The variable when the expression is that one variable alone (an assignment's plain target), else nullptr.
  TExVariable* SingleVariable() const {
    return FItems.size() == 1 && FItems[0].ItemType == xtVar ? FItems[0].Variable : nullptr;
  }
  // The variable when the compiled expression is that one variable read alone (a plain source), else nullptr.
  TExVariable* PlainSource() const {
    return fCompiled && !fMalformed && !fIsAssign && fShape == shVar ? fOperand[0] : nullptr;
  }
  // For "T := T op x" with this expression the right side: changes T's value in place when the kinds allow it (an
  // Integer updated, a string appended to) and answers true; false, with nothing done, otherwise.
  bool TryUpdateInPlace(TExVariable* T);
  // "T := T + x", "T - x" or "T * x" with a variable or constant x: the operation and x (nullptr: the constant),
  // for a statement that updates Integers in place; eoNone when the expression has another form.
  TExOperation InPlaceForm(TExVariable* T, TExVariable*& X, const Variant*& Constant);
  // The steps every evaluation starts with; false when the engine is halted.
  bool BeginCalc();
  TExVariable* TempSlot(Integer Index);
  TExVariable* MakeTemp(Integer Index);
  void CallFunction(TScriptFunc* F, Integer N);
  void OpAdd(TExOperation Op);
  void OpSubtract(TExOperation Op);
  void OpMultiply(TExOperation Op);
  void OpDivide(TExOperation Op);
  void DoOperation(TExOperation Op);
  // Object and its index (IndexVar, else a temporary holding Index) pushed as the operands of a member item.
  void PushMemberOperands(TExVariable* Object, TExVariable* IndexVar, const Variant& Index);
  // The member item at ItemIndex run by the stack machine on Object and one index (IndexVar, else the value Index):
  // the way of an element read of the direct evaluation when the variable holds no array.
  void ReadElementMember(Integer ItemIndex, TExVariable* Object, TExVariable* IndexVar, const Variant& Index,
                         Variant& Out);
  // "A[I] := Value" for the assignment whose target this expression is, when A is a variable without a read hook
  // and I an index the direct evaluation takes: the element is stored (a string's character or an object's default
  // property the general way) and true answered. False, with nothing done (no step taken), for another target.
  bool TryStoreElement(const Variant& Value);

  // Set before ParseTokens for the entries of an inline case: an operand following a complete one ends the
  // expression instead of being an error.
  bool EndAtOperand = false;
  // Set by an assignment statement before it evaluates its target.
  Variant AssignVar;
  bool fIsAssign = false;
  TExOperation fAssignOperation = eoNone;

  Integer Line = 0;
  Integer ScriptPos = 1;
  Integer ScriptEnd = 0;
  THtScriptUnit* ScriptUnit = nullptr;
  TScriptStack RunStack;
  Integer RunStackCount = 0;

 private:
  friend class TExpressionParse;
  void AddOutput(TExItemType Kind);
  void AddStack(TExItemType Kind, TScriptTokenType TokenType);
  void PopToOutput();
  void PushOperation(TExOperation Op, bool ToOutput);
  void AddConstant(const Variant& Value);
  void ComputeMaxDepth();
  void EnsureRunStack(Integer Need);
  void FreeItemsOf(std::vector<TExItem>& Items);
  void Push(Integer Slot);
  // Runs the read hook of the variable in a slot.
  void ReadHook(Integer Slot);
  // The two operands of a binary operation: their read hooks run (the left one's first for "+", the right one's
  // first otherwise), the left slot made the temporary that takes the result, the right slot dropped.
  struct TOperands {
    Variant& L;
    const Variant& R;
  };
  TOperands BinaryOperands(bool LeftHookFirst);
  void Assign();
  void CallThroughVariable(TExItem& Item);
  void GetMember(TExItem& Item);
  // Member access on native objects (script_members.cpp): a class-qualified call (TStringList.Create), a member
  // read or call on an object, and a store into a member. The result takes slot ObjSlot.
  void CallClassMember(TExItem& Item);
  void GetNativeMember(TExItem& Item, TObject* Obj, TExVariable* Operand);
  void SetNativeMember(TExItem& Item, TObject* Obj);
  void ResolveMember(TExCall& Call, TObject* Obj, Integer T, Integer N, bool ForStore);
  // Stores AssignVar through an indexed property's write method (false when it has none).
  bool StoreIndexed(const TReflectIndexed& P, TObject* Obj, Integer T, Integer N);
  // An anonymous routine, or an inline if or case, met inside the expression: parsed and pushed on the operator
  // stack; false when this engine does not take them (the expression ends there).
  bool ParseInlinePart(TReservedType Word);
  // Pushes the value of an inline if or case.
  void CalcStatement(TExItem& Item);

  std::vector<TExItem> FItems;
  std::vector<TExItem> Stack;
  std::vector<Integer> FuncStack;
  THtScriptParser* fParser = nullptr;
  std::unique_ptr<THtScriptParser> fInternalParser;
  TScriptTokenizer* Tokenizer = nullptr;
  bool fCompiled = false;
  bool fEverAdded = false;
  std::vector<std::unique_ptr<TExVariable>> TempStack;
  // The most slots one evaluation adds above its base.
  Integer fMaxDepth = 1;
  // Some item lacks the operands it takes: evaluating it would read below the stack.
  bool fMalformed = false;
  // Simple expressions are evaluated directly, without the stack: one variable, one constant, or a binary or unary
  // operation on variables and constants.
  enum TShape : uint8_t { shGeneral, shVar, shConst, shBinary, shUnary };
  TShape fShape = shGeneral;
  TExOperation fShapeOp = eoNone;
  TExVariable* fOperand[2] = {nullptr, nullptr};
  Variant fConst[2];
  void ComputeShape();
  // A comparison of two operands without read hooks, answered directly when both hold Integers.
  bool fIntCompare = false;
  // BeginCalc, inlined where the evaluator calls it.
  bool StartCalc();
  Variant CalcShape();
  // The expression as a tree of nodes that evaluate themselves, when it holds only variables, constants,
  // operations and calls of script routines without var parameters; nullptr otherwise (the stack machine runs it).
  std::unique_ptr<TFastNode, TFastNodeDeleter> fTree;
  void BuildTree();
  // The tree's value, after the steps of BeginCalc.
  Variant EvalTree();
  Variant CalcGeneral();
  // An assignment into an element of an element (a[i][j] := v) writes through the elements on the way instead of
  // into the copy the last read made: the member items that read them (from the variable outwards) and the
  // variable, found once; empty when the target has another form.
  std::vector<Integer> fAssignChain;
  TExVariable* fAssignRoot = nullptr;
  bool fAssignChainKnown = false;
  // The index of a target TryStoreElement takes (nullptr: another form), found at its first run.
  bool fStoreFormKnown = false;
  std::unique_ptr<TFastNode, TFastNodeDeleter> fStoreIndex;
  // The general store of Value into the member item of the target on Object and one index (IndexVar, else Index).
  void StoreMember(TExVariable* Object, TExVariable* IndexVar, const Variant& Index, const Variant& Value);
  void ComputeAssignChain();
  // What one evaluation of such an assignment read on the way: the indexes, and the copy the last one made.
  struct TAssignPath {
    std::vector<Integer> Indexes;
    TExVariable* Last = nullptr;
  };
  TAssignPath* fAssignPath = nullptr;
  // Notes an element read by Item into Temp; for the assignment chain only.
  void NoteAssignPath(const TExItem& Item, TExVariable* Operand, Integer Index, TExVariable* Temp);
  // The element itself inside the variable when the evaluation read the whole chain into Target, else nullptr.
  Variant* AssignPathElement(TExVariable* Target);
};

// The operations on a left value L (a copy that takes the result) and a right value R; the stack machine and the
// direct evaluation of simple expressions share them.
void ApplyAdd(Variant& L, const Variant& R);
void ApplySubtract(Variant& L, const Variant& R);
void ApplyMultiply(Variant& L, const Variant& R);
void ApplyDivide(Variant& L, const Variant& R);
void ApplyUnary(TExOperation Op, Variant& V);
void ApplyBinary(THtScriptParser* P, TExOperation Op, Variant& L, const Variant& R);
// A compound assignment's value: Current combined with V by generic addition, subtraction, multiplication or real
// division.
void CombineAssign(Variant& Current, const Variant& V, TExOperation Op);

// One of the six comparisons (Op between eoEq and eoLessEq) of two Integers.
inline bool CompareIntegers(TExOperation Op, Integer i, Integer j) {
  switch (Op) {
    case eoEq: return i == j;
    case eoNotEQ: return i != j;
    case eoAbove: return i > j;
    case eoAboveEq: return i >= j;
    case eoLess: return i < j;
    default: return i <= j;
  }
}

// The "in" test on arrays: V equals an element of S, or lies in one of its ranges ([low, high] pairs).
bool VariantInSet(const Variant& V, const Variant& S);

// The postfix items as the driver prints them: literals, variable names, operation names, NAME/N for calls, .NAME/N
// for members, "_" for empty items; blank-separated.
String PostfixText(const TScriptExpression& E);

}  // namespace ht
