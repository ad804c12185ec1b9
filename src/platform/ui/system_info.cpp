/*
 * Answers questions about time, input and monitors from the steady clock, from GDK and from two
 * pieces of main-thread state. NoteKeyState fills gKeysDown, while TKeyMessageState scopes put the
 * current key event in gKeyMessage; IsKeyDown weighs both against what the pointer device reports.
 * Functions that need the desktop go through HtDisplayAvailable first, which may open the display,
 * and fall back to fixed values without one.
 */
#include "platform/ui/system_info.h"

#include <gtk/gtk.h>

#include <bitset>
#include <chrono>
#include <cmath>

#include "platform/ui/main_loop.h"

namespace ht {

namespace {

using TClock = std::chrono::steady_clock;

// Keys this program's windows saw go down and not yet up (main thread).
std::bitset<256> gKeysDown;
// The key event being handled; nullptr outside one (main thread).
const TKeyMessageState* gKeyMessage = nullptr;

// The display check must come first, since GDK has no default display to ask until one is open.
// Null also when the display has no seat.
GdkDevice* PointerDevice() {
  if (!HtDisplayAvailable()) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// One query yields modifiers and mouse buttons together, which is what GetShiftState takes apart.
// Without a pointer the mask is empty, so nothing counts as held.
GdkModifierType PointerModifiers() {
  GdkDevice* pointer = PointerDevice();
  if (!pointer) return GdkModifierType(0);
  GdkModifierType mask = GdkModifierType(0);
  GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
  gdk_window_get_device_position(root, pointer, nullptr, nullptr, &mask);
  return mask;
}

// Right and Bottom lie just past the last pixel: x 1920 with width 1280 gives Right 3200, and
// Right - Left gives the width back.
TRect RectFromGdk(const GdkRectangle& r) { return TRect{r.x, r.y, r.x + r.width, r.y + r.height}; }

TMonitorInfo MonitorInfoOf(GdkMonitor* monitor, Integer index) {
  TMonitorInfo info;
  info.MonitorNum = index;
  info.Primary = gdk_monitor_is_primary(monitor);
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  info.BoundsRect = RectFromGdk(r);
  gdk_monitor_get_workarea(monitor, &r);
  info.WorkareaRect = RectFromGdk(r);
  // The resolution belongs to the whole screen, so monitors listed together share the same value.
  info.PixelsPerInch = ScreenPixelsPerInch();
  return info;
}

// MonitorNum 0 and 96 pixels per inch come from the defaults of TMonitorInfo.
TMonitorInfo DefaultMonitor() {
  TMonitorInfo info;
  info.Primary = true;
  info.BoundsRect = TRect{0, 0, 1280, 1024};
  info.WorkareaRect = info.BoundsRect;
  return info;
}

// The result matches the monitor's position in Monitors(); a monitor that is not in the list
// answers 0.
Integer MonitorIndex(GdkDisplay* display, GdkMonitor* monitor) {
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i)
    if (gdk_display_get_monitor(display, i) == monitor) return i;
  return 0;
}

}  // namespace

// The steady clock's starting point is unspecified, so only differences between two readings mean
// anything.
UInt64 GetTickCount64() {
  return static_cast<UInt64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count());
}

// Keeps the low 32 bits. Unsigned subtraction still works across the wrap: from 4294967290 to 4 is
// 10 ms.
Cardinal GetTickCount() { return static_cast<Cardinal>(GetTickCount64()); }

Int64 QueryPerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
}

// Must agree with the nanoseconds QueryPerformanceCounter returns: 2500000 ticks / 1000000000 is
// 2.5 ms.
Int64 QueryPerformanceFrequency() { return 1000000000; }

TPoint GetCursorPos() {
  GdkDevice* pointer = PointerDevice();
  if (!pointer) return TPoint{};
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return TPoint{x, y};
}

TShiftState GetShiftState() {
  const GdkModifierType mask = PointerModifiers();
  TShiftState shift;
  if (mask & GDK_SHIFT_MASK) shift.Include(ssShift);
  if (mask & GDK_CONTROL_MASK) shift.Include(ssCtrl);
  if (mask & GDK_MOD1_MASK) shift.Include(ssAlt);
  if (mask & GDK_MOD5_MASK) shift.Include(ssAltGr);
  if (mask & GDK_BUTTON1_MASK) shift.Include(ssLeft);
  // X numbers the buttons left, middle, right, so button 2 is the middle one and button 3 the
  // right.
  if (mask & GDK_BUTTON2_MASK) shift.Include(ssMiddle);
  if (mask & GDK_BUTTON3_MASK) shift.Include(ssRight);
  return shift;
}

namespace {

// One side of a modifier: the sides come from the key events this program's windows saw, and count only while the
// pointer device has the modifier held (a release seen by another program's window leaves no side stuck). A
// modifier held with neither side seen (pressed before a window of ours had the focus) counts as its left side.
bool ModifierSideDown(TShiftState Held, TShiftStateItem Modifier, Word Side, Word Left, Word Right) {
  if (!Held.Contains(Modifier)) return false;
  const bool left = gKeysDown.test(Left), right = gKeysDown.test(Right);
  // With Shift held but neither side recorded, VK_LSHIFT answers true and VK_RSHIFT false; once
  // only the right side is recorded, the answers swap.
  if (!left && !right) return Side == Left;
  return gKeysDown.test(Side);
}

}  // namespace

