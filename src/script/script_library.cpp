#include "script/script_statements.h"
#include "script/script_library.h"

#include <cstdint>

#include "script/script_tables.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptGlobal)

THtScriptGlobal::THtScriptGlobal() : THtScriptParser(String(), TGlobalTag{}) {}

void THtScriptGlobal::RegisterAll() {
  ProcList->Resize(1023);
  FClassList->Resize(63);
  fScriptGlobal = this;
  RegisterCoreTypes();
  RegisterOrdinalHelpers();
  RegisterMagicFunctions();
  RegisterSystemUnit();
  RegisterSysUtilsUnit();
  RegisterClassesUnit();
  RegisterMathUnit();
  RegisterDateUtilsUnit();
  RegisterContainerUnits();
  RegisterIOUtilsUnit();
  RegisterLibraryUnits();
}

void THtScriptGlobal::RegisterCoreTypes() {
  // Array constructors in expressions compile into calls of this one.
  TScriptFunc* f = RegisterMagicFunc(u"_createarray", MagicMakeArray, -1, u"");
  f->ResultType = varArray;
}

void THtScriptGlobal::RegisterOrdinalHelpers() {}

void THtScriptGlobal::RegisterMagicFunctions() {
  TScriptFunc* f = RegisterMagicFunc(u"makearray", MagicMakeArray, -1, u"function MakeArray(item1, ..itemN): array");
  f->ResultType = varArray;
}

void THtScriptGlobal::RegisterLibraryUnits() {}
void THtScriptGlobal::RegisterMathUnit() {}

void THtScriptGlobal::RegisterSystemUnit() {
  RegisterConst(u"nil", Variant::FromObject(nullptr));
  RegisterConst(u"Null", Variant::Null());
  RegisterConst(u"MaxInt", Variant(Integer{2147483647}));
  RegisterConst(u"MaxWord", Variant::FromWord(65535));
  RegisterConst(u"MaxCurrency", Variant::FromCurrencyScaled(INT64_MAX));
  RegisterConst(u"Pi", Variant(3.141592653589793));
  RegisterConst(u"sLineBreak", Variant::FromAnsiBytes("\r\n"));
}

void THtScriptGlobal::RegisterSysUtilsUnit() {}
void THtScriptGlobal::RegisterClassesUnit() {}
void THtScriptGlobal::RegisterIOUtilsUnit() {}
void THtScriptGlobal::RegisterContainerUnits() {}
void THtScriptGlobal::RegisterDateUtilsUnit() {}

}  // namespace ht
