#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/dictionary.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

// A node class of a layer above: trees must create it wherever their root says so.
class TTestNode : public THtmlNode {
  HT_DECLARE_CLASS(TTestNode, THtmlNode)
};

}  // namespace
HT_DEFINE_CLASS(TTestNode)
namespace {

THtmlNode* Child(THtNode* parent, const char16_t* tag) {
  THtNode* child = parent->AddChild(THtmlNode::ClassRef());
  child->SetTag(tag);
  return static_cast<THtmlNode*>(child);
}

THtNode* Text(THtNode* parent, const char16_t* text) {
  THtNode* child = parent->AddChild(THtmlNode::ClassRef());
  child->SetContent(text);
  child->TagType = htString;
  return child;
}

// Every link of the child list follows list order and every child points back at the parent.
void ExpectLinksInOrder(THtNode* parent) {
  const Integer n = parent->Count();
  for (Integer i = 0; i < n; ++i) {
    THtNode* node = parent->GetNode(i);
    ASSERT_EQ(node->Parent(), parent) << "index " << i;
    ASSERT_EQ(node->NextSibling(), i + 1 < n ? parent->GetNode(i + 1) : nullptr) << "index " << i;
  }
}

TEST(NodeTree, NewNodeHasNoListsAndNodesCreatesAnOwningList) {
  THtmlNode node;
  EXPECT_EQ(node.Count(), 0);
  EXPECT_EQ(node.ChildNodeList(), nullptr);
  EXPECT_EQ(node.Attributes(), nullptr);
  EXPECT_EQ(node.TagType, htUnknown);
  EXPECT_EQ(node.GetNode(0), nullptr);
  THtNodeList* list = node.Nodes();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->OwnsObjects());
  EXPECT_FALSE(list->IsRefCounted());
  EXPECT_EQ(node.ChildNodeList(), list);
}

TEST(NodeTree, TagHashIsTheHashOfTheLowerCasedTag) {
  THtmlNode node;
  node.SetTag(u"DiV");
  EXPECT_EQ(node.Tag(), u"DiV");
  EXPECT_EQ(node.TagHash(), RSHash(u"div"));
  node.SetTag(u"");
  EXPECT_EQ(node.TagHash(), RSHash(u""));
  auto tagged = THtmlNode::CreateTagged(u"p");
  EXPECT_EQ(tagged->TagType, htIdent);
  EXPECT_EQ(THtmlNode::CreateTagged(u"")->TagType, htUnknown);
}

TEST(NodeTree, NamesAreInternedAndBounded) {
  THtName a(u"table"), b(String(u"table"));
  EXPECT_TRUE(a.SameRecord(b));
  EXPECT_EQ(a.Hash(), RSHash(u"table"));
  THtName upper(u"TaBle");
  EXPECT_EQ(upper.LowerHash(), RSHash(u"table"));
  // Names too long for the table get a private record that copies along.
  String longName(THtName::MaxInternedLength + 1, u'x');
  THtName l1(longName), l2(longName);
  EXPECT_FALSE(l1.SameRecord(l2));
  EXPECT_TRUE(l1 == l2);
  THtName copy = l1;
  EXPECT_EQ(copy.Str(), longName);
  EXPECT_TRUE(THtName().Empty());
}

TEST(NodeTree, ChildrenAreCreatedWithTheRootClass) {
  std::unique_ptr<THtNode> root = TTestNode::ClassRef()->CreateNode();
  THtNode* a = root->AddChild(root->GetElementClass(u"a"));
  EXPECT_TRUE(Is<TTestNode>(a));
  // A node below the root asks the root; an explicit root wins.
  THtmlNode other;
  EXPECT_EQ(a->GetElementClass(u"b"), TTestNode::ClassRef());
  EXPECT_EQ(a->GetElementClass(u"b", &other), THtmlNode::ClassRef());
  EXPECT_EQ(other.GetElementClass(u"b"), THtmlNode::ClassRef());
  // CreateChild writes the parent without the hook, AddChild through it; both append.
  THtNode* c = root->CreateChild(THtmlNode::ClassRef());
  EXPECT_EQ(c->Parent(), root.get());
  EXPECT_EQ(root->LastChild(), c);
  ExpectLinksInOrder(root.get());
  EXPECT_THROW(THtNode::NewNode(nullptr), EAssertionFailed);
}

