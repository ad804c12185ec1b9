// The element's style object (custom properties, font family, font, background brush, transitions) and the
// attributes that bring style sheets and scripts into a document.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fast_string_list.h"
#include "canvas/brush.h"
#include "canvas/fonts.h"
#include "css/css_animation.h"
#include "css/css_style_sheet.h"
#include "css/css_transition.h"
#include "layout/element_style.h"
#include "layout_test_helpers.h"
#include "styled_document.h"
#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

using testing::ById;
using testing::NewDocument;
using testing::NewElement;
using testing::Styled;
using testing::StyleOfId;

// ---- Custom properties ----------------------------------------------------------------------------------------------

struct TVarCase {
  const char* Name;
  const char16_t* Css;  // rules for #x
  Cardinal Color;       // the computed text colour
};

class VariableTable : public ::testing::TestWithParam<TVarCase> {};

TEST_P(VariableTable, VarTakesTheCustomPropertyInForceOnTheElement) {
  auto doc = Styled(u"<style>" + String(GetParam().Css) + u"</style><p id=x>t</p>");
  EXPECT_EQ(StyleOfId(doc.get(), u"x").TextColor(), GetParam().Color) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Variables, VariableTable,
    ::testing::Values(
        TVarCase{"a property", u"body{--c: blue} #x{color: var(--c)}", 0xFF0000FFu},
        TVarCase{"a chain", u"p{--a: var(--b); --b: var(--c); --c: lime} #x{color: var(--a)}", 0xFF00FF00u},
        TVarCase{"missing with fallback", u"#x{color: var(--nothing, red)}", 0xFFFF0000u},
        TVarCase{"a two-name cycle takes the fallback", u"p{--a: var(--b); --b: var(--a)} #x{color: var(--a, red)}",
                 0xFFFF0000u},
        TVarCase{"a self reference takes the fallback", u"p{--a: var(--a)} #x{color: var(--a, red)}", 0xFFFF0000u},
        TVarCase{"nested fallbacks down to a value", u"#x{color: var(--a, var(--b, var(--c, lime)))}", 0xFF00FF00u},
        TVarCase{"a property inside nested fallbacks", u"p{--b: blue} #x{color: var(--a, var(--b, red))}",
                 0xFF0000FFu},
        TVarCase{"a fallback holding parentheses", u"#x{color: var(--a, rgb(0, 255, 0))}", 0xFF00FF00u},
        TVarCase{"a call with more than a name before its comma is invalid: color inherits",
                 u"body{color: #0000ff} #x{color: var(--a (x), lime)}", 0xFF0000FFu},
        TVarCase{"a cycle without fallback leaves color undeclared: it inherits",
                 u"body{color: #0000ff} p{--a: var(--a)} #x{color: var(--a)}", 0xFF0000FFu},
        TVarCase{"a rule that does not match contributes nothing", u".no{--c: red} #x{color: var(--c, lime)}",
                 0xFF00FF00u},
        TVarCase{"a cycle is invalid whatever its fallbacks",
                 u"p{--a: var(--b, red); --b: var(--a, red)} #x{color: var(--a, lime)}", 0xFF00FF00u},
        TVarCase{"the later of two matching rules wins", u"p{--c: red} #x{--c: lime} p{color: var(--c)}",
                 0xFF00FF00u},
        TVarCase{"initial removes the inherited property",
                 u"body{--c: red} #x{--c: initial; color: var(--c, lime)}", 0xFF00FF00u}));

// What var() gives is read as the property's own value: lengths, keywords, calc(), shorthands (expanded after the
// call is replaced, in the place of the shorthand in the cascade).
TEST(ElementStyle, VarWorksInEveryKindOfProperty) {
  auto doc = Styled(
      u"<style>body{--z: 30px; --d: none; --m: 1px 2px 3px 4px; --b: 2px solid #ff0000; --w: 10px}"
      u"#a{width: var(--z)} #b{display: var(--d)} #c{width: calc(var(--w) + 5px)}"
      u"#d{margin: var(--m); margin-left: 9px} #e{border: var(--b)} #f{border: 3px solid var(--c, #00ff00)}"
      u"#h{width: var(--none)}</style>"
      u"<div id=a>t</div><div id=b>t</div><div id=c>t</div><div id=d>t</div><div id=e>t</div><div id=f>t</div>"
      u"<div id=h>t</div>");
  EXPECT_EQ(StyleOfId(doc.get(), u"a").Width().ToPixels(), 30);
  EXPECT_EQ(StyleOfId(doc.get(), u"b").Display(), dsNone);
  EXPECT_EQ(StyleOfId(doc.get(), u"c").Width().ToPixels(), 15);
  TElementStyle& d = StyleOfId(doc.get(), u"d");
  EXPECT_EQ(d.MarginTopPx(), 1);
  EXPECT_EQ(d.MarginRightPx(), 2);
  EXPECT_EQ(d.MarginBottomPx(), 3);
  EXPECT_EQ(d.MarginLeftPx(), 9);  // the longhand after the shorthand wins
  TElementStyle& e = StyleOfId(doc.get(), u"e");
  EXPECT_EQ(e.BorderTopWidthPx(), 2);
  EXPECT_EQ(e.BorderLeftColor(), 0xFFFF0000u);
  EXPECT_EQ(StyleOfId(doc.get(), u"f").BorderBottomColor(), 0xFF00FF00u);
  EXPECT_TRUE(StyleOfId(doc.get(), u"h").Width().GetAuto());  // invalid: as if not declared
}

