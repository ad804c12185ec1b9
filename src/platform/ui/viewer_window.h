// The native parts of a control that draws its client area itself (the viewer panel): a drawing area inside the
// control's window, scroll bars on the control, a way to put pixels on a paint's context, and the facts about the
// screen such a control asks for. No GTK type appears here.
//
// The drawing area has a window of its own over the control's client rectangle; it takes no input, so pointer
// events fall through to the control (at the same coordinates, as the area sits at the control's origin). Scroll
// bars and child controls made after it lie above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/geometry.h"
#include "platform/rtl/types.h"
#include "platform/ui/controls/scroll_bar.h"

namespace ht {

class TWinControl;

class THtDrawingArea {
 public:
  // OnDraw gets the paint's native context (a cairo context) and the rectangle to draw, in area pixels.
  using TDrawEvent = std::function<void(void* Context, const TRect& Clip)>;
  THtDrawingArea(TWinControl& Host, TDrawEvent OnDraw);
  ~THtDrawingArea();
  THtDrawingArea(const THtDrawingArea&) = delete;
  THtDrawingArea& operator=(const THtDrawingArea&) = delete;

  // Place and size in the host's pixels.
  void SetBounds(const TRect& R);
  const TRect& Bounds() const { return FBounds; }
  // Marks the whole area, or a rectangle of it, for the next paint; nothing is erased.
  void Invalidate();
  void InvalidateRect(const TRect& R);
  // The size the desktop gave the area so far (it follows SetBounds on the main loop's next layout).
  TPoint AllocatedSize() const;
  // Device pixels per layout pixel of the window the area is on (1 while it is on none).
  Integer ScaleFactor() const;

 private:
  static int Draw(void* Widget, void* Context, void* Self);
  void* FWidget = nullptr;  // GtkWidget*, one reference held
  TDrawEvent FOnDraw;
  TRect FBounds;
};

// A two-finger zoom on a control's window. OnZoom gets 0 at the beginning, 1 for each change and 2 at the end,
// with the fingers' distance in thousandths of the distance at the beginning (1000 at the beginning).
class THtZoomGesture {
 public:
  using TZoomEvent = std::function<void(Integer Phase, Integer Distance)>;
  THtZoomGesture(TWinControl& Host, TZoomEvent OnZoom);
  ~THtZoomGesture();
  THtZoomGesture(const THtZoomGesture&) = delete;
  THtZoomGesture& operator=(const THtZoomGesture&) = delete;

 private:
  void* FGesture = nullptr;  // GtkGesture*, one reference held
  TZoomEvent FOnZoom;
  Integer FLast = 1000;
};

// Blends Width x Height premultiplied 0xAARRGGBB pixels (top row first, Stride signed bytes per row) onto the
// paint's context with their top-left corner at (X, Y); the context's clip applies.
void HtPaintPixels(void* Context, const void* TopRow, Integer Width, Integer Height, std::ptrdiff_t Stride,
                   Integer X = 0, Integer Y = 0);

// Fills R of the paint's context with an opaque colour (0x00RRGGBB) or, with Clear, makes it transparent.
void HtFillRect(void* Context, const TRect& R, uint32_t RGB, bool Clear = false);

// The width of the default screen in pixels (0 without a display).
Integer HtScreenWidth();
// True when the desktop reports a touch screen that is ready (a touch device among its input devices).
bool HtMultiTouchScreen();

// A scroll bar with a window of its own on Host, hidden, at (0, 0) until placed. Its thickness is the desktop
// theme's minimum for a bar of that kind.
std::unique_ptr<IHtScrollBar> HtCreateControlScrollBar(TWinControl& Host, TScrollBarKind Kind);
// Makes CreateScrollBar put native bars on hosts that are controls (headless bars on other hosts); On False puts
// the headless bars back.
void HtUseControlScrollBars(bool On);

// Waits until the display server has carried out everything this program asked of it (drawing included).
void HtSyncDisplay();

// The screen's pixels inside R as 0x00RRGGBB, row by row (the display's own content, whatever window shows it);
// empty when there is no display or R is empty or leaves the screen.
std::vector<uint32_t> HtReadScreenPixels(const TRect& R);

}  // namespace ht
