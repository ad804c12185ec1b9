// The editing toolbars' costs.
// BM_SelectionToolbarVsLitehtml: showing the selection toolbar with its default items (its markup rendered from the
// items, parsed, styled and laid out at the width of its window) beside litehtml (a peer linked into this program
// only, litehtml_container.h) parsing, styling and laying out the same markup, in one process with the same fonts.
// Both run in every iteration, in turn first; the counters are medians in the thread's processor time: "show_us" for
// the engine, "peer_us" for litehtml and "ratio" (engine / litehtml over the paired iterations). Goal: ratio <= 1.
// BM_ListVsLitehtml/0 and /1: the same comparison for two lists as they open over an editor: /0 the text-style
// gallery (its ten samples measured in a scratch document under the editor document's style sheet, then the gallery
// parsed, styled and laid out), /1 the font list expanded to every installed family, each in its own font. Goal:
// ratio <= 1. Needs a display.
// BM_CaretMove/0 and /1: a caret move (down, then up, as the keys make it) in an editor of 2,000 paragraphs, without
// and with the docked toolbar, the repaint it causes included. Goal: /1 at most 1.3 times /0. Needs a display
// (xvfb-run -a); without one the rows are skipped.
// BM_TablePickerHover/0 and /1: a hover over the add-table item's size picker in an editor of 2,000 paragraphs, the
// caret in the middle: /0 the preview table resized to the hovered size, /1 the preview given back to the snapshot
// and a new table made in place of the paragraph; each with the layout and the repaint it causes. Beside it,
// litehtml lays the whole document out once in the same run ("peer_us"). Goal: ratio <= 1. Needs a display.
//   build-bench/bin/bench_toolbar
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backends/gp_canvas.h"
#include "document/document.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/character_items.h"
#include "edit_tools/context_toolbars.h"
#include "edit_tools/edit_tools_startup.h"
#include "edit_tools/table_items.h"
#include "edit_tools/text_styles.h"
#include "editor/html_editor.h"
#include "elements/elements_startup.h"
#include "litehtml_container.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"

