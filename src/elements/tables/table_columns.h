// The column widths of a table: per grid column what its cells need (minimum and maximum content widths, per
// number of spanned columns), what is declared ("col" widths and cell widths), and the pixel width the
// distribution settles on. The table measures its columns after the box step of its cells, distributes the width
// it has inside its own layout, and its rows place their cells from ColumnLeft and RangeWidth.
//
// Every column lives in one contiguous array; the span arrays of a column are the only other allocations. Span
// passes are quadratic in the number of columns at worst, which the table's column limit (2047) bounds; the passes
// over spans only look as far back as the longest span of the table reaches.
#pragma once

#include <vector>

#include "css/css_measure.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"

namespace ht {

class TElement;
class TTableElement;
class TTableRow;

// How a column is sized (bit i of a TColumnFlags is ordinal i: 1, 2, 4, 8).
HT_ENUM(TColumnFlag, cfAuto, cfPercent, cfFixed, cfEmpty)
using TColumnFlags = TSet<TColumnFlag, Byte>;

// Auto, percent and fixed columns together (the value 7).
inline constexpr TColumnFlags AllColumnKinds{cfAuto, cfPercent, cfFixed};

// One grid column.
struct TTableColumn {
  // Entry n-1 of each span array: what the cells that start in this column and span n columns need.
  std::vector<Single> fSpanContentWidths;  // their largest maximum content width
  std::vector<Single> fSpanMinWidths;      // their largest minimum content width
  std::vector<Single> fSpanWidths;         // the first declared width among them (n >= 2)
  TColumnFlags fFlag;
  Single MinWidth = 0;
  Single MaxContentWidth = 0;
  Single DefaultPixels = 0;  // a declared column's width in pixels, taken when a distribution starts
  TMeasureUnit DefaultUnit = muPX;
  Boolean Auto = true;       // no declared width
  TMeasure Width;            // the current width; the distribution writes pixels into it
  TElement* ColDesc = nullptr;  // the describing "col"; not owned

  // max(MinWidth, Width in pixels).
  Single Pixels();
  Single WidthPixels() { return Width.ToPixels(); }
  // Writes a pixel width that reads back as exactly Value (whatever zoom the table's style has).
  void SetPixels(Single Value);
  // Entry n-1 of the arrays; 0 past the end (and for n < 1).
  Single SpanMinWidth(Integer n) const { return Entry(fSpanMinWidths, n); }
  Single SpanWidth(Integer n) const { return Entry(fSpanWidths, n); }
  Single SpanContentWidth(Integer n) const { return Entry(fSpanContentWidths, n); }
  // The span's maximum content width, or max(SpanWidth(n), SpanMinWidth(n)) when a width is declared for it.
  Single SpanMaxWidth(Integer n) const;
  // Setting an entry grows the array with zeros as needed and keeps the larger of the old and the new value.
  void SetSpanMinWidth(Integer n, Single Value) { SetEntry(fSpanMinWidths, n, Value); }
  void SetSpanWidth(Integer n, Single Value) { SetEntry(fSpanWidths, n, Value); }
  void SetSpanContentWidth(Integer n, Single Value) { SetEntry(fSpanContentWidths, n, Value); }
  // The longest span any of the arrays has an entry for.
  Integer SpanCount() const;
  void ClearSpans();

 private:
  static Single Entry(const std::vector<Single>& A, Integer n) {
    return n >= 1 && static_cast<size_t>(n) <= A.size() ? A[static_cast<size_t>(n) - 1] : 0;
  }
  static void SetEntry(std::vector<Single>& A, Integer n, Single Value);
};

// The columns of one table (owned by the table). Operations that take flags act on the columns whose fFlag shares
// a bit with them. Table may be nil (columns on their own: no spacing, auto layout, left to right).
class TTableColumns {
 public:
  explicit TTableColumns(TTableElement* ATable, Integer ACount = 0);

  // --- Fields ------------------------------------------------------------------------------------------------
  Word fPercentCount = 0;
  Word fAutoCount = 0;
  Single fPercentSum = 0;  // sum of the percentage values
  std::vector<TTableColumn> Cols;
  TTableElement* Table = nullptr;

  // --- Properties ----------------------------------------------------------------------------------------------
  Integer Count() const { return static_cast<Integer>(Cols.size()); }
  TTableColumn& operator[](Integer Index) { return Cols[static_cast<size_t>(Index)]; }
  Integer AutoCount() const { return fAutoCount; }
  Integer PercentCount() const { return fPercentCount; }
  Single PercentSum() const { return fPercentSum; }
  Integer FixedCount() const { return Count() - fAutoCount; }
  Single AutoPixels();
  Single FixedPixels();
  Single PercentPixels();
  Single TotalPixels();
  // The smallest total that satisfies every column's minimum and every span minimum.
  Single TotalMinWidth();
  // The preferred total: declared pixel widths, span-1 maximum widths, and every span's maximum width on top of
  // the columns before it.
  Single TotalMaxWidth();
  Single TotalAutoMaxWidth() { return FlagTotalMaxWidth({cfAuto}); }
  // The pixels one percent must have for every percent column to show its content.
  Single MaxPixelsInPercent();
  // TotalMaxWidth from the span maximum widths alone.
  Single TotalMaxContentWidth();

