#include "css/css_animation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "css/css_keyframes.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

TEST(Easing, HalfWayAndEndOfEveryTiming) {
  const struct {
    TCSSTiming Timing;
    Single AtHalf;  // of a change from 10 by 100
  } cases[] = {{tmEase, 60}, {tmEaseIn, 35}, {tmEaseOut, 85}, {tmEaseInOut, 60}, {tmLinear, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(EnumName(c.Timing)));
    EXPECT_FLOAT_EQ(CalcEasing(0, 10, 100, 200, c.Timing), 10);
    EXPECT_FLOAT_EQ(CalcEasing(100, 10, 100, 200, c.Timing), c.AtHalf);
    EXPECT_FLOAT_EQ(CalcEasing(200, 10, 100, 200, c.Timing), 110);
    EXPECT_FLOAT_EQ(CalcEasingPercent(10, 110, 50, c.Timing), c.AtHalf);
  }
  // The curves differ between their ends: quadratic and cubic in-and-out at a quarter.
  EXPECT_FLOAT_EQ(CalcEasing(50, 0, 100, 200, tmEase), 12.5f);
  EXPECT_FLOAT_EQ(CalcEasing(50, 0, 100, 200, tmEaseInOut), 6.25f);
  EXPECT_FLOAT_EQ(CalcEasing(150, 0, 100, 200, tmEase), 87.5f);
  EXPECT_FLOAT_EQ(CalcEasing(150, 0, 100, 200, tmEaseInOut), 93.75f);
  EXPECT_FLOAT_EQ(CalcEasing(50, 0, 100, 200, tmLinear), 25);
}

TEST(AnimatedFloat, LinearStepsWriteEveryTwentiethAndTheEnd) {
  std::atomic<Single> cell{-1};
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(0, 100, 200, 0, &cell);
  std::vector<Single> written{cell.load()};
  while (a.Active()) {
    ASSERT_TRUE(a.NextStep(10));
    written.push_back(cell.load());
  }
  ASSERT_EQ(written.size(), 21u);
  for (size_t i = 0; i < written.size(); ++i) EXPECT_FLOAT_EQ(written[i], 5.0f * i) << i;
  EXPECT_EQ(a.TimeSum, 200);
  EXPECT_FLOAT_EQ(a.Position, 1);
  EXPECT_FALSE(a.NextStep(10));  // done
  EXPECT_EQ(Utf16ToUtf8(a.AsString()), "from 0.00 to 100.00, time 200");
}

TEST(AnimatedFloat, EndValueWithinATwoHundredthIsTheEnd) {
  std::atomic<Single> cell{0};
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(0, 100, 1000, 0, &cell);
  a.StepValue(996);  // 99.6 is within 0.5 of 100
  EXPECT_FLOAT_EQ(cell, 100);
  EXPECT_TRUE(a.Active());  // the clock still runs
  a.StepValue(990);
  EXPECT_FLOAT_EQ(cell, 99);
}

TEST(AnimatedFloat, EqualEndsFinishAtOnce) {
  std::atomic<Single> cell{3};
  TAnimatedFloat a;
  a.Start(7, 7, 500, 0, &cell);
  EXPECT_FLOAT_EQ(cell, 7);
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(a.NextStep(10));
  EXPECT_EQ(a.AllTime, 0);  // left as it was
}

TEST(AnimatedFloat, DelayIsUsedUpBeforeTheClockStarts) {
  std::atomic<Single> cell{0};
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(0, 100, 100, 25, &cell);
  EXPECT_EQ(a.StartDelay, 25);
  EXPECT_FLOAT_EQ(cell, 0);
  EXPECT_FALSE(a.NextStep(10));
  EXPECT_FALSE(a.NextStep(10));
  EXPECT_EQ(a.Delay, 5);
  EXPECT_TRUE(a.NextStep(10));
  EXPECT_EQ(a.Delay, 0);
  EXPECT_EQ(a.TimeSum, 5);
  EXPECT_FLOAT_EQ(cell, 5);
  EXPECT_TRUE(a.NextStep(10));
  EXPECT_EQ(a.TimeSum, 15);
}

