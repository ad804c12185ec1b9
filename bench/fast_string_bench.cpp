// TFastString against std::u16string with += on the same work: appending the pieces of a serialised document (tags,
// attribute names and values, text), integers and two-decimal numbers, then taking the whole text as one string.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "base/fast_string.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

// Builds three inputs (text pieces, integers, doubles) and times appending each with TFastString
// and with std::u16string. The inputs are static vectors filled on first use from fixed seeds, so
// both sides of a pair read the same data, and each benchmark fetches its input ahead of the timed
// loop. Every round starts from an empty string and ends with a complete String, so buffer growth
// and, for TFastString, the closing AsString are part of the time.
const std::vector<String>& Pieces() {
  static std::vector<String> P;
  if (!P.empty()) return P;
  const char* const Words[] = {"<",     "div",  " ",          "class", "=\"", "content", "\"", ">",
                               "Hello", "</",   "span",       "\n",    "  ",  "a",       "href",
                               "https://example.com/path?q=1", "The quick brown fox jumps over the lazy dog. "};
  std::mt19937 Rng(1);
  for (int I = 0; I < 100000; ++I) P.push_back(U(Words[Rng() % (sizeof(Words) / sizeof(Words[0]))]));
  return P;
}

const std::vector<Integer>& Ints() {
  static std::vector<Integer> V;
  if (V.empty()) {
    std::mt19937 Rng(2);
    // The cast comes before the subtraction because Rng() is unsigned: a remainder of 3 must give
    // -9997, not a wrapped value. The results run from -10000 to 9999.
    for (int I = 0; I < 100000; ++I) V.push_back(static_cast<Integer>(Rng() % 20000) - 10000);
  }
  return V;
}

const std::vector<double>& Doubles() {
  static std::vector<double> V;
  if (V.empty()) {
    std::mt19937 Rng(3);
    std::uniform_real_distribution<double> D(-500.0, 500.0);
    for (int I = 0; I < 100000; ++I) V.push_back(D(Rng));
  }
  return V;
}

void BM_FastString_Text(benchmark::State& State) {
  const auto& P = Pieces();
  size_t Units = 0;
  for (auto _ : State) {
    TFastString S(65535);
    for (const String& X : P) S.Add(X);
    String Out = S.AsString();
    Units = Out.size();
    benchmark::DoNotOptimize(Out.data());
  }
  // A String unit is two bytes wide. The last round's length serves for all, since each round
  // appends the same pieces.
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Units * 2));
}

void BM_U16String_Text(benchmark::State& State) {
  const auto& P = Pieces();
  size_t Units = 0;
  for (auto _ : State) {
    String Out;
    for (const String& X : P) Out += X;
    Units = Out.size();
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Units * 2));
}

// Appends the decimal text of V to Out the way a std::u16string user would: std::to_chars, then +=.
void AppendStd(String& Out, long long V) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char Buf[24];
  const auto R = std::to_chars(Buf, Buf + sizeof(Buf), V);
  // to_chars writes no terminator, so R.ptr marks the end. The range append widens each char to a
  // UTF-16 unit, which is exact for digits and the minus sign.
  Out.append(Buf, R.ptr);
}

void BM_FastString_Integers(benchmark::State& State) {
  const auto& V = Ints();
  for (auto _ : State) {
    TFastString S(65535);
    for (Integer X : V) S.Add(X).AddChar(u' ');
    String Out = S.AsString();
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(V.size()));
}

void BM_U16String_Integers(benchmark::State& State) {
  const auto& V = Ints();
  for (auto _ : State) {
    String Out;
    for (Integer X : V) {
      AppendStd(Out, X);
      Out += u' ';
    }
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(V.size()));
}

void BM_FastString_Decimals(benchmark::State& State) {
  const auto& V = Doubles();
  for (auto _ : State) {
    TFastString S(65535);
    for (double X : V) S.Add(X, 2).AddChar(u' ');
    String Out = S.AsString();
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(V.size()));
}

// The closest std counterpart: fixed notation with two decimals (it keeps trailing zeros and the leading 0).
void BM_U16String_Decimals(benchmark::State& State) {
  const auto& V = Doubles();
  for (auto _ : State) {
    String Out;
    for (double X : V) {
      // The longest text possible here, -500.00, has 7 characters.
      char Buf[64];
      const auto R = std::to_chars(Buf, Buf + sizeof(Buf), X, std::chars_format::fixed, 2);
      Out.append(Buf, R.ptr);
      Out += u' ';
    }
    benchmark::DoNotOptimize(Out.data());
  }
  // The rate counts numbers, not bytes, because the two sides write texts of different length for
  // the same values: 0.5 becomes 0.50 here.
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(V.size()));
}

// Benchmarks run in the order of registration, so the results of each pair stand next to each
// other.
BENCHMARK(BM_FastString_Text);
BENCHMARK(BM_U16String_Text);
BENCHMARK(BM_FastString_Integers);
BENCHMARK(BM_U16String_Integers);
BENCHMARK(BM_FastString_Decimals);
BENCHMARK(BM_U16String_Decimals);

}  // namespace

BENCHMARK_MAIN();
