#include "css/css_parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/object_list.h"
#include "css/css_selectors.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

struct TParsed {
  std::vector<std::unique_ptr<TCSSSection>> Rules;
  std::vector<String> KeyFrames;  // KeyFramesName after each rule
  std::unique_ptr<TCSSParser> Parser;
};

TParsed ParseAll(const char* text) {
  TParsed r;
  r.Parser = std::make_unique<TCSSParser>(U(text), true);
  while (r.Parser->ParseSection()) {
    r.Rules.emplace_back(r.Parser->Section.release());
    r.KeyFrames.push_back(r.Parser->KeyFramesName);
    if (r.Rules.size() > 1000) break;
  }
  return r;
}

std::string Selectors(const TCSSSection& s) {
  std::string out;
  for (Integer i = 0; i < s.Selectors->Count(); ++i) {
    if (i) out += ',';
    out += Utf16ToUtf8(s.Selectors->GetItem(i)->AsString());
  }
  return out;
}

std::string Declarations(const TCSSSection& s) {
  std::string out;
  for (const TCSSValue& v : s.Values) {
    out += Utf16ToUtf8(v.AsString());
    if (v.Important) out += "(!)";
  }
  return out;
}

// Each rule as "selectors{declarations}", one after the other.
std::string Summary(const char* text) {
  TParsed p = ParseAll(text);
  std::string out;
  for (const auto& r : p.Rules) out += Selectors(*r) + "{" + Declarations(*r) + "}";
  return out;
}

TEST(CSSParser, RulesAndDeclarations) {
  struct Case {
    const char* text;
    const char* rules;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"a, b { color: red }", "a,b{color:red;}"},
      {"a { }", "a{}"},
      {"a { color: red; color: blue }", "a{color:blue;}"},
      // duplicates compare without regard to case; the later one wins
      {"a { color: red; Color: blue }", "a{Color:blue;}"},
      // a value that cannot be read leaves the earlier one in force
      {"a { display: block; display: nonsense }", "a{display:block;}"},
      {"a { color: red !important }", "a{color:red!important;(!)}"},
      {"a { color: red !IMPORTANT; }", "a{color:red!important;(!)}"},
      {"a { color: red !; top: 1px }", "a{color:red;top:1px;}"},
      {"a { *zoom: 1; color: red }", "a{color:red;}"},
      {"a { color red; top: 1px }", "a{top:1px;}"},
      {"a { @x; top: 1px }", "a{top:1px;}"},
      // a stray ";" between rules is passed over
      {"a{} ; b{c:d} e{f:g}", "a{}b{c:d;}e{f:g;}"},
      {"@namespace x; a{b:c} d{e:f}", "d{e:f;}"},
      {"a;b{c:d} e{f:g}", "e{f:g;}"},
      {"a { color: red", "a{color:red;}"},
      {"a { color:", "a{}"},
      {"} a{b:c}", "a{b:c;}"},
      {"'x' a{b:c} d{e:f}", "d{e:f;}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(c.text), c.rules) << c.text;
}

// A rule of thousands of declarations where many names come again, in another letter case: each later one
// replaces the earlier, and the survivors keep the order they were written in.
TEST(CSSParser, ManyDeclarationsOfOneRule) {
  std::string text = "a{";
  std::vector<std::string> written;                // "name:value;" in writing order
  std::vector<bool> alive;
  std::map<std::string, size_t> latest;           // lower-cased name -> index in written
  auto declare = [&](const std::string& name, const std::string& value) {
    text += name + ":" + value + ";";
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = latest.find(key); it != latest.end()) alive[it->second] = false;
    latest[key] = written.size();
    written.push_back(name + ":" + value + ";");
    alive.push_back(true);
  };
  declare("color", "red");
  for (int i = 0; i < 3000; ++i) declare("--v" + std::to_string(i), std::to_string(i));
  for (int i = 0; i < 3000; i += 3) declare("--V" + std::to_string(i), "again");
  declare("COLOR", "blue");
  declare("top", "1px");
  text += "}";
  std::string expected;
  for (size_t i = 0; i < written.size(); ++i)
    if (alive[i]) expected += written[i];

  TParsed p = ParseAll(text.c_str());
  ASSERT_EQ(p.Rules.size(), 1u);
  const TCSSSection& rule = *p.Rules[0];
  EXPECT_EQ(Declarations(rule), expected);
  // The compiled longhands hold each winner once; the custom properties come along, for the cascade.
  std::vector<std::string> longhands;
  Integer custom = 0;
  for (const TCSSValue& v : rule.CompiledValues) {
    if (v.NameToken.Name.starts_with(u"--"))
      ++custom;
    else
      longhands.push_back(Utf16ToUtf8(v.AsString()));
  }
  EXPECT_EQ(custom, 3000);
  EXPECT_EQ(longhands, (std::vector<std::string>{"COLOR:blue;", "top:1px;"}));
  // A replaced calc() value leaves the one that replaced it reading its own tokens.
  EXPECT_EQ(Summary("a{width:calc(1px + 2px);WIDTH:calc(3px + 4px);width:calc(5px + 6px)}"),
            "a{width:calc( 5px + 6px);}");
}

