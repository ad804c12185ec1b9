// The script engine object a host creates to run a script: it owns the source modules, the tokenizer, the
// variable, constant, routine and class tables and the parsed program, and reports syntax and runtime errors. A
// process-wide engine (GetHtScriptGlobal) holds the runtime library; every engine looks names up in its own tables
// first and in the process-wide engine's second.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_function.h"
#include "script/script_tokenizer.h"
#include "script/script_values.h"

namespace ht {

class TScriptExpression;
class TScriptTokenizer;
class THtScriptUnit;
class THtProcList;
class THtClassList;
class THtConstList;
class TScriptClass;
class TScriptStatement;

HT_ENUM(THtScriptOption, soRequireVarDeclaration, soAutoFreeComponents)
using THtScriptOptions = TSet<THtScriptOption>;

HT_ENUM(THtScriptDebuggerMode, sdmNone, sdmPaused, sdmStepOver, sdmTraceInto, sdmGotoLine, sdmGotoFirstLine,
        sdmUntilReturn, sdmDisabled)

// The source of a used module: true when UnitText was supplied.
class THtScriptParser;
using THtGetUnitEvent = std::function<bool(THtScriptParser* Sender, const String& ScriptUnitName, String& UnitText)>;

class THtScriptParser : public TObject {
  HT_DECLARE_CLASS(THtScriptParser, TObject)
 public:
  explicit THtScriptParser(String s = String());
  ~THtScriptParser() override;

  THtProcList& Procedures() { return *ProcList; }
  THtClassList& Classes() { return *FClassList; }
  THtConstList& Consts() { return *fConstList; }
  THtScriptParser* ScriptGlobal() const { return fScriptGlobal; }
  // The main source text (held once, by the main module).
  const String& Script() const;

  // Host data.
  Variant GetVar(StringView VarName);
  void SetVar(StringView VarName, const Variant& Value);

  // Registration.
  void RegisterConst(StringView Name, const Variant& Value);
  TScriptFunc* RegisterMagicFunc(StringView AName, TMagicFunc Func, Integer AParamCount, StringView Declaration);

  // Services of the parser and the evaluator.
  // The variable of that name: the locals of the routine being evaluated, of the current routine, then the globals
  // (created with AutoCreate unless declarations are required; ForceCreate creates anyway).
  TExVariable* FindVariable(StringView Name, bool AutoCreate, bool ForceCreate = false);
  TScriptClass* FindScriptClass(StringView Name);
  TScriptFunc* LookupFunction(StringView Name);
  // Raise a runtime EHtScriptException: the message, " at line N " (zero-based) and CR LF + the script stack.
  [[noreturn]] void RuntimeError(StringView Msg);
  [[noreturn]] void RuntimeErrorFmt(StringView Msg, std::initializer_list<StringView> Args);
  void BuildExceptionStack();
  // Line (zero-based), position (1-based) and module of the expression being evaluated; -1, -1 and the main
  // module when none.
  Integer CurrentLine() const;
  Integer CurrentPos() const;
  THtScriptUnit* CurrentUnit() const;
  // Records that the tokenizer's current line holds code.
  void MarkCodeLine(Integer ALine);
  // Reads tokens past white space and comments; the first other one must be of a kind in Allowed, else the
  // syntax error Msg. True then; at the end of the text, Msg is raised with RaiseAtEnd, else the result is false.
  bool ExpectToken(TScriptTokenTypes Allowed, StringView Msg, bool RaiseAtEnd);
  // The same test from the current token on (it counts when it is not white space or a comment); the end of the
  // text raises Msg.
  void CheckToken(TScriptTokenTypes Allowed, StringView Msg);
  // The hook before each expression (stepping and breakpoints of a debugger).
  void DebugStep() {}
  void Halt() { fHalt = true; }

  THtScriptUnit* MainUnit = nullptr;
  std::unique_ptr<TScriptTokenizer> Tokenizer;
  std::unique_ptr<THtProcList> ProcList;
  std::unique_ptr<THtClassList> FClassList;
  std::unique_ptr<THtConstList> fConstList;
  THtGetSetVarEvent fOnGetVar;
  THtGetSetVarEvent fOnSetVar;
  THtScriptParser* fScriptGlobal = nullptr;
  String fName;
  THtScriptOptions fOptions;
  THtGetUnitEvent fOnGetUnit;
  std::vector<TScriptFunc*> FLocalProcList;
  TScriptFunc* LocalFunc = nullptr;
  TScriptFunc* MainLocalFunc = nullptr;
  Integer fDebugLastExecutedLine = -1;
  Integer fDebugLastExecutedPos = -1;
  THtScriptDebuggerMode fDebuggerMode = sdmNone;
  std::vector<TScriptFunc*> DebugStack;
  std::vector<Integer> DebugLineStack;
  bool fHalt = false;
  std::vector<std::unique_ptr<THtScriptUnit>> fUnits;
  String FProgramName;
  std::unique_ptr<TScriptStatement> Tree;
  std::unique_ptr<TExVariables> Vars;
  Integer ExceptionLine = 0;
  String ExceptionLineText;
  String ExceptionStack;
  TScriptExpression* CurrentExpression = nullptr;
  String ScriptID;
  bool TolerantMode = false;

 protected:
  // The process-wide engine is made without a fallback engine of its own.
  struct TGlobalTag {};
  THtScriptParser(String s, TGlobalTag);

 private:
  void Init(String s);
};

// The process-wide engine with the runtime library, made on first use; freed by ScriptShutdown.
THtScriptParser* GetHtScriptGlobal();
void FreeHtScriptGlobal();

}  // namespace ht
