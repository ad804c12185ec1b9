// Column widths of tables: measuring the cells per column and per span, the totals, the distribution of the
// available width, the positions the rows place their cells at, and the interactive resizing of columns, which
// writes the widths back into "col" elements.
#include "elements/tables/table_columns.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "elements/tables/table_elements.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "markup/attributes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Turns cell measurements into column widths and column positions. MeasureColumns collects what
// each cell needs per column and per span length, and DistributeWidths then fits the columns to
// the available width by growing or shrinking them in stages. SettlePositions stores the left
// edges that RangeWidth and ColumnLeft read. Rows may also be measured one by one while their
// boxes are computed, and MeasureColumns accepts that work only when no row was missed. Methods
// that change widths drop the settled positions first, and stages that select columns by kind rely
// on the flags of the last UpdateFlags.
constexpr const char* TablesModule = "Source/httables";

// An element without a style counts as hidden, so code that has passed this check can use Style()
// without testing it again.
Boolean Hidden(const TElement* E) { return !E->Style() || E->Style()->Display() == dsNone; }

// The cell when Node is exactly a table cell (not a derived class) that is displayed.
TTableCell* MeasuredCell(THtNode* Node) {
  TElement* e = AsElement(Node);
  if (!e || e->ClassType() != TTableCell::ClassRef() || Hidden(e)) return nullptr;
  return static_cast<TTableCell*>(e);
}

// Null for an entry that is missing or is no row, so callers can walk a list by index without
// knowing what else it holds.
TTableRow* RowOf(TElementList* List, Integer Index) {
  TElement* e = List->GetElement(Index);
  return e && Is<TTableRow>(e) ? static_cast<TTableRow*>(e) : nullptr;
}

// Calls Proc for every row of the table, header rows first.
template <class TProc>
void ForEachRow(TTableElement* T, TProc Proc) {
  for (TElementList* list : {T->Header.get(), T->Body.get()}) {
    if (!list) continue;
    for (Integer i = 0; i < list->Count(); ++i)
      if (TTableRow* r = RowOf(list, i)) Proc(r);
  }
}

// Drops the element's "width" attribute together with the presentational width it declared.
void RemoveWidthAttribute(TElement* E) {
  // The declared CSS width is dropped only along with the attribute: an element without a "width"
  // attribute is left untouched.
  if (THtAttributes* a = E->Attributes(); a && a->Indexof(u"width") >= 0) {
    a->ClearAttr(u"width");
    E->RemoveVirtualCSS(u"width");
  }
}

// "Smallest index at or after I still in the set" over 0..N, with removal; N is the end mark.
class TIndexSet {
 public:
  // Each entry points at itself while it is in the set and further right once removed. The extra
  // entry N stays in place, so Find ends there when nothing is left. After Remove(0) and
  // Remove(1), Find(0) gives 2.
  explicit TIndexSet(Integer N) : FNext(static_cast<size_t>(N) + 1) {
    for (Integer i = 0; i <= N; ++i) FNext[static_cast<size_t>(i)] = i;
  }
  Integer Find(Integer I) {
    // The first loop follows the links to the entry that points at itself; the second points every
    // entry passed on the way straight at it. Later searches over the same removed stretch are
    // then short, which keeps the repeated walks of SetToMaxWidths cheap.
    Integer r = I;
    while (FNext[static_cast<size_t>(r)] != r) r = FNext[static_cast<size_t>(r)];
    while (FNext[static_cast<size_t>(I)] != r) I = std::exchange(FNext[static_cast<size_t>(I)], r);
    return r;
  }
  void Remove(Integer I) { FNext[static_cast<size_t>(I)] = I + 1; }

 private:
  std::vector<Integer> FNext;
};

}  // namespace

// ---- One column ----------------------------------------------------------------------------------------------------

Single TTableColumn::Pixels() { return std::max(MinWidth, Width.ToPixels()); }

// Auto and fFlag are left as they are, so an auto column stays auto and can still be picked by the
// later stages of a distribution.
void TTableColumn::SetPixels(Single Value) {
  // The distribution's pixels are final: no zoom and no percentage reference applies to them again.
  Width.Style = nullptr;
  Width.Parent = nullptr;
  Width.SetPixels(Value);
}

// A declared width wins over the content, but not below the minimum: 120 declared with a minimum
// of 150 gives 150. An entry of 0 means no width was declared, and then the content width is the
// answer.
Single TTableColumn::SpanMaxWidth(Integer n) const {
  const Single w = SpanWidth(n);
  if (w != 0) return std::max(w, SpanMinWidth(n));
  return SpanContentWidth(n);
}

// The three lists grow separately, each to the longest span recorded in it, so the longest of them
// gives the number of span lengths to look at.
Integer TTableColumn::SpanCount() const {
  return static_cast<Integer>(std::max({fSpanContentWidths.size(), fSpanMinWidths.size(), fSpanWidths.size()}));
}

void TTableColumn::ClearSpans() {
  fSpanContentWidths.clear();
  fSpanMinWidths.clear();
  fSpanWidths.clear();
}

// Entry n - 1 holds the largest value seen for spans of n columns. Recording 40 for n = 3 in an
// empty list gives 0, 0, 40, and a later 25 for the same n changes nothing. Gaps are filled with
// 0, which the readers take as "nothing recorded".
void TTableColumn::SetEntry(std::vector<Single>& A, Integer n, Single Value) {
  if (n < 1) return;
  if (A.size() < static_cast<size_t>(n)) A.resize(static_cast<size_t>(n), 0);
  Single& e = A[static_cast<size_t>(n) - 1];
  if (Value > e) e = Value;
}

// ---- The columns of a table ----------------------------------------------------------------------------------------

TTableColumns::TTableColumns(TTableElement* ATable, Integer ACount)
    : Cols(static_cast<size_t>(std::max(ACount, 0))), Table(ATable) {}

Integer TTableColumns::HSpacing() const { return Table ? Table->HCellSpacing : 0; }

Boolean TTableColumns::FixedLayout() const {
  return Table && Table->Style() && Table->Style()->TableLayout() == tlFixed;
}

// At least 1 as soon as there is a column, even before anything is measured. The walks over spans
// use it to limit how far back a span ending at a given column can start.
Integer TTableColumns::MaxSpan() const {
  Integer m = Cols.empty() ? 0 : 1;
  for (const TTableColumn& c : Cols) m = std::max(m, c.SpanCount());
  return m;
}

Single TTableColumns::AutoPixels() {
  Single s = 0;
  for (TTableColumn& c : Cols)
    if (c.Auto) s += c.WidthPixels();
  return s;
}

Single TTableColumns::FixedPixels() {
  Single s = 0;
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit != muPercent) s += c.WidthPixels();
  return s;
}

// Goes by the flag and not by the unit of Width: SetPixels writes to Width but leaves the flag, so
// a percent column still counts here after a stage has given it pixels.
Single TTableColumns::PercentPixels() {
  Single s = 0;
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.fFlag.Contains(cfPercent)) s += c.Pixels();
  return s;
}

Single TTableColumns::TotalPixels() {
  Single s = 0;
  for (TTableColumn& c : Cols) s += c.Pixels();
  return s;
}

