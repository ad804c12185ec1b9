// Reading what other programs drop on the editor: HTML text in the encoding its source chose, file lists as
// "text/uri-list" text, and the tests that decide what a dropped file becomes. All of it is outside input: every
// reader is bounded by the data's length and never fails (what cannot be read gives nothing).
#pragma once

#include <vector>

#include "platform/rtl/bytes.h"
#include "platform/rtl/types.h"

namespace ht {

// The dropped formats the editor takes, in its order of preference: HTML (as browsers drag it, and as word
// processors name it), then a file list.
inline constexpr const Char* kDropFormatHTML = u"text/html";
inline constexpr const Char* kDropFormatHTMLFormat = u"HTML Format";
inline constexpr const Char* kDropFormatUriList = u"text/uri-list";

// Dropped HTML as text. "text/html" is UTF-16 when it starts with a byte-order mark (either byte order), else UTF-8
// (a UTF-8 mark skipped); "HTML Format" is UTF-8 with its offset header, left for the clean-up. The text ends at the
// data's end or at its first U+0000 (the terminator some sources add). An odd last byte of UTF-16 is dropped.
String DroppedHTMLText(const RawByteString& Bytes, const String& Format);

// The local files of a "text/uri-list": one URI a line, blank lines and "#" comment lines skipped. A "file:" URI
// whose host is empty or "localhost" gives its absolute path, percent-decoded and read as UTF-8; every other URI
// (another scheme, another host, a malformed escape, a query or fragment, a zero byte, a path that is no UTF-8)
// is skipped.
std::vector<String> DroppedFileNames(const RawByteString& UriList);

// A local path as the "file:" URL a file manager drags: "file://" and the path percent-encoded as UTF-8, its "/"
// kept ("/a b.png" gives "file:///a%20b.png"). Letters, digits and "-._~/" stay as they are.
String FileURLOfPath(const String& Path);

// The picture format of image bytes by their signature, as data URLs name it: "png", "jpeg", "gif", "bmp"; empty
// for anything else.
String PictureFormatOfBytes(const TBytes& Bytes);

}  // namespace ht