// Pages keep their custom properties on the top element: rules for ":root" and "html" reach every element below,
// whether the page has its own html element or is a fragment (whose document is its body).
TEST(ElementStyle, CustomPropertiesOfTheTopElementReachEveryElement) {
  struct Case {
    const char16_t* Rules;
    Integer Width;
  };
  const Case cases[] = {
      {u":root{--z: 30px}", 30},
      {u"html{--z: 30px}", 30},
      {u"html:root{--z: 30px}", 30},
      {u"html div{--z: 30px}", 30},
      {u":root{--z: 30px} html{--z: 50px}", 30},  // the pseudo-class weighs more than the name
      {u"div:root{--z: 9px}", 20},                // no div is the top element
      {u":root div:root{--z: 9px}", 20},
  };
  for (const Case& c : cases) {
    const String sheet = u"<style>" + String(c.Rules) + u" #a{width: var(--z, 20px)}</style>";
    const String body = u"<div><div id=a>t</div></div>";
    for (const String& page : {sheet + body, u"<html><head>" + sheet + u"</head><body>" + body + u"</body></html>"}) {
      auto doc = Styled(page);
      EXPECT_EQ(StyleOfId(doc.get(), u"a").Width().ToPixels(), c.Width) << Utf16ToUtf8(page);
    }
  }
}

// A style attribute's custom properties are the element's own: its own calls and its children read them, and they
// win over the sheet's.
TEST(ElementStyle, AStyleAttributesCustomPropertiesAreTheElementsOwn) {
  auto doc = Styled(u"<style>#g{--s: 5px} #k{width: var(--s)}</style>"
                    u"<div id=g style='--s: 12px; width: var(--s)'><p id=k>t</p></div>"
                    u"<div id=h style='color: var(--c); --c: #00ff00'>t</div>"
                    u"<p style='--f: 7px'><img id=m hspace=3 style='margin: var(--f) 1px; margin-left: var(--f)'></p>");
  EXPECT_EQ(StyleOfId(doc.get(), u"g").Width().ToPixels(), 12);
  EXPECT_EQ(StyleOfId(doc.get(), u"k").Width().ToPixels(), 12);
  EXPECT_EQ(StyleOfId(doc.get(), u"h").TextColor(), 0xFF00FF00u);
  // The attribute's margin-left takes the place of the one hspace gives.
  EXPECT_EQ(StyleOfId(doc.get(), u"m").MarginLeftPx(), 7);
  EXPECT_EQ(StyleOfId(doc.get(), u"m").MarginRightPx(), 1);
}

// A shorthand and a longhand of it: the later one wins, whichever of them holds var() and whether they are in one
// rule or in two.
TEST(ElementStyle, TheLaterOfAShorthandAndItsLonghandWinsWhenEitherHoldsVar) {
  struct Case {
    const char16_t* Css;
    Integer Left;
  };
  const Case cases[] = {
      {u"#i{margin-left: 5px} #i{margin: var(--m)}", 4},
      {u"#i{margin-left: var(--f)} #i{margin: var(--m)}", 4},
      {u"#i{margin-left: var(--f)} #i{margin: 1px 2px 3px 4px}", 4},
      {u"#i{margin: var(--m)} #i{margin-left: 5px}", 5},
      {u"#i{margin: var(--m)} #i{margin-left: var(--f)}", 5},
      {u"#i{margin: 1px} #i{margin-left: var(--f)}", 5},
      {u"#i{margin-left: 5px; margin: var(--m)}", 4},
      {u"#i{margin-left: var(--f); margin: var(--m)}", 4},
      {u"#i{margin: var(--m); margin-left: var(--f)}", 5},
      {u"#i{margin: var(--m); margin-left: 5px}", 5},
      {u"#i{margin-left: var(--f)} div{margin: var(--m)}", 5},  // the id weighs more whatever the order
  };
  for (const Case& c : cases) {
    auto doc = Styled(u"<style>body{--m: 1px 2px 3px 4px; --f: 5px}" + String(c.Css) + u"</style><div id=i>t</div>");
    EXPECT_EQ(StyleOfId(doc.get(), u"i").MarginLeftPx(), c.Left) << Utf16ToUtf8(c.Css);
    EXPECT_EQ(StyleOfId(doc.get(), u"i").MarginTopPx(), 1) << Utf16ToUtf8(c.Css);
  }
}

// Custom properties inherit; a reference inside one is replaced on the element that declares it.
TEST(ElementStyle, CustomPropertiesInheritWithTheirReferencesResolvedWhereDeclared) {
  auto doc = Styled(
      u"<style>div{--a: 1px; --b: var(--a)} p{--a: 50px; width: var(--b)} span{width: var(--a)}"
      u"#o{width: var(--a, 7px)}</style>"
      u"<div><p id=x>t</p><section><span id=s>t</span></section></div><p id=o>t</p>");
  EXPECT_EQ(StyleOfId(doc.get(), u"x").Width().ToPixels(), 1);
  EXPECT_EQ(StyleOfId(doc.get(), u"s").Width().ToPixels(), 1);
  EXPECT_EQ(StyleOfId(doc.get(), u"o").Width().ToPixels(), 50);
}

