// "htcli edit" commands for tables and tracked changes:
//
//   table:COLS:ROWS:HEADERS[:ATTRS]  (a new table at the caret, every cell "&nbsp;")
//   draw-table:COLS:ROWS  (table drawing on: the next click: or drag: draws a table of that size)
//   cells:ID:C0,R0:C1,R1  (a cell-mode selection in table ID from the cell at column C0, row R0 to the one at C1, R1)
//   merge  unmerge  (the selected cells merged; the one selected cell split again)
//   delete-row:ID:ROW  (row ROW of table ID deleted, or marked deleted while changes are tracked)
//   report?  (prints report "HTML", the changes report as a JSON string)  accept-all  (every change accepted)
#include <string>
#include <vector>

#include "document/document.h"
#include "editor/html_editor.h"
#include "elements/tables/table_elements.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"

namespace htcli {

namespace {

// "C,R" as two whole numbers.
std::pair<ht::Integer, ht::Integer> CellPlace(const std::string& S, const std::string& Usage) {
  const size_t comma = S.find(',');
  if (comma == std::string::npos) throw UsageError(Usage);
  const double c = ParseNumber(S.substr(0, comma)), r = ParseNumber(S.substr(comma + 1));
  if (c < 0 || r < 0 || c > 1e6 || r > 1e6) throw UsageError(Usage);
  return {static_cast<ht::Integer>(c), static_cast<ht::Integer>(r)};
}

// "ID:REST": the table with that id and the rest.
ht::TTableElement* TableAndRest(ht::THtmlEditor& E, const std::string& Arg, const std::string& Usage,
                                std::string& Rest) {
  const size_t colon = Arg.find(':');
  if (colon == std::string::npos || colon == 0) throw UsageError(Usage);
  ht::THtDocument* doc = E.Doc();
  ht::TElement* e = doc ? doc->GetElementbyId(FromUtf8(Arg.substr(0, colon))) : nullptr;
  auto* t = e ? dynamic_cast<ht::TTableElement*>(e) : nullptr;
  if (!t) throw std::runtime_error("no table with id " + Arg.substr(0, colon));
  Rest = Arg.substr(colon + 1);
  return t;
}

ht::TTableCell* CellAt(ht::TTableElement* T, std::pair<ht::Integer, ht::Integer> P) {
  if (P.second >= T->RowCount) throw std::runtime_error("no row " + std::to_string(P.second));
  ht::TTableCell* c = T->GetCells(P.first, P.second);
  if (!c) throw std::runtime_error("no cell starts at " + std::to_string(P.first) + "," + std::to_string(P.second));
  return c;
}

}  // namespace

bool EditTableCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage) {
  const std::string usage = std::string("usage: htcli ") + Usage;
  if (Name == "table") {
    // COLS:ROWS:HEADERS[:ATTRS]
    std::vector<std::string> parts;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t colon = Arg.find(':', from);
      parts.push_back(Arg.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      from = colon == std::string::npos ? Arg.size() + 1 : colon + 1;
    }
    const std::string attrs = from <= Arg.size() ? Arg.substr(from) : std::string();
    if (parts[0].empty() || parts[1].empty() || parts[2].empty())
      throw UsageError("table takes COLS:ROWS:HEADERS[:ATTRS]; " + usage);
    (void)E.AddTable(static_cast<ht::Integer>(ParseNumber(parts[0])), static_cast<ht::Integer>(ParseNumber(parts[1])),
                     FromUtf8(attrs), u"&nbsp;", static_cast<ht::Integer>(ParseNumber(parts[2])));
  } else if (Name == "draw-table") {
    const size_t colon = Arg.find(':');
    if (colon == std::string::npos) throw UsageError("draw-table takes COLS:ROWS; " + usage);
    E.NewTableCols = static_cast<ht::Integer>(ParseNumber(Arg.substr(0, colon)));
    E.NewTableRows = static_cast<ht::Integer>(ParseNumber(Arg.substr(colon + 1)));
    E.fTableDrawMode = true;
  } else if (Name == "cells") {
    std::string rest;
    ht::TTableElement* t = TableAndRest(E, Arg, "cells takes ID:C0,R0:C1,R1; " + usage, rest);
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) throw UsageError("cells takes ID:C0,R0:C1,R1; " + usage);
    ht::TTableCell* a = CellAt(t, CellPlace(rest.substr(0, colon), "cells takes ID:C0,R0:C1,R1; " + usage));
    ht::TTableCell* b = CellAt(t, CellPlace(rest.substr(colon + 1), "cells takes ID:C0,R0:C1,R1; " + usage));
    ht::TDocSelection* sel = E.Selection();
    if (!sel) throw std::runtime_error("no document");
    sel->Clear();
    sel->CellMode = true;
    sel->SetStartElement(a);
    sel->SetEndElement(b);
    E.Repaint();
  } else if (Name == "merge") {
    E.MergeSelectedCells();
  } else if (Name == "unmerge") {
    E.UnMergeSelectedCell();
  } else if (Name == "delete-row") {
    std::string rest;
    ht::TTableElement* t = TableAndRest(E, Arg, "delete-row takes ID:ROW; " + usage, rest);
    E.DeleteTableRow(t, static_cast<ht::Integer>(ParseNumber(rest)));
  } else if (Name == "report?") {
    PrintLine("report " + JsonQuoted(E.ChangesReport()));
  } else if (Name == "accept-all") {
    E.ApplyAllChanges();
  } else {
    return false;
  }
  return true;
}

}  // namespace htcli
