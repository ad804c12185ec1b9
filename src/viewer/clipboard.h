// Clipboard exchange: HTML with its plain text, images, RTF and MathML between this program and others.
//
// Every operation is a class operation on the process's clipboard service (the GTK clipboard, or the one a test
// installed). Formats on the clipboard:
//   HTML     "text/html" (the fragment as UTF-8) and "HTML Format" (the CF_HTML text below, NUL-terminated, for
//            other instances of this program)
//   text     UTF8_STRING, "text/plain;charset=utf-8" and "text/plain", the same UTF-8 text
//   images   image/png, image/jpeg, image/gif, image/bmp (a whole BMP file)
//   RTF      text/rtf, application/rtf; MathML application/mathml+xml
// CF_HTML: "Version:0.9", "StartHTML:-1", "EndHTML:-1", "StartFragment:" and "EndFragment:" with the byte offsets
// of the fragment and of "<!--EndFragment-->" (zero-padded to six digits, wider only when the number needs it),
// "SourceURL:", each line ending in CR LF, then "<!--StartFragment-->" CR LF, the fragment, CR LF and
// "<!--EndFragment-->". Without a display every operation raises EClipboardException. Main thread only.
#pragma once

#include <string_view>

#include "base/base64.h"
#include "platform/rtl/types.h"

namespace ht {

class THtImage;

class THtClipboard {
 public:
  THtClipboard() = delete;

  // Takes the clipboard with the HTML formats (when AHTML is not empty) and the text formats (when AText is not
  // empty); both empty leaves it empty. A text with CR LF inside that does not end in CR LF gets one.
  static void SetHTML(const String& AHTML, const String& AText, const String& ASourceFile);
  // Either HTML format is offered.
  static bool HasHTML();
  // The CF_HTML text: "HTML Format" when offered (up to its first NUL byte, as UTF-8), else "text/html" (UTF-16
  // by its byte-order mark, else UTF-8; one final NUL character dropped) wrapped by the CF_HTML builder with an
  // empty source URL; empty when neither is offered.
  static String GetHTML();

  // A text format GTK's text request reads is offered.
  static bool HasText();
  // The text as GTK's text request gives it: it prefers "text/plain;charset=utf-8", whose line ends it turns into
  // LF, then UTF8_STRING, COMPOUND_TEXT and the Latin-1 STRING; empty without text.
  static String GetText();

  // An image format is offered and no RTF (content that also carries RTF is pasted as RTF).
  static bool HasImage();
  // The bytes of the first of image/jpeg, image/png, image/gif that has data; empty when none.
  static THtBytes GetImage();
  // The image/bmp file when its header's sizes and offsets lie inside its bytes; else empty.
  static THtBytes GetBitmap();
  // Adds the image's file bytes to the formats this program owns (a copy's HTML and text stay): PNG as image/png,
  // JPEG as image/jpeg, GIF as image/gif, BMP as image/bmp. Nothing for an image without data or without a stream
  // of file bytes, or of another kind.
  static void SetImage(THtImage& AImage);

  static bool HasRTF();
  static String GetRTF();
  static bool HasMathML();
  static String GetMathML();

  // Metafiles never reach this program: HasEMF is False and GetEMF empty, so a paste goes on to the next format.
  static bool HasEMF();
  static THtBytes GetEMF();
};

// The CF_HTML bytes for a UTF-8 fragment and source URL, without the final NUL. Every offset in the header is the
// byte position it names, for any length of URL and fragment.
RawByteString BuildCFHTML(std::string_view FragmentUtf8, std::string_view SourceURL);
// The source URL of a copy: the file name percent-encoded as 8-bit text; empty for no file.
RawByteString ClipboardSourceURL(const String& ASourceFile);
// The fragment text of clipboard "text/html" bytes: UTF-16 LE or BE by byte-order mark, else UTF-8 (a UTF-8
// byte-order mark dropped); one final NUL character dropped.
String DecodeClipboardHTML(std::string_view Bytes);
// True when Bytes are a BMP file whose header sizes and offsets (headers, pixel data, file size) lie inside them.
bool IsWholeBMPFile(std::string_view Bytes);

}  // namespace ht
