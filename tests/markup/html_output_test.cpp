#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fast_string.h"
#include "html_builder_test_node.h"
#include "markup/attributes.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing_support::NewBuilderRoot;
using testing_support::TBuilderNode;

std::string U8(const String& s) { return Utf16ToUtf8(s); }

THtmlNode* Child(THtNode* parent, const char16_t* tag) {
  THtNode* child = parent->AddChild(TBuilderNode::ClassRef());
  child->SetTag(tag);
  if (*tag) child->TagType = htIdent;
  return static_cast<THtmlNode*>(child);
}

THtNode* Text(THtNode* parent, const String& text) {
  THtNode* child = parent->AddChild(TBuilderNode::ClassRef());
  child->SetContent(text);
  child->TagType = htString;
  return child;
}

TEST(EscapeHTMLEntities, EscapesMarkupAndNamedCharacters) {
  struct Case {
    String In;
    const char* Out;
  };
  const Case cases[] = {
      {u"a<b & c>", "a&lt;b &amp; c&gt;"},
      {u"\u00E9\"'\t\r\n", "\u00E9\"'\t\r\n"},
      {u"\u00A0", "&nbsp;"},
      {String(u"\u0000\u0001\u0008", 3), "&#0;&#1;&#8;"},
      {u"\u2014\u0416\u03B1\u0101", "\u2014\u0416\u03B1\u0101"},  // kept ranges
      {u"\u2233", "&awconint;"},                                  // first name in table order
      {u"x\U0001F600y", "x&#x01F600;y"},
      // A lone high surrogate stays as it is and never swallows what follows it.
      {String(u"\xD83D") + u"<", "\xEF\xBF\xBD&lt;"},
      {String(u"a\xD83D"), "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(EscapeHTMLEntities(c.In)), c.Out) << U8(c.In);

  // The lone surrogate itself is kept (the UTF-8 conversion above shows it as U+FFFD).
  String lone = EscapeHTMLEntities(String(u"\xD83D") + u"<");
  ASSERT_EQ(lone.size(), 5u);
  EXPECT_EQ(lone[0], 0xD83D);

  EXPECT_EQ(EscapeHTMLEntities(u""), u"");
  EXPECT_EQ(EscapeHTMLEntities(u"plain \u00E9"), u"plain \u00E9");
  // A caller-supplied added length is trusted; 0 returns the text as it is.
  EXPECT_EQ(EscapeHTMLEntities(u"a<b", 0), u"a<b");
  EXPECT_EQ(EscapeHTMLEntities(u"a<b", 3), u"a&lt;b");
}

TEST(HtmlOutput, OuterHTMLOfNodesWithoutLists) {
  auto br = NewBuilderRoot();
  br->SetTag(u"br");
  EXPECT_EQ(U8(br->OuterHTML()), "<br/>");
  auto p = NewBuilderRoot();
  p->SetTag(u"p");
  EXPECT_EQ(U8(p->OuterHTML()), "<p></p>");
  p->Nodes();  // an empty child list
  EXPECT_EQ(U8(p->OuterHTML()), "<p></p>");

  auto xbody = NewBuilderRoot();
  xbody->SetTag(u"xbody");
  EXPECT_EQ(U8(xbody->OuterHTML()), "<xbody></xbody>");
  Text(xbody.get(), u"t");
  EXPECT_EQ(U8(xbody->OuterHTML()), "<body>t</body>");
}

TEST(HtmlOutput, AttributesScriptsAndComments) {
  auto root = NewBuilderRoot();
  THtmlNode* input = Child(root.get(), u"input");
  input->SetAttr(u"checked", u"checked");
  input->SetAttr(u"title", u"a<b");
  THtmlNode* script = Child(root.get(), u"script");
  script->TagType = htScript;
  script->SetContent(u"if (a<b && c) x();");
  script->SetAttr(u"type", u"t");
  THtNode* comment = root->AddChild(TBuilderNode::ClassRef());
  comment->SetTag(u"!");
  comment->TagType = htComment;
  comment->SetContent(u" a<b ");
  Text(root.get(), u"a<b & c");
  EXPECT_EQ(U8(root->InnerHTML()),
            "<input checked title=\"a&lt;b\"/><script type=\"t\">if (a<b && c) x();</script><!-- a<b -->"
            "a&lt;b &amp; c");
}

TEST(HtmlOutput, ContentTypeDeclarationStatesTheOutputCharset) {
  auto meta = NewBuilderRoot();
  meta->SetTag(u"meta");
  meta->SetAttr(u"http-equiv", u"Content-Type");
  meta->SetAttr(u"content", u"text/html; charset=koi8-r");
  TFastString fs;
  fs.Charset = u"utf-8";
  meta->FastInnerHTML(fs);
  EXPECT_EQ(U8(fs.ToString()), "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>");
  EXPECT_EQ(U8(meta->OuterHTML()), "<meta http-equiv=\"Content-Type\" content=\"text/html;\"/>");
}

String Formatted(THtmlNode& node, Integer spaces) {
  TFastString fs;
  bool afterBlock = false;
  node.FastFormattedHTML(fs, 0, spaces, afterBlock);
  return fs.ToString();
}

TEST(HtmlOutput, FormattedHTMLIndentsBlocks) {
  auto html = NewBuilderRoot();
  html->SetTag(u"html");
  Text(Child(Child(html.get(), u"body"), u"p"), u"Hi");
  EXPECT_EQ(U8(Formatted(*html, 2)), "\r\n  <body>\r\n    <p>Hi</p>\r\n  </body>");

  auto root = NewBuilderRoot();
  root->Parse(u"<div><div>a</div><div>b</div></div><p><span>x</span><span>y</span></p>");
  EXPECT_EQ(U8(Formatted(*root, 2)),
            "\r\n  <div>\r\n    <div>a</div>\r\n    <div>b</div>\r\n  </div>"
            "\r\n  <p>\r\n    <span>x</span><span>y</span>\r\n  </p>");

  // A single long text does not stay on the start tag's line.
  auto longText = NewBuilderRoot();
  longText->Parse(u"<p>" + String(70, u'w') + u"</p>");
  EXPECT_EQ(U8(Formatted(*longText, 1)), "\r\n <p>\r\n  " + std::string(70, 'w') + "\r\n </p>");
}

TEST(HtmlOutput, InnerTextBreaksParagraphsAndCells) {
  auto root = NewBuilderRoot();
  root->Parse(u"<div><p>a</p><p>b</p></div>");
  ASSERT_EQ(U8(root->Tag()), "body");
  auto* div = static_cast<THtmlNode*>(root->GetNode(0));
  EXPECT_EQ(U8(div->InnerText()), "a\r\nb");
  EXPECT_EQ(U8(root->InnerText()), "a\r\nb");

  auto lone = NewBuilderRoot();
  lone->SetTag(u"div");
  Text(Child(lone.get(), u"p"), u"a");
  Text(Child(lone.get(), u"p"), u"b");
  EXPECT_EQ(U8(lone->InnerText()), "\r\na\r\nb");

  auto table = NewBuilderRoot();
  table->Parse(u"<table><tbody><tr><td>x</td><td>y</td></tr></tbody></table>");
  THtNode* tr = table->GetNode(0)->GetNode(0)->GetNode(0);
  EXPECT_EQ(U8(static_cast<THtmlNode*>(tr)->InnerText()), "\r\nx\ty");

  auto mixed = NewBuilderRoot();
  mixed->Parse(u"a<br>b<script>s()</script><style>p{}</style><noscript>n</noscript><img src=i><a href=h>l</a>");
  EXPECT_EQ(U8(mixed->InnerText()), "a\r\nbl");
}

TEST(HtmlOutput, FastInnerTextShowsLinkTargets) {
  auto root = NewBuilderRoot();
  root->Parse(u"<head><title>t</title></head><p>a <a href=u title=v>l</a></p><td>c</td>");
  TFastString fs;
  root->FastInnerText(fs);
  EXPECT_EQ(U8(fs.ToString()), "a  u  v l\r\nc\r\n");
}

TEST(HtmlOutput, HtmlToText) {
  EXPECT_EQ(U8(THtmlNode::HTMLtoText(u"<p>a</p><p>b &amp; c</p>")), "a\r\nb & c");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

String Reparsed(const String& html) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(html);
  return root->InnerHTML();
}

// Whether the tree read from html holds an element of that tag anywhere.
bool HasElement(const String& html, const String& tag) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(html);
  std::vector<THtNode*> stack{root.get()};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n != root.get() && n->Tag() == tag) return true;
    for (Integer i = 0; i < n->Count(); ++i) stack.push_back(n->GetNode(i));
  }
  return false;
}

