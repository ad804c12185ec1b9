/*
 * Runs the operations on node lists and checks what became of both the list and the tree. Most
 * tests select nodes by XPath into a list that only refers to them, run an operation and compare
 * the result as text, through Keys for a list and ChildKeys or InnerHTML for the tree. A node's
 * own child list is different: sorting it changes the tree. The root has to outlive the use of
 * lists taken from it.
 */
#include "markup/node_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "markup/node.h"
#include "markup/xpath.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<THtmlNode> ParseDoc(const String& html) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(html);
  return root;
}

// The reference is valid only while some IHtNodeListPtr holds the list. Wrapped around a fresh
// NodeXPath result, it may be used up to the end of that full expression and no further.
THtNodeList& AsList(const IHtNodeListPtr& p) { return *static_cast<THtNodeList*>(p.get()); }

std::string Keys(const THtNodeList& list, const char16_t* attr = u"k") {
  std::string out;
  // A flag rather than a test for an empty out, because a node without the attribute adds an empty
  // text: two such nodes must give a single comma, not nothing.
  bool first = true;
  for (THtNode* n : list) {
    if (!first) out += ',';
    first = false;
    out += n ? (n->Tag().empty() ? "#" + Utf16ToUtf8(n->Content()) : Utf16ToUtf8(n->GetAttribute(attr))) : "nil";
  }
  return out;
}

std::string ChildKeys(THtNode& parent) { return Keys(*parent.Nodes()); }

TEST(NodeSets, ReshapingAViewKeepsTheTree) {
  auto root = ParseDoc(u"<ul k=\"u1\"><li k=\"a\"></li><li k=\"b\"></li><li k=\"c\"></li></ul><ul k=\"u2\"></ul>");
  IHtNodeListPtr lis = NodeXPath(*root, u"ul/li");
  EXPECT_EQ(Keys(NodeSetFirst(AsList(NodeXPath(*root, u"ul/li")))), "a");
  EXPECT_EQ(Keys(NodeSetLast(AsList(NodeXPath(*root, u"ul/li")))), "c");
  EXPECT_EQ(Keys(NodeSetParent(AsList(lis))), "u1,u1,u1");
  EXPECT_EQ(Keys(NodeSetParent(AsList(NodeXPath(*root, u"ul")))), ",");  // the root twice (it has no key)
  // The root has no parent, which leaves null entries in the list instead of shortening it.
  EXPECT_EQ(Keys(NodeSetParent(NodeSetParent(AsList(NodeXPath(*root, u"ul"))))), "nil,nil");
  EXPECT_EQ(ChildKeys(*root->GetNode(0)), "a,b,c");

  auto mixed = ParseDoc(u"<p k=\"p\">text<b k=\"b\"></b></p>");
  EXPECT_EQ(Keys(NodeSetChildren(AsList(NodeXPath(*mixed, u"p")))), "#text,b");

  IHtNodeListPtr uls = NodeXPath(*root, u"ul");
  // One new li goes into each ul, and the list then holds the new nodes in place of the ul nodes:
  // u1 grows from 3 children to 4, u2 from 0 to 1.
  NodeSetAppend(AsList(uls), u"li");
  EXPECT_EQ(AsList(uls).Count(), 2);
  EXPECT_EQ(AsList(uls).GetNode(0)->Parent(), root->GetNode(0));
  EXPECT_EQ(AsList(uls).GetNode(0)->Tag(), u"li");
  EXPECT_EQ(root->GetNode(0)->Count(), 4);
  EXPECT_EQ(root->GetNode(1)->Count(), 1);

  // On a node's own child list the reshaping operations that would free its nodes change nothing.
  THtNodeList& own = *root->GetNode(0)->Nodes();
  NodeSetParent(own);
  NodeSetChildren(own);
  EXPECT_EQ(own.Count(), 4);
  EXPECT_EQ(own.GetNode(0)->Parent(), root->GetNode(0));
}

TEST(NodeSets, ActionsOnEveryNode) {
  auto root = ParseDoc(u"<a k=\"1\"></a><a k=\"2\"></a>");
  IHtNodeListPtr asRef = NodeXPath(*root, u"a");
  THtNodeList& as = AsList(asRef);
  NodeSetOn(NodeSetAttribute(as, u"title", u"t"), u"click", u"go()");
  EXPECT_EQ(as.GetAttr(u"onclick"), u"go(),go()");
  EXPECT_EQ(as.GetAttr(u"title"), u"t,t");
  // An empty value at the start is dropped, later ones leave two commas.
  root->GetNode(0)->SetAttr(u"v", u"x");
  EXPECT_EQ(as.GetAttr(u"v"), u"x,");
  THtNodeList empty(false);
  NodeSetFirst(NodeSetLast(NodeSetParent(NodeSetChildren(empty))));
  NodeSetRemove(empty);
  NodeSetSetHTML(empty, u"<b>");
  NodeSetSortbyAttr(empty, u"k", scCaseSensitive, true);
  EXPECT_EQ(empty.GetAttr(u"k"), u"");
  EXPECT_EQ(empty.GetHTML(), u"");
}

