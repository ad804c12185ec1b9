// Floating HTML windows: THtFloatWindow shows a piece of HTML in a borderless popup (THtFloatForm) that never takes
// the focus, with a fade or a slide, places it beside a screen point within the monitor, and hides it again when
// the pointer has left it for a while. The viewer panel shows element hints ("floathint") in one; menus and
// floating toolbars use others.
//
// States: hidden -> Show -> showing (a blend waits 50 ms for DelayElapsed) or visible -> Hide(False) or the pointer
// gone -> hiding -> 50 ms later Hide(True) -> hidden; the pointer coming back while hiding makes it visible again.
// The three timers run on the main loop; tests call their handlers (DelayElapsed, FadeStep, MouseMonitor) directly.
//
// Main thread only; Show needs a display (the popup is a window).
#pragma once

#include <functional>

#include "platform/rtl/component.h"
#include "platform/rtl/enum_names.h"
#include "platform/ui/dialogs/popup_window.h"

namespace ht {

class TElement;
class THtDocument;
class THtPanel;
class TTimer;

HT_ENUM(THtFloatWindowAnimation, fwaNone, fwaBlend, fwaSlideUp, fwaSlideDown)
HT_ENUM(TFloatWindowState, fwsHidden, fwsShowing, fwsVisible, fwsHiding)

using TElementNotifyEvent = std::function<void(TElement* Sender)>;

// The popup form of a floating window: borderless but for a one-pixel frame, never activated, resizable at its
// edges (8 pixels) by a press there.
class THtFloatForm : public THtPopupForm {
  HT_DECLARE_CLASS(THtFloatForm, THtPopupForm)
 public:
  // AWindowStyle: the window class style asked for (the drop-shadow bit is kept; the desktop draws no shadow
  // around a popup here).
  THtFloatForm(TComponent* AOwner, Cardinal AWindowStyle);
  ~THtFloatForm() override;

  // The client area lies inside the frame: (0, 0) is the pixel right of and below the frame's corner.
  TRect ClientRect() const override;
  // The width and height the frame adds to the client area.
  static constexpr Integer FrameSize = 2;
  // The screen point of the client area's top-left corner.
  TPoint ClientOrigin() const;
  Integer NCHitTest(const TPoint& ScreenPoint) override;

  TNotifyEvent FOnDestroy;
  Cardinal FWindowClassStyle = 0;
};

// The drop-shadow window class style.
inline constexpr Cardinal CS_DROPSHADOW = 0x20000;

// The pure geometry of fitting and placing a floating window (no display needed). Sizes are device pixels except
// ContentWidth and DocumentHeight, which are the document's CSS pixels.
struct TFloatBoundsInput {
  Integer UserX = 0, UserY = 0, UserWidth = 0, UserHeight = 0;
  Boolean AutoSize = true;
  Integer DPI = 96;
  Double ContentWidth = 0;   // ContentWidth + OuterDeltaX + InnerDeltaX of the document
  Integer DocumentHeight = 0;
  TRect Monitor;             // the monitor nearest to (UserX, UserY), screen pixels
  Boolean FollowCursor = false;
  TPoint Cursor;
  Integer FrameWidth = 0, FrameHeight = 0;
  THtFloatWindowAnimation Animation = fwaNone;
  // Screen pixels the whole window stays inside (an empty rectangle: the monitor alone bounds it), and the largest
  // size of its client area in device pixels (0: no bound of its own).
  TRect Confine;
  Integer MaxWidth = 0, MaxHeight = 0;
};
struct TFloatBounds {
  TRect Bounds;  // the form's bounds, frame included
  THtFloatWindowAnimation Animation = fwaNone;
  Boolean ScrollBar = false;  // the content is higher than the window: 20 pixels were added for the bar
};
// The value rounded up, times DPI / 96 (rounded, halves away from zero).
Integer FloatScaleToDPI(Double V, Integer DPI);
TFloatBounds FitFloatWindow(const TFloatBoundsInput& In);

// The largest element hint ("floathint") in CSS pixels: its markup comes from the document, which may be a
// stranger's message, so its window stays small and inside the viewer that shows the document.
inline constexpr Integer kMaxElementHintWidth = 400;
inline constexpr Integer kMaxElementHintHeight = 300;

class THtFloatWindow : public TComponent {
  HT_DECLARE_CLASS(THtFloatWindow, TComponent)
 public:
  explicit THtFloatWindow(TComponent* AOwner = nullptr);
  ~THtFloatWindow() override;

