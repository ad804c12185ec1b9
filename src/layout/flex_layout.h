// The arithmetic of one flex line, apart from the elements: how free space is shared out along the main axis and
// how overflow is taken back from items that may shrink. TFlow::CalcFlexLines (flex_layout.cpp) fills it from the
// items of a line and places the items with the sizes it leaves.
#pragma once

#include <vector>

#include "css/css_properties.h"
#include "platform/rtl/types.h"

namespace ht {

// Flex line layouts run on this thread so far (a work count for tests of nested containers).
Int64 FlexLayoutRuns();
// Elements whose state the keys of flex containers took on this thread so far (a work count for tests of nested
// containers: a key walks only the levels below it whose keys are not kept).
Int64 FlexKeyWalkSteps();
// Whether a flex container on this thread skips a layout of its content that this pass already found changing
// nothing (on by default; tests turn it off to compare the results).
void SetFlexLayoutSkips(Boolean On);
// Whether every key a flex container keeps of the state below it is checked against a new walk of its subtree when
// taken (slow; for tests), and how many were found kept past a change on this thread.
void SetFlexKeyCheck(Boolean On);
Int64 FlexKeyMismatches();

class TElement;

// Whether that check is on (it also covers the origins layouts keep of the containers around them), and a kept value
// it found wrong: counted, and fatal when the whole process runs checked.
Boolean FlexKeyChecking();
void NoteFlexKeyMismatch(const char* What, TElement* E);

// Keys of the state below flex containers kept in this thread's current layout pass are dropped: a new pass starts
// (the document's preparation, or a layout entered from outside any other).
void StartFlexPass();
// Something is about to change the state below E (Self: or E's own): the flex containers around it (and E, with
// Self) forget the keys they keep of the state below them.
void ForgetFlexKeys(TElement* E, Boolean Self);
// Whether a flex container of this thread lays its items out now. What a layout below one gives also depends on the
// measuring passes around it, so its results are kept for the same view only.
Boolean InFlexLines();
// Held over a layout of one element: the outermost one starts a new pass.
struct TFlexLayoutEntry {
  TFlexLayoutEntry();
  ~TFlexLayoutEntry();
  TFlexLayoutEntry(const TFlexLayoutEntry&) = delete;
  TFlexLayoutEntry& operator=(const TFlexLayoutEntry&) = delete;
};

struct TFlexItemSize {
  Single Size = 0;        // outer main size, margins included
  Single Grow = 0;        // flex-grow
  Single Shrink = 1;      // flex-shrink
  Single MinSize = 0;     // the outer size the item never shrinks below
  Boolean PercentBasis = false;  // flex-basis was a percentage
  Boolean Fixed = false;  // the size does not flex (a fixed width, or a definite one in a fixed container)
  Boolean Frozen = false; // clamped at MinSize: takes no further share and no longer counts in the shrink sum
  Boolean Grown = false;  // took its share of the free space (an item grows once)
};

struct TFlexLineSizes {
  std::vector<TFlexItemSize> Items;  // in document order
  Boolean Reverse = false;           // placement runs from the last item to the first
  Single MainSize = 0;
  Single Total = 0;  // sum of the item sizes as collected
  Single GrowSum = 0, ShrinkSum = 0;
  Single GrowShare = 0, ShrinkShare = 0;
  Single Overflow = 0;  // sum of the current sizes - MainSize
  Single Start = 0, Gap = 0;

  // The next item of Size starts a new line: it would overflow by more than 0.1 px, wrapping is allowed and the
  // line already holds an item (a line always takes at least one).
  Boolean Wraps(Single Size, TCSSFlexWrap Wrap) const {
    return Total + Size > MainSize + 0.1f && (Wrap == fwWrap || Wrap == fwReverse) && !Items.empty();
  }
  // Adds an item as collected (sizes, sums and total).
  void Add(const TFlexItemSize& Item);
  // Start and gap from justify-content, then the grow or shrink share, then the overflow.
  void Distribute(TCSSJustifyContent Justify);
  // Grows or shrinks the items: first those with a percentage basis, then, while overflow is left, all.
  void Resolve();
  // One resolution: rounds of sharing until the overflow stops decreasing or is gone.
  void FlexResolve(Boolean PercentOnly);
  // The main position of the first item placed: Start, or, for flex-start in a reverse direction, the end of the
  // line less the items' resolved sizes (the items are packed at the end).
  Single FirstPosition(TCSSJustifyContent Justify) const;
};

}  // namespace ht
