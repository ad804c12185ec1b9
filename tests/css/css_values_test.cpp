/*
 * Follows CSS declarations from text to TCSSValue, into a rule (TCSSSection), and back to text,
 * and checks merging of rules and matching of media sets. Declaration builds a single value
 * through InitCSSValue, for tests of what is derived from one declaration; AddDeclarations fills a
 * rule from a whole list. Most results are compared as written text. A calc() length depends on
 * the rule that keeps its expression, so a rule is declared before the values read with it, and a
 * percentage is resolved only after Measure.Parent points at a reference length.
 */
#include "css/css_values.h"

#include <gtest/gtest.h>

#include <string>

#include "base/object_list.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// One declaration read from "name: value" and prepared for ASection.
TCSSValue Declaration(const char* text, TCSSSection* ASection, Boolean* accepted = nullptr) {
  TCSSValue v;
  TCSSTokenizer tk(U(text), true);
  bool seenColon = false;
  for (;;) {
    bool more = tk.Next();
    if (tk.Eof) break;
    const TCSSToken& t = tk.Token;
    if (t.CType != ctSpace) {
      // Only the first identifier before the first colon becomes the name. Later colons are part
      // of the value: in "x: @url(; y: z)" the second one lands in Tokens. Blanks are dropped
      // here, so the writer has to put back those it needs.
      if (!seenColon && t.CType == ctIdent && v.NameToken.Name.empty())
        v.NameToken = t;
      else if (!seenColon && t.CType == ctColon)
        seenColon = true;
      else
        v.Tokens.push_back(t);
    }
    if (!more) break;
  }
  Boolean ok = InitCSSValue(v, ASection);
  if (accepted) *accepted = ok;
  return v;
}

TEST(InitCSSValue, PreparesDeclarations) {
  TCSSSection rule(true);
  struct Case {
    const char* text;
    bool accepted;
    Cardinal first;
  };
  // FirstColor holds a colour as alpha, red, green, blue, but also the ordinal of a keyword, as
  // for display. An unknown keyword gives 999 and is refused, yet "font-weight: 550" is accepted
  // with the same 999, so the number alone does not tell a failure. A 0 in the last column means
  // that the value is not compared.
  const Case cases[] = {
      {"COLOR: red", true, 0xFFFF0000},
      {"color: inherit", true, 888},
      {"display: nonsense", false, 999},
      {"display: inline-block", true, dsInlineBlock},
      {"font-weight: 550", true, 999},
      {"list-style-type: disc", true, lstDisk},
      {"text-decoration: underline", true, 4},
      {"text-decoration: line-through", true, 8},
      {"text-decoration-line: underline", true, tlUnderline},
      {"color: #0f0", true, 0xFF00FF00},
      {"color: 12px", false, 0},
      {"contenteditable: true", true, 0},
  };
  for (const Case& c : cases) {
    Boolean ok = false;
    TCSSValue v = Declaration(c.text, &rule, &ok);
    EXPECT_EQ(ok, c.accepted) << c.text;
    if (c.first) EXPECT_EQ(v.FirstColor(), c.first) << c.text;
  }
  TCSSValue color = Declaration("COLOR: red", &rule);
  EXPECT_EQ(color.Name, u"color");
  EXPECT_EQ(color.NameToken.Name, u"COLOR");
  EXPECT_EQ(color.PropID(), cspColor);
  EXPECT_TRUE(Declaration("color: inherit", &rule).Inherit);
  EXPECT_TRUE(Declaration("-moz-x: 1", &rule).Prefixed);
  EXPECT_EQ(Declaration("bogus: 1", &rule).PropID(), cspUnknown);
}

TEST(InitCSSValue, ApplyRoutines) {
  TCSSSection rule(true);
  EXPECT_EQ(Declaration("display: block", &rule).Apply, &ApplyDisplay);
  EXPECT_EQ(Declaration("background: red", &rule).Apply, &ApplyBackground);
  EXPECT_EQ(Declaration("font-weight: bold", &rule).Apply, &ApplyFontWeight);
  EXPECT_EQ(Declaration("white-space: pre", &rule).Apply, &ApplyWhiteSpace);
  EXPECT_EQ(Declaration("position: absolute", &rule).Apply, &DispatchApplyValue);
  EXPECT_EQ(Declaration("z-index: 3", &rule).Apply, &DispatchApplyValue);
  EXPECT_EQ(Declaration("width: 3px", &rule).Apply, nullptr);
  EXPECT_EQ(Declaration("color: red", &rule).Apply, nullptr);
}

