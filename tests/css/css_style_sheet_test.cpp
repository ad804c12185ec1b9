/*
 * Checks how a style sheet turns CSS text into rules, numbers and indexes their selectors, and
 * writes the rules back as text. Parse gives selectors running order numbers from SelectorCounter
 * and enters them in the maps under Main; the tests look at the rules through Section and at the
 * maps directly. ParseValues and AddInlineValue build the single rule of a style attribute, and
 * Assign merges another sheet's selectors into the maps. State such as URL and SelectorCounter has
 * to be set before Parse, which uses it while reading. Registered extensions live in a list shared
 * by the whole process.
 */
#include "css/css_style_sheet.h"

#include <gtest/gtest.h>

#include "css/css_fonts.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Picks one selector of a rule's comma list: for "a, .b" index 1 is .b. The cast is unchecked and
// so is the rule number, so the rule has to exist.
const TCSSSelector* Sel(const TCSSStyleSheet& s, Integer rule, Integer index = 0) {
  return static_cast<const TCSSSelector*>(s.Section(rule)->Selectors->GetItem(index));
}

TEST(CSSStyleSheet, OrdersWeightsAndKeptRules) {
  TCSSStyleSheet s;
  s.Parse(u"  \r\n ");
  EXPECT_EQ(s.SectionCount(), 0);
  EXPECT_EQ(s.SelectorCounter, 10000);
  s.Parse(u"p{color:red} a, .b{top:1px} q{} r{--main-Color: #fff}");
  // The empty rule is freed; the one holding only a custom property stays.
  ASSERT_EQ(s.SectionCount(), 3);
  // Numbers go to selectors, not rules: p takes 10001, a and .b take 10002 and 10003, and r takes
  // 10004 because the freed empty rule uses none.
  EXPECT_EQ(Sel(s, 0)->Order, 10001u);
  EXPECT_EQ(Sel(s, 1, 0)->Order, 10002u);
  EXPECT_EQ(Sel(s, 1, 1)->Order, 10003u);
  EXPECT_EQ(Sel(s, 1, 1)->Weight, 16u);
  EXPECT_EQ(Sel(s, 2)->Order, 10004u);
  ASSERT_TRUE(s.Variables);
  // Variables are filed without the leading dashes and with their case kept.
  const auto* v = static_cast<const TCSSVariable*>(s.Variables->Find(u"main-Color"));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Value.size(), 1u);
  EXPECT_EQ(v->Value[0].Name, u"fff");

  TCSSStyleSheet fixed;
  fixed.SelectorCounter = 0;
  fixed.Parse(u"#a .b c{x:y} d{x:y}", 5);
  // A weight passed to Parse replaces the one the selector would earn, so even "#a .b c" weighs 5.
  EXPECT_EQ(Sel(fixed, 0)->Weight, 5u);
  EXPECT_EQ(Sel(fixed, 0)->Order, 1u);
  EXPECT_EQ(Sel(fixed, 1)->Order, 2u);
}

TEST(CSSStyleSheet, ImportsFontsAndKeyframes) {
  TCSSStyleSheet s;
  // Must be set before Parse, because relative imports are resolved against it: parts/a.css lands
  // beside main.css, while the absolute address stays as it is.
  s.URL = u"file:///home/me/site/main.css";
  s.Parse(u"@import url(parts/a.css); @import 'http://x.org/b.css' print;"
          u"@font-face { font-family: 'Open Sans'; src: url(os.woff) }"
          u"@font-face { font-family: NoSource }"
          u"@keyframes spin { from { top: 0 } 50% { top: 5px } }"
          u"p { color: red }");
  ASSERT_EQ(s.Imports().Count(), 2);
  EXPECT_EQ(s.Imports()[0], u"file:///home/me/site/parts/a.css");
  EXPECT_EQ(s.Imports()[1], u"http://x.org/b.css");
  ASSERT_TRUE(s.CustomFonts);
  // A font rule without a source registers no font, although the rule itself is kept.
  EXPECT_EQ(s.CustomFonts->Count(), 1);
  const auto* f = static_cast<const TCSSCustomFont*>(s.CustomFonts->Find(u"open sans"));
  ASSERT_NE(f, nullptr);
  // Unlike an import address, the font source stays as written and is not resolved against the
  // sheet's URL.
  EXPECT_EQ(f->Src, u"os.woff");
  // Both @font-face rules are kept; the keyframe steps are not among the rules.
  EXPECT_EQ(s.SectionCount(), 3);
  EXPECT_EQ(s.Section(2)->URL, s.URL);
  TCSSAnimationSteps steps;
  s.GetAnimationSteps(u"spin", steps);
  // "from" counts as 0, so the steps are the percentages 0 and 50.
  EXPECT_EQ(steps, (TCSSAnimationSteps{0, 50}));
}

