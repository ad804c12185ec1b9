// One transition of one element: how a change of one property is animated, and the cells into which the running
// animated value writes the current value. The animation thread writes those cells while the main thread's getters
// read them, so they are atomic.
#pragma once

#include <atomic>

#include "css/css_properties.h"
#include "platform/rtl/object.h"

namespace ht {

class TAbstractAnimation;

class TCSSTransition : public TObject {
 public:
  Integer Duration = 0;                  // milliseconds
  Integer Delay = 0;                     // milliseconds; -1 when the shorthand item gave none
  std::atomic<Cardinal> CurrentColor{0}; // ARGB of a running colour transition
  std::atomic<Single> CurrentValue{0};   // a running number or length transition (lengths in zoomed pixels)
  TCSSTiming Timing = tmEase;
  TCSSPropRec* PropRec = nullptr;        // nil for a name that is no property ("all")
  std::atomic<bool> Running{false};      // an animated value writes the current cells
  TAbstractAnimation* Animator = nullptr;  // the animated value started last; owned by the document's list

  // Takes the description (property, duration, delay, timing) of another transition.
  void Assign(const TCSSTransition& Source) {
    PropRec = Source.PropRec;
    Duration = Source.Duration;
    Delay = Source.Delay;
    Timing = Source.Timing;
  }
};

}  // namespace ht
