// The string- and integer-keyed hash tables against std::unordered_map on the same keys: lookups that hit, lookups
// that miss, and building a table by insertion. Keys are realistic names (tags, attributes, CSS properties) for the
// small set and generated names for the large one; lookups use equal strings that are not the stored instances.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/dictionary.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

// Runs the same probes and insertions through two pairs of tables, one keyed by strings and one by
// integers, so that the rates within a pair can be compared directly. Keys makes a key set per
// size, once, and the benchmarks share it read-only. The TItem objects in that set are the stored
// values: the tables hold plain pointers to them, and the set is static, so it outlives the tables
// built from it. Tables for lookups are built before the timing loop, those for insertion inside
// it.
class TItem : public TObject {
 public:
  explicit TItem(String AName) : Name(std::move(AName)) {}
  String Name;
};

const char* const RealNames[] = {
    "a", "abbr", "address", "area", "article", "aside", "audio", "b", "base", "bdi", "bdo", "blockquote", "body",
    "br", "button", "canvas", "caption", "cite", "code", "col", "colgroup", "data", "datalist", "dd", "del",
    "details", "dfn", "dialog", "div", "dl", "dt", "em", "embed", "fieldset", "figcaption", "figure", "footer",
    "form", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "i", "iframe", "img", "input", "ins",
    "kbd", "label", "legend", "li", "link", "main", "map", "mark", "meta", "meter", "nav", "noscript", "object",
    "ol", "optgroup", "option", "output", "p", "param", "picture", "pre", "progress", "q", "rp", "rt", "ruby", "s",
    "samp", "script", "section", "select", "small", "source", "span", "strong", "style", "sub", "summary", "sup",
    "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "time", "title", "tr", "track", "u",
    "ul", "var", "video", "wbr", "href", "src", "alt", "class", "id", "width", "height", "colspan", "rowspan",
    "background-color", "border-top-left-radius", "font-family", "font-size", "line-height", "margin-left",
    "padding-bottom", "text-align", "vertical-align", "white-space", "z-index", "display", "position", "color",
    "aliceblue", "antiquewhite", "cornflowerblue", "darkgoldenrod", "lightslategray", "mediumvioletred", "nbsp",
    "amp", "lt", "gt", "quot", "copy", "hellip", "mdash", "rsaquo", "thinsp"};

struct TKeySet {
  std::vector<std::unique_ptr<TItem>> Items;  // the stored keys
  std::vector<String> Hits;                   // equal copies, shuffled
  std::vector<String> Misses;                 // absent keys of similar shape
  std::vector<Integer> IdHits, IdMisses;
};

// Fills a set on the first request for its size and later returns the same one; a non-empty Items
// is the sign that it is ready. The fixed seed gives both contenders, and repeated runs of one
// build, the same keys in the same order.
const TKeySet& Keys(bool Large) {
  static TKeySet Sets[2];
  TKeySet& S = Sets[Large];
  if (!S.Items.empty()) return S;
  std::mt19937 Rng(42);
  if (Large) {
    // Gives "prop-0", "prop-37", "prop-74" and so on up to "prop-739963", 20,000 distinct names
    // with a long common start.
    for (int I = 0; I < 20000; ++I) S.Items.push_back(std::make_unique<TItem>(U("prop-" + std::to_string(I * 37))));
  } else {
    for (const char* N : RealNames) S.Items.push_back(std::make_unique<TItem>(U(N)));
  }
  for (const auto& It : S.Items) {
    S.Hits.push_back(It->Name);
    // The added letter makes the key absent while its length and beginning stay close to a stored
    // one: "prop-37" becomes "prop-37x", and the generated names all end in a digit.
    S.Misses.push_back(It->Name + u"x");
  }
  std::shuffle(S.Hits.begin(), S.Hits.end(), Rng);
  std::shuffle(S.Misses.begin(), S.Misses.end(), Rng);
  std::vector<Integer> Ids;
  for (size_t I = 0; I < S.Items.size(); ++I) Ids.push_back(static_cast<Integer>(Rng()));
  S.IdHits = Ids;
  std::shuffle(S.IdHits.begin(), S.IdHits.end(), Rng);
  // These ids come from the same generator and are not compared with the stored ones. Their
  // absence rests on the odds: 20,000 stored ids among about 4.3 billion possible draws leave
  // roughly 5 chances in a million for a given probe to hit.
  for (size_t I = 0; I < S.Items.size(); ++I) S.IdMisses.push_back(static_cast<Integer>(Rng()));
  return S;
}

// The table receives the item alone and finds the key through the offset of its Name field, so a
// Name must not change while its item is in a table.
std::unique_ptr<THtObjectDictionary> BuildOurs(const TKeySet& K) {
  auto D = std::make_unique<THtObjectDictionary>(0, false, FieldOffset<&TItem::Name>);
  for (const auto& It : K.Items) D->AddItem(It.get());
  return D;
}

