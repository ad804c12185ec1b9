/*
 * Moves whole files between disk and memory and converts between their bytes and UTF-16 text.
 * LoadTextFile chains the raw read and TextFromBytes, which picks the encoding from at most three
 * leading bytes. The savers pass one complete byte string to WriteWhole, and nothing is kept
 * between calls.
 */
#include "base/files.h"

#include "platform/rtl/code_pages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

void WriteWhole(std::string_view bytes, const String& fileName) {
  TFileStream f(fileName, fmCreate | fmShareDenyNone);
  f.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

String Utf16Units(std::string_view bytes, bool bigEndian) {
  String text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // Going through unsigned char keeps bytes from 0x80 up from sign-extending into the other
    // half. The bytes 41 04 give 0x0441 little-endian and 0x4104 big-endian.
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    text[i] = bigEndian ? static_cast<Char>((b0 << 8) | b1) : static_cast<Char>((b1 << 8) | b0);
  }
  return text;
}

}  // namespace

RawByteString LoadFileToRawString(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
  RawByteString data;
  // Read to the end rather than trusting the size, which can change under a writer or be 0 for special files.
  char block[65536];
  for (;;) {
    const Int64 n = f.Read(block, sizeof block);
    if (n <= 0) break;
    data.append(block, static_cast<size_t>(n));
  }
  return data;
}

String LoadTextFile(const String& FileName) { return TextFromBytes(LoadFileToRawString(FileName)); }

String TextFromBytes(std::string_view bytes) {
  // Empty input and a single byte stop here, since the tests below read two bytes.
  if (bytes.size() < 2) return SystemCodePageToString(bytes);
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  if (b0 == 0xFF && b1 == 0xFE) return Utf16Units(bytes.substr(2), false);
  if (b0 == 0xFE && b1 == 0xFF) return Utf16Units(bytes.substr(2), true);
  // Catches unmarked text that starts with an ASCII character, such as 41 00 for U+0041; no bytes
  // are skipped.
  if (b1 == 0) return Utf16Units(bytes, false);
  // Only the full three-byte mark announces UTF-8; EF BB followed by anything else is 8-bit text.
  if (b0 == 0xEF && b1 == 0xBB && bytes.size() >= 3 && static_cast<unsigned char>(bytes[2]) == 0xBF)
    return Utf8ToUtf16(bytes.substr(3));
  return SystemCodePageToString(bytes);
}

void SaveTextFileUTF16(StringView Text, const String& FileName) {
  std::string bytes;
  bytes.reserve(2 + Text.size() * 2);
  bytes += '\xFF';
  bytes += '\xFE';
  for (const Char c : Text) {
    // Splitting by value puts the low byte first whatever the byte order of the machine.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  WriteWhole(bytes, FileName);
}

void SaveAnsiStringToFile(std::string_view S, const String& FileName) { WriteWhole(S, FileName); }

void SaveRawStringToFile(std::string_view S, const String& FileName) { WriteWhole(S, FileName); }

}  // namespace ht
