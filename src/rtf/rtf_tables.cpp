// Table rows: the row definition words fill the open row's cell definitions, the cell and row words end the
// paragraphs of a row, and the writer lays the rows out on a column grid.
#include <algorithm>
#include <cmath>

#include "base/fast_string.h"
#include "base/text_routines.h"
#include "rtf/office_table.h"
#include "rtf/rtf_parser.h"
#include "rtf/rtf_words.h"

namespace ht {

using namespace rtf;

void TRTFParser::StartRow() {
  auto row = std::make_unique<TRTFPara>();
  row->IsRow = true;
  auto style = std::make_shared<TRTFState>();
  style->InTable = true;
  row->Style = std::move(style);
  RowPara = row.get();
  // The row paragraph precedes the paragraphs of its cells.
  ParaList.push_back(std::move(row));
}

TRTFCellProp* TRTFParser::CurrentCell() {
  if (!RowPara || CellIndex < 0) return nullptr;
  if (static_cast<size_t>(CellIndex) >= RowPara->Row.size()) RowPara->Row.resize(static_cast<size_t>(CellIndex) + 1);
  return &RowPara->Row[static_cast<size_t>(CellIndex)];
}

Boolean TRTFParser::ApplyRowWord(Integer Word, Integer P) {
  switch (Word) {
    case rwTrowd:
      InTRowd = true;
      CellIndex = 0;
      if (!RowPara) StartRow();
      break;
    case rwIntbl:
      State->InTable = true;
      if (!RowPara) StartRow();
      break;
    // Cell definition words need an open row; without one they are ignored.
    case rwCellx:
      if (TRTFCellProp* cell = CurrentCell()) {
        cell->ColPos = TwipsToPixels(P);
        ++CellIndex;
      }
      break;
    case rwClwWidth:
      if (TRTFCellProp* cell = CurrentCell()) cell->Width = P;
      break;
    case rwClftsWidth:
      if (TRTFCellProp* cell = CurrentCell()) cell->WidthUnit = P;
      break;
    case rwClvmrg:
      if (TRTFCellProp* cell = CurrentCell()) cell->VMerged = true;
      break;
    case rwCell:
      FlushSection();
      EndParagraph();
      ParaList.back()->IsCellEnd = true;
      break;
    case rwRow:
      RowPara = nullptr;
      EndParagraph();
      ParaList.back()->IsRowEnd = true;
      State->InTable = false;
      InTRowd = false;
      break;
    case rwLastrow: break;
    default: return false;
  }
  return true;
}

namespace {

bool EndsCellOrRow(const TRTFPara& P) { return P.IsCellEnd || P.IsRowEnd; }

}  // namespace

size_t TRTFParser::WriteTable(size_t First) {
  TFastString& out = *OutStream;
  // 1. The rows and their cells, up to the last paragraph in the table.
  TOfficeTable table;
  String align;
  size_t end = First;
  for (; end < ParaList.size() && ParaList[end]->Style->InTable; ++end) {
    const TRTFPara& p = *ParaList[end];
    if (!p.IsRow) continue;
    if (!p.TableAlign.empty()) align = p.TableAlign;
    TOfficeTableRow& row = table.AddRow();
    size_t n = p.Row.size();
    if (n > 0 && p.Row[n - 1].ColPos == 0) --n;
    row.Cells.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const TRTFCellProp& def = p.Row[i];
      TOfficeTableCell& cell = row.Cells.emplace_back();
      cell.Right = def.ColPos;
      cell.Width = def.Width;
      cell.WidthUnit = def.WidthUnit;
      cell.VMerged = def.VMerged;
      cell.Border = def.Border;
      cell.Style = def.Style;
    }
  }
  // 2. The grid.
  table.CreateColumns();
  // 3. The table's opening.
  if (align == u"right") out.Add(u"<div align=\"right\">");
  out.Add(u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ");
  if (align == u"center") out.Add(u" align=\"center\"");
  out.Add(u">");
  // 4. Each row with its cells; a cell's paragraphs run up to the one that ends the cell or the row.
  size_t k = First;
  const auto passCell = [&](bool Write) {
    // A row paragraph (of a row whose cells ran short) is left for its row.
    while (k < end && !ParaList[k]->IsRow) {
      const TRTFPara& p = *ParaList[k++];
      if (Write) {
        out.Add(u"<p class=\"MsoNormal\" style=\"")
            .Add(EscapeRTFAttribute(p.Style->Para.AsString()))
            .Add(u"\">")
            .Add(p.ListText);
        WriteParaHTML(p);
        out.Add(u"</p>");
      }
      if (EndsCellOrRow(p)) break;
    }
  };
  for (TOfficeTableRow& row : table.Rows) {
    out.Add(u"<tr>");
    while (k < end && !ParaList[k]->IsRow) ++k;
    if (k < end) ++k;
    for (TOfficeTableCell& cell : row.Cells) {
      if (cell.VMerged) {
        passCell(false);
        continue;
      }
      BorderToCSS(cell.Border, cell.Style);
      out.Add(u"<td");
      if (cell.ColSpan != 1) out.Add(u" colspan=\"").Add(cell.ColSpan).Add(u"\"");
      if (cell.RowSpan != 1) out.Add(u" rowspan=\"").Add(cell.RowSpan).Add(u"\"");
      if (cell.Style.Count() > 0) out.Add(u" style=\"").Add(EscapeRTFAttribute(cell.Style.AsString())).Add(u"\"");
      if (cell.Width != 0 && cell.WidthUnit == 2)
        out.Add(u" width=\"").Add(FormatFloatDot(u"0.#", cell.Width / 50)).Add(u"%\"");
      else if (cell.Width != 0 && cell.WidthUnit == 3)
        out.Add(u" width=\"")
            .Add(FormatFloatDot(u"0", TwipsToPixels(static_cast<Integer>(
                                          std::clamp(std::nearbyint(cell.Width), -2147483648.0, 2147483647.0)))))
            .Add(u"\"");
      else if (cell.Width == 0 && cell.Right != 0)
        out.Add(u" width=\"").Add(FormatFloatDot(u"0", cell.RealWidth)).Add(u"\"");
      out.Add(u">");
      passCell(true);
      out.Add(u"</td>");
    }
    // What is left of the row, up to the paragraph that ends it.
    while (k < end && !ParaList[k]->IsRow) {
      const TRTFPara& p = *ParaList[k++];
      if (p.IsRowEnd) break;
    }
    out.Add(u"</tr>");
  }
  // 5. The table's end.
  out.Add(u"</table>");
  if (align == u"right") out.Add(u"</div>");
  return end;
}

}  // namespace ht
