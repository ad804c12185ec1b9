// The table grid and row layout from the shell: "table" lays an HTML file out as "layout" does (test canvas,
// headless host) and prints, per table in document order, its size, its columns, its rows with the cells laid out
// in them (boxes in the table's and the row's flow), the grid answer of every row and column, and the chain of
// NextCell from the first cell.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/tables/table_columns.h"
#include "elements/tables/table_elements.h"
#include "htcli.h"
#include "layout/element_style.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kTableUsage = "table FILE.html [--width N] [--height N]";

std::string Label(ht::THtDocument* doc, ht::TElement* e) { return e ? ElementLabel(doc, e) : "-"; }

void AppendColumns(std::string& out, ht::TTableElement* t) {
  ht::TTableColumns* cols = t->Columns.get();
  if (!cols) return;
  for (ht::Integer i = 0; i < cols->Count(); ++i) {
    ht::TTableColumn& c = (*cols)[i];
    out += "  col " + std::to_string(i) + " flags=" + std::to_string(c.fFlag.Raw()) + " min=" + LayoutNumber(c.MinWidth) +
           " max=" + LayoutNumber(c.MaxContentWidth) + " px=" + LayoutNumber(c.Pixels()) + "\n";
  }
}

void AppendTable(std::string& out, ht::THtDocument* doc, ht::TTableElement* t) {
  out += "table " + Label(doc, t) + " rows=" + std::to_string(t->RowCount) + " cols=" + std::to_string(t->ColCount) +
         " header=" + std::to_string(t->HeaderCount()) + " iw=" + LayoutNumber(t->InnerWidth) + " ih=" + LayoutNumber(t->InnerHeight) +
         "\n";
  AppendColumns(out, t);
  for (ht::Integer i = 0; i < t->RowCount; ++i) {
    ht::TTableRow* r = t->Row(i);
    if (!r) continue;
    out += "  row " + std::to_string(i) + " " + Label(doc, r) + " top=" + LayoutNumber(r->OuterRect.Top) +
           " h=" + LayoutNumber(r->CalcHeight()) + "\n";
    if (ht::THtNodeList* nodes = r->ChildNodeList())
      for (ht::THtNode* n : *nodes) {
        ht::TElement* e = ht::AsElement(n);
        if (!e || e->ClassType() != ht::TTableCell::ClassRef()) continue;
        auto* c = static_cast<ht::TTableCell*>(e);
        if (!c->InGrid() || !c->Style() || c->Style()->Display() == ht::dsNone) continue;
        out += "    " + Label(doc, c) + " col=" + std::to_string(c->Col) + " span=" + std::to_string(c->ColSpan) +
               " rowspan=" + std::to_string(c->RowSpan()) + " x=" + LayoutNumber(c->OuterRect.Left) +
               " w=" + LayoutNumber(c->CalcWidth()) + " h=" + LayoutNumber(c->CalcHeight()) + "\n";
      }
  }
  for (ht::Integer i = 0; i < t->RowCount; ++i) {
    out += "  grid " + std::to_string(i) + ":";
    for (ht::Integer c = 0; c < t->ColCount; ++c) out += " " + Label(doc, t->GetCells(c, i));
    out += "\n";
  }
  out += "  next:";
  ht::TTableRow* first = t->RowCount > 0 ? t->Row(0) : nullptr;
  // Every step moves on in document order, so the chain is at most as long as the table has cells.
  size_t steps = 0;
  for (ht::TTableCell* c = first ? first->Cells(0) : nullptr; c && steps < 1000000; c = c->NextCell(), ++steps)
    out += " " + Label(doc, c);
  out += "\n";
}

int TableCommand(const std::vector<std::string>& args) {
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LaidOutDocument(args, kTableUsage, true, HeadlessHost());
  std::string out;
  EachElementInOrder(doc.get(), false, [&](ht::TElement* e, size_t) {
    if (ht::Is<ht::TTableElement>(e)) AppendTable(out, doc.get(), static_cast<ht::TTableElement*>(e));
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

HTCLI_COMMAND("table", kTableUsage, TableCommand);

}  // namespace
}  // namespace htcli
