#include "platform/ui/ui_types.h"

namespace ht {

// The platform's cursor identifiers as names of the desktop's cursor theme (the CSS cursor names, which GTK looks
// up in the theme with the X core cursors as fallback).
const char* CursorThemeName(TCursor Cursor) {
  switch (Cursor) {
    case crNone: return "none";
    case crArrow: return "default";
    case crCross: return "crosshair";
    case crIBeam: return "text";
    case crSizeNESW: return "nesw-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeWE: return "ew-resize";
    case crUpArrow: return "default";
    case crHourGlass: return "wait";
    case crDrag: return "alias";
    case crNoDrop: return "no-drop";
    case crHSplit: return "col-resize";
    case crVSplit: return "row-resize";
    case crMultiDrag: return "copy";
    case crSQLWait: return "wait";
    case crNo: return "not-allowed";
    case crAppStart: return "progress";
    case crHelp: return "help";
    case crHandPoint: return "pointer";
    case crSizeAll: return "move";
    default: return nullptr;  // crDefault and unknown identifiers: the parent's cursor
  }
}

}  // namespace ht
