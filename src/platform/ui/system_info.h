// Clocks, the pointer and keys, the desktop's double-click settings and the monitors.
//
// The clocks need nothing; the rest asks the display and answers neutral values when none is open (no buttons or
// keys down, the pointer at (0, 0), GTK's default double-click time and distance, one 1280 x 1024 monitor at 96
// pixels per inch).
#pragma once

#include <vector>

#include "platform/ui/ui_types.h"

namespace ht {

// Milliseconds of a monotonic clock (GetTickCount wraps after 49.7 days, as callers that subtract expect).
UInt64 GetTickCount64();
Cardinal GetTickCount();
// A high-resolution monotonic counter and its ticks per second.
Int64 QueryPerformanceCounter();
Int64 QueryPerformanceFrequency();

// The pointer in screen pixels.
TPoint GetCursorPos();
// Modifiers and mouse buttons held now.
TShiftState GetShiftState();
// Whether a key is down: mouse buttons and modifier keys (VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON ...) as the
// pointer device reports them now, other keys as this program's windows last saw them.
bool IsKeyDown(Word VirtualKey);
// Records a key seen by a window of this program (the controls call it from their key events).
void NoteKeyState(Word VirtualKey, bool Down);
// Whether AltGr (the third-level shift) is held: as the key event being handled has it, else as the device has it.
bool IsAltGrDown();

// While a key event is handled, the modifiers (and their sides) answer IsKeyDown as the event has them, not as the
// device has them now: the queue may lag behind the device, and a driver's stroke holds nothing on the device.
// Side is the side of the modifier key the event is about (VK_LSHIFT ... VK_RMENU), 0 for other keys. Scopes nest
// (main thread).
class TKeyMessageState {
 public:
  explicit TKeyMessageState(TShiftState Shift, Word Side = 0);
  ~TKeyMessageState();
  TKeyMessageState(const TKeyMessageState&) = delete;
  TKeyMessageState& operator=(const TKeyMessageState&) = delete;

 private:
  const TKeyMessageState* FPrevious;
  TShiftState FShift;
  Word FSide;
  friend bool IsKeyDown(Word VirtualKey);
  friend bool IsAltGrDown();
  friend Word KeyMessageSide();
};
// The side of the modifier key whose event is being handled (left Shift, right Shift ...): with both sides held,
// the one that went down now. 0 outside a key event and for other keys.
Word KeyMessageSide();

// The desktop's double-click rules: milliseconds between the presses and the pixel distance they may lie apart.
Cardinal DoubleClickTime();
Integer DoubleClickDistance();

struct TMonitorInfo {
  Integer MonitorNum = 0;
  bool Primary = false;
  TRect BoundsRect;    // screen pixels
  TRect WorkareaRect;  // without panels and docks
  Integer PixelsPerInch = 96;
};
std::vector<TMonitorInfo> Monitors();
// The monitor that holds P, or the nearest one.
TMonitorInfo MonitorFromPoint(const TPoint& P);
// The primary monitor's size and the screen's logical pixels per inch (the desktop's font resolution).
Integer ScreenWidth();
Integer ScreenHeight();
Integer ScreenPixelsPerInch();

}  // namespace ht
