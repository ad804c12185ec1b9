/*
 * Checks the diagnostics that compiling a script in tolerant mode collects instead of stopping.
 * Two small native classes are published and registered with a new engine for each program, a body
 * is placed after fixed declarations, and the warnings of the main unit are turned into lines of
 * text. The tests compare kind, position and wording, then show the same programs outside tolerant
 * mode and the two hooks through which a host supplies types. The last test calls the type rules
 * directly.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/reflection.h"
#include "platform/rtl/unicode.h"
#include "script/script_checks.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_native.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {

// Classes whose members the checks know: a double parameter, an object parameter, two integers, and indexed
// properties added on the script class.
class TCheckProbe : public TObject {
  HT_DECLARE_CLASS(TCheckProbe, TObject)
 public:
  Double Scale(Double F) { return F * 2; }
  Integer Take(TCheckProbe* P) { return P ? 1 : 0; }
  Integer Pair(Integer A, Integer B) { return A + B; }
};
class TCheckOther : public TObject {
  HT_DECLARE_CLASS(TCheckOther, TObject)
};
HT_DEFINE_CLASS(TCheckProbe)
HT_DEFINE_CLASS(TCheckOther)

namespace {

// Publishing changes tables shared by the whole process, while a TChecked is made for every
// program. The static initialiser runs once, so later calls do nothing.
void PublishCheckProbes() {
  static const bool done = [] {
    PublishClass<TCheckProbe>()
        .DefaultConstructor()
        .Method(u"Scale", &TCheckProbe::Scale)
        .Method(u"Take", &TCheckProbe::Take)
        .Method(u"Pair", &TCheckProbe::Pair);
    PublishClass<TCheckOther>().DefaultConstructor();
    return true;
  }();
  (void)done;
}

// Accepts every member it is asked about and counts the questions.
class TAcceptingMeta : public TScriptMetaClass {
 public:
  // Static because the engine creates the instances through a factory and the test has no pointer
  // to them. It is reset before use.
  static inline int Questions = 0;
  bool CheckMethod(TScriptExpression*, TScriptFunc* AMethod, const std::vector<THtTypeStackItem>&, Integer,
                   const TExItem*, THtTypeStackItem& ResType) override {
    // A null AMethod means the class tables have no such member; calls for known methods pass
    // through here uncounted.
    if (!AMethod) ++Questions;
    // The reported result is a string, so 'a' + o.Other() raises no complaint about its operands.
    ResType.VarType = varUString;
    return true;
  }
};

// The closing newline puts the body on the second line of the source. Lines count from zero, which
// is why the expected diagnostics begin with 1.
const char* const kDeclarations = "var p, q: TCheckProbe; o: TCheckOther; n: integer; s: string; d: double; begin\n";

struct TChecked {
  explicit TChecked(const char* Text, bool Tolerant = true) : Engine(Utf8ToUtf16(Text)) {
    PublishCheckProbes();
    TScriptClass* probe = Engine.RegisterClass(TCheckProbe::ClassRef());
    Engine.RegisterClass(TCheckOther::ClassRef());
    // The final true makes Items the default property, so p[2] means p.Items[2]. The unary plus
    // turns the lambda into a plain function pointer.
    probe->RegisterProperty(u"Items", u"string", NativeCode(+[](TObject*, Integer) -> String { return u"i"; }),
                            nullptr, u"integer", true);
    probe->RegisterProperty(u"Named", u"integer", NativeCode(+[](TObject*, String) -> Integer { return 1; }),
                            nullptr, u"string");
    // The mode must be set before Diagnostics parses and compiles the program.
    Engine.TolerantMode = Tolerant;
  }
  // "LINE START END kind message" per diagnostic, the positions counted from the body after the declarations.
  std::vector<std::string> Diagnostics() {
    // Subtracting the length of the declarations makes positions start at 0 in the body. In
    // p.Nothing(1) the name starts at 2, and its end, 9, is one past its last character.
    const Integer base = static_cast<Integer>(std::char_traits<char>::length(kDeclarations));
    Engine.Parse();
    Engine.Compile();
    std::vector<std::string> out;
    // Warnings() may be null, which is read as no diagnostics.
    if (const THtScriptWarnings* w = Engine.MainUnit->Warnings())
      for (Integer i = 0; i < w->Count(); ++i) {
        const THtScriptWarning& d = w->Items(i);
        out.push_back(std::to_string(d.SourceLine) + " " + std::to_string(d.SourcePos - base) + " " +
                      std::to_string(d.EndPos - base) + (d.WarningType == swtError ? " error " : " warning ") +
                      Utf16ToUtf8(d.Message));
      }
    return out;
  }
  THtScriptParser Engine;
};

using Lines = std::vector<std::string>;


// The newline and "end" after the body can fall inside a reported range: "break" takes offsets 0
// to 4 and "end" 6 to 8, so the expected end of 9 is just past "end".
std::string Program(const char* Body) { return std::string(kDeclarations) + Body + "\nend"; }

// Some outcomes need care. An integer literal is refused for a Double parameter, yet 0 passes for
// an object. Type names in messages give the kind and not the class, hence "expected Object got
// Object" for two unrelated classes. An unknown type suppresses the check, so Foo and whatever is
// derived from it pass silently.
TEST(ScriptChecks, LikelyErrorsAreReportedAtTheirItem) {
  const struct {
    const char* Body;
    Lines Expected;
  } cases[] = {
      // Addition of numbers and strings, either way; of objects; two strings are fine.
      {"n := 1 + 'a'", {"1 8 8 error Addition is not applicable to string and integer"}},
      {"s := 'a' +\n d", {"1 10 10 error Addition is not applicable to string and integer"}},
      {"s := 'a' + 'b' + s", {}},
      {"n := p + 1", {"1 8 8 error Addition is not applicable to objects"}},
      // Members of a known class: unknown methods, counts, parameter and index types.
      {"p.Nothing(1)", {"1 2 9 warning Method Nothing not found in class tcheckprobe"}},
      {"n := p.Pair(1)",
       {"1 7 11 warning Parameter count mismatch for function Pair function Pair(A1: integer; A2: integer): integer"}},
      {"d := p.Scale(2)", {"1 7 12 warning Incompatible method Scale parameter type, expected Double got Integer"}},
      {"d := p.Scale(2.5) + p.Pair(n, 3)", {}},
      {"n := p.Take(0) + p.Take(q)", {}},
      {"n := p.Take(o)", {"1 7 11 warning Incompatible method Take parameter type, expected Object got Object"}},
      {"n := p.Take('x')", {"1 7 11 warning Incompatible method Take parameter type, expected Object got String"}},
      {"s := p.Items[1] + p[2]", {}},
      {"n := p.Named['a'] + p.Named[1]",
       {"1 22 27 warning Incompatible property Named index type, expected String got Integer"}},
      {"n := p.Named['a', 'b']", {"1 7 12 warning Parameter count mismatch for function Named"}},
      // Results carry their types on: a method's result, a constructor's class.
      {"s := 'a' + p.Pair(1, 2)", {"1 10 10 error Addition is not applicable to string and integer"}},
      {"TCheckProbe.Create.Nothing()", {"1 19 26 warning Method Nothing not found in class tcheckprobe"}},
      {"TCheckProbe.Missing(1)", {"1 12 19 warning Method Missing not found in class tcheckprobe"}},
      // Assigning an unrelated class.
      {"p := o", {"1 1 1 warning Incompatible types: TCheckOther and TCheckProbe"}},
      {"p := q; p := TCheckProbe.Create", {}},
      // Values whose type is not known accept anything.
      {"x := Foo; x.Anything(1, 2); n := x + 'a'", {}},
      // Unknown routines; members of simple types without a helper.
      {"n := Missing(1)", {"1 6 12 warning Function Missing not found"}},
      {"n := n.Size", {"1 7 11 warning No ordinal helper for type Integer"}},
      // Loops.
      {"break", {"1 1 9 error BREAK/CONTINUE should be used inside loop only"}},
      {"while n < 2 do begin n := n + 1; if n = 1 then continue end", {}},
  };
  for (const auto& c : cases) {
    // The text is kept in a named string because the constructor takes a plain character pointer.
    const std::string text = Program(c.Body);
    EXPECT_EQ(TChecked(text.c_str()).Diagnostics(), c.Expected) << c.Body;
  }
}

// These bodies give diagnostics in tolerant mode. Here the list must be empty, and compiling must
// not throw for them either.
TEST(ScriptChecks, OutsideTolerantModeNothingIsChecked) {
  for (const char* body : {"n := 1 + 'a'", "p.Nothing(1)", "d := p.Scale(2)", "p := o", "n := Missing(1)"}) {
    const std::string text = Program(body);
    EXPECT_EQ(TChecked(text.c_str(), false).Diagnostics(), Lines{}) << body;
  }
  // A break outside loops then fails the compile.
  const std::string text = Program("break");
  // The same error is a collected diagnostic in tolerant mode, but an exception when the mode is
  // off.
  EXPECT_THROW(TChecked(text.c_str(), false).Diagnostics(), EParserError);
}

TEST(ScriptChecks, ATooDeepExpressionIsADiagnostic) {
  std::string list;
  // The list is a single expression holding 70 values at once. Together with the 65 accepted
  // below, this places the limit between the two without fixing it exactly.
  for (int i = 0; i < 70; ++i) list += (i ? ", " : "") + std::to_string(i);
  const std::string text = Program(("x := [" + list + "]").c_str());
  const Lines got = TChecked(text.c_str()).Diagnostics();
  // The error must appear once and must not escape as an exception.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("error Expression too complex"), std::string::npos) << got[0];
  // 65 operands are fine.
  list.clear();
  for (int i = 0; i < 65; ++i) list += (i ? ", " : "") + std::to_string(i);
  const std::string fine = Program(("x := [" + list + "]").c_str());
  EXPECT_EQ(TChecked(fine.c_str()).Diagnostics(), Lines{});
}

TEST(ScriptChecks, TheHostRefinesTypes) {
  // A checking class accepts members its tables lack, and follows the object through assignments.
  {
    const std::string text = Program("o := TCheckOther.Create; o.Dynamic(1); q := o; s := 'a' + o.Other()");
    TChecked c(text.c_str());
    // FMetaClass is a factory, so it has to be set before Diagnostics compiles the program.
    c.Engine.FindScriptClass(u"TCheckOther")->FMetaClass = +[]() -> std::unique_ptr<IScriptMetaClass> {
      return std::make_unique<TAcceptingMeta>();
    };
    TAcceptingMeta::Questions = 0;
    // Accepting unknown members does not loosen assignment: q := o still joins unrelated classes.
    // Position 40 is just behind the q at 39.
    EXPECT_EQ(c.Diagnostics(), Lines{"1 40 40 warning Incompatible types: TCheckOther and TCheckProbe"});
    // The two questions are Dynamic and Other. Create is in the tables and is not counted.
    EXPECT_EQ(TAcceptingMeta::Questions, 2);
  }
  // The compile event retypes a variable: its members are checked against the class it names.
  {
    const std::string text = Program("v.Nothing()");
    TChecked c(text.c_str());
    TScriptClass* probe = c.Engine.FindScriptClass(u"TCheckProbe");
    std::vector<Integer> offered;
    // The handler receives a pointer to the item's type and changes it in place. A VarType of 0
    // means the type is still unknown, as for the undeclared v, so types already found are left
    // alone.
    c.Engine.FOnExpressionCompile = [&](THtScriptParser*, TScriptExpression*, Integer Index, PHtTypeStackItem T) {
      offered.push_back(Index);
      if (T->VarType == 0) {
        T->VarType = varObject;
        T->ClassType = probe;
      }
    };
    EXPECT_EQ(c.Diagnostics(), Lines{"1 2 9 warning Method Nothing not found in class tcheckprobe"});
    // The event came for item 0 and then for item 1 of the expression, once each.
    EXPECT_EQ(offered, (std::vector<Integer>{0, 1}));
  }
}

TEST(ScriptChecks, TypeRules) {
  EXPECT_TRUE(TypesCompatible(varInteger, varByte, nullptr, nullptr));
  // Compatibility is stricter than conversion: a Byte fits an Integer, but an Integer is not taken
  // for a Double, the same pairing that p.Scale(2) is warned about.
  EXPECT_FALSE(TypesCompatible(varDouble, varInteger, nullptr, nullptr));
  EXPECT_TRUE(TypesCompatible(varUString, varString, nullptr, nullptr));
  EXPECT_FALSE(TypesCompatible(varBoolean, varInteger, nullptr, nullptr));
  EXPECT_TRUE(TypesCompatible(varRecord, varObject, nullptr, nullptr));
  // Two arrays match whatever their element types, while an array and a single value do not, even
  // when the element type agrees.
  EXPECT_TRUE(TypesCompatible(varArray | varInteger, varArray | varUString, nullptr, nullptr));
  EXPECT_FALSE(TypesCompatible(varArray | varInteger, varInteger, nullptr, nullptr));
  EXPECT_EQ(Utf16ToUtf8(VarTypeName(varArray | varDouble)), "array of Double");
  EXPECT_EQ(Utf16ToUtf8(VarTypeName(varString)), "String");
  // An unknown type number gives an empty name, not an error.
  EXPECT_EQ(Utf16ToUtf8(VarTypeName(999)), "");
}

}  // namespace
}  // namespace ht
