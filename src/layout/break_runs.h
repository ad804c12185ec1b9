// The line breakings running on a thread, innermost last, and what margin collapsing keeps about the lines of a
// flow for the breaking in which it asked (line_breaking.cpp keeps the list; margin_collapse.cpp asks it).
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class TFlow;
class THtLineBlock;

// The head of a flow whose lines are all empty blocks that let margins through them, as far as one line breaking
// looked: a flow of many empty blocks asks at each line about all the lines before it.
struct TEmptyLeadLines {
  Integer Lines = 0;                      // the first lines looked at
  Boolean All = true;                     // every one of them lets margins through
  Integer Largest = 0;                    // the largest of their top and bottom margins, rounded
  const THtLineBlock* LastBox = nullptr;  // the first box of the last line looked at
};

// Marks the breaking of F's lines for its duration. The lines before the current one stand as they are until the
// breaking ends, except when a breaking of the same flow runs inside it: what was kept for the outer one is then
// dropped.
class TBreakRunMark {
 public:
  explicit TBreakRunMark(const TFlow& F);
  ~TBreakRunMark();
  TBreakRunMark(const TBreakRunMark&) = delete;
  TBreakRunMark& operator=(const TBreakRunMark&) = delete;
};

// What the innermost line breaking on this thread keeps about F's lines; nil when that breaking is not F's (nothing
// is kept outside a breaking: the lines may change before the next question).
TEmptyLeadLines* KeptEmptyLead(const TFlow& F);

}  // namespace ht
