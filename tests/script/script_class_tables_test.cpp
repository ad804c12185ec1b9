#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_function.h"
#include "script/script_native.h"
#include "script/script_tables.h"

namespace ht {

// A class whose members the engine imports: overloads, a method that an ancestor's name also has, an indexed
// property whose read accessor is also published as a method, a property typed with a class registered on demand,
// and a field.
class TImportProbeOther : public TObject {
  HT_DECLARE_CLASS(TImportProbeOther, TObject)
 public:
  Integer Value = 5;
};

struct TProbePoint {
  Integer X = 0;
  Integer Y = 0;
  String Label;
};

class TImportProbe : public TObject {
  HT_DECLARE_CLASS(TImportProbe, TObject)
 public:
  String Pick(Integer N) { return u"int " + IntToStr(N); }
  String PickText(String S) { return u"text " + S; }
  String Line(Integer N) const { return u"line" + IntToStr(N); }
  String Add(Integer A, Integer B) { return IntToStr(A + B); }
  TImportProbeOther* Other() { return &FOther; }
  TProbePoint Where() const { return TProbePoint{3, 4, u"here"}; }
  Integer Count = 3;
  TImportProbeOther FOther;
};

class TImportProbeChild : public TImportProbe {
  HT_DECLARE_CLASS(TImportProbeChild, TImportProbe)
 public:
  String AddText(String S) { return u"child " + S; }
};

HT_DEFINE_CLASS(TImportProbeOther)
HT_DEFINE_CLASS(TImportProbe)
HT_DEFINE_CLASS(TImportProbeChild)

namespace {

void PublishProbes() {
  static bool done = false;
  if (done) return;
  done = true;
  PublishClass<TImportProbeOther>().Field(u"Value", &TImportProbeOther::Value);
  PublishRecord<TProbePoint>(u"TProbePoint")
      .Field(u"X", &TProbePoint::X)
      .Field(u"Y", &TProbePoint::Y)
      .Field(u"Label", &TProbePoint::Label);
  PublishClass<TImportProbe>()
      .Field(u"Count", &TImportProbe::Count)
      .ReadOnlyProperty(u"Other", &TImportProbe::Other)
      .ReadOnlyProperty(u"Corner", &TImportProbe::Where)
      .Method(u"Where", &TImportProbe::Where)
      .Method(u"Pick", &TImportProbe::Pick)
      .Method(u"Pick", &TImportProbe::PickText)
      .Method(u"Line", &TImportProbe::Line)
      .Method(u"Add", &TImportProbe::Add)
      .Destructor(u"Destroy")
      .IndexedProperty(u"Line", &TImportProbe::Line, nullptr, true);
  // The descendant's own Add takes a string: it hides the ancestor's two-integer Add.
  PublishClass<TImportProbeChild>().Method(u"Add", &TImportProbeChild::AddText);
}

struct TProbeEngine {
  TProbeEngine() {
    PublishProbes();
    Probe = Engine.RegisterClass(TImportProbe::ClassRef());
    Child = Engine.RegisterClass(TImportProbeChild::ClassRef());
  }
  // Calls F as a host does: Receiver and the arguments on a run stack.
  Variant Call(TScriptFunc* F, TObject* Receiver, const std::vector<Variant>& Args) {
    std::vector<std::unique_ptr<TExVariable>> vars;
    TScriptStack stack;
    for (const Variant& a : Args) {
      vars.push_back(std::make_unique<TExVariable>());
      vars.back()->FValue = a;
      stack.push_back(vars.back().get());
    }
    Variant res;
    F->Run(&Engine, Receiver, stack, static_cast<Integer>(stack.size()) - 1, static_cast<Integer>(Args.size()), res);
    return res;
  }
  THtScriptParser Engine;
  TScriptClass* Probe = nullptr;
  TScriptClass* Child = nullptr;
};

std::string Text(const Variant& V) { return Utf16ToUtf8(ScriptValueText(V)); }

struct TCase {
  const char* Script;
  const char* Expected;
};

// Runs each case's program in a new engine that Setup prepared; compares the global result's text, or "error: " and
// the message up to its line number.
template <class F>
void RunCases(const std::vector<TCase>& Cases, F&& Setup) {
  for (const TCase& c : Cases) {
    THtScriptParser engine(Utf8ToUtf16(c.Script));
    Setup(engine);
    std::string got;
    try {
      engine.Run();
      got = Text(engine.GetVar(u"result"));
    } catch (const Exception& e) {
      got = "error: " + Utf16ToUtf8(e.Message());
      got = got.substr(0, got.find(" at line"));
    }
    EXPECT_EQ(got, c.Expected) << c.Script;
  }
}

}  // namespace

TEST(ScriptClassTables, IndexTypesAcceptTheirFamily) {
  struct TCase {
    Word Index, Arg;
    bool Fits;
  };
  const TCase cases[] = {
      {varInteger, varInteger, true}, {varInteger, varInt64, true},   {varInteger, varByte, true},
      {varInteger, varDouble, false}, {varInteger, varUString, false}, {varDouble, varSingle, true},
      {varDouble, varDate, true},     {varDouble, varInteger, false},  {varUString, varOleStr, true},
      {varUString, varString, true},  {varUString, varInteger, false}, {varObject, varUString, true},
      {varVariant, varDouble, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(IndexTypeMatches(c.Index, c.Arg), c.Fits) << c.Index << " " << c.Arg;
}

TEST(ScriptClassTables, OverloadsResolveByArgumentTypesInRegistrationOrder) {
  TProbeEngine p;
  TScriptFunc* byText = p.Probe->FindMethod(u"Pick", std::vector<Word>{varUString}, false);
  TScriptFunc* byInt = p.Probe->FindMethod(u"pick", std::vector<Word>{varInteger}, false);
  TScriptFunc* unknown = p.Probe->FindMethod(u"PICK", std::vector<Word>{varEmpty}, false);
  ASSERT_TRUE(byText && byInt && unknown);
  EXPECT_EQ(byText->Declaration, u"function Pick(A1: string): string");
  EXPECT_EQ(byInt->Declaration, u"function Pick(A1: integer): string");
  // A type not known takes the first overload; a wrong count or type takes none.
  EXPECT_EQ(unknown, byInt);
  EXPECT_EQ(p.Probe->FindMethod(u"Pick", std::vector<Word>{varInteger, varInteger}, false), nullptr);
  EXPECT_EQ(p.Probe->FindMethod(u"Pick", std::vector<Word>{varObject}, false), nullptr);
  TProbeEngine& e = p;
  TImportProbe obj;
  EXPECT_EQ(Text(e.Call(byText, &obj, {Variant(u"a")})), "text a");
  EXPECT_EQ(Text(e.Call(byInt, &obj, {Variant(7)})), "int 7");
}

TEST(ScriptClassTables, AnOwnNameHidesTheAncestorsOverloads) {
  TProbeEngine p;
  // By types: the descendant's Add(string) answers alone, and takes no two integers.
  EXPECT_EQ(p.Child->FindMethod(u"Add", std::vector<Word>{varInteger, varInteger}, false), nullptr);
  TScriptFunc* own = p.Child->FindMethod(u"Add", std::vector<Word>{varUString}, false);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Declaration, u"function Add(A1: string): string");
  // By name: the descendant's own routine; a name only the ancestor has goes up the chain.
  EXPECT_EQ(p.Child->FindMethod(u"add"), own);
  EXPECT_EQ(p.Child->FindMethod(u"add", false, false), own);
  EXPECT_NE(p.Child->FindMethod(u"Pick"), nullptr);
  EXPECT_EQ(p.Child->FindMethod(u"Pick", false, false), nullptr);
  EXPECT_TRUE(p.Child->HasMethod(u"PICK"));
  EXPECT_FALSE(p.Child->HasMethod(u"Nope"));
}

TEST(ScriptClassTables, ImportedMembersDescribeTheNativeClass) {
  TProbeEngine p;
  THtClassProperty* count = p.Probe->FindProperty(u"count");
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->IsField);
  EXPECT_EQ(count->Declaration, u"field Count: integer");
  EXPECT_EQ(count->ResultType, varInteger);
  // An object-typed property names the script class of its type, registered on demand.
  THtClassProperty* other = p.Child->FindProperty(u"Other");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other->ResultClass, nullptr);
  EXPECT_EQ(other->ResultType, varObject);
  EXPECT_EQ(other->ResultClass, p.Engine.FindClassByNativeClass(TImportProbeOther::ClassRef()));
  EXPECT_EQ(other->ResultClass->Declaration, u"TImportProbeOther");
  // The indexed property's read accessor is the method already imported with that parameter type, not a second
  // overload; it is the default one for integer indexes only.
  THtClassProperty* line = p.Probe->FindProperty(u"Line");
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->IndexTypes, std::vector<Word>{varInteger});
  EXPECT_EQ(line->Getter, p.Probe->FindMethod(u"line", std::vector<Word>{varInteger}, false));
  EXPECT_EQ(line->Setter, nullptr);
  std::vector<TScriptFunc*> all;
  p.Probe->Methods->GetAll(all);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](TScriptFunc* f) { return f->FunName == u"line"; }), 1);
  // The descendant imports the inherited indexed property as its own.
  EXPECT_EQ(p.Probe->FindDefaultProperty(varByte), line);
  EXPECT_EQ(p.Child->FindDefaultProperty(varInteger), p.Child->Properties->FindProperty(u"line"));
  EXPECT_EQ(p.Child->FindDefaultProperty(varUString), nullptr);
  TImportProbeChild obj;
  TProbeEngine& e = p;
  EXPECT_EQ(Text(e.Call(line->Getter, &obj, {Variant(4)})), "line4");
}