TEST(NodeTree, DeleteChildRepairsLinksAndRejectsStrangers) {
  THtmlNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  THtNode* c = Child(&root, u"c");
  root.DeleteChild(b);
  EXPECT_EQ(a->NextSibling(), c);
  root.DeleteChild(c);
  EXPECT_EQ(a->NextSibling(), nullptr);
  THtmlNode stranger;
  try {
    root.DeleteChild(&stranger);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Child node not found");
  }
  EXPECT_THROW(stranger.DeleteChild(a), Exception);  // no child list at all
  EXPECT_EQ(root.Count(), 1);
}

TEST(NodeTree, ExchangeKeepsLinksInOrder) {
  struct Case {
    Integer i, j;
  };
  for (Case k : {Case{0, 1}, Case{1, 2}, Case{0, 3}, Case{3, 0}, Case{1, 1}}) {
    THtmlNode root;
    std::vector<THtNode*> kids;
    for (const char16_t* t : {u"a", u"b", u"c", u"d"}) kids.push_back(Child(&root, t));
    root.Exchange(kids[k.i], kids[k.j]);
    std::swap(kids[k.i], kids[k.j]);
    for (Integer i = 0; i < 4; ++i) EXPECT_EQ(root.GetNode(i), kids[i]);
    ExpectLinksInOrder(&root);
  }
  THtmlNode root, stranger;
  THtNode* a = Child(&root, u"a");
  EXPECT_THROW(root.Exchange(a, &stranger), EListError);
}

TEST(NodeTree, NavigationWalksDocumentOrder) {
  // html > (head, body > (div > (p > "x", "!"), span)), then a sibling of html's last child
  THtmlNode root;
  root.SetTag(u"html");
  THtmlNode* head = Child(&root, u"head");
  THtmlNode* body = Child(&root, u"body");
  THtmlNode* div = Child(body, u"div");
  THtmlNode* p = Child(div, u"p");
  THtNode* x = Text(p, u"x");
  THtmlNode* comment = Child(div, u"!");
  THtmlNode* span = Child(body, u"span");

  EXPECT_EQ(root.NextNode(), head);
  EXPECT_EQ(head->NextNode(), body);
  EXPECT_EQ(x->NextNode(), comment);  // up to the nearest ancestor with a next sibling
  EXPECT_EQ(comment->NextNode(), span);
  EXPECT_EQ(span->NextNode(), nullptr);
  EXPECT_EQ(span->PreviousNode(), comment);  // Last of the previous sibling
  EXPECT_EQ(head->PreviousNode(), &root);
  EXPECT_EQ(head->PreviousSibling(), nullptr);
  EXPECT_EQ(root.PreviousSibling(), nullptr);
  EXPECT_EQ(root.Last(), span);
  EXPECT_EQ(span->Last(), span);
  EXPECT_EQ(x->Root(), &root);
  EXPECT_EQ(x->UpTo(u"div"), div);
  EXPECT_EQ(p->UpTo(u"p"), nullptr);  // never the node itself
  EXPECT_EQ(root.UpTo(u"html"), nullptr);
  EXPECT_EQ(x->UpTo({u"span", u"body"}), body);
  EXPECT_TRUE(x->HasAsParent(&root));
  EXPECT_FALSE(x->HasAsParent(x));
  EXPECT_TRUE(x->HasParentTag(u"p"));
  EXPECT_FALSE(x->HasParentTag(u"P"));
  EXPECT_EQ(p->Path(), u"html/body/div/p");
  EXPECT_EQ(div->FirstChildTag(), p);
  EXPECT_EQ(div->LastChildTag(), comment);  // a comment counts here
  EXPECT_EQ(body->NodeIndex(), 1);
  EXPECT_EQ(root.NodeIndex(), -1);
  EXPECT_EQ(span->AbsoluteTagIndex(), 6);  // head body div p ! span
  EXPECT_EQ(root.AbsoluteTagIndex(), 0);
  root.SetTag(u"");
  EXPECT_EQ(p->Path(), u"/body/div/p");
}

TEST(NodeTree, SiblingIndexesCountByTag) {
  THtmlNode root;
  Child(&root, u"td");
  Text(&root, u" ");
  Child(&root, u"!");
  Child(&root, u"th");
  THtmlNode* td = Child(&root, u"td");
  EXPECT_EQ(td->TagIndex(), 1);
  EXPECT_EQ(td->ChildIndex(), 3);  // the comment counts, the text does not
  EXPECT_EQ(td->NodeIndex(), 4);
  THtmlNode lone;
  EXPECT_EQ(lone.TagIndex(), 0);
  EXPECT_EQ(lone.ChildIndex(), 0);
}

