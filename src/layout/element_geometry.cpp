// Element geometry: where an element's local box (OuterRect, in its container's content coordinates) lies in the
// document, on the drawing surface, in device pixels and in the host window; CSS transforms as matrices and the
// points they move; the part of an inline element on each of its lines; overflow scrolling.
//
// Painting and hit testing share these rules, so a click lands where the element was drawn. Sizes come from outside
// input (chat CSS), so every conversion to whole pixels saturates and NaN gives 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "canvas/canvas.h"
#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "css/css_transform.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flex_layout.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "layout/text_element.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

Integer ToInteger(Int64 V) {
  return static_cast<Integer>(std::clamp<Int64>(V, std::numeric_limits<Integer>::min(),
                                                 std::numeric_limits<Integer>::max()));
}

// Halves to even, saturating; NaN gives 0.
Integer RoundPixels(double V) { return ToInteger(Round(V)); }

Boolean IsDragged(const TElement* E) { return E->Flags.Contains(efDrag) && E->Flags.Contains(efDragMoved); }

TElementPosition PositionOf(const TElement* E) { return E->Style() ? E->Style()->Position() : epStatic; }

TDisplayStyle DisplayOf(const TElement* E) { return E->Style() ? E->Style()->Display() : dsInline; }

Boolean IsInlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// The ancestor whose padding box holds an absolutely positioned element that gives neither offset on an axis: the
// nearest one (parent chain) that lays out boxes of its own.
TElement* StaticPositionAncestor(TElement* E) {
  for (TElement* p = E->Parent(); p; p = p->Parent()) {
    if (!p->IsTextNode() && IsWholeBoxDisplay(DisplayOf(p))) return p;
  }
  return nullptr;
}

Boolean BothAuto(TMeasure A, TMeasure B) { return A.GetAuto() && B.GetAuto(); }

Boolean IsHeading(TBaseElementStyle* S) { return S->RunningBlock() == u"heading"; }

// A block's rectangle in its flow; a vertical block's left and top are its X and Y.
TRectF BlockRect(const THtLineBlock* B) { return TRectF{B->X(), B->Y(), B->X() + B->XSize(), B->Y() + B->YSize()}; }

// The numbers of a transform function: scale factors and angles are plain numbers (a percentage scales by its
// hundredth).
Single Number(const TMeasure& M) { return M.FMUnit == muPercent ? M.FValue / 100 : M.FValue; }

}  // namespace

// ---- Coordinate origins -------------------------------------------------------------------------------------------

