/*
 * Fills the process-wide engine with the runtime library that scripts see. RegisterAll sizes the
 * routine and class tables, makes the object the global engine and then runs the registration
 * slots in a fixed order, core types first and library classes last. RegisterNativeClass keeps one
 * script class per native class in FClassList, so asking again for a class gives the entry made
 * before.
 */
#include "script/script_debugger.h"
#include "script/script_native.h"
#include "script/script_statements.h"
#include "script/script_library.h"

#include <cstdint>

#include "script/script_async.h"
#include "script/script_classes.h"
#include "script/script_tables.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptGlobal)

namespace {
// Script casts to TDateTime and double both land here. The test comes first, so AsDouble is asked
// only for a variant that holds a value.
Double FloatOfVariant(const Variant& v) { return v.IsEmptyOrNull() ? 0.0 : v.AsDouble(); }
}  // namespace

// This body registers nothing: RegisterAll is called on the finished object, because virtual calls
// made inside a constructor would not reach a descendant's slots.
THtScriptGlobal::THtScriptGlobal() : THtScriptParser(String(), TGlobalTag{}) {}

void THtScriptGlobal::RegisterAll() {
  ProcList->Resize(1023);
  FClassList->Resize(63);
  // Set before the slots run, so registration code that reads fScriptGlobal finds this object.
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
  RegisterLibraryClasses();
}

void THtScriptGlobal::RegisterCoreTypes() {
  // Array constructors in expressions compile into calls of this one.
  TScriptFunc* f = RegisterMagicFunc(u"_createarray", MagicMakeArray, -1, u"");
  f->ResultType = varArray;
  // Casts to a float: Empty and Null give 0.
  RegisterFunc(u"TDateTime(v: variant): TDateTime", NativeCode(&FloatOfVariant));
  RegisterFunc(u"double(v: variant): double", NativeCode(&FloatOfVariant));
  fTObject = RegisterNativeClass(TObject::ClassRef());
  RegisterClass(THtAsync::ClassRef());
  // The console's members are its generic handler.
  RegisterNativeClass(THtConsole::ClassRef())->SetGenericHandler(ConsoleMemberHandler);
}

// Works up the ancestor chain by recursion, so a parent is in FClassList before its child. The
// generic handler is copied from the parent once, when the child is made; a later change to the
// parent is not carried over here.
TScriptClass* THtScriptGlobal::RegisterNativeClass(TClass AClass) {
  if (TScriptClass* known = FClassList->FindByClassRef(AClass)) return known;
  auto cls = std::make_unique<TScriptClass>(AClass->ClassName(), this);
  cls->ClassPtr = AClass;
  if (AClass->ClassParent()) {
    cls->Parent = RegisterNativeClass(AClass->ClassParent());
    cls->fInheritedGenericHandler = cls->Parent->fInheritedGenericHandler;
  }
  TScriptClass* result = cls.get();
  FClassList->AddClass(cls.release());
  return result;
}

void THtScriptGlobal::RegisterOrdinalHelpers() {}


void THtScriptGlobal::RegisterLibraryClasses() { RegisterScripterClass(this); }

void THtScriptGlobal::RegisterSystemUnit() {
  RegisterConst(u"nil", Variant::FromObject(nullptr));
  RegisterConst(u"Null", Variant::Null());
  RegisterConst(u"MaxInt", Variant(Integer{2147483647}));
  RegisterConst(u"MaxWord", Variant::FromWord(65535));
  // INT64_MAX is passed as the already scaled integer, so the constant is the largest amount that
  // representation holds.
  RegisterConst(u"MaxCurrency", Variant::FromCurrencyScaled(INT64_MAX));
  RegisterConst(u"Pi", Variant(3.141592653589793));
  RegisterConst(u"sLineBreak", Variant::FromAnsiBytes("\r\n"));
  RegisterSystemRoutines();
}

void THtScriptGlobal::RegisterClassesUnit() {
  RegisterScriptLibraryClasses(this);
  // FreeAndNil(x): frees the object x holds (when the script owns it) and sets x to nil.
  RegisterMagicFunc(u"FreeAndNil", MagicFreeAndNil, 1, u"procedure FreeAndNil(var Obj: TObject)");
}
void THtScriptGlobal::RegisterIOUtilsUnit() {}
void THtScriptGlobal::RegisterContainerUnits() {}

}  // namespace ht
