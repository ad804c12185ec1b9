// The cascade lookup for every element of a document: the user-agent sheet and the document's sheet asked for the
// declarations that apply, as the element layer's style pass does.
//   bench_css_cascade [SHEET.css] [benchmark flags]
// Without a file a realistic sheet of 1,000 rules is generated (tag, class, id, attribute, pseudo-class and
// descendant selectors in the proportions of common site and framework sheets); with one (bootstrap.css, for
// instance /usr/share/javascript/bootstrap5/css/bootstrap.css from Debian's libjs-bootstrap5) that sheet is used.
// The document has 10,000 elements whose classes and ids are drawn from the sheet's own, so that lookups hit.
// Counters: elements/s and ns/element of the full-document cascade, and ns/element of the whole style pass
// (reset, inheritance, cascade, apply step, font size, container) over the same document of styled nodes, without
// and with change detection.
#include <benchmark/benchmark.h>

#include "bench_counters.h"
#include "bench_input.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_startup.h"
#include "css/css_style_pass.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "css/css_computed_style.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace {

ht::String gSheetText;

const char* const kTags[] = {"div", "p", "span", "a", "ul", "li", "table", "td", "img", "h1", "h2", "em", "b", "input",
                             "button", "nav", "section", "label"};
const char* const kDecls[] = {"color: #336699", "margin: 0 auto", "padding: 4px 8px", "display: block",
                              "font: bold 13px/1.4 Tahoma, sans-serif", "border: 1px solid #ccc",
                              "background: url(img/bg.png) no-repeat 0 0", "width: calc(100% - 20px)",
                              "text-decoration: underline", "float: left", "line-height: 1.5", "z-index: 10",
                              "opacity: .8", "white-space: nowrap", "border-radius: 4px", "font-size: 14px"};

std::string Pick(std::mt19937& rng, const std::vector<std::string>& v) { return v[rng() % v.size()]; }

std::string Tag(std::mt19937& rng) { return kTags[rng() % std::size(kTags)]; }

// One selector in the proportions of real sheets: mostly classes, then tags with classes, descendant chains of
// classes and tags, attributes, pseudo-classes and a few ids.
std::string Selector(std::mt19937& rng, const std::vector<std::string>& classes) {
  const unsigned r = rng() % 100;
  const std::string c = "." + Pick(rng, classes);
  if (r < 30) return c;
  if (r < 38) return c + (rng() % 2 ? ":hover" : ":focus");
  if (r < 48) return Tag(rng) + c;
  if (r < 62) return "." + Pick(rng, classes) + " " + c;
  if (r < 68) return "." + Pick(rng, classes) + " > " + Tag(rng);
  if (r < 74) return Tag(rng) + " " + Tag(rng);
  if (r < 80) return Tag(rng);
  if (r < 86) return std::string(rng() % 2 ? "input" : "") + "[type=" + (rng() % 2 ? "text" : "checkbox") + "]";
  if (r < 89) return "a[href^=\"http\"]";
  if (r < 93) return Tag(rng) + (rng() % 2 ? ":first-child" : ":last-child");
  if (r < 96) return "#id" + std::to_string(rng() % 200);
  return "." + Pick(rng, classes) + " ." + Pick(rng, classes) + " " + Tag(rng);
}

ht::String GeneratedSheet(int rules) {
  std::mt19937 rng(42);
  std::vector<std::string> classes;
  for (int i = 0; i < 400; ++i) classes.push_back("c" + std::to_string(i) + (i % 3 ? "-item" : "-box"));
  std::string s;
  for (int rule = 1; rule <= rules; ++rule) {
    const bool media = rule % 50 == 0;
    if (media) s += "@media (min-width: 768px) {\n";
    const int sels = 1 + static_cast<int>(rng() % 100 < 20 ? 1 + rng() % 2 : 0);
    for (int i = 0; i < sels; ++i) s += (i ? ", " : "") + Selector(rng, classes);
    s += " {";
    const int decls = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < decls; ++i) s += std::string(" ") + kDecls[rng() % std::size(kDecls)] + ";";
    s += " }\n";
    if (media) s += "}\n";
  }
  return ht::Utf8ToUtf16(s);
}