// No text of a script or style body, whatever comment marks it held, ends the element on the way out or back in.
TEST(HtmlOutput, RawTextNeverEndsItsElement) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      // A removed comment mark never joins "<" and "/style>".
      {u"<style><<!---->/style><b id=x></style>", u"<style>< /style><b id=x></style>"},
      // An end tag with a blank or "/" after its name ends the body, as in every browser.
      {u"<style>a</STYLE x>b", u"<style>a</style>b"},
      {u"<script>a</script/>b", u"<script>a</script>b"},
      {u"<style>a</stylex>b</style>", u"<style>a</stylex>b</style>"},
      // Blanks inside an old-style comment around a whole script go too, so the body reads back as itself.
      {u"<script><!-->\n--></script>", u"<script>></script>"},
      {u"<script> <!-- <!-- x --> --> </script>", u"<script>x</script>"},
      // Text gathered from ordinary tokens may spell an end tag with references.
      {u"<style a=/>&lt;/style>&lt;b></style>", u"<style><\\/style><b></style>"},
  };
  for (const auto& c : cases) {
    const String once = Reparsed(c.in);
    EXPECT_EQ(U8(once), U8(c.out)) << U8(c.in);
    EXPECT_EQ(U8(Reparsed(once)), U8(once)) << U8(c.in);
    EXPECT_FALSE(HasElement(once, u"b")) << U8(c.in);
  }
  // A body set from outside is broken wherever it would end the element, in any letter case.
  auto root = NewBuilderRoot();
  THtmlNode* style = Child(root.get(), u"style");
  style->SetContent(u"a</style>b</STYLE/>c</Style\t>d</stylesheet>");
  THtmlNode* script = Child(root.get(), u"script");
  script->SetContent(u"x='</script >'");
  EXPECT_EQ(U8(root->InnerHTML()),
            "<style>a<\\/style>b<\\/STYLE/>c<\\/Style\t>d</stylesheet></style><script>x='<\\/script >'</script>");
}

