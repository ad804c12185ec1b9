// A child list that fails to allocate while a child is added either took the child or is left as it was: a change
// that raises must not keep the node its caller then frees. Every allocation of the change is made to fail in turn,
// until the change goes through.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "failing_new.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

// The position index of a long child list is up to date when a child is appended: the append takes the child into
// the index, which has to grow at the 17th child. That growth failing came after the child was in the list, so
// AddChild freed a node its parent still held (and AddNode left the node without its parent).
TEST(NodeListAllocationFailure, AFailedAppendToAnIndexedListKeepsTheTreeWhole) {
  constexpr Integer kChildren = 16;  // the shortest list that is indexed; its index is full at this count
  for (const bool adopt : {false, true}) {
    SCOPED_TRACE(adopt ? "AddNode" : "AddChild");
    bool threw = true;
    for (long failAt = 0; threw; ++failAt) {
      SCOPED_TRACE(failAt);
      THtmlNode root;
      for (Integer i = 0; i < kChildren; ++i) root.AddChild(THtmlNode::ClassRef());
      THtNodeList* list = root.Nodes();
      // A node far from the start, so that the index is built (its neighbours are found without it).
      ASSERT_EQ(list->PositionOf(list->GetNode(kChildren / 2)), kChildren / 2);
      THtNode* orphan = adopt ? THtNode::NewNode(THtmlNode::ClassRef()).release() : nullptr;
      threw = false;
      tAllocationsBeforeFailure = failAt;
      try {
        if (adopt)
          root.AddNode(orphan);
        else
          root.AddChild(THtmlNode::ClassRef());
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      tAllocationsBeforeFailure = -1;
      const Integer count = list->Count();
      if (threw) {
        EXPECT_EQ(count, kChildren);
        if (adopt) delete orphan;
      } else {
        ASSERT_EQ(count, kChildren + 1);
        EXPECT_EQ(list->GetNode(kChildren)->Parent(), &root);
      }
      // Links, positions and parents read the same as the list's order; freeing root then frees each child once.
      Integer linked = 0;
      for (THtNode* c = list->GetNode(0); c; c = c->NextSibling()) {
        EXPECT_EQ(list->PositionOf(c), linked);
        EXPECT_EQ(c->Parent(), &root);
        ++linked;
      }
      EXPECT_EQ(linked, count);
    }
  }
}

// Children moved as a group (to another element, up to the parent, or put back in a new order) all arrive or all
// stay where they were when the list they go to cannot grow: taking a child out before its new list had room for it
// lost the child and every one after it.
TEST(NodeListAllocationFailure, AFailedMoveOfChildrenLosesNone) {
  constexpr int kMoving = 5;  // past the child list's slot and its first array
  struct TCase {
    const char* Name;
    bool Xml;
    std::function<void(THtNode& From, THtNode& To)> Move;
  };
  const TCase cases[] = {
      {"to another element", false,
       [](THtNode& from, THtNode& to) {
         static_cast<THtmlNode&>(from).MoveChildrento(static_cast<THtmlNode*>(&to), 0);
       }},
      {"up to the parent", false,
       [](THtNode& from, THtNode&) { static_cast<THtmlNode&>(from).MoveChildrentoParent(true); }},
      {"sorted in place", true,
       [](THtNode& from, THtNode&) { static_cast<THtXMLNode&>(from).SortbyAttr(u"k", true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool threw = true;
    for (long failAt = 0; threw; ++failAt) {
      SCOPED_TRACE(failAt);
      std::unique_ptr<THtNode> root = THtNode::NewNode(c.Xml ? THtXMLNode::ClassRef() : THtmlNode::ClassRef());
      THtNode* from = root->AddChild(root->ClassType());
      THtNode* to = root->AddChild(root->ClassType());
      for (int i = 0; i < kMoving; ++i) from->AddChild(root->ClassType())->SetAttribute(u"k", IntToStr(kMoving - i));
      threw = false;
      tAllocationsBeforeFailure = failAt;
      try {
        c.Move(*from, *to);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      tAllocationsBeforeFailure = -1;
      // Every moved child is somewhere in the tree, once, below the parent it names.
      std::vector<THtNode*> open{root.get()};
      int found = 0;
      while (!open.empty()) {
        THtNode* node = open.back();
        open.pop_back();
        for (Integer i = 0; i < node->Count(); ++i) {
          THtNode* child = node->GetNode(i);
          EXPECT_EQ(child->Parent(), node);
          if (!child->GetAttribute(u"k").empty()) ++found;
          open.push_back(child);
        }
      }
      EXPECT_EQ(found, kMoving);
      if (threw) EXPECT_EQ(from->Count(), kMoving);  // nothing moved
    }
  }
}

}  // namespace
}  // namespace ht
