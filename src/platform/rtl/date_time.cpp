/*
 * Converts between calendar fields and a floating-point day count. Dates go through a day number
 * that counts 0001-01-01 as 1, which DateDelta shifts to the TDateTime origin. Times go through
 * whole milliseconds of the day. Before the origin the date part is negative while the time still
 * counts forward from midnight, so encoding and decoding treat the fraction as a magnitude.
 */
#include "platform/rtl/date_time.h"

#include <cmath>
#include <ctime>

#include <sys/time.h>

#include "platform/rtl/exceptions.h"

namespace ht {

namespace {

// Days of the year before each month, with the leap year row second. Column 0 is a filler so that
// months index from 1.
constexpr Word kDaysBefore[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Days from 0001-01-01 (day 1) to the first day of the given year.
Integer DaysBeforeYear(Integer year) {
  const Integer y = year - 1;
  // For 1900: 1899 * 365 + 474 - 18 + 4 = 693595. January 1 is then day 693596, which is TDateTime
  // 2.
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// The largest day number (relative to 0001-01-01) that still lies in 9999.
constexpr Integer kMaxDayNumber = 3652059;

}  // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  static constexpr Word kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  const Integer n = DaysBeforeYear(year) + kDaysBefore[IsLeapYear(year) ? 1 : 0][month] + day;
  date = static_cast<TDateTime>(n - DateDelta);
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError(u"Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // At most 86399999, for 23:59:59.999, so the fraction stays below 1 and never reaches the next
  // day.
  const Integer ms = ((hour * 60 + min) * 60 + sec) * 1000 + msec;
  time = static_cast<TDateTime>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError(u"Invalid argument to time encode");
  return t;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, min, sec, msec);
  // 6:00 on 29 December 1899 is -1 - 0.25 = -1.25. Adding would give -0.75, which decodes as 18:00
  // on the 30th.
  return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  year = month = day = 0;
  // Tested on the floating-point value because casting a NaN or a number too large for Integer is
  // undefined.
  if (!std::isfinite(date) || date > kMaxDayNumber - DateDelta + 1.0 || date <= -DateDelta) return;
  Integer n = static_cast<Integer>(date) + DateDelta;  // truncation: the fraction is the time of day
  // Still needed for the one value the test above lets through, exactly midnight after 9999-12-31.
  if (n < 1 || n > kMaxDayNumber) return;
  // Estimate the year from the mean length of a year, then correct by at most one.
  Integer y = static_cast<Integer>(static_cast<Int64>(n) * 400 / 146097) + 1;
  while (y > 1 && DaysBeforeYear(y) >= n) --y;
  while (DaysBeforeYear(y + 1) < n) ++y;
  // Counts from 1. Day 60 is March 1 in a common year (60 - 59) and February 29 in a leap year (60
  // - 31).
  Integer dayOfYear = n - DaysBeforeYear(y);
  const Word* before = kDaysBefore[IsLeapYear(static_cast<Word>(y)) ? 1 : 0];
  Integer m = 12;
  while (m > 1 && before[m] >= dayOfYear) --m;
  year = static_cast<Word>(y);
  month = static_cast<Word>(m);
  day = static_cast<Word>(dayOfYear - before[m]);
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  hour = min = sec = msec = 0;
  if (!std::isfinite(time)) return;
  double frac = std::fabs(time - std::trunc(time));
  // Rounded, since most times have no exact binary fraction and truncation could lose a
  // millisecond.
  Integer ms = static_cast<Integer>(std::lround(frac * MSecsPerDay));
  // A fraction just under 1 can round to a full day. It is held at 23:59:59.999, because hour 24
  // would be invalid and the date is decoded separately.
  if (ms >= MSecsPerDay) ms = MSecsPerDay - 1;
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

Word DayOfWeek(TDateTime date) {
  if (!std::isfinite(date)) return 0;
  // 1899-12-30 was a Saturday.
  Int64 n = static_cast<Int64>(date) + 6;
  Int64 r = n % 7;
  // The remainder takes the sign of n: date -7 gives n = -1 and r = -1, which becomes 6 and so 7,
  // Saturday.
  if (r < 0) r += 7;
  return static_cast<Word>(r + 1);
}

TDateTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const time_t secs = tv.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  TDateTime d = 0, t = 0;
  TryEncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                static_cast<Word>(local.tm_mday), d);
  // A leap second is held at 59, as TryEncodeTime would refuse 60 and leave the time at 0.
  TryEncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<Word>(tv.tv_usec / 1000), t);
  return d + t;
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // One reading serves both terms, so midnight cannot fall between them.
  const TDateTime n = Now();
  return n - std::trunc(n);
}

}  // namespace ht