// A restyle after the sheet changes takes the new value; the replaced declarations of the last pass are not kept
// past the next one.
TEST(ElementStyle, ARestyleReplacesVarAgain) {
  auto doc = Styled(u"<style>body{--z: 30px} #a{width: var(--z)}</style><div id=a>t</div>");
  EXPECT_EQ(StyleOfId(doc.get(), u"a").Width().ToPixels(), 30);
  doc->ParseStyles(u"body{--z: 40px}");
  doc->RecalcStyles();
  EXPECT_EQ(StyleOfId(doc.get(), u"a").Width().ToPixels(), 40);
}

TEST(ElementStyle, AVariableChainDeeperThanTheLimitResolvesLikeAMissingOne) {
  String css = u"p{";
  for (int i = 0; i < 40; ++i) css += u"--v" + Utf8ToUtf16(std::to_string(i)) + u": var(--v" +
                                      Utf8ToUtf16(std::to_string(i + 1)) + u");";
  css += u"--v40: blue; --w0: var(--w1); --w1: var(--w2); --w2: blue}";
  auto doc = Styled(u"<style>" + css + u" #x{color: var(--v0, red)} #y{color: var(--w0, red)}</style>"
                    u"<p id=x>t</p><p id=y>t</p>");
  EXPECT_EQ(StyleOfId(doc.get(), u"x").TextColor(), 0xFFFF0000u);
  EXPECT_EQ(StyleOfId(doc.get(), u"y").TextColor(), 0xFF0000FFu);
}

// Elements that read the same custom properties share what replacing one declaration gave. Every pass after an edit
// (a later rule, a style attribute, a class, fallbacks and nested calls) must give each element what a first pass
// over the edited document gives.
using TVarEdit = std::function<void(THtDocument*, std::vector<String>& Sheets)>;
const TVarEdit kVarPass = nullptr;

TVarEdit AddRules(const String& Css) {
  return [Css](THtDocument* D, std::vector<String>& Sheets) {
    D->ParseStyles(Css);
    Sheets.push_back(Css);
  };
}
TVarEdit SetAttr(const String& Id, const String& Name, const String& Value) {
  return [=](THtDocument* D, std::vector<String>&) { ById(D, Id)->SetAttribute(Name, Value); };
}

std::unique_ptr<THtDocument> SheetsDocument(const std::vector<String>& Sheets, const String& Html) {
  auto doc = NewDocument();
  for (const String& s : Sheets) doc->ParseStyles(s);
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->RecalcStyles();
  return doc;
}

// "id:colour,width,left margin" of each element with an id, in document order.
std::string VarResults(THtDocument* Doc) {
  std::string out;
  for (TElement* e = Doc; e; e = e->NextElement()) {
    if (e->IsTextNode() || e->GetAttribute(u"id").empty()) continue;
    TElementStyle& s = *e->Style();
    out += Utf16ToUtf8(e->GetAttribute(u"id")) + ":" + std::to_string(s.TextColor() & 0xFFFFFFu) + "," +
           std::to_string(s.Width().ToPixels()) + "," + std::to_string(s.MarginLeftPx()) + " ";
  }
  return out;
}

