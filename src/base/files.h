// Whole-file readers and writers. Files are read with others allowed to read and write them, and written by
// creating them or emptying an existing one. A file that cannot be opened raises EFOpenError, one that cannot be
// created EFCreateError; both messages name the file.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

namespace ht {

// The whole file, byte for byte.
RawByteString LoadFileToRawString(const String& FileName);
// Text bytes decoded by their first bytes: FF FE UTF-16 little-endian, FE FF UTF-16 big-endian (the mark dropped),
// a zero second byte UTF-16 little-endian without a mark, EF BB BF UTF-8 (the mark dropped), anything else the
// system code page. An odd last byte of UTF-16 text is dropped; a single byte is one 8-bit character.
String TextFromBytes(std::string_view Bytes);
// The file decoded as TextFromBytes does.
String LoadTextFile(const String& FileName);
// Writes FF FE and the text as UTF-16 little-endian code units.
void SaveTextFileUTF16(StringView Text, const String& FileName);
// Write the bytes as they are.
void SaveAnsiStringToFile(std::string_view S, const String& FileName);
void SaveRawStringToFile(std::string_view S, const String& FileName);

}  // namespace ht
