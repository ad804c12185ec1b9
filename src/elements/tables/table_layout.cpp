// Row layout and paging of tables: rows place their cells on the column grid and take the height of their tallest
// cell, row-spanning cells grow the rows they cover, the rows are stacked with the vertical cell spacing and the
// cells stretched to the rows they span; in paged mode a window of rows goes on each page, under the repeated
// header rows.
#include <algorithm>
#include <cmath>

#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

TDisplayStyle DisplayOf(const TElement* E) { return E && E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

// The cells a row lays out: exactly table cells, shown and placed in the grid.
TTableCell* LaidOutCell(THtNode* N) {
  TElement* e = AsElement(N);
  if (!e || e->ClassType() != TTableCell::ClassRef() || DisplayOf(e) == dsNone) return nullptr;
  auto* c = static_cast<TTableCell*>(e);
  return c->InGrid() ? c : nullptr;
}

Boolean HasBorder(const TElement* E) { return E->Flags.Contains(efHasBorder); }

Single RowHeight(const TElement* R) { return R->OuterRect.Bottom - R->OuterRect.Top; }

// Moves the element's box (and its first block) so that its top-left corner is (X, Y).
void MoveBoxTo(TElement* E, Single X, Single Y) {
  E->OffsetRects(X - E->OuterRect.Left, Y - E->OuterRect.Top);
  if (THtLineBlock* b = E->FirstRun()) {
    b->Left = E->OuterRect.Left;
    b->Top = E->OuterRect.Top;
  }
}

// The first block of the element takes the element's outer box.
void SizeFirstBlock(TElement* E) {
  if (THtLineBlock* b = E->FirstRun()) {
    b->Left = E->OuterRect.Left;
    b->Top = E->OuterRect.Top;
    b->SetXSize(E->CalcWidth());
    b->SetYSize(E->CalcHeight());
  }
}

Boolean AvoidsBreakInside(const TElement* E) {
  TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s && s->PageBreakInside() == pbAvoid;
}

// Rounds halves to the even neighbour.
Single RoundEven(Single V) { return std::nearbyint(V); }

}  // namespace

// ---- Cell: the layout kept from the last pass ----------------------------------------------------------------------

namespace {

TLayoutViewKey ViewOf(THtDocument* D) {
  return TLayoutViewKey{D->ClientWidth, D->ClientHeight, D->ScaledClientWidth, D->ScaledClientHeight, D->FZoom,
                        D->LeftDelta(), D->TopDelta()};
}

Boolean NoFloatsIn(TStyledHTMLNode* C) {
  TBlockFloats* fm = C ? C->ExistingFloatMap() : nullptr;
  return !fm || (fm->Left.Recs.empty() && fm->Right.Recs.empty());
}

}  // namespace

Boolean TTableCell::MayKeepLayout() const {
  // Paged passes place cells by the page; an element being sized or dragged inside the cell changes it without an
  // edit count.
  const THtDocument* D = Document;
  if (!D || D->Paged) return false;
  for (const TElement* e : {D->SizingElement, D->DragElement})
    if (e && e != this && e->HasAsParent(this)) return false;
  return true;
}

Boolean TTableCell::SubtreeKeepsToItself() {
  // As the box step judges plain block subtrees, the cell itself being a cell.
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->Position() != epStatic || s->Float() != fNone || s->HasTransform() || s->Filter()) return false;
  if (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible || s->WritingMode() != wmHorizontalTB) return false;
  if (Flags.Contains(efVertical) || Flags.Contains(efHasOutOfFlowElements)) return false;
  if (IsReplacedElement() || Overflow() || Before || After || ColumnCount() > 1)
    return false;
  if (FNodes)
    for (THtNode* n : *FNodes) {
      TElement* e = AsElement(n);
      if (!e) return false;
      if (e->IsTextNode() || DisplayOf(e) == dsNone) continue;
      if (!e->FSubtreePlain) return false;
    }
  return true;
}

void TTableCell::CalcBoxes(TFlow* Flow) {
  FKeep.Valid = false;
  FPreparationDeferred = false;
  inherited::CalcBoxes(Flow);
}

void TTableCell::BeforeCalcLayout() {
  if (FKeep.Valid && FEditStamp <= FKeep.Stamp && MayKeepLayout()) {
    // What the preparation does to the cell itself; its flow and subtree wait for the row.
    StartPage = -1;
    Flags.Exclude(efPBBeforeProcessed);
    Flags.Exclude(efPBAfterProcessed);
    ResolveMargins();
    if (THtLineBlock* b = FirstRun()) b->Flags.Exclude(trfProcessed);
    FPreparationDeferred = true;
    return;
  }
  FKeep.Valid = false;
  FPreparationDeferred = false;
  inherited::BeforeCalcLayout();
}

