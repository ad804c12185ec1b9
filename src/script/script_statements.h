// The statement tree of a script. Control flow travels as the result of Run (exit, break, continue, re-raise),
// never as a native exception; script exceptions are native exceptions.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/types.h"
#include "script/script_expression.h"

namespace ht {

class THtScriptParser;
class TExVariable;

HT_ENUM(TScriptExitResult, erNormal, erExit, erBreak, erContinue, erRaise)
HT_ENUM(TScriptStatementType, stSequence, stAssign, stIf, stFor, stWhile, stRepeat, stCase, stTry, stRaise)

class TScriptStatement;
class TCompiledStatement;

// A child of a statement: a statement or an expression.
struct TScriptTreeChild {
  TScriptStatement* Statement = nullptr;
  TScriptExpression* Expression = nullptr;
};
using TScriptTreeChildren = std::vector<TScriptTreeChild>;

class TScriptStatement {
 public:
  TScriptStatement(TScriptStatementType AStatementType, THtScriptParser* AParser, TScriptStatement* AParent);
  virtual ~TScriptStatement() = default;
  TScriptStatement(const TScriptStatement&) = delete;
  TScriptStatement& operator=(const TScriptStatement&) = delete;

  virtual void Parse() = 0;
  virtual TScriptExitResult Run() { return erExit; }
  // The value of an inline if or case.
  virtual void Calc(TExVariable& Res) { (void)Res; }
  virtual void Compile() = 0;
  // The direct children, nil ones left out; with Recursive each child statement is followed by its own children.
  void GetStatementsAndExpressions(TScriptTreeChildren& L, bool Recursive);
  // The last expression (in walking order) with an item whose source range holds ScriptPos.
  bool FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex);
  // The statement as JavaScript (script_jscript.cpp): Offset is the indentation of its level, ReturnVar the name an
  // exit without value returns.
  String AsJScript(const String& Offset, const String& ReturnVar) const;

  THtScriptParser* fParser;
  TScriptStatement* fParent;
  TScriptStatementType SType;
  Integer StartPos = 0;
  Integer EndPos = 0;
  Integer Line = 0;

 protected:
  virtual void Children(TScriptTreeChildren& L) { (void)L; }
  // An expression parsed from the current token (freed if parsing fails).
  std::unique_ptr<TScriptExpression> NewExpression();
  // One statement with this one as parent (nil for an empty one).
  std::unique_ptr<TScriptStatement> SubStatement();
  bool IsWord(TReservedType rt) const;
  // "case": the word skipped, the selector, and "of".
  std::unique_ptr<TScriptExpression> ParseSelector();
  void Next();
  // Skips the reserved word rt, or fails with AMessage where another token stands.
  void Expect(TReservedType rt, const char16_t* AMessage);
  // True when the engine's halt flag is set.
  bool Halted() const;
};

using TScriptStatementPtr = std::unique_ptr<TScriptStatement>;
using TScriptExpressionPtr = std::unique_ptr<TScriptExpression>;

class TScriptStatementSequence : public TScriptStatement {
 public:
  TScriptStatementSequence(THtScriptParser* AParser, TScriptStatement* AParent)
      : TScriptStatement(stSequence, AParser, AParent) {}
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  std::vector<TScriptStatementPtr> List;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TAssignStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TScriptExpressionPtr Left, Right;
  TExOperation Operation = eoNone;

 protected:
  void Children(TScriptTreeChildren& L) override;

 private:
  // The forms found at the first run that have short paths, and every form (RunGeneral is RunOther out of line).
  [[gnu::noinline]] TScriptExitResult RunShort();
  [[gnu::always_inline]] TScriptExitResult RunOther();
  [[gnu::noinline]] TScriptExitResult RunGeneral();
  // The store of a value into a target the general way (the target evaluated by the stack machine).
  TScriptExitResult StoreGeneral(Variant Value);
  bool fShortForm = false;
  // "x := x op y" on Integers, found at the first run: the target, y (or the constant), the operation.
  bool fFormKnown = false;
  TExVariable* fTarget = nullptr;
  // "x := y" or "x := expression" into a variable without hooks, or "a[index] := expression", found at the first
  // run.
  enum : uint8_t { pfNone, pfCopy, pfValue, pfElement } fPlainForm = pfNone;
  TExVariable* fSource = nullptr;
  TExOperation fInPlaceOp = eoNone;
  TExVariable* fInPlaceOperand = nullptr;
  const Variant* fInPlaceConstant = nullptr;
};

class TIfStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TScriptExpressionPtr Condition;
  TScriptStatementPtr StThen, StElse;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TForStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TExVariable* LoopVar = nullptr;
  TExVariable* IndexVar = nullptr;
  Integer ConstFromValue = 0;
  TScriptExpressionPtr FromValue, ToValue;
  bool IsIn = false, IsDownto = false, IsParallel = false;
  TScriptStatementPtr Loop;
  // The counting loop; each pass runs Body, the compiled form of Loop, when given.
  TScriptExitResult RunCounting(TCompiledStatement* Body = nullptr);

 protected:
  void Children(TScriptTreeChildren& L) override;

 private:
  TScriptExitResult RunIn();
  // Runs the body once; true when the loop goes on.
  [[gnu::always_inline]] inline bool Pass(TScriptExitResult& R, TCompiledStatement* Body = nullptr);
};

class TWhileStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TScriptExpressionPtr Condition;
  TScriptStatementPtr Loop;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TRepeatStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TScriptExpressionPtr Condition;
  TScriptStatementPtr Loop;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TCaseStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  struct TEntry {
    std::vector<TScriptExpressionPtr> Labels;
    TScriptStatementPtr Statement;
  };
  TScriptExpressionPtr Selector;
  std::vector<TEntry> Cases;
  TScriptStatementPtr ElseItem;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TExCaseStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  void Calc(TExVariable& Res) override;
  void Compile() override;
  struct TEntry {
    TScriptExpressionPtr Label, Result;
  };
  TScriptExpressionPtr Selector;
  std::vector<TEntry> Cases;
  TScriptExpressionPtr ElseItem;

 protected:
  void Children(TScriptTreeChildren& L) override;

 private:
  std::unique_ptr<TScriptExpression> EntryExpression();
};

class TTernaryStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  void Calc(TExVariable& Res) override;
  void Compile() override;
  TScriptExpressionPtr Condition, StThen, StElse;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TFlowControlStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TScriptExitResult Kind = erExit;
  TScriptExpressionPtr ExitExp;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TRaiseStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  TScriptExpressionPtr Ex;

 protected:
  void Children(TScriptTreeChildren& L) override;
};

class TTryExceptStatement : public TScriptStatement {
 public:
  using TScriptStatement::TScriptStatement;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  bool IsFinally = false;
  std::unique_ptr<TScriptStatementSequence> StTry, StExcept;
  TExVariable* ExceptVar = nullptr;

 protected:
  void Children(TScriptTreeChildren& L) override;

 private:
  TScriptExitResult RunFinally();
  TScriptExitResult RunExcept();
};

}  // namespace ht
