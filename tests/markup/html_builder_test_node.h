// A node class of a layer above THtmlNode for the builder and writer tests: a parentless node answers its own class
// for every tag, so a whole tree built under one of these is made of them, and every nested element is reached
// through the virtual operations. It counts AfterParse calls to check the hook's contract.
#pragma once

#include <memory>

#include "markup/node.h"

namespace ht::testing_support {

class TBuilderNode : public THtmlNode {
  HT_DECLARE_CLASS(TBuilderNode, THtmlNode)

 public:
  void AfterParse() override { ++AfterParseCalls; }
  int AfterParseCalls = 0;
};

inline std::unique_ptr<TBuilderNode> NewBuilderRoot() {
  std::unique_ptr<THtNode> n = THtNode::NewNode(TBuilderNode::ClassRef());
  return std::unique_ptr<TBuilderNode>(static_cast<TBuilderNode*>(n.release()));
}

}  // namespace ht::testing_support
