// Animated values: a number or a colour moving from a start to an end over a time, and the keyframe animation of an
// element. The animation thread steps them; each step writes the current value into a cell of a transition object
// that the user-interface thread reads while the animation thread writes it, so the cells are atomics.
//
// Who may touch what: Start runs on the main thread before the value is handed to the document's animation list;
// from then on the animation thread steps it under that list's lock, and the main thread takes the same lock
// before it removes the value. An element's values are removed from the list before its style (which owns the
// cells) is freed.
#pragma once

#include <atomic>

#include "css/css_properties.h"
#include "platform/rtl/object.h"

namespace ht {

class TCSSAnimation;
class TCSSTransition;

// The value after T of D time units on the way from B by the change C, eased by Timing (single precision; linear
// for a value that is no timing).
Single CalcEasing(Single T, Single B, Single C, Single D, TCSSTiming Timing);
// The value at APercent (0 .. 100) of the way from AStart to AEnd.
Single CalcEasingPercent(Single AStart, Single AEnd, Single APercent, TCSSTiming Timing);

class TAbstractAnimation : public TObject {
  HT_DECLARE_CLASS(TAbstractAnimation, TObject)

 public:
  TObject* Element = nullptr;            // the element whose style is animated
  Boolean NeedRecalc = false;            // a change of this value needs a new layout, not only a repaint
  Boolean ChangeStyle = false;           // a change of this value needs the element's style to be recomputed
  TCSSTiming Timing = tmEase;
  TCSSTransition* Transition = nullptr;  // the transition that started the value, if any
  TCSSAnimation* Animation = nullptr;    // the keyframe animation it belongs to, if any

  // The value still moves.
  virtual Boolean Active() = 0;
  // Advances by StepTime milliseconds; True when a value was written.
  virtual Boolean NextStep(Integer StepTime) = 0;
  // A description for diagnostics; empty here.
  virtual String AsString();
};

// A value moving from a start to an end over AllTime milliseconds after a delay.
class TAnimatedProperty : public TAbstractAnimation {
  HT_DECLARE_CLASS(TAnimatedProperty, TAbstractAnimation)

 public:
  Integer AllTime = 0;     // total time in ms
  Integer Steps = 0;
  Integer Delay = 0;       // ms still to wait
  Integer StartDelay = 0;  // the delay given at start
  // Progress from 0 to 1; the main thread may ask Active while the animation thread steps.
  std::atomic<Single> Position{0};

  // True while Position differs from 1 by more than 0.0001.
  Boolean Active() override;
  // Writes the value for T milliseconds after the start.
  virtual Boolean StepValue(Integer T) = 0;
};

// A colour moving from StartValue to EndValue, alpha and premultiplied channels linearly (the timing is not used).
class TAnimatedColor : public TAnimatedProperty {
  HT_DECLARE_CLASS(TAnimatedColor, TAnimatedProperty)

 public:
  Cardinal StartValue = 0;
  Cardinal EndValue = 0;
  std::atomic<Cardinal>* Value = nullptr;  // the cell that receives the current colour
  Integer TimeSum = 0;                     // ms since the start
  std::atomic<Cardinal> LastValue{0};      // the colour last written

  void Start(Cardinal AStartValue, Cardinal AEndValue, Integer ATime, Integer ADelay, std::atomic<Cardinal>* AValue);
  void SetValue(Cardinal C);
  Boolean NextStep(Integer StepTime) override;
  Boolean StepValue(Integer T) override;
};

// A number moving from StartValue to EndValue along the easing curve of Timing.
class TAnimatedFloat : public TAnimatedProperty {
  HT_DECLARE_CLASS(TAnimatedFloat, TAnimatedProperty)

 public:
  Single StartValue = 0;
  Single EndValue = 0;
  Integer TimeSum = 0;                   // ms since the start
  std::atomic<Single>* Value = nullptr;  // the cell that receives the current value

  void Start(Single AStartValue, Single AEndValue, Integer ATime, Integer ADelay, std::atomic<Single>* AValue);
  // Writes X, or the end value once X is within 1/200 of the whole change from it.
  void SetValue(Single X);
  Boolean NextStep(Integer StepTime) override;
  String AsString() override;
  Boolean StepValue(Integer T) override;
};

// The keyframe animation held by the style of Element (a styled node): its clock advances with every step.
class TAnimatedElement : public TAbstractAnimation {
  HT_DECLARE_CLASS(TAnimatedElement, TAbstractAnimation)

 public:
  // The element's style has an animation that runs and has iterations left.
  Boolean Active() override;
  // That animation's Tick; False without one.
  Boolean NextStep(Integer StepTime) override;

 private:
  TCSSAnimation* ElementAnimation() const;
};

}  // namespace ht
