// SVG drawings: a generated drawing of 2,000 shapes rendered as a picture (the nested document that parses, styles
// and records it, then the records replayed by the GDI+ canvas) into 800 x 600, beside librsvg rendering the same
// bytes onto a cairo image surface; and a page of 200 toolbar icons laid out and painted by a document on the GDI+
// canvas, beside librsvg rendering the icons one by one. The goal for both is at most twice librsvg's time.
//
// The same for a drawing of 500 gradient-filled shapes, 500 texts and 500 use instances; the fan-out of use (ten uses
// of ten uses ... ten levels deep) must finish in under a second.
//
// Growth: n shapes, one path of n points, n nested groups, n clip references, n use instances and n gradient stops,
// each rendered as a picture at n and at 8n. The table
// printed at the end gives both times and their ratio (near 8 is linear); the goal is under 10.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "backends/backends_startup.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "canvas/images.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/rtl/unicode.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A drawing of n shapes of every kind, spread over 800 x 600, filled and stroked.
std::string Drawing(int Shapes) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'>";
  unsigned seed = 11;
  auto next = [&seed](int m) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(m));
  };
  static const char* const kColors[] = {"#c03030", "#3050c0", "#30a040", "#e0a020", "#8040a0", "#208080"};
  for (int i = 0; i < Shapes; ++i) {
    const std::string fill = kColors[i % 6], stroke = kColors[(i + 3) % 6];
    const int x = next(760), y = next(560);
    switch (i % 5) {
      case 0:
        s += "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='30' height='20' fill='" + fill +
             "' stroke='" + stroke + "' stroke-width='2'/>";
        break;
      case 1:
        s += "<circle cx='" + std::to_string(x + 15) + "' cy='" + std::to_string(y + 15) + "' r='12' fill='" + fill +
             "'/>";
        break;
      case 2:
        s += "<path d='M" + std::to_string(x) + " " + std::to_string(y) + " l20 5 l-5 20 q -10 5 -15 -25 z' fill='" +
             fill + "' stroke='" + stroke + "'/>";
        break;
      case 3:
        s += "<polyline points='" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 10) + "," +
             std::to_string(y + 20) + " " + std::to_string(x + 25) + "," + std::to_string(y + 5) +
             "' fill='none' stroke='" + stroke + "' stroke-width='2'/>";
        break;
      default:
        s += "<line x1='" + std::to_string(x) + "' y1='" + std::to_string(y) + "' x2='" + std::to_string(x + 30) +
             "' y2='" + std::to_string(y + 10) + "' stroke='" + stroke + "' stroke-width='1.5'/>";
        break;
    }
  }
  return s + "</svg>";
}

std::string PathOfPoints(int Points) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'><path fill='#3050c0' "
                  "stroke='black' d='M10 10";
  for (int i = 0; i < Points; ++i) s += (i & 1) ? " l1 3" : " l2 -2";
  return s + " z'/></svg>";
}

std::string NestedGroups(int Groups) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'>";
  for (int i = 0; i < Groups; ++i) s += "<g fill='#3050c0'><rect x='" + std::to_string(i % 700) + "' y='5' width='4' height='4'/>";
  for (int i = 0; i < Groups; ++i) s += "</g>";
  return s + "</svg>";
}

// Shapes that name clip paths: half a clip path defined after them all, half one that does not exist (each paint
// looks it up again).
std::string ClipReferences(int Shapes) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'>";
  for (int i = 0; i < Shapes; ++i)
    s += "<rect x='" + std::to_string(i % 700) + "' y='" + std::to_string(i % 500) +
         "' width='8' height='8' fill='#3050c0' clip-path='url(#" + (i % 2 ? "late" : "missing") + ")'/>";
  return s + "<clipPath id='late'><rect width='400' height='300'/></clipPath></svg>";
}