  // Shows HTML at screen point (X, Y), at most Width wide without Autosize (Height: see FitFloatWindow); MainDoc
  // (may be nil) lends its image handlers. Nothing happens while a blend waits to show.
  void Show(Integer X, Integer Y, Integer Width, Integer Height, const String& HTML, THtDocument* MainDoc,
            THtFloatWindowAnimation Animation);
  // Force: hides at once. Otherwise arms the delayed hide (or, with the pointer near or AutoHide off, only the
  // hide on leaving).
  void Hide(Boolean Force);
  TPoint ClienttoScreen(const TPoint& P) const;

  Boolean Showing() const { return fState == fwsShowing || fState == fwsVisible; }
  TFloatWindowState State() const { return fState; }
  String HTML() const;
  void SetHTML(const String& Value);
  Integer AlphaBlend() const;
  void SetAlphaBlend(Integer Value);
  Boolean Autosize() const { return fAutoSize; }
  void SetAutosize(Boolean Value) { fAutoSize = Value; }
  Boolean HideOnLeave() const { return fHideOnLeave; }
  void SetHideOnLeave(Boolean Value) { fHideOnLeave = Value; }
  Boolean WebLoading() const { return fWebLoading; }
  void SetWebLoading(Boolean Value) { fWebLoading = Value; }
  Boolean BackgroundImageLoading() const { return fBackgroundImageLoading; }
  void SetBackgroundImageLoading(Boolean Value) { fBackgroundImageLoading = Value; }
  Boolean AllowFocus() const { return fAllowFocus; }
  void SetAllowFocus(Boolean Value) { fAllowFocus = Value; }
  Integer DPI() const { return FDPI; }
  void SetDPI(Integer Value) { FDPI = Value; }
  Boolean Shadow() const { return FShadow; }
  void SetShadow(Boolean Value) { FShadow = Value; }
  THtFloatForm* Form() const { return F; }
  THtPanel* Panel() const { return P; }

  TElementNotifyEvent OnUrlClick;
  Boolean AutoHide = true;
  // Where the window may go: a screen rectangle it stays inside (empty: only its monitor bounds it), and the
  // largest size of its client area in CSS pixels (0: no bound of its own). Read whenever the window is placed.
  TRect Confine;
  Integer MaxWidth = 0, MaxHeight = 0;
  Boolean Acrylic = false;

  // Whether the pointer lies in the form's client area, widened by 30 pixels on every side unless Strict.
  Boolean MouseInWindow(Boolean Strict);
  // The handlers of the three timers.
  void DelayElapsed(TObject* Sender);
  void FadeStep(TObject* Sender);
  void MouseMonitor(TObject* Sender);
  // The popup panel's pointer events.
  void PanelMouseEnter(TObject* Sender);
  void PanelMouseLeave(TObject* Sender);
  void PanelUrlClick(TElement* Sender);

  // 50 ms: the delay before a blend shows and before a hide; 10 ms: the fade's steps; 300 ms: the pointer watch.
  TTimer* ST = nullptr;
  TTimer* Ani = nullptr;
  TTimer* MouseMon = nullptr;

 protected:
  // Where the pointer is and which monitor holds a point (tests give their own).
  virtual TPoint CursorPos() const;
  virtual TRect MonitorRect(const TPoint& P) const;
  // Fits and places the form for the panel's document; Animation may turn from a slide down into a slide up.
  void UpdateBounds(THtFloatWindowAnimation& Animation, Boolean FollowCursor);
  void DocumentSizeChanged(TObject* Sender);
  void FormDestroyed(TObject* Sender);

 private:
  void PlacePanel();
  Boolean fWebLoading = false;
  Boolean fAutoSize = true;
  Boolean fBackgroundImageLoading = true;
  Boolean fAllowFocus = true;
  Boolean fLastInWindow = false;
  Integer FDPI = 96;
  Boolean FShadow = false;
  THtFloatForm* F = nullptr;
  THtDocument* Doc = nullptr;
  TFloatWindowState fState = fwsHidden;
  Boolean fHideOnLeave = false;
  THtPanel* P = nullptr;
  Integer UserX = 0, UserY = 0, UserWidth = 0, UserHeight = 0;
  Integer fAlpha = 255;
};

}  // namespace ht