Boolean TTableCell::CalcLayout() {
  FKeep.Valid = false;
  if (FPreparationDeferred) {
    FPreparationDeferred = false;
    inherited::BeforeCalcLayout();
  }
  return inherited::CalcLayout();
}

Boolean TTableCell::LayoutInRow(Single Left, Single Top) {
  TCellLayoutKeep& k = FKeep;
  THtDocument* D = Document;
  const Boolean allowed = MayKeepLayout();
  const TLayoutViewKey view = D ? ViewOf(D) : TLayoutViewKey();
  THtLineBlock* first = FirstRun();
  if (k.Valid && FPreparationDeferred && allowed && first && FEditStamp <= k.Stamp && InnerWidth == k.Width &&
      SizeFlags == k.SizeFlagsIn && Container == k.Container && Container &&
      Container->InnerWidth == k.ContainerWidth && Container->SizeFlags == k.ContainerFlags && NoFloatsIn(Container) &&
      view == k.View) {
    // Unchanged since the last pass: its lines stay, the box moves to the row's place.
    FPreparationDeferred = false;
    Flags.Exclude(efVMProcessed);
    SizeFlags = k.SizeFlags;
    InnerWidth = k.InnerWidth;
    InnerHeight = k.InnerHeight;
    ContentWidth = k.ContentWidth;
    ContentHeight = k.ContentHeight;
    VDelta = k.VDelta;
    OuterRect = TRectF{Left + k.Outer.Left, Top + k.Outer.Top, Left + k.Outer.Right, Top + k.Outer.Bottom};
    CalcRects();
    first->LogicalWidth = k.BlockWidth;
    first->LogicalHeight = k.BlockHeight;
    first->Ascent = k.BlockAscent;
    return k.Result;
  }
  k.Stamp = NewEditStamp();
  k.Width = InnerWidth;
  k.SizeFlagsIn = SizeFlags;
  k.Container = Container;
  k.ContainerWidth = Container ? Container->InnerWidth : 0;
  k.ContainerFlags = Container ? Container->SizeFlags : 0;
  k.View = view;
  const Boolean result = CalcLayout();
  first = FirstRun();
  if (!allowed || !first || !NoFloatsIn(Container) || !SubtreeKeepsToItself()) return result;
  k.Valid = true;
  k.Result = result;
  k.SizeFlags = SizeFlags;
  k.InnerWidth = InnerWidth;
  k.InnerHeight = InnerHeight;
  k.ContentWidth = ContentWidth;
  k.ContentHeight = ContentHeight;
  k.VDelta = VDelta;
  k.Outer = TRectF{OuterRect.Left - Left, OuterRect.Top - Top, OuterRect.Right - Left, OuterRect.Bottom - Top};
  k.BlockWidth = first->LogicalWidth;
  k.BlockHeight = first->LogicalHeight;
  k.BlockAscent = first->Ascent;
  return result;
}

// ---- Row ---------------------------------------------------------------------------------------------------------

Integer TTableRow::MaxRowSpan() const { return static_cast<Integer>(SpanHeights.size()) + 1; }

Single TTableRow::MaxSpanHeight() const {
  Single m = ContentHeight;
  for (Single h : SpanHeights) m = std::max(m, h);
  return m;
}

Single TTableRow::GetSpanHeight(Integer ARowSpan) const {
  const Integer k = ARowSpan - 2;
  return k >= 0 && k < static_cast<Integer>(SpanHeights.size()) ? SpanHeights[static_cast<size_t>(k)] : 0;
}

void TTableRow::SetSpanHeight(Integer ARowSpan, Single Value) {
  const Integer k = ARowSpan - 2;
  if (k < 0) return;
  if (Table) Table->SpanReachRows = -1;
  if (static_cast<Integer>(SpanHeights.size()) <= k) SpanHeights.resize(static_cast<size_t>(k) + 1, 0);
  SpanHeights[static_cast<size_t>(k)] = Value;
}

void TTableRow::BeforeCalcLayout() {
  // The table lays out every row it holds, outside paged output, right after its columns: the preparation waits for
  // that moment, when the row's cells are read anyway, instead of walking all of them once more before. A row the
  // table does not hold, or a paged pass (which prepares rows page by page), prepares at once.
  const THtDocument* D = Document;
  FPreparationDeferred = Table && D && !D->Paged && Table->Row(Row) == this;
  if (!FPreparationDeferred) inherited::BeforeCalcLayout();
}

