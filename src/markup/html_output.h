// Writing a THtmlNode tree back out: compact HTML (inner and outer HTML), indented HTML, the text forms, and the
// text escaping that writes named character references.
//
// These are the bodies of THtmlNode's output operations. Each one writes the node it is given and reaches every
// child through the child's own virtual operation, so classes of the layers above that override a writer (text,
// image, table elements ...) are honoured anywhere in the tree. A child that is not an HTML node is written by these
// same routines.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class TFastString;
class THtNode;
class THtmlNode;
class THtNodeMeta;

// S with markup characters and the characters that have a named reference escaped. ExtraLength is the number of
// code units the escaping adds, -1 to compute it. Text with nothing to escape comes back unchanged.
String EscapeHTMLEntities(const String& S, Integer ExtraLength = -1);

// THtmlNode::FastInnerHTML: the node and its subtree as HTML.
void WriteFastInnerHTML(THtNode& Node, TFastString& FS);
// THtmlNode::GetInnerHTML: every child's FastInnerHTML.
String HtmlInnerHTML(THtNode& Node);
// THtmlNode::GetOuterHTML: the node's own FastInnerHTML.
String HtmlOuterHTML(THtmlNode& Node);

// THtmlNode::FastFormattedHTML: indented HTML, Level * Spaces blanks per indent; AfterBlock tells and records
// whether the output stands after a block.
void WriteFastFormattedHTML(THtNode& Node, TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock);

// THtmlNode::GetInnerText: text with line breaks for paragraphs and tabs between cells.
String HtmlInnerText(THtNode& Node);
// THtmlNode::FastInnerText: a flat text rendering (link targets and titles included).
void WriteFastInnerText(THtNode& Node, TFastString& FS);

// THtmlNode::HTMLtoText: the inner text of parsed HTML, through a parentless node of NodeClass (THtmlNode when
// null).
String HtmlToText(const String& HTML, const THtNodeMeta* NodeClass = nullptr);

}  // namespace ht
