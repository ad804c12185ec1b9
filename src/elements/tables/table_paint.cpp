// Table painting and the pointer over tables: the table paints its caption, its background and border, the row and
// cell backgrounds (across the rows when there is no cell spacing, through the cells otherwise), the row-group
// borders and then the rows itself, instead of leaving its rows to the generic block painter. Paged, it paints the
// page's window of rows under the repeated header rows and paints again the cells whose row span began on an
// earlier page. In designer-grid mode it shows where a row or a column would be inserted; rows are resized by their
// bottom edge except where a cell spanning rows continues across it.
//
// Unpaged, only the rows that reach the view are painted: the rows are stacked in table order, so the first and last
// rows in view are found by bisection, and a row above them is only painted when one of its cells spans down into
// them. A table of thousands of rows costs the rows on screen.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/pen.h"
#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "elements/tables/table_elements.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "layout/paint_walk.h"
#include "markup/attributes.h"
#include "markup/xml_node.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Far enough to stand for "no limit" along an axis of a view test.
constexpr Single kFar = 1.0e9f;

// The insertion marks: a filled circle of this diameter on the anchor, a bar of this thickness, a white plus sign of
// lines of this width reaching this far from the centre.
constexpr Single kMarkDiameter = 16;
constexpr Single kMarkBar = 3;
constexpr Single kMarkPlusWidth = 3;
constexpr Single kMarkPlusReach = 5;
// The column mark stands this far above the table's content.
constexpr Single kColMarkLift = 8;
constexpr Cardinal kMarkPlusColor = 0xFFFFFFFFu;

TDisplayStyle DisplayOf(const TElement* E) { return E && E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

Boolean IsTableDisplay(TDisplayStyle D) { return D == dsTable || D == dsInlineTable; }

Integer LayerOf(const TElement* E) { return E && E->BaseStyle() ? E->BaseStyle()->ZIndex : 0; }

Boolean Declares(const TBaseElementStyle* S, TCSSProperty P) { return S->PropertySet[static_cast<size_t>(P)]; }

Boolean Clips(TElementOverflow O) { return O == eoHidden || O == eoScroll || O == eoAuto; }

Boolean Holds(const TRectF& R, Single X, Single Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }




// An element's outer box changed for the length of a scope and put back when it ends, also when a step raises.
class TBoxScope {
 public:
  explicit TBoxScope(TElement* E) : FElement(E), FSaved(E ? E->OuterRect : TRectF()) {}
  ~TBoxScope() {
    if (!FElement) return;
    FElement->OuterRect = FSaved;
    FElement->CalcRects();
  }
  TBoxScope(const TBoxScope&) = delete;
  TBoxScope& operator=(const TBoxScope&) = delete;

 private:
  TElement* FElement;
  TRectF FSaved;
};

// The caption's height as the row layout counts it (0 without a shown caption).
Single CaptionHeight(TTableElement* T) {
  TElement* c = T->Caption;
  return c && DisplayOf(c) != dsNone && c->FirstRun() ? c->CalcHeight() : 0;
}

// The layer the rows of a table belong to: a table that opens a stacking context holds its rows in its own layer 0.
Integer RowLayer(const TTableElement* T) { return T->Flags.Contains(efStackingContext) ? 0 : LayerOf(T); }

// The draw info of an element's own box: DI with the element's drawing offset.
THtDrawInfo OwnDrawInfo(TElement* E, const THtDrawInfo& DI) {
  THtDrawInfo d = DI;
  E->AdjustDrawOffset(d);
  return d;
}

// The cells a row places: exactly table cells, shown and placed in the grid.
TTableCell* GridCell(THtNode* N) {
  TElement* e = AsElement(N);
  if (!e || e->ClassType() != TTableCell::ClassRef() || DisplayOf(e) == dsNone) return nullptr;
  auto* c = static_cast<TTableCell*>(e);
  return c->InGrid() ? c : nullptr;
}

// Whether a cell has a background of its own, not only the one its row lends it.
Boolean OwnBackground(TTableCell* Cell, TElement* Row) {
  TBaseElementStyle* s = Cell->BaseStyle();
  TBaseElementStyle* rs = Row ? Row->BaseStyle() : nullptr;
  if (!s || !s->BackgroundPresent()) return false;
  if (!rs || !Row->Flags.Contains(efHasBackground) || !rs->BackgroundPresent()) return true;
  if (s->BackgroundColor() != rs->BackgroundColor()) return true;
  const TElementBackground* b = s->ExistingBackground();
  const TElementBackground* rb = rs->ExistingBackground();
  const String image = b ? b->ImageURL : String(), rowImage = rb ? rb->ImageURL : String();
  return image != rowImage;
}

}  // namespace

// ---- Before a pass --------------------------------------------------------------------------------------------------

