/*
 * Parses script statements into a tree and executes it. Parse methods read from the parser's one
 * shared tokenizer, so each must leave it on the token its caller expects next. Run walks the tree
 * recursively and steers by its result: anything but erNormal ends the enclosing sequence and
 * climbs until a loop absorbs break or continue, or an except part turns erRaise into a rethrow. A
 * halt is a flag on the parser, not a result, so loops poll it. The inline case and if deliver a
 * value through Calc instead, and assignments learn their shape while running to take shorter
 * paths later.
 */
#include "script/script_statements.h"

#include <cxxabi.h>

#include <typeinfo>

#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_classes.h"
#include "script/script_compiled.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_tables.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptErrorObject)

namespace {
// break and continue become erNormal when a loop ends; exit and re-raise pass on.
TScriptExitResult LoopResult(TScriptExitResult r) { return r == erBreak || r == erContinue ? erNormal : r; }

// The name of an exception's class as the script sees it ("EHtScriptException", "EVariantTypeCastError" ...).
String ExceptionClassName(const std::exception& e) {
  int status = 0;
  // The demangler returns a buffer from malloc, so std::free releases it and not delete. When it
  // fails, the mangled name serves as the text, and freeing a null pointer does nothing.
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : typeid(e).name();
  std::free(name);
  // Cuts everything up to the last "::", so "ht::Foo" becomes "Foo"; a name without a namespace
  // stays whole.
  const size_t colon = text.rfind("::");
  if (colon != std::string::npos) text.erase(0, colon + 2);
  return Utf8ToUtf16(text);
}
}  // namespace

// ---- TScriptStatement --------------------------------------------------------------------------------------------

TScriptStatement::TScriptStatement(TScriptStatementType AStatementType, THtScriptParser* AParser,
                                   TScriptStatement* AParent)
    : fParser(AParser), fParent(AParent), SType(AStatementType) {
  // The position comes from the current token, so a statement has to be constructed while the
  // tokenizer still stands on its first token. EndPos is only provisional here; the Parse methods
  // set it again.
  const TScriptToken& t = AParser->Tokenizer->Token;
  StartPos = t.StartPos;
  EndPos = t.EndPos;
  Line = t.Line;
}

// The expression takes tokens from the shared tokenizer. Callers look at the current token
// afterwards to learn what ended it, such as then, do or a delimiter.
std::unique_ptr<TScriptExpression> TScriptStatement::NewExpression() {
  auto e = std::make_unique<TScriptExpression>();
  e->ParseTokens(fParser);
  return e;
}

std::unique_ptr<TScriptStatement> TScriptStatement::SubStatement() { return fParser->ParseStatement(this); }

// False at the end of the input, whatever the last token was, so callers can test for a word
// without testing Empty first.
bool TScriptStatement::IsWord(TReservedType rt) const {
  const TScriptToken& t = fParser->Tokenizer->Token;
  return !fParser->Tokenizer->Empty && t.TokenType == ttReserved && t.ReservedType == rt;
}

void TScriptStatement::Next() { fParser->Tokenizer->NextNonSpace(); }

// Consumes the word only when it matches. Otherwise the token stays current, and if Error returns,
// parsing goes on from that same token.
void TScriptStatement::Expect(TReservedType rt, const char16_t* AMessage) {
  if (IsWord(rt))
    Next();
  else
    fParser->Tokenizer->Error(AMessage);
}

// Serves both the case statement and the inline case. It steps over the opening word and leaves
// the tokenizer on the first label.
std::unique_ptr<TScriptExpression> TScriptStatement::ParseSelector() {
  Next();
  auto selector = NewExpression();
  Expect(rtOf, u"of expected");
  return selector;
}

// A halted statement returns erNormal like a finished one, so code that runs children in a row
// must ask here before starting the next.
bool TScriptStatement::Halted() const { return fParser->fHalt; }

void TScriptStatement::GetStatementsAndExpressions(TScriptTreeChildren& L, bool Recursive) {
  TScriptTreeChildren direct;
  // Children may add entries with both pointers null, for a missing else or right side; the loop
  // below drops them, so the callers of this method need no such test. With Recursive, a statement
  // is listed before its own descendants.
  Children(direct);
  for (const TScriptTreeChild& c : direct) {
    if (!c.Statement && !c.Expression) continue;
    L.push_back(c);
    if (Recursive && c.Statement) c.Statement->GetStatementsAndExpressions(L, true);
  }
}

// The walk goes on after a hit, so the last match in walking order wins and a nested statement
// overrides the one around it. When nothing matches, Ex and ItemIndex keep the values the caller
// gave them.
bool TScriptStatement::FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex) {
  // An explicit list of statements still to walk, in walking order.
  bool found = false;
  std::vector<TScriptStatement*> pending{this};
  while (!pending.empty()) {
    TScriptStatement* s = pending.back();
    pending.pop_back();
    TScriptTreeChildren children;
    s->GetStatementsAndExpressions(children, false);
    std::vector<TScriptStatement*> below;
    for (const TScriptTreeChild& c : children) {
      if (c.Statement) {
        below.push_back(c.Statement);
        continue;
      }
      // Both ends of an item's range count as inside: an item from 10 to 12 matches positions 10,
      // 11 and 12. The break leaves only this item loop.
      const auto& items = c.Expression->Items();
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].ScriptPos.X <= ScriptPos && ScriptPos <= items[i].ScriptPos.Y) {
          Ex = c.Expression;
          ItemIndex = static_cast<Integer>(i);
          found = true;
          break;
        }
    }
    // The vector is used as a stack, so children go in backwards to come out in source order: for
    // A and B, B is pushed first and A is popped next.
    for (auto it = below.rbegin(); it != below.rend(); ++it) pending.push_back(*it);
  }
  return found;
}

// ---- Sequence ----------------------------------------------------------------------------------------------------

