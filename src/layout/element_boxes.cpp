// The box step: each element turns its computed style into a first inner size (declared sizes with box-sizing,
// the user's interactive size, an intrinsic size, min and max limits, shrink-to-fit from the content widths), the
// size of its margin box, and the line blocks through which it stands in its container's flow (one block for a
// block-level or replaced box, an opening and a closing block around an inline element's content). Line layout
// places those blocks afterwards; the sizing routines here run again from there once a container's size is final.
//
// Sizes come from outside input (chat CSS): every result is finite (NaN counts 0, infinities stop at the size limit).
#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/layout_memo.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

TDisplayStyle DisplayOf(const TStyledHTMLNode* E) { return E && E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

Boolean IsFloated(const TStyledHTMLNode* E) { return IsFloated(E ? E->BaseStyle() : nullptr); }

Boolean IsAbsoluteOrFixed(TElementPosition P) { return P == epAbsolute || P == epFixed; }

Boolean IsOutOfFlowPosition(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }

// Whole pixels as a Single, halves to even.
Single RoundedPixels(Single V) { return FiniteLength(static_cast<double>(Round(static_cast<double>(V)))); }

// The factor of intrinsic sizes: the style's zoom times the document's content scale.
double IntrinsicScale(TElement* E) {
  const double zoom = E->Style() ? E->Style()->Zoom : 1;
  const double scale = E->Document ? E->Document->FZoom : 1;
  return zoom * scale;
}

// Block 0 of the element, reused with its flags as UpdateFlags gives them, or made.
THtLineBlock* BlockZero(TElement* E, Boolean ClearFlags) {
  THtLineBlock* b;
  if (E->LineBlocks->Count() > 0) {
    b = E->LineBlocks->GetBlock(0);
    if (ClearFlags)
      b->Flags = THtTextRunFlags();
    else
      b->UpdateFlags();
  } else {
    b = E->LineBlocks->CreateBlock(E);
  }
  return b;
}

// The box step of a ::before or ::after box, in the own flow of its container.
void GeneratedBoxes(TStyledHTMLNode* Box) {
  TElement* e = AsElement(Box);
  if (!e) return;
  TElement* c = AsElement(e->Container);
  e->CalcBoxes(c ? c->SelfFlow.get() : nullptr);
}

}  // namespace

// ---- The step over the tree ----------------------------------------------------------------------------------------

void TElement::CalcBoxes(TFlow* Flow) {
  // Text nodes make their blocks through their own class.
  if (Flags.Contains(efDestroying) || !FStyle || IsTextNode()) return;
  // An unchanged block subtree keeps its boxes, blocks and lines from the last pass.
  if (Flow && FLayoutMemo && ReuseBoxes(Flow)) return;
  CalcSizeFlags(true);
  // A cell of a one-column table spans its table: its width is known as soon as the container's is.
  if (FStyle->Display() == dsTableCell && Container && (Container->SizeFlags & szWidthKnown) && InOneColumnTable())
    SizeFlags |= szWidthKnown;
  ContentWidth = 0;
  ContentHeight = 0;
  switch (FStyle->Display()) {
    case dsInline:
      CalcInlineBoxes(Flow);
      UpdateSubtreePlain();
      break;
    case dsNone:
      return;
    default:
      CalcBlockBoxes(Flow);
      break;
  }
  // The words are checked again after the next layout.
  Flags.Exclude(efSpellChecked);
}