TEST(NodeTree, MoveChildrentoParentKeepsOrderAndLinks) {
  for (bool before : {true, false}) {
    THtmlNode root;
    THtmlNode* a = Child(&root, u"a");
    THtmlNode* x = Child(&root, u"x");
    THtmlNode* b = Child(&root, u"b");
    THtNode* c1 = Child(x, u"c1");
    THtNode* c2 = Child(x, u"c2");
    x->MoveChildrentoParent(before);
    std::vector<THtNode*> expected =
        before ? std::vector<THtNode*>{a, c1, c2, x, b} : std::vector<THtNode*>{a, x, c1, c2, b};
    ASSERT_EQ(root.Count(), 5);
    for (Integer i = 0; i < 5; ++i) EXPECT_EQ(root.GetNode(i), expected[i]);
    ExpectLinksInOrder(&root);
    EXPECT_EQ(x->Count(), 0);
  }
}

TEST(NodeTree, MoveChildrentoIntoAChild) {
  THtmlNode root;
  THtmlNode* e = Child(&root, u"e");
  THtNode* e0 = Child(e, u"e0");
  THtNode* c1 = Child(&root, u"c1");
  THtNode* c2 = Child(&root, u"c2");
  root.MoveChildrento(e, -1);
  ASSERT_EQ(root.Count(), 1);
  EXPECT_EQ(e->NextSibling(), nullptr);
  ASSERT_EQ(e->Count(), 3);
  EXPECT_EQ(e->GetNode(0), e0);
  EXPECT_EQ(e->GetNode(1), c1);
  EXPECT_EQ(e->GetNode(2), c2);
  ExpectLinksInOrder(e);
  // Into position 0 of another node, and never into the subtree of a moved node.
  THtmlNode other;
  e->MoveChildrento(&other, 0);
  EXPECT_EQ(other.Count(), 3);
  ExpectLinksInOrder(&other);
  THtmlNode top;
  THtmlNode* outer = Child(&top, u"outer");
  THtmlNode* inner = Child(outer, u"inner");
  EXPECT_THROW(top.MoveChildrento(inner, -1), EArgumentException);
  EXPECT_EQ(top.Count(), 1);
}

TEST(NodeTree, MoveNodeLandsNextToTheTarget) {
  struct Case {
    Integer from, to;
    const char16_t* order;
  };
  for (Case k : {Case{0, 2, u"bcad"}, Case{3, 1, u"adbc"}, Case{1, 1, u"abcd"}, Case{0, 1, u"bacd"}}) {
    THtmlNode root;
    for (const char16_t* t : {u"a", u"b", u"c", u"d"}) Child(&root, t);
    root.MoveNode(root.GetNode(k.from), root.GetNode(k.to));
    String order;
    for (Integer i = 0; i < root.Count(); ++i) order += root.GetNode(i)->Tag();
    EXPECT_EQ(order, k.order) << k.from << "->" << k.to;
    ExpectLinksInOrder(&root);
  }
}

TEST(NodeTree, RemoveItemDetachesAndClearsTheLink) {
  THtmlNode root, other;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  THtNode* c = Child(&root, u"c");
  EXPECT_EQ(root.Nodes()->RemoveItem(b), 1);
  EXPECT_EQ(b->NextSibling(), nullptr);
  EXPECT_EQ(a->NextSibling(), c);
  EXPECT_EQ(root.Nodes()->RemoveItem(b), -1);
  EXPECT_EQ(root.Nodes()->ExtractItem(c), 1);
  EXPECT_EQ(a->NextSibling(), nullptr);
  other.AddNode(b);
  other.AddNode(c);
  EXPECT_EQ(b->Parent(), &other);
  ExpectLinksInOrder(&other);
}

