// The script engine object a host creates to run a script: it owns the source modules, the tokenizer, the
// variable, constant, routine and class tables and the parsed program, and reports syntax and runtime errors. A
// process-wide engine (GetHtScriptGlobal) holds the runtime library; every engine looks names up in its own tables
// first and in the process-wide engine's second.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_checks.h"
#include "script/script_function.h"
#include "script/script_statements.h"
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

class THtConsole;
class THtScriptDebugger;
class THtScriptErrorObject;
class TVariantMemoryAccount;
struct TNativeCode;
struct TReflectMethod;
class THtRTTIMethod;
class THtScriptEnumerator;
class THtAsync;
class THtBreakpoint;
namespace debugger_detail {
// The process-wide debugger (SetGlobalScriptDebugger); read here with a relaxed load by the per-expression hook.
extern std::atomic<THtScriptDebugger*> gGlobalDebugger;
inline bool AnyGlobalDebugger() noexcept { return gGlobalDebugger.load(std::memory_order_relaxed) != nullptr; }
}  // namespace debugger_detail
using CHtScriptEnumerator = std::unique_ptr<THtScriptEnumerator> (*)(TObject* Instance);

class THtScriptParser : public TObject {
  HT_DECLARE_CLASS(THtScriptParser, TObject)
 public:
  explicit THtScriptParser(String s = String());
  // Raises "Script is paused and cannot be destroyed" while paused (the engine then stays whole).
  ~THtScriptParser() override;

  THtProcList& Procedures() { return *ProcList; }
  THtClassList& Classes() { return *FClassList; }
  THtConstList& Consts() { return *fConstList; }
  THtScriptParser* ScriptGlobal() const { return fScriptGlobal; }
  // The main source text (held once, by the main module).
  const String& Script() const;

  // Life cycle.
  void Parse();
  // Resolves routine references and checks break and continue in every routine and in the program.
  void Compile();
  // Runs the main program (parsing it first when that was not done).
  void Run();
  Variant RunFunction(TScriptFunc* Func, const std::vector<Variant>& Params);
  Variant RunFunction(StringView Name, const std::vector<Variant>& Params);
  Variant RunFunctionIfExists(StringView Name, const std::vector<Variant>& Params);
  // By-reference parameters are written back into Params.
  Variant RunVarFunction(TScriptFunc* Func, std::vector<Variant>& Params);
  Variant RunVarFunction(StringView Name, std::vector<Variant>& Params);
  // The value of an expression in the frame being run (or paused). While a routine is paused on another thread,
  // that thread evaluates it on the caller's behalf (see RunLocked).
  Variant Evaluate(StringView Expression);
  // Runs Task holding the engine's lock. A routine paused on another thread holds that lock until it resumes: the
  // paused thread then runs Task for the caller, in its paused frame, and the caller waits for it (an exception of
  // Task reaches the caller). Debugger windows use it to read a paused asynchronous routine's state.
  void RunLocked(const std::function<void()>& Task);
  TScriptFunc* CreateAnonymousFunction(StringView Text, bool AutoFree, StringView AResultType);
  // The program as JavaScript: its routines, then the main program (script_jscript.cpp).
  String AsJScript();
  // Ends the run at its next expression; also ends a pause (from any thread).
  void Halt() { fHalt.store(true); }