// P[k] is the left edge of column k and P[n] the right end, so P needs Count() + 1 entries. For
// each span length, shortest first, P[j + L] is moved right until the span starting at j has the
// width Get asks for. With edges 0, 10, 20, 30 and a need of 30 for columns 0 and 1, the lack is
// 10 and the edges become 0, 10, 30, 40.
template <class TGet>
void TTableColumns::PushBoundaries(std::vector<Single>& P, Integer FirstSpan, TGet Get) {
  // A push moves every boundary from p(j+L) on. Pushes of one span length happen at ascending places and are read
  // only at or before them, so they are kept as differences and summed as the walk goes.
  const Integer n = Count();
  FShift.assign(static_cast<size_t>(n) + 1, 0);
  const Integer maxSpan = MaxSpan();
  for (Integer L = std::max(FirstSpan, 1); L <= maxSpan && L <= n; ++L) {
    Single atJ = 0, atJL = 0;  // the pushes so far up to j and up to j + L
    for (Integer k = 0; k <= L; ++k) atJL += FShift[static_cast<size_t>(k)];
    atJ = FShift[0];
    for (Integer j = 0; j + L <= n; ++j) {
      // The push recorded at j came from the span that ended there. With L = 2, a push made by the
      // span starting at 0 is stored at 2 and enters atJ once j reaches 2.
      if (j > 0) {
        atJ += FShift[static_cast<size_t>(j)];
        atJL += FShift[static_cast<size_t>(j + L)];
      }
      const Single need = Get(Cols[static_cast<size_t>(j)], L);
      if (need <= 0) continue;
      // P is not updated until the pass for this length is over, so both edges are corrected by
      // the pushes made so far. A positive d is the width the span still lacks.
      const Single d = P[static_cast<size_t>(j)] + atJ + need - (P[static_cast<size_t>(j + L)] + atJL);
      if (d > 0) {
        FShift[static_cast<size_t>(j + L)] += d;
        atJL += d;
      }
    }
    // The running sum turns the recorded differences into real shifts of the edges. Each
    // difference is reset to zero on the way, because the next span length starts from clean
    // records.
    Single run = 0;
    for (Integer k = 0; k <= n; ++k) {
      run += std::exchange(FShift[static_cast<size_t>(k)], 0.0f);
      P[static_cast<size_t>(k)] += run;
    }
  }
}

// Spans of one column are already in MinWidth, so the pushes start at length 2. Two columns with
// minimums of 10 and a common span minimum of 50 give 50, not 20. Cell spacing is not included;
// callers add it or take it off the available width.
Single TTableColumns::TotalMinWidth() {
  const Integer n = Count();
  FBounds.assign(static_cast<size_t>(n) + 1, 0);
  for (Integer i = 0; i < n; ++i)
    FBounds[static_cast<size_t>(i) + 1] = FBounds[static_cast<size_t>(i)] + Cols[static_cast<size_t>(i)].MinWidth;
  PushBoundaries(FBounds, 2, [](const TTableColumn& C, Integer L) { return C.SpanMinWidth(L); });
  return FBounds[static_cast<size_t>(n)];
}

Single TTableColumns::TotalMaxWidth() {
  // A span's maximum width counts on top of the total of the columns before it, so that a table never prefers
  // less than its widest span needs beside the columns left of it.
  const Integer n = Count(), maxSpan = MaxSpan();
  // FBounds[k] is the total of the columns before k. With column maximums of 40, 20 and 20 and a
  // span over the last two wanting 100, the total runs 40, 60, and then the larger of 80 and 40 +
  // 100, which is 140.
  FBounds.assign(static_cast<size_t>(n) + 1, 0);
  Single t = 0;
  for (Integer cur = 0; cur < n; ++cur) {
    TTableColumn& c = Cols[static_cast<size_t>(cur)];
    // A fixed column counts with its current width, or its declared one when that is larger. Auto
    // and percent columns count with what their cells want.
    if (!c.Auto && c.Width.FMUnit != muPercent)
      t += std::max(c.WidthPixels(), c.SpanWidth(1));
    else
      t += c.SpanMaxWidth(1);
    for (Integer k = std::max(0, cur - maxSpan + 1); k < cur; ++k)
      t = std::max(t, FBounds[static_cast<size_t>(k)] + Cols[static_cast<size_t>(k)].SpanMaxWidth(cur - k + 1));
    FBounds[static_cast<size_t>(cur) + 1] = t;
  }
  return t;
}

// The same running total as TotalMaxWidth, except that a fixed column gets no special treatment:
// it counts with what was recorded for it, not with the width it has now.
Single TTableColumns::TotalMaxContentWidth() {
  const Integer n = Count(), maxSpan = MaxSpan();
  FBounds.assign(static_cast<size_t>(n) + 1, 0);
  Single t = 0;
  for (Integer cur = 0; cur < n; ++cur) {
    t += Cols[static_cast<size_t>(cur)].SpanMaxWidth(1);
    for (Integer k = std::max(0, cur - maxSpan + 1); k < cur; ++k)
      t = std::max(t, FBounds[static_cast<size_t>(k)] + Cols[static_cast<size_t>(k)].SpanMaxWidth(cur - k + 1));
    FBounds[static_cast<size_t>(cur) + 1] = t;
  }
  return t;
}

// The number of pixels one percent must stand for so that the content of every percent column
// fits. Content of 60 in a 20% column gives 3, so the table would have to be 300 wide. Columns of
// 0% are passed over, since they would divide by zero.
Single TTableColumns::MaxPixelsInPercent() {
  Single m = 0;
  for (const TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent && c.Width.Value() > 0)
      m = std::max(m, c.MaxContentWidth / c.Width.Value());
  return m;
}

Single TTableColumns::FlagTotalMaxWidth(TColumnFlags Flags) {
  Single s = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (Flagged(i, Flags)) s += Cols[static_cast<size_t>(i)].SpanMaxWidth(1);
  return s;
}

Single TTableColumns::FlagTotalPixels(TColumnFlags Flags) {
  Single s = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (Flagged(i, Flags)) s += Cols[static_cast<size_t>(i)].Pixels();
  return s;
}

Integer TTableColumns::FlagCount(TColumnFlags Flags) {
  Integer n = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (Flagged(i, Flags)) ++n;
  return n;
}

Boolean TTableColumns::AllColumnsHaveWidth() {
  return std::none_of(Cols.begin(), Cols.end(), [](const TTableColumn& c) { return c.Auto; });
}

// Each column gets exactly one of auto, percent and fixed, and cfEmpty on top when it has neither
// a minimum nor any content. The flags are a snapshot: they have to be made again after Auto or
// the unit of a width changes.
void TTableColumns::UpdateFlags() {
  for (TTableColumn& c : Cols) {
    TColumnFlags f;
    if (c.Auto)
      f.Include(cfAuto);
    else if (c.Width.FMUnit == muPercent)
      f.Include(cfPercent);
    else
      f.Include(cfFixed);
    if (c.MinWidth == 0 && c.MaxContentWidth == 0) f.Include(cfEmpty);
    c.fFlag = f;
  }
}

// Indexes outside the table are cut to it, and an empty range gives 0. The spacing between the
// columns is left out, unlike in RangeWidth.
Single TTableColumns::ColRangeWidth(Integer StartCol, Integer EndCol) {
  StartCol = std::max(StartCol, 0);
  EndCol = std::min(EndCol, Count() - 1);
  Single s = 0;
  for (Integer i = StartCol; i <= EndCol; ++i) s += Cols[static_cast<size_t>(i)].WidthPixels();
  return s;
}

// Stores running sums without spacing: widths 10, 20, 30 give 0, 10, 30, 60. The sums hold only
// until a width changes, which is why the methods that write widths call InvalidatePositions
// first.
void TTableColumns::SettlePositions() {
  const Integer n = Count();
  FLefts.resize(static_cast<size_t>(n) + 1);
  FLefts[0] = 0;
  for (Integer i = 0; i < n; ++i)
    FLefts[static_cast<size_t>(i) + 1] = FLefts[static_cast<size_t>(i)] + Cols[static_cast<size_t>(i)].Pixels();
  FPositionsSettled = true;
}

// Both indexes must lie in the table unless the range is empty. With settled edges 0, 10, 30, 60,
// columns 1 to 2 give 60 - 10 = 50 without a walk; before the positions are settled the widths are
// added up one by one.
Single TTableColumns::PixelsBetween(Integer First, Integer Last) {
  if (Last < First) return 0;
  if (FPositionsSettled) return FLefts[static_cast<size_t>(Last) + 1] - FLefts[static_cast<size_t>(First)];
  Single s = 0;
  for (Integer i = First; i <= Last; ++i) s += Cols[static_cast<size_t>(i)].Pixels();
  return s;
}

Single TTableColumns::RangeWidth(Integer Col, Integer Span) {
  // A column outside the grid has no width. Otherwise the result covers the columns and the gaps
  // between them, but not the spacing outside: widths 10, 20, 30 with a spacing of 2 give 64 for
  // all three.
  if (Col >= Count() || Col < 0) return 0;
  const Single h = static_cast<Single>(HSpacing());
  // The sum is taken in 64 bits so that a huge span cannot overflow before it is cut to the last
  // column.
  const Integer last = std::min<Int64>(Count(), Int64{Col} + Span) - 1;
  if (FPositionsSettled) return PixelsBetween(Col, last) + h * static_cast<Single>(last - Col);
  Single s = 0;
  for (Integer i = Col; i <= last; ++i) s += Cols[static_cast<size_t>(i)].Pixels() + h;
  return s - h;
}

