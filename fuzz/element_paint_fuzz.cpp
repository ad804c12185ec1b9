// The paint walk and the text positions over hostile markup and CSS, as chat messages carry them: the input is HTML
// with its own style elements and attributes (opacity, z-index, transforms, filters, clips, text-overflow ...),
// laid out by the document's pass and painted on the test canvas with a selection, a search highlight and spell
// marks, once with merged runs and once block by block, and its text elements are asked for caret points, visible
// indexes and selected text around their ends. Nothing may crash, hang, read outside what it owns, or leave a saved
// surface state behind.
//
// Input: byte 0 chooses the client width, byte 1 the canvas capabilities and the document switches, bytes 2 and 3
// the selection's ends (element number and position), the rest is the HTML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/unicode.h"

namespace {

void Positions(ht::TTextElement* T, ht::Integer Shift) {
  const ht::Integer len = static_cast<ht::Integer>(T->Text.size());
  constexpr ht::Integer kLeast = std::numeric_limits<ht::Integer>::min(), kMost = std::numeric_limits<ht::Integer>::max();
  for (ht::Integer p : {kLeast, -5, 0, 1, 2, len - 1, len, len + 1, len + 2, len + Shift, 1 << 30, kMost}) {
    (void)T->CharPoint(p, true);
    (void)T->CharPoint(p, false);
    (void)T->VisibleCharIndex(p);
    (void)T->CharIndex(p);
    (void)T->VisibleToCharIndex(p);
    (void)T->CharBlockIndex(p);
    (void)T->AbsoluteCharPosition(p);
    (void)T->GetWordAt(p);
  }
  for (ht::Integer i = 0; T->LineBlocks && i < T->LineBlocks->Count() && i < 8; ++i) {
    ht::THtLineBlock* b = T->LineBlocks->GetBlock(i);
    for (ht::Integer x : {-100000, -1, 0, 3, 17, 100000}) {
      const ht::Integer c = T->NearestSpace(x, b);
      // A caret stands at a position of the text or just after it.
      if (c < 0 || c > len + 1) std::abort();
    }
  }
  for (ht::Integer x : {0, 5, 40, 1000})
    for (ht::Integer y : {0, 10, 100}) {
      (void)T->CharAtPoint(x, y);
      (void)T->LineAt(x, y);
    }
  (void)T->VisibleText();
  (void)T->SelectedText();
  (void)T->AbsoluteLinePosition();
  (void)T->IsLineStart();
  (void)T->IsLineEnd();
}

void Paint(ht::THtDocument* Doc, ht::THtTestCanvas* Canvas, ht::Single ScrollY) {
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, 800, 600}, nullptr);
  scene.OffsetY = -ScrollY;
  Canvas->BeginScene(scene);
  const ht::Integer depth = Canvas->StateStackIndex();
  Doc->BeforePaint();
  Doc->Draw(Doc->FRootFlow.get(), ht::THtDrawInfo{});
  if (Canvas->StateStackIndex() != depth) std::abort();
  Canvas->EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  if (size < 4 || size > 16 * 1024) return 0;
  const ht::Integer width = data[0] * 8;
  const uint8_t sw = data[1];
  const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->SetInnerHTML(ht::Utf8ToUtf16(input));
  doc->RecalcIndexes();
  doc->CalcSize(width, 600);
  if (!doc->FRootFlow) return 0;
  doc->SpellChecking = (sw & 4) != 0;
  doc->BlendedSelection = (sw & 8) != 0;
  doc->Opacity = (sw & 16) ? 0.5f : 1;
  if (sw & 32) doc->SetHighlightText(u"a");
  std::vector<ht::TElement*> all;
  for (ht::TElement* e = doc.get(); e; e = e->NextElement()) all.push_back(e);
  if (doc->Selection && all.size() > 1) {
    doc->Selection->SetStartElement(all[data[2] % all.size()]);
    // Positions inside, at the ends of and far outside a text.
    static const ht::Integer kPositions[] = {std::numeric_limits<ht::Integer>::min(), -5, -1, 0, 1, 2, 3, 4, 5, 7,
                                             9, 13, 40, 1000, 1 << 30, std::numeric_limits<ht::Integer>::max()};
    doc->Selection->StartPos = kPositions[data[2] >> 4];
    doc->Selection->SetEndElement(all[data[3] % all.size()]);
    doc->Selection->EndPos = kPositions[data[3] >> 4];
  }
  auto* canvas = static_cast<ht::THtTestCanvas*>(doc->Surface.get());
  // Merged runs (simple layouts), then block by block (no layout capability).
  ht::THtTestCanvas::ClassRef()->SetFlags(
      (sw & 1) ? ht::THtCanvasFlags{ht::hcfNeedBuffer, ht::hcfCacheTextWidth, ht::hcfSupportsSimpleLayouts}
               : ht::THtCanvasFlags{ht::hcfNeedBuffer, ht::hcfSupportsTextLayouts});
  Paint(doc.get(), canvas, 0);
  ht::THtTestCanvas::ClassRef()->SetFlags(ht::THtCanvasFlags{ht::hcfNeedBuffer});
  Paint(doc.get(), canvas, (sw & 2) ? 300 : -50);
  for (ht::TElement* e : all)
    if (ht::TTextElement* t = ht::AsTextElement(e)) Positions(t, sw & 7);
  return 0;
}
