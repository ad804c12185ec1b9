/*
 * Evaluates script expressions from source text and checks the value, the exact kind of the result
 * and the error message. The table tests go through the static one-shot evaluation and compare
 * plain text, so results and failures share one column. The fixture tests keep one engine for the
 * whole test, so that a variable set on it is visible to each expression computed afterwards. They
 * cover stores, callbacks, the evaluation stack and very long expressions.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_tokenizer.h"

namespace ht {
namespace {

// "TEXT (TYPE)" of an expression's value, or "error: MESSAGE".
std::string Eval(const char* text) {
  // An engine error becomes text too, so a table row can expect a failure the same way as a value.
  try {
    const Variant v = TScriptExpression::Evaluate(Utf8ToUtf16(text));
    return Utf16ToUtf8(ScriptValueText(v)) + " (" + Utf16ToUtf8(VarTypeText(v.VType())) + ")";
  } catch (const Exception& e) {
    return "error: " + Utf16ToUtf8(e.Message());
  }
}

TEST(ScriptEvaluator, ResultsAndTypes) {
  // The rows pin down where kinds change. 5000000000 - 705032706 is 4294967294 and comes back as
  // LongWord, while the next number up, 4294967295, is already Int64. The order of operands
  // matters for text: 'abc' + 1 counts the text as 0 and gives 1, but 1 + 'abc' is a conversion
  // error. An unset x is an error on its own and counts as 0 in x + 1.
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"1 + 2", "3 (Integer)"},
      {"2147483647 + 1", "-2147483648 (Integer)"},
      {"1 + 2.5", "3.5 (Double)"},
      {"'12' + 1", "13 (Double)"},
      {"'abc' + 1", "1 (Double)"},
      {"'a' + 'b'", "ab (String)"},
      {"7 / 2", "3.5 (Double)"},
      {"7 div 2", "3 (Integer)"},
      {"7 mod -2", "1 (Integer)"},
      {"'6' * '7'", "42 (Double)"},
      {"'10' - 4", "6 (Double)"},
      {"3000000000 + 0", "3000000000 (LongWord)"},
      {"5000000000 + (-705032706)", "4294967294 (LongWord)"},
      {"5000000000 + (-705032705)", "4294967295 (Int64)"},
      {"5000000000 + (-4000000000)", "1000000000 (Integer)"},
      {"nil = nil", "True (Boolean)"},
      {"Null = 0", "False (Boolean)"},
      {"Null <> 0", "True (Boolean)"},
      {"Null = Null", "True (Boolean)"},
      {"'b' in ['a'..'c']", "True (Boolean)"},
      {"'d' in ['a'..'c']", "False (Boolean)"},
      {"5 in [1, 3..6]", "True (Boolean)"},
      {"2 in [1, 3..6]", "False (Boolean)"},
      {"2 not in [1, 2]", "False (Boolean)"},
      {"-5 in [-7..-3]", "True (Boolean)"},
      {"5 is Integer", "True (Boolean)"},
      {"'5' is Integer", "False (Boolean)"},
      {"1 < 2", "True (Boolean)"},
      {"'a' < 'b'", "True (Boolean)"},
      {"2.5 >= 2", "True (Boolean)"},
      {"true or false", "True (Boolean)"},
      {"not true", "False (Boolean)"},
      {"6 and 3", "2 (Integer)"},
      {"[1, 'a', [2, 3]]", "[1, a, [2, 3]] (array of Variant)"},
      {"MakeArray(1, 2)", "[1, 2] (array of Variant)"},
      {"[1..3]", "[[1, 3]] (array of Variant)"},
      {"3..5", "3..5 (Range)"},
      {"-'2.5'", "-2.5 (Double)"},
      {"x", "error: Variable x is not initialized at line 0 \r\n"},
      {"x + 1", "1 (Integer)"},
      {"1 + 'abc'", "error: Could not convert variant of type (String) into type (Double)"},
      {"foo(1)", "error: Function foo not found at line 0 \r\n"},
      {"'abc", "error: Unterminated string at line 1"},
      {"1 / 0", "error: Floating point division by zero"},
      {"1.0 / 0.0", "error: Floating point division by zero"},
      {"1 div 0", "error: Division by zero"},
      {"[5, 6, 7][1]", "6 (Integer)"},
      {"[5, 6][2]", "error: Array index out of range at line 0 \r\n"},
      {"x.Caption", "error: Object instance expected. Method: Caption at line 0 \r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

TEST(ScriptEvaluator, IntegerHardening) {
  // The term -2147483646 - 2 builds the lowest 32-bit value by arithmetic. A shift count of 33
  // becomes 33 mod 32 = 1, so 1 shl 33 is 2, and a count of -1 becomes 31, which reaches the sign
  // bit. In -1 shr 28 zeros come in from the left, which leaves the top four bits, 15.
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      // Wrapping at 32 bits, computed on unsigned values.
      {"2147483647 * 2", "-2 (Integer)"},
      {"(-2147483646 - 2) - 1", "2147483647 (Integer)"},
      {"-(-2147483646 - 2)", "-2147483648 (Integer)"},
      // The lowest value div or mod -1 would trap on x86.
      {"(-2147483646 - 2) div -1", "-2147483648 (Integer)"},
      {"(-2147483646 - 2) mod -1", "0 (Integer)"},
      {"(-9223372036854775807 - 1) div -1", "-9223372036854775808 (Int64)"},
      // Shift counts mod 32, and mod 64 for 64-bit values.
      {"1 shl 33", "2 (Integer)"},
      {"1 shl -1", "-2147483648 (Integer)"},
      {"5000000000 shl 64", "5000000000 (Int64)"},
      {"-1 shr 28", "15 (Integer)"},
      // A float out of an integer kind's range, NaN or infinite.
      {"3e20 div 1", "error: Overflow while converting variant of type (Double) into type (Int64)"},
      {"1e400 mod 2", "error: Overflow while converting variant of type (Double) into type (Int64)"},
      {"(1e400 - 1e400) div 1", "error: Overflow while converting variant of type (Double) into type (Int64)"},
      {"1 shl 1e100", "error: Overflow while converting variant of type (Double) into type (Int64)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

// An engine whose expressions see its variables.
struct TEngineFixture : ::testing::Test {
  THtScriptParser engine;
  // Variables live in the engine and survive the change of tokenizer, so several calls in a test
  // see the same ones. NextNonSpace has to run before ParseTokens, which starts from the current
  // token.
  Variant Calc(const char* text) {
    engine.Tokenizer = std::make_unique<TScriptTokenizer>(Utf8ToUtf16(text));
    engine.Tokenizer->fParser = &engine;
    engine.Tokenizer->ScriptUnit = engine.MainUnit;
    engine.Tokenizer->NextNonSpace();
    TScriptExpression e;
    e.ParseTokens(&engine);
    return e.Calc();
  }
  // Stores Value through the expression's assignment mode with the compound operation Op.
  void Store(const char* target, const Variant& Value, TExOperation Op = eoNone) {
    engine.Tokenizer = std::make_unique<TScriptTokenizer>(Utf8ToUtf16(target));
    engine.Tokenizer->fParser = &engine;
    engine.Tokenizer->NextNonSpace();
    TScriptExpression e;
    e.ParseTokens(&engine);
    // The target is parsed like any other expression; setting these fields afterwards is what
    // makes Calc store instead of read. With x = 5, a Value of 1 and eoPlus, x becomes 6.
    e.fIsAssign = true;
    e.fAssignOperation = Op;
    e.AssignVar = Value;
    e.Calc();
  }
};

TEST_F(TEngineFixture, DatesStayDates) {
  engine.SetVar(u"d", Variant::FromDate(10));
  // The date kind survives on either side of a plus and on the left of a minus: date 10 plus 1 is
  // the date 11, not the Double 11.
  const Variant v = Calc("d + 1");
  EXPECT_EQ(v.VType(), varDate);
  EXPECT_DOUBLE_EQ(v.VDouble(), 11);
  EXPECT_EQ(Calc("1 + d").VType(), varDate);
  EXPECT_EQ(Calc("d - 1").VType(), varDate);
}

TEST_F(TEngineFixture, OrEvaluatesBothSides) {
  // A lambda without captures can still reach a static local. The reset is needed because a static
  // keeps its count when the test is repeated in one process.
  static int calls;
  calls = 0;
  engine.RegisterMagicFunc(u"count", [](THtScriptParser*, TScriptStack&, Integer, Integer, Variant& Res) {
    ++calls;
    Res = Variant(false);
  }, 0, u"function count: boolean");
  // The left side already settles the result, so a count of one shows that the right side ran
  // anyway.
  EXPECT_TRUE(Calc("True or count()").AsBoolean());
  EXPECT_EQ(calls, 1);
}

TEST_F(TEngineFixture, StoresIntoVariablesElementsAndCharacters) {
  engine.SetVar(u"x", Variant(5));
  Store("x", Variant(1), eoPlus);
  EXPECT_EQ(engine.GetVar(u"x").VInteger(), 6);
  Store("x", Variant(2), eoMul);
  EXPECT_EQ(engine.GetVar(u"x").VInteger(), 12);
  // Array elements count from 0. Element 0 is not stored to and prints as empty text, and element
  // 2 is 4 and then 4 + 3 = 7.
  engine.SetVar(u"a", Variant::CreateArray(3));
  Store("a[1]", Variant(u"q"));
  Store("a[2]", Variant(4));
  Store("a[2]", Variant(3), eoPlus);
  EXPECT_EQ(Utf16ToUtf8(ScriptValueText(engine.GetVar(u"a"))), "[, q, 7]");
  engine.SetVar(u"s", Variant(u"abc"));
  // Characters of a string count from 1, unlike array elements, so s[2] is b and s[4] is one past
  // the end.
  EXPECT_EQ(Calc("s[2]").AsString(), u"b");
  EXPECT_THROW(Calc("s[4]"), EHtScriptException);
  Store("s[2]", Variant(u"X"));
  EXPECT_EQ(engine.GetVar(u"s").AsString(), u"aXc");
  // A constant gives no place to store into. Only the first 29 characters are compared, the length
  // of the expected phrase, so whatever follows it in the message does not matter.
  try {
    Store("5", Variant(1));
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message().substr(0, 29), u"Variable or property expected");
  }
}

TEST_F(TEngineFixture, FailedEvaluationsLeaveNothingOnTheStack) {
  engine.SetVar(u"y", Variant(u"abc"));
  // The text in y makes the div fail at the deepest point, when 1, 2 and 3 are already waiting as
  // operands.
  engine.Tokenizer = std::make_unique<TScriptTokenizer>(u"1 + (2 * (3 + y div 2))");
  engine.Tokenizer->fParser = &engine;
  engine.Tokenizer->NextNonSpace();
  TScriptExpression e;
  e.ParseTokens(&engine);
  // One parsed expression is run again and again, because operands left over from one failure
  // would lie beneath those of the next run.
  for (int i = 0; i < 3; ++i) {
    EXPECT_ANY_THROW(e.Calc());
    EXPECT_EQ(e.RunStackCount, 0);
  }
  EXPECT_EQ(engine.ExceptionLine, 0);
}

TEST_F(TEngineFixture, LongOperatorChainsEvaluateWithoutRecursion) {
  std::string text = "n";
  // The sum holds n once and then 100000 more times, hence 100001 for n = 1. An evaluator that
  // called itself for each operator could exhaust the native stack here.
  for (int i = 0; i < 100000; ++i) text += " + n";
  engine.SetVar(u"n", Variant(1));
  EXPECT_EQ(Calc(text.c_str()).VInteger(), 100001);
}

TEST_F(TEngineFixture, LongArrayConstructorsGetRoomOnTheStack) {
  std::string text = "[";
  // The constructor takes its elements as operands, so all 5000 wait on the stack together. Each
  // element equals its index, which makes the last one easy to check.
  for (int i = 0; i < 5000; ++i) text += (i ? ", " : "") + std::to_string(i);
  text += "]";
  const Variant v = Calc(text.c_str());
  EXPECT_EQ(v.ArrayCount(), 5000);
  EXPECT_EQ(v.ArrayGet(4999).VInteger(), 4999);
}

TEST_F(TEngineFixture, HooksSeeReadsAndWritesButNeverTemporaries) {
  int reads = 0, writes = 0;
  engine.fOnGetVar = [&reads](TExVariable& V) {
    EXPECT_FALSE(V.IsTemp());
    ++reads;
  };
  engine.fOnSetVar = [&writes](TExVariable& V) {
    EXPECT_FALSE(V.IsTemp());
    ++writes;
  };
  // The hooks are already set, so this write is counted. In h * 3 + 1 the product 6 is a temporary
  // value, and only the read of h may reach the hook.
  engine.SetVar(u"h", Variant(2));
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(Calc("h * 3 + 1").VInteger(), 7);
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace ht
