// Key events as controls get them: the desktop's key values and modifier masks turned into virtual key codes, the
// shift state and the typed characters of the classic message loop, and delivered to a control in its order (key
// down, then the characters the stroke types unless a handler took the key; key up on the release).
//
// The names and codes here need no display; only delivering a stroke touches a window's key state.
#pragma once

#include <vector>

#include "platform/ui/ui_types.h"

namespace ht {

class TWinControl;

// The main keyboard's equals, minus and full stop keys (the numeric pad's have their own codes). Shift+equals (the
// plus sign) is the same key.
inline constexpr Word VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE;

// A key as the desktop reports it: its key value (a GDK key symbol), the modifier mask the event carried (GDK's
// bits: the modifiers held before this key), whether it is the release, and the hardware key code (0 when unknown).
struct THtKeyStroke {
  unsigned KeyVal = 0;
  unsigned State = 0;
  bool Release = false;
  unsigned HardwareKeycode = 0;
};

// The virtual key code of a key value; 0 for a key without one. The two sides of Shift, Ctrl and Alt report
// VK_SHIFT, VK_CONTROL and VK_MENU (their side is KeySideOf); the AltGr key reports none.
Word KeyCodeOf(unsigned KeyVal);
// The side of a modifier key: VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU; 0 for other keys.
Word KeySideOf(unsigned KeyVal);
// Whether the key value is the AltGr key (the third-level shift).
bool IsAltGrKey(unsigned KeyVal);
// The shift state of a stroke: the modifiers the event carried, with the stroke's own modifier key added on its
// press and taken away on its release (as the key state reads while the event is handled). AltGr is ssAltGr and
// never ssAlt.
TShiftState ShiftOfStroke(const THtKeyStroke& Stroke);
// The character a key press gives, by the classic conventions: Backspace 8, Tab 9, Enter 13, Escape 27,
// Ctrl+Backspace 127, Ctrl+Enter 10, Ctrl+Tab nothing, Ctrl with a letter its control code (1 to 26), AltGr characters as characters;
// nothing (0) for Alt without AltGr, Ctrl with other keys, keys without a character and characters beyond the
// 16-bit range (those come through the input method as two units).
Char KeyPressCharOf(unsigned KeyVal, TShiftState Shift);

// Parses a key chord as people write it: GDK key names joined by "+", the last one the key, the others the
// modifiers "ctrl", "shift", "alt" and "altgr" (ASCII case ignored): "ctrl+b", "shift+Left", "ctrl+alt+KP_Subtract",
// "ctrl+Shift_R". The result is the strokes a keyboard sends: each modifier pressed, the key pressed and released,
// the modifiers released in reverse; a letter with Shift is its capital. Raises EConvertError for an unknown name,
// an empty part or a modifier given twice.
std::vector<THtKeyStroke> ParseKeyChord(const String& Chord);
// The strokes that type Text on a plain keyboard: each character a press and release of its key value (capitals
// with Shift held); "\n" and "\r" are Return, "\t" Tab. Characters without a key value raise EConvertError.
std::vector<THtKeyStroke> KeyStrokesOfText(const String& Text);

// Delivers one stroke to a control as its window would: the key state noted (both sides of the modifiers apart),
// then on a press KeyDown and, unless a handler set the key to 0, one KeyPress per typed unit; on a release KeyUp.
// Typed, when given, holds what the input method committed for the stroke (each UTF-16 unit one key press);
// otherwise the press types KeyPressCharOf. While the handlers run, IsKeyDown and IsAltGrDown answer the stroke's
// modifiers and KeyMessageSide the side of its modifier key. Tab and Return without Ctrl or Alt reach the control
// only when it wants them (WantedKeys): False when the stroke was left for the window (the focus chain, the default
// button).
bool DeliverKeyStroke(TWinControl& Control, const THtKeyStroke& Stroke, const String* Typed = nullptr);

// Puts the stroke on the display's event queue as a key event of the window that has the keyboard focus (else the
// first shown one), with the hardware key code of the key value, so that it goes through GTK as a real key does (the
// focus chain, the default button, the input method). Raises EDisplayError without a display; False when no window
// is shown.
bool PostKeyStroke(const THtKeyStroke& Stroke);

}  // namespace ht
