// Writing XML trees back out (the THtXMLNode writers are defined in xml_output.cpp) and the XML text escaper.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// The XML declaration that the UTF-8 writers put in front when asked for a header.
inline constexpr const char* XMLUTF8Header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// Text as XML character data: "&", "<", ">" and U+00A0 as references, U+0000-U+0008 and the other control
// characters that XML 1.0 forbids (U+000B, U+000C, U+000E-U+001F) as decimal references, a surrogate pair as
// "&#x" + six upper-case hexadecimal digits + ";". A surrogate without its partner, U+FFFE and U+FFFF, which no
// XML text may hold, become U+FFFD. ExtraLength (what escaping adds, when the caller has counted it, else -1) only
// sizes the result: the text is always checked, so a wrong count can neither overrun nor let a character through.
String EscapeXMLText(const String& S, Integer ExtraLength = -1);

// Content for "<!--...-->", "<![CDATA[...]]>" and "<?...?>" that cannot end the construct early: a hyphen that
// follows a hyphen or ends the text gets a blank after it, "]]>" is split over two sections, "?>" becomes "? >".
// Characters that XML forbids become U+FFFD.
String SafeCommentText(const String& S);
String SafeCDataText(const String& S);
String SafePIText(const String& S);

}  // namespace ht
