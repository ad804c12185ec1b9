/*
 * Runs short scripts under a scripted debugger and checks where they pause, in what order and how
 * they go on. The engine reports each pause to the debugger, then calls its message hook until
 * something resumes, halts or times out the run; the test debugger answers there from a prepared
 * list of commands. Breakpoints are set between parsing and running, and script lines count from
 * zero. Other tests cover breakpoint bookkeeping, evaluation, errors, runs with no debugger, the
 * process-wide debugger, and base class operations that throw. Several rely on no process-wide
 * debugger being left over from another test.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_unit.h"

namespace ht {
namespace {

using Lines = std::vector<std::string>;

// A debugger that records each pause as its line (and the value of Watch there), and on each pause takes the next
// of its commands, as a window's buttons would; with none left it continues.
class TTestDebugger : public THtScriptDebugger {
 public:
  void OnPause(THtScriptParser* S) override {
    std::string r = std::to_string(S->CurrentLine());
    if (!Watch.empty()) r += " " + Watch + "=" + Utf16ToUtf8(ScriptValueText(S->Evaluate(Utf8ToUtf16(Watch))));
    Pauses.push_back(r);
  }
  void OnResume(THtScriptParser*) override { ++Resumes; }
  void OnException(THtScriptParser*, const Exception& E) override {
    Exceptions.push_back(Utf16ToUtf8(E.Message()));
    // std::current_exception yields the exception only while a handler is active, so this depends
    // on the engine calling OnException from within its catch.
    CurrentException = std::current_exception();
  }
  // Takes at most one command per call. Returning without resuming leaves the engine paused, and
  // it calls again; "wait" uses this by stepping Next back, so the same command is found each
  // time.
  void ProcessMessages(THtScriptParser* S) override {
    ++Calls;
    DrainMainThreadQueue();
    if (!S->Paused()) return;
    // Running out of commands continues, so a case with an empty list still runs to its end after
    // each stop.
    if (Next >= Commands.size()) return S->Continue();
    const std::string c = Commands[Next++];
    if (c == "step") S->StepOver();
    else if (c == "into") S->TraceInto();
    else if (c == "return") S->RunUntilReturn();
    else if (c.rfind("goto:", 0) == 0) S->RuntoCursor(u"Program", std::stoi(c.substr(5)));
    else if (c == "halt") S->Halt();
    else if (c == "wait") --Next;  // never resumes: only a way out ends the pause
    else S->Continue();
  }
  std::vector<std::string> Commands;
  size_t Next = 0;
  std::string Watch;
  Lines Pauses;
  Lines Exceptions;
  int Resumes = 0;
  // Counts calls made while nothing is paused too, as it grows before the Paused check.
  int Calls = 0;
};

// Zero-based lines.
constexpr const char* kCalls =
    "procedure Inner;\n"   // 0
    "begin\n"              // 1
    "  a := 1;\n"          // 2
    "  b := 2\n"           // 3
    "end;\n"               // 4
    "// a comment line\n"  // 5
    "x := 0;\n"            // 6
    "Inner();\n"           // 7
    "y := 3;\n";           // 8

constexpr const char* kLoop =
    "procedure Tick(k: integer);\n"  // 0
    "begin\n"                        // 1
    "  t := k\n"                     // 2
    "end;\n"                         // 3
    "for i := 1 to 5 do\n"           // 4
    "  Tick(i);\n";                  // 5

// With the defaults, a pass count of 0 and an empty condition, the breakpoint stops on each pass.
struct TBreak {
  Integer Line;
  Integer PassCount = 0;
  const char* Condition = "";
};

// FirstLine asks for a stop before the first expression. Pauses is the full expected record, so an
// extra stop fails a case as surely as a missing one.
struct TDebugCase {
  const char* Name;
  const char* Program;
  std::vector<TBreak> Breaks;
  bool FirstLine;
  Lines Commands;
  const char* Watch;
  Lines Pauses;
};

TEST(ScriptDebugger, StopsAndStepsAsCommanded) {
  const TDebugCase cases[] = {
      {"a breakpoint stops at its line", kCalls, {{8}}, false, {}, "", {"8"}},
      {"pass count 3 stops at the third pass and every later one", kLoop, {{5, 3}}, false, {}, "i",
       {"5 i=3", "5 i=4", "5 i=5"}},
      {"a condition stops where it holds", kLoop, {{5, 0, "i = 4"}}, false, {}, "i", {"5 i=4"}},
      {"a false condition never stops", kLoop, {{5, 0, "i > 10"}}, false, {}, "", {}},
      {"step over at a routine's end does not stop in the caller", kCalls, {{3}}, false, {"step"}, "", {"3"}},
      {"run until return stops at the caller's next expression", kCalls, {{3}}, false, {"return"}, "", {"3", "8"}},
      {"trace into a call stops at the routine's first expression", kCalls, {{7}}, false, {"into"}, "", {"7", "2"}},
      {"step over a call stops after it", kCalls, {{6}}, false, {"step", "step"}, "", {"6", "7", "8"}},
      {"run to the first line stops before the first expression", kCalls, {}, true, {}, "", {"6"}},
      {"run to a line stops there", kCalls, {{6}}, false, {"goto:3"}, "", {"6", "3"}},
      {"a stepping command ends where the program ends", kCalls, {{8}}, false, {"step"}, "", {"8"}},
  };
  for (const TDebugCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestDebugger d;
    d.Commands = c.Commands;
    d.Watch = c.Watch;
    THtScriptParser e(Utf8ToUtf16(c.Program));
    e.FInstanceDebugger = &d;
    e.Parse();
    // Breakpoints go in after Parse, since AddBreakPoint answers null where the module has no
    // code.
    for (const TBreak& b : c.Breaks)
      ASSERT_NE(e.AddBreakPoint(u"Program", b.Line, b.PassCount, Utf8ToUtf16(b.Condition)), nullptr);
    if (c.FirstLine) e.RuntoFirstLine();
    e.Run();
    EXPECT_EQ(d.Pauses, c.Pauses);
    // Each pause must be matched by exactly one resume, including the last one before the program
    // ends.
    EXPECT_EQ(d.Resumes, static_cast<int>(c.Pauses.size()));
    EXPECT_FALSE(e.Paused());
  }
}

// A counter grows even when the breakpoint does not stop: one has a condition that is false in all
// five passes, the other needs nine passes and gets five. The differing case of "program" shows
// that module names ignore case.
TEST(ScriptDebugger, BreakpointCountersGrowOnEveryTest) {
  TTestDebugger d;
  THtScriptParser e(Utf8ToUtf16(kLoop));
  e.FInstanceDebugger = &d;
  e.Parse();
  THtBreakpoint* never = e.AddBreakPoint(u"Program", 5, 0, u"i > 10");
  THtBreakpoint* inside = e.AddBreakPoint(u"program", 2, 9, u"");
  ASSERT_TRUE(never && inside);
  e.Run();
  EXPECT_EQ(never->Counter, 5);
  EXPECT_EQ(inside->Counter, 5);
  EXPECT_EQ(d.Pauses, Lines());
}

TEST(ScriptDebugger, BreakpointsSitOnlyOnCodeLines) {
  THtScriptParser e(Utf8ToUtf16(kCalls));
  e.Parse();
  THtScriptUnit* u = e.MainUnit;
  struct {
    const char* Name;
    std::function<void()> Act;
    Integer Line;
    bool Has;
  } cases[] = {
      {"toggled twice on a code line leaves none", [&] { e.ToggleBreakpoint(u"Program", 6), e.ToggleBreakpoint(u"Program", 6); }, 6, false},
      {"toggled on a comment line adds none", [&] { e.ToggleBreakpoint(u"Program", 5); }, 5, false},
      {"toggled on a blank line past the end adds none", [&] { e.ToggleBreakpoint(u"Program", 40); }, 40, false},
      {"toggled once on a code line adds one", [&] { e.ToggleBreakpoint(u"PROGRAM", 7); }, 7, true},
      {"removed, it is gone", [&] { e.RemoveBreakpoint(u"Program", 7); }, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Act();
    EXPECT_EQ(u->HasBreakpointAt(c.Line), c.Has);
  }
  EXPECT_TRUE(e.HasCodeAt(u"Program", 6));
  EXPECT_FALSE(e.HasCodeAt(u"Program", 5));
  ASSERT_NE(e.AddBreakPoint(u"Program", 8, 0, u""), nullptr);
  EXPECT_EQ(e.AddBreakPoint(u"Program", 8, 2, u""), nullptr) << "a second one on the same line";
  const std::vector<Byte> a = u->GetLinesAttributes();
  ASSERT_GT(a.size(), 8u);
  EXPECT_EQ(a[8], 3) << "code and breakpoint";
  EXPECT_EQ(a[6], 1);
  EXPECT_EQ(a[5], 0);
  EXPECT_EQ(u->CodeLines()[8], 1) << "the module's own bytes are not changed";
  EXPECT_EQ(u->BreakpointCount(), 1);
  EXPECT_EQ(u->GetBreakpoint(0)->Line, 8);
  EXPECT_EQ(u->GetBreakpoint(1), nullptr);
  // A module the engine does not know is made empty: it has no code to stop at.
  EXPECT_EQ(e.AddBreakPoint(u"Elsewhere", 0, 0, u""), nullptr);
  // The refused breakpoint above still created the module, and it is found under another letter
  // case.
  EXPECT_NE(e.UnitbyName(u"elsewhere"), nullptr);
}

TEST(ScriptDebugger, EvaluateNeverStops) {
  TTestDebugger d;
  THtScriptParser e(u"function Twice(v: integer): integer;\nbegin\n  result := v * 2\nend;\nx := 1;");
  e.FInstanceDebugger = &d;
  e.Parse();
  ASSERT_NE(e.AddBreakPoint(u"Program", 2, 0, u""), nullptr);
  e.Run();
  EXPECT_EQ(ScriptValueText(e.Evaluate(u"Twice(4)")), u"8");
  EXPECT_EQ(d.Pauses, Lines());
  EXPECT_EQ(e.DebuggerMode(), sdmNone);
  EXPECT_EQ(ScriptValueText(e.RunFunction(u"Twice", {Variant(5)})), u"10");
  EXPECT_EQ(d.Pauses, Lines({"2"}));
}

TEST(ScriptDebugger, AnErrorStopsOnceAtTheFailingExpressionThenPassesOn) {
  TTestDebugger d;
  THtScriptParser e(u"procedure Fail;\nbegin\n  z := 1 div 0\nend;\nx := 1;\nFail();\ny := 2;");
  e.FInstanceDebugger = &d;
  EXPECT_THROW(e.Run(), Exception);
  // The error passes through the routine's expression and the caller's; the debugger is told once.
  EXPECT_EQ(d.Exceptions.size(), 1u);
  EXPECT_EQ(d.Pauses, Lines({"2"}));
  // The assignment to y follows the failing call, so it must not have run.
  EXPECT_EQ(e.GetVar(u"y").IsNull() || e.GetVar(u"y").IsEmpty(), true);
}

TEST(ScriptDebugger, NothingPausesWithoutADebugger) {
  // Breakpoints, every stepping mode and errors: the run goes on (or fails) as if no debugger were asked for.
  const THtScriptDebuggerMode modes[] = {sdmGotoFirstLine, sdmStepOver, sdmTraceInto, sdmUntilReturn, sdmPaused};
  for (const THtScriptDebuggerMode m : modes) {
    SCOPED_TRACE(Utf16ToUtf8(EnumName(m)));
    THtScriptParser e(Utf8ToUtf16(kCalls));
    e.Parse();
    ASSERT_NE(e.AddBreakPoint(u"Program", 8, 0, u""), nullptr);
    // sdmPaused is the hardest of these modes: with no debugger to resume it and no time limit
    // set, a run that honoured it would not end.
    e.SetDebuggerMode(m);
    e.Run();
    EXPECT_EQ(ScriptValueText(e.GetVar(u"y")), u"3");
    // A counter of 0 means the breakpoint was not even tested, since each test would have raised
    // it.
    EXPECT_EQ(e.MainUnit->GetBreakpointAt(8)->Counter, 0);
  }
  THtScriptParser failing(u"x := 1 div 0;");
  failing.RuntoFirstLine();
  EXPECT_THROW(failing.Run(), Exception);
}

TEST(ScriptDebugger, EveryPauseHasAWayOut) {
  {
    SCOPED_TRACE("halt");
    TTestDebugger d;
    d.Commands = {"halt"};
    THtScriptParser e(Utf8ToUtf16(kCalls));
    e.FInstanceDebugger = &d;
    e.Parse();
    e.AddBreakPoint(u"Program", 7, 0, u"");
    e.Run();
    EXPECT_EQ(d.Pauses, Lines({"7"}));
    EXPECT_TRUE(e.GetVar(u"a").IsEmpty() || e.GetVar(u"a").IsNull()) << "the run ended at the pause";
    EXPECT_FALSE(e.Paused());
  }
  {
    SCOPED_TRACE("time limit");
    TTestDebugger d;
    d.Commands = {"wait"};
    THtScriptParser e(Utf8ToUtf16(kCalls));
    e.FInstanceDebugger = &d;
    // Time spent paused counts towards the limit; nothing else would end this pause, as "wait"
    // never resumes.
    e.TimeLimit = 50;
    e.RuntoFirstLine();
    try {
      e.Run();
      ADD_FAILURE() << "the run went on past its time limit";
    } catch (const Exception& x) {
      // Checks the message so that some other script error cannot pass for the time limit.
      EXPECT_NE(Utf16ToUtf8(x.Message()).find("time limit"), std::string::npos) << Utf16ToUtf8(x.Message());
    }
    EXPECT_GT(d.Calls, 0);
    EXPECT_FALSE(e.Paused());
  }
  {
    SCOPED_TRACE("debugger taken away");
    TTestDebugger d;
    d.Commands = {"wait"};
    THtScriptParser e(Utf8ToUtf16(kCalls));
    e.FInstanceDebugger = &d;
    e.RuntoFirstLine();
    // Never calls Continue: clearing the engine's debugger pointer is all that ends the pause,
    // after which the script runs on to y := 3.
    struct TLeaving : TTestDebugger {
      THtScriptParser* E = nullptr;
      void ProcessMessages(THtScriptParser*) override { E->FInstanceDebugger = nullptr; }
    } leaving;
    leaving.E = &e;
    e.FInstanceDebugger = &leaving;
    e.Run();
    EXPECT_EQ(ScriptValueText(e.GetVar(u"y")), u"3");
  }
}

TEST(ScriptDebugger, TheProcessWideDebuggerServesEnginesWithoutTheirOwn) {
  auto* d = new TTestDebugger();
  SetGlobalScriptDebugger(d);
  {
    THtScriptParser e(Utf8ToUtf16(kCalls));
    e.Parse();
    e.AddBreakPoint(u"Program", 8, 0, u"");
    e.Run();
    EXPECT_EQ(d->Pauses, Lines({"8"}));
  }
  // Clears the process-wide debugger, or engines in later tests without one of their own would
  // start pausing. The engine above is already gone by then.
  SetGlobalScriptDebugger(nullptr);
}

// Setting the mode reaches the debugger at once, with no run needed. Repeating a mode is no
// change, so two pauses and two continues give one notice of each kind.
TEST(ScriptDebugger, ModeChangesTellTheDebugger) {
  TTestDebugger d;
  THtScriptParser e(u"x := 1;");
  e.FInstanceDebugger = &d;
  e.SetDebuggerMode(sdmPaused);
  e.SetDebuggerMode(sdmPaused);
  EXPECT_TRUE(e.Paused());
  e.Continue();
  e.Continue();
  EXPECT_EQ(d.Pauses.size(), 1u);
  EXPECT_EQ(d.Resumes, 1);
  e.SetDebuggerMode(sdmDisabled);
  e.RuntoFirstLine();
  EXPECT_EQ(e.DebuggerMode(), sdmDisabled) << "run to the first line leaves a disabled debugger alone";
}

// Each call sits in its own function so that one throwing does not keep the rest from being tried.
// The debugger is attached to no engine here.
TEST(ScriptDebugger, WindowOperationsAreTheHostsToProvide) {
  THtScriptDebugger d;
  const std::function<void()> ops[] = {
      [&] { d.Paused(); },
      [&] { d.GetLinesAttributes(u"Program"); },
      [&] { d.ToggleBreakpoint(u"Program", 1); },
      [&] { d.GetBreakpoints(); },
      [&] { d.SetBreakpoint(u"Program", 1, 0, u"", u""); },
      [&] { d.GetDebugVariable(u"x"); },
      [&] { d.GetDebugObject(0, 0); },
      [&] { d.ContinueExecution(); },
      [&] { d.RuntoCursor(u"Program", 1); },
      [&] { d.RunUntilReturn(); },
      [&] { d.StepOver(); },
      [&] { d.TraceInto(); },
      [&] { d.Evaluate(u"1"); },
      [&] { d.GetStack(nullptr); },
  };
  for (const auto& op : ops) EXPECT_THROW(op(), EAbstractError);
}

}  // namespace
}  // namespace ht
