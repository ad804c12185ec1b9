// An SVG picture from the shell: "htcli svg FILE.svg OUT.png [--scale S]" renders FILE as a document renders an
// SVG picture (a nested document on the recording canvas, sized by its content), replays the records on the GDI+
// canvas scaled by S (vectors, not a scaled bitmap) over a transparent surface and writes it as an RGBA PNG. It
// prints "size W H" (the picture's size) and "stats primitives=N polygons=N paths=N texts=N points=N" (the
// statistics of the first svg element). A picture beyond the graphics layer's pixel limit at that scale is refused
// before anything is allocated: "error: MESSAGE", exit 1.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "backends/gp_canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_canvas.h"
#include "document/document.h"
#include "elements/svg/svg_root_element.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

constexpr const char* kSvgUsage = "svg FILE.svg OUT.png [--scale S]";

// The side limit of the drawing target, as "htcli render" has it.
constexpr double kMaxSide = 32767;

double ParseScale(const std::string& s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v > 0) || !std::isfinite(v))
    throw UsageError("not a scale above 0: " + s);
  return v;
}

// The statistics of the first svg element of the markup.
ht::TSVGStats FirstSvgStats(const ht::String& Source) {
  ht::TSVGStats stats;
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtMetaCanvas::ClassRef(), false);
  doc->NoLocalFiles = true;
  doc->Parse(Source);
  ht::TSVGElement* first = nullptr;
  EachElementInOrder(doc.get(), false, [&](ht::TElement* e, size_t) {
    if (!first) first = dynamic_cast<ht::TSVGElement*>(e);
  });
  if (first) first->GetStats(stats);
  return stats;
}

int SvgCommand(const Args& args) {
  if (args.size() < 2) throw UsageError(std::string("usage: htcli ") + kSvgUsage);
  double scale = 1;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--scale" && i + 1 < args.size())
      scale = ParseScale(args[++i]);
    else
      throw UsageError(std::string("usage: htcli ") + kSvgUsage);
  }
  const std::string bytes = ReadInput(args[0]);
  LayoutLayerUse layers;
  BackendsUse backends;
  // Text in the picture is measured as the GDI+ canvas measures it.
  MetaReferenceUse reference(ht::THtCanvasGP::ClassRef());
  std::unique_ptr<ht::THtImage> image = ht::THtCanvasGP::ClassRef()->ImageClass()->CreateImage();
  ht::THtDocument::RenderSvgImage(image.get(), ht::THtBytes(bytes.begin(), bytes.end()), ht::String());
  const ht::Integer w = image->Width, h = image->Height;
  std::printf("size %d %d\n", w, h);
  const ht::TSVGStats s = FirstSvgStats(ht::DecodeMarkupBytes(bytes));
  std::printf("stats primitives=%d polygons=%d paths=%d texts=%d points=%d\n", s.Primitives, s.Polygons, s.Paths,
              s.Texts, s.Points);
  std::fflush(stdout);
  const double sw = std::ceil(w * scale), sh = std::ceil(h * scale);
  if (!(sw <= kMaxSide && sh <= kMaxSide && sw * sh <= static_cast<double>(ht::gfx::TGfxSurface::MaxPixels))) {
    std::printf("error: the picture would be %.0f x %.0f pixels at scale %g (at most %d a side and %lld in all)\n",
                sw, sh, scale, static_cast<int>(kMaxSide), static_cast<long long>(ht::gfx::TGfxSurface::MaxPixels));
    return 1;
  }
  const int pw = std::max(1, static_cast<int>(sw)), ph = std::max(1, static_cast<int>(sh));
  const ht::TRectF drawn{0, 0, static_cast<ht::Single>(w * scale), static_cast<ht::Single>(h * scale)};
  WritePictureGP(pw, ph, false, [&](ht::THtCanvas& canvas) { canvas.DrawImage(image.get(), drawn, 1); }, args[1]);
  return 0;
}

HTCLI_COMMAND("svg", kSvgUsage, SvgCommand);

}  // namespace
}  // namespace htcli
