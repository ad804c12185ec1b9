// Engines made by scripts ("scripter" is the running engine itself; THtScriptParser.Create(Script) makes a nested
// one). A script reaches only Create, Parse, Run, Evaluate, RunFunction, GetVar, SetVar and Halt of an engine:
// nothing that registers native routines, classes or objects. A nested engine takes its maker's limits, access
// settings and debugger, so it cannot run longer, reach further or use more than its maker may (its limits count
// separately from the maker's, each up to the same values). An engine that is running is not freed.
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_library.h"
#include "script/script_tables.h"

namespace ht {

namespace {

TObject* NewScripter(const TClassMeta*, String Script) {
  auto* engine = new THtScriptParser(std::move(Script));
  if (THtScriptParser* maker = CallingScriptEngine()) {
    engine->InheritSettings(*maker);
    engine->FInstanceDebugger = maker->FInstanceDebugger;
  }
  return engine;
}

bool ScripterMemberHandler(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                           Integer StackTop, Integer AParamCount, bool IsSetter, Variant& Res) {
  if (IsSetter) return false;
  auto* engine = static_cast<THtScriptParser*>(Instance);
  const auto arg = [&](Integer i) -> Variant {
    if (i >= AParamCount) Sender->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {MethodName});
    return Params[static_cast<size_t>(StackTop - AParamCount + 1 + i)]->Value();
  };
  const String name = LowerCase(MethodName);
  // An engine running a script cannot parse or run again from inside it.
  const auto idle = [&] {
    if (engine->Running()) Sender->RuntimeError(u"Script is running");
  };
  if (name == u"parse") {
    idle();
    engine->Parse();
  } else if (name == u"run") {
    idle();
    engine->Run();
  } else if (name == u"evaluate") {
    Res = engine->Evaluate(arg(0).AsString());
  } else if (name == u"runfunction") {
    const String fn = arg(0).AsString();
    std::vector<Variant> args;
    for (Integer i = 1; i < AParamCount; ++i) args.push_back(arg(i));
    Res = engine->RunFunction(fn, args);
  } else if (name == u"getvar") {
    Res = engine->GetVar(arg(0).AsString());
  } else if (name == u"setvar") {
    engine->SetVar(arg(0).AsString(), arg(1));
  } else if (name == u"halt") {
    engine->Halt();
  } else if (name == u"free" || name == u"destroy" || name == u"create" || name == u"classname") {
    return false;
  } else {
    Sender->RuntimeErrorFmt(u"Method %s not found in class %s", {MethodName, Instance->ClassName()});
  }
  return true;
}

TObject* NewScriptError(const TClassMeta*, String Message) { return new THtScriptErrorObject(Message, u"Exception"); }

}  // namespace

void RegisterExceptionClass(THtScriptParser* Global) {
  // Exception.Create(Message) is the error object raise takes (and an except part's "on E: Exception" holds).
  PublishClass<THtScriptErrorObject>()
      .Unit(u"SysUtils")
      .Constructor(u"Create", &NewScriptError)
      .Field(u"Message", &THtScriptErrorObject::Message);
  Global->RegisterClass(THtScriptErrorObject::ClassRef());
  for (const char16_t* name : {u"Exception", u"ECustomException"}) {
    auto alias = std::make_unique<TScriptClass>(name, Global);
    alias->ClassPtr = THtScriptErrorObject::ClassRef();
    alias->Parent = Global->FindClassByNativeClass(TObject::ClassRef());
    TScriptClass* c = alias.get();
    Global->Classes().AddAlias(alias.release());
    c->GetClassMethods();
  }
}

void RegisterScripterClass(THtScriptParser* Global) {
  PublishClass<THtScriptParser>().Unit(u"htscriptparse").Constructor(u"Create", &NewScripter);
  Global->RegisterClass(THtScriptParser::ClassRef())->SetGenericHandler(ScripterMemberHandler);
}

}  // namespace ht
