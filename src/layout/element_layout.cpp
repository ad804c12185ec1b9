// The second half of an element's layout, after the box step: margins and the own flow prepared for a new pass,
// the layout of the element and of its content (lines or flexible boxes, content height, the baseline of inline
// boxes, the offset of a table cell's content, scroll bars and the content rectangle), the placement of a box on
// the place line layout gave it (floats, relative, absolute, fixed and running boxes), and the growth of the
// document's scrollable area by every visible box.
#include <algorithm>
#include <cmath>

#include "canvas/fonts.h"
#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/overflow_data.h"
#include "document/table_elements.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

Boolean IsOutOfFlowPosition(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }

Boolean IsInlineBox(TDisplayStyle D) { return D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable; }

Boolean IsTableDisplay(TDisplayStyle D) {
  return D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsTableCell || D == dsInlineTable;
}

// The element's line-height in pixels.
Single LineHeightPx(TBaseElementStyle* S) {
  if (!S) return 0;
  TMeasure m = S->LineHeight();
  return m.ToPixels();
}

// Moves the element's outer rectangle so that its top-left corner is (X, Y), keeping its size.
void MoveOuterTo(TElement* E, Single X, Single Y) { E->OffsetRects(X - E->OuterRect.Left, Y - E->OuterRect.Top); }

TElement* ContainerOf(TElement* E) { return AsElement(E->Container); }

}  // namespace

// ---- Preparation ----------------------------------------------------------------------------------------------

void TElement::ResolveMargins() {
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if (s && s->GeneralProps.Contains(cgMargin) && d != dsTableRow && d != dsTableRowGroup && d != dsTableCell) {
    // An inline element keeps its vertical margins as they are: they take no room.
    if (d != dsInline) {
      MarginTop = s->MarginTopPx();
      MarginBottom = s->MarginBottomPx();
    }
    MarginRight = s->MarginRightPx();
    MarginLeft = s->MarginLeftPx();
    if (Flags.Contains(efVertical)) {
      std::swap(MarginTop, MarginLeft);
      std::swap(MarginBottom, MarginRight);
    }
  } else {
    MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
  }
}

void TElement::PrepareSelfFlow() {
  TFlow& F = *SelfFlow;
  // Hidden blocks at the end of the chain take no part in the new pass.
  while (F.LastBlock && F.LastBlock->Flags.Contains(trfHidden) && F.LastBlock->PreviousBlock()) {
    THtLineBlock* Prev = F.LastBlock->PreviousBlock();
    Prev->SetNextBlock(nullptr);
    F.LastBlock = Prev;
  }
  F.FirstNonPrintedBlock = F.FirstBlock;
  F.Line = 0;
  F.Lines.assign(1, THtLineInfo());
  const Single lh = LineHeightPx(Style());
  F.Lines[0].Height = lh;
  F.CurX = static_cast<Single>(F.TextIndent);
  const Single h = std::max<Single>(1, lh);
  F.Lines[0].LeftOffset = RoundPx(GetLeft(0, h) + static_cast<Single>(F.TextIndent));
  F.Lines[0].RightOffset = RoundPx(GetRight(0, h));
  F.ContentHeight = 0;
  F.StartY = 0;
  F.CurY = VDelta;
}

void TElement::BeforeCalcLayout() {
  StartPage = -1;
  Flags.Exclude(efPBBeforeProcessed);
  Flags.Exclude(efPBAfterProcessed);
  ResolveMargins();
  if (SelfFlow) PrepareSelfFlow();
  if (THtLineBlock* b = FirstRun()) b->Flags.Exclude(trfProcessed);
  if (TElement* b = AsElement(Before)) b->BeforeCalcLayout();
  if (TElementList* L = Elements())
    for (Integer k = 0; k < L->Count(); ++k) {
      TElement* C = L->GetElement(k);
      if (C && !(C->Style() && C->Style()->Display() == dsNone)) C->BeforeCalcLayout();
    }
  if (TElement* a = AsElement(After)) a->BeforeCalcLayout();
}

// ---- Layout of one element ------------------------------------------------------------------------------------