// Paint servers, text and reuse: n shapes filled with one of ten gradients (linear and radial, stops through
// xlink:href for half of them), n text elements and n use instances of a small group.
std::string ServersTextUse(int N) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='800' "
                  "height='600'><defs><linearGradient id='base'><stop offset='0' stop-color='red'/>"
                  "<stop offset='0.5' stop-color='yellow'/><stop offset='1' stop-color='blue'/></linearGradient>";
  for (int k = 0; k < 10; ++k) {
    const std::string id = "g" + std::to_string(k);
    if (k % 2)
      s += "<radialGradient id='" + id + "' cx='50%' cy='50%' r='50%' xlink:href='#base'/>";
    else
      s += "<linearGradient id='" + id + "' x1='0' x2='1' y1='0' y2='" + std::to_string(k % 3) +
           "'><stop offset='0' stop-color='green'/><stop offset='1' stop-color='white' stop-opacity='0.5'/>"
           "</linearGradient>";
  }
  s += "<g id='mark'><rect width='6' height='6' fill='teal'/><circle cx='9' cy='3' r='3' fill='orange'/></g></defs>";
  for (int i = 0; i < N; ++i) {
    const std::string x = std::to_string((i * 37) % 760), y = std::to_string((i * 53) % 560);
    s += "<rect x='" + x + "' y='" + y + "' width='30' height='20' fill='url(#g" + std::to_string(i % 10) + ")'/>";
    s += "<text x='" + x + "' y='" + std::to_string((i * 29) % 580 + 12) +
         "' font-family='Liberation Sans' font-size='11' fill='black'>Item " + std::to_string(i) + "</text>";
    s += "<use xlink:href='#mark' x='" + std::to_string((i * 41) % 780) + "' y='" + std::to_string((i * 23) % 590) +
         "'/>";
  }
  return s + "</svg>";
}

// n use instances of one group.
std::string UseInstances(int N) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='800' "
                  "height='600'><defs><g id='m'><rect width='4' height='4' fill='teal'/></g></defs>";
  for (int i = 0; i < N; ++i)
    s += "<use xlink:href='#m' x='" + std::to_string(i % 790) + "' y='" + std::to_string((i * 7) % 590) + "'/>";
  return s + "</svg>";
}

// One gradient of n stops filling a rect.
std::string GradientStops(int N) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'><defs><linearGradient id='g' "
                  "x1='0' x2='1' y1='0' y2='0'>";
  for (int i = 0; i < N; ++i)
    s += "<stop offset='" + std::to_string(double(i) / N) + "' stop-color='" + (i % 2 ? "red" : "blue") + "'/>";
  return s + "</linearGradient></defs><rect width='800' height='600' fill='url(#g)'/></svg>";
}

// Ten uses of ten uses of ... ten levels deep: 10^10 elements if nothing bounded it.
std::string FanOut(int) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='800' "
                  "height='600'><defs><rect id='l0' width='1' height='1' fill='red'/>";
  for (int level = 1; level <= 10; ++level) {
    s += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) s += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
    s += "</g>";
  }
  return s + "</defs><use xlink:href='#l10'/></svg>";
}

const std::string kIcon =
    "<svg shape-rendering='crispEdges' width='14' height='14'><path stroke='windowtext' "
    "d='M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14'/></svg>";

// Ours: the picture made as a document makes it, replayed by the GDI+ canvas onto an 800 x 600 bitmap.
void RenderOurs(const std::string& Svg) {
  std::unique_ptr<ht::THtImage> image = ht::THtCanvasGP::ClassRef()->ImageClass()->CreateImage();
  ht::THtDocument::RenderSvgImage(image.get(), ht::THtBytes(Svg.begin(), Svg.end()), ht::String());
  // The target stays from call to call, as a window's back buffer does.
  static ht::THtBitmapGP picture(kWidth, kHeight, true);
  picture.Surface().Clear();
  std::unique_ptr<ht::THtCanvas> canvas = ht::THtCanvasGP::ClassRef()->CreateCanvas();
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, kWidth, kHeight}, nullptr);
  scene.Canvas = &picture;
  scene.Bitmap = &picture;
  canvas->BeginScene(scene);
  canvas->DrawImage(image.get(), ht::TRectF{0, 0, static_cast<ht::Single>(image->Width),
                                            static_cast<ht::Single>(image->Height)}, 1);
  canvas->EndScene();
  benchmark::DoNotOptimize(picture.Surface().Pixel(1, 1));
}

void RenderRsvg(const std::string& Svg, int W, int H) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Svg.data()), Svg.size(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(W), static_cast<double>(H)};
  rsvg_handle_render_document(handle, cr, &viewport, nullptr);
  cairo_destroy(cr);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  cairo_surface_destroy(surface);
  g_object_unref(handle);
}

void BM_Drawing2000_Ours(benchmark::State& state) {
  const std::string svg = Drawing(2000);
  RenderOurs(svg);  // untimed: the first picture loads the font configuration
  for (auto _ : state) RenderOurs(svg);
}

void BM_Drawing2000_Rsvg(benchmark::State& state) {
  const std::string svg = Drawing(2000);
  for (auto _ : state) RenderRsvg(svg, kWidth, kHeight);
}

