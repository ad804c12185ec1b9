/*
 * Registers the table tags and lets rows and cells find their place by walking up the parent
 * chain. Nothing is cached, so the answers follow the element when it moves in the tree.
 */
#include "document/table_elements.h"

#include "document/html_global.h"

namespace ht {

HT_DEFINE_CLASS(TTableElement)
HT_DEFINE_CLASS(TTableRow)
HT_DEFINE_CLASS(TTableCell)

void RegisterTableElementClasses() {
  RegisterElementClass(u"table", TTableElement::ClassRef());
  RegisterElementClass(u"tr", TTableRow::ClassRef());
  RegisterElementClass(u"td", TTableCell::ClassRef());
  RegisterElementClass(u"th", TTableCell::ClassRef());
}

namespace {
TTableElement* NearestTable(const TElement* E) {
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (Is<TTableElement>(p)) return static_cast<TTableElement*>(p);
  return nullptr;
}
}  // namespace

void TTableElement::Ungroup(const String&, Integer) {}

TTableElement* TTableRow::Table() const { return NearestTable(this); }

TTableElement* TTableCell::Table() const { return NearestTable(this); }

Integer TTableCell::GetRow() const {
  for (TElement* p = Parent(); p; p = p->Parent()) {
    if (Is<TTableRow>(p)) return static_cast<TTableRow*>(p)->Row;
    // Stopping at the nearest table keeps a cell without a row from taking the row number of an
    // enclosing table.
    if (Is<TTableElement>(p)) break;
  }
  return 0;
}

}  // namespace ht