  // The debugger. Nothing pauses without an attached debugger (the engine's own or the process-wide one):
  // breakpoints, stepping and the stop at an exception then do nothing. A pause on the main thread calls the
  // debugger's ProcessMessages again and again; on another thread (an asynchronous routine) the thread waits in
  // 10 ms waits, running what RunLocked hands it meanwhile. A pause also ends when the engine is halted or destroyed, or when its time limit passes.
  THtScriptDebuggerMode DebuggerMode() const { return fDebuggerMode.load(std::memory_order_acquire); }
  // Entering sdmPaused calls the debugger's OnPause, leaving it OnResume.
  void SetDebuggerMode(THtScriptDebuggerMode AMode);
  bool Paused() const { return DebuggerMode() == sdmPaused; }
  void Continue() { SetDebuggerMode(sdmNone); }
  // Stops at the next expression of the same routine at the same depth.
  void StepOver();
  // Stops at the next expression anywhere, inside a called routine too.
  void TraceInto();
  // Stops at the first expression that starts on Line of the module.
  void RuntoCursor(StringView AUnitName, Integer ALine);
  // Stops before the first expression (unless the debugger is disabled).
  void RuntoFirstLine();
  // Stops at the first expression after the current routine returned.
  void RunUntilReturn();
  THtBreakpoint* AddBreakPoint(StringView AUnitName, Integer ALine, Integer APassCount, StringView ACondition);
  void RemoveBreakpoint(StringView AUnitName, Integer ALine);
  void ToggleBreakpoint(StringView AUnitName, Integer ALine);
  bool HasCodeAt(StringView AUnitName, Integer ALine);
  // The variable a debugger shows for a name: the locals of the routines being run, innermost first, then as
  // FindVariable finds it (never created); nullptr when there is none.
  TExVariable* GetDebugVariable(StringView Name);
  // Code insight over the parsed program (best after Parse and Compile in tolerant mode). Positions are 1-based in
  // the module's text; lists are appended to.
  // The expression covering ScriptPos and the index of its item there.
  bool GetExpressionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptExpression*& Ex, Integer& ItemIndex);
  // The script routine whose body covers ScriptPos.
  bool GetFunctionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, TScriptFunc*& Res);
  // The declaration of the routine being called at ScriptPos: the innermost call whose "(" encloses it; empty when
  // none. ArgumentIndex, when given, receives the 0-based argument the position is in (-1 without a call).
  String GetFunctionHintAt(THtScriptUnit* AUnit, Integer ScriptPos, Integer* ArgumentIndex = nullptr);
  // What may be typed at ScriptPos: the members of the value before a ".", else the locals of the routine there,
  // the globals, then the routines and classes (names beginning with Filter) of this engine and the process-wide
  // one; generic instantiations never.
  void GetCompletionAt(THtScriptUnit* AScriptUnit, Integer ScriptPos, std::vector<String>& L, StringView Filter);
  // The members of the value at ScriptPos, when the static checks gave it a class.
  void GetVariableCompletionAt(THtScriptUnit* AUnit, Integer ScriptPos, std::vector<String>& L, StringView Filter);
  // The token of the module's text at AScriptPos (the text tokenised again); an empty token when none.
  TScriptToken GetTokenAt(THtScriptUnit* AUnit, Integer AScriptPos);
  // Counts the pass; true once PassCount passes were counted and the condition (when there is one) is True.
  bool BreakpointHit(THtBreakpoint* B);

  // Host data.
  Variant GetVar(StringView VarName);
  void SetVar(StringView VarName, const Variant& Value);
  // The global variable ObjName holds an object (its class when the engine knows it).
  void SetObj(StringView ObjName, TObject* Value);
  TObject* GetObj(StringView ObjName);
  TScriptFunc* FindFunction(StringView FuncName);
  THtScriptUnit* UnitbyName(StringView AUnitName);
  THtScriptUnit* Units(Integer Index) const;
  Integer UnitCount() const { return static_cast<Integer>(fUnits.size()); }
  // The module of that name, made (empty) when there is none.
  THtScriptUnit* GetOrCreateUnit(StringView AUnitName);
  // Takes A into the objects the engine owns and frees.
  TObject* CreateObject(TObject* A);
  // Takes A out of them without freeing it; false when it was not there.
  bool ReleaseObject(TObject* A);
  // A script hands A over to the host (ReleaseObject in scripts): the engine no longer frees it, nor lets a script
  // free it, but while it lives it still counts against the engine's memory limit, so that a script cannot make
  // and hand over objects without bound. False when the engine did not own it; "Object %s cannot be handed over"
  // for a routine and for an object a native owner holds.
  bool HandOverObject(TObject* A);
  // True when the engine owns A and no native owner holds it (a node with a parent belongs to its parent).
  bool OwnsObject(TObject* A) const;
  // Frees an object at a script's request: "Object %s is not owned by the script" unless the engine owns it.
  void FreeScriptObject(TObject* A);
  // The global variable ObjName holds the host's object A (the engine does not own it).
  void RegisterObject(StringView ObjName, TObject* A) { SetObj(ObjName, A); }
  // True when V stands for a live object.
  static bool IsObject(const Variant& V);

  // Registration.
  void RegisterConst(StringView Name, const Variant& Value);
  TScriptFunc* RegisterMagicFunc(StringView AName, TMagicFunc Func, Integer AParamCount, StringView Declaration);
  // A native routine from its declaration ("Name(a: integer; s: string): string") and its native code.
  TScriptFunc* RegisterFunc(StringView Declaration, const TNativeCode& Addr, TObject* AObject = nullptr,
                            TClass AClass = nullptr, bool IsGlobal = true, bool Autofree = false,
                            bool AIsMethod = false);
  bool UnregisterFunc(StringView FuncName);
  // The script class of a native class (its ancestors registered on demand); its members are reached through the
  // class's reflection.
  TScriptClass* RegisterClass(TClass AClass);
  // Every value name of an enumeration becomes an Integer constant of its ordinal.
  void RegisterEnum(const TEnumInfo* Info);

  // The declaration parser.
  void UseUnit(const String& AUnitName);
  void ParseConstSection();
  void ParseVarSection();
  TScriptFunc* ParseFunction(bool IsGlobal, bool Anonymous);
  std::unique_ptr<TScriptStatement> ParseStatement(TScriptStatement* Parent);
  Variant ReadConstValue(const TScriptToken& Token);
  // Counts one level of nested blocks, inline if and case and anonymous routines; past 256 the syntax error
  // "Nesting too deep" (false then: the caller reads no deeper).
  bool EnterNesting();
  void LeaveNesting() { --fNesting; }

  // Services of the parser and the evaluator.
  // The variable of that name: the locals of the routine being parsed, of the routine an evaluation runs in, then
  // the globals (created with AutoCreate unless declarations are required; ForceCreate creates anyway).
  TExVariable* FindVariable(StringView Name, bool AutoCreate, bool ForceCreate = false);
  TScriptClass* FindScriptClass(StringView Name);
  TScriptFunc* LookupFunction(StringView Name);
  TScriptClass* FindClassByNativeClass(TClass Ref);
  // The nearest class of the native class's chain (itself first) whose script class has a generic member handler;
  // else the process-wide engine's class of the root object.
  TScriptClass* FindGenericHandlerClass(TClass Ref);
  // The enumerator of the nearest class of Ref's chain (below the root class) that has one.
  CHtScriptEnumerator FindEnumeratorClass(TClass Ref);
  // The in test on an object: True when one of its elements equals V ("No enumerator found for class %s").
  bool EnumerableContains(TObject* Obj, const Variant& V);
  // Raise a runtime EHtScriptException: the message, " at line N " (zero-based) and CR LF + the script stack.
  [[noreturn]] void RuntimeError(StringView Msg);
  [[noreturn]] void RuntimeErrorFmt(StringView Msg, std::initializer_list<StringView> Args);
  // The same for a passed limit: an EHtScriptLimitError, which a script's try ... except does not catch.
  [[noreturn]] void LimitError(StringView Msg);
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
  // The hook before each expression (stepping and breakpoints of a debugger); costs two loads without a debugger.
  void DebugStep() {
#ifndef TAMBERLOOK_SCRIPT_NO_DEBUG_HOOK
    if (DebuggerWatches()) DebugStepAttached();
#endif
  }
  // A debugger is attached and may stop the run at the next step: it has breakpoints in some module, or it
  // steps, runs to a line or holds a pause. One that only listens (for console messages, say) sees nothing of the
  // steps, so the compiled forms run under it as without one; they look again at each step, as the hook does, so
  // a breakpoint set or a pause asked for meanwhile (from another thread too) is noticed where the tree notices it.
  bool DebuggerWatches() const noexcept {
    if (!FInstanceDebugger && !debugger_detail::AnyGlobalDebugger()) [[likely]]
      return false;
    const THtScriptDebuggerMode mode = fDebuggerMode.load(std::memory_order_relaxed);
    return (mode != sdmNone && mode != sdmDisabled) || fBreakpointCount.load(std::memory_order_relaxed) > 0;
  }
  // Inside a handler of an evaluation's failure: tells the debugger (once per exception it records) and pauses.
  void DebugException();
  // The debugger calls go to the engine's own debugger, else to the process-wide one, else nowhere.
  THtScriptDebugger* Debugger() const;

  // Host limits; 0 means none. The depth counts routines being run; a step is one expression evaluation or one
  // loop pass; the time is the wall-clock time of one Run, RunFunction or Evaluate from the host; the memory is
  // the bytes of strings and arrays made while the engine runs that are still held.
  Integer MaxRecursionDepth = 1000;
  Int64 MaxSteps = 0;
  Integer TimeLimit = 0;
  Int64 MemoryLimit = 0;
  // What the host lets scripts reach; nothing by default. File and folder routines reach only paths inside an
  // allowed folder (after making them absolute against CurrentDir and resolving "..", "." and symbolic links);
  // network routines run only with AllowNetwork; ParamCount and ParamStr see only ScriptArguments.
  bool AllowNetwork = false;
  std::vector<String> ScriptArguments;
  // The engine's own current folder for relative paths (the process's when the engine was made); SetCurrentDir
  // moves it, never the process's.
  String CurrentDir;
  // Adds a folder (made absolute and resolved now; a folder that does not exist grants nothing).
  void AllowFolder(StringView Folder);
  const std::vector<String>& AllowedFolders() const { return fAllowedFolders; }
  // The resolved absolute path of Path when an allowed folder holds it, else "File access denied: %s".
  String CheckFileAccess(StringView Path);
  // "Network access denied: %s" unless the host allows the network.
  void CheckNetworkAccess(StringView Url);
  // Takes the limits and access settings of Maker (an engine made by Maker's script).
  void InheritSettings(const THtScriptParser& Maker);

  // Script code of one engine never runs on two threads at once: every call from the host (and every
  // asynchronous routine and callback) holds this lock while it runs.
  std::recursive_mutex& Lock() { return fLock; }
  // Asynchronous calls and timers not yet done (their callbacks pending); at most kMaxAsyncCalls.
  static constexpr Integer kMaxAsyncCalls = 64;
  // Registers a started call: a pending call with the same callback routine is cancelled (replaced).
  void AddThread(const std::shared_ptr<THtAsync>& A);
  void RemoveThread(const THtAsync* A);
  // Queues the callbacks kept during a pause (called as the pause ends).
  void QueueDeferred();
  // Keeps an asynchronous call's callback for the end of the current pause; false when the engine is not paused.
  bool DeferWhilePaused(std::shared_ptr<THtAsync> Call);
  Integer PendingAsyncCalls() const { return static_cast<Integer>(fThreads.size()); }
  // True once the engine is being destroyed: running routines stop at their next step.
  bool Stopping() const { return fStopping.load(std::memory_order_acquire); }
  // Blocks the calling script for Ms milliseconds; counts against the time limit and ends early (raising the limit
  // error) when the limit passes or the engine is being destroyed.
  void ScriptSleep(Integer Ms);
  // True while a call from the host runs a script of this engine.
  bool Running() const { return fRunDepth > 0; }

  // One step: raises the step or time limit error when passed.
  void Step() {
    if (++fSteps >= fNextCheck) CheckLimits();
  }
  // What the compiled forms did, for tests and profiles: loop passes taken in one go, and steps at which a routine
  // over Integer slots handed its locals to a watching debugger.
  Int64 PassesInOneGo = 0;
  Int64 SlotHandovers = 0;
  // N steps at once when none of them is due to look at the limits; false, with none taken, otherwise.
  bool TakeSteps(Int64 N) {
    if (fSteps + N >= fNextCheck) return false;
    fSteps += N;
    return true;
  }
  // Entering and leaving a routine (the recursion limit, and the native stack left).
  void EnterRoutine() {
    char here;
    if ((MaxRecursionDepth > 0 && static_cast<Integer>(DebugStack.size()) >= MaxRecursionDepth) ||
        (fStackFloor && reinterpret_cast<uintptr_t>(&here) < fStackFloor))
      CheckRoutineDepth();
  }
  // Much work was done since the last look at the clock: the next step looks (during a run).
  void LookAtClockSoon() {
    if (fRunDepth > 0 && fDeadline && fNextCheck > fSteps + 1) fNextCheck = fSteps + 1;
  }

  THtScriptUnit* MainUnit = nullptr;
  std::unique_ptr<TScriptTokenizer> Tokenizer;
  std::unique_ptr<THtProcList> ProcList;
  std::unique_ptr<THtClassList> FClassList;
  std::unique_ptr<THtConstList> fConstList;
  THtGetSetVarEvent fOnGetVar;
  THtGetSetVarEvent fOnSetVar;
  THtScriptParser* fScriptGlobal = nullptr;
  THtScriptDebugger* FInstanceDebugger = nullptr;
  String fName;
  THtScriptOptions fOptions;
  THtGetUnitEvent fOnGetUnit;
  std::vector<TScriptFunc*> FLocalProcList;
  TScriptFunc* LocalFunc = nullptr;
  TScriptFunc* MainLocalFunc = nullptr;
  // The handles of the objects the engine owns (made by its scripts); freed with the engine unless they died or a
  // native owner took them over.
  std::unordered_set<Int64> ScriptObjects;
  // The handles of the objects its scripts handed over to the host (still charged while they live).
  std::unordered_set<Int64> fHandedOver;
  // The wrappers of reflected methods, one per descriptor (kept by the process-wide engine).
  std::unordered_map<const TReflectMethod*, std::unique_ptr<THtRTTIMethod>> fRttiMethods;
  Integer fDebugLastExecutedLine = -1;
  Integer fDebugLastExecutedPos = -1;
  THtScriptUnit* fDebugLastExecutedUnit = nullptr;
  Integer fDebugRuntoLine = -1;
  THtScriptUnit* fDebugRuntoUnit = nullptr;
  size_t fDebugLastStackCount = 0;
  // Written by the debugger's commands from any thread while a routine of the engine may be paused on another.
  std::atomic<THtScriptDebuggerMode> fDebuggerMode{sdmNone};
  // Breakpoints in all the modules, kept by the modules as they change (DebuggerWatches).
  std::atomic<Integer> fBreakpointCount{0};
  std::vector<TScriptFunc*> DebugStack;
  std::vector<Integer> DebugLineStack;
  // The message of the exception a script's except part is handling (empty outside one).
  String CurrentException;
  TObject* ExceptionObject = nullptr;
  // The exception objects of except parts: the first fErrorObjectsInUse belong to handlers being run, the others
  // to finished ones and wait to serve again. None is freed before the engine, as a script may keep a copy.
  std::vector<std::unique_ptr<THtScriptErrorObject>> fErrorObjects;
  size_t fErrorObjectsInUse = 0;
  std::atomic<bool> fHalt{false};
  std::unique_ptr<THtConsole> fConsole;
  std::vector<std::unique_ptr<THtScriptUnit>> fUnits;
  String FProgramName;
  std::unique_ptr<TScriptStatement> Tree;
  // The main program's compiled form (script_compiled.h), made by Compile.
  std::unique_ptr<TCompiledStatement> fCompiledTree;
  std::unique_ptr<TExVariables> Vars;
  Integer ExceptionLine = 0;
  String ExceptionLineText;
  String ExceptionStack;
  TScriptExpression* CurrentExpression = nullptr;
  String ScriptID;
  bool TolerantMode = false;
  THtExpressionCompileEvent FOnExpressionCompile;
  // The frames of nested activations of routines: their arguments and the saved values of their locals.
  std::vector<Variant> fSavedLocals;
  size_t fFrameTop = 0;

 protected:
  // The process-wide engine is made without a fallback engine of its own.
  struct TGlobalTag {};
  THtScriptParser(String s, TGlobalTag);

 private:
  friend class TRunGuard;
  friend class TLimitGrace;
  void Init(String s);
  void DebugStepAttached();
  // Waits while the mode is sdmPaused; a halt, the engine's end or its passed time limit end the pause.
  void WaitWhilePaused();
  Variant EvaluateLocked(StringView Expression);
  // What RunLocked hands to a paused thread. The thread paused (the engine's lock held) and the tasks waiting for
  // it are guarded by Lock; Wake tells of a new pause, a new task, a finished task and a change of mode.
  struct TPausedTask {
    const std::function<void()>* Run = nullptr;
    bool Done = false;
    std::exception_ptr Error;
  };
  struct TPauseChannel {
    std::mutex Lock;
    std::condition_variable Wake;
    std::thread::id PausedThread;
    std::vector<TPausedTask*> Tasks;
  };
  TPauseChannel fPause;
  // Marks the calling thread paused for RunLocked (from construction to destruction) and runs its tasks.
  friend class TPausedHere;
  void RunPausedTasks();
  void FreeOwnedObjects();
  // Takes the handles of objects that died out of ScriptObjects (a node its native parent freed).
  void SweepDeadObjects();
  void CheckLimits();
  // The recursion limit, and the native stack left.
  void CheckRoutineDepth();
  void ParseHeader();
  void ParseLocalVars(TScriptFunc* F);
  Word ReadTypeName(TScriptClass*& AClass, bool Tolerant);
  Integer fNesting = 0;
  std::vector<String> fAllowedFolders;
  std::recursive_mutex fLock;
  std::vector<std::shared_ptr<THtAsync>> fThreads;
  // Callbacks that came due while the engine was paused; queued again when the pause ends.
  std::mutex fDeferredLock;
  std::vector<std::shared_ptr<THtAsync>> fDeferred;
  std::atomic<bool> fStopping{false};
  // Steps look at the stop flag now and then (a run on a worker, or with calls pending).
  bool fCheckStop = false;
  std::mutex fSleepLock;
  std::condition_variable fSleepWake;
  void StopAsyncCalls();
  // Steps and their next check; the deadline of the host's call (0: none); the stack address below which the
  // native stack runs short.
  Int64 fSteps = 0;
  Int64 fNextCheck = 0;
  Int64 fDeadline = 0;
  uintptr_t fStackFloor = 0;
  // The allowance of finally parts after a passed limit: granted once per call from the host.
  bool fGraceGranted = false;
  Int64 fGraceSteps = 0;
  Int64 fGraceDeadline = 0;
  Integer fRunDepth = 0;
  TVariantMemoryAccount* fMemory = nullptr;
  // What the objects in ScriptObjects count against the memory limit (charged to fMemory), and the size of
  // ScriptObjects at which the handles of objects that died meanwhile are next swept out of it.
  Int64 fObjectBytes = 0;
  size_t fSweepObjectsAt = 0;
  // Brings the charge for ScriptObjects up to date (raising the limit error, nothing charged, when it would pass).
  void ChargeObjects();
};

