// Paging from the shell: "pages FILE.html" lays the document out in pages for printing, on the canvas class's print
// canvas (the test canvas: a recording canvas that measures with the test canvas; --canvas gp: the GDI+ back-end's
// recording canvas with its fonts; gdi, d2d, default: those back-ends' or the start-up's choice), and prints every recorded page with the text it holds:
//   page N WMMxHMM WPXxHPX ORIENTATION margins T,R,B,L
//     text "..."            (one per text record, in record order, as a JSON string)
//   pages N zoom Z
// The margins are those the page was laid out with. --size W,H gives the page size in millimetres (0,0, the
// default, takes the @page size or A4); --fit shrinks the content to fit one page.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kPagesUsage = "pages FILE.html [--canvas test|gp|gdi|d2d|default] [--size W,H] [--fit]";

std::string Num(double v) { return ht::Utf16ToUtf8(ht::FloatToStrDigits(v, 2)); }

// A JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8.
std::string JsonString(const ht::String& s) {
  std::string out = "\"";
  for (char c : ht::Utf16ToUtf8(s)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* OrientationName(ht::TCSSOrientation o) {
  switch (o) {
    case ht::coPortrait: return "portrait";
    case ht::coLandscape: return "landscape";
    default: return "default";
  }
}

// "W,H" in millimetres, each from 0 to 100,000.
void ParseSize(const std::string& value, ht::Single& W, ht::Single& H) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) throw UsageError("size must be W,H: " + value + "; usage: htcli " + kPagesUsage);
  const double w = ParseNumber(value.substr(0, comma)), h = ParseNumber(value.substr(comma + 1));
  if (!(w >= 0 && w <= 1e5 && h >= 0 && h <= 1e5))
    throw UsageError("size out of range: " + value + "; usage: htcli " + kPagesUsage);
  W = static_cast<ht::Single>(w);
  H = static_cast<ht::Single>(h);
}

int Pages(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kPagesUsage);
  bool fit = false;
  std::string canvasName = "test";
  ht::Single width = 0, height = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--fit") {
      fit = true;
    } else if (args[i] == "--canvas" && i + 1 < args.size()) {
      canvasName = args[++i];
      if (canvasName != "gp" && canvasName != "gdi" && canvasName != "d2d" && canvasName != "default" &&
          canvasName != "test")
        throw UsageError("unknown canvas '" + canvasName + "'; usage: htcli " + kPagesUsage);
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      ParseSize(args[++i], width, height);
    } else {
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + kPagesUsage);
    }
  }
  LayoutLayerUse layers;
  std::optional<BackendsUse> backends;
  if (canvasName != "test") backends.emplace(canvasName == "default");
  MetaReferenceUse reference(ht::THtTestCanvas::ClassRef());
  const ht::THtCanvasMeta* printClass =
      canvasName != "test" ? NamedCanvasClass(canvasName)->PrintCanvasClass() : ht::THtMetaCanvas::ClassRef();
  std::unique_ptr<ht::THtDocument> doc = ParsedDocument(args[0], printClass, nullptr);
  // The margins in force when the next page is asked for are those of the page before it.
  std::vector<ht::THtPageMargins> margins;
  doc->OnNewPage = [&](ht::TObject*, ht::Integer Page) {
    if (Page > 0) margins.push_back(doc->PageMargins);
    return true;
  };
  doc->GeneratePagesForPrint(width, height, fit, 0);
  margins.push_back(doc->PageMargins);
  auto* canvas = dynamic_cast<ht::THtMetaCanvas*>(doc->Surface.get());
  if (!canvas) throw std::runtime_error("the print canvas records no pages");
  std::string out;
  for (ht::Integer i = 0; i < canvas->PageCount(); ++i) {
    ht::THtPage* page = canvas->Pages(i);
    const ht::THtPageMargins& m = margins[std::min(static_cast<size_t>(i), margins.size() - 1)];
    out += "page " + std::to_string(i + 1) + " " + Num(page->WidthMM) + "x" + Num(page->HeightMM) + " " +
           Num(page->WidthPx) + "x" + Num(page->HeightPx) + " " + OrientationName(page->Orientation) + " margins " +
           Num(m.Top) + "," + Num(m.Right) + "," + Num(m.Bottom) + "," + Num(m.Left) + "\n";
    auto* meta = dynamic_cast<ht::THtPageMeta*>(page);
    if (!meta || !meta->Meta) continue;
    for (ht::Integer r = 0; r < meta->Meta->Count(); ++r)
      if (auto* text = dynamic_cast<ht::THtMetaTextRec*>(meta->Meta->GetRec(r)))
        out += "  text " + JsonString(text->Text) + "\n";
  }
  out += "pages " + std::to_string(canvas->PageCount()) + " zoom " + Num(doc->FZoom) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

HTCLI_COMMAND("pages", kPagesUsage, Pages);

}  // namespace

MetaReferenceUse::MetaReferenceUse(const ht::THtCanvasMeta* Canvas) : Saved(ht::HtMetaRefCanvasClass) {
  ht::HtMetaRefCanvasClass = Canvas;
}
MetaReferenceUse::~MetaReferenceUse() { ht::HtMetaRefCanvasClass = Saved; }

}  // namespace htcli
