// XML text to tree and JSON text to tree, in MB/s of input bytes, against the peers that Debian packages (libxml2's
// xmlReadMemory and pugixml for XML, nlohmann-json for JSON) on the same generated input in the same run. The
// peers are linked only when the build found them (TAMBERLOOK_BENCH_LIBXML2 and friends); the ratio to them is the
// figure that counts. Our figures include the UTF-8 to UTF-16 conversion, since the peers start from bytes too.
#include <benchmark/benchmark.h>

#include <string>

#include "markup/markup_startup.h"
#include "markup/xml_node.h"
#include "platform/rtl/unicode.h"

#ifdef TAMBERLOOK_BENCH_LIBXML2
#include <libxml/parser.h>
#endif
#ifdef TAMBERLOOK_BENCH_PUGIXML
#include <pugixml.hpp>
#endif
#ifdef TAMBERLOOK_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

std::string gXml;
std::string gJson;

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa",
                              "lambda", "m\xC3\xBC", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau", "upsilon"};

std::string Words(unsigned& seed, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i) s += ' ';
    s += kWords[(seed >> 16) % 20];
  }
  return s;
}

// A settings/message-log shaped document of about target bytes: records with attributes, text, nesting and some
// escaped characters, indented as people write it.
std::string GenerateXml(size_t target) {
  unsigned seed = 42;
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<log version=\"2\">\n";
  for (int i = 0; s.size() < target; ++i) {
    s += "  <message id=\"" + std::to_string(i) + "\" from=\"user" + std::to_string(i % 17) +
         "@example.org\" time=\"2026-12-13T14:" + std::to_string(i % 60) + ":00\">\n";
    s += "    <body>" + Words(seed, 12) + " &amp; " + Words(seed, 4) + "</body>\n";
    s += "    <meta><flag name=\"read\" value=\"true\"/><flag name=\"starred\" value=\"false\"/></meta>\n";
    s += "  </message>\n";
  }
  return s + "</log>\n";
}

std::string GenerateJson(size_t target) {
  unsigned seed = 7;
  std::string s = "{\"version\": 2, \"messages\": [\n";
  for (int i = 0; s.size() < target; ++i) {
    if (i) s += ",\n";
    s += "  {\"id\": " + std::to_string(i) + ", \"from\": \"user" + std::to_string(i % 17) +
         "@example.org\", \"time\": 1.5e9, \"body\": \"" + Words(seed, 12) + " \\u00e9 \\\"q\\\"\", \"read\": true, "
         "\"tags\": [\"a\", \"b\", null, 3.25], \"meta\": {\"starred\": false, \"size\": -17}}";
  }
  return s + "\n]}\n";
}

void SetBytes(benchmark::State& state, const std::string& input) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

void BM_XmlTamberlook(benchmark::State& state) {
  for (auto _ : state) {
    auto root = ht::THtXMLNode::Create(ht::Utf8ToUtf16(gXml));
    benchmark::DoNotOptimize(root.get());
  }
  SetBytes(state, gXml);
}
BENCHMARK(BM_XmlTamberlook)->Unit(benchmark::kMillisecond);

void BM_XmlWriteTamberlook(benchmark::State& state) {
  auto root = ht::THtXMLNode::Create(ht::Utf8ToUtf16(gXml));
  for (auto _ : state) benchmark::DoNotOptimize(root->UTF8Code(true));
  SetBytes(state, gXml);
}
BENCHMARK(BM_XmlWriteTamberlook)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_LIBXML2
void BM_XmlLibxml2(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(gXml.data(), static_cast<int>(gXml.size()), nullptr, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  SetBytes(state, gXml);
}
BENCHMARK(BM_XmlLibxml2)->Unit(benchmark::kMillisecond);
#endif

#ifdef TAMBERLOOK_BENCH_PUGIXML
void BM_XmlPugixml(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(gXml.data(), gXml.size()));
  }
  SetBytes(state, gXml);
}
BENCHMARK(BM_XmlPugixml)->Unit(benchmark::kMillisecond);
#endif

void BM_JsonTamberlook(benchmark::State& state) {
  for (auto _ : state) {
    auto root = ht::THtXMLNode::CreatefromJSON(ht::Utf8ToUtf16(gJson));
    benchmark::DoNotOptimize(root.get());
  }
  SetBytes(state, gJson);
}
BENCHMARK(BM_JsonTamberlook)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_NLOHMANN
void BM_JsonNlohmann(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(gJson));
  SetBytes(state, gJson);
}
BENCHMARK(BM_JsonNlohmann)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  ht::MarkupStartup();
  gXml = GenerateXml(2 << 20);
  gJson = GenerateJson(2 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::MarkupShutdown();
  return 0;
}
