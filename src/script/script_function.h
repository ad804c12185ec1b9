// The routine object of the engine: a routine written in the script, a native routine or method registered by the
// host, a magic routine working on the evaluator's run stack, or a routine of a dynamic library.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_values.h"

namespace ht {

class THtScriptParser;
class THtScriptUnit;
class TScriptExpression;
class TScriptClass;
class TScriptStatement;
class TCompiledStatement;
class TCompiledRoutine;
struct TReflectMethod;

constexpr Integer MaxScriptParams = 30;

struct TFuncParam {
  Word ParamType = 0;
  TScriptClass* ParamClass = nullptr;
  String Name;
  bool VarFlag = false;
  Variant DefaultValue;
};

// A built-in that works on the run stack directly: the arguments are Params[StackTop - ParamCount + 1 .. StackTop].
using TMagicFunc = void (*)(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer ParamCount,
                            Variant& Res);

// How a registered native routine is called: the general caller, or one of the fast callers for its shape.
enum TNativeCaller { ncGeneral, ncDoubleToInteger, ncExtendedToExtended, ncStringToString, ncStringsToInteger,
                     ncIntegerToString, ncInt64ToString, ncStringToInteger };

class TScriptFunc : public TObject {
  HT_DECLARE_CLASS(TScriptFunc, TObject)
 public:
  explicit TScriptFunc(bool AIsExternal = false);
  ~TScriptFunc() override;

  const String& Name() const { return fName; }
  void SetName(const String& Value);

  // Calls the routine with the last AParamCount entries of Stack up to StackTop as arguments; Res receives the
  // result.
  void Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop, Integer AParamCount,
           Variant& Res);
  // Calls a script routine with argument values (taken over), for the direct evaluation of expressions; only for a
  // routine with a body and no var parameter (CanRunDirect).
  void RunDirect(THtScriptParser* Sender, Variant* Args, Integer AParamCount, Variant& Res);
  bool CanRunDirect() const;
  // Calls a routine compiled over Integer slots (fSlotRoutine) with its ParamCount arguments from a body of the same
  // form; answers its result.
  Integer CallSlots(THtScriptParser* Sender, const Integer* Args);
  // Chooses the fast caller when the declared shape is one of the five and the native code has that shape.
  void SelectFastCaller();
  void Compile();
  bool FindExpression(Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex);
  // The routine as a JavaScript function, or its body alone (script_jscript.cpp).
  String AsJScript(bool BodyOnly) const;

  bool IsExternal = false;
  TMagicFunc MagicFunc = nullptr;
  void* FuncPtr = nullptr;
  TObject* ObjectPtr = nullptr;
  String FunName;  // lower case
  String DllName;
  std::unique_ptr<TScriptStatement> fBody;
  // The body's compiled form, made by Compile (script_compiled.h); the body runs as its tree without it.
  std::unique_ptr<TCompiledStatement> fCompiledBody;
  // The body over Integer slots when the routine has that form (script_compiled.h): it then runs so.
  std::unique_ptr<TCompiledRoutine> fSlotRoutine;
  Integer RecursionDepth = 0;
  std::unique_ptr<TExVariables> LocalVars;
  std::vector<Variant> LocalVarsValues;
  TClass ClassPtr = nullptr;
  THtScriptParser* Owner = nullptr;
  bool AutoFreeResult = false;
  String Declaration;
  String Description;
  THtScriptUnit* ScriptUnit = nullptr;
  Integer DeclarationLine = 0;
  Integer ImplementationLine = 0;
  bool IsPublic = false;
  bool IsConstructor = false;
  bool IsDestructor = false;
  bool IsMethod = false;
  Integer ParamCount = 0;
  Integer MinParamCount = 0;
  Word ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  TFuncParam Params[MaxScriptParams];
  // The native code of a registered routine and its caller.
  std::unique_ptr<struct TNativeCode> Native;
  TNativeCaller Caller = ncGeneral;
  // A native method imported from a class's reflection, and the class whose objects it takes as receivers.
  const TReflectMethod* RttiMethod = nullptr;
  TClass RttiOwner = nullptr;

 private:
  template <class Fn>
  void Guarded(THtScriptParser* Sender, Fn&& Body);
  template <class TArgs>
  void RunScript(THtScriptParser* Sender, TArgs& Args, Variant& Res);
  template <class TArgs>
  void RunBody(THtScriptParser* Sender, TArgs& Args, Variant& Res);
  void RunBodyDirect(THtScriptParser* Sender, Variant* Args, Integer Count, Variant& Res);
  // The body's statements, compiled when they are.
  void RunStatements(THtScriptParser* Sender);
  // The slot form of the body over the locals' values; false, with nothing done, when one holds no Integer.
  bool RunSlots(THtScriptParser* Sender);
  void CallNative(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                  Integer AParamCount, Variant& Res);
  bool CallFast(TScriptStack& Stack, Integer StackTop, Variant& Res);
  String fName;
};

}  // namespace ht
