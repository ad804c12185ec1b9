// Spell checking as the editor asks for it: every word of a paragraph when it is first painted (CheckWord) and the
// suggestions for a misspelt word, with the machine's en_US hunspell dictionary, beside enchant itself on the same
// words in the same run (enchant_dict_check, enchant_dict_suggest); and words the checker's rules decide without
// asking a dictionary (capitals, digits, inner capitals), whose back-end calls per word are counted.
//
// The words come from the dictionary's own word list: 100,000 lower-case words, every tenth made wrong by swapping
// two letters (kept only when enchant rejects it). The program reaches enchant through its seam, converting every
// word from UTF-16.
#include <benchmark/benchmark.h>
#include <enchant.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_counters.h"
#include "edit_tools/spell_checker.h"
#include "platform/rtl/unicode.h"
#include "platform/spell/enchant_service.h"
#include "platform/spell/spell_startup.h"

namespace {

using namespace ht;

constexpr const char* kDictionaryWords = "/usr/share/hunspell/en_US.dic";
constexpr size_t kCheckWords = 100000;
constexpr size_t kSuggestWords = 300;

// Enchant as other programs use it: a broker of its own, en_US from hunspell.
struct TPeer {
  EnchantBroker* Broker = enchant_broker_init();
  EnchantDict* Dict = nullptr;
  TPeer() {
    enchant_broker_set_ordering(Broker, "en_US", "hunspell");
    Dict = enchant_broker_request_dict(Broker, "en_US");
  }
  ~TPeer() {
    if (Dict) enchant_broker_free_dict(Broker, Dict);
    enchant_broker_free(Broker);
  }
  bool Check(const std::string& w) const { return enchant_dict_check(Dict, w.data(), ssize_t(w.size())) == 0; }
};

struct TWords {
  std::vector<std::string> Utf8;
  std::vector<String> Utf16;
  std::vector<std::string> WrongUtf8;  // the first kSuggestWords misspelt words
  std::vector<String> WrongUtf16;
};

TPeer& Peer() {
  static TPeer P;
  return P;
}

const TWords* Words() {
  static const std::unique_ptr<TWords> W = []() -> std::unique_ptr<TWords> {
    if (!Peer().Dict) return nullptr;
    std::ifstream in(kDictionaryWords);
    std::vector<std::string> plain;
    std::string line;
    std::getline(in, line);  // the word count
    while (std::getline(in, line)) {
      line = line.substr(0, line.find('/'));
      if (line.size() < 3 || line.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
      plain.push_back(line);
    }
    if (plain.size() < 1000) return nullptr;
    auto words = std::make_unique<TWords>();
    size_t next = 0;
    const auto take = [&] { return plain[(next++ * 7919) % plain.size()]; };
    while (words->Utf8.size() < kCheckWords) {
      std::string w = take();
      if (words->Utf8.size() % 10 == 9) {
        // Misspelt: two inner letters swapped, kept only when that makes the word wrong.
        for (size_t i = 1; i + 1 < w.size(); ++i) {
          std::string m = w;
          std::swap(m[i], m[i + 1]);
          if (!Peer().Check(m)) {
            w = m;
            break;
          }
        }
        if (Peer().Check(w)) continue;
        if (words->WrongUtf8.size() < kSuggestWords) {
          words->WrongUtf8.push_back(w);
          words->WrongUtf16.push_back(Utf8ToUtf16(w));
        }
      }
      words->Utf8.push_back(w);
      words->Utf16.push_back(Utf8ToUtf16(w));
    }
    return words;
  }();
  return W.get();
}

THtWinSpellChecker& Checker() {
  static THtWinSpellChecker C = [] {
    spell::SpellStartup();
    return THtWinSpellChecker(spell::SharedEnchantService(), {u"en_US"});
  }();
  return C;
}

bool Ready(benchmark::State& state) {
  if (!Words()) {
    state.SkipWithError("no en_US hunspell dictionary (hunspell-en-us)");
    return false;
  }
  if (Checker().LangCount() != 1) {
    state.SkipWithError("enchant offers no en_US");
    return false;
  }
  return true;
}

void BM_EnchantCheck(benchmark::State& state) {
  if (!Ready(state)) return;
  size_t wrong = 0;
  for (auto _ : state) {
    for (const std::string& w : Words()->Utf8) wrong += Peer().Check(w) ? 0 : 1;
  }
  benchmark::DoNotOptimize(wrong);
  state.counters["us_per_word"] = htbench::TimePerItem(state, kCheckWords, 1e6);
}
BENCHMARK(BM_EnchantCheck)->Unit(benchmark::kMillisecond);

void BM_CheckWord(benchmark::State& state) {
  if (!Ready(state)) return;
  size_t wrong = 0;
  THtWinSpellChecker& checker = Checker();
  const String lang;
  for (auto _ : state) {
    for (const String& w : Words()->Utf16) wrong += checker.CheckWord(w, lang) ? 0 : 1;
  }
  benchmark::DoNotOptimize(wrong);
  state.counters["us_per_word"] = htbench::TimePerItem(state, kCheckWords, 1e6);
  state.counters["wrong"] = double(wrong) / double(state.iterations());
}
BENCHMARK(BM_CheckWord)->Unit(benchmark::kMillisecond);

// Words the rules decide: capitals only, digits, inner capitals. They never reach the dictionary.
void BM_CheckWordByRules(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::vector<String> words{u"NASA", u"HTML", u"2024", u"iPhone", u"McDonald", u"UTF-8", u"eBay", u"ÉTÉ"};
  THtWinSpellChecker& checker = Checker();
  const spell::TSpellCallCounts before = spell::SharedEnchantService()->Calls();
  size_t correct = 0;
  for (auto _ : state) {
    for (const String& w : words) correct += checker.CheckWord(w, String()) ? 1 : 0;
  }
  benchmark::DoNotOptimize(correct);
  const spell::TSpellCallCounts after = spell::SharedEnchantService()->Calls();
  state.counters["ns_per_word"] = htbench::TimePerItem(state, double(words.size()));
  state.counters["calls_per_word"] =
      double(after.Check - before.Check) / double(words.size() * state.iterations());
}
BENCHMARK(BM_CheckWordByRules);

void BM_EnchantSuggest(benchmark::State& state) {
  if (!Ready(state)) return;
  size_t total = 0;
  for (auto _ : state) {
    for (const std::string& w : Words()->WrongUtf8) {
      size_t n = 0;
      char** list = enchant_dict_suggest(Peer().Dict, w.data(), ssize_t(w.size()), &n);
      total += n;
      if (list) enchant_dict_free_string_list(Peer().Dict, list);
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["ms_per_word"] = htbench::TimePerItem(state, double(Words()->WrongUtf8.size()), 1e3);
}
BENCHMARK(BM_EnchantSuggest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Suggest(benchmark::State& state) {
  if (!Ready(state)) return;
  size_t total = 0;
  THtWinSpellChecker& checker = Checker();
  for (auto _ : state) {
    for (const String& w : Words()->WrongUtf16) total += checker.Suggest(w, String()).size();
  }
  benchmark::DoNotOptimize(total);
  state.counters["ms_per_word"] = htbench::TimePerItem(state, double(Words()->WrongUtf16.size()), 1e3);
}
BENCHMARK(BM_Suggest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
