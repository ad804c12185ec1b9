#include "script/script_engine.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/rtl/case_mapping.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "script/script_async.h"
#include "script/script_classes.h"
#include "script/script_compiled.h"
#include "script/script_debugger.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_library.h"
#include "script/script_native.h"
#include "script/script_statements.h"
#include "script/script_tables.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptParser)

namespace {
constexpr Int64 kNoCheck = INT64_MAX;
// Steps between two looks at the clock.
constexpr Int64 kStepsPerClockCheck = 1024;
// The native stack a run keeps free: below it, a routine call is "Recursion too deep".
constexpr uintptr_t kStackReserve = 256 * 1024;

Int64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The lowest address the calling thread's stack may reach before a call is refused; 0 when unknown.
uintptr_t StackFloor() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || !addr) return 0;
  const uintptr_t reserve = std::max<uintptr_t>(kStackReserve, size / 8);
  return reinterpret_cast<uintptr_t>(addr) + reserve;
}

void MemoryExceeded(TVariantMemoryAccount* Account) {
  static_cast<THtScriptParser*>(Account->Owner)->LimitError(u"Script memory limit exceeded");
}

// Bytes of strings and arrays made after which the next step looks at the clock: one step may copy a string of
// hundreds of megabytes, and a thousand of them would run far past the time limit.
constexpr Int64 kBytesPerClockCheck = 1 << 20;
}  // namespace

THtScriptParser::THtScriptParser(String s) {
  fScriptGlobal = GetHtScriptGlobal();
  Init(std::move(s));
}

THtScriptParser::THtScriptParser(String s, TGlobalTag) { Init(std::move(s)); }

const String& THtScriptParser::Script() const { return MainUnit->UnitText(); }

void THtScriptParser::Init(String s) {
  fNextCheck = kNoCheck;
  Vars = std::make_unique<TExVariables>(this);
  // The main module holds the text; the tokenizer reads it there.
  auto unit = std::make_unique<THtScriptUnit>(u"Program", &fBreakpointCount);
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
  fConsole = std::make_unique<THtConsole>();
  TExVariable* console = Vars->AddVariable(u"console");
  console->FValue = ObjectToVariant(fConsole.get());
  console->fDataType = varObject;
  console->fDataClass = FindClassByNativeClass(THtConsole::ClassRef());
  // The engine itself, as scripts may use it (only the members its script class publishes).
  if (fScriptGlobal && fScriptGlobal != this) {
    TExVariable* scripter = Vars->AddVariable(u"scripter");
    scripter->FValue = ObjectToVariant(this);
    scripter->fDataType = varObject;
    scripter->fDataClass = FindClassByNativeClass(THtScriptParser::ClassRef());
  }
  CurrentDir = ProcessCurrentDir();
  // A new engine sees the process-wide engine's global variables, but keeps its own console.
  if (fScriptGlobal && fScriptGlobal != this) {
    for (Integer i = 0; i < fScriptGlobal->Vars->Count(); ++i) {
      TExVariable* v = fScriptGlobal->Vars->GetVar(i);
      if (SameText(v->Name, u"console") || SameText(v->Name, u"scripter")) continue;
      SetVar(v->Name, v->FValue);
    }
  }
}

THtScriptParser::~THtScriptParser() {
  // Pending calls are cancelled and running routines stopped before anything they use goes.
  StopAsyncCalls();
  // From here on events the scripts set find no engine, also those fired while the engine's objects are freed.
  RevokeObjectHandle(this);
  if (THtScriptDebugger* d = Debugger()) d->OnDestroy(this);
  CurrentExpression = nullptr;
  // Nothing compiles any more: routines freed below need not take themselves out of the list one by one.
  FLocalProcList.clear();
  fCompiledTree.reset();
  Tree.reset();
  Tokenizer.reset();
  FClassList.reset();
  Vars.reset();
  FreeOwnedObjects();
  ProcList.reset();
  fConstList.reset();
  fConsole.reset();
  fUnits.clear();
  FLocalProcList.clear();
  if (fMemory) {
    // Strings and arrays the host kept still hold the account: it no longer limits them or calls back.
    fMemory->Limit = 0;
    fMemory->OnCheck = nullptr;
    fMemory->Owner = nullptr;
    fMemory->Release();
  }
}

