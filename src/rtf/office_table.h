// The column grid of an RTF table: cell boundaries of every row become shared grid columns, and each cell's column
// span and row span (vertical merges) follow from them. Boundaries within 2 pixels of one another are one column.
#pragma once

#include <set>
#include <vector>

#include "css/css_style_set.h"
#include "platform/rtl/types.h"
#include "rtf/rtf_parser.h"

namespace ht {

struct TOfficeTableCol {
  Double ColPos = 0;
};

struct TOfficeTableCell {
  Double Right = 0;      // the right edge
  Double Width = 0;      // as given
  Double RealWidth = 0;  // the width used, in pixels
  Integer WidthUnit = 0;
  Integer ColSpan = 1;
  Integer RowSpan = 1;
  Boolean VMerged = false;
  TRTFBorder Border;
  TCSSStyleSet Style;
};

struct TOfficeTableRow {
  std::vector<TOfficeTableCell> Cells;
};

class TOfficeTable {
 public:
  std::vector<TOfficeTableCol> Cols;  // ascending
  std::vector<TOfficeTableRow> Rows;

  // Adds a boundary unless one lies within 2 of Value.
  void AddColPos(Double Value);
  // The column that starts within 2 of AColPos (the last column when none does) and how many columns the cell spans
  // to the first later boundary less than 2 from AColPos + AWidth (1 when none is).
  void GetColIndex(Double AColPos, Double AWidth, Integer& AColIndex, Integer& AColSpan);
  TOfficeTableRow& AddRow();
  // The cell of row Row whose first column is Col, or the row's last cell; nil when the row does not exist or is
  // empty.
  TOfficeTableCell* CellAtColumn(Integer Col, Integer Row);
  // The boundaries, each cell's real width and column span, and the row spans of vertical merges.
  void CreateColumns();
  // Lays the grid out; the converter writes tables itself, so the text is empty.
  String AsHTML();

 private:
  void SyncCols();
  // Each row's cell start columns, ascending (filled by CreateColumns).
  std::vector<std::vector<Integer>> FStarts;
  std::set<Double> FColSet;
  bool FColsDirty = false;
};

}  // namespace ht
