// Path queries and node-set sorting on a generated document of about 100,000 elements (1,000 sections of 50 items,
// each item with a price child and a text child): a descendant query, one with an attribute condition, one with a
// condition on a child's value, a value query, the procedure walk, and sorting 50,000 nodes by a numeric attribute.
#include <benchmark/benchmark.h>

#include <memory>

#include "markup/markup_startup.h"
#include "markup/node.h"
#include "markup/node_sets.h"
#include "markup/xpath.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

constexpr int kSections = 1000;
constexpr int kItems = 50;

// Makes the new child an element by setting both its name and the htIdent type; BuildDoc instead
// gives its text nodes htString and content.
THtNode* AddTagged(THtNode* parent, const Char* tag) {
  THtNode* n = parent->AddChild(THtmlNode::ClassRef());
  n->SetTag(tag);
  n->TagType = htIdent;
  return n;
}

std::unique_ptr<THtmlNode> BuildDoc() {
  auto root = THtmlNode::CreateTagged(u"body");
  for (int s = 0; s < kSections; ++s) {
    THtNode* section = AddTagged(root.get(), u"section");
    section->SetAttr(u"id", u"s" + IntToStr(s));
    for (int i = 0; i < kItems; ++i) {
      THtNode* item = AddTagged(section, u"item");
      // Scatters the keys so document order is not sorted order: section 1, item 1 gives 112648 %
      // 100000 = 12648. The largest sum, about 13 million, fits in an int.
      item->SetAttr(u"n", IntToStr((s * 7919 + i * 104729) % 100000));
      // Items 0, 10, 20, 30 and 40 of a section get the name, so the attribute condition selects
      // 5,000 of the 50,000 items.
      if (i % 10 == 0) item->SetAttr(u"name", u"x");
      THtNode* price = AddTagged(item, u"price");
      THtNode* text = price->AddChild(THtmlNode::ClassRef());
      text->TagType = htString;
      // Prices run from 0 to 49 in each section, so price>45 holds for 46 to 49: 4 items a
      // section, 4,000 in all.
      text->SetContent(IntToStr(i));
    }
  }
  return root;
}

THtmlNode& Doc() {
  // The comma runs MarkupStartup before the build, once, on the first call. Callers fetch the
  // document ahead of their timing loop, so neither step is measured.
  static std::unique_ptr<THtmlNode> doc = (MarkupStartup(), BuildDoc());
  return *doc;
}

void Query(benchmark::State& state, const Char* path) {
  THtmlNode& doc = Doc();
  Integer found = 0;
  for (auto _ : state) {
    IHtNodeListPtr list = NodeXPath(doc, path);
    found = list->GetCount();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
  // Counts item, price and text nodes, 150,000 per iteration, whatever the path really visits; the
  // sections are left out.
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(kSections) * kItems * 3, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DescendantQuery(benchmark::State& state) { Query(state, u"//item"); }
void BM_AttributeCondition(benchmark::State& state) { Query(state, u"//item[@name='x']"); }
void BM_ChildValueCondition(benchmark::State& state) { Query(state, u"section/item[price>45]"); }

void BM_ValueQuery(benchmark::State& state) {
  THtmlNode& doc = Doc();
  for (auto _ : state) benchmark::DoNotOptimize(NodeXPathValue(doc, u"section/item/@n"));
}

void BM_ProcedureWalk(benchmark::State& state) {
  THtmlNode& doc = Doc();
  for (auto _ : state) {
    Integer calls = 0;
    NodeXPath(doc, u"//price", [&](THtNode*, bool&) { ++calls; });
    benchmark::DoNotOptimize(calls);
  }
}

void BM_SortByNumericAttribute(benchmark::State& state) {
  THtmlNode& doc = Doc();
  IHtNodeListPtr items = NodeXPath(doc, u"section/item");
  // A borrowed pointer: items must stay in scope while list is used.
  auto* list = static_cast<THtNodeList*>(items.get());
  bool asc = true;
  for (auto _ : state) {
    NodeSetSortbyAttr(*list, u"n", scFloat, asc);
    // The same list is sorted again each time, so without the flip later iterations would get
    // input already in the requested order.
    asc = !asc;
  }
  state.counters["nodes"] = list->Count();
}

BENCHMARK(BM_DescendantQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttributeCondition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChildValueCondition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcedureWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByNumericAttribute)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht

BENCHMARK_MAIN();