THtScriptDebugger* THtScriptParser::Debugger() const {
  return FInstanceDebugger ? FInstanceDebugger : GlobalScriptDebugger();
}

// ---- Running -----------------------------------------------------------------------------------------------------

TTokenizerSwap::TTokenizerSwap(THtScriptParser* AParser, std::unique_ptr<TScriptTokenizer> ATokenizer)
    : P(AParser), FSaved(std::move(ATokenizer)) {
  FSaved->fParser = P;
  std::swap(P->Tokenizer, FSaved);
}

TTokenizerSwap::~TTokenizerSwap() { std::swap(P->Tokenizer, FSaved); }

TRunGuard::TRunGuard(THtScriptParser* AParser) : P(AParser), FScope(nullptr) {
  if (P->fRunDepth++ > 0) return;
  P->fSteps = 0;
  P->fGraceGranted = false;
  P->fDeadline = P->TimeLimit > 0 ? NowMs() + P->TimeLimit : 0;
  // A run on a worker, or one that may start workers, looks at the engine's stop flag now and then.
  P->fCheckStop = !IsMainThread() || !P->fThreads.empty() || P->Stopping();
  P->fNextCheck = P->MaxSteps > 0 || P->fDeadline || P->fCheckStop ? 0 : kNoCheck;
  P->fStackFloor = StackFloor();
  // The account counts the memory for its limit, and the work for the time limit.
  if (P->MemoryLimit > 0 || P->fDeadline) {
    if (!P->fMemory) {
      P->fMemory = new TVariantMemoryAccount(P->MemoryLimit, MemoryExceeded);
      P->fMemory->Owner = P;
      P->fMemory->OnCheck = [](TVariantMemoryAccount* Account) {
        static_cast<THtScriptParser*>(Account->Owner)->LookAtClockSoon();
      };
    }
    P->fMemory->Limit = P->MemoryLimit;
    P->fMemory->CheckEvery = P->fDeadline ? kBytesPerClockCheck : 0;
    FScope = new TVariantMemoryScope(P->fMemory);
  }
}

TRunGuard::~TRunGuard() {
  delete static_cast<TVariantMemoryScope*>(FScope);
  if (--P->fRunDepth > 0) return;
  P->fNextCheck = kNoCheck;
  P->fDeadline = 0;
}

TLimitGrace::TLimitGrace(THtScriptParser* AParser, bool Active) : P(AParser), FActive(Active) {
  if (!FActive) return;
  FMaxSteps = P->MaxSteps;
  FDeadline = P->fDeadline;
  // One allowance for the whole call from the host, granted when a limit first passes: the finally parts of many
  // activations (or a limit passing again after a finally part replaced its error) share it.
  if (!P->fGraceGranted) {
    constexpr Int64 kGrace = 1000;
    P->fGraceGranted = true;
    P->fGraceSteps = P->fSteps + kGrace;
    P->fGraceDeadline = NowMs() + kGrace;
  }
  if (P->MaxSteps > 0) P->MaxSteps = P->fGraceSteps;
  if (P->fDeadline) P->fDeadline = P->fGraceDeadline;
  P->fNextCheck = P->fSteps + 1;
}

TLimitGrace::~TLimitGrace() {
  if (!FActive) return;
  P->MaxSteps = FMaxSteps;
  P->fDeadline = FDeadline;
  P->fNextCheck = P->fSteps + 1;
}

void THtScriptParser::CheckLimits() {
  if (fRunDepth == 0) {
    fNextCheck = kNoCheck;
    return;
  }
  if (MaxSteps > 0 && fSteps > MaxSteps) LimitError(u"Script step limit exceeded");
  if (fDeadline && NowMs() >= fDeadline) LimitError(u"Script time limit exceeded");
  if (Stopping()) LimitError(u"Script stopped");
  Int64 next = fDeadline || fCheckStop ? fSteps + kStepsPerClockCheck : kNoCheck;
  if (MaxSteps > 0) next = std::min(next, MaxSteps + 1);
  fNextCheck = next;
}

