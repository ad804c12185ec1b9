// The box geometry of styled nodes: box deltas from the style, the size flags that tell layout which sizes are
// settled before the content is laid out, rectangles and deltas, size limits, classification and containers.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "css/css_container_memo.h"
#include "css/css_styled_node.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

bool IsPercent(const TMeasure& M) { return M.FMUnit == muPercent; }

// Lists the displays that take the block branch in CalcSizeFlags. Rows and row groups are left out
// because they copy their container's flags instead; inline boxes have a branch of their own.
bool IsBlockLike(TDisplayStyle D) {
  switch (D) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsTableCell:
    case dsListItem:
    case dsFlex:
    case dsInlineFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

// What is remembered of an inline node with children: its parent when it was styled, and its container.
struct TContainerEntry {
  const THtNode* Parent = nullptr;
  TStyledHTMLNode* Container = nullptr;
};
// Counts open scopes on this thread. The memo is read and written only while this is above zero,
// and nested scopes share the one map.
thread_local int tContainerMemoDepth = 0;
// Owns nothing: keys and containers are plain pointers, and a hit dereferences the remembered
// container. The nodes of a pass must therefore live until the outermost scope closes.
thread_local std::unordered_map<const TStyledHTMLNode*, TContainerEntry> tContainerMemo;
// Only grows: FindContainer adds one for each ancestor it visits, so a pass is measured by the
// difference of two readings.
thread_local int64_t tContainerSteps = 0;

// A node that ends the walk up: no style, not inline, or floated.
bool EndsContainerWalk(const TBaseElementStyle* S) { return !S || S->fDisplay != dsInline || S->Float() != fNone; }

// Turns a width that differs from zero only by rounding noise into an exact 0, so later
// comparisons with 0 hold.
Single CleanZero(Single V) { return SameValue(V, 0.0f) ? 0 : V; }

// The limit is applied in 64 bits, before the narrowing cast; a huge coordinate ends at plus or
// minus UnlimitedSize instead of wrapping round.
Integer ClampPixels(Int64 V) { return static_cast<Integer>(std::clamp<Int64>(V, -UnlimitedSize, UnlimitedSize)); }

// A node that is its own parent counts as having none; without that test the walks up the tree
// would never end.
TStyledHTMLNode* StyledParent(const TStyledHTMLNode* N) {
  THtNode* p = const_cast<TStyledHTMLNode*>(N)->Parent();
  return p && p != N ? AsStyledNode(p) : nullptr;
}

// Blank means that each character lies below '!': spaces, tabs, line breaks and other control
// characters. A no-break space (U+00A0) lies above it and counts as content. Empty text is blank.
bool IsBlankText(StringView S) {
  for (Char c : S)
    if (c >= u'!') return false;
  return true;
}

}  // namespace

Boolean TStyledHTMLNode::Floated() const { return FStyle && FStyle->Float() != fNone; }

// Root here means without a styled parent, so a node can be a root to layout even if Parent()
// returns something.
Boolean TStyledHTMLNode::IsRoot() const { return StyledParent(this) == nullptr; }

// ---------------------------------------------------------------------------------------------------------------
// Container, rectangles of the box, the width's dependence

namespace {

// Emptying a hash map clears its whole bucket array, which keeps the size of the largest pass: after a pass over a
// long chat, every small pass (one message appended) would pay for the whole chat. A large one is given back.
void ForgetContainerMemo() {
  constexpr size_t kKeptBuckets = 256;
  // Swapping with an empty temporary frees the old bucket array when the statement ends, which
  // clear() does not do. A map of up to 256 buckets is cleared in place and keeps its array for
  // the next pass.
  if (tContainerMemo.bucket_count() > kKeptBuckets)
    std::unordered_map<const TStyledHTMLNode*, TContainerEntry>().swap(tContainerMemo);
  else if (!tContainerMemo.empty())
    tContainerMemo.clear();
}

}  // namespace

// Only the outermost scope starts with an empty memo; an inner one keeps what the outer pass has
// gathered. The depth is per thread, so a scope must be closed on the thread that opened it.
TContainerMemoScope::TContainerMemoScope() {
  if (tContainerMemoDepth++ == 0) ForgetContainerMemo();
}

// The last scope to close drops the entries, so no node pointer is kept between passes.
TContainerMemoScope::~TContainerMemoScope() {
  if (--tContainerMemoDepth == 0) ForgetContainerMemo();
}

int64_t ContainerSearchSteps() { return tContainerSteps; }