// An import's media list travels with its address; "not" turns it into every medium it does not name.
TEST(CSSStyleSheet, ImportMediaListsMayBeNegated) {
  struct TCase {
    const char16_t* Media;
    bool Everywhere;  // no media set at all
    bool Screen, Print;
  } const cases[] = {
      {u"", true, true, true},
      {u"print", false, false, true},
      {u"not print", false, true, false},
      {u"NOT print", false, true, false},
      {u"not screen", false, false, true},
      {u"not all", false, false, false},
      {u"only screen", false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Media));
    TCSSStyleSheet s;
    s.Parse(u"@import url(x.css) " + String(c.Media) + u";");
    ASSERT_EQ(s.Imports().Count(), 1);
    // The media set hangs on the import's list entry as its object. Null means no restriction, so
    // "not all" needs a set that exists but names neither screen nor print.
    const auto* ms = static_cast<const TCSSMediaSet*>(s.Imports().Objects(0));
    EXPECT_EQ(ms == nullptr, c.Everywhere);
    if (!ms) continue;
    EXPECT_EQ(ms->Media.Contains(cmScreen), c.Screen);
    EXPECT_EQ(ms->Media.Contains(cmPrint), c.Print);
    EXPECT_FALSE(ms->Media.Contains(cmAll));
  }
}

TEST(CSSStyleSheet, ParseValuesAndInlineValues) {
  TCSSStyleSheet s;
  s.ParseValues(u"   ", static_cast<Integer>(CSSInlineWeight));
  EXPECT_EQ(s.SectionCount(), 0);
  s.ParseValues(u"nonsense; ;", static_cast<Integer>(CSSInlineWeight));
  EXPECT_EQ(s.SectionCount(), 0);
  s.ParseValues(u"color: red", static_cast<Integer>(CSSInlineWeight));
  ASSERT_EQ(s.SectionCount(), 1);
  // Declarations without a selector go into one rule for any element, carrying the weight passed
  // in.
  EXPECT_EQ(Sel(s, 0)->Tag, u"*");
  EXPECT_TRUE(Sel(s, 0)->AnyTag);
  EXPECT_EQ(Sel(s, 0)->Weight, CSSInlineWeight);
  // Only the first token, 5px, is kept. The name is lower-cased for lookup, but the written text
  // keeps TOP as given.
  s.AddInlineValue(u"TOP", u"  5px 7px");
  // Unknown properties are dropped, so the rule still holds two values.
  s.AddInlineValue(u"no-such-property", u"1px");
  ASSERT_EQ(s.Section(0)->Values.Count(), 2);
  EXPECT_EQ(s.Section(0)->Values[1].Name, u"top");
  ASSERT_EQ(s.Section(0)->Values[1].Tokens.size(), 1u);
  TCSSWeightList list;
  s.GetAllSelectors(list);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Utf16ToUtf8(s.AsInlineString()), "color:red;TOP:5px;");
  EXPECT_EQ(s.ValuebyName(u"Color").size(), 1u);
  s.RemoveProperty(u"COLOR");
  EXPECT_EQ(Utf16ToUtf8(s.AsInlineString()), "TOP:5px;");
}

