// Unicode simple case mapping, the same on every machine whatever the locale: each code point maps to one code
// point (so "ß" stays, "İ" lower-cases to "i"), surrogate pairs are mapped as the code point they form and a lone
// surrogate stays as it is. The table comes from tools/gen_case_mapping.py.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

char32_t UnicodeLower(char32_t cp) noexcept;
char32_t UnicodeUpper(char32_t cp) noexcept;

String AnsiLowerCase(StringView s);
String AnsiUpperCase(StringView s);
// Appends AnsiLowerCase(s) to Dest; allocates only when Dest has to grow (keys built in a reused buffer).
void AppendAnsiLowerCase(String& Dest, StringView s);
// Compares code point by code point after folding each with lower(upper(c)), so "ς", "σ" and "Σ" are one
// letter; <0, 0 or >0 by code point order of the folded text.
Integer AnsiCompareText(StringView a, StringView b);
bool AnsiSameText(StringView a, StringView b);

}  // namespace ht