namespace {

// Whether an element's subtree has work before a paint, once its own walk is done: scroll bars of its own, or a
// shown child that has some (as the child's last walk found).
Boolean PaintPrepNeeded(TElement* E, Boolean OwnOverflow) {
  if (OwnOverflow) return true;
  if (THtNodeList* nodes = E->ChildNodeList())
    for (THtNode* n : *nodes)
      if (TElement* c = AsElement(n); c && DisplayOf(c) != dsNone && c->FPaintPrepNeeded) return true;
  return false;
}

}  // namespace

void TTableElement::BeforePaint() {
  inherited::BeforePaint();
  FPaintPrepNeeded = PaintPrepNeeded(this, FOverflow != nullptr);
}

void TTableRow::BeforePaint() {
  inherited::BeforePaint();
  FPaintPrepNeeded = PaintPrepNeeded(this, FOverflow != nullptr);
}

void TTableCell::BeforePaint() {
  inherited::BeforePaint();
  FPaintPrepNeeded = PaintPrepNeeded(this, FOverflow != nullptr);
}

// ---- Hover --------------------------------------------------------------------------------------------------------

// The host's hover handlers may free the table: the document is taken before them.
void TTableElement::MouseEnter() {
  THtDocument* doc = Document;
  inherited::MouseEnter();
  // The designer grid of the cells follows the hover of the table.
  if (doc && doc->DesignerGrid) doc->NeedRepaint = true;
}

void TTableElement::MouseLeave() {
  THtDocument* doc = Document;
  inherited::MouseLeave();
  if (doc && doc->DesignerGrid) doc->NeedRepaint = true;
}

// ---- Entry points -------------------------------------------------------------------------------------------------

void TTableElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) { DrawTable(Flow, DI); }

void TTableElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) { DrawTable(Flow, DI); }

void TTableElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  // The row groups are not painted themselves (the table paints their rows and borders), but the pointer reaches
  // the rows through them.
  if (THead) THead->Flags.Include(efDrawn);
  if (TBodies)
    for (Integer i = 0; i < TBodies->Count(); ++i) TBodies->GetElement(i)->Flags.Include(efDrawn);
  if (TFoot) TFoot->Flags.Include(efDrawn);
  inherited::Draw(Flow, DI);
}

// ---- DrawTable ----------------------------------------------------------------------------------------------------

void TTableElement::DrawTable(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* style = Style();
  // 1. Nothing to paint without rows, a style or a document, or for a clipping table of no height.
  if (!Body || !style || !Document) return;
  const Boolean paged = IsPaged(this);
  const TDisplayStyle display = style->Display();
  const Boolean clipsY = Clips(style->OverflowY()), clipsX = Clips(style->OverflowX());
  const TRectF border = BorderRect();
  if (!paged && !IsTableDisplay(display) && (clipsY || clipsX) && border.Bottom - border.Top == 0) return;
  // A table that opens a stacking context is painted whole in the pass of its own layer.
  if (Flags.Contains(efStackingContext) && style->ZIndex != DI.ZIndex) return;
  const Boolean ownLayer = style->ZIndex == DI.ZIndex;
  // 2. The draw info of the table's content.
  THtDrawInfo di2 = ContentDrawInfo(DI);
  // 3. Paged output paints the page's window of rows.
  if (paged) {
    PaintPaged(Flow, di2, DI);
    return;
  }
  // 4. The table's own box starts below the caption.
  const Single captionHeight = CaptionHeight(this);
  if (ownLayer) {
    TBoxScope box(this);
    OuterRect.Top += captionHeight;
    CalcRects();
    if (Declares(style, cspBoxShadow) && !style->BoxShadow().IsEmpty()) DrawBoxShadow(DI);
    FillBackground(DI);
  }
  // 5. A table that scrolls or hides its overflow keeps its rows inside its padding box.
  if (Count() > 0) {
    std::unique_ptr<TSavedState> clip;
    if (clipsX || clipsY) {
      TRectF r = Shifted(PaddingRect(), DI.CX, DI.CY);
      if (!clipsX) r.Left = -kFar, r.Right = kFar;
      if (!clipsY) r.Top = -kFar, r.Bottom = kFar;
      if (THtCanvas* surface = SurfaceOf(this)) {
        clip = std::make_unique<TSavedState>(surface);
        surface->IntersectClip(r);
      }
    }
    if (Flags.Contains(efStackingContext) && !FZIndexes.empty()) {
      // The layer list may change while rows paint (a style pass started from a handler): walk a copy.
      const std::vector<Integer> layers = FZIndexes;
      for (Integer z : layers) PaintRows(z, DI, di2);
    } else {
      PaintRows(DI.ZIndex, DI, di2);
    }
  }
  if (!ownLayer) return;
  // 6. The border, drawn from below the caption.
  if (Flags.Contains(efHasBorder)) {
    TBoxScope box(this);
    OuterRect.Top += captionHeight;
    CalcRects();
    DrawBorder(DI);
  }
  // 7. The designer's selection frame.
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  // 8. The marks where the designer inserts rows and columns.
  DrawInsertionMarks(di2);
  // 9. The scroll bars follow the table.
  if (FOverflow) FOverflow->Updatepos();
}