TEST(ElementStyle, EditsBetweenPassesGiveWhatAFirstPassGives) {
  const String sheet =
      u":root{--c: #0000ff; --w: 10px; --m: 1px 2px} p{color: var(--c, red); width: var(--w)}"
      u".n{color: var(--a, var(--b, var(--c, red))); margin: var(--m, 3px)} .g{--c: #00ff00} .h{--b: #ff0000}";
  const String html =
      u"<div id=d><p id=p1>t</p><p id=p2 style='width: var(--w)'>t</p><span id=s class=n>t</span>"
      u"<section id=e><p id=p3>t</p><span id=t class=n style='color: var(--c)'>t</span></section></div>";
  // The same declarations where no custom property is in force anywhere at first.
  const String bare = u"p{color: var(--c, red); width: var(--w)} .n{color: var(--a, var(--b, var(--c, red)))}";
  struct Case {
    const char* Name;
    std::vector<TVarEdit> Steps;
    const String* Sheet;
  };
  const Case cases[] = {
      {"later rules",
       {AddRules(u":root{--c: #00ff00}"), kVarPass, AddRules(u"#d{--w: 20px; --b: #0000ff}"), kVarPass,
        AddRules(u"#e{--c: initial; --m: 4px}"), kVarPass, AddRules(u"#e{--a: var(--w)}")},
       &sheet},
      {"custom properties where there were none",
       {kVarPass, AddRules(u"#e{--c: #00ff00}"), kVarPass, SetAttr(u"d", u"style", u"--w: 7px")},
       &bare},
      {"style attributes",
       {SetAttr(u"p1", u"style", u"--c: #ff0000"), kVarPass, SetAttr(u"d", u"style", u"--c: #00ff00; --w: 7px"),
        kVarPass, SetAttr(u"p2", u"style", u"color: var(--w, #ff00ff)"), kVarPass,
        SetAttr(u"t", u"style", u"color: var(--b, #ff00ff)"), kVarPass, SetAttr(u"t", u"style", u"color: var(--c)"),
        SetAttr(u"d", u"style", u""), kVarPass, SetAttr(u"p2", u"style", u"width: var(--w)")},
       &sheet},
      {"classes",
       {SetAttr(u"d", u"class", u"g"), kVarPass, SetAttr(u"s", u"class", u"n h"), kVarPass,
        SetAttr(u"e", u"class", u"h"), kVarPass, SetAttr(u"d", u"class", u""), SetAttr(u"s", u"class", u"n")},
       &sheet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<String> sheets{*c.Sheet};
    auto doc = SheetsDocument(sheets, html);
    size_t pass = 0;
    const auto compare = [&] {
      doc->RecalcStyles();
      auto fresh = SheetsDocument(sheets, doc->GetOuterHTML());
      EXPECT_EQ(VarResults(doc.get()), VarResults(fresh.get())) << "pass " << pass++;
    };
    for (const TVarEdit& step : c.Steps)
      if (step)
        step(doc.get(), sheets);
      else
        compare();
    compare();
  }
}

// A node may replace only so many tokens in all: a declaration whose replacement fits on one element but not on
// another that has already replaced much is invalid on the second only, in either document order.
TEST(ElementStyle, AReplacementSharedBetweenElementsKeepsEachElementsBudget) {
  String family;
  for (int i = 0; i < 2048; ++i) family += i ? u",f" : u"f";  // 4095 tokens: the most one value may hold, nearly
  // Four properties replaced (their values invalid, but written), then the colour, which weighs more: last.
  const String sheet = u":root{--f: " + family + u"; --c: rgb(0, 255, 0)} body{color: #0000ff}"
                       u".h{width: var(--f); height: var(--f); min-width: var(--f); max-width: var(--f)}"
                       u"#h, #l{color: var(--c)}";
  for (const char16_t* html : {u"<p id=l>t</p><p id=h class=h>t</p>", u"<p id=h class=h>t</p><p id=l>t</p>"}) {
    SCOPED_TRACE(Utf16ToUtf8(html));
    auto doc = SheetsDocument({sheet}, html);
    EXPECT_EQ(StyleOfId(doc.get(), u"l").TextColor(), 0xFF00FF00u);
    EXPECT_EQ(StyleOfId(doc.get(), u"h").TextColor(), 0xFF0000FFu);  // the budget ran out: inherited
  }
}

// The body's link colour is for links: a bookmark (<a name>) around plain text keeps the text colour.
TEST(ElementAttributes, TheBodysLinkColourAppliesToLinksOnly) {
  auto doc = Styled(u"<body link=#ff0000 text=#0000ff><a id=l href=x>t</a><a id=b name=n>t</a>"
                    u"<p id=p style='color:lime'>t</p></body>");
  EXPECT_EQ(StyleOfId(doc.get(), u"l").TextColor(), 0xFFFF0000u);
  EXPECT_NE(StyleOfId(doc.get(), u"b").TextColor(), 0xFFFF0000u);
  EXPECT_EQ(StyleOfId(doc.get(), u"p").TextColor(), 0xFF00FF00u);
}

// Fallbacks nested a thousand deep: each level is read once (the cost per element grows with the depth, not its
// square; bench/element_style_bench.cpp measures it), and the innermost value is the colour.
TEST(ElementStyle, DeeplyNestedFallbacksResolveToTheInnermostValue) {
  String value = u"lime";
  for (int i = 0; i < 1000; ++i) value = u"var(--a, " + value + u")";
  auto missing = Styled(u"<style>#x{color: " + value + u"}</style><p id=x>t</p>");
  EXPECT_EQ(StyleOfId(missing.get(), u"x").TextColor(), 0xFF00FF00u);
  auto defined = Styled(u"<style>p{--a: blue} #x{color: " + value + u"}</style><p id=x>t</p>");
  EXPECT_EQ(StyleOfId(defined.get(), u"x").TextColor(), 0xFF0000FFu);
}

TEST(ElementStyle, ResolveVariableLeavesTheTokensOfAMissingPropertyWithoutFallback) {
  auto doc = Styled(u"<p id=x>t</p>");
  TCSSStyleSheet sheet;
  sheet.Parse(u"p{width: var(--none)}");
  ASSERT_GT(sheet.SectionCount(), 0);
  TCSSSection* rule = sheet.Section(0);
  ASSERT_FALSE(rule->Values.empty());
  TCSSTokenSequence seq;
  seq.Init(&rule->Values[0].Tokens);
  const PCSSToken before = seq.T;
  StyleOfId(doc.get(), u"x").ResolveVariable(seq);
  EXPECT_EQ(seq.T, before);
}

// ---- Fonts and brushes -----------------------------------------------------------------------------------------------

TEST(ElementStyle, FontFamilyIsTheFirstInstalledFamilyOrElseTheLast) {
  auto doc = Styled(u"<p id=a style='font-family: Nope, \"Courier New\", Arial'>a</p>"
                    u"<p id=b style='font-family: Nope One, Missing  Two'>b</p>"
                    u"<p id=c style='font-family: monospace'>c</p><p id=d>d</p>");
  EXPECT_EQ(Utf16ToUtf8(StyleOfId(doc.get(), u"a").FontFamily()), "Courier New");
  EXPECT_EQ(Utf16ToUtf8(StyleOfId(doc.get(), u"b").FontFamily()), "Missing Two");
  EXPECT_EQ(Utf16ToUtf8(StyleOfId(doc.get(), u"c").FontFamily()), "Courier New");
  EXPECT_EQ(StyleOfId(doc.get(), u"d").FontFamily(), doc->DefaultFontName);
}

// Lists asked again and again, more of them than are remembered, in changing order: each keeps its own answer,
// also lists with the same words split at other places or quoted.
TEST(ElementStyle, FontFamilyAnswersEachListAsItsOwnWhenAskedAgain) {
  const struct {
    const char16_t* List;
    const char* Expected;  // nullptr: the document's default
  } cases[] = {
      {u"Nope One, Courier New", "Courier New"},
      {u"Nope, One Courier New", "One Courier New"},
      {u"Nope, Arial", "Arial"},
      {u"\"Nope, Arial\"", "Nope, Arial"},
      {u"NopeArial", "NopeArial"},
      {u"Nope Arial", "Nope Arial"},
      {u"Nope,Arial", "Arial"},
      {u"Nope, One, Courier New", "Courier New"},
      {u"Nope One Courier, New", "New"},
      {u"monospace", "Courier New"},
      {u"Arial", "Arial"},
      {u"Missing, Arial", "Arial"},
      {u"Arial, Missing", "Arial"},
      {u"Missing  Two", "Missing Two"},
      {u"Missing, Two", "Two"},
      {u"serif, Arial", "Times New Roman"},
      {u"inherit", nullptr},
  };
  String html;
  for (size_t i = 0; i < std::size(cases); ++i)
    html += u"<p id=p" + IntToStr(static_cast<Integer>(i)) + u" style='font-family: " + cases[i].List + u"'>t</p>";
  auto doc = Styled(html);
  auto check = [&](size_t i, int Round) {
    const String got = StyleOfId(doc.get(), u"p" + IntToStr(static_cast<Integer>(i))).FontFamily();
    const String want = cases[i].Expected ? Utf8ToUtf16(cases[i].Expected) : doc->DefaultFontName;
    EXPECT_EQ(Utf16ToUtf8(got), Utf16ToUtf8(want)) << Utf16ToUtf8(cases[i].List) << " round " << Round;
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(cases); ++i) check(i, round);
    for (size_t i = std::size(cases); i-- > 0;) check(i, round);
    for (size_t i = 0; i < std::size(cases); i += 2) check(i, round);
  }
}

