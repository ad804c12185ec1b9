// THtPopupForm: a top-level window that floats above the others without ever taking the keyboard focus and
// without an entry in the task bar (an override-redirect popup: the window manager neither decorates, places nor
// resizes it). Floating HTML windows and hint windows are made of it.
//
// What the window manager would do for an ordinary window the popup does itself: a press near an edge (where the
// hit test answers an edge code) resizes the window while the button is held, and a slide animation is emulated by
// revealing the window from its top or bottom edge through its shape. Opacity is the window's own (it shows only
// under a compositing window manager; the value is kept either way). Main thread only; needs a display.
#pragma once

#include <vector>

#include "platform/ui/controls.h"

namespace ht {

// Answers of a window hit test, by the classic non-client codes.
inline constexpr Integer HTNOWHERE = 0, HTCLIENT = 1, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
                         HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17;

// The edge a screen point lies on for a window with Bounds (screen pixels): a point less than Margin pixels from an
// edge answers, tested in this order, top-left, top-right, bottom-left, bottom-right, top, left, bottom, right;
// any other point keeps Inherited. Needs no display.
Integer PopupEdgeHitTest(const TRect& Bounds, const TPoint& P, Integer Inherited, Integer Margin = 8);

// The bounds a window with Bounds takes when the pointer dragged its edge Code by (DX, DY); never smaller than
// MinSide on either side (the dragged edge stops). Needs no display.
TRect PopupResizedBounds(const TRect& Bounds, Integer Code, Integer DX, Integer DY, Integer MinSide = 16);

class THtPopupForm : public TCustomForm {
  HT_DECLARE_CLASS(THtPopupForm, TCustomForm)
 public:
  explicit THtPopupForm(TComponent* AOwner = nullptr);
  ~THtPopupForm() override;

  // Maps the window without activating it (a popup never takes the focus).
  void ShowNoActivate();
  // The opacity the window system holds for the window, 0 .. 255.
  Byte Opacity() const;
  // Maps the window and reveals it over Ms milliseconds, growing from its top edge downwards (FromTop) or from its
  // bottom edge upwards; the window keeps its bounds (and its content its layout) all along.
  void ShowSliding(bool FromTop, Cardinal Ms);
  bool Sliding() const noexcept { return FSlideSource != 0; }
  // The part of the window that shows and takes input: the pixels whose Inside byte is not 0 (Width x Height,
  // row by row from the window's top-left corner). An empty mask gives the whole window back.
  void SetShape(Integer AWidth, Integer AHeight, const std::vector<Byte>& Inside);

  // The hit test for a screen point on the window: the base answers HTCLIENT. A press on the popup's own pixels
  // (not on a control inside it) where it answers an edge code resizes the window while EdgeResize is on.
  virtual Integer NCHitTest(const TPoint& ScreenPoint);
  bool EdgeResize = true;
  // A resize by an edge drag is under way.
  bool Resizing() const noexcept { return FResizeCode != HTNOWHERE; }

 private:
  friend struct TPopupSignals;
  void ApplyShape();
  void SlideStep();
  void* FGesture = nullptr;  // GtkGesture*, one reference held
  Integer FResizeCode = HTNOWHERE;
  TRect FResizeStart;
  TPoint FResizePointer;
  // The shape asked for (empty: none) and the slide's progress.
  Integer FShapeWidth = 0, FShapeHeight = 0;
  std::vector<Byte> FShape;
  unsigned FSlideSource = 0;
  UInt64 FSlideStart = 0;
  Cardinal FSlideMs = 0;
  bool FSlideFromTop = true;
  double FSlideFraction = 1.0;
};

}  // namespace ht