// ---- Rows in view -------------------------------------------------------------------------------------------------

// Calls F(row) for the rows First .. Last (table-wide) that may show: paged, the whole range (the page's window);
// unpaged, the rows whose box reaches the view and, before them, the rows whose spanning cells reach those rows.
// Rows are stacked in table order, so both ends of the rows in view are found by bisection.
template <class Fn>
void TTableElement::ForRowsToPaint(Integer First, Integer Last, const THtDrawInfo& DI, Fn&& F) {
  First = std::max(First, 0);
  Last = std::min(Last, RowCount - 1);
  if (Last < First) return;
  if (IsPaged(this) || !SurfaceOf(this)) {
    for (Integer i = First; i <= Last; ++i)
      if (TTableRow* r = Row(i)) F(r);
    return;
  }
  const auto top = [&](Integer i) {
    TTableRow* r = Row(i);
    return r ? DI.CY + r->OuterRect.Top : 0;
  };
  const auto bottom = [&](Integer i) {
    TTableRow* r = Row(i);
    return r ? DI.CY + r->OuterRect.Bottom : 0;
  };
  // lo: the first row whose bottom is not above the view; hi: the first row whose top is below it.
  Integer lo = First, hi = Last + 1;
  {
    Integer a = First, b = Last + 1;
    while (a < b) {
      const Integer m = a + (b - a) / 2;
      if (RectInView(TRectF{-kFar, -kFar, kFar, bottom(m)})) b = m;
      else a = m + 1;
    }
    lo = a;
  }
  {
    Integer a = lo, b = Last + 1;
    while (a < b) {
      const Integer m = a + (b - a) / 2;
      if (RectInView(TRectF{-kFar, top(m), kFar, kFar})) a = m + 1;
      else b = m;
    }
    hi = a;
  }
  if (lo >= hi) return;
  // A row above the view shows where one of its cells spans down into it.
  if (TableFlags.Contains(tfHasRowspans)) ForRowsSpanningInto(First, lo, F);
  for (Integer i = lo; i < hi; ++i)
    if (TTableRow* r = Row(i)) F(r);
}

namespace {
thread_local Int64 tSpanReachSteps = 0;
}  // namespace

Int64 TableSpanReachSteps() { return tSpanReachSteps; }

template <class Fn>
void TTableElement::ForRowsSpanningInto(Integer First, Integer Below, Fn&& F) {
  if (First >= Below) return;
  // The tree: leaves from index Size on (row i at Size + i, -1 for a row whose cells span no further), each inner
  // node the largest of its two children. Rows without a span lie in subtrees whose largest reach is short of Below
  // and are passed over whole.
  if (SpanReachRows != RowCount) {
    Integer size = 1;
    while (size < RowCount) size *= 2;
    SpanReach.assign(static_cast<size_t>(2 * size), -1);
    for (Integer i = 0; i < RowCount; ++i)
      if (TTableRow* r = Row(i); r && r->MaxRowSpan() > 1)
        SpanReach[static_cast<size_t>(size + i)] = i + r->MaxRowSpan() - 1;
    for (Integer k = size - 1; k >= 1; --k)
      SpanReach[static_cast<size_t>(k)] =
          std::max(SpanReach[static_cast<size_t>(2 * k)], SpanReach[static_cast<size_t>(2 * k + 1)]);
    SpanReachRows = RowCount;
  }
  const Integer size = static_cast<Integer>(SpanReach.size() / 2);
  // Node k covers rows [from, to); the nodes are visited left to right, each row once.
  struct TNode {
    Integer K, From, To;
  };
  TNode stack[64];
  Integer top = 0;
  stack[top++] = {1, 0, size};
  while (top > 0) {
    const TNode n = stack[--top];
    ++tSpanReachSteps;
    if (n.To <= First || n.From >= Below || SpanReach[static_cast<size_t>(n.K)] < Below) continue;
    if (n.To - n.From == 1) {
      if (TTableRow* r = Row(n.From)) F(r);
      continue;
    }
    const Integer mid = n.From + (n.To - n.From) / 2;
    stack[top++] = {2 * n.K + 1, mid, n.To};
    stack[top++] = {2 * n.K, n.From, mid};
  }
}

// ---- PaintRows ----------------------------------------------------------------------------------------------------