TEST(CSSStyleSheet, ClearSectionMatchesTheFirstSelectorExactly) {
  TCSSStyleSheet s;
  s.Parse(u"p.a{color:red} q, p.a{color:blue} P.A{top:0} p.a{left:0}");
  s.ClearSection(u"p.a");
  // Both rules led by p.a are gone; "q, p.a" stays; P.A reads as p.a too (tags and classes are lower-cased).
  ASSERT_EQ(s.SectionCount(), 1);
  EXPECT_EQ(Sel(s, 0)->Tag, u"q");
  const TCSSRuleList* list = s.Main->TagMap->FindList(u"p");
  ASSERT_NE(list, nullptr);
  // The index has to shrink with the rules: only the p of "q, p.a" is left. A stale entry would
  // still lead to a rule that is gone.
  EXPECT_EQ(list->Count(), 1);
  // The argument is compared as given against lower-cased names, so "Q" leaves the rule led by q
  // in place.
  s.ClearSection(u"Q");
  EXPECT_EQ(s.SectionCount(), 1);
}

TEST(CSSStyleSheet, AssignKeepsBuiltInOrdersAndRenumbersOthers) {
  TCSSStyleSheet builtIn;
  builtIn.SelectorCounter = 100;
  builtIn.Parse(u"a{x:y} b{x:y}", 0);
  TCSSStyleSheet other;
  other.Parse(u"c{x:y} d{x:y} @font-face{font-family:F; src:url(f.ttf)} @media print { e{x:y} }");
  TCSSStyleSheet doc;
  doc.Parse(u"f{x:y} f{x:y} f{x:y} f{x:y} f{x:y}");
  doc.Assign(builtIn);
  // Reads the order of the entry last in the tag's list; the tag must be in the map, as the list
  // is not checked for null.
  auto order = [&doc](const char16_t* tag) { return doc.Main->TagMap->FindList(tag)->Items.back().Order; };
  EXPECT_EQ(order(u"a"), 101u);
  EXPECT_EQ(order(u"b"), 102u);
  // The five f selectors brought the counter to 10005. The two merged ones move it on to 10007
  // even though they keep their own orders, 101 and 102.
  EXPECT_EQ(doc.SelectorCounter, 10007);
  doc.Assign(other);
  // In its own sheet c had order 10001; renumbering from 10008 places it after everything doc
  // already holds.
  EXPECT_EQ(order(u"c"), 10008u);
  EXPECT_EQ(order(u"d"), 10009u);
  EXPECT_EQ(order(u"e"), 10010u);
  EXPECT_TRUE(doc.HasMediaQueries);
  EXPECT_EQ(doc.MediaSets.Count(), 1);
  ASSERT_TRUE(doc.CustomFonts);
  EXPECT_NE(doc.CustomFonts->Find(u"f"), nullptr);
  // Merging does not copy rules.
  EXPECT_EQ(doc.SectionCount(), 5);
}

TEST(CSSStyleSheet, AsStringWritesMediaBlocksAroundTheirRules) {
  TCSSStyleSheet s;
  s.Parse(u"p{color:red} q{top:0}");
  EXPECT_EQ(s.AsString().find(u"@media"), String::npos);
  TCSSStyleSheet m;
  m.Parse(u"p{color:red} @media print { q{top:0} } r{left:0}");
  const std::string text = Utf16ToUtf8(m.AsString());
  // Rules come out in source order, so the media block must close before r; otherwise r would
  // apply to print only.
  EXPECT_EQ(text, "p\r\n{  color:red;\r\n}\r\n@media print {\r\nq\r\n{  top:0;\r\n}\r\n}\r\nr\r\n{  left:0;\r\n}\r\n");
}