TEST(HtmlOutput, CDataOutsideSvgAndMathIsAComment) {
  auto root = NewBuilderRoot();
  THtNode* cdata = root->AddChild(TBuilderNode::ClassRef());
  cdata->TagType = htCData;
  cdata->SetContent(u"a<b>]]>c");
  THtmlNode* svg = Child(root.get(), u"svg");
  THtNode* inner = svg->AddChild(TBuilderNode::ClassRef());
  inner->TagType = htCData;
  inner->SetContent(u"x]]>y");
  EXPECT_EQ(U8(root->InnerHTML()), "<!--a<b>]]>c--><svg><![CDATA[x]]]]><![CDATA[>y]]></svg>");
}

// Every character the writer names by a reference reads back as that character alone: references that stand for
// two code points ("&npart;" is U+2202 U+0338) are never used for the first one.
TEST(HtmlOutput, NamedReferencesReadBackAsTheirCharacter) {
  EXPECT_EQ(U8(EscapeHTMLEntities(u"\u2202")), "&part;");
  EXPECT_EQ(U8(EscapeHTMLEntities(u"\u2202\u0338")), "&part;\u0338");
  int named = 0;
  for (const THtmlEntity& e : HtmlEntities()) {
    if (e.Value > 0xFFFF || EntityReverseDictionary->FindEntity(static_cast<Char>(e.Value)) != &e) continue;
    const String text(1, static_cast<Char>(e.Value));
    const String escaped = EscapeHTMLEntities(text);
    ASSERT_EQ(escaped, u"&" + e.Name + u";");
    ++named;
    std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
    root->Parse(u"<p>" + escaped + u"</p>");
    ASSERT_EQ(root->Count(), 1);
    ASSERT_EQ(root->GetNode(0)->Count(), 1);
    ASSERT_EQ(root->GetNode(0)->GetNode(0)->Content(), text) << U8(escaped);
  }
  EXPECT_GT(named, 800);
}