void TScriptStatementSequence::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  StartPos = tk.Token.StartPos;
  Line = tk.Token.Line;
  while (!tk.Empty) {
    // The closing word stays current for the caller, which knows what it expects: repeat asks for
    // until, try for except or finally.
    if (IsWord(rtEnd) || IsWord(rtExcept) || IsWord(rtFinally) || IsWord(rtUntil)) break;
    // Compared after the statement is parsed. Without this check, a token that no statement
    // consumes would keep the loop on the same spot for ever.
    const auto before = tk.SavePos();
    if (auto st = fParser->ParseStatement(this)) List.push_back(std::move(st));
    const TScriptTokenType t = tk.Token.TokenType;
    if (!tk.Empty && (t == ttDelimiter || t == ttComment || t == ttSpace)) tk.NextNonSpace();
    if (IsWord(rtEnd) || IsWord(rtExcept) || IsWord(rtFinally) || IsWord(rtUntil)) break;
    // Whatever happened, the sequence moves on.
    if (!tk.Empty && tk.SavePos() == before) tk.NextNonSpace();
  }
  // The token after the sequence is current, so the sequence ends one position before it: if that
  // token starts at 40, EndPos is 39, blanks in between included.
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TScriptStatementSequence::Run() {
  for (const auto& st : List) {
    // The first result other than erNormal skips the remaining statements and goes to the caller
    // unchanged, which is how break and exit leave nested blocks.
    const TScriptExitResult r = st->Run();
    if (r != erNormal) return r;
    if (Halted()) break;
  }
  return erNormal;
}

void TScriptStatementSequence::Compile() {
  for (const auto& st : List) st->Compile();
}

void TScriptStatementSequence::Children(TScriptTreeChildren& L) {
  // A tree entry is a pair of statement and expression with one side filled; here it is the
  // statement.
  for (const auto& st : List) L.push_back({st.get(), nullptr});
}

// ---- Assignment and call -----------------------------------------------------------------------------------------

void TAssignStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  // A call and an assignment start alike, so the left side is read first. Without an assignment
  // token after it, Right stays null, and that marks a call.
  Left = NewExpression();
  if (!tk.Empty && tk.Token.TokenType == ttAssign) {
    const Char c = tk.Token.Name.empty() ? Char(0) : tk.Token.Name[0];
    // Only the first character of the operator is looked at: "+=" gives eoPlus, while ":=" matches
    // none of the four and gives eoNone, a plain store.
    Operation = c == u'+' ? eoPlus : c == u'-' ? eoMinus : c == u'*' ? eoMul : c == u'/' ? eoDiv : eoNone;
    Next();
    Right = NewExpression();
    const TScriptTokenType t = tk.Token.TokenType;
    // A reserved word may follow directly, as end does in "x := 1 end"; other tokens that are no
    // delimiter, comment or space are reported.
    if (!tk.Empty && t != ttReserved && t != ttDelimiter && t != ttComment && t != ttSpace)
      tk.ErrorToken(u"; expected but %s found");
  }
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TAssignStatement::Run() {
  // The general forms pay one test and a jump here.
#if defined(__clang__)
  if (!fShortForm) [[clang::musttail]] return RunGeneral();
  // musttail makes clang reuse this stack frame for the callee, which must therefore have the same
  // signature as Run. RunOther sets fShortForm once it has learnt the form, so earlier runs go the
  // general way.
  [[clang::musttail]] return RunShort();
#else
  return fShortForm ? RunShort() : RunGeneral();
#endif
}

// The recorded form fixes the shape of the statement, not the kinds of its values. The in-place
// and copy forms test those kinds on every run and drop to RunGeneral when a test fails.
TScriptExitResult TAssignStatement::RunShort() {
  // "x := x op y" on Integers that nothing watches: the loop body of counting code, kept short.
  if (fInPlaceOp != eoNone) {
    TExVariable* target = fTarget;
    Variant& v = target->FValue;
    // A null fInPlaceOperand means the second operand is a constant. Both operands are references,
    // so nothing is copied.
    const Variant& r = fInPlaceOperand ? fInPlaceOperand->FValue : *fInPlaceConstant;
    const Integer declared = target->fDataType;
    // The hook fields are pointers to slots that may be empty themselves. Testing both levels on
    // each run means a hook put into a slot after the form was learnt still turns this path off.
    const auto hooked = [](const TExVariable* x) {
      return x && ((x->fOnGetVar && *x->fOnGetVar) || (x->fOnSetVar && *x->fOnSetVar));
    };
    if (v.VType() == varInteger && r.VType() == varInteger &&
        (declared == 0 || declared == varInteger || declared == varVariant) && !hooked(target) &&
        !hooked(fInPlaceOperand)) [[likely]] {
      // The steps of an evaluation, spelled out here.
      THtScriptParser* P = fParser;
      P->CurrentExpression = Right.get();
      P->DebugStep();
      // Returning here leaves the variable as it was, since the new value is written only after
      // this test.
      if (P->fHalt) return erNormal;
      P->Step();
      P->fDebugLastExecutedPos = Right->ScriptPos;
      // Signed overflow is undefined in C++, so the sum is made on unsigned values and wraps:
      // 2147483647 + 1 gives -2147483648. Both operands are read before the write, which keeps "x
      // := x * x" right when v and r are the same variant.
      const auto x = static_cast<uint32_t>(v.VInteger()), y = static_cast<uint32_t>(r.VInteger());
      v.IntegerRef() = static_cast<Integer>(fInPlaceOp == eoPlus ? x + y : fInPlaceOp == eoMinus ? x - y : x * y);
      return erNormal;
    }
    // Strings append in place.
    if (fInPlaceOp == eoPlus && Right->TryUpdateInPlace(target)) return erNormal;
  } else if (fPlainForm == pfCopy) {
    // "x := y" between locals of one kind.
    TExVariable* target = fTarget;
    const Variant& from = fSource->FValue;
    const Integer declared = target->fDataType;
    // An empty source, or a declared type other than the source's kind, goes the general way. With
    // a target declared varInteger, a source holding an integer is copied here and one holding a
    // string is not.
    if (!from.IsEmpty() && (declared == 0 || (declared == from.VType() && declared != varOleStr))) {
      // Stands in for Calc, as there is no value to compute. When it returns false the target
      // keeps its old value.
      if (!Right->BeginCalc()) return erNormal;
      if (fSource != target) target->FValue = from;
      return erNormal;
    }
  } else if (fPlainForm == pfElement) {
    // The right side is evaluated exactly once. If the element cannot be stored directly, the
    // finished value goes on to StoreGeneral; falling through to RunGeneral would evaluate the
    // right side again and repeat its side effects.
    Variant v = Right->Calc();
    // Saved before the left side is touched and put back after the store, so the debugger's last
    // position remains the one the right side reached.
    const Integer reached = fParser->fDebugLastExecutedPos;
    if (Left->TryStoreElement(v)) {
      fParser->fDebugLastExecutedPos = reached;
      return erNormal;
    }
    return StoreGeneral(std::move(v));
  } else if (fPlainForm == pfValue) {
    // A value into a local: nothing watches the assignment.
    Variant v = Right->Calc();
    // After a halt the value may not be complete, so it is not stored.
    if (Halted()) return erNormal;
    fTarget->SetValue(std::move(v));
    return erNormal;
  }
  return RunGeneral();
}