// Puts another tokenizer in the engine's place for its life (a used module, a registered declaration, an anonymous
// routine's text) and gives the engine its own back afterwards, also on failure.
class TTokenizerSwap {
 public:
  TTokenizerSwap(THtScriptParser* AParser, std::unique_ptr<TScriptTokenizer> ATokenizer);
  ~TTokenizerSwap();
  TTokenizerSwap(const TTokenizerSwap&) = delete;
  TTokenizerSwap& operator=(const TTokenizerSwap&) = delete;

 private:
  THtScriptParser* P;
  std::unique_ptr<TScriptTokenizer> FSaved;
};

// Starts a call from the host: resets the step count, sets the deadline, the memory account and the stack floor
// for the outermost call, and restores them when it ends.
class TRunGuard {
 public:
  explicit TRunGuard(THtScriptParser* AParser);
  ~TRunGuard();
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;

 private:
  THtScriptParser* P;
  void* FScope;
};

// While a passed limit makes its way out through finally parts, they may take a few more steps and milliseconds (a
// thousand of each, shared by all the finally parts of one call from the host) before the limit holds again.
class TLimitGrace {
 public:
  TLimitGrace(THtScriptParser* AParser, bool Active);
  ~TLimitGrace();
  TLimitGrace(const TLimitGrace&) = delete;
  TLimitGrace& operator=(const TLimitGrace&) = delete;

 private:
  THtScriptParser* P;
  bool FActive;
  Int64 FMaxSteps = 0, FDeadline = 0;
};

// The type code of a lower-case type name (22 for any name that is no type word: a class).
Word TypeNameToVarType(StringView LowerName);

// The process's current folder (an engine's CurrentDir starts there).
String ProcessCurrentDir();

// The process-wide debugger (owned; ScriptShutdown frees it); engines without their own use it.
void SetGlobalScriptDebugger(THtScriptDebugger* Debugger);
THtScriptDebugger* GlobalScriptDebugger();

// The process-wide engine with the runtime library, made on first use; freed by ScriptShutdown.
THtScriptParser* GetHtScriptGlobal();
void FreeHtScriptGlobal();

}  // namespace ht
