// Text into line blocks: the first box step of a chat message (cut into runs, measured, made into blocks), the box
// steps after it that reuse all of that, and cutting a word far wider than the line into line-wide pieces. Text is
// measured on the test canvas, so the figures are the engine's own work, not a font library's.
#include <benchmark/benchmark.h>

#include <memory>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_startup.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"

namespace ht {
namespace {

// Chat text of about Chars characters: words, punctuation, a number, an emoji, line feeds.
String ChatText(int64_t Chars) {
  const String piece = u"Hello there, how are you? See you at 10:30 \U0001F600 and bring the photos.\n";
  String text;
  while (static_cast<int64_t>(text.size()) < Chars) text += piece;
  return text;
}

struct TOneParagraph {
  explicit TOneParagraph(TWhiteSpace Mode) {
    Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    Doc->SetInnerHTML(u"<p>x</p>");
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (e->Tag() == u"p") P = e;
    P->BaseStyle()->IntFontSize = 16;
    P->BaseStyle()->WhiteSpace = Mode;
    Text = AsTextElement(P->GetNode(0));
    Text->CalcStyle(nullptr);
    P->CreateSelfFlow();
  }
  void Box() {
    P->SelfFlow->Reset();
    Text->CalcBoxes(P->SelfFlow.get());
    P->SelfFlow->UpdateMinMax();
  }
  std::unique_ptr<THtDocument> Doc;
  TElement* P = nullptr;
  TTextElement* Text = nullptr;
};

void BM_FirstBoxStep(benchmark::State& state) {
  TOneParagraph p(wsNormal);
  const String text = ChatText(state.range(0));
  for (auto _ : state) {
    p.Text->SetContent(text);  // the text changed: cut and measure again
    p.Box();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["blocks"] = p.Text->LineBlocks->Count();
}
BENCHMARK(BM_FirstBoxStep)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ReusedBoxStep(benchmark::State& state) {
  TOneParagraph p(wsNormal);
  const String text = ChatText(state.range(0));
  p.Text->SetContent(text);
  p.Box();
  for (auto _ : state) p.Box();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReusedBoxStep)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One word of Chars characters cut into pieces 300 pixels wide; items are the cuts.
void BM_SplitLongWord(benchmark::State& state) {
  TOneParagraph p(wsPre);
  String word(static_cast<size_t>(state.range(0)), u'w');
  int64_t cuts = 0;
  for (auto _ : state) {
    p.Text->SetContent(word);
    p.Box();
    THtLineBlock* b = p.Text->LineBlocks->GetBlock(0);
    for (;;) {
      THtLineBlock* rest = p.Text->SplitBlock(b, 300);
      if (rest == b) break;
      b = rest;
      ++cuts;
    }
  }
  state.SetItemsProcessed(cuts);
}
BENCHMARK(BM_SplitLongWord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ht

#include "document_bench_main.h"
