// htviewer FILE.html [--size WxH] [--bars none|auto] [--scale N] [--autoheight] [--selection] [--links] [--log]
//          [--web on|off] [--canvas gp|gdi|d2d|default]
//
// One window at (0, 0) holding a viewer panel that fills it, white (so that what it shows is what
// "htcli render FILE.html OUT.png --width W --height H" draws), showing FILE. The panel's font is the document's
// own default family, so that unstyled text is drawn as htcli draws it. --size: the window's client size (800x600);
// --bars: the panel's scroll bar modes (auto); --scale: the zoom in percent; --autoheight: the window follows the
// panel's content height; --selection: mouse selection on; --links: link clicks are reported instead of followed;
// --web: whether the document's sheets, frames and pictures may come from the web (on, the panel's default);
// --canvas: the back-end that draws it (gp, the GDI+ canvas, as htcli render draws by default; d2d draws through
// the Direct2D canvas's window presenter; default: what the back-ends' start-up chose).
//
// --log prints one line per event on standard output, flushed at once:
//   ready X Y W H             after the first paint and after a paint at a new client geometry: the client area in
//                             root-window coordinates (the picture is on the screen when the line appears)
//   view OFFSETX OFFSETY SCALE after a paint whose scroll offsets or zoom changed
//   element-click LABEL, element-click-ex LABEL BUTTON (left, right, middle), scroll X Y, url-click LABEL HREF
// An element's LABEL is "#" and its id when it has one, else its tag ("#text" for text).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "backends/backends_startup.h"
#include "backends/d2d_canvas.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/viewer_window.h"
#include "viewer/viewer_panel.h"

namespace {

using namespace ht;

struct TOptions {
  std::string File;
  Integer Width = 800, Height = 600;
  THtScrollbar Bars = hsbAuto;
  Integer Scale = 100;
  bool AutoHeight = false, Selection = false, Links = false, Log = false;
  bool Web = true;
  std::string Canvas = "gp";
};

constexpr const char* kUsage =
    "usage: htviewer FILE.html [--size WxH] [--bars none|auto] [--scale N] [--autoheight] [--selection] [--links] "
    "[--log] [--web on|off] [--canvas gp|gdi|d2d|default]\n";

[[noreturn]] void Usage() {
  std::fputs(kUsage, stderr);
  std::exit(2);
}

Integer PositiveNumber(const char* s, Integer Max) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!end || end == s || (*end != 0 && *end != 'x') || v < 1 || v > Max) Usage();
  return static_cast<Integer>(v);
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--size" && hasValue) {
      const char* v = argv[++i];
      const char* x = std::strchr(v, 'x');
      if (!x) Usage();
      o.Width = PositiveNumber(v, 32767);
      o.Height = PositiveNumber(x + 1, 32767);
    } else if (a == "--bars" && hasValue) {
      const std::string v = argv[++i];
      if (v == "none")
        o.Bars = hsbNone;
      else if (v == "auto")
        o.Bars = hsbAuto;
      else
        Usage();
    } else if (a == "--scale" && hasValue) {
      o.Scale = PositiveNumber(argv[++i], 1000);
    } else if (a == "--autoheight") {
      o.AutoHeight = true;
    } else if (a == "--selection") {
      o.Selection = true;
    } else if (a == "--links") {
      o.Links = true;
    } else if (a == "--web" && hasValue) {
      const std::string v = argv[++i];
      if (v == "on")
        o.Web = true;
      else if (v == "off")
        o.Web = false;
      else
        Usage();
    } else if (a == "--canvas" && hasValue) {
      o.Canvas = argv[++i];
      if (o.Canvas != "gp" && o.Canvas != "gdi" && o.Canvas != "d2d" && o.Canvas != "default") Usage();
    } else if (a == "--log") {
      o.Log = true;
    } else if (!a.empty() && a[0] != '-' && o.File.empty()) {
      o.File = a;
    } else {
      Usage();
    }
  }
  if (o.File.empty()) Usage();
  return o;
}

