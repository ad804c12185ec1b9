// Bytes to tree and tree to HTML, in MB/s of input bytes.
//
// The input is the file named by the first argument that is not a benchmark flag, or else a generated document of
// realistic shape (paragraphs with inline markup and character references, links with attributes, tables, lists)
// of about 2 MB. When the build found libxml2 and Gumbo, their HTML parsers read the same bytes in the same run as
// the peer figures.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_input.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/small_blocks.h"
#include "markup/html_parser.h"
#include "markup/markup_startup.h"
#include "markup/html_tree_builder.h"
#include "markup/node.h"

#ifdef TAMBERLOOK_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#endif
#ifdef TAMBERLOOK_BENCH_GUMBO
#include <gumbo.h>
#endif

namespace {

std::string gInput;

std::string GenerateDocument(size_t target) {
  static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                       "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore",
                                       "et", "dolore", "magna", "aliqua", "enim", "minim", "veniam"};
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  auto words = [&](std::string& out, int n) {
    for (int i = 0; i < n; ++i) {
      if (i) out += ' ';
      out += kWords[next() % (sizeof kWords / sizeof *kWords)];
    }
  };
  std::string doc =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Generated</title>"
      "<style>p { margin: 0 } .note { color: #333 }</style></head><body>\n";
  int section = 0;
  while (doc.size() < target) {
    doc += "<h2 id=\"s" + std::to_string(section) + "\">";
    words(doc, 4);
    doc += "</h2>\n";
    for (int p = 0; p < 4; ++p) {
      doc += "<p class=\"note\">";
      words(doc, 12);
      doc += " <b>";
      words(doc, 2);
      doc += "</b> &amp; <i>";
      words(doc, 3);
      doc += "</i> &mdash; <a href=\"https://example.com/page/" + std::to_string(next()) +
             "?q=1&amp;r=2\" title=\"Link title\" target=_blank>";
      words(doc, 2);
      doc += "</a>&nbsp;&copy; ";
      words(doc, 10);
      doc += ".</p>\n";
    }
    doc += "<ul>";
    for (int i = 0; i < 5; ++i) {
      doc += "<li>";
      words(doc, 5);
      if (i % 2) doc += "</li>";  // half of the items rely on the implied end tag
    }
    doc += "</ul>\n<table border=1 cellpadding=2><tr><th>Name</th><th>Value</th><th>Note</th></tr>";
    for (int r = 0; r < 6; ++r) {
      doc += "<tr><td>";
      words(doc, 1);
      doc += "</td><td align=right>" + std::to_string(next()) + "</td><td><span>";
      words(doc, 3);
      doc += "</span></td></tr>";
    }
    doc += "</table>\n<!-- section end -->\n";
    ++section;
  }
  doc += "</body></html>\n";
  return doc;
}

void SetThroughput(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Every node below Root, walked without recursion.
size_t CountNodes(ht::THtNode* Root) {
  size_t n = 0;
  std::vector<ht::THtNode*> stack{Root};
  while (!stack.empty()) {
    ht::THtNode* node = stack.back();
    stack.pop_back();
    for (ht::THtNode* child = node->GetNode(0); child; child = child->NextSibling()) {
      ++n;
      stack.push_back(child);
    }
  }
  return n;
}

// Freeing a tree is timed apart (FreeTree below). The counters give the allocator calls per node of the whole
// read (decoding and parsing, the text taken over by the parser), the small-pool blocks per node (nodes, child and
// attribute lists: base/small_blocks.h) and the number of nodes.
void BM_ParseBytesToTree(benchmark::State& state) {
  uint64_t allocations = 0, blocks = 0;
  size_t nodes = 0;
  for (auto _ : state) {
    const uint64_t before = htbench::AllocationCount();
    const uint64_t blocksBefore = ht::SmallBlocks::BlocksHandedOut();
    std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
    ht::HtmlParse(*root, ht::DecodeMarkupBytes(gInput));
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    allocations = htbench::AllocationCount() - before;
    blocks = ht::SmallBlocks::BlocksHandedOut() - blocksBefore;
    nodes = CountNodes(root.get());
    root.reset();
    state.ResumeTiming();
  }
  SetThroughput(state, gInput.size());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["allocs_per_node"] = nodes ? static_cast<double>(allocations) / static_cast<double>(nodes) : 0;
  state.counters["pool_blocks_per_node"] = nodes ? static_cast<double>(blocks) / static_cast<double>(nodes) : 0;
}
BENCHMARK(BM_ParseBytesToTree)->Unit(benchmark::kMillisecond);

// The two halves of the figure above: the encoding detection and decoding alone, and the parse of text that is
// already decoded.
void BM_DecodeBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ht::DecodeMarkupBytes(gInput));
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_DecodeBytes)->Unit(benchmark::kMillisecond);

void BM_ParseTextToTree(benchmark::State& state) {
  const ht::String text = ht::DecodeMarkupBytes(gInput);
  for (auto _ : state) {
    std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
    root->Parse(text);
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_ParseTextToTree)->Unit(benchmark::kMillisecond);

void BM_FreeTree(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
    root->Parse(ht::DecodeMarkupBytes(gInput));
    state.ResumeTiming();
    root.reset();
  }
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_FreeTree)->Unit(benchmark::kMillisecond);

void BM_WriteOuterHTML(benchmark::State& state) {
  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(ht::DecodeMarkupBytes(gInput));
  for (auto _ : state) benchmark::DoNotOptimize(root->OuterHTML());
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_WriteOuterHTML)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_LIBXML2
constexpr int kLibxml2Options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

htmlDocPtr Libxml2Parse() {
  return htmlReadMemory(gInput.data(), static_cast<int>(gInput.size()), nullptr, "UTF-8", kLibxml2Options);
}

void BM_Libxml2ParseBytesToTree(benchmark::State& state) {
  for (auto _ : state) {
    htmlDocPtr doc = Libxml2Parse();
    benchmark::DoNotOptimize(doc);
    state.PauseTiming();
    if (doc) xmlFreeDoc(doc);
    state.ResumeTiming();
  }
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_Libxml2ParseBytesToTree)->Unit(benchmark::kMillisecond);

void BM_Libxml2FreeTree(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    htmlDocPtr doc = Libxml2Parse();
    state.ResumeTiming();
    if (doc) xmlFreeDoc(doc);
  }
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_Libxml2FreeTree)->Unit(benchmark::kMillisecond);
#endif

#ifdef TAMBERLOOK_BENCH_GUMBO
// Gumbo reads UTF-8 only; the input is taken as UTF-8, as libxml2 is told above.
void BM_GumboParseBytesToTree(benchmark::State& state) {
  for (auto _ : state) {
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, gInput.data(), gInput.size());
    benchmark::DoNotOptimize(out);
    state.PauseTiming();
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    state.ResumeTiming();
  }
  SetThroughput(state, gInput.size());
}
BENCHMARK(BM_GumboParseBytesToTree)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  ht::MarkupStartup();
  const std::optional<std::string> input = htbench::InitializeWithInputFile(argc, argv);
  gInput = input ? *input : GenerateDocument(2 * 1024 * 1024);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::MarkupShutdown();
  return 0;
}
