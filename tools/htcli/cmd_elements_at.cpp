// What the document's paint leaves for the pointer and the selection, from the shell.
//
// "elements-at FILE.html X Y [--width N] [--height N] [--scroll Y]" lays the document out on the test canvas in a
// viewport of N pixels (800 x 600), paints it once through the document's Draw with the document scrolled down by Y
// (document offset -Y), then prints the elements under the viewport point (X, Y), topmost first, one per line, each
// labelled as "htcli tree" labels it.
//
// "selection-outline "L T R B;L T R B;..."" hands the rectangles in order to a document with the blended selection
// on, as the paint walk hands it the selected pieces, paints the selection once on the recording canvas and prints:
//
//   rects: L T R B; ...      the pieces as the document keeps them (reading order)
//   merged: L T R B; ...     after the pieces of one line were merged
//   path: SVG PATH DATA      the outline that is filled and drawn
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "canvas/path.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kElementsAtUsage = "elements-at FILE.html X Y [--width N] [--height N] [--scroll Y]";
constexpr const char* kOutlineUsage = "selection-outline \"L T R B;L T R B;...\"";

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// A viewport coordinate: any finite number within a million pixels.
ht::Single Coordinate(const std::string& value, const char* usage) {
  const double v = ParseNumber(value);
  if (!(std::abs(v) <= 1e6)) throw UsageError("coordinate out of range: " + value + "; usage: htcli " + usage);
  return static_cast<ht::Single>(v);
}

int ElementsAtCommand(const Args& args) {
  if (args.size() < 3 || args.size() % 2 != 1) throw UsageError(std::string("usage: htcli ") + kElementsAtUsage);
  const ht::Single x = Coordinate(args[1], kElementsAtUsage), y = Coordinate(args[2], kElementsAtUsage);
  ht::Integer width = 800, height = 600, scroll = 0;
  for (size_t i = 3; i < args.size(); i += 2) {
    if (args[i] == "--width")
      width = WholeArgument(args[i + 1], 1e6, kElementsAtUsage);
    else if (args[i] == "--height")
      height = WholeArgument(args[i + 1], 1e6, kElementsAtUsage);
    else if (args[i] == "--scroll")
      scroll = WholeArgument(args[i + 1], 1e6, kElementsAtUsage);
    else
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + kElementsAtUsage);
  }
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(args[0], width, height);
  // The test canvas draws on nothing; any object stands for the host's target.
  ht::TObject target;
  const ht::TRect view{0, 0, width, height};
  doc->Draw(&target, view, view, 0, -static_cast<ht::Single>(scroll), 0);
  ht::IHtNodeListPtr under = doc->ElementsFromPoint(x, y);
  for (ht::Integer i = 0; i < under->GetCount(); ++i)
    Print(ElementLabel(doc.get(), ht::AsElement(under->GetNode(i))));
  return 0;
}

std::string Number(ht::Single v) { return ht::Utf16ToUtf8(ht::FloatToStrDigits(v, 2)); }

std::string RectList(const std::vector<ht::TRectF>& rects) {
  std::string out;
  for (const ht::TRectF& r : rects) {
    if (!out.empty()) out += "; ";
    out += Number(r.Left) + " " + Number(r.Top) + " " + Number(r.Right) + " " + Number(r.Bottom);
  }
  return out;
}

// "L T R B;L T R B;...": empty pieces between semicolons are skipped; any other piece needs four numbers.
std::vector<ht::TRectF> RectArguments(const std::string& text) {
  std::vector<ht::TRectF> rects;
  std::stringstream pieces(text);
  std::string piece;
  while (std::getline(pieces, piece, ';')) {
    std::istringstream words(piece);
    std::vector<std::string> v;
    for (std::string w; words >> w;) v.push_back(w);
    if (v.empty()) continue;
    if (v.size() != 4) throw UsageError("not a rectangle L T R B: " + piece + "; usage: htcli " + kOutlineUsage);
    rects.push_back(ht::TRectF{Coordinate(v[0], kOutlineUsage), Coordinate(v[1], kOutlineUsage),
                               Coordinate(v[2], kOutlineUsage), Coordinate(v[3], kOutlineUsage)});
  }
  return rects;
}

int SelectionOutlineCommand(const Args& args) {
  RequireArgs(args, 1, 1, kOutlineUsage);
  const std::vector<ht::TRectF> input = RectArguments(args[0]);
  LayoutLayerUse layers;
  // The recording canvas measures and makes its pens and paths with the test canvas's classes.
  ht::RegisterTestCanvas();
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtMetaCanvas::ClassRef());
  doc->BlendedSelection = true;
  for (const ht::TRectF& r : input) doc->AddSelectionRect(r);
  Print("rects: " + RectList(doc->SelectionRects()));
  auto* surface = static_cast<ht::THtMetaCanvas*>(doc->Surface.get());
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, 800, 600}, nullptr);
  surface->BeginScene(scene);
  doc->PaintBlendedSelection();
  surface->EndScene();
  Print("merged: " + RectList(doc->SelectionRects()));
  std::string path;
  if (ht::THtMetaList* recs = surface->Meta())
    for (ht::Integer i = 0; i < recs->Count(); ++i)
      if (auto* p = dynamic_cast<ht::THtMetaPathRec*>(recs->GetRec(i)); p && p->Fill && p->Path) {
        path = ht::Utf16ToUtf8(p->Path->AsString());
        break;
      }
  Print("path: " + path);
  return 0;
}

}  // namespace

HTCLI_COMMAND("elements-at", kElementsAtUsage, ElementsAtCommand);
HTCLI_COMMAND("selection-outline", kOutlineUsage, SelectionOutlineCommand);

}  // namespace htcli
