// The marks a paging run puts on the whole tree before every page ("completely drawn"), and the count of the steps
// that walk takes.
//
// A run marks every node before each page, and the page's layout takes the mark away from what did not fit: the
// pages already printed stay marked. A node with a long list of children remembers, while a run lasts, how many
// children at the front of it the last marking left marked, so that the next marking starts after them instead of
// passing every printed child again on every page: it keeps the children that lost the mark since, and marks only
// those. What it remembers is forgotten when any tree changes (NodeTreeVersion), when the list's length or last
// child changes, when the node goes, and when the run ends.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// Starts (True) or ends (False) a run on this thread; either way, nothing from before is remembered.
void SetDrawnMarkRun(Boolean Active);
// Forgets what is remembered when any tree changed since it was (or since AcceptDrawnMarkTree); the marking does this
// itself. AcceptDrawnMarkTree takes the trees as they stand now as unchanged: for a caller that put a node in and took
// it out again (the page rule's element) after CheckDrawnMarkTree.
void CheckDrawnMarkTree();
void AcceptDrawnMarkTree();

// Steps taken on this thread by walks that must stay linear in the document over a paging run (nodes marked or
// passed, line blocks passed, children of a parent looked at for its structural facts). Tests compare it between
// documents of n and of 4n blocks.
Int64 PagingWorkSteps();
void AddPagingWorkSteps(Int64 N);

}  // namespace ht