void THtScriptParser::CheckRoutineDepth() {
  if (MaxRecursionDepth > 0 && static_cast<Integer>(DebugStack.size()) >= MaxRecursionDepth)
    LimitError(u"Recursion too deep");
  // Whatever the depth limit, a call that would run the native stack short is refused too.
  char here;
  if (fStackFloor && reinterpret_cast<uintptr_t>(&here) < fStackFloor) LimitError(u"Recursion too deep");
}

void THtScriptParser::Compile() {
  const std::vector<TScriptFunc*> routines = FLocalProcList;
  for (TScriptFunc* f : routines) f->Compile();
  if (!Tree) return;
  Tree->Compile();
  fCompiledTree = CompileStatement(Tree.get());
}

void THtScriptParser::Run() {
  std::lock_guard<std::recursive_mutex> lock(fLock);
  if (!Tree) Parse();
  fHalt = false;
  fDebugLastExecutedLine = -1;
  fDebugLastExecutedPos = -1;
  ExceptionLine = 0;
  ExceptionStack.clear();
  ExceptionLineText.clear();
  TRunGuard guard(this);
  if (THtScriptDebugger* d = Debugger()) d->OnRun(this);
  if (fCompiledTree)
    fCompiledTree->Run(this);
  else if (Tree)
    Tree->Run();
  fHalt = false;
  if (THtScriptDebugger* d = Debugger()) d->OnStop(this);
}

Variant THtScriptParser::RunFunction(TScriptFunc* Func, const std::vector<Variant>& Params) {
  std::vector<Variant> copy = Params;
  return RunVarFunction(Func, copy);
}

Variant THtScriptParser::RunFunction(StringView Name, const std::vector<Variant>& Params) {
  TScriptFunc* f = FindFunction(Name);
  if (!f) RuntimeErrorFmt(u"Function %s not found", {Name});
  return RunFunction(f, Params);
}

Variant THtScriptParser::RunFunctionIfExists(StringView Name, const std::vector<Variant>& Params) {
  if (!Tree) RuntimeError(u"Script is not parsed");
  TScriptFunc* f = FindFunction(Name);
  return f ? RunFunction(f, Params) : Variant::Null();
}

Variant THtScriptParser::RunVarFunction(StringView Name, std::vector<Variant>& Params) {
  TScriptFunc* f = FindFunction(Name);
  if (!f) RuntimeErrorFmt(u"Function %s not found", {Name});
  return RunVarFunction(f, Params);
}

Variant THtScriptParser::RunVarFunction(TScriptFunc* Func, std::vector<Variant>& Params) {
  // The parameter table holds 30 entries.
  if (Params.size() > static_cast<size_t>(MaxScriptParams)) RuntimeError(u"Too many parameters");
  std::lock_guard<std::recursive_mutex> lock(fLock);
  TRunGuard guard(this);
  ExceptionLine = 0;
  ExceptionStack.clear();
  ExceptionLineText.clear();
  if (THtScriptDebugger* d = Debugger()) d->OnRunFunction(this, Func, Params);
  std::vector<std::unique_ptr<TExVariable>> args;
  TScriptStack stack;
  for (size_t i = 0; i < Params.size(); ++i) {
    auto v = std::make_unique<TExVariable>();
    v->FValue = Params[i];
    // An argument for an object parameter is an object, whatever number carries its address.
    if (static_cast<Integer>(i) < Func->ParamCount && Func->Params[i].ParamType == varObject &&
        (v->FValue.VType() == varInteger || v->FValue.VType() == varInt64))
      v->FValue = ObjectToVariant(VariantToObjectOrNil(v->FValue));
    stack.push_back(v.get());
    args.push_back(std::move(v));
  }
  const auto count = static_cast<Integer>(args.size());
  // By-reference parameters write back into the array, also when the routine fails.
  struct TWriteBack {
    TScriptFunc* F;
    std::vector<Variant>& Params;
    std::vector<std::unique_ptr<TExVariable>>& Args;
    ~TWriteBack() {
      for (size_t i = 0; i < Args.size() && static_cast<Integer>(i) < F->ParamCount; ++i) {
        if (!F->Params[i].VarFlag) continue;
        const Variant& v = Args[i]->FValue;
        Params[i] = v.VType() == varObject ? Variant::FromUInt64(v.VBits()) : v;
      }
    }
  } writeBack{Func, Params, args};
  Variant res;
  Func->Run(this, nullptr, stack, count - 1, count, res);
  return res;
}

