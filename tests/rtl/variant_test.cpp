/*
 * Checks how a Variant converts, combines, compares and shares its value. Conversions are read
 * back as values or text, operators change their left operand in place, and both results and
 * exception classes are compared. Later tests turn to the storage behind strings and arrays:
 * copies share one block until a write, and a memory account is charged for blocks made while a
 * scope is active. The tests are independent of one another, since each one builds its own
 * variants.
 */
#include "platform/rtl/variant.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace ht {
namespace {

// The table sits on the edges of the notation: 1e20 is written out in full while 1e21 takes an
// exponent, 0.000001 stays plain while 1.5e-7 does not, and negative zero loses its sign.
TEST(Variant, NumbersAreWrittenAsJavaScriptWritesThem) {
  const struct {
    double v;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},          {-0.0, u"0"},         {3.5, u"3.5"},       {13, u"13"},
      {0.1 + 0.2, u"0.30000000000000004"},      {1e21, u"1e+21"},    {1e20, u"100000000000000000000"},
      {1.5e-7, u"1.5e-7"}, {0.000001, u"0.000001"}, {-2.5, u"-2.5"}, {123456.789, u"123456.789"},
      {std::numeric_limits<double>::infinity(), u"Infinity"},          {-std::numeric_limits<double>::infinity(), u"-Infinity"},
      {std::nan(""), u"NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToJSText(c.v), c.text) << c.v;
  // A single needs its own routine: 0.1f widened to double is 0.10000000149011612, and writing
  // that double would show all those digits.
  EXPECT_EQ(SingleToJSText(0.1f), u"0.1");
  EXPECT_EQ(Variant(true).AsString(), u"True");
  EXPECT_EQ(Variant(false).AsString(), u"False");
  // Currency is an integer count of ten-thousandths, so 12345 is 1.2345. For -50000 the fraction
  // is zero, and the point goes with it.
  EXPECT_EQ(Variant::FromCurrencyScaled(12345).AsString(), u"1.2345");
  EXPECT_EQ(Variant::FromCurrencyScaled(-50000).AsString(), u"-5");
  // Day 0 is 1899-12-30, so day 2 is 1900-01-01 and the fraction .5 is noon. A whole day is
  // written without a time.
  EXPECT_EQ(Variant::FromDate(2.5).AsString(), u"1900-01-01 12:00:00");
  EXPECT_EQ(Variant::FromDate(2).AsString(), u"1900-01-01");
  EXPECT_EQ(Variant::FromRange(-3, 7).AsString(), u"-3..7");
}

TEST(Variant, StringsReadAsNumbersWithAPointOnlyAndNeverThroughTheLocale) {
  EXPECT_DOUBLE_EQ(Variant(u" 2.5 ").AsDouble(), 2.5);
  EXPECT_DOUBLE_EQ(Variant(u"-1e3").AsDouble(), -1000);
  EXPECT_EQ(Variant(u"$FF").AsInteger(), 255);
  EXPECT_EQ(Variant(u"0x10").AsInt64(), 16);
  EXPECT_EQ(Variant(u"12").AsInteger(), 12);
  EXPECT_EQ(Variant(u"2.5").AsInteger(), 2);  // halves to even
  EXPECT_EQ(Variant(u"3.5").AsInteger(), 4);
  // The whole text must be a number: a comma, an exponent without digits, inner blanks, the empty
  // string and the names of special values are refused. The length is printed on failure because a
  // narrow stream cannot print char16_t text.
  for (const char16_t* bad : {u"2,5", u"abc", u"", u"1e", u"inf", u"nan", u"1 2"})
    EXPECT_THROW(Variant(bad).AsDouble(), EVariantTypeCastError) << std::u16string(bad).size();
  try {
    Variant(u"abc").AsDouble();
    // FAIL is reached when the conversion does not throw; without it the test would pass with no
    // message checked.
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), u"Could not convert variant of type (String) into type (Double)");
  }
}

