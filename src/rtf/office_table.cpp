#include "rtf/office_table.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace ht {

void TOfficeTable::SyncCols() {
  if (!FColsDirty) return;
  Cols.clear();
  Cols.reserve(FColSet.size());
  for (Double c : FColSet) Cols.push_back({c});
  FColsDirty = false;
}

void TOfficeTable::AddColPos(Double Value) {
  if (FColSet.empty() && !Cols.empty())
    for (const TOfficeTableCol& c : Cols) FColSet.insert(c.ColPos);
  // A boundary in [Value - 2, Value + 2] already stands for it; the set keeps the lookup logarithmic, so a row of
  // many boundaries in any order is not quadratic.
  auto it = FColSet.lower_bound(Value - 2);
  if (it != FColSet.end() && *it <= Value + 2) return;
  FColSet.insert(Value);
  FColsDirty = true;
}

void TOfficeTable::GetColIndex(Double AColPos, Double AWidth, Integer& AColIndex, Integer& AColSpan) {
  SyncCols();
  AColSpan = 1;
  const auto less = [](const TOfficeTableCol& c, Double v) { return c.ColPos < v; };
  auto it = std::lower_bound(Cols.begin(), Cols.end(), AColPos - 2, less);
  if (it == Cols.end() || it->ColPos > AColPos + 2) {
    AColIndex = static_cast<Integer>(Cols.size()) - 1;
    return;
  }
  AColIndex = static_cast<Integer>(it - Cols.begin());
  // The first later boundary strictly less than 2 from the cell's right edge.
  const Double right = AColPos + AWidth;
  auto j = std::upper_bound(Cols.begin() + AColIndex + 1, Cols.end(), right - 2,
                            [](Double v, const TOfficeTableCol& c) { return v < c.ColPos; });
  if (j != Cols.end() && std::fabs(right - j->ColPos) < 2) AColSpan = static_cast<Integer>(j - Cols.begin()) - AColIndex;
}

TOfficeTableRow& TOfficeTable::AddRow() {
  Rows.emplace_back();
  return Rows.back();
}

TOfficeTableCell* TOfficeTable::CellAtColumn(Integer Col, Integer Row) {
  if (Row < 0 || Row >= static_cast<Integer>(Rows.size())) return nullptr;
  std::vector<TOfficeTableCell>& cells = Rows[static_cast<size_t>(Row)].Cells;
  if (cells.empty()) return nullptr;
  if (static_cast<size_t>(Row) < FStarts.size() && FStarts[static_cast<size_t>(Row)].size() == cells.size()) {
    const std::vector<Integer>& starts = FStarts[static_cast<size_t>(Row)];
    auto it = std::lower_bound(starts.begin(), starts.end(), Col);
    if (it != starts.end() && *it == Col) return &cells[static_cast<size_t>(it - starts.begin())];
    return &cells.back();
  }
  Integer start = 0;
  for (TOfficeTableCell& c : cells) {
    if (start == Col) return &c;
    start += c.ColSpan;
  }
  return &cells.back();
}

