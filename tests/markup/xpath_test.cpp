#include "markup/xpath.h"

#include <gtest/gtest.h>

#include <memory>

#include "markup/node.h"
#include "markup/xml_node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Every element carries k, so a result reads as a list of keys.
constexpr const Char* kDoc =
    u"<div k=\"div\">"
    u"<p k=\"p\">one<img k=\"img1\"></p>"
    u"<img k=\"img2\">"
    u"<ul k=\"ul\"><li k=\"li1\" name=\"x\">A</li><li k=\"li2\">B</li><li k=\"li3\" name=\"x\" price=\"12\">C</li></ul>"
    u"<items k=\"items\"><item k=\"it1\"><price>12</price></item><item k=\"it2\"><price>abc</price></item>"
    u"<item k=\"it3\" a=\"\"><price>5</price></item></items>"
    u"<links k=\"links\"><a k=\"a1\" href=\"h1\">t1</a><a k=\"a2\">t2<b>x</b>t3</a></links>"
    u"</div>"
    u"<img k=\"img3\">";

std::unique_ptr<THtmlNode> ParseDoc(const String& html = kDoc) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(html);
  return root;
}

std::string Keys(const IHtNodeListPtr& list) {
  std::string out;
  for (Integer i = 0; i < list->GetCount(); ++i) {
    if (!out.empty()) out += ',';
    THtNode* n = list->GetNode(i);
    out += n ? Utf16ToUtf8(n->GetAttribute(u"k")) : "nil";
  }
  return out;
}

THtNode* ByKey(THtNode& root, const String& key) {
  IHtNodeListPtr found = NodeXPath(root, u"//*[@k='" + key + u"']");
  return found->GetCount() > 0 ? found->GetNode(0) : nullptr;
}

TEST(XPath, ListQueries) {
  auto root = ParseDoc();
  struct Case {
    const Char* Path;
    const char* Expected;
  };
  const Case cases[] = {
      {u"//img", "img1,img2,img3"},
      {u"//*[@name=\"x\"]", "li1,li3"},
      {u"div/ul/*[@price]", "li3"},
      {u"div/*", "p,img2,ul,items,links"},
      {u"//li[0]", "li1"},
      {u"//li[last()]", "li3"},
      {u"//li[1]", "li2"},
      {u"//ul[2]", "ul"},  // positions count element children from 0
      {u"//ul[3]", ""},
      {u"//item[price>10]", "it1"},
      {u"//item[price>abc]", ""},
      {u"//item[price<=12]", "it1,it3"},
      {u"//item[@a='']", "it3"},
      {u"//li[@name='x' or @price='12']", "li1,li3"},
      {u"//li[@name='x' and not @price]", "li1"},
      {u"//li[not @name]", "li2"},
      {u"//li[text()='B']", "li2"},
      {u"//li[@name!='x']", "li2"},
      {u"//item[price]", "it1,it2,it3"},
      // Two groups: the text between the first "[" and the last character reads as one comparison with 'x'][.
      {u"//li[@name='x'][0]", ""},
      {u"//li/@name", "li1,li3"},
      {u"div/ul/li/..", "ul,ul,ul"},
      {u"./div/p", "p"},
      {u"div/zzz", ""},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(NodeXPath(*root, c.Path)), c.Expected) << Utf16ToUtf8(c.Path);
}

TEST(XPath, RelativeAbsoluteAndCurrent) {
  auto root = ParseDoc();
  THtNode* li2 = ByKey(*root, u"li2");
  THtNode* ul = ByKey(*root, u"ul");
  ASSERT_TRUE(li2 && ul);
  EXPECT_EQ(Keys(NodeXPath(*li2, u"../li")), "li1,li2,li3");
  EXPECT_EQ(Keys(NodeXPath(*li2, u"/div/img")), "img2");  // from the root of the tree
  EXPECT_EQ(Keys(NodeXPath(*root, u"current/li", false, ul)), "li1,li2,li3");
  EXPECT_EQ(Keys(NodeXPath(*root, u"CURRENT")), Utf16ToUtf8(root->GetAttribute(u"k")));
  // A condition comparing with a value read from the current node.
  EXPECT_EQ(Keys(NodeXPath(*root, u"//li[@k=current/@k]", false, li2)), "li2");
}

TEST(XPath, FirstOnlyStopsBetweenTheStartNodesChildren) {
  auto root = ParseDoc();
  // The first child holding any img gives all of its imgs.
  EXPECT_EQ(Keys(NodeXPath(*root, u"//img", true)), "img1,img2");
  auto direct = ParseDoc(u"<img k=\"d1\"><div k=\"d\"><img k=\"d2\"></div><img k=\"d3\">");
  EXPECT_EQ(Keys(NodeXPath(*direct, u"//img", true)), "d1");
}

