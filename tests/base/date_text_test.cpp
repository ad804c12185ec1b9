/*
 * Checks the reading of date and time texts, both with an explicit mask and with an empty one,
 * where the layout is worked out from the text. Results are day counts with the time as a
 * fraction, compared with values built by the RTL encoders. Failures are of two kinds: text that
 * does not fit the mask is reported along with that mask, while a well-formed but impossible date
 * gets the encoding error.
 */
#include "base/date_text.h"

#include <gtest/gtest.h>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// A text without a date is expected on day zero, 30 December 1899, so that only the fraction
// remains.
TDateTime At(Word y, Word m, Word d, Word h = 0, Word n = 0, Word s = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
}

TEST(DateText, ReadsMaskedTexts) {
  struct Case {
    const char* text;
    const char16_t* mask;
    TDateTime expected;
  };
  // Two-digit years turn over at 60: 59 is 2059 and 60 is 1960. With a pm mask the marker in the
  // text decides, so 12:15 am is 0:15 and 10:30 pm is 22:30. A text may stop before its mask does,
  // which leaves the seconds at 0, and the cisco form drops the milliseconds.
  const Case cases[] = {
      {"24.12.2023", u"", At(2023, 12, 24)},
      {"24.12.2023 18:05", u"", At(2023, 12, 24, 18, 5)},
      {"24.12.2023 18:05:07", u"", At(2023, 12, 24, 18, 5, 7)},
      {"24.12.2023 8:05:07", u"", At(2023, 12, 24, 8, 5, 7)},
      {"24.12.23 8:05", u"", At(2023, 12, 24, 8, 5)},
      {"2023-12-24", u"", At(2023, 12, 24)},
      {"2023-12-24 01:02:03", u"", At(2023, 12, 24, 1, 2, 3)},
      {"24-Dec-2023", u"", At(2023, 12, 24)},
      {"24-dec-23", u"", At(2023, 12, 24)},
      {"24-Dec-2023 10:00:00", u"", At(2023, 12, 24, 10)},
      {"24.12.60", u"", At(1960, 12, 24)},
      {"24.12.59", u"", At(2059, 12, 24)},
      {"5.3.2024", u"d.m.yyyy", At(2024, 3, 5)},
      {"1 марта 2024", u"d mmmm yyyy", At(2024, 3, 1)},
      {"1 March 2024", u"d mmmm yyyy", At(2024, 3, 1)},
      {"3 мая 2024", u"d mmmm yyyy", At(2024, 5, 3)},
      {"30 September 2023", u"dd MMM yyyy", At(2023, 9, 30)},
      {"7:05", u"h:nn", At(1899, 12, 30, 7, 5)},
      {"07:05", u"hh:nn", At(1899, 12, 30, 7, 5)},
      {"10:30 pm", u"hh:nn pm", At(1899, 12, 30, 22, 30)},
      {"10:30 am", u"hh:nn pm", At(1899, 12, 30, 10, 30)},
      {"12:15 am", u"hh:nn pm", At(1899, 12, 30, 0, 15)},
      {"12:15 pm", u"hh:nn pm", At(1899, 12, 30, 12, 15)},
      {"24/12/2023", u"dd.mm.yyyy", At(2023, 12, 24)},  // separators are not compared
      {"5.3.24 10:00", u"d.m.yyyy hh:nn", At(2024, 3, 5, 10)},
      {"24.12.2023 18:05", u"dd.mm.yyyy hh:nn:ss", At(2023, 12, 24, 18, 5)},
      {"Time=*10:11:12.345 UTC Wed Dec 13 2023", u"cisco", At(2023, 12, 13, 10, 11, 12)},
      {"", u"dd.mm.yyyy", 0},
      {"12.12.2023 1", u"", 0},  // a dotted layout of no known length
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StrToDateTimeMask(U(c.text), c.mask), c.expected) << c.text << " / " << Utf16ToUtf8(c.mask);
}

TEST(DateText, DefaultMask) {
  EXPECT_DOUBLE_EQ(StrToDateFmt(u"24.12.2023 18:05"), At(2023, 12, 24, 18, 5));
}

TEST(DateText, Errors) {
  struct Case {
    const char* text;
    const char16_t* mask;
    const char* message;
  };
  // Day 31 passes the field check and fails only when April is encoded, whereas day 32 already
  // fails the mask. With an empty mask the message names the layout that was picked, and for cisco
  // it shows the rearranged text and the mask actually applied.
  const Case cases[] = {
      {"31.04.2023", u"", "Invalid argument to date encode"},
      {"29.02.2023", u"dd.mm.yyyy", "Invalid argument to date encode"},
      {"01.01.0000", u"dd.mm.yyyy", "Invalid argument to date encode"},
      {"32.01.2023", u"", "Date/time string '32.01.2023' does not match mask 'dd.mm.yyyy'"},
      {"24.13.2023", u"dd.mm.yyyy", "Date/time string '24.13.2023' does not match mask 'dd.mm.yyyy'"},
      {"ab.12.2023", u"dd.mm.yyyy", "Date/time string 'ab.12.2023' does not match mask 'dd.mm.yyyy'"},
      {"24-Foo-2023", u"", "Date/time string '24-Foo-2023' does not match mask 'dd-mmm-yyyy'"},
      {"1.1.24", u"d.m.yyyy", "Date/time string '1.1.24' does not match mask 'd.m.yyyy'"},
      {"24:00", u"hh:nn", "Date/time string '24:00' does not match mask 'hh:nn'"},
      {"10:60", u"hh:nn", "Date/time string '10:60' does not match mask 'hh:nn'"},
      {"10:-1", u"hh:nn", "Date/time string '10:-1' does not match mask 'hh:nn'"},
      {"x=junk", u"cisco", "Date/time string 'junk junk' does not match mask 'hh:nn:ss mmm d yyyy'"},
  };
  for (const Case& c : cases) {
    try {
      StrToDateFmt(U(c.text), c.mask);
      // Reached only when the call returns; an exception of another type is not caught here and
      // fails the test.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

}  // namespace
}  // namespace ht
