/*
 * Runs selector queries over the descendants of a node. The query text is compiled once into a
 * rule; FindMatches and EachMatch then walk the subtree in document order, without the start node,
 * and test nodes against the rule with a match pass shared by the whole walk. A query that yields
 * no selectors leaves no rule and matches nothing.
 */
#include "css/css_node_queries.h"

#include <vector>

#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"

namespace ht {

TJQueryProcessor::TJQueryProcessor(const String& Query) {
  // With the empty block added, "p.a" reads as the complete rule "p.a{}", which the style sheet
  // parser can take.
  TCSSParser parser(Query + u"{}", true);
  if (parser.ParseSection() && parser.Section->Selectors->Count() > 0) Rule.reset(parser.Section.release());
}

TJQueryProcessor::~TJQueryProcessor() = default;

Boolean TJQueryProcessor::Matches(THtNode* Node, TCSSMatchPass* Pass) const {
  if (!Rule) return false;
  const TCSSSelectors& list = *Rule->Selectors;
  for (Integer i = 0; i < list.Count(); ++i)
    if (TCSSStyleSheet::TestElement(Node, static_cast<const TCSSSelector*>(list.GetItem(i)), TCSSPseudo(), Pass))
      return true;
  return false;
}

namespace {

// Pre-order over the descendants of N with an explicit stack (trees can be deep); Visit answers whether to go on.
template <class TVisit>
Boolean WalkDescendants(THtNode* N, TVisit&& Visit) {
  std::vector<THtNode*> stack;
  // Pushed last to first, so the first child is popped first.
  for (Integer i = N->Count() - 1; i >= 0; --i) stack.push_back(N->GetNode(i));
  while (!stack.empty()) {
    THtNode* c = stack.back();
    stack.pop_back();
    // Children are read after Visit, so c and the nodes still on the stack have to survive it.
    if (!Visit(c)) return false;
    for (Integer i = c->Count() - 1; i >= 0; --i) stack.push_back(c->GetNode(i));
  }
  return true;
}

}  // namespace

Boolean FindMatches(const TJQueryProcessor& Query, THtNode* N, THtNodeList& List, Boolean FirstOnly) {
  Boolean found = false;
  if (!N || !Query.Rule) return false;
  TCSSMatchPass pass;
  WalkDescendants(N, [&](THtNode* C) {
    if (!Query.Matches(C, &pass)) return true;
    List.Add(C);
    found = true;
    return !FirstOnly;
  });
  return found;
}

Boolean EachMatch(const TJQueryProcessor& Query, THtNode* N, const THtNodeProcRef& Proc) {
  // Nothing to visit counts as a completed walk; false is left for a Proc that stopped it.
  if (!N || !Query.Rule || !Proc) return true;
  TCSSMatchPass pass;
  return WalkDescendants(N, [&](THtNode* C) {
    if (!Query.Matches(C, &pass)) return true;
    // Preset, so a Proc that ignores the argument sees all matches.
    bool goOn = true;
    Proc(C, goOn);
    // Proc may have changed the tree or a node's state: what the pass found so far no longer holds.
    pass.Clear();
    return goOn;
  });
}

std::unique_ptr<THtNodeList> TStyledHTMLNode::GetJQueryList(const String& Query, bool FirstOnly) {
  auto list = std::make_unique<THtNodeList>(false, false);
  const TJQueryProcessor query(Query);
  FindMatches(query, this, *list, FirstOnly);
  return list;
}

IHtNodeListPtr TStyledHTMLNode::JQuery(const String& Query, bool FirstOnly) {
  IHtNodeListPtr result = THtNodeList::NewRefCounted(false);
  const TJQueryProcessor query(Query);
  THtNodeList found(false, false);
  FindMatches(query, this, found, FirstOnly);
  for (THtNode* n : found) result->AddNode(n);
  return result;
}

void TStyledHTMLNode::JQuery(const String& Query, const THtNodeProcRef& Proc) {
  const TJQueryProcessor query(Query);
  EachMatch(query, this, Proc);
}

}  // namespace ht
