// Tokenising a style sheet, and reading, preparing and compiling the declarations of all its rules, in MB of
// source text per second (one byte per UTF-16 unit), with the heap allocations per declaration.
//
//   bench_css_values [SHEET.css] [benchmark options]
//
// Without a file the benchmark generates a 300 KB sheet of realistic rules.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "base/small_blocks.h"

#include "bench_input.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "css/css_startup.h"
#include "css/css_values.h"
#include "platform/rtl/unicode.h"

namespace {

// Measures two steps of CSS reading over the same text: splitting a whole sheet into tokens, and
// turning the declaration lists of its rules into compiled values. main loads or generates gSheet,
// SplitBlocks cuts it into gBlocks and counts the declarations, and the benchmarks then read these
// globals without changing them. The order matters: SplitBlocks already uses the CSS classes, so
// it comes after CssStartup, and it has to finish before the benchmarks run.
ht::String gSheet;
std::vector<ht::String> gBlocks;  // the declaration lists between "{" and "}"
size_t gDeclarationCount = 0;

ht::String GeneratedSheet(size_t bytes) {
  static const char* const kRules[] = {
      ".msg-%d { margin: 0 0 %dpx; padding: 4px 8px; border: 1px solid #d0d7de; border-radius: 6px; "
      "background: #f6f8fa url(img/bubble-%d.png) no-repeat left top; }",
      "div.chat > p.line-%d:hover { color: rgb(%d, 34, 56); font: italic bold 13px/1.4 \"Segoe UI\", Arial, "
      "sans-serif; text-decoration: underline dotted #c00; }",
      "#toolbar-%d a { display: inline-block; width: calc(100%% - %dpx); height: 2em; line-height: 1.5; "
      "cursor: pointer; outline: 1px solid rgba(0, 0, 0, .%d); }",
      ".list-%d li { list-style: inside square; margin-left: %dem; white-space: nowrap; overflow: hidden; "
      "text-overflow: ellipsis; opacity: .%d; z-index: 2; }",
      "@media screen and (max-width: %dpx) { .side-%d { display: none; float: left; font-size: %dpx; } }",
  };
  std::string out;
  char buf[512];
  for (int i = 0; out.size() < bytes; ++i) {
    const char* rule = kRules[i % 5];
    // The five templates get the same three integers, and one with fewer placeholders, such as the
    // second, ignores the rest. For i = 12 the third template gives "#toolbar-12 a" with calc(100%
    // - 13px) and an alpha of .4, since 12 % 40 + 1 = 13 and 12 % 9 + 1 = 4.
    std::snprintf(buf, sizeof buf, rule, i, i % 40 + 1, i % 9 + 1);
    out += buf;
    out += '\n';
  }
  return ht::Utf8ToUtf16(out);
}

// Pairs a closing brace with the nearest opening one before it. In "@media x { .a { top: 0 } }"
// the inner brace replaces the outer one as the start, the inner list is stored, and the last
// brace finds nothing open and is passed over.
void SplitBlocks() {
  size_t open = ht::String::npos;
  for (size_t i = 0; i < gSheet.size(); ++i) {
    if (gSheet[i] == '{') {
      open = i;
    } else if (gSheet[i] == '}' && open != ht::String::npos) {
      gBlocks.push_back(gSheet.substr(open + 1, i - open - 1));
      open = ht::String::npos;
    }
  }
  // An untimed pass that yields the divisor for the per-declaration figures. The globals are added
  // to and not reset, so a second call would count everything twice.
  for (const ht::String& b : gBlocks) {
    ht::TCSSSection rule(true);
    gDeclarationCount += static_cast<size_t>(ht::AddDeclarations(rule, b));
  }
}

void BM_Tokenize(benchmark::State& state) {
  size_t tokens = 0;
  for (auto _ : state) {
    ht::TCSSTokenizer tk(gSheet, true);
    while (tk.Next()) ++tokens;
    benchmark::DoNotOptimize(tk.Token);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gSheet.size()));
  // The token count runs on over all iterations, hence the division to get the tokens of one pass.
  state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}

void BM_CompileDeclarations(benchmark::State& state) {
  long long allocations = 0, blocks = 0;
  size_t bytes = 0;
  // Selectors and at-rule heads are left out, so the throughput refers to the text between the
  // braces alone.
  for (const ht::String& b : gBlocks) bytes += b.size();
  for (auto _ : state) {
    const long long before = static_cast<long long>(htbench::AllocationCount());
    const long long blocksBefore = static_cast<long long>(ht::SmallBlocks::BlocksHandedOut());
    for (const ht::String& b : gBlocks) {
      // A new section for each block keeps declarations from piling up; building and destroying it
      // is part of the measured time.
      ht::TCSSSection rule(true);
      ht::AddDeclarations(rule, b);
      benchmark::DoNotOptimize(rule.CompiledValues.Count());
    }
    allocations += static_cast<long long>(htbench::AllocationCount()) - before;
    blocks += static_cast<long long>(ht::SmallBlocks::BlocksHandedOut()) - blocksBefore;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["declarations"] = static_cast<double>(gDeclarationCount);
  // Divides by the passes and then by the declarations; the fallback of 1 avoids a division by
  // zero for a sheet without declarations.
  state.counters["allocs/decl"] = static_cast<double>(allocations) /
                                  static_cast<double>(state.iterations()) /
                                  static_cast<double>(gDeclarationCount ? gDeclarationCount : 1);
  // Declarations themselves come from the small-block pool (base/small_blocks.h), not the global allocator.
  state.counters["pool_blocks/decl"] = static_cast<double>(blocks) / static_cast<double>(state.iterations()) /
                                       static_cast<double>(gDeclarationCount ? gDeclarationCount : 1);
}

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileDeclarations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ht::CssStartup();
  const std::optional<std::string> input = htbench::InitializeWithInputFile(argc, argv);
  gSheet = input ? ht::Utf8ToUtf16(*input) : GeneratedSheet(300 * 1024);
  SplitBlocks();
  std::printf("sheet: %zu units, %zu rules, %zu declarations\n", gSheet.size(), gBlocks.size(), gDeclarationCount);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::CssShutdown();
  return 0;
}