TEST(ElementStyle, GetFontTakesFamilySizeAndZoom) {
  auto doc = Styled(u"<p id=a style='font-family: Arial; font-size: 20px'>a</p>");
  doc->FZoom = 1.5f;
  THtFont* f = StyleOfId(doc.get(), u"a").GetFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Utf16ToUtf8(f->Family()), "Arial");
  EXPECT_FLOAT_EQ(f->Height(), 30.0f);
}

// Within one pass a style keeps the font it was given, and a style naming no family takes its parent's. Every change
// the font depends on is made with the pass still open: each must end what was kept, and the fonts handed out must be
// those of the collection in force (a font it let go of would be freed by now).
TEST(ElementStyle, AFontKeptForAPassEndsWithEveryChangeItDependsOn) {
  auto doc = Styled(u"<div id=d style='font-family: Arial; font-size: 16px'><p id=p>a</p>"
                    u"<p id=q style='font-family: \"Courier New\"'>b</p></div>");
  const auto restyle = [&](const char16_t* Style) {
    ById(doc.get(), u"d")->SetAttr(u"style", Style);
    doc->RecalcStyles();
  };
  const struct {
    const char* Change;
    std::function<void()> Make;
    const char* Family;  // of #d and #p; #q keeps Courier New
    Single Height;
  } steps[] = {
      {"none", [] {}, "Arial", 16},
      {"the document zoom", [&] { doc->FZoom = 2; }, "Arial", 32},
      {"the font size", [&] { restyle(u"font-family: Arial; font-size: 20px"); }, "Arial", 40},
      {"the family", [&] { restyle(u"font-family: 'Courier New'; font-size: 20px"); }, "Courier New", 40},
      {"the canvas class", [&] { doc->SetCanvasClass(THtConvertingTestCanvas::ClassRef()); }, "Courier New", 40},
      {"the collection lets its idle fonts go",
       [&] {
         THtFontCollection* fonts = doc->FontCollection;
         const UInt64 before = fonts->Generation();
         for (Integer i = 0; i < 100000 && fonts->Generation() == before; ++i)
           fonts->GetFont(u"Arial", 100 + static_cast<Single>(i) / 100, {});
         EXPECT_NE(fonts->Generation(), before);
       },
       "Courier New", 40},
  };
  TStyleReadScope scope;
  for (const auto& step : steps) {
    step.Make();
    for (const char16_t* id : {u"d", u"p", u"q", u"d", u"p", u"q"}) {
      THtFont* f = StyleOfId(doc.get(), id).GetFont();
      ASSERT_NE(f, nullptr) << step.Change;
      EXPECT_EQ(f->Owner(), doc->FontCollection) << step.Change << " #" << Utf16ToUtf8(id);
      EXPECT_EQ(Utf16ToUtf8(f->Family()), String(id) == u"q" ? "Courier New" : step.Family)
          << step.Change << " #" << Utf16ToUtf8(id);
      EXPECT_FLOAT_EQ(f->Height(), step.Height) << step.Change << " #" << Utf16ToUtf8(id);
    }
  }
}