Single TTableColumns::ColumnLeft(Integer Col, Integer Span) {
  const Integer n = Count();
  // Count() itself is accepted and, from left to right, gives the position after the last column.
  Col = std::clamp(Col, 0, n);
  const Single h = static_cast<Single>(HSpacing());
  const Boolean collapse = Table && Table->CollapseBorders;
  const Boolean rtl = Table && Table->Style() && Table->Style()->CalculatedDirection == cdRTL;
  if (!rtl) {
    // From left to right the spacing before the first column counts too: with widths 10, 20, 30
    // and a spacing of 2, column 2 starts at 3 * 2 + 30 = 36.
    return (collapse ? 0 : static_cast<Single>(Col + 1) * h) + PixelsBetween(0, Col - 1);
  }
  // From right to left the first column is the rightmost, so a cell's left edge belongs to the
  // last column it spans, and the columns after that one lie to its left. With widths 10, 20, 30
  // and a spacing of 2, column 0 starts at 3 * 2 + 20 + 30 = 56.
  const Integer last = std::clamp<Int64>(Int64{Col} + std::max(Span, 1) - 1, 0, std::max(n - 1, 0));
  Single x = static_cast<Single>(n - last) * h;
  if (collapse && Table->Style()->GeneralProps.Contains(cgBorder)) x += Table->BorderRight / 2 - 0.5f;
  return x + PixelsBetween(last + 1, n - 1);
}

// ---- Setting widths ------------------------------------------------------------------------------------------------

void TTableColumns::SetToMinWidths(TColumnFlags Flags) {
  // Columns are settled from left to right, and the spans ending at a column are fitted right
  // after it is set. By then the columns further left have their minimums, so the lack of each
  // span is measured against real widths.
  InvalidatePositions();
  const Integer span = MaxSpan();
  for (Integer i = 0; i < Count(); ++i) {
    if (Flagged(i, Flags)) Cols[static_cast<size_t>(i)].SetPixels(Cols[static_cast<size_t>(i)].MinWidth);
    FitSpanMinWidth(i, Flags, span);
  }
}

// MaxSpan walks all columns, so loops over the end columns compute it once and call the other
// overload.
void TTableColumns::FitSpanMinWidth(Integer EndCol, TColumnFlags Flags) { FitSpanMinWidth(EndCol, Flags, MaxSpan()); }

// Widens flagged columns until every span ending at EndCol has its minimum width. Each span first
// refills columns up to their DefaultPixels, and the rest goes to its first flagged auto column,
// or else to its first flagged column. Two auto columns of 20 under a span minimum of 70 become 50
// and 20. Without a flagged column in the span nothing changes.
void TTableColumns::FitSpanMinWidth(Integer EndCol, TColumnFlags Flags, Integer ASpan) {
  InvalidatePositions();
  if (EndCol < 1 || EndCol >= Count()) return;
  // Only spans that reach EndCol count: none starts further back than the longest span.
  for (Integer s = std::max(0, EndCol - ASpan + 1); s < EndCol; ++s) {
    const Single need = Cols[static_cast<size_t>(s)].SpanMinWidth(EndCol - s + 1);
    if (need <= 0) continue;
    Single r = need - ColRangeWidth(s, EndCol);
    if (r <= 0) continue;
    for (Integer i = s; i <= EndCol && r > 0; ++i) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      if (!Flagged(i, Flags)) continue;
      // DefaultPixels is 0 after measuring and is then set for columns with a width of their own,
      // so this step gives such a column back what shrinking took from it and passes over auto
      // columns.
      const Single room = c.DefaultPixels - c.Pixels();
      if (room <= 0) continue;
      const Single g = std::min(room, r);
      c.SetPixels(c.Pixels() + g);
      r -= g;
    }
    if (r <= 0) continue;
    Integer target = -1;
    for (Integer i = s; i <= EndCol && target < 0; ++i)
      if (Flagged(i, Flags) && Cols[static_cast<size_t>(i)].Auto) target = i;
    for (Integer i = s; i <= EndCol && target < 0; ++i)
      if (Flagged(i, Flags)) target = i;
    if (target >= 0) Cols[static_cast<size_t>(target)].SetPixels(Cols[static_cast<size_t>(target)].Pixels() + r);
  }
}

void TTableColumns::SetToMaxWidths(TColumnFlags Flags) {
  InvalidatePositions();
  const Integer n = Count();
  if (n == 0) return;
  for (Integer i = 0; i < n; ++i)
    if (Flagged(i, Flags)) {
      // Each flagged column first gets what its own cells want. Spans are dealt with afterwards,
      // so that they add only what the single columns leave open.
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      c.SetPixels(std::max(c.MinWidth, c.SpanMaxWidth(1)));
    }
  FBounds.assign(static_cast<size_t>(n) + 1, 0);
  for (Integer i = 0; i < n; ++i)
    FBounds[static_cast<size_t>(i) + 1] = FBounds[static_cast<size_t>(i)] + Cols[static_cast<size_t>(i)].WidthPixels();
  // Starts at length 1 because columns that are not flagged kept their widths and may be narrower
  // than their own content.
  PushBoundaries(FBounds, 1, [](const TTableColumn& C, Integer L) { return C.SpanContentWidth(L); });

  // Each stage hands out what a column still has room for. Widths only grow here, so a column without room
  // never gets any again and leaves the stage's set for good: the shortfalls of all end columns cost linear time.
  TIndexSet byDefault(n), byMax(n), byPair(n);
  Integer firstAuto = -1, firstFlagged = -1;
  for (Integer i = 0; i < n; ++i)
    if (Flagged(i, Flags)) {
      if (firstFlagged < 0) firstFlagged = i;
      if (firstAuto < 0 && Cols[static_cast<size_t>(i)].Auto) firstAuto = i;
    }
  Single sum = 0;  // ColRangeWidth(0, E)
  // Takes columns up to e only, whose widths sum already holds. The sum is moved by the change in
  // WidthPixels rather than by g, so that it keeps matching the widths the columns really report.
  auto grow = [&](Integer i, Single g) {
    TTableColumn& c = Cols[static_cast<size_t>(i)];
    const Single before = c.WidthPixels();
    c.SetPixels(before + g);
    sum += c.WidthPixels() - before;
  };
  for (Integer e = 0; e < n; ++e) {
    sum += Cols[static_cast<size_t>(e)].WidthPixels();
    // The shortfall of everything that must end by column e. Two auto columns with content 20 and
    // 30 under a span with content 80 have the edge after column 1 at 80 and a sum of 50, so r is
    // 30; the pair stage below gives it to column 0, which becomes 50.
    Single r = FBounds[static_cast<size_t>(e) + 1] - sum;
    if (r <= 0) continue;
    for (Integer i = byDefault.Find(0); i <= e && r > 0; i = byDefault.Find(i + 1)) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      const Single room = Flagged(i, Flags) ? c.DefaultPixels - c.Pixels() : 0;
      // A column that is not flagged gets no room either, so it leaves the set on its first visit
      // and is not looked at for later end columns.
      if (room <= 0) {
        byDefault.Remove(i);
        continue;
      }
      const Single g = std::min(room, r);
      grow(i, g);
      r -= g;
    }
    for (Integer i = byMax.Find(0); i <= e && r > 0; i = byMax.Find(i + 1)) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      // The column is raised to its maximum in one go, even when that is more than r, so it can
      // leave the set right away. A negative r ends the loops and skips the remainder.
      const Single g = Flagged(i, Flags) && c.Auto ? c.SpanMaxWidth(1) - c.WidthPixels() : 0;
      byMax.Remove(i);
      if (g <= 0) continue;
      grow(i, g);
      r -= g;
    }
    // Stops before e because a pair takes in column i + 1, which must already be part of the sum.
    // This also keeps the access to the next column inside the table.
    for (Integer i = byPair.Find(0); i < e && r > 0; i = byPair.Find(i + 1)) {
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      const Single g = Flagged(i, Flags) && c.Auto
                           ? c.SpanMaxWidth(2) - c.WidthPixels() - Cols[static_cast<size_t>(i) + 1].WidthPixels()
                           : 0;
      byPair.Remove(i);
      if (g <= 0) continue;
      grow(i, g);
      r -= g;
    }
    if (r <= 0) continue;
    // What no stage could place goes to the first auto column, or else to the first flagged one,
    // provided it lies within the range that is short. A later column would not move the edge
    // after e.
    if (firstAuto >= 0 && firstAuto <= e)
      grow(firstAuto, r);
    else if (firstFlagged >= 0 && firstFlagged <= e)
      grow(firstFlagged, r);
  }
}

