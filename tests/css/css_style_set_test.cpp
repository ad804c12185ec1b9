#include "css/css_style_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/css_style_sheet.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"
#include "../oracle/oracle_cases.h"

namespace ht {
namespace {

TEST(CSSStyleSet, DeclarationsValuesAndOrder) {
  TCSSStyleSet s;
  s.AddDeclaration(u"color: red;");
  s.AddDeclaration(u"top:1px");
  EXPECT_EQ(s.GetValue(u"color"), u" red");
  EXPECT_EQ(s.GetValue(u"top"), u"1px");
  s.AddDeclaration(u"loose;");
  EXPECT_EQ(s.GetValue(u""), u"loose");
  s.SetValue(u"absent", u"");
  EXPECT_EQ(s.Count(), 3);
  s.SetValue(u"Color", u"blue");
  ASSERT_EQ(s.Count(), 4);
  // Ordinal order: the empty name, then capitals before lower case.
  EXPECT_EQ(s.Items[1].Name, u"Color");
  EXPECT_EQ(s.Items[2].Name, u"color");
  s.SetValue(u"top", u"");
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(Utf16ToUtf8(s.AsString()), ":loose;Color:blue;color: red;");
  s.Delete(s.Count());
  s.Delete(-1);
  EXPECT_EQ(s.Count(), 4);
  s.Delete(0);
  EXPECT_EQ(s.Count(), 3);
  TCSSStyleSet copy = s;
  copy.SetValue(u"color", u"Red");
  TCSSStyleSet diff;
  diff.Assign(s);
  diff.Subtract(copy);
  EXPECT_EQ(diff.Count(), 1);  // only "color" differs (in case)
  s.Subtract(s);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.AsStyleAttribute(), u"");
}

TEST(CSSStyleSet, ParseWritesValuesBack) {
  TCSSStyleSet s;
  s.Parse(u"color: #FF0000; font-weight: bold !important; --x: 1");
  EXPECT_EQ(Utf16ToUtf8(s.GetValue(u"color")), " #FF0000");
  EXPECT_EQ(Utf16ToUtf8(s.GetValue(u"font-weight")), "bold!important");
  EXPECT_EQ(s.Count(), 3);
}

TEST(CSSStyleSet, StyleAttributeCannotBreakOut) {
  TCSSStyleSet s;
  s.SetValue(u"color", u"red;background:url(x)");
  s.SetValue(u"font-family", u"\"A\" onclick=\"x\" <b>");
  s.SetValue(u"top", u"1px}p{left:2px");
  s.SetValue(u"a:b", u"c\\");
  const String attr = s.AsStyleAttribute();
  EXPECT_EQ(attr.find(u"\"", 8), attr.size() - 1) << Utf16ToUtf8(attr);
  EXPECT_EQ(attr.find(u'<'), String::npos);
  // Read back as a style attribute, every pair is one declaration with its whole value.
  String css = attr.substr(8, attr.size() - 9);
  for (size_t p; (p = css.find(u"&quot;")) != String::npos;) css.replace(p, 6, u"\"");
  for (size_t p; (p = css.find(u"&lt;")) != String::npos;) css.replace(p, 4, u"<");
  for (size_t p; (p = css.find(u"&gt;")) != String::npos;) css.replace(p, 4, u">");
  TCSSStyleSheet sheet;
  sheet.ParseValues(css, -1);
  ASSERT_EQ(sheet.SectionCount(), 1);
  const TCSSSection& r = *sheet.Section(0);
  ASSERT_EQ(r.Values.Count(), 4) << Utf16ToUtf8(css);
  EXPECT_EQ(r.Values[0].NameToken.Name, u"a:b");
  EXPECT_EQ(r.Values[1].Name, u"color");
  EXPECT_EQ(r.Values[1].Tokens[0].Name, u"red;background");
  EXPECT_EQ(r.Values[2].Name, u"font-family");
  EXPECT_EQ(r.Values[3].Name, u"top");
  EXPECT_EQ(r.Values[3].Tokens.back().Name, u"2px");
}

// A value that leaves a string, a comment, an address or a bracket open (a font name with an apostrophe taken from
// pasted markup) is closed where it ends: written as it is, it would carry every later pair of the attribute into
// itself. Names that are no plain identifiers are escaped whole. Read back through the markup reader, every pair is
// one declaration of its own, for this engine and for an independent reader.
TEST(CSSStyleSet, StyleAttributeKeepsEveryPairApart) {
  const char16_t* const values[] = {u"Bob's Font", u"\"x", u"x /* y", u"x /* y *", u"calc(1px", u"[a", u"'x\ny'",
                                    u"'x\\\ny'", u"url(x", u"url(Bob's)", u"url(a\"b", u"url('x", u"url( x",
                                    u"x\\", u"'a\\", u"f(\"a\" [1] (2", u"'\r'"};
  const char16_t* const names[] = {u"a'x", u"a/*", u"a b", u"a\"", u"a(", u"a\n"};
  std::string lines;
  auto check = [&lines](const TCSSStyleSet& s) {
    const String attr = s.AsStyleAttribute();
    auto root = THtmlNode::CreateTagged(u"");
    root->Parse(u"<p" + attr + u">x</p>");
    ASSERT_GT(root->Count(), 0);
    const String css = root->GetNode(0)->GetAttribute(u"style");
    TCSSStyleSheet sheet;
    sheet.ParseValues(css, -1);
    ASSERT_EQ(sheet.SectionCount(), 1) << Utf16ToUtf8(css);
    const TCSSSection& r = *sheet.Section(0);
    ASSERT_EQ(r.Values.Count(), s.Count()) << Utf16ToUtf8(css);
    std::string names;
    for (Integer i = 0; i < s.Count(); ++i) {
      EXPECT_EQ(Utf16ToUtf8(r.Values[i].NameToken.Name), Utf16ToUtf8(s.Items[static_cast<size_t>(i)].Name))
          << Utf16ToUtf8(css);
      names += (names.empty() ? "" : ",") + oracle::Json(s.Items[static_cast<size_t>(i)].Name);
    }
    EXPECT_EQ(Utf16ToUtf8(r.Values[s.Count() - 1].Tokens[0].Name), "red") << Utf16ToUtf8(css);
    lines += "{\"inline\":true,\"input\":" + oracle::Json(attr) + ",\"written\":" + oracle::Json(css) +
             ",\"names\":[" + names + "]}\n";
  };
  for (const char16_t* v : values) {
    TCSSStyleSet s;
    s.SetValue(u"a", v);
    s.SetValue(u"b", u"1px");
    s.SetValue(u"c", u"red");
    check(s);
  }
  for (const char16_t* n : names) {
    TCSSStyleSet s;
    s.SetValue(n, u"1px");
    s.SetValue(u"c", u"red");
    check(s);
  }
  oracle::CheckWithOracle("css", lines);
}

TEST(CSSStyleSet, PixelValues) {
  TCSSStyleSet s;
  s.Parse(u"a: 12pt; b: 1in; c: 50%; d: 2em; e: 7; f: 2rem; g: auto");
  struct Case {
    const char16_t* name;
    Single px;
  };
  for (const Case& c : {Case{u"a", 16}, {u"b", 96}, {u"c", 0}, {u"d", 0}, {u"e", 7}, {u"f", 0}, {u"g", 0},
                        {u"absent", 0}})
    EXPECT_FLOAT_EQ(s.PixelValue(c.name), c.px) << Utf16ToUtf8(c.name);
}

}  // namespace
}  // namespace ht