void TTableElement::PaintRows(Integer Z, const THtDrawInfo& DI, const THtDrawInfo& DI2) {
  THtDrawInfo d = DI2;
  d.ZIndex = Z;
  // Backgrounds belong to the rows' own layer, painted once below everything of the rows.
  const Boolean rowLayer = Z == RowLayer(this) && IsTableDisplay(DisplayOf(this));
  if (Caption && DisplayOf(Caption) != dsNone) Caption->Draw(SelfFlow.get(), d);
  // The row groups are not painted themselves; their rows take the table's opacity through them.
  const Single opacity = Style() ? Style()->CalculatedOpacity : 1;
  const auto takeOpacity = [opacity](TElement* G) {
    if (G && G->Style()) G->Style()->CalculatedOpacity = opacity;
  };
  takeOpacity(THead);
  takeOpacity(TFoot);
  if (TBodies)
    for (Integer i = 0; i < TBodies->Count(); ++i) takeOpacity(TBodies->GetElement(i));
  const Integer h = HeaderCount();
  if (h > 0) {
    if (rowLayer) PaintRowBackgrounds(0, h - 1, d);
    ForRowsToPaint(0, h - 1, d, [&](TTableRow* R) { R->Draw(SelfFlow.get(), d); });
  }
  if (RowCount > h) {
    if (rowLayer) PaintRowBackgrounds(h, RowCount - 1, d);
    DrawRowGroupBorders(d, h, RowCount - 1);
    ForRowsToPaint(h, RowCount - 1, d, [&](TTableRow* R) { R->Draw(SelfFlow.get(), d); });
  }
  (void)DI;
}

namespace {

// The first and last "tr" children of a row group.
void GroupRows(TElement* Group, TElement*& First, TElement*& Last) {
  First = Last = nullptr;
  if (THtNodeList* nodes = Group->ChildNodeList())
    for (THtNode* n : *nodes)
      if (TElement* e = AsElement(n); e && e->Tag() == u"tr") {
        if (!First) First = e;
        Last = e;
      }
}

}  // namespace

// The borders of the "tbody" groups whose rows meet the rows First .. Last (table-wide), around their first to last
// "tr"; in the group's layer only.
void TTableElement::DrawRowGroupBorders(const THtDrawInfo& DI2, Integer First, Integer Last) {
  if (!TBodies) return;
  for (Integer i = 0; i < TBodies->Count(); ++i) {
    TElement* g = TBodies->GetElement(i);
    if (!g || !g->Flags.Contains(efHasBorder) || LayerOf(g) != DI2.ZIndex) continue;
    TElement *first = nullptr, *last = nullptr;
    GroupRows(g, first, last);
    if (!first) continue;
    const auto index = [](TElement* R) { return Is<TTableRow>(R) ? static_cast<TTableRow*>(R)->Row : -1; };
    if (index(last) < First || index(first) > Last) continue;
    TBoxScope box(g);
    g->OuterRect = TRectF{first->OuterRect.Left, first->OuterRect.Top, first->OuterRect.Right, last->OuterRect.Bottom};
    g->CalcRects();
    if (g->RectInView(Shifted(g->OuterRect, DI2.CX, DI2.CY))) g->DrawBorder(DI2);
  }
}

// ---- Backgrounds --------------------------------------------------------------------------------------------------

void TTableElement::PaintRowBackgrounds(Integer First, Integer Last, const THtDrawInfo& DI) {
  const Boolean paged = IsPaged(this);
  const Boolean across = HCellSpacing == 0;
  // 1. Without spacing the row's background is painted once across the row.
  if (across)
    ForRowsToPaint(First, Last, DI, [&](TTableRow* R) {
      if (R->Flags.Contains(efHasBackground)) R->FillBackground(OwnDrawInfo(R, DI));
    });
  // 2. The cells' backgrounds; a cell without one of its own shows its row's, which, without spacing, the row has
  // already painted (a translucent colour painted twice would show darker in the cells).
  ForRowsToPaint(First, Last, DI, [&](TTableRow* R) {
    const THtDrawInfo rd = OwnDrawInfo(R, DI);
    if (!(paged || R->IsInView(rd.CX, rd.CY)) || R->Count() == 0) return;
    THtDrawInfo cd = R->ContentDrawInfo(rd);
    const Boolean rowPainted = across && R->Flags.Contains(efHasBackground);
    for (Integer k = 0; k < R->Count(); ++k) {
      TElement* e = AsElement(R->GetNode(k));
      if (!e || DisplayOf(e) != dsTableCell) continue;
      if (rowPainted && Is<TTableCell>(e) && !OwnBackground(static_cast<TTableCell*>(e), R)) {
        // Only the selection highlight remains to be painted for such a cell.
        THtDocument* doc = Document;
        if (!(doc && !doc->HideSelection && doc->Selection && doc->Selection->FullSelected(e))) continue;
      }
      e->FillBackground(OwnDrawInfo(e, cd));
    }
  });
}