Variant THtScriptParser::Evaluate(StringView Expression) {
  Variant result;
  const std::function<void()> task = [&] { result = EvaluateLocked(Expression); };
  RunLocked(task);
  return result;
}

Variant THtScriptParser::EvaluateLocked(StringView Expression) {
  // A name alone: the routine's own variable (its "result" too) before a global of that name.
  if (LocalFunc && LocalFunc->LocalVars)
    if (TExVariable* v = LocalFunc->LocalVars->GetVariable(Expression)) return v->Value();
  if (TExVariable* v = Vars->GetVariable(Expression)) return v->Value();
  TScriptFunc* savedMain = MainLocalFunc;
  const THtScriptDebuggerMode savedMode = fDebuggerMode;
  TScriptExpression* savedExpression = CurrentExpression;
  struct TRestore {
    THtScriptParser* P;
    TScriptFunc* Main;
    THtScriptDebuggerMode Mode;
    TScriptExpression* Expression;
    ~TRestore() {
      P->MainLocalFunc = Main;
      // A command of the debugger given meanwhile from another thread (continue, a step) wins.
      THtScriptDebuggerMode during = sdmDisabled;
      P->fDebuggerMode.compare_exchange_strong(during, Mode);
      P->CurrentExpression = Expression;
    }
  } restore{this, savedMain, savedMode, savedExpression};
  MainLocalFunc = LocalFunc;
  const size_t routinesBefore = FLocalProcList.size();
  std::unique_ptr<TScriptFunc> f(CreateAnonymousFunction(u"result := " + String(Expression), false, u"variant"));
  // An anonymous routine in the expression belongs to it and may leave in the result: the expression then lives as
  // long as the engine.
  TScriptFunc* run = f.get();
  if (FLocalProcList.size() > routinesBefore + 1) CreateObject(f.release());
  fDebuggerMode = sdmDisabled;
  return RunFunction(run, {});
}

// ---- Debugger ----------------------------------------------------------------------------------------------------

void THtScriptParser::SetDebuggerMode(THtScriptDebuggerMode AMode) {
  const THtScriptDebuggerMode old = fDebuggerMode.exchange(AMode, std::memory_order_acq_rel);
  if (old == AMode) return;
  if (old == sdmPaused) QueueDeferred();
  {
    // A thread paused on a worker wakes at once for the new mode.
    std::lock_guard<std::mutex> guard(fPause.Lock);
  }
  fPause.Wake.notify_all();
  THtScriptDebugger* d = Debugger();
  if (!d) return;
  if (AMode == sdmPaused)
    d->OnPause(this);
  else if (old == sdmPaused)
    d->OnResume(this);
}

void THtScriptParser::StepOver() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastStackCount = DebugStack.size();
  SetDebuggerMode(sdmStepOver);
}

void THtScriptParser::TraceInto() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastExecutedUnit = CurrentUnit();
  SetDebuggerMode(sdmTraceInto);
}

void THtScriptParser::RuntoCursor(StringView AUnitName, Integer ALine) {
  fDebugRuntoUnit = GetOrCreateUnit(AUnitName);
  fDebugRuntoLine = ALine;
  SetDebuggerMode(sdmGotoLine);
}

void THtScriptParser::RuntoFirstLine() {
  if (DebuggerMode() != sdmDisabled) SetDebuggerMode(sdmGotoFirstLine);
}

void THtScriptParser::RunUntilReturn() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastExecutedUnit = CurrentUnit();
  fDebugLastStackCount = DebugStack.size();
  SetDebuggerMode(sdmUntilReturn);
}

THtBreakpoint* THtScriptParser::AddBreakPoint(StringView AUnitName, Integer ALine, Integer APassCount,
                                              StringView ACondition) {
  return GetOrCreateUnit(AUnitName)->AddBreakPoint(ALine, APassCount, String(ACondition));
}

void THtScriptParser::RemoveBreakpoint(StringView AUnitName, Integer ALine) {
  GetOrCreateUnit(AUnitName)->RemoveBreakpoint(ALine);
}

void THtScriptParser::ToggleBreakpoint(StringView AUnitName, Integer ALine) {
  GetOrCreateUnit(AUnitName)->ToggleBreakpoint(ALine);
}

