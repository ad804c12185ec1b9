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

class TLinesDebugger : public THtScriptDebugger {
 public:
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType Type, const String& s) override {
    Lines.push_back(Utf16ToUtf8(EnumName(Type)) + " " + Utf16ToUtf8(s));
  }
  std::vector<std::string> Lines;
};

// The text of a program's global "result", or "error: " and the message's first line.
std::string RunProgram(const std::string& Program, TLinesDebugger* Debugger = nullptr) {
  try {
    THtScriptParser engine(Utf8ToUtf16(Program));
    engine.FInstanceDebugger = Debugger;
    engine.TimeLimit = 5000;
    engine.Run();
    TExVariable* r = engine.Vars->GetVariable(u"result");
    return r ? Utf16ToUtf8(ScriptValueText(r->FValue)) : "(none)";
  } catch (const Exception& e) {
    std::string m = Utf16ToUtf8(e.Message());
    return "error: " + m.substr(0, m.find(" at line "));
  }
}

std::string Value(const std::string& Expression) { return RunProgram("result := " + Expression); }

TEST(ScriptLibrary, RoutinesGiveTheirEdgeCases) {
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"PosEx('a', 'banana', 3)", "4"},
      {"Pos('A', 'banana')", "0"},
      {"Pos('nan', 'banana')", "3"},
      {"Swap($1234) = $3412", "True"},
      {"Swap($10000)", "65536"},
      {"Sign(-0.0)", "0"},
      {"Sign(-2.5)", "-1"},
      {"Ceil(1.2)", "2"},
      {"Ceil(-1.2)", "-1"},
      {"Floor(-1.2)", "-2"},
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Trunc(-1.7)", "-1"},
      {"MonthNameEn(13)", ""},
      {"MonthNameEn(2)", "February"},
      {"DayNameEn(0)", ""},
      {"DayNameEn(1)", "Mon"},
      {"Integer(Null)", "0"},
      {"string(Null)", ""},
      {"Decode(2, 1, 'a', 2, 'b', 'z')", "b"},
      {"Decode(5, 1, 'a', 'z')", "z"},
      {"StrIn('b', 'a', 'b')", "True"},
      {"StrIn('c', 'a', 'b')", "False"},
      {"High(byte)", "255"},
      {"Copy('hello', 2, 3)", "ell"},
      {"Copy('hello', 4)", "lo"},
      {"Odd(3)", "True"},
      {"Ord('A')", "65"},
      {"char(66)", "B"},
      {"Pred(0)", "-1"},
      {"IntToHex(255, 4)", "00FF"},
      {"IntToStr(-9000000000)", "-9000000000"},
      {"StrToInt(' 12 ') + 1", "13"},
      {"StrToIntDef('x', 7)", "7"},
      {"StrToFloat('1.5e3')", "1500"},
      {"StrToFloatDef('1,5', -1)", "-1"},
      {"FloatToStr(0.1)", "0.1"},
      {"FloatToStr(1e20)", "1E20"},
      {"QuotedStr('it''s')", "'it''s'"},
      {"ReplaceStr('a-b-c', '-', '+')", "a+b+c"},
      {"ExtractFileExt('/x/a.tar.gz')", ".gz"},
      {"ExtractFileName('/x/a.txt')", "a.txt"},
      {"ExtractFilePath('/x/a.txt')", "/x/"},
      {"SameText('Abc', 'aBC')", "True"},
      {"StrToBool('yes')", "True"},
      {"FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0))", "2024-02-29 13:05"},
      {"DaysInAMonth(2023, 2)", "28"},
      {"DaysInAYear(2000)", "366"},
      {"YearOf(IncMonth(EncodeDate(2024, 1, 31), 13))", "2025"},
      {"DayOf(IncMonth(EncodeDate(2024, 1, 31), 1))", "29"},
      {"WeekOf(EncodeDate(2021, 1, 3))", "53"},
      {"DayOf(StartOfTheWeek(EncodeDate(2024, 5, 16)))", "13"},
      {"Power(2, 10)", "1024"},
      {"RoundTo(1.2345, -2)", "1.23"},
      {"ParamCount()", "0"},
      {"ParamStr(1)", ""},
      {"AnsiUpperCase('\u00e4bc')", "\u00c4BC"},
      {"StartsWith('banana', 'ban')", "True"},
      {"CalcStrCrc32('abc')", "3403398717"},
      {"Format('%d|%5s|%-3d|%.2f|%x|%s', [42, 'ab', 7, 3.14159, 255, 'z'])", "42|   ab|7  |3.14|FF|z"},
      {"Format('%1:s %0:s %s', ['a', 'b'])", "b a b"},
      {"Format('%*d|%.*d', [4, 7, 3, 5])", "   7|005"},
      {"Format('%e', [1500.0])", "1.50000000000000E+003"},
      {"Format('%g|%g', [1e20, 0.5])", "1E20|0.5"},
      {"Format('%n|%m', [1234567.891, -2.5])", "1,234,567.89|-$2.50"},
      {"Format('%u|%.3s|%%', [-1, 'abcdef'])", "4294967295|abc|%"},
      {"Format('%d', 5)", "5"},
      {"Format('%d', ['x'])", "error: Format '%d' invalid or incompatible with argument"},
      {"Format('%s %s', ['x'])", "error: Format '%s %s' invalid or incompatible with argument"},
      {"Format('%99999d', [1])", "error: Format '%99999d' invalid or incompatible with argument"},
      {"StrToInt('x')", "error: 'x' is not a valid integer value"},
      // Methods and properties of simple values.
      {"'abc'.ToUpper", "ABC"},
      {"(5).ToString", "5"},
      {"'abc'.Length", "3"},
      {"Format('%s%d%d%d', ['hello'.Substring(1, 3), 'hello'.IndexOf('l'), 'hello'.LastIndexOf('l'), 'hello'.IndexOf('z')])",
       "ell23-1"},
      {"'ab'.PadLeft(4, '*') + 'ab'.PadRight(3)", "**abab "},
      {"'a,b;c'.Split(',;')[2]", "c"},
      {"' x '.Trim + 'it''s'.QuotedString", "x'it''s'"},
      {"'12'.ToInteger + 1", "13"},
      {"(255).ToHexString(4)", "00FF"},
      {"(2.5).IsNan", "False"},
      {"(-2.5).Sign", "-1"},
      {"'abc'.Nope", "error: Object instance expected. Method: Nope"},
      {"StrToFloat('inf')", "error: 'inf' is not a valid floating point value"},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(c.expression), c.expected) << c.expression;
}