TEST(InitCSSValue, Lengths) {
  TCSSSection rule(true);
  // A bare number keeps muNone, which sets the factor 1.5 apart from a length such as 20px.
  TCSSValue lh = Declaration("line-height: 1.5", &rule);
  EXPECT_FLOAT_EQ(lh.Measure.FValue, 1.5f);
  EXPECT_EQ(lh.Measure.FMUnit, muNone);
  EXPECT_EQ(lh.Measure2.Flags, TMeasureFlags{mfInitial});
  EXPECT_EQ(Declaration("line-height: 20px", &rule).Measure.FMUnit, muPX);
  TCSSValue fs = Declaration("font-size: medium", &rule);
  EXPECT_FLOAT_EQ(fs.Measure.FValue, 18);
  EXPECT_EQ(fs.Measure.FMUnit, muPX);
  EXPECT_EQ(rule.FCalcValues, nullptr);
  TCSSValue w = Declaration("width: calc(100% - 10px)", &rule);
  ASSERT_NE(rule.FCalcValues, nullptr);
  EXPECT_EQ(rule.FCalcValues->Count(), 1);
  // 100% of 110 less 10px is 100. Parent is a pointer, so ref must still be alive when ToPixels
  // runs.
  Single ref = 110;
  w.Measure.Parent = &ref;
  EXPECT_FLOAT_EQ(w.Measure.ToPixels(), 100);
  // Without a rule to keep the expression, a calc() length stays auto instead of pointing at a temporary.
  EXPECT_TRUE(Declaration("width: calc(1px)", nullptr).Measure.GetAuto());
}

TEST(CSSValue, AsString) {
  TCSSSection rule(true);
  struct Case {
    const char* text;
    const char* written;
  };
  // The two # colours are written with a blank after the colon, the other rows without. Strings
  // and addresses come out in single quotes whatever quotes they were read with, so an apostrophe
  // inside gets a backslash, as in 'a\'b.png'.
  const Case cases[] = {
      {"color: #fff", "color: #fff;"},
      {"color: #123", "color: #123;"},
      {"font-family: 'Times New Roman'", "font-family:'Times New Roman';"},
      {"content: ';'", "content:';';"},
      {"content: 'it\\'s'", "content:'it\\'s';"},
      {"background-image: url(\"a'b.png\")", "background-image:url('a\\'b.png');"},
      {"margin: 1px 2px", "margin:1px 2px;"},
      {"color: rgb(1, 2, 3)", "color:rgb( 1, 2, 3);"},
      {"margin: 5;% 1px", "margin:5% 1px;"},
      {"x: @url(; y: z)", "x:@\\;\\20 y\\:\\20 z;"},
  };
  for (const Case& c : cases) {
    TCSSValue v = Declaration(c.text, &rule);
    EXPECT_EQ(Utf16ToUtf8(v.AsString()), c.written) << c.text;
  }
  TCSSValue imp = Declaration("width: 1px", &rule);
  imp.Important = true;
  EXPECT_EQ(imp.AsString(), u"width:1px!important;");
}

TEST(CSSValue, WrittenDeclarationsReadBackTheSame) {
  const char* texts[] = {"content: ';'", "content: '\\\\'", "font-family: 'A B', serif",
                         "background: url('x;y.png') no-repeat", "content: 'a\\d b'", "x: \\31 0",
                         "x: #1a \\-\\32 x", "\\'x: @url(; y: z)"};
  for (const char* text : texts) {
    TCSSSection first(true), second(true);
    AddDeclarations(first, U(text));
    // A semicolon inside a string or address that was taken for the end of the declaration would
    // show up here as a second value.
    ASSERT_EQ(first.Values.Count(), 1) << text;
    AddDeclarations(second, first.Values[0].AsString());
    ASSERT_EQ(second.Values.Count(), 1) << text;
    EXPECT_EQ(first.Values[0].NameToken.Name, second.Values[0].NameToken.Name) << text;
    const TCSSTokens& a = first.Values[0].Tokens;
    const TCSSTokens& b = second.Values[0].Tokens;
    // The loop indexes both lists by the length of the first, so unequal sizes have to stop the
    // test before it.
    ASSERT_EQ(a.size(), b.size()) << text;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].CType, b[i].CType) << text;
      EXPECT_EQ(a[i].Name, b[i].Name) << text;
    }
  }
}

