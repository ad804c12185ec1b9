#include "css/css_block_floats.h"

#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_styled_node.h"

namespace ht {

namespace {

// The two-sided search moves a pixel at a time and gives up this far below where it started.
constexpr Single kFitSearchLimit = 3000;
constexpr Integer kFitSearchSteps = 3000;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// One side

void TBlockSide::Sync() const {
  if (FSeen == Recs.size()) return;
  FOwned.clear();
  for (const TBlockSideRec& b : Recs)
    if (b.Element) ++FOwned[b.Element];
  FSeen = Recs.size();
  FWidestKnown = false;
}

void TBlockSide::Inserted(size_t At, const TBlockSideRec& Band) {
  Recs.insert(Recs.begin() + static_cast<std::ptrdiff_t>(At), Band);
  ++FSeen;
  if (Band.Element) ++FOwned[Band.Element];
}

void TBlockSide::Erase(size_t From, size_t To) {
  for (size_t k = From; k < To; ++k) {
    ++Visits;
    const auto it = Recs[k].Element ? FOwned.find(Recs[k].Element) : FOwned.end();
    if (it != FOwned.end() && --it->second == 0) FOwned.erase(it);
  }
  Recs.erase(Recs.begin() + static_cast<std::ptrdiff_t>(From), Recs.begin() + static_cast<std::ptrdiff_t>(To));
  FSeen = Recs.size();
}

// A band that came in whole or grew wider: the widest band is this one when it is at least as wide and no
// higher (bands never share a top).
void TBlockSide::Widened(const TBlockSideRec& Band) const {
  if (!FWidestKnown) return;
  if (Band.Width > FWidest.Width || (Band.Width == FWidest.Width && Band.Top >= FWidest.Top)) FWidest = Band;
}

void TBlockSide::Clear() {
  Recs.clear();
  FOwned.clear();
  FSeen = 0;
  FWidestKnown = false;
}

void TBlockSide::Add(Single Top, Single Bottom, Single Width, TStyledHTMLNode* Element) {
  if (std::isnan(Top) || std::isnan(Bottom)) return;
  Top = std::max(0.0f, Top);
  // A float that lies wholly above the block (or whose margins leave it no height) narrows no line.
  if (!(Width > 0) || !(Bottom > Top)) return;
  Sync();
  const TBlockSideRec band{Top, Bottom, Width, Element};
  auto& r = Recs;
  if (!r.empty() && r[0].Top >= Bottom) {
    Inserted(0, band);
    Widened(band);
    return;
  }
  // The first band that reaches below the new top.
  size_t i = static_cast<size_t>(
      std::partition_point(r.begin(), r.end(), [Top](const TBlockSideRec& b) { return !(Top < b.Bottom); }) -
      r.begin());
  if (i == r.size()) {
    Inserted(i, band);
    Widened(band);
    return;
  }
  if (r[i].Top == Top && r[i].Bottom == Bottom) {
    if (Width > r[i].Width) {
      r[i].Width = Width;
      if (FWidestKnown && FWidest.Top == Top) FWidest = r[i];
      Widened(r[i]);
    }
    return;
  }
  if (r[i].Top >= Bottom) {
    Inserted(i, band);
    Widened(band);
    return;
  }
  // The new band overlaps r[i]: the part of r[i] above it stays as it was. Widths may shrink from here on.
  FWidestKnown = false;
  if (Top > r[i].Top) {
    TBlockSideRec above = r[i];
    above.Bottom = Top;
    Inserted(i, above);
    ++i;
  }
  r[i].Top = Top;
  if (r[i].Bottom >= Bottom) {
    if (r[i].Bottom > Bottom) {
      TBlockSideRec below = r[i];
      below.Top = Bottom;
      Inserted(i + 1, below);
    }
    r[i].Bottom = Bottom;
    r[i].Width = Width;
    return;
  }
  r[i].Bottom = Bottom;
  r[i].Width = Width;
  // The bands it covers go; the first it reaches into starts below it.
  size_t j = i + 1;
  while (j < r.size() && !(Bottom < r[j].Bottom)) ++j;
  Erase(i + 1, j);
  if (i + 1 < r.size() && Bottom > r[i + 1].Top) r[i + 1].Top = Bottom;
}

void TBlockSide::CopyFrom(const TBlockSide& Source, Single DX, Single DY) {
  if (&Source == this) return;
  Clear();
  // Bands that end above the new top are left behind without being read.
  const auto from = std::partition_point(Source.Recs.begin(), Source.Recs.end(),
                                         [DY](const TBlockSideRec& b) { return !(b.Bottom - DY > 0); });
  for (auto it = from; it != Source.Recs.end(); ++it) {
    const TBlockSideRec& b = *it;
    ++Visits;
    const Single width = b.Width - DX;
    const Single bottom = b.Bottom - DY;
    if (width > 0 && bottom > 0) Recs.push_back({std::max(0.0f, b.Top - DY), bottom, width, b.Element});
  }
  Sync();
}

Single TBlockSide::ClearTop() const { return Recs.empty() ? 0 : Recs.back().Bottom; }

Single TBlockSide::MaxWidthInBand(Single Y1, Single Y2) const {
  // A band counts when it starts inside Y1 .. Y2 or runs on past Y1, contacts of less than a pixel apart. Those
  // ending above Y1 come first and those starting below both Y1 and Y2 come last; only the bands between are read.
  const auto lo = std::partition_point(Recs.begin(), Recs.end(), [Y1](const TBlockSideRec& b) {
    return !(b.Bottom - 1 > Y1 || b.Top >= Y1);
  });
  const auto hi = std::partition_point(lo, Recs.end(), [Y1, Y2](const TBlockSideRec& b) {
    return !(b.Top > Y1 && b.Top >= Y2 - 1);
  });
  Single r = 0;
  for (auto it = lo; it < hi; ++it) {
    const TBlockSideRec& b = *it;
    ++Visits;
    if ((Y1 <= b.Top && b.Top < Y2 - 1) || (b.Top <= Y1 && Y1 < b.Bottom - 1)) r = std::max(r, b.Width);
  }
  return r;
}

void TBlockSide::LowestFloat(Single& Width, Single& Bottom) const {
  Sync();
  if (!FWidestKnown) {
    FWidest = TBlockSideRec{};
    for (const TBlockSideRec& b : Recs) {
      ++Visits;
      if (b.Width >= FWidest.Width) FWidest = b;
    }
    FWidestKnown = true;
  }
  Width = FWidest.Width;
  Bottom = FWidest.Bottom;
}

Single TBlockSide::FitOnSide(Single W, Single Y, Single H, Single Avail, TStyledHTMLNode* Element,
                             Single& Extent) const {
  Extent = 0;
  const Single clearTop = ClearTop();
  if (Recs.empty() || Y >= clearTop) return Y;
  if (W >= Avail) return std::max(Y, clearTop);
  // A band of the box itself never pushes it down (a nil box owns no band).
  auto own = [Element](const TBlockSideRec& b) { return Element && b.Element == Element; };
  Sync();
  size_t i = 0;
  if (Element && FOwned.count(Element)) {
    for (; i < Recs.size() && Recs[i].Bottom <= Y; ++i, ++Visits)
      if (own(Recs[i])) return Y;
  } else {
    i = static_cast<size_t>(
        std::partition_point(Recs.begin(), Recs.end(), [Y](const TBlockSideRec& b) { return b.Bottom <= Y; }) -
        Recs.begin());
  }
  for (; i < Recs.size(); ++i) {
    const TBlockSideRec& b = Recs[i];
    ++Visits;
    if (own(b)) return Y;
    if (b.Top > Y + H || (b.Top == Y + H && H > 0)) {
      Extent = 0;
      return Y;
    }
    if (Y + H >= b.Bottom && Avail - W >= b.Width) {
      Extent = b.Width;
      return Y;
    }
    Extent = MaxWidthInBand(Y, Y + H);
    if (Avail - W >= Extent) return Y;
    Y = b.Bottom;
  }
  Extent = 0;
  return Y;
}

// ---------------------------------------------------------------------------------------------------------------
// The map

void TBlockFloats::InheritFromContainer() {
  TStyledHTMLNode* c = Owner ? Owner->Container : nullptr;
  if (!c || c == Owner || Owner->IsBlockContainer()) return;
  const TBlockFloats* from = c->ExistingFloatMap();
  if (!from) return;
  Left.CopyFrom(from->Left, Owner->OuterRect.Left + Owner->LeftDelta(), Owner->OuterRect.Top + Owner->TopDelta());
  const TRectF ir = Owner->InnerRect();
  Right.CopyFrom(from->Right, c->InnerWidth - ir.Right, ir.Top);
}

void TBlockFloats::AddFloat(TStyledHTMLNode* E, Boolean ApplyRelative) {
  if (!E) return;
  TRectF r = E->OuterRect;
  if (r.Bottom - r.Top == 0 || r.Right - r.Left == 0) return;
  TBaseElementStyle* s = E->BaseStyle();
  if (!s) return;
  if (ApplyRelative && s->fPosition == epRelative) {
    const Single dx = s->Left().ToPixels();
    const Single dy = s->Top().ToPixels();
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
  }
  const TFloat side = s->Float();
  if (side == fLeft) {
    Left.Add(r.Top, r.Bottom, r.Right, E);
    PassUp(r.Top, r.Bottom, r.Right, 0, E);
  } else if (side == fRight) {
    const Single extent = (Owner ? Owner->InnerWidth : 0) - r.Left;
    Right.Add(r.Top, r.Bottom, extent, E);
    PassUp(r.Top, r.Bottom, 0, extent, E);
  }
}

void TBlockFloats::AddFloatRect(Single Top, Single Bottom, Single LeftExtent, Single RightExtent,
                                TStyledHTMLNode* E) {
  if (LeftExtent > 0) Left.Add(Top, Bottom, LeftExtent, E);
  if (RightExtent > 0) Right.Add(Top, Bottom, RightExtent, E);
  PassUp(Top, Bottom, LeftExtent, RightExtent, E);
}

// Hands bands of this map on to the containers, each in its own coordinates, up to the first block container.
// A loop rather than a call per level, so that a deep tree costs no stack.
void TBlockFloats::PassUp(Single Top, Single Bottom, Single LeftExtent, Single RightExtent, TStyledHTMLNode* E) {
  for (TStyledHTMLNode* owner = Owner; owner;) {
    TStyledHTMLNode* c = owner->Container;
    if (!c || c == owner || owner->IsBlockContainer()) return;
    const TRectF ir = owner->InnerRect();
    Top += ir.Top;
    Bottom += ir.Top;
    const bool left = LeftExtent > 0, right = RightExtent > 0;
    LeftExtent = left ? ir.Left + LeftExtent : 0;
    RightExtent = right ? RightExtent + c->InnerWidth - ir.Right : 0;
    TBlockFloats& map = c->FloatMap();
    if (left) map.Left.Add(Top, Bottom, LeftExtent, E);
    if (right) map.Right.Add(Top, Bottom, RightExtent, E);
    owner = c;
  }
}

Single TBlockFloats::FitTop(Single W, Single Y, Single H, TStyledHTMLNode* E, Single& LeftExtent,
                            Single& RightExtent, Boolean ClearLeft, Boolean ClearRight) {
  LeftExtent = 0;
  RightExtent = 0;
  if (Left.Recs.empty() && Right.Recs.empty()) return Y;
  const Single avail = Owner ? Owner->InnerWidth : 0;
  const Single callerY = Y;
  const bool tooWide = W > avail;
  auto clearLeft = [&] {
    if ((ClearLeft || tooWide) && Left.MaxWidthInBand(Y, Y + H) != 0) Y = std::max(Y, Left.ClearTop());
  };
  clearLeft();
  if ((ClearRight || tooWide) && Right.MaxWidthInBand(Y, Y + H) != 0) {
    Y = std::max(Y, Right.ClearTop());
    clearLeft();
  }
  if (tooWide || (ClearLeft && ClearRight) || (Y >= Left.ClearTop() && Y >= Right.ClearTop())) return Y;
  if (ClearLeft || Left.Recs.empty() || Y >= Left.ClearTop()) return Right.FitOnSide(W, Y, H, avail, E, RightExtent);
  if (ClearRight || Right.Recs.empty() || Y >= Right.ClearTop()) return Left.FitOnSide(W, Y, H, avail, E, LeftExtent);
  // Floats on both sides: a pixel at a time, a bounded number of steps (far down a tall block a step of one
  // pixel no longer moves a Single, and the count still ends the search).
  for (Integer steps = 0;;) {
    LeftExtent = Left.MaxWidthInBand(Y, Y + H);
    RightExtent = Right.MaxWidthInBand(Y, Y + H);
    if (LeftExtent + RightExtent + W <= avail) return Y;
    Y = Y + 1;
    if (Y - callerY > kFitSearchLimit || ++steps > kFitSearchSteps) return Y;
  }
}

Single TBlockFloats::FreeWidth(Single Y, Single H, Single& LeftExtent, Single& RightExtent) {
  LeftExtent = 0;
  RightExtent = 0;
  const Single a = Owner ? Owner->InnerWidth : 0;
  if ((Left.Recs.empty() && Right.Recs.empty()) || (Y >= Left.ClearTop() && Y >= Right.ClearTop())) return a;
  LeftExtent = Left.MaxWidthInBand(Y, Y + H);
  RightExtent = Right.MaxWidthInBand(Y, Y + H);
  return std::max(0.0f, a - LeftExtent - RightExtent);
}

}  // namespace ht
