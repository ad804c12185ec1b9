/*
 * Asks an engine what an editor wants to know while a script is being written: the hint for the
 * call around a position, the completions that fit there, and the routine, expression or token
 * found there. A text under edit is often unfinished, so these tests switch the engine to tolerant
 * mode before they parse and compile, and then query it by positions counted from 1. One test
 * looks up variables from a paused debugger instead. The last one puts the same questions to
 * broken texts and positions outside them, where an empty answer is fine.
 */
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/reflection.h"
#include "platform/rtl/unicode.h"
#include "script/script_native.h"
#include "script/script_tables.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {

// A registered class with a constructor, a method and (added on the script class) a property: its class members
// and its instance members differ by the property.
class TInsightProbe : public TObject {
  HT_DECLARE_CLASS(TInsightProbe, TObject)
 public:
  Integer Twice(Integer N) { return N * 2; }
};
HT_DEFINE_CLASS(TInsightProbe)

namespace {

// Tests find their positions by searching this text, and the first match counts, so a new line
// that repeats a searched piece further up would move them. The text ends right after a dot, as if
// the member name were still to be typed.
constexpr const char* kText =
    "var sl: TStringList;\n"
    "function Add3(a, b: integer; c: string): integer;\n"
    "var loc: integer;\n"
    "begin\n"
    "  loc := a;\n"
    "  result := a + b\n"
    "end;\n"
    "sl := TStringList.Create;\n"
    "x := Add3(IntToStr(4), 1, 2);\n"
    "sl.\n";

// An engine over kText, parsed and compiled in tolerant mode; At finds the 1-based position of a piece of text.
struct TInsight {
  TInsight() : Engine(Utf8ToUtf16(kText)) {
    // This has to come before Parse, since a dot without a name after it is an error in strict
    // parsing.
    Engine.TolerantMode = true;
    Engine.Parse();
    Engine.Compile();
  }
  static Integer At(const char* Piece, Integer Offset = 0) {
    // The search result counts from 0 and the engine from 1, hence the added one. Piece has to
    // occur in the text.
    return static_cast<Integer>(std::string(kText).find(Piece)) + 1 + Offset;
  }
  std::vector<std::string> Complete(Integer Pos, const char16_t* Filter = u"") {
    std::vector<String> l;
    Engine.GetCompletionAt(Engine.MainUnit, Pos, l, Filter);
    std::vector<std::string> r;
    // The engine's order is kept, because one test depends on which lines come first.
    for (const String& s : l) r.push_back(Utf16ToUtf8(s));
    return r;
  }
  THtScriptParser Engine;
};

bool Has(const std::vector<std::string>& L, const std::string& Line) {
  return std::find(L.begin(), L.end(), Line) != L.end();
}

TEST(ScriptInsight, HintsNameTheCallWhoseArgumentsHoldThePosition) {
  TInsight in;
  // In Add3(IntToStr(4), 1, 2) the name IntToStr still belongs to the arguments of Add3; only
  // behind its own bracket does IntToStr become the answer. The position after the last call is
  // the semicolon, where no call is open any more.
  const struct {
    const char* Name;
    Integer Pos;
    const char* Hint;
  } cases[] = {
      {"inside an argument", TInsight::At("1, 2"), "function Add3(a, b: integer; c: string): integer;"},
      {"inside a nested call's argument", TInsight::At("4)"), "function IntToStr(n: int64): string"},
      {"on a nested call, the outer one", TInsight::At("IntToStr"), "function Add3(a, b: integer; c: string): integer;"},
      {"after the last call", TInsight::At("2);", 2), ""},
      {"on a plain assignment", TInsight::At("loc := a", 7), ""},
      {"outside every expression", TInsight::At("begin"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Utf16ToUtf8(in.Engine.GetFunctionHintAt(in.Engine.MainUnit, c.Pos)), c.Hint);
  }
}

TEST(ScriptInsight, HintsNameTheInnermostEnclosingCallAndTheArgument) {
  // The string 'a,(' and the comment hold commas and brackets that must not count. Only two real
  // commas precede Two(1, 2), so it is argument 2 of Add3, counted from 0.
  const std::string text =
      "var sl: TStringList;\n"
      "function Add3(a, b: integer; c: string): integer; begin result := a end;\n"
      "function Two(p, q: integer): integer; begin result := p end;\n"
      "x := Add3(k, IntToStr(StrToInt('a,(')), { , ( } Two(1, 2)) + Two(3, 4);\n"
      "y := Add3( 7,  0, '');\n"
      "z := sl.IndexOf('q');\n";
  THtScriptParser e(Utf8ToUtf16(text));
  e.TolerantMode = true;
  e.Parse();
  e.Compile();
  const auto at = [&](const char* Piece, Integer Offset) {
    return static_cast<Integer>(text.find(Piece)) + 1 + Offset;
  };
  const char* add3 = "function Add3(a, b: integer; c: string): integer;";
  const char* two = "function Two(p, q: integer): integer;";
  // A position on a call's name belongs to the call around it, and one behind its bracket to the
  // call itself. The name of the second Two therefore has no hint, because Add3 is closed by then,
  // while its 4 is argument 1 of Two. The native IndexOf shows A1 where a script routine shows its
  // own parameter name.
  const struct {
    const char* Name;
    Integer Pos;
    const char* Hint;
    Integer Argument;
  } cases[] = {
      {"an earlier argument, before a call", at("k,", 0), add3, 0},
      {"the name of a call that is an argument", at("IntToStr(", 0), add3, 1},
      {"inside a nested call", at("StrToInt(", 0), "function IntToStr(n: int64): string", 0},
      {"a string holding a comma and a bracket", at("a,(", 2), "function StrToInt(s: string): integer", 0},
      {"after a comment holding a comma and a bracket", at("Two(1", 0), add3, 2},
      {"a later argument of the innermost call", at("2))", 0), two, 1},
      {"a sibling call's name, after the closed call", at("Two(3", 0), "", -1},
      {"inside the sibling call", at("4)", 0), two, 1},
      {"the blank after an opening bracket", at("( 7", 1), add3, 0},
      {"the blanks after a comma", at(",  0", 2), add3, 1},
      {"after the last call", at(");\ny", 1), "", -1},
      {"outside every expression", at("begin result := a", 0), "", -1},
      {"a native method of a declared object", at("'q'", 1), "function IndexOf(A1: string): integer", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // No row expects -2, so a query that leaves the argument untouched fails. The answer for a
    // position outside any call is -1.
    Integer argument = -2;
    EXPECT_EQ(Utf16ToUtf8(e.GetFunctionHintAt(e.MainUnit, c.Pos, &argument)), c.Hint);
    EXPECT_EQ(argument, c.Argument);
  }
}

TEST(ScriptInsight, CompletionsFollowWhatStandsBeforeThePosition) {
  TInsight in;
  // After "obj." the instance members of the variable's class, and nothing else.
  const auto members = in.Complete(TInsight::At("sl.\n", 3));
  EXPECT_TRUE(Has(members, "function AddObject(A1: string; A2: TObject): integer")) << members.size();
  EXPECT_FALSE(Has(members, "var sl: TStringList"));
  // Inside a routine: its parameters, result and locals first, then the globals, the routines and the classes.
  const auto inside = in.Complete(TInsight::At("loc := a"));
  // The first five lines are the routine's own names and at least one global has to follow.
  // Stopping here also keeps the range below from running past the end of the list.
  ASSERT_GE(inside.size(), 6u);
  // The order is part of the check: result stands between the parameters and the locals. The type
  // names come back as Integer and String although the script writes them in lower case.
  EXPECT_EQ(std::vector<std::string>(inside.begin(), inside.begin() + 5),
            (std::vector<std::string>{"var a: Integer", "var b: Integer", "var c: String", "var result: Integer",
                                      "var loc: Integer"}));
  EXPECT_TRUE(Has(inside, "var sl: TStringList"));
  // In the main program, no locals.
  const auto main = in.Complete(TInsight::At("x := "));
  // The name loc is local to Add3 and must not be offered at a position outside that routine.
  EXPECT_FALSE(Has(main, "var loc: Integer"));
  EXPECT_TRUE(Has(main, "var sl: TStringList"));
  EXPECT_TRUE(Has(main, "function Add3(a, b: integer; c: string): integer;"));
  for (const std::string& l : main) EXPECT_EQ(l.find('>'), std::string::npos) << "a generic instantiation: " << l;
}

TEST(ScriptInsight, AFilterKeepsRoutinesAndClassesThatBeginWithIt) {
  TInsight in;
  // The mixed case shows that the filter ignores the case of letters.
  const auto l = in.Complete(TInsight::At("x := "), u"sTr");
  EXPECT_TRUE(Has(l, "function StrToInt(s: string): integer"));
  EXPECT_TRUE(Has(l, "var sl: TStringList")) << "variables are not filtered";
  bool classSeen = false;
  for (const std::string& s : l) {
    // Variables are offered whatever the filter says, so sl would fail the prefix check below.
    if (s.rfind("var ", 0) == 0) continue;
    const bool isClass = s.rfind("class ", 0) == 0;
    classSeen |= isClass;
    // The routine's or class's name follows its first word.
    std::string rest = s.substr(s.find(' ') + 1);
    // More text may follow a class name on its line, so the name is cut off at the next blank.
    if (isClass) rest = rest.substr(0, rest.find(' '));
    std::string lower;
    // The cast to unsigned char is required, as tolower is undefined for a negative char other
    // than EOF.
    for (char ch : rest.substr(0, 3)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(lower, "str") << s;
  }
  EXPECT_FALSE(Has(l, "function Add3(a, b: integer; c: string): integer;"));
  (void)classSeen;
}

TEST(ScriptInsight, ExpressionsRoutinesAndTokensAtAPosition) {
  TInsight in;
  TScriptFunc* f = nullptr;
  // The answer comes in two parts, the return value and the routine written to f. The same
  // question for a position in the main program must return false.
  ASSERT_TRUE(in.Engine.GetFunctionAt(in.Engine.MainUnit, TInsight::At("loc := a"), f));
  EXPECT_EQ(Utf16ToUtf8(f->Name()), "Add3");
  EXPECT_FALSE(in.Engine.GetFunctionAt(in.Engine.MainUnit, TInsight::At("x := "), f));
  TScriptExpression* ex = nullptr;
  Integer index = -1;
  ASSERT_TRUE(in.Engine.GetExpressionAt(in.Engine.MainUnit, TInsight::At("a + b"), ex, index));
  // Lines count from 0, so the sixth line of the text is 5. Index 0 is the item a, on which the
  // position falls.
  EXPECT_EQ(ex->Line, 5);
  EXPECT_EQ(index, 0);
  // Both the first and the last character of Add3 lead to the same token, whose name is kept in
  // lower case. A position far past the end gives a blank token without a name.
  const struct {
    Integer Pos;
    TScriptTokenType Type;
    const char* Name;
  } tokens[] = {
      {TInsight::At("Add3(I"), ttFunc, "add3"},
      {TInsight::At("Add3(I", 3), ttFunc, "add3"},
      {TInsight::At(":= TStringList"), ttAssign, ""},
      {TInsight::At("var sl"), ttReserved, "var"},
      {100000, ttSpace, ""},
  };
  for (const auto& t : tokens) {
    SCOPED_TRACE(t.Pos);
    const TScriptToken tok = in.Engine.GetTokenAt(in.Engine.MainUnit, t.Pos);
    EXPECT_EQ(tok.TokenType, t.Type);
    EXPECT_EQ(Utf16ToUtf8(tok.Name), t.Name);
  }
  // A text the tokenizer refuses gives the empty token past the fault.
  THtScriptUnit broken(u"broken");
  // This unit is never parsed, so the query works from its text alone. Position 8 lies within the
  // unclosed string and finds nothing, which a StartPos of 0 expresses since real positions start
  // at 1. The x at position 1 comes before the fault and is still found.
  broken.SetUnitText(u"x := 'open");
  EXPECT_EQ(in.Engine.GetTokenAt(&broken, 8).StartPos, 0);
  EXPECT_EQ(in.Engine.GetTokenAt(&broken, 1).TokenType, ttVar);
}

TEST(ScriptInsight, TheDebuggerSeesTheInnermostLocalsFirst) {
  struct TLook : THtScriptDebugger {
    // Three variables named v exist during the pause: the global 100, the 1 in Outer and the 2 in
    // Inner. The innermost one must win. Inner has no q, so the 5 comes from its caller Outer.
    void OnPause(THtScriptParser* S) override {
      Seen = Utf16ToUtf8(ScriptValueText(S->GetDebugVariable(u"v")->FValue)) + " " +
             Utf16ToUtf8(ScriptValueText(S->GetDebugVariable(u"q")->FValue));
    }
    // Continue is called from here so that the paused script goes on and Run can return.
    void ProcessMessages(THtScriptParser* S) override { S->Continue(); }
    std::string Seen;
  } d;
  THtScriptParser e(
      u"procedure Inner(v: integer); begin w := v end;\n"
      "procedure Outer(v: integer); var q: integer; begin q := 5; Inner(v + 1) end;\n"
      "v := 100; Outer(1);");
  e.FInstanceDebugger = &d;
  e.Parse();
  // The breakpoint goes on the first line, which holds the body of Inner, and has to be there
  // before Run. By the time Inner is reached, q is set and Outer is still active.
  ASSERT_NE(e.AddBreakPoint(u"Program", 0, 0, u""), nullptr);
  e.Run();
  EXPECT_EQ(d.Seen, "2 5");
  EXPECT_EQ(ScriptValueText(e.GetDebugVariable(u"v")->FValue), u"100") << "after the run, the global";
}

TEST(ScriptInsight, AClassNameAndItsDotCompleteWithTheClassMembers) {
  // A static initializer runs once, so the class is not published again if the test is repeated in
  // the same process.
  static const bool published = [] {
    PublishClass<TInsightProbe>().DefaultConstructor().Method(u"Twice", &TInsightProbe::Twice);
    return true;
  }();
  (void)published;
  const std::string text =
      "var p: TInsightProbe;\n"
      "begin\n"
      "  TInsightProbe.\n"
      "  y := TInsightProbe.Cr\n"
      "  p := TInsightProbe.Create;\n"
      "  p.\n"
      "  s := TStringList.\n"
      "end.\n";
  THtScriptParser e(Utf8ToUtf16(text));
  // Size is added to this engine's script class and is not among the published members above. The
  // unary plus turns the lambda into a plain function pointer for NativeCode.
  e.RegisterClass(TInsightProbe::ClassRef())
      ->RegisterProperty(u"Size", u"integer", NativeCode(+[](TObject*) -> Integer { return 1; }), nullptr, u"");
  e.TolerantMode = true;
  e.Parse();
  e.Compile();
  const auto at = [&](const char* Piece, Integer Offset) {
    return static_cast<Integer>(text.find(Piece)) + 1 + Offset;
  };
  // The getter of Size is listed as a function among the class members, so an instance adds just
  // the property line. The lines are expected in this order.
  const std::vector<std::string> classMembers{"constructor Create", "function Size: integer",
                                              "function Twice(A1: integer): integer"};
  std::vector<std::string> instanceMembers = classMembers;
  instanceMembers.push_back("property Size: integer");
  // The searched piece includes the dot and the line break, so the declaration of p, which names
  // the class first, is not taken by mistake. The class name has 13 letters: offset 13 is the dot,
  // 14 the line break after it and 2 a letter inside the name. All three must give the same
  // members.
  const struct {
    const char* Name;
    Integer Pos;
    const char16_t* Filter;
    std::vector<std::string> Lines;  // empty: only checked for the TStringList row below
  } cases[] = {
      {"after the class name and its dot", at("TInsightProbe.\n", 14), u"", classMembers},
      {"on the dot", at("TInsightProbe.\n", 13), u"", classMembers},
      {"on the class name", at("TInsightProbe.\n", 2), u"", classMembers},
      {"in the member being typed, filtered", at(".Cr", 2), u"cR", {"constructor Create"}},
      {"on a complete class member", at(".Create", 3), u"", classMembers},
      {"a filter nothing begins with", at("TInsightProbe.\n", 14), u"zz", {}},
      {"after an object variable and its dot", at("p.\n", 2), u"", instanceMembers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<String> l;
    e.GetCompletionAt(e.MainUnit, c.Pos, l, c.Filter);
    std::vector<std::string> got;
    for (const String& x : l) got.push_back(Utf16ToUtf8(x));
    // The whole list is compared, so a missing, extra or misplaced line fails. With the filter zz
    // that means nothing at all may be offered.
    EXPECT_EQ(got, c.Lines);
  }
  // A class of the process-wide engine completes the same way.
  std::vector<String> l;
  e.GetCompletionAt(e.MainUnit, at("TStringList.\n", 12), l, u"");
  std::vector<std::string> got;
  for (const String& x : l) got.push_back(Utf16ToUtf8(x));
  EXPECT_TRUE(Has(got, "function Add(A1: string): integer")) << got.size();
  // After a class name and its dot only members make sense, so not even p, which the script
  // declares, may show up.
  for (const std::string& x : got) EXPECT_NE(x.rfind("var ", 0), 0u) << x;
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Every question about any position of hostile text: before the start, past the end, inside strings, comments and
// multi-byte characters, and inside unclosed or very deeply nested calls. Each answers (possibly nothing), and a
// token found always lies within the text around the position.
TEST(ScriptInsight, HostileTextAndPositionsAnswerWithinTheText) {
  // Builds n calls inside one another, with or without their closing brackets. At 10000 levels,
  // code that called itself once per level could run out of native stack.
  const auto nested = [](int n, bool closed) {
    std::string s = "var x;\nx := ";
    for (int i = 0; i < n; ++i) s += "IntToStr(";
    s += "1";
    if (closed) s += std::string(static_cast<size_t>(n), ')') + ";";
    return s + "\n";
  };
  // The multi-byte row has characters of two, three and four bytes in UTF-8. The four-byte one
  // takes two units in UTF-16, and the text ends with it, so the last position falls in the middle
  // of a character.
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"multi-byte", "var s;\ns := '\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80'; // IntToStr(\n{ IntToStr( }\ns := IntToStr(1, \xF0\x9F\x98\x80"},
      {"unterminated string", "x := IntToStr('abc"},
      {"unclosed parentheses", "x := ((((IntToStr((1"},
      {"empty", ""},
      {"nested calls", nested(10000, true)},
      {"unclosed nested calls", nested(10000, false)},
      {"nested parentheses", "x := " + std::string(10000, '(') + "1" + std::string(10000, ')') + ";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THtScriptParser e(Utf8ToUtf16(c.Text));
    e.TolerantMode = true;
    try {
      e.Parse();
      e.Compile();
    } catch (const Exception&) {
      // What tolerant parsing built so far is still asked about.
    }
    // The size is that of the UTF-16 text, not of the bytes in the table. With positions counted
    // from 1, n is the last unit and n + 1 the place just after it. The lowest and the highest
    // Integer are included because adding or subtracting even one from them would overflow. For
    // the empty text several positions coincide, which does no harm.
    const Integer n = static_cast<Integer>(e.MainUnit->UnitText().size());
    const Integer positions[] = {std::numeric_limits<Integer>::min(), -1, 0, 1, n / 2, n - 1, n, n + 1,
                                 std::numeric_limits<Integer>::max()};
    for (const Integer pos : positions) {
      SCOPED_TRACE(pos);
      TScriptExpression* ex = nullptr;
      Integer index = -1;
      // A positive answer has to bring an expression and the index of an item that exists in it.
      if (e.GetExpressionAt(e.MainUnit, pos, ex, index)) {
        ASSERT_NE(ex, nullptr);
        EXPECT_TRUE(index >= 0 && index < ex->ItemsCount());
      }
      TScriptFunc* f = nullptr;
      // Since f starts as null, this fails both when a routine is reported but not delivered and
      // when one is delivered but not reported.
      EXPECT_EQ(e.GetFunctionAt(e.MainUnit, pos, f), f != nullptr);
      (void)e.GetFunctionHintAt(e.MainUnit, pos);
      std::vector<String> lines;
      // The contents of these lists are not checked; what counts is that the calls return for each
      // position.
      e.GetCompletionAt(e.MainUnit, pos, lines, u"zq");
      e.GetVariableCompletionAt(e.MainUnit, pos, lines, u"");
      const TScriptToken t = e.GetTokenAt(e.MainUnit, pos);
      // A StartPos of 0 stands for no token. Any other token has to enclose the position, and its
      // end may lie at most one past the last unit.
      if (t.StartPos != 0) EXPECT_TRUE(t.StartPos <= pos && pos <= t.EndPos && t.EndPos <= n + 1);
    }
  }
}

}  // namespace
}  // namespace ht