TEST(ScriptLibrary, ArraysAndVariablesComeBack) {
  EXPECT_EQ(RunProgram("var b; begin b := StringtoBytes('A\u00e9'); result := Format('%d %d %d', [Length(b), b[0], b[1]]) end"),
            "2 65 233");
  EXPECT_EQ(RunProgram("var a; begin a := SplitString('a,b;c', ',;'); result := a[0] + a[1] + a[2] + IntToStr(Length(a)) end"),
            "abc3");
  EXPECT_EQ(RunProgram("var a; begin a := Base64DecodetoBytes('QUI='); result := a[1] end"), "66");
}

TEST(ScriptLibrary, ConsoleTimersAndAssert) {
  TLinesDebugger d;
  EXPECT_EQ(RunProgram("console.time('t'); console.timeEnd('t'); console.timeEnd('never'); result := 1", &d), "1");
  ASSERT_EQ(d.Lines.size(), 1u);
  EXPECT_EQ(d.Lines[0].rfind("cmtInfo t: ", 0), 0u) << d.Lines[0];
  EXPECT_EQ(d.Lines[0].substr(d.Lines[0].size() - 2), "ms");
  EXPECT_EQ(RunProgram("console.assert(False, 'boom')", &d), "error: Assertion failed: boom");
  EXPECT_EQ(d.Lines.back(), "cmtError boom");
}

TEST(ScriptLibrary, EachEngineKeepsItsOwnConsole) {
  THtScriptParser a(u""), b(u"");
  const Variant ca = a.GetVar(u"console"), cb = b.GetVar(u"console");
  EXPECT_NE(VariantToObjectOrNil(ca), nullptr);
  EXPECT_NE(VariantToObjectOrNil(ca), VariantToObjectOrNil(cb));
  EXPECT_NE(VariantToObjectOrNil(ca), VariantToObjectOrNil(GetHtScriptGlobal()->GetVar(u"console")));
}

TEST(ScriptLibrary, SleepCountsAgainstTheTimeLimit) {
  THtScriptParser engine(u"Sleep(100000)");
  engine.TimeLimit = 50;
  try {
    engine.Run();
    FAIL() << "no limit error";
  } catch (const EHtScriptLimitError& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()).rfind("Script time limit exceeded", 0), 0u);
  }
}

TEST(ScriptLibrary, ScriptMadeEnginesAreRestrictedAndShareTheMakersSettings) {
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create('x := 5'); e.Run; result := e.GetVar('x') end"), "5");
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create(''); e.SetVar('y', 2); result := e.Evaluate('y * 21') end"),
            "42");
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create('function f(a): integer; begin result := a + 1 end;'); "
                "e.Parse; result := e.RunFunction('f', 9) end"),
            "10");
  EXPECT_EQ(RunProgram("scripter.RegisterFunc('f(): integer', 0)"), "error: Method RegisterFunc not found in class THtScriptParser");
  EXPECT_EQ(RunProgram("scripter.Run"), "error: Script is running");
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create('result := FileExists(''/etc/passwd'')'); e.Run end"),
            "error: File access denied: /etc/passwd");
  // A nested engine that loops for ever ends at its maker's time limit.
  THtScriptParser engine(u"var e; begin e := THtScriptParser.Create('while true do ;'); e.Run end");
  engine.TimeLimit = 100;
  try {
    engine.Run();
    FAIL() << "no limit error";
  } catch (const EHtScriptLimitError& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()).rfind("Script time limit exceeded", 0), 0u);
  }
}

}  // namespace
}  // namespace ht