Boolean TElement::CalcLayout() {
  Flags.Exclude(efVMProcessed);
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if (d == dsInline || d == dsNone) return true;
  CalcSizeFlags(false);
  VDelta = 0;
  if (Document && Document->Paged && SelfFlow)
    for (THtLineBlock* b = SelfFlow->FirstNonPrintedBlock; b; b = b->NextBlock()) b->Flags.Exclude(trfProcessed);
  const TElementPosition pos = s->Position();
  const Boolean Floated = s->Float() != fNone;
  if ((SizeFlags & szWidthKnown) == 0 && (pos == epAbsolute || pos == epFixed || Floated) && !s->Width().GetAuto() &&
      (s->Left().GetAuto() || s->Right().GetAuto())) {
    // An out-of-flow box with a width and an open side takes the room its container leaves, at most its content.
    const Single cw = Container ? Container->InnerWidth : 0;
    InnerWidth = cw - OuterDeltaX() - InnerDeltaX();
    if (pos == epAbsolute || pos == epFixed) InnerWidth -= LengthPx(s->Left(), cw) + LengthPx(s->Right(), cw);
    InnerWidth = std::min(InnerWidth, MaxContentWidth());
    InnerWidth = std::max(static_cast<Single>(MinWidth()), std::min(static_cast<Single>(MaxWidth()), InnerWidth));
    SizeFlags |= szWidthFixed | szWidthKnown;
  }
  if (IsTableDisplay(d) || pos == epRunning) {
    if (d == dsTableCell && !s->Height().GetAuto()) InnerHeight = std::max(InnerHeight, s->Height().ToPixels());
  } else {
    if (THtLineBlock* b = FirstRun()) MoveOuterTo(this, b->Left, b->Top);
    CalcBoxSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), static_cast<Single>(MinWidth()),
                static_cast<Single>(MaxWidth()));
  }
  return CalcContentLayout(true, true);
}

void TElement::SizeFirstRun(THtLineBlock* First, TDisplayStyle D) {
  First->SetXSize(CalcWidth());
  First->SetYSize(D == dsInline || IsInlineBox(D) ? InnerHeight + InnerDeltaY() + BorderTop + BorderBottom
                                                  : CalcHeight());
}

Single TElement::InlineBoxBaseline(THtLineBlock* First) {
  if (IsReplacedElement()) return First->LogicalHeight * (First->VAlign == vaMiddle ? 0.5f : 1.0f);
  // The baseline of the last line of text.
  if (SelfFlow && SelfFlow->LineCount() > 0)
    for (THtLineBlock* b = SelfFlow->LastBlock; b; b = b->PreviousBlock()) {
      if (b->IsText() && !b->Flags.Contains(trfBlank) && !b->Flags.Contains(trfOutofFlow)) {
        const Integer ln = std::clamp(b->Line, 0, SelfFlow->LineCount() - 1);
        const THtLineInfo& L = SelfFlow->Lines[static_cast<size_t>(ln)];
        return std::min(First->LogicalHeight, L.Y + L.Ascent + PaddingTop + BorderTop);
      }
      if (b == SelfFlow->FirstBlock) break;
    }
  return std::min(First->LogicalHeight, FontAscent() + PaddingTop + BorderTop);
}

Single TElement::FontAscent() {
  TElementStyle* s = Style();
  THtFont* f = s ? s->GetFont() : nullptr;
  return f ? f->Ascent : 0;
}

