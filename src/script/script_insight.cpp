// Code insight: the expression, routine, signature, completions and token at a position of a module's text.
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

String THtScriptParser::GetFunctionHintAt(THtScriptUnit* AUnit, Integer ScriptPos) {
  TScriptExpression* ex = nullptr;
  Integer index = 0;
  if (!GetExpressionAt(AUnit, ScriptPos, ex, index) || !ex) return String();
  // Calls follow their arguments, so the first call after the item is the one whose arguments hold it.
  const std::vector<TExItem>& items = ex->Items();
  for (size_t i = static_cast<size_t>(index) + 1; i < items.size(); ++i)
    if (items[i].ItemType == xtFunction && items[i].Call && items[i].Call->Func) return items[i].Call->Func->Declaration;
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