TEST(CSSParser, ImportantNeedsTheWordRightAfterTheMark) {
  TParsed p = ParseAll("a { color: red ! important; top: x !foo }");
  ASSERT_EQ(p.Rules.size(), 1u);
  const TCSSSection& r = *p.Rules[0];
  ASSERT_EQ(r.Values.Count(), 2);
  EXPECT_FALSE(r.Values[0].Important);
  ASSERT_EQ(r.Values[0].Tokens.size(), 3u);  // red, the blank after "!", important
  EXPECT_EQ(r.Values[0].Tokens[1].CType, ctSpace);
  EXPECT_EQ(r.Values[0].Tokens[2].Name, u"important");
  ASSERT_EQ(r.Values[1].Tokens.size(), 2u);
  EXPECT_EQ(r.Values[1].Tokens[1].Name, u"foo");
}

TEST(CSSParser, Positions) {
  const char* text = "  a, b{c:d}";
  TParsed p = ParseAll(text);
  ASSERT_EQ(p.Rules.size(), 1u);
  EXPECT_EQ(p.Rules[0]->BlockStartPos, 3);
  EXPECT_EQ(p.Rules[0]->Selectors->StartPos, 3);
  EXPECT_EQ(p.Rules[0]->Selectors->EndPos, static_cast<TCSSSelector*>(p.Rules[0]->Selectors->GetItem(1))->EndPos);
  EXPECT_EQ(static_cast<TCSSSelector*>(p.Rules[0]->Selectors->GetItem(1))->StartPos, 6);
  EXPECT_EQ(p.Rules[0]->MediaSet, DefaultMediaSet());
}

TEST(CSSParser, Media) {
  TParsed p = ParseAll(
      "@media print { p { x: y } } q { z: w }"
      "@media (max-width: 600px) and (min-width:100.4px) { r{} }"
      "@media foo { s{} } @media only screen and \"print\" { t{} } @media \"print\" { u{} }");
  ASSERT_EQ(p.Rules.size(), 6u);
  EXPECT_EQ(p.Rules[0]->MediaSet->Media, TCSSMediaTypes{cmPrint});
  EXPECT_EQ(p.Rules[1]->MediaSet, DefaultMediaSet());
  const TCSSMediaSet& sized = *p.Rules[2]->MediaSet;
  EXPECT_EQ(sized.MaxWidth, 600);
  EXPECT_EQ(sized.MinWidth, 100);
  EXPECT_EQ(sized.Media, TCSSMediaTypes{cmAll});  // given when its block ended
  EXPECT_EQ(p.Rules[3]->MediaSet->Media, TCSSMediaTypes{cmUnknown});
  EXPECT_EQ(p.Rules[4]->MediaSet->Media, TCSSMediaTypes{cmScreen});
  EXPECT_EQ(p.Rules[5]->MediaSet->Media, TCSSMediaTypes{cmPrint});  // a media type written as a string
  ASSERT_TRUE(p.Parser->MediaSets);
  EXPECT_EQ(p.Parser->MediaSets->Count(), 5);
}

// "not" before a query of media names turns it into every other medium.
TEST(CSSParser, MediaNotNegatesTheQuery) {
  const struct {
    const char* Text;
    bool Screen, Print;
  } cases[] = {
      {"@media not print { p { x: y } }", true, false},
      {"@media NOT print { p { x: y } }", true, false},
      {"@media not screen { p { x: y } }", false, true},
      {"@media not all { p { x: y } }", false, false},
      {"@media screen { p { x: y } }", true, false},
  };
  for (const auto& c : cases) {
    TParsed p = ParseAll(c.Text);
    ASSERT_EQ(p.Rules.size(), 1u) << c.Text;
    EXPECT_EQ(p.Rules[0]->MediaSet->Matches(cmScreen, 800, 0), c.Screen) << c.Text;
    EXPECT_EQ(p.Rules[0]->MediaSet->Matches(cmPrint, 800, 0), c.Print) << c.Text;
  }
}

