// Asynchronous routines and timers of scripts: each Async or SetTimeout call is one THtAsync, run by a worker thread
// (THtAsyncThread) that either runs a routine of its engine or waits out a delay, and then queues the call's
// callback to the main thread. Every call runs once; there is no repeating interval.
//
// Choices made here:
// - The engine's lock (THtScriptParser::Lock) is held while the routine runs on the worker and while the callback
//   runs, so script code of one engine never runs on two threads at once.
// - The callback is queued to the main thread, never waited for, so a worker never blocks on a main thread that is
//   busy destroying the engine.
// - The engine keeps its pending calls: destroying it cancels each, stops a running routine at its next step and
//   waits until every worker is done with the engine before anything of it is freed.
// - An exception of the routine or of the callback becomes a console error message of the engine; the callback of
//   a failed routine is not run.
// - The call object is shared by the engine, the worker and the queued callback, and lives while any holds it; the
//   object a script holds (SetTimeout's result) is a handle, which reads as nil once the call is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/variant.h"

namespace ht {

class THtScriptParser;
class TScriptFunc;

// A manual-reset event: SetEvent wakes every waiter until ResetEvent.
class THtAsyncEvent {
 public:
  void SetEvent();
  void ResetEvent();
  // True when set within Ms milliseconds.
  bool WaitFor(Integer Ms);

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FSet = false;
};

class THtAsync : public TObject, public std::enable_shared_from_this<THtAsync> {
  HT_DECLARE_CLASS(THtAsync, TObject)
 public:
  THtAsync() = default;

  // The worker's part: runs Func (under the engine's lock) or waits out SleepTime.
  void Execute();
  // The main thread's part once the worker is done: the callback unless cancelled or the engine is gone.
  void ExecAfter();
  // Cancels the call: a timer wakes at once without its callback; a running routine goes on, its callback is
  // dropped.
  void Clear();
  bool Cleared() const { return FCleared.load(std::memory_order_acquire); }
  // The engine is going away: nothing of it is touched from now on. Waits while a callback runs.
  void Detach();
  // Waits until the worker no longer touches the engine.
  void WaitWorkerDone();

  Variant Res;
  std::vector<Variant> Params;
  TScriptFunc* Func = nullptr;
  TScriptFunc* After = nullptr;
  Integer SleepTime = 0;
  THtAsyncEvent Event;
  THtScriptParser* Parser() const { return FParser.load(std::memory_order_acquire); }
  void SetParser(THtScriptParser* P) { FParser.store(P, std::memory_order_release); }

 private:
  std::atomic<THtScriptParser*> FParser{nullptr};
  std::atomic<bool> FCleared{false};
  // Held while the callback runs and while the engine detaches.
  std::mutex FAfterLock;
  std::mutex FDoneLock;
  std::condition_variable FDoneWake;
  bool FWorkerDone = false;
  // The message of an exception the routine raised (empty: none); written by the worker before it queues the
  // callback, read by the callback.
  String FError;
};

// The worker of one call; frees itself when done.
class THtAsyncThread : public TThread {
  HT_DECLARE_CLASS(THtAsyncThread, TThread)
 public:
  explicit THtAsyncThread(std::shared_ptr<THtAsync> ACall);

 protected:
  void Execute() override;

 private:
  std::shared_ptr<THtAsync> FCall;
};

// A new call. Every call is made here: its handle is revoked under the lock ClearAsyncCall holds before it is freed.
std::shared_ptr<THtAsync> NewAsyncCall();
// Cancels the call a script's handle names (nil or a call already gone: nothing); another object is a cast error.
void ClearAsyncCall(THtScriptParser* S, const Variant& Handle);

// Starts a call on its own worker: registers it with its engine (which may refuse it with "Too many asynchronous
// calls") and starts the thread.
void StartAsyncCall(THtScriptParser* Engine, std::shared_ptr<THtAsync> Call);

}  // namespace ht