// Every auto column in the range gets the same share: 30 over two auto columns adds 15 to each.
// Without an auto column nothing is handed out, so a caller that keeps a balance has to check for
// one first.
void TTableColumns::GrowAutoInRange(Integer StartCol, Integer EndCol, Single Delta) {
  InvalidatePositions();
  StartCol = std::max(StartCol, 0);
  EndCol = std::min(EndCol, Count() - 1);
  Integer k = 0;
  for (Integer i = StartCol; i <= EndCol; ++i)
    if (Cols[static_cast<size_t>(i)].Auto) ++k;
  if (k == 0) return;
  const Single share = Delta / static_cast<Single>(k);
  for (Integer i = StartCol; i <= EndCol; ++i)
    if (TTableColumn& c = Cols[static_cast<size_t>(i)]; c.Auto) c.SetPixels(c.Pixels() + share);
}

// Hands out Delta in stages: to the flagged columns up to their maximums, then to spans that are
// still short, then to the flagged columns without limit. ToMaxWidthOnly leaves out the last
// stage, so that the caller can offer what remains to other columns.
void TTableColumns::GrowColumns(Single Delta, TColumnFlags Flags, Boolean ToMaxWidthOnly) {
  InvalidatePositions();
  // Written as a negation so that NaN is turned away along with zero and negative amounts.
  if (!(Delta > 0)) return;
  const Integer n = Count();
  Single room = 0;
  for (Integer i = 0; i < n; ++i)
    if (Flagged(i, Flags)) room += std::max(0.0f, Cols[static_cast<size_t>(i)].SpanMaxWidth(1) - Cols[static_cast<size_t>(i)].Pixels());
  if (Delta < room) {
    // Shares in proportion to the content, in whole pixels, never more than Delta in all.
    const Single total = FlagTotalMaxWidth(Flags);
    Single remaining = Delta;
    for (Integer i = 0; i < n && remaining > 0; ++i) {
      if (!Flagged(i, Flags)) continue;
      TTableColumn& c = Cols[static_cast<size_t>(i)];
      // With a Delta of 10 and maximums of 30 and 60, the shares are 3 and 7. The limit by
      // remaining keeps the later columns from sharing out again what rounding up has already
      // used.
      const Single share = static_cast<Single>(Round(std::min(remaining, Delta * c.MaxContentWidth / total)));
      if (share <= 0) continue;
      c.SetPixels(c.Pixels() + share);
      remaining -= share;
    }
    return;
  }
  if (room > 0) {
    for (Integer i = 0; i < n; ++i)
      if (Flagged(i, Flags)) {
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        const Single g = std::max(0.0f, c.SpanMaxWidth(1) - c.Pixels());
        if (g > 0) c.SetPixels(c.Pixels() + g);
      }
    Delta -= room;
    if (Delta <= 0) {
      UpdateFlags();
      return;
    }
  }
  // Spans that still lack width give it to their auto columns.
  for (Integer i = 0; i < n; ++i) {
    const TTableColumn& c = Cols[static_cast<size_t>(i)];
    const Integer spans = c.SpanCount();
    for (Integer m = 1; i + m < n && m + 1 <= spans; ++m) {
      // A width declared on the spanning cell comes before its content width, the same order as in
      // SpanMaxWidth.
      Single need = c.SpanWidth(m + 1);
      if (need == 0) need = c.SpanContentWidth(m + 1);
      // RangeWidth includes the spacing between the columns, which a spanning cell covers as well.
      const Single have = RangeWidth(i, m + 1);
      if (have < need) {
        const Single use = std::min(Delta, need - have);
        Integer autos = 0;
        for (Integer k = i; k <= i + m; ++k)
          if (Cols[static_cast<size_t>(k)].Auto) ++autos;
        // Delta is charged only when an auto column takes the width; otherwise the amount would
        // vanish without any column having grown.
        if (autos > 0) {
          GrowAutoInRange(i, i + m, use);
          Delta -= use;
        }
      }
      if (Delta <= 0) return;
    }
  }
  const Integer flagged = FlagCount(Flags);
  if (ToMaxWidthOnly || flagged == 0) return;
  const Single t = FlagTotalPixels(Flags);
  // Columns that are all zero wide have no proportions to keep, and dividing by their total would
  // fail, so they share equally.
  if (t == 0) {
    const Single share = Delta / static_cast<Single>(flagged);
    for (Integer i = 0; i < n; ++i)
      if (Flagged(i, Flags)) Cols[static_cast<size_t>(i)].SetPixels(Cols[static_cast<size_t>(i)].Pixels() + share);
  } else {
    // Keeps the proportions: 40 and 60 with a Delta of 50 are scaled by 1.5 to 60 and 90.
    const Single factor = (t + Delta) / t;
    Integer first = -1;
    for (Integer i = 0; i < n; ++i)
      if (Flagged(i, Flags)) {
        if (first < 0) first = i;
        TTableColumn& c = Cols[static_cast<size_t>(i)];
        c.SetPixels(c.Pixels() * factor);
      }
    // Whatever rounding in the scaled widths has lost goes to the first flagged column, so that
    // the total reaches the target.
    const Single grew = FlagTotalPixels(Flags) - t;
    if (grew < Delta) Cols[static_cast<size_t>(first)].SetPixels(Cols[static_cast<size_t>(first)].Pixels() + Delta - grew);
  }
  UpdateFlags();
}

// Takes Delta from the flagged columns in proportion to their widths, but none goes below its
// minimum. The amount taken can still be less than Delta, when minimums stop it or spans widen
// columns again, so callers measure again afterwards.
void TTableColumns::ShrinkColumns(Single Delta, TColumnFlags Flags) {
  InvalidatePositions();
  const Single t = FlagTotalPixels(Flags);
  if (t == 0) return;
  const Integer n = Count();
  // The share of the columns that would go below their minimum is passed on to the others.
  Single x = 0, p = 0;
  for (Integer i = 0; i < n; ++i) {
    if (!Flagged(i, Flags)) continue;
    TTableColumn& c = Cols[static_cast<size_t>(i)];
    const Single px = c.Pixels();
    // The part of a column's share that it cannot give. Widths 100 and 100 with minimums 90 and 20
    // and a Delta of 60 make shares of 30; the first can give 10, so 20 is over.
    const Single over = Delta * px / t - (px - c.MinWidth);
    if (over > 0) {
      x += over;
      p += px;
    }
  }
  // Scaled up because the second pass spreads the amount over the full width t, while only the
  // columns outside p can use it. In the example above 20 becomes 40, the second column gives (60
  // + 40) * 100 / 200 = 50, and together with the 10 of the first that makes 60. When every column
  // is at its limit there is nobody to pass it on to.
  if (t - p != 0) x = x * t / (t - p);
  for (Integer i = 0; i < n; ++i) {
    if (!Flagged(i, Flags)) continue;
    TTableColumn& c = Cols[static_cast<size_t>(i)];
    const Single px = c.Pixels();
    const Single s = std::min(px - c.MinWidth, (Delta + x) * px / t);
    if (s > 0) c.SetPixels(px - s);
  }
  // Shrinking single columns can leave a span below its minimum, so the spans are fitted again
  // with all kinds of columns allowed to grow. Fixed layout does not let content widen columns and
  // skips this.
  if (!FixedLayout())
    for (Integer i = 0, span = MaxSpan(); i < n; ++i) FitSpanMinWidth(i, AllColumnKinds, span);
  UpdateFlags();
}