namespace {

// Elements laying out their content on this thread, innermost last, with their own origin (RealLeft, RealTop) and
// how the boxes of their content grow the scrollable area: the boxes inside one ask for these over and over (where
// they start, where their growth lands), and a walk to the root each time made every box cost its depth. The layout
// of an element's content moves nothing above the element but for margins passing through the containers around
// it, which mark every origin taken before as stale (NoteOriginsMoved).
struct TOriginFrame {
  TElement* E = nullptr;
  Single Left = 0, Top = 0;
  UInt64 Epoch = 0;
  TContentGrowth Growth;  // of the boxes whose container E is
};
thread_local std::vector<TOriginFrame> tOriginFrames;
thread_local UInt64 tOriginEpoch = 0;
// Set while the check walks to the root without the frames.
thread_local Boolean tOriginWalk = false;
thread_local Int64 tOriginWalkSteps = 0;

// How boxes whose container is C grow the scrollable area, from a walk up from C.
TContentGrowth WalkedGrowth(TStyledHTMLNode* C, const THtDocument* Doc) {
  TContentGrowth g;
  for (TStyledHTMLNode* c = C; c && c != Doc; c = c->Container) {
    if (!tOriginWalk) ++tOriginWalkSteps;  // the check's own walks are not the layout's work
    g = g.Through(c->BaseStyle());
    if (c->Container == c) break;
  }
  return g;
}

// The frame of C when it is one of the two innermost (the layout of C's content runs, or C's is the flow its
// positioned boxes are placed from), brought up to date first when margins moved boxes since it was taken.
TOriginFrame* FrameOf(const TStyledHTMLNode* C);

void Refresh(size_t I) {
  TOriginFrame& f = tOriginFrames[I];
  TElement* c = AsElement(f.E->Container);
  if (I > 0 && c && tOriginFrames[I - 1].E == c) {
    if (tOriginFrames[I - 1].Epoch != tOriginEpoch) Refresh(I - 1);
    f.Left = f.E->RealLeftFrom(tOriginFrames[I - 1].Left);
    f.Top = f.E->RealTopFrom(tOriginFrames[I - 1].Top);
  } else {
    f.Left = f.E->RealLeft();
    f.Top = f.E->RealTop();
  }
  f.Epoch = tOriginEpoch;
}

TOriginFrame* FrameOf(const TStyledHTMLNode* C) {
  if (tOriginWalk) return nullptr;
  const size_t n = tOriginFrames.size();
  for (size_t k = n; k > 0 && k + 2 > n; --k) {
    TOriginFrame& f = tOriginFrames[k - 1];
    if (f.E != C) continue;
    if (f.Epoch != tOriginEpoch) Refresh(k - 1);
    return &f;
  }
  return nullptr;
}

// A value taken from a frame, compared with the walk when the check is on.
Single Checked(TElement* E, Single Kept, Single (TElement::*Walk)()) {
  if (!FlexKeyChecking()) return Kept;
  tOriginWalk = true;
  const Single walked = (E->*Walk)();
  tOriginWalk = false;
  if (std::memcmp(&walked, &Kept, sizeof(Single)) != 0) NoteFlexKeyMismatch("origin kept past a move around", E);
  return Kept;
}

}  // namespace

TContentGrowth TContentGrowth::Through(const TBaseElementStyle* S) const {
  TContentGrowth g = *this;
  if (!S) return g;
  if (S->OverflowY() != eoVisible) g.Y = false;
  if (S->OverflowX() != eoVisible) g.X = false;
  if (S->Position() == epFixed) g.Fixed = true;
  return g;
}

TOriginScope::TOriginScope(TElement* E) {
  TOriginFrame f;
  f.E = E;
  TStyledHTMLNode* c = E->Container;
  const TOriginFrame* outer = c && c != E ? FrameOf(c) : nullptr;
  f.Left = E->RealLeft();
  f.Top = E->RealTop();
  f.Epoch = tOriginEpoch;
  const THtDocument* Doc = E->Document;
  if (E == Doc) {
    f.Growth = TContentGrowth{};
  } else if (outer) {
    f.Growth = outer->Growth.Through(E->BaseStyle());
  } else {
    f.Growth = WalkedGrowth(E, Doc);
  }
  tOriginFrames.push_back(f);
}

TOriginScope::~TOriginScope() { tOriginFrames.pop_back(); }

void NoteOriginsMoved() { ++tOriginEpoch; }

Int64 OriginWalkSteps() { return tOriginWalkSteps; }

TContentGrowth ContentGrowthIn(TStyledHTMLNode* C, const THtDocument* Doc) {
  if (const TOriginFrame* f = FrameOf(C)) {
    if (FlexKeyChecking()) {
      tOriginWalk = true;
      const TContentGrowth w = WalkedGrowth(C, Doc);
      tOriginWalk = false;
      if (w.X != f->Growth.X || w.Y != f->Growth.Y || w.Fixed != f->Growth.Fixed)
        NoteFlexKeyMismatch("growth kept past a change around", f->E);
    }
    return f->Growth;
  }
  return WalkedGrowth(C, Doc);
}

// The container's own origin is asked for once: asking it twice per level (once for the flow offset, once for the
// positioned offset) made nested absolutely positioned boxes cost twice as much per level.
Single TElement::GetRealLeft() {
  TElement* c = AsElement(Container);
  if (!c || c == this) return RealLeftFrom(0);
  if (const TOriginFrame* f = FrameOf(c)) return Checked(this, RealLeftFrom(f->Left), &TElement::GetRealLeft);
  if (!tOriginWalk) ++tOriginWalkSteps;
  return RealLeftFrom(c->RealLeft());
}

