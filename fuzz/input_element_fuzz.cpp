// Form inputs from hostile markup: the bytes parsed as a document on the test canvas, laid out and painted; every
// input is pressed and released in turn (check boxes toggle, radios turn their group off, each change running a
// listener through a script adapter), its value is set and read back, and the last one is disabled; then styles,
// layout and a paint again, and the same markup paged for print, where text inputs print their value. Nothing may
// crash or hang, and right after a radio that is on is clicked, no other input with exactly its name is on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "elements/elements_startup.h"
#include "elements/forms/input_element.h"
#include "markup/html_parser.h"

namespace {

// Counts the listener calls; nothing else.
class TCountingAdapter : public ht::THtScriptAdapter {
 public:
  using ht::THtScriptAdapter::THtScriptAdapter;
  size_t Calls = 0;
  using ht::THtScriptAdapter::RunFunction;
  void RunFunction(ht::THtScriptValue& Result, ht::TElement*, ht::TObject*, const ht::THtScriptValues&) override {
    Result = ht::THtScriptValue();
    ++Calls;
  }
};

std::vector<ht::TInputElement*> Inputs(ht::THtDocument* Doc) {
  std::vector<ht::TInputElement*> out;
  for (ht::TElement* e = Doc; e; e = e->NextElement())
    if (ht::Is<ht::TInputElement>(e)) out.push_back(static_cast<ht::TInputElement*>(e));
  return out;
}

void CheckGroup(ht::THtDocument* Doc, ht::TInputElement* Radio) {
  // Only a click that could toggle: a read-only or disabled radio leaves the group as the markup gave it.
  if (Radio->InputType != ht::itRadio || !Radio->Checked() || Radio->HasAttribute(u"readonly") ||
      Radio->GetDisabled())
    return;
  const ht::String& name = Radio->GetAttribute(u"name");
  if (name.empty()) return;
  for (ht::TInputElement* other : Inputs(Doc))
    if (other != Radio && other->Checked() && other->HasAttribute(u"name") && other->GetAttribute(u"name") == name)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false,
                               ht::HtMetaRefCanvasClass = ht::THtTestCanvas::ClassRef(), true);
  (void)started;
  if (size > 16 * 1024) return 0;
  const ht::String html = ht::DecodeMarkupBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->Parse(html, ht::heDefault, 0);
  doc->CalcSize(800, 600);
  ht::TObject target;
  const ht::TRect view{0, 0, 800, 600};
  doc->Draw(&target, view, view, 0, 0, 0);
  TCountingAdapter adapter(doc.get());
  doc->SetScriptAdapter(&adapter);
  ht::THtScriptFunctionName change(u"change");
  std::vector<ht::TInputElement*> inputs = Inputs(doc.get());
  if (inputs.size() > 200) inputs.resize(200);
  for (ht::TInputElement* i : inputs) i->AddEventListener(u"change", &change);
  const ht::String tail = html.substr(html.size() / 2, 64);
  for (ht::TInputElement* i : inputs) {
    ht::Boolean ignore = false;
    i->DoMouseDown(1, 1, true, ignore, ht::TShiftState{ht::ssLeft});
    i->DoMouseDown(1, 1, false, ignore, ht::TShiftState{ht::ssLeft});
    CheckGroup(doc.get(), i);
    if (i->InputType == ht::itText) {
      i->SetValue(tail);
      if (i->GetValue() != tail) std::abort();
    }
  }
  if (!inputs.empty()) inputs.back()->SetDisabled(true);
  doc->RecalcStyles();
  doc->Recalc();
  doc->Draw(&target, view, view, 0, 0, 0);
  if (doc->Painting || doc->Surface->StateStackIndex() != -1) std::abort();
  doc->SetScriptAdapter(nullptr);
  // Printed: text inputs have no control and print their value.
  auto paged = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  paged->Parse(html, ht::heDefault, 0);
  paged->PageLimit = 20;
  paged->GeneratePagesForPrint(0, 0, false, 0);
  if (paged->Painting || paged->Surface->StateStackIndex() != -1) std::abort();
  return 0;
}
