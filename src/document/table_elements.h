// The table element classes as the element layer sees them: a table with its column count, rows with their row
// number, cells with their column. Table layout, editing and grid building complete them.
#pragma once

#include "layout/element.h"

namespace ht {

class TTableElement : public TElement {
  HT_DECLARE_CLASS(TTableElement, TElement)

 public:
  TTableElement() = default;
  // Undoes the grouping of rows by the column whose header cell has "field" = ColName; nothing yet.
  void Ungroup(const String& ColName, Integer Column);

  Word ColCount = 0;
  Integer SelectedColumn = -1;
};

class TTableRow : public TElement {
  HT_DECLARE_CLASS(TTableRow, TElement)

 public:
  TTableRow() = default;
  // The nearest table above the row; nil when none.
  TTableElement* Table() const;

  Integer Row = 0;
};

class TTableCell : public TElement {
  HT_DECLARE_CLASS(TTableCell, TElement)

 public:
  TTableCell() = default;
  // The nearest table above the cell; nil when none.
  TTableElement* Table() const;
  // The row number of the cell's row; 0 without a row.
  Integer GetRow() const;

  Integer Col = 0;
};

// Puts "table", "tr", "td" and "th" into the tag registry (the element layer's start-up).
void RegisterTableElementClasses();

}  // namespace ht
