// Formulas come from other people's messages: any text goes through TMathDocument::Create and the layout on the test
// canvas, the caret walks every position both ways and each position's count is written back, then edits run at
// places the input chooses, and the formula is painted on the test canvas before and after the edits (in editor mode
// or not, with an element focused, as the first edit byte chooses). The input is the formula, optionally followed
// by a NUL byte and one byte per edit. Nothing may raise, crash, hang, recurse past the nesting bound, leave the
// caret on an element of another tree or leave a canvas state open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "mathml/math_document.h"
#include "mathml/mathml_startup.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

// Bounds that keep one input fast: the position checks are a walk over the formula per position.
constexpr int kMaxSteps = 4000;
constexpr int kMaxChecked = 300;
constexpr size_t kMaxEdits = 32;

void Check(bool ok) {
  if (!ok) abort();
}

void CheckTree(TMathDocument& doc) {
  for (TMathElement* e = &doc; e; e = e->NextInOrder()) Check(e->Level() <= TMathElement::MaxNesting);
  if (doc.Caret.Element) Check(doc.Caret.Element->Document() == &doc);
  if (doc.FocusedElement) Check(doc.FocusedElement->Document() == &doc);
}

// Walks from the start (or the end) and writes back the count of the first positions.
void WalkAndCount(TMathDocument& doc, bool back) {
  if (back)
    doc.CaretEnd();
  else
    doc.CaretStart();
  for (int step = 0; doc.Caret.Element && step < kMaxSteps; ++step) {
    if (step < kMaxChecked) {
      TMathElement* e = doc.Caret.Element;
      const Integer pos = doc.Caret.CharPos;
      const Integer n = doc.AbsoluteCaretPosition();
      doc.SetAbsoluteCaretPosition(n);
      Check(doc.AbsoluteCaretPosition() == n);
      doc.SetCurrent(e);
      doc.Caret.CharPos = pos;
      (void)e->CharRect(pos);
    }
    if (!(back ? doc.CaretPrevious() : doc.CaretNext())) break;
  }
}

const char16_t* const kTemplates[] = {
    u"<math><mfrac><mrow/><mrow/></mfrac></math>",
    u"<math><msubsup><mrow/><mrow/><mrow/></msubsup></math>",
    u"<math><mtable><mtr><mtd/><mtd/></mtr></mtable></math>",
    u"<math><mi>x</mi><mo>+</mo></math>",
    u"<mroot><mrow/><mn>3</mn></mroot>",
    u"<math><mmultiscripts><mrow/><mprescripts/><mrow/><mrow/></mmultiscripts></math>",
    u"<math><mfenced><mrow/></mfenced></math>",
    u"<math><mrow><mrow><mrow><mrow><mrow/></mrow></mrow></mrow></mrow></math>",
    u"<math><mi>broken</mo>",
    u"plain",
};

void Edit(TMathDocument& doc, uint8_t op) {
  const Integer total = [&] {
    doc.CaretEnd();
    return doc.AbsoluteCaretPosition();
  }();
  doc.SetAbsoluteCaretPosition(total > 0 ? 1 + (op * 7) % total : 0);
  TMathElement* at = doc.Caret.Element;
  switch (op % 12) {
    case 0:
      doc.AddString(u"ab");
      break;
    case 1:
    case 2:
      if (at) at->InsertMath(kTemplates[(op / 12) % (sizeof kTemplates / sizeof kTemplates[0])], doc.Caret.CharPos);
      break;
    case 3:
    case 4:
      doc.DeleteCurrentChar();
      break;
    case 5:
    case 6:
      doc.DeletePreviousChar();
      break;
    case 7:
      if (at) doc.DeleteElement(at->Parent() && (op & 16) ? at->Parent() : at);
      break;
    case 8:
      if (at) doc.ReplaceWithPlaceholder(at->Parent() && (op & 16) ? at->Parent() : at);
      break;
    case 9: {
      TMathElement* target = nullptr;
      Integer pos = 0;
      doc.HitTest(static_cast<Single>(op) - 20, static_cast<Single>(op % 50) - 5, target, pos);
      if (target) {
        doc.SetCurrent(target);
        doc.Caret.CharPos = pos;
        (void)target->CharRect(pos);
      }
      break;
    }
    case 10:
      if (at) doc.CarettoEndOf(at->Parent() ? at->Parent() : at);
      doc.CarettoFirstPlaceholder(&doc);
      break;
    default:
      doc.CaretStart();
      doc.AddString(u" ");
      break;
  }
  CheckTree(doc);
}

// One paint into the formula's own box; the first edit byte (Mode) picks editor mode and the focused element.
void PaintOnce(TMathDocument& doc, uint8_t Mode) {
  static const std::unique_ptr<THtCanvas> canvas = THtTestCanvas::ClassRef()->CreateCanvas();
  doc.EditorMode = (Mode & 1) != 0;
  doc.Color = 0xFF000000u | (Mode * 0x010203u);
  doc.FocusedElement = nullptr;
  int n = Mode >> 1;
  for (TMathElement* e = &doc; e && n >= 0; e = e->NextInOrder(), --n) doc.FocusedElement = e;
  doc.Paint(canvas.get(), TRectF{0, 0, doc.OuterRect.Right - doc.OuterRect.Left,
                                 doc.OuterRect.Bottom - doc.OuterRect.Top});
  Check(canvas->StateStackIndex() == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Painting logs nothing: the log would only grow from input to input.
  static const bool started = (MathmlStartup(), TestCanvasLog()->Enabled = false, true);
  (void)started;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t nul = bytes.find('\0');
  const std::string_view formula = bytes.substr(0, nul);
  const std::string_view edits = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
  std::unique_ptr<TMathDocument> doc = TMathDocument::Create(Utf8ToUtf16(formula));
  doc->InitialFontSize = edits.empty() ? 26 : 1 + static_cast<uint8_t>(edits[0]);
  doc->Calc(THtTestCanvas::ClassRef());
  CheckTree(*doc);
  const uint8_t mode = edits.empty() ? 0 : static_cast<uint8_t>(edits[0]);
  PaintOnce(*doc, mode);
  WalkAndCount(*doc, false);
  WalkAndCount(*doc, true);
  for (size_t i = 0; i < edits.size() && i < kMaxEdits; ++i) Edit(*doc, static_cast<uint8_t>(edits[i]));
  if (!edits.empty()) {
    WalkAndCount(*doc, false);
    (void)doc->Code();
    PaintOnce(*doc, mode);
  }
  return 0;
}