TEST(NodeTree, SortAndPutRelinkAnOwningList) {
  THtmlNode root;
  for (const char16_t* t : {u"c", u"a", u"d", u"b"}) Child(&root, t);
  THtNodeList* list = root.Nodes();
  list->Sort([](void* x, void* y) {
    return CompareStr(static_cast<THtNode*>(static_cast<TObject*>(x))->Tag(),
                      static_cast<THtNode*>(static_cast<TObject*>(y))->Tag());
  });
  EXPECT_EQ(list->FirstNode()->Tag(), u"a");
  ExpectLinksInOrder(&root);
  auto replacement = THtNode::NewNode(THtmlNode::ClassRef());
  replacement->SetParent(&root);
  list->Put(1, replacement.release());  // frees the old item
  list->Put(1, list->GetNode(1));       // onto itself: nothing happens
  ExpectLinksInOrder(&root);
  EXPECT_EQ(list->GetNode(1)->Tag(), u"");
  std::unique_ptr<THtNode> taken(list->Extract(list->GetNode(0)));
  EXPECT_EQ(taken->NextSibling(), nullptr);
  ExpectLinksInOrder(&root);
}

// A random mix of structural operations against a plain vector model: after every step the list holds the model's
// nodes in order and every FNextSibling follows that order; detached nodes keep no link.
TEST(NodeTree, RandomOperationsKeepSiblingLinksInListOrder) {
  std::mt19937 rng(20261213);
  THtmlNode root;
  THtNodeList* list = root.Nodes();
  std::vector<THtNode*> model;
  std::vector<std::unique_ptr<THtNode>> detached;
  auto pick = [&](size_t n) { return static_cast<Integer>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  for (int step = 0; step < 10000; ++step) {
    const int op = static_cast<int>(rng() % 8);
    const size_t n = model.size();
    if (op == 0 || n < 2) {  // add
      model.push_back(root.AddChild(THtmlNode::ClassRef()));
    } else if (op == 1) {  // insert a detached node, or a new one
      std::unique_ptr<THtNode> node;
      if (!detached.empty()) {
        node = std::move(detached.back());
        detached.pop_back();
      } else {
        node = THtNode::NewNode(THtmlNode::ClassRef());
      }
      const Integer at = pick(n + 1);
      list->Insert(at, node.get());
      node->SetParent(&root);
      model.insert(model.begin() + at, node.release());
    } else if (op == 2) {  // delete (frees)
      const Integer at = pick(n);
      list->Delete(at);
      model.erase(model.begin() + at);
    } else if (op == 3) {  // exchange
      const Integer i = pick(n), j = pick(n);
      list->Exchange(i, j);
      std::swap(model[i], model[j]);
    } else if (op == 4) {  // remove without freeing
      const Integer at = pick(n);
      THtNode* node = model[at];
      ASSERT_EQ(list->RemoveItem(node), at);
      ASSERT_EQ(node->NextSibling(), nullptr);
      model.erase(model.begin() + at);
      detached.emplace_back(node);
    } else if (op == 5) {  // move within the list
      const Integer from = pick(n), to = pick(n);
      list->Move(from, to);
      THtNode* node = model[from];
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, node);
    } else if (op == 6) {  // MoveNode
      const Integer from = pick(n), to = pick(n);
      THtNode* node = model[from];
      root.MoveNode(node, model[to]);
      if (from != to) {
        model.erase(model.begin() + from);
        model.insert(model.begin() + to, node);
      }
    } else {  // re-attach a detached node at the end
      if (detached.empty()) continue;
      THtNode* node = detached.back().release();
      detached.pop_back();
      root.AddNode(node);
      model.push_back(node);
    }
    ASSERT_EQ(list->Count(), static_cast<Integer>(model.size())) << "step " << step;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(list->GetNode(static_cast<Integer>(i)), model[i]) << "step " << step;
      ASSERT_EQ(model[i]->NextSibling(), i + 1 < model.size() ? model[i + 1] : nullptr) << "step " << step;
    }
  }
}

