#include "script/script_statements.h"
#include "script/script_function.h"

#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_unit.h"

namespace ht {

HT_DEFINE_CLASS(TScriptFunc)

TScriptFunc::TScriptFunc(bool AIsExternal) : IsExternal(AIsExternal) {}

TScriptFunc::~TScriptFunc() = default;

void TScriptFunc::SetName(const String& Value) {
  fName = Value;
  FunName = ScriptFoldName(Value);
}

void TScriptFunc::Run(THtScriptParser* Sender, TObject*, TScriptStack& Stack, Integer StackTop, Integer AParamCount,
                      Variant& Res) {
  // The script call stack of error messages: this routine and the line it was called from.
  Sender->DebugStack.push_back(this);
  Sender->DebugLineStack.push_back(Sender->CurrentLine());
  struct TPop {
    THtScriptParser* S;
    ~TPop() {
      S->DebugStack.pop_back();
      S->DebugLineStack.pop_back();
    }
  } pop{Sender};
  try {
    if (MagicFunc) {
      MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
      return;
    }
    Sender->RuntimeErrorFmt(u"Function %s not found", {fName});
  } catch (EHtScriptException& e) {
    if (e.Line == 0) {
      e.Line = Sender->CurrentLine();
      e.SourcePos = Sender->CurrentPos();
      e.Sender = Sender;
      if (THtScriptUnit* unit = Sender->CurrentUnit()) e.ScriptUnit = unit->ScriptUnitName();
    }
    Sender->BuildExceptionStack();
    if (e.LastLineText.empty()) e.LastLineText = Sender->ExceptionLineText;
    if (e.ExceptionStack.empty()) e.ExceptionStack = Sender->ExceptionStack;
    throw;
  } catch (const Exception&) {
    Sender->BuildExceptionStack();
    throw;
  }
}

}  // namespace ht