TScriptExitResult TAssignStatement::RunGeneral() { return RunOther(); }

TScriptExitResult TAssignStatement::RunOther() {
  // Without a right side the statement is a call: the left side is evaluated for its effects and
  // its value dropped.
  if (!Right) {
    Left->Calc();
    return erNormal;
  }
  // A plain variable as the target takes the value directly (no evaluation of the target is needed).
  if (TExVariable* target = Left->SingleVariable()) {
    // The analysis runs once and its pointers are reused on every later run, so the target, source
    // and operand variables must live as long as the statement can run.
    if (!fFormKnown) {
      fFormKnown = true;
      fTarget = target;
      // Only the plain operator is examined: "x := x + 1" can become an in-place update, while "x
      // += 1" carries eoPlus in Operation and goes through CombineAssign below.
      if (Operation == eoNone) fInPlaceOp = Right->InPlaceForm(target, fInPlaceOperand, fInPlaceConstant);
      // Locals and temporaries never get hooks: their assignments can skip the checks for them.
      const auto hookless = [](const TExVariable* x) { return x->fIsTemp || (!x->fOnGetVar && !x->fOnSetVar); };
      if (Operation == eoNone && fInPlaceOp == eoNone && hookless(target)) {
        fSource = Right->PlainSource();
        // With such a target, "x := y + 1" has no single source and becomes pfValue, and "x := y"
        // becomes pfCopy. A source that has a hook slot gives pfNone and stays on the general
        // path.
        fPlainForm = !fSource ? pfValue : hookless(fSource) ? pfCopy : pfNone;
      }
      fShortForm = fInPlaceOp != eoNone || fPlainForm != pfNone;
    }
    // The run that learnt the form carries on here, as does a short run whose tests failed. The
    // conditions mirror those in RunShort, so a change to one has to be made in both.
    if (fInPlaceOp != eoNone) {
      // Integers update in place when nothing watches the variables.
      Variant& v = target->FValue;
      const Variant& r = fInPlaceOperand ? fInPlaceOperand->FValue : *fInPlaceConstant;
      const Integer declared = target->fDataType;
      const auto hooked = [](const TExVariable* x) {
        return x && ((x->fOnGetVar && *x->fOnGetVar) || (x->fOnSetVar && *x->fOnSetVar));
      };
      if (v.VType() == varInteger && r.VType() == varInteger &&
          (declared == 0 || declared == varInteger || declared == varVariant) && !hooked(target) &&
          !hooked(fInPlaceOperand)) {
        // The steps of an evaluation, spelled out here.
        THtScriptParser* P = fParser;
        P->CurrentExpression = Right.get();
        P->DebugStep();
        if (P->fHalt) return erNormal;
        P->Step();
        P->fDebugLastExecutedPos = Right->ScriptPos;
        const auto x = static_cast<uint32_t>(v.VInteger()), y = static_cast<uint32_t>(r.VInteger());
        v.IntegerRef() =
            static_cast<Integer>(fInPlaceOp == eoPlus ? x + y : fInPlaceOp == eoMinus ? x - y : x * y);
        return erNormal;
      }
      // Strings append in place.
      if (fInPlaceOp == eoPlus && Right->TryUpdateInPlace(target)) return erNormal;
    }
    // "x := y" between variables of one kind copies the value without making one in between.
    if (Operation == eoNone) {
      // Covers variables that own hook slots which are empty at the moment. The analysis above
      // gives them no plain form, so the slots are read on every run.
      if (TExVariable* source = Right->PlainSource()) {
        const Variant& from = source->FValue;
        const auto plain = [](const TExVariable* x) {
          return x->fIsTemp || ((!x->fOnGetVar || !*x->fOnGetVar) && (!x->fOnSetVar || !*x->fOnSetVar));
        };
        const Integer declared = target->fDataType;
        if (!from.IsEmpty() && (declared == 0 || (declared == from.VType() && declared != varOleStr)) &&
            plain(source) && plain(target)) {
          if (!Right->BeginCalc()) return erNormal;
          if (source != target) target->FValue = from;
          return erNormal;
        }
      }
    }
    Variant v = Right->Calc();
    if (Halted()) return erNormal;
    if (Operation == eoNone) {
      target->SetValue(std::move(v));
    } else {
      // The target is read after the right side has run. With x = 1 and "x += f()", where f sets x
      // to 10 and returns 2, the result is 12 and not 3.
      Variant current = target->Value();
      CombineAssign(current, v, Operation);
      target->SetValue(std::move(current));
    }
    return erNormal;
  }
  if (Operation == eoNone) {
    // An element of an array variable takes the value without the stack machine; the first run finds the form.
    Variant v = Right->Calc();
    const Integer reached = fParser->fDebugLastExecutedPos;
    // Tried on every run until it succeeds once. Only a success records pfElement, so a statement
    // whose target is not such an element keeps coming through here.
    if (Left->TryStoreElement(v)) {
      fParser->fDebugLastExecutedPos = reached;
      if (!fFormKnown) {
        fFormKnown = true;
        fPlainForm = pfElement;
        fShortForm = true;
      }
      return erNormal;
    }
    return StoreGeneral(std::move(v));
  }
  // Compound operators on anything but a plain variable end here; the left side combines the old
  // and new values itself, guided by fAssignOperation.
  return StoreGeneral(Right->Calc());
}

