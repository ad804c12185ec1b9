#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {
namespace {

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
    Engine.TolerantMode = true;
    Engine.Parse();
    Engine.Compile();
  }
  static Integer At(const char* Piece, Integer Offset = 0) {
    return static_cast<Integer>(std::string(kText).find(Piece)) + 1 + Offset;
  }
  std::vector<std::string> Complete(Integer Pos, const char16_t* Filter = u"") {
    std::vector<String> l;
    Engine.GetCompletionAt(Engine.MainUnit, Pos, l, Filter);
    std::vector<std::string> r;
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

TEST(ScriptInsight, CompletionsFollowWhatStandsBeforeThePosition) {
  TInsight in;
  // After "obj." the instance members of the variable's class, and nothing else.
  const auto members = in.Complete(TInsight::At("sl.\n", 3));
  EXPECT_TRUE(Has(members, "function AddObject(A1: string; A2: TObject): integer")) << members.size();
  EXPECT_FALSE(Has(members, "var sl: TStringList"));
  // Inside a routine: its parameters, result and locals first, then the globals, the routines and the classes.
  const auto inside = in.Complete(TInsight::At("loc := a"));
  ASSERT_GE(inside.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(inside.begin(), inside.begin() + 5),
            (std::vector<std::string>{"var a: Integer", "var b: Integer", "var c: String", "var result: Integer",
                                      "var loc: Integer"}));
  EXPECT_TRUE(Has(inside, "var sl: TStringList"));
  // In the main program, no locals.
  const auto main = in.Complete(TInsight::At("x := "));
  EXPECT_FALSE(Has(main, "var loc: Integer"));
  EXPECT_TRUE(Has(main, "var sl: TStringList"));
  EXPECT_TRUE(Has(main, "function Add3(a, b: integer; c: string): integer;"));
  for (const std::string& l : main) EXPECT_EQ(l.find('>'), std::string::npos) << "a generic instantiation: " << l;
}

TEST(ScriptInsight, AFilterKeepsRoutinesAndClassesThatBeginWithIt) {
  TInsight in;
  const auto l = in.Complete(TInsight::At("x := "), u"sTr");
  EXPECT_TRUE(Has(l, "function StrToInt(s: string): integer"));
  EXPECT_TRUE(Has(l, "var sl: TStringList")) << "variables are not filtered";
  bool classSeen = false;
  for (const std::string& s : l) {
    if (s.rfind("var ", 0) == 0) continue;
    const bool isClass = s.rfind("class ", 0) == 0;
    classSeen |= isClass;
    // The routine's or class's name follows its first word.
    std::string rest = s.substr(s.find(' ') + 1);
    if (isClass) rest = rest.substr(0, rest.find(' '));
    std::string lower;
    for (char ch : rest.substr(0, 3)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(lower, "str") << s;
  }
  EXPECT_FALSE(Has(l, "function Add3(a, b: integer; c: string): integer;"));
  (void)classSeen;
}

TEST(ScriptInsight, ExpressionsRoutinesAndTokensAtAPosition) {
  TInsight in;
  TScriptFunc* f = nullptr;
  ASSERT_TRUE(in.Engine.GetFunctionAt(in.Engine.MainUnit, TInsight::At("loc := a"), f));
  EXPECT_EQ(Utf16ToUtf8(f->Name()), "Add3");
  EXPECT_FALSE(in.Engine.GetFunctionAt(in.Engine.MainUnit, TInsight::At("x := "), f));
  TScriptExpression* ex = nullptr;
  Integer index = -1;
  ASSERT_TRUE(in.Engine.GetExpressionAt(in.Engine.MainUnit, TInsight::At("a + b"), ex, index));
  EXPECT_EQ(ex->Line, 5);
  EXPECT_EQ(index, 0);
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
  broken.SetUnitText(u"x := 'open");
  EXPECT_EQ(in.Engine.GetTokenAt(&broken, 8).StartPos, 0);
  EXPECT_EQ(in.Engine.GetTokenAt(&broken, 1).TokenType, ttVar);
}

TEST(ScriptInsight, TheDebuggerSeesTheInnermostLocalsFirst) {
  struct TLook : THtScriptDebugger {
    void OnPause(THtScriptParser* S) override {
      Seen = Utf16ToUtf8(ScriptValueText(S->GetDebugVariable(u"v")->FValue)) + " " +
             Utf16ToUtf8(ScriptValueText(S->GetDebugVariable(u"q")->FValue));
    }
    void ProcessMessages(THtScriptParser* S) override { S->Continue(); }
    std::string Seen;
  } d;
  THtScriptParser e(
      u"procedure Inner(v: integer); begin w := v end;\n"
      "procedure Outer(v: integer); var q: integer; begin q := 5; Inner(v + 1) end;\n"
      "v := 100; Outer(1);");
  e.FInstanceDebugger = &d;
  e.Parse();
  ASSERT_NE(e.AddBreakPoint(u"Program", 0, 0, u""), nullptr);
  e.Run();
  EXPECT_EQ(d.Seen, "2 5");
  EXPECT_EQ(ScriptValueText(e.GetDebugVariable(u"v")->FValue), u"100") << "after the run, the global";
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Every question about any position of hostile text: before the start, past the end, inside strings, comments and
// multi-byte characters, and inside unclosed or very deeply nested calls. Each answers (possibly nothing), and a
// token found always lies within the text around the position.
TEST(ScriptInsight, HostileTextAndPositionsAnswerWithinTheText) {
  const auto nested = [](int n, bool closed) {
    std::string s = "var x;\nx := ";
    for (int i = 0; i < n; ++i) s += "IntToStr(";
    s += "1";
    if (closed) s += std::string(static_cast<size_t>(n), ')') + ";";
    return s + "\n";
  };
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
    const Integer n = static_cast<Integer>(e.MainUnit->UnitText().size());
    const Integer positions[] = {std::numeric_limits<Integer>::min(), -1, 0, 1, n / 2, n - 1, n, n + 1,
                                 std::numeric_limits<Integer>::max()};
    for (const Integer pos : positions) {
      SCOPED_TRACE(pos);
      TScriptExpression* ex = nullptr;
      Integer index = -1;
      if (e.GetExpressionAt(e.MainUnit, pos, ex, index)) {
        ASSERT_NE(ex, nullptr);
        EXPECT_TRUE(index >= 0 && index < ex->ItemsCount());
      }
      TScriptFunc* f = nullptr;
      EXPECT_EQ(e.GetFunctionAt(e.MainUnit, pos, f), f != nullptr);
      (void)e.GetFunctionHintAt(e.MainUnit, pos);
      std::vector<String> lines;
      e.GetCompletionAt(e.MainUnit, pos, lines, u"zq");
      e.GetVariableCompletionAt(e.MainUnit, pos, lines, u"");
      const TScriptToken t = e.GetTokenAt(e.MainUnit, pos);
      if (t.StartPos != 0) EXPECT_TRUE(t.StartPos <= pos && pos <= t.EndPos && t.EndPos <= n + 1);
    }
  }
}

}  // namespace
}  // namespace ht
