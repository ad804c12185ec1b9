// A child list that fails to allocate while a child is added either took the child or is left as it was: a change
// that raises must not keep the node its caller then frees. Every allocation of the change is made to fail in turn,
// until the change goes through.
#include <gtest/gtest.h>

#include <new>

#include "failing_new.h"
#include "markup/node.h"
#include "markup/node_list.h"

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

}  // namespace
}  // namespace ht
