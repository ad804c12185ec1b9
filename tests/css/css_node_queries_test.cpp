/*
 * Runs selector queries from a node over its descendants and checks which nodes come back, in what
 * order, and when the walk ends. Results arrive as a list, as a list interface or through a
 * callback that can stop the walk. All but the last test load the same small page; that one builds
 * a very deep tree by hand.
 */
#include "css/css_node_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "css/css_styled_node.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// Keeps the list order, so one comparison checks both which nodes matched and their sequence.
std::vector<String> Ids(THtNodeList& List) {
  std::vector<String> r;
  for (THtNode* n : List) r.push_back(n->GetAttribute(u"id"));
  return r;
}

// The ids are written in document order: p0, d1, h2a, p1, e2, d2, h1a, p3, h1b, p4. Of the
// paragraphs only p1 and p3 lie inside a div.
const char16_t* const kPage =
    u"<html><body id=body class=k><p id=p0>a</p><div id=d1><h2 id=h2a>t</h2><p id=p1>b<span><em id=e2>c</em></span>"
    u"</p><div id=d2><h1 id=h1a>u</h1><p id=p3>d</p></div></div><h1 id=h1b>e</h1><p id=p4>f</p></body></html>";

TEST(NodeQueries, DescendantsInDocumentOrderWithoutTheNodeItself) {
  TStyledDocument doc(kPage);
  TStyledHTMLNode* body = doc.Find(u"body");
  auto list = body->GetJQueryList(u"div p", false);
  EXPECT_EQ(Ids(*list), (std::vector<String>{u"p1", u"p3"}));
  EXPECT_FALSE(list->IsRefCounted());
  // The list merely refers to nodes of the document, so dropping it must not destroy them.
  EXPECT_FALSE(list->OwnsObjects());
  auto self = body->GetJQueryList(u".k, body", false);
  EXPECT_EQ(self->Count(), 0);  // the body matches, but is never asked
  auto heads = body->GetJQueryList(u"h1, h2", false);
  EXPECT_EQ(Ids(*heads), (std::vector<String>{u"h2a", u"h1a", u"h1b"}));  // once each, not grouped by selector
}

TEST(NodeQueries, FirstOnlyAnswersTheFirstMatchInDocumentOrder) {
  TStyledDocument doc(kPage);
  // The search starts at d1, so p0, though earlier in the page, is out of reach.
  TStyledHTMLNode* d1 = doc.Find(u"#d1");
  auto first = d1->GetJQueryList(u"p", true);
  EXPECT_EQ(Ids(*first), (std::vector<String>{u"p1"}));
  IHtNodeListPtr deep = doc.Find(u"body")->JQuery(u"span em, h1", true);
  ASSERT_EQ(deep->GetCount(), 1);
  EXPECT_EQ(deep->GetNode(0)->GetAttribute(u"id"), u"e2");
  IHtNodeListPtr all = doc.Find(u"body")->JQuery(u"p", false);
  EXPECT_EQ(all->GetCount(), 4);
}

TEST(NodeQueries, AProcStopsTheWalk) {
  TStyledDocument doc(kPage);
  std::vector<String> seen;
  doc.Find(u"body")->JQuery(u"p", [&](THtNode* n, bool& goOn) {
    seen.push_back(n->GetAttribute(u"id"));
    // True after the first match and false after the second, so p3 and p4 are never reported.
    goOn = seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<String>{u"p0", u"p1"}));
}

TEST(NodeQueries, AQueryWithoutARuleFindsNothing) {
  TStyledDocument doc(kPage);
  EXPECT_EQ(doc.Find(u"body")->GetJQueryList(u"", false)->Count(), 0);
  EXPECT_EQ(doc.Find(u"body")->JQuery(u"", false)->GetCount(), 0);
  int calls = 0;
  doc.Find(u"body")->JQuery(u"", [&](THtNode*, bool&) { ++calls; });
  EXPECT_EQ(calls, 0);
  const TJQueryProcessor q(u"");
  // Without a rule there is nothing to match, and the list forms above still return an empty list,
  // not null.
  EXPECT_EQ(q.Rule, nullptr);
}

// Each node is the only child of the one before, so a recursive walk would need 20000 nested calls
// and could exhaust the stack.
TEST(NodeQueries, DeepTreesAreWalkedWithoutRecursion) {
  auto root = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"div");
  THtNode* n = root.get();
  for (int i = 0; i < 20000; ++i) {
    n = n->AddChild(TStyledHTMLNode::ClassRef());
    n->SetTag(i % 2 ? u"span" : u"b");
  }
  // The loop leaves n at the innermost node, the last one a walk reaches.
  n->SetAttr(u"id", u"deep");
  auto list = AsStyledNode(root.get())->GetJQueryList(u"#deep", false);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetNode(0), n);
}

}  // namespace
}  // namespace ht
