#include "script/script_async.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/rtl/object_handles.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_function.h"
#include "script/script_library.h"
#include "script/script_values.h"

namespace ht {

HT_DEFINE_CLASS(THtAsync)
HT_DEFINE_CLASS(THtAsyncThread)

// ---- The event ---------------------------------------------------------------------------------------------------

void THtAsyncEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FSet = true;
  }
  FWake.notify_all();
}

void THtAsyncEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(FLock);
  FSet = false;
}

bool THtAsyncEvent::WaitFor(Integer Ms) {
  std::unique_lock<std::mutex> lock(FLock);
  return FWake.wait_for(lock, std::chrono::milliseconds(std::max(0, Ms)), [this] { return FSet; });
}

// ---- One call ----------------------------------------------------------------------------------------------------

void THtAsync::Execute() {
  struct TDone {
    THtAsync* A;
    ~TDone() {
      {
        std::lock_guard<std::mutex> lock(A->FDoneLock);
        A->FWorkerDone = true;
      }
      A->FDoneWake.notify_all();
    }
  } done{this};
  if (!Func) {
    Event.WaitFor(SleepTime);
    return;
  }
  THtScriptParser* p = Parser();
  if (!p || Cleared()) return;
  try {
    std::lock_guard<std::recursive_mutex> lock(p->Lock());
    if (p->Stopping()) return;
    Res = p->RunFunction(Func, Params);
  } catch (const Exception& e) {
    Res = Variant::Null();
    FError = e.Message();
  } catch (const std::exception&) {
    Res = Variant::Null();
    FError = u"Asynchronous routine failed";
  }
}

void THtAsync::WaitWorkerDone() {
  std::unique_lock<std::mutex> lock(FDoneLock);
  FDoneWake.wait(lock, [this] { return FWorkerDone; });
}

void THtAsync::Clear() {
  FCleared.store(true, std::memory_order_release);
  Event.SetEvent();
}

void THtAsync::Detach() {
  Clear();
  std::lock_guard<std::mutex> lock(FAfterLock);
  SetParser(nullptr);
}

void THtAsync::ExecAfter() {
  std::lock_guard<std::mutex> after(FAfterLock);
  THtScriptParser* p = Parser();
  // 1. The engine is gone.
  if (!p) return;
  // A paused routine holds the engine: the callback waits for the resume rather than block this thread, the one
  // that must stay free to resume it (nor may it run inside the pause, on an engine stopped mid-routine).
  if (p->DeferWhilePaused(shared_from_this())) return;
  std::lock_guard<std::recursive_mutex> lock(p->Lock());
  // 2. The call is no longer pending.
  p->RemoveThread(this);
  if (!FError.empty()) SendConsoleMessage(p, cmtError, FError);
  // 3. Nothing to call back, or cancelled.
  if (!After || Cleared()) return;
  std::vector<Variant> args = Params;
  if (Func) {
    // 4. An asynchronous routine that gave nothing has no callback; else the callback gets the arguments and the
    //    result.
    if (Res.IsEmptyOrNull()) return;
    args.push_back(Res);
  }
  // 5. A timer's callback gets no arguments.
  if (!Func) args.clear();
  try {
    p->RunFunction(After, args);
  } catch (const Exception& e) {
    SendConsoleMessage(p, cmtError, e.Message());
  }
}

THtAsyncThread::THtAsyncThread(std::shared_ptr<THtAsync> ACall) : TThread(true), FCall(std::move(ACall)) {
  SetFreeOnTerminate(true);
  SetName(u"script async");
}

void THtAsyncThread::Execute() {
  FCall->Execute();
  // The callback holds the call, not the thread (which frees itself now); it is queued, never waited for.
  std::shared_ptr<THtAsync> call = FCall;
  QueueToMainThread([call] { call->ExecAfter(); });
}

// A script holds a call only by its handle and may clear it on any thread that runs script code, while the call's
// last owner (the worker, the queued callback, the engine) may let it go on another. The handle is revoked and the
// call found again under one lock, so a clear either sees the call whole or sees it gone; the call is freed after
// that lock is released.
namespace {
std::mutex gAsyncLifetime;
}  // namespace

std::shared_ptr<THtAsync> NewAsyncCall() {
  return std::shared_ptr<THtAsync>(new THtAsync, [](THtAsync* A) {
    {
      std::lock_guard<std::mutex> lock(gAsyncLifetime);
      RevokeObjectHandle(A);
    }
    delete A;
  });
}

void ClearAsyncCall(THtScriptParser* S, const Variant& Handle) {
  std::lock_guard<std::mutex> lock(gAsyncLifetime);
  TObject* o = VariantToObjectOrNil(Handle);
  if (!o) return;
  if (!o->InheritsFrom(THtAsync::ClassRef())) S->RuntimeErrorFmt(u"Cannot cast %s to %s", {o->ClassName(), u"THtAsync"});
  static_cast<THtAsync*>(o)->Clear();
}

void StartAsyncCall(THtScriptParser* Engine, std::shared_ptr<THtAsync> Call) {
  Call->SetParser(Engine);
  Engine->AddThread(Call);
  auto* thread = new THtAsyncThread(Call);
  try {
    thread->Start();
  } catch (...) {
    Engine->RemoveThread(Call.get());
    delete thread;
    throw;
  }
}

// ---- The engine's side -------------------------------------------------------------------------------------------

