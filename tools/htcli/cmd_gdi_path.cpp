// The GDI back-end's path from the shell: the device points a series of path operations records.
//
//   htcli gdi-path [--clip] OP...   OP is line:X1,Y1,X2,Y2 | move:X,Y | lineto:X,Y | rect:X,Y,W,H |
//                                   roundrect:X,Y,W,H,RX,RY | arc:X,Y,W,H,START,SWEEP | close
//
// The path is ended, then printed: one "point X Y TYPE" line per point (TYPE moveto, lineto or bezierto, with
// ",close" on the last point of a closed figure), "bounds L T R B", "curves 0|1" (whether the canvas hands the path
// to GDI+) and "shape rect|roundrect|-" (the single shape it is replayed as, if any). --clip makes a clip path.
#include <cstdio>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gdi_objects.h"
#include "htcli.h"

namespace htcli {
namespace {

const char* const kUsage =
    "gdi-path [--clip] OP... (line:X1,Y1,X2,Y2 | move:X,Y | lineto:X,Y | rect:X,Y,W,H | roundrect:X,Y,W,H,RX,RY | "
    "arc:X,Y,W,H,START,SWEEP | close)";

[[noreturn]] void Usage() { throw UsageError(std::string("usage: htcli ") + kUsage); }

// The numbers after "name:", exactly Count of them.
std::vector<ht::Single> Numbers(const std::string& op, size_t colon, size_t Count) {
  std::vector<ht::Single> v;
  size_t start = colon + 1;
  while (start <= op.size()) {
    const size_t comma = op.find(',', start);
    const size_t end = comma == std::string::npos ? op.size() : comma;
    v.push_back(static_cast<ht::Single>(ParseNumber(op.substr(start, end - start))));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (v.size() != Count) Usage();
  return v;
}

const char* TypeName(ht::Byte t) {
  switch (t & ~ht::gfx::PT_CLOSEFIGURE) {
    case ht::gfx::PT_MOVETO: return "moveto";
    case ht::gfx::PT_LINETO: return "lineto";
    case ht::gfx::PT_BEZIERTO: return "bezierto";
    default: return "?";
  }
}

int GdiPathCommand(const Args& args) {
  bool clip = false;
  std::vector<std::string> ops;
  for (const std::string& a : args) {
    if (a == "--clip" && ops.empty())
      clip = true;
    else
      ops.push_back(a);
  }
  if (ops.empty()) Usage();
  BackendsUse backends;
  auto path = ht::Construct<ht::THtPathGDI>(clip);
  for (const std::string& op : ops) {
    const size_t colon = op.find(':');
    const std::string name = op.substr(0, colon);
    if (name == "close" && colon == std::string::npos) {
      path->CloseFigure();
    } else if (colon == std::string::npos) {
      Usage();
    } else if (name == "line") {
      const auto v = Numbers(op, colon, 4);
      path->AddLine(v[0], v[1], v[2], v[3]);
    } else if (name == "move") {
      const auto v = Numbers(op, colon, 2);
      path->MoveTo(v[0], v[1]);
    } else if (name == "lineto") {
      const auto v = Numbers(op, colon, 2);
      path->LineTo(v[0], v[1]);
    } else if (name == "rect") {
      const auto v = Numbers(op, colon, 4);
      path->AddRectangle(v[0], v[1], v[2], v[3]);
    } else if (name == "roundrect") {
      const auto v = Numbers(op, colon, 6);
      path->AddRoundRect(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (name == "arc") {
      const auto v = Numbers(op, colon, 6);
      path->AddArc(v[0], v[1], v[2], v[3], v[4], v[5], 1.0f);
    } else {
      Usage();
    }
  }
  path->EndPath();
  for (size_t i = 0; i < path->Points.size(); ++i) {
    const ht::Byte t = path->PointTypes[i];
    std::printf("point %d %d %s%s\n", path->Points[i].X, path->Points[i].Y, TypeName(t),
                (t & ht::gfx::PT_CLOSEFIGURE) ? ",close" : "");
  }
  ht::TRectF b;
  path->GetBounds(b, nullptr);
  std::printf("bounds %d %d %d %d\n", int(b.Left), int(b.Top), int(b.Right), int(b.Bottom));
  std::printf("curves %d\n", path->fHasCurves ? 1 : 0);
  std::printf("shape %s\n", path->fIsRect ? "rect" : path->fIsRoundRect ? "roundrect" : "-");
  return 0;
}

}  // namespace

HTCLI_COMMAND("gdi-path", kUsage, GdiPathCommand);

}  // namespace htcli