// The sibling and index questions of a long list are answered from an index the list keeps: after every change of
// order, membership or a child's tag, the answers are those of counting through the list.
TEST(NodeTree, SiblingAndIndexAnswersFollowEveryChange) {
  std::mt19937 rng(1412);
  THtmlNode root;
  THtNodeList* list = root.Nodes();
  std::vector<std::unique_ptr<THtNode>> detached;
  const char16_t* const tags[] = {u"a", u"b", u"!", u"", u"td"};
  auto pick = [&](Integer n) { return static_cast<Integer>(std::uniform_int_distribution<Integer>(0, n - 1)(rng)); };
  auto tagged = [&](THtNode* node) {
    node->SetTag(tags[rng() % 5]);
    return node;
  };
  for (int i = 0; i < 40; ++i) tagged(root.AddChild(THtmlNode::ClassRef()));
  for (int step = 0; step < 3000; ++step) {
    const Integer n = list->Count();
    switch (rng() % 9) {
      case 0:
        tagged(root.AddChild(THtmlNode::ClassRef()));
        break;
      case 1: {
        std::unique_ptr<THtNode> node = THtNode::NewNode(THtmlNode::ClassRef());
        list->Insert(pick(n + 1), tagged(node.get()));
        node->SetParent(&root);
        node.release();
        break;
      }
      case 2:
        if (n > 20) list->Delete(pick(n));
        break;
      case 3:
        list->Exchange(pick(n), pick(n));
        break;
      case 4:
        if (n > 20) {
          THtNode* node = list->GetNode(pick(n));
          list->RemoveItem(node);
          detached.emplace_back(node);
        }
        break;
      case 5:
        list->Move(pick(n), pick(n));
        break;
      case 6:
        tagged(list->GetNode(pick(n)));  // a child's tag changes in place
        break;
      case 7:
        if (!detached.empty()) {
          root.AddNode(detached.back().release());
          detached.pop_back();
        }
        break;
      default:
        if (step % 50 == 0)
          list->Sort([](void* a, void* b) {
            return CompareStr(static_cast<THtNode*>(static_cast<TObject*>(a))->Tag(),
                              static_cast<THtNode*>(static_cast<TObject*>(b))->Tag());
          });
        break;
    }
    const Integer count = list->Count();
    THtNode* lastTagged = nullptr;
    for (Integer i = 0; i < count; ++i)
      if (!list->GetNode(i)->Tag().empty()) lastTagged = list->GetNode(i);
    ASSERT_EQ(root.LastChildTag(), lastTagged) << "step " << step;
    for (int k = 0; k < 6; ++k) {
      const Integer at = pick(count);
      THtNode* node = list->GetNode(at);
      Integer sameTag = 0, taggedBefore = 0;
      for (Integer i = 0; i < at; ++i) {
        if (list->GetNode(i)->Tag() == node->Tag()) ++sameTag;
        if (!list->GetNode(i)->Tag().empty()) ++taggedBefore;
      }
      ASSERT_EQ(node->NodeIndex(), at) << "step " << step;
      ASSERT_EQ(node->PreviousSibling(), at > 0 ? list->GetNode(at - 1) : nullptr) << "step " << step;
      ASSERT_EQ(node->ChildIndex(), taggedBefore) << "step " << step;
      ASSERT_EQ(node->TagIndex(), sameTag) << "step " << step;
    }
    for (const auto& d : detached) ASSERT_EQ(list->PositionOf(d.get()), -1);
  }
}