TEST(NodeSets, SetHTMLOnANodeAndItsAncestorNeverTouchesAFreedNode) {
  // Descendants after their ancestor (document order), and before it.
  for (bool reverse : {false, true}) {
    auto root = ParseDoc(u"<div k=\"outer\"><p k=\"inner\"><b k=\"deep\">x</b></p></div><p k=\"other\"></p>");
    IHtNodeListPtr all = NodeXPath(*root, u"//*[@k]");
    THtNodeList list(false);
    const Integer n = AsList(all).Count();
    for (Integer i = 0; i < n; ++i) list.Add(AsList(all).GetNode(reverse ? n - 1 - i : i));
    // New content for outer frees inner and deep, which are in the list too, after outer in
    // document order and before it in the reversed list. Their entries have to go with them, or
    // Keys would read freed memory.
    NodeSetSetHTML(list, u"<i k=\"new\">n</i>");
    EXPECT_EQ(Keys(list), reverse ? "other,outer" : "outer,other");  // the freed nodes left the list
    // Both nodes have the same new content, yet it appears once: GetHTML gives the content of one
    // node, not a joined text.
    EXPECT_EQ(list.GetHTML(), u"<i k=\"new\">n</i>");
    EXPECT_EQ(root->InnerHTML(), u"<div k=\"outer\"><i k=\"new\">n</i></div><p k=\"other\"><i k=\"new\">n</i></p>");
  }
}

