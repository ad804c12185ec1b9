// A document from outside (UTF-8 after one options byte) with tracked-change markers and tables in it: the changes
// report, the table commands on its first table, a tracked deletion of a text selection and the acceptance of every
// change. Nothing may crash or hang; the report holds no element, attribute or text outside its own vocabulary
// (document text and titles stay text); after the acceptance no marker is left; every cell keeps spans of at least
// one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/editor_test_host.h"
#include "elements/elements_startup.h"
#include "elements/tables/table_elements.h"
#include "markup/attributes.h"
#include "platform/rtl/unicode.h"

namespace {

void CheckReport(const ht::String& Report) {
  ht::TTestEditorHost r(Report, 300);
  for (ht::TElement* e = r.Doc->Body(); e; e = e->NextElement()) {
    const ht::String& tag = e->Tag();
    // The report's own body, then only the entries' anchors, spans, breaks, icons and bold authors.
    if (!(tag.empty() || tag == u"body" || tag == u"a" || tag == u"span" || tag == u"br" || tag == u"i" || tag == u"b"))
      std::abort();
    if (const ht::THtAttributes* a = e->Attributes())
      for (ht::Integer i = 0; i < a->Count(); ++i) {
        const ht::String name = a->GetName(i);
        if (!(name == u"href" || name == u"class" || name == u"pos")) std::abort();
      }
  }
}

void CheckCells(ht::TTableElement* T) {
  for (ht::TElement* e = T; e && ht::ElementInside(e, T); e = e->NextElement())
    if (auto* c = dynamic_cast<ht::TTableCell*>(e); c && (c->ColSpan < 1 || c->RowSpan() < 1)) std::abort();
}

ht::TTableElement* FirstTable(ht::THtDocument* D) {
  for (ht::TElement* e = D; e; e = e->NextElement())
    if (auto* t = dynamic_cast<ht::TTableElement*>(e)) return t;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  if (size == 0 || size > 64 * 1024) return 0;
  const uint8_t o = data[0];
  ht::TTestEditorHost host(ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)), 300);
  host.fTrackChanges = (o & 1) != 0;
  host.fAuthor = u"<b a=\"x\">&";
  const ht::String before = host.Doc->Body() ? host.Doc->Body()->GetInnerHTML() : ht::String();
  CheckReport(host.ChangesReport());
  if (ht::TTableElement* t = FirstTable(host.Doc.get()); t && t->RowCount > 0) {
    // A cell-mode selection between two cells the options pick, merged or split; then a row deleted.
    const ht::Integer r0 = (o >> 1) & 3, r1 = (o >> 3) & 3;
    ht::TTableCell* a = t->GetCells(0, std::min<ht::Integer>(r0, t->RowCount - 1));
    ht::TTableCell* b =
        t->GetCells(std::max<ht::Integer>(t->ColCount - 1, 0), std::min<ht::Integer>(r1, t->RowCount - 1));
    if (a && b) {
      ht::TDocSelection* sel = host.Selection();
      sel->Clear();
      sel->CellMode = true;
      sel->SetStartElement(a);
      sel->SetEndElement(b);
      if (o & 32)
        host.UnMergeSelectedCell();
      else
        host.MergeSelectedCells();
      if ((t = FirstTable(host.Doc.get()))) CheckCells(t);
    }
    if ((t = FirstTable(host.Doc.get())) && (o & 64)) host.DeleteTableRow(t, r0);
  }
  if (host.fTrackChanges) {
    // A text selection the input's size picks, deleted: it stays, marked.
    ht::TDocSelection* sel = host.Selection();
    sel->Clear();
    sel->CellMode = false;
    const ht::Integer from = static_cast<ht::Integer>(size % 7);
    sel->SetAbsoluteStart(from);
    sel->SetAbsoluteEnd(from + 1 + static_cast<ht::Integer>(size % 23));
    host.DeleteSelection(true, true, true);
  }
  host.ApplyAllChanges();
  for (ht::TElement* e = host.Doc->Body(); e; e = e->NextElement())
    if (e->HasClass(u"_added") || e->HasClass(u"_deleted")) std::abort();
  if (o & 128) {
    // Every step undone gives the document back as it was read.
    while (host.CanUndo()) host.Undo();
    if (host.Doc->Body() && host.Doc->Body()->GetInnerHTML() != before) std::abort();
  }
  CheckReport(host.ChangesReport());
  return 0;
}
