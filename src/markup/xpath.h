// The path language of the node tree: steps separated by "/", "//" for all descendants, "*", "..", "current",
// "text()", "@name" for an attribute, and bracketed conditions (comparisons, "and", "or", "not", a position or
// "last()"). Positions count element children from 0: item[0] is the first element child.
//
// TXPathProcessor holds a parsed path; the three entry points below are the bodies of THtNode's XPath (list and
// procedure forms) and XPathValue. The walks keep their own stack, so a tree of any depth is walked without deep
// recursion; conditions that hold paths nest at most XPathMaxConditionNesting levels (deeper ones find nothing),
// and one query examines at most XPathMaxExaminations nodes.
#pragma once

#include <memory>
#include <vector>

#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

HT_ENUM(TXPathNodeKind, xkTag, xkAttr, xkAsterisk, xkParent, xkCurrent)
HT_ENUM(TXConditionType, ctEQ, ctNotEQ, ctLess, ctAbove, ctLessEQ, ctAboveEQ, ctIndex)
HT_ENUM(TXBoolOp, boAnd, boOr, boNot)

class TXPathProcessor;
struct TXPathNode;

// One level of a walk: the children of N examined against step S.
struct TXPathWalkFrame {
  THtNode* N;
  TXPathNode* S;
  Integer Index;
  Byte Phase;
  bool FirstOnly;
};

constexpr Integer XPathMaxConditionNesting = 32;
// The work one query may do, its conditions' own walks included: each child examined counts 1, each path operand
// evaluated XPathOperandCost, and reading the text of a subtree for a text() condition 1 per node read and 1 per
// XPathTextUnit characters. A query that would do more (conditions nested over descendant paths grow as a power
// of the tree size) stops there with what it has found; a condition whose text could not be read to the end is
// false.
constexpr Int64 XPathMaxExaminations = Int64{1} << 25;
constexpr Int64 XPathOperandCost = 32;
constexpr Int64 XPathTextUnit = 64;
// The work limit of the queries started from now on (XPathMaxExaminations unless set; fuzzing and tests lower it).
Int64 XPathWorkLimit() noexcept;
void SetXPathWorkLimit(Int64 Limit) noexcept;

struct TXCondition {
  String left;
  String right;
  bool leftstr = false;
  bool rightstr = false;
  bool leftattr = false;
  bool rightattr = false;
  TXConditionType ctype = ctEQ;
  Integer index = 0;  // ctIndex: the position; -1 for last()
  TXBoolOp Op = boAnd;
  // The operand paths, parsed on first use and kept for the next node.
  std::shared_ptr<TXPathProcessor> LeftPath;
  std::shared_ptr<TXPathProcessor> RightPath;
};

struct TXPathNode {
  TXPathNodeKind Kind = xkTag;
  bool All = false;
  String Tag;
  std::vector<TXCondition> Conditions;
  TXPathNode* Next = nullptr;
  TXPathProcessor* Processor = nullptr;
};
using PXPathNode = TXPathNode*;

class TXPathProcessor : public TObject {
  HT_DECLARE_CLASS(TXPathProcessor, TObject)

 public:
  explicit TXPathProcessor(const String& xpath, Integer ANesting = 0);
  TXPathProcessor(const TXPathProcessor&) = delete;
  TXPathProcessor& operator=(const TXPathProcessor&) = delete;

  bool Root = false;
  String Value;
  std::vector<TXPathNode> Nodes;  // steps in order; each links to the next
  THtNode* Current = nullptr;

  // Parses one step at the 0-based cursor into the step record and moves the cursor past it.
  void ExtractPathPart(const String& Path, Integer& Cursor, PXPathNode Node);
  // Parses the text between a step's brackets.
  void ParseConditions(const String& Text, PXPathNode Node);

  // The first step, nullptr for an empty path.
  TXPathNode* FirstStep() noexcept { return Nodes.empty() ? nullptr : &Nodes.front(); }
  // Where a walk starts: the root of N's tree for an absolute path, else N.
  THtNode* StartNode(THtNode* N) const;

  // The walks. List mode collects into List; value mode (List null) leaves the result in Value.
  void Walk(THtNode* N, TXPathNode* S, THtNodeList* List, bool FirstOnly);
  // Calls Proc for every match; returns False when Proc stopped the walk.
  bool WalkProc(THtNode* N, TXPathNode* S, const THtNodeProcRef& Proc);
  // Whether the conditions of step S hold for node N.
  bool TestConditions(TXPathNode& S, THtNode* N);

  Integer Nesting() const noexcept { return FNesting; }
  // True once the query has used up its examinations.
  bool Exhausted() const noexcept { return *FBudget <= 0; }

 private:
  bool TestCondition(TXCondition& C, THtNode* N);
  // The text of N's subtree read for a text() condition, only as far as the answer needs, and charged to the work
  // limit. Each gives False when the limit ran out before the answer was known.
  bool ReadText(THtNode* N, String& Text);
  bool TextIsEmpty(THtNode* N, bool& Empty);
  bool TextEquals(THtNode* N, const String& Expected, bool& Equal);
  bool ChargeText(const String& Piece) noexcept {
    *FBudget -= 1 + static_cast<Int64>(Piece.size()) / XPathTextUnit;
    return *FBudget > 0;
  }
  void WalkSteps(THtNode* N, TXPathNode* S, THtNodeList* List, bool FirstOnly);
  String OperandValue(std::shared_ptr<TXPathProcessor>& Cache, const String& Path, THtNode* N);
  bool OperandFinds(std::shared_ptr<TXPathProcessor>& Cache, const String& Path, THtNode* N);
  TXPathProcessor* SubPath(std::shared_ptr<TXPathProcessor>& Cache, const String& Path);

  // Counts examined children down; operand paths share the counter of the query that owns them.
  bool Examine() noexcept { return --*FBudget > 0; }

  Integer FNesting;
  Int64 FOwnBudget = XPathWorkLimit();
  Int64* FBudget = &FOwnBudget;
  std::unique_ptr<THtNodeList> FFound;  // reused by the existence tests of operand paths
  // A value query's result when it is a node's text: read once, when the walk is over, rather than at every match
  // that a later one replaces.
  THtNode* FValueNode = nullptr;
  std::vector<TXPathWalkFrame> FStack;  // the walks' own stack, kept for the next walk
};

// THtNode.XPath(path, FirstOnly, Current): a new reference-counted view of the matches in walk order. Current (or
// Node when nil) is what the step "current" stands for.
IHtNodeListPtr NodeXPath(THtNode& Node, const String& Path, bool FirstOnly = false, THtNode* Current = nullptr);
// THtNode.XPath(path, Proc): calls Proc for every match (a match after the matches inside it); Proc clears its flag
// to stop. Proc must not change the walked tree.
void NodeXPath(THtNode& Node, const String& Path, const THtNodeProcRef& Proc);
// THtNode.XPathValue(path, Current): the text value the path selects; empty when nothing matches.
String NodeXPathValue(THtNode& Node, const String& Path, THtNode* Current = nullptr);

}  // namespace ht