// Walks up from the parent to the first node that ends the walk and makes it the Container. Within
// a memo scope, long chains of nested inline nodes are cut short: after a span in a div is
// remembered as leading to the div, its child needs one step, however many inline levels lie above
// the span.
void TStyledHTMLNode::FindContainer() {
  TStyledHTMLNode* found = nullptr;
  THtNode* p = Parent();
  const bool memo = tContainerMemoDepth > 0;
  for (TStyledHTMLNode* n = p && p != this ? AsStyledNode(p) : nullptr; n;) {
    ++tContainerSteps;
    if (EndsContainerWalk(n->BaseStyle())) {
      found = n;
      break;
    }
    // An inline ancestor styled earlier in this pass knows where its walk ended, as long as it still stands where
    // it stood then and what it found still ends a walk.
    if (memo) {
      // The entry is used only if n still has the parent it was stored with. Otherwise it is
      // passed over and the walk goes on by hand, which costs time but gives the current answer.
      const auto it = tContainerMemo.find(n);
      if (it != tContainerMemo.end() && it->second.Parent == n->Parent() &&
          EndsContainerWalk(it->second.Container->BaseStyle())) {
        found = it->second.Container;
        break;
      }
    }
    THtNode* up = n->Parent();
    n = up && up != n ? AsStyledNode(up) : nullptr;
  }
  // Remembered for the children to come: only for an inline node that has some, and only a container found among
  // the ancestors (the fallback below depends on the node asking).
  if (memo && found && Count() > 0 && !EndsContainerWalk(BaseStyle())) tContainerMemo[this] = {p, found};
  // No ancestor ended the walk: the root serves, or the node itself if the root is not a styled
  // node. Container is thus not null after this call, and a node that is its own container marks
  // the end of the walks along containers.
  if (!found) {
    found = AsStyledNode(Root());
    if (!found) found = this;
  }
  // The style is bound again only when the container really changed, so calling this repeatedly on
  // a settled tree costs just the walk.
  if (found != Container) {
    Container = found;
    BindStyle();
  }
}

// Derives the content size from OuterRect, which must be set first. With an outer width of 200, no
// scroll bar, margins of 10, paddings of 5 and borders of 1 on each side, InnerWidth is 200 - 20 -
// 10 - 2 = 168. There is no lower bound: deltas larger than the box give a negative size.
void TStyledHTMLNode::CalcRects() {
  const TBaseElementStyle* s = FStyle.get();
  Single w = OuterRect.Right - OuterRect.Left - static_cast<Single>(VScrollBarWidth());
  Single h = OuterRect.Bottom - OuterRect.Top - static_cast<Single>(HScrollBarHeight());
  if (!s) {
    InnerWidth = w;
    InnerHeight = h;
    return;
  }
  // A cell's margins take no room from its content. For the other displays, a group of deltas
  // counts only if the style has it in GeneralProps, whatever the fields hold.
  if (s->fDisplay != dsTableCell && s->GeneralProps.Contains(cgMargin)) {
    w -= MarginLeft + MarginRight;
    h -= MarginTop + MarginBottom;
  }
  if (s->GeneralProps.Contains(cgPadding)) {
    w -= FPaddingLeft + FPaddingRight;
    h -= PaddingTop + PaddingBottom;
  }
  if (s->GeneralProps.Contains(cgBorder)) {
    w -= BorderLeft + BorderRight;
    h -= BorderTop + BorderBottom;
  }
  InnerWidth = w;
  InnerHeight = h;
}

TRectF TStyledHTMLNode::BorderRect() const {
  return TRectF{OuterRect.Left + MarginLeft, OuterRect.Top + MarginTop, OuterRect.Right - MarginRight,
                OuterRect.Bottom - MarginBottom};
}

// The content rectangle in the same coordinates as OuterRect. Unlike CalcRects, it takes the
// stored deltas as they are, without asking GeneralProps or the display.
TRectF TStyledHTMLNode::InnerRect() {
  TRectF r;
  r.Left = OuterRect.Left + MarginLeft + BorderLeft + PaddingLeft();
  r.Top = OuterRect.Top + MarginTop + BorderTop + PaddingTop;
  r.Right = OuterRect.Right - static_cast<Single>(VScrollBarWidth()) - MarginRight - PaddingRight() - BorderRight;
  r.Bottom = OuterRect.Bottom - static_cast<Single>(HScrollBarHeight()) - MarginBottom - BorderBottom - PaddingBottom;
  return r;
}

// Tells whether the width hangs on something not settled by a length. A width of 50% inside a
// 300-pixel block is not relative, because the block answers false; the same 50% inside a float of
// auto width is, because the float shrinks to fit.
Boolean TStyledHTMLNode::RelativeWidth() {
  TBaseElementStyle* s = FStyle.get();
  THtNode* p = Parent();
  if (!s || !p || p == this) return false;
  // Passes the question up one container at a time. The test against this stops the recursion at a
  // node that is its own container.
  auto containers = [this] { return Container && Container != this && Container->RelativeWidth(); };
  const TMeasure w = s->Width();
  if (!w.GetAuto()) return w.FMUnit == muPercent && containers();
  // Shrink to fit: out of flow, or an inline-level box.
  const TElementPosition pos = s->fPosition;
  // These boxes take their auto width from their content, so the answer is true without asking the
  // containers.
  if (pos == epAbsolute || pos == epFixed || pos == epRunning || s->Float() != fNone) return true;
  const TDisplayStyle d = s->fDisplay;
  if (d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable) return true;
  return containers();
}