void TElement::CalcChildBoxes(TFlow* Flow) {
  if (!FNodes) return;
  // The own flow of a box whose lines may be kept from pass to pass: the children that the last pass left as they
  // are keep their blocks at the head of the chain, and the widths gathered after each child are noted.
  TFlowResume* R = nullptr;
  if (Flow && Flow == SelfFlow.get()) {
    if (!KeepsLines())
      Flow->Resume.reset();
    else if (!(R = Flow->Resume.get()))
      R = (Flow->Resume = std::make_unique<TFlowResume>()).get();
  }
  Integer i = 0;
  if (R) NoteBoxKey(*R, i = KeepLinePrefix());
  for (const Integer n = FNodes->Count(); i < n; ++i) {
    if (TElement* e = AsElement(FNodes->GetNode(i))) {
      if (DisplayOf(e) == dsNone)
        e->HideControls();
      else
        e->CalcBoxes(Flow);
    }
    if (R) R->Boxes.push_back(TFlowResume::TBoxState{Flow->MinWidth, Flow->MaxContentWidth});
  }
}

Boolean TElement::IsFlexItem() {
  if (!FStyle || FStyle->Display() == dsNone || IsTextNode()) return false;
  if (!Container || Container == this || DisplayOf(Container) != dsFlex) return false;
  return !IsAbsoluteOrFixed(FStyle->Position());
}

// ---- Block-level boxes ---------------------------------------------------------------------------------------------

void TElement::CalcBlockBoxes(TFlow* Flow) {
  const Int64 viewportReads = gViewportReads.load(std::memory_order_relaxed);
  if (TBlockFloats* floats = ExistingFloatMap()) floats->Reset();
  // A new flow is reset as a kept one is: the reset reads the first line's indent (text-indent, an inside list
  // marker) from the style.
  if (!SelfFlow && (FNodes || Before || After)) CreateSelfFlow();
  if (SelfFlow) SelfFlow->Reset();
  const Single dX = FiniteLength(static_cast<double>(InnerDeltaX()) + OuterDeltaX());
  const Single dY = FiniteLength(static_cast<double>(InnerDeltaY()) + OuterDeltaY());
  const Single minW = static_cast<Single>(MinWidth());
  const Single maxW = static_cast<Single>(MaxWidth());
  if (IsFlexItem()) InnerWidth = 0;
  CalcBoxSize(dX, dY, minW, maxW);

  const TDisplayStyle d = FStyle->Display();
  const Cardinal containerFlags = Container ? Container->SizeFlags : 0;
  if ((SizeFlags & szWidthKnown) && (containerFlags & szWidthFixed) && d != dsTableCell) SizeFlags |= szWidthFixed;
  const TDisplayStyle cd = DisplayOf(Container);
  if ((containerFlags & szWidthFixed) && (d == dsBlock || d == dsListItem) && cd != dsFlex && cd != dsInlineFlex &&
      !IsOutOfFlowPosition(FStyle->Position()) && !IsFloated(this))
    SizeFlags |= szWidthFixed | szWidthKnown;

  GeneratedBoxes(Before);
  if (Count() > 0) CalcChildBoxes(SelfFlow.get());
  GeneratedBoxes(After);
  // Children whose lines were kept hold plain subtrees.
  UpdateSubtreePlain(SelfFlow && SelfFlow->Resume ? SelfFlow->Resume->From : 0);
  CalcContentWidth(minW, maxW);
  // An inline-level box without a known width shrinks to its content.
  if ((d == dsInlineBlock || d == dsInlineFlex) && !(SizeFlags & szWidthKnown)) InnerWidth = FiniteLength(MaxContentWidth());
  OuterRect.Right = FiniteLength(static_cast<double>(OuterRect.Left) + InnerWidth + dX);

  THtLineBlock* block = BlockZero(this, false);
  block->Flags.Exclude(trfProcessed);
  block->SetXSize(FiniteLength(static_cast<double>(OuterRect.Right) - OuterRect.Left));
  block->VAlign = FStyle->VerticalAlign();
  if (IsFloated(this)) block->SetXSize(std::max(MinContentWidth(), block->XSize()));
  if (SizeFlags & szHeightFixed) {
    if (IsInlineBoxDisplay(d))
      block->SetYSize(FiniteLength(static_cast<double>(InnerHeight) + InnerDeltaY() + BorderTop + BorderBottom));
    else
      block->SetYSize(FiniteLength(static_cast<double>(InnerHeight) + InnerDeltaY() + OuterDeltaY()));
  }
  SetProvisionalBaseline(block);
  RememberBoxes(block, viewportReads);
  if (Flow) (void)Flow->AddBlock(block);

  // A float needs at least its own minimum beside the text of its block container.
  if (IsFloated(this))
    if (TElement* bc = AsElement(BlockContainer()); bc && bc->SelfFlow) {
      TFlow& f = *bc->SelfFlow;
      f.MinWidth = std::max(f.MinWidth, FiniteLength(static_cast<double>(MinContentWidth()) + dX));
      if (SizeFlags & szWidthFixed) f.MinWidth = std::max(f.MinWidth, FiniteLength(static_cast<double>(InnerWidth) + dX));
    }
}

