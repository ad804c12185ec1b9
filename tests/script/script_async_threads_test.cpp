/*
 * Tests the engine's timers and background calls, whose script code may run on worker threads and
 * whose callbacks come back through the main-thread queue. Nothing arrives unless that queue is
 * drained, so most tests run a program, drain until the engine is idle and then compare the
 * console lines. The debugger object collects those lines under a lock and marks the ones sent
 * from a worker. Other tests destroy an engine with calls still running, fill it to its limit, or
 * reach the global engine from several threads.
 */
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
#include "script/script_exception.h"

namespace ht {
namespace {

// Console lines with a mark for those sent from a thread other than the test's main thread.
class TThreadLines : public THtScriptDebugger {
 public:
  // Workers and the main thread both arrive here, so the list is touched under the lock. The
  // "[worker] " mark makes an exact comparison fail when a callback ran on the wrong thread.
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType Type, const String& s) override {
    std::lock_guard<std::mutex> guard(Lock);
    Lines.push_back((IsMainThread() ? "" : "[worker] ") + std::string(Type == cmtError ? "error " : "") +
                    Utf16ToUtf8(s));
  }
  // Returns a copy made under the lock, so the caller can compare it while other threads still
  // log.
  std::vector<std::string> Snapshot() {
    std::lock_guard<std::mutex> guard(Lock);
    return Lines;
  }
  std::mutex Lock;
  std::vector<std::string> Lines;
};

// Runs the main-thread queue until the engine has no call pending; false when that takes longer than LimitMs.
bool DrainUntilIdle(THtScriptParser& Engine, int LimitMs = 10000) {
  std::mutex lock;
  std::condition_variable wake;
  bool queued = false;
  // The callback captures locals by reference, so it has to be removed before this function
  // returns. Setting the flag under the mutex keeps a wake-up that comes between the drain and the
  // wait from being lost.
  SetMainThreadWakeup([&] {
    {
      std::lock_guard<std::mutex> guard(lock);
      queued = true;
    }
    wake.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
  bool idle = false;
  for (;;) {
    DrainMainThreadQueue();
    // Both counts must be zero: a call may still be working with nothing queued yet, and the queue
    // may hold work when no call is pending.
    if (Engine.PendingAsyncCalls() == 0 && MainThreadQueueLength() == 0) {
      idle = true;
      break;
    }
    std::unique_lock<std::mutex> guard(lock);
    // The queue length is tested as well as the flag, since work queued before the callback was
    // installed never set the flag. When the deadline passes with neither true, the loop ends and
    // idle stays false.
    if (!wake.wait_until(guard, deadline, [&] { return queued || MainThreadQueueLength() > 0; })) break;
    queued = false;
  }
  SetMainThreadWakeup(nullptr);
  return idle;
}

struct TAsyncProgram {
  explicit TAsyncProgram(const char* Text) : Engine(Utf8ToUtf16(Text)) {
    Engine.FInstanceDebugger = &Debugger;
    Engine.TimeLimit = 10000;
  }
  std::vector<std::string> RunAndDrain() {
    Engine.Run();
    EXPECT_TRUE(DrainUntilIdle(Engine));
    return Debugger.Snapshot();
  }
  // Declared before the engine, so it is destroyed after it; the engine holds a pointer to it and
  // may log until its own end.
  TThreadLines Debugger;
  THtScriptParser Engine;
};

using Lines = std::vector<std::string>;

TEST(ScriptAsyncThreads, SetTimeoutFiresOnceOnTheMainThreadAfterItsDelay) {
  TAsyncProgram p("procedure f; begin console.log('fired') end; begin SetTimeout(@f, 100) end");
  // The clock starts before the program runs, so the measured time covers the whole delay. The
  // bound of 90 lies a little under 100 to allow for timer tolerance.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.RunAndDrain(), Lines({"fired"}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

TEST(ScriptAsyncThreads, ClearIntervalAndRescheduling) {
  TAsyncProgram cleared("procedure f; begin console.log('fired') end; var t; begin t := SetTimeout(@f, 100); "
                        "ClearInterval(t) end");
  EXPECT_EQ(cleared.RunAndDrain(), Lines());
  // The second call of the same routine replaces the first.
  TAsyncProgram twice("procedure f; begin console.log('fired') end; begin SetTimeout(@f, 50); SetTimeout(@f, 50) end");
  EXPECT_EQ(twice.RunAndDrain(), Lines({"fired"}));
  // ClearInterval after the call does nothing.
  TAsyncProgram late("procedure f; begin console.log('fired') end; var t; begin t := SetTimeout(@f, 1) end");
  EXPECT_EQ(late.RunAndDrain(), Lines({"fired"}));
  // The script variable t still holds the handle of a call that has already fired, and clearing it
  // must not raise an error.
  late.Engine.Evaluate(u"ClearInterval(t)");
}

// A call's worker may still hold it after its callback ran and the engine forgot it; a clear through the script's
// handle at that moment must neither touch a freed call nor race with its wake-up.
TEST(ScriptAsyncThreads, ClearingACallItsWorkerIsLettingGoIsSafe) {
  // The overlap lasts only a moment, so a zero delay and 100 rounds are used to make meeting it
  // likelier.
  for (int i = 0; i < 100; ++i) {
    TAsyncProgram p("procedure f; begin end; var t; begin t := SetTimeout(@f, 0) end");
    p.Engine.Run();
    ASSERT_TRUE(DrainUntilIdle(p.Engine));
    p.Engine.Evaluate(u"ClearInterval(t)");
    EXPECT_EQ(p.Debugger.Snapshot(), Lines());
  }
}

// The callback receives the original arguments followed by the result, so 5 gives "5 10". An array
// is spread over the parameters: [1, 2] calls add(1, 2) and then done2(1, 2, 3), which prints "12
// 3". A routine without a result, or one that raises, does not reach its callback; the exception
// becomes an error line.
TEST(ScriptAsyncThreads, AsyncRunsTheRoutineThenItsCallback) {
  const char* routines =
      "function twice(x): integer; begin result := x * 2 end;"
      "function nothing(x); begin end;"
      "function fails(x): integer; begin raise Exception.Create('bad') end;"
      "function add(a, b): integer; begin result := a + b end;"
      "procedure done(a, r); begin console.log(IntToStr(a) + ' ' + IntToStr(r)) end;"
      "procedure done2(a, b, r); begin console.log(IntToStr(a) + IntToStr(b) + ' ' + IntToStr(r)) end;";
  TAsyncProgram p((std::string(routines) + "begin Async(@twice, @done, 5) end").c_str());
  EXPECT_EQ(p.RunAndDrain(), Lines({"5 10"}));
  TAsyncProgram none((std::string(routines) + "begin Async(@nothing, @done, 5) end").c_str());
  EXPECT_EQ(none.RunAndDrain(), Lines());
  TAsyncProgram failing((std::string(routines) + "begin Async(@fails, @done, 5) end").c_str());
  const Lines out = failing.RunAndDrain();
  ASSERT_EQ(out.size(), 1u);
  // Finding the text at position 0 tests for a prefix, so whatever follows the message is ignored.
  EXPECT_EQ(out[0].rfind("error bad", 0), 0u) << out[0];
  TAsyncProgram spread((std::string(routines) + "begin Async(@add, @done2, [1, 2]) end").c_str());
  EXPECT_EQ(spread.RunAndDrain(), Lines({"12 3"}));
}

TEST(ScriptAsyncThreads, ScriptCodeOfOneEngineNeverRunsOnTwoThreads) {
  TAsyncProgram p(
      "var n: integer; function count(k): integer; var i: integer; begin for i := 1 to k do n := n + 1; "
      "result := n end; procedure done(k, r); begin end; begin n := 0; Async(@count, @done, 20000) end");
  p.Engine.Run();
  // The main thread runs the same routine while the worker may be running it.
  p.Engine.RunFunction(u"count", {Variant(20000)});
  EXPECT_TRUE(DrainUntilIdle(p.Engine));
  EXPECT_EQ(p.Engine.GetVar(u"n").AsInteger(), 40000);
}

TEST(ScriptAsyncThreads, DestroyingTheEngineEndsItsCalls) {
  // The list lives outside the inner block because the engine uses it until its destructor has
  // finished.
  TThreadLines lines;
  {
    // A timer far off, a routine that never ends and one that waits for the lock: all end with the engine.
    THtScriptParser engine(
        u"procedure f; begin console.log('fired') end; procedure spin(x); begin while true do ; end;"
        u"begin SetTimeout(@f, 100000); Async(@spin, @f, 1); Async(@spin, @f, 2) end");
    engine.FInstanceDebugger = &lines;
    engine.Run();
  }
  // Entries left in the queue by the destroyed engine run here, and they must neither touch it nor
  // print.
  DrainMainThreadQueue();
  EXPECT_EQ(lines.Snapshot(), Lines());
}

TEST(ScriptAsyncThreads, PendingCallsAreBounded) {
  TThreadLines lines;
  std::string message;
  {
    THtScriptParser engine(
        u"procedure f(x); begin end; var i: integer; begin for i := 1 to 100 do Async(@f, nil, i) end");
    engine.FInstanceDebugger = &lines;
    try {
      engine.Run();
    } catch (const EHtScriptException& e) {
      message = Utf16ToUtf8(e.Message());
    }
    // The count is exactly the limit although some routines may have finished: the queue has not
    // been drained yet, so finished calls still hold their places.
    EXPECT_EQ(engine.PendingAsyncCalls(), THtScriptParser::kMaxAsyncCalls);
  }
  EXPECT_EQ(message.rfind("Too many asynchronous calls", 0), 0u) << message;
  DrainMainThreadQueue();
}

TEST(ScriptAsyncThreads, TheProcessWideEngineIsMadeOnceForAllThreads) {
  std::vector<THtScriptParser*> seen(4);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector sized beforehand, so no lock is needed; the
  // joins come before the reads.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = GetHtScriptGlobal(); });
  for (auto& t : threads) t.join();
  for (THtScriptParser* g : seen) EXPECT_EQ(g, GetHtScriptGlobal());
}

}  // namespace
}  // namespace ht
