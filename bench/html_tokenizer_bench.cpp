// The markup reader alone, without a tree: the pull parser's items over a document, in MB/s of the document's
// UTF-8 bytes; the same with the encoding detection and decoding of the bytes first; and the bare tokenizer.
//
//   bench_html_tokenizer [FILE.html] [benchmark options]
//
// Without a file the benchmark generates a 1 MB document of realistic shape (paragraphs with inline markup and
// character references, links with attributes, tables, lists).
#include <benchmark/benchmark.h>

#include "bench_input.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "markup/html_parser.h"
#include "markup/markup_startup.h"
#include "platform/rtl/unicode.h"

namespace {

// Both are filled once in main before a benchmark runs and only read afterwards. gText is the
// decoded form of gBytes, and each rate is computed from gBytes.size(), so the three MB/s figures
// share one base.
std::string gBytes;
ht::String gText;

// The seed is fixed, so every run measures the same document. Size is tested only between
// balloons, so the result passes target by up to one balloon plus the closing tags.
std::string GenerateDocument(size_t target) {
  static const char* const kWords[] = {"chat",   "message", "balloon", "sent",  "today", "window", "picture",
                                       "link",   "friend",  "meeting", "later", "file",  "yes",    "no",
                                       "thanks", "Привет",  "мир",     "café",  "naïve", "日本語"};
  unsigned seed = 2026;
  auto next = [&seed] {
    // Unsigned arithmetic wraps, which the generator relies on. The low bits of such a sequence
    // repeat quickly, so bits 16 to 30 are returned, giving 0 to 32767.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  auto words = [&](std::string& out, int n) {
    for (int i = 0; i < n; ++i) {
      if (i) out += ' ';
      out += kWords[next() % (sizeof kWords / sizeof *kWords)];
    }
  };
  // The script holds a bare < and &&, which a reader must take as script text and not as a tag or
  // a character reference.
  std::string doc =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Conversation</title>"
      "<style>.msg { margin: 0 0 4px } .me { text-align: right }</style>"
      "<script>function show(id) { if (id < 3 && id > 0) return id; }</script></head><body>\n";
  int n = 0;
  while (doc.size() < target) {
    ++n;
    // The minutes stay at two digits: n = 49 gives 12:59 and n = 50 gives 12:10.
    doc += "<div class=\"msg" + std::string(n % 3 == 0 ? " me" : "") + "\" id=\"m" + std::to_string(n) +
           "\" data-time=\"12:" + std::to_string(10 + n % 50) + "\">\n<p>";
    words(doc, 10);
    doc += " <b>";
    words(doc, 2);
    doc += "</b> &amp; <i>";
    words(doc, 3);
    doc += "</i> &mdash; <a href=\"https://example.com/chat/" + std::to_string(next()) +
           "?q=1&amp;lang=en\" title=\"Open &quot;link&quot;\" target=_blank>";
    words(doc, 2);
    doc += "</a>&nbsp;&copy; ";
    words(doc, 8);
    // This character lies above U+FFFF, so it takes two UTF-16 units once decoded.
    doc += " &#x1F600;</p>\n";
    // The extras follow separate cycles: balloon 12 gets a list and a table, and balloon 60 is the
    // first to get the comment too.
    if (n % 4 == 0) {
      doc += "<ul>";
      for (int i = 0; i < 3; ++i) {
        doc += "<li>";
        words(doc, 4);
        doc += "</li>";
      }
      doc += "</ul>\n";
    }
    if (n % 6 == 0) {
      doc += "<table border=1 cellpadding=\"2\"><tr><th>Name</th><th>Size</th></tr>";
      for (int r = 0; r < 3; ++r)
        doc += "<tr><td><img src=\"img/f" + std::to_string(r) + ".png\" width=16 height=16 alt=\"\"> report-" +
               std::to_string(next()) + ".pdf</td><td align=right>" + std::to_string(next()) + " KB</td></tr>";
      doc += "</table>\n";
    }
    if (n % 10 == 0) doc += "<!-- balloon " + std::to_string(n) + " --><br/>\n";
    doc += "</div>\n";
  }
  doc += "</body></html>\n";
  return doc;
}

void CountItems(benchmark::State& state, const ht::String& text) {
  size_t items = 0;
  for (auto _ : state) {
    // Reading uses the parser up, so each iteration builds a new one and its construction is
    // timed.
    ht::THtmlParser HP(text, false);
    while (HP.NextItem()) ++items;
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gBytes.size()));
  // items adds up over all iterations, so the division gives the count for one document.
  state.counters["items"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}

void BM_PullParser(benchmark::State& state) { CountItems(state, gText); }

void BM_DecodeAndPullParser(benchmark::State& state) {
  size_t items = 0;
  for (auto _ : state) {
    // Decoding sits inside the timed loop here, so the gap to BM_PullParser is roughly its cost.
    ht::THtmlParser HP(ht::DecodeMarkupBytes(gBytes), false);
    while (HP.NextItem()) ++items;
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gBytes.size()));
}

void BM_Tokenizer(benchmark::State& state) {
  size_t tokens = 0;
  for (auto _ : state) {
    ht::THTMLTokenizer T(gText, false);
    while (T.NextToken(true)) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gBytes.size()));
}

BENCHMARK(BM_PullParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndPullParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ht::MarkupStartup();
  const std::optional<std::string> input = htbench::InitializeWithInputFile(argc, argv);
  gBytes = input ? *input : GenerateDocument(1 << 20);
  // Decoded before the run and outside any timing, since BM_PullParser and BM_Tokenizer read gText
  // directly.
  gText = ht::DecodeMarkupBytes(gBytes);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::MarkupShutdown();
  return 0;
}