Boolean TElement::CalcContentLayout(Boolean ARecalcFloats, Boolean AUpdateHeight) {
  Boolean Result = true;
  THtLineBlock* First = FirstRun();
  if (!First) return Result;
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  const TElementPosition pos = s ? s->Position() : epStatic;
  const Boolean Floated = s && s->Float() != fNone;
  // Trailing spaces hung at the end of a line last pass get their width back.
  if (SelfFlow)
    for (THtLineBlock* b = SelfFlow->FirstBlock; b && b != SelfFlow->LastBlock; b = b->NextBlock())
      if (b->Flags.Contains(trfSpace) && b->XSize() < 0) b->SetXSize(-b->XSize());
  SizeFirstRun(First, d);
  if ((d == dsInlineBlock || d == dsFlex || d == dsInlineFlex) && SelfFlow && !IsOutOfFlowPosition(pos) &&
      !Floated && s->OverflowX() == eoVisible && s->Width().GetAuto() && SelfFlow->MinWidth > InnerWidth) {
    InnerWidth = SelfFlow->MinWidth;
    OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  }
  if ((d == dsBlock || d == dsListItem || d == dsTableRowGroup) && !IsTextNode() && !IsBlockContainer())
    MoveOuterTo(this, First->Left, First->Top);
  if (SelfFlow && d != dsTableRow && d != dsTableRowGroup && !Is<TTableElement>(this)) {
    ContentHeight = 0;
    CalcRects();
    if (ARecalcFloats) {
      if (TBlockFloats* fm = ExistingFloatMap()) fm->Reset();
      if (!IsTextNode() && !IsBlockContainer() && Container && Container != this && Container->ExistingFloatMap())
        FloatMap().InheritFromContainer();
    }
    if (!IsReplacedElement()) {
      Result = SelfFlow->CalcLines();
    } else {
      SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
      SelfFlow->LastBlocktoPrint = SelfFlow->LastBlock;
    }
    if (AUpdateHeight) UpdateContentHeight();
  }
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  if (Flags.Contains(efVertical)) OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  CalcRects();
  SizeFirstRun(First, d);
  if (IsInlineBox(d)) {
    First->Ascent = InlineBoxBaseline(First);
  } else if (d != dsTableRowGroup) {
    First->SetXSize(CalcWidth());
    if (First->Flags.Contains(trfBlock)) First->Ascent = First->LogicalHeight;
  }
  if (d == dsTableCell || Flags.Contains(efTableCell)) UpdateVAlign();
  // A scroll bar that appears or goes takes or gives back room: the lines are broken again for the new width,
  // and the bars then measure the content as it now stands.
  const Integer w = VScrollBarWidth();
  UpdateOverflow();
  if (VScrollBarWidth() != w && SelfFlow) {
    CalcRects();
    SelfFlow->CalcLines();
    if (AUpdateHeight && d != dsTableRow && d != dsTableRowGroup && !Is<TTableElement>(this)) {
      ContentHeight = std::max(ContentHeight, SelfFlow->ContentHeight);
      UpdateOverflow();
    }
  }
  if (SelfFlow) {
    TRectF& R = SelfFlow->ContentRect;
    R.Left = LeftDelta() + std::min<Single>(R.Left, 0);
    R.Top = TopDelta() + std::min<Single>(R.Top, 0);
    R.Right = std::max(CalcWidth(), R.Right + RightDelta());
    R.Bottom = std::max(CalcHeight(), R.Bottom + BottomDelta());
  }
  return Result;
}

void TElement::UpdateContentHeight() {
  TBaseElementStyle* s = Style();
  ContentHeight = std::max(ContentHeight, SelfFlow->ContentHeight);
  if (s && s->OverflowX() != eoHidden)
    ContentWidth = std::max(ContentWidth, static_cast<Single>(SelfFlow->ContentWidth));
  if ((SizeFlags & szHeightKnown) == 0)
    InnerHeight = ContentHeight;
  else if (s && s->Display() == dsTableCell && !s->Height().GetAuto())
    InnerHeight = std::max(ContentHeight, s->Height().ToPixels() - InnerDeltaY());
  InnerHeight = std::max(static_cast<Single>(MinHeight()), std::min(static_cast<Single>(MaxHeight()), InnerHeight));
}

// ---- Scroll bars ----------------------------------------------------------------------------------------------