bool THtScriptParser::HasCodeAt(StringView AUnitName, Integer ALine) { return GetOrCreateUnit(AUnitName)->HasCodeAt(ALine); }

TExVariable* THtScriptParser::GetDebugVariable(StringView Name) {
  for (auto it = DebugStack.rbegin(); it != DebugStack.rend(); ++it)
    if ((*it)->LocalVars)
      if (TExVariable* v = (*it)->LocalVars->GetVariable(Name)) return v;
  return FindVariable(Name, false);
}

bool THtScriptParser::BreakpointHit(THtBreakpoint* B) {
  // The counter only grows; it stays at its top rather than wrap round to below the pass count.
  if (B->Counter < std::numeric_limits<Integer>::max()) ++B->Counter;
  if (B->Counter < B->PassCount) return false;
  if (B->Condition.empty()) return true;
  const Variant v = Evaluate(B->Condition);
  return v.VType() == varBoolean && v.AsBoolean();
}

void THtScriptParser::DebugStepAttached() {
  const THtScriptDebuggerMode mode = DebuggerMode();
  if (mode == sdmDisabled || !Debugger()) return;
  bool pause = false;
  switch (mode) {
    case sdmStepOver:
      pause = !((CurrentLine() == fDebugLastExecutedLine && CurrentPos() < fDebugLastExecutedPos) ||
                DebugStack.size() != fDebugLastStackCount);
      break;
    case sdmGotoFirstLine:
      pause = true;
      break;
    case sdmTraceInto:
      pause = CurrentLine() != fDebugLastExecutedLine || CurrentUnit() != fDebugLastExecutedUnit ||
              CurrentPos() >= fDebugLastExecutedPos;
      break;
    case sdmGotoLine:
      pause = CurrentLine() == fDebugRuntoLine && CurrentUnit() == fDebugRuntoUnit;
      break;
    case sdmUntilReturn:
      pause = DebugStack.size() < fDebugLastStackCount;
      break;
    default:
      break;
  }
  if (mode != sdmPaused) {
    THtScriptUnit* u = CurrentUnit();
    if (u && u->BreakpointCount() > 0)
      if (const std::shared_ptr<THtBreakpoint> b = u->HoldBreakpointAt(CurrentLine()))
        if (BreakpointHit(b.get())) pause = true;
  }
  if (pause) SetDebuggerMode(sdmPaused);
  // Most steps run on: the wait is entered only when the engine is paused (here, or by another thread meanwhile).
  if (DebuggerMode() == sdmPaused) WaitWhilePaused();
}

void THtScriptParser::DebugException() {
  THtScriptDebugger* d = Debugger();
  if (!d || DebuggerMode() == sdmDisabled) return;
  const std::exception_ptr e = std::current_exception();
  if (!e || e == d->CurrentException) return;
  try {
    std::rethrow_exception(e);
  } catch (const Exception& x) {
    d->OnException(this, x);
  } catch (...) {
    return;
  }
  // Only a debugger that took the error (recorded it) stops there: one that merely listens, for the console say,
  // would otherwise hold its host at the first error with nothing to resume it.
  if (d->CurrentException != e) return;
  SetDebuggerMode(sdmPaused);
  WaitWhilePaused();
}

TScriptFunc* THtScriptParser::CreateAnonymousFunction(StringView Text, bool AutoFree, StringView AResultType) {
  const String head = LowerCase(Trim(Text));
  String source;
  if (head.starts_with(u"function") || head.starts_with(u"procedure"))
    source = String(Text);
  else if (!AResultType.empty())
    source = u"function(): " + String(AResultType) + u";begin " + String(Text) + u" end;";
  else
    source = u"function();begin " + String(Text) + u" end;";
  TTokenizerSwap swap(this, std::make_unique<TScriptTokenizer>(source));
  Tokenizer->NextNonSpace();
  TScriptFunc* f = ParseFunction(false, true);
  if (AutoFree) CreateObject(f);
  return f;
}

// ---- Host data ---------------------------------------------------------------------------------------------------

Variant THtScriptParser::GetVar(StringView VarName) {
  TExVariable* v = Vars->GetVariable(VarName);
  return v ? v->Value() : Variant::Null();
}

void THtScriptParser::SetVar(StringView VarName, const Variant& Value) { Vars->GetVariable(VarName, true)->SetValue(Value); }

