// Selector queries over styled nodes: the nodes of a subtree that a CSS selector list matches, in document order,
// tested with the cascade's element test.
#pragma once

#include <memory>

#include "markup/node.h"
#include "platform/rtl/object.h"

namespace ht {

class TCSSMatchPass;
class TCSSSection;
class TCSSSelectors;

// A query read as the selector list of one rule.
class TJQueryProcessor : public TObject {
 public:
  // Reads Query + "{}" with the CSS parser; parser errors reach the caller.
  explicit TJQueryProcessor(const String& Query);
  ~TJQueryProcessor() override;

  std::unique_ptr<TCSSSection> Rule;  // nil when the text held no rule with a selector

  // Whether a selector of the list, tried in order, matches Node; a walk over a tree that does not change meanwhile
  // gives the match pass its tests share.
  Boolean Matches(THtNode* Node) const { return Matches(Node, nullptr); }
  Boolean Matches(THtNode* Node, TCSSMatchPass* Pass) const;
};

// The descendants of N (never N itself) that the selectors match, appended to List in document order; with
// FirstOnly the first match only. True when something was found.
Boolean FindMatches(const TJQueryProcessor& Query, THtNode* N, THtNodeList& List, Boolean FirstOnly);
// Proc for every matching descendant of N in document order; False when Proc stopped the walk.
Boolean EachMatch(const TJQueryProcessor& Query, THtNode* N, const THtNodeProcRef& Proc);

}  // namespace ht
