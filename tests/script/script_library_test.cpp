/*
 * Runs short script programs through THtScriptParser and compares the text they produce with
 * expected text. In most tests RunProgram carries the whole path: it builds an engine from the
 * program, attaches an optional debugger, runs it, and turns either the global result or the
 * exception into one string, so success and failure share one table format. Value is the shortcut
 * for a single expression. Tests that need a document, a host list or a limit set up the engine
 * themselves, registering native objects with SetObj before Run. Native objects handed to a script
 * are declared before the engine, so they outlive it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/list.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_values.h"
#include "script_scratch_tree.h"

namespace ht {
namespace {

// Keeps console output as plain UTF-8 strings of the form "cmtInfo text", so a test can compare
// the message type and the text together. The lines add up over every program run with the same
// instance.
class TLinesDebugger : public THtScriptDebugger {
 public:
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType Type, const String& s) override {
    Lines.push_back(Utf16ToUtf8(EnumName(Type)) + " " + Utf16ToUtf8(s));
  }
  std::vector<std::string> Lines;
};

// The text of a program's global "result", or "error: " and the message's first line.
std::string RunProgram(const std::string& Program, TLinesDebugger* Debugger = nullptr) {
  // The engine's constructor stands inside the try block as well, so a failure at any stage comes
  // back as text and not as an exception in the test.
  try {
    THtScriptParser engine(Utf8ToUtf16(Program));
    // Set before Run, since console messages are delivered to the debugger while the program runs.
    // The default is no debugger.
    engine.FInstanceDebugger = Debugger;
    // A program that hangs ends in an error text here, and the table row fails with a readable
    // difference instead of blocking the test run.
    engine.TimeLimit = 5000;
    engine.Run();
    // Takes the engine itself, so the text has to be built before the engine goes out of scope at
    // the end of the try block.
    return ScriptResultText(engine);
  } catch (const Exception& e) {
    // Caught by the base class, so script errors, limit errors and conversion errors all take this
    // way.
    return ScriptErrorText(e);
  }
}

// Expression lands on the right of an assignment, so it must be one expression; programs with
// several statements or declarations go to RunProgram directly.
std::string Value(const std::string& Expression) { return RunProgram("result := " + Expression); }

// Pins results at the edges of each routine's range. Swap exchanges the two low bytes, so $1234
// becomes $3412 while $10000 keeps its value. Round goes to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4. IncMonth clamps the day: 31 January 2024 plus one month is 29 February. WeekOf
// follows ISO weeks, so 3 January 2021, a Sunday, still belongs to week 53. MonthNameEn and
// DayNameEn answer an empty text outside their range instead of failing.
TEST(ScriptLibrary, RoutinesGiveTheirEdgeCases) {
  // Format rows worth tracing: in '%1:s %0:s %s' an explicit index moves the position, so the
  // plain %s after index 0 takes argument 1 and gives "b a b". A star takes its width or precision
  // from the arguments: [4, 7, 3, 5] prints 7 in width 4, then 5 with three digits. The unsigned
  // %u shows -1 as the 32-bit value 4294967295.
  const struct {
    // Helper methods on strings count from zero, unlike Pos and Copy: 'hello'.IndexOf('l') is 2,
    // and a miss gives -1. 'a.b.c'.LastDelimiter('./') is 3 and the miss in 'abc' adds -1, hence
    // "2". In IndexOfAnyUnquoted the comma at index 3 lies between quotes, so the answer is the
    // one at 6.
    const char* expression;
    // Text as ScriptResultText or ScriptErrorText gives it. For the floating point parts, 1.0 has
    // the mantissa 2^52 = 4503599627370496, and the fraction of 1.5 is half of that, 2^51. Its top
    // byte is $3F = 63 and its top word $3FF0 = 16368. Concatenated digits are separate answers:
    // "-1011" reads -1, 0, 1, 1.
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
      // The direct calls of IntToStr and StrToInt convert their arguments as every other call does.
      {"StrToInt(' 42 ') + StrToInt(-7)", "35"},
      {"IntToStr(4294967296) + IntToStr('12') + IntToStr(2.5) + IntToStr(True)", "4294967296122-1"},
      {"StrToInt(Null)", "error: '' is not a valid integer value"},
      {"StrToInt(' ')", "error: '' is not a valid integer value"},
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
      // The class-level methods of the helper types, called on any value of the type.
      {"Format('%d%d%d%d', ['x'.Compare('a', 'b'), 'x'.Compare('B', 'b', True), 'x'.CompareOrdinal('b', 'B'), 'b'.Compare('a')])",
       "-1011"},
      {"'x'.CompareText('ABC', 'abd')", "-1"},
      {"''.Join(', ', [1, 'a', 2.5])", "1, a, 2.5"},
      {"''.Format('%d-%s', [5, 'x']) + '%d!'.Format([7])", "5-x7!"},
      {"string('a,b'.IsDelimiter(',', 1)) + string('a,b'.IsDelimiter(',', 0)) + string('a,b'.IsDelimiter(',', 9))",
       "TrueFalseFalse"},
      {"'a.b.c'.LastDelimiter('./') + 'abc'.LastDelimiter('.')", "2"},
      {"'x'.Create('*', 3) + 'abc'.GetChars(1)", "***b"},
      {"'abc'.GetChars(3)", "error: String index out of range"},
      {"'a\"x,y\",b'.IndexOfAnyUnquoted(',', '\"', '\"')", "6"},
      {"string(''.IsNullOrWhiteSpace('  ')) + string('x'.IsNullOrEmpty(''))", "TrueTrue"},
      {"''.Parse(12) + ''.Parse(True)", "12True"},
      {"(0).Parse(' 42 ') + 1", "43"},
      {"(0).Parse('4x')", "error: '4x' is not a valid integer value"},
      {"(0.0).Parse('2.5') * 2", "5"},
      {"(0.0).Parse('')", "error: '' is not a valid floating point value"},
      {"Format('%d|%d|%d|%d', [(1.0).Exponent, (0.375).Exponent, (1.5).Fraction, (1.0).Mantissa])",
       "0|-2|2251799813685248|4503599627370496"},
      {"Format('%d%d%d%d', [(0.0).SpecialType, (-0.0).SpecialType, (5e-324).SpecialType, (-2.0).SpecialType])",
       "0125"},
      {"Format('%d|%d', [(1.0).GetBytes(7), (1.0).GetWords(3)])", "63|16368"},
      {"(1.0).GetBytes(8)", "error: Index out of range"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run shows every failing row, each named by its
  // expression.
  for (const auto& c : cases) EXPECT_EQ(Value(c.expression), c.expected) << c.expression;
}

// These helpers write through their receiver or an argument, which therefore has to be a variable;
// a literal there is an error. TryParse writes on success alone: with 'x' it answers False and n
// keeps its 5. BuildUp takes sign, fraction and exponent: (True, 0, 3) is -1.0 * 2^3 = -8, and the
// fraction of 1.5 with exponent 1 gives 1.5 * 2 = 3.
TEST(ScriptLibrary, HelperMethodsStoreIntoTheirVariables) {
  // CopyTo takes the source index, the array, the destination index and the count, with both
  // indexes from zero. CopyTo(1, a, 1, 2) on 'hello' puts e and l into a[1] and a[2]. A count of 0
  // is accepted even with the destination index at the array's end, while a range reaching past
  // either end fails.
  const struct {
    // In the integer array rows each character is converted by itself: '42' stores 4 and 2, whose
    // sum is 6. With '4x' the second character cannot be converted, and the row that catches the
    // error finds [0, 0], so the 4 was not stored either.
    const char* program;
    const char* expected;
  } cases[] = {
      {"n := 5; ok := (0).TryParse('12', n); result := string(ok) + ' ' + string(n)", "True 12"},
      {"n := 5; ok := (0).TryParse('x', n); result := string(ok) + ' ' + string(n)", "False 5"},
      {"d := 0.0; ok := d.TryParse('1.25', d); result := string(ok) + ' ' + string(d)", "True 1.25"},
      {"result := (0).TryParse('12', 7)", "error: Variable required for TryParse procedure"},
      // Bytes and words in memory order: the last byte of 1.0 holds the sign and the exponent's high bits.
      {"d := 1.0; d.SetBytes(7, $BF); result := d", "-1"},
      {"d := 1.0; d.SetWords(3, $4000); result := d", "2"},
      {"d := 0.0; d.BuildUp(True, 0, 3); result := d", "-8"},
      {"d := 0.0; d.BuildUp(False, (1.5).Fraction, 1); result := d", "3"},
      {"result := (1.0).SetBytes(0, 1)", "error: Variable required for SetBytes procedure"},
      {"var a: array of variant; begin s := 'hello'; SetLength(a, 4); s.CopyTo(1, a, 1, 2); result := a end", "[, e, l, ]"},
      {"var a; begin s := 'hello'; a := ['x']; s.CopyTo(4, a, 0, 1); s.CopyTo(0, a, 1, 0); result := a end", "[o]"},
      {"var a; begin s := 'hello'; a := ['x']; s.CopyTo(4, a, 0, 2) end", "error: String index out of range"},
      {"var a; begin s := 'hello'; a := ['x', 'y']; s.CopyTo(0, a, 1, 2) end", "error: Array index out of range"},
      {"var a; begin s := 'hello'; a := ['x']; s.CopyTo(0, a, -1, 1) end", "error: Array index out of range"},
      {"var a; begin s := 'hello'; a := 5; s.CopyTo(0, a, 0, 1) end", "error: CopyTo needs an array variable"},
      {"s := 'hello'; s.CopyTo(0, ['x'], 0, 1)", "error: Variable required for CopyTo procedure"},
      // A typed array keeps its element type: char arrays take the character codes, others convert as an assignment
      // does (and nothing is written when one element cannot be).
      {"var a: array of char; begin s := 'h\u00e9'; SetLength(a, 3); s.CopyTo(0, a, 1, 2); result := a end",
       "[0, 104, 233]"},
      {"var a: array of integer; begin s := '4x'; SetLength(a, 2); s.CopyTo(0, a, 0, 2) end",
       "error: Could not convert variant of type (String) into type (Integer)"},
      {"var a: array of integer; begin s := '42'; SetLength(a, 2); s.CopyTo(0, a, 0, 2); result := a[0] + a[1] end", "6"},
      {"var a: array of integer; begin s := '4x'; SetLength(a, 2); try s.CopyTo(0, a, 0, 2) except end; result := a end",
       "[0, 0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunProgram(c.program), c.expected) << c.program;
}

// A document whose query answers the children with the tag asked for.
class TQueryNode : public THtmlNode {
 public:
  // Query is compared with the whole tag, not parsed as a selector, and the second parameter is
  // ignored. No match gives an empty list, not a null pointer.
  std::unique_ptr<THtNodeList> GetJQueryList(const String& Query, bool) override {
    auto list = std::make_unique<THtNodeList>(false);
    // Walks the direct children in document order; deeper nodes are not looked at. The nodes put
    // in the list stay children of this node.
    for (Integer i = 0; i < Count(); ++i)
      if (GetNode(i)->Tag() == Query) list->Add(GetNode(i));
    return list;
  }
};

TEST(ScriptLibrary, DollarQueriesTheDocumentOrAGivenNode) {
  // One document serves all the programs of this test and outlives each engine made in run. None
  // of the programs may change it, which the last check confirms.
  TQueryNode doc;
  // release() gives the node up to the tree. The order matters to the checks below: p at index 0,
  // div at 1, p at 2.
  for (const char16_t* tag : {u"p", u"div", u"p"}) doc.AddNode(THtmlNode::CreateTagged(tag).release());
  // Works like RunProgram, but with the document registered; passing false leaves the name
  // document undefined for the script.
  const auto run = [&](const char16_t* Program, bool WithDocument = true) -> std::string {
    try {
      THtScriptParser engine(Program);
      // Has to come before Run, because $ with a tag alone looks for its document while the script
      // runs.
      if (WithDocument) engine.SetObj(u"document", &doc);
      engine.Run();
      return ScriptResultText(engine);
    } catch (const Exception& e) {
      return ScriptErrorText(e);
    }
  };
  EXPECT_EQ(run(u"result := $('p').Count"), "2");
  EXPECT_EQ(run(u"result := ''; for n in $('div') do result := result + n.Tag"), "div");
  // The second p of the list is the third child of the document, so its ChildIndex is 2, not its
  // position 1 in the list.
  EXPECT_EQ(run(u"result := $(document, 'p')[1].ChildIndex"), "2");
  // A node given without a query is wrapped as a list holding just that node: count 1, tag div.
  EXPECT_EQ(run(u"l := $(document.Items[1]); result := IntToStr(l.Count) + l[0].Tag"), "1div");
  // A context node of a kind that answers no queries gives an empty list.
  EXPECT_EQ(run(u"result := $(THtmlNode.Create, 'p').Count"), "0");
  EXPECT_EQ(run(u"result := $('p').Count", false), "error: JQuery $() function is available only inside HTML document");
  // The document is registered here, so the missing arguments are what fails, not the missing
  // document.
  EXPECT_EQ(run(u"result := $()"), "error: Parameter count mismatch for function $");
  // A starts-with test: some error is required for a context object that is no node, whatever its
  // wording.
  EXPECT_EQ(run(u"result := $(TStringList.Create, 'p')").rfind("error: ", 0), 0u);
  // Neither the lists nor the engines that held these nodes have removed or freed the document's
  // children.
  EXPECT_EQ(doc.Count(), 3);
}

// A list kept across a change of the document: the nodes the document freed read as nil (and using one is a clear
// script error), never as freed memory or as the nodes that took their place.
TEST(ScriptLibrary, DollarListOutlivesItsNodes) {
  // The list keeps its length when its nodes die: after InnerHTML is replaced, l.Count is still 2
  // while l[0] is nil. In the looping row the first pass sees a live node and then empties the
  // document, so the second sees nil, giving "yn". Freeing the list inside the loop ends the loop
  // after one pass.
  const struct {
    // An index past the list's end is a different error from a dead node: l[2] is out of bounds,
    // while l[1] is nil and fails when its Tag is read.
    const char16_t* program;
    const char* expected;
  } cases[] = {
      {u"l := $('p'); document.InnerHTML := '<p>new</p>'; result := IntToStr(l.Count) + Iif(Assigned(l[0]), 'True', 'False')",
       "2False"},
      {u"l := $('p'); document.InnerHTML := ''; result := l[1].Tag", "error: Object is nul"},
      {u"l := $('p'); document.InnerHTML := '<p>a</p><p>b</p>'; result := ''; "
       u"for n in l do result := result + Iif(Assigned(n), 'True', 'False') + ' '",
       "False False "},
      {u"l := $(document.Items[1]); document.InnerHTML := ''; result := Assigned(l.Items[0])", "False"},
      // A node the script made and freed itself.
      {u"n := THtmlNode.Create; l := $(n); n.Free; result := IntToStr(l.Count) + Iif(Assigned(l[0]), 'y', 'n')", "1n"},
      {u"l := $('p'); document.InnerHTML := ''; result := l[2]", "error: List index out of bounds (2)"},
      // A tree the script made and freed; a node of the document cannot be moved into a tree of the script.
      {u"l := $('p'); t := THtmlNode.Create; t.AddNode(l[0])", "error: Object THtmlNode is not owned by the script"},
      {u"t := THtmlNode.Create; t.InnerHTML := '<b>x</b>'; l := $(t.Items[0]); t.Free; result := Assigned(l[0])", "False"},
      // The document changes, or the list is freed, while a loop walks the list.
      {u"l := $('p'); result := ''; for n in l do begin result := result + Iif(Assigned(n), 'y', 'n'); "
       u"document.InnerHTML := '' end",
       "yn"},
      {u"l := $('p'); result := 0; for n in l do begin result := result + 1; l.Free end", "1"},
  };
  for (const auto& c : cases) {
    // A fresh document for each row, since the programs replace or empty its content. Declared
    // before the engine, it is also destroyed after it.
    TQueryNode doc;
    for (const char16_t* tag : {u"p", u"div", u"p"}) doc.AddNode(THtmlNode::CreateTagged(tag).release());
    std::string got;
    try {
      THtScriptParser engine(c.program);
      engine.SetObj(u"document", &doc);
      engine.Run();
      got = ScriptResultText(engine);
    } catch (const Exception& e) {
      got = ScriptErrorText(e);
    }
    // Copies each UTF-16 unit into a char for the failure message, which fits because the programs
    // in this table are plain ASCII.
    EXPECT_EQ(got, c.expected) << std::string(c.program, c.program + std::char_traits<char16_t>::length(c.program));
  }
}

// ReleaseObject hands an object the script made to the host: the engine neither frees it nor lets the script free
// it, and what a script hands over still counts against its memory limit while it lives.
TEST(ScriptLibrary, ReleaseObjectHandsTheObjectToTheHost) {
  // Shared by all the runs of this test and visible to the scripts as l, so it has to be emptied
  // between them.
  TList kept;  // what the host took over, freed here
  const auto run = [&](const char16_t* Program, Int64 MemoryLimit = 0) -> std::string {
    std::string got;
    try {
      THtScriptParser engine(Program);
      engine.MemoryLimit = MemoryLimit;
      engine.SetObj(u"l", &kept);
      engine.Run();
      got = ScriptResultText(engine);
    } catch (const Exception& e) {
      got = ScriptErrorText(e);
    }
    // The engine was destroyed at the end of the try block, so whatever the caller finds in kept
    // has outlived it.
    return got;
  };
  // The list holds untyped pointers; the cast to TObject gives delete a type to work on. Clearing
  // afterwards keeps the next call from deleting the same objects again. Every entry must be an
  // object the host really owns.
  const auto freeKept = [&] {
    for (Integer i = 0; i < kept.Count(); ++i) delete static_cast<TObject*>(kept[i]);
    kept.Clear();
  };
  // Releasing changes the owner, not the script's access: s.Count still works after the hand-over.
  EXPECT_EQ(run(u"s := TStringList.Create; s.Add('x'); l.Add(ReleaseObject(s)); result := s.Count"), "1");
  // Stops the test here if nothing was kept, because the next statements read element 0.
  ASSERT_EQ(kept.Count(), 1);
  // The engine is gone and the list lives on.
  auto* list = static_cast<TStringList*>(kept[0]);
  // The handle still leads back to the same object, so the end of the engine did not retire it.
  EXPECT_EQ(HandleToObject(ExistingObjectHandle(list)), list);
  EXPECT_EQ(list->Strings(0), u"x");
  freeKept();

  // The first row adds the list before s.Free fails, so an object is left in kept although the
  // program ends in an error. The last row passes the host's own list, which comes back unchanged.
  const struct {
    const char16_t* program;
    const char* expected;
  } cases[] = {
      {u"s := TStringList.Create; l.Add(ReleaseObject(s)); s.Free", "error: Object TStringList is not owned by the script"},
      {u"result := ReleaseObject('x')", "error: Object instance expected"},
      {u"result := Assigned(ReleaseObject(nil))", "False"},
      // An object the engine does not own is left alone.
      {u"result := ReleaseObject(l) = l", "True"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.program), c.expected) << Utf16ToUtf8(c.program);
    // Needed after each row, failed ones included, so that no object leaks or reaches the next
    // run.
    freeKept();
  }
  // The limit is 1 << 20 = 1048576. If released objects left the account, all 20000 lists could be
  // made without reaching it.
  EXPECT_EQ(run(u"for i := 1 to 20000 do l.Add(ReleaseObject(TStringList.Create))", 1 << 20),
            "error: Script memory limit exceeded");
  // The loop was cut short; the objects handed over before the error remain the host's and are
  // freed next.
  EXPECT_LT(kept.Count(), 20000);
  freeKept();
  // What the engine or a native owner frees is not the host's to free after the engine is gone.
  for (const char16_t* program : {u"f := Eval('function(a: integer): integer begin result := a end'); l.Add(ReleaseObject(f))",
                                  u"o := TComponent.Create(nil); l.Add(ReleaseObject(TComponent.Create(o)))"}) {
    // Compares the beginning alone, since the class name after "Object T" differs between the two
    // programs.
    EXPECT_EQ(run(program).rfind("error: Object T", 0), 0u) << Utf16ToUtf8(program);
    // ReleaseObject fails before l.Add is called, so no pointer that others will free gets into
    // the list.
    EXPECT_EQ(kept.Count(), 0);
    freeKept();
  }
}

TEST(ScriptLibrary, ArraysAndVariablesComeBack) {
  // One byte for each character: é gives the single byte 233, where UTF-8 would give two and a
  // length of 3.
  EXPECT_EQ(RunProgram("var b; begin b := StringtoBytes('A\u00e9'); result := Format('%d %d %d', [Length(b), b[0], b[1]]) end"),
            "2 65 233");
  // Every character of the second argument is a separator by itself, so both the comma and the
  // semicolon split.
  EXPECT_EQ(RunProgram("var a; begin a := SplitString('a,b;c', ',;'); result := a[0] + a[1] + a[2] + IntToStr(Length(a)) end"),
            "abc3");
  // 'QUI=' decodes to the two bytes of "AB"; the array counts from zero, so a[1] is B, 66.
  EXPECT_EQ(RunProgram("var a; begin a := Base64DecodetoBytes('QUI='); result := a[1] end"), "66");
}

// Ending a timer that was never started logs nothing, which is why exactly one line is expected
// after three console calls.
TEST(ScriptLibrary, ConsoleTimersAndAssert) {
  TLinesDebugger d;
  EXPECT_EQ(RunProgram("console.time('t'); console.timeEnd('t'); console.timeEnd('never'); result := 1", &d), "1");
  ASSERT_EQ(d.Lines.size(), 1u);
  // The elapsed time between the name and "ms" varies from run to run, so the beginning and the
  // end are checked separately.
  EXPECT_EQ(d.Lines[0].rfind("cmtInfo t: ", 0), 0u) << d.Lines[0];
  EXPECT_EQ(d.Lines[0].substr(d.Lines[0].size() - 2), "ms");
  // A failed assert does two things: it logs its message as an error and then raises. The debugger
  // still holds the timer line from before, hence back() for the newest.
  EXPECT_EQ(RunProgram("console.assert(False, 'boom')", &d), "error: Assertion failed: boom");
  EXPECT_EQ(d.Lines.back(), "cmtError boom");
}

TEST(ScriptLibrary, EachEngineKeepsItsOwnConsole) {
  // The console is there without running anything, so two empty programs are enough.
  THtScriptParser a(u""), b(u"");
  const Variant ca = a.GetVar(u"console"), cb = b.GetVar(u"console");
  EXPECT_NE(VariantToObjectOrNil(ca), nullptr);
  EXPECT_NE(VariantToObjectOrNil(ca), VariantToObjectOrNil(cb));
  // An engine's console also differs from the one of the process-wide engine.
  EXPECT_NE(VariantToObjectOrNil(ca), VariantToObjectOrNil(GetHtScriptGlobal()->GetVar(u"console")));
}

// The sleep is far longer than the limit, so it has to be cut off while waiting and not merely
// counted afterwards.
TEST(ScriptLibrary, SleepCountsAgainstTheTimeLimit) {
  THtScriptParser engine(u"Sleep(100000)");
  engine.TimeLimit = 50;
  try {
    engine.Run();
    // Reached when Run returns normally; without it a missing limit would pass unnoticed.
    FAIL() << "no limit error";
  } catch (const EHtScriptLimitError& e) {
    // The position follows the text in the message, so just the beginning is compared.
    EXPECT_EQ(Utf16ToUtf8(e.Message()).rfind("Script time limit exceeded", 0), 0u);
  }
}

TEST(ScriptLibrary, ScriptMadeEnginesAreRestrictedAndShareTheMakersSettings) {
  // The inner engine's variables stay readable by its maker after the inner program has ended.
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create('x := 5'); e.Run; result := e.GetVar('x') end"), "5");
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create(''); e.SetVar('y', 2); result := e.Evaluate('y * 21') end"),
            "42");
  // Parse is enough before RunFunction; the inner program itself need not run.
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create('function f(a): integer; begin result := a + 1 end;'); "
                "e.Parse; result := e.RunFunction('f', 9) end"),
            "10");
  // Through scripter a script reaches its own engine, but registering native routines is not
  // offered to it, and running it again while it runs is refused.
  EXPECT_EQ(RunProgram("scripter.RegisterFunc('f(): integer', 0)"), "error: Method RegisterFunc not found in class THtScriptParser");
  EXPECT_EQ(RunProgram("scripter.Run"), "error: Script is running");
  // The doubled quotes become single ones in the inner program. Its refusal passes through e.Run
  // and ends the outer program with the same error.
  EXPECT_EQ(RunProgram("var e; begin e := THtScriptParser.Create('result := FileExists(''/etc/passwd'')'); e.Run end"),
            "error: File access denied: /etc/passwd");
  // A nested engine that loops for ever ends at its maker's time limit.
  THtScriptParser engine(u"var e; begin e := THtScriptParser.Create('while true do ;'); e.Run end");
  // Set on the outer engine alone, so the inner endless loop can end within the test only if the
  // limit reaches it too.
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