Single TElement::RealLeftFrom(Single cReal) { return RealLeftIn(AsElement(Container), cReal); }

void TElement::GetRealOrigin(Single& X, Single& Y) {
  TElement* c = AsElement(Container);
  Single cx = 0, cy = 0;
  if (c && c != this) {
    if (const TOriginFrame* f = FrameOf(c)) {
      X = Checked(this, RealLeftIn(c, f->Left), &TElement::GetRealLeft);
      Y = Checked(this, RealTopIn(c, f->Top), &TElement::GetRealTop);
      return;
    }
    if (!tOriginWalk) ++tOriginWalkSteps;
    c->GetRealOrigin(cx, cy);
  }
  X = RealLeftIn(c, cx);
  Y = RealTopIn(c, cy);
}

Single TElement::RealLeftIn(TElement* c, Single cReal) {
  Single base = 0;
  if (c && c != this) {
    base = cReal + c->OuterRect.Left + c->LeftDelta();
    if (c->FOverflow) base -= static_cast<Single>(c->FOverflow->HOffset());
  }
  if (!FStyle) return base;
  const Single dragX = Document && IsDragged(this) ? static_cast<Single>(Document->DragX) : 0;
  switch (FStyle->Position()) {
    case epRelative:
      return base + dragX;
    case epAbsolute:
      if (BothAuto(FStyle->Left(), FStyle->Right())) {
        if (TElement* a = StaticPositionAncestor(this))
          base = (a == c ? cReal : a->RealLeft()) + a->PaddingRect().Left;
      } else if (c && c != this) {
        base = cReal + c->PaddingRect().Left;
      }
      return base + dragX;
    case epFixed:
      return (Document ? -Document->FDocOffsetX : 0) + dragX;
    case epRunning:
      return base - (Document ? static_cast<Single>(Document->PageMargins.Left) : 0);
    default:
      return base;
  }
}

Single TElement::GetRealTop() {
  TElement* c = AsElement(Container);
  if (!c || c == this) return RealTopFrom(0);
  if (const TOriginFrame* f = FrameOf(c)) return Checked(this, RealTopFrom(f->Top), &TElement::GetRealTop);
  if (!tOriginWalk) ++tOriginWalkSteps;
  return RealTopFrom(c->RealTop());
}

Single TElement::RealTopFrom(Single cReal) { return RealTopIn(AsElement(Container), cReal); }

Single TElement::RealTopIn(TElement* c, Single cReal) {
  Single base = 0;
  if (c && c != this) {
    base = cReal + c->OuterRect.Top + c->TopDelta();
    // A float is placed by the float map, which already sits below the cell's vertical offset.
    const Boolean floated = IsFloated(FStyle.get());
    if (!floated || DisplayOf(c) == dsTableCell) base += c->VDelta;
    if (c->FOverflow) base -= static_cast<Single>(c->FOverflow->VOffset());
  }
  if (!FStyle) return base;
  const Single dragY = Document && IsDragged(this) ? static_cast<Single>(Document->DragY) : 0;
  switch (FStyle->Position()) {
    case epRelative:
      return base + dragY;
    case epAbsolute:
      if (BothAuto(FStyle->Top(), FStyle->Bottom())) {
        if (TElement* a = StaticPositionAncestor(this))
          base = (a == c ? cReal : a->RealTop()) + a->PaddingRect().Top + a->VDelta;
      } else if (c && c != this) {
        TStyledHTMLNode* positioned = PositionedAncestor();
        base = cReal + c->PaddingRect().Top + (positioned ? positioned->VDelta : 0);
      }
      return base + dragY;
    case epFixed:
      return (Document ? -Document->FDocOffsetY : 0) + dragY;
    case epRunning: {
      if (!Document) return base;
      const THtPageMargins& m = Document->PageMargins;
      if (IsHeading(FStyle.get()))
        base -= static_cast<Single>(m.Top);
      else if (Document->Paged)
        base = Document->PageHeightPixels - static_cast<Single>(m.Bottom) - static_cast<Single>(m.Top);
      return base - Document->FDocOffsetY;
    }
    default:
      return base;
  }
}

