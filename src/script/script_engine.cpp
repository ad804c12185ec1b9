#include "script/script_statements.h"
#include "script/script_engine.h"

#include <atomic>
#include <mutex>

#include "platform/rtl/strings.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_library.h"
#include "script/script_tables.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptParser)

THtScriptParser::THtScriptParser(String s) {
  fScriptGlobal = GetHtScriptGlobal();
  Init(std::move(s));
}

THtScriptParser::THtScriptParser(String s, TGlobalTag) { Init(std::move(s)); }

const String& THtScriptParser::Script() const { return MainUnit->UnitText(); }

void THtScriptParser::Init(String s) {
  Vars = std::make_unique<TExVariables>(this);
  // The main module holds the text; the tokenizer reads it there.
  auto unit = std::make_unique<THtScriptUnit>(u"Program");
  unit->SetUnitText(std::move(s));
  MainUnit = unit.get();
  fUnits.push_back(std::move(unit));
  Tokenizer = std::make_unique<TScriptTokenizer>(MainUnit->UnitText(), TScriptTokenizer::TBorrowed{});
  Tokenizer->fParser = this;
  // Tolerant mode: a syntax error of the main text becomes a diagnostic of its module and parsing goes on.
  Tokenizer->OnError = [this](TScriptTokenizer* Sender, const String& AMessage) {
    if (!TolerantMode) return false;
    if (Sender->ScriptUnit)
      Sender->ScriptUnit->AddWarning(AMessage, Sender->Token.Line, Sender->Token.StartPos, Sender->Token.EndPos,
                                     swtError);
    return true;
  };
  ProcList = std::make_unique<THtProcList>();
  FClassList = std::make_unique<THtClassList>();
  fConstList = std::make_unique<THtConstList>();
  Tokenizer->ScriptUnit = MainUnit;
  // A new engine sees the process-wide engine's global variables.
  if (fScriptGlobal && fScriptGlobal != this) {
    for (Integer i = 0; i < fScriptGlobal->Vars->Count(); ++i) {
      TExVariable* v = fScriptGlobal->Vars->GetVar(i);
      SetVar(v->Name, v->FValue);
    }
  }
}

THtScriptParser::~THtScriptParser() = default;

Variant THtScriptParser::GetVar(StringView VarName) {
  TExVariable* v = Vars->GetVariable(VarName);
  return v ? v->Value() : Variant::Null();
}

void THtScriptParser::SetVar(StringView VarName, const Variant& Value) { Vars->GetVariable(VarName, true)->SetValue(Value); }

void THtScriptParser::RegisterConst(StringView Name, const Variant& Value) { fConstList->AddConst(Name, Value); }

TScriptFunc* THtScriptParser::RegisterMagicFunc(StringView AName, TMagicFunc Func, Integer AParamCount,
                                                StringView Declaration) {
  auto* f = new TScriptFunc(false);
  f->SetName(String(AName));
  f->MagicFunc = Func;
  f->ParamCount = AParamCount;
  f->Declaration = String(Declaration);
  f->Owner = this;
  ProcList->AddProc(f);
  return f;
}

TExVariable* THtScriptParser::FindVariable(StringView Name, bool AutoCreate, bool ForceCreate) {
  if (MainLocalFunc && MainLocalFunc->LocalVars)
    if (TExVariable* v = MainLocalFunc->LocalVars->GetVariable(Name)) return v;
  if (LocalFunc && LocalFunc->LocalVars)
    if (TExVariable* v = LocalFunc->LocalVars->GetVariable(Name)) return v;
  if (TExVariable* v = Vars->GetVariable(Name)) return v;
  if (!AutoCreate) return nullptr;
  if (!ForceCreate && fOptions.Contains(soRequireVarDeclaration)) {
    // In tolerant mode the error is a diagnostic and the variable is created after all.
    Tokenizer->ErrorFmt(u"Variable '%s' not declared", {Name});
  }
  return Vars->AddVariable(Name);
}

TScriptClass* THtScriptParser::FindScriptClass(StringView Name) {
  if (TScriptClass* c = FClassList->FindClass(Name)) return c;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->FClassList->FindClass(Name);
  return nullptr;
}

TScriptFunc* THtScriptParser::LookupFunction(StringView Name) {
  if (TScriptFunc* f = ProcList->FindProc(Name)) return f;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->ProcList->FindProc(Name);
  return nullptr;
}