TScriptExitResult TAssignStatement::StoreGeneral(Variant Value) {
  // The value travels to the left expression in AssignVar, and fIsAssign tells Calc to store it
  // instead of reading. Both flags must be set before Calc. AssignVar is cleared afterwards so
  // that the expression does not hold on to the value until the next run.
  Left->AssignVar = std::move(Value);
  const Integer reached = fParser->fDebugLastExecutedPos;
  Left->fIsAssign = true;
  Left->fAssignOperation = Operation;
  Left->Calc();
  Left->AssignVar.Clear();
  fParser->fDebugLastExecutedPos = reached;
  return erNormal;
}

void TAssignStatement::Compile() {
  THtTypeStackItem rightType, leftType;
  if (Right) Right->Compile(&rightType);
  // Set before the left side is compiled, so it is compiled as a target and not as a read. A call
  // has no right side and leaves the flag false.
  Left->fIsAssign = Right != nullptr;
  Left->fAssignOperation = Operation;
  Left->Compile(&leftType);
  // The types of both sides are compared only in tolerant mode and only when there is something to
  // assign.
  if (Right && fParser->TolerantMode) CheckAssignment(*Left, leftType, rightType);
}

void TAssignStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Left.get()});
  L.push_back({nullptr, Right.get()});
}

// ---- If ----------------------------------------------------------------------------------------------------------

void TIfStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Next();
  Condition = NewExpression();
  Expect(rtThen, u"then expected");
  // The inner statement is parsed completely first, so in "if a then if b then c else d" the else
  // is taken by the inner if.
  StThen = SubStatement();
  if (!tk.Empty && tk.Token.TokenType == ttDelimiter) {
    // An else after the ";" does not belong to this if.
    Next();
  } else if (IsWord(rtElse)) {
    Next();
    StElse = SubStatement();
    if (!tk.Empty && tk.Token.TokenType == ttDelimiter) Next();
  }
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TIfStatement::Run() {
  if (Halted()) return erNormal;
  const bool c = Condition->CalcBoolean();
  TScriptStatement* branch = c ? StThen.get() : StElse.get();
  // A false condition without an else part is a normal outcome. A break or exit from the branch
  // goes up unchanged.
  return branch ? branch->Run() : erNormal;
}

void TIfStatement::Compile() {
  Condition->Compile();
  // ParseStatement can yield null, as the test in the sequence's Parse shows, so both branches are
  // checked.
  if (StThen) StThen->Compile();
  if (StElse) StElse->Compile();
}

void TIfStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Condition.get()});
  L.push_back({StThen.get(), nullptr});
  L.push_back({StElse.get(), nullptr});
}

// ---- For ---------------------------------------------------------------------------------------------------------

void TForStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  if (IsWord(rtParallel)) {
    IsParallel = true;
    Next();
  }
  Next();  // for
  bool declared = false;
  if (IsWord(rtVar)) {
    declared = true;
    Next();
  }
  if (tk.Token.TokenType != ttVar) tk.Error(u"Variable expected");
  const String name = tk.Token.OriginalName;
  // A variable may be made here when var stands before it or when the options do not demand
  // declarations.
  const bool mayCreate = declared || !fParser->fOptions.Contains(soRequireVarDeclaration);
  if (TScriptFunc* f = fParser->LocalFunc; f && f->LocalVars) {
    // Inside a function the locals are searched first, then whatever else FindVariable can reach;
    // only when both fail is a new local added.
    LoopVar = f->LocalVars->GetVariable(name);
    if (!LoopVar) LoopVar = fParser->FindVariable(name, false);
    if (!LoopVar && mayCreate) LoopVar = f->LocalVars->AddLocalVariable(name, 0);
  } else {
    // A loop variable declared here is made, whatever the declaration option says.
    LoopVar = fParser->FindVariable(name, mayCreate, declared);
  }
  if (!LoopVar) {
    tk.ErrorToken(u"Variable '%s' not declared");
    // If the error call returns, the loop still needs a variable, because the rest of Parse and
    // every run dereference LoopVar.
    LoopVar = fParser->Vars->AddVariable(name);
  }
  Next();
  if (declared && tk.Token.TokenType == ttTypePref) {
    Next();
    LoopVar->fDataType = TypeNameToVarType(tk.Token.Name);
    Next();
  }
  if (!tk.Empty && tk.Token.TokenType == ttAssign) {
    // A variable declared in a counting loop becomes an integer even if a type name stood before
    // the ":="; a named type lasts only in the "in" form.
    if (declared) LoopVar->fDataType = varInteger;
    Next();
    auto from = NewExpression();
    // A constant start is evaluated once, at parse time, and its expression discarded. FromValue
    // then stays null, which is how RunCounting knows to use ConstFromValue.
    if (from->IsConstant())
      ConstFromValue = from->Calc().AsInteger();
    else
      FromValue = std::move(from);
    if (IsWord(rtTo) || IsWord(rtDownto)) {
      IsDownto = IsWord(rtDownto);
      Next();
    } else {
      tk.Error(u"to expected");
    }
    ToValue = NewExpression();
  } else {
    if (!tk.Empty && tk.Token.TokenType == ttOperation && SameText(tk.Token.Name, u"in"))
      Next();
    else
      tk.Error(u":= expected.");
    FromValue = NewExpression();
    IsIn = true;
    // The word index is an ordinary variable token recognised by its text, as in "for x in list
    // index i do".
    if (!tk.Empty && tk.Token.TokenType == ttVar && SameText(tk.Token.Name, u"index")) {
      Next();
      if (tk.Token.TokenType != ttVar) tk.Error(u"Variable expected");
      const String index = tk.Token.OriginalName;
      if (TScriptFunc* f = fParser->LocalFunc; f && f->LocalVars) {
        // Unlike the loop variable, the index is looked up among the locals alone, so a variable
        // of that name outside the function is not touched.
        IndexVar = f->LocalVars->GetVariable(index);
        if (!IndexVar) IndexVar = f->LocalVars->AddLocalVariable(index, 0);
      } else {
        IndexVar = fParser->FindVariable(index, true, true);
      }
      IndexVar->fDataType = varInteger;
      Next();
    }
  }
  Expect(rtDo, u"do expected");
  Loop = SubStatement();
  EndPos = tk.Token.StartPos - 1;
}