void TOfficeTable::CreateColumns() {
  // 1. The left edge.
  AddColPos(0);
  // 2. Each cell's width: given in twips or fiftieths of a percent, else up to its right edge; its right edge is a
  // boundary.
  for (TOfficeTableRow& row : Rows) {
    Double s = 0;
    for (TOfficeTableCell& c : row.Cells) {
      Double w;
      if (c.Width != 0 && c.WidthUnit == 3)
        w = TwipsToPixels(static_cast<Integer>(std::clamp(std::nearbyint(c.Width), -2147483648.0, 2147483647.0)));
      else if (c.Width != 0 && c.WidthUnit == 2)
        w = c.Width;
      else
        w = std::max(c.Right - s, 0.0);
      c.RealWidth = w;
      AddColPos(s + w);
      s += w;
    }
  }
  SyncCols();
  // 3. Column spans, and each row's running start columns.
  FStarts.assign(Rows.size(), {});
  for (size_t r = 0; r < Rows.size(); ++r) {
    Double p = 0;
    Integer start = 0;
    std::vector<Integer>& starts = FStarts[r];
    bool ascending = true;
    for (TOfficeTableCell& c : Rows[r].Cells) {
      Integer index = 0;
      GetColIndex(p, c.RealWidth, index, c.ColSpan);
      p += c.RealWidth;
      if (!starts.empty() && start <= starts.back()) ascending = false;
      starts.push_back(start);
      start += c.ColSpan;
    }
    // Spans are at least 1, so starts only grow; a row that broke that falls back to the scan.
    if (!ascending) starts.clear();
  }
  // 4. Row spans: a cell reaches down over the rows whose cell at its column continues it. A row without a cell
  // starting at that column offers its last cell, so per row the answer is that last cell's, except at the columns
  // where a cell starts. The runs are counted from the bottom up, once per cell, instead of rescanning the rows below
  // every cell.
  const Integer rowCount = static_cast<Integer>(Rows.size());
  // The first row at or after r whose last cell (or lack of cells) ends a run.
  std::vector<Integer> nextStop(static_cast<size_t>(rowCount) + 1, rowCount);
  for (Integer r = rowCount - 1; r >= 0; --r) {
    const std::vector<TOfficeTableCell>& cells = Rows[static_cast<size_t>(r)].Cells;
    nextStop[static_cast<size_t>(r)] = (cells.empty() || !cells.back().VMerged) ? r : nextStop[static_cast<size_t>(r) + 1];
  }
  // Per column, the rows where a cell starts there, bottom up, with the run measured from that row down.
  struct TColumnRuns {
    std::vector<std::pair<Integer, Integer>> RowRun;  // row, run from that row (rows of continuing cells)
  };
  std::unordered_map<Integer, TColumnRuns> columns;
  // The number of rows from row From down whose cell at column Col continues a merge; Later is the column's next
  // starting row below (or rowCount) with its run.
  const auto runFrom = [&](Integer From, Integer NextRow, Integer NextRun) -> Integer {
    if (From >= rowCount) return 0;
    const Integer stop = nextStop[static_cast<size_t>(From)];
    if (stop < NextRow) return stop - From;
    return (NextRow - From) + (NextRow < rowCount ? NextRun : 0);
  };
  for (Integer r = rowCount - 1; r >= 0; --r) {
    std::vector<TOfficeTableCell>& cells = Rows[static_cast<size_t>(r)].Cells;
    Integer counter = 0;
    for (TOfficeTableCell& c : cells) {
      TColumnRuns& col = columns[counter];
      // The cell below this one's column: the next row down where a cell starts at this column.
      Integer nextRow = rowCount, nextRun = 0;
      if (!col.RowRun.empty()) {
        nextRow = col.RowRun.back().first;
        nextRun = col.RowRun.back().second;
      }
      c.RowSpan = 1 + runFrom(r + 1, nextRow, nextRun);
      counter += c.ColSpan;
    }
    // Record this row's starts (after its own cells used the rows below); a column started twice in one row (spans
    // that do not advance) keeps the first cell, as the lookup does.
    counter = 0;
    for (TOfficeTableCell& c : cells) {
      TColumnRuns& col = columns[counter];
      if (col.RowRun.empty() || col.RowRun.back().first != r) {
        Integer nextRow = rowCount, nextRun = 0;
        if (!col.RowRun.empty()) {
          nextRow = col.RowRun.back().first;
          nextRun = col.RowRun.back().second;
        }
        const Integer run = c.VMerged ? 1 + runFrom(r + 1, nextRow, nextRun) : 0;
        col.RowRun.push_back({r, run});
      }
      counter += c.ColSpan;
    }
  }
}

String TOfficeTable::AsHTML() {
  CreateColumns();
  return String();
}

}  // namespace ht