// A document of 10,000 elements: nested sections of lists, paragraphs, forms and tables, with classes and ids
// taken from the sheet.
std::unique_ptr<ht::THtmlNode> BuildDocument(const ht::TCSSStyleSheet& sheet) {
  ht::TStringList classList, idList;
  sheet.GetAllClasses(classList);
  sheet.GetAllIds(idList);
  std::vector<std::string> classes, ids;
  for (ht::Integer i = 0; i < classList.Count(); ++i) classes.push_back(ht::Utf16ToUtf8(classList[i]));
  for (ht::Integer i = 0; i < idList.Count(); ++i) ids.push_back(ht::Utf16ToUtf8(idList[i]));
  if (classes.empty()) classes.push_back("none");
  std::mt19937 rng(7);
  std::string html = "<html><head></head><body>";
  int elements = 3;
  auto open = [&](const char* tag, const char* extra = "") {
    html += "<";
    html += tag;
    if (rng() % 100 < 65) {
      html += " class=\"" + Pick(rng, classes);
      for (unsigned n = rng() % 3; n > 0; --n) html += " " + Pick(rng, classes);
      html += "\"";
    }
    if (!ids.empty() && rng() % 40 == 0) html += " id=\"" + Pick(rng, ids) + "\"";
    html += extra;
    html += ">";
    ++elements;
  };
  while (elements < 10000 - 30) {
    open("section");
    open("nav");
    open("ul");
    for (int i = 0; i < 4; ++i) {
      open("li");
      open("a", " href=\"http://example.org/\"");
      html += "link</a></li>";
    }
    html += "</ul></nav>";
    open("div");
    open("h2");
    html += "Title</h2>";
    for (int i = 0; i < 2; ++i) {
      open("p");
      html += "Some ";
      open("em");
      html += "text</em> and ";
      open("span");
      html += "more</span></p>";
    }
    open("form");
    open("label");
    html += "Name</label>";
    open("input", " type=\"text\"");
    open("input", " type=\"checkbox\"");
    open("button");
    html += "Go</button></form>";
    open("table");
    open("tr");
    for (int i = 0; i < 3; ++i) {
      open("td");
      open("img", " src=\"a.png\"");
      html += "</td>";
    }
    html += "</tr></table></div></section>";
  }
  html += "</body></html>";
  // Styled nodes keep their classes with hashes, and their current pseudo-classes in their styles.
  auto root = ht::THtmlNode::CreateTagged(ht::TStyledHTMLNode::ClassRef(), u"");
  root->Parse(ht::Utf8ToUtf16(html));
  return root;
}