// A style naming no family that asks before its parent leaves its font with the parent, for the parent's other
// children: in whatever order they ask, every style gets the font it gets when it asks alone.
TEST(ElementStyle, AFontLeftWithTheParentAnswersOnlyQuestionsOfItsSizeAndFace) {
  auto doc = Styled(u"<div id=d style='font-family: Arial; font-size: 16px'><b id=b>a</b><i id=i>b</i>"
                    u"<small id=s>c</small><span id=n>d</span><b id=c>e</b><u id=u>f</u></div>");
  const char16_t* ids[] = {u"d", u"b", u"i", u"s", u"n", u"c", u"u"};
  struct TFace {
    String Family;
    Single Height;
    THtFontStyles Face;
  };
  const auto faceOf = [&](const char16_t* Id) {
    THtFont* f = StyleOfId(doc.get(), Id).GetFont();
    return f ? TFace{f->Family(), f->Height(), f->Style() - THtFontStyles{hfsUnderline, hfsStrikeOut}} : TFace{};
  };
  std::vector<TFace> alone;
  for (const char16_t* id : ids) {
    TStyleReadScope scope;  // nothing kept from another style's question
    alone.push_back(faceOf(id));
  }
  EXPECT_NE(alone[0].Height, alone[3].Height);  // the small text is another size
  EXPECT_NE(alone[0].Face, alone[1].Face);
  const std::vector<std::vector<size_t>> orders = {
      {0, 1, 2, 3, 4, 5, 6}, {1, 0, 2, 3, 4, 5, 6}, {3, 4, 0, 1, 5, 2, 6},
      {2, 5, 1, 6, 0, 4, 3}, {6, 3, 5, 0, 1, 2, 4}};
  for (const auto& order : orders) {
    TStyleReadScope scope;
    for (int round = 0; round < 2; ++round)
      for (const size_t k : order) {
        const TFace got = faceOf(ids[k]);
        const std::string where = "#" + Utf16ToUtf8(ids[k]) + " after #" + Utf16ToUtf8(ids[order[0]]);
        EXPECT_EQ(Utf16ToUtf8(got.Family), Utf16ToUtf8(alone[k].Family)) << where;
        EXPECT_FLOAT_EQ(got.Height, alone[k].Height) << where;
        EXPECT_EQ(got.Face, alone[k].Face) << where;
      }
  }
}

TEST(ElementStyle, BackgroundBrushScalesTheAlphaByTheOpacity) {
  auto doc = Styled(u"<p id=a>a</p>");
  TElementStyle& s = StyleOfId(doc.get(), u"a");
  EXPECT_EQ(s.CreateBGColorBrush(0xFF112233u, 1)->Color(), 0xFF112233u);
  EXPECT_EQ(s.CreateBGColorBrush(0xFF112233u, 0.5f)->Color(), 0x80112233u);
  EXPECT_EQ(s.CreateBGColorBrush(0x80112233u, 4)->Color(), 0xFF112233u);
  EXPECT_EQ(s.CreateBGColorBrush(0xFF112233u, -1)->Color(), 0x00112233u);
}

// ---- Transitions --------------------------------------------------------------------------------------------------

TCSSTransition* TransitionNamed(TElementStyle& S, const String& Name) {
  if (!S.Transitions) return nullptr;
  const Integer i = S.Transitions->IndexOf(Name);
  return i < 0 ? nullptr : static_cast<TCSSTransition*>(S.Transitions->Objects(i));
}

std::unique_ptr<THtDocument> Changing(const String& Css, const String& Id = u"a") {
  auto doc = Styled(u"<style>" + Css + u"</style><div id=" + Id + u">x</div>");
  ById(doc.get(), Id)->AddClass(u"f");
  doc->RecalcStyles();
  return doc;
}

TEST(ElementStyle, TransitionAllOnOpacityStartsANumberAnimation) {
  auto doc = Changing(u"#a{transition: all 1s; opacity: 1} #a.f{opacity: 0.5}");
  TCSSTransition* t = TransitionNamed(StyleOfId(doc.get(), u"a"), u"opacity");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Running);
  auto* a = Is<TAnimatedFloat>(t->Animator) ? static_cast<TAnimatedFloat*>(t->Animator) : nullptr;
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->StartValue, 1);
  EXPECT_FLOAT_EQ(a->EndValue, 0.5f);
  EXPECT_EQ(a->AllTime, 1000);
  EXPECT_EQ(doc->AnimationCount(), 1);
  EXPECT_GE(doc->FTransitionElements->IndexOf(ById(doc.get(), u"a")), 0);
}

