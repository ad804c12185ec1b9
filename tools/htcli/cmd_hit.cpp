// Hit testing from the shell. "hit FILE.html X Y" lays the document out and paints it once on the test canvas as
// "htcli paint" does (the canvas calls are not shown), then prints what lies under the document point (X, Y):
//
//   elements LABEL...        every element under the point, topmost first (the document left out)
//   block LABEL              the element whose line block the document finds there ("-" for none)
//   LABEL AREA handle=N cursor=N
//                            per element with an id, in document order: where the point lies relative to its boxes
//                            (outside, before, inside, after), the resize handle of its outer rectangle (an inline
//                            element's first line) under the point and that handle's cursor
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "htcli.h"
#include "layout/element.h"
#include "layout/line_blocks.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kHitUsage = "hit FILE.html X Y [--width N] [--height N]";

// A document coordinate: a whole number, negative ones included (a point above or left of the document).
ht::Integer Coordinate(const std::string& value, const char* usage) {
  const double v = ParseNumber(value);
  if (!(std::abs(v) <= 1e6) || v != std::trunc(v))
    throw UsageError(std::string("not a whole coordinate: ") + value + "; usage: htcli " + usage);
  return static_cast<ht::Integer>(v);
}

const char* AreaName(ht::THitTestArea A) {
  switch (A) {
    case ht::htBefore: return "before";
    case ht::htInside: return "inside";
    case ht::htAfter: return "after";
    default: return "outside";
  }
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

int HitCommand(const Args& args) {
  if (args.size() < 3 || args.size() % 2 != 1) throw UsageError(std::string("usage: htcli ") + kHitUsage);
  const ht::Integer x = Coordinate(args[1], kHitUsage), y = Coordinate(args[2], kHitUsage);
  ht::Integer width = 800, height = 600;
  for (size_t i = 3; i < args.size(); i += 2) {
    if (args[i] == "--width")
      width = WholeArgument(args[i + 1], 1e6, kHitUsage);
    else if (args[i] == "--height")
      height = WholeArgument(args[i + 1], 1e6, kHitUsage);
    else
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + kHitUsage);
  }
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(args[0], width, height);
  (void)PaintOnce(doc.get(), width, height);
  ht::THtDocument* d = doc.get();
  const ht::Single fx = static_cast<ht::Single>(x), fy = static_cast<ht::Single>(y);

  std::vector<ht::TElement*> under;
  d->CollectElementsAtPoint(fx, fy, std::numeric_limits<ht::Integer>::min(), false, under, ht::THtDrawInfo{});
  std::string line = "elements";
  for (ht::TElement* e : under)
    if (e != d) line += " " + ElementLabel(d, e);
  Print(line);

  ht::THtLineBlock* block = nullptr;
  d->GetLineBlockAt(fx, fy, ht::String(), ht::String(), block);
  Print(std::string("block ") + (block && block->E ? ElementLabel(d, block->E) : "-"));

  EachElementInOrder(d, false, [&](ht::TElement* e, size_t) {
    if (e == d || e->GetAttribute(u"id").empty()) return;
    // The rectangle the handles are painted around: the outer one, an inline element's first line.
    const ht::Single left = e->RealLeft(), top = e->RealTop();
    const ht::TRectF r = e->SizingRect();
    const ht::TRectF outer{r.Left + left, r.Top + top, r.Right + left, r.Bottom + top};
    const ht::Integer handle = ht::SizingHandleAt(outer, x, y);
    Print(ElementLabel(d, e) + " " + AreaName(e->HitTestEx(x, y)) + " handle=" + std::to_string(handle) +
          " cursor=" + std::to_string(ht::SizingCursor(handle)));
  });
  return 0;
}

}  // namespace

HTCLI_COMMAND("hit", kHitUsage, HitCommand);

}  // namespace htcli
