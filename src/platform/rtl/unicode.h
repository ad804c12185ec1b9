// Conversions between UTF-8 and UTF-16.
//
// The lenient forms never fail: an ill-formed sequence (a stray byte, an overlong or truncated sequence, a lone
// surrogate) becomes U+FFFD, one per maximal ill-formed subpart. The strict forms report failure instead.
#pragma once

#include <optional>

#include "platform/rtl/types.h"

namespace ht {

String Utf8ToUtf16(std::string_view utf8);
UTF8String Utf16ToUtf8(StringView text);
std::optional<String> Utf8ToUtf16Strict(std::string_view utf8);
std::optional<UTF8String> Utf16ToUtf8Strict(StringView text);

// Appends the UTF-16 form of code point cp (U+FFFD for surrogates and values above U+10FFFF).
void AppendCodePoint(String& out, char32_t cp);
// Appends the UTF-8 form of cp (U+FFFD for surrogates and values above U+10FFFF).
void AppendCodePointUtf8(std::string& out, char32_t cp);

inline bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool IsSurrogate(Char c) { return c >= 0xD800 && c <= 0xDFFF; }

// Short spelling for turning UTF-8 literals and std::string into engine text in tests and tools.
inline String U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

}  // namespace ht