Boolean TTableRow::CalcLayout() {
  if (FPreparationDeferred) {
    FPreparationDeferred = false;
    inherited::BeforeCalcLayout();
  }
  // 1. A row shown as none takes no height.
  SpanHeights.clear();
  if (Table) Table->SpanReachRows = -1;
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->Display() == dsNone) {
    InnerHeight = 0;
    return true;
  }
  TTableElement* T = Table;
  if (!T) return inherited::CalcLayout();
  Flags.Exclude(efVMProcessed);
  CalcSizeFlags(false);
  // 2. The declared height is where the row's content height starts.
  TMeasure h = s->Height();
  const Boolean declared = !h.GetAuto();
  const Single declaredPx = declared && h.FMUnit != muPercent ? h.ToPixels() : 0;
  ContentHeight = declaredPx;
  MaxTopBorder = 0;
  MaxBottomBorder = 0;
  HeightRelative = !declared || h.FMUnit == muPercent;
  HeightFixed = declared && h.FMUnit != muPercent;
  // 3. The table's own borders that collapsed borders add to the row.
  const Boolean collapse = T->CollapseBorders;
  const Boolean tableBorders = collapse && HasBorder(T);
  const Single tTop = tableBorders && Row == 0 ? T->BorderTop : 0;
  const Single tRight = tableBorders ? T->BorderRight : 0;
  // 4. Lay out every cell and find the tallest.
  Boolean result = true;
  Boolean first = true;
  if (FNodes)
    for (THtNode* n : *FNodes) {
      TElement* e = AsElement(n);
      if (!e) continue;
      TTableCell* cell = LaidOutCell(e);
      if (!cell) {
        // A cell outside the grid takes no room and is not painted.
        if (Is<TTableCell>(e))
          if (THtLineBlock* b = e->FirstRun()) b->Flags.Include(trfHidden);
        continue;
      }
      if (first) result = false;
      // a.
      const Boolean cellBorders = HasBorder(cell);
      const Single bl = cellBorders ? cell->BorderLeft : 0, br = cellBorders ? cell->BorderRight : 0;
      const Single tLeft = first && collapse && cellBorders ? T->BorderLeft : 0;
      first = false;
      // b.
      Single left = T->ColumnLeft(cell->Col, cell->ColSpan);
      Single right = left + T->ColWidth(cell->Col, cell->ColSpan);
      // c.
      Single top = 0;
      if (collapse) {
        left -= (bl + tLeft) / 2;
        if (cell->Col + cell->ColSpan < T->ColCount)
          right += br / 2;
        else
          right += std::min(br, tRight);
        top = -(cell->BorderTop + tTop) / 2;
      }
      // d.
      MaxTopBorder = std::max(MaxTopBorder, cell->BorderTop);
      // e.
      cell->InnerWidth = right - left - cell->InnerDeltaX() - bl - br;
      cell->SizeFlags |= szWidthKnown;
      cell->InnerHeight = 0;
      cell->OuterRect = TRectF{left, top, right, top};
      if (THtLineBlock* b = cell->FirstRun()) {
        b->Flags.Exclude(trfHidden);
        b->Left = left;
        b->Top = top;
      }
      if (cell->LayoutInRow(left, top)) result = true;
      cell->SizeFlags |= szWidthKnown;
      cell->OuterRect.Left = left;
      cell->OuterRect.Right = right;
      cell->CalcRects();
      // f.
      const Single vb = collapse ? (cell->BorderTop + cell->BorderBottom) / 2 : cell->BorderTop + cell->BorderBottom;
      const Single ch = cell->InnerHeight + cell->InnerDeltaY() + vb;
      // g.
      const Integer span = cell->GetRowSpan();
      if (span < 2) {
        ContentHeight = std::max(ContentHeight, ch);
        MaxBottomBorder = std::max(MaxBottomBorder, cell->BorderBottom);
        if (cell->SizeFlags & szHeightKnown) {
          HeightFixed = true;
          HeightRelative = (cell->SizeFlags & szHeightFixed) == 0;
        }
      } else {
        SetSpanHeight(span, std::max(GetSpanHeight(span), ch));
      }
      // h. The white space between cells takes no room.
      if (THtLineBlock* b = cell->FirstRun())
        for (THtLineBlock* n2 = b->NextBlock(); n2 && n2->Flags.Contains(trfSpace); n2 = n2->NextBlock())
          n2->Flags.Include(trfHidden);
    }
  // 5. The row's height: its content or its declared height, within its limits.
  InnerHeight = declared ? std::max(declaredPx, ContentHeight) : ContentHeight;
  InnerHeight = std::min(InnerHeight, std::max(ContentHeight, static_cast<Single>(MaxHeight())));
  InnerHeight = std::max(InnerHeight, static_cast<Single>(MinHeight()));
  InnerHeight = std::max(InnerHeight, static_cast<Single>(UserHeight()));
  // 6. The row is as wide as the table; place its first block and size its flow.
  InnerWidth = T->InnerWidth;
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  CalcRects();
  SizeFirstBlock(this);
  if (SelfFlow) {
    SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
    SelfFlow->LastBlocktoPrint = nullptr;
  }
  return result;
}

