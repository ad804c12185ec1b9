// Small helpers shared by the layout pass, margin collapsing, line breaking and flexible boxes. Lengths come from
// outside input (chat HTML and CSS), so every conversion to whole pixels saturates instead of overflowing.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/graphics_routines.h"
#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "platform/rtl/numbers.h"

namespace ht {

// Whether E's container is one of E's ancestors (and so certainly alive). While a subtree is destroyed each child
// takes the answer of its dying parent, so tearing down a deep tree does not walk up to the container per element.
Boolean ContainerIsAncestor(const TStyledHTMLNode* E);

// A 64-bit pixel count kept within the range layout works in.
inline Integer ClampPx(Int64 V) { return static_cast<Integer>(std::clamp<Int64>(V, -UnlimitedSize, UnlimitedSize)); }
// Rounded to whole pixels, halves to even, saturating.
inline Integer RoundPx(double V) { return ClampPx(Round(V)); }
// Rounded up, saturating.
inline Integer CeilPx(double V) { return std::isnan(V) ? 0 : ClampPx(Ceil(V)); }
// Rounded like RoundPx, except that a value that is no finite number counts 0: a box from outside input placed as a
// control or a picture lands at the origin rather than at the size limit.
inline Integer RoundFinitePx(double V) { return std::isfinite(V) ? RoundPx(V) : 0; }
// Truncated toward zero, saturating.
inline Integer TruncPx(double V) { return ClampPx(Trunc(V)); }

// A size from outside input that layout can use: NaN counts 0 and nothing goes beyond the size limit either way.
inline Single FiniteLength(double V) {
  if (std::isnan(V)) return 0;
  return static_cast<Single>(std::clamp(V, -static_cast<double>(UnlimitedSize), static_cast<double>(UnlimitedSize)));
}

// A length in pixels with its percentage reference; auto counts 0.
inline Single LengthPx(TMeasure M, Single Reference) {
  if (M.GetAuto()) return 0;
  if (M.MUnit() == muPercent) M.Parent = &Reference;
  return M.ToPixels();
}

// A float of its own to the left or right (a footnote is no float here).
inline Boolean IsFloated(const TBaseElementStyle* S) {
  const TFloat f = S ? S->Float() : fNone;
  return f == fLeft || f == fRight;
}

// An inline-level box laid out as one box: inline-block, inline-flex, inline-table.
inline Boolean IsInlineBoxDisplay(TDisplayStyle D) {
  return D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// Displays whose element lays out and paints one box of its own; every other one (inline boxes, inline-flex, text)
// is laid out and painted line by line.
inline Boolean IsWholeBoxDisplay(TDisplayStyle D) {
  switch (D) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsTableCell:
    case dsListItem:
    case dsFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

// R moved by (DX, DY).
inline TRectF Shifted(TRectF R, Single DX, Single DY) { return TRectF{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

class TElement;
class THtDocument;

// How the boxes inside a container grow the scrollable area: each axis only while no container up to the document
// clips or scrolls it, and not at all inside a fixed box or once neither axis grows.
struct TContentGrowth {
  Boolean X = true, Y = true, Fixed = false;
  Boolean None() const { return Fixed || (!X && !Y); }
  // Inside one more container of style S (none: no change).
  TContentGrowth Through(const TBaseElementStyle* S) const;
};
// That of the boxes whose container is C (element_geometry.cpp).
TContentGrowth ContentGrowthIn(TStyledHTMLNode* C, const THtDocument* Doc);

// Held over the layout of an element's content: the boxes inside it take its origin and growth from here instead of
// a walk to the root.
struct TOriginScope {
  explicit TOriginScope(TElement* E);
  ~TOriginScope();
  TOriginScope(const TOriginScope&) = delete;
  TOriginScope& operator=(const TOriginScope&) = delete;
};
// A margin passed through containers around the layout under way: the origins kept of them are taken anew.
void NoteOriginsMoved();
// Steps up to a container that origins and growths took on this thread so far (a work count for tests of deep
// trees).
Int64 OriginWalkSteps();

}  // namespace ht
