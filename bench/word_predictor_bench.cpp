// Word completion: one prediction as the editor asks for it on every typed character, on statistics learned from
// 1 MB of chat text; learning itself; and reading data files, the program's "predict.dat" and one of 10 MB.
//
// The 1 MB of text is a walk over the word pairs of the project's training sentences with a fixed seed, so the
// statistics have the shape of chat text without repeating it line by line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "edit_tools/edit_tools_startup.h"
#include "edit_tools/word_predictor.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

std::filesystem::path ExeDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::vector<std::vector<std::string>> TrainingSentences() {
  std::ifstream In(TAMBERLOOK_PREDICT_TEXT, std::ios::binary);
  std::vector<std::vector<std::string>> Sentences;
  std::string Line;
  while (std::getline(In, Line)) {
    std::istringstream Words(Line);
    std::vector<std::string> S;
    for (std::string W; Words >> W;) S.push_back(W);
    if (!S.empty()) Sentences.push_back(std::move(S));
  }
  if (Sentences.empty()) {
    std::fprintf(stderr, "cannot read %s\n", TAMBERLOOK_PREDICT_TEXT);
    std::exit(1);
  }
  return Sentences;
}

struct TCorpus {
  String Text;
  std::vector<std::pair<String, String>> Queries;  // prefix before the caret, typed beginning
};

const TCorpus& Corpus() {
  static const TCorpus C = [] {
    const auto Sentences = TrainingSentences();
    std::map<std::string, std::vector<std::string>> Next;  // "" follows the last word of a sentence
    std::vector<std::string> Starts;
    for (const auto& S : Sentences) {
      Starts.push_back(S[0]);
      for (size_t I = 0; I < S.size(); ++I) Next[S[I]].push_back(I + 1 < S.size() ? S[I + 1] : std::string());
    }
    std::mt19937 Rng(7);
    std::string Text;
    TCorpus R;
    while (Text.size() < 1000000) {
      std::string W = Starts[Rng() % Starts.size()];
      std::string Line = W;
      for (int N = 0; N < 30; ++N) {
        const auto& Choices = Next[W];
        const std::string& Following = Choices[Rng() % Choices.size()];
        if (Following.empty()) break;
        if (R.Queries.size() < 4096 && Rng() % 8 == 0) {
          // The editor passes the text before the caret and the letters typed so far of the next word.
          const size_t Typed = Rng() % 3;
          R.Queries.emplace_back(Utf8ToUtf16(Line + " "), Utf8ToUtf16(Following.substr(0, Typed)));
        }
        W = Following;
        Line += " " + W;
      }
      Text += Line + "\n";
    }
    R.Text = Utf8ToUtf16(Text);
    return R;
  }();
  return C;
}

void BM_Predict(benchmark::State& State) {
  const TCorpus& C = Corpus();
  THtWordPredictor P;
  P.Parse(C.Text);
  size_t I = 0, Found = 0;
  for (auto _ : State) {
    const auto& [Prefix, Starts] = C.Queries[I++ % C.Queries.size()];
    const String Word = P.Predict(Prefix, Starts);
    Found += !Word.empty();
    benchmark::DoNotOptimize(Word.data());
  }
  State.counters["words"] = P.WordCount();
  State.counters["answered"] = benchmark::Counter(static_cast<double>(Found) / static_cast<double>(State.iterations()));
}
BENCHMARK(BM_Predict);

void BM_Parse(benchmark::State& State) {
  const TCorpus& C = Corpus();
  for (auto _ : State) {
    THtWordPredictor P;
    P.Parse(C.Text);
    benchmark::DoNotOptimize(P.WordCount());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(C.Text.size() * 2));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void LoadFile(benchmark::State& State, const std::filesystem::path& Path) {
  const String Name = Utf8ToUtf16(Path.string());
  for (auto _ : State) {
    THtWordPredictor P;
    P.LoadfromFile(Name);
    benchmark::DoNotOptimize(P.WordCount());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(Path)));
}

void BM_LoadProgramFile(benchmark::State& State) { LoadFile(State, ExeDir() / "predict.dat"); }
BENCHMARK(BM_LoadProgramFile)->Unit(benchmark::kMillisecond);

// 10 MB laid out as the writer does: 40000 words, each with 5 contexts of 4 successors.
std::filesystem::path LargeFile() {
  static const std::filesystem::path Path = [] {
    const auto Path = std::filesystem::temp_directory_path() / ("ht_predict_bench_" + std::to_string(::getpid()));
    TMemoryStream S;
    const Integer Words = 40000;
    std::mt19937 Rng(11);
    S.WriteInt32(Words);
    for (Integer ID = 1; ID <= Words; ++ID) {
      const std::string Key = ID == 1 ? std::string(".") : "w" + std::to_string(ID * 7919 % 1000003);
      S.WriteInt32(ID);
      S.WriteSmallInt(ID == 1 ? 0 : 5);
      S.WriteByte(static_cast<Byte>(Key.size()));
      S.WriteRaw(Key);
      S.WriteRaw(Key);
      if (ID == 1) continue;
      for (Integer C = 0; C < 5; ++C) {
        S.WriteInt32(1 + C * (Words / 5) + static_cast<Integer>(Rng() % (Words / 5)));  // ascending
        S.WriteInt32(static_cast<Integer>(Rng() % 100));
        S.WriteSmallInt(4);
        for (Integer N = 0; N < 4; ++N) {
          S.WriteInt32(1 + static_cast<Integer>(Rng() % Words));
          S.WriteInt32(40 - N * 10);
          S.WriteByte(static_cast<Byte>(2 + Rng() % 200));
        }
      }
    }
    S.SaveToFile(Utf8ToUtf16(Path.string()));
    return Path;
  }();
  return Path;
}

void BM_LoadLargeFile(benchmark::State& State) { LoadFile(State, LargeFile()); }
BENCHMARK(BM_LoadLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ht::EditToolsStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code Ignored;
  std::filesystem::remove(std::filesystem::temp_directory_path() / ("ht_predict_bench_" + std::to_string(::getpid())),
                          Ignored);
  ht::EditToolsShutdown();
  return 0;
}
