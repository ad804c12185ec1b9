// The character map's table of Droid Sans Fallback (28,599 cells in 1,362 rows) beside litehtml (a peer linked into
// this program only) on the same HTML, in one process with the same fonts (the build's fontconfig file): the table
// built from the font's coverage (the engine only: the peer has no such step), parsed and styled, laid out at
// 900 pixels, and the first paint of a 900 x 600 view (only the rows in view need drawing). Every iteration runs
// both engines, in turn first; the counters are medians in the thread's processor time: "<phase>_ms" for the
// engine, "peer_<phase>_ms" for litehtml and "<phase>_ratio" (engine / litehtml, below 1 is faster).
// Goal: built, parsed and laid out no slower than litehtml parses and lays it out (build_parse_layout_ratio at
// most 1). The fonts are the build's fonts file with Droid Sans Fallback's folder added (charmap-fonts.conf).
//   build-rel/bin/bench_charmap
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "document/document.h"
#include "edit_tools/char_map.h"
#include "elements/elements_startup.h"
#include "markup/html_parser.h"
#include "platform/rtl/unicode.h"

#include "bench_counters.h"
#include "litehtml_container.h"

namespace {

constexpr int kViewWidth = 900, kViewHeight = 600;
constexpr const char16_t* kFont = u"Droid Sans Fallback";

double Now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct TPhases {
  double Build = 0, Parse = 0, Layout = 0, Paint = 0;
};

ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

// The table as the map's viewer shows it, with its sheet in a style element so that both engines read one text.
std::string Page(ht::String& Table) {
  return ht::Utf16ToUtf8(u"<html><head><style>" + ht::CharMapStyle() + u"</style></head><body>" + Table +
                         u"</body></html>");
}

TPhases OursOnce(ht::THtBitmapGP& Window) {
  TPhases t;
  double t0 = Now();
  ht::THtCharMap map;
  ht::String table = map.GenerateMapHTML(kFont);
  const std::string utf8 = Page(table);
  t.Build = Now() - t0;
  t0 = Now();
  auto doc = ht::Construct<ht::THtDocument>(ht::THtCanvasGP::ClassRef());
  doc->Control = Host();
  doc->DefaultBackgroundColor = 0xFFFFFFFFu;
  doc->Parse(ht::DecodeMarkupBytes(utf8));
  doc->RecalcIndexes();
  doc->RecalcStyles();
  t.Parse = Now() - t0;
  t0 = Now();
  doc->CalcSize(kViewWidth, kViewHeight);
  t.Layout = Now() - t0;
  t0 = Now();
  const ht::TRect view{0, 0, kViewWidth, kViewHeight};
  Window.FillRect(view, 0xFFFFFFFFu);
  doc->Draw(&Window, view);
  t.Paint = Now() - t0;
  benchmark::DoNotOptimize(doc->ContentHeight);
  return t;
}

TPhases PeerOnce(const std::string& Utf8, litehtml::context& Context, htbench::TPangoContainer& Container,
                 cairo_surface_t* Window) {
  TPhases t;
  double t0 = Now();
  litehtml::document::ptr doc = litehtml::document::createFromString(Utf8.c_str(), &Container, &Context);
  t.Parse = Now() - t0;
  t0 = Now();
  doc->render(kViewWidth);
  t.Layout = Now() - t0;
  t0 = Now();
  cairo_t* cr = cairo_create(Window);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const litehtml::position clip{0, 0, kViewWidth, kViewHeight};
  doc->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  cairo_destroy(cr);
  cairo_surface_flush(Window);
  t.Paint = Now() - t0;
  benchmark::DoNotOptimize(doc->height());
  return t;
}

void BM_CharMapVsLitehtml(benchmark::State& State) {
  ht::ElementsStartup();
  {
    ht::THtCharMap map;
    ht::String table = map.GenerateMapHTML(kFont);
    const std::string page = Page(table);
    litehtml::context context;
    context.load_master_stylesheet(htbench::kPeerDefaultCss);
    htbench::TPangoContainer container;
    cairo_surface_t* peerWindow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth, kViewHeight);
    ht::THtBitmapGP ourWindow(kViewWidth, kViewHeight, true);
    std::vector<TPhases> ours, peer;
    OursOnce(ourWindow);
    PeerOnce(page, context, container, peerWindow);
    bool oursFirst = true;
    for (auto _ : State) {
      if (oursFirst) {
        ours.push_back(OursOnce(ourWindow));
        peer.push_back(PeerOnce(page, context, container, peerWindow));
      } else {
        peer.push_back(PeerOnce(page, context, container, peerWindow));
        ours.push_back(OursOnce(ourWindow));
      }
      oursFirst = !oursFirst;
    }
    cairo_surface_destroy(peerWindow);
    const auto report = [&](const char* Name, double TPhases::*Phase, bool Paired) {
      std::vector<double> a, b, r;
      for (size_t i = 0; i < ours.size(); ++i) {
        a.push_back(ours[i].*Phase);
        b.push_back(peer[i].*Phase);
        if (Paired && peer[i].*Phase > 0) r.push_back(ours[i].*Phase / (peer[i].*Phase));
      }
      State.counters[std::string(Name) + "_ms"] = htbench::Median(a);
      if (!Paired) return;
      State.counters[std::string("peer_") + Name + "_ms"] = htbench::Median(b);
      State.counters[std::string(Name) + "_ratio"] = htbench::Median(r);
    };
    report("build", &TPhases::Build, false);
    report("parse", &TPhases::Parse, true);
    report("layout", &TPhases::Layout, true);
    report("paint", &TPhases::Paint, true);
    // The goal's measure: the table built, parsed and laid out, against the peer's parse and layout of it.
    std::vector<double> total;
    for (size_t i = 0; i < ours.size(); ++i)
      if (peer[i].Parse + peer[i].Layout > 0)
        total.push_back((ours[i].Build + ours[i].Parse + ours[i].Layout) / (peer[i].Parse + peer[i].Layout));
    State.counters["build_parse_layout_ratio"] = htbench::Median(total);
    size_t cells = 0;
    for (size_t i = page.find("<td "); i != std::string::npos; i = page.find("<td ", i + 4)) ++cells;
    State.counters["cells"] = static_cast<double>(cells);
    if (cells != 28599) State.SkipWithError("Droid Sans Fallback is not installed (fonts-droid-fallback)");
  }
  ht::ElementsShutdown();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_CHARMAP_FONTS_CONF, 1);
  ht::BackendsStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_CharMapVsLitehtml/DroidSansFallback", BM_CharMapVsLitehtml)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::BackendsShutdown();
  return 0;
}
