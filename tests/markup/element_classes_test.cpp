/*
 * Checks how a registry maps tag names to node classes, and how nodes in a tree reach that
 * registry. The first test changes one registry step by step, so each expectation depends on the
 * registrations before it. The second puts a registry behind a root node and asks for classes
 * through its descendants.
 */
#include <gtest/gtest.h>

#include "markup/element_classes.h"

namespace ht {
namespace {

class TTableNode : public THtmlNode {
  HT_DECLARE_CLASS(TTableNode, THtmlNode)
};
class TTextNode : public THtmlNode {
  HT_DECLARE_CLASS(TTextNode, THtmlNode)
};
class TAnyNode : public THtmlNode {
  HT_DECLARE_CLASS(TAnyNode, THtmlNode)
};

}  // namespace
HT_DEFINE_CLASS(TTableNode)
HT_DEFINE_CLASS(TTextNode)
HT_DEFINE_CLASS(TAnyNode)
namespace {

TEST(ElementClasses, LookupAndFallbacks) {
  TElementClasses registry;
  EXPECT_EQ(registry.GetElementClass(u"div"), THtmlNode::ClassRef());
  // With no text class registered, the empty tag gives null instead of the THtmlNode fallback that
  // "div" gets.
  EXPECT_EQ(registry.GetElementClass(u""), nullptr);
  registry.RegisterClass(u"Table", TTableNode::ClassRef());
  for (const char16_t* tag : {u"TABLE", u"Table", u"table"})
    EXPECT_EQ(registry.GetElementClass(tag), TTableNode::ClassRef());
  // Only A-Z fold: a tag with other letters is looked up exactly.
  registry.RegisterClass(u"\u00E9t\u00E9", TTableNode::ClassRef());
  // Only the T folds here, so the lookup misses the lowercase entry and falls back to THtmlNode.
  EXPECT_EQ(registry.GetElementClass(u"\u00C9T\u00C9"), THtmlNode::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"\u00E9t\u00E9"), TTableNode::ClassRef());
  registry.RegisterClass(u"", TTextNode::ClassRef());
  EXPECT_EQ(registry.TextClass, TTextNode::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u""), TTextNode::ClassRef());
  registry.DefaultClass = TTextNode::ClassRef();
  EXPECT_EQ(registry.GetElementClass(u"span"), TTextNode::ClassRef());
  // Registering "*" takes over the fallback: "span" moves from TTextNode to TAnyNode, while
  // "table" keeps its own entry.
  registry.RegisterClass(u"*", TAnyNode::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"span"), TAnyNode::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"*"), TAnyNode::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"table"), TTableNode::ClassRef());
  registry.RegisterClass(u"table", TAnyNode::ClassRef());  // a second registration replaces the first
  EXPECT_EQ(registry.GetElementClass(u"table"), TAnyNode::ClassRef());
}

// A document root answers the tree's class questions from its registry.
class TRegistryRoot : public THtmlNode {
  HT_DECLARE_CLASS(TRegistryRoot, THtmlNode)

 public:
  // Not owned; it must be set before the first class lookup, which dereferences it unchecked.
  TElementClasses* Registry = nullptr;
  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot) override {
    // Another root is asked with a null root, so it answers for itself instead of forwarding
    // again.
    if (ARoot && ARoot != this) return ARoot->GetElementClass(Tag, nullptr);
    return Registry->GetElementClass(Tag);
  }
};

}  // namespace
HT_DEFINE_CLASS(TRegistryRoot)
namespace {

TEST(ElementClasses, TreesAskTheirRoot) {
  // Declared before the root, so it is destroyed after the tree that points to it.
  TElementClasses registry;
  registry.RegisterClass(u"table", TTableNode::ClassRef());
  TRegistryRoot root;
  root.Registry = &registry;
  THtNode* body = root.AddChild(root.GetElementClass(u"body", nullptr));
  // The one-argument call on body must reach the root's override; otherwise "table" would not give
  // a TTableNode.
  THtNode* table = body->AddChild(body->GetElementClass(u"table"));
  EXPECT_TRUE(Is<TTableNode>(table));
  EXPECT_EQ(table->GetElementClass(u"TABLE"), TTableNode::ClassRef());
}

}  // namespace
}  // namespace ht
