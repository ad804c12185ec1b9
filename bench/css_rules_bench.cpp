// Reading style sheets into rules, and testing selectors against the elements of a tree.
//   bench_css_rules [SHEET.css] [benchmark flags]
// Without a file a 300 KB sheet of realistic rules is generated. The matching benchmark tests 1,000 selectors
// against every element of a 10,000-element tree; its rate counts selector tests per second.
#include <benchmark/benchmark.h>

#include "bench_input.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_selectors.h"
#include "css/css_startup.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace {

// Times two stages of CSS work: cutting a sheet into sections, and testing selector chains against
// the element nodes of a parsed tree. Compound makes one simple selector, Selector chains up to
// three of them, and both benchmarks draw on that text: GeneratedSheet wraps the chains in rules,
// while the matching benchmark joins them into one long rule of its own and does not read gSheet.
// main fills gSheet before the run, and the CSS startup and shutdown calls enclose all of this
// work.
ht::String gSheet;

const char* const kTags[] = {"div", "p", "span", "a", "ul", "li", "table", "td", "img", "h1", "h2", "em", "b", "input"};
const char* const kClasses[] = {"item", "menu", "active", "nav", "header", "footer", "btn", "btn-primary", "row",
                                "col", "title", "content", "msg", "hidden", "selected", "big"};
const char* const kPseudo[] = {":hover", ":first-child", ":last-child", ":nth-child(odd)", ":nth-child(3)",
                               "::before", ":focus", ":not(.hidden)", ":checked", ":empty"};
const char* const kDecls[] = {"color: #336699", "margin: 0 auto", "padding: 4px 8px", "display: block",
                              "font: bold 13px/1.4 Tahoma, sans-serif", "border: 1px solid #ccc",
                              "background: url(img/bg.png) no-repeat 0 0", "width: calc(100% - 20px)",
                              "text-decoration: underline", "float: left", "line-height: 1.5",
                              "z-index: 10", "opacity: .8", "white-space: nowrap"};

// Picks one of six forms with equal chance, the default branch being the sixth, and in about one
// case of four adds an entry of kPseudo. The ids run from #id0 to #id499, the same range that
// BuildTree gives to its elements, so id selectors have something to find.
std::string Compound(std::mt19937& rng) {
  std::string s;
  switch (rng() % 6) {
    case 0: s = kTags[rng() % std::size(kTags)]; break;
    case 1: s = std::string(".") + kClasses[rng() % std::size(kClasses)]; break;
    case 2: s = std::string(kTags[rng() % std::size(kTags)]) + "." + kClasses[rng() % std::size(kClasses)]; break;
    case 3: s = "#id" + std::to_string(rng() % 500); break;
    case 4: s = std::string(kTags[rng() % std::size(kTags)]) + "[data-k" + (rng() % 2 ? "^=v" : "") + "]"; break;
    default: s = std::string(".") + kClasses[rng() % std::size(kClasses)] + "." + kClasses[rng() % std::size(kClasses)];
  }
  if (rng() % 4 == 0) s += kPseudo[rng() % std::size(kPseudo)];
  return s;
}

std::string Selector(std::mt19937& rng) {
  static const char* const kCombinators[] = {" ", " > ", " + ", " ~ ", " "};
  std::string s = Compound(rng);
  const int parts = static_cast<int>(rng() % 3);
  for (int i = 0; i < parts; ++i) s = Compound(rng) + kCombinators[rng() % std::size(kCombinators)] + s;
  return s;
}

ht::String GeneratedSheet(size_t bytes) {
  std::mt19937 rng(42);
  std::string s = "@charset \"utf-8\";\n";
  int rule = 0;
  // The size is tested between rules, so the sheet ends with a complete rule and may run a little
  // past the requested size.
  while (s.size() < bytes) {
    ++rule;
    // Rules 97, 194 and so on are wrapped in a media block. The counter does not change within a
    // pass, so the same test at the bottom adds the matching brace.
    if (rule % 97 == 0) s += "@media print and (max-width: 600px) {\n";
    if (rule % 131 == 0) s += "@keyframes k" + std::to_string(rule) + " { from { top: 0 } 50% { top: 5px } to { top: 1px } }\n";
    const int sels = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < sels; ++i) s += (i ? ", " : "") + Selector(rng);
    s += " {\n";
    const int decls = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < decls; ++i) s += std::string("  ") + kDecls[rng() % std::size(kDecls)] + ";\n";
    s += "}\n";
    if (rule % 97 == 0) s += "}\n";
  }
  return ht::Utf8ToUtf16(s);
}