void THtScriptParser::SetObj(StringView ObjName, TObject* Value) {
  TExVariable* v = Vars->GetVariable(ObjName, true);
  v->SetValue(ObjectToVariant(Value));
  if (!Value) return;
  v->fDataType = varObject;
  v->fDataClass = FindClassByNativeClass(Value->ClassType());
}

TObject* THtScriptParser::GetObj(StringView ObjName) {
  const Variant v = GetVar(ObjName);
  if (v.IsEmptyOrNull()) return nullptr;
  return VariantToObjectOrNil(v);
}

TScriptFunc* THtScriptParser::FindFunction(StringView FuncName) { return ProcList->FindProc(FuncName); }

THtScriptUnit* THtScriptParser::UnitbyName(StringView AUnitName) {
  const String lower = AnsiLowerCase(AUnitName);
  for (const auto& u : fUnits)
    if (u->ScriptUnitNameLower() == lower) return u.get();
  return nullptr;
}

THtScriptUnit* THtScriptParser::Units(Integer Index) const {
  return Index >= 0 && Index < UnitCount() ? fUnits[static_cast<size_t>(Index)].get() : nullptr;
}

THtScriptUnit* THtScriptParser::GetOrCreateUnit(StringView AUnitName) {
  if (THtScriptUnit* u = UnitbyName(AUnitName)) return u;
  fUnits.push_back(std::make_unique<THtScriptUnit>(String(AUnitName), &fBreakpointCount));
  return fUnits.back().get();
}

namespace {
// What one object a script made counts against the memory limit: its native memory, its handle and its entry
// among the engine's objects, none of which a string or array account sees.
constexpr Int64 kScriptObjectBytes = 256;
// ScriptObjects is first swept for dead handles at this size, then each time it doubles since the last sweep.
constexpr size_t kFirstObjectSweep = 1024;
}  // namespace

void THtScriptParser::ChargeObjects() {
  if (!fMemory) return;
  const Int64 target = static_cast<Int64>(ScriptObjects.size() + fHandedOver.size()) * kScriptObjectBytes;
  if (target > fObjectBytes)
    fMemory->Charge(target - fObjectBytes);
  else
    fMemory->Credit(fObjectBytes - target);
  fObjectBytes = target;
}

void THtScriptParser::SweepDeadObjects() {
  for (auto* set : {&ScriptObjects, &fHandedOver})
    for (auto it = set->begin(); it != set->end();) it = HandleToObject(*it) ? std::next(it) : set->erase(it);
  fSweepObjectsAt = std::max(kFirstObjectSweep, (ScriptObjects.size() + fHandedOver.size()) * 2);
}

TObject* THtScriptParser::CreateObject(TObject* A) {
  if (A) {
    std::unique_ptr<TObject> guard(A);
    if (ScriptObjects.size() + fHandedOver.size() >= std::max(fSweepObjectsAt, kFirstObjectSweep)) SweepDeadObjects();
    const Int64 h = ObjectToHandle(A);
    if (ScriptObjects.insert(h).second) {
      try {
        ChargeObjects();
      } catch (...) {
        // Past the memory limit: the object is not taken, and freed.
        ScriptObjects.erase(h);
        throw;
      }
    }
    guard.release();
  }
  return A;
}

bool THtScriptParser::ReleaseObject(TObject* A) {
  const Int64 h = ExistingObjectHandle(A);
  if (!h || ScriptObjects.erase(h) == 0) return false;
  ChargeObjects();
  return true;
}

bool THtScriptParser::HandOverObject(TObject* A) {
  // A routine is part of an engine (its parent routine or the engine frees it, and it reaches back into the engine
  // when freed), and an object a native owner holds is that owner's to free: neither can go to the host.
  if (Is<TScriptFunc>(A)) RuntimeErrorFmt(u"Object %s cannot be handed over", {A->ClassName()});
  const Int64 h = ExistingObjectHandle(A);
  if (!h || !ScriptObjects.count(h)) return false;
  if (IsOwnedElsewhere(A)) RuntimeErrorFmt(u"Object %s cannot be handed over", {A->ClassName()});
  if (fHandedOver.size() >= std::max(fSweepObjectsAt, kFirstObjectSweep)) SweepDeadObjects();
  fHandedOver.insert(h);
  ScriptObjects.erase(h);
  return true;
}