// Empties the columns from left to right instead of sharing the loss: widths 50 and 50 with
// minimums of 20 and a Delta of 40 become 20 and 40.
void TTableColumns::ShrinkAutoColumns(Single Delta) {
  InvalidatePositions();
  for (TTableColumn& c : Cols) {
    if (!(Delta > 0)) break;
    if (!c.Auto) continue;
    const Single w = c.WidthPixels();
    const Single give = std::min(Delta, w - c.MinWidth);
    if (give <= 0) continue;
    c.SetPixels(w - give);
    Delta -= give;
  }
}

void TTableColumns::ShrinkPercentColumns(Single Delta) {
  InvalidatePositions();
  const Single t = PercentPixels();
  if (t == 0) return;
  const Integer n = Count();
  auto percent = [&](Integer i) { return !Cols[static_cast<size_t>(i)].Auto && Flagged(i, {cfPercent}); };
  Single x = 0;
  for (Integer i = 0; i < n; ++i) {
    if (!percent(i)) continue;
    TTableColumn& c = Cols[static_cast<size_t>(i)];
    const Single px = c.Pixels();
    Single over = Delta * px / t - (px - c.MinWidth);
    if (over <= 0) continue;
    if (t - px != 0) over = over * t / (t - px);
    x += over;
  }
  for (Integer i = 0; i < n; ++i) {
    if (!percent(i)) continue;
    TTableColumn& c = Cols[static_cast<size_t>(i)];
    const Single px = c.Pixels();
    const Single s = std::min(px - c.MinWidth, (Delta + x) * px / t);
    if (s > 0) c.SetPixels(px - s);
  }
  if (!FixedLayout())
    for (Integer i = 0, span = MaxSpan(); i < n; ++i) FitSpanMinWidth(i, AllColumnKinds, span);
}

void TTableColumns::Set100Percent() {
  InvalidatePositions();
  // Percentages are scaled to a sum of 100 when they exceed it, or when every column is a percent
  // column: 60 and 90 become 40 and 60. A sum below 100 beside other columns is left alone,
  // because those columns take the rest.
  if (fPercentCount == 0 || fPercentSum == 0 || fPercentSum == 100) return;
  if (fPercentCount < Count() && fPercentSum < 100) return;
  const Single f = 100 / fPercentSum;
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent) c.Width.SetValue(c.Width.Value() * f);
  fPercentSum = 100;
}

// ---- Percent text of "col" widths ----------------------------------------------------------------------------------

String TTableColumns::PercentText(Single Value) {
  // One decimal at most, and none when it is zero: 33.33 gives "33.3" and 25 gives "25". A value
  // that is not finite is written as 0.
  if (!std::isfinite(Value)) Value = 0;
  const double v = Value;
  double whole = std::trunc(v);
  Int64 tenths = Round((v - whole) * 10);
  // Rounding the fraction can fill up a whole unit: 12.97 has 10 tenths, which carry over to give
  // "13" and not "12.10".
  if (tenths == 10 || tenths == -10) {
    whole += tenths > 0 ? 1 : -1;
    tenths = 0;
  }
  String s = IntToStr(static_cast<Int64>(whole));
  if (tenths != 0) {
    // A whole part of zero has lost its sign, so -0.4 needs the minus put back in front of the
    // "0".
    if (whole == 0 && tenths < 0) s = u"-" + s;
    s += u"." + IntToStr(tenths < 0 ? -tenths : tenths);
  }
  return s;
}

// ---- Measuring ----------------------------------------------------------------------------------------------------

TTableRow* TTableColumns::NextRowToMeasure(Integer& At) const {
  // Header rows first, then body rows, as MeasureColumns takes them.
  TTableElement* t = Table;
  // At counts the header rows first and goes on into the body: with two header rows, position 3 is
  // body row 1. It is left on the row found, not after it, so a caller that has used the row must
  // add 1. Hidden rows are stepped over, and null means no row is left.
  const Integer h = t->Header ? t->Header->Count() : 0;
  const Integer b = t->Body ? t->Body->Count() : 0;
  for (; At < h + b; ++At) {
    TTableRow* r = At < h ? RowOf(t->Header.get(), At) : RowOf(t->Body.get(), At - h);
    if (r && !Hidden(r)) return r;
  }
  return nullptr;
}

void TTableColumns::StartMeasuringAlong() {
  // FAlongAt is the position of the next row expected, or -1 when rows are not being measured
  // along. It is turned off first, so that each early return below leaves the walk to
  // MeasureColumns.
  FAlongAt = -1;
  TTableElement* t = Table;
  TElementStyle* s = t ? t->Style() : nullptr;
  // Fixed layout measures only some rows, "col" descriptions are read before the rows; the border model is the one
  // the table's measuring will find (it is noted only then).
  if (!s || Count() == 0 || !t->Body || s->TableLayout() == tlFixed || t->ColDescCount > 0 ||
      t->CollapseBorders != (s->BorderCollapse() == bcCollapse))
    return;
  ClearMeasures();
  FAlongAt = 0;
}

void TTableColumns::MeasureAlong(TTableRow* Row) {
  if (FAlongAt < 0) return;
  Integer at = FAlongAt;
  if (NextRowToMeasure(at) != Row) {
    // Another order than the measuring's (a header row after body rows, a row whose box step was kept): the
    // measuring walks the rows itself.
    FAlongAt = -1;
    return;
  }
  // The row has matched the expected place, so the results build up in the same order as in
  // MeasureColumns. Order matters, since the first declared width found for a column is kept.
  MeasureRow(Row);
  FAlongAt = at + 1;
}

// Puts every column back to auto with no recorded spans, then applies the widths of the "col"
// descriptions. This has to come before any row is measured, because a width taken from a
// description makes the column no longer auto and keeps the cells from replacing it.
void TTableColumns::ClearMeasures() {
  TTableElement* t = Table;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TTableColumn& c = Cols[static_cast<size_t>(i)];
    c.Auto = true;
    c.ClearSpans();
    c.DefaultPixels = 0;
    c.DefaultUnit = muPX;
    c.Width.Init(nullptr);
    c.ColDesc = i < t->ColDescCount && static_cast<size_t>(i) < t->ColDesc.size() ? t->ColDesc[static_cast<size_t>(i)]
                                                                                   : nullptr;
    if (TElement* d = c.ColDesc; d && d->Style()) {
      TMeasure w = d->Style()->Width();
      // A width of "*" leaves the column auto, as if none had been declared.
      if (!w.GetAuto() && d->GetAttribute(u"width") != u"*") {
        c.Width = w;
        c.Auto = false;
      }
    }
  }
}

void TTableColumns::MeasureColumns() {
  InvalidatePositions();
  if (!Table) return;
  TTableElement* t = Table;
  const Integer n = Count();
  // The rows measured along are accepted only when no visible row is left after the position
  // reached. FAlongAt is then cleared, so that the same results are not accepted a second time
  // after the table has changed.
  Integer at = FAlongAt;
  const Boolean measured = at >= 0 && !NextRowToMeasure(at);
  FAlongAt = -1;
  if (!measured) ClearMeasures();
  if (n > 0 && !measured) {
    TElementStyle* s = t->Style();
    const Boolean fixed = s && s->TableLayout() == tlFixed;
    if (t->Header)
      for (Integer i = 0; i < t->Header->Count(); ++i)
        if (TTableRow* r = RowOf(t->Header.get(), i); r && !Hidden(r)) MeasureRow(r);
    // Fixed layout takes its widths from the header rows when there are any, and reads body rows only while some
    // column has no width yet.
    const Boolean headerRows = t->Header && t->Header->Count() > 0;
    if (t->Body && (!fixed || !headerRows))
      for (Integer i = 0; i < t->Body->Count(); ++i) {
        if (fixed && AllColumnsHaveWidth()) break;
        if (TTableRow* r = RowOf(t->Body.get(), i); r && !Hidden(r)) MeasureRow(r);
      }
  }
  fPercentCount = 0;
  fPercentSum = 0;
  fAutoCount = 0;
  for (TTableColumn& c : Cols) {
    // The column's own figures come from spans of length 1, and the content width is raised to the
    // minimum so that the two cannot contradict each other.
    c.MinWidth = c.SpanMinWidth(1);
    c.MaxContentWidth = std::max(c.MinWidth, c.SpanContentWidth(1));
    // A declared width converts with the table's style; pixels the columns wrote themselves are final.
    if (c.Width.Style) c.Width.Style = t->Style();
    if (!c.Auto) {
      if (c.Width.FMUnit == muPercent) {
        // A percent width refers to the table's ColumnsWidth by pointer, so it converts to other
        // pixels as soon as DistributeWidths changes that field, without any new measuring.
        c.Width.Parent = &t->ColumnsWidth;
        ++fPercentCount;
        fPercentSum += c.Width.Value();
      } else if (Round(c.Width.ToPixels()) < Round(c.MinWidth)) {
        c.SetPixels(c.MinWidth);
      }
    } else {
      // An auto column starts at its content width; the distribution moves it from there.
      c.SetPixels(c.MaxContentWidth);
      ++fAutoCount;
    }
  }
  UpdateFlags();
}