Single TElement::GetSurfaceLeft() {
  if (!FStyle || !Document) return RealLeft();
  switch (FStyle->Position()) {
    case epFixed:
      return -Document->FDocOffsetX;
    case epRunning:
      return -Document->FDocOffsetX - static_cast<Single>(Document->PageMargins.Left);
    default:
      return RealLeft();
  }
}

Single TElement::GetSurfaceTop() {
  if (!FStyle || !Document) return RealTop();
  const THtPageMargins& m = Document->PageMargins;
  switch (FStyle->Position()) {
    case epFixed:
      return -Document->FDocOffsetY;
    case epRunning:
      if (IsHeading(FStyle.get())) return -Document->FDocOffsetY - static_cast<Single>(m.Top);
      return Document->PageHeightPixels - static_cast<Single>(m.Bottom) - Document->FDocOffsetY -
             static_cast<Single>(m.Top);
    default:
      return RealTop();
  }
}

void TElement::AddContentOffset(Single& X, Single& Y) {
  X += OuterRect.Left + LeftDelta();
  Y += OuterRect.Top + TopDelta() + VDelta;
  if (FOverflow) {
    X -= static_cast<Single>(FOverflow->HOffset());
    Y -= static_cast<Single>(FOverflow->VOffset());
  }
}

void TElement::AdjustDrawOffset(THtDrawInfo& DI) {
  const TElementPosition pos = PositionOf(this);
  if (pos == epAbsolute && FStyle) {
    if (TElement* c = AsElement(Container); c && c != this && DisplayOf(c) == dsInline) c->AdjustDrawOffset(DI);
    // Drawn from the positioned ancestor's padding box on each axis that gives an offset.
    if (!BothAuto(FStyle->Top(), FStyle->Bottom())) DI.CY = DI.ACY;
    if (!BothAuto(FStyle->Left(), FStyle->Right())) DI.CX = DI.ACX;
  } else if (pos == epFixed && Document) {
    DI.CX = -Document->FDocOffsetX;
    DI.CY = Document->Paged ? -static_cast<Single>(Document->PageMargins.Top) : -Document->FDocOffsetY;
  } else if (pos == epRunning && Document) {
    const THtPageMargins& m = Document->PageMargins;
    const Single bottomArea = Document->PageHeightPixels - static_cast<Single>(m.Bottom) - static_cast<Single>(m.Top);
    const String block = FStyle->RunningBlock();
    if (block == u"heading") {
      DI.CX = -static_cast<Single>(m.Left);
      DI.CY = -static_cast<Single>(m.Top);
    } else if (block == u"footer") {
      DI.CX = -static_cast<Single>(m.Left);
      DI.CY = bottomArea + Document->FFooterOffset;
    } else if (Document->Paged) {
      DI.CY = bottomArea;
    }
    DI.CX -= Document->FDocOffsetX;
    DI.CY -= Document->FDocOffsetY;
  }
  if (Document && Flags.Contains(efDragMoved)) {
    DI.CX += static_cast<Single>(Document->DragX);
    DI.CY += static_cast<Single>(Document->DragY);
  }
  if (IsTextNode()) return;
  const Boolean opensContainingBlock = !Parent() || pos != epStatic ||
                                       (FStyle && (IsFloated(FStyle.get()) || FStyle->HasTransform()));
  if (opensContainingBlock) {
    DI.ACX = DI.CX + OuterRect.Left + MarginLeft + BorderLeft;
    DI.ACY = DI.CY + OuterRect.Top + MarginTop + BorderTop;
  }
}

// ---- Conversions to document, device and window ------------------------------------------------------------------

TPoint TElement::ClienttoDocument(TPoint P) {
  return TPoint{RoundPixels(static_cast<double>(P.X) + RealLeft() + OuterRect.Left),
                RoundPixels(static_cast<double>(P.Y) + RealTop() + OuterRect.Top)};
}