bool IsKeyDown(Word VirtualKey) {
  // The modifiers held: the key event's while one is handled, else the device's.
  const auto held = [] { return gKeyMessage ? gKeyMessage->FShift : GetShiftState(); };
  switch (VirtualKey) {
    case VK_LSHIFT: case VK_RSHIFT: return ModifierSideDown(held(), ssShift, VirtualKey, VK_LSHIFT, VK_RSHIFT);
    case VK_LCONTROL: case VK_RCONTROL:
      return ModifierSideDown(held(), ssCtrl, VirtualKey, VK_LCONTROL, VK_RCONTROL);
    case VK_LMENU: case VK_RMENU: return ModifierSideDown(held(), ssAlt, VirtualKey, VK_LMENU, VK_RMENU);
    case VK_SHIFT: return held().Contains(ssShift);
    case VK_CONTROL: return held().Contains(ssCtrl);
    case VK_MENU: return held().Contains(ssAlt);
    // Mouse buttons are read from the device even while a key event is being handled.
    case VK_LBUTTON: return GetShiftState().Contains(ssLeft);
    case VK_RBUTTON: return GetShiftState().Contains(ssRight);
    case VK_MBUTTON: return GetShiftState().Contains(ssMiddle);
    // The range check must come before test, which throws for an index of 256 or more.
    default: return VirtualKey < gKeysDown.size() && gKeysDown.test(VirtualKey);
  }
}

void NoteKeyState(Word VirtualKey, bool Down) {
  // Codes of 256 and above are dropped here, and IsKeyDown accordingly reports them as up.
  if (VirtualKey < gKeysDown.size()) gKeysDown.set(VirtualKey, Down);
}

bool IsAltGrDown() {
  // Inside a key event its own state is final: the device is not asked even when the event lacks
  // AltGr.
  if (gKeyMessage) return gKeyMessage->FShift.Contains(ssAltGr);
  return GetShiftState().Contains(ssAltGr);
}

Word KeyMessageSide() { return gKeyMessage ? gKeyMessage->FSide : 0; }

// The enclosing scope is saved before the body replaces it, which makes a linked stack. The global
// points at this very object, so scopes must end in the reverse order of their creation, as local
// variables do.
TKeyMessageState::TKeyMessageState(TShiftState Shift, Word Side)
    : FPrevious(gKeyMessage), FShift(Shift), FSide(Side) {
  gKeyMessage = this;
}

TKeyMessageState::~TKeyMessageState() { gKeyMessage = FPrevious; }

Cardinal DoubleClickTime() {
  gint time = 400;  // GTK's default
  if (HtDisplayAvailable()) g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time, nullptr);
  // A negative setting becomes 0 before the cast; -1 would otherwise turn into 4294967295 ms.
  return time > 0 ? static_cast<Cardinal>(time) : 0;
}

Integer DoubleClickDistance() {
  gint distance = 5;  // GTK's default
  if (HtDisplayAvailable())
    g_object_get(gtk_settings_get_default(), "gtk-double-click-distance", &distance, nullptr);
  return distance;
}

// The list has at least one entry: the default monitor stands in both without a display and when
// GDK lists none.
std::vector<TMonitorInfo> Monitors() {
  if (!HtDisplayAvailable()) return {DefaultMonitor()};
  GdkDisplay* display = gdk_display_get_default();
  std::vector<TMonitorInfo> result;
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) result.push_back(MonitorInfoOf(gdk_display_get_monitor(display, i), i));
  if (result.empty()) result.push_back(DefaultMonitor());
  return result;
}

TMonitorInfo MonitorFromPoint(const TPoint& P) {
  if (!HtDisplayAvailable()) return DefaultMonitor();
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, P.X, P.Y);
  // The index is looked up so that MonitorNum agrees with the one Monitors() gives the same
  // monitor.
  return monitor ? MonitorInfoOf(monitor, MonitorIndex(display, monitor)) : DefaultMonitor();
}

namespace {
TMonitorInfo PrimaryMonitor() {
  if (!HtDisplayAvailable()) return DefaultMonitor();
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A desktop need not name a primary monitor; the first one then takes the part, though its
  // Primary flag still says what GDK reports.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? MonitorInfoOf(monitor, MonitorIndex(display, monitor)) : DefaultMonitor();
}
}  // namespace

Integer ScreenWidth() {
  const TRect r = PrimaryMonitor().BoundsRect;
  // The primary monitor need not start at 0, so Right alone is not the width: 1920 to 3200 is 1280
  // pixels.
  return r.Right - r.Left;
}

Integer ScreenHeight() {
  const TRect r = PrimaryMonitor().BoundsRect;
  return r.Bottom - r.Top;
}

Integer ScreenPixelsPerInch() {
  if (!HtDisplayAvailable()) return 96;
  // The desktop's font resolution (Xft.dpi), -1 when it sets none.
  const gdouble dpi = gdk_screen_get_resolution(gdk_screen_get_default());
  // Fractions are rounded to the nearest integer, so 143.7 gives 144.
  return dpi > 0 ? static_cast<Integer>(std::lround(dpi)) : 96;
}

}  // namespace ht