void TTableElement::FillBackground(const THtDrawInfo& DI) {
  inherited::FillBackground(DI);
  if (IsTableDisplay(DisplayOf(this))) return;
  const THtDrawInfo d = ContentDrawInfo(DI);
  PaintRowBackgrounds(0, RowCount - 1, d);
}

// ---- Paged --------------------------------------------------------------------------------------------------------

TTableCell* TTableElement::PaintSpannedCellAbove(Integer Col, const THtDrawInfo& DI) {
  const Integer h = HeaderCount();
  const Integer pageFirst = h + FirstRow;  // table-wide index of the page's first body row
  TTableRow* firstRow = Row(pageFirst);
  if (!firstRow) return nullptr;
  // The cell covering the column is in the nearest row above that has a cell there; rows whose spans end above the
  // page are passed over without looking at their cells.
  for (Integer i = pageFirst - 1; i >= h; --i) {
    TTableRow* r = Row(i);
    if (!r || r->MaxRowSpan() < 2 || i + r->MaxRowSpan() - 1 < pageFirst) continue;
    TTableCell* cell = r->Cells(Col);
    if (!cell) continue;
    const Integer span = cell->RowSpan();
    if (span < 2 || i + span - 1 < pageFirst) return nullptr;
    // The rows it still covers on this page end with the page's last row.
    const Integer last = std::min(i + span - 1, h + LastRow);
    TTableRow* lastRow = Row(last);
    if (!lastRow) return nullptr;
    TBoxScope rowBox(r);
    TBoxScope cellBox(cell);
    const Single height = r->OuterRect.Bottom - r->OuterRect.Top;
    r->OuterRect.Top = firstRow->OuterRect.Top;
    r->OuterRect.Bottom = r->OuterRect.Top + height;
    r->CalcRects();
    cell->OuterRect.Bottom = lastRow->OuterRect.Bottom - r->OuterRect.Top - r->TopDelta();
    cell->CalcRects();
    const THtDrawInfo rd = r->ContentDrawInfo(OwnDrawInfo(r, DI));
    const THtDrawInfo cd = OwnDrawInfo(cell, rd);
    cell->FillBackground(cd);
    cell->DrawBorder(cd);
    return cell;
  }
  return nullptr;
}

void TTableElement::PaintPaged(TFlow* Flow, const THtDrawInfo& DI2, const THtDrawInfo& DI) {
  if (!HeaderFit) return;
  TElementStyle* style = Style();
  if (!style) return;
  const Integer h = HeaderCount();
  const Boolean ownLayer = style->ZIndex == DI.ZIndex;
  const Boolean bodyRows = LastRow >= std::max(FirstRow, 0);
  const Boolean headerRows = h > 0 && HeaderRepeat && FirstHeaderRow <= LastHeaderRow;
  // 1. The box below the caption: shadow and background.
  if ((bodyRows || headerRows) && ownLayer) {
    TBoxScope box(this);
    OuterRect.Top += CaptionHeight(this);
    CalcRects();
    if (Declares(style, cspBoxShadow) && !style->BoxShadow().IsEmpty()) DrawBoxShadow(DI);
    FillBackground(DI);
    if (Flags.Contains(efHasBorder)) DrawBorder(DI);
  }
  // 2. The caption on the first page, then the rows of this page.
  if (Count() > 0) {
    CreateSelfFlow();
    FirstRow = std::max(FirstRow, 0);
    if (FirstRow < 1 && (bodyRows || headerRows) && Caption && DisplayOf(Caption) != dsNone)
      Caption->Draw(SelfFlow.get(), DI2);
    const Single opacity = style->CalculatedOpacity;
    const auto takeOpacity = [opacity](TElement* G) {
      if (G && G->Style()) G->Style()->CalculatedOpacity = opacity;
    };
    takeOpacity(THead);
    takeOpacity(TFoot);
    if (TBodies)
      for (Integer i = 0; i < TBodies->Count(); ++i) takeOpacity(TBodies->GetElement(i));
    const Boolean rowLayer = DI2.ZIndex == RowLayer(this) && IsTableDisplay(DisplayOf(this));
    // 3. The header rows repeat on every page.
    if (HeaderRepeat && h > 0) {
      const Integer lastHeader = std::min(LastHeaderRow, h - 1);
      if (rowLayer) PaintRowBackgrounds(FirstHeaderRow, h - 1, DI2);
      for (Integer i = std::max(FirstHeaderRow, 0); i <= lastHeader; ++i)
        if (TTableRow* r = Row(i)) r->Draw(SelfFlow.get(), DI2);
      const Boolean reachedLast = LastHeaderRow >= h - 1;
      if (!NotOnEarlierPage() && FirstHeaderRow > 0 && reachedLast && HeaderFits) HeaderRepeat = false;
      if (HeaderFits) {
        FirstHeaderRow = LastHeaderRow + 1;
        if (HeaderRepeat && reachedLast) FirstHeaderRow = 0;
      } else {
        FirstHeaderRow = LastHeaderRow;
      }
      PrevLastHeaderRow = FirstHeaderRow - 1;
    }
    // 4. The page's body rows. Backgrounds first, then what a cell spanning from an earlier page shows of itself
    // over them, then the rows.
    if (LastRow >= FirstRow) {
      const Integer first = h + FirstRow, last = h + LastRow;
      if (rowLayer) PaintRowBackgrounds(first, last, DI2);
      if (TableFlags.Contains(tfHasRowspans) && FirstRow > 0)
        if (TTableRow* top = Row(first)) {
          std::vector<Boolean> covered(ColCount, false);
          if (THtNodeList* nodes = top->ChildNodeList())
            for (THtNode* n : *nodes)
              if (TTableCell* c = GridCell(n))
                for (Integer k = c->Col; k < std::min<Integer>(c->Col + c->ColSpan, ColCount); ++k)
                  covered[static_cast<size_t>(k)] = true;
          for (Integer col = 0; col < ColCount; ++col) {
            if (covered[static_cast<size_t>(col)]) continue;
            // A cell spanning several columns is painted once.
            if (TTableCell* c = PaintSpannedCellAbove(col, DI2)) col = std::max<Integer>(col, c->Col + c->ColSpan - 1);
          }
        }
      for (Integer i = first; i <= last; ++i)
        if (TTableRow* r = Row(i)) r->Draw(SelfFlow.get(), DI2);
      DrawRowGroupBorders(DI2, first, last);
    }
  }
  // 5. The next page starts after the last complete row, or with the split one.
  FirstRow = LastRowComplete ? LastRow + 1 : LastRow;
  PrevLastRow = FirstRow - 1;
  (void)Flow;
}

