// Pasting a page: a generated chat page (balloons with bold text and links), as the clipboard hands it over with its
// header, cleaned as clipboard HTML and inserted into a paragraph in the middle of a word, with the layout that
// follows; beside it libxml2's HTML parser on the same bytes in the same run (only parsing into a tree, so the ratio
// says what insertion and layout cost on top of a parse). Then hostile fragments pasted the same way: a row without
// cells, elements never closed, end tags that close nothing, a long run of inline elements before a block, long
// attribute lists, deep nesting and many list items.
//
// Every case runs at n and 8n bytes (n = 128 KiB, the chat also at 1 MiB); the goals are the chat page at 1 MiB
// within 15 times libxml2's parse and a cost ratio of at most 8 between n and 8n.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "chat_layout_input.h"
#include "editor/core/editor_core.h"
#include "editor/editor_test_host.h"
#include "elements/elements_startup.h"
#include "platform/rtl/unicode.h"

#ifdef TAMBERLOOK_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#endif

namespace {

using ht::String;

// The chat page's body content of about Bytes bytes of UTF-8.
std::string ChatFragment(long Bytes) {
  std::string out;
  for (int i = 0; static_cast<long>(out.size()) < Bytes; ++i) out += ht::Utf16ToUtf8(htbench::ChatBalloon(i));
  return out;
}

// Piece repeated between Head and Tail up to about Bytes bytes.
std::string Repeated(const std::string& Head, const std::string& Piece, const std::string& Tail, long Bytes) {
  std::string out = Head;
  while (static_cast<long>(out.size() + Tail.size()) < Bytes) out += Piece;
  return out + Tail;
}

String AsClipboard(const std::string& Fragment) {
  return ht::Utf8ToUtf16(
      "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000\r\nEndFragment:000000\r\n"
      "SourceURL:https://example.org/chat/page.html\r\n<html><body><!--StartFragment-->\r\n" +
      Fragment + "\r\n<!--EndFragment--></body></html>");
}

// One paste per iteration into a fresh editor; the editor's set-up is not timed.
void Paste(benchmark::State& state, const std::string& Fragment) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  const String clipboard = AsClipboard(Fragment);
  const auto newHost = [] {
    auto host = std::make_unique<ht::TTestEditorHost>(u"<p id=a>before after</p>", 600);
    (void)host->CarettoElement(host->ById(u"a")->NextLineElement(), 4, true, false);
    return host;
  };
  // One paste before the timed ones: the first in the process pays for the heap's growth (page faults on fresh
  // memory), which at 1 MiB doubles a single timed run and is no cost of pasting.
  {
    auto host = newHost();
    String html = clipboard;
    host->CleanClipboardHTML(html);
    benchmark::DoNotOptimize(host->AddHTMLAtCursor(html));
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto host = newHost();
    String html = clipboard;
    state.ResumeTiming();
    host->CleanClipboardHTML(html);
    benchmark::DoNotOptimize(host->AddHTMLAtCursor(html));
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Fragment.size()));
}

void BM_PasteChatPage(benchmark::State& state) { Paste(state, ChatFragment(state.range(0))); }
BENCHMARK(BM_PasteChatPage)->Arg(128 << 10)->Arg(256 << 10)->Arg(512 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same page loaded as a document of its own and laid out: what paste adds to a plain load.
void BM_LoadChatPage(benchmark::State& state) {
  static const bool started = (ht::ElementsStartup(), ht::TestCanvasLog()->Enabled = false, true);
  (void)started;
  const std::string fragment = ChatFragment(state.range(0));
  const String html = u"<p>before " + ht::Utf8ToUtf16(fragment) + u" after</p>";
  {
    // One untimed load first, as the paste runs have (the heap's first growth is no cost of loading).
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    doc->EditorMode = true;
    doc->SetInnerHTML(html);
    doc->RecalcIndexes();
    doc->CalcSize(600, 600);
  }
  for (auto _ : state) {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    doc->EditorMode = true;
    doc->SetInnerHTML(html);
    doc->RecalcIndexes();
    doc->CalcSize(600, 600);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fragment.size()));
}
BENCHMARK(BM_LoadChatPage)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_LIBXML2
void BM_Libxml2ParseChatPage(benchmark::State& state) {
  const std::string bytes = ChatFragment(state.range(0));
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8", options);
    benchmark::DoNotOptimize(doc);
    if (doc) xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Libxml2ParseChatPage)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
#endif

void BM_PasteRowWithoutCell(benchmark::State& state) {
  Paste(state, Repeated("<table><tr>", "<tr>x", "</table>", state.range(0)));
}
void BM_PasteUnclosedElements(benchmark::State& state) { Paste(state, Repeated("", "<b><i>x", "", state.range(0))); }
void BM_PasteStrayEndTags(benchmark::State& state) {
  Paste(state, Repeated("<p>a", "</b></i></span>", "</p>", state.range(0)));
}
void BM_PasteManyAttributes(benchmark::State& state) {
  std::string attrs;
  for (long i = 0; static_cast<long>(attrs.size()) < state.range(0); ++i)
    attrs += " data-z" + std::to_string(1000000 - i) + "=\"v\" onclick" + std::to_string(i) + "=\"x()\"";
  Paste(state, "<span" + attrs + ">x</span>");
}
void BM_PasteDeepNesting(benchmark::State& state) { Paste(state, Repeated("", "<span>", "x", state.range(0) / 4)); }
void BM_PasteListItems(benchmark::State& state) { Paste(state, Repeated("", "<li>item</li>", "", state.range(0))); }
void BM_PasteScriptsAndFrames(benchmark::State& state) {
  Paste(state, Repeated("", "<p>t<script>x()</script><iframe src=\"file:///x\"></iframe><img src=\"a.png\"></p>", "",
                        state.range(0)));
}
// Inline elements before the first block go in at the caret ahead of the blocks.
void BM_PasteInlineRunBeforeBlock(benchmark::State& state) {
  Paste(state, Repeated("", "<b>x</b> ", "<p>p</p>", state.range(0)));
}
BENCHMARK(BM_PasteInlineRunBeforeBlock)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRowWithoutCell)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteUnclosedElements)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteStrayEndTags)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteManyAttributes)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteDeepNesting)->Arg(16 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteListItems)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteScriptsAndFrames)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