TEST(ScriptClassTables, LibraryClassesImportTheirAccessors) {
  THtScriptParser engine;
  TScriptClass* sl = engine.FindClassByNativeClass(TStringList::ClassRef());
  ASSERT_NE(sl, nullptr);
  THtClassProperty* strings = sl->FindDefaultProperty(varInteger);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->Name, u"Strings");
  ASSERT_NE(strings->Setter, nullptr);
  EXPECT_EQ(strings->Setter->FunName, u"strings__set");
  std::vector<String> decls;
  sl->GetDeclarations(decls, false, u"str");
  EXPECT_NE(std::find(decls.begin(), decls.end(), u"function Strings(A1: integer): string"), decls.end());
  EXPECT_NE(std::find(decls.begin(), decls.end(), u"property Strings[index: integer]: string"), decls.end());
  for (const String& d : decls) EXPECT_EQ(d.find(u"__set"), String::npos) << Utf16ToUtf8(d);
  // Class-level declarations: the root class's constructor is the only one the root gives.
  TScriptClass* root = engine.FindClassByNativeClass(TObject::ClassRef());
  ASSERT_NE(root, nullptr);
  decls.clear();
  root->GetDeclarations(decls, true, u"");
  EXPECT_EQ(decls, std::vector<String>{u"constructor Create"});
  EXPECT_EQ(root->FindMethod(u"ClassName"), nullptr);
}