void TElement::UpdateOverflow() {
  TBaseElementStyle* s = Style();
  if (!s) return;
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  const auto Scrolls = [](TElementOverflow o) { return o == eoScroll || o == eoAuto; };
  if ((Scrolls(ox) || Scrolls(oy)) && !FOverflow && Document && Document->Control) {
    FOverflow = std::make_unique<TOverflowData>(this);
    SetFlag(efHasOverflow, true, true, false);
  }
  if (!FOverflow) return;
  TOverflowData& O = *FOverflow;
  TScrollBarValues V = O.VValues, H = O.HValues;
  Boolean VVisible = false, HVisible = false;
  if (Scrolls(oy)) {
    const Integer n = std::max(0, RoundPx(InnerHeight));
    V.PageSize = 0;
    V.LargeChange = std::max(1, n);
    if (ContentHeight > InnerHeight) {
      V.Max = std::max({RoundPx(ContentHeight), n, 0});
      V.PageSize = n;
      VVisible = true;
    } else {
      V.Max = V.PageSize = std::max(0, RoundPx(CalcHeight()));
      VVisible = oy == eoScroll;
    }
  }
  Single Room = CalcWidth() - OuterDeltaX();
  if (VVisible && V.Max > V.PageSize) Room -= static_cast<Single>(O.BarThickness(sbVertical));
  if ((ContentWidth - 1 > Room && ox == eoAuto) || ox == eoScroll) {
    const Integer cw = std::max(0, RoundPx(ContentWidth));
    H.PageSize = 0;
    H.LargeChange = cw;
    H.Max = cw;
    H.PageSize = std::max(1, std::min(RoundPx(CalcWidth()), cw));
    HVisible = true;
    if (VVisible) {
      const Integer n = std::max(0, RoundPx(InnerHeight - static_cast<Single>(O.BarThickness(sbHorizontal))));
      V.PageSize = 0;
      V.LargeChange = std::max(1, n);
      V.PageSize = n;
    }
  } else {
    H.Max = H.PageSize;
  }
  O.SetBars(V, H, VVisible, HVisible);
}

void TElement::UpdateVAlign() {
  CalcRects();
  const THtLineBlock* b = FirstRun();
  switch (b ? b->VAlign : vaTop) {
    case vaBaseLine:
    case vaMiddle:
      VDelta = (InnerHeight - ContentHeight) / 2;
      break;
    case vaBottom:
      VDelta = InnerHeight - ContentHeight;
      break;
    default:
      VDelta = 0;
  }
  if (Document && Document->Paged && InnerHeight >= Document->PageBottom()) VDelta = 0;
}

// ---- Placement ------------------------------------------------------------------------------------------------