// A long list keeps the counts it has worked out across an edit at or near its end, and works out again those the
// edit changes: whether none, half or all of them were asked for before, every answer after the edit is that of
// counting through the list.
TEST(NodeTree, IndexAnswersAfterAnEditOfACountedList) {
  using TEdit = std::function<void(THtmlNode&)>;
  const auto at = [](THtmlNode& root, Integer i) { return root.GetNode(i < 0 ? root.Count() + i : i); };
  const auto insertAt = [](THtmlNode& root, Integer i, const char16_t* tag) {
    std::unique_ptr<THtNode> node = THtNode::NewNode(THtmlNode::ClassRef());
    node->SetTag(tag);
    root.Nodes()->Insert(i, node.get());
    node.release()->SetParent(&root);
  };
  const struct {
    const char* Name;
    TEdit Edit;
  } cases[] = {
      {"an element appended", [](THtmlNode& r) { Child(&r, u"a"); }},
      {"a text appended", [](THtmlNode& r) { Text(&r, u"t"); }},
      {"texts appended, an element between", [](THtmlNode& r) {
         Text(&r, u"t");
         Child(&r, u"b");
         Text(&r, u"t");
         Text(&r, u"t");
       }},
      {"the last renamed", [&](THtmlNode& r) { at(r, -1)->SetTag(u"b"); }},
      {"the last renamed to its own tag", [&](THtmlNode& r) { at(r, -1)->SetTag(at(r, -1)->Tag()); }},
      {"the last's tag taken", [&](THtmlNode& r) { at(r, -1)->SetTag(u""); }},
      {"the last renamed twice", [&](THtmlNode& r) {
         at(r, -1)->SetTag(u"td");
         at(r, -1)->SetTag(u"a");
       }},
      {"a middle one renamed", [&](THtmlNode& r) { at(r, 20)->SetTag(u"td"); }},
      {"a text in the middle named", [&](THtmlNode& r) { at(r, 2)->SetTag(u"a"); }},
      {"the first renamed", [&](THtmlNode& r) { at(r, 0)->SetTag(u"!"); }},
      {"the last deleted", [](THtmlNode& r) { r.Nodes()->Delete(r.Count() - 1); }},
      {"the last deleted, another appended", [](THtmlNode& r) {
         r.Nodes()->Delete(r.Count() - 1);
         Child(&r, u"td");
       }},
      {"a middle one deleted", [](THtmlNode& r) { r.Nodes()->Delete(17); }},
      {"the first deleted", [](THtmlNode& r) { r.Nodes()->Delete(0); }},
      {"the last taken out", [&](THtmlNode& r) { delete r.Nodes()->Extract(at(r, -1)); }},
      {"a middle one taken out", [&](THtmlNode& r) { delete r.Nodes()->Extract(at(r, 23)); }},
      {"one inserted in the middle", [&](THtmlNode& r) { insertAt(r, 21, u"b"); }},
      {"one inserted first", [&](THtmlNode& r) { insertAt(r, 0, u"a"); }},
      {"one inserted before the last", [&](THtmlNode& r) { insertAt(r, r.Count() - 1, u"a"); }},
      {"shrunk below the index and grown again", [](THtmlNode& r) {
         while (r.Count() > 10) r.Nodes()->Delete(r.Count() - 1);
         for (int i = 0; i < 30; ++i) i % 3 ? (void)Child(&r, i % 2 ? u"a" : u"b") : (void)Text(&r, u"t");
       }},
  };
  const char16_t* const pattern[] = {u"a", u"b", u"", u"!", u"a", u"td", u""};
  for (const auto& c : cases) {
    for (const int asked : {0, 20, 40}) {
      SCOPED_TRACE(std::string(c.Name) + ", asked " + std::to_string(asked));
      THtmlNode root;
      for (int i = 0; i < 40; ++i) Child(&root, pattern[i % 7]);
      for (Integer i = 0; i < asked; ++i) {
        root.GetNode(i)->ChildIndex();
        root.GetNode(i)->TagIndex();
      }
      if (asked == 40) root.LastChildTag();
      c.Edit(root);
      THtNode* lastTagged = nullptr;
      std::map<String, Integer> seen;
      Integer tagged = 0;
      for (Integer i = 0; i < root.Count(); ++i) {
        THtNode* node = root.GetNode(i);
        ASSERT_EQ(node->ChildIndex(), tagged) << "at " << i;
        ASSERT_EQ(node->TagIndex(), seen[node->Tag()]++) << "at " << i;
        if (!node->Tag().empty()) {
          ++tagged;
          lastTagged = node;
        }
      }
      EXPECT_EQ(root.LastChildTag(), lastTagged);
    }
  }
}

// Freeing recurses per level only up to a point: a chain far deeper than any stack allows is freed safely.
TEST(NodeTree, FreesAVeryDeepTree) {
  auto root = std::make_unique<THtmlNode>();
  THtNode* tip = root.get();
  for (int i = 0; i < 100000; ++i) {
    tip->AddChild(THtmlNode::ClassRef());  // a leaf before the next level
    tip = tip->AddChild(THtmlNode::ClassRef());
  }
  root.reset();
  SUCCEED();
}

