// The drawn caret of a control that shows text it draws itself (the editor): a bar of its own window over the
// control's client area, so that painting the control never has to draw or erase it. It blinks at the desktop's
// rate (gtk-cursor-blink-time; steady where blinking is off, and again steady once gtk-cursor-blink-timeout has
// passed without a move), and it is drawn only while the control holds the keyboard focus: losing the focus hides
// it, whatever the owner asked.
//
// Sizes and places are device pixels of the control's client area. Main thread only.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

namespace ht {

class TWinControl;

class THtControlCaret {
 public:
  explicit THtControlCaret(TWinControl& Host);
  ~THtControlCaret();
  THtControlCaret(const THtControlCaret&) = delete;
  THtControlCaret& operator=(const THtControlCaret&) = delete;

  // Makes the caret Width x Height (a caret made before is replaced); hidden until Show.
  void Create(Integer Width, Integer Height);
  // Removes the caret (nothing is drawn until the next Create).
  void Destroy();
  // Moves the caret's top-left corner; the blink starts over with the caret on.
  void SetPos(Integer X, Integer Y);
  void Show();
  void Hide();

  // The state as the owner left it and as the screen shows it.
  bool Exists() const { return FExists; }
  bool Shown() const { return FExists && FShown; }
  // Shown with the control focused: the caret is on the screen except in the off phase of a blink.
  bool Visible() const;
  // The blink's phase: False while a blinking caret is in its off half.
  bool BlinkOn() const { return FBlinkOn; }
  Integer X() const { return FX; }
  Integer Y() const { return FY; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }

 private:
  static int BlinkTick(void* Self);
  void Apply();
  void RestartBlink();
  void StopBlink();
  TWinControl& FHost;
  void* FWidget = nullptr;  // GtkWidget*, one reference held
  unsigned FTimer = 0;
  unsigned long FFocusIn = 0, FFocusOut = 0;
  UInt64 FLastMove = 0;
  bool FExists = false, FShown = false, FBlinkOn = true;
  Integer FX = 0, FY = 0, FWidth = 0, FHeight = 0;
};

}  // namespace ht
