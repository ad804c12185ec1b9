// The element tree's document order under the edits a chat makes: appending a message at the end of a long
// conversation (no renumbering), inserting again and again at one place (a renumbering every fourteenth time),
// and numbering a whole document.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_counters.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_startup.h"
#include "layout/layout_startup.h"

namespace ht {
namespace {

// A conversation of Messages balloons, each a div with a header, two paragraphs and some inline markup.
String Conversation(int Messages) {
  String html;
  for (int i = 0; i < Messages; ++i)
    html += u"<div class=balloon><span class=sender>Ann</span><p>Hello <b>there</b>, how are you?</p>"
            u"<p>See <a href=x>this</a> and <i>that</i>.</p></div>";
  return html;
}

std::unique_ptr<THtDocument> NewConversation(int Messages) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Conversation(Messages));
  doc->RecalcIndexes();
  return doc;
}

const String kMessage = u"<div class=balloon><span class=sender>Bob</span><p>Fine, <b>thanks</b>!</p></div>";

void BM_AppendMessage(benchmark::State& state) {
  auto doc = NewConversation(static_cast<int>(state.range(0)));
  for (auto _ : state) doc->AddHTML(kMessage);
  state.counters["elements"] = static_cast<double>(doc->GenIndex());
}
BENCHMARK(BM_AppendMessage)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Fourteen insertions right after one element: thirteen midpoints and one renumbering of the whole document, the
// worst that repeated insertion at one place costs (per fourteen insertions, linear in the document).
void BM_FourteenInsertionsAtOnePlace(benchmark::State& state) {
  auto doc = NewConversation(static_cast<int>(state.range(0)));
  TElement* first = AsElement(doc->GetNode(0));
  for (auto _ : state) {
    for (int i = 0; i < 14; ++i) {
      auto node = THtNode::NewNode(ElementClasses().GetElementClass(u"span"));
      TElement* e = AsElement(node.release());
      e->SetTag(u"span");
      doc->InsertAfter(first, e);
    }
    state.PauseTiming();
    for (int i = 0; i < 14; ++i) doc->DeleteChild(doc->GetNode(1));
    doc->RecalcIndexes();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FourteenInsertionsAtOnePlace)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_RecalcIndexes(benchmark::State& state) {
  auto doc = NewConversation(static_cast<int>(state.range(0)));
  double elements = 0;
  for (auto _ : state) {
    doc->RecalcIndexes();
    elements = doc->GenIndex();
  }
  state.counters["elements"] = elements;
  state.counters["ns/element"] = htbench::TimePerItem(state, elements);
}
BENCHMARK(BM_RecalcIndexes)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ht

#include "document_bench_main.h"
