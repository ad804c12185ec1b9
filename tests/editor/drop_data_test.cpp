// The readers of dropped data: HTML text by its byte-order mark, bounded by the data's length; file lists read into
// local paths with everything else skipped; paths made file URLs and back; picture formats by signature; which
// dropped files are pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/drop_data.h"
#include "editor/html_editor.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Takes ints so that bytes from 0x80 up need no cast in the tables, and appends them one by one so
// that zero bytes are kept, where a plain C string would end at the first zero.
RawByteString Bytes(std::initializer_list<int> B) {
  RawByteString s;
  for (int b : B) s.push_back(static_cast<char>(b));
  return s;
}

TEST(DropData, HtmlTextFollowsTheByteOrderMarkElseUtf8AndEndsAtTheDataOrItsFirstZero) {
  struct TCase {
    const char* Name;
    RawByteString Data;
    const Char* Format;
    String Expected;
  };
  // A byte-order mark decides how the pairs are read: 20 AC after FE FF is U+20AC, and E9 00 after
  // FF FE is U+00E9. Under kDropFormatHTMLFormat the same FF FE is no mark but two invalid UTF-8
  // bytes, hence two U+FFFD. The case with bytes after the terminator passes its length, 8 + 1 + 8
  // = 17, because the literal alone would be cut at its zero.
  const TCase cases[] = {
      {"utf-16 little-endian", Bytes({0xFF, 0xFE, '<', 0, 'b', 0, '>', 0, 0xE9, 0}), kDropFormatHTML, u"<b>\u00E9"},
      {"utf-16 big-endian", Bytes({0xFE, 0xFF, 0, '<', 0, 'i', 0x20, 0xAC}), kDropFormatHTML, u"<i\u20AC"},
      {"utf-16 odd last byte dropped", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), kDropFormatHTML, u"a"},
      {"utf-16 terminator", Bytes({0xFF, 0xFE, 'a', 0, 0, 0, 'z', 0}), kDropFormatHTML, u"a"},
      {"utf-8 mark skipped", Bytes({0xEF, 0xBB, 0xBF, 'c', 'a', 'f', 0xC3, 0xA9}), kDropFormatHTML, u"caf\u00E9"},
      {"utf-8 without mark", RawByteString("<p>x</p>"), kDropFormatHTML, u"<p>x</p>"},
      {"utf-8 terminator, bytes after it ignored", RawByteString("<p>x</p>\0<script>", 17), kDropFormatHTML,
       u"<p>x</p>"},
      {"no terminator needed", RawByteString("ab"), kDropFormatHTML, u"ab"},
      {"empty", RawByteString(), kDropFormatHTML, u""},
      {"HTML Format is UTF-8 whatever it starts with", Bytes({0xFF, 0xFE, 'a'}), kDropFormatHTMLFormat,
       u"\uFFFD\uFFFDa"},
      {"HTML Format header kept for the clean-up", RawByteString("Version:0.9\r\n<b>x</b>"), kDropFormatHTMLFormat,
       u"Version:0.9\r\n<b>x</b>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DroppedHTMLText(c.Data, c.Format), c.Expected) << c.Name;
}

TEST(DropData, FileListsGiveLocalPathsAndSkipEverythingElse) {
  // In bad%2escape%zz the %2e is a valid escape for a dot, so it is %zz that spoils the name. One
  // bad line drops only itself, lines may end in CR LF or in LF alone, and the last needs no
  // ending.
  const RawByteString list =
      "# a comment\r\n"
      "file:///home/u/a%20b.png\r\n"
      "\r\n"
      "  file://localhost/tmp/c.GIF  \r\n"
      "FILE:///x/%C3%A9t%C3%A9.jpg\n"
      "file:/short/form.bmp\n"
      "https://example.com/d.png\r\n"
      "file://otherhost/e.png\r\n"
      "file:///bad%2escape%zz.png\r\n"
      "file:///cut%00.png\r\n"
      "file:///notutf8%FF.png\r\n"
      "file:///q.png?x=1\r\n"
      "file:///f.png#frag\r\n"
      "file:relative.png\r\n"
      "file:///last.png";
  const std::vector<String> expected = {u"/home/u/a b.png", u"/tmp/c.GIF", u"/x/\u00E9t\u00E9.jpg",
                                        u"/short/form.bmp", u"/last.png"};
  EXPECT_EQ(DroppedFileNames(list), expected);
  EXPECT_TRUE(DroppedFileNames("").empty());
  // An escape cut off by the end of the data has no digits to read, so the whole name is dropped.
  EXPECT_TRUE(DroppedFileNames("file:///trailing%").empty());
}

TEST(DropData, PathsBecomeFileUrlsWithTheirSlashesKeptAndReadBackTheSame) {
  struct TCase {
    String Path;
    String Url;
  };
  // The characters #, ? and % must be escaped, since the reader skips a URL with a query or
  // fragment and takes a bare % for the start of an escape.
  const TCase cases[] = {
      {u"/a b.png", u"file:///a%20b.png"},
      {u"/home/u/x_y-z.~1.jpg", u"file:///home/u/x_y-z.~1.jpg"},
      {u"/t/\u00E9#?%.gif", u"file:///t/%C3%A9%23%3F%25.gif"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FileURLOfPath(c.Path), c.Url);
    std::string url;
    // The cast loses nothing because the expected URLs are pure ASCII, with é already written as
    // %C3%A9.
    for (Char ch : c.Url) url.push_back(static_cast<char>(ch));
    EXPECT_EQ(DroppedFileNames(url), std::vector<String>{c.Path}) << url;
  }
}

TEST(DropData, PictureFormatsAreToldByTheirSignature) {
  struct TCase {
    TBytes Data;
    String Format;
  };
  // The PNG case has one byte more than the eight of the signature, while its first three bytes
  // alone are not enough.
  const TCase cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, u"png"},
      {{0xFF, 0xD8, 0xFF, 0xE0}, u"jpeg"},
      {{'G', 'I', 'F', '8', '9', 'a'}, u"gif"},
      {{'B', 'M', 0, 0}, u"bmp"},
      {{0xD7, 0xCD, 0xC6, 0x9A}, u""},  // a placeable metafile
      {{0x89, 'P', 'N'}, u""},
      {{}, u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(PictureFormatOfBytes(c.Data), c.Format);
}

TEST(DropData, PictureFilesAreToldByTheirExtensionInAnyCase) {
  struct TCase {
    const Char* Name;
    Boolean Picture;
  };
  // The last extension decides, so b.png.txt is no picture, and a bare name such as png has no
  // extension at all. WMF counts here by name although metafile bytes give no format in the
  // signature test.
  const TCase cases[] = {
      {u"/a/b.jpg", true},   {u"/a/b.JPEG", true},  {u"b.bmp", true},          {u"/x y/Pic.Png", true},
      {u"c.gif", true},      {u"d.WMF", true},      {u"/a/b.png.txt", false},  {u"/a/png", false},
      {u"/a/b.tiff", false}, {u"/a/b.webp", false}, {u"/a/b.svg", false},      {u"", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(THtmlEditor::IsImageFile(c.Name), c.Picture) << Utf16ToUtf8(c.Name);
}

}  // namespace
}  // namespace ht
