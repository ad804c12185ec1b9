// Formulas read and laid out with the GDI+ back-end's fonts (TMathDocument::Create, then Calc), and read, laid out
// and painted onto the recording canvas, beside MathJax converting the same MathML text to SVG in node, in the same
// run. The formulas are generated (mathml_input.h). A keystroke in the equation editor is timed on the matrix.
// MathJax is looked for in TAMBERLOOK_MATHJAX_DIR (scripts/bench.sh installs npm's mathjax-full 3.2.2 there) or
// in the folder the environment variable MATHJAX_NODE_MODULES names; without node or MathJax only the engine runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/gp_canvas.h"
#include "canvas/canvas_scene.h"
#include "canvas/recording/meta_canvas.h"
#include "backends_bench_main.h"
#include "mathml/math_document.h"
#include "mathml/mathml_startup.h"
#include "mathml_input.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

void BM_MathmlLayout(benchmark::State& state, const std::string& text) {
  MathmlStartup();
  const String xml = Utf8ToUtf16(text);
  size_t elements = 0;
  for (auto _ : state) {
    std::unique_ptr<TMathDocument> doc = TMathDocument::Create(xml);
    doc->Calc(THtCanvasGP::ClassRef());
    benchmark::DoNotOptimize(doc->InnerWidth);
    if (!elements)
      for (TMathElement* e = doc.get(); e; e = e->NextInOrder()) ++elements;
  }
  state.counters["elements"] = static_cast<double>(elements);
  MathmlShutdown();
}

// The whole way of a formula onto the screen: read, laid out, and painted once into its own box on the recording
// canvas (a new recording each time, so that the records do not pile up).
void BM_MathmlPaint(benchmark::State& state, const std::string& text) {
  MathmlStartup();
  const String xml = Utf8ToUtf16(text);
  for (auto _ : state) {
    std::unique_ptr<TMathDocument> doc = TMathDocument::Create(xml);
    doc->Calc(THtCanvasGP::ClassRef());
    std::unique_ptr<THtCanvas> canvas = THtMetaCanvas::ClassRef()->CreateCanvas();
    canvas->SetFontCollection(THtCanvasGP::ClassRef()->SharedFontCollection());
    const Integer w = static_cast<Integer>(doc->OuterWidth()) + 1, h = static_cast<Integer>(doc->InnerHeight) + 1;
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, w, h}, nullptr);
    canvas->BeginScene(scene);
    doc->Paint(canvas.get(), TRectF{0, 0, static_cast<Single>(w), static_cast<Single>(h)});
    canvas->EndScene();
    benchmark::DoNotOptimize(canvas.get());
  }
  MathmlShutdown();
}

// A keystroke in the equation editor, its steps as the control takes them: the state it can go back to (the whole
// formula's text and the caret's place), the character typed at the caret (the formula laid out again), and the
// formula repainted on the GDI+ canvas into pixels. The caret stands in the middle token; the keys alternate between
// a letter and Backspace, so that the formula stays the same size.
void BM_MathmlKeystroke(benchmark::State& state, const std::string& text) {
  MathmlStartup();
  const THtCanvasClass cls = THtCanvasGP::ClassRef();
  {
    std::unique_ptr<TMathDocument> doc = TMathDocument::Create(Utf8ToUtf16(text));
    doc->EditorMode = true;
    doc->Calc(cls);
    std::vector<TMathElement*> tokens;
    for (TMathElement* e = doc.get(); e; e = e->NextInOrder())
      if (e->IsText()) tokens.push_back(e);
    if (tokens.empty()) {
      state.SkipWithError("no token to type into");
      MathmlShutdown();
      return;
    }
    doc->SetCurrent(tokens[tokens.size() / 2]);
    doc->Caret.CharPos = 1;
    const Integer w = static_cast<Integer>(doc->OuterWidth()) + 1, h = static_cast<Integer>(doc->InnerHeight) + 1;
    gfx::TCanvas target(w, h);
    bool type = true;
    size_t stateBytes = 0;
    for (auto _ : state) {
      const String undoText = doc->Code();
      const Integer undoCaret = doc->AbsoluteCaretPosition();
      stateBytes += undoText.size() + static_cast<size_t>(undoCaret & 1);
      if (type)
        doc->AddString(u"y");
      else
        doc->DeletePreviousChar();
      type = !type;
      target.Surface().Clear();
      std::unique_ptr<THtCanvas> canvas = cls->CreateCanvas();
      THtCanvasScene scene;
      scene.Init(TRect{0, 0, w, h}, &target);
      canvas->BeginScene(scene);
      doc->Paint(canvas.get(), TRectF{0, 0, static_cast<Single>(w), static_cast<Single>(h)});
      canvas->EndScene();
      doc->FCanvas = nullptr;
    }
    benchmark::DoNotOptimize(stateBytes);
  }
  MathmlShutdown();
}

std::string MathJaxDir() {
  if (const char* dir = std::getenv("MATHJAX_NODE_MODULES")) return dir;
  return TAMBERLOOK_MATHJAX_DIR "/node_modules";
}

// One node process converts the text Rounds times; its mean is the iteration's time.
void BM_MathJax(benchmark::State& state, const std::string& text) {
  const std::string dir = MathJaxDir();
  if (access((dir + "/mathjax-full/js/mathjax.js").c_str(), R_OK) != 0) {
    state.SkipWithError("MathJax not installed (npm install --prefix build-bench/node mathjax-full@3.2.2)");
    return;
  }
  char file[] = "/tmp/bench_mathml_XXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  std::ofstream(file) << text;
  const std::string command = "node " TAMBERLOOK_BENCH_DIR "/mathjax_peer.js '" + dir + "' " + file + " 10";
  for (auto _ : state) {
    double ms = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
      if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
      pclose(p);
    }
    if (ms < 0) {
      state.SkipWithError("MathJax failed");
      break;
    }
    state.SetIterationTime(ms / 1000);
  }
  std::remove(file);
}

const bool registered = [] {
  for (const auto& [name, text] : htbench::MathFormulas()) {
    benchmark::RegisterBenchmark(("BM_MathmlLayout/" + name).c_str(), BM_MathmlLayout, text)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MathmlPaint/" + name).c_str(), BM_MathmlPaint, text)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MathJax/" + name).c_str(), BM_MathJax, text)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    if (name == "matrix")
      benchmark::RegisterBenchmark(("BM_MathmlKeystroke/" + name).c_str(), BM_MathmlKeystroke, text)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
