#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_values.h"

namespace ht {
namespace {

// Runs a program under a step limit (0: none), with a debugger that watches every step or none, and answers the
// error, the console lines and every global variable afterwards. A watching debugger makes each compiled statement
// run as its tree, so the two runs compare the compiled forms with the tree they come from, step for step. It
// watches by running to a line the program does not have, so it never stops.
class TQuietDebugger : public THtScriptDebugger {
 public:
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType, const String& s) override { Out += Utf16ToUtf8(s) + ";"; }
  std::string Out;
};

std::string RunProgram(const char* text, Int64 maxSteps, bool debugger) {
  TQuietDebugger d;
  std::string out;
  {
    THtScriptParser engine(Utf8ToUtf16(text));
    if (debugger) engine.FInstanceDebugger = &d;
    engine.MaxSteps = maxSteps;
    try {
      engine.Parse();
      engine.Compile();
      if (debugger) engine.RuntoCursor(u"Program", 1 << 30);
      engine.Run();
    } catch (const Exception& e) {
      out += "error: " + Utf16ToUtf8(e.Message()) + " line " + std::to_string(engine.ExceptionLine) + "|";
    }
    for (Integer i = 0; i < engine.Vars->Count(); ++i) {
      const TExVariable* v = engine.Vars->GetVar(i);
      out += Utf16ToUtf8(v->Name) + "=" + Utf16ToUtf8(ScriptValueText(v->FValue)) + "|";
    }
  }
  return out + d.Out;
}

TEST(ScriptCompiled, RunsAsItsTreeStepForStep) {
  const char* const programs[] = {
      // Fill, reverse and sum an array; a while loop and an if over elements.
      "var a: array of integer; i, n, t, s: integer;\n"
      "begin n := 6; SetLength(a, n); for i := 0 to n - 1 do a[i] := i * 3 - 1;\n"
      "for i := 0 to n div 2 - 1 do begin t := a[i]; a[i] := a[n - 1 - i]; a[n - 1 - i] := t end;\n"
      "s := 0; i := 0; while i * 2 < n + 4 do begin if a[i mod n] > a[0] - 9 then s := s + a[i mod n]; i := i + 1 end;\n"
      "result := s end",
      // An index past the end: the error, its line, and what was stored before it.
      "var a: array of integer; i: integer;\nbegin SetLength(a, 3);\nfor i := 0 to 5 do a[i] := i + 1 * 2 end",
      "var a: array of integer; i, s: integer;\nbegin SetLength(a, 2); s := 0;\nfor i := 0 to 5 do s := s + a[i - 1] end",
      // Values of other kinds take the tree's way: strings, reals, Empty, elements of a variant array.
      "var x, y; begin x := 'a'; y := x + 1 * 2; result := y end",
      "var x, y; begin x := 1.5; y := x * 2 + 1; result := y end",
      "var x, y; begin y := x * 2 + 1; result := y end",
      "var a, s, i; begin a := [1, 'b', 3]; s := ''; for i := 0 to 2 do s := s + a[i] * 1 - 0; result := s end",
      // A target of a declared real type converts; Integers wrap at 32 bits; unary minus.
      "var d: double; i: integer; begin i := 7; d := i * 2 + 1; result := d end",
      "var x, y: integer; begin x := 2147483647; y := x + 1 + 0; result := -y * 1 - 1 end",
      // A routine whose body is compiled, called recursively.
      "function f(n: integer): integer; var k: integer; begin k := n * 2 + 1; if n * 1 > 0 then result := k + f(n - 1)"
      " else result := k end;\nresult := f(5)",
      // Break and exit inside compiled loops, a typed array of reals.
      "var i, s: integer; begin s := 0; for i := 1 to 10 do begin s := s + i * i; if s + 0 > 20 then break end; "
      "result := s end",
      "var a: array of double; i: integer; begin SetLength(a, 3); for i := 0 to 2 do a[i] := i * 2 + 1; result := a end",
  };
  for (const char* text : programs) {
    const std::string whole = RunProgram(text, 0, true);
    EXPECT_EQ(RunProgram(text, 0, false), whole) << text;
    // Each step limit stops both at the same point, with the same values stored.
    for (Int64 limit = 1; limit <= 80; ++limit)
      ASSERT_EQ(RunProgram(text, limit, false), RunProgram(text, limit, true)) << text << " limit " << limit;
  }
}

// Routines of Integers run over slots of their own; the same text with "@" read as a local of another kind (used
// nowhere, "#" as one more in a var section) keeps them on their tree. Both must agree on results, steps, stored
// values, errors and their traces.
std::string WithLocals(const char* text, bool tree) {
  std::string out;
  for (const char* c = text; *c; ++c)
    if (*c == '@' || *c == '#')
      out += !tree ? "" : *c == '@' ? " var unused: double;" : "; unused: double";
    else
      out += *c;
  return out;
}

TEST(ScriptCompiled, IntegerRoutinesRunAsTheirTreeStepForStep) {
  const char* const programs[] = {
      "function fib(n: integer): integer;@\nbegin if n < 2 then result := n else result := fib(n - 1) + fib(n - 2)"
      " end;\nresult := fib(9)",
      // Three routines deep: wrapping at 32 bits, unary minus, a block, a local of the routine's own.
      "function c3(a, b: integer): integer; var k: integer#; begin k := a * b - -a;\n"
      "if k > 100 then begin k := k + 2147483647; k := k * 3 end; result := k end;\n"
      "function c2(a: integer): integer;@ begin result := c3(a, a + 1) + 1 end;\n"
      "function c1(a: integer): integer;@ begin result := c2(a) * 2 end;\nresult := c1(3) + c1(20)",
      // Called from routines that take var parameters and from expressions of other kinds.
      "procedure twice(var x: integer); begin x := x * 2 end;\n"
      "function g(n: integer): integer;@ begin result := n + 1 end;\n"
      "var k: integer; s: string; begin k := g(3); twice(k); s := 'v' + IntToStr(g(k)); result := s + g(1.6) end",
      // Runaway recursion ends at the depth limit, with the calling lines.
      "function f(n: integer): integer;@\nbegin result := f(n + 1) + 1 end;\nresult := f(0)",
  };
  for (const char* text : programs) {
    const std::string slots = WithLocals(text, false), tree = WithLocals(text, true);
    for (bool debugger : {false, true}) {
      EXPECT_EQ(RunProgram(slots.c_str(), 0, debugger), RunProgram(tree.c_str(), 0, debugger)) << slots;
      for (Int64 limit = 1; limit <= 60; ++limit)
        ASSERT_EQ(RunProgram(slots.c_str(), limit, debugger), RunProgram(tree.c_str(), limit, debugger))
            << slots << " limit " << limit << " debugger " << debugger;
    }
  }
  EXPECT_NE(RunProgram(WithLocals(programs[0], false).c_str(), 0, false).find("result=34|"), std::string::npos);
}

TEST(ScriptCompiled, CountingLoopsOfOneUpdateRunAsTheirTreeStepForStep) {
  const char* const programs[] = {
      "var i, s: integer; begin s := 0; for i := 1 to 50 do s := s + i; result := s end",
      // Wrapping, a constant or another variable as the operand, the loop variable changed by the body.
      "var i, s: integer; begin s := 7; for i := 1 to 40 do s := s * 3; result := s end",
      "var i, s, k: integer; begin s := 0; k := 4; for i := -3 to 30 do s := s - k; result := s end",
      "var i: integer; begin for i := 1 to 30 do i := i + 2; result := i end",
      // Nested loops; values of other kinds go the tree's way, also when they turn up part way.
      "var i, j, s: integer; begin s := 0; for i := 1 to 6 do for j := i to 8 do s := s + j; result := s end",
      "var i, s; begin s := ''; for i := 1 to 5 do s := s + 'ab'; result := s end",
      "var i, s; begin s := 2147483600; for i := 1 to 9 do s := s + 10; result := s end",
      "var i, s; begin s := 1; for i := 1 to 9 do begin s := s + 1; if i = 4 then s := 0.5 end; result := s end",
  };
  for (const char* text : programs) {
    EXPECT_EQ(RunProgram(text, 0, false), RunProgram(text, 0, true)) << text;
    for (Int64 limit = 1; limit <= 120; ++limit)
      ASSERT_EQ(RunProgram(text, limit, false), RunProgram(text, limit, true)) << text << " limit " << limit;
  }
  EXPECT_NE(RunProgram(programs[0], 0, false).find("s=1275|"), std::string::npos);
}

// Prints the pauses it gets (line and the routine's n) and goes on; a console message sets a breakpoint when asked.
class TBreakingDebugger : public TQuietDebugger {
 public:
  void OnConsoleLog(THtScriptParser* S, THtConsoleMessageType T, const String& s) override {
    TQuietDebugger::OnConsoleLog(S, T, s);
    if (LaterBreak >= 0) S->AddBreakPoint(u"Program", LaterBreak, 0, u"");
  }
  void ProcessMessages(THtScriptParser* S) override {
    if (!S->Paused()) return;
    Out += "pause " + std::to_string(S->CurrentLine()) + " n=" + Utf16ToUtf8(ScriptValueText(S->Evaluate(u"n"))) + ";";
    S->Continue();
  }
  Integer LaterBreak = -1;
};

TEST(ScriptCompiled, DebuggerThatOnlyListensLeavesTheCompiledFormsRunning) {
  // An Integer routine and a counting loop of one update, a console message between them.
  const char* const text =
      "function tri(n: integer): integer;@\nbegin\n  if n < 1 then result := 0\n  else result := n + tri(n - 1)\n"
      "end;\nvar i, s: integer; begin s := 0; for i := 1 to 100 do s := s + i; console.log(s); result := tri(4) end";
  struct TCase {
    const char* Name;
    Integer BreakBefore, BreakLater;  // the line of a breakpoint set before the run, or by the console message
    std::string Out;
    bool PassesInOneGo, Handovers;
  };
  const std::string stops = "pause 3 n=4;pause 3 n=3;pause 3 n=2;pause 3 n=1;";
  const TCase cases[] = {
      {"listening only", -1, -1, "5050;", true, false},
      {"breakpoint before the run", 3, -1, "5050;" + stops, false, true},
      {"breakpoint set while running", -1, 3, "5050;" + stops, true, true},
  };
  for (const TCase& c : cases) {
    for (bool tree : {false, true}) {
      TBreakingDebugger d;
      d.LaterBreak = c.BreakLater;
      THtScriptParser engine(Utf8ToUtf16(WithLocals(text, tree)));
      engine.FInstanceDebugger = &d;
      engine.Parse();
      engine.Compile();
      if (c.BreakBefore >= 0) ASSERT_TRUE(engine.AddBreakPoint(u"Program", c.BreakBefore, 0, u"")) << c.Name;
      engine.Run();
      EXPECT_EQ(d.Out, c.Out) << c.Name << " tree " << tree;
      EXPECT_EQ(engine.GetVar(u"result").VInteger(), 10) << c.Name;
      EXPECT_EQ(engine.PassesInOneGo > 0, c.PassesInOneGo) << c.Name << " tree " << tree;
      // A routine kept on its tree has no slots to hand over.
      EXPECT_EQ(engine.SlotHandovers > 0, c.Handovers && !tree) << c.Name << " tree " << tree;
    }
  }
}

TEST(ScriptCompiled, HooksOfTheHostSeeEveryReadAndWrite) {
  // Hooks set after compiling see each read and write the tree makes.
  const auto run = [](bool debugger) {
    TQuietDebugger d;
    THtScriptParser engine(
        u"var a: array of integer; i, s: integer; begin SetLength(a, 4); s := 0; for i := 0 to 3 do a[i] := i * 2 + 1;"
        u" for i := 0 to 3 do s := s + a[i]; while s * 2 > 20 do s := s - 1 end");
    if (debugger) engine.FInstanceDebugger = &d;
    engine.Parse();
    engine.Compile();
    if (debugger) engine.RuntoCursor(u"Program", 1 << 30);
    int writes = 0, reads = 0;
    engine.fOnSetVar = [&writes](TExVariable&) { ++writes; };
    engine.fOnGetVar = [&reads](TExVariable&) { ++reads; };
    engine.Run();
    return std::to_string(engine.GetVar(u"s").VInteger()) + " " + std::to_string(writes) + " " + std::to_string(reads);
  };
  EXPECT_EQ(run(false), run(true));
  EXPECT_EQ(run(false).substr(0, 3), "10 ");
}

}  // namespace
}  // namespace ht
