// Keyword lookups by name, as the style sheet reader makes them: the hashed index against a plain scan of the
// names (what a lookup through type information would do).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"

namespace ht {
// Runs one list of ten display keywords through two lookups that map a name to an enumerator. Both
// benchmarks pass the prefix ds beside the keyword, so inline-block stands for dsInlineBlock. One
// round is the whole list and the rate counts keywords, so the two figures compare directly.
HT_ENUM(TBenchDisplay, dsNone, dsInline, dsBlock, dsInlineBlock, dsListItem, dsTable, dsInlineTable, dsTableRowGroup,
        dsTableHeaderGroup, dsTableFooterGroup, dsTableRow, dsTableColumnGroup, dsTableColumn, dsTableCell,
        dsTableCaption, dsFlex, dsInlineFlex, dsGrid, dsInlineGrid, dsContents, dsRunIn)
}  // namespace ht

namespace {

using namespace ht;

const std::vector<String>& Keywords() {
  // Two misses, unknown and inherit, and one upper-case name keep failed lookups and case folding
  // in both figures.
  static const std::vector<String> k = {u"inline-block", u"table-cell", u"none",    u"block",   u"list-item",
                                        u"flex",         u"unknown",    u"inherit", u"run-in", u"TABLE-ROW"};
  return k;
}

Integer LinearLookup(const TEnumInfo* info, StringView name, StringView prefix) {
  // Builds the enumerator's spelling, prefix first and hyphens dropped: TABLE-ROW becomes
  // dsTABLEROW, which SameText matches without regard to case at index 10. A miss compares all 21
  // names before it gives -1.
  String key(prefix);
  for (Char c : name)
    if (c != u'-') key.push_back(c);
  for (Integer i = 0; i < info->Count; ++i)
    if (SameText(info->Name(i), key)) return i;
  return -1;
}

void BM_EnumValueByName_Hashed(benchmark::State& state) {
  for (auto _ : state)
    for (const String& k : Keywords()) benchmark::DoNotOptimize(EnumValueByName<TBenchDisplay>(k, u"ds"));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Keywords().size()));
}
BENCHMARK(BM_EnumValueByName_Hashed);

void BM_EnumValueByName_LinearScan(benchmark::State& state) {
  const TEnumInfo* info = EnumTypeInfo<TBenchDisplay>();
  for (auto _ : state)
    for (const String& k : Keywords()) benchmark::DoNotOptimize(LinearLookup(info, k, u"ds"));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Keywords().size()));
}
BENCHMARK(BM_EnumValueByName_LinearScan);

}  // namespace

BENCHMARK_MAIN();
