// THtmlEditor and table drawing: while the host has switched drawing on (fTableDrawMode with NewTableCols,
// NewTableRows and AddTableAttributes), the next press makes a table of that size at the caret it placed, and the
// drag that follows sizes it from its right edge; the release or Escape ends drawing.
#include "document/document.h"
#include "editor/html_editor.h"

namespace ht {

void THtmlEditor::StartTableDrawing(Integer X, Integer Y) {
  THtDocument* d = Doc();
  if (!d) return;
  fDefaultCursor = crIBeam;
  d->DefaultCursor = crIBeam;
  fTableDrawElement = AddTable(NewTableCols, NewTableRows, AddTableAttributes, u"&nbsp;", 0);
  AddTableAttributes.clear();
  TElement* table = fTableDrawElement;
  while (table && table->Tag() != u"table") table = table->NextElement();
  if (!table) {
    fTableDrawElement = nullptr;
    fTableDrawMode = false;
    return;
  }
  fTableDrawElement = table;
  const TPointF p = d->ViewporttoDocument(TPointF{static_cast<Single>(X), static_cast<Single>(Y)});
  table->BeginSizing(true, false, p.X, p.Y);
}

}  // namespace ht