namespace {

// The floating window lays the toolbar out at this width before it fits itself to the content.
constexpr int kToolbarWidth = 600;

double ThreadMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

// One showing of the toolbar's document: rendered by its items, parsed, styled, laid out, freed.
double OursOnce(ht::THtEditContextPanel& Toolbar) {
  const double t0 = ThreadMillis();
  const ht::String html = Toolbar.Render(ht::String());
  auto doc = ht::Construct<ht::THtDocument>(ht::THtCanvasGP::ClassRef());
  doc->Control = Host();
  doc->Parse(html);
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->CalcSize(kToolbarWidth, 1);
  benchmark::DoNotOptimize(doc->ContentHeight);
  const double t = ThreadMillis() - t0;
  doc.reset();
  return t;
}

double PeerOnce(const std::string& Utf8, litehtml::context& Context, htbench::TPangoContainer& Container) {
  const double t0 = ThreadMillis();
  litehtml::document::ptr doc = litehtml::document::createFromString(Utf8.c_str(), &Container, &Context);
  doc->render(kToolbarWidth);
  benchmark::DoNotOptimize(doc->height());
  const double t = ThreadMillis() - t0;
  doc.reset();
  return t;
}

// The toolbar's showing and litehtml's on the same markup, in turn first, as the counters of the benchmark.
void CompareWithPeer(benchmark::State& State, ht::THtEditContextPanel& Toolbar) {
  const std::string utf8 = ht::Utf16ToUtf8(Toolbar.Render(ht::String()));
  litehtml::context context;
  context.load_master_stylesheet(htbench::kPeerDefaultCss);
  htbench::TPangoContainer container(kToolbarWidth, 100);
  // One untimed round first: the fonts both load once per process are not part of a showing.
  OursOnce(Toolbar);
  PeerOnce(utf8, context, container);
  std::vector<double> ours, peer;
  bool oursFirst = true;
  for (auto _ : State) {
    if (oursFirst) {
      ours.push_back(OursOnce(Toolbar));
      peer.push_back(PeerOnce(utf8, context, container));
    } else {
      peer.push_back(PeerOnce(utf8, context, container));
      ours.push_back(OursOnce(Toolbar));
    }
    oursFirst = !oursFirst;
  }
  std::vector<double> r;
  for (size_t i = 0; i < ours.size(); ++i)
    if (peer[i] > 0) r.push_back(ours[i] / peer[i]);
  State.counters["show_us"] = Median(ours) * 1e3;
  State.counters["peer_us"] = Median(peer) * 1e3;
  State.counters["ratio"] = Median(r);
  State.counters["markup_chars"] = static_cast<double>(utf8.size());
}

void BM_SelectionToolbarVsLitehtml(benchmark::State& State) {
  ht::SetMainThread();
  ht::ElementsStartup();
  ht::EditToolsStartup();
  {
    ht::THtEditContextPanel toolbar(nullptr, nullptr);
    ht::AddDefaultToolbarItems(toolbar, ht::etkSelectionText);
    CompareWithPeer(State, toolbar);
  }
  ht::EditToolsShutdown();
  ht::ElementsShutdown();
}

// The editor in a shown window, as the program has it.
class TEditorWindow : public ht::TCustomForm {
 public:
  TEditorWindow() : ht::TCustomForm(nullptr) {
    SetBorderStyle(ht::bsNone);
    SetBounds(0, 0, 600, 400);
    Editor = new ht::THtmlEditor(this);
    Editor->SetBounds(0, 0, 600, 400);
  }
  ht::THtmlEditor* Editor = nullptr;
};

// Html set as a stored form loads it (without the change event), the loading ended.
void LoadAsStored(ht::THtmlEditor& E, const ht::String& Html) {
  ht::TNotifyEvent keep = std::move(E.HTML().OnChange);
  E.HTML().OnChange = nullptr;
  E.HTML().SetText(Html);
  E.HTML().OnChange = std::move(keep);
  E.Loaded();
}

// Renders, parses, styles and lays out the list of one item class over a shown editor, beside litehtml on the
// list's markup.
void BM_ListVsLitehtml(benchmark::State& State) {
  ht::SetMainThread();
  if (!ht::HtDisplayAvailable()) {
    State.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  ht::ElementsStartup();
  ht::EditToolsStartup();
  {
    auto window = std::make_unique<TEditorWindow>();
    ht::THtmlEditor& e = *window->Editor;
    e.SetParent(window.get());
    LoadAsStored(e, u"<html><head><style>h1 {color: #a00000} h2 {font-family: 'DejaVu Serif'} p {line-height: 1.4}"
                    u"</style></head><body><p>A letter with its own headings.</p></body></html>");
    window->Show();
    (void)ht::HtRunMainLoopUntil([&] { return e.Doc() && e.Doc()->PaintCount > 0; }, 10000);
    ht::THtEditContextPanel list(&e, nullptr);
    if (State.range(0) == 0) {
      list.Add(ht::THtEditContextStyleList::ClassRef());
    } else {
      list.Add(ht::THtEditContextFontList::ClassRef());
      static_cast<ht::THtEditContextFontList*>(list.Items(0))->Expanded = true;
    }
    CompareWithPeer(State, list);
    window.reset();
    (void)ht::HtProcessMessages();
  }
  ht::EditToolsShutdown();
  ht::ElementsShutdown();
}

void BM_CaretMove(benchmark::State& State) {
  const bool docked = State.range(0) != 0;
  // The benchmark runs on the program's main thread: the window's loop is its.
  ht::SetMainThread();
  if (!ht::HtDisplayAvailable()) {
    State.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  ht::ElementsStartup();
  ht::EditToolsStartup();
  ht::InstallEditorToolbars();
  {
    auto window = std::make_unique<TEditorWindow>();
    ht::THtmlEditor& e = *window->Editor;
    if (docked) e.SetOptionsValue(e.OptionsValue() | (1u << static_cast<unsigned>(ht::eoContextToolbar)));
    ht::String html;
    for (int i = 0; i < 2000; ++i)
      html += u"<p>Paragraph " + ht::IntToStr(i) + u" of the letter, with a few words to wrap and to move over.</p>";
    e.SetParent(window.get());
    LoadAsStored(e, html);
    window->Show();
    (void)ht::HtRunMainLoopUntil([&] { return e.Doc() && e.Doc()->PaintCount > 0; }, 10000);
    e.SetFocus();
    (void)ht::HtRunMainLoopUntil([&] { return e.Focused(); }, 5000);
    // The caret a page down the letter; the first moves make the band.
    const auto move = [&](bool Down) {
      e.BeginMessageState(ht::TShiftState{});
      e.UpdateShiftAnchor(ht::TShiftState{});
      (void)(Down ? e.CaretDown() : e.CaretUp());
      e.EndMessageState();
      (void)ht::HtProcessMessages();
    };
    e.CaretPageDown();
    for (int i = 0; i < 20; ++i) move(i % 2 == 0);
    if (docked != (e.ContextToolbar != nullptr)) State.SkipWithError("the docked toolbar is not as asked");
    std::vector<double> t;
    bool down = true;
    for (auto _ : State) {
      const double t0 = ThreadMillis();
      move(down);
      t.push_back(ThreadMillis() - t0);
      down = !down;
    }
    State.counters["move_us"] = Median(t) * 1e3;
    window.reset();
    (void)ht::HtProcessMessages();
  }
  ht::RemoveEditorToolbars();
  ht::EditToolsShutdown();
  ht::ElementsShutdown();
}

void BM_TablePickerHover(benchmark::State& State) {
  const bool renew = State.range(0) != 0;
  ht::SetMainThread();
  if (!ht::HtDisplayAvailable()) {
    State.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  ht::ElementsStartup();
  ht::EditToolsStartup();
  {
    auto window = std::make_unique<TEditorWindow>();
    ht::THtmlEditor& e = *window->Editor;
    ht::String html;
    for (int i = 0; i < 2000; ++i)
      html += u"<p>Paragraph " + ht::IntToStr(i) + u" of the letter, with a few words to wrap and to move over.</p>";
    e.SetParent(window.get());
    LoadAsStored(e, html);
    window->Show();
    (void)ht::HtRunMainLoopUntil([&] { return e.Doc() && e.Doc()->PaintCount > 0; }, 10000);
    e.SetAbsoluteCaretPosition(1000 * 75);
    e.UpdateCaret();
    ht::THtEditContextPanel toolbar(&e, nullptr);
    toolbar.Add(ht::THtEditContextAddTable::ClassRef());
    toolbar.Show(0, 0, nullptr);
    (void)ht::HtProcessMessages();
    auto* item = static_cast<ht::THtEditContextAddTable*>(toolbar.Items(0));
    toolbar.OnElementClick(item->SelfElement(), ht::mbLeft, ht::TShiftState{});
    ht::THtEditContextPanel* list = item->Submenu();
    ht::TElement* cells[2] = {nullptr, nullptr};
    if (list && list->Document()) {
      // Two sizes: 3 x 2 and 5 x 4.
      std::vector<ht::TElement*> found;
      for (ht::TElement* el = list->Document()->Body(); el; el = el->NextElement())
        if (el->Tag() == u"td" && el->HasAttribute(u"id")) found.push_back(el);
      if (found.size() == 80) {
        cells[0] = found[1 * 10 + 2];
        cells[1] = found[3 * 10 + 4];
      }
    }
    if (!cells[0]) {
      State.SkipWithError("the picker did not open");
    } else {
      const auto hover = [&](int I) {
        // Without the preview table the next hover gives the snapshot back and makes a new one.
        if (renew) item->EditorElement = nullptr;
        list->OnElementEnter(cells[I]);
        (void)ht::HtProcessMessages();
      };
      hover(0);
      hover(1);
      const std::string utf8 = ht::Utf16ToUtf8(u"<html><body>" + html + u"</body></html>");
      litehtml::context context;
      context.load_master_stylesheet(htbench::kPeerDefaultCss);
      htbench::TPangoContainer container(600, 400);
      std::vector<double> ours, peer;
      int at = 0;
      for (auto _ : State) {
        const double t0 = ThreadMillis();
        hover(at);
        ours.push_back(ThreadMillis() - t0);
        at = 1 - at;
        const double p0 = ThreadMillis();
        litehtml::document::ptr doc = litehtml::document::createFromString(utf8.c_str(), &container, &context);
        doc->render(600);
        benchmark::DoNotOptimize(doc->height());
        peer.push_back(ThreadMillis() - p0);
      }
      std::vector<double> r;
      for (size_t i = 0; i < ours.size(); ++i)
        if (peer[i] > 0) r.push_back(ours[i] / peer[i]);
      State.counters["hover_us"] = Median(ours) * 1e3;
      State.counters["peer_us"] = Median(peer) * 1e3;
      State.counters["ratio"] = Median(r);
      item->HideSubmenu();
    }
    window.reset();
    (void)ht::HtProcessMessages();
  }
  ht::EditToolsShutdown();
  ht::ElementsShutdown();
}

}  // namespace

BENCHMARK(BM_SelectionToolbarVsLitehtml)->Unit(benchmark::kMicrosecond)->Iterations(201);
BENCHMARK(BM_ListVsLitehtml)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(51);
BENCHMARK(BM_CaretMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_TablePickerHover)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(31);

#include "backends_bench_main.h"