// A block the text never closes ends with the text: an @media query that names no medium applies to all media
// there too, as it does when its block is closed.
TEST(CSSParser, MediaBlockLeftOpenAtTheEnd) {
  for (const char* text : {"@media { p { x: y } ", "@media \"\" { p { x: y } ", "@media (min-width: 1px) { p { x: y"}) {
    TParsed p = ParseAll(text);
    ASSERT_EQ(p.Rules.size(), 1u) << text;
    EXPECT_EQ(p.Rules[0]->MediaSet->Media, TCSSMediaTypes{cmAll}) << text;
    EXPECT_TRUE(p.Rules[0]->MediaSet->Matches(cmScreen, 800, 0)) << text;
  }
}

// A "}" closes only the innermost block: a @keyframes or @media inside @media leaves the outer @media open for the
// rules after it, and "@media print;" opens no block at all.
TEST(CSSParser, InnerBlockEndLeavesTheOuterMediaBlockOpen) {
  TParsed p = ParseAll(
      "@media print { @keyframes k { from { top: 0 } } a { x: y } @media screen { b { x: y } } c { x: y } } d { x: y }"
      "@media print; e { x: y }");
  ASSERT_EQ(p.Rules.size(), 6u);
  EXPECT_EQ(p.KeyFrames[0], u"k");
  EXPECT_EQ(p.Rules[0]->MediaSet->Media, TCSSMediaTypes{cmPrint});
  const struct {
    size_t Rule;
    const char* Selector;
    TCSSMediaTypes Media;
  } cases[] = {{1, "a", TCSSMediaTypes{cmPrint}}, {2, "b", TCSSMediaTypes{cmScreen}}, {3, "c", TCSSMediaTypes{cmPrint}}};
  for (const auto& c : cases) {
    EXPECT_EQ(Selectors(*p.Rules[c.Rule]), c.Selector);
    EXPECT_EQ(p.KeyFrames[c.Rule], u"") << c.Selector;
    EXPECT_EQ(p.Rules[c.Rule]->MediaSet->Media, c.Media) << c.Selector;
  }
  for (size_t i : {4u, 5u}) {
    EXPECT_EQ(Selectors(*p.Rules[i]), i == 4 ? "d" : "e");
    EXPECT_EQ(p.Rules[i]->MediaSet, DefaultMediaSet());
  }
}

TEST(CSSParser, KeyframesImportsCharsetFontFace) {
  TParsed p = ParseAll(
      "@charset \"utf-8\"; @import url(x.css) screen, print; @import 'y.css';"
      "@keyframes spin { from { a: b } 50% { c: d } } @font-face { font-family: x } @page { margin: 1px } z{}");
  ASSERT_EQ(p.Rules.size(), 5u);
  EXPECT_EQ(p.Parser->Charset, u"utf-8");
  ASSERT_EQ(p.Parser->Imports.size(), 2u);
  EXPECT_EQ(p.Parser->Imports[0].URL.Name, u"x.css");
  ASSERT_EQ(p.Parser->Imports[0].Media.size(), 2u);
  EXPECT_EQ(p.Parser->Imports[0].Media[1].Name, u"print");
  EXPECT_EQ(p.Parser->Imports[1].URL.Name, u"y.css");
  EXPECT_EQ(p.KeyFrames[0], u"spin");
  EXPECT_EQ(p.KeyFrames[1], u"spin");
  EXPECT_EQ(Selectors(*p.Rules[1]), "50%");
  EXPECT_EQ(p.KeyFrames[2], u"");
  EXPECT_TRUE(p.Rules[2]->FontFace);
  EXPECT_EQ(Selectors(*p.Rules[2]), "@font-face");
  EXPECT_FALSE(p.Rules[3]->FontFace);
  EXPECT_EQ(Selectors(*p.Rules[3]), "@page");
  EXPECT_EQ(Selectors(*p.Rules[4]), "z");
}

TEST(CSSParser, BareDeclarationList) {
  TCSSParser p(u"color: red; margin: 1px 2px; display: nonsense", true);
  p.Section = std::make_unique<TCSSSection>(true);
  p.ParseDeclarations();
  EXPECT_EQ(Declarations(*p.Section), "color:red;margin:1px 2px;");
  TCSSParser empty(u"", true);
  EXPECT_FALSE(empty.ParseSection());
  TCSSTokens rest;
  EXPECT_TRUE(empty.ReadTokens(rest).empty());
}

