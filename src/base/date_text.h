// Reading dates and times written as text, guided by a mask such as "dd.mm.yyyy hh:nn:ss".
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// The day count of the text read with the mask. An empty text gives 0. An empty mask picks a layout from the
// text's length and separators; the mask "cisco" reads the time-stamp layout of network device logs. Month names
// are read in English and Russian. A text that does not fit the mask raises EConvertError "Date/time string '...'
// does not match mask '...'"; a date that does not exist raises EConvertError "Invalid argument to date encode".
TDateTime StrToDateFmt(StringView s, StringView format = u"dd.mm.yyyy hh:nn:ss");
inline TDateTime StrToDateTimeMask(StringView s, StringView format = u"dd.mm.yyyy hh:nn:ss") {
  return StrToDateFmt(s, format);
}

}  // namespace ht
