/*
 * Turns the raw bytes of a drag-and-drop into values the editor can use: markup text, local file
 * paths and a picture format name, and builds a file URL from a path. The functions keep no state
 * and can be called in any order. Input that can't be used raises nothing here: an unusable URI is
 * left out of the file list, and unrecognised picture bytes give an empty string.
 */
#include "editor/core/drop_data.h"

#include <optional>
#include <string_view>

#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// The cast matters where char is signed: there a byte such as 0xFF would read as -1 and never
// equal the marks it is compared with.
Byte At(const RawByteString& S, size_t I) { return static_cast<Byte>(S[I]); }

// The text up to its first U+0000.
String UpToZero(String S) {
  const size_t z = S.find(u'\0');
  if (z != String::npos) S.resize(z);
  return S;
}

// From must not exceed the size, or the unsigned subtraction wraps. An odd last byte is dropped.
// Little-endian 41 00 gives (0x00 << 8) | 0x41, "A".
String Utf16Bytes(const RawByteString& Bytes, size_t From, bool BigEndian) {
  String text;
  text.reserve((Bytes.size() - From) / 2);
  for (size_t i = From; i + 1 < Bytes.size(); i += 2) {
    const Byte a = At(Bytes, i), b = At(Bytes, i + 1);
    text.push_back(static_cast<Char>(BigEndian ? (a << 8) | b : (b << 8) | a));
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds ASCII letters of S only, so Prefix must be given in lower case.
bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    char c = S[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != Prefix[i]) return false;
  }
  return true;
}

// One "file:" URI to its local path; false when it names no local file.
bool LocalPathOfUri(std::string_view Uri, String& Path) {
  if (!StartsWithNoCase(Uri, "file:")) return false;
  std::string_view rest = Uri.substr(5);
  // Tested before decoding, so a literal "?" or "#" rejects the URI while "%3F" and "%23" pass as
  // file name characters.
  if (rest.find_first_of("?#") != std::string_view::npos) return false;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    // The length test makes the prefix match an exact one; otherwise "localhost.x" would pass as
    // this machine.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return false;
    // The slash stays, so "//localhost/a" and "///a" both leave "/a".
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  std::string bytes;
  bytes.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      bytes.push_back(rest[i]);
      continue;
    }
    if (i + 2 >= rest.size()) return false;
    const int hi = HexDigit(rest[i + 1]), lo = HexDigit(rest[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // "%00" can bring in a zero byte, which would end the path early for any API taking
  // zero-terminated strings.
  if (bytes.find('\0') != std::string::npos) return false;
  std::optional<String> text = Utf8ToUtf16Strict(bytes);
  if (!text) return false;
  Path = std::move(*text);
  return true;
}

}  // namespace

String DroppedHTMLText(const RawByteString& Bytes, const String& Format) {
  const size_t n = Bytes.size();
  // Only this format is checked for a UTF-16 byte order mark; everything else is decoded as UTF-8.
  if (Format == kDropFormatHTML && n >= 2) {
    if (At(Bytes, 0) == 0xFF && At(Bytes, 1) == 0xFE) return UpToZero(Utf16Bytes(Bytes, 2, false));
    if (At(Bytes, 0) == 0xFE && At(Bytes, 1) == 0xFF) return UpToZero(Utf16Bytes(Bytes, 2, true));
  }
  std::string_view utf8(Bytes);
  if (n >= 3 && At(Bytes, 0) == 0xEF && At(Bytes, 1) == 0xBB && At(Bytes, 2) == 0xBF) utf8.remove_prefix(3);
  return UpToZero(Utf8ToUtf16(utf8));
}

std::vector<String> DroppedFileNames(const RawByteString& UriList) {
  std::vector<String> files;
  const std::string_view all(UriList);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    // Steps over one break character, so CR LF yields an extra empty line, skipped below.
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    String path;
    if (LocalPathOfUri(line, path)) files.push_back(std::move(path));
  }
  return files;
}

String FileURLOfPath(const String& Path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String url = u"file://";
  for (unsigned char c : Utf16ToUtf8(Path)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      url.push_back(static_cast<Char>(c));
    } else {
      url.push_back(u'%');
      url.push_back(static_cast<Char>(kHex[c >> 4]));
      url.push_back(static_cast<Char>(kHex[c & 15]));
    }
  }
  return url;
}

String PictureFormatOfBytes(const TBytes& Bytes) {
  const auto starts = [&Bytes](std::initializer_list<Byte> Sig) {
    // Guards the indexing below, so empty or short data matches nothing.
    if (Bytes.size() < Sig.size()) return false;
    size_t i = 0;
    for (Byte b : Sig)
      if (Bytes[i++] != b) return false;
    return true;
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return u"png";
  if (starts({0xFF, 0xD8, 0xFF})) return u"jpeg";
  // The shared start of "GIF87a" and "GIF89a".
  if (starts({'G', 'I', 'F', '8'})) return u"gif";
  if (starts({'B', 'M'})) return u"bmp";
  return String();
}

}  // namespace ht