// A number followed by letters that name no unit makes its declaration invalid: an earlier declaration of the
// property stays in force (it used to become 0 px). Known units and colours written without a hash stay.
TEST(CSSParser, AnUnknownUnitDropsTheDeclaration) {
  struct Case {
    const char16_t* Text;
    const char* Kept;
  };
  const Case cases[] = {
      {u"width: 50px; width: 10foo", "width:50px;"},
      {u"width: 50px; width: 10vmin", "width:50px;"},
      {u"width: 50px; width: 10q", "width:50px;"},
      {u"margin: 7px; margin: 1px 3zz", "margin:7px;"},
      {u"width: 10ch; height: 2ex", "width:10ch;height:2ex;"},
      {u"width: 1em; height: 2vh", "width:1em;height:2vh;"},
      {u"color: 00ff00", "color:"},
      {u"--size: 10foo", "--size:"},
  };
  for (const Case& c : cases) {
    TCSSParser p(c.Text, true);
    p.Section = std::make_unique<TCSSSection>(true);
    p.ParseDeclarations();
    const std::string written = Declarations(*p.Section);
    // A kept declaration is named (its value as the writer escapes it); a dropped one leaves the earlier one alone.
    if (std::string(c.Kept).back() == ':')
      EXPECT_EQ(written.rfind(c.Kept, 0), 0u) << written;
    else
      EXPECT_EQ(written, c.Kept) << Utf16ToUtf8(c.Text);
  }
}

// Formatting a sheet and formatting the result again gives the same text, over the sample sheets.
TEST(CSSParser, WrittenSheetsReadBackTheSame) {
  const std::filesystem::path dir = std::filesystem::path(TAMBERLOOK_TEST_DATA) / "css";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const String once = StyleSheetAsText(Utf8ToUtf16(ss.str()));
    EXPECT_FALSE(once.empty()) << entry.path();
    EXPECT_EQ(Utf16ToUtf8(StyleSheetAsText(once)), Utf16ToUtf8(once)) << entry.path();
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

std::string Sheet(const char16_t* text) { return Utf16ToUtf8(StyleSheetAsText(text)); }

// At-rule headers are written through the string and name escapers: nothing read in them starts a rule.
TEST(CSSParser, AtRuleHeadersNeverLetTheirTextGoLive) {
  const struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"@charset 'x\";}*{color:red}/*';", "@charset 'x\";}*{color:red}/*';\n"},
      {u"@keyframes \"a{}b\" { from { top: 0 } }", "@keyframes a\\{\\}b {\nfrom\n{  top:0;\n}\n}\n"},
      {u"@import url(\"x'\\\\\") \"scr}een\" print;", "@import url('x\\'\\\\') 'scr}een' print;\n"},
      {u"@media scr\\7b een { a { top: 0 } }", "@media scr\\{een {\na\n{  top:0;\n}\n}\n"},
      {u"@media \"}a{\" { a { top: 0 } }", "@media '}a{' {\na\n{  top:0;\n}\n}\n"},
      // The token after "{" belongs to the block, not to the header.
      {u"@media screen{a{top:0}}", "@media screen {\na\n{  top:0;\n}\n}\n"},
  };
  for (const auto& c : cases) {
    const std::string once = Sheet(c.in);
    EXPECT_EQ(once, c.out) << Utf16ToUtf8(c.in);
    EXPECT_EQ(Sheet(Utf8ToUtf16(once).c_str()), once) << Utf16ToUtf8(c.in);
  }
  EXPECT_EQ(Summary("@media screen{a{top:0}}"), "a{top:0;}");
}

// A "{...}" block inside a value or a skipped at-rule ends neither the declaration nor the rule, so it swallows
// nothing after it; brackets left open in a value are closed at its end.
TEST(CSSParser, NestedBlocksAndOpenBracketsSwallowNothing) {
  EXPECT_EQ(Summary("a{--x:{b}; color:red} c{top:0}"), "a{color:red;}c{top:0;}");
  EXPECT_EQ(Summary("@foo { a { b } } c{top:0}"), "c{top:0;}");
  EXPECT_EQ(Summary("a{--x:[b; color:red}"), "a{--x:[ b];color:red;}");
  EXPECT_EQ(Summary("a{color:rgb(1,2,3; top:0}"), "a{color:rgb( 1, 2, 3);top:0;}");
}

}  // namespace
}  // namespace ht