// The baseline an inline-level box has until its lines are laid out (the layout pass sets the final one).
void TElement::SetProvisionalBaseline(THtLineBlock* Block) {
  const TDisplayStyle d = FStyle->Display();
  if (!IsInlineBoxDisplay(d)) {
    Block->Ascent = Block->LogicalHeight;
    return;
  }
  // The box counts as one character of its line.
  Block->Start = 1;
  Block->Count = 1;
  const TWhiteSpace ws = FStyle->WhiteSpace;
  if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) {
    Block->Flags.Include(trfBreakBefore);
    Block->Flags.Include(trfBreakAfter);
  }
  if (!IsReplacedElement() && d != dsInlineTable && Count() > 0) {
    Block->Ascent = std::max(0.0f, FiniteLength(static_cast<double>(Block->LogicalHeight) - PaddingBottom - MarginBottom -
                                        BorderBottom - MarginTop));
  } else {
    Block->Ascent = std::max(0.0f, FiniteLength(static_cast<double>(Block->LogicalHeight) - BorderTop - MarginTop));
    if (Block->VAlign == vaMiddle) Block->Ascent /= 2;
  }
}

// ---- Inline boxes --------------------------------------------------------------------------------------------------

void TElement::CalcInlineBoxes(TFlow* Flow) {
  if (IsReplacedElement())
    CalcReplacedInlineBoxes(Flow);
  else
    CalcTextInlineBoxes(Flow);
}

void TElement::CalcReplacedInlineBoxes(TFlow* Flow) {
  const Single minW = static_cast<Single>(MinWidth());
  const Single maxW = static_cast<Single>(MaxWidth());
  const Single minH = static_cast<Single>(MinHeight());
  const Single maxH = static_cast<Single>(MaxHeight());
  auto clampW = [&](double W) { return FiniteLength(std::max<double>(minW, std::min<double>(maxW, W))); };
  auto clampH = [&](double H) { return FiniteLength(std::max<double>(minH, std::min<double>(maxH, H))); };
  Integer iw = 0, ih = 0;
  Boolean hasRatio = false;
  double ratio = 1;
  if (HasIntrinsicSize(iw, ih, hasRatio)) {
    const double scale = IntrinsicScale(this);
    ratio = ih > 0.01 ? static_cast<double>(iw) / ih : 1;
    InnerWidth = clampW(iw * scale);
    InnerHeight = clampH(ih * scale);
  } else {
    InnerWidth = 0;
    InnerHeight = 0;
  }
  TMeasure w = FStyle->Width(), h = FStyle->Height();
  if (!w.GetAuto() && !h.GetAuto()) {
    double pw = w.ToPixels(), ph = h.ToPixels();
    if (FStyle->BoxSizing() == bsBorderbox) {
      pw -= InnerDeltaX();
      ph -= InnerDeltaY();
    }
    if (SizeFlags & szWidthKnown) InnerWidth = clampW(pw);
    if (SizeFlags & szHeightKnown) InnerHeight = clampH(ph);
  } else if (!w.GetAuto()) {
    if (SizeFlags & szWidthKnown) InnerWidth = clampW(static_cast<double>(RoundedPixels(w.ToPixels())));
    if (hasRatio && ratio != 0) InnerHeight = clampH(InnerWidth / ratio);
  } else if (!h.GetAuto()) {
    if (SizeFlags & szHeightKnown) InnerHeight = clampH(static_cast<double>(RoundedPixels(h.ToPixels())));
    if (hasRatio) InnerWidth = FiniteLength(InnerHeight * ratio);
  }
  ContentWidth = InnerWidth;
  ContentHeight = InnerHeight;

  THtLineBlock* block = BlockZero(this, true);
  block->Start = 1;
  block->Count = 1;
  block->SetXSize(FiniteLength(static_cast<double>(InnerWidth) + InnerDeltaX() + OuterDeltaX()));
  block->SetYSize(FiniteLength(static_cast<double>(InnerHeight) + InnerDeltaY() + OuterDeltaY()));
  block->Ascent = block->LogicalHeight;
  block->VAlign = FStyle->VerticalAlign();
  block->Bidi = bdNeutral;
  if (Flow) (void)Flow->AddBlock(block);
  GeneratedBoxes(After);
}

