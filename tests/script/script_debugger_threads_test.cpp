#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_unit.h"

namespace ht {
namespace {

// Tells the test thread when an asynchronous routine paused (on which thread), and collects console lines.
class TWorkerDebugger : public THtScriptDebugger {
 public:
  void OnPause(THtScriptParser* S) override {
    std::lock_guard<std::mutex> guard(Lock);
    PausedOnWorker = !IsMainThread();
    PausedLine = S->CurrentLine();
    ++Pauses;
    Wake.notify_all();
  }
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType, const String& s) override {
    std::lock_guard<std::mutex> guard(Lock);
    Lines.push_back(Utf16ToUtf8(s));
  }
  // True once a pause came within the engine's own time limit.
  bool WaitForPause() {
    std::unique_lock<std::mutex> guard(Lock);
    return Wake.wait_for(guard, std::chrono::seconds(20), [this] { return Pauses > 0; });
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard<std::mutex> guard(Lock);
    return Lines;
  }
  std::mutex Lock;
  std::condition_variable Wake;
  int Pauses = 0;
  bool PausedOnWorker = false;
  Integer PausedLine = -1;
  std::vector<std::string> Lines;
};

// Runs the main-thread queue until the engine has no call pending.
void DrainUntilIdle(THtScriptParser& Engine) {
  std::mutex lock;
  std::condition_variable wake;
  bool queued = false;
  SetMainThreadWakeup([&] {
    {
      std::lock_guard<std::mutex> guard(lock);
      queued = true;
    }
    wake.notify_all();
  });
  for (;;) {
    DrainMainThreadQueue();
    if (Engine.PendingAsyncCalls() == 0 && MainThreadQueueLength() == 0) break;
    std::unique_lock<std::mutex> guard(lock);
    wake.wait_for(guard, std::chrono::seconds(1), [&] { return queued || MainThreadQueueLength() > 0; });
    queued = false;
  }
  SetMainThreadWakeup(nullptr);
}

constexpr const char* kAsync =
    "function twice(x): integer;\n"                                     // 0
    "begin\n"                                                           // 1
    "  result := x * 2\n"                                               // 2
    "end;\n"                                                            // 3
    "procedure done(a, r); begin console.log(IntToStr(r)) end;\n"       // 4
    "Async(@twice, @done, 5);\n";                                       // 5

enum TWayOut { woContinue, woHalt, woDestroy };

TEST(ScriptDebuggerThreads, AnAsynchronousRoutinePausesOnItsThreadUntilTheMainThreadResumesIt) {
  const struct {
    const char* Name;
    TWayOut Way;
    std::vector<std::string> Lines;
  } cases[] = {
      {"continue", woContinue, {"10"}},
      {"halt", woHalt, {}},
      {"engine destroyed", woDestroy, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkerDebugger d;
    auto e = std::make_unique<THtScriptParser>(Utf8ToUtf16(kAsync));
    e->FInstanceDebugger = &d;
    e->TimeLimit = 20000;
    e->Parse();
    ASSERT_NE(e->AddBreakPoint(u"Program", 2, 0, u""), nullptr);
    e->Run();
    ASSERT_TRUE(d.WaitForPause());
    EXPECT_TRUE(d.PausedOnWorker);
    EXPECT_EQ(d.PausedLine, 2);
    EXPECT_TRUE(e->Paused());
    switch (c.Way) {
      case woContinue:
        e->Continue();
        break;
      case woHalt:
        e->Halt();
        break;
      case woDestroy:
        e.reset();
        break;
    }
    if (e) {
      DrainUntilIdle(*e);
      EXPECT_FALSE(e->Paused());
    }
    EXPECT_EQ(d.Snapshot(), c.Lines);
  }
}


// A host sets and clears breakpoints from its own thread while an asynchronous routine runs through their line on
// a worker: the routine reads the breakpoints (and evaluates a condition) while they change under it.
constexpr const char* kSpin =
    "function spin(x): integer;\n"                 // 0
    "var i: integer;\n"                            // 1
    "begin\n"                                      // 2
    "  result := 0;\n"                             // 3
    "  for i := 1 to x do\n"                       // 4
    "    result := result + 1;\n"                  // 5
    "  console.log('spun')\n"                      // 6
    "end;\n"                                       // 7
    "procedure done(a, r); begin end;\n"           // 8
    "Async(@spin, @done, 30000);\n";               // 9

TEST(ScriptDebuggerThreads, BreakpointsChangeWhileAnAsynchronousRoutineRunsThroughThem) {
  TWorkerDebugger d;
  THtScriptParser e(Utf8ToUtf16(kSpin));
  e.FInstanceDebugger = &d;
  e.TimeLimit = 60000;
  e.Parse();
  e.Run();
  // At least one round whatever the worker's speed (a fast routine may be done before the host's first look); the
  // loop is long enough that rounds normally overlap it many times.
  int rounds = 0;
  for (;;) {
    // A condition that never holds: the routine never stops, it only evaluates it.
    ASSERT_NE(e.AddBreakPoint(u"Program", 5, 0, u"i < 0"), nullptr);
    EXPECT_EQ(e.GetOrCreateUnit(u"Program")->GetLinesAttributes()[5] & slaBreakpoint, slaBreakpoint);
    e.RemoveBreakpoint(u"Program", 5);
    ++rounds;
    std::lock_guard<std::mutex> guard(d.Lock);
    if (!d.Lines.empty()) break;
  }
  DrainUntilIdle(e);
  EXPECT_EQ(d.Pauses, 0);
  EXPECT_EQ(d.Snapshot(), std::vector<std::string>{"spun"});
  EXPECT_GT(rounds, 0);
}


// While an asynchronous routine is paused (holding the engine), a timer comes due: the host's thread drains its
// queue and must stay free to resume the routine; the timer's callback runs once the pause ends, not during it.
constexpr const char* kTimerDuringPause =
    "function twice(x): integer;\n"                                     // 0
    "begin\n"                                                           // 1
    "  result := x * 2\n"                                               // 2
    "end;\n"                                                            // 3
    "procedure done(a, r); begin console.log(IntToStr(r)) end;\n"       // 4
    "procedure tick; begin console.log('tick') end;\n"                  // 5
    "Async(@twice, @done, 5);\n"                                        // 6
    "SetTimeout(@tick, 0);\n";                                          // 7

TEST(ScriptDebuggerThreads, ACallbackDueDuringAPauseWaitsForTheResumeWithoutBlockingTheHost) {
  TWorkerDebugger d;
  THtScriptParser e(Utf8ToUtf16(kTimerDuringPause));
  e.FInstanceDebugger = &d;
  // The way out should the host block: the pause ends at the limit (and the test fails below).
  e.TimeLimit = 5000;
  e.Parse();
  ASSERT_NE(e.AddBreakPoint(u"Program", 2, 0, u""), nullptr);
  std::mutex lock;
  std::condition_variable wake;
  SetMainThreadWakeup([&] {
    { std::lock_guard<std::mutex> guard(lock); }
    wake.notify_all();
  });
  e.Run();
  ASSERT_TRUE(d.WaitForPause());
  {
    std::unique_lock<std::mutex> guard(lock);
    wake.wait_for(guard, std::chrono::seconds(20), [] { return MainThreadQueueLength() > 0; });
  }
  SetMainThreadWakeup(nullptr);
  DrainMainThreadQueue();
  EXPECT_TRUE(e.Paused());
  EXPECT_TRUE(d.Snapshot().empty());
  e.Continue();
  DrainUntilIdle(e);
  std::vector<std::string> lines = d.Snapshot();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"10", "tick"}));
}

