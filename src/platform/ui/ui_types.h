// The value types of windows and their input: shift state, mouse buttons, cursors, colours, virtual keys and
// window messages. Nothing here needs a display.
#pragma once

#include <functional>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/geometry.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"
#include "platform/rtl/types.h"

namespace ht {

// ssAltGr: the third-level shift (AltGr) of the keyboard layout; it is never ssAlt.
HT_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand,
        ssHorizontal, ssAltGr)
using TShiftState = TSet<TShiftStateItem, uint32_t>;

HT_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)

// A colour as controls keep it: 0x00BBGGRR, or a system colour (clSystemColor | index, negative), or clNone.
using TColor = Integer;
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clInfoText = clSystemColor | 23;

// Window handles are ids: never reused within a process, 0 for none. Messages posted to an id that is gone are
// dropped.
using THtWindowId = UInt64;

// A window message as controls receive it. Posted messages carry Msg, WParam and LParam; Result is the answer of
// a sent one.
struct TMessage {
  Cardinal Msg = 0;
  UInt64 WParam = 0;
  Int64 LParam = 0;
  Int64 Result = 0;
};

inline constexpr Cardinal WM_USER = 0x0400;

// Virtual key codes, as key events report them (letters and digits are their upper-case ASCII codes).
inline constexpr Word VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
                      VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
                      VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                      VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                      VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
                      VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
                      VK_F1 = 0x70, VK_APPS = 0x5D;
// The left and right modifier keys apart (the key events report VK_SHIFT, VK_CONTROL and VK_MENU; the key state
// keeps both sides as well).
inline constexpr Word VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
                      VK_RMENU = 0xA5;

// The keys a control wants, as it answers before the window takes Tab or Return (TWinControl::WantedKeys).
inline constexpr Integer DLGC_WANTARROWS = 1, DLGC_WANTTAB = 2, DLGC_WANTALLKEYS = 4, DLGC_WANTCHARS = 128;

// Window cursors by the platform's cursor identifiers.
using TCursor = SmallInt;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                         crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                         crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                         crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                         crSizeAll = -22, crSize = -22;

// The pointer shape a cursor shows, as a name of the desktop's cursor theme; nullptr for crDefault (the parent's
// cursor) and for identifiers outside the table.
const char* CursorThemeName(TCursor Cursor);

// Mouse and key events.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer WheelDelta,
                                            const TPoint& MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
// Asked before a window closes: the handler clears CanClose to keep it open.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;

}  // namespace ht