// Subtrees of every size (no child, one child held in the list object itself, many on the heap) leave
// one parsed tree for another; the first tree is freed, then the second is edited across the same sizes and freed.
// Under ASan any node, child array or attribute left pointing into the freed tree shows up.
TEST(NodeTree, SubtreesMovedBetweenTreesOutliveTheirFirstTree) {
  auto first = THtmlNode::CreateTagged(u"");
  first->Parse(
      u"<div id=a class=x>one</div><ul id=b><li>1<li>2</ul><p id=c title=t>x<b>y</b>z<i>w</i></p>"
      u"<br id=d><ol id=e><li>1<li>2<li>3<li>4<li>5<li>6<li>7<li>8<li>9</ol>");
  auto second = THtmlNode::CreateTagged(u"");
  second->Parse(u"<section><h1>title</h1></section><footer>end</footer>");
  THtNode* section = second->FindNode(u"section");
  ASSERT_NE(section, nullptr);
  // In an order that mixes appends and inserts in front.
  std::map<String, THtNode*> moved;
  for (const char16_t* id : {u"e", u"a", u"d", u"c", u"b"}) {
    THtNode* node = first->NodebyAttr(u"id", id);
    ASSERT_NE(node, nullptr);
    ASSERT_GE(node->Parent()->Nodes()->RemoveItem(node), 0);
    if (String(id) == u"a" || String(id) == u"c")
      section->Nodes()->Insert(0, node);
    else
      section->AddNode(node);
    node->SetParent(section);
    moved[id] = node;
  }
  first.reset();
  ExpectLinksInOrder(section);
  EXPECT_EQ(section->Count(), 6);
  EXPECT_EQ(section->TextContent(), u"xyzwonetitle12345678912");

  // Edits that grow and shrink the moved lists across the size at which they leave the list object.
  THtNode* para = moved[u"c"];
  for (int i = 0; i < 5; ++i) Text(para, u"+");
  ExpectLinksInOrder(para);
  while (para->Count() > 1) para->DeleteChild(para->GetNode(0));
  EXPECT_EQ(para->GetNode(0)->Content(), u"+");
  THtNode* list = moved[u"e"];
  while (list->Count() > 2) list->DeleteChild(list->LastChild());
  ExpectLinksInOrder(list);
  Child(list, u"li")->SetAttr(u"value", u"10");
  THtNode* div = moved[u"a"];
  div->SetAttr(u"class", u"y");
  div->SetAttr(u"lang", u"en");
  EXPECT_EQ(static_cast<THtmlNode*>(div)->OuterHTML(), u"<div class=\"y\" id=\"a\" lang=\"en\">one</div>");
  EXPECT_EQ(static_cast<THtmlNode*>(list)->OuterHTML(), u"<ol id=\"e\"><li>1</li><li>2</li><li value=\"10\"></li></ol>");
  section->DeleteChild(moved[u"b"]);
  ExpectLinksInOrder(section);
  second.reset();
}

// A node keeps its text and its attribute list in one word, whichever arrived first: each keeps its address when
// the other comes or goes, so a reference to the text survives attribute edits and a list pointer survives text.
class TListTakingNode : public THtmlNode {
 public:
  using THtNode::SetAttributesList;
};

TEST(NodeTree, TextAndAttributesKeepTheirAddressesWhicheverComesFirst) {
  enum TStep { TextFirst, AttributesFirst, ListTakenOver, ListDropped, EmptyTextOnly };
  for (TStep step : {TextFirst, AttributesFirst, ListTakenOver, ListDropped, EmptyTextOnly}) {
    SCOPED_TRACE(static_cast<int>(step));
    auto root = THtmlNode::CreateTagged(u"div");
    auto* node = new TListTakingNode();
    root->AddNode(node);
    node->SetParent(root.get());
    if (step == AttributesFirst) node->SetAttr(u"id", u"n1");
    node->SetContent(step == EmptyTextOnly ? u"" : u"text");
    const String& text = node->Content();
    EXPECT_EQ(text, step == EmptyTextOnly ? u"" : u"text");
    if (step == EmptyTextOnly) {
      // Nothing was stored: the node answers empty text and makes no attribute list for it.
      EXPECT_EQ(node->Attributes(), nullptr);
      continue;
    }
    node->SetAttr(u"id", u"n1");
    THtAttributes* list = node->Attributes();
    ASSERT_NE(list, nullptr);
    const String& id = node->GetAttribute(u"id");
    if (step == ListTakenOver || step == ListDropped) {
      auto other = THtAttributes::NewWithRoom(false, 2);
      other->Add(u"lang", u"en");
      if (step == ListDropped) other.reset();
      const bool dropped = !other;
      node->SetAttributesList(std::move(other));
      EXPECT_EQ(node->GetAttribute(u"lang"), dropped ? u"" : u"en");
      EXPECT_EQ(node->Attributes() == nullptr, dropped);
      list = node->Attributes();
    } else {
      node->SetContent(u"more text, longer than fits inside a string object");
      EXPECT_EQ(node->Attributes(), list);
      EXPECT_EQ(id, u"n1");
      node->SetAttr(u"class", u"c");
      node->SetAttr(u"title", u"t");
    }
    EXPECT_EQ(&node->Content(), &text);
    node->SetContent(u"last");
    EXPECT_EQ(text, u"last");
    EXPECT_EQ(node->Attributes(), list);
    // Moved into another tree, which outlives the first one.
    auto second = THtmlNode::CreateTagged(u"p");
    ASSERT_GE(root->Nodes()->RemoveItem(node), 0);
    second->AddNode(node);
    node->SetParent(second.get());
    root.reset();
    EXPECT_EQ(text, u"last");
    EXPECT_EQ(second->TextContent(), u"last");
    node->SetAttr(u"data-x", u"1");
    second->DeleteChild(node);
  }
}