TPoint TElement::ClientToDestCanvas(TPoint P) {
  const Single offX = Document ? Document->FDocOffsetX : 0;
  const Single offY = Document ? Document->FDocOffsetY : 0;
  const Single x = static_cast<Single>(P.X) + RealLeft() + offX;
  const Single y = static_cast<Single>(P.Y) + RealTop() + offY;
  if (Document && Document->Surface) return TPoint{Document->Surface->Scale(x), Document->Surface->Scale(y)};
  return TPoint{RoundPixels(x), RoundPixels(y)};
}

Integer TElement::ControlLeft() {
  Single inner;
  if (IsInlineLevel(DisplayOf(this))) {
    const Single startPadding = FStyle && FStyle->CalculatedDirection == cdRTL ? FPaddingRight : FPaddingLeft;
    inner = Rects(0).Left + BorderLeft + startPadding;
  } else {
    inner = InnerRect().Left;
  }
  const THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  const Single viewLeft = surface ? static_cast<Single>(surface->Scene.ViewPort.Left) : 0;
  const Single scale = surface ? surface->Scene.Scale : 1;
  const Single offX = Document ? Document->FDocOffsetX : 0;
  return RoundPixels(viewLeft + (offX + RealLeft() + inner) * scale);
}

Integer TElement::ControlTop() {
  const THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  const Single viewTop = surface ? static_cast<Single>(surface->Scene.ViewPort.Top) : 0;
  const Single scale = surface ? surface->Scene.Scale : 1;
  const Single offY = Document ? Document->FDocOffsetY : 0;
  return RoundPixels(viewTop + (offY + RealTop() + InnerRect().Top) * scale);
}

// ---- Lines of an inline element -----------------------------------------------------------------------------------

TRectF TElement::Rects(Integer Line) {
  const Integer blockCount = LineBlocks ? LineBlocks->Count() : 0;
  if (DisplayOf(this) != dsInline || blockCount < 2) return BorderRect();
  THtLineBlock* first = LineBlocks->GetBlock(0);
  THtLineBlock* last = LineBlocks->GetBlock(blockCount - 1);
  TElement* c = AsElement(Container);
  TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  const Integer s = StartLine();
  const Int64 line = Int64{s} + Line;
  // Lines the container's flow does not have (not laid out yet, or asked beyond the end): the first block stands in.
  if (!flow || s < 0 || s >= flow->LineCount() || Line < 0 || line >= flow->LineCount()) return BlockRect(first);
  TRectF r;
  if (Line == 0) {
    const TRectF b = BlockRect(first);
    r.Top = b.Top;
    r.Bottom = b.Bottom;
  } else {
    // The same position relative to the baseline on every line.
    const THtLineInfo& S = flow->Lines[static_cast<size_t>(s)];
    const THtLineInfo& T = flow->Lines[static_cast<size_t>(line)];
    r.Top = T.Y + T.Ascent - (S.Y + std::max(S.Ascent, first->Ascent) - first->Top);
    r.Bottom = r.Top + InnerHeight;
  }
  r.Left = 2147483648.0f;
  r.Right = 0;
  THtLineBlock* lastOnLine = nullptr;
  for (THtLineBlock* b = first; b; b = b->NextBlock()) {
    if (b->Line == line && !b->Flags.Contains(trfOutofFlow)) {
      r.Left = std::min(r.Left, b->X());
      r.Right = std::max(r.Right, b->X() + b->XSize());
      lastOnLine = b;
    }
    if (b == last) break;
  }
  // A space where the line breaks is not part of the element's box on that line.
  const Integer endLine = EndLine();
  if (lastOnLine && lastOnLine->Flags.Contains(trfSpace) && line < endLine) r.Right -= lastOnLine->XSize();
  if (Line == 0) r.Left += MarginLeft;
  if (line == endLine) r.Right -= MarginRight;
  r.Top -= PaddingTop;
  r.Bottom += PaddingBottom;
  return r;
}

// ---- Visibility on the surface ------------------------------------------------------------------------------------

Boolean TElement::RectInView(const TRectF& R) {
  const THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  return !surface || surface->DocumentRectInView(R);
}

Boolean TElement::RectInView(const TRect& R) {
  return RectInView(TRectF{static_cast<Single>(R.Left), static_cast<Single>(R.Top), static_cast<Single>(R.Right),
                           static_cast<Single>(R.Bottom)});
}

