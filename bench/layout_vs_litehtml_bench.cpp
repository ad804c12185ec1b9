// The engine beside litehtml (the Debian package, a peer linked into this program only) on the same pages, in one
// process, with the same fonts (the build's fontconfig file): parse and style, the first layout pass at 800 pixels,
// a paint into an 800 x 600 surface, a second layout pass at another width, and freeing the document.
// Pages: the generated chat at 100, 1,000 and 10,000 balloons (its style sheet in a <style> element, so that both
// read the same markup) and five manuals from a Debian machine (bench/data/). Every iteration runs both engines, in
// turn first, and the counters are the medians of the iterations in the thread's processor time: "<phase>_ms" for
// the engine, "peer_<phase>_ms" for litehtml and "<phase>_ratio" (engine / litehtml, the median of the paired
// iterations; below 1 is faster).
// Goals: layout and free at most 0.5 of litehtml's on every page; the second pass on the 10,000-balloon chat at
// most litehtml's first pass.
//   build-bench/bin/bench_layout_vs_litehtml [--benchmark_filter=nettle]
// BM_EngineOnly/<page> runs the engine alone (for a profiler).
// litehtml is given its own small default style sheet (litehtml_container.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "chat_layout_input.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "markup/html_parser.h"
#include "platform/rtl/unicode.h"

#include "bench_counters.h"
#include "litehtml_container.h"

namespace {

constexpr int kViewWidth = 800, kViewHeight = 600;
using htbench::kPeerDefaultCss;
using htbench::TPangoContainer;

// ---- the pages ------------------------------------------------------------------------------------------------------

struct TPage {
  std::string Name;
  std::string Utf8;
};

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ChatPage(int Balloons) {
  ht::String html = ht::String(u"<html><head><style>") + htbench::ChatLayoutCss() + u"</style></head><body>";
  for (int i = 0; i < Balloons; ++i) html += htbench::ChatBalloon(i);
  return ht::Utf16ToUtf8(html + u"</body></html>");
}

// ---- one page through both engines -----------------------------------------------------------------------------

// Phases are timed in the thread's processor time: both engines lay out on this thread, and on a shared machine the
// wall clock mostly measures the other programs.
struct TClock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }
};
double MillisSince(TClock::time_point t0) { return TClock::now() - t0; }

struct TPhases {
  double Parse = 0, Layout = 0, Paint = 0, Relayout = 0, Free = 0;
};

ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

TPhases OursOnce(const std::string& Utf8, ht::THtBitmapGP& Window) {
  TPhases t;
  TClock::time_point t0 = TClock::now();
  auto doc = ht::Construct<ht::THtDocument>(ht::THtCanvasGP::ClassRef());
  doc->Control = Host();
  doc->DefaultBackgroundColor = 0xFFFFFFFFu;
  doc->Parse(ht::DecodeMarkupBytes(Utf8));
  doc->RecalcIndexes();
  doc->RecalcStyles();
  t.Parse = MillisSince(t0);
  t0 = TClock::now();
  doc->CalcSize(kViewWidth, kViewHeight);
  t.Layout = MillisSince(t0);
  t0 = TClock::now();
  const ht::TRect view{0, 0, kViewWidth, kViewHeight};
  Window.FillRect(view, 0xFFFFFFFFu);
  doc->Draw(&Window, view);
  t.Paint = MillisSince(t0);
  t0 = TClock::now();
  doc->CalcSize(kViewWidth - 1, kViewHeight);
  t.Relayout = MillisSince(t0);
  benchmark::DoNotOptimize(doc->ContentHeight);
  t0 = TClock::now();
  doc.reset();
  t.Free = MillisSince(t0);
  return t;
}

TPhases PeerOnce(const std::string& Utf8, litehtml::context& Context, TPangoContainer& Container,
                 cairo_surface_t* Window) {
  TPhases t;
  TClock::time_point t0 = TClock::now();
  litehtml::document::ptr doc = litehtml::document::createFromString(Utf8.c_str(), &Container, &Context);
  t.Parse = MillisSince(t0);
  t0 = TClock::now();
  doc->render(kViewWidth);
  t.Layout = MillisSince(t0);
  t0 = TClock::now();
  cairo_t* cr = cairo_create(Window);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const litehtml::position clip{0, 0, kViewWidth, kViewHeight};
  doc->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  cairo_destroy(cr);
  cairo_surface_flush(Window);
  t.Paint = MillisSince(t0);
  t0 = TClock::now();
  doc->render(kViewWidth - 1);
  t.Relayout = MillisSince(t0);
  benchmark::DoNotOptimize(doc->height());
  t0 = TClock::now();
  doc.reset();
  t.Free = MillisSince(t0);
  return t;
}