TEST(ScriptDebuggerThreads, TheMainThreadEvaluatesInTheFramePausedOnAWorker) {
  const struct {
    const char* Name;
    TWayOut Way;
    std::vector<std::string> Lines;
  } cases[] = {
      {"continue", woContinue, {"10"}},
      {"halt", woHalt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkerDebugger d;
    THtScriptParser e(Utf8ToUtf16(kAsync));
    e.FInstanceDebugger = &d;
    e.TimeLimit = 20000;
    e.Parse();
    ASSERT_NE(e.AddBreakPoint(u"Program", 2, 0, u""), nullptr);
    e.Run();
    ASSERT_TRUE(d.WaitForPause());
    // The worker holds the engine's lock while paused: it evaluates for the main thread, in the paused routine.
    EXPECT_EQ(ScriptValueText(e.Evaluate(u"x + 1")), u"6");
    EXPECT_EQ(ScriptValueText(e.Evaluate(u"IntToStr(x * 10)")), u"50");
    EXPECT_ANY_THROW(e.Evaluate(u"x +")) << "a syntax error reaches the caller";
    std::thread::id ranOn;
    String seen;
    e.RunLocked([&] {
      ranOn = std::this_thread::get_id();
      seen = ScriptValueText(e.GetDebugVariable(u"x")->FValue);
    });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(seen, u"5");
    EXPECT_TRUE(e.Paused()) << "evaluating does not end the pause";
    EXPECT_EQ(d.Pauses, 1);
    if (c.Way == woContinue)
      e.Continue();
    else
      e.Halt();
    DrainUntilIdle(e);
    EXPECT_FALSE(e.Paused());
    EXPECT_EQ(d.Snapshot(), c.Lines);
    // With nothing paused, the caller evaluates itself (a halted engine runs nothing until its next run).
    if (c.Way == woContinue) EXPECT_EQ(ScriptValueText(e.Evaluate(u"2 + 3")), u"5");
  }
}

}  // namespace
}  // namespace ht
