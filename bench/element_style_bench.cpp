// The element style pass over a conversation: a whole pass (what the document runs after loading or after
// RecalcStyles), a pass over a tree whose styles are all calculated (the walk alone), a parent with thousands of
// numbered children, and two hostile messages: a long chain of general siblings and deeply nested var() fallbacks.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_counters.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_startup.h"
#include "layout/incremental_passes.h"

namespace ht {
namespace {

const String kSheet =
    u"<style>.balloon{margin:4px;padding:6px;border:1px solid #ccc;border-radius:8px;position:relative}"
    u".balloon:first-child{margin-top:0} .sender{font-weight:bold;color:#336} p{margin:2px 0}"
    u"a{color:blue;text-decoration:underline} .balloon::after{content:'';display:block;clear:both}"
    u"li::before{content:counters(item,'.') ' '} ol{counter-reset:item} li{counter-increment:item}</style>";

// Lists with counters are restyled by every pass (a counter depends on everything before it).
String Conversation(int Messages, bool Lists) {
  String html = kSheet;
  for (int i = 0; i < Messages; ++i)
    html += String(u"<div class=balloon><span class=sender>Ann</span><p style='color:#222'>Hello <b>there</b>, how "
                   u"are you?</p><p>See <a href=x>this</a> and <i>that</i>.</p>") +
            (Lists ? u"<ol><li>one</li><li>two</li></ol></div>" : u"</div>");
  return html;
}

std::unique_ptr<THtDocument> NewConversation(int Messages, bool Lists = true) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->ClientWidth = 800;
  doc->SetInnerHTML(Conversation(Messages, Lists));
  doc->RecalcStyles();
  return doc;
}

Integer ElementCount(TElement* Root) {
  Integer n = 0;
  for (TElement* e = Root; e; e = e->NextElement()) ++n;
  return n;
}

void PerElement(benchmark::State& State, Integer Elements) {
  State.counters["elements"] = Elements;
  State.counters["ns/element"] = htbench::TimePerItem(State, Elements);
}

// Styles every element again, as after a change of sheet: a pass that finds its inputs unchanged restyles only what
// changed, which in a message without structural rules is nothing.
void WholeStylePass(THtDocument* Doc) {
  Doc->Passes().StyleInputs.clear();
  Doc->RecalcStyles();
}

void BM_WholeStylePass(benchmark::State& state) {
  auto doc = NewConversation(static_cast<int>(state.range(0)));
  for (auto _ : state) doc->RecalcStyles();
  PerElement(state, ElementCount(doc.get()));
}
BENCHMARK(BM_WholeStylePass)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CalculatedTreeWalk(benchmark::State& state) {
  auto doc = NewConversation(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(doc->CalcStyle(doc->Styles.get()));
  PerElement(state, ElementCount(doc.get()));
}
BENCHMARK(BM_CalculatedTreeWalk)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One parent with thousands of children: the structural facts and counters cost a table per parent, not a walk per
// child.
void BM_WideParent(benchmark::State& state) {
  String html = u"<style>li::before{content:counter(list-item) '. '}</style><ol>";
  for (int i = 0; i < state.range(0); ++i) html += u"<li>x</li>";
  html += u"</ol>";
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(html);
  for (auto _ : state) doc->RecalcStyles();
  PerElement(state, ElementCount(doc.get()));
}
BENCHMARK(BM_WideParent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A message's chain of general siblings, "p ~ p ~ ... ~ p" of range(0) compounds, over range(1) paragraphs: each
// compound tries each paragraph once for the whole pass (the work grows with compounds x paragraphs; a memo of
// answers per paragraph, cleared when full, made it exponential: 1,500 over 1,500 took minutes).
void BM_GeneralSiblingChain(benchmark::State& state) {
  String css = u"<style>p";
  for (int i = 1; i < state.range(0); ++i) css += u"~p";
  String html = css + u"{color:red}</style>";
  for (int i = 0; i < state.range(1); ++i) html += u"<p>x</p>";
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(html);
  for (auto _ : state) WholeStylePass(doc.get());
  PerElement(state, ElementCount(doc.get()));
}
BENCHMARK(BM_GeneralSiblingChain)->Args({1500, 1500})->Args({1500, 12000})->Unit(benchmark::kMillisecond);

// "var(--a, var(--a, ...))" nested range(0) deep on each of 1,000 paragraphs: each level is read once per element
// (the time grows with the depth, eight times for 125 to 1,000; its square made 1,000 levels take 42 s).
void BM_NestedVarFallbacks(benchmark::State& state) {
  String value = u"red";
  for (int i = 0; i < state.range(0); ++i) value = u"var(--a, " + value + u")";
  String html = u"<style>p{color:" + value + u"}</style>";
  for (int i = 0; i < 1000; ++i) html += u"<p>x</p>";
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(html);
  for (auto _ : state) WholeStylePass(doc.get());
  PerElement(state, ElementCount(doc.get()));
}
BENCHMARK(BM_NestedVarFallbacks)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht

#include "document_bench_main.h"
