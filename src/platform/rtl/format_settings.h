// How dates and times are written and read as text: the patterns and separators of a locale (the user's, from
// LC_ALL, LC_TIME or LANG as the process found them at first use, or fixed ones), and the routines that write and
// read with them. Nothing here goes through the process-wide C locale, which GTK changes.
//
// Patterns use the classic letters: d dd ddd dddd (day, with zero, short and long day name), m mm mmm mmmm
// (month the same way; m right after h or hh is minutes), yy yyyy, h hh (hours), n nn (minutes), s ss (seconds),
// z zzz (milliseconds), AM/PM or am/pm or a/p (12-hour clock with the marker), "/" the date separator, ":" the
// time separator, text in '...' or "..." as written; c, ddddd and t, tt stand for the short date, long date and
// the short and long time patterns. Other characters are written as they are.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

struct TFormatSettings {
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  Char DecimalSeparator = u'.';
  String ShortDateFormat = u"M/d/yyyy";
  String LongDateFormat = u"dddd, MMMM d, yyyy";
  String ShortTimeFormat = u"h:mm AMPM";
  String LongTimeFormat = u"h:mm:ss AMPM";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  // January .. December, Sunday .. Saturday.
  String ShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  String LongMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                               u"July",    u"August",   u"September", u"October", u"November", u"December"};
  String ShortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  String LongDayNames[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  // One- and two-digit years read as a year of the hundred years that begin this many years before this year
  // (0: as written, in the first century).
  Word TwoDigitYearCenturyWindow = 50;

  // The settings of a named locale ("de_DE.UTF-8"; empty: the user's), the invariant ones when it cannot be
  // loaded. A locale's two-digit year pattern is widened to four digits, so that dates written and read again
  // keep their century.
  static TFormatSettings Create(const char* LocaleName = "");
  // Fixed settings: "MM/dd/yyyy" and "HH:mm:ss"-like patterns with English names.
  static TFormatSettings Invariant();
};

// The user's settings, read on first use and kept for the process.
const TFormatSettings& FormatSettings();

String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings = FormatSettings());
// ShortDateFormat, LongTimeFormat, and both (the time left out when it is midnight).
String DateToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
String TimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
String DateTimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());

// Reading takes up to three numbers in the order ShortDateFormat gives day, month and year, split by the date
// separator (a month may be written by name); a missing year is this year's, a two-digit year follows
// TwoDigitYearCenturyWindow. Times are hours[:minutes[:seconds[.milliseconds]]] with an optional AM/PM marker
// (the settings' strings, or AM/PM in any case). Blanks around the text are ignored. The Try forms answer False
// for text that does not read; the others raise EConvertError "'<text>' is not a valid date" ("... time",
// "... date and time").
bool TryStrToDate(StringView Text, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
bool TryStrToTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
bool TryStrToDateTime(StringView Text, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDate(StringView Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTime(StringView Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTime(StringView Text, const TFormatSettings& Settings = FormatSettings());

}  // namespace ht
