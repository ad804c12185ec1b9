/*
 * Joins a reference to a base address purely by cutting and pasting text, and converts text to and
 * from percent-coded form. Joining tries the most absolute kind of reference first and returns at
 * the first match, so the order of the tests decides the result; "." and ".." segments are left as
 * they stand. Encoding and decoding both work on UTF-8 bytes between UTF-16 texts. No state is
 * kept between calls.
 */
#include "base/url_routines.h"

#include <string>

#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

bool IsAsciiAlpha(Char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(Char c) { return c >= '0' && c <= '9'; }

// Length of the scheme name before ":" ("https" in "https://x"), 0 when the text does not start with one.
size_t SchemeLength(StringView url) {
  if (url.empty() || !IsAsciiAlpha(url[0])) return 0;
  size_t i = 1;
  while (i < url.size() && (IsAsciiAlpha(url[i]) || IsAsciiDigit(url[i]) || url[i] == '+' || url[i] == '-' ||
                            url[i] == '.'))
    ++i;
  // Without the ":" a run such as "images" is just the start of a relative path.
  return i < url.size() && url[i] == ':' ? i : 0;
}

bool StartsWithNoCase(StringView s, StringView prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

int HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendPercent(String& out, unsigned byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('%');
  out.push_back(static_cast<Char>(kHex[(byte >> 4) & 15]));
  out.push_back(static_cast<Char>(kHex[byte & 15]));
}

}  // namespace

String CombineURL(StringView base, StringView relative) {
  // One letter is enough here, so a drive path such as "C:\a.png" is returned whole.
  if (SchemeLength(relative) > 0) return String(relative);
  if (relative.size() >= 2 && relative[0] == '/' && relative[1] == '/') {
    // A network-path reference keeps the base's scheme; a one-letter "scheme" is a drive letter, not a scheme.
    const size_t schemeLen = SchemeLength(base);
    String scheme = schemeLen > 1 ? String(base.substr(0, schemeLen)) : String(u"http");
    return scheme + u":" + String(relative);
  }
  if (!relative.empty() && relative[0] == '/') {
    size_t searchFrom = 0;
    if (StartsWithNoCase(base, u"http://")) searchFrom = 7;
    else if (StartsWithNoCase(base, u"https://")) searchFrom = 8;
    const size_t hostEnd = base.find(u'/', searchFrom);
    return String(base.substr(0, hostEnd)) + String(relative);
  }
  const size_t lastSlash = base.rfind(u'/');
  if (lastSlash == StringView::npos) return String(base) + String(relative);
  return String(base.substr(0, lastSlash + 1)) + String(relative);
}

String HtEncodeUrl(StringView s) {
  String out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    if (IsAsciiAlpha(c) || IsAsciiDigit(c)) {
      out.push_back(c);
      continue;
    }
    switch (c) {
      case '!': case '(': case ')': case '*': case '-': case '.': case '\\': case '_': case '~':
        out.push_back(c);
        continue;
      case ' ':
        out.push_back('+');
        continue;
      default:
        break;
    }
    char32_t cp = c;
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, which comes out as
      // "%f0%9f%98%80".
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00);
      ++i;
    }
    std::string utf8;
    AppendCodePointUtf8(utf8, cp);  // a lone surrogate comes out as U+FFFD
    for (unsigned char b : utf8) AppendPercent(out, b);
  }
  return out;
}

String URLDecode(StringView s) {
  // Only a raw U+0000 ends the text; an escaped "%00" still adds a zero byte.
  const size_t end = s.find(u'\0');
  if (end != StringView::npos) s = s.substr(0, end);
  std::string bytes;
  bytes.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c != '%') {
      bytes.push_back(static_cast<char>(c & 0xFF));
    } else if (i + 1 >= s.size()) {
      break;  // a "%" at the very end ends the text
    } else if (s[i + 1] == '%') {
      bytes.push_back('%');
      ++i;
    } else {
      const int hi = HexValue(s[i + 1]);
      // A missing second digit counts as a bad one, so "%4" at the end gives "?". Likewise "%zz"
      // gives "?z", but "%4z" gives a single "?".
      const int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
      } else {
        // Malformed: the "%" and the character after it (both characters after a first hex digit) are used up.
        bytes.push_back('?');
        i += (hi >= 0 && i + 2 < s.size()) ? 2 : 1;
      }
    }
  }
  // Converted only once all bytes are collected, since one character may span several escapes:
  // "%c3%a9" is one "é".
  return Utf8ToUtf16(bytes);
}

}  // namespace ht
