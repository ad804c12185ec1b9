/*
 * Tests the script language from parsing to limits by running whole programs. TProgram joins an
 * engine with a recording debugger and turns a run into a list of lines: console output in order,
 * then the result or the error. Error reduces that list to its last line, and Limited sets a limit
 * first and joins the lines into one string. Other tests talk to the engine as a host would,
 * calling routines, registering native ones or reading warnings after Parse and Compile. Messages
 * are compared in full where the position matters: run-time lines count from zero, while syntax
 * errors count from one.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_native.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {
namespace {

// Collects console messages and the engine's life-cycle calls.
class TRecordingDebugger : public THtScriptDebugger {
 public:
  // The life-cycle calls go into Calls, apart from the console text in Lines, so a test can check
  // the order of one without the other.
  void OnCreate(THtScriptParser*) override { Calls.push_back("create"); }
  void OnRun(THtScriptParser*) override { Calls.push_back("run"); }
  void OnStop(THtScriptParser*) override { Calls.push_back("stop"); }
  void OnRunFunction(THtScriptParser*, TScriptFunc*, const std::vector<Variant>&) override { Calls.push_back("function"); }
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType Type, const String& s) override {
    Lines.push_back(Utf16ToUtf8(EnumName(Type)) + " " + Utf16ToUtf8(s));
  }
  // Neither list is cleared by the class; an instance used for several runs collects them all.
  std::vector<std::string> Lines, Calls;
};

// Runs a program (parse, compile, run) and answers its console lines, then "result=..." for a global result, or
// "error: ..." when it fails.
struct TProgram {
  // The debugger is attached once the engine exists, so an engine made here does not record its
  // own "create"; tests of Calls start with "run".
  explicit TProgram(const char* text) : Engine(Utf8ToUtf16(text)) { Engine.FInstanceDebugger = &Debugger; }
  // Lines written before a failure are kept and the error is added after them, so a test sees how
  // far the program came. Calling it again would add to the same lines.
  std::vector<std::string> Run() {
    try {
      // The three stages are called one by one, but share one handler, so syntax, compile and
      // run-time errors come out in the same form.
      Engine.Parse();
      Engine.Compile();
      Engine.Run();
      // A program that never names result has no such variable and adds no line, which differs
      // from "result=" for an empty value.
      if (TExVariable* r = Engine.Vars->GetVariable(u"result")) Debugger.Lines.push_back("result=" + Text(r->FValue));
    } catch (const Exception& e) {
      // The whole message is kept, with its line and the list of calls behind it, including the
      // "\r\n" endings.
      Debugger.Lines.push_back("error: " + Utf16ToUtf8(e.Message()));
    }
    return Debugger.Lines;
  }
  static std::string Text(const Variant& v) { return Utf16ToUtf8(ScriptValueText(v)); }
  // The debugger outlives the engine, which tells it of its end.
  TRecordingDebugger Debugger;
  THtScriptParser Engine;
};

using Lines = std::vector<std::string>;

// Despite the name, it answers the last line of any run: "result=3" for a program that succeeds,
// the error for one that fails. "(nothing)" stands for a run without output.
std::string Error(const char* text) {
  // The temporary engine is gone after this statement; the lines are a copy and stay valid.
  const Lines out = TProgram(text).Run();
  return out.empty() ? "(nothing)" : out.back();
}

// Pins what loops leave behind. An upward loop ends one past its limit: 1 to 3 leaves i at 4. A
// downward loop leaves i at the last value, 1. An upward pass adds one to whatever the body left
// in i, so adding one in the body gives 1, 3, 5 up to 19 over the ten fixed passes. A downward
// loop is not shifted by its body: 10 + 9 + ... + 1 = 55 although i is lowered by 5.
TEST(ScriptProgram, StatementsRun) {
  const struct {
    // Further rules in the rows: index counts from 1 over a string but from 0 over an array. A
    // break inside a case ends the surrounding loop, so n stops at 2. A parallel loop from 3 to 1
    // still passes 1, 2, 3, where the plain one makes no pass.
    const char* text;
    // All lines in order, so a case row also shows that nothing else was printed. In a case the
    // first matching branch wins: 'b' appears twice and gives 2. An inline case without a match
    // yields an empty value.
    Lines out;
  } cases[] = {
      {"result := 1 + 2", {"result=3"}},
      {"var i, n: integer; begin n := 0; for i := 5 to 1 do n := n + 1; result := n end", {"result=0"}},
      {"var i: integer; begin for i := 1 to 3 do ; result := i end", {"result=4"}},
      {"var i: integer; begin for i := 3 downto 1 do ; result := i end", {"result=1"}},
      {"var i: integer; begin for i := 1 to 3 do if i = 2 then break; result := i end", {"result=2"}},
      {"var i: integer; begin for i := 3 downto 1 do if i = 2 then break; result := i end", {"result=2"}},
      // The number of passes is fixed when the loop starts; the body's changes shift the values.
      {"var i, n, c: integer; begin n := 3; c := 0; for i := 1 to n do begin n := 0; c := c + 1 end; result := c end",
       {"result=3"}},
      {"var i: integer; begin for i := 1 to 10 do begin console.log(i); i := i + 1 end end",
       {"cmtLog 1", "cmtLog 3", "cmtLog 5", "cmtLog 7", "cmtLog 9", "cmtLog 11", "cmtLog 13", "cmtLog 15", "cmtLog 17",
        "cmtLog 19"}},
      {"var i, c: integer; begin c := 0; for i := 10 downto 1 do begin c := c + i; i := i - 5 end; result := c end",
       {"result=55"}},
      // A loop variable the body sets to another kind is converted for the next pass.
      {"var i: integer; begin for i := 1 to 3 do begin console.log(i); i := '5' end end",
       {"cmtLog 1", "cmtLog 6", "cmtLog 6"}},
      {"var i: integer; begin for i := 1 to 3 do i := 'x' end",
       {"error: Could not convert variant of type (String) into type (Integer)"}},
      {"var i, n: integer; begin n := 0; for i := 1 to 5 do case i of 3: break; else n := n + 1 end; result := n end",
       {"result=2"}},
      {"var s: string; c: char; begin s := ''; for c in 'abc' index i do s := s + c + string(i); result := s end",
       {"result=a1b2c3"}},
      {"var s, c: string; begin s := ''; for c in 'abc' index i do begin s := s + c; console.log(i) end; result := s end",
       {"cmtLog 1", "cmtLog 2", "cmtLog 3", "result=abc"}},
      {"var x: integer; begin for x in [7, 8] index i do console.log(i) end", {"cmtLog 0", "cmtLog 1"}},
      {"var x: integer; begin for x in 7 do ; end", {"error: No enumerator found for simple type 3 at line 0 \r\n"}},
      {"parallel for i := 3 to 1 do console.log(i)", {"cmtLog 1", "cmtLog 2", "cmtLog 3"}},
      {"var n: integer; begin n := 0; while n < 3 do n := n + 1; result := n end", {"result=3"}},
      {"var n: integer; begin n := 0; while false do n := 9; result := n end", {"result=0"}},
      {"var n: integer; begin n := 0; repeat n := n + 1 until true; result := n end", {"result=1"}},
      {"case 'b' of 'a': result := 1; 'b', 'c': result := 2; 'b': result := 3 end", {"result=2"}},
      {"case 9 of 1: result := 1 else result := 0 end", {"result=0"}},
      {"result := if 2 > 1 then 'yes' else 'no'", {"result=yes"}},
      {"result := case 2 of 1: 'one' 2: 'two' else 'many' end", {"result=two"}},
      {"result := case 5 of 1: 'one' end", {"result="}},
      {"result := 7 div 2", {"result=3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TProgram(c.text).Run(), c.out) << c.text;
}

// A finally part runs when exit leaves its try, but an except part does not, and in both rows the
// statement after the try is skipped. A bare raise inside a handler passes the current error on;
// with no error to pass on it ends the program without a message.
TEST(ScriptProgram, ExceptionsAndFlow) {
  const struct {
    // In the continue row the handler runs on all three passes, and the log that follows the try
    // statement is still expected on each. In the row with two failing divisions the outer handler
    // sees the error raised in the finally part.
    const char* text;
    Lines out;
  } cases[] = {
      {"try x := 1 div 0 except console.log(ExceptionMessage()) end", {"cmtLog Division by zero"}},
      {"try x := 1 div 0 except on E: Exception do console.log('caught') end", {"cmtLog caught"}},
      {"try try x := 1 div 0 finally console.log('f') end except console.log('e') end", {"cmtLog f", "cmtLog e"}},
      {"try try x := 1 div 0 finally y := 1 div 0 end except console.log(ExceptionMessage()) end",
       {"cmtLog Division by zero"}},
      {"try try x := 1 div 0 except raise end except console.log('again') end", {"cmtLog again"}},
      {"raise; console.log('not reached')", {}},
      {"raise 5", {"error: Object instance expected at line 0 \r\n"}},
      {"var i: integer; begin for i := 1 to 3 do begin try x := 1 div 0 except continue end; console.log(i) end end",
       {"cmtLog 1", "cmtLog 2", "cmtLog 3"}},
      {"procedure p; begin try exit finally console.log('finally') end; console.log('after') end; p()",
       {"cmtLog finally"}},
      {"procedure p; begin try exit except console.log('handler') end; console.log('after') end; p()", {}},
      {"function f: integer; begin exit(5); result := 6 end; result := f()", {"result=5"}},
      {"break", {"error: BREAK/CONTINUE should be used inside loop only"}},
      {"x := 1 div 0", {"error: Division by zero"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TProgram(c.text).Run(), c.out) << c.text;
}

TEST(ScriptProgram, AnExceptionObjectCopiedOutOfItsHandlerStaysAnObject) {
  // The handler's variable holds nil afterwards, but a copy the script made still points at a live object.
  TProgram p(
      "var x: variant; n: integer;\n"
      "begin n := 0; try n := 1 div n except on E: Exception do x := E end;\n"
      "try n := n div 0 except end; console.log(x = nil); console.log(x); raise x end");
  // The second division by zero, caught after x was set, raises a new error; x has to go on
  // pointing at the first error's object.
  const Lines out = p.Run();
  // Guards the three element reads below.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "cmtLog False");
  EXPECT_EQ(out[1], "cmtLog (THtScriptErrorObject)");
  EXPECT_EQ(out[2].rfind("error: Division by zero at line 2", 0), 0u);
}

TEST(ScriptProgram, AnAnonymousRoutineMadeByEvalOutlivesTheEvaluation) {
  // The loop evaluates three more texts between making the routine and calling it, so the routine
  // must not depend on what the latest evaluation left behind. The call gives 21 * 2 = 42.
  TProgram p(
      "var f: variant; i: integer;\n"
      "begin f := Eval('function(a: integer): integer begin result := a * 2 end');\n"
      "for i := 1 to 3 do Eval('i + 1'); console.log(f(21)) end");
  EXPECT_EQ(p.Run(), (Lines{"cmtLog 42"}));
  // Evaluations that make no routine keep nothing.
  EXPECT_EQ(p.Engine.ScriptObjects.size(), 1u);
}

TEST(ScriptProgram, AnErrorThreeRoutinesDeepListsTheCallingLinesOldestFirst) {
  EXPECT_EQ(Error("procedure c3; begin nosuch(); end;\n"
                  "procedure c2; begin c3(); end;\n"
                  "procedure c1; begin c2(); end;\n"
                  "c1();"),
            "error: Function nosuch not found at line 0 \r\nProgram.c1 [3]\r\nProgram.c2 [2]\r\nProgram.c3 [1]\r\n");
}

TEST(ScriptProgram, SyntaxErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"begin x := 1 end.", "error: Unexpected token  at line 1"},
      {"type t = integer;", "error: Unexpected token type at line 1"},
      {"uses a;", "error: Unexpected token uses at line 1"},
      {"procedure mine; begin end; procedure Mine; begin end;", "error: Duplicate function declaration: Mine  at line 1"},
      // The library's routines are taken.
      {"procedure copy; begin end;", "error: Duplicate function declaration: copy  at line 1"},
      {"if x then y := 1; else y := 2", "error: Unexpected token else at line 1"},
      {"case 1 of begin end", "error: Unexpected token begin at line 1"},
      {"x := (1", "error: ) expected at line 1"},
      {"var x: integer; x := 1;", "error: Variable x already declared at line 1"},
      {"for 5 := 1 to 2 do ;", "error: Variable expected at line 1"},
      {"while x do", "error: Variable x is not initialized at line 0 \r\n"},
      {"f(a,", "error: ) expected at line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.message) << c.text;
  std::string params = "procedure p(";
  // Builds "a0: integer; a1: integer" and so on; the separator is left out before the first name.
  // With 31 parameters the declaration is refused.
  for (int i = 0; i < 31; ++i) params += (i ? "; a" : "a") + std::to_string(i) + ": integer";
  params += "); begin end;";
  EXPECT_EQ(Error(params.c_str()), "error: Too many parameters at line 1");
  // Blocks, inline ifs and anonymous routines nest at most 256 deep.
  std::string deep;
  // 300 openings without an end: the depth check has to fire before the parser reaches the missing
  // ends.
  for (int i = 0; i < 300; ++i) deep += "begin ";
  EXPECT_EQ(Error(deep.c_str()), "error: Nesting too deep at line 1");
  std::string inlineIf = "x := ";
  // Inline ifs nest through expressions, not blocks, and have to be counted as well.
  for (int i = 0; i < 300; ++i) inlineIf += "if true then ";
  EXPECT_EQ(Error(inlineIf.c_str()), "error: Nesting too deep at line 1");
}

// Tolerant mode collects errors as warnings on the main unit and goes on, so Parse and Compile
// both return for a text full of mistakes.
TEST(ScriptProgram, TolerantParsingReportsEveryErrorAndEnds) {
  THtScriptParser engine(u"x := ;\ny := (1;\nbreak;\nbegin end.");
  engine.TolerantMode = true;
  engine.Parse();
  engine.Compile();
  // Warnings() may be null, so this has to hold before the loop reads through it.
  ASSERT_NE(engine.MainUnit->Warnings(), nullptr);
  std::vector<std::string> kinds;
  for (Integer i = 0; i < engine.MainUnit->Warnings()->Count(); ++i)
    kinds.push_back(Utf16ToUtf8(engine.MainUnit->Warnings()->Items(i).Message));
  EXPECT_EQ(kinds, (std::vector<std::string>{") expected at line 2", "Unexpected token  at line 4",
                                             "BREAK/CONTINUE should be used inside loop only"}));
}

// One program with every kind of declaration, run first and then inspected from the host. A
// variable of an unknown class is accepted, and unset strings are empty, so a + b + 'x' prints x.
TEST(ScriptProgram, Declarations) {
  TProgram p(
      "const Big = 3000000000; Neg = -1; Two = 2.0;\n"
      "var a, b: string; n: integer = 3; o: TNoSuchClass;\n"
      "// adds two numbers\n"
      "function add(a, b: integer = 5): integer; begin result := a + b end;\n"
      "function lib(x: integer): integer; external 'libc.so.6' name 'abs';\n"
      "begin console.log(n); console.log(a + b + 'x') end\n"
      "end.");
  EXPECT_EQ(p.Run(), (Lines{"cmtLog 3", "cmtLog x"}));
  // 3000000000 is above 2147483647, the largest signed 32-bit integer, so the constant becomes
  // unsigned. The constant 2.0 is whole and is held as an integer.
  EXPECT_EQ(p.Engine.Consts().Find(u"big")->VType(), varLongWord);
  EXPECT_EQ(p.Engine.Consts().Find(u"neg")->VType(), varInteger);
  EXPECT_EQ(p.Engine.Consts().Find(u"two")->VType(), varInteger);
  TScriptFunc* add = p.Engine.FindFunction(u"add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->ParamCount, 2);
  // Zero although a has no default: a missing argument without a default takes its type's zero.
  EXPECT_EQ(add->MinParamCount, 0);
  // In "a, b: integer = 5" the default belongs to the last name of the group, not to a.
  EXPECT_TRUE(add->Params[0].DefaultValue.IsEmpty());
  EXPECT_EQ(add->Params[1].DefaultValue.VInteger(), 5);
  // The comment directly above the routine is kept with its slashes as the description.
  EXPECT_EQ(Utf16ToUtf8(add->Description), "// adds two numbers");
  EXPECT_EQ(Utf16ToUtf8(add->Declaration), "function add(a, b: integer = 5): integer;");
  // Called from the host with fewer arguments than declared: defaults, then the type's zero.
  EXPECT_EQ(p.Engine.RunFunction(u"add", {Variant(1)}).VInteger(), 6);
  // With no arguments a is 0 and b is 5. In the next call the third argument is ignored, so 1 + 2
  // gives 3.
  EXPECT_EQ(p.Engine.RunFunction(u"add", {}).VInteger(), 5);
  EXPECT_EQ(p.Engine.RunFunction(u"add", {Variant(1), Variant(2), Variant(3)}).VInteger(), 3);
  TScriptFunc* lib = p.Engine.FindFunction(u"lib");
  ASSERT_NE(lib, nullptr);
  // The routine is found under its declared name, lib, but Name() answers the external one.
  EXPECT_EQ(Utf16ToUtf8(lib->Name()), "abs");
  try {
    // The library is looked for at the call. Parsing the declaration and running the rest of the
    // program did not need it.
    p.Engine.RunFunction(lib, {Variant(-1)});
    FAIL();
  } catch (const EHtScriptException& e) {
    // The first 30 characters end with the quoted library name; what follows is left open.
    EXPECT_EQ(e.Message().substr(0, 30), u"Can't load library 'libc.so.6'");
  }
  ASSERT_NE(p.Engine.MainUnit->Warnings(), nullptr);
  // The second end closes nothing; the text there is skipped with a warning and the program still
  // runs.
  EXPECT_EQ(p.Engine.MainUnit->Warnings()->Items(0).Message, u"Text after final end - ignored");
}

// A text of comments alone is treated like an empty one: Parse builds no tree and calls no
// debugger method, yet Run still reports a start and a stop.
TEST(ScriptProgram, EmptyTextsParseToNothing) {
  for (const char* text : {"", "  // only a comment\n { and another }"}) {
    TProgram p(text);
    p.Engine.Parse();
    EXPECT_FALSE(p.Engine.Tree);
    EXPECT_TRUE(p.Debugger.Calls.empty());
    p.Engine.Run();
    EXPECT_EQ(p.Debugger.Calls, (Lines{"run", "stop"}));
  }
}

TEST(ScriptProgram, UsedModules) {
  // Declared before the engine, because the callback holds a reference to it.
  int requests = 0;
  TRecordingDebugger d;
  THtScriptParser engine(u"program main; uses a, b; begin console.log(fa() + fb()) end");
  engine.FInstanceDebugger = &d;
  // Answers a module's text by name, or false for an unknown module, which the engine reports as
  // not found. The two modules use each other, and a ends in words that would be errors if the
  // part after initialization were parsed.
  engine.fOnGetUnit = [&requests](THtScriptParser*, const String& name, String& text) {
    ++requests;
    if (name == u"a") text = u"unit a; uses b; function fa: integer; begin result := 1 end; initialization this is not parsed";
    else if (name == u"b") text = u"unit b; uses a; function fb: integer; begin result := 2 end;";
    else return false;
    return true;
  };
  // Run alone parses and compiles first, so the modules are requested in here.
  engine.Run();
  EXPECT_EQ(d.Lines, (Lines{"cmtLog 3"}));
  EXPECT_EQ(requests, 2);  // a cycle of uses ends, and each module is read once
  EXPECT_EQ(engine.MainUnit->ScriptUnitName(), u"main");
  // The main module has taken the program's name, which its messages now carry.
  EXPECT_EQ(Error("program p; uses missing; begin end"), "error: Unit missing not found at line 1 unit p");
  THtScriptParser broken(u"program p; uses m; begin end");
  broken.fOnGetUnit = [](THtScriptParser*, const String&, String& text) {
    text = u"unit m; function f: integer; begin result := ( end;";
    return true;
  };
  try {
    broken.Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    // The error names the module whose text is wrong, not the program that uses it.
    EXPECT_EQ(e.Message(), u") expected at line 1 unit m");
  }
}

// fact needs its own k after the inner call returns: 10! is 3628800, while a k overwritten by the
// innermost call would be 1. In boom the 99 is not written back, because the routine ends by an
// exception, so v stays 42.
TEST(ScriptProgram, RoutinesKeepLocalsAcrossRecursionAndVarParameters) {
  TProgram p(
      "function fact(n: integer): integer; var k: integer; begin k := n; if n <= 1 then result := 1 "
      "else result := fact(n - 1) * k end;\n"
      "procedure twice(var x: integer); begin x := x * 2 end;\n"
      "procedure boom(var x: integer); begin x := 99; x := 1 div 0 end;\n"
      "var v: integer; begin result := fact(10); v := 21; twice(v); console.log(v);\n"
      "try boom(v) except end; console.log(v) end");
  EXPECT_EQ(p.Run(), (Lines{"cmtLog 42", "cmtLog 42", "result=3628800"}));
  // The arguments have to be a vector the caller keeps, since the new value of a var parameter is
  // stored back into it: 5 becomes 10.
  std::vector<Variant> args = {Variant(5)};
  p.Engine.RunVarFunction(u"twice", args);
  EXPECT_EQ(args[0].VInteger(), 10);
}

TEST(ScriptProgram, ARecursiveCallWritesItsVarParameterBackIntoTheCallersLocal) {
  // The inner activation shares the routine's local variables: its result must survive their restoring.
  TProgram p(
      "procedure bump(var x: integer; depth: integer); var y: integer;\n"
      "begin if depth = 0 then x := x + 1 else begin y := 10; bump(y, depth - 1); x := y end end;\n"
      "procedure self(var x: integer; depth: integer);\n"
      "begin if depth = 0 then x := x * 3 else self(x, depth - 1) end;\n"
      "var g, h: integer; begin g := 0; bump(g, 2); h := 2; self(h, 3); console.log(h); result := g end");
  // bump at depth 0 turns the y of its caller from 10 into 11, and each level above copies that
  // into its own var parameter until g holds 11. self multiplies once, at depth 0, so 2 becomes 6
  // and passes up unchanged through three levels.
  EXPECT_EQ(p.Run(), (Lines{"cmtLog 6", "result=11"}));
}

TEST(ScriptProgram, ALocalComesBackAfterANestedActivationEndsByAnException) {
  // f(0) fails inside f(1), which catches it and answers its own k; f(2) then adds its own k.
  TProgram p(
      "function f(n: integer): integer; var k: integer;\n"
      "begin k := n * 10; if n = 0 then result := 1 div 0\n"
      "else if n = 1 then begin try result := f(n - 1) except result := k end end\n"
      "else result := f(n - 1) + k end;\n"
      "result := f(2)");
  // f(2) sets k to 20 and f(1) sets it to 10. f(0) sets it to 0 and fails, so f(1) must get its 10
  // back before the handler answers it; 10 + 20 = 30.
  EXPECT_EQ(p.Run(), (Lines{"result=30"}));
}

TEST(ScriptProgram, AnElementOfAnElementIsWrittenInPlace) {
  // Writing through two or more indexes has to reach the innermost array without touching a copy
  // that shares it: c keeps [2, 3] while a gets [2, 9]. An empty element counts as zero for +=, so
  // it becomes 5. Characters of a string count from one, so [2] replaces the b of 'abc'.
  const struct {
    const char* Program;
    const char* Expected;
  } cases[] = {
      {"var a, b: array of variant; begin SetLength(a, 2); SetLength(b, 3); a[0] := b; a[0][1] := 7; "
       "a[0][2] += 5; result := a end",
       "result=[[, 7, 5], ]"},
      // Three levels, an index computed, and the copy the variable shares its arrays with left as it was.
      {"var a, c: variant; i: integer; begin a := [[1, [2, 3]], 4]; c := a; i := 0; a[i][i + 1][1] := 9; "
       "result := [a, c] end",
       "result=[[[1, [2, 9]], 4], [[1, [2, 3]], 4]]"},
      // A character of a string inside an array.
      {"var a: variant; begin a := ['abc']; a[0][2] := 'X'; result := a end", "result=[aXc]"},
      // A local of a routine, and an index that is a call of a routine.
      {"function one: integer; begin result := 1 end;\n"
       "function f: variant; var m: variant; begin m := [[0, 0], [0, 0]]; m[one()][one()] := 3; result := m end;\n"
       "begin result := f() end",
       "result=[[0, 0], [0, 3]]"},
      // Out of range on the inner array still fails.
      {"var a: variant; begin a := [[1]]; a[0][5] := 2 end", "error: Array index out of range at line 0 \r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.Program), c.Expected) << c.Program;
}

// An element of an array variable is read and stored without the stack machine; a variable that holds something
// else (a string, nothing) goes its general way.
TEST(ScriptProgram, ElementsOfAVariableReadAndStored) {
  // The element type is applied on storing: '5' in an integer array becomes 5, and adding 1 gives
  // 6. Indexes may read the same array: with [1, 0], a[a[1]] is 1 and a[a[0]] is 0, so the sum is
  // 1 * 10 + 0.
  const struct {
    // Range errors are expected at both ends: index 2 of two elements, and -1. In the row with
    // a[f()] the call replaces the array by 'xyz' before the store, so what a holds has to be
    // looked at after the index is computed.
    const char* Program;
    const char* Expected;
  } cases[] = {
      {"var a: array of integer; i: integer; begin SetLength(a, 3); for i := 0 to 2 do a[i] := i * 10; "
       "a[0] := a[2] + a[1]; result := a end",
       "result=[30, 10, 20]"},
      {"var a: array of integer; begin SetLength(a, 2); a[1] := '5'; result := a[1] + 1 end", "result=6"},
      {"var a: variant; begin a := [1, 0]; result := a[a[1]] * 10 + a[a[0]] end", "result=10"},
      // The copy that shares the array keeps its values.
      {"var a, b: variant; begin a := [1, 2]; b := a; a[0] := 9; result := [a, b] end", "result=[[9, 2], [1, 2]]"},
      {"var a: array of integer; begin SetLength(a, 2); result := a[2] + 1 end",
       "error: Array index out of range at line 0 \r\n"},
      {"var a: array of integer; i: integer; begin SetLength(a, 2); i := -1; a[i] := 1 end",
       "error: Array index out of range at line 0 \r\n"},
      {"var a: array of integer; n: integer; begin SetLength(a, 4); n := 4; a[n - 1] := 7; a[n - 4] := a[n - 1] * 2; "
       "result := a end",
       "result=[14, 0, 0, 7]"},
      // The index's routine makes the variable a string: its character is stored.
      {"var a: variant; function f: integer; begin a := 'xyz'; result := 2 end; begin a := [1, 2, 3]; a[f()] := 'Q'; "
       "result := a end",
       "result=xQz"},
      {"var s: string; begin s := 'abc'; result := s[3] + s[1] end", "result=ca"},
      {"var s: string; begin s := 'abc'; s[2] := 'X'; s[1 + 2] := 'Y'; result := s end", "result=aXY"},
      {"var s: string; begin s := 'abc'; result := s[4] + 'x' end", "error: String index out of range at line 0 \r\n"},
      {"var sl; begin sl := TStringList.Create; sl.Add('a'); sl.Add('b'); result := sl[1] + sl[0] end", "result=ba"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.Program), c.Expected) << c.Program;
}

TEST(ScriptProgram, TheEngineForTheHost) {
  TProgram p("var g: integer; begin g := 4 end");
  // The lines are not needed here; the run gives g its value for the evaluations below.
  p.Run();
  EXPECT_EQ(p.Engine.Evaluate(u"g").VInteger(), 4);
  EXPECT_EQ(p.Engine.Evaluate(u"g * 10 + 2").VInteger(), 42);
  // Evaluating from the host leaves the engine outside any debugger mode.
  EXPECT_EQ(p.Engine.fDebuggerMode, sdmNone);
  try {
    p.Engine.RunFunction(u"makearray", {});
    FAIL();
  } catch (const EHtScriptException& e) {
    // The 29 characters end just before the position, which is not compared.
    EXPECT_EQ(e.Message().substr(0, 29), u"Function makearray not found ");
  }
  // The counterpart for optional routines: a missing name gives Null instead of an exception.
  EXPECT_TRUE(p.Engine.RunFunctionIfExists(u"nothing", {}).IsNull());
  std::vector<Variant> many(31, Variant(1));
  EXPECT_THROW(p.Engine.RunFunction(u"g", many), EHtScriptException);
  // The caller owns the returned routine, hence the unique_ptr. It is declared after p and so is
  // destroyed before the engine.
  std::unique_ptr<TScriptFunc> f(p.Engine.CreateAnonymousFunction(u"result := 6 * 7", false, u"integer"));
  EXPECT_EQ(p.Engine.RunFunction(f.get(), {}).VInteger(), 42);
  // A new engine sees the process-wide engine's variables, the console among them.
  THtScriptParser other(u"");
  EXPECT_EQ(other.GetVar(u"console").VType(), varObject);
  EXPECT_EQ(Error("x := 1 div 0"), "error: Division by zero");
  EXPECT_EQ(Error("x := nosuch()"), "error: Function nosuch not found at line 0 \r\n");
  // A routine whose body never came (the text ended in its header) is not run.
  THtScriptParser header(u"function f(a: integer): integer");
  // Without tolerant mode the unfinished header would make Parse throw; with it, Parse returns and
  // the missing body has to be noticed at the call.
  header.TolerantMode = true;
  header.Parse();
  try {
    header.RunFunction(u"f", {Variant(1)});
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message().substr(0, 21), u"Function f not found ");
  }
}

// Inc also answers the new value: Inc(x) + x with x at 5 is 6 + 6 = 12. Delete and Insert count
// from one, so deleting three characters from position 2 of 'abcdef' leaves 'aef'. Decode without
// a match or a default gives Null, and adding that to 'x' stays Null.
TEST(ScriptProgram, BuiltIns) {
  const struct {
    const char* text;
    // Length of something that is neither string nor array is -1. Errors raised inside a built-in
    // list it like a script routine, so the message ends with its name and the calling line, "Inc
    // [0]".
    const char* result;
  } cases[] = {
      {"var x: integer; begin x := 5; Inc(x, 2); result := x end", "result=7"},
      {"var x: integer; begin x := 5; result := Inc(x) + x end", "result=12"},
      {"var x: integer; begin x := 5; Dec(x, 2); result := x end", "result=3"},
      {"var s: string; begin s := 'abcdef'; Delete(s, 2, 3); result := s end", "result=aef"},
      {"var s: string; begin s := 'aef'; Insert('XY', s, 2); result := s end", "result=aXYef"},
      {"result := Decode(2, 1, 'one', 2, 'two', 'other')", "result=two"},
      {"result := Decode(3, 1, 'one', 2, 'two', 'other')", "result=other"},
      {"result := 'x' + Decode(3, 1, 'one')", "result=Null"},
      {"result := StrIn('b', 'a', 'b')", "result=True"},
      {"result := StrIn('c', 'a', 'b')", "result=False"},
      {"result := High(byte)", "result=255"},
      {"result := High(integer)", "result=2147483647"},
      {"result := High('abc')", "result=3"},
      {"result := Length([1, 2, 3])", "result=3"},
      {"result := Length(5)", "result=-1"},
      {"result := Max(2, 7.5)", "result=7.5"},
      {"result := Min(4, 9)", "result=4"},
      {"result := Iif(1 > 2, 'y', 'n')", "result=n"},
      {"result := InRange(5, 1, 9)", "result=True"},
      {"result := Assigned(nil)", "result=False"},
      {"result := Eval('6 * 7')", "result=42"},
      {"var a: array of integer; begin SetLength(a, 3); a[1] := 5; result := a end", "result=[0, 5, 0]"},
      {"var s: string; begin s := 'ab'; SetLength(s, 1); result := s end", "result=a"},
      {"var n: integer; begin n := 1; SetLength(n, 3) end",
       "error: SetLength works for string or array variables only at line 0 \r\nSetLength [0]\r\n"},
      {"Inc(5)", "error: Variable required for Inc procedure at line 0 \r\nInc [0]\r\n"},
      {"x := Iif(true)", "error: Parameter count mismatch for function Iif at line 0 \r\nIif [0]\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.result) << c.text;
}

TEST(ScriptProgram, TheConsoleReachesTheDebugger) {
  // Starting a timer, ending an unknown one and an assert that holds print nothing, so four
  // messages, the failed assert's message and its error make six lines.
  TProgram p(
      "console.log('a'); console.info(1); console.warn(2.5); console.error([1]); console.time('t');\n"
      "console.timeEnd('never'); console.assert(true, 'fine'); console.assert(false, 'boom')");
  const Lines out = p.Run();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], "cmtLog a");
  EXPECT_EQ(out[1], "cmtInfo 1");
  EXPECT_EQ(out[2], "cmtWarn 2.5");
  EXPECT_EQ(out[3], "cmtError [1]");
  EXPECT_EQ(out[4], "cmtError boom");
  // Thirty characters take in the blank after "boom"; the position that follows is not compared.
  EXPECT_EQ(out[5].substr(0, 30), "error: Assertion failed: boom ");
  // Without a debugger, messages are dropped.
  THtScriptParser quiet(u"console.log('x')");
  EXPECT_NO_THROW(quiet.Run());
}

// Under the default rounding mode nearbyint takes halves to the even neighbour, so 2.5 gives 2.
// The rounded value has to fit an Integer.
Integer NativeRound(Double x) { return static_cast<Integer>(std::nearbyint(x)); }
// Compares by UTF-16 code units, with no regard to language or case.
Integer NativeCompare(const String& a, const String& b) { return a < b ? -1 : a > b ? 1 : 0; }
// The references stand for var parameters: what is left in them goes back to the script's
// variables.
void NativeSwap(Integer& a, Integer& b) { std::swap(a, b); }
// A count of zero or less gives an empty string.
String NativeRepeat(const String& s, Integer n) {
  String r;
  for (Integer i = 0; i < n; ++i) r += s;
  return r;
}

TEST(ScriptProgram, NativeRoutines) {
  // Arguments are converted to the declared types before the native call: '3.5' becomes a double
  // and rounds to 4, and Null becomes an empty string, so NCompare(n, '') is 0. After NSwap a and
  // b read 2 and 1.
  TProgram p("var a, b: integer; n: variant; begin a := 1; b := 2; NSwap(a, b); n := Null; result := [NRound(2.5), NRound('3.5'), "
             "NCompare('a', 'b'), NCompare(n, ''), a, b, NRepeat('ab', 3)] end");
  // Registered before Run, so the routines are known when the program is parsed.
  p.Engine.RegisterFunc(u"NRound(X: double): integer", NativeCode(&NativeRound));
  p.Engine.RegisterFunc(u"NCompare(a, b: string): integer", NativeCode(&NativeCompare));
  p.Engine.RegisterFunc(u"NSwap(var a: integer; var b: integer)", NativeCode(&NativeSwap));
  p.Engine.RegisterFunc(u"NRepeat(s: string; n: integer): string", NativeCode(&NativeRepeat));
  // The caller is chosen from the native signature: common shapes have one of their own, and
  // NRepeat, with a string and an integer, falls back to the general one.
  EXPECT_EQ(p.Engine.FindFunction(u"NRound")->Caller, ncDoubleToInteger);
  EXPECT_EQ(p.Engine.FindFunction(u"NCompare")->Caller, ncStringsToInteger);
  EXPECT_EQ(p.Engine.FindFunction(u"NRepeat")->Caller, ncGeneral);
  EXPECT_EQ(p.Run(), (Lines{"result=[2, 4, -1, 0, 2, 1, ababab]"}));
  try {
    p.Engine.RunFunction(u"NRound", {Variant(1), Variant(2)});
    FAIL();
  } catch (const EHtScriptException& e) {
    // The message gives the name in lower case and goes on with the declaration, of which the
    // first five letters are compared.
    EXPECT_EQ(e.Message().substr(0, 51), u"Parameter count mismatch for function nround\r\nfunct");
  }
  // A name can be registered once per engine; a second attempt throws even when declaration and
  // code are the same.
  EXPECT_THROW(p.Engine.RegisterFunc(u"NRound(X: double): integer", NativeCode(&NativeRound)), EHtScriptException);
  // Odd is already a library routine, and the declared two integers do not fit NativeRound's one
  // double either; the check does not tell which of them is noticed first.
  EXPECT_THROW(p.Engine.RegisterFunc(u"Odd(a, b: integer): integer", NativeCode(&NativeRound)), EHtScriptException);
}

// ---- Limits -----------------------------------------------------------------------------------------------------

std::string Limited(const char* text, void (*Set)(THtScriptParser&)) {
  TProgram p(text);
  Set(p.Engine);
  const Lines out = p.Run();
  std::string all;
  for (const std::string& l : out) all += l + "|";
  return all;
}

// The same endless recursion is tried with a small depth limit and with none; both have to end in
// the same script error and not in a crash.
TEST(ScriptLimits, RunawayRecursionEnds) {
  const std::string out =
      Limited("function f(n: integer): integer; begin result := f(n + 1) end; f(0)", [](THtScriptParser& e) {
        e.MaxRecursionDepth = 200;
      });
  // The first 35 characters reach up to the line number. What may follow, such as the list of
  // calls, depends on the depth and is not compared.
  EXPECT_EQ(out.substr(0, 35), "error: Recursion too deep at line 0");
  // Without a depth limit the native stack still bounds it.
  const std::string deep =
      Limited("function f(n: integer): integer; begin result := f(n + 1) end; f(0)", [](THtScriptParser& e) {
        e.MaxRecursionDepth = 0;
      });
  EXPECT_EQ(deep.substr(0, 35), "error: Recursion too deep at line 0");
}

// The bodies are empty, so the loops themselves have to count steps and look at the clock. A limit
// checked in body statements alone would never be reached.
TEST(ScriptLimits, EmptyEndlessLoopsEnd) {
  EXPECT_EQ(Limited("while true do ;", [](THtScriptParser& e) { e.MaxSteps = 10000; }),
            "error: Script step limit exceeded at line 0 \r\n|");
  EXPECT_EQ(Limited("repeat until false", [](THtScriptParser& e) { e.TimeLimit = 50; }),
            "error: Script time limit exceeded at line 0 \r\n|");
  EXPECT_EQ(Limited("var i: integer; begin for i := 1 to 2000000000 do ; end", [](THtScriptParser& e) { e.MaxSteps = 5000; }),
            "error: Script step limit exceeded at line 0 \r\n|");
}

TEST(ScriptLimits, ADoublingStringEnds) {
  // 16 << 20 is 16777216, which a string that doubles on each pass reaches after few steps, long
  // before a step count would matter.
  EXPECT_EQ(Limited("var s: string; begin s := 'x'; while true do s := s + s end",
                    [](THtScriptParser& e) { e.MemoryLimit = 16 << 20; }),
            "error: Script memory limit exceeded at line 0 \r\n|");
  // A single large request is refused inside SetLength, so the built-in appears in the list of
  // calls.
  EXPECT_EQ(Limited("var a: array of integer; begin SetLength(a, 100000000) end",
                    [](THtScriptParser& e) { e.MemoryLimit = 16 << 20; }),
            "error: Script memory limit exceeded at line 0 \r\nSetLength [0]\r\n|");
}

// A limit error passes by except, so a script cannot swallow it and run on, but finally parts
// still do their work. They run on a further allowance, because the limit itself is already used
// up.
TEST(ScriptLimits, TryDoesNotCatchALimitButFinallyRuns) {
  EXPECT_EQ(Limited("try while true do ; except console.log('caught') end", [](THtScriptParser& e) { e.MaxSteps = 1000; }),
            "error: Script step limit exceeded at line 0 \r\n|");
  EXPECT_EQ(Limited("try while true do ; finally console.log('finally') end", [](THtScriptParser& e) { e.MaxSteps = 1000; }),
            "cmtLog finally|error: Script step limit exceeded at line 0 \r\n|");
  // A finally part that loops too is ended by the same limit after its allowance.
  EXPECT_EQ(Limited("try while true do ; finally while true do ; end", [](THtScriptParser& e) { e.MaxSteps = 1000; }),
            "error: Script step limit exceeded at line 0 \r\n|");
}

TEST(ScriptLimits, TheTimeLimitHoldsWhenEachPassCopiesALargeString) {
  // Each pass copies sixteen megabytes: the clock is looked at after such work, not only every thousand steps
  // (some three hundred passes here).
  TProgram p(
      "var s, t: string; i, c: integer;\n"
      "begin s := 'x'; for i := 1 to 23 do s := s + s; c := 0; while true do begin t := s + 'a'; c := c + 1 end end");
  // After 23 doublings s has 2^23 = 8388608 characters, sixteen megabytes at two bytes each, so a
  // hundred units of time are used up within few passes.
  p.Engine.TimeLimit = 100;
  EXPECT_EQ(p.Run().back().rfind("error: Script time limit exceeded at line", 0), 0u);
  // Fewer than 200 passes is below the roughly three hundred that a check every thousand steps
  // would let through.
  EXPECT_LT(p.Engine.GetVar(u"c").AsInteger(), 200);
}

TEST(ScriptLimits, AStringKeptAfterItsEngineIsGoneGrowsFreely) {
  // The string's block still counts against the engine's account: growing it must not call the freed engine.
  Variant kept;
  {
    // Eighteen doublings give 2^18 = 262144 characters, 512 kilobytes, which stays within the
    // limit set next.
    THtScriptParser engine(u"var s: string; i: integer; begin s := 'x'; for i := 1 to 18 do s := s + s end");
    engine.MemoryLimit = 1 << 20;
    engine.TimeLimit = 10000;
    engine.Run();
    // The value is taken out while the engine lives; the closing brace then destroys the engine,
    // and kept still holds the string.
    kept = engine.GetVar(u"s");
  }
  // The added 2^20 characters alone take two megabytes, more than the old limit, and must still be
  // accepted now that the engine is gone.
  kept.AppendString(String(size_t{1} << 20, u'y'));
  EXPECT_EQ(kept.StrView().size(), (size_t{1} << 18) + (size_t{1} << 20));
}

TEST(ScriptLimits, FinallyPartsOfManyActivationsShareOneAllowance) {
  // Twenty activations each run a finally part that loops on: after the limit passes they get a thousand more
  // steps between them, not a thousand each.
  TProgram p(
      "var c: integer;\n"
      "procedure f(n: integer); begin try if n > 0 then f(n - 1) else while true do ; finally while true do "
      "c := c + 1 end end;\n"
      "begin c := 0; f(20) end");
  // The innermost activation uses up the limit in its while loop; the error then passes outwards
  // through the finally part of each activation, and each of those loops again.
  p.Engine.MaxSteps = 1000;
  EXPECT_EQ(p.Run().back().rfind("error: Script step limit exceeded at line", 0), 0u);
  // Each pass costs at least one step, so one shared allowance of a thousand keeps c below 1000,
  // while a separate one per activation could carry it further.
  EXPECT_LT(p.Engine.GetVar(u"c").AsInteger(), 1000);
}

}  // namespace
}  // namespace ht