Boolean TElement::InView() { return IsInView(SurfaceLeft(), SurfaceTop()); }

Boolean TElement::IsFixed() {
  auto fixedPosition = [](const TStyledHTMLNode* N) {
    const TBaseElementStyle* s = N->BaseStyle();
    return s && (s->Position() == epFixed || s->Position() == epRunning);
  };
  if (fixedPosition(this)) return true;
  if (!Document || !Document->HasFixedAttachment) return false;
  for (TStyledHTMLNode* c = Container; c && c != this && c->Container != c; c = c->Container)
    if (fixedPosition(c)) return true;
  return false;
}

// ---- Scrolling ----------------------------------------------------------------------------------------------------

Integer TElement::GetScrollLeft() { return FOverflow ? FOverflow->HOffset() : 0; }
Integer TElement::GetScrollTop() { return FOverflow ? FOverflow->VOffset() : 0; }

void TElement::SetScrollLeft(Integer Value) {
  if (FOverflow) FOverflow->SetHOffset(Value);
}

void TElement::SetScrollTop(Integer Value) {
  if (FOverflow) FOverflow->SetVOffset(Value);
}

Integer TElement::VScrollBarWidth() {
  return FOverflow && FOverflow->VVisible ? FOverflow->BarThickness(sbVertical) : 0;
}

Integer TElement::HScrollBarHeight() {
  return FOverflow && FOverflow->HVisible ? FOverflow->BarThickness(sbHorizontal) : 0;
}

void TElement::ScrollIntoView(TElement* E) {
  if (!E || !FOverflow || !FStyle || !FOverflow->VVisible || !E->HasAsParent(this)) return;
  const TElementOverflow oy = FStyle->OverflowY();
  if (oy != eoScroll && oy != eoAuto) return;
  // E's box relative to the top of this element's content box as it shows now (the scroll offset is in RealTop).
  const Single dx = E->RealLeft() - RealLeft();
  const Single dy = E->RealTop() - RealTop() - InnerRect().Top;
  const TRectF r{E->OuterRect.Left + dx, E->OuterRect.Top + dy, E->OuterRect.Right + dx, E->OuterRect.Bottom + dy};
  const Single offset = static_cast<Single>(FOverflow->VOffset());
  const Single height = CalcHeight();
  if (r.Bottom > height)
    FOverflow->SetVOffset(RoundPixels(std::min(r.Top + offset, r.Bottom + offset - height)));
  else if (r.Top < 0)
    FOverflow->SetVOffset(RoundPixels(r.Top + offset));
}

// ---- Sizes the style and the document give ------------------------------------------------------------------------

Single* TElement::RootWidthRef() { return Document ? &Document->PageWidthPixels : nullptr; }
Single* TElement::RootHeightRef() { return Document ? &Document->PageHeightPixels : nullptr; }

void TElement::HideControls() {
  if (FNodes)
    for (THtNode* child : *FNodes)
      if (TElement* e = AsElement(child)) e->HideControls();
}

Integer BorderPixels(Single W) {
  if (W == 0) return 0;
  if (W <= 0.5f) return 1;
  return ToInteger(Trunc(W));
}

// Content widths feed the flows of every ancestor: a declared 1e30px stops at the size limit there too.
Single TElement::MaxContentWidth() {
  if (SelfFlow && !Flags.Contains(efVertical)) return FiniteLength(SelfFlow->MaxContentWidth);
  return FiniteLength(ContentWidth);
}

Single TElement::MinContentWidth() {
  const Boolean flowWidth = SelfFlow && !Flags.Contains(efVertical);
  if (FStyle && FStyle->Display() == dsTableCell) return flowWidth ? FiniteLength(SelfFlow->MinWidth) : 0;
  if (FStyle) {
    TMeasure w = FStyle->Width();
    if (!w.GetAuto() && w.FMUnit != muPercent) {
      const Single px = w.ToPixels();
      return FiniteLength(flowWidth ? std::max(px, SelfFlow->MinWidth) : px);
    }
  }
  if (flowWidth) return FiniteLength(SelfFlow->MinWidth);
  if (SizeFlags & szWidthFixed) return FiniteLength(IsReplacedElement() ? ContentWidth : InnerWidth);
  return 0;
}