TEST(ElementStyle, ATranslateChangeStartsOnlyTheXComponent) {
  auto doc = Changing(u"#a{transition: transform 1s; transform: translate(0)} #a.f{transform: translate(100px)}");
  TElementStyle& s = StyleOfId(doc.get(), u"a");
  TCSSTransition* x = TransitionNamed(s, u"transform.x");
  ASSERT_NE(x, nullptr);
  auto* a = static_cast<TAnimatedFloat*>(x->Animator);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->StartValue, 0);
  EXPECT_FLOAT_EQ(a->EndValue, 100);
  for (const char16_t* other : {u"transform.y", u"transform.sx", u"transform.sy", u"transform.r", u"transform.rx"})
    EXPECT_EQ(TransitionNamed(s, other), nullptr) << Utf16ToUtf8(other);
  EXPECT_EQ(doc->AnimationCount(), 1);
}

TEST(ElementStyle, AColourTransitionFromAnUndeclaredColourStartsTransparentWhite) {
  auto doc = Changing(u"#a{transition: background-color 1s} #a.f{background-color: red}");
  TCSSTransition* t = TransitionNamed(StyleOfId(doc.get(), u"a"), u"background-color");
  ASSERT_NE(t, nullptr);
  auto* a = Is<TAnimatedColor>(t->Animator) ? static_cast<TAnimatedColor*>(t->Animator) : nullptr;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->StartValue, 0x00FFFFFFu);
  EXPECT_EQ(a->EndValue, 0xFFFF0000u);
}

TEST(ElementStyle, ChangingBackWhileRunningStartsFromTheRunningValue) {
  auto doc = Changing(u"#a{transition: opacity 1s; opacity: 1} #a.f{opacity: 0}");
  TElementStyle& s = StyleOfId(doc.get(), u"a");
  TCSSTransition* t = TransitionNamed(s, u"opacity");
  ASSERT_NE(t, nullptr);
  t->CurrentValue = 0.25f;  // as the animation thread would have written it
  ById(doc.get(), u"a")->RemoveClass(u"f");
  doc->RecalcStyles();
  auto* a = static_cast<TAnimatedFloat*>(t->Animator);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->StartValue, 0.25f);
  EXPECT_FLOAT_EQ(a->EndValue, 1);
  EXPECT_EQ(doc->AnimationCount(), 1);
}

TEST(ElementStyle, NoTransitionStartsInPagedDocumentsOrWithAnimationsOff) {
  for (int which = 0; which < 2; ++which) {
    auto doc = Styled(u"<style>#a{transition: all 1s; opacity: 1} #a.f{opacity: 0.5}</style><div id=a>x</div>");
    if (which == 0)
      doc->Paged = true;
    else
      doc->EnableAnimations = false;
    ById(doc.get(), u"a")->AddClass(u"f");
    doc->RecalcStyles();
    EXPECT_EQ(doc->AnimationCount(), 0) << which;
    EXPECT_EQ(TransitionNamed(StyleOfId(doc.get(), u"a"), u"opacity"), nullptr) << which;
  }
}

// ---- Attributes, style and link elements ------------------------------------------------------------------------------

TEST(ElementAttributes, StyleElementsAreReadByType) {
  auto doc = Styled(u"<style type='TEXT/CSS'>#a{color:red}</style><style type='text/plain'>#b{color:red}</style>"
                    u"<style>#c{color:red}</style><p id=a>a</p><p id=b>b</p><p id=c>c</p>");
  EXPECT_EQ(StyleOfId(doc.get(), u"a").TextColor(), 0xFFFF0000u);
  EXPECT_NE(StyleOfId(doc.get(), u"b").TextColor(), 0xFFFF0000u);
  EXPECT_EQ(StyleOfId(doc.get(), u"c").TextColor(), 0xFFFF0000u);
}

TEST(ElementAttributes, AStyleBodyLosesOnlyTheWrappingMarksItHas) {
  auto doc = NewDocument();
  auto style = NewElement(doc.get(), u"style");
  TElement* s = doc->Add(style.release());
  s->TagType = htStyle;
  s->SetContent(u"<!-- #a{color:red} #b{color:blue}");
  s->ParseAttributesString(String());
  s->SetContent(u"<![CDATA[ #c{color:lime} ]]>");
  s->ParseAttributesString(String());
  doc->SetInnerHTML(u"<p id=a>a</p><p id=b>b</p><p id=c>c</p>");
  doc->RecalcStyles();
  EXPECT_EQ(StyleOfId(doc.get(), u"a").TextColor(), 0xFFFF0000u);
  EXPECT_EQ(StyleOfId(doc.get(), u"b").TextColor(), 0xFF0000FFu);
  EXPECT_EQ(StyleOfId(doc.get(), u"c").TextColor(), 0xFF00FF00u);
}

struct TLinkCase {
  const char* Name;
  const char16_t* Link;
  Boolean Loaded;
};

