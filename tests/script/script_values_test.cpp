/*
 * Checks how script variables store and convert Variant values, how a variable list finds its
 * entries, and how objects and arrays are read back out of Variants. Most tests fill a
 * TExVariables with no parser behind it and work on the TExVariable pointers it returns. The hook
 * test needs a THtScriptParser, since the write hook is set on the engine.
 */
#include "script/script_values.h"

#include <gtest/gtest.h>

#include "platform/rtl/object.h"
#include "script/script_engine.h"
#include "script/script_exception.h"

namespace ht {
namespace {

TEST(ScriptValues, AssignmentsConvertToTheDeclaredType) {
  const struct {
    // Both 0 and varVariant leave the value's own type in place: Null stays varNull and a string
    // stays varUString.
    Integer declared;
    Variant value;
    Word type;
    // Narrow integers wrap instead of failing: 300 - 256 = 44 for a byte, 200 - 256 = -56 for a
    // signed one, 40000 - 65536 = -25536. Currency rounds to four decimals, so 1.23456 reads
    // 1.2346.
    const char16_t* text;
  } cases[] = {
      {varByte, Variant(300), varByte, u"44"},
      {varShortInt, Variant(200), varShortInt, u"-56"},
      {varLongWord, Variant(-1), varLongWord, u"4294967295"},
      {varSmallint, Variant(40000), varSmallint, u"-25536"},
      {varWord, Variant(-1), varWord, u"65535"},
      {varUString, Variant::Null(), varUString, u""},
      {varUString, Variant(), varUString, u""},
      {varUString, Variant(12), varUString, u"12"},
      {varString, Variant::Null(), varUString, u""},
      {varInteger, Variant(u"42"), varInteger, u"42"},
      {varInteger, Variant(2.5), varInteger, u"2"},
      {varBoolean, Variant(1), varBoolean, u"True"},
      {varSingle, Variant(0.1), varSingle, u"0.1"},
      {varInt64, Variant(u"9000000000"), varInt64, u"9000000000"},
      {varCurrency, Variant(1.23456), varCurrency, u"1.2346"},
      {0, Variant::Null(), varNull, u"Null"},
      {varVariant, Variant(u"v"), varUString, u"v"},
  };
  TExVariables vars(nullptr);
  for (const auto& c : cases) {
    // Each row adds another variable named x, so the test must keep the returned pointer; a lookup
    // by name would find the first row's variable.
    TExVariable* v = vars.AddLocalVariable(u"x", c.declared);
    v->SetValue(c.value);
    EXPECT_EQ(v->FValue.VType(), c.type) << c.declared;
    EXPECT_EQ(ScriptValueText(v->FValue), c.text) << c.declared;
  }
}

TEST(ScriptValues, AFailedConversionKeepsTheOldValueAndRunsNoHook) {
  THtScriptParser engine(u"");
  int writes = 0;
  engine.fOnSetVar = [&writes](TExVariable&) { ++writes; };
  TExVariable* v = engine.Vars->AddVariable(u"n");
  v->fDataType = varInteger;
  v->SetValue(Variant(7));
  EXPECT_EQ(writes, 1);
  // The conversion has to throw before the value is stored and before the hook runs, so 7 and the
  // count of 1 both survive.
  EXPECT_THROW(v->SetValue(Variant(u"abc")), EVariantTypeCastError);
  EXPECT_EQ(v->FValue.VInteger(), 7);
  EXPECT_EQ(writes, 1);
}

TEST(ScriptValues, LookupsIgnoreCaseAndFindTheFirstOfAName) {
  TExVariables vars(nullptr);
  TExVariable* count = vars.AddLocalVariable(u"count", 0);
  EXPECT_EQ(vars.GetVariable(u"Count"), count);
  EXPECT_EQ(vars.GetVariable(u"nothing"), nullptr);
  EXPECT_EQ(vars.Count(), 1);
  TExVariable* x1 = vars.AddLocalVariable(u"x", 0);
  // A repeated name makes a second entry; it neither replaces nor returns the first.
  TExVariable* x2 = vars.AddLocalVariable(u"x", 0);
  EXPECT_NE(x1, x2);
  EXPECT_EQ(vars.GetVariable(u"X"), x1);
  // Names folded by the run-time layer's case mapping, not the locale.
  TExVariable* u = vars.AddLocalVariable(u"\u00C4rger", 0);
  EXPECT_EQ(vars.GetVariable(u"\u00E4RGER"), u);
  // Past the point where lookups go through an index, the first of a name still wins.
  for (int i = 0; i < 100; ++i) vars.AddLocalVariable(u"v" + String(1, static_cast<Char>(u'0' + i % 10)) + String(1, static_cast<Char>(u'a' + i / 10)), 0);
  vars.AddLocalVariable(u"COUNT", 0);
  EXPECT_EQ(vars.GetVariable(u"count"), count);
  EXPECT_EQ(vars.GetVariable(u"x"), x1);
  EXPECT_EQ(vars.GetVariable(u"\u00E4rger"), u);
  // With true as second argument a missing name is added at the end of the list instead of giving
  // nullptr.
  EXPECT_NE(vars.GetVariable(u"new", true), nullptr);
  EXPECT_EQ(vars.GetVariable(u"NEW"), vars.GetVar(vars.Count() - 1));
  EXPECT_THROW(vars.GetVar(vars.Count()), EListError);
}

TEST(ScriptValues, TypeTexts) {
  TExVariables vars(nullptr);
  EXPECT_EQ(vars.AddLocalVariable(u"a", varArray + varUString)->DataTypeAsString(), u"array of String");
  EXPECT_EQ(vars.AddLocalVariable(u"b", varArray + varInteger)->DataTypeAsString(), u"array of Integer");
  EXPECT_EQ(vars.AddLocalVariable(u"c", 16)->DataTypeAsString(), u"ShotInt");
  EXPECT_EQ(vars.AddLocalVariable(u"d", varUString)->FValue.VType(), varUString);  // starts as ''
}

TEST(ScriptValues, ObjectValues) {
  TObject obj;
  const Variant v = ObjectToVariant(&obj);
  EXPECT_EQ(v.VType(), varObject);
  EXPECT_EQ(VariantToObject(v), &obj);
  EXPECT_EQ(VariantToObjectOrNil(Variant::Null()), nullptr);
  EXPECT_TRUE(VariantIsAssignedObject(v));
  EXPECT_FALSE(VariantIsAssignedObject(ObjectToVariant(nullptr)));
  EXPECT_FALSE(VariantIsAssignedObject(Variant()));
  const struct {
    Variant value;
    const char16_t* message;
  } errors[] = {{Variant(u"x"), u"Object instance expected"}, {ObjectToVariant(nullptr), u"Object is nul"}};
  for (const auto& e : errors) {
    try {
      VariantToObject(e.value);
      // Reached only when nothing was thrown; unlike FAIL it does not leave the test, so the next
      // case still runs.
      ADD_FAILURE();
    } catch (const EHtScriptException& x) {
      EXPECT_EQ(x.Message(), e.message);
    }
  }
  // A number is neither an object nor empty, so it throws where an unassigned Variant just gives
  // false.
  EXPECT_THROW(VariantIsAssignedObject(Variant(1)), EHtScriptException);
  TExVariables vars(nullptr);
  TExVariable* o = vars.AddLocalVariable(u"o", 0);
  // Storing a null object is allowed; only reading it back throws, with the variable's name in the
  // message.
  o->SetAsObject(nullptr);
  try {
    o->GetAsObject();
    FAIL();
  } catch (const EHtScriptException& x) {
    EXPECT_EQ(x.Message(), u"Object o is null");
  }
}

TEST(ScriptValues, SetBits) {
  Variant a = Variant::CreateArray(3);
  a.ArrayPut(0, Variant(1));
  a.ArrayPut(1, Variant(3));
  a.ArrayPut(2, Variant(33));  // modulo 32
  // 33 modulo 32 is bit 1 again, and setting it twice changes nothing: 2 + 8 = 0x0A.
  EXPECT_EQ(VariantToSetBits(a), 0x0Au);
  EXPECT_THROW(VariantToSetBits(Variant(1)), EHtScriptException);
}

}  // namespace
}  // namespace ht