TEST(ScriptClassTables, ImportedRoutinesCheckReceiverAndOwnership) {
  TProbeEngine p;
  TScriptClass* sl = p.Engine.FindClassByNativeClass(TStringList::ClassRef());
  TScriptFunc* add = sl->FindMethod(u"Add");
  ASSERT_NE(add, nullptr);
  TStringList list;
  EXPECT_EQ(Text(p.Call(add, &list, {Variant(u"x")})), "0");
  EXPECT_EQ(list.Count(), 1);
  // A receiver of another class, or none, is refused before the native code runs.
  TImportProbe probe;
  EXPECT_THROW(p.Call(add, &probe, {Variant(u"x")}), EHtScriptException);
  EXPECT_THROW(p.Call(add, nullptr, {Variant(u"x")}), EHtScriptException);
  // The constructor imported for the root class builds the class it is bound to, owned by the engine; the
  // destructor frees only what the engine owns.
  TScriptFunc* create = p.Engine.FindClassByNativeClass(TObject::ClassRef())->FindMethod(u"Create", true);
  ASSERT_NE(create, nullptr);
  const Variant made = p.Call(create, nullptr, {});
  TObject* obj = VariantToObjectOrNil(made);
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(p.Engine.OwnsObject(obj));
  TScriptFunc* destroy = p.Probe->FindMethod(u"Destroy");
  ASSERT_NE(destroy, nullptr);
  EXPECT_TRUE(destroy->IsDestructor);
  EXPECT_THROW(p.Call(destroy, &probe, {}), EHtScriptException);
  auto* owned = new TImportProbe;
  p.Engine.CreateObject(owned);
  const Int64 handle = ObjectToHandle(owned);
  p.Call(destroy, owned, {});
  EXPECT_EQ(HandleToObject(handle), nullptr);
}

TEST(ScriptClassTables, RegisteredPropertiesMakeAccessorRoutines) {
  THtScriptParser engine;
  TScriptClass* cls = engine.RegisterClass(TImportProbeOther::ClassRef());
  THtClassProperty* items = cls->RegisterProperty(
      u"Items", u"string", NativeCode(+[](TObject*, Integer i) -> String { return u"i" + IntToStr(i); }), nullptr,
      u"integer", true);
  ASSERT_NE(items, nullptr);
  ASSERT_NE(items->Getter, nullptr);
  EXPECT_EQ(items->Getter->Declaration, u"function Items(index: integer): string");
  EXPECT_EQ(items->Setter, nullptr);
  EXPECT_EQ(cls->FindMethod(u"items__set"), nullptr);
  EXPECT_EQ(cls->FindDefaultProperty(varInteger), items);
  // Native code of the wrong arity is refused at registration.
  EXPECT_THROW(cls->RegisterMethod(u"Twice(a: integer): integer", NativeCode(+[](Integer a) -> Integer { return a; })),
               EHtScriptException);
}

