// The clipboard exchange's own work on a large copy and paste, through the in-memory clipboard (no display): a
// copy of a 1 MB message (UTF-8 fragment, CF_HTML, text), a paste of another program's 1 MB "text/html" in UTF-8
// and in UTF-16 (decoded and wrapped in CF_HTML), and the CF_HTML builder alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "viewer/clipboard.h"

namespace {

using namespace ht;

// About 1 MB of chat HTML with some text beyond ASCII.
const String& Message() {
  static const String html = [] {
    String s;
    while (s.size() < 1000000) s += u"<p class=\"msg\">Gr\u00fc\u00dfe aus K\u00f6ln, <b>bis gleich</b> \u263a</p>\r\n";
    return s;
  }();
  return html;
}

std::shared_ptr<THtMemoryClipboard> Memory() {
  static const auto memory = [] {
    auto m = std::make_shared<THtMemoryClipboard>();
    HtSetClipboardService(m);
    return m;
  }();
  return memory;
}

void BM_CopyHTMLAndText(benchmark::State& state) {
  Memory();
  const String& html = Message();
  for (auto _ : state) THtClipboard::SetHTML(html, html, u"/home/user/chat.html");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size() * 2));
}
BENCHMARK(BM_CopyHTMLAndText)->Unit(benchmark::kMillisecond);

void PasteTextHTML(benchmark::State& state, const std::string& bytes) {
  auto memory = Memory();
  memory->SetFormats({{"text/html", bytes}});
  memory->ReleaseOwnership();
  for (auto _ : state) benchmark::DoNotOptimize(THtClipboard::GetHTML());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_PasteTextHTMLUtf8(benchmark::State& state) { PasteTextHTML(state, Utf16ToUtf8(Message())); }
BENCHMARK(BM_PasteTextHTMLUtf8)->Unit(benchmark::kMillisecond);

void BM_PasteTextHTMLUtf16(benchmark::State& state) {
  std::string bytes = "\xff\xfe";
  for (Char c : Message()) {
    bytes += static_cast<char>(c & 255);
    bytes += static_cast<char>(c >> 8);
  }
  PasteTextHTML(state, bytes);
}
BENCHMARK(BM_PasteTextHTMLUtf16)->Unit(benchmark::kMillisecond);

void BM_BuildCFHTML(benchmark::State& state) {
  const std::string fragment = Utf16ToUtf8(Message());
  for (auto _ : state) benchmark::DoNotOptimize(BuildCFHTML(fragment, "file%3a%2f%2f%2fhome%2fuser%2fchat.html"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fragment.size()));
}
BENCHMARK(BM_BuildCFHTML)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
