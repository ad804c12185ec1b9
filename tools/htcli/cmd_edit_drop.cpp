// "htcli edit" commands for drag and drop, acting as another program's drag over the editor:
//
//   drag-over:X,Y  (the drag at control pixels X,Y: prints "mark L T R B", the drop mark in device pixels, or
//   "mark -" when none is drawn)  drag-leave (the drag leaves: prints the mark, "mark -")
//   drop-html:X,Y:FILE  (FILE's bytes dropped as "text/html" at X,Y)
//   drop-files:X,Y:PATH|PATH...  (the paths dropped as a "text/uri-list" of file URLs, as a file manager drags them)
//
// Under --gtk a real drag from another program reaches the window while a "wait:MS" runs the main loop; each drop
// that arrives so prints "dropped FORMAT BYTES X Y" before the editor handles it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/core/drop_data.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/drop_target.h"

namespace htcli {

namespace {

void PrintMark(const ht::THtmlEditor& E) {
  const ht::TRect& m = E.fLastDragCursorPos;
  if (m.Left == -1)
    PrintLine("mark -");
  else
    PrintLine("mark " + std::to_string(m.Left) + " " + std::to_string(m.Top) + " " + std::to_string(m.Right) + " " +
              std::to_string(m.Bottom));
}

// "X,Y" in control pixels; Usage names the command's form.
ht::TPoint DropPoint(const std::string& S, const std::string& Usage) {
  const size_t comma = S.find(',');
  if (comma == std::string::npos) throw UsageError(Usage);
  const double x = ParseNumber(S.substr(0, comma)), y = ParseNumber(S.substr(comma + 1));
  if (x < -1e6 || x > 1e6 || y < -1e6 || y > 1e6) throw UsageError(Usage);
  return ht::TPoint{static_cast<ht::Integer>(x), static_cast<ht::Integer>(y)};
}

// "X,Y:REST": the point and the rest.
ht::TPoint PointAndRest(const std::string& Arg, const std::string& Usage, std::string& Rest) {
  const size_t colon = Arg.find(':');
  if (colon == std::string::npos) throw UsageError(Usage);
  Rest = Arg.substr(colon + 1);
  return DropPoint(Arg.substr(0, colon), Usage);
}

}  // namespace

void HookEditDrops(ht::THtmlEditor& E) {
  ht::THtDropTarget* target = E.DropTarget();
  if (!target) return;
  auto drop = target->OnDrop;
  target->OnDrop = [drop](const ht::THtDropData& Data, const ht::TPoint& P) {
    PrintLine("dropped " + (Data.Format.empty() ? std::string("-") : ht::Utf16ToUtf8(Data.Format)) + " " +
              std::to_string(Data.Bytes.size()) + " " + std::to_string(P.X) + " " + std::to_string(P.Y));
    if (drop) drop(Data, P);
  };
}

bool EditDropCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage) {
  const std::string usage = std::string("usage: htcli ") + Usage;
  if (Name == "drag-over") {
    E.DragOver(DropPoint(Arg, "drag-over takes X,Y; " + usage));
    PrintMark(E);
  } else if (Name == "drag-leave") {
    E.DragLeave();
    PrintMark(E);
  } else if (Name == "drop-html") {
    std::string file;
    const ht::TPoint p = PointAndRest(Arg, "drop-html takes X,Y:FILE; " + usage, file);
    E.Drop(ht::THtDropData{ht::kDropFormatHTML, ReadInput(file)}, p);
  } else if (Name == "drop-files") {
    std::string paths;
    const ht::TPoint p = PointAndRest(Arg, "drop-files takes X,Y:PATH|PATH...; " + usage, paths);
    std::string list;
    size_t start = 0;
    while (start <= paths.size()) {
      size_t bar = paths.find('|', start);
      if (bar == std::string::npos) bar = paths.size();
      if (bar > start) {
        // A relative path is taken from the working folder, as a file manager would give it whole.
        const std::string path = std::filesystem::absolute(paths.substr(start, bar - start)).string();
        list += ht::Utf16ToUtf8(ht::FileURLOfPath(FromUtf8(path))) + "\r\n";
      }
      start = bar + 1;
    }
    E.Drop(ht::THtDropData{ht::kDropFormatUriList, list}, p);
  } else {
    return false;
  }
  return true;
}

}  // namespace htcli
