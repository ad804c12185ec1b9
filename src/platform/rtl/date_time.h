// Calendar arithmetic on TDateTime: whole days since 1899-12-30, the time of day as the fraction. Dates run from
// 0001-01-01 to 9999-12-31 in the proleptic Gregorian calendar. Encoding an impossible date or time raises
// EConvertError; the Try forms report it through their result instead.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// Days between 0001-01-01 (day 1) and 1899-12-30.
inline constexpr Integer DateDelta = 693594;
inline constexpr Integer HoursPerDay = 24;
inline constexpr Integer MinsPerDay = 24 * 60;
inline constexpr Integer SecsPerDay = 24 * 60 * 60;
inline constexpr Integer MSecsPerDay = SecsPerDay * 1000;

bool IsLeapYear(Word year);
// Days in the month, 0 for a month outside 1..12.
Word DaysInAMonth(Word year, Word month);

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(Word year, Word month, Word day);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);

// A value outside the supported range of dates gives all zeros. The time of day is taken from the magnitude of
// the fraction, so -1.25 is 29 December 1899, 6:00.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
// 1 for Sunday to 7 for Saturday.
Word DayOfWeek(TDateTime date);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

}  // namespace ht
