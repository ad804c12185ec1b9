#include <gtest/gtest.h>

#include "css/css_values.h"
#include "platform/rtl/unicode.h"
#include "../oracle/oracle_cases.h"

namespace ht {
namespace {

// The compiled longhands of a declaration list, as "name=token token;" in order.
std::string Compiled(const char* declarations) {
  TCSSSection rule(true);
  AddDeclarations(rule, U(declarations));
  std::string out;
  for (const TCSSValue& v : rule.CompiledValues) {
    out += Utf16ToUtf8(v.NameToken.Name) + "=";
    for (size_t i = 0; i < v.Tokens.size(); ++i) out += (i ? " " : "") + Utf16ToUtf8(v.Tokens[i].Name);
    out += v.Important ? "!;" : ";";
  }
  return out;
}

TEST(Shorthands, Expansion) {
  struct Case {
    const char* declarations;
    const char* compiled;
  };
  const Case cases[] = {
      {"margin: 1px 2px", "margin-top=1px;margin-right=2px;margin-bottom=1px;margin-left=2px;"},
      {"margin: 1px 2px 3px", "margin-top=1px;margin-right=2px;margin-bottom=3px;margin-left=2px;"},
      {"margin: 0 auto", "margin-top=0;margin-right=auto;margin-bottom=0;margin-left=auto;"},
      {"padding: 1px 2px 3px 4px 5px", "padding-top=1px;padding-right=2px;padding-bottom=3px;padding-left=4px;"},
      {"margin: 1px + 2px", "margin=1px + 2px;"},
      {"border-style: solid nonsense", "border-top-style=solid;border-bottom-style=solid;"},
      {"overflow: hidden", "overflow-x=hidden;overflow-y=hidden;"},
      {"background-position: 10px 20%", "background-position-x=10px;background-position-y=20%;"},
      {"font: italic bold 12px/1.5 Arial",
       "font-style=italic;font-weight=bold;font-size=12px;line-height=1.5;font-family=Arial;"},
      {"font: 12px Times New Roman",
       "font-size=12px;font-family=Times New Roman;font-style=normal;font-weight=normal;"},
      {"font: 700 12px Arial, sans-serif",
       "font-weight=700;font-size=12px;font-family=Arial , sans-serif;font-style=normal;"},
      {"font: bold medium/2 Arial", "font-weight=bold;font-size=medium;line-height=2;font-family=Arial;"
                                     "font-style=normal;"},
      {"font: 12px 'Segoe UI'", "font-size=12px;font-family=Segoe UI;font-style=normal;font-weight=normal;"},
      // Width and colour stay the border-width and border-color shorthands; only the style fans out.
      {"border: 1px solid red",
       "border-width=1px;border-top-style=solid;border-right-style=solid;border-bottom-style=solid;"
       "border-left-style=solid;border-color=red;"},
      {"border: thin #ccc", "border-width=thin;border-color=ccc;"},
      {"border: rgb(1,2,3)", "border-color=rgb;"},
      // A function is one value: its arguments are no width.
      {"border: 1px solid hsl(120,60%,40%)",
       "border-width=1px;border-top-style=solid;border-right-style=solid;border-bottom-style=solid;"
       "border-left-style=solid;border-color=hsl;"},
      // Expanded on each element once the call is replaced.
      {"border: var(--c) 2px", "border=var ( --c ) 2px;"},
      {"background: url(a.png) no-repeat left top",
       "background-image=a.png;background-repeat=no-repeat;background-position-x=left;background-position-y=top;"},
      {"background: red", "background-color=red;background-image=none;"},
      {"background: none", "background-color=none;background-image=none;"},
      {"background: center 5px fixed", "background-position-x=center;background-position-y=5px;"
                                       "background-attachment=fixed;background-image=none;"},
      {"background: linear-gradient(to bottom, #fff, #000)",
       "background-image=linear-gradient ( to bottom , fff , 000 );"},
      {"background: rgb(1, 2, 3) url(x)", "background-color=rgb ( 1 , 2 , 3 ) x;background-image=none;"},
      {"text-decoration: underline dotted #f00",
       "text-decoration-line=underline;text-decoration-style=dotted;text-decoration-color=f00;"},
      {"text-decoration: underline red", "text-decoration-line=underline;"},
      {"outline: solid red 1px", "outline-style=solid;outline-color=red;outline-width=1px;"},
      {"outline: 1px solid red", "outline-width=1px;outline-style=solid;outline-color=red;"},
      {"flex: 1 1 auto", "flex-grow=1;flex-shrink=1;"},
      {"list-style: inside square", "list-style-type=square;"},
      {"-webkit-margin: 1px; frobnicate: 2px", ""},
      {"display: block; display: nonsense; color: blue", "display=block;color=blue;"},
      {"margin: 1px !important", "margin-top=1px!;margin-right=1px!;margin-bottom=1px!;margin-left=1px!;"},
      {"opacity: .5; z-index: 3", "opacity=.5;z-index=3;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compiled(c.declarations), c.compiled) << c.declarations;
}

// The family of the font shorthand is what follows the size; before the size a word no other member takes is a
// family of its own, which a later family replaces.
TEST(Shorthands, FontFamilyFollowsTheSize) {
  const struct {
    const char* declarations;
    const char* compiled;
  } cases[] = {
      {"font: small-caps 12px Arial",
       "font-family=small-caps;font-size=12px;font-family=Arial;font-style=normal;font-weight=normal;"},
      {"font: small-caps bold 12px Arial",
       "font-family=small-caps;font-weight=bold;font-size=12px;font-family=Arial;font-style=normal;"},
      {"font: bold bold 12px a", "font-weight=bold;font-family=bold;font-size=12px;font-family=a;font-style=normal;"},
      {"font: italic small-caps bold 12px/1.5 \"Times New Roman\", serif",
       "font-style=italic;font-family=small-caps;font-weight=bold;font-size=12px;line-height=1.5;"
       "font-family=Times New Roman , serif;"},
      {"font: 12px/1.5 bold", "font-size=12px;line-height=1.5;font-family=bold;font-style=normal;font-weight=normal;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compiled(c.declarations), c.compiled) << c.declarations;
}

// A function with its arguments is one value of a box shorthand, and a comma is none.
TEST(Shorthands, FunctionsAreOneValueOfABoxShorthand) {
  const struct {
    const char* declarations;
    const char* compiled;
  } cases[] = {
      {"margin: calc(1px + 2px)",
       "margin-top=calc ( 1px + 2px );margin-right=calc ( 1px + 2px );margin-bottom=calc ( 1px + 2px );"
       "margin-left=calc ( 1px + 2px );"},
      {"margin: calc(1px + 2px) 4px",
       "margin-top=calc ( 1px + 2px );margin-right=4px;margin-bottom=calc ( 1px + 2px );margin-left=4px;"},
      {"padding: 1px, 2px", "padding-top=1px;padding-right=2px;padding-bottom=1px;padding-left=2px;"},
      {"border-width: calc(1px + calc(2px)) thin 3px 4px",
       "border-top-width=calc ( 1px + calc ( 2px ) );border-right-width=thin;border-bottom-width=3px;"
       "border-left-width=4px;"},
      // a slash inside a function divides; only one between values pairs radii
      {"margin: 0 0 calc(12px / 2)",
       "margin-top=0;margin-right=0;margin-bottom=calc ( 12px / 2 );margin-left=0;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compiled(c.declarations), c.compiled) << c.declarations;
  // The calc() longhand measures as the whole expression.
  TCSSSection rule(true);
  AddDeclarations(rule, u"margin: calc(1px + 2px) 4px");
  ASSERT_EQ(rule.CompiledValues.Count(), 4);
  EXPECT_NE(rule.CompiledValues[0].Measure.Calc, nullptr);
}

// A function with its arguments is one value of the font shorthand too: the size, the line height or a part of the
// family, never cut in two ("calc(1px + 2px) a" once gave the size 1px and the family "+ 2px) a"). tinycss2 tells
// where each value of the declaration starts and ends.
TEST(Shorthands, FunctionsAreOneValueOfTheFontShorthand) {
  const struct {
    const char* value;
    const char* compiled;
  } cases[] = {
      {"calc(1px + 2px) a", "font-size=calc ( 1px + 2px );font-family=a;font-style=normal;font-weight=normal;"},
      {"italic bold calc(10px + (2px * 3))/calc(1em + 1px) \"Times New Roman\", serif",
       "font-style=italic;font-weight=bold;font-size=calc ( 10px + ( 2px * 3 ) );line-height=calc ( 1em + 1px );"
       "font-family=Times New Roman , serif;"},
      {"700 min(12px, 3vw) a, b",
       "font-weight=700;font-size=min ( 12px , 3vw );font-family=a , b;font-style=normal;"},
      {"12px/calc(1.5) a", "font-size=12px;line-height=calc ( 1.5 );font-family=a;font-style=normal;font-weight=normal;"},
      {"bold 12px a(b) c", "font-weight=bold;font-size=12px;font-family=a ( b ) c;font-style=normal;"},
  };
  std::string lines;
  for (const auto& c : cases) {
    const std::string declaration = std::string("font: ") + c.value;
    EXPECT_EQ(Compiled(declaration.c_str()), c.compiled) << declaration;
    TCSSSection rule(true);
    AddDeclarations(rule, U(declaration.c_str()));
    std::string members;
    for (const TCSSValue& v : rule.CompiledValues) {
      // The members the value does not name are reset to "normal".
      String text = v.AsString();
      text = text.substr(text.find(u':') + 1);
      if (!text.empty() && text.back() == u';') text.pop_back();
      if (text == u"normal") continue;
      members += (members.empty() ? "[" : ",[") + oracle::Json(v.NameToken.Name) + "," + oracle::Json(text) + "]";
    }
    lines += "{\"value\":" + oracle::Json(U(c.value)) + ",\"members\":[" + members + "]}\n";
  }
  oracle::CheckWithOracle("members", lines);
}

TEST(Shorthands, LonghandsAreReadyForTheCascade) {
  TCSSSection rule(true);
  AddDeclarations(rule, u"border: 2px dashed #00f; font: 700 12px Arial");
  const TCSSValue* width = nullptr;
  const TCSSValue* style = nullptr;
  const TCSSValue* color = nullptr;
  const TCSSValue* weight = nullptr;
  for (const TCSSValue& v : rule.CompiledValues) {
    if (v.Name == u"border-width") width = &v;
    if (v.Name == u"border-left-style") style = &v;
    if (v.Name == u"border-color") color = &v;
    if (v.Name == u"font-weight") weight = &v;
    EXPECT_EQ(v.Section, nullptr);
  }
  ASSERT_TRUE(width && style && color && weight);
  TMeasure w = width->Measure;
  EXPECT_FLOAT_EQ(w.ToPixels(), 2);
  EXPECT_EQ(style->FirstColor(), static_cast<Cardinal>(lsDashed));
  EXPECT_EQ(color->FirstColor(), 0xFF0000FFu);
  EXPECT_EQ(weight->FirstColor(), static_cast<Cardinal>(fw700));
}

}  // namespace
}  // namespace ht
