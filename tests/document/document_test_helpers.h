// Lookups the document tests share: an element by its id, the first table, in document order.
#pragma once

#include "document/document.h"
#include "elements/tables/table_elements.h"

namespace ht {

inline TElement* ById(THtDocument* Doc, const String& Id) {
  for (TElement* e = Doc; e; e = e->NextElement())
    if (e->GetAttribute(u"id") == Id) return e;
  return nullptr;
}

inline TTableElement* TableIn(THtDocument* Doc) {
  for (TElement* e = Doc; e; e = e->NextElement())
    if (Is<TTableElement>(e)) return static_cast<TTableElement*>(e);
  return nullptr;
}

}  // namespace ht
