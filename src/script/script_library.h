// The process-wide engine and the registration of the runtime library every script sees.
#pragma once

#include "script/script_engine.h"

namespace ht {

class THtScriptGlobal : public THtScriptParser {
  HT_DECLARE_CLASS(THtScriptGlobal, THtScriptParser)
 public:
  THtScriptGlobal();

  // The registration slots, in the order RegisterAll calls them; a descendant may replace one.
  virtual void RegisterCoreTypes();
  virtual void RegisterOrdinalHelpers();
  virtual void RegisterMagicFunctions();
  virtual void RegisterLibraryUnits();
  virtual void RegisterMathUnit();
  virtual void RegisterSystemUnit();
  virtual void RegisterSysUtilsUnit();
  virtual void RegisterClassesUnit();
  virtual void RegisterIOUtilsUnit();
  virtual void RegisterContainerUnits();
  virtual void RegisterDateUtilsUnit();
  virtual void RegisterAll();

  // The script class of a native class and its ancestors, made without members (the console and the root class).
  TScriptClass* RegisterNativeClass(TClass AClass);
  // The script class of the root object class.
  TScriptClass* fTObject = nullptr;
};

// The magic functions (script_magic.cpp).
void MagicFreeAndNil(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res);
void MagicMakeArray(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res);

}  // namespace ht