void TElement::PositionBox(TFlow* Flow) {
  if (IsTextNode()) return;
  THtLineBlock* B = FirstRun();
  TBaseElementStyle* s = Style();
  if (!B || !s) return;
  const TDisplayStyle d = s->Display();
  if (!IsReplacedElement() && d != dsBlock && d != dsInlineBlock && d != dsTable && d != dsListItem && d != dsFlex &&
      d != dsInlineFlex && d != dsInlineTable)
    return;
  if (Flow) MoveOuterTo(this, B->Left, IsInlineBox(d) ? B->Top - MarginTop : B->Top);
  if (s->Float() != fNone) PlaceFloat(Flow, B);
  const TElementPosition pos = s->Position();
  if (pos == epRelative) {
    // Only left and top move a relative box.
    OffsetRects(LengthPx(s->Left(), Container ? Container->InnerWidth : 0),
                LengthPx(s->Top(), Container ? Container->InnerHeight : 0));
  } else if (IsOutOfFlowPosition(pos)) {
    PlaceOutOfFlow(B);
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  CalcRects();
  if (Flags.Contains(efVisible)) {
    ExtendContentArea();
    if (Document) {
      if (pos == epFixed) Document->FFixedRects.push_back({true, OuterRect});
      if (s->Filter()) {
        TRectF R = OuterRect;
        const Single rl = RealLeft(), rt = RealTop();
        R.Left += rl;
        R.Right += rl;
        R.Top += rt;
        R.Bottom += rt;
        Document->FFixedRects.push_back({false, R});
      }
    }
  }
  B->Left = OuterRect.Left;
  B->Top = OuterRect.Top;
}

void TElement::PlaceFloat(TFlow* Flow, THtLineBlock* B) {
  TStyledHTMLNode* C = Container;
  if (!C || C == this) return;
  TBlockFloats& FM = C->FloatMap();
  TBaseElementStyle* s = Style();
  const Single W = CalcWidth(), H = CalcHeight();
  const Boolean ClearLeft = (s->Clear & 1) != 0, ClearRight = (s->Clear & 2) != 0;
  Single lw = 0, rw = 0;
  Single y = FM.FitTop(W, OuterRect.Top, H, this, lw, rw, ClearLeft, ClearRight);
  const Boolean Left = s->Float() == fLeft;
  Single pw = 0, pb = 0;
  if (Left) {
    // Never beside a float that reaches further in: below the furthest one instead (never up).
    FM.Left.LowestFloat(pw, pb);
    if (pb > y && pw > lw) y = FM.FitTop(W, std::max(y, pb), H, this, lw, rw, ClearLeft, ClearRight);
  } else {
    FM.Right.LowestFloat(pw, pb);
    if (pb > y && pw > rw && y + H > pb) y = FM.FitTop(W, std::max(y, pb), H, this, lw, rw, ClearLeft, ClearRight);
    // A right float that does not fit beside what the current line holds already goes below that line.
    if (Flow && Flow->Line >= 0 && Flow->Line < Flow->LineCount() && Flow->CurX > C->InnerWidth - rw - W) {
      const THtLineInfo& L = Flow->Lines[static_cast<size_t>(Flow->Line)];
      y = std::max(y, L.Y + L.Height);
    }
  }
  const Single x = Left ? lw : C->InnerWidth - rw - W;
  if (x != OuterRect.Left || y != OuterRect.Top) MoveOuterTo(this, x, y);
  FM.AddFloat(this, Document && Document->Paged);
  B->Top = y;
}

void TElement::PlaceOutOfFlow(THtLineBlock* B) {
  THtDocument* Doc = Document;
  TBaseElementStyle* s = Style();
  const TElementPosition pos = s->Position();
  TStyledHTMLNode* Cn = Container;
  TRectF C;
  if (pos == epRunning) {
    const THtPageMargins pm = Doc ? Doc->PageMargins : THtPageMargins();
    const Single pw = Doc ? Doc->PageWidthPixels : 0;
    if (s->RunningBlock() == u"heading") {
      C = TRectF{static_cast<Single>(-pm.Left), 0, pw - static_cast<Single>(pm.Left), static_cast<Single>(pm.Top)};
    } else {
      // The footer area starts at the document's footer offset, which its paging keeps.
      C = TRectF{static_cast<Single>(-pm.Left), Doc ? Doc->FFooterOffset : 0, pw - static_cast<Single>(pm.Left),
                 static_cast<Single>(pm.Bottom)};
      B->Top = 0;
    }
  } else if (pos == epFixed) {
    if (Doc) {
      C = Doc->FViewPortF;
      if (Doc->Paged) C = Shifted(C, static_cast<Single>(Doc->PageMargins.Left), static_cast<Single>(Doc->PageMargins.Top));
      C = Shifted(C, Doc->FDocOffsetX, Doc->FDocOffsetY);
    }
  } else if (Cn) {
    C = Cn->PaddingRect();
    const TBaseElementStyle* cs = Cn->BaseStyle();
    const Boolean Positioned = cs && cs->Position() != epStatic;
    const Boolean CFloated = cs && cs->Float() != fNone;
    if (!Cn->Parent() && !Positioned && !CFloated && !(cs && cs->HasTransform()) && Doc) {
      C = Doc->FViewPortF;
      C.Right -= Cn->MarginLeft;
      C.Bottom -= Cn->MarginTop;
    }
  }
  Single W = C.Right - C.Left, H = C.Bottom - C.Top;
  if (Doc && Doc->BodyElement == this) {
    W = static_cast<Single>(Doc->ScaledClientWidth);
    H = static_cast<Single>(Doc->ScaledClientHeight);
  }
  CalcBoxSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), static_cast<Single>(MinWidth()),
              static_cast<Single>(MaxWidth()));
  const Single cw = Cn ? Cn->InnerWidth : 0, ch = Cn ? Cn->InnerHeight : 0;
  TMeasure Left = s->Left(), Right = s->Right(), Top = s->Top(), Bottom = s->Bottom();
  if (!Left.GetAuto()) {
    MoveOuterTo(this, LengthPx(Left, cw), OuterRect.Top);
  } else if (!Right.GetAuto()) {
    const Single r = LengthPx(Right, cw);
    MoveOuterTo(this, W - r - CalcWidth(), OuterRect.Top);
    if (OuterRect.Left < 0 && IsReplacedElement() && s->Width().GetAuto()) {
      OuterRect.Right = W - r;
      OuterRect.Left = std::min<Single>(0, OuterRect.Right - static_cast<Single>(MinWidth()));
      CalcRects();
    }
  }
  if (!Top.GetAuto()) {
    MoveOuterTo(this, OuterRect.Left, LengthPx(Top, ch));
  } else if (!Bottom.GetAuto()) {
    const Single b = static_cast<Single>(RoundPx(LengthPx(Bottom, ch)));
    MoveOuterTo(this, OuterRect.Left, (pos == epFixed ? C.Bottom : H) - b - CalcHeight());
  }
}