TEST(NodeSets, RemoveDeletesEachNodeOnceWhateverTheOrder) {
  struct Case {
    const Char* Path;
    bool Reverse;
    const Char* Left;
  };
  for (const Case& c :
       {Case{u"//li", false, u"<ul k=\"u\"></ul><p></p>"}, Case{u"//*[@k]", false, u"<p></p>"},  // ul before its li
        Case{u"//*[@k]", true, u"<p></p>"},                                                      // li before their ul
        Case{u"//b", false, u"<ul k=\"u\"><li k=\"1\"></li><li k=\"2\"></li></ul><p></p>"}}) {
    auto root = ParseDoc(u"<ul k=\"u\"><li k=\"1\"></li><li k=\"2\"><b k=\"3\"></b></li></ul><p></p>");
    IHtNodeListPtr found = NodeXPath(*root, c.Path);
    THtNodeList list(false);
    const Integer n = AsList(found).Count();
    for (Integer i = 0; i < n; ++i) list.Add(AsList(found).GetNode(c.Reverse ? n - 1 - i : i));
    // The same node twice, and a node without parent, are fine too.
    if (n > 0) list.Add(list.GetNode(0));
    // The root belongs to the unique_ptr, so NodeSetRemove must drop it from the list without
    // deleting it; its InnerHTML is read below.
    list.Add(root.get());
    NodeSetRemove(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(root->InnerHTML(), c.Left) << Utf16ToUtf8(c.Path);
  }
}

TEST(NodeSets, SortByAttributes) {
  struct Case {
    const Char* Keys;
    THtSortCompareType Compare;
    bool Asc;
    const char* Expected;
  };
  const Char* doc =
      u"<i k=\"a\" prio=\"1\" name=\"Beta\" n=\"10\" d=\"2020-01-02\"></i>"
      u"<i k=\"b\" prio=\"2\" name=\"alpha\" n=\"9\" d=\"2019-05-01\"></i>"
      u"<i k=\"c\" prio=\"2\" name=\"Gamma\" n=\"9.5\" d=\"\"></i>"
      u"<i k=\"d\" prio=\"1\" name=\"alpha2\" n=\"x\" d=\"2021-01-01\"></i>";
  // Keys are separated by commas or line breaks and compared in turn; a leading ^ reverses that
  // key alone, a false Asc the whole order. First row: prio 2 goes before 1, so b and c lead, then
  // name without case puts alpha before Gamma and alpha2 before Beta, hence b,c,d,a. Last row:
  // prio downwards, then k downwards within equal prio, hence c,b,d,a.
  for (const Case& c : {Case{u"^prio,name", scCaseInsensitive, true, "b,c,d,a"},
                        Case{u"name", scCaseSensitive, true, "a,c,b,d"},  // upper case sorts first
                        Case{u"n", scFloat, true, "d,b,c,a"},             // x reads as 0
                        Case{u"n", scCaseSensitive, true, "a,b,c,d"},     // "10" < "9" < "9.5" < "x"
                        Case{u"d", scDate, false, "d,a,b,c"},             // empty reads as 0
                        Case{u"prio\r\nk", scCaseSensitive, false, "c,b,d,a"}}) {
    auto root = ParseDoc(doc);
    IHtNodeListPtr listRef = NodeXPath(*root, u"i");
    THtNodeList& list = AsList(listRef);
    NodeSetSortbyAttr(list, c.Keys, c.Compare, c.Asc);
    EXPECT_EQ(Keys(list), c.Expected) << Utf16ToUtf8(c.Keys);
    EXPECT_EQ(ChildKeys(*root), "a,b,c,d");  // sorting a view leaves the tree alone
  }
}

TEST(NodeSets, AnUnreadableDateLeavesTheListAsItWas) {
  auto root =
      ParseDoc(u"<i k=\"a\" d=\"2020-01-02\"></i><i k=\"b\" d=\"not a date\"></i><i k=\"c\" d=\"2019-01-01\"></i>");
  IHtNodeListPtr listRef = NodeXPath(*root, u"i");
  THtNodeList& list = AsList(listRef);
  // Unlike an empty date, which reads as 0, this text raises. By date c belongs before a, so the
  // unchanged a,b,c shows that no half-sorted order is left behind.
  EXPECT_THROW(NodeSetSortbyAttr(list, u"d", scDate, true), EConvertError);
  EXPECT_EQ(Keys(list), "a,b,c");
}

TEST(NodeSets, SortingAChildListRelinksSiblings) {
  auto root = ParseDoc(u"<i k=\"3\"></i><i k=\"1\"></i><i k=\"2\"></i>");
  THtNodeList& own = *root->Nodes();
  // This list is the tree's own, so sorting also has to rebuild the sibling links; stale ones
  // would still lead from 3 to 1 and end at 2.
  NodeSetSortbyAttr(own, u"k", scFloat, true);
  EXPECT_EQ(Keys(own), "1,2,3");
  EXPECT_EQ(own.GetNode(0)->NextSibling(), own.GetNode(1));
  EXPECT_EQ(own.GetNode(1)->NextSibling(), own.GetNode(2));
  EXPECT_EQ(own.GetNode(2)->NextSibling(), nullptr);
}

TEST(NodeSets, LargeAndAdversarialSortsStayBounded) {
  // Many equal keys, sorted and reversed runs: the classic quicksort's bad cases.
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"r");
  constexpr Integer kCount = 20000;
  // The first half counts down from 20000 to 10001; the second repeats 0, 1, 2, so each of these
  // three keys occurs over 3000 times.
  for (Integer i = 0; i < kCount; ++i) {
    THtNode* n = root->AddChild(THtmlNode::ClassRef());
    n->SetTag(u"i");
    n->SetAttr(u"k", IntToStr(i < kCount / 2 ? kCount - i : i % 3));
  }
  IHtNodeListPtr listRef = NodeXPath(*root, u"i");
  THtNodeList& list = AsList(listRef);
  NodeSetSortbyAttr(list, u"k", scFloat, true);
  for (Integer i = 1; i < list.Count(); ++i)
    ASSERT_LE(list.GetNode(i - 1)->GetAttrF(u"k"), list.GetNode(i)->GetAttrF(u"k"));
}

// A node whose compare function orders by the attribute k and counts its calls.
class TCountingNode : public THtmlNode {
  HT_DECLARE_CLASS(TCountingNode, THtmlNode)

 public:
  static inline Integer Calls = 0;
  // While this is negative nothing is thrown and Calls stands still, because the && below skips
  // the increment. With 6, the seventh call throws. Both are static, since a sort spreads its
  // comparisons over many nodes.
  static inline Integer FailAfter = -1;
  Integer CompareWith(TObject*, THtNode* Other) override {
    if (FailAfter >= 0 && ++Calls > FailAfter) throw Exception(String(u"compare failed"));
    return GetAttrI(u"k") - Other->GetAttrI(u"k");
  }
};
HT_DEFINE_CLASS(TCountingNode)

std::unique_ptr<THtmlNode> CountingTree(std::initializer_list<Integer> keys, Integer groups) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"r");
  std::vector<THtNode*> parents;
  for (Integer g = 0; g < groups; ++g) {
    parents.push_back(root->AddChild(THtmlNode::ClassRef()));
    parents.back()->SetTag(u"g");
  }
  Integer i = 0;
  for (Integer k : keys) {
    // Keys are dealt out in turn: 6,5,4,3,2,1 over two groups gives 6,4,2 and 5,3,1, so groups
    // must be at least 1. Passing TCountingNode's class reference makes the sort reach the
    // CompareWith above.
    THtNode* n = parents[static_cast<std::size_t>(i++ % groups)]->AddChild(TCountingNode::ClassRef());
    n->SetTag(u"i");
    n->SetAttr(u"k", IntToStr(k));
  }
  return root;
}