void Line(const std::string& s) {
  std::fputs((s + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Label(TElement* E) {
  if (!E) return "none";
  const String& id = E->GetAttribute(u"id");
  if (!id.empty()) return "#" + Utf16ToUtf8(id);
  if (E->IsText()) return "#text";
  return Utf16ToUtf8(E->Tag());
}

THtCanvasClass CanvasClassNamed(const std::string& Name) {
  if (Name == "gdi") return THtCanvasGDI::ClassRef();
  if (Name == "d2d") {
    if (!THtCanvasDX::IsDirectXSupported()) throw std::runtime_error("the Direct2D canvas is not available");
    return THtCanvasDX::ClassRef();
  }
  if (Name == "default" && HtDefaultCanvasClass) return HtDefaultCanvasClass;
  return THtCanvasGP::ClassRef();
}

const char* ButtonName(TMouseButton B) { return B == mbLeft ? "left" : B == mbRight ? "right" : "middle"; }

class TViewerWindow : public TCustomForm {
 public:
  explicit TViewerWindow(const TOptions& O) : TCustomForm(nullptr), FOptions(O) {
    SetBorderStyle(bsNone);
    SetCaption(u"htviewer");
    SetBounds(0, 0, O.Width, O.Height);
    FPanel = new THtPanel(this);
    THtPanel& P = *FPanel;
    P.SetColor(clWhite);
    P.WebLoading = O.Web;
    // The document's own default family: unstyled text as the offscreen renderer draws it.
    P.Font().SetName(u"Times New Roman");
    P.VerticalScrollBar = O.Bars;
    P.HorizontalScrollBar = O.Bars;
    P.SetBounds(0, 0, O.Width, O.Height);
    P.SetParent(this);
    P.SetCanvasClass(CanvasClassNamed(O.Canvas));
    if (O.Selection) P.SetEnableSelection(true);
    P.OnResize = [this](TObject*) {
      if (FOptions.AutoHeight && FPanel->Height() != Height()) SetBounds(Left(), Top(), Width(), FPanel->Height());
    };
    // The desktop resized the window: the panel follows once GTK has finished this round of layout (a resize
    // asked for from inside it would wait for the next one).
    OnResize = [this](TObject*) {
      if (FOptions.AutoHeight) return;
      QueueToMainThread([this] { FPanel->SetBounds(0, 0, Width(), Height()); }, this);
    };
    if (O.Log) {
      P.AfterPaint = [this](TObject*) { AfterPanelPaint(); };
      P.OnElementClick = [](TElement* E) { Line("element-click " + Label(E)); };
      P.OnElementClickEx = [](TElement* E, TMouseButton B, TShiftState) {
        Line("element-click-ex " + Label(E) + " " + ButtonName(B));
      };
      P.OnScroll = [this](TObject*) {
        Line("scroll " + std::to_string(FPanel->OffsetX) + " " + std::to_string(FPanel->OffsetY));
      };
    }
    if (O.Links)
      P.OnUrlClick = [log = O.Log](TElement* E) {
        if (log) Line("url-click " + Label(E) + " " + Utf16ToUtf8(E->GetAttribute(u"href")));
      };
    OnClose = [](TObject*, TCloseAction&) { HtQuitMainLoop(); };
    if (O.AutoHeight) P.SetAutoHeight(true);
    P.LoadFromFile(Utf8ToUtf16(O.File));
    if (O.Scale != 100) P.SetScale(O.Scale);
  }
  ~TViewerWindow() override { RemoveQueuedEvents(this); }

 private:
  // Reported once the frame is on the screen: the report waits for the main loop's next turn and for the display.
  void AfterPanelPaint() {
    // A paint before the desktop gave the area its new size is followed by one at that size: reported then.
    const TPoint shown = FPanel->ShownClientSize();
    if (shown.X != FPanel->ClientWidth() || shown.Y != FPanel->ClientHeight()) return;
    const TPoint origin = FPanel->ClientToScreen(TPoint{0, 0});
    const TRect geometry{origin.X, origin.Y, origin.X + FPanel->ClientWidth(), origin.Y + FPanel->ClientHeight()};
    const bool newGeometry = !FReported || geometry.Left != FGeometry.Left || geometry.Top != FGeometry.Top ||
                             geometry.Right != FGeometry.Right || geometry.Bottom != FGeometry.Bottom;
    const bool newView = !FReported || FPanel->OffsetX != FViewX || FPanel->OffsetY != FViewY ||
                         FPanel->Scale() != FViewScale;
    FReported = true;
    FGeometry = geometry;
    FViewX = FPanel->OffsetX;
    FViewY = FPanel->OffsetY;
    FViewScale = FPanel->Scale();
    if (!newGeometry && !newView) return;
    std::string lines;
    if (newGeometry)
      lines += "ready " + std::to_string(geometry.Left) + " " + std::to_string(geometry.Top) + " " +
               std::to_string(geometry.Right - geometry.Left) + " " + std::to_string(geometry.Bottom - geometry.Top);
    if (newView) {
      if (!lines.empty()) lines += "\n";
      lines += "view " + std::to_string(FViewX) + " " + std::to_string(FViewY) + " " + std::to_string(FViewScale);
    }
    QueueToMainThread(
        [lines] {
          HtSyncDisplay();
          Line(lines);
        },
        this);
  }

  TOptions FOptions;
  THtPanel* FPanel = nullptr;
  bool FReported = false;
  TRect FGeometry;
  Integer FViewX = 0, FViewY = 0, FViewScale = 100;
};

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = ParseOptions(argc, argv);
  SetMainThread();
  BackendsStartup();
  ElementsStartup();
  int rc = 0;
  try {
    HtRequireDisplay();
    auto window = std::make_unique<TViewerWindow>(options);
    window->Show();
    HtRunMainLoop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "htviewer: %s\n", e.what());
    rc = 1;
  }
  ElementsShutdown();
  BackendsShutdown();
  return rc;
}
