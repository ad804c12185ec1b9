/*
 * Steps numbers, colours and keyframe animations forward in time. Start stores the range, time and
 * delay and writes a first value; each NextStep then passes the elapsed milliseconds through
 * AdvanceClock, which uses up the delay before TimeSum grows, and hands TimeSum to StepValue.
 * StepValue works out the value from the total time rather than from the previous value, so
 * rounding does not build up, and stores it in the cell given to Start. Position carries the
 * progress, and setting it to 1 ends the stepping. TAnimatedElement keeps no clock and forwards
 * its steps to the animation in the element's style.
 */
#include "css/css_animation.h"

#include <algorithm>
#include <cmath>

#include "base/text_routines.h"
#include "css/css_computed_style.h"
#include "css/css_keyframes.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(TAbstractAnimation)
HT_DEFINE_CLASS(TAnimatedProperty)
HT_DEFINE_CLASS(TAnimatedColor)
HT_DEFINE_CLASS(TAnimatedFloat)
HT_DEFINE_CLASS(TAnimatedElement)

// ---------------------------------------------------------------------------------------------------------------
// Easing

Single CalcEasing(Single T, Single B, Single C, Single D, TCSSTiming Timing) {
  switch (Timing) {
    case tmEase: {  // quadratic in and out
      // Time is counted in halves, so e runs from 0 to 2 and the curves join at 1. With B 0, C 100
      // and D 100, T 25 gives e 0.5 and 12.5; T 75 gives e 1.5, then 0.5, and 87.5.
      Single e = T / (D / 2);
      if (e < 1) return C / 2 * e * e + B;
      e = e - 1;
      return -C / 2 * (e * (e - 2) - 1) + B;
    }
    case tmEaseIn: {  // quadratic in
      const Single g = T / D;
      return C * g * g + B;
    }
    case tmEaseOut: {  // quadratic out
      const Single g = T / D;
      return -C * g * (g - 2) + B;
    }
    case tmEaseInOut: {  // cubic in and out
      Single e = T / (D / 2);
      if (e < 1) return C / 2 * e * e * e + B;
      // Shifted by 2, e runs from -1 to 0 and the cube mirrors the first half: of a change of 100,
      // a quarter of the time gives 6.25 and three quarters give 93.75.
      e = e - 2;
      return C / 2 * (e * e * e + 2) + B;
    }
    default:
      return C * T / D + B;
  }
}

Single CalcEasingPercent(Single AStart, Single AEnd, Single APercent, TCSSTiming Timing) {
  // The percentage plays the part of the time, with 100 as the duration. From 10 to 30 at 50, the
  // linear case gives 20 * 50 / 100 + 10 = 20.
  return CalcEasing(APercent, AStart, AEnd - AStart, 100, Timing);
}

// ---------------------------------------------------------------------------------------------------------------
// TAbstractAnimation, TAnimatedProperty

String TAbstractAnimation::AsString() { return String(); }

// Looks at Position alone: a value still waiting out its delay sits at 0 and counts as active, and
// a finished one holds exactly 1.
Boolean TAnimatedProperty::Active() { return std::fabs(Position.load(std::memory_order_relaxed) - 1) > 0.0001f; }

// ---------------------------------------------------------------------------------------------------------------
// TAnimatedColor

namespace {

Integer Channel(Cardinal C, Integer Shift) { return static_cast<Integer>((C >> Shift) & 0xFF); }

// Milliseconds held to 32 bits: a duration may be as long as they hold, and the first tick after the thread was
// disabled reports the whole pause at once, so sums of them must not overflow.
Integer ClampMs(Int64 Ms) { return static_cast<Integer>(std::clamp<Int64>(Ms, -0x7FFFFFFF - 1, 0x7FFFFFFF)); }

// Advances the delay, then the clock, by StepTime; the step's overshoot past the delay starts the clock. False
// while the delay still runs.
bool AdvanceClock(Integer& Delay, Integer& TimeSum, Integer StepTime) {
  if (Delay <= 0) {
    TimeSum = ClampMs(Int64{TimeSum} + StepTime);
    return true;
  }
  // With 30 ms of delay left, a step of 50 gives -20, so the clock starts at 20. A step of exactly
  // 30 leaves TimeSum as it was and still returns true, so the value for that time is written.
  const Int64 left = Int64{Delay} - StepTime;
  if (left > 0) {
    Delay = ClampMs(left);
    return false;
  }
  Delay = 0;
  if (left < 0) TimeSum = ClampMs(-left);
  return true;
}

}  // namespace

void TAnimatedColor::Start(Cardinal AStartValue, Cardinal AEndValue, Integer ATime, Integer ADelay,
                           std::atomic<Cardinal>* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  LastValue = AStartValue;
  AllTime = ATime;
  Delay = ADelay;
  Value = AValue;
  SetValue(StartValue);
  Position = 0;
  TimeSum = 0;
  // Without a delay the colour for 10 ms is shown at once. TimeSum stays 0, so the steps that
  // follow still count from the start.
  if (ADelay == 0) StepValue(10);
}

void TAnimatedColor::SetValue(Cardinal C) {
  if (Value) Value->store(C, std::memory_order_relaxed);
  LastValue.store(C, std::memory_order_relaxed);
}