void BM_LayoutVsLitehtml(benchmark::State& State, const TPage* Page) {
  ht::ElementsStartup();
  {
    litehtml::context context;
    context.load_master_stylesheet(kPeerDefaultCss);
    TPangoContainer container;
    cairo_surface_t* peerWindow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth, kViewHeight);
    ht::THtBitmapGP ourWindow(kViewWidth, kViewHeight, true);
    std::vector<TPhases> ours, peer;
    // One untimed round first: the fonts both engines load once per process are not part of a layout.
    OursOnce(Page->Utf8, ourWindow);
    PeerOnce(Page->Utf8, context, container, peerWindow);
    bool oursFirst = true;
    for (auto _ : State) {
      if (oursFirst) {
        ours.push_back(OursOnce(Page->Utf8, ourWindow));
        peer.push_back(PeerOnce(Page->Utf8, context, container, peerWindow));
      } else {
        peer.push_back(PeerOnce(Page->Utf8, context, container, peerWindow));
        ours.push_back(OursOnce(Page->Utf8, ourWindow));
      }
      oursFirst = !oursFirst;
    }
    cairo_surface_destroy(peerWindow);
    const auto report = [&](const char* Name, double TPhases::*Phase) {
      std::vector<double> a, b, r;
      for (size_t i = 0; i < ours.size(); ++i) {
        a.push_back(ours[i].*Phase);
        b.push_back(peer[i].*Phase);
        if (peer[i].*Phase > 0) r.push_back(ours[i].*Phase / (peer[i].*Phase));
      }
      State.counters[std::string(Name) + "_ms"] = htbench::Median(a);
      State.counters[std::string("peer_") + Name + "_ms"] = htbench::Median(b);
      State.counters[std::string(Name) + "_ratio"] = htbench::Median(r);
    };
    report("parse", &TPhases::Parse);
    report("layout", &TPhases::Layout);
    report("paint", &TPhases::Paint);
    report("relayout", &TPhases::Relayout);
    report("free", &TPhases::Free);
    // The second pass against the peer's first.
    std::vector<double> r;
    for (size_t i = 0; i < ours.size(); ++i)
      if (peer[i].Layout > 0) r.push_back(ours[i].Relayout / peer[i].Layout);
    State.counters["relayout_vs_peer_first"] = htbench::Median(r);
  }
  ht::ElementsShutdown();
}

// The engine alone on one page, each phase's median as a counter: for profiling the engine without the peer.
void BM_EngineOnly(benchmark::State& State, const TPage* Page) {
  ht::ElementsStartup();
  {
    ht::THtBitmapGP window(kViewWidth, kViewHeight, true);
    std::vector<double> parse, layout, relayout, free;
    OursOnce(Page->Utf8, window);
    for (auto _ : State) {
      const TPhases t = OursOnce(Page->Utf8, window);
      parse.push_back(t.Parse), layout.push_back(t.Layout), relayout.push_back(t.Relayout), free.push_back(t.Free);
    }
    State.counters["parse_ms"] = htbench::Median(parse);
    State.counters["layout_ms"] = htbench::Median(layout);
    State.counters["relayout_ms"] = htbench::Median(relayout);
    State.counters["free_ms"] = htbench::Median(free);
  }
  ht::ElementsShutdown();
}

std::vector<TPage>& Pages() {
  static std::vector<TPage> pages;
  return pages;
}

}  // namespace

#include "backends/backends_startup.h"

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  ht::BackendsStartup();
  benchmark::Initialize(&argc, argv);
  std::vector<TPage>& pages = Pages();
  for (const int n : {100, 1000, 10000}) pages.push_back({"chat" + std::to_string(n), ChatPage(n)});
  for (const char* name : {"ninja-manual", "bzip2-manual", "ccache-manual", "valgrind-manual-core", "nettle"}) {
    std::string text = ReadFile(std::string(TAMBERLOOK_BENCH_DATA) + "/" + name + ".html");
    if (!text.empty()) pages.push_back({name, std::move(text)});
  }
  for (const TPage& page : pages)
    benchmark::RegisterBenchmark(("BM_LayoutVsLitehtml/" + page.Name).c_str(), BM_LayoutVsLitehtml, &page)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(page.Utf8.size() > 400000 ? 3 : 7);
  for (const TPage& page : pages)
    benchmark::RegisterBenchmark(("BM_EngineOnly/" + page.Name).c_str(), BM_EngineOnly, &page)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::BackendsShutdown();
  return 0;
}
