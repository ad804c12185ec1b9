// The code pages RTF names indirectly: by a font's character set (\fcharset) and by a language (\lang).
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// The Windows code page of a font character set; 2 is the Symbol set; 0 for a character set not listed.
Integer CharsetToCodePage(Integer Charset);
// The code page of a language identifier, or CurrentCodePage for an identifier not listed. Some rows name code
// pages no system has (their number is the identifier in hexadecimal read as decimal); text in them is read with
// the system code page.
Integer LangToCodePage(Integer Lang, Integer CurrentCodePage);

// The language table's rows in search order (tests).
struct TRTFLangRow {
  Integer Lang;
  Integer CodePage;
};
const TRTFLangRow* RTFLangRows(Integer& Count);

}  // namespace ht