void TElement::CalcTextInlineBoxes(TFlow* Flow) {
  const Boolean rtl = FStyle->CalculatedDirection == cdRTL;
  const Single startPadding = rtl ? FPaddingRight : FPaddingLeft;
  const Single endPadding = rtl ? FPaddingLeft : FPaddingRight;

  THtLineBlock* open = BlockZero(this, true);
  open->Bidi = bdNeutral;
  open->VAlign = FStyle->VerticalAlign();
  THtFont* font = Count() > 0 ? InlineFont() : nullptr;
  if (font) {
    InnerHeight = FiniteLength(font->LineHeight);
    open->SetXSize(FiniteLength(static_cast<double>(MarginLeft) + BorderLeft + startPadding));
    open->SetYSize(InnerHeight);
    TMeasure h = FStyle->Height();
    if ((SizeFlags & szHeightFixed) && !h.GetAuto())
      open->Ascent = FiniteLength(h.ToPixels());
    else
      open->Ascent = FiniteLength(static_cast<double>(font->Ascent) + BorderTop);
  } else {
    open->LogicalWidth = 0;
    open->LogicalHeight = 0;
    open->Ascent = 0;
  }
  // No line break right after the opening edge.
  open->Flags.Include(trfInlineStart);
  open->Flags.Include(trfProhibitRightBreak);
  if (Flow) {
    (void)Flow->AddBlock(open);
    if (FStyle->UnicodeBidi() != ubNormal)
      Flow->BidiControls = true;
  }

  if (TElement* before = AsElement(Before)) {
    TElement* c = AsElement(before->Container);
    if (c && DisplayOf(c) == dsInline) {
      TElement* outer = AsElement(c->Container);
      before->CalcBoxes(outer ? outer->SelfFlow.get() : nullptr);
    } else if (c) {
      c->CreateSelfFlow();
      before->CalcBoxes(c->SelfFlow.get());
    }
  }
  // The children join the same flow as the inline element.
  CalcChildBoxes(Flow);

  THtLineBlock* close;
  if (LineBlocks->Count() > 1) {
    close = LineBlocks->GetBlock(1);
    close->Flags = THtTextRunFlags();
  } else {
    close = LineBlocks->CreateBlock(this);
  }
  close->SetXSize(FiniteLength(static_cast<double>(MarginRight) + BorderRight + endPadding));
  close->SetYSize(open->YSize());
  close->Ascent = open->Ascent;
  close->VAlign = open->VAlign;
  close->Flags.Include(trfInlineEnd);
  close->Bidi = bdNeutral;
  if (Flow) (void)Flow->AddBlock(close);
  GeneratedBoxes(After);
}

// ---- Sizes -------------------------------------------------------------------------------------------------------