void TTableColumns::MeasureRow(TTableRow* Row) {
  if (!Table || !Row) return;
  TTableElement* t = Table;
  TElementStyle* ts = t->Style();
  // With fixed layout and a declared table width no minimums are recorded, so that the content of
  // the cells cannot widen the columns.
  const Boolean fixedWithWidth = ts && ts->TableLayout() == tlFixed && !ts->Width().GetAuto();
  for (Integer k = 0; k < Row->Count(); ++k) {
    TTableCell* cell = MeasuredCell(Row->GetNode(k));
    // A cell left out of the grid has no column to measure.
    if (!cell || !cell->InGrid() || cell->Col >= Count()) continue;
    TTableColumn& c = Cols[cell->Col];
    Single b = cell->BorderLeft + cell->BorderRight;
    // Neighbouring cells share a collapsed border, so each counts half. A cell with 40 of content,
    // 8 of inner distance and borders of 2 on each side needs 50 when collapsed and 52 otherwise.
    if (t->CollapseBorders) b /= 2;
    const Single d = cell->InnerDeltaX();
    // A span that reaches past the grid counts only the columns that exist.
    const Integer n = std::min<Integer>(cell->ColSpan, Count() - cell->Col);
    // Rounded up to whole pixels, so that a fraction of content width is not cut off.
    if (!fixedWithWidth) c.SetSpanMinWidth(n, static_cast<Single>(Ceil(static_cast<double>(cell->MinContentWidth()) + d + b)));
    c.SetSpanContentWidth(n, static_cast<Single>(Ceil(static_cast<double>(cell->MaxContentWidth()) + d + b)));
    TElementStyle* cs = cell->Style();
    TMeasure w = cs->Width();
    if (!w.GetAuto()) {
      if (cell->ColSpan == 1) {
        // The first width found decides: a "col" description or an earlier cell has already
        // cleared Auto, and later cells do not change the column. A percentage is kept as it is
        // because it depends on the table's width, while other units become final pixels here.
        if (c.Auto) {
          c.Auto = false;
          if (w.FMUnit == muPercent)
            c.Width = w;
          else
            c.SetPixels(w.ToPixels() + d + b);
        }
      } else if (c.SpanWidth(n) == 0) {
        c.SetSpanWidth(n, w.ToPixels() + d + b);
      }
    }
    // A cell over several rows says nothing about the height of this one alone, so only cells of a
    // single row raise ContentHeight.
    if (cell->RowSpan() < 2) {
      Row->ContentHeight = std::max(Row->ContentHeight, static_cast<Single>(cell->MinHeight()));
      if (cell->SizeFlags & szHeightFixed)
        Row->ContentHeight = static_cast<Single>(
            Round(std::max<double>(Row->ContentHeight, static_cast<double>(cell->InnerHeight) + cell->InnerDeltaY())));
    }
  }
}

// ---- Distribution --------------------------------------------------------------------------------------------------

void TTableColumns::DistributeWidths(Single X) {
  InvalidatePositions();
  if (!Table) return;
  TTableElement* t = Table;
  TElementStyle* s = t->Style();
  if (!s) return;
  const Integer n = Count();
  const Single h = static_cast<Single>(HSpacing());
  // The spacing of n columns includes both outer sides: three columns with a spacing of 2 take 8.
  const Single e = h * static_cast<Single>(n + 1);
  const Boolean fixed = s->TableLayout() == tlFixed;
  auto setInner = [&](Single V) {
    t->InnerWidth = V;
    t->ColumnsWidth = V - h * static_cast<Single>(n);
  };
  auto gap = [&] { return t->InnerWidth - TotalPixels(); };

  if (t->RowCount == 1 && (t->SizeFlags & szHeightKnown))
    if (TTableRow* r = t->Row(0)) r->SizeFlags |= szHeightKnown;
  for (TTableColumn& c : Cols) {
    if (c.Auto) continue;
    // Notes the declared width before any stage changes the column. FitSpanMinWidth and
    // SetToMaxWidths use it as the width a column may grow back to.
    c.DefaultPixels = c.WidthPixels();
    // The unit is read from the text of the "col" attribute, so that WriteColTags can write a
    // percentage back as a percentage.
    if (c.ColDesc)
      c.DefaultUnit = c.ColDesc->GetAttribute(u"width").find(u'%') != String::npos ? muPercent : muPX;
    else
      c.DefaultUnit = c.Width.FMUnit;
  }
  SetToMaxWidths({cfAuto});
  if ((t->SizeFlags & szGrowToContainer) && s->Width().GetAuto() && t->Container &&
      (t->Container->SizeFlags & szWidthFixed))
    t->SizeFlags |= szWidthKnown;

  if (!(t->SizeFlags & szWidthKnown) && !fixed) {
    // The table is as wide as its columns want, within what is available.
    const Single m = TotalMinWidth();
    Single a = X;
    if (t->SizeFlags & szMaxWidthFixed) a = std::min(a, static_cast<Single>(t->MaxWidth()));
    // The content of percent columns asks for a table of p * 100, which counts towards both the
    // smallest and the preferred width below.
    const Single p = MaxPixelsInPercent();
    Set100Percent();
    setInner(a - e);
    const Single w = std::max(m, p * 100);
    // The table takes its preferred width when that fits and the available width when it does not.
    // With 500 available and a minimum of 200, a preference of 350 gives 350, and one of 700 gives
    // 500 with 200 to shrink.
    if (w < a - e) {
      const Single tm = std::max(TotalMaxWidth(), p * 100);
      if (tm > a - e) {
        setInner(a - e);
        SetToMaxWidths({cfAuto});
        ShrinkAutoColumns(tm - a + e);
        // Auto columns may reach their minimums before enough is saved; only then do fixed and
        // percent columns have to give.
        if (TotalPixels() > t->InnerWidth) ShrinkColumns(TotalPixels() - a + e, AllColumnKinds);
      } else {
        setInner(tm);
        SetToMaxWidths({cfAuto});
        GrowColumns(tm - TotalPixels(), {cfAuto}, false);
      }
    } else {
      // Even the smallest width does not fit. The table stays at the available width if the
      // minimums of the columns allow it, and otherwise takes those minimums.
      setInner(std::min(w, std::max(m, a - e)));
      if (TotalMaxWidth() > a - e)
        SetToMinWidths({cfAuto});
      else
        SetToMaxWidths({cfAuto});
      if (TotalPixels() <= a - e) {
        GrowColumns(t->InnerWidth - TotalPixels(), {cfAuto}, false);
      } else {
        ShrinkColumns(TotalPixels() - a + e, {cfAuto});
        if (TotalPixels() > a - e) ShrinkColumns(TotalPixels() - a + e, AllColumnKinds);
      }
    }
    // The table follows what the columns really came to, since minimums and rounding can keep the
    // stages from meeting their target exactly.
    t->InnerWidth = TotalPixels() + e;
    t->ColumnsWidth = t->InnerWidth - e;
    SettlePositions();
    return;
  }

  // A definite width, or fixed layout: the columns fill the target.
  Single a;
  if (fixed) {
    // A fixed-layout table whose columns all have fixed widths is as wide as their sum. Auto or
    // percent columns need something to fill, so the available width becomes the lower limit.
    a = FixedPixels();
    if (fAutoCount > 0 || fPercentCount > 0) a = std::max(a, X);
  } else {
    const Single m = TotalMinWidth();
    a = m + e <= X ? X : m + e;
  }
  // The maximum is applied after the declared width, so it wins when the two conflict.
  if (t->SizeFlags & szWidthFixed) a = std::max(a, X);
  if (t->SizeFlags & szMaxWidthFixed) a = std::min(a, static_cast<Single>(t->MaxWidth()));
  setInner(a - e);
  Single g = gap();
  // Differences of up to half a pixel count as a fit, so rounding in the sums does not start
  // another stage.
  if (g > 0.5f) {
    if (fAutoCount > 0 && fixed) {
      // In fixed layout the auto columns become equally wide whatever they contain: a gap of 100
      // with auto columns of 20 and 60 gives 90 each.
      const Single each = (g + AutoPixels()) / static_cast<Single>(fAutoCount);
      for (TTableColumn& c : Cols)
        if (c.Auto) c.SetPixels(each);
      SettlePositions();
      return;
    }
    // Growth goes to auto columns, then percent columns, then all, each up to their maximums. The
    // gap is measured again before every stage because the one before may have used part of it.
    // What is left after that goes without limit to the first kind present.
    if (fAutoCount > 0) GrowColumns(g, {cfAuto}, true);
    if (g = gap(); g > 0.5f && fPercentCount > 0) GrowColumns(g, {cfPercent}, true);
    if (g = gap(); g > 0.5f) GrowColumns(g, AllColumnKinds, true);
    if (g = gap(); g > 0.5f)
      GrowColumns(g, fAutoCount > 0 ? TColumnFlags{cfAuto} : fPercentCount > 0 ? TColumnFlags{cfPercent} : AllColumnKinds,
                  false);
  } else if (g < -0.5f) {
    // Shrinking spares declared widths for as long as it can: auto columns give first, then
    // percent columns, then empty ones, and all kinds together come last.
    if (fAutoCount > 0) ShrinkColumns(-g, {cfAuto});
    if (g = gap(); g < -0.5f && fPercentCount > 0) ShrinkColumns(-g, {cfPercent});
    if (g = gap(); g < -0.5f) ShrinkColumns(-g, {cfEmpty});
    if (g = gap(); g < -0.5f) ShrinkColumns(-g, AllColumnKinds);
  }
  // Percent columns must turn into pixels before setInner below: it changes ColumnsWidth, and a
  // width still tied to that field would change with it.
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.Width.FMUnit == muPercent) c.SetPixels(c.WidthPixels());
  setInner(TotalPixels() + e);
  SettlePositions();
}

