/*
 * Checks that dates and times are written and read according to a settings object holding
 * separators, patterns and month names. Two sets serve most tests: a day-first one with dots and a
 * 24-hour clock, and the default month-first one with a 12-hour clock. Patterns are tested on
 * writing, the short date pattern also decides the order on reading, and a round trip ties the two
 * together. Settings built from a system locale are checked last.
 */
#include "platform/rtl/format_settings.h"

#include <gtest/gtest.h>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Starts from the invariant settings and changes just what the tests use. Month names count from
// 0, so index 4 is May; day names stay English, which is why "ddd mmm" gives "Tue Mai".
TFormatSettings German() {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DateSeparator = u'.';
  s.ShortDateFormat = u"dd/MM/yyyy";
  s.LongTimeFormat = u"hh:nn:ss";
  s.ShortTimeFormat = u"hh:nn";
  s.LongMonthNames[4] = u"Mai";
  s.ShortMonthNames[4] = u"Mai";
  return s;
}

TFormatSettings English() { return TFormatSettings(); }  // M/d/yyyy, h:mm:ss AMPM

TEST(FormatSettings, WritesPatternsWithTheSettingsSeparatorsAndNames) {
  // A Tuesday afternoon with one-digit day, month, minute and second, so that padding, the 12-hour
  // clock and mixed-up fields all show in the text.
  const TDateTime v = EncodeDateTime(2024, 5, 7, 15, 4, 9, 25);
  struct Case {
    const char16_t* pattern;
    TFormatSettings settings;
    const char16_t* expected;
  };
  // A slash stands for the date separator, so "dd/mm/yyyy" comes out with dots under the German
  // settings. "ddddd" writes the short date pattern, "tt" the long time pattern and "c" both with
  // a space between.
  const Case cases[] = {
      {u"dd/mm/yyyy", German(), u"07.05.2024"},
      {u"d/m/yy", German(), u"7.5.24"},
      {u"ddddd", English(), u"5/7/2024"},
      {u"tt", English(), u"3:04:09 PM"},
      {u"hh:nn:ss.zzz", German(), u"15:04:09.025"},
      {u"h:mm am/pm", English(), u"3:04 pm"},  // mm after h is minutes; the marker keeps its case
      {u"hh:mm A/P", English(), u"03:04 P"},
      {u"dddd, mmmm d", English(), u"Tuesday, May 7"},
      {u"ddd mmm", German(), u"Tue Mai"},
      {u"'d/m' \"y\" d", English(), u"d/m y 7"},  // quoted text is written as it is
      {u"c", English(), u"5/7/2024 3:04:09 PM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(FormatDateTime(c.pattern, v, c.settings)), Utf16ToUtf8(c.expected))
        << Utf16ToUtf8(c.pattern);
  // Midnight: c leaves the time out.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 5, 7), English()), u"5/7/2024");
}

TEST(FormatSettings, DatesReadBackInTheOrderOfTheShortPattern) {
  struct Case {
    const char16_t* text;
    bool german;
    Word y, m, d;
  };
  // With M/d/yyyy the text 5/7/2024 is 7 May; with dd/MM/yyyy the same day is written 07.05.2024.
  // A month given by name is known without regard to the order, and its case does not matter:
  // "may" is found as May.
  const Case cases[] = {
      {u"5/7/2024", false, 2024, 5, 7},
      {u"07.05.2024", true, 2024, 5, 7},
      {u" 7.5.2024 ", true, 2024, 5, 7},
      {u"2024-05-07", false, 2024, 5, 7},  // a year first is read year, month, day whatever the order
      {u"2024-05-07", true, 2024, 5, 7},
      {u"May 7, 2024", false, 2024, 5, 7},
      {u"7. Mai 2024", true, 2024, 5, 7},
      {u"7 may 2024", false, 2024, 5, 7},
  };
  for (const Case& c : cases) {
    TDateTime v = -1;
    ASSERT_TRUE(TryStrToDate(c.text, v, c.german ? German() : English())) << Utf16ToUtf8(c.text);
    EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << Utf16ToUtf8(c.text);
  }
}

TEST(FormatSettings, TextThatIsNoDateIsRefused) {
  // These fail for different reasons: no such day or month, a fourth number, text after a complete
  // date, an empty part between or after separators, and years of five digits.
  for (const char16_t* text : {u"", u"abc", u"2/30/2024", u"13/1/2024", u"5/7/2024/1", u"5/7/2024 x", u"5/",
                               u"5//7", u"99999/1/1", u"5/7/20245"}) {
    TDateTime v = 123;
    EXPECT_FALSE(TryStrToDate(text, v, English())) << Utf16ToUtf8(text);
    // A refused text leaves the caller's value untouched.
    EXPECT_EQ(v, 123);
  }
  try {
    StrToDate(u"31.02.2024", German());
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'31.02.2024' is not a valid date");
  }
}

TEST(FormatSettings, TwoDigitYearsFallInTheWindowAndMissingYearsAreThisYear) {
  // The expected year comes from the clock, because "5/7" names no year and is read as 7 May of
  // the current one.
  Word thisYear, m, d;
  DecodeDate(Date(), thisYear, m, d);
  TDateTime v = 0;
  ASSERT_TRUE(TryStrToDate(u"5/7", v, English()));
  Word y;
  DecodeDate(v, y, m, d);
  EXPECT_EQ(y, thisYear);
  EXPECT_EQ(m, 5);
  // The hundred years from 50 years ago: this year's two digits read as this year.
  const Word yy = thisYear % 100;
  // With a clock in 2024, yy is 24 and the window runs from 1974 to 2073, where 2024 is the one
  // year ending in 24.
  ASSERT_TRUE(TryStrToDate(u"1/1/" + IntToStr(yy), v, English()));
  DecodeDate(v, y, m, d);
  EXPECT_EQ(y, thisYear);
  TFormatSettings noWindow = English();
  // A window of 0 turns the guess off, so 24 is the year 24 itself.
  noWindow.TwoDigitYearCenturyWindow = 0;
  ASSERT_TRUE(TryStrToDate(u"1/1/24", v, noWindow));
  DecodeDate(v, y, m, d);
  EXPECT_EQ(y, 24);
}

TEST(FormatSettings, TimesReadWithOrWithoutAMarker) {
  struct Case {
    const char16_t* text;
    bool ok;
    Word h, n, s, ms;
  };
  // With a marker, 12 am is hour 0 and 12 PM stays 12, while 13 PM is refused. A lone number is an
  // hour. The digits after the point are a decimal fraction, so ".5" is 500 milliseconds, not 5.
  const Case cases[] = {
      {u"15:04", true, 15, 4, 0, 0},     {u"3:04:09 PM", true, 15, 4, 9, 0}, {u"12:00 am", true, 0, 0, 0, 0},
      {u"12:30 PM", true, 12, 30, 0, 0}, {u"7", true, 7, 0, 0, 0},           {u"10:30:15.5", true, 10, 30, 15, 500},
      {u"13:00 PM", false, 0, 0, 0, 0},  {u"24:00", false, 0, 0, 0, 0},      {u"10:60", false, 0, 0, 0, 0},
      {u"10:", false, 0, 0, 0, 0},       {u"", false, 0, 0, 0, 0},           {u"noon", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TDateTime v = -1;
    EXPECT_EQ(TryStrToTime(c.text, v, English()), c.ok) << Utf16ToUtf8(c.text);
    // A billionth of a day is under a tenth of a millisecond, so the tolerance hides rounding but
    // not a wrong field.
    if (c.ok) EXPECT_NEAR(v, EncodeTime(c.h, c.n, c.s, c.ms), 1e-9) << Utf16ToUtf8(c.text);
  }
  EXPECT_THROW(StrToTime(u"25:00", English()), EConvertError);
}

TEST(FormatSettings, WrittenValuesReadBackTheSame) {
  for (const TFormatSettings& s : {English(), German(), TFormatSettings::Invariant(), TFormatSettings::Create("C")}) {
    // 1931 and 2099 would come back in another century if the year were written with two digits,
    // and days above 12 expose a swap of day and month.
    for (TDateTime d : {EncodeDate(1931, 2, 28), EncodeDate(2024, 12, 31), EncodeDate(2099, 1, 1)}) {
      EXPECT_EQ(StrToDate(DateToStr(d, s), s), d) << Utf16ToUtf8(DateToStr(d, s));
    }
    // Milliseconds are zero because the long time patterns write whole seconds and would lose
    // them.
    const TDateTime t = EncodeTime(23, 59, 58, 0);
    EXPECT_NEAR(StrToTime(TimeToStr(t, s), s), t, 1e-9) << Utf16ToUtf8(TimeToStr(t, s));
    const TDateTime dt = EncodeDateTime(2024, 2, 29, 6, 7, 8, 0);
    EXPECT_NEAR(StrToDateTime(DateTimeToStr(dt, s), s), dt, 1e-9);
  }
}

TEST(FormatSettings, PatternsThatNamePatternsStopGrowing) {
  TFormatSettings s = English();
  // Every "c" writes the short date pattern, which is many "c"s again.
  s.ShortDateFormat = String(200, u'c');
  // However a run of t is read, as the short or the long time pattern, it leads back into these
  // fields, so expansion would never end without a limit.
  s.LongTimeFormat = String(200, u't');
  s.ShortTimeFormat = String(200, u'c');
  const String text = FormatDateTime(String(200, u'c'), EncodeDateTime(2024, 1, 2, 3, 4, 5, 0), s);
  // At the limit the text is cut short; no exception is raised and what was written so far is
  // returned.
  EXPECT_LE(text.size(), 8192u);
  EXPECT_FALSE(text.empty());
}

TEST(FormatSettings, TheCLocaleGivesFourDigitYearsAndA24HourClock) {
  // The C locale is present on any POSIX system, so exact values can be expected here.
  const TFormatSettings c = TFormatSettings::Create("C");
  EXPECT_EQ(c.ShortDateFormat, u"MM/dd/yyyy");  // the locale's %m/%d/%y, widened so the century survives
  EXPECT_EQ(c.DateSeparator, u'/');
  // This locale writes times with a 24-hour clock, hence no marker in either time pattern.
  EXPECT_EQ(c.LongTimeFormat, u"hh:nn:ss");
  EXPECT_EQ(c.ShortTimeFormat, u"hh:nn");
  EXPECT_EQ(c.TimeSeparator, u':');
  EXPECT_EQ(c.LongMonthNames[0], u"January");
  // A locale that does not exist gives the invariant settings.
  EXPECT_EQ(TFormatSettings::Create("xx_NOWHERE.UTF-8").ShortDateFormat, TFormatSettings::Invariant().ShortDateFormat);
}

}  // namespace
}  // namespace ht
