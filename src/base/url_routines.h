// Joining URLs and percent-coding. Bad input never fails: every routine gives a text.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// Resolves relative against a base URL or folder. A reference with a scheme ("data:", "https:") is returned as it
// is; "//host/x" takes the base's scheme ("http" when the base has none); "/x" replaces the base's path; anything
// else is put after the base's last "/" (or after the whole base when it has none).
String CombineURL(StringView base, StringView relative);

// Percent-coding for query values: letters, digits and ! ( ) * - . \ _ ~ stay, a blank becomes "+", everything
// else becomes the lower-case "%xx" of its UTF-8 bytes. A lone surrogate is coded as U+FFFD.
String HtEncodeUrl(StringView s);
inline String URLEncode(StringView s) { return HtEncodeUrl(s); }

// Decodes "+", "%%" and "%xx" up to the first U+0000 and reads the bytes as UTF-8 (ill-formed bytes become
// U+FFFD). A malformed escape gives "?" and never reads past the text.
String URLDecode(StringView s);

}  // namespace ht
