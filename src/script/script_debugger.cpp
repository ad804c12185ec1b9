#include "script/script_debugger.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "markup/xml_node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "script/script_engine.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptDebugger)
HT_DEFINE_CLASS(TTimeObject)
HT_DEFINE_CLASS(THtConsole)

namespace debugger_detail {
constinit std::atomic<THtScriptDebugger*> gGlobalDebugger{nullptr};
}  // namespace debugger_detail

void SetGlobalScriptDebugger(THtScriptDebugger* Debugger) {
  delete debugger_detail::gGlobalDebugger.exchange(Debugger);
}
THtScriptDebugger* GlobalScriptDebugger() {
  return debugger_detail::gGlobalDebugger.load(std::memory_order_acquire);
}

namespace {
Int64 SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// ---- Work handed to a paused thread ---------------------------------------------------------------------------

// A routine paused on a thread keeps the engine's lock (the frames up its stack hold it), so another thread cannot
// take it to look at the paused state. The paused thread announces itself here and runs what such a thread hands it.
class TPausedHere {
 public:
  explicit TPausedHere(THtScriptParser* AParser) : P(AParser) {
    {
      std::lock_guard<std::mutex> guard(P->fPause.Lock);
      Outer = P->fPause.PausedThread;
      P->fPause.PausedThread = std::this_thread::get_id();
    }
    P->fPause.Wake.notify_all();
  }
  ~TPausedHere() {
    // No task is taken from here on; those handed over before are still run (the lock is still held).
    {
      std::lock_guard<std::mutex> guard(P->fPause.Lock);
      P->fPause.PausedThread = Outer;
    }
    P->RunPausedTasks();
  }
  TPausedHere(const TPausedHere&) = delete;
  TPausedHere& operator=(const TPausedHere&) = delete;

 private:
  THtScriptParser* P;
  // A pause inside a task of an outer pause (a breakpoint's condition does not pause, but a host's task may run
  // script that does) gives the outer one back.
  std::thread::id Outer;
};

void THtScriptParser::RunPausedTasks() {
  for (;;) {
    TPausedTask* t = nullptr;
    {
      std::lock_guard<std::mutex> guard(fPause.Lock);
      if (fPause.Tasks.empty()) return;
      t = fPause.Tasks.front();
      fPause.Tasks.erase(fPause.Tasks.begin());
    }
    std::exception_ptr error;
    try {
      (*t->Run)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(fPause.Lock);
      t->Error = error;
      t->Done = true;
    }
    fPause.Wake.notify_all();
  }
}

void THtScriptParser::WaitWhilePaused() {
  if (DebuggerMode() != sdmPaused) return;
  TPausedHere here(this);
  while (DebuggerMode() == sdmPaused) {
    THtScriptDebugger* d = Debugger();
    // Every pause has a way out: a debugger taken away, a halt, the engine's end, its passed time limit.
    if (!d || fHalt.load() || Stopping() || (fDeadline && SteadyNowMs() >= fDeadline)) {
      SetDebuggerMode(sdmNone);
      LookAtClockSoon();
      return;
    }
    RunPausedTasks();
    if (IsMainThread()) {
      d->ProcessMessages(this);
    } else {
      // Woken by a task or a new mode; the halt, the engine's end and the time limit are looked at every 10 ms.
      std::unique_lock<std::mutex> guard(fPause.Lock);
      fPause.Wake.wait_for(guard, std::chrono::milliseconds(10),
                           [this] { return !fPause.Tasks.empty() || DebuggerMode() != sdmPaused; });
    }
  }
}

void THtScriptParser::RunLocked(const std::function<void()>& Task) {
  std::unique_lock<std::recursive_mutex> engine(fLock, std::defer_lock);
  TPausedTask task;
  task.Run = &Task;
  for (;;) {
    // Free, or already held by this thread (a debugger's callback on the paused thread itself).
    if (engine.try_lock()) break;
    std::unique_lock<std::mutex> guard(fPause.Lock);
    if (fPause.PausedThread != std::thread::id() && fPause.PausedThread != std::this_thread::get_id()) {
      fPause.Tasks.push_back(&task);
      fPause.Wake.notify_all();
      // The paused thread runs every task handed to it before it goes on, also when the pause ends meanwhile.
      fPause.Wake.wait(guard, [&] { return task.Done; });
      if (task.Error) std::rethrow_exception(task.Error);
      return;
    }
    // The engine runs on another thread without a pause: wait for it to finish or to pause (a pause wakes us; the
    // end of a run does not, so look again every 10 ms).
    fPause.Wake.wait_for(guard, std::chrono::milliseconds(10));
  }
  Task();
}

namespace {
[[noreturn]] void RaiseAbstractWindowOperation() {
  throw EAbstractError(String(u"Abstract Error"));
}
}  // namespace

bool THtScriptDebugger::Paused() { RaiseAbstractWindowOperation(); }
std::vector<Byte> THtScriptDebugger::GetLinesAttributes(const String&) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::ToggleBreakpoint(const String&, Integer) { RaiseAbstractWindowOperation(); }
std::unique_ptr<THtXMLNode> THtScriptDebugger::GetBreakpoints() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::SetBreakpoint(const String&, Integer, Integer, const String&, const String&) {
  RaiseAbstractWindowOperation();
}
String THtScriptDebugger::GetDebugVariable(const String&) { RaiseAbstractWindowOperation(); }
String THtScriptDebugger::GetDebugObject(Int64, Integer) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::ContinueExecution() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::RuntoCursor(const String&, Integer) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::RunUntilReturn() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::StepOver() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::TraceInto() { RaiseAbstractWindowOperation(); }
String THtScriptDebugger::Evaluate(const String&) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::GetStack(TStringList*) { RaiseAbstractWindowOperation(); }

THtConsole::THtConsole() {
  // The steady clock is the high-resolution counter; it counts nanoseconds.
  FIsHighResolution = true;
  FFrequency = 1000000;
}

Int64 THtConsole::GetTicks() const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<Int64>(ns) / FFrequency;
}

