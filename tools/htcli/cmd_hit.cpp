// Hit testing from the shell. "hit FILE.html X Y" lays the document out and paints it once on the test canvas as
// "htcli paint" does (the canvas calls are not shown), then prints what lies under the document point (X, Y):
//
//   elements LABEL...        every element under the point, topmost first (the document left out)
//   block LABEL              the element whose line block the document finds there ("-" for none)
//   LABEL AREA handle=N cursor=N
//                            per element with an id, in document order: where the point lies relative to its boxes
//                            (outside, before, inside, after), the resize handle of its outer rectangle (an inline
//                            element's first line) under the point and that handle's cursor
//
// "drag FILE.html ID X0,Y0 X1,Y1 ..." arms a drag of the element with that id at (X0, Y0), moves it to each later
// point (painting after each move) and drops it at the last one:
//
//   step N dragx=DX dragy=DY moved=0|1     per move: the drag offset and whether the drag has started
//   event NAME LABEL TARGET                per queued element event, in order ("-" for no target)
//   style="..." | removed                  the element's style attribute, or "removed" when the drop took it out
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
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kHitUsage = "hit FILE.html X Y [--width N] [--height N]";
constexpr const char* kDragUsage = "drag FILE.html ID X0,Y0 X1,Y1 ... [--width N] [--height N]";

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

// "X,Y" as a document point.
ht::TPoint PointArgument(const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) throw UsageError("not a point X,Y: " + value + "; usage: htcli " + kDragUsage);
  return ht::TPoint{Coordinate(value.substr(0, comma), kDragUsage), Coordinate(value.substr(comma + 1), kDragUsage)};
}

std::string Label(ht::THtDocument* d, ht::TElement* e) { return e ? ElementLabel(d, e) : "-"; }

int DragCommand(const Args& args) {
  if (args.size() < 3) throw UsageError(std::string("usage: htcli ") + kDragUsage);
  ht::Integer width = 800, height = 600;
  std::vector<ht::TPoint> points;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--width" || args[i] == "--height") {
      if (i + 1 >= args.size()) throw UsageError(std::string("usage: htcli ") + kDragUsage);
      (args[i] == "--width" ? width : height) = WholeArgument(args[i + 1], 1e6, kDragUsage);
      ++i;
    } else {
      points.push_back(PointArgument(args[i]));
    }
  }
  if (points.empty()) throw UsageError(std::string("usage: htcli ") + kDragUsage);
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(args[0], width, height);
  ht::THtDocument* d = doc.get();
  (void)PaintOnce(d, width, height);
  const ht::String id = FromUtf8(args[1]);
  ht::TElement* e = nullptr;
  EachElementInOrder(d, false, [&](ht::TElement* el, size_t) {
    if (!e && el != d && el->GetAttribute(u"id") == id) e = el;
  });
  if (!e) throw UsageError("no element with id " + args[1]);

  const ht::TShiftState left{ht::ssLeft};
  e->BeginDrag(points[0].X, points[0].Y);
  d->Recalc();
  (void)PaintOnce(d, width, height);
  for (size_t i = 1; i < points.size(); ++i) {
    e->DragTo(points[i].X, points[i].Y, left);
    if (d->NeedRecalc) d->Recalc();
    (void)PaintOnce(d, width, height);
    Print("step " + std::to_string(i) + " dragx=" + std::to_string(d->DragX) + " dragy=" +
          std::to_string(d->DragY) + " moved=" + (e->Flags.Contains(ht::efDragMoved) ? "1" : "0"));
  }
  e->EndDrag(points.back().X, points.back().Y);
  {
    ht::TCriticalSectionGuard guard(d->FEventLock);
    for (const ht::THtElementEvent& ev : d->FElementEvents)
      Print("event " + ht::Utf16ToUtf8(ev.Event) + " " + Label(d, ev.E) + " " + Label(d, ev.Target));
  }
  // A drop that takes the element out only detaches it; the document frees it when the handling is over.
  if (!e->Parent())
    Print("removed");
  else
    Print("style=\"" + ht::Utf16ToUtf8(e->GetAttribute(u"style")) + "\"");
  d->ProcessElementEvents();
  return 0;
}

}  // namespace

HTCLI_COMMAND("hit", kHitUsage, HitCommand);
HTCLI_COMMAND("drag", kDragUsage, DragCommand);

}  // namespace htcli