TEST(ScriptClassTables, AMetaClassIsInheritedOneLevel) {
  TProbeEngine p;
  EXPECT_EQ(p.Child->GetMetaClass(), nullptr);
  const CScriptMetaClass meta = +[]() -> std::unique_ptr<IScriptMetaClass> {
    return std::make_unique<TScriptMetaClass>();
  };
  p.Probe->FMetaClass = meta;
  EXPECT_EQ(p.Child->GetMetaClass(), meta);
  std::unique_ptr<IScriptMetaClass> m = meta();
  THtTypeStackItem type;
  type.VarType = 99;
  EXPECT_TRUE(m->CheckMethod(nullptr, nullptr, {}, 0, nullptr, type));
  EXPECT_EQ(type.VarType, 0);
  std::vector<String> names;
  EXPECT_FALSE(m->GetCompletionList(&p.Engine, names, u""));
}

TEST(ScriptClassTables, TStringsNamesTheStringLists) {
  RunCases(
      {
          {"var s: TStrings; begin s := TStringList.Create; s.Add('a'); result := [s is TStrings,"
           " TStrings(s).Count, s.ClassName] end",
           "[True, 1, TStringList]"},
          {"var s: TStrings; x; begin s := TStringList.Create; s.CommaText := 'a,b'; result := '';"
           " for x in s do result := result + x end",
           "ab"},
          {"var n; begin n := THtmlNode.Create; result := n is TStrings end", "False"},
          {"begin result := Count(TStringList.Create) end", "0"},
          {"var n; begin n := THtmlNode.Create; result := Count(n) end",
           "error: Cannot cast THtmlNode to TStrings when calling Count"},
      },
      [](THtScriptParser& Engine) {
        Engine.RegisterFunc(u"Count(L: TStrings): integer",
                            NativeCode(+[](TStringList* L) -> Integer { return L ? L->Count() : -1; }));
      });
  // The string list's own class still answers for its objects.
  THtScriptParser engine;
  EXPECT_EQ(engine.FindClassByNativeClass(TStringList::ClassRef())->Declaration, u"TStringList");
  EXPECT_EQ(engine.FindScriptClass(u"tstrings")->ClassPtr, TStringList::ClassRef());
}

TEST(ScriptClassTables, RecordResultsReadAsObjectsWithFields) {
  PublishProbes();
  TImportProbe probe;
  RunCases(
      {
          {"var w; begin w := p.Where; result := [w.X + w.Y, w.Label, p.Corner.y] end", "[7, here, 4]"},
          {"begin result := p.Where.Z end", "error: Method Z not found in class TProbePoint"},
          {"begin result := p.Where.ClassName end", "error: Method ClassName not found in class TProbePoint"},
          {"begin p.Where.X := 5 end", "error: Property 'X' not found or is read-only"},
          // A wrapper is the script's own: freeing it leaves every copy nil.
          {"var w, c; begin w := p.Where; c := w; w.Free; result := [Assigned(w), Assigned(c)] end",
           "[False, False]"},
      },
      [&probe](THtScriptParser& Engine) {
        Engine.RegisterClass(TImportProbe::ClassRef());
        Engine.SetObj(u"p", &probe);
      });
}

TEST(ScriptClassTables, ObjectsScriptsMakeCountAgainstTheMemoryLimit) {
  PublishProbes();
  TImportProbe probe;
  RunCases(
      {
          // Every record read makes a wrapper the engine keeps: a loop of reads meets the limit as strings would.
          {"var i, x; begin for i := 1 to 20000 do x := p.Where.X; result := x end",
           "error: Script memory limit exceeded"},
          {"var i, s; begin for i := 1 to 20000 do s := TStringList.Create; result := 1 end",
           "error: Script memory limit exceeded"},
          // Freed objects give their share back, also those a native owner freed.
          {"var i, w, s; begin for i := 1 to 20000 do begin w := p.Where; w.Free; s := TStringList.Create;"
           " s.Free end; result := 1 end",
           "1"},
          {"var i, n, c; begin for i := 1 to 20000 do begin n := THtmlNode.Create; c := THtmlNode.Create;"
           " n.AddNode(c); n.Free end; result := 1 end",
           "1"},
      },
      [&probe](THtScriptParser& Engine) {
        Engine.MemoryLimit = 1 << 20;
        Engine.RegisterClass(TImportProbe::ClassRef());
        Engine.SetObj(u"p", &probe);
      });
}

}  // namespace ht