void TTableRow::UpdateHeight(Single NewHeight) {
  // 1. The row takes the new height.
  OuterRect.Bottom = OuterRect.Top + NewHeight;
  CalcRects();
  SizeFirstBlock(this);
  if (!SelfFlow) return;
  TTableElement* T = Table;
  if (!T) return;
  // 2. The table's borders that collapsed borders add to the row's cells.
  const Boolean collapse = T->CollapseBorders;
  const Boolean tableBorders = collapse && HasBorder(T);
  const Single tb = tableBorders ? T->BorderBottom : 0;
  const Single tt = tableBorders && Row == 0 ? T->BorderTop + MaxTopBorder : 0;
  const Boolean paged = Document && Document->Paged;
  // 3. Stretch each cell to the row and place its content by its vertical alignment.
  Single tallest = 0;
  for (THtLineBlock* b = SelfFlow->FirstBlock; b; b = b->NextBlock()) {
    TElement* e = b->E;
    if (!e || e == this || e->Parent() != this || e->IsTextNode() || b != e->FirstRun()) continue;
    if (b->Flags.Contains(trfHidden) || DisplayOf(e) == dsNone) continue;
    const Boolean isCell = e->ClassType() == TTableCell::ClassRef();
    if (isCell && !static_cast<TTableCell*>(e)->InGrid()) continue;
    Integer d = isCell ? static_cast<TTableCell*>(e)->GetRowSpan() : 1;
    if (paged) d = std::max(1, std::min(d, T->LastRow - Row + 1));
    Single top = 0, bottom = T->RowsHeight(Row, d);
    if (collapse) {
      top = -(e->BorderTop + tt) / 2;
      if (Row + d >= T->RowCount)
        bottom += (e->BorderBottom + tb) / 2;
      else if (paged && Row + d - 1 == T->LastRow)
        bottom += std::min(tb, e->BorderBottom) / 2;
      else
        bottom += e->BorderBottom / 2;
    }
    e->OuterRect.Top = top;
    e->OuterRect.Bottom = bottom;
    e->InnerHeight = std::max<Single>(0, bottom - top - e->InnerDeltaY() - e->OuterDeltaY());
    e->CalcRects();
    SizeFirstBlock(e);
    e->UpdateVAlign();
    if (e->SelfFlow) e->SelfFlow->ContentRect = TRectF{0, 0, e->CalcWidth(), e->CalcHeight()};
    tallest = std::max(tallest, bottom);
  }
  // 4. The flow covers the row and its tallest cell.
  SelfFlow->ContentRect = TRectF{0, 0, CalcWidth(), std::max(CalcHeight(), tallest)};
}

// ---- Table -------------------------------------------------------------------------------------------------------

void TTableElement::BeforeCalcLayout() {
  PrepareWhenMarkupDiffers();
  inherited::BeforeCalcLayout();
  FirstRow = 0;
  PrevLastRow = -1;
  FirstHeaderRow = 0;
  PrevLastHeaderRow = -1;
  LastHeaderRow = 0;
  HeaderRepeat = true;
}

Single TTableElement::RowsHeight(Integer Index, Integer Count) {
  const Integer last = std::min(RowCount, Index + Count) - 1;
  if (last < Index) return -static_cast<Single>(VCellSpacing);
  Single h = 0;
  for (Integer i = Index; i <= last; ++i)
    if (TTableRow* r = Row(i)) h += RowHeight(r);
  return h + static_cast<Single>(VCellSpacing) * static_cast<Single>(last - Index);
}

void TTableElement::DistributeSpanHeight(Integer Index) {
  TTableRow* row = Row(Index);
  if (!row || row->MaxRowSpan() < 2 || row->MaxSpanHeight() <= RowHeight(row)) return;
  const Boolean paged = Document && Document->Paged;
  for (size_t k = 0; k < row->SpanHeights.size(); ++k) {
    const Single need = row->SpanHeights[k];
    if (need == 0) continue;
    const Integer last = std::min(RowCount - 1, Index + static_cast<Integer>(k) + 1);
    Single sum = 0;
    for (Integer i = Index; i <= last; ++i)
      if (TTableRow* r = Row(i)) sum += RowHeight(r) + static_cast<Single>(VCellSpacing);
    Single extra = need - sum;
    if (extra <= 0) continue;
    const Single share = RoundEven(extra / static_cast<Single>(last - Index + 1));
    for (Integer i = Index; i <= last && extra > 0; ++i) {
      TTableRow* r = Row(i);
      if (!r) continue;
      if (paged && i == LastRow) {
        r->OuterRect.Bottom += RoundEven(extra);
        r->CalcRects();
        extra = 0;
        break;
      }
      r->OuterRect.Bottom += RoundEven(std::min(share, extra));
      r->CalcRects();
      extra -= share;
    }
  }
}