TRectF TStyledHTMLNode::Rects(Integer) { return BorderRect(); }

Integer TStyledHTMLNode::StyleHeight() { return FStyle ? FStyle->Height().ToIntPixels() : 0; }

// ---------------------------------------------------------------------------------------------------------------
// Box deltas

void TStyledHTMLNode::CalcBoxDeltas() {
  // Sets the deltas that do not depend on the container. Padding or borders with a relative part
  // are set to 0 here and filled in by CalcRelativeBoxDeltas, which CalcSizeFlags calls.
  TBaseElementStyle* s = FStyle.get();
  if (!s) return;
  const TCSSGeneralProperties applies = s->GeneralProps, relative = s->RelativeProps;
  const TDisplayStyle d = s->fDisplay;
  // Only the left and right margins are taken here. If the condition fails they keep their stored
  // values, whereas padding and borders drop to 0.
  if (applies.Contains(cgMargin) && !relative.Contains(cgMargin) && d != dsTableRow && d != dsTableRowGroup &&
      d != dsTableCell) {
    MarginRight = s->MarginRightPx();
    MarginLeft = s->MarginLeftPx();
  }
  if (!applies.Contains(cgPadding) || relative.Contains(cgPadding)) {
    PaddingTop = FPaddingRight = PaddingBottom = FPaddingLeft = 0;
  } else {
    PaddingTop = s->PaddingTopPx();
    FPaddingRight = s->PaddingRightPx();
    PaddingBottom = s->PaddingBottomPx();
    FPaddingLeft = s->PaddingLeftPx();
  }
  if (!applies.Contains(cgBorder) || relative.Contains(cgBorder)) {
    BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
  } else {
    BorderTop = CleanZero(s->BorderTopWidthPx());
    BorderRight = CleanZero(s->BorderRightWidthPx());
    BorderBottom = CleanZero(s->BorderBottomWidthPx());
    BorderLeft = CleanZero(s->BorderLeftWidthPx());
  }
  if (Flags.Contains(efVertical)) {
    // A vertical box is turned: its top is the horizontal box's left.
    std::swap(MarginTop, MarginLeft);
    std::swap(MarginBottom, MarginRight);
    std::swap(PaddingTop, FPaddingLeft);
    std::swap(PaddingBottom, FPaddingRight);
    std::swap(BorderTop, BorderLeft);
    std::swap(BorderBottom, BorderRight);
  }
}

