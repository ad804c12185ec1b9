#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "html_builder_test_node.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht::testing_support {
HT_DEFINE_CLASS(TBuilderNode)
}  // namespace ht::testing_support

namespace ht {
namespace {

using testing_support::NewBuilderRoot;
using testing_support::TBuilderNode;

std::string U8(const String& s) { return Utf16ToUtf8(s); }

String ParsedInner(const String& html) {
  auto root = NewBuilderRoot();
  root->Parse(html);
  return root->InnerHTML();
}

Integer Depth(THtNode* n) {
  Integer deepest = 0;
  for (Integer i = 0; i < n->Count(); ++i) {
    Integer d = Depth(n->GetNode(i));
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

// Where two texts part, with some context, for failure messages.
std::string Divergence(const String& a, const String& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return "equal";
  const size_t from = at > 40 ? at - 40 : 0;
  return "at " + std::to_string(at) + ":\n  " + U8(a.substr(from, 100)) + "\n  " + U8(b.substr(from, 100));
}

struct RepairCase {
  const char16_t* Input;
  const char16_t* Expected;
};

// Broken markup and the tree the builder repairs it to, written back as inner HTML.
const RepairCase kRepairs[] = {
    // Missing end tags and implicit closes.
    {u"<p>a<p>b", u"<p>a</p><p>b</p>"},
    {u"<p>a<div>b</div>", u"<p>a</p><div>b</div>"},
    {u"<p>a<hr>b<br>c", u"<p>a<hr/>b<br/>c</p>"},
    {u"<p>a<h1>b</h1>", u"<p>a</p><h1>b</h1>"},
    {u"<div><span>a", u"<div><span>a</span></div>"},
    {u"<ul><li>a<li>b</ul>", u"<ul><li>a</li><li>b</li></ul>"},
    {u"<ul><li>a<ul><li>b<li>c</ul><li>d</ul>", u"<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>"},
    {u"<dl><dt>a<dd>b<dt>c</dl>", u"<dl><dt>a</dt><dd>b</dd><dt>c</dt></dl>"},
    {u"<a href=1>x<a href=2>y", u"<a href=\"1\">x</a><a href=\"2\">y</a>"},
    {u"<head><title>t</title><div>x</div>", u"<head><title>t</title></head><div>x</div>"},
    // Mis-nested formatting: elements closed by an outer end tag are opened again for what follows.
    {u"<b><i>x</b>y</i>", u"<b><i>x</i></b><i>y</i>"},
    {u"<p><b>x</p>y", u"<p><b>x</b></p><b>y</b>"},
    {u"<b class=k><u><i>x</b>y", u"<b class=\"k\"><u><i>x</i></u></b><u><i>y</i></u>"},
    // Stray end tags are ignored.
    {u"a</b>c", u"ac"},
    {u"<span><div>a</span>b</div>", u"<span><div>ab</div></span>"},
    // Tables without their parts.
    {u"<table><td>x</td></table>", u"<table><tr><td>x</td></tr></table>"},
    {u"<table><p>x</p></table>", u"<table><tr><td><p>x</p></td></tr></table>"},
    {u"<table><p>x<td>y</table>z", u"<table><tr><td><p>x</p></td><td>y</td></tr></table>z"},
    {u"<table><p>x</td>y</table>z", u"<table><tr><td><p>x</p></td>y</tr></table>z"},
    {u"<table><tr><td>a</td><div>b</div></tr></table>", u"<table><tr><td>a<div>b</div></td></tr></table>"},
    {u"<table><tr><td>a<tr><td>b</table>", u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>"},
    {u"<table><tbody><tr><td>a</table>b", u"<table><tbody><tr><td>a</td></tr></tbody></table>b"},
    {u"<table><tbody><td>x</table>", u"<table><tbody><tr><td>x</td></tr></tbody></table>"},
    {u"<table><tbody><tr><td>a</td></tr><br></tbody></table>",
     u"<br/><table><tbody><tr><td>a</td></tr></tbody></table>"},
    {u"<table><tr><td>a</td></tr><table><tr><td>b</table>",
     u"<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table>"},
    // Attributes without values or quotes, upper-case names.
    {u"<input checked><a href=/x/y.html TITLE='T'>l</a>", u"<input checked/><a href=\"/x/y.html\" title=\"T\">l</a>"},
    {u"<DIV Class=X>a</Div>", u"<div class=\"X\">a</div>"},
    {u"<a href=p?a=1&b=2>x</a>", u"<a href=\"p?a=1&amp;b=2\">x</a>"},
    // Character references, comments, raw text, CDATA.
    {u"a &lt; b &amp;&amp; c &copy;&nbsp;", u"a &lt; b &amp;&amp; c \u00A9&nbsp;"},
    {u"<!-- c -->x<!---->", u"<!-- c -->x<!---->"},
    {u"<script>if (a<b) x();</script>", u"<script>if (a<b) x();</script>"},
    {u"<script a=/>body</script>x", u"<script>body</script>x"},
    {u"<style a=/b>p{}<b></style>y", u"<style a=\"/b\">p{}</style>y"},
    {u"<style><!-- p{} --></style>", u"<style> p{} </style>"},
    // HTML has CDATA sections only in svg and math: elsewhere the section shows nothing and is written as a comment.
    {u"<![CDATA[a<b]]>", u"<!--a<b-->"},
    {u"<svg><![CDATA[a<b]]></svg>", u"<svg><![CDATA[a<b]]></svg>"},
    {u"<p>1 <3 2</p>", u"<p>1 &lt;3 2</p>"},
};

TEST(HtmlTreeBuilder, RepairsBrokenMarkup) {
  for (const RepairCase& c : kRepairs) EXPECT_EQ(U8(ParsedInner(c.Input)), U8(c.Expected)) << U8(c.Input);
}

// Which lists a tag is in (void, closing a paragraph, allowed in the head, allowed in a row, content between cells,
// formatting) decides where it lands. Every tag the builder knows, and names that miss one by a character or an
// accent or run past the longest known name, each in a context that tells the lists apart. In each template "%"
// stands for the tag; a tag not named in a group lands as the case's Others say.
TEST(HtmlTreeBuilder, EachKnownTagLandsWhereItsListsSay) {
  const String kNames =
      u"a address article aside b base basefont bgsound big blockquote br caption center code col dd desc details "
      u"dir div dl dt em fieldset figcaption figure font footer frame h1 h2 h3 h4 h5 h6 header hgroup hr i img input "
      u"li link menu meta nav nobr noscript ol p pre s script section small span strike strong style summary table "
      u"tbody td tfoot th thead title tr tt u ul wbr "
      u"h h7 x dv brx hrx bold spam desk fonts blockquotes blockquotexx figcaptionxyz p\u00e9 t\u00e4 tbod tfoo trx "
      u"tablexyzabcd";
  struct Group {
    const char16_t* Expected;
    const char16_t* Names;
  };
  struct Case {
    const char16_t* Template;
    const char16_t* Others;
    std::vector<Group> Groups;
  };
  const char16_t* const kVoid = u"br col frame hr img input link meta wbr";
  const char16_t* const kRaw = u"script style";
  const Case kCases[] = {
      {u"<p>a<%>b",
       u"<p>a<%>b</%></p>",
       {{u"<p>a</p><%>b</%>",
         u"address article aside blockquote center details dir div dl fieldset figcaption figure footer h1 h2 h3 h4 "
         u"h5 h6 header hgroup menu nav ol pre section summary ul"},
        {u"<p>a<%/>b</p>", kVoid},
        {u"<p>a</p><p>b</p>", u"p"}}},
      {u"<head><%>b",
       u"<head></head><%>b</%>",
       {{u"<head><%>b</%></head>",
         u"a base basefont bgsound dd dt li noscript script style table tbody td tfoot th thead title tr tt "
         u"t\u00e4 tbod tfoo trx tablexyzabcd"},
        {u"<head><%/>b</head>", kVoid}}},
      {u"<table><tr><td>a</td><%>b</%></tr></table>",
       u"<table><tr><td>a</td></tr></table><%>b</%>",
       {{u"<table><tr><td>a</td><%/>b</tr></table>", kVoid},
        {u"<table><tr><td>a</td><%>b</%></tr></table>", u"caption desc font script style tfoot th"},
        {u"<table><tr><td>a<%>b</%></td></tr></table>", u"div p span ul"},
        {u"<table><tr><td>a</td></tr></table><table>b</table>", u"table"},
        {u"<table><tr><td>a</td></tr><%>b</%></table>", u"tbody thead"},
        {u"<table><tr><td>a</td><td>b</td></tr></table>", u"td"},
        {u"<table><tr><td>a</td></tr><tr>b</tr></table>", u"tr"}}},
      {u"<div><%>x</div>y",
       u"<div><%>x</%></div>y",
       {{u"<div><%>x</%></div><%>y</%>", u"a b big code em font i nobr s small strike strong tt u"},
        {u"<div><%/>x</div>y", kVoid},
        {u"<div><div>x</div>y</div>", u"div"},
        {u"<div><%>x</div>y</%></div>", kRaw},
        {u"<div><%>xy</%></div>", u"table td th tr"}}},
  };
  auto words = [](StringView list) {
    std::vector<String> out;
    for (size_t at = 0; at < list.size();) {
      size_t end = list.find(u' ', at);
      if (end == StringView::npos) end = list.size();
      if (end > at) out.emplace_back(list.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  auto fill = [](StringView pattern, const String& name) {
    String out;
    for (Char c : pattern) out += c == u'%' ? name : String(1, c);
    return out;
  };
  for (const Case& c : kCases) {
    for (const String& name : words(kNames)) {
      StringView expected = c.Others;
      for (const Group& g : c.Groups)
        for (const String& member : words(g.Names))
          if (member == name) expected = g.Expected;
      EXPECT_EQ(U8(ParsedInner(fill(c.Template, name))), U8(fill(expected, name))) << U8(fill(c.Template, name));
    }
  }
}

// In a row, content between cells goes into the cell before it; before the first cell it stays in the row. The
// row keeps its last cell as it is built, so a long row costs no search per item.
TEST(HtmlTreeBuilder, ContentBetweenCellsOfALongRowGoesIntoTheLastCell) {
  String spans;
  for (int i = 0; i < 20; ++i) spans += u"<span>s</span>";
  const String tail =
      u"<td>a</td><div>b</div><span>c</span><th>d</th><p>e</p><ul><li>f</ul>"
      u"<table><tbody><br><tr><td>g</td></tr></tbody></table><span>h</span></tr></table>";
  EXPECT_EQ(U8(ParsedInner(u"<table><tr>" + spans + tail)),
            U8(u"<table><tr>" + spans +
               u"<td>a<div>b</div><span>c</span></td><th>d<p>e</p><ul><li>f</li></ul><br/><table><tbody><tr><td>g</td>"
               u"</tr></tbody></table><span>h</span></th></tr></table>"));
  // A node put in front of a table inside the row itself.
  EXPECT_EQ(U8(ParsedInner(u"<tr><td>a</td><table><tbody><br><tr><td>x</td></tr></tbody></table><span>b</span>"
                           u"<table><tbody><hr></tbody></table><div>c</div></tr>")),
            U8(u"<tr><td>a<span>b</span><hr/><table><tbody></tbody></table><div>c</div></td><br/><table><tbody><tr>"
               u"<td>x</td></tr></tbody></table></tr>"));
}

// Elements that each end at the next one's start tag, at n and 8n: every one is kept, with its attributes, however
// long the run (the 34th used to be lost, and every 33rd after it).
TEST(HtmlTreeBuilder, LongRunsOfImplicitlyEndedElementsKeepEveryElement) {
  struct TCase {
    const char16_t* Open;
    const char16_t* Item;
    const char16_t* Close;
    const char16_t* Written;
  };
  const TCase cases[] = {
      {u"<div>", u"<p id=x>t", u"</div>", u"<p id=\"x\">t</p>"},
      {u"<table>", u"<tr id=x><td>t", u"</table>", u"<tr id=\"x\"><td>t</td></tr>"},
      {u"<ul>", u"<li id=x>t", u"</ul>", u"<li id=\"x\">t</li>"},
  };
  for (const TCase& c : cases) {
    for (int n : {40, 320}) {
      SCOPED_TRACE(U8(c.Item) + " " + std::to_string(n));
      String html = c.Open, written;
      for (int i = 0; i < n; ++i) {
        html += c.Item;
        written += c.Written;
      }
      const String inner = ParsedInner(html + c.Close);
      EXPECT_NE(inner.find(written), String::npos) << U8(inner.substr(0, 400));
    }
  }
}

// What the builder writes back reads back to the same tree.
TEST(HtmlTreeBuilder, ParseOutputParseIsStable) {
  for (const RepairCase& c : kRepairs) {
    String once = ParsedInner(c.Input);
    EXPECT_EQ(U8(ParsedInner(once)), U8(once)) << U8(c.Input);
  }
  const char16_t* fixtures[] = {
      u"<html><head><meta charset=utf-8><title>T</title></head><body><h1 id=top>Title</h1>"
      u"<p>One <b>bold</b> and <a href=\"x.html?a=1&amp;b=2\" class=\"l k\">link</a>.</p>"
      u"<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul><table><tr><th>h</th><td>\u00A0&#x1F600;</td></tr>"
      u"</table><p>\u2233 \u201Cq\u201D &quot;</p></body></html>",
      u"<div><p>x<p>y</div><b><i>z</b>w</i><table><td>1<td>2<tr><td>3</table><img src=a.png alt=\"\">",
  };
  for (const char16_t* f : fixtures) {
    String once = ParsedInner(f);
    EXPECT_EQ(U8(ParsedInner(once)), U8(once)) << U8(f);
  }
}

// Realistic pages and fragments from files: the written tree reads back to the same tree.
TEST(HtmlTreeBuilder, FixturesReadBackToTheSameTree) {
  const std::filesystem::path dir = std::filesystem::path(TAMBERLOOK_TEST_DATA) / "html_tree_builder";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << f.rdbuf();
    String once = ParsedInner(DecodeMarkupBytes(bytes.str()));
    EXPECT_GT(once.size(), 100u) << entry.path();
    // The reader skips blanks at the very start of a text, so a leading blank text node does not come back.
    once = TrimLeft(once);
    String again = ParsedInner(once);
    EXPECT_TRUE(again == once) << entry.path() << " " << Divergence(once, again);
    ++files;
  }
  EXPECT_GE(files, 3);
}

TEST(HtmlTreeBuilder, ParseRenamesAParentlessFragmentHolderToBody) {
  auto root = NewBuilderRoot();
  root->Parse(u"<p>x</p>");
  EXPECT_EQ(U8(root->Tag()), "body");
  EXPECT_EQ(root->TagType, htUnknown);

  auto doc = NewBuilderRoot();
  doc->Parse(u"<html><body></body></html>");
  EXPECT_EQ(U8(doc->Tag()), "");
  EXPECT_EQ(U8(doc->InnerHTML()), "<html><body></body></html>");

  // Parse replaces what was there.
  root->Parse(u"new");
  EXPECT_EQ(U8(root->InnerHTML()), "new");
}

// Implicit closes never reach the node being filled or above it, so none of the text is dropped.
TEST(HtmlTreeBuilder, ParseAndAddHTMLReadTheWholeText) {
  auto root = NewBuilderRoot();
  root->Parse(u"<ul><li>first</li></ul>");
  auto* li = static_cast<THtmlNode*>(root->GetNode(0)->GetNode(0));
  THtmlNode* first = li->AddHTML(u"a<li>b</li>c</ul>d");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(U8(first->Content()), "a");
  EXPECT_EQ(U8(root->InnerHTML()), "<ul><li>firsta<li>b</li>cd</li></ul>");

  auto p = NewBuilderRoot();
  p->SetTag(u"p");
  p->AddChild(TBuilderNode::ClassRef())->SetTag(u"span");
  static_cast<THtmlNode*>(p->GetNode(0))->Parse(u"x<div>y</div>z");
  EXPECT_EQ(U8(p->InnerHTML()), "<span>x<div>y</div>z</span>");
}

// The text of a document of megabytes is given back while its tree is built: each piece of a long repetition reads
// as that piece alone, across tokens of every kind and a text and a comment of over a megabyte each (the sanitizer
// builds report any read of text already given back).
TEST(HtmlTreeBuilder, LargeDocumentReadsAsItsPieces) {
  const String piece =
      u"<div class=\"a\" id=p><p>Some text &amp; a reference &#x263A; and <b>bold <i>italic</i></b> words.</p>"
      u"<!-- a comment --><script>if (a < b && c > d) run('</p>');</script><style>p { color: red }</style>"
      u"<table><tr><td>1<td>2</table><ul><li>x<li>y</ul><span title='t' <b>stray</b> 1 <3 2</span>"
      u"<![CDATA[c<d]]><svg><![CDATA[e<f]]></svg><a href=/x?a=1&b=2 data-x>link</a></div>\n";
  const String pieceTree = ParsedInner(piece);
  String doc;
  String expected;
  for (int i = 0; i < 6000; ++i) {
    doc += piece;
    expected += pieceTree;
  }
  const String longText(700000, u'w');
  doc += u"<p>" + longText + u"</p><!--" + longText + u"-->";
  expected += u"<p>" + longText + u"</p><!--" + longText + u"-->";
  for (int i = 0; i < 1000; ++i) {
    doc += piece;
    expected += pieceTree;
  }
  ASSERT_GT(doc.size(), 3000000u);
  auto root = NewBuilderRoot();
  HtmlParse(*root, std::move(doc));
  const String inner = root->InnerHTML();
  EXPECT_TRUE(inner == expected) << Divergence(inner, expected);
}

TEST(HtmlTreeBuilder, AddHTMLAppendsAndReturnsTheFirstNewNode) {
  auto root = NewBuilderRoot();
  root->Parse(u"<p>old</p>");
  THtmlNode* first = root->AddHTML(u"<p>a</p><p>b</p>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, root->GetNode(1));
  EXPECT_EQ(U8(root->InnerHTML()), "<p>old</p><p>a</p><p>b</p>");
  EXPECT_EQ(root->AddHTML(u""), nullptr);
  EXPECT_EQ(root->Count(), 3);
  EXPECT_EQ(root->GetNode(2)->NextSibling(), nullptr);
}

TEST(HtmlTreeBuilder, SetInnerHTMLReplacesChildren) {
  auto root = NewBuilderRoot();
  root->Parse(u"<div><b>old</b></div>");
  auto* div = static_cast<THtmlNode*>(root->GetNode(0));
  div->SetInnerHTML(u"<i>x</i>y");
  EXPECT_EQ(U8(root->InnerHTML()), "<div><i>x</i>y</div>");
  // A stray end tag of the wrapping element ends the content there.
  div->SetInnerHTML(u"a</div>b");
  EXPECT_EQ(U8(div->InnerHTML()), "a");
  div->SetInnerHTML(u"");
  EXPECT_EQ(div->Count(), 0);
}

TEST(HtmlTreeBuilder, SetOuterHTMLRebuildsTheNodeItself) {
  auto root = NewBuilderRoot();
  root->Parse(u"<div a=1><b>old</b></div>");
  auto* div = static_cast<THtmlNode*>(root->GetNode(0));
  div->SetOuterHTML(u"<!DOCTYPE html>\r\n<p class=x>y<i>z</i></p><p>not read</p>");
  EXPECT_EQ(U8(root->InnerHTML()), "<p class=\"x\">y<i>z</i></p>");

  div->SetOuterHTML(u"");
  EXPECT_EQ(U8(div->Tag()), "p");
  EXPECT_EQ(div->Count(), 0);
  EXPECT_EQ(div->Attributes(), nullptr);
}

TEST(HtmlTreeBuilder, SetInnerTextKeepsOnlyOneTextChild) {
  auto root = NewBuilderRoot();
  root->Parse(u"<div>t<b>1</b><i>2</i><u>3</u></div><p><b>x</b>y</p>");
  auto* div = static_cast<THtmlNode*>(root->GetNode(0));
  THtNode* firstText = div->GetNode(0);
  div->SetInnerText(u"a<b");
  ASSERT_EQ(div->Count(), 1);
  EXPECT_EQ(div->GetNode(0), firstText);
  EXPECT_EQ(U8(div->InnerHTML()), "a&lt;b");

  auto* p = static_cast<THtmlNode*>(root->GetNode(1));
  p->SetInnerText(u"new");
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(U8(p->GetNode(0)->Tag()), "");
  EXPECT_EQ(U8(p->GetNode(0)->Content()), "new");
}

TEST(HtmlTreeBuilder, ParseAttributesFromText) {
  auto node = NewBuilderRoot();
  node->SetTag(u"x");
  node->ParseAttributes(u"a=1 B=2");
  ASSERT_NE(node->Attributes(), nullptr);
  EXPECT_EQ(node->Attributes()->Count(), 2);
  EXPECT_EQ(U8(node->GetAttribute(u"a")), "1");
  EXPECT_EQ(U8(node->GetAttribute(u"b")), "2");
  // Text without attributes leaves them as they were.
  node->ParseAttributes(u"");
  EXPECT_EQ(node->Attributes()->Count(), 2);
  node->ParseAttributes(u"c=\"q r\"");
  EXPECT_EQ(node->Attributes()->Count(), 1);
  EXPECT_EQ(U8(node->GetAttribute(u"c")), "q r");
}

// AfterParse runs once an element's content is read, except on the element a start tag implicitly closes.
TEST(HtmlTreeBuilder, AfterParseContract) {
  auto root = NewBuilderRoot();
  root->Parse(u"<p>a<p>b<br><b>c</b>");
  auto* p1 = static_cast<TBuilderNode*>(root->GetNode(0));
  auto* p2 = static_cast<TBuilderNode*>(root->GetNode(1));
  auto* br = static_cast<TBuilderNode*>(p2->GetNode(1));
  auto* b = static_cast<TBuilderNode*>(p2->GetNode(2));
  EXPECT_EQ(p1->AfterParseCalls, 0);
  EXPECT_EQ(p2->AfterParseCalls, 1);
  EXPECT_EQ(br->AfterParseCalls, 0);
  EXPECT_EQ(b->AfterParseCalls, 1);
  EXPECT_EQ(root->AfterParseCalls, 1);
}

String Repeat(const String& s, int n) {
  String out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Hostile nesting stays near the depth cap, terminates, and fits a small thread stack.
TEST(HtmlTreeBuilder, DeepNestingStaysWithinTheCapOnASmallStack) {
  const String inputs[] = {
      Repeat(u"<div>", 300),
      Repeat(u"<div>", 5000) + u"x",
      Repeat(u"<b><i>", 2000) + u"</p>x" + Repeat(u"</b>", 300) + u"y",
      Repeat(u"<table><tr><td>", 1000) + u"x",
      Repeat(u"<div>", 300) + u"<table><p>x<p>y</table><tbody><td>z",
      Repeat(u"<tbody>", 300) + u"<p>x<td>y<br>",
      Repeat(u"<ul><li>", 1000) + Repeat(u"</ul>", 10) + u"<li>x",
      Repeat(u"<span><div>", 1000) + Repeat(u"</span>", 1000),
  };
  struct Job {
    const String* Input;
    Integer MaxDepth = 0;
    Integer ReparsedDepth = 0;
  };
  for (const String& input : inputs) {
    Job job{&input};
    auto run = [](void* arg) -> void* {
      auto* j = static_cast<Job*>(arg);
      auto root = NewBuilderRoot();
      root->Parse(*j->Input);
      j->MaxDepth = Depth(root.get());
      // The written tree reads back within the cap too. (Near the cap it need not read back identically: an
      // implied row costs no nesting level where a written one does.)
      auto again = NewBuilderRoot();
      again->Parse(root->InnerHTML());
      j->ReparsedDepth = Depth(again.get());
      return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    const std::string head = U8(input.substr(0, 40));
    EXPECT_GT(job.MaxDepth, 200) << head;
    EXPECT_LE(job.MaxDepth, HtmlMaxNestingLevel + 8) << head;
    EXPECT_LE(job.ReparsedDepth, HtmlMaxNestingLevel + 8) << head;
  }
}

// Content added again and again into the deepest node cannot grow the tree past the cap: each call counts from
// the depth of the node the text goes into, and nothing of the text is lost on the way.
TEST(HtmlTreeBuilder, RepeatedSettersKeepTheDepthCapForTheWholeTree) {
  enum { kAdd, kInner, kOuter };
  for (int setter : {kAdd, kInner, kOuter}) {
    auto root = NewBuilderRoot();
    root->Parse(Repeat(u"<div>", 200));
    for (int round = 0; round < 5; ++round) {
      THtNode* deepest = root.get();
      while (deepest->Count() > 0) deepest = deepest->GetNode(deepest->Count() - 1);
      THtmlNode* target = static_cast<THtmlNode*>(deepest->Tag().empty() ? deepest->Parent() : deepest);
      const String html = Repeat(u"<div>", 200) + u"x" + IntToStr(round);
      if (setter == kAdd)
        target->AddHTML(html);
      else if (setter == kInner)
        target->SetInnerHTML(html);
      else
        target->SetOuterHTML(u"<div>" + html);
    }
    EXPECT_LE(Depth(root.get()), HtmlMaxNestingLevel + 8) << setter;
    EXPECT_NE(root->InnerText().find(u"x4"), String::npos) << setter;
  }
}

// The builder answers "which open element does this tag close" from an index of the open elements instead of
// walking up the tree; the trees must be exactly those the walk builds. Random tag soup over every tag the searches
// stop at, formatting and unknown tags, stray and matching end tags, deep enough to reach the nesting cap, read by
// each entry point (a whole document, content set into a nested node, content added to one).
TEST(HtmlTreeBuilder, OpenElementsIndexBuildsTheSameTreesAsTheWalk) {
  const char16_t* const kTags[] = {u"div", u"p", u"a", u"b", u"i", u"span", u"table", u"thead", u"tbody", u"tfoot",
                                   u"tr", u"td", u"th", u"ul", u"ol", u"li", u"dl", u"dt", u"dd", u"head",
                                   u"body", u"html", u"title", u"caption", u"font", u"x", u"h1", u"br"};
  std::mt19937 random(20261214);
  auto soup = [&](int items) {
    String s;
    for (int i = 0; i < items; ++i) {
      const String tag = kTags[random() % std::size(kTags)];
      switch (random() % 8) {
        case 0: s += u"</" + tag + u">"; break;
        case 1: s += u"t"; break;
        case 2:
          for (int k = 0; k < 40; ++k) s += u"<" + tag + u">";  // a run of one tag, toward the depth cap
          break;
        default: s += u"<" + tag + u">";
      }
    }
    return s;
  };
  struct TRestore {
    ~TRestore() { SetHtmlOpenElementsIndex(true); }
  } restore;
  enum { kParse, kInner, kAdd };
  auto build = [](const String& html, int how, bool indexed) {
    SetHtmlOpenElementsIndex(indexed);
    auto root = NewBuilderRoot();
    if (how == kParse) {
      root->Parse(html);
    } else {
      root->Parse(u"<table><tr><td><div><p>x</p><ul><li>y");
      THtNode* inner = root.get();
      while (inner->Count() > 0 && !inner->GetNode(inner->Count() - 1)->Tag().empty())
        inner = inner->GetNode(inner->Count() - 1);
      auto* target = static_cast<THtmlNode*>(inner);
      if (how == kInner)
        target->SetInnerHTML(html);
      else
        target->AddHTML(html);
    }
    return root->InnerHTML();
  };
  for (int round = 0; round < 60; ++round) {
    const String html = soup(round < 50 ? 60 : 400);
    for (int how : {kParse, kInner, kAdd}) {
      const String walked = build(html, how, false);
      const String indexed = build(html, how, true);
      ASSERT_EQ(walked, indexed) << "round " << round << " entry " << how << " " << Divergence(walked, indexed)
                                 << "\n" << U8(html);
    }
  }
}

}  // namespace
}  // namespace ht
