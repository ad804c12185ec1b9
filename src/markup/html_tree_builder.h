// The HTML tree builder: turns the pull parser's items into THtmlNode children, repairing the broken HTML that real
// pages and pasted fragments contain (missing and stray end tags, mis-nested formatting tags, table content without
// rows or cells, absurd nesting depth), and the content setters built on it.
//
// These are the bodies of THtmlNode's parsing operations. Every node is created through the node hooks
// (GetElementClass, CreateChild) and every nested element is built through its own virtual InternalParse, so the
// classes of the layers above take part wherever they appear in the tree.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class THtmlNode;
class THtmlParser;

// Elements nested deeper than this are placed next to their parent instead, so nesting stays near this depth (and
// the recursion of the builder and of every tree walk stays on a small stack).
constexpr Integer HtmlMaxNestingLevel = 256;

// The elements whose content the builder is reading, innermost last, with what the searches up the tree for implied
// closes ask of them: for each frame, the nearest open element (itself included) of each tag those searches stop at,
// and the next open element with a tag of the same hash bucket. A search from the innermost element then costs a
// few steps instead of one per ancestor, so text that opens element after element without closing them is read in
// linear time. It answers only while the frames are exactly the ancestors of the innermost one up to the stop node
// (every frame's node the child of the frame below); otherwise the searches walk the tree as before.
class THtmlOpenElements {
 public:
  THtmlOpenElements() noexcept;
  // Starts Node's frame (its tag set); Root is the parser's stop node.
  void Push(THtNode* Node, const THtNode* Root);
  void Pop() noexcept;
  // True when the index answers searches from Node that stop at Stop.
  bool Answers(const THtNode* Node, const THtNode* Stop) const noexcept;
  // THtNode::AncestorWithTag and ChildBelowTag from the innermost element, up to the stop node, for the tags
  // whose kinds (bit k for kind k, in the order of the index's arrays) are set in Kinds.
  THtNode* AncestorWithTag(unsigned Kinds, bool CrossTables) const noexcept;
  THtNode* ChildBelowTag(unsigned Kinds) const noexcept;
  // False when the end tag End certainly closes nothing: no open element of that name lies between the innermost
  // element and the nearer of the stop node and the element at which the builder's end-tag search gives up.
  bool MayBeClosedByEndTag(const String& End) const;

  // The tags the index keeps: a p tr td th ul ol dl dd div head body html table thead tbody tfoot.
  static constexpr int kKinds = 17;

 private:
  // The nearest frame, at or below the innermost, of any of Kinds; -1 none.
  Integer NearestOf(unsigned Kinds) const noexcept;
  static constexpr int kBuckets = 256;
  struct TFrame {
    THtNode* Node;
    Integer Nearest[kKinds];      // per kept tag, the index of the nearest frame at or below this one; -1 none
    Integer PreviousSameBucket;   // the next frame below whose tag falls in the same hash bucket; -1 none
    bool Chained;                 // this frame and those below it, down to the stop node's, are its ancestors
  };
  std::vector<TFrame> FFrames;
  Integer FStopFrame = -1;
  Integer FBucketTop[kBuckets];  // the innermost frame of each hash bucket; -1 none
};

// Tests compare the trees built with and without the index: False makes every search on this thread walk the tree.
void SetHtmlOpenElementsIndex(bool Enabled) noexcept;

// THtmlNode::InternalParse: builds Node's content from the parser. Entered with the current item being Node's start
// tag, or (RepeatCurrent set) an item that belongs inside Node, or (ContinuingElement set) just past a start tag
// that carries on Node, built before: the content goes on after what Node holds. The result is nil when Node simply
// ended, or the node at which building goes on (an ancestor that an implicit or explicit close reaches).
THtNode* HtmlInternalParse(THtmlNode& Node, THtmlParser& HP);

// THtmlNode::FindAutoCloseParent: the open element (Node or an ancestor below Stop) that a new start tag Tag
// closes; nil keeps the new element inside Node.
THtNode* HtmlFindAutoCloseParent(THtmlNode& Node, const String& Tag, THtNode* Stop);

// THtmlNode::ParseAttributes(HP): takes the parser's attribute list over, when it holds one.
void HtmlParseAttributes(THtmlNode& Node, THtmlParser& HP);
// THtmlNode::ParseAttributes(s): the attributes of s read as if they stood inside a start tag. Text without
// attributes leaves Node's attributes as they were.
void HtmlParseAttributesText(THtmlNode& Node, const String& s);

// THtmlNode::Parse: replaces all children by the content parsed from HTML. A parentless node without a body or
// html child is renamed body.
void HtmlParse(THtmlNode& Node, const String& HTML);
// The same, taking the text over: a large document is then held once while it is read, not twice.
void HtmlParse(THtmlNode& Node, String&& HTML);
// THtmlNode::SetInnerHTML: replaces the children by parsed HTML (read inside a wrapping div).
void HtmlSetInnerHTML(THtmlNode& Node, const String& Value);
// THtmlNode::SetOuterHTML: rebuilds Node itself (tag, attributes, content) from the first element of Value.
void HtmlSetOuterHTML(THtmlNode& Node, const String& Value);
// THtmlNode::AddHTML: appends the parsed content after the existing children; the first new node, nil when
// nothing was added.
THtmlNode* HtmlAddHTML(THtmlNode& Node, const String& HTML);
// THtmlNode::SetInnerText: replaces the content by one text node holding Value.
void HtmlSetInnerText(THtmlNode& Node, const String& Value);

}  // namespace ht