// A sheet emptied by Clear and filled again writes what it holds now: no @charset, @import or @keyframes of the
// text it held before (an old keyframes block of a name read again would even merge its steps into the new one).
TEST(CSSStyleSheet, AClearedSheetWritesNothingItHeldBefore) {
  TCSSStyleSheet s;
  s.Parse(u"@charset \"x\"; @import url(a.css) print; p{color:red} @keyframes k { from { top: 0 } }"
          u"@keyframes gone { to { top: 1px } }");
  s.Clear();
  s.Parse(u"q{color:blue} @keyframes k { to { left: 1px } }");
  TCSSStyleSheet fresh;
  fresh.Parse(u"q{color:blue} @keyframes k { to { left: 1px } }");
  EXPECT_EQ(Utf16ToUtf8(s.AsString()), Utf16ToUtf8(fresh.AsString()));
  TCSSStyleSheet again;
  again.Parse(s.AsString());
  TCSSAnimationSteps steps;
  again.GetAnimationSteps(u"k", steps);
  // Reading the text back gives only 100, the "to" step; a leftover block from before Clear would
  // add step 0.
  EXPECT_EQ(steps, (TCSSAnimationSteps{100}));
  // Emptied first, so that the last check cannot see the steps of k.
  steps.clear();
  again.GetAnimationSteps(u"gone", steps);
  EXPECT_TRUE(steps.empty());
}

TEST(CSSStyleSheet, LightToDark) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Text and backgrounds are treated differently: black text becomes f2f2f2, while a black
  // background beside an image becomes ffffff and a white one transparent. A border colour keeps
  // its hue: 336699, at 40% lightness, becomes 8cb2d9, at 70%.
  const Case cases[] = {
      {"p{color:#000}", "color: #f2f2f2;"},
      {"p{background-color:#fff}", "background-color:transparent;"},
      {"p{background:none}", "background:none;"},
      {"p{background:url(a.png) #ffffff}", ") transparent;"},
      {"p{background:url(a.png) black}", ") #ffffff;"},
      {"p{background:#333}", "background: #cccccc;"},
      {"p{border-color:#336699}", "border-color: #8cb2d9;"},
      {"p{color:inherit}", "color:inherit;"},
  };
  for (const Case& c : cases) {
    const std::string out = Utf16ToUtf8(TCSSStyleSheet::LighttoDark(U(c.in)));
    EXPECT_NE(out.find(c.out), std::string::npos) << c.in << " -> " << out;
  }
  // The alpha byte of the colour stays.
  TCSSStyleSheet s;
  s.Parse(u"p{color:#000}");
  // Written straight into the token to get a half-transparent black; only the lower three bytes
  // may change.
  s.Section(0)->Values[0].Tokens[0].Color = 0x80000000u;
  s.ConvertLighttoDark();
  EXPECT_EQ(s.Section(0)->Values[0].Tokens[0].Color, 0x80F2F2F2u);
  // The compiled declarations follow, so the cascade sees the new colour.
  EXPECT_EQ(s.Section(0)->CompiledValues[0].Tokens[0].Color, 0x80F2F2F2u);
}

TEST(CSSStyleSheet, ClassesAndIdsOfTheIndexes) {
  TCSSStyleSheet s;
  s.Parse(u".a .b #c, #c.d::before, .e:hover, p.a::after{x:y}");
  TStringList classes, ids;
  s.GetAllClasses(classes);
  s.GetAllIds(ids);
  // The classes are a, b, d and e: ancestor parts count too, and a, used twice, is listed once, as
  // is the id c.
  EXPECT_EQ(classes.Count(), 4);
  EXPECT_EQ(ids.Count(), 1);
  EXPECT_NE(classes.IndexOf(u"e"), -1);
}

TEST(CSSStyleSheet, ExtensionsAreRealSheets) {
  TCSSExtension::RegisterExtension({u"ext-key"}, u".ext-key{color:red}");
  THtObjectList* all = CSSExtensions();
  ASSERT_NE(all, nullptr);
  // The list may already hold extensions registered elsewhere in the process, so the new one is
  // read from the end.
  auto* e = static_cast<TCSSExtension*>(all->Get(all->Count() - 1));
  ASSERT_TRUE(e->CSS);
  EXPECT_EQ(e->CSS->SectionCount(), 1);
  THtStringList present;
  present.AddObject(u"ext-key", nullptr);
  TCSSStyleSheet doc;
  TCSSExtension::AddExtensions(present, &doc);
  // The document had no rules of its own, so a class map can only come from the extension's
  // .ext-key.
  EXPECT_NE(doc.Main->ClassMap, nullptr);
}

}  // namespace
}  // namespace ht