bool THtScriptParser::ExpectToken(TScriptTokenTypes Allowed, StringView Msg, bool RaiseAtEnd) {
  if (!Tokenizer->NextNonSpace()) {
    if (RaiseAtEnd) Tokenizer->Error(Msg);
    return false;
  }
  if (!InTokenSet(Allowed, Tokenizer->Token.TokenType)) Tokenizer->Error(Msg);
  return true;
}

void THtScriptParser::CheckToken(TScriptTokenTypes Allowed, StringView Msg) {
  TScriptTokenizer& tk = *Tokenizer;
  if (tk.Token.TokenType == ttSpace || tk.Token.TokenType == ttComment) {
    if (!tk.NextNonSpace()) {
      tk.Error(Msg);
      return;
    }
  }
  if (!InTokenSet(Allowed, tk.Token.TokenType)) tk.Error(Msg);
}

Integer THtScriptParser::CurrentLine() const { return CurrentExpression ? CurrentExpression->Line : -1; }
Integer THtScriptParser::CurrentPos() const { return CurrentExpression ? CurrentExpression->ScriptPos : -1; }
THtScriptUnit* THtScriptParser::CurrentUnit() const {
  return CurrentExpression && CurrentExpression->ScriptUnit ? CurrentExpression->ScriptUnit : MainUnit;
}

void THtScriptParser::MarkCodeLine(Integer ALine) {
  if (Tokenizer && Tokenizer->ScriptUnit) Tokenizer->ScriptUnit->SetLineAttribute(ALine, slaCode);
}

void THtScriptParser::BuildExceptionStack() {
  if (ExceptionStack.empty()) {
    for (size_t i = 0; i < DebugStack.size(); ++i) {
      const TScriptFunc* f = DebugStack[i];
      if (f->ScriptUnit) ExceptionStack += f->ScriptUnit->ScriptUnitName() + u".";
      ExceptionStack += f->Name() + u" [" + IntToStr(i < DebugLineStack.size() ? DebugLineStack[i] : 0) + u"]\r\n";
    }
  }
  if (ExceptionLine == 0) {
    ExceptionLine = CurrentLine();
    THtScriptUnit* unit = CurrentUnit();
    ExceptionLineText = unit ? unit->GetLine(ExceptionLine) : String();
  }
}

void THtScriptParser::RuntimeError(StringView Msg) {
  BuildExceptionStack();
  EHtScriptException e(String(Msg) + u" at line " + IntToStr(CurrentLine()) + u" \r\n" + ExceptionStack);
  e.Sender = this;
  e.Line = CurrentLine();
  e.SourcePos = CurrentPos();
  if (THtScriptUnit* unit = CurrentUnit()) e.ScriptUnit = unit->ScriptUnitName();
  e.LastLineText = ExceptionLineText;
  e.ExceptionStack = ExceptionStack;
  throw e;
}

void THtScriptParser::RuntimeErrorFmt(StringView Msg, std::initializer_list<StringView> Args) {
  RuntimeError(ScriptFormat(Msg, Args));
}

// ---- The process-wide engine -------------------------------------------------------------------------------------

namespace {
constinit std::atomic<THtScriptParser*> gScriptGlobal{nullptr};
constinit std::mutex gScriptGlobalLock;
// The engine this thread is filling: registration code that asks for the process-wide engine gets it.
constinit thread_local THtScriptParser* tScriptGlobalBuilding = nullptr;
}  // namespace

THtScriptParser* GetHtScriptGlobal() {
  if (THtScriptParser* g = gScriptGlobal.load(std::memory_order_acquire)) return g;
  if (tScriptGlobalBuilding) return tScriptGlobalBuilding;
  std::lock_guard<std::mutex> guard(gScriptGlobalLock);
  if (THtScriptParser* g = gScriptGlobal.load(std::memory_order_acquire)) return g;
  auto g = std::make_unique<THtScriptGlobal>();
  tScriptGlobalBuilding = g.get();
  try {
    g->RegisterAll();
  } catch (...) {
    tScriptGlobalBuilding = nullptr;
    throw;
  }
  tScriptGlobalBuilding = nullptr;
  gScriptGlobal.store(g.release(), std::memory_order_release);
  return gScriptGlobal.load(std::memory_order_acquire);
}

void FreeHtScriptGlobal() {
  std::lock_guard<std::mutex> guard(gScriptGlobalLock);
  delete gScriptGlobal.exchange(nullptr);
}

}  // namespace ht
