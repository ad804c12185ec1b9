// A document as pixels, from the shell: "htcli render FILE.html OUT.png [--width N] [--height N] [--boxes]" parses
// FILE on the GDI+ canvas (--canvas gdi: the GDI canvas; --no-gdip keeps it to plain GDI), lays it out as a viewer on a white window does (white default background, 96 dpi, scale
// 1, a headless host control) at N pixels wide (800) by the given height or, without one, the laid-out document's
// height, draws it with the document's Draw onto an off-screen bitmap of that size and writes the bitmap as PNG.
// With --boxes it prints, for every element with an id in document order, "#id L T R B": its border box in picture
// pixels, rounded (what "htcli layout --canvas gp" reports for the same file and size, as a border box).
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "backends/d2d_canvas.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "document/document.h"
#include "htcli.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kRenderUsage =
    "render FILE.html OUT.png [--width N] [--height N] [--boxes] [--canvas gp|gdi|d2d|default] [--no-gdip]";

// The largest side the graphics layer draws on; a taller document is refused rather than cut.
constexpr ht::Integer kMaxSide = 32767;

// A side of the picture: the layout's client size, at least one pixel (an empty document is still a picture).
ht::Integer PictureSide(double Pixels, const char* What) {
  const double side = std::ceil(Pixels);
  if (!(side <= kMaxSide))
    throw std::runtime_error(std::string("the picture would be too ") + What + ": " + LayoutNumber(side) +
                             " pixels (at most " + std::to_string(kMaxSide) + ")");
  return side < 1 ? 1 : static_cast<ht::Integer>(side);
}

void PrintBoxes(ht::THtDocument* Doc) {
  std::string out;
  EachElementInOrder(Doc, false, [&](ht::TElement* e, size_t) {
    if (e == Doc) return;
    const ht::String& id = e->GetAttribute(u"id");
    if (id.empty()) return;
    const ht::TRectF r = e->GetBoundingClientRect();
    out += "#" + ht::Utf16ToUtf8(id);
    for (const ht::Single v : {r.Left, r.Top, r.Right, r.Bottom}) out += " " + std::to_string(ht::Round(v));
    out += '\n';
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int RenderCommand(const Args& args) {
  if (args.size() < 2) throw UsageError(std::string("usage: htcli ") + kRenderUsage);
  const std::string& outFile = args[1];
  Args sizeArgs{args[0]};
  bool boxes = false, gdi = false, noGdip = false;
  std::string canvas = "gp";
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--boxes") {
      boxes = true;
    } else if (args[i] == "--no-gdip") {
      noGdip = true;
    } else if (args[i] == "--canvas" && i + 1 < args.size() &&
               (args[i + 1] == "gp" || args[i + 1] == "gdi" || args[i + 1] == "d2d" || args[i + 1] == "default")) {
      canvas = args[++i];
      gdi = canvas == "gdi";
    } else {
      sizeArgs.push_back(args[i]);
    }
  }
  if (noGdip && !gdi) throw UsageError(std::string("--no-gdip needs --canvas gdi; usage: htcli ") + kRenderUsage);
  const ClientSize size = ClientSizeOptions(sizeArgs, kRenderUsage);
  LayoutLayerUse layers;
  BackendsUse backends;
  const ht::THtCanvasMeta* canvasClass = ht::THtCanvasGP::ClassRef();
  if (gdi) canvasClass = ht::THtCanvasGDI::ClassRef();
  if (canvas == "d2d") canvasClass = ht::THtCanvasDX::ClassRef();
  if (canvas == "default") canvasClass = ht::HtDefaultCanvasClass;
  std::unique_ptr<ht::THtDocument> doc = ParsedDocument(args[0], canvasClass, HeadlessHost());
  // Plain GDI throughout, as a print replay draws.
  if (noGdip) ht::As<ht::THtCanvasGDI>(doc->Surface.get())->SetAllowGDIP(false);
  doc->DefaultBackgroundColor = 0xFFFFFFFFu;
  doc->SetDPI(96);
  const ht::Integer width = PictureSide(size.Width, "wide");
  doc->CalcSize(size.Width, size.Height);
  ht::Integer height = size.Height;
  if (!size.HeightGiven) {
    // The picture is as tall as the document's content (the root box is at least as tall as the viewport); the
    // viewport follows, so that the root box and anything sized by the viewport see the picture's height.
    height = PictureSide(doc->ContentHeight, "tall");
    if (height != size.Height) doc->CalcSize(size.Width, height);
  }
  height = PictureSide(height, "tall");
  ht::THtBitmapGP picture(width, height, true);
  // The window behind the document is white.
  picture.FillRect(ht::TRect{0, 0, width, height}, 0xFFFFFFFFu);
  doc->Draw(&picture, ht::TRect{0, 0, width, height});
  picture.Surface().SavePNG(outFile);
  if (boxes) PrintBoxes(doc.get());
  return 0;
}

HTCLI_COMMAND("render", kRenderUsage, RenderCommand);

}  // namespace
}  // namespace htcli