TRectF TElement::GetBoundingClientRect() {
  TRectF r = BorderRect();
  const Single x = SurfaceLeft(), y = SurfaceTop();
  r = TRectF{r.Left + x, r.Top + y, r.Right + x, r.Bottom + y};
  // An inline element has no box of its own: its rectangle is the union of its parts on its lines.
  if (DisplayOf(this) == dsInline && LineBlocks && LineBlocks->Count() >= 2) {
    Boolean any = false;
    const Integer lines = EndLine() - StartLine();
    for (Integer l = 0; l <= lines; ++l) {
      const TRectF part = Rects(l);
      if (!(part.Left <= part.Right)) continue;  // no part on that line
      const TRectF p{part.Left + x, part.Top + y, part.Right + x, part.Bottom + y};
      r = any ? TRectF{std::min(r.Left, p.Left), std::min(r.Top, p.Top), std::max(r.Right, p.Right),
                       std::max(r.Bottom, p.Bottom)}
              : p;
      any = true;
    }
  }
  for (TElement* e = this; e; e = e->Parent())
    if (e->MJoint) {
      r = e->MJoint->TransformRect(r);
      break;
    }
  if (Document && Document->Surface) r = Document->Surface->RootMatrix.TransformRect(r);
  return r;
}

// ---- Transforms ---------------------------------------------------------------------------------------------------

void TElement::GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T) {
  const TRectF b = BorderRect();
  Single width = b.Right - b.Left, height = b.Bottom - b.Top;
  T.OriginX.Parent = &width;
  T.OriginY.Parent = &height;
  const TMeasureFlags fx = T.OriginX.Flags, fy = T.OriginY.Flags;
  if (fx.Contains(mfLeft))
    OX = b.Left;
  else if (fx.Contains(mfRight))
    OX = b.Right;
  else if (fx.Contains(mfCenter))
    OX = b.Left + width / 2;
  else
    OX = b.Left + T.OriginX.ToPixels();
  if (fy.Contains(mfTop))
    OY = b.Top;
  else if (fy.Contains(mfBottom))
    OY = b.Bottom;
  else if (fy.Contains(mfCenter))
    OY = b.Top + height / 2;
  else
    OY = b.Top + T.OriginY.ToPixels();
  // The references were locals of this call.
  T.OriginX.Parent = nullptr;
  T.OriginY.Parent = nullptr;
  OX += CX;
  OY += CY;
}