// ---- Resizing ------------------------------------------------------------------------------------------------------

void TTableColumns::WriteColTags() {
  // The total is taken before the loop, so that all percentages refer to the same width: 50 of 200
  // is written as "25%".
  const Single total = TotalPixels();
  for (TTableColumn& c : Cols) {
    TElement* d = c.ColDesc;
    if (!d) continue;
    if (c.Auto || c.DefaultUnit != muPercent) {
      const String px = IntToStr(Round(c.Pixels()));
      d->SetAttribute(u"width", px);
      d->AddVirtualCSS(u"width:" + px + u"px;");
    } else {
      d->SetAttribute(u"width", PercentText(total > 0 ? c.Pixels() * 100 / total : 0) + u"%");
    }
    // The column now has a declared width in its description, so it no longer counts as auto.
    c.Auto = false;
  }
}

void TTableColumns::PrepareColTags() {
  TTableElement* t = Table;
  if (!t || !t->Document) return;
  // Walks backwards because deleting a child moves the ones after it.
  for (Integer i = t->Count() - 1; i >= 0; --i) {
    THtNode* node = t->GetNode(i);
    if (node->Tag() == u"col" || node->Tag() == u"colgroup") t->DeleteChild(node);
  }
  // The lists and the columns still point at the deleted descriptions, so they are emptied before
  // anything can read them.
  t->ColDesc.clear();
  t->ColDescCount = 0;
  for (TTableColumn& c : Cols) c.ColDesc = nullptr;
  // The widths go to the columns: the cells' own widths would fight them.
  ForEachRow(t, [](TTableRow* r) {
    for (Integer k = 0; k < r->Count(); ++k)
      if (TElement* e = AsElement(r->GetNode(k)); e && Is<TTableCell>(e)) {
        RemoveWidthAttribute(e);
        e->ClearCSS(u"width", true);
      }
  });
  if (t->SelfFlow) t->SelfFlow->Reset();
  // The new descriptions go first (after a caption), where the markup keeps them when it is read again.
  TElement* after = t->Caption && t->Caption->Parent() == t ? t->Caption : nullptr;
  for (TTableColumn& c : Cols) {
    std::unique_ptr<TElement> col = t->Document->CreateElement(u"col");
    if (!col) break;
    // Each new description goes after the one before it, which keeps them in column order; release
    // hands it over to the table.
    after = t->InsertAfter(after, col.release());
    c.ColDesc = after;
    t->ColDesc.push_back(after);
  }
  t->ColDescCount = static_cast<Integer>(t->ColDesc.size());
  WriteColTags();
  // WriteColTags has just cleared Auto on the described columns, so the flags are out of date.
  UpdateFlags();
  t->Document->NeedRecalc = true;
}

void TTableColumns::SetColumnWidth(Integer Col, Single NewWidth) {
  InvalidatePositions();
  if (!Table || Col < 0 || Col >= Count() || !std::isfinite(NewWidth)) return;
  TTableColumn& c = Cols[static_cast<size_t>(Col)];
  const Single old = c.Pixels();
  const Single newInner = Table->InnerWidth + std::max(0.0f, NewWidth - old);
  NewWidth = std::max(NewWidth, c.MinWidth);
  // A change of less than one pixel is ignored, so no tags are rewritten for it.
  if (std::fabs(NewWidth - old) < 1) return;
  c.SetPixels(NewWidth);
  // Inside a declared table width the next column gives (or takes) what this one takes (or gives).
  if (Table->Style() && !Table->Style()->Width().GetAuto() && Col < Count() - 1) {
    TTableColumn& next = Cols[static_cast<size_t>(Col) + 1];
    // With widths 100 and 80, widening the first to 130 leaves the next 50, or its minimum if that
    // is larger.
    next.SetPixels(std::max(next.MinWidth, next.WidthPixels() + old - NewWidth));
  }
  // The distribution picks columns by flag, so the flags come first; the tags are written last
  // because they must record the widths it settled on.
  UpdateFlags();
  DistributeWidths(newInner);
  WriteColTags();
}

// ---- The table's overrides -----------------------------------------------------------------------------------------

void TTableColumnsDeleter::operator()(TTableColumns* P) const noexcept { delete P; }

namespace {

// The column set of the table's grid (made again when the grid has another number of columns), measured.
TTableColumns& MeasuredColumns(TTableElement* T) {
  // ColCount may be set only by preparing the table, so this comes before the comparison. A
  // reference to an earlier column set is no longer valid once the set has been replaced here.
  if (!T->Body) T->Prepare();
  if (!T->Columns || T->Columns->Count() != T->ColCount) T->Columns.reset(new TTableColumns(T, T->ColCount));
  T->Columns->MeasureColumns();
  return *T->Columns;
}

}  // namespace