TEST(HtmlOutput, OnlyBooleanAttributesAreShortened) {
  EXPECT_EQ(U8(Reparsed(u"<input value=value checked selected=selected title=title disabled>")),
            "<input checked disabled selected title=\"title\" value=\"value\"/>");
  EXPECT_EQ(U8(Reparsed(Reparsed(u"<input value=value>"))), "<input value=\"value\"/>");
}

TEST(HtmlOutput, AttributeValuesKeepCarriageReturns) {
  auto root = NewBuilderRoot();
  THtmlNode* p = Child(root.get(), u"p");
  p->SetAttribute(u"title", u"a\r\nb\rc");
  EXPECT_EQ(U8(root->InnerHTML()), "<p title=\"a&#13;&#xA;b&#13;c\"></p>");
  EXPECT_EQ(U8(p->Attributes()->AsString()), "title=\"a&#13;&#xA;b&#13;c\"");
  EXPECT_EQ(U8(Reparsed(root->InnerHTML())), U8(root->InnerHTML()));
}

// Formatting keeps what blanks mean: preformatted text and script or style bodies stay as they are, so a second
// round of formatting gives the same text.
TEST(HtmlOutput, FormattingKeepsWhitespaceSignificantContent) {
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(u"<div><pre>  a\n   b  </pre><textarea> x\n y </textarea><style>\n p{}\n</style><script> s() </script>"
              u"</div>");
  const String once = Formatted(*root, 2);
  EXPECT_NE(once.find(u"<pre>  a\n   b  </pre>"), String::npos) << U8(once);
  EXPECT_NE(once.find(u"<textarea> x\n y </textarea>"), String::npos) << U8(once);
  EXPECT_NE(once.find(u"<style>\n p{}\n</style>"), String::npos) << U8(once);
  auto again = THtmlNode::CreateTagged(u"");
  again->Parse(once);
  EXPECT_EQ(U8(Formatted(*again, 2)), U8(once));
}

// A comment or an instruction on a line of its own starts it with the indent of its level.
TEST(HtmlOutput, FormattedCommentsAreIndented) {
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(u"<div><div>a</div><!--c--><span>s</span><p><!--d--></p><?x y?></div>");
  EXPECT_EQ(U8(Formatted(*root, 2)),
            "\r\n  <div>\r\n    <div>a</div>\r\n    <!--c-->\r\n\r\n    <span>s</span>\r\n    <p>\r\n      <!--d-->\r\n"
            "    </p>\r\n    <?x y?>\r\n  </div>");
}

// Comments end where every browser ends them, and text set from outside never ends one early.
TEST(HtmlOutput, CommentsEndOnlyAtTheirEnd) {
  EXPECT_EQ(U8(Reparsed(u"<!--a--!><b>x</b>-->")), "<!--a--><b>x</b>--&gt;");
  EXPECT_EQ(U8(Reparsed(u"<!-x><b>y</b>")), "<b>y</b>");
  auto root = NewBuilderRoot();
  THtNode* c = root->AddChild(TBuilderNode::ClassRef());
  c->TagType = htComment;
  c->SetContent(u">a-->b--!>c-- >d");
  THtNode* pi = root->AddChild(TBuilderNode::ClassRef());
  pi->TagType = htDirective;
  pi->SetContent(u"x>y");
  const String out = root->InnerHTML();
  EXPECT_EQ(U8(out), "<!-- >a- ->b- -!>c-- >d--><?x&gt;y?>");
  EXPECT_EQ(U8(Reparsed(out)), U8(out));
}

