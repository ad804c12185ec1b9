// A whole document from hostile bytes, as a viewer loads one: the bytes decoded as a markup file is, parsed once
// (declarations, quirks mode, the tree and its normalisation, style elements, @import and @font-face), then laid out
// at 800 by 600 on the test canvas and painted once through Draw on it and once on the recording canvas. Every sheet
// the content imports is answered by the host with a sheet that imports its own address and one in the folder above,
// so self-imports and chains of new addresses are exercised. The laid-out document is selected whole and read back as
// text and HTML, searched, and walked word by word. The same bytes are also paged for print on the test canvas (at
// most 50 pages), which must end. Nothing may crash, hang or read outside what it owns, the document's size is a
// finite number, and a paint leaves no canvas state open.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canvas/canvas.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/line_blocks.h"
#include "markup/html_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false,
                               ht::HtMetaRefCanvasClass = ht::THtTestCanvas::ClassRef(), true);
  (void)started;
  if (size > 32 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto importer = [](ht::THtDocument*, const ht::String& Url, ht::TElement*) {
    return u"@import \"" + Url + u"\"; @import \"../next.css\"; p { color: red }";
  };
  // The same bytes paged for print on the test canvas: the run ends, within the page limit.
  {
    auto paged = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    paged->OnGetUrl = importer;
    paged->Parse(ht::DecodeMarkupBytes(bytes), ht::heDefault, 0);
    paged->PageLimit = 50;
    paged->GeneratePagesForPrint(0, 0, false, 0);
    if (paged->Surface->PageCount() < 1 || paged->Surface->PageCount() > 50) std::abort();
    if (paged->Painting || paged->Surface->StateStackIndex() != -1) std::abort();
  }
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->OnGetUrl = importer;
  doc->Parse(ht::DecodeMarkupBytes(bytes), ht::heDefault, 0);
  doc->CalcSize(800, 600);
  if (!std::isfinite(doc->ContentWidth) || !std::isfinite(doc->ContentHeight)) std::abort();
  if (doc->DocumentHeight < 600 && doc->CalcHeight() < 600) std::abort();
  // The document as text: everything selected and read back as text and HTML, and searched for two short words.
  doc->Selection->SelectAll();
  (void)doc->SelectedText();
  (void)doc->GetSelectedHTML();
  if (doc->FSelectionOnly) std::abort();
  (void)doc->CreateSearchResult(u"a e", false);
  // The word walk ends: a step that does not advance would run for ever (far more words than the input could make).
  ht::THtWord word;
  size_t words = 0;
  for (bool found = doc->GetFirstWord(word); found; found = doc->GetNextWord(word, false))
    if (++words > 1000000) std::abort();
  ht::Integer textPos = 1;
  (void)doc->FindText(u"e", textPos, doc.get(), true, false);
  textPos = 1;
  (void)doc->FindText(u"e", textPos, doc->LastDescendant(), false, true);
  // One frame on the test canvas through the back buffer, then one recorded; the pass leaves no state open.
  ht::TObject target;
  const ht::TRect view{0, 0, 800, 600};
  doc->Draw(&target, view, view, 0, -100, 0);
  if (doc->Painting || doc->Surface->StateStackIndex() != -1) std::abort();
  doc->SetCanvasClass(ht::THtMetaCanvas::ClassRef());
  doc->Draw(&target, view, view, 0, 0, 0);
  if (doc->Painting || doc->Surface->StateStackIndex() != -1) std::abort();
  (void)doc->ElementsFromPoint(10, 10);
  // A second parse is refused and leaves the tree as it was.
  const ht::Integer children = doc->Count();
  try {
    doc->Parse(u"<p>again</p>", ht::heDefault, 0);
    if (children > 0) std::abort();
  } catch (const ht::Exception&) {
    if (doc->Count() != children) std::abort();
  }
  return 0;
}