TEST(XPath, ValueQueries) {
  auto root = ParseDoc();
  struct Case {
    const Char* Path;
    const Char* Expected;
  };
  const Case cases[] = {
      {u"div/links/a/@href", u""},  // the attribute of the last a, which has none
      {u"div/links/a[0]/@href", u"h1"},
      {u"div/links/a/text()", u"t2"},  // the first text child of the last a that has one
      {u"div/ul/li", u"A"},            // the first match among siblings
      {u"div/items/item/price", u"5"},
      {u"//li", u"A"},
      {u"div/nothing", u""},
      {u"div/ul/li/..", u"ABC"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(NodeXPathValue(*root, c.Path)), Utf16ToUtf8(c.Expected)) << Utf16ToUtf8(c.Path);
}

TEST(XPath, XmlTreesCompareTagsExactlyAndCountCommentsAsText) {
  auto xml = THtXMLNode::Create(u"<r><Item k=\"1\">t1</Item><item k=\"2\"><!--c-->t2</item><item k=\"3\"/></r>");
  EXPECT_EQ(Keys(NodeXPath(*xml, u"item")), "2,3");
  EXPECT_EQ(Keys(NodeXPath(*xml, u"Item")), "1");
  EXPECT_EQ(Keys(NodeXPath(*xml, u"*[last()]")), "3");
  EXPECT_EQ(NodeXPathValue(*xml, u"item/text()"), u"c");  // the comment is the first tagless child
  EXPECT_EQ(NodeXPathValue(*xml, u"Item"), u"t1");
}

TEST(XPath, ProcedureWalk) {
  auto root = ParseDoc(u"<s k=\"1\"><s k=\"2\"><s k=\"3\"></s></s></s><s k=\"4\" x=\"y\"></s>");
  std::string seen;
  NodeXPath(*root, u"//s", [&](THtNode* n, bool&) { seen += Utf16ToUtf8(n->GetAttribute(u"k")); });
  EXPECT_EQ(seen, "3214");  // a match after the matches inside it
  seen.clear();
  NodeXPath(*root, u"//s", [&](THtNode* n, bool& go) {
    seen += Utf16ToUtf8(n->GetAttribute(u"k"));
    go = false;
  });
  EXPECT_EQ(seen, "3");
  seen.clear();
  NodeXPath(*root, u"s[@x]/..", [&](THtNode* n, bool&) { seen += n == root.get() ? "root" : "other"; });
  EXPECT_EQ(seen, "root");
  seen.clear();
  NodeXPath(*root, u"s/@x", [&](THtNode* n, bool&) { seen += Utf16ToUtf8(n->GetAttribute(u"k")); });
  EXPECT_EQ(seen, "4");
}

TEST(XPath, MalformedPathsParseWithoutRaising) {
  auto root = ParseDoc();
  for (const Char* path : {u"[", u"]]]", u"a[", u"//[@", u"a[='", u"a[!", u"a[@x<", u"a[and ]", u"///", u"a['\"]/b",
                           u"li[1 2 3]", u"*[@k=\"li1\" or or @k]", u"li[text()>]", u"a[b[c[d[e]]]]"}) {
    NodeXPath(*root, path);
    NodeXPathValue(*root, path);
  }
  TXPathProcessor p(u"/./a//b[@c='/'][x]/@d");
  ASSERT_EQ(p.Nodes.size(), 3u);
  EXPECT_TRUE(p.Root);
  EXPECT_EQ(p.Nodes[1].Tag, u"b");
  EXPECT_TRUE(p.Nodes[1].All);
  EXPECT_EQ(p.Nodes[2].Kind, xkAttr);
  EXPECT_EQ(p.Nodes[0].Next, &p.Nodes[1]);
  EXPECT_EQ(p.Nodes[2].Next, nullptr);
  // Connectives need a lower-case first letter and a following blank.
  TXPathProcessor q(u"x[@a and not @b Or @c]");
  ASSERT_EQ(q.Nodes[0].Conditions.size(), 4u);
  EXPECT_EQ(q.Nodes[0].Conditions[1].Op, boNot);
  EXPECT_EQ(q.Nodes[0].Conditions[2].left, u"Or");
}

TEST(XPath, DeepTreesAreWalkedWithoutDeepRecursion) {
  // Far deeper than any reader builds: the walks keep their own stack.
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"r");
  THtNode* n = root.get();
  constexpr Integer kDepth = 50000;
  for (Integer i = 0; i < kDepth; ++i) {
    n = n->AddChild(THtmlNode::ClassRef());
    n->SetTag(u"x");
  }
  n->SetAttr(u"k", u"leaf");
  EXPECT_EQ(NodeXPath(*root, u"//x")->GetCount(), kDepth);
  EXPECT_EQ(Keys(NodeXPath(*root, u"//x[@k]")), "leaf");
  EXPECT_EQ(NodeXPathValue(*root, u"//x/@k"), u"leaf");
  Integer calls = 0;
  NodeXPath(*root, u"//x", [&](THtNode*, bool&) { ++calls; });
  EXPECT_EQ(calls, kDepth);
  EXPECT_EQ(NodeXPath(*n, u"/x")->GetCount(), 1);
}

