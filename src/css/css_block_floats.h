// The float map of a block: for each side, the vertical bands that left or right floats occupy and how far each
// reaches into the block, in the coordinates of the owner's content box. Placement (fitting, free width, passing
// floats to the container) lives with the layout of floats.
#pragma once

#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStyledHTMLNode;

struct TBlockSideRec {
  Single Top = 0;     // inclusive
  Single Bottom = 0;  // exclusive
  Single Width = 0;
  TStyledHTMLNode* Element = nullptr;  // the float that made the band; not owned
};

class TBlockSide : public TObject {
 public:
  std::vector<TBlockSideRec> Recs;  // sorted by Top
  void Clear() { Recs.clear(); }
};

class TBlockFloats : public TObject {
 public:
  explicit TBlockFloats(TStyledHTMLNode* AOwner) : Owner(AOwner) {}
  TBlockSide Left;
  TBlockSide Right;
  TStyledHTMLNode* Owner;  // not owned

  // Clears both sides (the start of a layout pass of the owner).
  void Reset() {
    Left.Clear();
    Right.Clear();
  }
};

}  // namespace ht