// Returns true when the loop should go on. On false, R holds the reason: a halt leaves erNormal or
// erContinue there, which LoopResult turns into erNormal. Step is called even for an empty body.
bool TForStatement::Pass(TScriptExitResult& R, TCompiledStatement* Body) {
  fParser->Step();
  R = Body ? Body->Run(fParser) : Loop ? Loop->Run() : erNormal;
  return (R == erNormal || R == erContinue) && !Halted();
}

TScriptExitResult TForStatement::Run() {
  if (IsIn) return RunIn();
  return RunCounting();
}

TScriptExitResult TForStatement::RunCounting(TCompiledStatement* Body) {
  // Both bounds are evaluated once, start first, so a body that changes what they were computed
  // from does not move the end.
  const Integer start = FromValue ? FromValue->Calc().AsInteger() : ConstFromValue;
  const Integer stop = ToValue->Calc().AsInteger();
  if (Halted()) return erNormal;
  TScriptExitResult r = erNormal;
  // The loop writes straight into the stored value and does not go through SetValue.
  Variant& v = LoopVar->FValue;
  if (IsParallel) {
    // The passes run one after another, in ascending order.
    const Int64 lo = std::min(start, stop), hi = std::max(start, stop);
    // The direction is ignored, so "5 downto 3" runs 3, 4, 5. The 64-bit counter can step past
    // 2147483647, where a 32-bit one would overflow and never end the loop.
    for (Int64 k = lo; k <= hi; ++k) {
      v.SetInteger(static_cast<Integer>(k));
      if (!Pass(r, Body)) return LoopResult(r);
    }
    return erNormal;
  }
  if (!IsDownto) {
    if (stop < start) return erNormal;
    v.SetInteger(start);
    // The count is fixed before the first pass and kept in 64 bits, as the full integer range
    // needs 4294967296 passes. For 1 to 3 it is 3, and stays 3 even if the body sets the variable
    // to 10; the next pass then sees 11.
    const Int64 passes = static_cast<Int64>(stop) - start + 1;
    for (Int64 k = 0; k < passes; ++k) {
      if (Body) {
        // A compiled body may do several passes at once and returns how many. With k = 0 and n =
        // 4, k becomes 3 and the loop's own ++k makes it 4. The continue skips the increment
        // below, so RunPasses must leave the variable at the next value; 0 means the pass is still
        // to be done.
        if (const Int64 n = Body->RunPasses(fParser, v, passes - k); n > 0) {
          if (Halted()) return erNormal;
          k += n - 1;
          continue;
        }
      }
      if (!Pass(r, Body)) return LoopResult(r);
      // The next value follows whatever the body left in the variable (converted when it holds another kind).
      if (v.VType() == varInteger)
        v.IntegerRef() = static_cast<Integer>(static_cast<uint32_t>(v.VInteger()) + 1u);
      else
        v.SetInteger(static_cast<Integer>(static_cast<uint32_t>(v.AsInteger()) + 1u));
    }
    return erNormal;
  }
  if (stop > start) return erNormal;
  // Here the variable is set from the counter before each pass, so a change made by the body does
  // not last, and an undisturbed loop ends with the variable at stop.
  for (Int64 k = start; k >= stop; --k) {
    v.SetInteger(static_cast<Integer>(k));
    if (!Pass(r, Body)) return LoopResult(r);
  }
  return erNormal;
}

TScriptExitResult TForStatement::RunIn() {
  // Evaluated once and held for the whole loop, so assigning to the source variable in the body
  // does not replace what is being walked.
  const Variant collection = FromValue->Calc();
  if (Halted()) return erNormal;
  TScriptExitResult r = erNormal;
  if (collection.IsArray()) {
    // The count is read again before each pass, and the index starts at 0.
    for (Integer i = 0; i < collection.ArrayCount(); ++i) {
      LoopVar->FValue = collection.ArrayGet(i);
      if (IndexVar) IndexVar->FValue.SetInteger(i);
      if (!Pass(r)) return LoopResult(r);
    }
    return erNormal;
  }
  if (collection.IsObject()) {
    TObject* obj = VariantToObject(collection);
    CHtScriptEnumerator make = fParser->FindEnumeratorClass(obj->ClassType());
    // The call has to leave by an exception, as make is used straight after it; the last line of
    // this method relies on the same.
    if (!make) fParser->RuntimeErrorFmt(u"No enumerator found for class %s", {obj->ClassName()});
    // Freed when the loop ends, also by break, exit or an exception.
    std::unique_ptr<THtScriptEnumerator> e = make(obj);
    // Next comes before the first GetCurrent, so an empty collection gives no pass at all.
    for (Integer i = 0; e->Next(); ++i) {
      e->GetCurrent(LoopVar->FValue);
      if (IndexVar) IndexVar->FValue.SetInteger(i);
      if (!Pass(r)) return LoopResult(r);
    }
    return erNormal;
  }
  if (collection.VType() == varUString || collection.VType() == varString) {
    const String text = collection.AsString();
    // Each pass yields one UTF-16 unit, so a character stored as a surrogate pair takes two
    // passes. The index counts from 1 here, not from 0: "ab" gives a with 1 and b with 2.
    for (size_t i = 0; i < text.size(); ++i) {
      LoopVar->FValue.SetString(StringView(&text[i], 1));
      if (IndexVar) IndexVar->FValue.SetInteger(static_cast<Integer>(i + 1));
      if (!Pass(r)) return LoopResult(r);
    }
    return erNormal;
  }
  fParser->RuntimeErrorFmt(u"No enumerator found for simple type %s", {IntToStr(collection.VType())});
}

