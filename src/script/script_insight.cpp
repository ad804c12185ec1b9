// Code insight: the expression, routine, signature, completions and token at a position of a module's text.
#include <algorithm>

#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_statements.h"
#include "script/script_tables.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {

namespace {

TScriptClass* ContextClassOf(const TExItem& It) {
  return It.ItemType == xtFunction && It.Call ? It.Call->ContextClass : nullptr;
}

// The class named before a member's "." (TStringList.Create, or "TStringList." with the member still to be typed).
// The parser folds the class name into the member item (the name's own item is left empty), so the member item is
// the one that knows the class.
TScriptClass* QualifyingClassOf(const TExItem& It) {
  return It.ItemType == xtFunction && It.FuncType != ftFunction && It.Call ? It.Call->ScriptClass : nullptr;
}

// The class a class-name item names: a plain class name, or one folded into the member that follows it.
TScriptClass* NamedClassOf(const std::vector<TExItem>& Items, size_t At) {
  if (Items[At].ItemType == xtClass) return Items[At].ScriptClass;
  if (TScriptClass* c = QualifyingClassOf(Items[At])) return c;
  if (Items[At].ItemType == xtNone && At + 1 < Items.size()) return QualifyingClassOf(Items[At + 1]);
  return nullptr;
}

void AddVariables(TExVariables* Vars, std::vector<String>& L) {
  if (!Vars) return;
  for (Integer i = 0; i < Vars->Count(); ++i) {
    TExVariable* v = Vars->GetVar(i);
    L.push_back(u"var " + v->Name + u": " + v->DataTypeAsString());
  }
}

}  // namespace

bool THtScriptParser::GetExpressionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptExpression*& Ex,
                                      Integer& ItemIndex) {
  Ex = nullptr;
  std::vector<TScriptFunc*> routines;
  ProcList->GetAll(routines);
  for (TScriptFunc* f : routines)
    if (!f->IsExternal && f->ScriptUnit == AScriptUnit && f->FindExpression(ScriptPos, Ex, ItemIndex)) return true;
  if (Tree && AScriptUnit == MainUnit) return Tree->FindExpression(ScriptPos, Ex, ItemIndex);
  return false;
}

bool THtScriptParser::GetFunctionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptFunc*& Res) {
  Res = nullptr;
  std::vector<TScriptFunc*> routines;
  ProcList->GetAll(routines);
  for (TScriptFunc* f : routines)
    if (!f->IsExternal && f->ScriptUnit == AScriptUnit && f->fBody && f->fBody->StartPos <= ScriptPos &&
        f->fBody->EndPos >= ScriptPos) {
      Res = f;
      return true;
    }
  return false;
}

namespace {

// The first and last text positions an expression's items cover, with what it was parsed up to.
TScriptPoint ExpressionSpan(const TScriptExpression& Ex) {
  TScriptPoint r{0, Ex.ScriptEnd};
  for (const TExItem& it : Ex.Items()) {
    if (it.ScriptPos.X > 0 && (r.X == 0 || it.ScriptPos.X < r.X)) r.X = it.ScriptPos.X;
    r.Y = std::max(r.Y, it.ScriptPos.Y);
  }
  return r;
}

// One open bracket before the position: the call it belongs to (the routine name's token end; 0 for a grouping or
// array bracket) and the arguments before the position at its depth.
struct TOpenBracket {
  Integer NameEnd = 0;
  Integer Argument = 0;
};

// The brackets of Text[From, To) still open at To, innermost last. Strings and comments are tokens of their own,
// so brackets and commas inside them do not count; a string left open at To (the position inside it) ends the scan.
std::vector<TOpenBracket> OpenBracketsBefore(const String& Text, Integer From, Integer To) {
  std::vector<TOpenBracket> open;
  if (From < 1 || To <= From || From > static_cast<Integer>(Text.size())) return open;
  To = std::min<Integer>(To, static_cast<Integer>(Text.size()) + 1);
  TScriptTokenizer tk(Text.substr(static_cast<size_t>(From - 1), static_cast<size_t>(To - From)));
  const Integer offset = From - 1;
  TScriptTokenType before = ttSpace;
  Integer beforeEnd = 0;
  try {
    while (tk.NextToken()) {
      const TScriptToken& t = tk.Token;
      switch (t.TokenType) {
        case ttBracket:
          // A call's bracket follows its routine's name (a grouping one follows an operator or another bracket).
          open.push_back({before == ttFunc || before == ttVar ? beforeEnd + offset : 0, 0});
          break;
        case ttSquare:
          open.push_back({0, 0});
          break;
        case ttCloseBr:
        case ttCloseSquare:
          // A closing bracket of an opening one before From (a grouping bracket the items do not show).
          if (!open.empty()) open.pop_back();
          break;
        case ttParamdiv:
          if (!open.empty()) ++open.back().Argument;
          break;
        default:
          break;
      }
      if (t.TokenType != ttSpace && t.TokenType != ttComment) {
        before = t.TokenType;
        beforeEnd = t.EndPos;
      }
    }
  } catch (const Exception&) {
    // An unterminated string or comment: the position is inside it, and the brackets so far are the answer.
  }
  return open;
}

}  // namespace