// ---- Insertion marks ----------------------------------------------------------------------------------------------

void TTableElement::DrawInsertionMarks(const THtDrawInfo& DI2) {
  THtDocument* doc = Document;
  THtCanvas* g = SurfaceOf(this);
  if (!doc || !g || (AddRowMark < 0 && AddColMark < 0)) return;
  const Cardinal color = doc->DesignerSelectionColor;
  const auto circleAndPlus = [&](Single X, Single Y) {
    g->FillEllipse(g->GetBrush(color), X - kMarkDiameter / 2, Y - kMarkDiameter / 2, kMarkDiameter, kMarkDiameter);
    THtPen* pen = g->GetPen(kMarkPlusColor, kMarkPlusWidth);
    g->DrawLine(pen, X - kMarkPlusReach, Y, X + kMarkPlusReach, Y);
    g->DrawLine(pen, X, Y - kMarkPlusReach, X, Y + kMarkPlusReach);
  };
  const auto bar = [&](Single X, Single Y, Single W, Single H) {
    g->FillRectangle(g->GetBrush(color), X, Y, W, H);
    g->DrawRectangle(g->GetPen(color, 1), X, Y, W, H);
  };
  if (AddRowMark >= 0 && RowCount > 0 && AddColMark < 0) {
    // The left edge of the row before which a row goes, at its top; after the last row, at its bottom.
    const Boolean after = AddRowMark >= RowCount;
    TTableRow* r = Row(after ? RowCount - 1 : AddRowMark);
    if (r) {
      const Single x = DI2.CX + r->OuterRect.Left;
      const Single y = DI2.CY + (after ? r->OuterRect.Bottom : r->OuterRect.Top);
      bar(x, y - 1, InnerWidth, kMarkBar);
      circleAndPlus(x, y);
    }
  }
  if (AddColMark >= 0) {
    const Single x = DI2.CX + ColumnLeft(AddColMark, 1) + InnerDeltaX();
    const Single y = DI2.CY - kColMarkLift;
    bar(x - 1, y + kColMarkLift, kMarkBar, InnerHeight);
    circleAndPlus(x, y);
  }
}

// ---- Hit testing --------------------------------------------------------------------------------------------------

Boolean TTableElement::ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                                     Boolean Outside) {
  // The pointer never loses a table it is resizing.
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->Display() == dsNone || Outside) return false;
  if (SelfOnly) {
    const TElementPosition p = s->Position();
    if (p != epAbsolute && p != epFixed && p != epRunning) return false;
  }
  return Holds(BorderRect(), X - ARealLeft, Y - ARealTop);
}

// ---- Pointer ------------------------------------------------------------------------------------------------------

