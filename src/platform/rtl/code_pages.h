// Code pages. The system code page is a fixed, lossless Windows-1252: every byte 0..255 maps to one character and
// back (the five bytes Windows-1252 leaves undefined, 0x81 0x8D 0x8F 0x90 0x9D, map to U+0081 U+008D U+008F U+0090
// U+009D), because bytes travel inside strings one character per byte. Other code pages, by their Windows numbers,
// go through iconv.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

constexpr Cardinal CP_ACP = 1252;  // the system code page
constexpr Cardinal CP_UTF8 = 65001;
constexpr Cardinal CP_UTF16 = 1200;    // UTF-16 little-endian
constexpr Cardinal CP_UTF16BE = 1201;  // UTF-16 big-endian
constexpr Cardinal CP_UTF32 = 12000;
constexpr Cardinal CP_UTF32BE = 12001;
constexpr Cardinal CP_WINDOWS_1252 = 1252;
constexpr Cardinal CP_ISO_8859_1 = 28591;
constexpr Cardinal CP_US_ASCII = 20127;

// The system code page's number: 1252.
Cardinal GetACP();

// To the system code page; a character it cannot hold becomes "?" (a surrogate pair counts as one character).
RawByteString StringToSystemCodePage(StringView text);
// From the system code page; never fails.
String SystemCodePageToString(std::string_view bytes);

// Bytes in the Windows code page codePage (CP_ACP is 1252) to text. Ill-formed input becomes U+FFFD (UTF-8,
// UTF-16) or the converter's best effort (iconv: an undecodable byte becomes U+FFFD and decoding goes on).
// An unknown code page raises EEncodingError "Invalid code page".
String CodePageToString(std::string_view bytes, Cardinal codePage);
// Text to bytes in codePage; a character the code page cannot hold becomes "?". CP_UTF16/CP_UTF16BE give two
// bytes per code unit in their order, without a byte order mark. An unknown code page raises EEncodingError.
RawByteString StringToCodePage(StringView text, Cardinal codePage);
// True for the code pages the two routines above can convert.
bool IsValidCodePage(Cardinal codePage);
// True for a valid code page that reads every byte below 0x80 as that ASCII character (the Windows, ISO-8859, KOI8,
// Mac and DOS pages, the CJK multi-byte pages, UTF-8); false for EBCDIC, UTF-16, UTF-7, the ISO-2022 family and
// pages that move an ASCII byte elsewhere. Only such a page may be chosen by a declaration written in ASCII:
// any other would turn bytes that look harmless into markup.
bool IsAsciiCompatibleCodePage(Cardinal codePage);
// Text to bytes for a writer of markup or style sheets: StringToCodePage, for an ASCII compatible code page only.
// Any other valid page raises EEncodingError "Code page N is not ASCII compatible": its escape and shift sequences
// are ASCII bytes that a reader takes for markup ("<b" inside ISO-2022-JP text).
RawByteString StringToAsciiCompatibleCodePage(StringView text, Cardinal codePage);

}  // namespace ht