// A long declaration list (thousands of custom properties with calc() values among them) is read one token at a
// time: every declaration is kept in order, repeats included, the skipped ones are dropped, and each calc() value
// reads its own tokens.
TEST(CSSValue, ALongDeclarationListKeepsEveryDeclaration) {
  std::string text;
  std::string expected;
  Integer count = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string v = std::to_string(i);
    text += "--v" + v + ": " + v + "; ";
    expected += "--v" + v + ":" + v + ";";
    ++count;
    // True for six values of i, 0 to 2500. Each adds two declarations that count, the width and
    // the repeated --v0, and one without a name that is skipped, so the total is 3000 + 12 = 3012.
    if (i % 500 == 0) {
      text += "width: calc(" + v + "px + 1px) !important; : junk; --v0: again;";
      expected += "width:calc( " + v + "px + 1px)!important;--v0:again;";
      count += 2;
    }
  }
  TCSSSection rule(true);
  EXPECT_EQ(AddDeclarations(rule, U(text)), count);
  std::string written;
  for (const TCSSValue& v : rule.Values) written += Utf16ToUtf8(v.AsString());
  EXPECT_EQ(written, expected);
}

TEST(CSSValue, TokensHashSeesOrderAndRepetition) {
  TCSSSection rule(true);
  const Cardinal a = Declaration("margin: 1px 2px", &rule).TokensHash();
  const Cardinal b = Declaration("margin: 2px 1px", &rule).TokensHash();
  // Guards against a hash that cancels equal tokens: joined by exclusive or, "1px 1px" and "2px
  // 2px" would both come to 0.
  const Cardinal c = Declaration("margin: 1px 1px", &rule).TokensHash();
  const Cardinal d = Declaration("margin: 2px 2px", &rule).TokensHash();
  EXPECT_NE(a, b);
  EXPECT_NE(c, d);
  EXPECT_EQ(a, Declaration("padding: 1px 2px", &rule).TokensHash());
  TCSSValue empty;
  EXPECT_EQ(empty.TokensHash(), 0u);
}

TEST(CSSSection, DeclarationsStayValidWhileTheRuleIsEdited) {
  TCSSSection rule(true);
  AddDeclarations(rule, u"width: calc(100% - 10px); margin: 1px 2px; color: red; border: 1px solid blue");
  ASSERT_EQ(rule.Values.Count(), 4);
  PCSSValue width = rule.ItembyName(u"WIDTH");
  // The compiled list is already filled by AddDeclarations. Pointers into both lists are taken
  // before the edits and read after them, so moving the values in memory would break this test.
  PCSSValue compiledWidth = &rule.CompiledValues[0];
  PCSSValue compiledColor = nullptr;
  for (TCSSValue& v : rule.CompiledValues)
    if (v.Name == u"color") compiledColor = &v;
  ASSERT_TRUE(width && compiledColor);
  // Adding and deleting around them, and recompiling, leaves them readable.
  for (int i = 0; i < 50; ++i) {
    rule.AddValue(Declaration("padding: 1px", &rule));
    // Index 1 spares the width at 0, which is read again below; margin, the next in the list, is
    // the first to go.
    rule.DeleteValue(1);
  }
  rule.Minify();
  rule.Compile();
  Single ref = 210;
  width->Measure.Parent = &ref;
  EXPECT_FLOAT_EQ(width->Measure.ToPixels(), 200);
  compiledWidth->Measure.Parent = &ref;
  EXPECT_FLOAT_EQ(compiledWidth->Measure.ToPixels(), 200);
  EXPECT_EQ(compiledColor->FirstColor(), 0xFFFF0000u);
  // ValuebyName returns the tokens of the value: calc, the opening parenthesis, 100%, the minus,
  // 10px and the closing parenthesis make six.
  EXPECT_EQ(rule.ValuebyName(u"Width").size(), 6u);
  EXPECT_TRUE(rule.ValuebyName(u"margin").empty());
  EXPECT_EQ(rule.ItembyName(u"nothing"), nullptr);
  EXPECT_EQ(rule.CompiledValuebyName(u"padding-top").size(), 1u);
}

