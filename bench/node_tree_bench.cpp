// The node tree's memory and speed: bytes, allocator calls and small-pool blocks (base/small_blocks.h: nodes, child
// and attribute lists) per element node (two attributes and a short text
// child, the text node counted with its element) in a generated tree of a million nodes, the time to build and to
// free that tree, and attribute lookup on nodes with 1, 8 and 64 attributes. The same tree of styled nodes (each
// with its computed style, before any style pass) shows what the CSS layer adds per node. When the build found
// libxml2, its tree API builds and frees the same tree in the same run (its document free is the peer of ours).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/small_blocks.h"
#include "css/css_startup.h"
#include "css/css_styled_node.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

#ifdef TAMBERLOOK_BENCH_LIBXML2
#include <libxml/tree.h>
#endif

namespace ht {
namespace {

constexpr int kSections = 1000;
constexpr int kParagraphs = 499;  // per section: 1000 * (1 + 499 * 2) = 999,000 nodes plus the root

std::unique_ptr<THtmlNode> BuildTree(const std::vector<String>& ids, THtNodeClass rootClass) {
  auto root = THtmlNode::CreateTagged(rootClass, u"body");
  THtNodeClass cls = root->GetElementClass(u"p");
  size_t next = 0;
  for (int s = 0; s < kSections; ++s) {
    THtNode* section = root->CreateChild(cls);
    section->SetTag(u"div");
    section->TagType = htIdent;
    for (int p = 0; p < kParagraphs; ++p) {
      THtNode* para = section->CreateChild(cls);
      para->SetTag(u"p");
      para->TagType = htIdent;
      para->SetAttr(u"class", u"note");
      para->SetAttr(u"id", ids[next++ % ids.size()]);
      THtNode* text = para->CreateChild(cls);
      text->TagType = htString;
      text->SetContent(u"Hello!");
    }
  }
  return root;
}

// The heap's blocks, those it maps for themselves included (a large pool's regions are).
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BuildAndFreeMillionNodeTree(benchmark::State& state, THtNodeClass rootClass) {
  std::vector<String> ids;
  for (int i = 0; i < 4096; ++i) ids.push_back(u"n" + IntToStr(i));
  double bytesPerElement = 0, allocationsPerElement = 0, poolBlocksPerElement = 0, buildSeconds = 0, freeSeconds = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    const uint64_t chunksBefore = SmallBlocks::ChunkBytes();
    const int64_t pooledBefore = SmallBlocks::BytesInUse();
    const uint64_t blocksBefore = SmallBlocks::BlocksHandedOut();
    const uint64_t allocationsBefore = htbench::AllocationCount();
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<THtmlNode> root = BuildTree(ids, rootClass);
    auto t1 = std::chrono::steady_clock::now();
    // The heap's growth without the pool's new chunks, plus the pool's blocks in use: what the tree holds, whether
    // its blocks came from fresh chunks or from blocks an earlier tree gave back.
    const double heap = double(HeapInUse()) - double(before) - double(SmallBlocks::ChunkBytes() - chunksBefore);
    const double pooled = double(SmallBlocks::BytesInUse() - pooledBefore);
    const uint64_t blocks = SmallBlocks::BlocksHandedOut() - blocksBefore;
    const uint64_t allocations = htbench::AllocationCount() - allocationsBefore;
    root.reset();
    auto t2 = std::chrono::steady_clock::now();
    const double elements = double(kSections) * kParagraphs;
    bytesPerElement = (heap + pooled) / elements;
    allocationsPerElement = double(allocations) / elements;
    poolBlocksPerElement = double(blocks) / elements;
    buildSeconds = std::chrono::duration<double>(t1 - t0).count();
    freeSeconds = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(buildSeconds + freeSeconds);
  }
  state.counters["bytes_per_element"] = bytesPerElement;
  state.counters["allocs_per_element"] = allocationsPerElement;
  state.counters["pool_blocks_per_element"] = poolBlocksPerElement;
  state.counters["build_ms"] = buildSeconds * 1e3;
  state.counters["free_ms"] = freeSeconds * 1e3;
  state.counters["nodes"] = 1.0 + kSections * (1.0 + 2.0 * kParagraphs);
}

void BM_BuildAndFreeMillionNodeTree(benchmark::State& state) {
  BuildAndFreeMillionNodeTree(state, THtmlNode::ClassRef());
  // What an element of this tree is made of: its node, its child list, its attribute list and that list's array
  // of entries (two here), and the node of its text.
  state.counters["sizeof_THtmlNode"] = double(sizeof(THtmlNode));
  state.counters["sizeof_THtNodeList"] = double(sizeof(THtNodeList));
  state.counters["sizeof_THtAttributes"] = double(sizeof(THtAttributes));
  state.counters["sizeof_THtAttribute"] = double(sizeof(THtAttribute));
}
BENCHMARK(BM_BuildAndFreeMillionNodeTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A parentless styled node makes its children styled nodes too.
void BM_BuildAndFreeMillionStyledNodeTree(benchmark::State& state) {
  BuildAndFreeMillionNodeTree(state, TStyledHTMLNode::ClassRef());
  state.counters["sizeof_TStyledHTMLNode"] = double(sizeof(TStyledHTMLNode));
}
BENCHMARK(BM_BuildAndFreeMillionStyledNodeTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef TAMBERLOOK_BENCH_LIBXML2
// The same shape through libxml2's tree API: a body of 1000 div sections of 499 p elements, each with the
// attributes class and id and a text child; the document free is timed as ours is.
void BM_Libxml2BuildAndFreeMillionNodeTree(benchmark::State& state) {
  std::vector<std::string> ids;
  for (int i = 0; i < 4096; ++i) ids.push_back("n" + std::to_string(i));
  double bytesPerElement = 0, allocationsPerElement = 0, buildSeconds = 0, freeSeconds = 0;
  const auto x = [](const char* s) { return reinterpret_cast<const xmlChar*>(s); };
  for (auto _ : state) {
    const size_t before = HeapInUse();
    const uint64_t allocationsBefore = htbench::AllocationCount();
    auto t0 = std::chrono::steady_clock::now();
    xmlDocPtr doc = xmlNewDoc(x("1.0"));
    xmlNodePtr body = xmlNewDocNode(doc, nullptr, x("body"), nullptr);
    xmlDocSetRootElement(doc, body);
    size_t next = 0;
    for (int s = 0; s < kSections; ++s) {
      xmlNodePtr section = xmlNewChild(body, nullptr, x("div"), nullptr);
      for (int p = 0; p < kParagraphs; ++p) {
        xmlNodePtr para = xmlNewChild(section, nullptr, x("p"), nullptr);
        xmlNewProp(para, x("class"), x("note"));
        xmlNewProp(para, x("id"), x(ids[next++ % ids.size()].c_str()));
        xmlAddChild(para, xmlNewDocText(doc, x("Hello!")));
      }
    }
    auto t1 = std::chrono::steady_clock::now();
    const double heap = double(HeapInUse()) - double(before);
    const uint64_t allocations = htbench::AllocationCount() - allocationsBefore;
    xmlFreeDoc(doc);
    auto t2 = std::chrono::steady_clock::now();
    const double elements = double(kSections) * kParagraphs;
    bytesPerElement = heap / elements;
    allocationsPerElement = double(allocations) / elements;
    buildSeconds = std::chrono::duration<double>(t1 - t0).count();
    freeSeconds = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(buildSeconds + freeSeconds);
  }
  state.counters["bytes_per_element"] = bytesPerElement;
  state.counters["allocs_per_element"] = allocationsPerElement;
  state.counters["build_ms"] = buildSeconds * 1e3;
  state.counters["free_ms"] = freeSeconds * 1e3;
}
BENCHMARK(BM_Libxml2BuildAndFreeMillionNodeTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

void BM_AttributeLookup(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  THtmlNode node;
  std::vector<String> names;
  // Real attribute names first, then data attributes for the large case.
  static const char16_t* const kCommon[] = {u"class", u"id", u"href", u"style", u"title", u"src", u"alt", u"name"};
  for (int i = 0; i < count; ++i) {
    names.push_back(i < 8 ? String(kCommon[i]) : u"data-attr" + IntToStr(i));
    node.SetAttr(names.back(), u"v" + IntToStr(i));
  }
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const String& value = node.GetAttribute(names[i]);
    found += value.size();
    if (++i == names.size()) i = 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttributeLookup)->Arg(1)->Arg(8)->Arg(64);

void BM_AttributeLookupMiss(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  THtmlNode node;
  for (int i = 0; i < count; ++i) node.SetAttr(u"data-attr" + IntToStr(i), u"v");
  const String missing = u"data-missing";
  for (auto _ : state) benchmark::DoNotOptimize(node.HasAttribute(missing));
}
BENCHMARK(BM_AttributeLookupMiss)->Arg(1)->Arg(8)->Arg(64);

}  // namespace
}  // namespace ht

int main(int argc, char** argv) {
  ht::CssStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::CssShutdown();
  return 0;
}