void SendConsoleMessage(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& Text) {
  if (THtScriptDebugger* d = Sender->Debugger()) d->OnConsoleLog(Sender, MessageType, Text);
}

bool ConsoleMemberHandler(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                          Integer StackTop, Integer AParamCount, bool IsSetter, Variant& Res) {
  (void)IsSetter;
  (void)Res;
  auto* console = static_cast<THtConsole*>(Instance);
  // Arguments are taken from the end of the list; one that was not passed reads as Empty.
  const auto arg = [&](Integer FromEnd) -> Variant {
    if (FromEnd >= AParamCount) return Variant();
    return Params[static_cast<size_t>(StackTop - FromEnd)]->Value();
  };
  const auto text = [&](Integer FromEnd) { return ScriptValueText(arg(FromEnd)); };
  const String name = LowerCase(MethodName);
  if (name == u"assert") {
    const Variant condition = arg(1);
    if (!condition.IsArray() && VarCompareValue(condition, Variant(false)) == vrEqual) {
      const String message = text(0);
      SendConsoleMessage(Sender, cmtError, message);
      Sender->RuntimeError(u"Assertion failed: " + message);
    }
    return true;
  }
  if (name == u"time") {
    const String label = text(0);
    if (!console->TimeList.contains(label)) console->TimeList.emplace(label, std::make_unique<TTimeObject>(console->GetTicks()));
    return true;
  }
  if (name == u"timeend") {
    const auto it = console->TimeList.find(text(0));
    if (it != console->TimeList.end()) {
      SendConsoleMessage(Sender, cmtInfo, it->first + u": " + IntToStr(console->GetTicks() - it->second->Ticks) + u"ms");
      console->TimeList.erase(it);
    }
    return true;
  }
  static const struct {
    const char16_t* Name;
    THtConsoleMessageType Type;
  } kinds[] = {{u"log", cmtLog}, {u"info", cmtInfo}, {u"warn", cmtWarn}, {u"error", cmtError}};
  for (const auto& k : kinds)
    if (name == k.Name) {
      SendConsoleMessage(Sender, k.Type, text(0));
      return true;
    }
  return false;
}

}  // namespace ht