void TElement::PositionOutOfFlow() {
  TBaseElementStyle* s = Style();
  if (s && IsOutOfFlowPosition(s->Position())) PositionBox(nullptr);
  if (TElement* b = AsElement(Before)) b->PositionOutOfFlow();
  if (Flags.Contains(efHasOutOfFlowElements))
    if (TElementList* L = Elements())
      for (Integer k = 0; k < L->Count(); ++k) {
        TElement* C = L->GetElement(k);
        if (!C || C->IsTextNode()) continue;
        TBaseElementStyle* cs = C->Style();
        if (!cs || cs->Display() == dsNone) continue;
        if (C->Flags.Contains(efHasOutOfFlowElements) || IsOutOfFlowPosition(cs->Position()) || cs->Float() != fNone)
          C->PositionOutOfFlow();
      }
  if (TElement* a = AsElement(After)) a->PositionOutOfFlow();
}

void TElement::ExtendContentArea() {
  TBaseElementStyle* s = Style();
  THtDocument* Doc = Document;
  if (!s || !Doc) return;
  const TElementPosition pos = s->Position();
  const TDisplayStyle d = s->Display();
  if (pos == epFixed || pos == epRunning || d == dsInline || d == dsInlineBlock || d == dsTableCell) return;
  TRectF R = BorderRect();
  Boolean GrowX = true, GrowY = true;
  // Boxes inside a scrolling or clipping container grow that container's content, not the document's.
  for (TStyledHTMLNode* c = Container; c && c != Doc; c = c->Container) {
    const TBaseElementStyle* cs = c->BaseStyle();
    if (cs) {
      if (cs->OverflowY() != eoVisible) GrowY = false;
      if (cs->OverflowX() != eoVisible) GrowX = false;
      if ((!GrowX && !GrowY) || cs->Position() == epFixed) return;
    }
    if (c->Container == c) break;
  }
  if (SelfFlow && d != dsTable) {
    const TRectF& CR = SelfFlow->ContentRect;
    R.Left = std::min(R.Left, CR.Left);
    R.Top = std::min(R.Top, CR.Top);
    if (s->OverflowX() == eoVisible) R.Right = std::max(R.Right, CR.Right);
    if (s->OverflowY() == eoVisible) R.Bottom = std::max(R.Bottom, CR.Bottom);
  }
  const Single rl = RealLeft(), rt = RealTop();
  R = Shifted(R, rl, rt);
  if (CalcTransformMatrix(rl, rt) && !(M.Flags == mfIdentity)) R = M.TransformRect(R);
  if (GrowX) Doc->ContentWidth = std::max(Doc->ContentWidth, R.Right - Doc->LeftDelta());
  if (GrowY) Doc->ContentHeight = std::max(Doc->ContentHeight, R.Bottom - Doc->TopDelta());
  R = Shifted(R, -rl, -rt);
  if (TElement* c = ContainerOf(this); c && c != this && c->SelfFlow) c->SelfFlow->UpdateContentRect(R);
}

}  // namespace ht
