// The float map of a block: for each side, the vertical bands that left or right floats occupy and how far each
// reaches into the block, in the coordinates of the owner's content box (y down; a left band's width runs from
// the content box's left edge, a right band's from its right edge). Layout asks it where a float fits, how much
// room is left beside the floats, and adds every float it places; a block that starts no float context of its own
// takes its container's floats and passes its own up to it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStyledHTMLNode;

struct TBlockSideRec {
  Single Top = 0;     // inclusive
  Single Bottom = 0;  // exclusive
  Single Width = 0;
  TStyledHTMLNode* Element = nullptr;  // the float that made the band; not owned, only compared
};

class TBlockSide : public TObject {
 public:
  // Sorted by Top, never empty bands; overlapping bands are merged, so that the bottoms are sorted as well and
  // every query finds its bands by halving instead of reading them all (a message may hold many thousands).
  std::vector<TBlockSideRec> Recs;
  // Bands read by the calls below since this side was made: the work they did, for growth checks.
  mutable size_t Visits = 0;

  // Adds a band, merging it with the bands it overlaps (the newer width counts where they meet). A band of no
  // height adds nothing.
  void Add(Single Top, Single Bottom, Single Width, TStyledHTMLNode* Element);
  // Replaces the bands by those of Source moved by (-DX, -DY); bands that end up empty are dropped.
  void CopyFrom(const TBlockSide& Source, Single DX, Single DY);
  void Clear();
  // The bottom of the lowest band; 0 without bands.
  Single ClearTop() const;
  // The greatest width of the bands that meet Y1 .. Y2 by at least a pixel; 0 when none does.
  Single MaxWidthInBand(Single Y1, Single Y2) const;
  // The width and bottom of the widest band (the lowest of equally wide ones); both 0 without bands.
  void LowestFloat(Single& Width, Single& Bottom) const;
  // The first top at or below Y where a box of W x H fits beside this side's floats in Avail; Extent is the room
  // the floats take there.
  Single FitOnSide(Single W, Single Y, Single H, Single Avail, TStyledHTMLNode* Element, Single& Extent) const;

 private:
  // Bookkeeping beside Recs, brought up to date when Recs was changed from outside (tests build bands directly).
  void Sync() const;
  void Inserted(size_t At, const TBlockSideRec& Band);
  void Erase(size_t From, size_t To);
  void Widened(const TBlockSideRec& Band) const;
  // Bands per float that made them, so that a box owning none skips the bands above it at once.
  mutable std::unordered_map<TStyledHTMLNode*, size_t> FOwned;
  mutable size_t FSeen = 0;  // Recs.size() as the bookkeeping last knew it
  // The widest band, kept while bands are only added or widened; worked out again after a merge.
  mutable bool FWidestKnown = false;
  mutable TBlockSideRec FWidest;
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
  // Takes the container's floats in the owner's coordinates, unless the owner starts a float context.
  void InheritFromContainer();
  // Adds a laid-out float (its margin box), moved by its relative offsets when asked, and passes it up to the
  // containers up to the first block container.
  void AddFloat(TStyledHTMLNode* E, Boolean ApplyRelative);
  // Adds bands given in this map's coordinates and passes them up likewise.
  void AddFloatRect(Single Top, Single Bottom, Single LeftExtent, Single RightExtent, TStyledHTMLNode* E);
  // The top at or below Y where a box of W x H fits between the floats, with the room the floats take on each
  // side there; ClearLeft and ClearRight put it below all floats of that side.
  Single FitTop(Single W, Single Y, Single H, TStyledHTMLNode* E, Single& LeftExtent, Single& RightExtent,
                Boolean ClearLeft, Boolean ClearRight);
  // The width left between the floats in the band Y .. Y + H, never negative.
  Single FreeWidth(Single Y, Single H, Single& LeftExtent, Single& RightExtent);

 private:
  void PassUp(Single Top, Single Bottom, Single LeftExtent, Single RightExtent, TStyledHTMLNode* E);
};

}  // namespace ht