void CollectElements(ht::THtNode* root, std::vector<ht::THtNode*>& out) {
  std::vector<ht::THtNode*> stack{root};
  while (!stack.empty()) {
    ht::THtNode* n = stack.back();
    stack.pop_back();
    if (ht::IsElementNode(n)) out.push_back(n);
    for (ht::Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

void BM_BuildSheet(benchmark::State& state) {
  size_t rules = 0;
  for (auto _ : state) {
    ht::TCSSStyleSheet sheet;
    sheet.Parse(gSheetText);
    rules = static_cast<size_t>(sheet.SectionCount());
    benchmark::DoNotOptimize(rules);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gSheetText.size()));
  state.counters["rules"] = static_cast<double>(rules);
}

void BM_CascadeDocument(benchmark::State& state) {
  ht::TCSSStyleSheet sheet;
  sheet.Parse(gSheetText);
  sheet.TestMediaSets(ht::cmScreen, 1024, 0);
  ht::TCSSStyleSheet* ua = ht::DefaultStyleSheet();
  auto root = BuildDocument(sheet);
  std::vector<ht::THtNode*> elements;
  CollectElements(root.get(), elements);
  // The structural pseudo-classes, as the element layer's style pass keeps them.
  for (ht::THtNode* e : elements) ht::SetStructuralPseudoClasses(e);
  ht::SetStructuralPseudoClasses(root.get());
  ht::TCSSWeightList list;
  int64_t declarations = 0;
  for (auto _ : state) {
    declarations = 0;
    for (ht::THtNode* e : elements) {
      list.Clear();
      ua->GetElementSelectors(e, list, ua->Main.get(), ht::TCSSPseudo());
      sheet.GetElementSelectors(e, list, sheet.Main.get(), ht::TCSSPseudo());
      declarations += list.Count();
    }
    benchmark::DoNotOptimize(declarations);
  }
  const double n = static_cast<double>(elements.size());
  state.counters["elements"] = n;
  state.counters["rules"] = static_cast<double>(sheet.SectionCount());
  state.counters["decl/element"] = static_cast<double>(declarations) / n;
  state.counters["elements/s"] = benchmark::Counter(n * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  state.counters["ns/element"] = htbench::TimePerItem(state, n);
}

// The whole style pass: reset, inheritance, the cascade, the computed style's apply step and font size, the
// container, for every node of the document (text nodes included).
void BM_StyleDocument(benchmark::State& state) {
  ht::TCSSStyleSheet sheet;
  sheet.Parse(gSheetText);
  sheet.TestMediaSets(ht::cmScreen, 1024, 0);
  auto root = BuildDocument(sheet);
  auto* styled = ht::AsStyledNode(root.get());
  std::vector<ht::THtNode*> elements;
  CollectElements(root.get(), elements);
  for (ht::THtNode* e : elements)
    if (auto* s = ht::AsStyledNode(e)) s->ParsePresentationalAttributes();
  ht::TStylePass pass(&sheet);
  for (auto _ : state) {
    pass.StyleTree(styled);
    benchmark::DoNotOptimize(styled->BaseStyle()->FProps.data());
  }
  const double n = static_cast<double>(elements.size());
  state.counters["elements"] = n;
  state.counters["ns/element"] = htbench::TimePerItem(state, n);
}

// The same pass saving every node's values before its cascade and comparing them after it (change detection, as
// the element layer's pass runs it): the difference to BM_StyleDocument is what detection costs.
void BM_StyleDocumentDetectingChanges(benchmark::State& state) {
  ht::TCSSStyleSheet sheet;
  sheet.Parse(gSheetText);
  sheet.TestMediaSets(ht::cmScreen, 1024, 0);
  auto root = BuildDocument(sheet);
  auto* styled = ht::AsStyledNode(root.get());
  std::vector<ht::THtNode*> elements;
  CollectElements(root.get(), elements);
  for (ht::THtNode* e : elements)
    if (auto* s = ht::AsStyledNode(e)) s->ParsePresentationalAttributes();
  ht::TStylePass pass(&sheet);
  pass.DetectChanges = true;
  pass.StyleTree(styled);  // the first pass finds every declaration new
  pass.NeedRecalc = pass.NeedRepaint = false;
  for (auto _ : state) {
    pass.StyleTree(styled);
    benchmark::DoNotOptimize(styled->BaseStyle()->FProps.data());
  }
  if (pass.NeedRepaint) state.SkipWithError("an unchanged document reported a change");
  const double n = static_cast<double>(elements.size());
  state.counters["elements"] = n;
  state.counters["ns/element"] = htbench::TimePerItem(state, n);
}

// Change detection alone over every style of the document: save, compare, empty.
void BM_SaveAndCompareStyles(benchmark::State& state) {
  ht::TCSSStyleSheet sheet;
  sheet.Parse(gSheetText);
  sheet.TestMediaSets(ht::cmScreen, 1024, 0);
  auto root = BuildDocument(sheet);
  std::vector<ht::THtNode*> elements;
  CollectElements(root.get(), elements);
  for (ht::THtNode* e : elements)
    if (auto* s = ht::AsStyledNode(e)) s->ParsePresentationalAttributes();
  ht::TStylePass pass(&sheet);
  pass.StyleTree(ht::AsStyledNode(root.get()));
  std::vector<ht::TBaseElementStyle*> styles;
  size_t declarations = 0;
  for (ht::THtNode* e : elements)
    if (ht::TBaseElementStyle* s = ht::StyleOf(e)) {
      styles.push_back(s);
      declarations += s->FProps.size();
    }
  bool changed = false;
  for (auto _ : state) {
    ht::Boolean recalc = false, repaint = false;
    for (ht::TBaseElementStyle* s : styles) {
      s->SaveLastProps();
      changed |= s->StyleChanged(recalc, repaint);
      s->FLastProps.clear();
    }
  }
  if (changed) state.SkipWithError("an unchanged style reported a change");
  const double n = static_cast<double>(styles.size());
  state.counters["decl/element"] = static_cast<double>(declarations) / n;
  state.counters["ns/element"] = htbench::TimePerItem(state, n);
}

BENCHMARK(BM_BuildSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CascadeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleDocumentDetectingChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndCompareStyles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ht::CssStartup();
  const std::optional<std::string> input = htbench::InitializeWithInputFile(argc, argv);
  gSheetText = input ? ht::Utf8ToUtf16(*input) : GeneratedSheet(1000);
  std::printf("sheet: %zu code units\n", gSheetText.size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::CssShutdown();
  return 0;
}