void TElement::CalcBoxSize(Single ADeltaX, Single ADeltaY, Single AMinWidth, Single AMaxWidth) {
  const Boolean ws = CalcStyleWidth(ADeltaX, AMinWidth, AMaxWidth);
  const Boolean hs = CalcStyleHeight();
  Integer iw = 0, ih = 0;
  Boolean hasRatio = false;
  if (HasIntrinsicSize(iw, ih, hasRatio)) {
    SizeFlags |= szWidthKnown | szHeightKnown;
    const double scale = IntrinsicScale(this);
    if (!ws) {
      InnerWidth = FiniteLength(iw * scale);
      if (FStyle->Width().GetAuto()) SizeFlags |= szWidthFixed;
    }
    if (!hs) {
      InnerHeight = FiniteLength(ih * scale);
      if (FStyle->Height().GetAuto()) SizeFlags |= szHeightFixed;
    }
    // Ratios in double precision; a zero intrinsic side gives no ratio.
    if (hasRatio) {
      if (ws && !hs && iw != 0)
        InnerHeight = FiniteLength(static_cast<double>(InnerWidth) * ih / iw);
      else if (hs && !ws && ih != 0)
        InnerWidth = FiniteLength(static_cast<double>(InnerHeight) * iw / ih);
    }
    if (InnerWidth > AMaxWidth) {
      InnerWidth = AMaxWidth;
      if (hasRatio && !hs && iw != 0) InnerHeight = FiniteLength(static_cast<double>(InnerWidth) * ih / iw);
    }
    const Single maxH = static_cast<Single>(MaxHeight());
    if (InnerHeight > maxH) {
      InnerHeight = maxH;
      if (hasRatio && !ws && ih != 0) InnerWidth = FiniteLength(static_cast<double>(InnerHeight) * iw / ih);
    }
    InnerWidth = std::max(InnerWidth, AMinWidth);
    InnerHeight = std::max(InnerHeight, static_cast<Single>(MinHeight()));
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
  }
  OuterRect.Right = FiniteLength(static_cast<double>(OuterRect.Left) + InnerWidth + ADeltaX);
  OuterRect.Bottom = FiniteLength(static_cast<double>(OuterRect.Top) + InnerHeight + ADeltaY);
  if (LineBlocks->Count() > 0) {
    // The content box, as the block of a box without lines of its own stands for it.
    THtLineBlock* b = LineBlocks->GetBlock(0);
    b->LogicalWidth = InnerWidth;
    b->LogicalHeight = InnerHeight;
  }
}

// The room the element may take across its container.
Single TElement::AvailableWidth() {
  TStyledHTMLNode* c = Container;
  const TElementPosition pos = FStyle->Position();
  if (pos == epRunning) return Document ? Document->PageWidthPixels : 0;
  if (!c) return InnerWidth;
  if (IsAbsoluteOrFixed(pos)) {
    const TRectF b = c->BorderRect();
    return b.Right - b.Left;
  }
  Single a = c->InnerWidth;
  // A box that starts its own float context stands beside the container's floats, not under them.
  if (c != this && c->ExistingFloatMap() && IsBlockContainer() && !IsFloated(this)) {
    const Single top = OuterRect.Top, bottom = std::max(OuterRect.Top + 1, OuterRect.Bottom);
    a -= c->GetLeft(top, bottom) + c->GetRight(top, bottom);
  }
  return a;
}