void TTableElement::GrowRows(Integer First, Integer Last, Single Extra) {
  Integer n = 0, k = 0;
  for (Integer i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i)) {
      ++n;
      if (!r->HeightFixed) ++k;
    }
  if (n == 0) return;
  const Single share = Extra / static_cast<Single>(k == 0 ? n : k);
  Single remaining = Extra;
  for (Integer i = First; i <= Last && remaining >= 0; ++i) {
    TTableRow* r = Row(i);
    if (!r || (k > 0 && r->HeightFixed)) continue;
    r->OuterRect.Bottom += std::min(remaining, share);
    r->CalcRects();
    remaining -= share;
  }
}

void TTableElement::ShrinkRows(Integer First, Integer Last, Single Excess) {
  Single sum = 0;
  Integer n = 0;
  for (Integer i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->HeightFixed && r->HeightRelative) {
      sum += RowHeight(r);
      ++n;
    }
  if (n == 0) return;
  Excess = std::min(Excess, sum);
  for (Integer i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->HeightFixed && r->HeightRelative) {
      r->OuterRect.Bottom = r->OuterRect.Top + RowHeight(r) * (sum - Excess) / std::max<Single>(sum, 1);
      r->CalcRects();
    }
}

Boolean TTableElement::RowAvoidsBreak(Integer Index) {
  TTableRow* r = Row(Index);
  if (!r || !Document) return false;
  const Single h = RowHeight(r);
  if (h > Document->PageBottom()) return false;
  return AvoidsBreakInside(r) || h < Document->PageHeightPixels / 10;
}

Integer TTableElement::HeaderHeight() {
  const Integer n = HeaderCount();
  if (n == 0) return 0;
  const Single h = Header->GetElement(n - 1)->OuterRect.Bottom - Header->GetElement(0)->OuterRect.Top;
  return static_cast<Integer>(RoundEven(h)) - (CollapseBorders ? 1 : 0);
}

void TTableElement::SizeGroupBox(TElement* Group) {
  if (!Group) return;
  TElement* first = nullptr;
  TElement* last = nullptr;
  if (THtNodeList* nodes = Group->ChildNodeList())
    for (THtNode* n : *nodes)
      if (TElement* e = AsElement(n); e && e->Tag() == u"tr") {
        if (!first) first = e;
        last = e;
      }
  if (!first) return;
  const TRectF box{first->OuterRect.Left, first->OuterRect.Top, first->OuterRect.Right, last->OuterRect.Bottom};
  if (Group->SelfFlow) {
    Group->SelfFlow->ContentRect = box;
    Group->SelfFlow->FirstBlocktoPrint = Group->SelfFlow->FirstBlock;
    Group->SelfFlow->LastBlocktoPrint = nullptr;
    Group->OuterRect = TRectF();
  } else {
    Group->OuterRect = box;
  }
  Group->CalcRects();
  SizeFirstBlock(Group);
}

THtLineBlock* TTableElement::GetNearestLineBlockAt(Single X, Single Y) {
  const Single y = Y - RealTop() - OuterRect.Top - TopDelta();
  for (Integer i = 0; i < RowCount; ++i)
    if (TTableRow* r = Row(i); r && y >= r->OuterRect.Top && y <= r->OuterRect.Bottom)
      return r->GetNearestLineBlockAt(X, Y);
  return inherited::GetNearestLineBlockAt(X, Y);
}

void TTableElement::FitDeclaredHeight() {
  TBaseElementStyle* s = BaseStyle();
  if (!(SizeFlags & szHeightKnown) || s->OverflowY() != eoVisible) return;
  Single h = RowsHeight(0, LastRow + 1);
  if (!CollapseBorders) h += 2 * static_cast<Single>(VCellSpacing);
  CalcStyleHeight();
  if (InnerHeight <= h)
    ShrinkRows(0, LastRow, h - InnerHeight);
  else
    GrowRows(0, LastRow, InnerHeight - h);
}

Single TTableElement::FirstRowTop(Single CaptionHeight) {
  Single y = CaptionHeight;
  if (RowCount > 0) {
    if (!CollapseBorders)
      y += static_cast<Single>(VCellSpacing);
    else if (TTableRow* r0 = Row(0))
      y += r0->MaxTopBorder / 2;
  }
  return y;
}

void TTableElement::StackRow(Integer Index, Single& Y) {
  TTableRow* r = Row(Index);
  if (!r) return;
  const Single height = RowHeight(r);
  MoveBoxTo(r, 0, Y);
  r->CalcRects();
  r->UpdateHeight(height);
  Y += height + static_cast<Single>(VCellSpacing);
}