  // --- Measuring and distributing (the table's layout) ---------------------------------------------------------
  // Column data from the "col" descriptions and the cells of the rows measured; flags and counts.
  void MeasureColumns();
  void MeasureRow(TTableRow* Row);
  // Measuring along the table's box step: the table's box step starts it (the measures cleared), each row's box step
  // that ends as the next row the measuring would take measures that row, and MeasureColumns then only finishes
  // when every row was taken so. Anything else (another order, a row left out) leaves the rows to MeasureColumns.
  void StartMeasuringAlong();
  void MeasureAlong(TTableRow* Row);
  void StopMeasuringAlong() { FAlongAt = -1; }
  // Settles the pixel width of every column for the available width X, and the table's InnerWidth and
  // ColumnsWidth.
  void DistributeWidths(Single X);

  // --- Operations ----------------------------------------------------------------------------------------------
  void UpdateFlags();
  void SetToMinWidths(TColumnFlags Flags);
  void SetToMaxWidths(TColumnFlags Flags);
  // The sum of the Width pixels of the columns StartCol..EndCol, no spacing; 0 when EndCol < StartCol.
  Single ColRangeWidth(Integer StartCol, Integer EndCol);
  void ShrinkAutoColumns(Single Delta);
  void GrowColumns(Single Delta, TColumnFlags Flags, Boolean ToMaxWidthOnly);
  void ShrinkColumns(Single Delta, TColumnFlags Flags);
  void ShrinkPercentColumns(Single Delta);
  void Set100Percent();
  Single FlagTotalMaxWidth(TColumnFlags Flags);
  Single FlagTotalPixels(TColumnFlags Flags);
  Integer FlagCount(TColumnFlags Flags);
  // Replaces the table's "col" and "colgroup" children by one "col" per column carrying its current width, and
  // drops the cells' declared widths.
  void PrepareColTags();
  // The interactive resize of one column to NewWidth pixels.
  void SetColumnWidth(Integer Col, Single NewWidth);

  // --- Positions (also used by the rows) -----------------------------------------------------------------------
  // A distribution ends by settling the columns' positions, so that the rows place every cell in constant time;
  // every operation here that changes widths unsettles them. Code that changes Cols itself calls
  // InvalidatePositions.
  void InvalidatePositions() { FPositionsSettled = false; }
  // The width of Span columns from Col with the spacing between them; 0 when Col is past the last column.
  Single RangeWidth(Integer Col, Integer Span);
  // The left of the cell covering Span columns from Col in the table's content box.
  Single ColumnLeft(Integer Col, Integer Span);
  void FitSpanMinWidth(Integer EndCol, TColumnFlags Flags);
  void GrowAutoInRange(Integer StartCol, Integer EndCol, Single Delta);
  // Writes each column's width into its "col" ("width" attribute and presentational width).
  void WriteColTags();
  Boolean AllColumnsHaveWidth();

  // The one-decimal percentage text WriteColTags writes ("33.3", "67"): the integer part, then the tenths rounded
  // half to even, tenths of 0 left out and tenths of 10 carried.
  static String PercentText(Single Value);

 private:
  Integer HSpacing() const;
  Boolean FixedLayout() const;
  Boolean Flagged(Integer I, TColumnFlags Flags) const { return !(Cols[static_cast<size_t>(I)].fFlag * Flags).Empty(); }
  // The longest span any column has data for (at least 1 with columns).
  Integer MaxSpan() const;
  void FitSpanMinWidth(Integer EndCol, TColumnFlags Flags, Integer ASpan);
  // Boundaries 0..Count from Base (Count entries), pushed right by the span entries Get(column, L) for every span
  // length L from FirstSpan on: the smallest boundaries that give every span its width.
  template <class TGet>
  void PushBoundaries(std::vector<Single>& P, Integer FirstSpan, TGet Get);
  void SettlePositions();
  // Every column back to what the "col" descriptions declare, nothing measured.
  void ClearMeasures();
  // The next row the measuring takes from place At on (header rows, then body rows) that is shown; At moves to it.
  // Nil past the last.
  TTableRow* NextRowToMeasure(Integer& At) const;
  Integer FAlongAt = -1;  // the place of the next row to measure along the box step; -1 when not measuring along
  // The sum of Pixels over First..Last (0 when Last < First).
  Single PixelsBetween(Integer First, Integer Last);
  std::vector<Single> FBounds;
  std::vector<Single> FLefts;  // settled positions: FLefts[i] = Pixels of the columns before i
  Boolean FPositionsSettled = false;  // scratch of the boundary passes (kept to avoid allocating per pass)
  std::vector<Single> FShift;
};

}  // namespace ht