// A NUL in text, in an attribute value or in a name reads as U+FFFD, as its reference "&#0;" does, so text written
// back reads the same.
TEST(HtmlOutput, NulReadsAsReplacementCharacter) {
  const String in = String(u"<p a=\"x") + Char(0) + u"y\" b" + Char(0) + u"c>t" + Char(0) + u"</p>";
  const String once = Reparsed(in);
  EXPECT_EQ(U8(once), "<p a=\"x\uFFFDy\" b=\"b\" \uFFFDc=\"\uFFFDc\">t\uFFFD</p>");
  EXPECT_EQ(U8(Reparsed(once)), U8(once));
}

// A "/" or a form feed inside an attribute name separates attributes, as in every browser; a name that cannot be
// written is left out rather than let it split or end the tag.
TEST(HtmlOutput, AttributeNamesReadAndWrittenAsBrowsersSplitThem) {
  EXPECT_EQ(U8(Reparsed(u"<p a/b=1 c//d e/ f\fg=2>x</p>")),
            "<p a=\"a\" b=\"1\" c=\"c\" d=\"d\" e=\"e\" f=\"f\" g=\"2\">x</p>");
  auto root = NewBuilderRoot();
  THtmlNode* p = Child(root.get(), u"p");
  p->SetAttribute(u"a b", u"1");
  p->SetAttribute(u"x\"><i", u"2");
  p->SetAttribute(u"ok", u"3");
  EXPECT_EQ(U8(root->InnerHTML()), "<p ok=\"3\"></p>");
}

// Every attribute name the writer writes reads back as itself; one that would not (a control character first, which
// the reader takes for part of the blanks before it) is left out. The reader itself makes such names from a tag
// whose name ends at a control character.
TEST(HtmlOutput, AttributeNamesReadBackAsThemselvesOrAreLeftOut) {
  struct TCase {
    String Name;
    bool Written;
  };
  const TCase cases[] = {{u"a", true},
                         {String(u"a") + Char(7) + u"b", true},
                         {String(u"ab") + Char(0x1F), true},
                         {String(1, Char(0x7F)), true},
                         {u"\u00A0x", true},
                         {u"\uFFFDx", true},
                         {u"data-\u00E9", true},
                         {String(1, Char(7)), false},
                         {String(1, Char(1)) + u"x", false},
                         {String(1, Char(0x1F)) + u"y", false},
                         {String(1, Char(0x0B)) + u"z", false},
                         {u"a\tb", false},
                         {u"a=b", false},
                         {u"a>b", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Name));
    auto root = NewBuilderRoot();
    Child(root.get(), u"p")->SetAttribute(c.Name, u"v");
    const String out = root->InnerHTML();
    std::unique_ptr<THtmlNode> back = THtmlNode::CreateTagged(u"");
    back->Parse(out);
    ASSERT_EQ(back->Count(), 1) << U8(out);
    const THtAttributes* attrs = back->GetNode(0)->Attributes();
    const Integer count = attrs ? attrs->Count() : 0;
    if (c.Written) {
      ASSERT_EQ(count, 1) << U8(out);
      EXPECT_EQ(U8(attrs->GetName(0)), U8(c.Name));
      EXPECT_EQ(U8(attrs->GetValue(0)), "v");
    } else {
      EXPECT_EQ(count, 0) << U8(out);
      EXPECT_EQ(U8(out), "<p></p>");
    }
  }
  // Read from "<p\x07 a=1>": the name "\x07" goes, the rest reads the same once written.
  const String once = Reparsed(String(u"<p") + Char(7) + u" a=1>x</p>");
  EXPECT_EQ(U8(once), "<p a=\"1\">x</p>");
  EXPECT_EQ(U8(Reparsed(once)), U8(once));
}

}  // namespace
}  // namespace ht