TEST(CSSSection, WritesItself) {
  class Sel : public TCSSSelectorBase {
   public:
    explicit Sel(const char16_t* t) : text(t) {}
    String AsString() const override { return text; }
    String text;
  };
  TCSSSection rule(true);
  rule.AddSelector(new Sel(u"p"));
  rule.AddSelector(new Sel(u"div > a"));
  AddDeclarations(rule, u"color: red; margin: 0");
  // AddSelector links the selector back to its rule. AddMerged is given selectors alone, so this
  // link is its way to the declarations.
  EXPECT_EQ(rule.Selectors->GetItem(0)->Section, &rule);
  EXPECT_EQ(rule.AsString(), u"p, div > a\r\n{  color:red;\r\n  margin:0;\r\n}");
  EXPECT_EQ(rule.AsInlineString(), u"color:red;margin:0;");
}

TEST(CSSSection, Minify) {
  TCSSSection same(true);
  // Four equal sides fold into one border at the place of the first, although color stands among
  // them. In the second rule the bottom side differs, so all four paddings stay.
  AddDeclarations(same, u"border-top: 1px solid red; border-right: 1px solid red; color: red; "
                        u"border-bottom: 1px solid red; border-left: 1px solid red");
  same.Minify();
  EXPECT_EQ(same.AsInlineString(), u"border:1px solid red;color:red;");

  TCSSSection differs(true);
  AddDeclarations(differs, u"padding-top: 1px; padding-right: 1px; padding-bottom: 2px; padding-left: 1px");
  differs.Minify();
  EXPECT_EQ(differs.Values.Count(), 4);
}

// Carries no content of its own, so two of them count as the same selector as long as their Weight
// agrees.
class MergeSel : public TCSSSelectorBase {};

TEST(CSSSelectors, AddMergedJoinsRulesOfEqualWeight) {
  TCSSSection r(true), s(true), heavier(true);
  auto* rs = new MergeSel;
  r.AddSelector(rs);
  AddDeclarations(r, u"color: red; width: 10px");
  auto* ss = new MergeSel;
  s.AddSelector(ss);
  AddDeclarations(s, u"WIDTH: calc(50% + 1px); margin: 1px");
  auto* hs = new MergeSel;
  hs->Weight = 16;
  heavier.AddSelector(hs);

  TCSSSelectors index(false);
  index.AddMerged(rs);
  index.AddMerged(ss);
  index.AddMerged(hs);
  // The second selector is not listed: its rule had the same weight as the first, which took over
  // its declarations and left it empty. The heavier one gets its own entry.
  EXPECT_EQ(index.Count(), 2);
  EXPECT_EQ(index.GetItem(1), hs);
  EXPECT_TRUE(s.Values.empty());
  EXPECT_EQ(r.AsInlineString(), u"color:red;width:calc( 50% + 1px);margin:1px;");
  // The merged calc() no longer depends on the emptied rule.
  PCSSValue width = r.ItembyName(u"width");
  Single ref = 100;
  width->Measure.Parent = &ref;
  EXPECT_FLOAT_EQ(width->Measure.ToPixels(), 51);
  // One color, one width and the margin split into its four sides.
  EXPECT_EQ(r.CompiledValues.Count(), 6);
}

// A merged rule reads as the first rule's declarations followed by the second's: a declaration takes the place of
// an earlier one of its name only where no other property of its family stands between them.
TEST(CSSSelectors, AddMergedKeepsTheOrderBetweenShorthandsAndLonghands) {
  struct Case {
    const char16_t* First;
    const char16_t* Second;
    const char16_t* Merged;
  };
  // In the third row, 7px put in the place of 3px would stand before margin:1px, which would reset
  // it; so the old margin-left goes and the new one is added at the end. Color shares no family
  // with margin, so blue can take the place of red wherever that stands.
  const Case cases[] = {
      {u"color: red; width: 1px", u"color: blue", u"color:blue;width:1px;"},
      {u"margin-left: 3px; color: red", u"margin: var(--m) 1px; margin-left: 7px",
       u"color:red;margin:var( --m) 1px;margin-left:7px;"},
      {u"margin-left: 3px; margin: 1px", u"margin-left: 7px", u"margin:1px;margin-left:7px;"},
      {u"margin: 1px; margin-left: 2px; color: red", u"color: blue", u"margin:1px;margin-left:2px;color:blue;"},
      {u"color: red; margin: 1px; margin-left: 2px", u"color: blue", u"color:blue;margin:1px;margin-left:2px;"},
      {u"--a: 1px; --A: 2px", u"--a: 3px", u"--a:3px;--A:2px;"},  // a custom property's case counts
  };
  for (const Case& c : cases) {
    TCSSSection r(true), s(true);
    auto* rs = new MergeSel;
    r.AddSelector(rs);
    AddDeclarations(r, c.First);
    auto* ss = new MergeSel;
    s.AddSelector(ss);
    AddDeclarations(s, c.Second);
    TCSSSelectors index(false);
    index.AddMerged(rs);
    index.AddMerged(ss);
    EXPECT_EQ(Utf16ToUtf8(r.AsInlineString()), Utf16ToUtf8(c.Merged)) << Utf16ToUtf8(c.Second);
  }
}

