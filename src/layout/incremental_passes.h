// The document's notes for its incremental passes, kept beside it (THtDocument::Passes) as each block box keeps its
// layout memo: what lets a style, layout, position or paint pass redo only what changed since the last one.
#pragma once

#include <unordered_map>
#include <vector>

#include "base/graphics_routines.h"
#include "css/css_selectors.h"
#include "platform/rtl/types.h"

namespace ht {

class TElement;

// A rectangle the last layout pass gave a fixed-position box (Fixed), or any other box a paint must draw whole.
struct THtFixedRect {
  Boolean Fixed = false;
  TRectF R;
};

// The children of one styled parent noted since its last style pass as waiting for theirs, or holding a descendant
// that does (TIncrementalPasses::StyleNotes): its next pass looks at those alone when they are all among its last
// few children. All: more than a few were noted, and the pass looks at every child.
struct TChildStyleNote {
  static constexpr size_t MaxChildren = 16;
  std::vector<const TElement*> Children;  // compared, never followed: a child that left is taken out
  Boolean All = false;
};

struct TIncrementalPasses {
  // Absolute positions: the prefix sums of the tree are valid while PositionsMade equals PositionsVersion, which
  // tree and text changes and every flow reset advance.
  Cardinal PositionsVersion = 1;
  Cardinal PositionsMade = 0;
  // Advanced whenever an element is styled again: a style pass alone (a hover, an animation, a style attribute)
  // changes what paints without a new layout.
  Cardinal StylesVersion = 1;
  // Nonzero once a whole walk of BeforePaint made the notes (FPaintPrepNeeded); edits keep them current since.
  Cardinal PaintPrepMade = 0;
  // For parents of many children: the children with work before a paint (those the last walk found, and those
  // inserted or given scroll bars since).
  std::unordered_map<const TElement*, std::vector<TElement*>> PaintPrepLists;
  // Incremental style passes (document_styles.cpp): RecalcStyles styles only what changed while the sheets, the
  // media and the viewport are those of the last whole pass (StyleInputs) and nothing restyles unchanged elements
  // by itself (StylesVolatile: counters, :empty).
  std::vector<Int64> StyleInputs;
  Boolean StylesVolatile = true;
  Boolean StyleSkipAllowed = false;
  // Tags a first-, last- or only-child condition of the sheets can apply to (lower case; "*" for any).
  std::vector<String> StructuralTags;
  // What the sheets' conditions on farther siblings reach when a parent's children change (SiblingReach bits): the
  // children after a new, moved or restyled one, the next one, or those whose only-of-type state changed (of the
  // tags in OnlyOfTypeTags, lower case; "*" for any).
  enum : Byte { srAfterMoved = 1, srAfterChanged = 2, srNextChanged = 4, srOnlyOfType = 8 };
  Byte SiblingReach = 0;
  std::vector<String> OnlyOfTypeTags;
  // The notes of the styled parents whose children changed since their last pass, and ChildReorderCount at the end
  // of the last style pass (children reordered since move without a note).
  std::unordered_map<const TElement*, TChildStyleNote> StyleNotes;
  UInt64 StyleReorders = 0;
  // What the general-sibling searches of the style passes found over each parent's children: a message appended
  // under "p ~ div" asks only the siblings no pass tried. A parent styled again forgets its own, and each pass cuts
  // them back to the children before the first that came, moved or is styled again; a whole pass starts afresh.
  TCSSSiblingSearches SiblingSearches;
  // Advanced on every attribute written to an element.
  Cardinal AttributesVersion = 1;
  // The numbers of each list's items (list_numbers.cpp), made while PositionsVersion and AttributesVersion had these
  // values; dropped whole when either moves on.
  std::unordered_map<const TElement*, std::vector<Integer>> ListNumbers;
  Cardinal ListNumbersPositions = 0, ListNumbersAttributes = 0;
  // The fixed-position boxes of the last layout pass.
  std::vector<THtFixedRect> FixedRects;
};

// Children, lines and noted changes looked at, on this thread, by the box step's search for the head of a parent's
// lines it keeps, children looked at by the style pass of a parent, and blocks taken into the layer spans and
// indexes of the paint: one appended child must not make them walk them all. Tests compare it between chats of n
// and of 8n messages.
inline thread_local Int64 tChildWalkSteps = 0;
inline Int64 ChildWalkSteps() { return tChildWalkSteps; }
inline void AddChildWalkSteps(Int64 N) { tChildWalkSteps += N; }

}  // namespace ht