String THtScriptParser::GetFunctionHintAt(THtScriptUnit* AUnit, Integer ScriptPos, Integer* ArgumentIndex) {
  if (ArgumentIndex) *ArgumentIndex = -1;
  if (!AUnit) return String();
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  if (!GetExpressionAt(AUnit, ScriptPos, ex, index) || !ex) {
    // Between the items (just after "(" or ", "): the innermost expression whose text holds the position.
    TScriptTreeChildren all;
    std::vector<TScriptFunc*> routines;
    ProcList->GetAll(routines);
    for (TScriptFunc* f : routines)
      if (!f->IsExternal && f->ScriptUnit == AUnit && f->fBody) f->fBody->GetStatementsAndExpressions(all, true);
    if (Tree && AUnit == MainUnit) Tree->GetStatementsAndExpressions(all, true);
    Integer best = 0;
    for (const TScriptTreeChild& c : all) {
      if (!c.Expression || c.Expression->Items().empty()) continue;
      const TScriptPoint span = ExpressionSpan(*c.Expression);
      if (span.X > 0 && span.X <= ScriptPos && ScriptPos <= span.Y && (!ex || span.Y - span.X < best)) {
        ex = c.Expression;
        best = span.Y - span.X;
      }
    }
    if (!ex) return String();
  }
  // The innermost call whose "(" opens before the position and is not closed before it: calls follow their
  // arguments in the items, but a later call in the same expression is not the one being written.
  const std::vector<TOpenBracket> open = OpenBracketsBefore(AUnit->UnitText(), ExpressionSpan(*ex).X, ScriptPos);
  for (auto b = open.rbegin(); b != open.rend(); ++b) {
    if (!b->NameEnd) continue;
    for (const TExItem& it : ex->Items()) {
      if (it.ItemType != xtFunction || !it.Call || it.ScriptPos.Y != b->NameEnd) continue;
      TScriptFunc* f = it.Call->Func;
      // A method the parser left to the run: the class the static checks found it on knows its declaration.
      if (!f && it.Call->ContextClass) f = it.Call->ContextClass->FindMethod(it.Call->MethodName);
      if (!f && it.Call->ScriptClass) f = it.Call->ScriptClass->FindMethod(it.Call->MethodName, true);
      if (!f) return String();
      if (ArgumentIndex) *ArgumentIndex = b->Argument;
      return f->Declaration;
    }
    // A name that made no call (an indexed variable, a tolerant parse's leftovers): the bracket only groups.
  }
  return String();
}

void THtScriptParser::GetCompletionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, std::vector<String>& L,
                                      StringView Filter) {
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  if (GetExpressionAt(AScriptUnit, ScriptPos, ex, index) && ex && index >= 0 && index < ex->ItemsCount()) {
    const std::vector<TExItem>& items = ex->Items();
    auto at = static_cast<size_t>(index);
    // After a class name and its ".": the class's own members. This comes before the value's class, which the
    // static checks also give a class-qualified member (it would list the instance members), and before the step
    // back over white space (the member item covers the "." and what follows it, and the item before it is the
    // emptied class name).
    if (TScriptClass* c = QualifyingClassOf(items[at])) return c->GetDeclarations(L, true, Filter);
    if (at > 0 && items[at].TokenType == ttSpace && !ContextClassOf(items[at])) --at;
    if (TScriptClass* c = ContextClassOf(items[at])) return c->GetDeclarations(L, false, Filter);
    if (TScriptClass* c = NamedClassOf(items, at)) return c->GetDeclarations(L, true, Filter);
  }
  TScriptFunc* f = nullptr;
  if (GetFunctionAt(AScriptUnit, ScriptPos, f)) AddVariables(f->LocalVars.get(), L);
  AddVariables(Vars.get(), L);
  const String filter = LowerCase(Filter);
  for (THtScriptParser* e : {this, fScriptGlobal}) {
    if (!e) continue;
    std::vector<TScriptFunc*> routines;
    e->ProcList->GetAll(routines);
    for (TScriptFunc* r : routines)
      if (!r->Declaration.empty() && (filter.empty() || LowerCase(r->Name()).starts_with(filter)))
        L.push_back(r->Declaration);
  }
  for (THtScriptParser* e : {this, fScriptGlobal}) {
    if (!e) continue;
    std::vector<TScriptClass*> classes;
    e->FClassList->GetAll(classes);
    for (TScriptClass* c : classes) {
      if (c->Name.find(u'>') != String::npos || c->Declaration.find(u'>') != String::npos) continue;
      if (!filter.empty() && !LowerCase(c->Name).starts_with(filter)) continue;
      L.push_back(u"class " + c->Declaration);
    }
  }
}

void THtScriptParser::GetVariableCompletionAt(THtScriptUnit* AUnit, Integer ScriptPos, std::vector<String>& L,
                                              StringView Filter) {
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  if (!GetExpressionAt(AUnit, ScriptPos, ex, index) || !ex || index < 0 || index >= ex->ItemsCount()) return;
  if (TScriptClass* c = ContextClassOf(ex->Items()[static_cast<size_t>(index)])) c->GetDeclarations(L, true, Filter);
}

TScriptToken THtScriptParser::GetTokenAt(THtScriptUnit* AUnit, Integer AScriptPos) {
  if (!AUnit) return TScriptToken();
  TScriptTokenizer tk(AUnit->UnitText());
  try {
    while (tk.NextToken()) {
      if (tk.Token.StartPos > AScriptPos) break;
      if (tk.Token.EndPos >= AScriptPos) return tk.Token;
    }
  } catch (const Exception&) {
    // Text the tokenizer refuses (an unterminated string) has no token from there on.
  }
  return TScriptToken();
}

}  // namespace ht