Boolean TAnimatedColor::NextStep(Integer StepTime) {
  // A step of no time advances nothing (and would divide by zero below).
  if (!Active() || StepTime <= 0) return false;
  if (AllTime / StepTime == 0) {  // the whole transition is shorter than one step
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  if (!AdvanceClock(Delay, TimeSum, StepTime)) return false;
  return StepValue(TimeSum);
}

Boolean TAnimatedColor::StepValue(Integer T) {
  auto finish = [this] {
    SetValue(EndValue);
    Position = 1;
    return true;
  };
  // Must come before the divisions by AllTime below; a time of zero or less goes straight to the
  // end colour.
  if (T >= AllTime || AllTime <= 0) return finish();
  const Single p = std::min(static_cast<Single>(T) / static_cast<Single>(AllTime), 1.0f);
  Position = p;
  if (p >= 1) return finish();
  const Integer sa = Channel(StartValue, 24);
  const Integer ea = Channel(EndValue, 24);
  // Channels move premultiplied, so that a colour fading to or from transparent keeps its hue.
  const Integer a = (sa - MulDiv(sa - ea, T, AllTime)) & 0xFF;
  Cardinal rgb = 0;
  // The colour channels are divided by a below, so an alpha of 0 must not get there; at 0 or 1
  // they stay black.
  if (a > 1) {
    for (Integer shift : {16, 8, 0}) {
      // From 0x00000000 to 0xFFFF0000 at 40 of 100 ms, a is 102. Red goes from 0 to 255
      // premultiplied, reaches 102, and 102 * 255 / 102 restores 255: the result is 0x66FF0000.
      const Integer s = MulDiv(Channel(StartValue, shift), sa, 255) & 0xFF;
      const Integer e = MulDiv(Channel(EndValue, shift), ea, 255) & 0xFF;
      const Integer c = MulDiv(s - MulDiv(s - e, T, AllTime), 255, a) & 0xFF;
      rgb |= static_cast<Cardinal>(c) << shift;
    }
  }
  SetValue(static_cast<Cardinal>(a) << 24 | rgb);
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// TAnimatedFloat

void TAnimatedFloat::Start(Single AStartValue, Single AEndValue, Integer ATime, Integer ADelay,
                           std::atomic<Single>* AValue) {
  // Both ends must be set before the first SetValue, which measures its distance to the end
  // against them.
  StartValue = AStartValue;
  EndValue = AEndValue;
  Delay = ADelay;
  StartDelay = ADelay;
  Value = AValue;
  if (std::fabs(AEndValue - AStartValue) < 0.00001f) {  // nothing to animate
    // AllTime and TimeSum are not set on this path; with Position at 1, NextStep returns before it
    // would use them.
    SetValue(EndValue);
    Position = 1;
    return;
  }
  AllTime = ATime;
  SetValue(StartValue);
  Position = 0;
  TimeSum = 0;
  // Writes the start value again, or, when ATime is zero or less, the end value, which finishes
  // the animation here.
  if (ADelay == 0) StepValue(0);
}

void TAnimatedFloat::SetValue(Single X) {
  // From 0 to 100 the margin is 0.5, so 99.6 is written as 100. When both ends are equal the
  // margin is 0 and X passes unchanged.
  if (std::fabs(X - EndValue) < std::fabs(StartValue - EndValue) / 200) X = EndValue;
  if (Value) Value->store(X, std::memory_order_relaxed);
}

Boolean TAnimatedFloat::NextStep(Integer StepTime) {
  if (!Active()) return false;
  if (!AdvanceClock(Delay, TimeSum, StepTime)) return false;
  return StepValue(TimeSum);
}

Boolean TAnimatedFloat::StepValue(Integer T) {
  if (T < AllTime && AllTime > 0) {
    const Single p = std::min(static_cast<Single>(T) / static_cast<Single>(AllTime), 1.0f);
    Position = p;
    SetValue(CalcEasingPercent(StartValue, EndValue, p * 100, Timing));
  } else {
    SetValue(EndValue);
    Position = 1;
  }
  return true;
}

String TAnimatedFloat::AsString() {
  return u"from " + FormatFloatDot(u"0.00", StartValue) + u" to " + FormatFloatDot(u"0.00", EndValue) +
         u", time " + IntToStr(AllTime);
}

// ---------------------------------------------------------------------------------------------------------------
// TAnimatedElement

TCSSAnimation* TAnimatedElement::ElementAnimation() const {
  // Looked up anew on each call, so a style or animation that was replaced is followed. An element
  // that is no THtNode has none.
  const TBaseElementStyle* s = Is<THtNode>(Element) ? StyleOf(static_cast<const THtNode*>(Element)) : nullptr;
  return s ? s->Animation.get() : nullptr;
}

Boolean TAnimatedElement::Active() {
  const TCSSAnimation* a = ElementAnimation();
  // Any count other than 0 passes, a negative one too.
  return a && a->Running && a->Iterations != 0;
}

Boolean TAnimatedElement::NextStep(Integer StepTime) {
  TCSSAnimation* a = ElementAnimation();
  return a ? a->Tick(StepTime) : false;
}

}  // namespace ht