void BM_ParseSheet(benchmark::State& state) {
  size_t rules = 0;
  for (auto _ : state) {
    ht::TCSSParser parser(gSheet, true);
    // The count starts again in each pass, so the reported counter is the number of sections in
    // one pass, not the sum over the run.
    rules = 0;
    while (parser.ParseSection()) {
      // Takes the finished section out of the parser and frees it at the end of this pass, so the
      // measured time includes destroying the sections.
      std::unique_ptr<ht::TCSSSection> s(parser.Section.release());
      ++rules;
    }
    benchmark::DoNotOptimize(rules);
  }
  // Bytes as UTF-8 would count them for an ASCII sheet: one per code unit.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gSheet.size()));
  state.counters["rules"] = static_cast<double>(rules);
}

// A tree of 10,000 elements: sections of lists, paragraphs and tables with classes, ids and attributes.
std::unique_ptr<ht::THtmlNode> BuildTree(int& elements) {
  std::mt19937 rng(7);
  std::string html;
  elements = 0;
  int id = 0;
  auto open = [&](const char* tag, bool withClass) {
    html += "<";
    html += tag;
    if (withClass) html += std::string(" class=\"") + kClasses[rng() % std::size(kClasses)] + " " +
                           kClasses[rng() % std::size(kClasses)] + "\"";
    if (rng() % 10 == 0) html += " id=id" + std::to_string(id++ % 500);
    if (rng() % 8 == 0) html += " data-k=v1";
    html += ">";
    ++elements;
  };
  // One round opens 20 elements: a div, a ul, five li with an a in each, p, span, em, table, tr
  // and three td. After 499 rounds the count is 9,980, still below 9,984, so round 500 runs and
  // brings it to exactly 10,000.
  while (elements < 10000 - 16) {
    open("div", true);
    open("ul", rng() % 2);
    for (int i = 0; i < 5; ++i) {
      open("li", rng() % 2);
      open("a", rng() % 3 == 0);
      html += "x</a></li>";
    }
    html += "</ul>";
    open("p", rng() % 2);
    open("span", true);
    html += "t</span>";
    open("em", false);
    html += "e</em></p>";
    open("table", false);
    open("tr", false);
    for (int i = 0; i < 3; ++i) {
      open("td", rng() % 2);
      html += "c</td>";
    }
    html += "</tr></table></div>";
  }
  auto root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(ht::Utf8ToUtf16(html));
  return root;
}

// Lists a parent before its children. The pointers are borrowed, so the tree has to stay alive as
// long as the list is used.
void CollectElements(ht::THtNode* n, std::vector<ht::THtNode*>& out) {
  if (ht::IsElementNode(n)) out.push_back(n);
  for (ht::Integer i = 0; i < n->Count(); ++i) CollectElements(n->GetNode(i), out);
}

void BM_MatchSelectors(benchmark::State& state) {
  int built = 0;
  auto root = BuildTree(built);
  std::vector<ht::THtNode*> nodes;
  CollectElements(root.get(), nodes);
  std::mt19937 rng(99);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += (i ? ", " : "") + Selector(rng);
  // The joined selectors become one rule with an empty body, so a single ParseSection call yields
  // the whole list.
  ht::TCSSParser parser(ht::Utf8ToUtf16(text + "{}"), true);
  parser.ParseSection();
  // The selector pointers collected below belong to this rule, which therefore has to outlive the
  // timing loop.
  std::unique_ptr<ht::TCSSSection> rule(parser.Section.release());
  std::vector<const ht::TCSSSelector*> selectors;
  for (ht::Integer i = 0; i < rule->Selectors->Count(); ++i)
    selectors.push_back(static_cast<const ht::TCSSSelector*>(rule->Selectors->GetItem(i)));
  int64_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (ht::THtNode* n : nodes)
      for (const ht::TCSSSelector* s : selectors) matched += ht::SelectorChainMatches(s, n) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  // Uses the real lengths of both lists, not the nominal 10,000 and 1,000, so the rate fits what
  // the loop did.
  const double tests = static_cast<double>(nodes.size()) * static_cast<double>(selectors.size());
  state.counters["elements"] = static_cast<double>(nodes.size());
  state.counters["selectors"] = static_cast<double>(selectors.size());
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["tests/s"] =
      benchmark::Counter(tests * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSelectors)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ht::CssStartup();
  const std::optional<std::string> input = htbench::InitializeWithInputFile(argc, argv);
  gSheet = input ? ht::Utf8ToUtf16(*input) : GeneratedSheet(300 * 1024);
  std::printf("sheet: %zu code units\n", gSheet.size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::CssShutdown();
  return 0;
}