TEST(Variant, FloatsOutOfAnIntegerKindsRangeRaiseTheOverflowError) {
  // 3e9 is above the Integer maximum of 2147483647. NaN and infinity have no integer value, so
  // they count as overflow too.
  EXPECT_THROW(Variant(3e9).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(Variant(std::nan("")).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(Variant(std::numeric_limits<double>::infinity()).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e19).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(-1.0).AsUInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsCurrencyScaled(), EVariantOverflowError);
  EXPECT_THROW(Variant(std::nan("")).AsCurrencyScaled(), EVariantOverflowError);
  // The lower bound is inclusive: this double is exactly INT32_MIN.
  EXPECT_EQ(Variant(-2147483648.0).AsInteger(), INT32_MIN);
  EXPECT_EQ(Variant(2.5).AsInt64(), 2);
  // Integer kinds keep their low bits.
  EXPECT_EQ(Variant(Int64{4294967295}).AsInteger(), -1);
}

// Signed overflow is undefined in C++, and so is dividing the smallest integer by -1, which traps
// on some processors. The operators must therefore handle these operands explicitly and give the
// two's complement result: the negation of INT32_MIN is 2147483648, which wraps back to INT32_MIN.
TEST(Variant, IntegerArithmeticWrapsWithoutUndefinedBehaviour) {
  Variant a(Integer{INT32_MAX});
  VarAddInPlace(a, Variant(1));
  EXPECT_EQ(a.VType(), varInteger);
  EXPECT_EQ(a.VInteger(), INT32_MIN);
  Variant m(Integer{INT32_MIN});
  VarMulInPlace(m, Variant(-1));
  EXPECT_EQ(m.VInteger(), INT32_MIN);
  Variant d(Integer{INT32_MIN});
  VarIntDivInPlace(d, Variant(-1));
  EXPECT_EQ(d.VInteger(), INT32_MIN);
  Variant r(Integer{INT32_MIN});
  VarModInPlace(r, Variant(-1));
  EXPECT_EQ(r.VInteger(), 0);
  Variant d64(Int64{INT64_MIN});
  VarIntDivInPlace(d64, Variant(Int64{-1}));
  EXPECT_EQ(d64.VInt64(), INT64_MIN);
  Variant n(Integer{INT32_MIN});
  VarNegInPlace(n);
  EXPECT_EQ(n.VInteger(), INT32_MIN);
  Variant s(1);
  VarShlInPlace(s, Variant(33));  // the count is taken mod 32
  EXPECT_EQ(s.VInteger(), 2);
  Variant s64(Int64{1});
  VarShlInPlace(s64, Variant(65));  // mod 64
  EXPECT_EQ(s64.VInt64(), 2);
  // -1 is 32 one bits; moving them right by 28 with zeros entering leaves four ones, which is 15.
  // A sign-extending shift would leave -1.
  Variant u(-1);
  VarShrInPlace(u, Variant(28));  // zeros shift in
  EXPECT_EQ(u.VInteger(), 15);
  // Integer division and real division by zero raise different exception classes, so a handler for
  // one does not stand in for the other.
  Variant z(1);
  EXPECT_THROW(VarIntDivInPlace(z, Variant(0)), EDivByZero);
  Variant f(1.0);
  EXPECT_THROW(VarDivInPlace(f, Variant(0)), EZeroDivide);
}

// The result kind follows from both operands. Two bytes give an Integer, since 200 + 100 does not
// fit a byte; LongWord with Integer needs Int64 to hold both ranges; Single with Integer goes to
// Double. Empty adds like an integer, whereas Null makes the result Null.
TEST(Variant, NumbersCombineInTheWiderKind) {
  const struct {
    Variant a, b;
    Word type;
  } cases[] = {
      {Variant(1), Variant(2), varInteger},
      {Variant::FromByte(200), Variant::FromByte(100), varInteger},
      {Variant(1), Variant(Int64{2}), varInt64},
      {Variant::FromLongWord(1), Variant(2), varInt64},
      {Variant::FromUInt64(1), Variant(2), varUInt64},
      {Variant(1), Variant(2.5), varDouble},
      {Variant::FromSingle(1), Variant::FromSingle(2), varSingle},
      {Variant::FromSingle(1), Variant(2), varDouble},
      {Variant::FromCurrencyScaled(10000), Variant(2), varCurrency},
      {Variant(u"12"), Variant(1), varDouble},
      {Variant(true), Variant(1), varInteger},
      {Variant(), Variant(1), varInteger},
      {Variant::Null(), Variant(1), varNull},
  };
  for (const auto& c : cases) {
    // The left operand is copied because the addition overwrites it and the table is const.
    Variant v = c.a;
    VarAddInPlace(v, c.b);
    EXPECT_EQ(v.VType(), c.type) << c.a.VType() << " + " << c.b.VType();
  }
  Variant s(u"a");
  VarAddInPlace(s, Variant(u"b"));
  EXPECT_EQ(s.AsString(), u"ab");
}

TEST(Variant, ComparisonsFollowTheDocumentedOrder) {
  EXPECT_EQ(VarCompareValue(Variant::Null(), Variant::Null()), vrEqual);
  EXPECT_EQ(VarCompareValue(Variant::Null(), Variant(0)), vrLessThan);
  // An empty variant takes the neutral value of the other side: it equals 0 here and the empty
  // string below. Null does not, and sorts under 0.
  EXPECT_EQ(VarCompareValue(Variant(), Variant(0)), vrEqual);
  EXPECT_EQ(VarCompareValue(Variant(), Variant(u"")), vrEqual);
  EXPECT_EQ(VarCompareValue(Variant(u"a"), Variant(u"b")), vrLessThan);
  EXPECT_EQ(VarCompareValue(Variant(u"B"), Variant(u"a")), vrLessThan);  // code units, no locale
  EXPECT_EQ(VarCompareValue(Variant(false), Variant(true)), vrLessThan);
  // A string against a number is compared as numbers; as text, "10" would come before "9".
  EXPECT_EQ(VarCompareValue(Variant(u"10"), Variant(9)), vrGreaterThan);
  EXPECT_EQ(VarCompareValue(Variant(std::nan("")), Variant(1.0)), vrNotEqual);
  // Casting -1 to unsigned would give UINT64_MAX and a false equality, so the sign has to be
  // considered first.
  EXPECT_EQ(VarCompareValue(Variant::FromUInt64(UINT64_MAX), Variant(-1)), vrGreaterThan);
  // These neighbours round to the same double, so the comparison has to stay in integers.
  EXPECT_EQ(VarCompareValue(Variant(Int64{INT64_MAX}), Variant(Int64{INT64_MAX - 1})), vrGreaterThan);
  EXPECT_THROW(VarCompareValue(Variant(u"x"), Variant(1)), EVariantTypeCastError);
  EXPECT_THROW(VarCompareValue(Variant::CreateArray(1), Variant(1)), EVariantInvalidOpError);
}

TEST(Variant, LogicalOperatorsOnBooleansBitwiseOnIntegers) {
  Variant b(true);
  VarAndInPlace(b, Variant(false));
  EXPECT_EQ(b.VType(), varBoolean);
  EXPECT_FALSE(b.VBoolean());
  Variant i(6);
  // 6 is 110 and 3 is 011 in binary, which leaves 010.
  VarAndInPlace(i, Variant(3));
  EXPECT_EQ(i.VInteger(), 2);
  Variant x(true);
  VarXorInPlace(x, Variant(u"True"));
  EXPECT_FALSE(x.AsBoolean());
  Variant n(5);
  VarNotInPlace(n);
  EXPECT_EQ(n.VInteger(), -6);
}

TEST(Variant, ArraysAreCopiedOnWrite) {
  Variant a = Variant::CreateArray(3, varInteger);
  EXPECT_EQ(a.VType(), varArray | varInteger);
  EXPECT_EQ(VarTypeText(a.VType()), u"array of Integer");
  Variant b = a;
  EXPECT_TRUE(a.SharesPayloadWith(b));
  b.ArrayPut(1, Variant(u"7"));  // converted to the element type
  EXPECT_FALSE(a.SharesPayloadWith(b));
  EXPECT_EQ(a.ArrayGet(1).VInteger(), 0);
  EXPECT_EQ(b.ArrayGet(1).VType(), varInteger);
  EXPECT_EQ(b.ArrayGet(1).VInteger(), 7);
  EXPECT_THROW(b.ArrayGet(3), EVariantBadIndexError);
  EXPECT_THROW(b.ArrayPut(-1, Variant(1)), EVariantBadIndexError);
  // The argument is the new count, so the highest index becomes 4. Added elements start as zero of
  // the element type.
  b.ArrayResize(5);
  EXPECT_EQ(b.ArrayHigh(), 4);
  EXPECT_EQ(b.ArrayGet(4).VInteger(), 0);
  // A failed conversion leaves the element as it was.
  EXPECT_THROW(b.ArrayPut(1, Variant(u"x")), EVariantTypeCastError);
  EXPECT_EQ(b.ArrayGet(1).VInteger(), 7);
}

TEST(Variant, ElementsWrittenInPlaceBelongToThisValueAlone) {
  Variant a = Variant::CreateArray(2, varInteger);
  Variant b = a;
  // A shared block is copied before the write: the other value keeps its element.
  b.MutableArrayData()[0] = Variant(5);
  EXPECT_FALSE(a.SharesPayloadWith(b));
  EXPECT_EQ(a.ArrayGet(0).VInteger(), 0);
  EXPECT_EQ(b.ArrayGet(0).VInteger(), 5);
  // A block of its own is written where it is.
  const Variant* before = b.ArrayData();
  b.MutableArrayData()[1] = Variant(6);
  EXPECT_EQ(b.ArrayData(), before);
  EXPECT_EQ(b.ArrayGet(1).VInteger(), 6);
  EXPECT_EQ(b.ArrayCount(), 2);
  // A value that holds no array has no elements.
  for (const Variant& v : {Variant(), Variant(3), Variant(u"abc")}) {
    EXPECT_EQ(v.ArrayCount(), 0);
    EXPECT_EQ(v.ArrayData(), nullptr);
    Variant w = v;
    EXPECT_THROW(w.MutableArrayData(), EVariantTypeCastError);
  }
}

TEST(Variant, StringsAreSharedUntilChanged) {
  Variant a(u"abc");
  Variant b = a;
  b.AppendString(u"d");
  EXPECT_EQ(a.StrView(), u"abc");
  EXPECT_EQ(b.StrView(), u"abcd");
  Variant c = Variant::FromAnsiBytes("\x80");
  EXPECT_EQ(c.AsString(), u"\u20AC");  // the system code page is Windows-1252
  EXPECT_EQ(Variant(u"\u20AC").AsAnsiString(), "\x80");
}

// Each round wraps the previous value in a new one-element array, giving 200000 levels. Freeing
// one level inside another would use stack for every level and could exhaust it, so Clear has to
// release the chain with a loop.
TEST(Variant, ADeeplyNestedArrayIsFreedWithoutRecursion) {
  Variant v = Variant::CreateArray(0);
  for (int i = 0; i < 200000; ++i) {
    Variant outer = Variant::CreateArray(1);
    outer.MutableArrayData()[0] = std::move(v);
    v = std::move(outer);
  }
  v.Clear();
  EXPECT_TRUE(v.IsEmpty());
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A type of its own lets the checks below tell the callback's refusal from another exception.
struct EAccountFull : Exception {
  using Exception::Exception;
};

TEST(VariantMemoryAccount, CountsBlocksMadeInItsScopeUntilTheyAreFreed) {
  // The limit is 1048576 bytes, and the callback refuses a block by throwing. The account is given
  // up through Release at the end, not through delete.
  auto* account = new TVariantMemoryAccount(1 << 20, [](TVariantMemoryAccount*) { throw EAccountFull("full"); });
  Variant kept;
  {
    TVariantMemoryScope scope(account);
    // 1000 UTF-16 units take 2000 bytes; the checks use lower bounds because a block may hold more
    // than its text.
    kept = Variant(String(1000, u'x'));
    EXPECT_GE(account->Bytes(), 2000);
    Variant a = Variant::CreateArray(100);
    EXPECT_GE(account->Bytes(), 2000 + 1600);
    a.Clear();
    Variant s(u"ab");
    // Each append passes a view of the string's own text, so the source must stay readable while
    // the buffer grows. Ten doublings turn 2 units into 2048, or 4096 bytes.
    for (int i = 0; i < 10; ++i) s.AppendString(s.StrView());
    EXPECT_GE(account->Bytes(), 2000 + 2 * 2048);
    // A block that would pass the limit is refused before it is made.
    EXPECT_THROW(Variant(String(1 << 20, u'y')), EAccountFull);
    // 131072 elements of 16 bytes need 2 MiB, twice the limit.
    EXPECT_THROW(Variant::CreateArray(1 << 17), EAccountFull);
  }
  const Int64 held = account->Bytes();
  EXPECT_GE(held, 2000);
  EXPECT_LT(held, 3000);  // the array and the appended string went back
  Variant outside(String(100000, u'z'));  // no account outside the scope
  EXPECT_EQ(account->Bytes(), held);
  // This block is freed after its scope ended, yet the account must still be credited, so the
  // charge follows the block and not the current scope.
  kept.Clear();
  EXPECT_EQ(account->Bytes(), 0);
  account->Release();
}

}  // namespace
}  // namespace ht
