#include "platform/rtl/format_settings.h"

#include "platform/rtl/exceptions.h"

namespace ht {

TFormatSettings TFormatSettings::Create(const char*) { return TFormatSettings(); }
TFormatSettings TFormatSettings::Invariant() { return TFormatSettings(); }

const TFormatSettings& FormatSettings() {
  static const TFormatSettings settings = TFormatSettings::Create();
  return settings;
}

String FormatDateTime(StringView, TDateTime, const TFormatSettings&) { return String(); }
String DateToStr(TDateTime, const TFormatSettings&) { return String(); }
String TimeToStr(TDateTime, const TFormatSettings&) { return String(); }
String DateTimeToStr(TDateTime, const TFormatSettings&) { return String(); }
bool TryStrToDate(StringView, TDateTime&, const TFormatSettings&) { return false; }
bool TryStrToTime(StringView, TDateTime&, const TFormatSettings&) { return false; }
bool TryStrToDateTime(StringView, TDateTime&, const TFormatSettings&) { return false; }
TDateTime StrToDate(StringView, const TFormatSettings&) { return 0; }
TDateTime StrToTime(StringView, const TFormatSettings&) { return 0; }
TDateTime StrToDateTime(StringView, const TFormatSettings&) { return 0; }

}  // namespace ht
