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

void TBlockSide::Add(Single Top, Single Bottom, Single Width, TStyledHTMLNode* Element) {
  if (std::isnan(Top) || std::isnan(Bottom)) return;
  Top = std::max(0.0f, Top);
  if (!(Width > 0)) return;
  const TBlockSideRec band{Top, Bottom, Width, Element};
  auto& r = Recs;
  if (!r.empty() && r[0].Top >= Bottom) {
    r.insert(r.begin(), band);
    return;
  }
  size_t i = 0;
  while (i < r.size() && !(Top < r[i].Bottom)) ++i;
  if (i == r.size()) {
    r.push_back(band);
    return;
  }
  if (r[i].Top == Top && r[i].Bottom == Bottom) {
    r[i].Width = std::max(r[i].Width, Width);
    return;
  }
  if (r[i].Top >= Bottom) {
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(i), band);
    return;
  }
  // The new band overlaps r[i]: the part of r[i] above it stays as it was.
  if (Top > r[i].Top) {
    TBlockSideRec above = r[i];
    above.Bottom = Top;
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(i), above);
    ++i;
  }
  r[i].Top = Top;
  if (r[i].Bottom >= Bottom) {
    if (r[i].Bottom > Bottom) {
      TBlockSideRec below = r[i];
      below.Top = Bottom;
      r.insert(r.begin() + static_cast<std::ptrdiff_t>(i + 1), below);
    }
    r[i].Bottom = Bottom;
    r[i].Width = Width;
    return;
  }
  r[i].Bottom = Bottom;
  r[i].Width = Width;
  size_t j = i + 1;
  while (j < r.size() && !(Bottom < r[j].Bottom)) ++j;
  if (j == r.size()) {
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(i + 1), r.end());
  } else if (j == i + 1) {
    if (Bottom > r[j].Top) r[j].Top = Bottom;
  } else {
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(i + 1), r.begin() + static_cast<std::ptrdiff_t>(j));
  }
}

void TBlockSide::CopyFrom(const TBlockSide& Source, Single DX, Single DY) {
  if (&Source == this) return;
  Clear();
  for (const TBlockSideRec& b : Source.Recs) {
    const Single width = b.Width - DX;
    const Single bottom = b.Bottom - DY;
    if (width > 0 && bottom > 0) Recs.push_back({std::max(0.0f, b.Top - DY), bottom, width, b.Element});
  }
}

Single TBlockSide::ClearTop() const { return Recs.empty() ? 0 : Recs.back().Bottom; }

Single TBlockSide::MaxWidthInBand(Single Y1, Single Y2) const {
  Single r = 0;
  // Contacts of less than a pixel do not count.
  for (const TBlockSideRec& b : Recs)
    if ((Y1 <= b.Top && b.Top < Y2 - 1) || (b.Top <= Y1 && Y1 < b.Bottom - 1)) r = std::max(r, b.Width);
  return r;
}

void TBlockSide::LowestFloat(Single& Width, Single& Bottom) const {
  Width = 0;
  Bottom = 0;
  for (const TBlockSideRec& b : Recs)
    if (b.Width >= Width) {
      Width = b.Width;
      Bottom = b.Bottom;
    }
}

Single TBlockSide::FitOnSide(Single W, Single Y, Single H, Single Avail, TStyledHTMLNode* Element,
                             Single& Extent) const {
  Extent = 0;
  const Single clearTop = ClearTop();
  if (Recs.empty() || Y >= clearTop) return Y;
  if (W >= Avail) return std::max(Y, clearTop);
  // A band of the box itself never pushes it down (a nil box owns no band).
  auto own = [Element](const TBlockSideRec& b) { return Element && b.Element == Element; };
  size_t i = 0;
  for (; i < Recs.size() && Recs[i].Bottom <= Y; ++i)
    if (own(Recs[i])) return Y;
  for (; i < Recs.size(); ++i) {
    const TBlockSideRec& b = Recs[i];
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
