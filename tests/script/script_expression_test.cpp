/*
 * Checks what the expression parser builds, mostly by reading its item list in postfix order
 * instead of computing a value. Operands stand before the operator that takes them and calls carry
 * their argument count, so precedence and grouping can be read off the sequence. Strict parsing
 * throws at the first fault, while tolerant parsing records diagnostics and carries on, and the
 * resulting list must still be fit to evaluate or be refused cleanly. Further tests check the
 * source positions kept with items and string literals.
 */
#include "script/script_expression.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {
namespace {

std::string Postfix(const char* text) {
  auto e = TScriptExpression::CreateAndParse(Utf8ToUtf16(text));
  return Utf16ToUtf8(PostfixText(*e));
}

std::string ParseError(const char* text) {
  // The fallback text matches no expected message, so a faulty text that parses without complaint
  // fails its row.
  try {
    TScriptExpression::CreateAndParse(Utf8ToUtf16(text));
  } catch (const EHtScriptException& e) {
    return Utf16ToUtf8(e.Message());
  }
  return "(no error)";
}

TEST(ScriptExpressionParser, PostfixSequences) {
  // In a + b * c the product is listed before the sum, so it is computed first. The number after a
  // slash counts the arguments; an object before a dot lies below them and is not counted, as in
  // .f/2. A minus sign is folded into a literal, as in -1, but becomes eoUnarMinus before a name.
  // In the last row parsing simply stops at index, which is no operator.
  const struct {
    const char* text;
    const char* items;
  } cases[] = {
      {"a + b * c", "a b c eoMul eoPlus"},
      {"a - b - c", "a b eoMinus c eoMinus"},
      {"not a = b", "a eoNot b eoEq"},
      {"x = -y", "x y eoUnarMinus eoEq"},
      {"a and -b", "a b eoUnarMinus eoAnd"},
      {"1..-x", "1 x eoUnarMinus eoRange"},
      {"f(-1, -x)", "-1 x eoUnarMinus f/2"},
      {"-(-x)", "x eoUnarMinus eoUnarMinus"},
      {"not not a", "a eoNot eoNot"},
      {"+x", "x"},
      {"x not in [1, 2]", "x 1 2 _createarray/2 eoNotIn"},
      {"[1, 2]", "1 2 _createarray/2"},
      {"[]", "_createarray/0"},
      {"obj.Items[3]", "obj 3 .Items/1"},
      {"obj.f(1, 2).g", "obj 1 2 .f/2 .g/0"},
      {"arr[i + 1]", "arr i 1 eoPlus .[/1"},
      {"2147483646", "2147483646"},
      {"2147483647", "2147483647"},
      {"(-2147483648)", "-2147483648"},
      {"x^", "x eoRef"},
      {"a == b", "a b eoEq"},
      {"a => b", "a b eoEq"},
      {"a >> b", "a b eoAbove"},
      {"a <> b", "a b eoNotEQ"},
      {"a div b mod c shl d shr e xor f or g", "a b eoDivInt c eoMod d eoShl e eoShr f eoXor g eoOr"},
      {"x is integer", "x 3 eoIs"},
      {"double(x)", "x double/1"},
      {"f()", "f/0"},
      {"'it''s' + Null", "'it''s' Null eoPlus"},
      {"MaxInt + nil", "2147483647 0 eoPlus"},
      {"true or False", "True False eoOr"},
      {"1.5e3", "1500"},
      {"x index i", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Postfix(c.text), c.items) << c.text;
}

TEST(ScriptExpressionParser, ExpressionsEndWhereTheirTokensEnd) {
  // The expression fills positions 1 to 5 and the semicolon is at 6. The parser stops with that
  // delimiter as the current token, so whoever called it can go on from there.
  THtScriptParser engine(u"a + 1; b");
  engine.Tokenizer->NextNonSpace();
  TScriptExpression e;
  e.ParseTokens(&engine);
  EXPECT_EQ(Utf16ToUtf8(PostfixText(e)), "a 1 eoPlus");
  EXPECT_EQ(engine.Tokenizer->Token.TokenType, ttDelimiter);
  EXPECT_EQ(e.ScriptEnd, 5);  // just before the ";"
  // Parsing also marks the line as holding code; lines count from 0 here, but from 1 in the
  // parser's messages.
  EXPECT_TRUE(engine.MainUnit->HasCodeAt(0));
}

TEST(ScriptExpressionParser, ParseErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a b", "Operation expected but b found at line 1"},
      {"a 5", "Operation expected but 5 found at line 1"},
      {"a = = b", "Expression expected at line 1"},
      {"(a + b]", ") expected at line 1"},
      {"[a + b)", "] expected at line 1"},
      {"f(1", ") expected at line 1"},
      {"arr[1, 2]", "Multidimension arrays are not supported at line 1"},
      {"1 ^", "Variable expected at line 1"},
      {"^", "Item index out of range at line 1"},
      {"a & b", "Unknown Operation & at line 1"},
      {"(a) b", "; expected at line 1"},
      {"a + for", "; expected at line 1"},
      {"obj.", "Method name expected at line 1"},
      {"obj.'x'", "Method name expected at line 1"},
      {"MakeArray(1) + _createarray(2) + x\n + y(", ") expected at line 2"},
      {"(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "1", "Nesting too deep at line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST(ScriptExpressionParser, TolerantModeCollectsErrorsAndStillEnds) {
  // Every error becomes a diagnostic and parsing goes on; whatever the text, the parse ends.
  for (const char* text : {"a b c d", "((((((", "a = = = b", "x & & y", "arr[1,2,3]", "f(1,, 2", "^ ^ ^",
                           "obj. . ."}) {
    THtScriptParser engine(Utf8ToUtf16(text));
    engine.TolerantMode = true;
    engine.Tokenizer->NextNonSpace();
    TScriptExpression e;
    e.ParseTokens(&engine);
    // The list of warnings can be null, so this has to stop the test before the next lines use it.
    ASSERT_NE(engine.MainUnit->Warnings(), nullptr) << text;
    // One fault may lead to further diagnostics, so only a minimum is required, not an exact
    // number.
    EXPECT_GE(engine.MainUnit->Warnings()->Count(), 1) << text;
    EXPECT_EQ(engine.MainUnit->Warnings()->Items(0).WarningType, swtError);
  }
}

TEST(ScriptExpressionParser, ItemsLeftWithoutOperandsAreAnErrorNotAReadBelowTheStack) {
  // Tolerant parsing still produces a list for such texts, in which an operator may find fewer
  // operands than it takes.
  for (const char* text : {"a = = b", "f(1,, 2", "x & & y", "(((a + ; ]]"}) {
    THtScriptParser engine(Utf8ToUtf16(text));
    engine.TolerantMode = true;
    engine.SetVar(u"a", Variant(1));
    engine.Tokenizer->NextNonSpace();
    TScriptExpression e;
    e.ParseTokens(&engine);
    // Depending on the text, Calc may succeed, report the broken expression or fail for another
    // reason. What has to hold in each case is the empty stack afterwards.
    try {
      e.Calc();
    } catch (const EHtScriptException& x) {
      EXPECT_EQ(x.Message().substr(0, 19), u"Error in expression") << text;
    } catch (const Exception&) {
    }
    EXPECT_EQ(e.RunStackCount, 0);
  }
}

TEST(ScriptExpressionParser, ConstantItemsAndTheirChecks) {
  auto e = TScriptExpression::CreateAndParse(u"42");
  EXPECT_TRUE(e->IsConstant());
  EXPECT_EQ(e->GetItem(0)->ItemType, xtInteger);
  // The literal is the only item, so index 1 is already out of range and throws instead of giving
  // a null item.
  EXPECT_THROW(e->GetItem(1), EListError);
  auto f = TScriptExpression::CreateAndParse(u"x + 1");
  EXPECT_FALSE(f->IsConstant());
  // Items are numbered in postfix order: x, 1 and then the plus, although the plus is written in
  // second place. Their positions still refer to the source, counted from 1.
  EXPECT_EQ(f->GetItem(1)->ItemType, xtInteger);
  EXPECT_EQ(f->GetItem(2)->Operation, eoPlus);
  EXPECT_EQ(f->GetItem(0)->ScriptPos.X, 1);
  EXPECT_EQ(f->GetItem(1)->ScriptPos.X, 5);
}

TEST(ScriptExpressionParser, StringLiteralPositionsForCodeInsight) {
  auto e = TScriptExpression::CreateAndParse(u"'ab' + 'c''d'");
  // The quotes and the plus take up room in the source but not in the joined text, so a, b and c
  // at 2, 3 and 9 become 1, 2 and 3. The call overwrites pos with the position in the joined text.
  Integer pos = 9;  // the c, third character of the joined text
  EXPECT_EQ(e->GetStringAt(pos), u"abc'd");
  EXPECT_EQ(pos, 3);
  // This is the way back: both ends of a range in the joined text are mapped to the source, each
  // on its own.
  const TScriptPoint p = e->StringPostoScriptPos({3, 4}, 0);
  EXPECT_EQ(p.X, 9);   // c
  EXPECT_EQ(p.Y, 10);  // the first quote of the doubled one
}

}  // namespace
}  // namespace ht
