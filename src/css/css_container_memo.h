// The containers a style pass has found, remembered for the children it styles next.
//
// A node's container is its nearest ancestor that is not a plain inline box (a block, a float, a node without a
// style). Found by walking up, a run of nested inline elements costs the square of its depth: each level walks
// past all the levels above it. While a pass styles parents before their children, the container found for an
// inline node holds for the inline nodes below it, so they take it from the memo instead of walking on.
#pragma once

#include <cstdint>

namespace ht {

// Opened by a style pass around its walk; nested scopes share the outermost one's memo, which starts empty and is
// forgotten when that scope closes (a memo outliving its pass could hold a node freed since).
class TContainerMemoScope {
 public:
  TContainerMemoScope();
  ~TContainerMemoScope();
  TContainerMemoScope(const TContainerMemoScope&) = delete;
  TContainerMemoScope& operator=(const TContainerMemoScope&) = delete;
};

// Ancestors the container searches of this thread have looked at so far, for the tests of their growth.
int64_t ContainerSearchSteps();

}  // namespace ht
