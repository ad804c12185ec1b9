// The HTML tree builder: turns the pull parser's items into THtmlNode children, repairing the broken HTML that real
// pages and pasted fragments contain (missing and stray end tags, mis-nested formatting tags, table content without
// rows or cells, absurd nesting depth), and the content setters built on it.
//
// These are the bodies of THtmlNode's parsing operations. Every node is created through the node hooks
// (GetElementClass, CreateChild) and every nested element is built through its own virtual InternalParse, so the
// classes of the layers above take part wherever they appear in the tree.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class THtmlNode;
class THtmlParser;

// Elements nested deeper than this are placed next to their parent instead, so nesting stays near this depth (and
// the recursion of the builder and of every tree walk stays on a small stack).
constexpr Integer HtmlMaxNestingLevel = 256;

// THtmlNode::InternalParse: builds Node's content from the parser. Entered with the current item being Node's start
// tag, or (RepeatCurrent set) an item that belongs inside Node. The result is nil when Node simply ended, or the
// node at which building goes on (an ancestor that an implicit or explicit close reaches).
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