TEST(NodeSets, SortElementsReordersSiblingsInTheirParent) {
  auto root = CountingTree({5, 3, 9, 1, 7}, 1);
  THtNode* g = root->GetNode(0);
  g->AddChild(THtmlNode::ClassRef())->SetTag(u"x");  // a sibling outside the set keeps its place
  IHtNodeListPtr listRef = NodeXPath(*root, u"g/i");
  THtNodeList& list = AsList(listRef);
  NodeSetSortElements(list, nullptr, true);
  EXPECT_EQ(Keys(list), "1,3,5,7,9");
  EXPECT_EQ(ChildKeys(*g), "1,3,5,7,9,");
  for (THtNode* n = g->GetNode(0); n; n = n->NextSibling())
    if (n->NextSibling()) EXPECT_EQ(g->Nodes()->IndexOf(n->NextSibling()), g->Nodes()->IndexOf(n) + 1);
  NodeSetSortElements(list, nullptr, false);
  EXPECT_EQ(Keys(list), "9,7,5,3,1");
  EXPECT_EQ(ChildKeys(*g), "9,7,5,3,1,");

  // Nodes of two parents: each parent's children change places only among themselves.
  auto two = CountingTree({6, 5, 4, 3, 2, 1}, 2);
  IHtNodeListPtr bothRef = NodeXPath(*two, u"g/i");
  THtNodeList& both = AsList(bothRef);
  NodeSetSortElements(both, nullptr, true);
  EXPECT_EQ(Keys(both), "1,2,3,4,5,6");
  for (Integer g = 0; g < 2; ++g) {
    std::string kids = ChildKeys(*two->GetNode(g));
    // Sorting the characters turns 2,4,6 into ,,246 in whatever order the children stand, so this
    // checks that no node moved to the other parent, not the order within one.
    std::sort(kids.begin(), kids.end());
    EXPECT_EQ(kids, g == 0 ? ",,246" : ",,135");
  }

  // A node's own child list is reordered once.
  auto own = CountingTree({2, 3, 1}, 1);
  NodeSetSortElements(*own->GetNode(0)->Nodes(), nullptr, true);
  EXPECT_EQ(ChildKeys(*own->GetNode(0)), "1,2,3");
}

TEST(NodeSets, ACompareThatRaisesLeavesListAndTreeAlone) {
  auto root = CountingTree({5, 3, 9, 1, 7, 2, 8}, 1);
  IHtNodeListPtr listRef = NodeXPath(*root, u"g/i");
  THtNodeList& list = AsList(listRef);
  TCountingNode::Calls = 0;
  // Seven nodes take at least six comparisons, so the throw on the seventh call comes after
  // sorting has begun. Calls is static and needs the reset above first.
  TCountingNode::FailAfter = 6;
  EXPECT_THROW(NodeSetSortElements(list, nullptr, true), Exception);
  // Switched off before anything else, as the value would outlive this test and make later sorts
  // throw.
  TCountingNode::FailAfter = -1;
  EXPECT_EQ(Keys(list), "5,3,9,1,7,2,8");
  EXPECT_EQ(ChildKeys(*root->GetNode(0)), "5,3,9,1,7,2,8");
}

// The list and node methods are the entry points other layers call: they reach the same operations.
TEST(NodeSets, ListAndNodeMethodsReachTheOperations) {
  auto root = ParseDoc(u"<ul k=\"u\"><li k=\"b\"></li><li k=\"a\"></li><li k=\"c\"></li></ul>");
  IHtNodeListPtr items = root->XPath(u"//li");
  EXPECT_EQ(Keys(AsList(items)), "b,a,c");
  EXPECT_EQ(root->XPathValue(u"ul/@k"), u"u");
  AsList(items).SortbyAttr(u"k", scCaseSensitive, true);
  EXPECT_EQ(Keys(AsList(items)), "a,b,c");
  // Picks the last node in sorted order, c, and marks it with x; the XPath with @x='1' below finds
  // it by that mark.
  EXPECT_EQ(Keys(AsList(items).Last().Attribute(u"x", u"1")), "c");
  EXPECT_EQ(Keys(AsList(root->XPath(u"//li")).Parent()), "u,u,u");
  int seen = 0;
  root->XPath(u"//li", [&](THtNode*, bool&) { ++seen; });
  EXPECT_EQ(seen, 3);
  AsList(root->XPath(u"//li[@x='1']")).Remove();
  EXPECT_EQ(root->InnerHTML(), u"<ul k=\"u\"><li k=\"b\"></li><li k=\"a\"></li></ul>");
  // A list holding a node and its ancestor frees each node once.
  AsList(root->XPath(u"//*")).Remove();
  EXPECT_EQ(root->InnerHTML(), u"");
}

}  // namespace
}  // namespace ht