TEST(CSSMediaSet, Matches) {
  TCSSMediaSet set;
  EXPECT_FALSE(set.Matches(cmScreen, 800, 0));
  set.Media = {cmAll};
  EXPECT_TRUE(set.Matches(cmPrint, 800, 0));
  // cmAll matches every medium when it stands alone, but beside cmScreen it does not let print
  // through.
  set.Media = {cmScreen, cmAll};
  EXPECT_TRUE(set.Matches(cmScreen, 800, 0));
  EXPECT_FALSE(set.Matches(cmPrint, 800, 0));
  set.HasSizeQuery = true;
  set.MaxWidth = 600;
  EXPECT_TRUE(set.Matches(cmScreen, 600, 0));
  EXPECT_FALSE(set.Matches(cmScreen, 601, 0));
  // The third argument is the device width: 400 fails the minimum of 500, while 0 leaves that
  // limit unchecked. The width limit above includes its bound, so 600 passes and 601 does not.
  set.MinDeviceWidth = 500;
  EXPECT_FALSE(set.Matches(cmScreen, 550, 400));
  EXPECT_TRUE(set.Matches(cmScreen, 550, 0));
}

TEST(CSSMediaSet, ReadsItsPrelude) {
  TCSSTokenizer tk(u"screen and (max-width:600px) {", true);
  TCSSMediaSet set;
  // ReadToken advances the tokenizer, so it must run before the kind is compared. The loop ends at
  // the opening brace, or when ReadToken returns false.
  while (set.ReadToken(tk) && tk.Token.CType != ctBlockStart) {
  }
  EXPECT_EQ(set.AsString(), u"@media screen and (max-width:600px) ");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Strings, names and addresses are written so that every reader ends them where this one does.
TEST(CSSValue, WrittenTextsNeverEndEarly) {
  TCSSSection rule(true);
  // Line breaks in a string are written as hex escapes, because a raw one would end it. The blank
  // after an escape closes it: without it "\c c" would read as the single code point CC. At the
  // end of "a\20;" no blank is needed, since a semicolon is not a hex digit.
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"content: 'a\\a}b{\\c c\\d d'", "content:'a\\a }b{\\c c\\d d';"},
      {"font-family: a\\a b", "font-family:a\\a b;"},
      {"font-family: a\\1 b", "font-family:a\\1 b;"},
      {"font-family: a\\ ", "font-family:a\\20;"},
      {"background-image: url('x\\')}*{color:red')", "background-image:url('x\\')}*{color:red');"},
      {"background-image: url(\"a\\\\b\\\"c\")", "background-image:url('a\\\\b\"c');"},
      {"unicode-range: U+0025-00FF, u+4??", "unicode-range:U+0025-00FF, u+4??;"},
      {"unicode-range: U+1F600", "unicode-range:U+1F600;"},
      {"x: a (b)", "x:a ( b);"},  // "a(" would read as a function
  };
  for (const auto& c : cases) {
    TCSSValue v = Declaration(c.text, &rule);
    EXPECT_EQ(Utf16ToUtf8(v.AsString()), c.written) << c.text;
  }
  // The address reads its escapes.
  TCSSValue url = Declaration("background-image: url('x\\')}*{color:red')", &rule);
  // A single token shows that the escaped quote did not end the address; otherwise the brace after
  // it would be read as CSS.
  ASSERT_EQ(url.Tokens.size(), 1u);
  EXPECT_EQ(url.Tokens[0].CType, ctURI);
  EXPECT_EQ(url.Tokens[0].Name, u"x')}*{color:red");
}

}  // namespace
}  // namespace ht