void TForStatement::Compile() {
  if (FromValue) FromValue->Compile();
  if (ToValue) ToValue->Compile();
  if (Loop) Loop->Compile();
}

void TForStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, FromValue.get()});
  L.push_back({nullptr, ToValue.get()});
  L.push_back({Loop.get(), nullptr});
}

// ---- While and repeat --------------------------------------------------------------------------------------------

void TWhileStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Next();
  Condition = NewExpression();
  Expect(rtDo, u"do expected");
  Loop = SubStatement();
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TWhileStatement::Run() {
  for (;;) {
    fParser->Step();
    // The condition is evaluated before the halt test, so a halt that comes up during the
    // evaluation still keeps the body from running.
    if (!Condition->CalcBoolean() || Halted()) return erNormal;
    const TScriptExitResult r = Loop ? Loop->Run() : erNormal;
    // A continue simply leads to the next test of the condition. A break ends the loop as
    // erNormal, while exit and re-raise travel on to the caller.
    if (r != erNormal && r != erContinue) return LoopResult(r);
    if (Halted()) return erNormal;
  }
}

void TWhileStatement::Compile() {
  Condition->Compile();
  if (Loop) Loop->Compile();
}

void TWhileStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Condition.get()});
  L.push_back({Loop.get(), nullptr});
}

void TRepeatStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Next();
  // The body is a sequence of its own, which is why repeat needs no begin and end: the sequence
  // stops at until and leaves that word for Expect.
  auto body = std::make_unique<TScriptStatementSequence>(fParser, this);
  body->Parse();
  Loop = std::move(body);
  Expect(rtUntil, u"until expected");
  Condition = NewExpression();
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TRepeatStatement::Run() {
  for (;;) {
    fParser->Step();
    const TScriptExitResult r = Loop->Run();
    // The body runs before the first test, and continue goes on to the until condition instead of
    // skipping it.
    if (r != erNormal && r != erContinue) return LoopResult(r);
    if (Halted()) return erNormal;
    if (Condition->CalcBoolean() || Halted()) return erNormal;
  }
}

void TRepeatStatement::Compile() {
  Loop->Compile();
  Condition->Compile();
}

void TRepeatStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Condition.get()});
  L.push_back({Loop.get(), nullptr});
}

// ---- Case --------------------------------------------------------------------------------------------------------

void TCaseStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Selector = ParseSelector();
  while (!tk.Empty && !IsWord(rtEnd)) {
    const auto before = tk.SavePos();
    if (IsWord(rtElse)) {
      Next();
      ElseItem = SubStatement();
    } else if (tk.Token.TokenType == ttReserved) {
      // A stray reserved word (a begin, say) cannot start an entry.
      tk.ErrorFmt(u"Unexpected token %s", {tk.Token.Name});
      Next();
    } else {
      TEntry e;
      // Collects labels until the colon, so "1, 2: s" makes one entry with two labels that share
      // one statement.
      for (;;) {
        auto label = NewExpression();
        if (label->Empty()) tk.Error(u"Expression expected");
        e.Labels.push_back(std::move(label));
        if (!tk.Empty && tk.Token.TokenType == ttParamdiv) {
          Next();
          continue;
        }
        if (!tk.Empty && tk.Token.TokenType == ttTypePref)
          Next();
        else
          tk.Error(u": expected");
        break;
      }
      e.Statement = SubStatement();
      if (!tk.Empty && tk.Token.TokenType == ttDelimiter) Next();
      Cases.push_back(std::move(e));
    }
    // Forces progress when an entry consumed nothing, so malformed input cannot hold the loop on
    // one token.
    if (!tk.Empty && tk.SavePos() == before) Next();
  }
  if (IsWord(rtEnd)) Next();
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TCaseStatement::Run() {
  // The selector is evaluated once. Labels are evaluated in source order until one matches, so
  // later labels have no effect and the first of two equal labels wins. A matching entry without a
  // statement does nothing and does not fall to the else part.
  const Variant selector = Selector->Calc();
  for (const TEntry& e : Cases)
    for (const auto& label : e.Labels)
      if (VarSameValue(selector, label->Calc())) return e.Statement ? e.Statement->Run() : erNormal;
  return ElseItem ? ElseItem->Run() : erNormal;
}

void TCaseStatement::Compile() {
  Selector->Compile();
  for (const TEntry& e : Cases) {
    for (const auto& label : e.Labels) label->Compile();
    if (e.Statement) e.Statement->Compile();
  }
  if (ElseItem) ElseItem->Compile();
}

void TCaseStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Selector.get()});
  for (const TEntry& e : Cases) {
    for (const auto& label : e.Labels) L.push_back({nullptr, label.get()});
    L.push_back({e.Statement.get(), nullptr});
  }
  L.push_back({ElseItem.get(), nullptr});
}

// ---- Inline case and if ------------------------------------------------------------------------------------------

void TExCaseStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Selector = ParseSelector();
  while (!tk.Empty && !IsWord(rtEnd)) {
    const auto before = tk.SavePos();
    if (IsWord(rtElse)) {
      Next();
      ElseItem = EntryExpression();
    } else {
      TEntry e;
      e.Label = EntryExpression();
      if (e.Label->Empty()) tk.Error(u"Expression expected");
      if (!tk.Empty && tk.Token.TokenType == ttTypePref)
        Next();
      else
        tk.Error(u": expected");
      // No separator is read between entries: after "1: 10" the next label follows at once.
      e.Result = EntryExpression();
      if (e.Result->Empty()) tk.Error(u"Expression expected");
      Cases.push_back(std::move(e));
    }
    if (!tk.Empty && tk.SavePos() == before) Next();
  }
  if (IsWord(rtEnd)) Next();
  EndPos = tk.Token.StartPos - 1;
}

std::unique_ptr<TScriptExpression> TExCaseStatement::EntryExpression() {
  auto e = std::make_unique<TScriptExpression>();
  // Must be set before ParseTokens. In "1: 10 2: 20" the result 10 has to end where the operand 2
  // begins, or the next label would be drawn into it.
  e->EndAtOperand = true;
  e->ParseTokens(fParser);
  return e;
}

// Only the result of the matching entry is evaluated. With no match and no else part, Res is not
// written and keeps what it held.
void TExCaseStatement::Calc(TExVariable& Res) {
  const Variant selector = Selector->Calc();
  for (const TEntry& e : Cases)
    if (VarSameValue(selector, e.Label->Calc())) {
      Res.SetValue(e.Result->Calc());
      return;
    }
  if (ElseItem) Res.SetValue(ElseItem->Calc());
}

void TExCaseStatement::Compile() {
  Selector->Compile();
  for (const TEntry& e : Cases) {
    e.Label->Compile();
    e.Result->Compile();
  }
  if (ElseItem) ElseItem->Compile();
}

void TExCaseStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Selector.get()});
  for (const TEntry& e : Cases) {
    L.push_back({nullptr, e.Label.get()});
    L.push_back({nullptr, e.Result.get()});
  }
  L.push_back({nullptr, ElseItem.get()});
}

void TTernaryStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Next();
  Condition = NewExpression();
  Expect(rtThen, u"then expected");
  StThen = NewExpression();
  // Unlike in the if statement, else is required. Both branches get an expression object in any
  // case, which lets Calc and Compile use them without a null test.
  Expect(rtElse, u"else expected");
  StElse = NewExpression();
  EndPos = tk.Token.StartPos - 1;
}

void TTernaryStatement::Calc(TExVariable& Res) {
  // Picks the branch first and evaluates that one alone, so side effects in the other branch do
  // not happen.
  TScriptExpression* branch = Condition->Calc().AsBoolean() ? StThen.get() : StElse.get();
  Res.SetValue(branch->Calc());
}

void TTernaryStatement::Compile() {
  Condition->Compile();
  StThen->Compile();
  StElse->Compile();
}

void TTernaryStatement::Children(TScriptTreeChildren& L) {
  L.push_back({nullptr, Condition.get()});
  L.push_back({nullptr, StThen.get()});
  L.push_back({nullptr, StElse.get()});
}

// ---- Flow control and raise --------------------------------------------------------------------------------------

void TFlowControlStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Byte attribute = 0;
  if (IsWord(rtBreak)) {
    Kind = erBreak;
    attribute = slaBreak;
  } else if (IsWord(rtContinue)) {
    Kind = erContinue;
    attribute = slaContinue;
  } else if (IsWord(rtExit)) {
    Kind = erExit;
    attribute = slaExit;
  } else {
    tk.Error(u"break/continue/exit expected");
  }
  if (tk.ScriptUnit) tk.ScriptUnit->SetLineAttribute(Line, attribute);
  Next();
  // Only a bracket directly after exit starts a return value: "exit(5)" keeps an expression, while
  // a plain exit leaves ExitExp null.
  if (Kind == erExit && !tk.Empty && tk.Token.TokenType == ttBracket) ExitExp = NewExpression();
  EndPos = tk.Token.EndPos;
}

TScriptExitResult TFlowControlStatement::Run() {
  // The return value is stored in the variable named result before erExit starts to climb, because
  // the exit result itself carries no value.
  if (ExitExp) {
    TExVariable* result = fParser->FindVariable(u"result", false);
    if (!result) throw EHtScriptException(u"No Result variable found for exit()");
    result->SetValue(ExitExp->Calc());
  }
  return Kind;
}

void TFlowControlStatement::Compile() {
  if (ExitExp) ExitExp->Compile();
  if (Kind == erExit) return;
  // Climbs the parent links, so the check depends on every sub-statement having been created with
  // its true parent. Exit returned above, as it is valid outside loops too.
  for (TScriptStatement* p = fParent; p; p = p->fParent)
    if (dynamic_cast<TForStatement*>(p) || dynamic_cast<TWhileStatement*>(p) || dynamic_cast<TRepeatStatement*>(p))
      return;
  const String message = u"BREAK/CONTINUE should be used inside loop only";
  // Strict mode stops compiling with an exception; tolerant mode records the message, marked as an
  // error, on the current unit and goes on.
  if (!fParser->TolerantMode) throw EParserError(message);
  if (THtScriptUnit* unit = fParser->CurrentUnit()) unit->AddWarning(message, Line, StartPos, EndPos, swtError);
}

void TFlowControlStatement::Children(TScriptTreeChildren& L) { L.push_back({nullptr, ExitExp.get()}); }

void TRaiseStatement::Parse() {
  Next();
  Ex = NewExpression();
  EndPos = fParser->Tokenizer->Token.StartPos - 1;
}

TScriptExitResult TRaiseStatement::Run() {
  // A bare raise makes no exception here. It returns erRaise, which passes through sequences and
  // loops until RunExcept rethrows the exception being handled.
  if (Ex->Empty()) return erRaise;
  const Variant v = Ex->Calc();
  if (v.VType() != varObject || !v.VObject()) fParser->RuntimeError(u"Object instance expected");
  TObject* obj = v.VObject();
  // An error object passes on its message, any other object its class name; RuntimeError receives
  // just that text.
  const auto* error = Is<THtScriptErrorObject>(obj) ? static_cast<THtScriptErrorObject*>(obj) : nullptr;
  fParser->RuntimeError(error ? error->Message : obj->ClassName());
}