void TTableElement::StackRows(Single CaptionHeight) {
  Single y = FirstRowTop(CaptionHeight);
  const Integer h = HeaderCount();
  for (Integer i = 0; i <= LastRow && i < RowCount; ++i) {
    if (i >= h && i - h < FirstRow) continue;
    StackRow(i, y);
  }
  SizeToStackedRows(y);
}

Integer TTableElement::LastRowSpannedFrom(Integer Index) {
  TTableRow* r = Row(Index);
  if (!r) return Index;
  // A row shown as none keeps no spans of its own, but its cells may still stretch over the rows below.
  TBaseElementStyle* s = r->BaseStyle();
  if (!r->Table || r->Row != Index || !s || s->Display() == dsNone) return RowCount - 1;
  return std::min(RowCount - 1, Index + r->MaxRowSpan() - 1);
}

Single TTableElement::LayOutAndStackRows(Single CaptionHeight) {
  // Each row is laid out, given its share of the spans that end by it and stacked as soon as nothing later can
  // change it, while its cells are still at hand: a long table is then walked once instead of three times. The
  // order of the work on any one row is the one of the separate passes: a span's heights are shared out once the
  // rows it covers are laid out, a row is stacked once every span over it has been shared out.
  Integer laid = -1, shared = 0, stacked = 0;
  Single y = 0;
  const auto advance = [&]() {
    while (shared < RowCount && LastRowSpannedFrom(shared) <= laid) DistributeSpanHeight(shared++);
    while (stacked < shared && LastRowSpannedFrom(stacked) < shared) {
      if (stacked == 0) y = FirstRowTop(CaptionHeight);
      StackRow(stacked++, y);
    }
  };
  const auto layOut = [&](TElement* R) {
    MoveBoxTo(R, 0, 0);
    R->CalcLayout();
    ++laid;
    advance();
  };
  for (Integer i = 0; i < HeaderCount(); ++i) layOut(Header->GetElement(i));
  for (Integer i = 0; i < BodyCount(); ++i) layOut(Body->GetElement(i));
  laid = RowCount - 1;
  advance();
  return stacked == 0 ? FirstRowTop(CaptionHeight) : y;
}

void TTableElement::SizeToStackedRows(Single Y) {
  // 8. The table's size from the stacked rows, and its scroll bars when its height is fixed.
  InnerHeight = Y;
  ContentWidth = InnerWidth;
  ContentHeight = Y;
  TBaseElementStyle* s = BaseStyle();
  const TElementOverflow oy = s->OverflowY();
  if ((oy == eoHidden || oy == eoScroll || oy == eoAuto) && !s->Height().GetAuto() && s->Display() == dsBlock) {
    CalcStyleHeight();
    InnerHeight = std::min(Y, InnerHeight);
  }
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
}

