// Base64 text of byte data: the line-breaking encoder used for data URLs and exports, the unbroken fast encoder,
// and the lenient decoder.
#pragma once

#include <string_view>
#include <vector>

#include "platform/rtl/bytes.h"
#include "platform/rtl/types.h"

namespace ht {

// Standard alphabet with "=" padding; a CR LF follows every 76 output characters, also at the very end when the
// output length is a multiple of 76. No bytes give the empty text.
String BytesToBase64(const TBytes& Bytes);
// The Base64 text of the UTF-8 bytes of the string, broken into lines like BytesToBase64.
String StringToBase64(StringView S);
// The same encoding without line breaks: ((n + 2) div 3) * 4 characters for n bytes.
String FastBase64Encode(const TBytes& Bytes);
String FastBase64Encode(std::string_view Bytes);
// Decodes Base64 text. Characters outside the alphabet (line breaks, blanks) are skipped; the first "=" ends the
// data; a final group of one character carries no whole byte and is dropped. Never fails.
TBytes Base64DecodetoBytes(StringView S);
TBytes Base64ToBytes(StringView S);
// The same decoder over 8-bit text, for callers that hold bytes (files, fuzzing).
TBytes Base64DecodeRaw(std::string_view S);

}  // namespace ht