Boolean TElement::CalcStyleWidth(Single ADeltaX, Single AMinWidth, Single AMaxWidth) {
  if (!FStyle) return false;
  const Integer user = UserWidth();
  if (user != 0 && !IsReplacedElement()) {
    InnerWidth = static_cast<Single>(user);
    return true;
  }
  TMeasure w = FStyle->Width();
  const Boolean wAuto = w.GetAuto();
  const TBoxSizing sizing = FStyle->BoxSizing();
  const Boolean rtl = FStyle->CalculatedDirection == cdRTL;
  const Single startPadding = rtl ? FPaddingRight : FPaddingLeft;
  const Single endPadding = rtl ? FPaddingLeft : FPaddingRight;
  const Single horizontalEdges = BorderLeft + BorderRight + startPadding + endPadding;

  Single d = ADeltaX;
  if (!wAuto) {
    if (sizing == bsBorderbox)
      d = std::max(0.0f, MarginLeft + MarginRight);
    else if (sizing == bsPaddingbox)
      d = horizontalEdges;
  }
  const Single a = AvailableWidth();
  TStyledHTMLNode* c = Container;
  const Boolean root = !c || c == this;
  const Boolean containerKnown = c && (c->SizeFlags & szWidthKnown);
  const TDisplayStyle display = FStyle->Display();
  const TElementPosition pos = FStyle->Position();
  const Boolean floated = IsFloated(this);

  double f;
  Boolean result = false;
  if (!wAuto && (containerKnown || w.FMUnit != muPercent)) {
    // A declared width includes the vertical scroll bar.
    f = static_cast<double>(w.ToPixels()) - VScrollBarWidth();
    result = true;
    if (display == dsTableCell && containerKnown) f = std::min<double>(f, a - d);
  } else if (containerKnown && IsAbsoluteOrFixed(pos) && !FStyle->Left().GetAuto() && !FStyle->Right().GetAuto()) {
    f = static_cast<double>(a) - FStyle->Left().ToPixels() - FStyle->Right().ToPixels() - VScrollBarWidth();
    result = true;
  } else if (containerKnown && display == dsTable) {
    f = static_cast<double>(a) - d - c->VScrollBarWidth();
  } else if (IsFlexItem()) {
    const TCSSFlexDirection dir = c->BaseStyle() ? c->BaseStyle()->FlexDirection() : fdRow;
    if (!wAuto)
      f = w.ToPixels();
    else if (dir == fdColumn || dir == fdColumnReverse)
      f = static_cast<double>(a) - ADeltaX;
    else
      f = SelfFlow && InnerWidth == 0 ? SelfFlow->MaxContentWidth : InnerWidth;
  } else if (display == dsInlineBlock || display == dsTableCell || display == dsInlineFlex ||
             display == dsInlineTable || IsOutOfFlowPosition(pos) || floated) {
    // Shrink to fit between the minimum and maximum content widths.
    const double minC = MinContentWidth(), maxC = MaxContentWidth();
    if (containerKnown) {
      f = std::max(minC, std::min<double>(maxC, static_cast<double>(a) - d));
      if (InOneColumnTable()) f = std::max(minC, static_cast<double>(a) - d);
    } else {
      if ((IsOutOfFlowPosition(pos) || floated) && !wAuto)
        f = w.ToPixels();
      else
        f = std::min(maxC, std::max<double>(minC, static_cast<double>(a) - d));
      if (display == dsTableCell && TableRole() != trCell && !wAuto)
        f = std::max<double>(f, RoundedPixels(w.ToPixels()));
    }
    if (pos == epRunning && (display == dsBlock || display == dsListItem))
      f = static_cast<double>(a) - d - FStyle->Left().ToPixels() - FStyle->Right().ToPixels();
  } else if (root) {
    f = a;
  } else if (Flags.Contains(efVertical)) {
    f = 0;
  } else {
    f = static_cast<double>(a) - d;
  }
  if (std::isnan(f)) f = 0;
  f = std::max<double>(AMinWidth, std::min<double>(AMaxWidth, f));

  if (root || sizing == bsContentbox)
    InnerWidth = FiniteLength(f);
  else if (!wAuto)
    InnerWidth = FiniteLength(f - horizontalEdges);
  else if (sizing == bsPaddingbox)
    InnerWidth = FiniteLength(f - startPadding - endPadding);
  else
    InnerWidth = FiniteLength(f);
  return result;
}