Boolean TTableElement::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  // 1. The element's own pointer handling first.
  const Boolean result = inherited::MouseMove(X, Y, State, Outside, DI);
  THtDocument* doc = Document;
  TBaseElementStyle* s = BaseStyle();
  if (!doc || !s) return result;
  THtDrawInfo d = OwnDrawInfo(this, DI);
  const Single x = static_cast<Single>(X), y = static_cast<Single>(Y);
  // 2. Only a pointer over the table's visible box counts.
  const TRectF box = Shifted(BorderRect(), d.CX, d.CY);
  const Boolean overX = s->OverflowX() == eoVisible || (x >= box.Left && x <= box.Right);
  const Boolean overY = s->OverflowY() == eoVisible || (y >= box.Top && y <= box.Bottom);
  if (Outside || !overX || !overY) return result;
  // 3. With the designer grid on and no button held: the row and column insertion marks under the pointer.
  if (!doc->DesignerGrid || State.Contains(ssLeft) || State.Contains(ssRight)) return result;
  const Integer oldRow = AddRowMark, oldCol = AddColMark;
  AddRowMark = -1;
  AddColMark = -1;
  AddContentOffset(d.CX, d.CY);
  const Single left = d.CX, top = d.CY;
  if (doc->Options.Contains(hoAddRowMarks) && x >= left - 20 && x <= left + 8) {
    if (y >= top - 2 && y <= top + 10) {
      AddRowMark = 0;
    } else if (RowCount > 0) {
      // Rows are stacked in order: the first whose bottom comes within 10 pixels of the pointer is found by bisection.
      const auto bottom = [&](Integer i) {
        TTableRow* r = Row(i);
        return r ? top + r->OuterRect.Bottom : top;
      };
      Integer a = 0, b = RowCount;
      while (a < b) {
        const Integer m = a + (b - a) / 2;
        if (bottom(m) < y - 10) a = m + 1;
        else b = m;
      }
      if (a < RowCount && std::abs(bottom(a) - y) <= 10) AddRowMark = a + 1;
    }
  }
  if (AddRowMark < 0 && doc->Options.Contains(hoAddColMarks) && y >= top - 10 && y <= top) {
    for (Integer i = 0; i <= ColCount; ++i)
      if (std::abs(left + ColumnLeft(i, 1) - x) <= 8) {
        AddColMark = i;
        break;
      }
  }
  // 4. A changed mark repaints; a mark makes this the active table and the event's target.
  if (AddRowMark != oldRow || AddColMark != oldCol) doc->NeedRepaint = true;
  if (AddRowMark >= 0 || AddColMark >= 0) {
    doc->ActiveTable = this;
    if (doc->Event) doc->Event->Target = this;
  }
  return result;
}

// ---- Row ----------------------------------------------------------------------------------------------------------

void TTableRow::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // A row is painted whole on every page it is on.
  if (SelfFlow) SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
  inherited::DrawInnerElements(Flow, DI);
}

Single TTableRow::SpannedBottom() {
  Single bottom = OuterRect.Bottom;
  TTableElement* t = Table;
  if (!t || MaxRowSpan() < 2) return bottom;
  Integer last = std::min(Row + MaxRowSpan() - 1, t->RowCount - 1);
  // Paged, the rows after the page's last row are not placed on this page.
  if (IsPaged(this)) last = std::min(last, t->HeaderCount() + t->LastRow);
  if (last > Row)
    if (TTableRow* r = t->Row(last)) bottom = std::max(bottom, r->OuterRect.Bottom);
  return bottom;
}

Boolean TTableRow::IsInView(Single AX, Single AY) {
  TRectF r = BorderRect();
  r.Bottom += std::max<Single>(0, SpannedBottom() - OuterRect.Bottom);
  return RectInView(Shifted(r, AX, AY));
}

Boolean TTableRow::ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                                 Boolean Outside) {
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->Display() == dsNone) return false;
  TRectF r = OuterRect;
  r.Bottom = SpannedBottom();
  if (!Holds(r, X - ARealLeft, Y - ARealTop) || SelfOnly) return false;
  if (!FNodes) return false;
  for (THtNode* n : *FNodes) {
    TElement* e = AsElement(n);
    if (e && !e->IsTextNode() && e->HitTest(X, Y, false, Outside)) return true;
  }
  return false;
}

Boolean TTableRow::RowResizeZone(Single X, Single Y, Single DX, Single DY) {
  const Single x = X - DX, y = Y - DY;
  TTableElement* t = Table;
  if (!t || std::abs(OuterRect.Bottom - y) >= RowResizeZonePixels) return true;
  const TRectF b = BorderRect();
  if (x < b.Left || x > b.Right) return true;
  // The column under the point, in the row's content coordinates (the spacing between columns is no column).
  const Single cx = x - OuterRect.Left - LeftDelta();
  Integer col = -1;
  for (Integer c = 0; c < t->ColCount; ++c) {
    const Single l = t->ColumnLeft(c, 1);
    if (cx >= l && cx < l + t->ColWidth(c, 1)) {
      col = c;
      break;
    }
  }
  if (col < 0) return true;
  // The cell covering the column at this row: this row's own, else the one spanning down from the nearest row above
  // that has a cell there. The edge is a row boundary unless that cell continues below this row.
  for (Integer i = Row; i >= 0; --i) {
    TTableRow* r = t->Row(i);
    if (!r) return true;
    if (i < Row && (r->MaxRowSpan() < 2 || i + r->MaxRowSpan() - 1 < Row)) continue;
    TTableCell* cell = r->Cells(col);
    if (!cell) continue;
    return i + cell->RowSpan() - 1 <= Row;
  }
  return true;
}

