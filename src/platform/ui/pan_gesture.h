// A one-finger pan on a touch screen, on a control's window. The touch keeps being turned into pointer presses,
// moves and releases as well (so that a tap still clicks); the pan only reports where the finger is.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

namespace ht {

class TWinControl;

class THtPanGesture {
 public:
  // Phase 0 when the finger goes down, 1 for each move and 2 when it lifts; X, Y the finger's point in the host's
  // client pixels (rounded). Only touch screens pan: a mouse drag is no pan, nor is a finger on a scroll bar or on
  // a control that the host holds.
  using TPanEvent = std::function<void(Integer Phase, Integer X, Integer Y)>;
  THtPanGesture(TWinControl& Host, TPanEvent OnPan);
  ~THtPanGesture();
  THtPanGesture(const THtPanGesture&) = delete;
  THtPanGesture& operator=(const THtPanGesture&) = delete;

 private:
  void Report(Integer Phase, double OffsetX, double OffsetY);
  void* FGesture = nullptr;  // GtkGesture*, one reference held
  TPanEvent FOnPan;
  double FStartX = 0, FStartY = 0;
  bool FActive = false;  // a pan began and has not ended
};

}  // namespace ht