Boolean TTableElement::CalcLayout() {
  SpanReachRows = -1;
  // 1. In paged output the rows start after those the last page took.
  const Boolean fixed = InFixedContainer();
  const Boolean paged = Document && Document->Paged;
  FirstRow = std::max(FirstRow, 0);
  if (paged) {
    FirstRow = PrevLastRow + 1;
    FirstHeaderRow = PrevLastHeaderRow + 1;
  }
  // 2. A table shown as none takes no room; otherwise its width from the style.
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->Display() == dsNone) return true;
  Flags.Exclude(efVMProcessed);
  CalcSizeFlags(false);
  const Single dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  CalcStyleWidth(dX, static_cast<Single>(MinWidth()), static_cast<Single>(MaxWidth()));
  CalcTableColumns();
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + dY;
  CalcRects();
  const Single savedW = Document ? Document->ContentWidth : 0, savedH = Document ? Document->ContentHeight : 0;
  Single captionHeight = 0;
  if (Caption && DisplayOf(Caption) != dsNone && Caption->FirstRun()) {
    MoveBoxTo(Caption, 0, 0);
    Caption->CalcLayout();
    MoveBoxTo(Caption, 0, 0);
    captionHeight = Caption->CalcHeight();
  }
  // 3-4. Outside paged output every row is laid out. Without a declared height to share out over the rows, each row
  // is stacked as soon as its height is final.
  const Boolean onePass = !paged && FirstRow == 0 && RowCount == HeaderCount() + BodyCount() &&
                          (!(SizeFlags & szHeightKnown) || s->OverflowY() != eoVisible);
  Single stackedY = 0;
  if (onePass) {
    LastRow = RowCount - 1;
    stackedY = LayOutAndStackRows(captionHeight);
  } else if (!paged) {
    LastRow = RowCount - 1;
    // Each row is measured at the table's top, not where the last pass stacked it: its height, taken as the difference
    // of its edges, then comes out the same in every pass.
    const auto layOut = [](TElement* R) {
      MoveBoxTo(R, 0, 0);
      R->CalcLayout();
    };
    for (Integer i = 0; i < HeaderCount(); ++i) layOut(Header->GetElement(i));
    for (Integer i = FirstRow; i < BodyCount(); ++i) layOut(Body->GetElement(i));
    for (Integer i = 0; i < RowCount; ++i) DistributeSpanHeight(i);
  } else if (!LayoutRowsPaged(captionHeight, fixed)) {
    if (Document) {
      Document->ContentWidth = savedW;
      Document->ContentHeight = savedH;
    }
    return false;
  }
  // 5. Put back the document's content size the column measuring changed.
  if (Document) {
    Document->ContentWidth = savedW;
    Document->ContentHeight = savedH;
  }
  // 6. Share a declared height out over the rows.
  // 7-8. Stack the rows below the caption.
  if (onePass) {
    SizeToStackedRows(stackedY);
  } else {
    FitDeclaredHeight();
    StackRows(captionHeight);
  }
  // 9. Place the first block and the rectangles (half the collapsed right border lies outside).
  SizeFirstBlock(this);
  CalcRects();
  if (LastRow < RowCount - 1) SetFlag(efCompletelyDrawn, false, true, false);
  if (CollapseBorders) {
    OuterRect.Right -= BorderRight / 2;
    CalcRects();
  }
  LastRow -= HeaderCount();
  // 10. Size the row group boxes around their rows.
  SizeGroupBox(THead);
  if (TBodies)
    for (Integer i = 0; i < TBodies->Count(); ++i) SizeGroupBox(TBodies->GetElement(i));
  SizeGroupBox(TFoot);
  // 11. The flow's print range and content rectangle (widened for the designer's marks).
  if (SelfFlow) {
    SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
    SelfFlow->LastBlocktoPrint = nullptr;
    const Single w = CalcWidth(), h = CalcHeight();
    if (Document && (Document->Options.Contains(hoAddColMarks) || Document->Options.Contains(hoAddRowMarks)))
      SelfFlow->ContentRect = TRectF{-10, -10, w + 10, h + 10};
    else
      SelfFlow->ContentRect = TRectF{0, 0, w, h};
  }
  return true;
}

// ---- Paged layout ------------------------------------------------------------------------------------------------

// A row laid out on the page may continue on the next one: something of it was placed (its layout answered True)
// but its cells did not end here, which the line layout tells by clearing efCompletelyDrawn up to the row.
namespace {
Boolean RowBroke(const TElement* R) { return !R->Flags.Contains(efCompletelyDrawn); }
}  // namespace

void TTableElement::LayoutHeaderRowsPaged(Single Y0, Single& Y, Boolean Movable, Boolean Fixed) {
  THtDocument* D = Document;
  const Single pageBottom = D->PageBottom();
  const Single bb = BorderBottom;
  const Integer lastHeader = HeaderCount() - 1;
  for (Integer i = LastHeaderRow; i <= lastHeader; ++i) {
    auto* r = static_cast<TTableRow*>(Header->GetElement(i));
    // a.
    if (FirstHeaderRow == 0) r->BeforeCalcLayout();
    r->Flags.Include(efCompletelyDrawn);
    MoveBoxTo(r, 0, Y);
    const Boolean laid = r->CalcLayout();
    MoveBoxTo(r, 0, Y);
    // b.
    if (!laid) {
      if (Movable) {
        HeaderFits = false;
        break;
      }
      if (LastHeaderRow == FirstHeaderRow) ++FirstHeaderRow;
    } else if (Movable && RowBroke(r)) {
      // c.
      if (RowAvoidsBreak(i) && D->PageHasContent &&
          (Y0 + Y >= pageBottom - D->PageHeightPixels / 6 || AvoidsBreakInside(r))) {
        --LastHeaderRow;
      } else {
        if (i < lastHeader) ++LastHeaderRow;
        HeaderFits = false;
      }
      break;
    }
    // d.
    const Single h = RowHeight(r);
    if (!Fixed && RowAvoidsBreak(i) && Y0 + Y + h + bb > pageBottom) break;
    if (!Fixed && Y0 + Y + h + bb > pageBottom) {
      r->OuterRect.Bottom = std::min(r->OuterRect.Bottom, pageBottom - Y0 - bb);
      r->CalcRects();
      if (i < lastHeader) ++LastHeaderRow;
      break;
    }
    // e.
    LastHeaderRow = i;
    Y += h + static_cast<Single>(VCellSpacing);
  }
  const Integer last = std::min(LastHeaderRow, lastHeader);
  for (Integer i = FirstHeaderRow; i <= last; ++i) DistributeSpanHeight(i);
  Y = 0;
  for (Integer i = FirstHeaderRow; i <= last; ++i) Y += RowHeight(Header->GetElement(i));
}

