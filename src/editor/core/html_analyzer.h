// The fragment analyzer: an HTML fragment about to be inserted at the caret, parsed on its own and asked what it
// consists of (plain text, inline content, blocks, table cells, text before and after its blocks) and whether the
// caret's block must be split to take it; with the small changes insertion makes to it first (list items gathered
// into a list, formatting the caret already has taken off, leading or trailing text taken out).
#pragma once

#include <memory>

#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class THtmlNode;

class THtmlAnalyzer {
 public:
  // Parses HTML; a fragment of a single element becomes the root itself (carrying that element's tag and
  // attributes), any other fragment a root without a tag holding its top-level nodes. With MakeSafe the parsed
  // nodes are first made safe as pasted markup (pasted_markup.h), so that nothing the analyzer hands on can run
  // script or reach a local file.
  explicit THtmlAnalyzer(const String& HTML, Boolean MakeSafe = false);
  ~THtmlAnalyzer();
  THtmlAnalyzer(const THtmlAnalyzer&) = delete;
  THtmlAnalyzer& operator=(const THtmlAnalyzer&) = delete;

  THtmlNode* Root() const { return fNode.get(); }
  // The root when it carries a tag (not "body") or has no children; else its first child.
  THtNode* FirstNode() const;
  Boolean PlainText() const;
  Boolean HasBlocks() const;
  Boolean HasInline() const;
  Boolean HasTableCells() const;
  Boolean SingleBlock() const;
  String LeadingText() const;
  String TrailingText() const;
  Boolean NodeHasBlocks(THtNode* ANode) const;
  THtNode* FindNode(const String& Tag) const;
  Boolean HasRootTag(const String& Tag) const;
  void DeleteLeadingText();
  // The root's first Count children freed, the list laid out anew once.
  void DeleteLeadingNodes(Integer Count);
  void DeleteTrailingText();
  // Runs of list items at the top level become "ul" lists (blank text between items goes with them).
  void CheckListItems();
  // Changes nothing: every block of a fragment may be inserted.
  void RemoveUnallowedBlocks(THtNode* TopNode);

  // N's children in its place in its parent's list, then N freed (N must have a parent).
  static void UnwrapNode(THtNode* N);
  // The 36 tags the analyzer counts as blocks (case-sensitive).
  static Boolean IsBlockTag(const String& Tag);
  Boolean IsBlockNode(THtNode* Node) const;
  // The fragment needs the block around E (a paragraph, heading or list item) split: it brings a paragraph,
  // heading, item or table, or (into a paragraph or heading) a list, definition list or quote.
  Boolean NeedsBlockSplit(THtNode* E) const;
  // Top-level "i", "b", "u", "s", "sub", "sup" and "code" elements without attributes whose formatting E already
  // has from an ancestor are unwrapped, until nothing changes.
  void RemoveInheritedFormatting(THtNode* E);

 private:
  std::unique_ptr<THtmlNode> fNode;
};

}  // namespace ht
