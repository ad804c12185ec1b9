// The layout pass from the shell: "layout" lays an HTML file out on the test canvas, or with --canvas gp on the GDI+
// canvas with its fonts (its documents get a headless host control, so overflowing boxes get 17-pixel scroll bars),
// and prints every element's margin box in document coordinates, its content size and its scroll bars;
// "layout --bench N" times the pass on a generated chat of N balloons, whole and after appending one balloon.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "base/text_routines.h"
#include "canvas/testing/test_canvas.h"
#include "chat_layout_input.h"
#include "document/document.h"
#include "htcli.h"
#include "layout/element_style.h"
#include "layout/overflow_data.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kLayoutUsage =
    "layout FILE.html [--width N] [--height N] [--canvas test|gp|gdi|d2d|default] | layout --bench N";

std::string Bar(const ht::TScrollBarValues& V, ht::Boolean Visible) {
  return std::to_string(V.Max) + "/" + std::to_string(V.PageSize) + "/" + std::to_string(V.LargeChange) + "/" +
         (Visible ? "1" : "0");
}

void AppendElement(std::string& out, ht::THtDocument* doc, ht::TElement* e, size_t depth) {
  out.append(depth * 2, ' ');
  out += ElementLabel(doc, e);
  out += " x=" + LayoutNumber(e->RealLeft() + e->OuterRect.Left) + " y=" + LayoutNumber(e->RealTop() + e->OuterRect.Top);
  out += " w=" + LayoutNumber(e->CalcWidth()) + " h=" + LayoutNumber(e->CalcHeight());
  out += " iw=" + LayoutNumber(e->InnerWidth) + " ih=" + LayoutNumber(e->InnerHeight);
  if (const ht::TOverflowData* od = e->Overflow()) {
    out += " vbar=" + Bar(od->VValues, od->VVisible);
    out += " hbar=" + Bar(od->HValues, od->HVisible);
  }
  if (e == doc) out += " cw=" + LayoutNumber(doc->ContentWidth) + " ch=" + LayoutNumber(doc->ContentHeight);
  out += '\n';
}

int Layout(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--bench") return 0;  // handled by Bench
  // "--canvas gp" measures text with the GDI+ back-end's fonts (gdi, d2d: those back-ends'; default: the class the
  // back-ends' start-up chose); "--canvas test" (the default) with the test canvas.
  Args sizeArgs;
  std::string canvas = "test";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--canvas") {
      sizeArgs.push_back(args[i]);
      continue;
    }
    canvas = i + 1 < args.size() ? args[++i] : "";
    if (canvas != "gp" && canvas != "gdi" && canvas != "d2d" && canvas != "default" && canvas != "test")
      throw UsageError("unknown canvas '" + canvas + "'; usage: htcli " + kLayoutUsage);
  }
  LayoutLayerUse layers;
  std::optional<BackendsUse> backends;
  if (canvas != "test") backends.emplace(canvas == "default");
  const ht::THtCanvasMeta* canvasClass = canvas != "test" ? NamedCanvasClass(canvas) : nullptr;
  std::unique_ptr<ht::THtDocument> doc =
      LaidOutDocument(sizeArgs, kLayoutUsage, true, HeadlessHost(), canvasClass);
  std::string out;
  EachElementInOrder(doc.get(), false, [&](ht::TElement* e, size_t depth) {
    AppendElement(out, doc.get(), e, depth);
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int Bench(const std::vector<std::string>& args) {
  const double n = ParseNumber(args[1]);
  if (!(n >= 1 && n <= 1e6)) throw UsageError("balloon count out of range: " + args[1]);
  const int balloons = static_cast<int>(n);
  LayoutLayerUse layers;
  double full = 1e300, append = 1e300;
  size_t elements = 0;
  for (int round = 0; round < 5; ++round) {
    std::unique_ptr<ht::THtDocument> doc = htbench::ChatDocument(balloons);
    doc->Control = HeadlessHost();
    doc->RecalcStyles();
    elements = 0;
    for (ht::TElement* e = doc.get(); e; e = e->NextElement()) ++elements;
    auto t0 = std::chrono::steady_clock::now();
    doc->CalcSize(800, 600);
    full = std::min(full, Millis(std::chrono::steady_clock::now() - t0));
    ht::TElement* body = doc->BodyElement ? doc->BodyElement : doc.get();
    auto t1 = std::chrono::steady_clock::now();
    body->AddHTML(htbench::ChatBalloon(balloons));
    doc->RecalcStyles();
    doc->Recalc();
    append = std::min(append, Millis(std::chrono::steady_clock::now() - t1));
  }
  std::string out = "balloons=" + std::to_string(balloons) + " elements=" + std::to_string(elements) +
                    " full_ms=" + LayoutNumber(full) + " full_us_per_element=" + LayoutNumber(full * 1000 / static_cast<double>(elements)) +
                    " append_ms=" + LayoutNumber(append) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int LayoutCommand(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--bench") return Bench(args);
  return Layout(args);
}

HTCLI_COMMAND("layout", kLayoutUsage, LayoutCommand);

}  // namespace
}  // namespace htcli