Boolean TTableRow::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  const Boolean result = inherited::MouseMove(X, Y, State, Outside, DI);
  THtDocument* doc = Document;
  TBaseElementStyle* s = BaseStyle();
  if (!doc || !s || !doc->EnableResize) return result;
  const TElementResize resize = s->Resize();
  if (resize != erBoth && resize != erVertical) return result;
  const THtDrawInfo d = OwnDrawInfo(this, DI);
  const Single x = static_cast<Single>(X), y = static_cast<Single>(Y);
  if (std::abs(d.CY + OuterRect.Bottom - y) < RowResizeZonePixels && !RowResizeZone(x, y, d.CX, d.CY))
    doc->Cursor = CSSCursorToCursor(ecAuto);
  return result;
}

void TTableRow::BeginSizing(Boolean Horizontal, Boolean Vertical, Single X, Single Y) {
  if (RowResizeZone(X, Y, RealLeft(), RealTop())) inherited::BeginSizing(Horizontal, Vertical, X, Y);
}

// ---- Cell drop ----------------------------------------------------------------------------------------------------

namespace {

// A group box takes one group tag: it may hold a hint (one node) but no tag yet.
Boolean AcceptsGroupTag(TElement* Box) {
  THtNodeList* nodes = Box->ChildNodeList();
  if (!nodes) return true;
  if (nodes->Count() > 1) return false;
  for (THtNode* n : *nodes)
    if (TElement* e = AsElement(n); e && !e->IsTextNode() && e->HasClass(u"group-tag")) return false;
  return true;
}

// The group tag a header cell becomes: its markup read as XML, the root a "div" of class "group-tag", the link in it
// without its click handler. Empty when the markup does not read as XML.
String GroupTagMarkup(TTableCell* Cell) {
  std::unique_ptr<THtXMLNode> root;
  try {
    root = THtXMLNode::Create(Cell->OuterHTML());
  } catch (const Exception&) {
    return String();
  }
  if (!root || root->Tag().empty()) return String();
  root->SetTag(u"div");
  if (THtNodeList* nodes = root->ChildNodeList())
    for (THtNode* n : *nodes)
      if (n->Tag() == u"a") {
        if (THtAttributes* a = n->Attributes()) a->ClearAttr(u"onclick");
        break;
      }
  root->SetAttribute(u"class", u"group-tag");
  return root->Code();
}

}  // namespace

void TTableCell::DrawCellMarks(const THtDrawInfo& DI) {
  TTableElement* table = Table();
  if (!table) return;
  if (table->SelectedColumn == Col) {
    DrawDesignerSelection(DI);
    return;
  }
  TElementStyle* style = Style();
  if (Document && Document->DesignerGrid && table->Style() && table->Style()->CurrentPC.Contains(pcHover) &&
      (style->BorderTopStyle() == lsNone || style->BorderRightStyle() == lsNone ||
       style->BorderBottomStyle() == lsNone || style->BorderLeftStyle() == lsNone))
    DrawDesignerGrid(DI);
}

void TTableCell::EndDrag(Integer X, Integer Y) {
  // A press and release without a move is no drop.
  const Boolean moved = Flags.Contains(efDragMoved);
  // 1. Only a header cell of a table that was really dragged drops anywhere.
  inherited::EndDrag(X, Y);
  THtDocument* doc = Document;
  TTableElement* table = Table();
  if (!moved || !doc || !table || !SameText(Tag(), u"th")) return;
  const Single x = static_cast<Single>(X), y = static_cast<Single>(Y);
  // 2. Onto another header cell of the table: the column moves there.
  THtLineBlock* block = nullptr;
  doc->GetLineBlockAt(x, y, u"th", String(), block);
  TElement* target = block ? block->E : nullptr;
  if (target && Is<TTableCell>(target) && target->Container == Container) {
    if (target != this) table->MoveColumn(Col, static_cast<TTableCell*>(target)->Col);
    return;
  }
  // 3. Onto a group box: the cell becomes its group tag and the table is grouped by the column.
  block = nullptr;
  doc->GetLineBlockAt(x, y, u"div", u"table-group-box", block);
  TElement* box = block ? block->E : nullptr;
  if (!box || !AcceptsGroupTag(box)) return;
  const String markup = GroupTagMarkup(this);
  if (markup.empty()) return;
  box->AddHTML(markup);
  table->Group(Col);
  doc->Changed = true;
  doc->NeedRecalc = true;
}

}  // namespace ht
