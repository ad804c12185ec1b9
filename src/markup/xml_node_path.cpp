// Path-addressed values of XML nodes, over the path parser and walker of xpath.h.
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "markup/xpath.h"

namespace ht {

namespace {

// Recurses once per step and builds what is missing: on an element without children, "a/b" adds a,
// then b inside it, and sets the value on b.
void AssignAlong(TXPathProcessor& P, THtXMLNode* N, TXPathNode* S, const String& V) {
  switch (S->Kind) {
    case xkAttr:
      N->SetAttr(S->Tag, V);
      return;
    case xkParent: {
      THtXMLNode* parent = N->Parent();
      if (!parent) return;
      if (S->Next)
        AssignAlong(P, parent, S->Next, V);
      else
        parent->SetValue(V);
      return;
    }
    case xkCurrent:
      return;
    case xkTag:
    case xkAsterisk:
      break;
  }
  bool matched = false;
  if (THtNodeList* list = N->ChildNodeList()) {
    for (Integer i = 0; i < list->Count(); ++i) {
      auto* child = static_cast<THtXMLNode*>(list->GetNode(i));
      if (S->All) AssignAlong(P, child, S, V);
      if ((S->Kind == xkAsterisk || child->Tag() == S->Tag) && (S->Conditions.empty() || P.TestConditions(*S, child))) {
        matched = true;
        if (S->Next) {
          // Every matching sibling is followed here, so with two a elements "a/b" reaches both;
          // the break below concerns the last step alone.
          AssignAlong(P, child, S->Next, V);
        } else {
          child->SetValue(V);
          if (!S->All) break;
        }
      }
    }
  }
  // Only a plain name says what to create. A condition or "*" does not, so such a step without a
  // match adds nothing.
  if (matched || !S->Conditions.empty() || S->Kind == xkAsterisk) return;
  THtXMLNode* created = N->Add(S->Tag);
  if (S->Next)
    AssignAlong(P, created, S->Next, V);
  else
    created->SetValue(V);
}

}  // namespace

String THtXMLNode::GetNode1(const String& Name) { return NodeXPathValue(*this, Name); }

void THtXMLNode::XPathSet(const String& APath, const String& AValue) {
  TXPathProcessor P(APath);
  TXPathNode* first = P.FirstStep();
  if (!first) return;
  // With no current node set, OperandValue gives an operand path the tested node as its "current".
  P.Current = nullptr;
  auto* start = static_cast<THtXMLNode*>(P.StartNode(this));
  AssignAlong(P, start, first, AValue);
}

}  // namespace ht