TEST(AnimatedColor, FadingToTransparentKeepsTheHue) {
  std::atomic<Cardinal> cell{0};
  TAnimatedColor a;
  a.Start(0xFFFF0000u, 0x00FF0000u, 255, 0, &cell);  // the start writes the value 10 ms in
  EXPECT_EQ(cell.load(), 0xF5FF0000u);
  ASSERT_TRUE(a.NextStep(127));
  EXPECT_EQ(cell.load(), 0x80FF0000u);  // red stays full while only the alpha falls
  ASSERT_TRUE(a.NextStep(127));
  EXPECT_EQ(cell.load(), 0x01000000u);  // an alpha of 1 (or 0) carries no colour
  ASSERT_TRUE(a.NextStep(127));
  EXPECT_EQ(cell.load(), 0x00FF0000u);  // the last step writes the end colour
  EXPECT_EQ(a.LastValue, 0x00FF0000u);
  EXPECT_FALSE(a.Active());
}

TEST(AnimatedColor, BlendsPremultipliedChannels) {
  std::atomic<Cardinal> cell{0};
  TAnimatedColor a;
  a.Start(0xFF0000FFu, 0xFFFF0000u, 100, 5, &cell);
  EXPECT_EQ(cell.load(), 0xFF0000FFu);  // with a delay the start colour stays
  a.StepValue(50);
  EXPECT_EQ(cell.load(), 0xFF80007Fu);  // half of each, halves rounded away from zero
  EXPECT_FLOAT_EQ(a.Position, 0.5f);
}

TEST(AnimatedColor, ShorterThanOneStepJumpsToTheEnd) {
  std::atomic<Cardinal> cell{0};
  TAnimatedColor a;
  a.Start(0xFF000000u, 0xFFFFFFFFu, 5, 10, &cell);
  EXPECT_TRUE(a.NextStep(10));
  EXPECT_EQ(cell.load(), 0xFFFFFFFFu);
  EXPECT_FALSE(a.Active());
  // A step of no time moves nothing and divides nothing.
  TAnimatedColor b;
  b.Start(0xFF000000u, 0xFFFFFFFFu, 50, 10, &cell);
  EXPECT_FALSE(b.NextStep(0));
}

// A transition as long as 32 bits of milliseconds hold (a CSS duration is not capped) and a tick that reports a
// long pause: the clock stops at its end instead of wrapping round.
TEST(AnimatedValues, LongDurationsAndStepsNeverWrapTheClock) {
  constexpr Integer kLongest = 0x7FFFFFFF;
  std::atomic<Single> number{0};
  TAnimatedFloat f;
  f.Timing = tmLinear;
  f.Start(0, 100, kLongest, 0, &number);
  EXPECT_TRUE(f.NextStep(kLongest / 2));
  EXPECT_TRUE(f.Active());
  EXPECT_TRUE(f.NextStep(kLongest));
  EXPECT_FALSE(f.Active());
  EXPECT_FLOAT_EQ(number, 100);

  std::atomic<Cardinal> colour{0};
  TAnimatedColor c;
  c.Start(0xFF000000u, 0xFFFFFFFFu, kLongest, 0, &colour);
  EXPECT_TRUE(c.NextStep(kLongest / 2));
  EXPECT_TRUE(c.Active());
  EXPECT_TRUE(c.NextStep(kLongest));
  EXPECT_EQ(colour.load(), 0xFFFFFFFFu);

  // A step backwards during a delay as long waits longer, never wrapping round to no delay.
  TAnimatedFloat d;
  d.Timing = tmLinear;
  d.Start(0, 100, 1000, kLongest - 5, &number);
  EXPECT_FALSE(d.NextStep(-10));
  EXPECT_EQ(d.Delay, kLongest);
  EXPECT_TRUE(d.NextStep(kLongest));
  EXPECT_EQ(d.Delay, 0);
  EXPECT_EQ(d.TimeSum, 0);
}

TEST(AnimatedElement, DrivesTheKeyframeClockOfTheElementsStyle) {
  testing::TStyledDocument doc(u"<html><body><p>t</p></body></html>");
  TStyledHTMLNode* p = doc.Find(u"p");
  TAnimatedElement e;
  e.Element = p;
  EXPECT_FALSE(e.Active());  // no animation
  EXPECT_FALSE(e.NextStep(10));
  TCSSAnimation& a = p->BaseStyle()->GetAnimation();
  a.Duration = 100;
  a.Percents = {0, 50, 100};
  EXPECT_TRUE(e.Active());
  e.NextStep(10);
  EXPECT_EQ(a.Elapsed, 10);
  a.Iterations = 0;
  EXPECT_FALSE(e.Active());
  TAnimatedElement other;
  TObject notANode;
  other.Element = &notANode;
  EXPECT_FALSE(other.Active());
}

}  // namespace
}  // namespace ht