void TRaiseStatement::Compile() { Ex->Compile(); }

void TRaiseStatement::Children(TScriptTreeChildren& L) { L.push_back({nullptr, Ex.get()}); }

// ---- Try ---------------------------------------------------------------------------------------------------------

void TTryExceptStatement::Parse() {
  TScriptTokenizer& tk = *fParser->Tokenizer;
  Next();
  // The sequence stops by itself at except or finally, so the word that follows decides which kind
  // of statement this is.
  StTry = std::make_unique<TScriptStatementSequence>(fParser, this);
  StTry->Parse();
  if (IsWord(rtExcept) || IsWord(rtFinally)) {
    IsFinally = IsWord(rtFinally);
    Next();
  } else {
    tk.Error(u"except of finally expected");
  }
  if (!IsFinally && IsWord(rtOn)) {
    Next();
    // In "on E: T do" the variable is looked up or made while parsing, so the handler's statements
    // parsed below can already refer to it.
    ExceptVar = fParser->FindVariable(tk.Token.OriginalName, true, true);
    Next();
    if (!tk.Empty && tk.Token.TokenType == ttTypePref)
      Next();
    else
      tk.Error(u": expected");
    ExceptVar->fDataType = varObject;
    ExceptVar->fDataClass = fParser->FindScriptClass(tk.Token.Name);
    Next();
    Expect(rtDo, u"do expected");
  }
  StExcept = std::make_unique<TScriptStatementSequence>(fParser, this);
  StExcept->Parse();
  if (IsWord(rtEnd))
    Next();
  else
    tk.ErrorToken(u"end expected but '%s' found");
  EndPos = tk.Token.StartPos - 1;
}

TScriptExitResult TTryExceptStatement::Run() { return IsFinally ? RunFinally() : RunExcept(); }

TScriptExitResult TTryExceptStatement::RunFinally() {
  TScriptExitResult r = erNormal;
  std::exception_ptr passing;
  bool limit = false;
  try {
    r = StTry->Run();
  } catch (...) {
    // Every exception, a passed limit too: the finally part runs, then it goes on.
    passing = std::current_exception();
    // An exception_ptr cannot be asked for its type, so the exception is thrown again inside this
    // handler just to see whether it is a limit error.
    try {
      throw;
    } catch (const EHtScriptLimitError&) {
      limit = true;
    } catch (...) {
    }
    // Only the first line recorded is kept, so as the exception passes outer try statements the
    // line stays that of the innermost one.
    if (fParser->ExceptionLine == 0) fParser->ExceptionLine = fParser->CurrentLine();
    fParser->BuildExceptionStack();
  }
  // After a passed step or time limit the finally part gets a short allowance of its own to run in.
  TLimitGrace grace(fParser, limit);
  // If the finally part throws, its exception leaves from here and the pending one is dropped.
  const TScriptExitResult f = StExcept->Run();
  // A pending exception outranks the result of the finally part, so an exit or break there does
  // not swallow it.
  if (passing) std::rethrow_exception(passing);
  // The result of the try part has priority: if it exits and the finally part breaks, the
  // statement returns erExit.
  if (r == erNormal && (f == erExit || f == erBreak || f == erRaise)) r = f;
  return r;
}

TScriptExitResult TTryExceptStatement::RunExcept() {
  try {
    return StTry->Run();
  } catch (const EHtScriptLimitError&) {
    // A limit the host set ends the run; no script handler may hold it back.
    throw;
  } catch (const Exception& e) {
    // Kept so that a bare raise in the handler can send on the original exception with its own
    // type.
    const std::exception_ptr caught = std::current_exception();
    if (fParser->ExceptionLine == 0) fParser->ExceptionLine = fParser->CurrentLine();
    fParser->BuildExceptionStack();
    // The handler's exception object; the variable holds nil when the handler ends. A copy the script made may
    // outlive the handler, so the object is kept by the engine and serves a later handler again.
    auto& pool = fParser->fErrorObjects;
    // The pool works as a stack whose depth is the number of handlers running. The first handler
    // creates object 0, one nested in it object 1; once both have ended, the next handler takes
    // object 0 again and overwrites its texts. The objects are held by pointer, so growth of the
    // pool does not move them.
    if (pool.size() == fParser->fErrorObjectsInUse) pool.push_back(std::make_unique<THtScriptErrorObject>(u"", u""));
    THtScriptErrorObject& error = *pool[fParser->fErrorObjectsInUse++];
    error.Message = e.Message();
    error.ExceptionClass = ExceptionClassName(e);
    struct TRestore {
      THtScriptParser* P;
      TExVariable* V;
      String Message;
      TObject* Object;
      // Runs however the handler ends, by return, rethrow or a new exception, so the depth count
      // stays balanced and the outer handler finds its own message and object again.
      ~TRestore() {
        --P->fErrorObjectsInUse;
        P->CurrentException = Message;
        P->ExceptionObject = Object;
        if (V) V->FValue = ObjectToVariant(nullptr);
      }
    } restore{fParser, ExceptVar, fParser->CurrentException, fParser->ExceptionObject};
    if (ExceptVar) ExceptVar->FValue = ObjectToVariant(&error);
    fParser->CurrentException = e.Message();
    fParser->ExceptionObject = &error;
    const TScriptExitResult r = StExcept->Run();
    // A bare raise arrives here as erRaise and becomes the original exception again, while erExit
    // and erBreak go on to the enclosing statements.
    if (r == erRaise) std::rethrow_exception(caught);
    return r == erExit || r == erBreak ? r : erNormal;
  }
}

void TTryExceptStatement::Compile() {
  StTry->Compile();
  StExcept->Compile();
}

void TTryExceptStatement::Children(TScriptTreeChildren& L) {
  L.push_back({StTry.get(), nullptr});
  L.push_back({StExcept.get(), nullptr});
}

}  // namespace ht