Boolean TElement::CalcTransformMatrix(Single CX, Single CY) {
  M.Reset();
  if (!FStyle || !FStyle->HasTransform()) {
    MJoint.reset();
    return true;
  }
  TTransform t;
  FStyle->GetTransform(t, true);
  Single ox = 0, oy = 0;
  GetTransformOrigin(ox, oy, CX, CY, t);
  const Boolean moveOrigin = ox != 0 || oy != 0;
  if (moveOrigin) M.Translate(-ox, -oy);
  // Percentages of translations refer to the border box.
  t.RefWidth = CalcWidth() - MarginLeft - MarginRight;
  t.RefHeight = CalcHeight() - MarginTop - MarginBottom;
  Boolean result = true;
  // The list applies right to left: its last function moves the box first.
  for (auto it = t.Items.rbegin(); it != t.Items.rend(); ++it) {
    TTransformItem& item = *it;
    std::vector<TMeasure>& v = item.Values;
    if (v.empty()) continue;
    auto px = [&](size_t I, Single* Ref) {
      if (I >= v.size()) return 0.0f;
      v[I].Parent = Ref;
      const Single r = v[I].ToPixels();
      v[I].Parent = nullptr;
      return r;
    };
    switch (item.Kind) {
      case ttTranslate:
      case ttTranslate3d:
        M.Translate(px(0, &t.RefWidth), px(1, &t.RefHeight));
        break;
      case ttTranslateX:
        M.Translate(px(0, &t.RefWidth), 0);
        break;
      case ttTranslateY:
        M.Translate(0, px(0, &t.RefHeight));
        break;
      case ttRotate: {
        const Single angle = Number(v[0]);
        if (angle == 0) break;
        if (v.size() > 1) {
          const Single rx = px(1, &t.RefWidth), ry = px(2, &t.RefHeight);
          M.Translate(-rx, -ry);
          M.Rotate(angle);
          M.Translate(rx, ry);
        } else {
          M.Rotate(angle);
        }
        break;
      }
      case ttRotateX: {
        const Single angle = Number(v[0]);
        if (angle != 0) M.Scale(1, static_cast<Single>(std::cos(static_cast<double>(angle) * std::numbers::pi / 180)));
        break;
      }
      case ttScale: {
        const Single sx = Number(v[0]), sy = v.size() > 1 ? Number(v[1]) : sx;
        if (sx == 1 && sy == 1) break;
        M.Scale(sx, sy);
        if (sx == 0 || sy == 0) result = false;
        break;
      }
      case ttScaleX: {
        const Single sx = Number(v[0]);
        if (sx == 1) break;
        M.Scale(sx, 1);
        if (sx == 0) result = false;
        break;
      }
      case ttScaleY: {
        const Single sy = Number(v[0]);
        if (sy == 1) break;
        M.Scale(1, sy);
        if (sy == 0) result = false;
        break;
      }
      case ttMatrix: {
        if (v.size() < 6) break;
        THtMatrixData d;
        d.Init(Number(v[0]), Number(v[1]), Number(v[2]), Number(v[3]), Number(v[4]), Number(v[5]));
        // M first, then the matrix.
        d.Multiply(M);
        M = d;
        break;
      }
      default:  // none, translateZ and skew change nothing
        break;
    }
  }
  if (moveOrigin) M.Translate(ox, oy);
  // Moving to the origin and back alone is no transform: nothing is saved on the surface for it.
  M.UpdateFlags();
  return result;
}

Boolean TElement::ApplyTransform(Single CX, Single CY) {
  const Boolean result = CalcTransformMatrix(CX, CY);
  if (M.Flags == mfIdentity) {
    MJoint.reset();
    return result;
  }
  InitJointMatrix();
  MJoint->MultiplyData(M);
  if (result && Document && Document->Surface) {
    Document->Surface->SaveState();
    Document->Surface->MatrixTransform(M, true);
  }
  return result;
}

void TElement::RestoreTransform() {
  if (M.Flags != mfIdentity && Document && Document->Surface) Document->Surface->RestoreState();
}

void TElement::InitJointMatrix() {
  MJoint.reset();
  for (TElement* p = Parent(); p; p = p->Parent())
    if (p->MJoint) {
      MJoint = p->MJoint->Clone();
      return;
    }
  MJoint = std::make_unique<THtCustomMatrix>();
}

void TElement::ClearJointMatrices() {
  // An explicit stack: the walk includes the ::before and ::after boxes, which are not children.
  std::vector<TElement*> stack{this};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    e->MJoint.reset();
    // A text element forgets its font too (its collection may be emptied).
    if (TTextElement* t = AsTextElement(e)) t->Font = nullptr;
    if (TElement* b = AsElement(e->Before)) stack.push_back(b);
    if (TElement* a = AsElement(e->After)) stack.push_back(a);
    if (e->FNodes)
      for (THtNode* child : *e->FNodes)
        if (TElement* c = AsElement(child)) stack.push_back(c);
  }
}

void TElement::InverseTransformPoint(TPointF& P) {
  if (M.Flags == mfIdentity) return;
  THtMatrixData i = M;
  i.Inverse();
  P = i.TransformPoint(P);
}

void TElement::PointToLocal(TPointF& P) {
  if (M.Flags == mfIdentity) return;
  THtMatrixData i = M;
  i.Inverse();
  P = i.TransformPoint(P);
}

TPointF TElement::ParentTransformPoint(TPointF P) {
  for (TElement* p = Parent(); p; p = p->Parent())
    if (p->MJoint) return p->MJoint->TransformPoint(P);
  return P;
}

}  // namespace ht