// Fills in the padding and borders that CalcBoxDeltas left at 0. All four sides are read afresh
// before a vertical box is turned, so a repeated call does not turn them back.
void TStyledHTMLNode::CalcRelativeBoxDeltas() {
  TBaseElementStyle* s = FStyle.get();
  if (!s) return;
  const bool vertical = Flags.Contains(efVertical);
  if (s->RelativeProps.Contains(cgPadding)) {
    PaddingTop = s->PaddingTopPx();
    FPaddingRight = s->PaddingRightPx();
    PaddingBottom = s->PaddingBottomPx();
    FPaddingLeft = s->PaddingLeftPx();
    if (vertical) {
      std::swap(PaddingTop, FPaddingLeft);
      std::swap(PaddingBottom, FPaddingRight);
    }
  }
  if (s->RelativeProps.Contains(cgBorder)) {
    BorderTop = s->BorderTopWidthPx();
    BorderRight = s->BorderRightWidthPx();
    BorderBottom = s->BorderBottomWidthPx();
    BorderLeft = s->BorderLeftWidthPx();
    if (vertical) {
      std::swap(BorderTop, BorderLeft);
      std::swap(BorderBottom, BorderRight);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Size flags

void TStyledHTMLNode::CalcSizeFlags(Boolean Reset) {
  // Known bits say that a size is settled before the content is laid out; fixed bits come from
  // lengths, or from a container whose width is fixed. The container's flags are read below, so
  // containers must be done before the nodes inside them.
  TBaseElementStyle* s = FStyle.get();
  if (!s || s->fDisplay == dsNone) return;
  CalcRelativeBoxDeltas();
  TStyledHTMLNode* c = Container;
  // A root, or a node that is its own container, starts with a settled width, which gives the
  // nodes below something to build on. Without Reset the old bits stay and new ones are mostly
  // added to them.
  if (Reset) SizeFlags = c == this || IsRoot() ? szWidthFixed | szWidthKnown : 0;
  if (GetUserWidth() != 0) SizeFlags |= szWidthFixed | szWidthKnown;
  TDisplayStyle d = s->fDisplay;
  // A replaced inline element has a size of its own, so it goes through the block branch, where
  // its width and height are examined. The change is local: the style keeps its display.
  if (d == dsInline && IsReplacedElement()) d = dsInlineBlock;
  // Without a container both known tests are false, so percentages settle nothing.
  const Cardinal cf = c ? c->SizeFlags : 0;
  const bool cwKnown = cf & szWidthKnown;
  const bool chKnown = cf & szHeightKnown;
  const bool marginsApply = s->GeneralProps.Contains(cgMargin);
  const bool paddingsApply = s->GeneralProps.Contains(cgPadding);
  const bool deltasRelative = s->RelativeProps.Contains(cgMargin) || s->RelativeProps.Contains(cgPadding);
  // A percentage adds only its known bit, and only when the container's matching size is known.
  auto sizeBits = [this](const TMeasure& M, Cardinal Fixed, Cardinal Known, bool ContainerKnown) {
    if (IsPercent(M)) {
      if (ContainerKnown) SizeFlags |= Known;
    } else {
      SizeFlags |= Fixed | Known;
    }
  };
  auto declared = [s](TCSSProperty Id) { return s->PropertySet[static_cast<size_t>(Id)]; };
  // Deltas of two sides: fixed when both margins are fixed lengths and neither padding is a percentage. The four
  // lengths are read only when a percentage may be among them: every block pays this twice a pass.
  using TSide = TMeasure (TBaseElementStyle::*)();
  // With margins of 10 pixels and a left padding of 5%, only the known bit is set, and only if the
  // container's size is known. An auto margin is handled in the same way. If the style has no
  // relative margin or padding, both bits are set without reading a length.
  auto deltaBits = [&](TCSSProperty M1, TCSSProperty M2, TCSSProperty P1, TCSSProperty P2, TSide m1, TSide m2,
                       TSide p1, TSide p2, Cardinal Fixed, Cardinal Known, bool ContainerKnown) {
    if (deltasRelative && (declared(M1) || declared(M2) || declared(P1) || declared(P2))) {
      const TMeasure a = (s->*m1)(), b = (s->*m2)();
      if (!a.GetAuto() && !b.GetAuto() && !IsPercent(a) && !IsPercent(b) && !IsPercent((s->*p1)()) &&
          !IsPercent((s->*p2)()))
        SizeFlags |= Fixed | Known;
      else if (ContainerKnown)
        SizeFlags |= Known;
    } else {
      SizeFlags |= Fixed | Known;
    }
  };

  // Horizontal.
  if (d == dsInline) {
    // An inline box has no width to wait for, so its width counts as settled whatever the style
    // says; only its deltas can depend on the container.
    SizeFlags |= szWidthFixed | szWidthKnown;
    const bool rel = (marginsApply && (IsPercent(s->MarginRight()) || IsPercent(s->MarginLeft()))) ||
                     (paddingsApply && s->RelativeProps.Contains(cgPadding) &&
                      (IsPercent(s->PaddingRight()) || IsPercent(s->PaddingLeft())));
    if (rel) {
      if (cwKnown) SizeFlags |= szHDeltasKnown;
    } else {
      SizeFlags |= szHDeltasFixed | szHDeltasKnown;
    }
  } else if (d == dsTableRow || d == dsTableRowGroup) {
    // Rows and row groups take over all the container's flags, vertical ones included. This
    // replaces the bits set above, even those from a user width, and nothing below may run after
    // it.
    SizeFlags = cf;
    return;
  } else if (IsBlockLike(d)) {
    const TMeasure minW = s->MinWidth(), maxW = s->MaxWidth(), width = s->Width();
    const bool hasMin = declared(cspMinWidth) && !minW.GetAuto();
    const bool hasMax = declared(cspMaxWidth) && !maxW.GetAuto();
    if (!width.GetAuto()) {
      // A cell's width is treated like a percentage even when it is a length: it is known only if
      // the container's width is, and it is not fixed by itself.
      if (IsPercent(width) || d == dsTableCell) {
        if (cwKnown) SizeFlags |= szWidthKnown;
      } else {
        SizeFlags |= szWidthFixed | szWidthKnown;
      }
    } else if (hasMin && hasMax && minW.FMUnit == maxW.FMUnit && SameValue(minW.FValue, maxW.FValue)) {
      // Equal limits pin an auto width. A minimum and maximum of 200 pixels make it fixed and
      // known; 50% for both makes it known only, and only in a container of known width.
      sizeBits(minW, szWidthFixed, szWidthKnown, cwKnown);
    }
    const TElementPosition pos = s->fPosition;
    const TBaseElementStyle* cs = c ? c->BaseStyle() : nullptr;
    // A block in normal flow is settled by its container, so it takes over the known bit and, if
    // present, the fixed bit. This also holds for a declared width: 50% in a container of fixed
    // width gets known above and fixed here. Items of a flex container are left out, since flex
    // layout sizes them.
    if (cwKnown && (d == dsBlock || d == dsListItem || d == dsFlex) && !Floated() &&
        (pos == epStatic || pos == epRelative) && !(cs && cs->fDisplay == dsFlex)) {
      SizeFlags |= szWidthKnown;
      if (cf & szWidthFixed) SizeFlags |= szWidthFixed;
    } else if (cwKnown && (pos == epAbsolute || pos == epFixed) && !s->Left().GetAuto() && !s->Right().GetAuto()) {
      // With both edges given, the width is the space between them. It follows the container, so
      // it is known but not fixed.
      SizeFlags |= szWidthKnown;
    } else if (pos == epRunning) {
      // An assignment, not an addition: it discards the bits gathered so far. The limit and delta
      // bits are added after it and survive.
      SizeFlags = szWidthFixed | szWidthKnown;
    }
    if (hasMin) sizeBits(minW, szMinWidthFixed, szMinWidthKnown, cwKnown);
    if (hasMax) sizeBits(maxW, szMaxWidthFixed, szMaxWidthKnown, cwKnown);
    deltaBits(cspMarginLeft, cspMarginRight, cspPaddingLeft, cspPaddingRight, &TBaseElementStyle::MarginLeft,
              &TBaseElementStyle::MarginRight, &TBaseElementStyle::PaddingLeft, &TBaseElementStyle::PaddingRight,
              szHDeltasFixed, szHDeltasKnown, cwKnown);
  }

  // Vertical.
  if (d == dsInline) {
    // Height and its limits do not constrain an inline box, so all six bits are set at once and
    // nothing waits for them.
    SizeFlags |= szHeightFixed | szHeightKnown | szMinHeightFixed | szMinHeightKnown | szMaxHeightFixed |
                 szMaxHeightKnown;
    const bool rel = (marginsApply && (IsPercent(s->MarginTop()) || IsPercent(s->MarginBottom()))) ||
                     (paddingsApply && (IsPercent(s->PaddingTop()) || IsPercent(s->PaddingBottom())));
    if (rel) {
      if (chKnown) SizeFlags |= szVDeltasKnown;
    } else {
      SizeFlags |= szVDeltasFixed | szVDeltasKnown;
    }
  } else if (IsBlockLike(d)) {
    const TMeasure height = s->Height(), minH = s->MinHeight(), maxH = s->MaxHeight();
    // An auto height sets no bit here, as it comes from the content. Unlike the width, it gains
    // nothing from a container of known height merely by being in normal flow.
    if (!height.GetAuto()) sizeBits(height, szHeightFixed, szHeightKnown, chKnown);
    if (!minH.GetAuto() && !maxH.GetAuto() && minH.FMUnit == maxH.FMUnit && SameValue(minH.FValue, maxH.FValue))
      sizeBits(minH, szHeightFixed, szHeightKnown, chKnown);
    const TElementPosition pos = s->fPosition;
    // The vertical counterpart of the left and right edges: top and bottom together settle the
    // height once the container's is known.
    if (chKnown && (pos == epAbsolute || pos == epFixed) && !s->Top().GetAuto() && !s->Bottom().GetAuto())
      SizeFlags |= szHeightKnown;
    if (!minH.GetAuto()) sizeBits(minH, szMinHeightFixed, szMinHeightKnown, chKnown);
    if (!maxH.GetAuto()) sizeBits(maxH, szMaxHeightFixed, szMaxHeightKnown, chKnown);
    deltaBits(cspMarginTop, cspMarginBottom, cspPaddingTop, cspPaddingBottom, &TBaseElementStyle::MarginTop,
              &TBaseElementStyle::MarginBottom, &TBaseElementStyle::PaddingTop, &TBaseElementStyle::PaddingBottom,
              szVDeltasFixed, szVDeltasKnown, chKnown);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Rectangles and deltas

TRectF TStyledHTMLNode::PaddingRect() const {
  // The box inside the borders, padding included. Scroll bars are not taken off, unlike in
  // InnerRect.
  return TRectF{OuterRect.Left + MarginLeft + BorderLeft, OuterRect.Top + MarginTop + BorderTop,
                OuterRect.Right - MarginRight - BorderRight, OuterRect.Bottom - MarginBottom - BorderBottom};
}

// Only OuterRect is moved. The other rectangles are computed from it on demand and so follow by
// themselves.
void TStyledHTMLNode::OffsetRects(Single dx, Single dy) {
  OuterRect.Left += dx;
  OuterRect.Right += dx;
  OuterRect.Top += dy;
  OuterRect.Bottom += dy;
}

Single TStyledHTMLNode::LeftDelta() const { return PaddingLeft() + MarginLeft + BorderLeft; }
Single TStyledHTMLNode::TopDelta() const { return PaddingTop + MarginTop + BorderTop; }
// Scroll bars sit at the right and the bottom, so only these two deltas include them.
Single TStyledHTMLNode::RightDelta() {
  return PaddingRight() + MarginRight + BorderRight + static_cast<Single>(VScrollBarWidth());
}
Single TStyledHTMLNode::BottomDelta() {
  return PaddingBottom + MarginBottom + BorderBottom + static_cast<Single>(HScrollBarHeight());
}

// The part of the horizontal deltas inside the borders: scroll bar and padding. Margins and
// borders belong to OuterDeltaX, so the two can be added without counting anything twice. Text
// nodes have neither.
Single TStyledHTMLNode::InnerDeltaX() {
  if (Flags.Contains(efText)) return 0;
  Single r = static_cast<Single>(VScrollBarWidth());
  if (FStyle && FStyle->GeneralProps.Contains(cgPadding)) r += FPaddingLeft + FPaddingRight;
  return r;
}

Single TStyledHTMLNode::InnerDeltaY() {
  if (Flags.Contains(efText)) return 0;
  Single r = static_cast<Single>(HScrollBarHeight());
  if (FStyle && FStyle->GeneralProps.Contains(cgPadding)) r += PaddingTop + PaddingBottom;
  return r;
}

Single TStyledHTMLNode::OuterDeltaX() const {
  if (Flags.Contains(efText) || !FStyle) return 0;
  Single r = 0;
  if (FStyle->GeneralProps.Contains(cgMargin)) r += MarginLeft + MarginRight;
  if (FStyle->GeneralProps.Contains(cgBorder)) r += BorderLeft + BorderRight;
  return r;
}

Single TStyledHTMLNode::OuterDeltaY() const {
  // The vertical margins and borders of an inline box do not add to the height of its line, so it
  // answers 0 here, though OuterDeltaX does count its horizontal ones.
  if (Flags.Contains(efText) || !FStyle || FStyle->fDisplay == dsInline) return 0;
  Single r = 0;
  if (FStyle->GeneralProps.Contains(cgMargin)) r += MarginTop + MarginBottom;
  if (FStyle->GeneralProps.Contains(cgBorder)) r += BorderTop + BorderBottom;
  return r;
}

// The left edge of the content on the page. Rounding comes first and the clamp second, so an
// extreme position still fits an Integer.
Integer TStyledHTMLNode::PageX() { return ClampPixels(Round(GetRealLeft() + InnerRect().Left)); }
Integer TStyledHTMLNode::PageY() { return ClampPixels(Round(GetRealTop() + InnerRect().Top)); }

// Moves X along the reading direction: from 100 by 20 it goes to 80 in a right-to-left node and to
// 120 otherwise. A node without style counts as left to right.
void TStyledHTMLNode::RTLInc(Integer& X, Integer Value) const {
  if (FStyle && FStyle->CalculatedDirection == cdRTL)
    X -= Value;
  else
    X += Value;
}

// ---------------------------------------------------------------------------------------------------------------
// Sizes

Integer TStyledHTMLNode::MinWidth() {
  if (!FStyle) return 0;
  Integer r = FStyle->PropertySet[cspMinWidth] ? FStyle->MinWidth().ToIntPixels() : 0;
  // A table of fixed width is not made narrower than that width: with a minimum of 100 and a width
  // of 300 the answer is 300. The flag comes from CalcSizeFlags, which must have run.
  if (FStyle->fDisplay == dsTable && (SizeFlags & szWidthFixed)) r = std::max(r, FStyle->Width().ToIntPixels());
  return r;
}

Integer TStyledHTMLNode::MaxWidth() {
  if (!FStyle || !FStyle->PropertySet[cspMaxWidth]) return UnlimitedSize;
  TMeasure m = FStyle->MaxWidth();
  if (m.GetAuto()) return UnlimitedSize;
  // A relative limit means nothing until the container's width is known. Until then the node
  // counts as unlimited, so that it is not squeezed to a share of an unsettled width.
  if (m.Relative() && !(Container && (Container->SizeFlags & szWidthKnown))) return UnlimitedSize;
  return m.ToIntPixels();
}

Integer TStyledHTMLNode::MinHeight() {
  return FStyle && FStyle->PropertySet[cspMinHeight] ? FStyle->MinHeight().ToIntPixels() : 0;
}

Integer TStyledHTMLNode::MaxHeight() {
  if (!FStyle || !FStyle->PropertySet[cspMaxHeight]) return UnlimitedSize;
  TMeasure m = FStyle->MaxHeight();
  return m.GetAuto() ? UnlimitedSize : m.ToIntPixels();
}

// Follows percentages upwards until something decides. A height of 50% in a 100% box in an auto
// box is relative; if the outermost box is 300 pixels high instead, it is not.
Boolean TStyledHTMLNode::RelativeHeight() {
  // Each step moves to the container; the walk ends at the root or at a height that does not depend on it.
  for (TStyledHTMLNode* n = this; n;) {
    if (n->IsRoot() || !n->FStyle) return false;
    const TMeasure h = n->FStyle->Height();
    if (h.GetAuto()) return true;
    if (!IsPercent(h)) return false;
    if (!n->Container || n->Container == n) return false;
    n = n->Container;
  }
  return false;
}

// Marks this node and its containers up to and including the first of fixed width. The bit is set
// before the test, so a node that is itself fixed is still marked, and the walk ends there.
void TStyledHTMLNode::GrowtoContainer() {
  for (TStyledHTMLNode* n = this; n;) {
    n->SizeFlags |= szGrowToContainer;
    if (n->Container == n || (n->SizeFlags & szWidthFixed)) break;
    n = n->Container;
  }
}

Integer TStyledHTMLNode::ColumnCount() {
  if (!FStyle) return 1;
  const Integer n = FStyle->ColumnCount();
  // A declared count above 1 wins over a column width and is not subject to the limit of 1000
  // below.
  if (n > 1) return n;
  // Without a column width there is one column: the set answers before the length is read (every flow asks).
  if (!FStyle->PropertySet[static_cast<size_t>(cspColumnWidth)]) return 1;
  TMeasure width = FStyle->ColumnWidth();
  if (width.GetAuto()) return 1;
  TMeasure gapM = FStyle->ColumnGap();
  const double gap = gapM.ToPixels();
  const double w = width.ToPixels();
  // Columns without width, or an answer that is no number, give one column; so does a box narrower than one.
  const double step = gap + w;
  // Written as a negation so that a NaN step is caught too; a test for step <= 0 would let it
  // through.
  if (!(step > 0)) return 1;
  // n columns need only n - 1 gaps, so one gap is added to the width before dividing. With 640
  // pixels, columns of 200 and a gap of 20, (640 + 20) / 220 gives 3, while 640 / 220 would give
  // 2. InnerWidth must already be set by CalcRects.
  const double count = (InnerWidth + gap) / step;
  // Must come before Trunc, since an infinity or NaN has no integer value to convert to.
  if (!std::isfinite(count)) return 1;
  return static_cast<Integer>(std::clamp<Int64>(Trunc(count), 1, 1000));
}

// Side 0 is the top and 2 the bottom; for other values only the kind of box is checked. A border
// or padding on the side keeps the margins apart.
Boolean TStyledHTMLNode::MarginCollapsible(Integer Side) {
  if (IsTextNode() || !FStyle) return false;
  const TDisplayStyle d = FStyle->fDisplay;
  if (d != dsBlock && d != dsTableRow && d != dsTableRowGroup && d != dsListItem) return false;
  const TElementPosition p = FStyle->fPosition;
  if (p == epAbsolute || p == epFixed || p == epRunning || Floated()) return false;
  if (Side == 0) {
    // The border's style decides, not its width: a solid border of width 0 still prevents
    // collapsing. The padding below is the stored field, so the box deltas must be up to date.
    if (FStyle->BorderTopStyle() != lsNone) return false;
    return !FStyle->MarginTop().GetAuto() && PaddingTop == 0;
  }
  if (Side == 2) {
    if (FStyle->BorderBottomStyle() != lsNone) return false;
    return !FStyle->MarginBottom().GetAuto() && PaddingBottom == 0;
  }
  return true;
}

// Sides run clockwise from the top: 0 top, 1 right, 2 bottom, 3 left. Unlike MarginCollapsible,
// this admits flex boxes and tables and does not look at borders or padding.
Boolean TStyledHTMLNode::MarginNotAuto(Integer Side) {
  if (IsTextNode() || !FStyle) return false;
  const TDisplayStyle d = FStyle->fDisplay;
  // A table's margins collapse with its neighbours' as a block's do.
  if (d != dsBlock && d != dsTableRow && d != dsTableRowGroup && d != dsListItem && d != dsFlex && d != dsTable)
    return false;
  const TElementPosition p = FStyle->fPosition;
  if (p == epAbsolute || p == epFixed || p == epRunning || Floated()) return false;
  switch (Side) {
    case 0: return !FStyle->MarginTop().GetAuto();
    case 1: return !FStyle->MarginRight().GetAuto();
    case 2: return !FStyle->MarginBottom().GetAuto();
    case 3: return !FStyle->MarginLeft().GetAuto();
    default: return true;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Classification and containers

Boolean TStyledHTMLNode::OutofFlow() const {
  if (!FStyle) return false;
  const TElementPosition p = FStyle->fPosition;
  return p == epAbsolute || p == epFixed || p == epRunning || Floated();
}

Boolean TStyledHTMLNode::IsBlock() {
  if (IsTextNode() || !FStyle) return false;
  switch (FStyle->fDisplay) {
    case dsBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsListItem:
    case dsFlex:
      return true;
    default:
      return false;
  }
}

Boolean TStyledHTMLNode::IsBlockOrInlineBlock() {
  if (IsTextNode() || !FStyle) return false;
  const TDisplayStyle d = FStyle->fDisplay;
  // Decided by exclusion, so table rows, cells and inline tables count as well; inline flex boxes
  // do not.
  return d != dsInline && d != dsNone && d != dsInlineFlex;
}

// A plain block or list item is not a container by its display alone. It becomes one when it is
// the root, has no style, is out of flow, clips or scrolls its overflow on either axis, or is the
// body.
Boolean TStyledHTMLNode::IsBlockContainer() {
  if (IsTextNode()) return false;
  if (IsRoot() || !FStyle) return true;
  switch (FStyle->fDisplay) {
    case dsInlineBlock:
    case dsTable:
    case dsTableRow:
    case dsTableCell:
    case dsFlex:
    case dsInlineFlex:
    case dsInlineTable:
      return true;
    default:
      break;
  }
  const TElementPosition p = FStyle->fPosition;
  if (p == epAbsolute || p == epFixed || p == epRunning || Floated()) return true;
  if (FStyle->OverflowX() != eoVisible || FStyle->OverflowY() != eoVisible) return true;
  return Tag() == u"body";
}

Boolean TStyledHTMLNode::IsAbsoluteContainer() {
  if (IsTextNode()) return false;
  if (IsRoot() || !FStyle) return true;
  // Broader than a test of the position: floats and transformed nodes serve as containers too.
  return FStyle->fPosition != epStatic || Floated() || FStyle->HasTransform();
}

Boolean TStyledHTMLNode::InFixedContainer() {
  // Begins with the node itself, so a fixed node is in a fixed container by this answer. A node
  // that is its own container ends the loop.
  for (TStyledHTMLNode* n = this; n; n = n->Container == n ? nullptr : n->Container) {
    const TBaseElementStyle* s = n->FStyle.get();
    if (s && (s->fPosition == epFixed || s->fPosition == epRunning)) return true;
  }
  return false;
}

Boolean TStyledHTMLNode::InAbsoluteContainer() {
  for (TStyledHTMLNode* n = this; n; n = n->Container == n ? nullptr : n->Container) {
    const TBaseElementStyle* s = n->FStyle.get();
    if (s && (s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning)) return true;
  }
  return false;
}

// Starts at Container and goes from container to container, not through the tree parents. Null
// means that none of them qualifies.
TStyledHTMLNode* TStyledHTMLNode::BlockContainer() {
  for (TStyledHTMLNode* n = Container; n; n = n->Container == n ? nullptr : n->Container)
    if (n->IsBlockContainer()) return n;
  return nullptr;
}

// Walks the tree parents, passing over those without style. An ancestor whose display is inline is
// skipped even when floated, whereas FindContainer stops at it.
TStyledHTMLNode* TStyledHTMLNode::NearestBlockParent() {
  for (TStyledHTMLNode* n = StyledParent(this); n; n = StyledParent(n))
    if (n->FStyle && n->FStyle->fDisplay != dsInline) return n;
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::PositionedAncestor() {
  TStyledHTMLNode* top = this;
  for (TStyledHTMLNode* n = StyledParent(this); n; n = StyledParent(n)) {
    if (n->FStyle && (n->FStyle->fPosition != epStatic || n->Floated())) return n;
    top = n;
  }
  // If nothing positioned or floated was met, the topmost styled ancestor answers. A node without
  // a styled parent asks Root() instead.
  return top == this ? AsStyledNode(Root()) : top;
}

TStyledHTMLNode* TStyledHTMLNode::FirstNonEmptyChild() {
  for (Integer i = 0; i < Count(); ++i) {
    TStyledHTMLNode* c = AsStyledNode(GetNode(i));
    if (!c) continue;
    // Only text can be empty here: a child that is not text is returned even if it has no content
    // or is not visible. Text must be visible and contain more than blanks.
    if (!c->IsTextNode() || (c->Visible() && !IsBlankText(c->Content()))) return c;
  }
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::LastNonEmptyChild() {
  for (Integer i = Count() - 1; i >= 0; --i) {
    TStyledHTMLNode* c = AsStyledNode(GetNode(i));
    if (!c) continue;
    if (!c->IsTextNode() || (c->Visible() && !IsBlankText(c->Content()))) return c;
  }
  return nullptr;
}

Boolean TStyledHTMLNode::SameLine(TStyledHTMLNode* E) {
  if (!E || E->Container != Container) return false;
  return E->StartLine() <= EndLine() && E->EndLine() >= StartLine();
}

// ---------------------------------------------------------------------------------------------------------------
// Float map access

Single TStyledHTMLNode::GetLeft(Single y1, Single y2) const {
  // A node without a float map has no floats taking room, so the answer is 0; asking does not
  // create a map.
  return ExistingFloatMap() ? ExistingFloatMap()->Left.MaxWidthInBand(y1, y2) : 0;
}

Single TStyledHTMLNode::GetRight(Single y1, Single y2) const {
  return ExistingFloatMap() ? ExistingFloatMap()->Right.MaxWidthInBand(y1, y2) : 0;
}

Single TStyledHTMLNode::GetLeftClearTop(TStyledHTMLNode*) const { return ExistingFloatMap() ? ExistingFloatMap()->Left.ClearTop() : 0; }

Single TStyledHTMLNode::GetRightClearTop(TStyledHTMLNode*) const {
  return ExistingFloatMap() ? ExistingFloatMap()->Right.ClearTop() : 0;
}

}  // namespace ht
