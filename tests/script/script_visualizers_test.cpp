/*
 * Checks the HTML that the debugger shows for script variables and native objects. The TVis
 * classes are published with their fields, objects are passed as handles, and DebugObjectHtml or
 * DebugVariableHtml turns them into markup that is mostly compared as whole strings. Published
 * classes and registered visualizers outlast a single test, so publishing is guarded against
 * repeats and the registry test takes its visualizer out again.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_values.h"

namespace ht {

// Native classes as a debugger shows them: a base with fields of every kind the visualizers treat apart, a middle
// class that declares none, and a leaf with one of its own.
class TVisBase : public TObject {
  HT_DECLARE_CLASS(TVisBase, TObject)
 public:
  // The '<' makes the default value show that field text is escaped, as a&lt;b.
  String Name = u"a<b";
  Integer Count = 7;
  bool Flag = true;
  // The low byte is red, so 0x0000FF comes out as ff0000 in the markup.
  Integer Color = 0x0000FF;
  // Points at an object the test owns; the class does not delete it.
  TStringList* Lines = nullptr;
  TObject* Child = nullptr;
};
class TVisMiddle : public TVisBase {
  HT_DECLARE_CLASS(TVisMiddle, TVisBase)
};
class TVisLeaf : public TVisMiddle {
  HT_DECLARE_CLASS(TVisLeaf, TVisMiddle)
 public:
  Integer Extra = -1;
};
HT_DEFINE_CLASS(TVisBase)
HT_DEFINE_CLASS(TVisMiddle)
HT_DEFINE_CLASS(TVisLeaf)

namespace {

// Passed when Color is published, this type is what gives the field a colour swatch; Count is an
// Integer too but shows as a plain number.
constexpr TTypeInfo kColorType{vkInteger, u"TColor"};

void PublishVisualized() {
  // Several tests call this in one process, in whatever order they run, so only the first call
  // publishes.
  static bool done = false;
  if (done) return;
  done = true;
  PublishClass<TVisBase>()
      .Field(u"Name", &TVisBase::Name)
      .Field(u"Count", &TVisBase::Count)
      .Field(u"Flag", &TVisBase::Flag)
      .Field(u"Color", &TVisBase::Color, &kColorType)
      .Field(u"Lines", &TVisBase::Lines)
      .Field(u"Child", &TVisBase::Child);
  // Published without fields, so that the ancestor search has an empty class to step over.
  PublishClass<TVisMiddle>();
  PublishClass<TVisLeaf>().Field(u"Extra", &TVisLeaf::Extra);
}

// Level counts the steps from the object's class up to the ancestor whose fields are shown: for a
// TVisLeaf, 0 is the leaf itself and 2 is TVisBase.
std::string Html(TObject* Obj, Integer Level = 0) { return Utf16ToUtf8(DebugObjectHtml(ObjectToHandle(Obj), Level)); }

std::string Handle(TObject* Obj) { return std::to_string(ObjectToHandle(Obj)); }

// Rows for the default values of TVisBase up to Color. Lines and Child are left to the test,
// because a set object field has a handle in its link that is known only at run time.
const std::string kBaseRows =
    "<tr><td class=\"name\">Name</td><td>a&lt;b</td></tr>"
    "<tr><td class=\"name\">Count</td><td>7</td></tr>"
    "<tr><td class=\"name\">Flag</td><td><input type=\"checkbox\" readonly  checked </input></td></tr>"
    "<tr><td class=\"name\">Color</td><td><span style=\"display: inline-block; vertical-align: top; border: solid "
    "gray 1px; width: 10px; height: 11px; background: ff0000\"></span> $ff0000</td></tr>";

}  // namespace

TEST(ScriptVisualizers, ObjectsShowTheirFieldsAndLinkTheirAncestorsByHandle) {
  PublishVisualized();
  TStringList lines;
  lines.Add(u"x");
  TVisLeaf leaf;
  leaf.Lines = &lines;
  // A field holding an object gets a link with that object's handle, while the nil Child below has
  // a bare label.
  const std::string linesRow = "<tr><td class=\"name\"><a href=\"" + Handle(&lines) +
                               "\"><i class=\"fa fa-plus-square-o\"></i></a>&nbsp;Lines</td><td>(TStringList)</td></tr>";
  const std::string childRow = "<tr><td class=\"name\">Child</td><td>nil</td></tr>";
  // The leaf's own field, then a link to its nearest ancestor with fields, two levels up.
  EXPECT_EQ(Html(&leaf), "<table><tr><td class=\"name\"><a href=\"" + Handle(&leaf) +
                             "\" level=\"2\"><i class=\"fa fa-plus-square-o\"></i>&nbsp;<b>TVisBase</b></td><td></td>"
                             "</tr><tr><td class=\"name\">Extra</td><td>-1</td></tr></table>");
  // That link's level shows the base's fields; nothing above declares any.
  EXPECT_EQ(Html(&leaf, 2), "<table>" + kBaseRows + linesRow + childRow + "</table>");
  // A class without fields of its own is shown with its nearest ancestor's.
  TVisMiddle middle;
  middle.Flag = false;
  // An unchecked box differs only in the missing word "checked", so the shorter text is found just
  // when Flag is false.
  EXPECT_EQ(Html(&middle).find("readonly </input>") != std::string::npos, true) << Html(&middle);
  // rfind with position 0 matches only at the start, so this also proves that no ancestor link
  // comes before the Name row.
  EXPECT_EQ(Html(&middle).rfind("<table><tr><td class=\"name\">Name</td>", 0), 0u) << Html(&middle);
  // Links never carry addresses: a handle that is stale, or made up, shows nil.
  Int64 stale = 0;
  {
    TVisBase gone;
    // The handle is kept past the closing brace that destroys its object, which makes it stale.
    stale = ObjectToHandle(&gone);
  }
  EXPECT_EQ(Utf16ToUtf8(DebugObjectHtml(stale, 0)), "nil");
  // The address of a live object is no handle either, so it must not be followed.
  EXPECT_EQ(Utf16ToUtf8(DebugObjectHtml(reinterpret_cast<intptr_t>(&leaf), 0)), "nil");
  EXPECT_EQ(Utf16ToUtf8(DebugObjectHtml(0, 0)), "nil");
}

TEST(ScriptVisualizers, VariablesByTheirTypes) {
  PublishVisualized();
  THtScriptParser e(u"n := 42; s := 'x & y';");
  e.Run();
  const struct {
    const char* Name;
    const char* Html;
  } cases[] = {
      {"n", "<b>n</b>: 42"},
      {"s", "<b>s</b>: x &amp; y"},
      {"missing", "nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The name that the script never assigns must still render, as nil, whatever the lookup gives
    // for it.
    EXPECT_EQ(Utf16ToUtf8(DebugVariableHtml(e.GetDebugVariable(Utf8ToUtf16(c.Name)))), c.Html);
  }
  TExVariable longText(u"t");
  // Variable text is cut at 200 characters, with no mark to show the cut.
  longText.FValue = Variant(String(300, u'z'));
  EXPECT_EQ(Utf16ToUtf8(DebugVariableHtml(&longText)), "<b>t</b>: " + std::string(200, 'z'));
}

TEST(ScriptVisualizers, StringListsShowTheirFirstTwentyOneLines) {
  const struct {
    Integer Lines;
    // 30 lines stop after number 20, since numbering starts at 0. An empty list gives an empty
    // string, without even the variable's name.
    Integer Shown;
  } cases[] = {{30, 21}, {3, 3}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TStringList list;
    for (Integer i = 0; i < c.Lines; ++i) list.Add(u"l" + IntToStr(i));
    TExVariable v(u"list");
    v.FValue = ObjectToVariant(&list);
    std::string expected;
    for (Integer i = 0; i < c.Shown; ++i)
      expected += "<span style=\"color: blue\">" + std::to_string(i) + " </span>l" + std::to_string(i) + "<br>";
    EXPECT_EQ(Utf16ToUtf8(DebugVariableHtml(&v)), expected);
  }
}

// Values are outside input: a cut never leaves half a character behind, and a list line of any length shows as
// much as a variable does, so a huge string cannot make the debugger window lay out megabytes.
TEST(ScriptVisualizers, LongValuesAreCutWholeCharactersAndBounded) {
  PublishVisualized();
  const String pair = u"\U0001F600";
  TExVariable split(u"t");
  // The emoji takes two UTF-16 units, at positions 200 and 201. A cut at 200 would split it, so it
  // is dropped whole and 199 letters remain.
  split.FValue = Variant(String(199, u'a') + pair + u"zzz");
  EXPECT_EQ(Utf16ToUtf8(DebugVariableHtml(&split)), "<b>t</b>: " + std::string(199, 'a'));
  TVisBase base;
  // Fields in an object's table have a shorter limit of 100, so here the cut falls inside the pair
  // after 99 letters.
  base.Name = String(99, u'n') + pair;
  EXPECT_NE(Html(&base).find("<td>" + std::string(99, 'n') + "</td>"), std::string::npos) << Html(&base);
  size_t sizes[2] = {};
  for (int k = 0; k < 2; ++k) {
    // The same list is shown with a first line of 1000 and then 8000 characters; equal sizes at
    // the end prove that the output does not grow with the input.
    const size_t n = k == 0 ? 1000 : 8000;
    TStringList list;
    list.Add(String(n, u'<'));
    list.Add(String(199, u'b') + pair);
    TExVariable v(u"list");
    v.FValue = ObjectToVariant(&list);
    const std::string html = Utf16ToUtf8(DebugVariableHtml(&v));
    sizes[k] = html.size();
    // The limit counts characters before escaping: 200 of '<' become 800 characters of markup, and
    // no entity is cut in two.
    const std::string lt200 = [] {
      std::string r;
      for (int i = 0; i < 200; ++i) r += "&lt;";
      return r;
    }();
    EXPECT_EQ(html, "<span style=\"color: blue\">0 </span>" + lt200 + "<br><span style=\"color: blue\">1 </span>" +
                        std::string(199, 'b') + "<br>");
  }
  EXPECT_EQ(sizes[0], sizes[1]);
}

TEST(ScriptVisualizers, TheRegistryTakesTheLaterOfTwoRegistrations) {
  class TStars : public THtScriptDebuggerVisualizer {
   public:
    String GetVariableValue(TExVariable*, Integer) override { return u"***"; }
  };
  EXPECT_EQ(THtScriptDebugger::GetTypeVisualizer(u"integer"), nullptr);
  THtScriptDebugger::RegisterVisualizer(u"Integer", std::make_unique<TStars>());
  // Type names are matched without case, so this takes the place of the entry above rather than
  // adding one beside it.
  THtScriptDebugger::RegisterVisualizer(u"INTEGER", std::make_unique<TStars>());
  TExVariable v(u"n");
  v.FValue = Variant(5);
  EXPECT_EQ(Utf16ToUtf8(DebugVariableHtml(&v)), "***");
  // Registering nullptr removes the visualizer and brings the built-in display back, which tests
  // running later in the process depend on.
  THtScriptDebugger::RegisterVisualizer(u"integer", nullptr);
  EXPECT_EQ(Utf16ToUtf8(DebugVariableHtml(&v)), "<b>n</b>: 5");
}

}  // namespace ht