TEST(XPath, DeeplyNestedConditionsAreBounded) {
  // Conditions nested beyond the limit find nothing instead of recursing without end.
  String open, close;
  for (Integer i = 0; i < 40; ++i) {
    open += u"<x>";
    close += u"</x>";
  }
  auto doc = ParseDoc(open + close);  // 40 levels: deep enough for the limit to act
  String path;
  for (Integer i = 0; i < 5000; ++i) path += u"x[";
  path += u"x";
  path += String(5000, u']');
  EXPECT_EQ(NodeXPath(*doc, path)->GetCount(), 0);
  EXPECT_EQ(NodeXPathValue(*doc, path), u"");
  EXPECT_EQ(NodeXPath(*doc, u"x[x[x[x]]]")->GetCount(), 1);
  // Descendant paths nested in conditions grow as a power of the tree size: the query stops at its work limit.
  String nested = u"q";
  for (Integer i = 0; i < 8; ++i) nested = u"//*[" + nested + u"]";
  const Int64 limit = XPathWorkLimit();
  SetXPathWorkLimit(1 << 20);
  EXPECT_EQ(NodeXPath(*doc, nested)->GetCount(), 0);
  EXPECT_EQ(NodeXPathValue(*doc, nested), u"");
  SetXPathWorkLimit(10);  // a limit cuts a plain walk short too
  EXPECT_LT(NodeXPath(*doc, u"//x")->GetCount(), 40);
  SetXPathWorkLimit(limit);
  EXPECT_EQ(NodeXPath(*doc, u"//x")->GetCount(), 40);
}

// Positions over a long list of siblings: [n] counts the children with a tag before the node (comments count, text
// does not) from 0, and last() is the last child with a tag.
TEST(XPath, PositionsOverManySiblings) {
  String html = u"<div>";
  for (Integer i = 0; i < 300; ++i) html += u"<a k=\"a" + IntToStr(i) + u"\">t</a>x";
  auto doc = ParseDoc(html + u"</div><div>" + html.substr(5) + u"<!--c-->x</div>");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"div/a[0]")), "a0,a0");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//a[150]")), "a150,a150");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//a[299]")), "a299,a299");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//a[300]")), "");
  // In the second list a comment is the last child with a tag.
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//a[last()]")), "a299");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//a[1]", true)), "a1");
}

// text() conditions read the text of the node's subtree, only as far as the answer needs; the reading counts
// against the work limit, and a condition whose text could not be read to the end is false.
TEST(XPath, TextConditionsOnNestedElements) {
  auto doc = ParseDoc(u"<b k=\"1\">1<b k=\"2\">2<b k=\"3\">3</b></b></b>");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()='23']")), "2");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()!='23']")), "1,3");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()>20]")), "1,2");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()='12']")), "");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()='1234']")), "");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()]")), "1,2,3");
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[text()='']")), "1,2,3");  // an empty literal is no right operand
  EXPECT_EQ(Keys(NodeXPath(*doc, u"//b[not text()]")), "");
  // A value query gives the text of the match it settles on (with "//", the innermost here).
  EXPECT_EQ(NodeXPathValue(*doc, u"//b"), u"3");
  EXPECT_EQ(NodeXPathValue(*doc, u"b"), u"123");
  EXPECT_EQ(NodeXPathValue(*doc, u"b/b/.."), u"123");

  String deep, all;
  for (int i = 0; i < 200; ++i) deep += u"<b>x";
  for (int i = 0; i < 200; ++i) all += u"x";
  auto nested = ParseDoc(deep);
  EXPECT_EQ(NodeXPath(*nested, u"//b[text()='x']")->GetCount(), 1);
  EXPECT_EQ(NodeXPath(*nested, u"//b[text()='xx']")->GetCount(), 1);
  EXPECT_EQ(NodeXPath(*nested, u"//b[text()!='x']")->GetCount(), 199);
  EXPECT_EQ(NodeXPath(*nested, u"b[text()='" + all + u"']")->GetCount(), 1);
  const Int64 limit = XPathWorkLimit();
  SetXPathWorkLimit(100);  // less than reading the whole text takes
  EXPECT_EQ(NodeXPath(*nested, u"b[text()='" + all + u"']")->GetCount(), 0);
  EXPECT_EQ(NodeXPath(*nested, u"b[text()!='" + all + u"']")->GetCount(), 0);
  EXPECT_EQ(NodeXPath(*nested, u"b[text()='y']")->GetCount(), 0);  // settled at the first piece, within the limit
  EXPECT_EQ(NodeXPath(*nested, u"b[text()!='y']")->GetCount(), 1);
  SetXPathWorkLimit(limit);
}

}  // namespace
}  // namespace ht
