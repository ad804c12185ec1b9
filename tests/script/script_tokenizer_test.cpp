/*
 * Feeds short program texts to the script tokenizer and compares what comes back with hand-written
 * expectations. Most tests loop on NextNonSpace or NextToken until it returns false, reading the
 * tokenizer's current Token, or its Scope, after each call and before the next one. A helper turns
 * a whole text into a list of strings, so that one table can cover many spellings. The later tests
 * look at positions and line numbers, the reserved word table, errors with and without a handler,
 * the markers around generic arguments, and the scope that reserved words open and close.
 */
#include "script/script_tokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_exception.h"
#include "script/script_unit.h"

namespace ht {
namespace {

// The tokens of a text other than white space and comments, each as "KIND NAME" with "=VALUE" for numbers and the
// reserved type for reserved words.
std::vector<std::string> Tokens(const String& text) {
  // No OnError is set here, so a tokenizer error leaves this helper as an EHtScriptException
  // instead of shortening the list.
  TScriptTokenizer tk(text);
  std::vector<std::string> out;
  while (tk.NextNonSpace()) {
    const TScriptToken& t = tk.Token;
    // The space after the kind is written even when Name is empty. That is why the tables expect
    // "ttAssign " with a trailing blank, and "ttInt =1" for a number, whose Name is empty.
    std::string s = Utf16ToUtf8(EnumName(t.TokenType)) + " " + Utf16ToUtf8(t.Name);
    if (t.TokenType == ttInt) s += "=" + std::to_string(t.AsInt64);
    if (t.TokenType == ttNum) s += "=" + Utf16ToUtf8(FloatToJSText(t.AsNumber));
    if (t.TokenType == ttReserved) s += " " + Utf16ToUtf8(EnumName(t.ReservedType));
    out.push_back(s);
  }
  return out;
}

using V = std::vector<std::string>;

TEST(ScriptTokenizer, TokensOfEachKind) {
  // Among the less obvious rows, 9223372036854775808 is 2^63, one more than a signed 64-bit
  // integer can hold, so it is expected as ttNum rather than ttInt. "#13#10" joins into a single
  // string token, and "a /= 1" gives a division and an equals sign where "a *= 2" gives one
  // ttAssign.
  const struct {
    const char* text;
    V tokens;
  } cases[] = {
      // Signs belong to a number only after an operator, an assignment, a comma or an opening bracket.
      {"x := -1", {"ttVar x", "ttAssign ", "ttInt =-1"}},
      {"x - 1", {"ttVar x", "ttOperation -", "ttInt =1"}},
      {"(-.5)", {"ttBracket (", "ttNum =-0.5", "ttCloseBr )"}},
      {"a += 1", {"ttVar a", "ttAssign +", "ttInt =1"}},
      {"a -= 1; a *= 2", {"ttVar a", "ttAssign -", "ttInt =1", "ttDelimiter ", "ttVar a", "ttAssign *", "ttInt =2"}},
      {"a /= 1", {"ttVar a", "ttOperation /", "ttBool =", "ttInt =1"}},
      {"1..10", {"ttInt =1", "ttRange ", "ttInt =10"}},
      {".5", {"ttNum =0.5"}},
      {"5.", {"ttNum =5"}},
      {"1e3 2.5E-1", {"ttNum =1000", "ttNum =0.25"}},
      {"9223372036854775808", {"ttNum =9223372036854776000"}},
      {"#$41", {"ttStr A"}},
      {"#13#10", {"ttStr \r\n"}},
      {"$FF $ff", {"ttInt =255", "ttInt =255"}},
      {"%101", {"ttInt =5"}},
      {"'it''s'", {"ttStr it's"}},
      {"&begin", {"ttVar begin"}},
      {"& x", {"ttOperation &", "ttVar x"}},
      {"obj.end", {"ttVar obj", "ttMethod ", "ttVar end"}},
      {"Begin BEGIN begin", {"ttReserved begin rtBegin", "ttReserved begin rtBegin", "ttReserved begin rtBegin"}},
      {"a<>b a<=b a=>b", {"ttVar a", "ttBool <>", "ttVar b", "ttVar a", "ttBool <=", "ttVar b", "ttVar a", "ttBool =>",
                          "ttVar b"}},
      {"f(x) $(x)", {"ttFunc f", "ttBracket (", "ttVar x", "ttCloseBr )", "ttFunc jquery", "ttBracket (", "ttVar x",
                     "ttCloseBr )"}},
      {"@f ^ [1]", {"ttAddress ", "ttVar f", "ttRef ^", "ttSquare [", "ttInt =1", "ttCloseSquare ]"}},
      {"x: integer", {"ttVar x", "ttTypePref ", "ttVarType integer"}},
      {"true False and not div in is", {"ttBoolValue true", "ttBoolValue false", "ttBoolOp and", "ttBoolOp not",
                                        "ttOperation div", "ttOperation in", "ttOperation is"}},
      {"x // c\n(*)y{z}", {"ttVar x", "ttVar y"}},
      {"\xEF\xBB\xBFx", {"ttVar x"}},
      {"\xC3\xA4x1 _a", {"ttVar \xC3\xA4x1", "ttVar _a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(Utf8ToUtf16(c.text)), c.tokens) << c.text;
  // The length 3 is passed explicitly because a plain literal would end at the zero character. The
  // token b behind the zero must not appear.
  EXPECT_EQ(Tokens(String(u"a\0b", 3)), V{"ttVar a"});
}

TEST(ScriptTokenizer, WhiteSpaceAndCommentsAreTokensWithPositionsAndLines) {
  TScriptTokenizer tk(u"a\r\nb\rc\nd {x\ny} e");
  std::vector<std::string> seen;
  while (tk.NextToken())
    seen.push_back(Utf16ToUtf8(EnumName(tk.Token.TokenType)) + " " + std::to_string(tk.Token.Line) + " " +
                   std::to_string(tk.Token.StartPos) + "-" + std::to_string(tk.Token.EndPos));
  EXPECT_EQ(seen, (V{"ttVar 0 1-1", "ttSpace 0 2-3", "ttVar 1 4-4", "ttSpace 1 5-5", "ttVar 2 6-6", "ttSpace 2 7-7",
                     "ttVar 3 8-8", "ttSpace 3 9-9", "ttComment 3 10-14", "ttSpace 4 15-15", "ttVar 4 16-16"}));
  EXPECT_TRUE(tk.Empty);
}

TEST(ScriptTokenizer, TheReservedWordTableHoldsEightyFourWords) {
  EXPECT_EQ(ReservedWordCount, 84);
  for (const TReservedRec& r : ReservedWords) {
    const TReservedRec* found = FindReservedWord(r.Name);
    ASSERT_NE(found, nullptr) << Utf16ToUtf8(r.Name);
    // Comparing addresses also proves that names are unique: of two entries with the same name,
    // the lookup could return only one, and the other would fail here.
    EXPECT_EQ(found, &r);
    // Every word reads back as its kind in any case.
    TScriptTokenizer tk(u"x " + UpperCase(r.Name));
    // The first call reads the x in front, the second the upper-case word under test.
    tk.NextNonSpace();
    tk.NextNonSpace();
    EXPECT_EQ(tk.Token.TokenType, r.TT) << Utf16ToUtf8(r.Name);
    EXPECT_EQ(tk.Token.ReservedType, r.RT) << Utf16ToUtf8(r.Name);
  }
  EXPECT_EQ(FindReservedWord(u"function")->RT, rtFunc);
  EXPECT_EQ(FindReservedWord(u"operator")->RT, rtFunc);
  EXPECT_EQ(FindReservedWord(u"procedure")->RT, rtProc);
  EXPECT_EQ(FindReservedWord(u"inline")->TT, ttReserved);
  EXPECT_EQ(FindReservedWord(u"inline")->RT, rtNone);
  EXPECT_EQ(FindReservedWord(u"longint")->TT, ttVarType);
  for (const char16_t* ident : {u"as", u"nil", u"result", u"out", u"x", u"i"}) EXPECT_EQ(FindReservedWord(ident), nullptr);
  // Two-letter words are looked up; one-letter names never are.
  EXPECT_EQ(Tokens(u"do if of or on in is to"),
            (V{"ttReserved do rtDo", "ttReserved if rtIf", "ttReserved of rtOf", "ttBoolOp or", "ttReserved on rtOn",
               "ttOperation in", "ttOperation is", "ttReserved to rtTo"}));
}

TEST(ScriptTokenizer, ErrorsCarryTheLineAndTheModule) {
  // Lines in messages count from 1. In the second case the string opens on the second of three
  // lines, and that is the line reported.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"'abc", "Unterminated string at line 1"},
      {"x\n  'abc\ndef", "Unterminated string at line 2"},
      {"#70000", "Char index (70000) out of range (#0..#65535) at line 1"},
      {"a ? b", "Unexpected symbol ? at line 1"},
  };
  for (const auto& c : cases) {
    TScriptTokenizer tk(Utf8ToUtf16(c.text));
    try {
      while (tk.NextToken()) {
      }
      // Reached only when the text was read to its end without an exception. ADD_FAILURE, unlike
      // FAIL, lets the remaining cases run.
      ADD_FAILURE() << c.text;
    } catch (const EHtScriptException& e) {
      EXPECT_EQ(Utf16ToUtf8(e.Message()), c.message);
    }
  }
  THtScriptUnit unit(u"Helpers");
  unit.SetUnitText(u"x\n'abc");
  TScriptTokenizer tk(unit.UnitText());
  // With a unit attached, the message gains its name at the end and the exception carries it in
  // ScriptUnit.
  tk.ScriptUnit = &unit;
  try {
    while (tk.NextToken()) {
    }
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Unterminated string at line 2 unit Helpers");
    EXPECT_EQ(e.Line, 1);
    EXPECT_EQ(e.ScriptUnit, u"Helpers");
    EXPECT_EQ(e.LastLineText, u"'abc");
  }
}

TEST(ScriptTokenizer, HandledErrorsMoveOnAndEveryCallMakesProgress) {
  // With a handler every error is reported and reading goes on; any text ends within two calls per character (a
  // generic marker comes at most once at a place).
  const String texts[] = {u"?#70000'abc", u"type t<x<y>> = 1; > > <", u"class(x<y>) <<<>>>",
                          String(u"\x01\x02\x03 a ? ? '"), u"(((((", u"{unclosed", u"(*"};
  for (const String& text : texts) {
    TScriptTokenizer tk(text);
    Integer errors = 0;
    // Returning true marks the error as handled and reading continues; without a handler the same
    // errors are thrown, as the test above expects.
    tk.OnError = [&errors](TScriptTokenizer*, const String&) {
      ++errors;
      return true;
    };
    // The bound turns an endless loop into a failure, since ASSERT_LE leaves the test at once. For
    // "(*", with two characters, at most 5 calls may return a token.
    size_t calls = 0;
    while (tk.NextToken()) ASSERT_LE(++calls, 2 * text.size() + 1) << Utf16ToUtf8(text);
  }
}

TEST(ScriptTokenizer, GenericMarkersTakeNoCharacterAndComeOncePerPlace) {
  TScriptTokenizer tk(u"type t<x> = 1;");
  V kinds;
  while (tk.NextNonSpace()) kinds.push_back(Utf16ToUtf8(EnumName(tk.Token.TokenType)) + " " + Utf16ToUtf8(tk.Token.Name));
  // Each marker stands before the bracket it announces, and the bracket still follows as its own
  // ttBool token. The ttInt entry shows no value because only kind and Name are collected here.
  EXPECT_EQ(kinds, (V{"ttReserved type", "ttVar t", "ttGenericLeft ", "ttBool <", "ttVar x", "ttGenericRight ",
                      "ttBool >", "ttBool =", "ttInt ", "ttDelimiter "}));
}

TEST(ScriptTokenizer, ScopesFollowTheReservedWords) {
  // Scope is sampled after each token, so scopes[i] is the state once token i has been read.
  // Tokens 0 to 4 are begin, case, x, of and end; the pop is already visible at end itself.
  TScriptTokenizer tk(u"begin case x of end; uses a.b.c; procedure f; var x:");
  std::vector<TReservedType> scopes;
  while (tk.NextNonSpace()) scopes.push_back(tk.Scope);
  // Stops the test before the indexing below could run past the end of a list that came out too
  // short.
  ASSERT_GE(scopes.size(), 12u);
  EXPECT_EQ(scopes[0], rtBegin);
  EXPECT_EQ(scopes[1], rtCase);
  EXPECT_EQ(scopes[4], rtBegin);  // end pops the case
  // The dotted module name in a uses clause is one identifier.
  TScriptTokenizer u(u"uses System.Classes, b;");
  // OriginalName is collected here, and the expected text keeps the capitals of System.Classes.
  // Entry 0 is the word uses, entry 1 the dotted name.
  V toks;
  while (u.NextNonSpace()) toks.push_back(Utf16ToUtf8(u.Token.OriginalName) + "/" + Utf16ToUtf8(EnumName(u.Token.TokenType)));
  EXPECT_EQ(toks[1], "System.Classes/ttVar");
  EXPECT_EQ(u.Scope, rtUnit);  // the semicolon closed the uses scope
}

}  // namespace
}  // namespace ht
