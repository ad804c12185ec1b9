// The element side of the pointer: cursors for CSS cursor values and resize handles, and the resize handle under a
// point.
#include <cmath>

#include "layout/element.h"

namespace ht {

// ---- Cursors and handles ------------------------------------------------------------------------------------------

TCursor CSSCursorToCursor(TCSSCursor Cursor) {
  switch (Cursor) {
    case ecCrossHair: return crCross;
    case ecPointer: return crHandPoint;
    case ecText: return crIBeam;
    case ecHelp: return crHelp;
    case ecWResize:
    case ecEResize: return crSizeWE;
    case ecNResize:
    case ecSResize: return crSizeNS;
    default: return crDefault;  // auto and default
  }
}

TCursor SizingCursor(Integer Handle) {
  switch (Handle) {
    case 1:
    case 8: return crSizeNWSE;
    case 2:
    case 7: return crSizeNS;
    case 3:
    case 6: return crSizeNESW;
    case 4:
    case 5: return crSizeWE;
    default: return crDefault;
  }
}

Integer SizingHandleAt(const TRectF& R, Integer X, Integer Y) {
  const Single x = static_cast<Single>(X), y = static_cast<Single>(Y);
  const Boolean top = y >= R.Top - 4 && y <= R.Top + 8;
  const Boolean bottom = y >= R.Bottom - 8 && y <= R.Bottom + 4;
  const Boolean left = x >= R.Left - 4 && x <= R.Left + 8;
  const Boolean right = x >= R.Right - 8 && x <= R.Right + 4;
  const Boolean middleY = std::abs(y - (R.Top + R.Bottom) / 2) <= 4;
  const Boolean middleX = std::abs(x - (R.Left + R.Right) / 2) <= 4;
  if (top && left) return 1;
  if (bottom && left) return 6;
  if (top && right) return 3;
  if (bottom && right) return 8;
  if (middleY && left) return 4;
  if (top && middleX) return 2;
  if (middleY && right) return 5;
  if (bottom && middleX) return 7;
  return 0;
}

}  // namespace ht
