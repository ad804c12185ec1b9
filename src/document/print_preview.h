// The print-preview page: HTML that shows the pages of a paged document one, two, four or six to a sheet, each
// page an "img" whose source is the page's index (the host's image lookup answers it with the page's picture),
// and the small placeholder formatter the page is written with.
#pragma once

#include <variant>
#include <vector>

#include "platform/rtl/strings.h"
#include "platform/rtl/types.h"

namespace ht {

using TFormatArg = std::variant<Int64, String>;

// Writes Template with its placeholders filled from Args: "%N:d" writes argument N (0-based) as a decimal integer,
// "%N:s" as text, "%s" the argument after the one used last, "%%" one percent sign; everything else is copied.
// A placeholder naming no argument, or one of the other kind, raises EConvertError.
String Format(StringView Template, const std::vector<TFormatArg>& Args);

}  // namespace ht