Boolean TElement::CalcStyleHeight() {
  TStyledHTMLNode* c = Container;
  if (!FStyle || !c || c == this) return true;
  const Integer user = UserHeight();
  if (user != 0 && !IsReplacedElement()) {
    InnerHeight = static_cast<Single>(user);
    return true;
  }
  const TElementPosition pos = FStyle->Position();
  const Boolean containerKnown = (c->SizeFlags & szHeightKnown) || pos == epFixed;
  TMeasure h = FStyle->Height();
  double v;
  Boolean result = false;
  if (!h.GetAuto() && (containerKnown || h.FMUnit != muPercent)) {
    v = h.ToPixels();
    result = true;
  } else if (IsAbsoluteOrFixed(pos) && !FStyle->Top().GetAuto() && !FStyle->Bottom().GetAuto()) {
    v = static_cast<double>(c->InnerHeight) + c->InnerDeltaY() - FStyle->Top().ToPixels() - FStyle->Bottom().ToPixels();
    result = true;
  } else if (Document && Document->BodyElement == this && Parent()) {
    // The body fills its parent; no limits and no box-sizing apply.
    InnerHeight = FiniteLength(static_cast<double>(Parent()->InnerHeight) - InnerDeltaY() - OuterDeltaY());
    return true;
  } else {
    v = ContentHeight;
  }
  if (std::isnan(v)) v = 0;
  v = std::max<double>(MinHeight(), std::min<double>(MaxHeight(), v));
  switch (FStyle->BoxSizing()) {
    case bsBorderbox:
      // Unlike the width, also for an auto height.
      if (FStyle->GeneralProps.Contains(cgBorder)) v -= BorderTop + BorderBottom;
      if (FStyle->GeneralProps.Contains(cgPadding)) v -= PaddingTop + PaddingBottom;
      break;
    case bsPaddingbox:
      v -= PaddingTop + PaddingBottom;
      break;
    default:
      break;
  }
  InnerHeight = FiniteLength(v);
  return result;
}

void TElement::CalcElementHeight() { (void)CalcStyleHeight(); }

void TElement::CalcContentWidth(Single AMinWidth, Single AMaxWidth) {
  if (!FStyle) return;
  const TDisplayStyle d = FStyle->Display();
  // Tables measure their columns themselves.
  if (d == dsTable || d == dsTableRow || d == dsInlineTable) return;
  if (SelfFlow) SelfFlow->UpdateMinMax();
  TMeasure w = FStyle->Width();
  if ((SizeFlags & szWidthFixed) && d != dsTableCell && !IsFlexItem()) {
    if (!w.Relative()) {
      if (SelfFlow) {
        SelfFlow->MaxContentWidth = std::max(SelfFlow->MaxContentWidth, MinContentWidth());
        SelfFlow->MinWidth = std::max(SelfFlow->MinWidth, InnerWidth);
      } else {
        ContentWidth = RoundedPixels(w.ToPixels());
      }
    }
  } else if (SelfFlow) {
    SelfFlow->MinWidth = std::max({AMinWidth, SelfFlow->MinWidth, MinContentWidth()});
    SelfFlow->MaxContentWidth = std::max(SelfFlow->MaxContentWidth, MinContentWidth());
  }
  if (SelfFlow && !FStyle->MaxWidth().Relative())
    SelfFlow->MaxContentWidth = std::min(SelfFlow->MaxContentWidth, AMaxWidth);
}

THtFont* TElement::InlineFont() {
  // The text's font is taken in the text's own box step, after this box's opening edge: once the text was styled
  // again it may still be the font of the last pass (a larger font would give the edge the old line height).
  if (TTextElement* t = AsTextElement(GetNode(0));
      t && t->Font && !t->TextFlags.Contains(tfFontChanged) && !t->TextFlags.Contains(tfRelativeFont))
    return t->Font;
  TElementStyle* s = ElementStyleOf(this);
  return s ? s->GetFont() : nullptr;
}

Boolean TElement::HasIntrinsicSize(Integer&, Integer&, Boolean& HasRatio) {
  HasRatio = false;
  return false;
}

}  // namespace ht