void TTableElement::LayoutBodyRowsPaged(Single Y0, Single& Y, Boolean Movable, Boolean Fixed) {
  THtDocument* D = Document;
  const Single pageBottom = D->PageBottom();
  const Single bb = BorderBottom;
  const Integer h = HeaderCount();
  while (LastRow < BodyCount()) {
    auto* r = static_cast<TTableRow*>(Body->GetElement(LastRow));
    // a.
    r->Flags.Include(efCompletelyDrawn);
    MoveBoxTo(r, 0, Y);
    const Boolean laid = r->CalcLayout();
    MoveBoxTo(r, 0, Y);
    // b. A row that placed nothing after rows that did starts the next page: counted here, it would stand on this
    // page with none of its content and be printed on no page.
    if (!laid) {
      if (Movable || LastRow > FirstRow) break;
      if (LastRow == FirstRow) ++FirstRow;
    } else if (Movable && RowBroke(r)) {
      // c.
      if (RowAvoidsBreak(h + LastRow) && (D->PageHasContent || FirstRow < LastRow) &&
          (Y0 + Y >= pageBottom - D->PageHeightPixels / 6 || AvoidsBreakInside(r)))
        break;
      ++LastRow;
      LastRowComplete = false;
      break;
    }
    // d.
    const Single rh = RowHeight(r);
    if (!Fixed && RowAvoidsBreak(h + LastRow) && Y0 + Y + rh + bb > pageBottom) break;
    if (!Fixed && Y + Y0 + rh + bb > pageBottom) {
      r->OuterRect.Bottom = std::min(r->OuterRect.Bottom, pageBottom - Y0) - (CollapseBorders ? 0 : bb);
      r->CalcRects();
      ++LastRow;
      break;
    }
    // e.
    ++LastRow;
    Y += rh + static_cast<Single>(VCellSpacing);
  }
  --LastRow;
}

Boolean TTableElement::LayoutRowsPaged(Single CaptionHeight, Boolean Fixed) {
  THtDocument* D = Document;
  const Single y0 = GetSurfaceTop() + InnerRect().Top + CaptionHeight;
  Single y = CaptionHeight;
  const Boolean movable = !Flags.Contains(efCompletelyDrawn) && !Fixed;
  // 1. Start with the whole header and every row fitting.
  HeaderFit = true;
  LastRowComplete = true;
  LastRow = std::max(FirstRow, 0);
  HeaderFits = true;
  LastHeaderRow = std::max(LastHeaderRow, 0);
  // 2-3. A repeated header first, and whether it fits.
  if (HeaderRepeat && HeaderCount() > 0) LayoutHeaderRowsPaged(y0, y, movable, Fixed);
  HeaderFit = LastHeaderRow >= HeaderCount() - 1 && HeaderFits;
  // 4. Lay out the body rows that fit on the page.
  if (HeaderFit) LayoutBodyRowsPaged(y0, y, movable, Fixed);
  const Integer lastBody = BodyCount() - 1;
  // 5. A table that must not break inside goes to the next page whole.
  if (AvoidsBreakInside(this) && LastRow < lastBody && !Fixed) {
    LastRow = -1;
    SetFlag(efCompletelyDrawn, false, true, true);
    FirstRow = 0;
    return false;
  }
  // 6. A row group that avoids breaks moves whole to the next page unless it is taller than most of a page.
  if (FirstRow < LastRow && LastRow < lastBody) {
    TElement* group = Body->GetElement(LastRow)->Parent();
    if (group && group != this && AvoidsBreakInside(group)) {
      Integer g = LastRow;
      while (g > 0 && Body->GetElement(g - 1)->Parent() == group) --g;
      TElement* rg = Body->GetElement(g);
      TElement* rl = Body->GetElement(LastRow);
      if (FirstRow < g && rl->OuterRect.Bottom - rg->OuterRect.Top < 0.8f * D->PageHeightPixels) LastRow = g - 1;
    }
  }
  // 7. A page with nothing on it takes at least one row.
  if (LastRow < FirstRow && !D->PageHasContent && HeaderCount() == 0) LastRow = std::min(FirstRow, lastBody);
  // 8. A table that goes on takes no completed mark; with no row on this page its header waits too.
  if (LastRow < lastBody) SetFlag(efCompletelyDrawn, false, true, false);
  if (LastRow < 0) {
    if (!NotOnEarlierPage())
      HeaderRepeat = false;
    else if (Caption)
      Caption->BeforeCalcLayout();
  }
  // 9. Share row-spanning heights out over the rows on the page.
  for (Integer i = FirstRow; i <= LastRow; ++i) DistributeSpanHeight(HeaderCount() + i);
  LastRow += HeaderCount();
  return true;
}

}  // namespace ht
