// Placeholder column widths until the column-width code lands (table_columns.cpp replaces this file): every grid
// column is as wide as its describing "col" says in pixels, else 100 pixels.
#include <algorithm>

#include "css/css_computed_style.h"
#include "document/table_elements.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {
// A missing description, an empty width, a negative one or text that is no plain integer, such as
// "50%", falls back to 100. A width of 0 is accepted.
Single StubColumnPixels(TTableElement* T, Integer Col) {
  if (Col >= 0 && Col < T->ColDescCount && T->ColDesc[static_cast<size_t>(Col)]) {
    const String w = T->ColDesc[static_cast<size_t>(Col)]->GetAttribute(u"width");
    Integer v = 0;
    if (!w.empty() && TryStrToInt(w, v) && v >= 0) return static_cast<Single>(v);
  }
  return 100;
}
}  // namespace

void TTableColumnsDeleter::operator()(TTableColumns*) const noexcept {}

void TTableElement::CalcContentWidth(Single AMinWidth, Single AMaxWidth) {
  inherited::CalcContentWidth(AMinWidth, AMaxWidth);
}

void TTableElement::CalcBoxes(TFlow* Flow) { inherited::CalcBoxes(Flow); }

// Spacing stands before, between and after the columns. With spacing 2 and columns of 100, 100 and
// 50, InnerWidth is 258 and ColumnsWidth, with the four gaps taken off, 250.
void TTableElement::CalcTableColumns() {
  Single w = static_cast<Single>(HCellSpacing);
  for (Integer c = 0; c < ColCount; ++c) w += StubColumnPixels(this, c) + static_cast<Single>(HCellSpacing);
  InnerWidth = w;
  ColumnsWidth = w - static_cast<Single>(HCellSpacing) * (static_cast<Single>(ColCount) + 1);
}

void TTableElement::ApplyUserSize() { inherited::ApplyUserSize(); }

// Includes the gaps between the spanned columns but not the one after them: in that example,
// column 1 with span 2 gives 100 + 2 + 50 = 152. A span past the last column is cut there.
Single TTableElement::ColWidth(Integer Col, Integer Span) {
  if (Col >= ColCount) return 0;
  Single w = 0;
  const Integer last = std::min<Integer>(ColCount, Col + Span);
  for (Integer c = Col; c < last; ++c) w += StubColumnPixels(this, c) + static_cast<Single>(HCellSpacing);
  return w - static_cast<Single>(HCellSpacing);
}

Single TTableElement::ColumnLeft(Integer Col, Integer) {
  // Each column has Col + 1 gaps to its left, so column 2 of the example starts at 6 + 200 = 206.
  Single x = CollapseBorders ? 0 : static_cast<Single>((Col + 1) * HCellSpacing);
  for (Integer c = 0; c < Col; ++c) x += StubColumnPixels(this, c);
  return x;
}

Single TTableElement::StyleInnerWidth() { return 0; }

void TTableCell::SetUserWidth(Integer Value) { inherited::SetUserWidth(Value); }
void TTableCell::ApplyUserSize() { inherited::ApplyUserSize(); }
void TTableCell::SetCellWidth(Integer) {}

}  // namespace ht
