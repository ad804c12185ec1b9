/*
 * Checks dates held as a floating-point count of days, where the whole part is the date and the
 * fraction is the time of day. Known day numbers pin the scale, a run over whole years checks that
 * encoding and decoding agree, and further tests cover refused input, times before day 0 and
 * values that are no date.
 */
#include "platform/rtl/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

TEST(DateTime, EncodesKnownDays) {
  struct Case {
    Word y, m, d;
    double days;
  };
  // Day 0 is 30 December 1899, so the day before is -1 and 1 January 1900 is 2. The last two rows
  // are the first and last dates accepted.
  const Case cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 29, -1}, {1900, 1, 1, 2},    {2000, 2, 29, 36585},
      {2023, 12, 24, 45284}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.days, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, RoundTripsEveryDayOfSomeYears) {
  for (Word year : {1600, 1899, 1900, 2000, 2023, 2024, 2100}) {
    for (Word month = 1; month <= 12; ++month) {
      for (Word day = 1; day <= DaysInAMonth(year, month); ++day) {
        Word y, m, d;
        // 18:00 adds three quarters of a day, so a decoder that rounded to the nearest day would
        // return the following date.
        DecodeDate(EncodeDateTime(year, month, day, 18, 0, 0, 0), y, m, d);
        ASSERT_TRUE(y == year && m == month && d == day) << year << "-" << month << "-" << day;
      }
    }
  }
}

TEST(DateTime, RejectsImpossibleDates) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
  // A value no call here would produce: it must still be there after the refusals, since a failed
  // try leaves its output alone.
  TDateTime t = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, t));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, t));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, t));
  EXPECT_FALSE(TryEncodeDate(2023, 0, 1, t));
  EXPECT_FALSE(TryEncodeDate(2023, 4, 31, t));
  EXPECT_EQ(t, 123);
  try {
    EncodeDate(2023, 2, 30);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  try {
    EncodeTime(24, 0, 0, 0);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to time encode");
  }
}

TEST(DateTime, Times) {
  // 18 hours and 5 minutes are 64800 + 300 = 65100 seconds out of 86400.
  EXPECT_DOUBLE_EQ(EncodeTime(18, 5, 0, 0), 65100.0 / 86400);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2023, 12, 24, 6, 0, 0, 0), 45284.25);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);  // before day 0 the time runs the other way
  Word h, n, s, ms;
  // The fraction is a hair under 18:05, about two microseconds short, so the decoder has to round
  // to milliseconds; cutting off would give 18:04:59.
  DecodeTime(45284.7534722222, h, n, s, ms);
  EXPECT_EQ(h, 18);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(s, 0);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  Word y, m, d;
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(d, 29);
  // NaN and numbers far outside the calendar decode to year 0 instead of raising.
  DecodeDate(NAN, y, m, d);
  EXPECT_EQ(y, 0);
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y, 0);
  // Days of the week run from 1 for Sunday to 7 for Saturday, the day on which day 0 fell.
  EXPECT_EQ(DayOfWeek(EncodeDate(2023, 12, 24)), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(0), 7);
}

TEST(DateTime, ClockIsPlausible) {
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_LE(Date(), now);
  EXPECT_GE(Time(), 0);
  EXPECT_LT(Time(), 1);
}

}  // namespace
}  // namespace ht
