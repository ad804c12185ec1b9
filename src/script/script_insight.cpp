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

TScriptClass* NamedClassOf(const TExItem& It) {
  if (It.ItemType == xtClass) return It.ScriptClass;
  // A member of a class named before its "." (TStringList.Create).
  if (It.ItemType == xtFunction && It.Call) return It.Call->ScriptClass;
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
    const TExItem* it = &items[static_cast<size_t>(index)];
    if (index > 0 && it->TokenType == ttSpace && !ContextClassOf(*it)) it = &items[static_cast<size_t>(index) - 1];
    // A member of a class named just before its "." (TStringList.Create): the class's own members.
    const size_t at = static_cast<size_t>(it - items.data());
    if (it->ItemType == xtFunction && it->FuncType != ftFunction && at > 0 && items[at - 1].ItemType == xtClass &&
        items[at - 1].ScriptClass)
      return items[at - 1].ScriptClass->GetDeclarations(L, true, Filter);
    if (TScriptClass* c = ContextClassOf(*it)) return c->GetDeclarations(L, false, Filter);
    if (TScriptClass* c = NamedClassOf(*it)) return c->GetDeclarations(L, true, Filter);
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
