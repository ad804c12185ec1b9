// Set operations on node lists, in the manner of a selector-query library: apply one action to every node of a
// query result, reshape the result, remove its nodes from their documents, sort it.
//
// These are the bodies of THtNodeList's set methods. The reshaping operations (First, Last, Parent, Children,
// Append) are for views: on a node's own child list, Parent and Children change nothing and Append keeps the list
// (replacing a child list's entries would free the nodes it owns).
//
// Lists that hold a node together with one of its ancestors are handled soundly: NodeSetSetHTML and NodeSetRemove
// never touch a node that an earlier step freed, and drop such nodes from the list. Sorting never recurses more than
// a logarithm deep, and reads every sort key before it moves anything: a key that cannot be read (an unreadable
// date) leaves the list as it was.
#pragma once

#include <vector>

#include "markup/node_list.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class TObject;

// --- Actions on every node (each returns the list) -------------------------------------------------------------
THtNodeList& NodeSetAttribute(THtNodeList& List, const String& Name, const String& Value);
// Sets the attribute "on" + EventName (click gives onclick).
THtNodeList& NodeSetOn(THtNodeList& List, const String& EventName, const String& Func);
THtNodeList& NodeSetStyle(THtNodeList& List, const String& StyleName, const String& StyleValue);
THtNodeList& NodeSetEach(THtNodeList& List, TObject* Func);
// The inner HTML of every HTML node; a node inside another node of the list is replaced with its ancestor's content,
// so it is dropped from the list instead of being written to (it no longer exists).
void NodeSetSetHTML(THtNodeList& List, const String& Value);

// --- Reshaping --------------------------------------------------------------------------------------------------
THtNodeList& NodeSetFirst(THtNodeList& List);
THtNodeList& NodeSetLast(THtNodeList& List);
// Every entry replaced by its node's parent (nil for none; repeats stay).
THtNodeList& NodeSetParent(THtNodeList& List);
// The children of every node, in order.
THtNodeList& NodeSetChildren(THtNodeList& List);
// A new last child Tag in every node; the list then holds the new children.
THtNodeList& NodeSetAppend(THtNodeList& List, const String& Tag);

// --- Removing and sorting ---------------------------------------------------------------------------------------
// Deletes every node from its parent (which frees it), from the last entry back; nodes without a parent are only
// taken out. Afterwards the list is empty. Entries inside another entry that is deleted, and repeated entries, are
// freed once, with their ancestor.
void NodeSetRemove(THtNodeList& List);
// Takes every node of Nodes out of its parent and frees it with its subtree. Each parent's child list is walked once,
// however many of its children go: removing them one at a time searched and shifted the list per node, and pasted
// markup may hold thousands of comments or scripts side by side. Every node must have a parent, and none may lie
// inside another of them.
void DeleteNodesFromParents(const std::vector<THtNode*>& Nodes);
// AttrName: key attribute names separated by ","; a name starting with "^" sorts opposite to Asc.
void NodeSetSortbyAttr(THtNodeList& List, const String& AttrName, THtSortCompareType Compare, bool Asc);
// Orders by the first node's CompareWith(Compare, other); nodes of one parent change places in that parent too.
void NodeSetSortElements(THtNodeList& List, TObject* Compare, bool Asc);

}  // namespace ht