// A child list keeps one child inside itself and longer lists in an array with a position index on the
// side; lists that grow past the index size, shrink, empty and grow again must answer positions right at every
// size and leak nothing (the index shares its place with the inline child).
TEST(NodeTree, ListsGrowShrinkAndEmptyAcrossTheirInlineAndIndexedSizes) {
  THtmlNode root;
  THtNodeList* list = root.Nodes();
  for (Integer target : {30, 2, 0, 1, 40, 17, 3, 0, 2, 25, 1}) {
    SCOPED_TRACE(target);
    if (target == 0) {
      list->Clear();
    } else {
      while (list->Count() < target) Child(&root, list->Count() % 2 ? u"a" : u"b");
      while (list->Count() > target) root.DeleteChild(root.GetNode(list->Count() / 2));
    }
    ASSERT_EQ(list->Count(), target);
    ExpectLinksInOrder(&root);
    for (Integer i = 0; i < target; ++i) {
      THtNode* node = list->GetNode(i);
      ASSERT_EQ(node->NodeIndex(), i);
      ASSERT_EQ(node->PreviousSibling(), i > 0 ? list->GetNode(i - 1) : nullptr);
      ASSERT_EQ(node->ChildIndex(), i);
    }
  }
  // A counted view never keeps items in its slots, at any size.
  for (Integer size : {0, 1, 2, 3, 20}) {
    IHtNodeListPtr view = THtNodeList::NewRefCounted();
    for (Integer i = 0; i < size; ++i) view->AddNode(list->GetNode(i % list->Count()));
    EXPECT_EQ(view->GetCount(), size);
    IHtNodeListPtr again = view->AddClass(u"v");
    EXPECT_EQ(again.get(), view.get());
  }
}

TEST(NodeTree, EnumeratorsYieldTheListInOrder) {
  THtmlNode root;
  THtNodeListEnumerator none(nullptr);
  EXPECT_FALSE(none.MoveNext());
  THtNodeListEnumerator empty(root.Nodes());
  EXPECT_FALSE(empty.MoveNext());
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  THtNodeListEnumerator e = root.Nodes()->GetEnumerator();
  std::vector<THtNode*> seen;
  while (e.MoveNext()) seen.push_back(e.Current());
  EXPECT_EQ(seen, (std::vector<THtNode*>{a, b}));
  seen.clear();
  for (THtNode* n : *root.Nodes()) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<THtNode*>{a, b}));
}

TEST(NodeTree, SearchesUpTheTreeForTheBuilder) {
  THtmlNode root;
  THtmlNode* table = Child(&root, u"table");
  THtmlNode* tr = Child(table, u"tr");
  THtmlNode* td = Child(tr, u"td");
  THtmlNode* b = Child(td, u"b");
  EXPECT_EQ(b->ChildBelowTag({u"tr"}, nullptr), td);
  EXPECT_EQ(tr->ChildBelowTag({u"tr"}, nullptr), nullptr);  // the node itself matches
  EXPECT_EQ(b->ChildBelowTag({u"table"}, tr), nullptr);     // the stop node is not examined
  EXPECT_EQ(b->AncestorWithTag({u"tr"}, nullptr, true), tr);
  EXPECT_EQ(b->AncestorWithTag({u"b"}, nullptr, false), b);
  EXPECT_EQ(b->AncestorWithTag({u"table"}, nullptr, false), nullptr);  // a cell ends the walk
  EXPECT_EQ(b->AncestorWithTag({u"table"}, nullptr, true), table);
}

#ifndef NDEBUG
void FreeListedChild() {
  THtmlNode root;
  THtNode* child = root.AddChild(THtmlNode::ClassRef());
  delete child;  // still listed by its parent
}

void AddAttachedNode() {
  THtmlNode a;
  THtmlNode b;
  THtNode* child = a.AddChild(THtmlNode::ClassRef());
  b.AddNode(child);  // not taken out of a's list first
}

TEST(NodeTreeDeathTest, OwnershipRulesAreChecked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FreeListedChild(), "freed while its parent still lists it");
  EXPECT_DEATH(AddAttachedNode(), "still holds it");
}
#endif

}  // namespace
}  // namespace ht
