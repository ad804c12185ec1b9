// Paths and matrices: reading and writing 1 MB of generated SVG path data (MB/s), flattening 100,000 cubic curves
// at tolerance 0.25 next to cairo's flattening of the same curves, and the matrix product and rectangle transform.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "canvas/canvas_startup.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "platform/rtl/unicode.h"

#ifdef TAMBERLOOK_BENCH_CAIRO
#include <cairo.h>
#endif

namespace ht {
namespace {

// A fixed pseudo-random sequence, so every run measures the same input.
struct TRandom {
  // Each TRandom starts from this seed, so two functions that each make their own draw the same
  // numbers.
  uint32_t State = 12345;
  double Next(double Range) {
    State = State * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give a value from 0 up to but never reaching Range, so
    // Next(8) cast to int is 0 to 7 and always a valid index below.
    return (State >> 8) * (Range / 16777216.0);
  }
};

// About 1 MB of path data mixing every command kind, as drawings and recorded pages hold it.
String MakePathData() {
  TRandom R;
  std::string s;
  // Rounds down to two decimals, then cuts the six-decimal text to seven characters: 123.45
  // becomes "123.450" and 7.5 becomes "7.50000".
  auto num = [&](double range) { s += std::to_string(static_cast<int>(R.Next(range * 100)) / 100.0).substr(0, 7); };
  // The size is tested only between subpaths, so the text ends with a whole one, slightly over the
  // limit.
  while (s.size() < 1000000) {
    s += "M";
    num(500);
    s += ' ';
    num(500);
    for (int i = 0; i < 8; ++i) {
      const char* cmds[] = {"l", "h", "v", "c", "s", "q", "L", "a"};
      const char* c = cmds[static_cast<int>(R.Next(8))];
      s += c;
      // The argument count must fit the command, or the parser would read the following numbers
      // wrongly.
      const int n = (*c == 'h' || *c == 'v') ? 1 : (*c == 'c') ? 6 : (*c == 's' || *c == 'q') ? 4 : (*c == 'a') ? 7 : 2;
      for (int k = 0; k < n; ++k) {
        // An arc's fourth and fifth arguments are flags that may only be 0 or 1, so they are fixed
        // instead of random.
        if (*c == 'a' && (k == 3 || k == 4)) {
          s += k == 3 ? " 0" : " 1";
          continue;
        }
        s += ' ';
        num(*c == 'a' && k < 2 ? 40 : 50);
      }
    }
    s += "z";
  }
  return Utf8ToUtf16(s);
}

const String& PathData() {
  // Built on the first call and then shared; callers fetch it before their timed loop.
  static const String data = MakePathData();
  return data;
}

void BM_Parse(benchmark::State& state) {
  const String& data = PathData();
  for (auto _ : state) {
    THtCustomPath p;
    p.Parse(data);
    benchmark::DoNotOptimize(p.Count());
  }
  // The text is plain ASCII, so its count of UTF-16 units equals its count of UTF-8 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_AsString(benchmark::State& state) {
  THtCustomPath p;
  p.Parse(PathData());
  size_t bytes = 0;
  for (auto _ : state) {
    const String s = p.AsString();
    // The rate is based on the text written, whose length may differ from that of the text parsed.
    bytes = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AsString)->Unit(benchmark::kMillisecond);

constexpr int kCurves = 100000;

// 100,000 joined cubic segments of a few to a few hundred units.
TPointFArray MakeCurves() {
  TRandom R;
  TPointFArray pts;
  pts.reserve(3 * kCurves);
  float x = 0, y = 0;
  for (int i = 0; i < kCurves; ++i) {
    const float size = static_cast<float>(2 + R.Next(200));
    // All three points are offset from the curve's start by 0 to size, so a curve runs right and
    // down until the wrap below.
    for (int k = 0; k < 3; ++k)
      pts.push_back(TPointF{x + static_cast<float>(R.Next(size)), y + static_cast<float>(R.Next(size))});
    x = pts.back().X;
    y = pts.back().Y;
    // Keeps coordinates bounded. The wrapped point is stored back as the curve's end, so the next
    // curve still starts there: an end at x = 4050 becomes 50, and that one curve runs back across
    // the range.
    if (x > 4000) x -= 4000;
    if (y > 4000) y -= 4000;
    pts.back() = TPointF{x, y};
  }
  return pts;
}

void BM_Flatten(benchmark::State& state) {
  THtCustomPath p;
  // MakeCurves starts at 0, 0 but does not store that point, so it has to be set here.
  p.MoveTo(0, 0);
  p.AddBeziers(MakeCurves());
  for (auto _ : state) {
    THtCustomPath res;
    p.Flatten(0.25f, res);
    benchmark::DoNotOptimize(res.Count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves);
}
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_CAIRO
// The same curves through cairo: the path is built once, copying it flat is what is measured.
void BM_Flatten_Cairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  // Must equal the tolerance passed to Flatten in BM_Flatten, or the two do different amounts of
  // work.
  cairo_set_tolerance(cr, 0.25);
  const TPointFArray pts = MakeCurves();
  cairo_move_to(cr, 0, 0);
  for (size_t i = 0; i + 2 < pts.size(); i += 3)
    cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
  for (auto _ : state) {
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    benchmark::DoNotOptimize(flat->num_data);
    // The caller owns the copy; freeing it is timed, as the result path's destruction is in
    // BM_Flatten.
    cairo_path_destroy(flat);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_Flatten_Cairo)->Unit(benchmark::kMillisecond);
#endif

void BM_MatrixMultiply(benchmark::State& state) {
  THtMatrixData a, b;
  a.Init(0.9f, 0.1f, -0.1f, 0.9f, 3, 4);
  b.Init(1.01f, 0.02f, -0.02f, 0.99f, 0.5f, -0.5f);
  for (auto _ : state) {
    // Starting from a each time keeps the values the same; multiplying one matrix on and on would
    // make them drift.
    THtMatrixData m = a;
    m.Multiply(b);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_TransformRect(benchmark::State& state) {
  THtMatrixData rot, scale;
  rot.CreateRotation(30);
  scale.Init(2, 0, 0, 3, 10, 20);
  const TRectF r{1, 2, 30, 40};
  // Argument 0 picks the matrix without cross terms, argument 1 the rotation.
  const THtMatrixData& m = state.range(0) ? rot : scale;
  for (auto _ : state) benchmark::DoNotOptimize(m.TransformRect(r));
}
BENCHMARK(BM_TransformRect)->Arg(0)->Arg(1);

}  // namespace
}  // namespace ht

// Written out because the canvas set-up and shutdown have to enclose the run, which BENCHMARK_MAIN
// leaves no room for.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ht::CanvasStartup();
  benchmark::RunSpecifiedBenchmarks();
  ht::CanvasShutdown();
  benchmark::Shutdown();
  return 0;
}
