// The process-wide engine and the registration of the runtime library every script sees.
#pragma once

#include <vector>

#include "platform/rtl/exceptions.h"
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

  // The library's own classes (after its routines).
  void RegisterLibraryClasses();
  // The routines of the System unit (after its constants).
  void RegisterSystemRoutines();

  // The script class of a native class and its ancestors, made without members (the console and the root class).
  TScriptClass* RegisterNativeClass(TClass AClass);
  // The script class of the root object class.
  TScriptClass* fTObject = nullptr;
};

// Errors of library routines: input/output failures and Abort.
HT_DECLARE_EXCEPTION(EInOutError, Exception)
HT_DECLARE_EXCEPTION(EAbort, Exception)

// Text formatting (script_library_format.cpp): Format with its arguments, and floats as general (shortest,
// Precision significant digits, "1E20"), fixed (Decimals, optionally with "," between thousands) and scientific
// ("1.50000000000000E+003", Digits significant digits) text; NaN and infinities as "NAN", "INF", "-INF".
String FormatValues(StringView Fmt, const std::vector<Variant>& Args);
String FloatToStrGeneral(double v, Integer Precision);
String FloatToStrFixed(double v, Integer Decimals, bool Thousands);
String FloatToStrExp(double v, Integer Digits);

// The text split at every delimiter character, as an array of strings (script_library_system.cpp).
Variant SplitToArray(StringView S, StringView Delimiters);

// A method or property of a simple value (a string, an integer, a float): false when it has none of that name
// (script_library_helpers.cpp).
bool CallValueHelper(THtScriptParser* Sender, const Variant& Value, const String& Name, TScriptStack& Params,
                     Integer StackTop, Integer N, Variant& Res);

// The script classes of engines, and of the error objects scripts raise (Exception, ECustomException)
// (script_library_scripter.cpp).
void RegisterScripterClass(THtScriptParser* Global);
void RegisterExceptionClass(THtScriptParser* Global);

// Async, SetTimeout and ClearInterval (script_async.cpp).
void RegisterAsyncFunctions(THtScriptParser* Global);

// The magic functions (script_magic.cpp).
void MagicFreeAndNil(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res);
void MagicMakeArray(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res);

}  // namespace ht