// Here the map keeps its own copy of the name, so filling it includes copying the strings. No
// space is reserved, so the growth of the bucket array is part of the insertion figures.
std::unordered_map<String, TObject*> BuildStd(const TKeySet& K) {
  std::unordered_map<String, TObject*> M;
  for (const auto& It : K.Items) M.emplace(It->Name, It.get());
  return M;
}

// ---- String keys ------------------------------------------------------------------------------------------------

void BM_Ours_StringLookup(benchmark::State& State) {
  // The first argument picks the key set (0 small, 1 large), the second tells whether the probes
  // are present.
  const TKeySet& K = Keys(State.range(0));
  const bool Hit = State.range(1);
  auto D = BuildOurs(K);
  // Both lists are shuffled against the order of insertion, so lookups do not simply follow the
  // order in which the items were added.
  const std::vector<String>& Probe = Hit ? K.Hits : K.Misses;
  for (auto _ : State) {
    for (const String& Key : Probe) {
      TObject* Obj;
      benchmark::DoNotOptimize(D->TryGetValue(Key, Obj));
      benchmark::DoNotOptimize(Obj);
    }
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Probe.size()));
}

void BM_Std_StringLookup(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  const bool Hit = State.range(1);
  auto M = BuildStd(K);
  const std::vector<String>& Probe = Hit ? K.Hits : K.Misses;
  for (auto _ : State) {
    for (const String& Key : Probe) {
      auto It = M.find(Key);
      // Keeping the iterator alive is enough to stop the compiler from dropping the search; the
      // found entry itself is not read.
      benchmark::DoNotOptimize(It);
    }
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Probe.size()));
}

void BM_Ours_StringInsert(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  // The table is a temporary that dies within the pass, so the figure covers building and
  // destroying it.
  for (auto _ : State) benchmark::DoNotOptimize(BuildOurs(K));
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(K.Items.size()));
}

void BM_Std_StringInsert(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(BuildStd(K));
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(K.Items.size()));
}

// ---- Integer keys -----------------------------------------------------------------------------------------------

void BM_Ours_IdLookup(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  const bool Hit = State.range(1);
  THtIdObjectDictionary D(0);
  // The ids go in by their order in IdHits, which is also the order of the hit probes.
  // BM_Std_IdLookup fills its map in the same way, so the two stay comparable.
  for (size_t I = 0; I < K.IdHits.size(); ++I) D.Add(K.IdHits[I], K.Items[I].get());
  const std::vector<Integer>& Probe = Hit ? K.IdHits : K.IdMisses;
  for (auto _ : State) {
    for (Integer Id : Probe) benchmark::DoNotOptimize(D.ObjectOf(Id));
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Probe.size()));
}

void BM_Std_IdLookup(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  const bool Hit = State.range(1);
  std::unordered_map<Integer, TObject*> M;
  for (size_t I = 0; I < K.IdHits.size(); ++I) M.emplace(K.IdHits[I], K.Items[I].get());
  const std::vector<Integer>& Probe = Hit ? K.IdHits : K.IdMisses;
  for (auto _ : State) {
    for (Integer Id : Probe) {
      auto It = M.find(Id);
      benchmark::DoNotOptimize(It);
    }
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Probe.size()));
}

void BM_Ours_IdInsert(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  for (auto _ : State) {
    THtIdObjectDictionary D(0);
    for (size_t I = 0; I < K.IdHits.size(); ++I) D.Add(K.IdHits[I], K.Items[I].get());
    // Reading the size makes the filled table count as used. The table is local to the pass, so
    // its destruction is timed as well.
    benchmark::DoNotOptimize(D.Count());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(K.IdHits.size()));
}

void BM_Std_IdInsert(benchmark::State& State) {
  const TKeySet& K = Keys(State.range(0));
  for (auto _ : State) {
    std::unordered_map<Integer, TObject*> M;
    for (size_t I = 0; I < K.IdHits.size(); ++I) M.emplace(K.IdHits[I], K.Items[I].get());
    benchmark::DoNotOptimize(M.size());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(K.IdHits.size()));
}

// Arguments: {large key set, hit}.
#define HT_LOOKUP_ARGS ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"large", "hit"})
// The macro expands to chained calls and so has to follow an arrow. It gives four runs per
// benchmark: both key sets, each with hits and with misses.
BENCHMARK(BM_Ours_StringLookup)->HT_LOOKUP_ARGS;
BENCHMARK(BM_Std_StringLookup)->HT_LOOKUP_ARGS;
BENCHMARK(BM_Ours_IdLookup)->HT_LOOKUP_ARGS;
BENCHMARK(BM_Std_IdLookup)->HT_LOOKUP_ARGS;
BENCHMARK(BM_Ours_StringInsert)->Arg(0)->Arg(1)->ArgName("large");
BENCHMARK(BM_Std_StringInsert)->Arg(0)->Arg(1)->ArgName("large");
BENCHMARK(BM_Ours_IdInsert)->Arg(0)->Arg(1)->ArgName("large");
BENCHMARK(BM_Std_IdInsert)->Arg(0)->Arg(1)->ArgName("large");

}  // namespace

// The standard main is enough here, since the key sets are made on first use by the benchmarks
// themselves.
BENCHMARK_MAIN();