bool THtScriptParser::OwnsObject(TObject* A) const {
  const Int64 h = ExistingObjectHandle(A);
  return h && ScriptObjects.count(h) && !IsOwnedElsewhere(A);
}

void THtScriptParser::FreeScriptObject(TObject* A) {
  if (!A) return;
  if (!OwnsObject(A)) RuntimeErrorFmt(u"Object %s is not owned by the script", {A->ClassName()});
  // A native member of the object is still running (its event handler is freeing it).
  if (IsObjectInUse(A)) RuntimeErrorFmt(u"Object %s is in use", {A->ClassName()});
  // A routine made by Eval cannot free itself while it runs.
  if (const auto* f = Is<TScriptFunc>(A) ? static_cast<const TScriptFunc*>(A) : nullptr; f && f->RecursionDepth > 0)
    RuntimeErrorFmt(u"Object %s is in use", {A->ClassName()});
  if (const auto* e = Is<THtScriptParser>(A) ? static_cast<const THtScriptParser*>(A) : nullptr; e && e->Running())
    RuntimeError(u"Script is running and cannot be destroyed");
  ScriptObjects.erase(ExistingObjectHandle(A));
  ChargeObjects();
  delete A;
}

bool THtScriptParser::IsObject(const Variant& V) { return ObjectOfPayload(V) != nullptr; }

void THtScriptParser::FreeOwnedObjects() {
  // An object that died meanwhile, or that a native owner holds (a node added to a parent), is not freed here:
  // freeing its owner frees it, once.
  std::vector<Int64> handles(ScriptObjects.begin(), ScriptObjects.end());
  ScriptObjects.clear();
  ChargeObjects();
  for (Int64 h : handles)
    if (TObject* obj = HandleToObject(h); obj && !IsOwnedElsewhere(obj)) delete obj;
}

TScriptClass* THtScriptParser::RegisterClass(TClass AClass) {
  if (!AClass) return nullptr;
  if (TScriptClass* known = FClassList->FindByClassRef(AClass)) return known;
  auto cls = std::make_unique<TScriptClass>(AClass->ClassName(), this);
  cls->ClassPtr = AClass;
  if (TClass parent = AClass->ClassParent()) {
    TScriptClass* p = FindClassByNativeClass(parent);
    if (!p) p = RegisterClass(parent);
    cls->Parent = p;
    cls->fInheritedGenericHandler = p->fInheritedGenericHandler;
  }
  TScriptClass* result = cls.get();
  FClassList->AddClass(cls.release());
  // Imported once the class is in the table, so that classes whose members name each other find it.
  result->GetClassMethods();
  return result;
}

void THtScriptParser::RegisterEnum(const TEnumInfo* Info) {
  if (!Info) return;
  for (Integer i = 0; i < Info->Count; ++i) RegisterConst(Info->Name(i), Variant(i));
}

CHtScriptEnumerator THtScriptParser::FindEnumeratorClass(TClass Ref) {
  for (TClass c = Ref; c && c != TObject::ClassRef(); c = c->ClassParent())
    if (TScriptClass* cls = FindClassByNativeClass(c); cls && cls->EnumeratorClass) return cls->EnumeratorClass;
  return nullptr;
}

bool THtScriptParser::EnumerableContains(TObject* Obj, const Variant& V) {
  CHtScriptEnumerator make = FindEnumeratorClass(Obj->ClassType());
  if (!make) RuntimeErrorFmt(u"No enumerator found for class %s", {Obj->ClassName()});
  std::unique_ptr<THtScriptEnumerator> e = make(Obj);
  Variant current;
  while (e->Next()) {
    e->GetCurrent(current);
    try {
      if (VarSameValue(current, V)) return true;
    } catch (const Exception&) {
      // Values that do not compare (a string and an object) are not equal.
    }
  }
  return false;
}

// ---- Registration ------------------------------------------------------------------------------------------------

void THtScriptParser::RegisterConst(StringView Name, const Variant& Value) { fConstList->AddConst(Name, Value); }