void TTableElement::CalcContentWidth(Single AMinWidth, Single AMaxWidth) {
  TElementStyle* s = Style();
  if (!s) return;
  // The border model and the spacing must be settled before MeasuredColumns runs, because
  // MeasureRow halves collapsed borders according to this field.
  CollapseBorders = s->BorderCollapse() == bcCollapse;
  if (CollapseBorders) {
    HCellSpacing = 0;
    VCellSpacing = 0;
  } else {
    // Spacing is never negative (CSS rejects such a value).
    HCellSpacing = 2;
    if (TMeasure x = s->BorderSpacingX(); !x.GetAuto()) HCellSpacing = std::max(0, x.ToIntPixels());
    TMeasure y = s->BorderSpacingY();
    // Without a vertical spacing of its own the table uses the horizontal one.
    VCellSpacing = y.GetAuto() ? HCellSpacing : std::max(0, y.ToIntPixels());
  }
  TTableColumns& columns = MeasuredColumns(this);
  Single d = MinContentWidth();
  if (!IsFixed() && SelfFlow) {
    SelfFlow->MinWidth = columns.TotalMinWidth();
    d = std::max(d, SelfFlow->MinWidth);
  }
  if (!SelfFlow) return;
  TFlow& f = *SelfFlow;
  const Single spacing = static_cast<Single>(HCellSpacing) * static_cast<Single>(ColCount + 1);
  const Boolean fixedLayout = s->TableLayout() == tlFixed;
  TMeasure w = s->Width();
  if (fixedLayout && (SizeFlags & szWidthKnown) && !w.GetAuto())
    f.MinWidth = w.ToPixels();
  else
    f.MinWidth = columns.TotalMinWidth() + spacing;
  if (SizeFlags & szMinWidthFixed) f.MinWidth = std::max(AMinWidth, d);
  if (!(fixedLayout && !w.Relative())) f.MaxContentWidth = columns.TotalMaxWidth();
  f.MaxContentWidth += spacing;
  if ((SizeFlags & szWidthFixed) && !w.GetAuto() && !w.Relative()) {
    const Single declared = w.ToPixels();
    // Fixed layout takes the declared width as it is; otherwise the table is not made narrower
    // than its content needs.
    f.MinWidth = fixedLayout ? declared : std::max(declared, d);
    f.MaxContentWidth = std::max({declared, d, f.MaxContentWidth});
    InnerWidth = d;
  }
  if (SizeFlags & szMaxWidthFixed) f.MaxContentWidth = std::min(f.MaxContentWidth, AMaxWidth);
  // Cells learn what the columns already settle: the width of a one-column table, the width of a column that has a
  // declared one. A table of several columns, all of them auto, has nothing to tell them, and a long one is not
  // walked again for it.
  if (ColCount != 1 && columns.AutoCount() == columns.Count()) return;
  ForEachRow(this, [&](TTableRow* r) {
    if (Hidden(r)) return;
    for (Integer k = 0; k < r->Count(); ++k) {
      TTableCell* cell = MeasuredCell(r->GetNode(k));
      if (!cell) continue;
      if (ColCount == 1) cell->InnerWidth = std::max(cell->InnerWidth, d);
      if (cell->InGrid() && cell->Col < columns.Count() && !columns[cell->Col].Auto)
        cell->SizeFlags |= szWidthKnown;
    }
  });
}

void TTableElement::CalcBoxes(TFlow* Flow) {
  HT_ASSERT(Container != nullptr, TablesModule);
  PrepareWhenMarkupDiffers();
  // The rows are measured as their box steps end, while their cells are at hand, rather than in a walk of their own
  // once every row is boxed (a long table no longer fits in any cache by then).
  if (Columns && Columns->Count() == ColCount) Columns->StartMeasuringAlong();
  inherited::CalcBoxes(Flow);
  if (Columns) Columns->StopMeasuringAlong();
  if (SelfFlow && Columns) SelfFlow->MinWidth = Columns->TotalMinWidth();
}

void TTableRow::CalcBoxes(TFlow* Flow) {
  inherited::CalcBoxes(Flow);
  // Comes after the inherited step, so that the boxes of the cells are done when the row is
  // measured. Outside a pass opened by StartMeasuringAlong this has no effect.
  if (Table && Table->Columns) Table->Columns->MeasureAlong(this);
}

void TTableElement::CalcTableColumns() {
  // Columns that match the grid keep their measures; only a missing set or one of another size is
  // measured here.
  if (!Columns || Columns->Count() != ColCount) MeasuredColumns(this);
  Single available = InnerWidth;
  // A table without a known width or one set by the user may use the container's inner width, less
  // its own outer and inner distances.
  if (!(SizeFlags & szWidthKnown) && UserWidth() == 0 && Container)
    available = Container->InnerWidth - OuterDeltaX() - InnerDeltaX();
  Columns->DistributeWidths(available);
}

Single TTableElement::ColWidth(Integer Col, Integer Span) { return Columns ? Columns->RangeWidth(Col, Span) : 0; }

Single TTableElement::ColumnLeft(Integer Col, Integer Span) { return Columns ? Columns->ColumnLeft(Col, Span) : 0; }

Single TTableElement::StyleInnerWidth() {
  TElementStyle* s = Style();
  if (!s) return 0;
  TMeasure w = s->Width();
  if (w.GetAuto()) return 0;
  Single px = w.ToPixels();
  // A border-box width includes borders and padding: 200 with borders of 1 and paddings of 5
  // leaves 188 inside.
  if (s->BoxSizing() == bsBorderbox) px -= BorderLeft + BorderRight + PaddingLeft() + PaddingRight();
  return px;
}

void TTableElement::ApplyUserSize() {
  // Read before the inherited step, so that whatever that step does to the user width cannot
  // affect the sizing below.
  const Integer user = UserWidth();
  inherited::ApplyUserSize();
  if (Columns && Columns->Count() > 0) {
    TTableColumns& cs = *Columns;
    cs.PrepareColTags();
    if (cs.FlagCount({cfAuto, cfPercent}) == 0) {
      TTableColumn& last = cs[cs.Count() - 1];
      // With every column in pixels the last one takes up the whole difference: a user width of
      // 500, a total of 430 and a last column of 100 make it 170.
      cs.SetColumnWidth(cs.Count() - 1, std::max(last.MinWidth, static_cast<Single>(user) - cs.TotalPixels() + last.Pixels()));
    }
  }
  ClearCSS(u"width", false);
  ClearCSS(u"resize", false);
}

// ---- The cell's resizing -------------------------------------------------------------------------------------------

void TTableCell::SetUserWidth(Integer Value) {
  SetCellWidth(Value);
  TTableElement* t = Table();
  if (!t || ColSpan != 1 || !InGrid()) return;
  const String& id = t->GetAttribute(u"id");
  if (id.empty() || !t->Document) return;
  // Tables sharing the id keep their columns in step; one without a cell in the column is left as it is.
  std::vector<THtNode*> stack{t->Document};
  while (!stack.empty()) {
    THtNode* node = stack.back();
    stack.pop_back();
    if (TElement* e = AsElement(node); e && e != t && Is<TTableElement>(e) && e->GetAttribute(u"id") == id) {
      auto* other = static_cast<TTableElement*>(e);
      // A table with header rows is addressed through its header cell in this column, any other
      // through its body cell.
      TTableCell* cell = other->HeaderCount() == 0 ? other->BodyCell(Col) : other->HeaderCell(Col);
      // Calls SetCellWidth and not SetUserWidth, which would start the search through the document
      // again for every table found.
      if (cell) cell->SetCellWidth(Value);
    }
    // The children are pushed after the table has been resized, because that can replace its "col"
    // elements and the stack must not hold deleted nodes.
    for (Integer i = node->Count() - 1; i >= 0; --i) stack.push_back(node->GetNode(i));
  }
}

void TTableCell::SetCellWidth(Integer Value) {
  TTableElement* t = Table();
  if (!t || !InGrid() || !t->Columns || Col >= t->Columns->Count()) return;
  TTableColumns& cs = *t->Columns;
  // The new width is recorded in the "col" elements, so they are created on the first resize.
  if (!cs[Col].ColDesc) cs.PrepareColTags();
  const Integer last = std::min<Integer>(Col + ColSpan, cs.Count()) - 1;
  if (last == cs.Count() - 1) {
    // The last column decides the table's width: every column becomes pixels and the table loses its own width.
    cs.InvalidatePositions();
    for (TTableColumn& c : cs.Cols) {
      c.DefaultUnit = muPX;
      c.SetPixels(static_cast<Single>(Round(c.WidthPixels())));
    }
    cs.WriteColTags();
    t->ClearCSS(u"width", true);
    RemoveWidthAttribute(t);
  }
  Single others = 0;
  for (Integer i = Col; i < last; ++i) others += cs[i].Pixels();
  // Only the last spanned column changes. A value of 200 with an inner distance of 10 and 90 in
  // the other columns asks for 120.
  cs.SetColumnWidth(last, static_cast<Single>(Value) + InnerDeltaX() - others);
}

void TTableCell::ApplyUserSize() {
  // A cell that reaches the last column decides the table's width, so a width declared on the
  // table is removed.
  if (TTableElement* t = Table(); t && InGrid() && Col + ColSpan >= t->ColCount) {
    t->ClearCSS(u"width", true);
    RemoveWidthAttribute(t);
  }
  NotifyParent(this, 1, 0);
  // The resize is over for the cell as for any element.
  EndSizing();
}

}  // namespace ht