void THtScriptParser::AddThread(const std::shared_ptr<THtAsync>& A) {
  if (Stopping()) RuntimeError(u"Script is being destroyed");
  // Scheduling a routine again replaces its pending call.
  if (A->After)
    for (const auto& t : fThreads)
      if (t->After == A->After && !t->Cleared()) t->Clear();
  if (static_cast<Integer>(fThreads.size()) >= kMaxAsyncCalls) RuntimeError(u"Too many asynchronous calls");
  fThreads.push_back(A);
}

bool THtScriptParser::DeferWhilePaused(std::shared_ptr<THtAsync> Call) {
  std::lock_guard<std::mutex> lock(fDeferredLock);
  if (DebuggerMode() != sdmPaused) return false;
  fDeferred.push_back(std::move(Call));
  return true;
}

void THtScriptParser::QueueDeferred() {
  std::vector<std::shared_ptr<THtAsync>> due;
  {
    std::lock_guard<std::mutex> lock(fDeferredLock);
    due.swap(fDeferred);
  }
  for (auto& c : due) QueueToMainThread([c] { c->ExecAfter(); });
}

void THtScriptParser::RemoveThread(const THtAsync* A) {
  const auto it = std::find_if(fThreads.begin(), fThreads.end(), [A](const auto& t) { return t.get() == A; });
  if (it != fThreads.end()) fThreads.erase(it);
}

void THtScriptParser::StopAsyncCalls() {
  fStopping.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(fSleepLock);
  }
  fSleepWake.notify_all();
  std::vector<std::shared_ptr<THtAsync>> calls;
  {
    std::lock_guard<std::recursive_mutex> lock(fLock);
    calls.swap(fThreads);
  }
  // No callback runs from here on, and each worker is done with the engine before it is freed.
  for (const auto& c : calls) c->Detach();
  for (const auto& c : calls) c->WaitWorkerDone();
}

void THtScriptParser::ScriptSleep(Integer Ms) {
  if (Ms <= 0) return;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  const bool limited = fDeadline != 0;
  if (limited) {
    // Never past the time limit: sleep to it, then the limit error.
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(fDeadline));
    until = std::min(until, deadline);
  }
  {
    std::unique_lock<std::mutex> lock(fSleepLock);
    fSleepWake.wait_until(lock, until, [this] { return Stopping(); });
  }
  if (Stopping()) LimitError(u"Script stopped");
  if (limited) {
    fNextCheck = fSteps + 1;
    Step();
  }
}

// ---- The script routines -----------------------------------------------------------------------------------------

namespace {

TScriptFunc* RoutineArgument(THtScriptParser* S, const Variant& V) {
  if (V.IsString()) {
    if (TScriptFunc* f = S->LookupFunction(V.AsString())) return f;
    S->RuntimeErrorFmt(u"Function %s not found", {V.AsString()});
  }
  TObject* o = VariantToObjectOrNil(V);
  if (!o) return nullptr;
  if (!o->InheritsFrom(TScriptFunc::ClassRef())) S->RuntimeError(u"Function expected");
  return static_cast<TScriptFunc*>(o);
}

Variant Arg(TScriptStack& P, Integer Top, Integer N, Integer i) { return P[static_cast<size_t>(Top - N + 1 + i)]->Value(); }

void MagicAsync(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  (void)Res;
  if (N < 2) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"Async"});
  auto call = NewAsyncCall();
  call->Func = RoutineArgument(S, Arg(P, Top, N, 0));
  if (!call->Func) S->RuntimeError(u"Function expected");
  call->After = RoutineArgument(S, Arg(P, Top, N, 1));
  call->Res = Variant::Null();
  if (N == 3 && Arg(P, Top, N, 2).IsArray()) {
    // An array of arguments passes each element as one argument.
    const Variant a = Arg(P, Top, N, 2);
    for (Integer i = 0; i < a.ArrayCount(); ++i) call->Params.push_back(a.ArrayData()[i]);
  } else {
    for (Integer i = 2; i < N; ++i) call->Params.push_back(Arg(P, Top, N, i));
  }
  if (call->Params.size() > static_cast<size_t>(MaxScriptParams) - 1) S->RuntimeError(u"Too many parameters");
  StartAsyncCall(S, std::move(call));
}

void MagicSetTimeout(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  if (N < 2) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"SetTimeout"});
  auto call = NewAsyncCall();
  call->After = RoutineArgument(S, Arg(P, Top, N, 0));
  if (!call->After) S->RuntimeError(u"Function expected");
  call->SleepTime = std::max(0, Arg(P, Top, N, 1).AsInteger());
  call->Res = Variant::Null();
  THtAsync* handle = call.get();
  StartAsyncCall(S, std::move(call));
  // The script holds a handle: it reads as nil once the call is done and gone.
  Res = ObjectToVariant(handle);
}

void MagicClearInterval(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  (void)Res;
  if (N < 1) return;
  ClearAsyncCall(S, Arg(P, Top, N, 0));
}

}  // namespace

void RegisterAsyncFunctions(THtScriptParser* Global) {
  Global->RegisterMagicFunc(u"Async", MagicAsync, -1,
                            u"function Async(AsyncFunction, AfterFunction: procedure; [Params: array of variant])");
  Global->RegisterMagicFunc(u"SetTimeout", MagicSetTimeout, -1,
                            u"function SetTimeout(AFunction: procedure; TimeOut: integer): THtAsync")
      ->ResultType = varObject;
  Global->RegisterMagicFunc(u"ClearInterval", MagicClearInterval, -1, u"procedure ClearInterval(Async: THtAsync)");
}

}  // namespace ht