TScriptFunc* THtScriptParser::RegisterMagicFunc(StringView AName, TMagicFunc Func, Integer AParamCount,
                                                StringView Declaration) {
  auto* f = new TScriptFunc(false);
  f->SetName(String(AName));
  f->MagicFunc = Func;
  f->ParamCount = AParamCount;
  f->Declaration = String(Declaration);
  ProcList->AddProc(f);
  return f;
}

TScriptFunc* THtScriptParser::RegisterFunc(StringView Declaration, const TNativeCode& Addr, TObject* AObject,
                                           TClass AClass, bool IsGlobal, bool Autofree, bool AIsMethod) {
  TTokenizerSwap swap(this, std::make_unique<TScriptTokenizer>(u"function " + String(Declaration)));
  TScriptFunc* f = nullptr;
  try {
    Tokenizer->NextNonSpace();
    f = ParseFunction(IsGlobal, false);
    // A method's native code takes its receiver first.
    const Integer arity = f->ParamCount + (AObject || AIsMethod ? 1 : 0);
    if (Addr.Invoke && Addr.Arity != arity) {
      if (IsGlobal) ProcList->RemoveProc(f->Name());
      if (!IsGlobal) delete f;
      throw EHtScriptException(u"the native routine takes " + IntToStr(Addr.Arity) + u" parameters");
    }
  } catch (const Exception& e) {
    throw EHtScriptException(u"Error registering function " + String(Declaration) + u": " + e.Message());
  }
  f->Declaration = (f->ResultType ? u"function " : u"procedure ") + String(Declaration);
  f->IsMethod = AIsMethod;
  f->IsExternal = true;
  f->Native = std::make_unique<TNativeCode>(Addr);
  f->FuncPtr = const_cast<void*>(Addr.Raw);
  f->ObjectPtr = AObject;
  f->ClassPtr = AClass;
  f->AutoFreeResult = Autofree;
  f->SelectFastCaller();
  return f;
}

bool THtScriptParser::UnregisterFunc(StringView FuncName) { return ProcList->RemoveProc(FuncName); }

// ---- Services ----------------------------------------------------------------------------------------------------

TExVariable* THtScriptParser::FindVariable(StringView Name, bool AutoCreate, bool ForceCreate) {
  // The routine being parsed first: for an evaluation in a paused routine that is the evaluation's own, whose
  // "result" must not be the paused routine's (the value would be lost, and the paused routine's overwritten).
  if (LocalFunc && LocalFunc->LocalVars)
    if (TExVariable* v = LocalFunc->LocalVars->GetVariable(Name)) return v;
  if (MainLocalFunc && MainLocalFunc->LocalVars)
    if (TExVariable* v = MainLocalFunc->LocalVars->GetVariable(Name)) return v;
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

TScriptClass* THtScriptParser::FindClassByNativeClass(TClass Ref) {
  if (TScriptClass* c = FClassList->FindByClassRef(Ref)) return c;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->FClassList->FindByClassRef(Ref);
  return nullptr;
}

TScriptClass* THtScriptParser::FindGenericHandlerClass(TClass Ref) {
  for (TClass c = Ref; c && c != TObject::ClassRef(); c = c->ClassParent())
    if (TScriptClass* cls = FindClassByNativeClass(c); cls && cls->fGenericHandler) return cls;
  return FindClassByNativeClass(TObject::ClassRef());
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

namespace {
template <class E>
[[noreturn]] void RaiseRuntime(THtScriptParser* P, StringView Msg) {
  P->BuildExceptionStack();
  E e(String(Msg) + u" at line " + IntToStr(P->CurrentLine()) + u" \r\n" + P->ExceptionStack);
  e.Sender = P;
  e.Line = P->CurrentLine();
  e.SourcePos = P->CurrentPos();
  if (THtScriptUnit* unit = P->CurrentUnit()) e.ScriptUnit = unit->ScriptUnitName();
  e.LastLineText = P->ExceptionLineText;
  e.ExceptionStack = P->ExceptionStack;
  throw e;
}
}  // namespace

void THtScriptParser::RuntimeError(StringView Msg) { RaiseRuntime<EHtScriptException>(this, Msg); }
void THtScriptParser::LimitError(StringView Msg) { RaiseRuntime<EHtScriptLimitError>(this, Msg); }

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
  SetGlobalScriptDebugger(nullptr);
}

}  // namespace ht
