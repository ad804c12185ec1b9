// Text elements under arbitrary chat text: byte 0 picks the white-space mode and the trimming flags, byte 1 the
// width a block must fit, the rest is the text (UTF-8; invalid bytes, lone surrogates and control characters
// included). The text goes through the box step into a flow on the test canvas, every block is split to the width
// (as line breaking cuts a word wider than the line) and at characters (as editing does), and a second box step
// reuses what the first made. Blocks always cover characters of the text, never start inside a surrogate pair, and
// the chain links both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/unicode.h"

namespace {

void Check(ht::TTextElement* T, ht::TFlow& F) {
  const ht::String& text = T->Text;
  for (ht::Integer i = 0; i < T->LineBlocks->Count(); ++i) {
    const ht::THtLineBlock* b = T->LineBlocks->GetBlock(i);
    if (b->Start < 1 || b->Count < 1 || static_cast<size_t>(b->Start + b->Count - 1) > text.size()) std::abort();
    if (ht::IsLowSurrogate(text[static_cast<size_t>(b->Start) - 1]) && b->Start > 1 &&
        ht::IsHighSurrogate(text[static_cast<size_t>(b->Start) - 2]))
      std::abort();
    if (!(b->LogicalWidth >= -0.01f)) std::abort();
  }
  for (ht::THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock())
    if (b->NextBlock() && b->NextBlock()->PreviousBlock() != b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), true);
  (void)started;
  if (size < 2 || size > 64 * 1024) return 0;
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->SetInnerHTML(u"<p>x</p>");
  ht::TElement* p = nullptr;
  for (ht::TElement* e = doc.get(); e; e = e->NextElement())
    if (e->Tag() == u"p") p = e;
  if (!p || !p->BaseStyle()) return 0;
  ht::TTextElement* t = ht::AsTextElement(p->GetNode(0));
  if (!t) std::abort();
  p->BaseStyle()->WhiteSpace = static_cast<ht::TWhiteSpace>(data[0] % 5);
  p->BaseStyle()->IntFontSize = 16;
  p->Flags.Include(ht::efVisible);
  if (data[0] & 0x08) t->TextFlags.Include(ht::tfLeftIsBlock);
  if (data[0] & 0x10) t->TextFlags.Include(ht::tfRightIsBlock);
  if (data[0] & 0x20) t->TextFlags.Include(ht::tfNearBlock);
  const ht::Single width = static_cast<ht::Single>(data[1]);
  t->CalcStyle(nullptr);
  t->SetContent(ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 2), size - 2)));
  p->CreateSelfFlow();
  ht::TFlow& f = *p->SelfFlow;
  f.Reset();
  t->CalcBoxes(&f);
  f.UpdateMinMax();
  if (f.MaxContentWidth + 0.01f < f.MinWidth && !(data[0] & 0x18)) std::abort();
  Check(t, f);
  // Split every block to the width, piece by piece, and at a character.
  for (ht::Integer i = 0; i < t->LineBlocks->Count() && i < 4096; ++i) {
    ht::THtLineBlock* b = t->LineBlocks->GetBlock(i);
    ht::THtLineBlock* rest = t->SplitBlock(b, width);
    if (rest != b && (b->Count < 1 || rest->Count < 1)) std::abort();
    if (rest->Count > 2 && (data[1] & 1)) t->SplitBlockAtChar(rest, rest->Count / 2);
  }
  Check(t, f);
  t->SetAndPrepareContent(t->Content());
  f.Reset();
  t->CalcBoxes(&f);
  f.UpdateMinMax();
  Check(t, f);
  return 0;
}