class LinkTable : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(LinkTable, LinkedSheetsLoadByRelTypeAndMedia) {
  auto doc = NewDocument();
  Integer fetches = 0;
  doc->OnGetUrl = [&fetches](THtDocument*, const String&, TElement*) {
    ++fetches;
    return String(u"#a{color:red}");
  };
  doc->SetInnerHTML(String(GetParam().Link) + u"<p id=a>a</p>");
  doc->RecalcStyles();
  EXPECT_EQ(StyleOfId(doc.get(), u"a").TextColor() == 0xFFFF0000u, GetParam().Loaded) << GetParam().Name;
  EXPECT_EQ(fetches > 0, GetParam().Loaded) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTable,
    ::testing::Values(TLinkCase{"rel stylesheet", u"<link rel=stylesheet href=a.css>", true},
                      TLinkCase{"type text/css", u"<link type=text/css href=a.css>", true},
                      TLinkCase{"media print on a screen", u"<link rel=stylesheet media=print href=a.css>", false},
                      TLinkCase{"media all", u"<link rel=stylesheet media=ALL href=a.css>", true},
                      TLinkCase{"media screen", u"<link rel=stylesheet media=screen href=a.css>", true},
                      TLinkCase{"a media name that is no media type", u"<link rel=stylesheet media=foo href=a.css>",
                                true},
                      TLinkCase{"alternate stylesheet", u"<link rel='alternate stylesheet' type=text/css href=a.css>",
                                false},
                      TLinkCase{"no href", u"<link rel=stylesheet>", false},
                      TLinkCase{"another rel", u"<link rel=icon href=a.css>", false}));

TEST(ElementAttributes, ALinkedSheetsAddressServesItsOwnRulesOnly) {
  auto doc = NewDocument();
  doc->CurrentFile = u"/chat/page.html";
  doc->Styles->URL = u"/chat/";
  String seen;
  doc->OnGetUrl = [&seen](THtDocument*, const String& Url, TElement*) {
    seen = Url;
    return String(u"p{background-image:url(x.png)}");
  };
  doc->SetInnerHTML(u"<link rel=stylesheet href=css/a.css><p>a</p>");
  EXPECT_EQ(Utf16ToUtf8(seen), "css/a.css");
  EXPECT_EQ(Utf16ToUtf8(doc->Styles->URL), "/chat/");
  ASSERT_GT(doc->Styles->SectionCount(), 0);
  EXPECT_EQ(Utf16ToUtf8(doc->Styles->Section(0)->URL), "/chat/css/a.css");
}

TEST(ElementAttributes, AScriptIsNeitherFetchedNorHandedOverWithoutAnAdapter) {
  auto doc = NewDocument();
  Integer fetches = 0;
  doc->OnGetUrl = [&fetches](THtDocument*, const String&, TElement*) {
    ++fetches;
    return String(u"x()");
  };
  doc->SetInnerHTML(u"<script src=a.js></script><script>y()</script><p>a</p>");
  EXPECT_EQ(fetches, 0);
}

TEST(ElementAttributes, BodyLinkColourAddsARuleFromTheColourRead) {
  auto doc = NewDocument();
  auto body = NewElement(doc.get(), u"body");
  TElement* b = doc->Add(body.release());
  b->ParseAttribute(u"link", u"red");
  const Integer rules = doc->Styles->SectionCount();
  EXPECT_EQ(rules, 1);
  // Text that is no colour adds nothing, whatever it would spell inside a rule.
  for (const char16_t* hostile : {u"red;} p{color:blue", u"red} * {display:none", u"url(x)", u"", u"#12345"})
    b->ParseAttribute(u"link", hostile);
  EXPECT_EQ(doc->Styles->SectionCount(), rules);
  b->SetInnerHTML(u"<a id=l href=x>l</a><p id=p>p</p>");
  doc->RecalcStyles();
  EXPECT_EQ(StyleOfId(doc.get(), u"l").TextColor(), 0xFFFF0000u);
  EXPECT_NE(StyleOfId(doc.get(), u"p").TextColor(), 0xFFFF0000u);
}

TEST(ElementAttributes, ParseAttributesStringSetsTheAttributeAndItsCss) {
  auto doc = NewDocument(u"<div id=d></div>");
  TElement* d = ById(doc.get(), u"d");
  d->ParseAttributesString(u"width=\"10\"");
  EXPECT_EQ(Utf16ToUtf8(d->Tag()), "div");
  EXPECT_EQ(Utf16ToUtf8(d->GetAttribute(u"width")), "10");
  EXPECT_NE(d->VirtualSelfStyle().find(u"width"), String::npos);
  doc->RecalcStyles();
  EXPECT_EQ(d->Style()->Width().ToPixels(), 10);
}

TEST(ElementAttributes, APresentationalAttributeSetAfterStylingStillYieldsToTheStyleAttribute) {
  auto scratch = Styled(u"<p id=x style='width:20px; color: red' width=10 color=blue>t</p>");
  auto edited = Styled(u"<p id=x style='width:20px; color: red'>t</p>");
  TElement* x = ById(edited.get(), u"x");
  x->ParseAttribute(u"width", u"10");
  x->ParseAttribute(u"color", u"blue");
  edited->RecalcStyles();
  TElementStyle& fresh = StyleOfId(scratch.get(), u"x");
  EXPECT_EQ(fresh.Width().ToPixels(), 20);
  EXPECT_EQ(x->Style()->Width().ToPixels(), fresh.Width().ToPixels());
  EXPECT_EQ(x->Style()->TextColor(), fresh.TextColor());
}

}  // namespace
}  // namespace ht