void BM_ServersTextUse_Ours(benchmark::State& state) {
  const std::string svg = ServersTextUse(500);
  RenderOurs(svg);
  for (auto _ : state) RenderOurs(svg);
}

void BM_ServersTextUse_Rsvg(benchmark::State& state) {
  const std::string svg = ServersTextUse(500);
  for (auto _ : state) RenderRsvg(svg, kWidth, kHeight);
}

void BM_FanOut_Ours(benchmark::State& state) {
  const std::string svg = FanOut(0);
  for (auto _ : state) RenderOurs(svg);
}

// A page of 200 icons, laid out and painted by the document on an 800 x 600 bitmap.
void BM_Icons200_Ours(benchmark::State& state) {
  std::string html = "<div style='width:780px'>";
  for (int i = 0; i < 200; ++i) html += kIcon;
  html += "</div>";
  const ht::String text = ht::Utf8ToUtf16(html);
  // One page first, untimed: the first document loads the font configuration.
  const auto page = [&text]() {
    std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtCanvasGP::ClassRef(), false);
    doc->SetInnerHTML(text);
    doc->CalcSize(kWidth, kHeight);
    static ht::THtBitmapGP picture(kWidth, kHeight, true);
    doc->Draw(&picture, ht::TRect{0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(picture.Surface().Pixel(1, 1));
  };
  page();
  for (auto _ : state) page();
}

void BM_Icons200_Rsvg(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < 200; ++i) RenderRsvg(kIcon, 14, 14);
}

std::map<std::string, double>& Times() {
  static std::map<std::string, double> t;
  return t;
}

void Growth(benchmark::State& state, const std::string& Name, const std::string& Svg) {
  for (auto _ : state) RenderOurs(Svg);
  (void)Name;
}

class TReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& r : Runs) Times()[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ht::BackendsStartup();
  ht::ElementsStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("drawing2000/ours", BM_Drawing2000_Ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("drawing2000/librsvg", BM_Drawing2000_Rsvg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("icons200/ours", BM_Icons200_Ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("icons200/librsvg", BM_Icons200_Rsvg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("servers_text_use1500/ours", BM_ServersTextUse_Ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("servers_text_use1500/librsvg", BM_ServersTextUse_Rsvg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fanout10x10/ours", BM_FanOut_Ours)->Unit(benchmark::kMillisecond);
  struct TGrowth {
    const char* Name;
    std::string (*Make)(int);
    int N;
  };
  const TGrowth growth[] = {{"shapes", Drawing, 500}, {"path_points", PathOfPoints, 2000}, {"nesting", NestedGroups, 200},
                            {"clip_references", ClipReferences, 500}, {"use_instances", UseInstances, 500},
                            {"gradient_stops", GradientStops, 100}};
  for (const TGrowth& g : growth)
    for (int n : {g.N, 8 * g.N}) {
      const std::string name = std::string("growth/") + g.Name + "/" + std::to_string(n);
      const std::string svg = g.Make(n);
      benchmark::RegisterBenchmark(name.c_str(), [name, svg](benchmark::State& s) { Growth(s, name, svg); })
          ->Unit(benchmark::kMillisecond);
    }
  TReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = Times();
  auto ratio = [&](const std::string& a, const std::string& b) {
    return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : 0.0;
  };
  std::printf("\n%-22s %10s\n", "comparison", "ours/peer");
  std::printf("%-22s %10.2f  (goal <= 2)\n", "drawing of 2000", ratio("drawing2000/ours", "drawing2000/librsvg"));
  std::printf("%-22s %10.2f  (goal <= 2)\n", "200 icons", ratio("icons200/ours", "icons200/librsvg"));
  std::printf("%-22s %10.2f  (goal <= 2)\n", "servers, text, use", ratio("servers_text_use1500/ours",
                                                                        "servers_text_use1500/librsvg"));
  std::printf("%-22s %10.1f ms (goal < 1000)\n", "fan-out 10 x 10 levels", t["fanout10x10/ours"]);
  std::printf("\n%-22s %10s\n", "growth n -> 8n", "ratio");
  for (const TGrowth& g : growth) {
    const std::string base = std::string("growth/") + g.Name + "/";
    std::printf("%-22s %10.2f  (goal < 10)\n", g.Name,
                ratio(base + std::to_string(8 * g.N), base + std::to_string(g.N)));
  }
  benchmark::Shutdown();
  ht::ElementsShutdown();
  ht::BackendsShutdown();
  return 0;
}
